// Include lists of item property files, read the way the library reads them:
// section "ItemPropInclude", key "FileList", "{name, name ...}" with names
// separated by ",", blanks or tabs, each absolute or relative to the folder of
// the including file. The library follows any name it is given, since the
// IDE's own databases share files above their folder; the tool reads a
// database someone else may have written, so it tells which files lie outside
// the database's folder before anything of theirs is read or shown.
#ifndef CHIPDB_INCLUDE_LIST_H_
#define CHIPDB_INCLUDE_LIST_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

inline constexpr char kIncludeListSection[] = "ItemPropInclude";
inline constexpr char kIncludeListKey[] = "FileList";

// "'FILE' includes 'NAME', which lies outside the database's folder", for the
// commands that refuse to show what such a file holds.
std::string OutsideIncludeText(const std::string& including, const std::string& name);

// The names of a FileList value; nullopt when it is not in braces (trimmed
// of blanks, tabs and line ends), so that nothing is included.
std::optional<std::vector<std::string>> IncludeNames(std::string_view value);

// The path of an included name: as it stands when absolute, otherwise in the
// folder of `including`. "\" separates components as "/" does.
std::string IncludePath(const std::string& including, const std::string& name);

// The folder of a main file and everything below it (and the folders the
// user adds), after resolving "..",
// symbolic links and the letter case the library ignores where a name is
// not spelled as on disk.
class DatabaseFolder {
 public:
  explicit DatabaseFolder(const std::string& main_file);

  // Adds the folder tree of a file the user named himself (a property or
  // register file given on the command line), whose includes beside it are
  // as trusted as the file.
  void Admit(const std::string& file);

  // Whether the file `path` names, as the library would open it, lies in
  // the folder tree. A path that cannot be resolved lies outside.
  bool Contains(const std::string& path) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace chipdb

#endif  // CHIPDB_INCLUDE_LIST_H_
