// Path handling shared by the configuration readers: splitting a path into
// its parts, the folder of the library's own file, resolving a configured
// path against a base folder with an existence check, existence tests and
// bounded formatting.
//
// Paths are 8-bit texts of at most kMaxPathLength (259) characters, each
// part at most kMaxPathComponent (255). Nothing here throws (except
// std::bad_alloc) or shows anything by itself.
#ifndef MALVIREX_PLATFORM_FILE_PATH_H_
#define MALVIREX_PLATFORM_FILE_PATH_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/cu_string.h"
#include "malvirex/constants.h"
#include "os/path_logic.h"

namespace malvirex {

// A path and its parts. Drive, folder, file name and extension joined in this
// order give back the path.
class C_FilePath {
 public:
  C_FilePath() = default;
  explicit C_FilePath(const char* text) { SetPath(text); }

  // Stores and splits `text`. A null or empty path, and one longer than
  // kMaxPathLength or with a part longer than kMaxPathComponent, empties the
  // record (every part and the path itself).
  void SetPath(const char* text);

  // Drive followed by folder: the folder part of the path, ending in a
  // separator unless it is empty.
  C_CUString DriveAndFolder() const;

  C_CUString path;                                       // the whole path
  char drive[malvirex::kMaxPathComponent + 1] = {};      // "C:" or a scheme such as "tool:"
  char folder[malvirex::kMaxPathComponent + 1] = {};     // with leading and trailing separator
  char file_name[malvirex::kMaxPathComponent + 1] = {};  // without extension
  char extension[malvirex::kMaxPathComponent + 1] = {};  // with its leading dot
};

// The folder of the library's own file, upper-cased. With
// `keep_trailing_backslash` it ends in a separator, otherwise it does not,
// except that a root folder is always the drive followed by a backslash.
C_CUString GetModuleFolder(bool keep_trailing_backslash);
// The same folder of the module file at `module_path`.
C_CUString ModuleFolderOf(std::string module_path, bool keep_trailing_backslash);

// Makes `path` absolute: an empty or relative path is combined with
// `base_folder` and canonicalised, and the result replaces it; an absolute
// path is kept as it is. Kinds 4 and 6 then require an existing folder, kinds
// 3 and 5 an existing file; a failed check is reported through the process
// message handler in `report_mode` and gives 0. Every other kind, and a check
// that passes, gives 1. When the combined path does not fit in
// kMaxPathLength characters the result is 0, nothing is reported and `path`
// is left as it was.
int32_t ResolvePath(const char* base_folder, C_CUString& path, int32_t kind, int32_t report_mode);

// 1 for an existing file that is not a folder; 0 for an empty or null path.
int32_t FileExists(const char* path);
// 1 for an existing folder.
int32_t FolderExists(const char* path);

}  // namespace malvirex

#endif  // MALVIREX_PLATFORM_FILE_PATH_H_
