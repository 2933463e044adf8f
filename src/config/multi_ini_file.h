// A tree of item property files read as one source of keys.
//
// A file may name further files in its section "ItemPropInclude", key
// "FileList", as "{name, name ...}" (names separated by ",", blanks or tabs;
// absolute, or relative to the folder of the including file). A read searches
// the included files first, depth-first in list order, and the attached file
// last. Included files are obtained from the installed PropertyFileSource on
// the first read; one that cannot be obtained is skipped silently.
//
// Every object of one tree records the files it expands into one visited
// list, the root's own: a file met again is still searched where it appears,
// but its own list is not expanded a second time, which ends include cycles.
//
// Ownership: the attached files belong to their cache (the property store)
// and outlive the tree; the include objects belong to the object that read
// them. Not thread-safe.
#ifndef MALVIREX_CONFIG_MULTI_INI_FILE_H_
#define MALVIREX_CONFIG_MULTI_INI_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/cu_string.h"
#include "config/ini_file.h"
#include "malvirex/ini_file.h"

namespace malvirex {

class C_CUMultiIniFile {
 public:
  // Canonical file names ("/" as "\", upper-cased, "." and ".." removed).
  using VisitedList = std::vector<std::string>;

  C_CUMultiIniFile() = default;
  C_CUMultiIniFile(const C_CUMultiIniFile&) = delete;
  C_CUMultiIniFile& operator=(const C_CUMultiIniFile&) = delete;

  // Attaches the file (null detaches); always 1. The file is not owned.
  virtual int32_t SetIniFile(I_CUIniFile* file);
  virtual I_CUIniFile* GetIniFile();
  // The value of the key in the first file of the tree that has it, or null.
  // The text belongs to the file that answered and is valid until that
  // file's next read: copy it before reading again.
  virtual const char* GetString(const char* section, const char* key);
  // The first key name of the section in the first file of the tree that
  // has one, or null. Valid as long as the answering file's section is
  // unchanged. The second argument is not used.
  virtual const char* GetFirstKey(const char* section, int32_t unused);
  // Destroys the include objects; the attached files are left to their owner.
  virtual ~C_CUMultiIniFile();

  // Makes this object record into `visited` (owned by the root of the tree,
  // which must outlive this object) instead of its own list; null goes back
  // to the own list. Always 1.
  int32_t SetVisitedList(VisitedList* visited);

 private:
  // Reads the include list on the first call with a file attached; true when
  // the include objects are to be searched.
  int32_t LoadIncludes();
  // The reads, with the section name and key measured once for the tree.
  const char* FindString(IniProbe& probe);
  const char* FindFirstKey(IniProbe& probe);
  VisitedList& Visited() { return visited_ != nullptr ? *visited_ : own_visited_; }

  int32_t includes_read_ = 0;
  int32_t has_includes_ = 0;
  std::vector<std::unique_ptr<C_CUMultiIniFile>> includes_;
  I_CUIniFile* file_ = nullptr;
  // The attached file when it is an engine made by this module, read
  // without measuring the probe's texts again; null for any other file.
  C_CUIniFile* engine_ = nullptr;
  VisitedList* visited_ = nullptr;
  VisitedList own_visited_;
};

// The names of an include list value: after trimming white space at both
// ends, "{" names separated by runs of ",", blanks or tabs "}"; none when
// the value is not in braces. The names point into `value`.
std::vector<std::string_view> IncludeListNames(std::string_view value);

// The folder the include list of the file named `file_name` finds its
// relative names in: the drive and folder of that name when it is absolute.
// A file that was itself named relatively has no folder of its own to offer,
// so `module_folder` stands in, or the library's own folder (with its
// trailing backslash) when that is null.
C_CUString IncludeFolder(const char* file_name, const char* module_folder = nullptr);

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_MULTI_INI_FILE_H_
