// The checker's state while it reads one database: the files it scanned, the
// kind of each section it met, and the findings so far. Its checks are
// spread over one source file per concern: the files themselves
// (check_files.cpp), the database structure (check_structure.cpp), keys and
// values through the key tables (check_values.cpp) and property file trees
// (check_property.cpp).
#ifndef CHIPDB_CHECK_CHECKER_H_
#define CHIPDB_CHECK_CHECKER_H_

#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "check_report.h"
#include "check_scan.h"
#include "chipdb/key_schema.h"

using malvirex::KeySchema;
using malvirex::KeySection;
using malvirex::kKeySections;

namespace chipdb::check {

struct Listed {
  std::string value;
  const ScannedKey* key;
};

struct ItemList {
  const ScannedSection* section = nullptr;  // null when the section is missing
  std::vector<Listed> items;
};

struct ItemHome {
  const ScannedSection* series = nullptr;
  const ScannedFile* file = nullptr;  // where `key` is
  const ScannedKey* key = nullptr;    // the ChipItem line that lists the item
};

struct SeriesBanks {
  uint32_t bank_type = 0;
  uint32_t common_size = 0;
  uint32_t general_size = 0;
  uint32_t first_external_bank = 0;
  bool bank_type_valid = true;
};

// A scanned file with its text, for the columns of findings.
class CheckedFile {
 public:
  CheckedFile(ScannedFile scanned, std::string text)
      : scan(std::move(scanned)), text_(std::move(text)) {}

  // Takes the scan and text of a file read again after Release().
  void Keep(ScannedFile scanned, std::string text);
  // Lets go of the scan and the text of a file that is checked.
  void Release();
  bool released() const { return released_; }

  size_t line_count() const;
  // Line n (1-based, at most line_count()) without its line end.
  std::string_view Line(size_t n) const;

  ScannedFile scan;
  // The kinds of its sections by index while it is released.
  std::vector<uint32_t> released_kinds;

 private:
  std::string text_;
  bool released_ = false;
  // Where each line starts in the text, made on the first request: most
  // files need no column at all.
  mutable std::vector<uint32_t> starts_;
};

// An item property file with the files it includes, in the order the
// library searches them: included files first, depth-first, the file last.
struct PropertyTree {
  std::vector<const ScannedFile*> order;
  // A FileList line that names a file that cannot be read: the cause of
  // every dangling reference of the tree.
  std::string missing_include;
};

class Checker {
 public:
  explicit Checker(const CheckOptions& options) : options_(options) {}

  // False on a fatal problem, with its text in *fatal.
  bool Run(std::string* fatal);

  std::vector<Diagnostic>& findings() { return findings_; }
  size_t file_count() const { return files_.size(); }
  const std::string& partno_path() const { return partno_path_; }
  bool partno_found() const { return partno_found_; }

 private:
  Diagnostic& Report(const ScannedFile& file, int line, Severity severity, const char* code,
                     std::string message);
  Diagnostic& Report(const ScannedFile& file, const ScannedKey& key, Severity severity,
                     const char* code, std::string message) {
    return Report(file, key.line, severity, code, std::move(message));
  }
  // The 1-based column of `text` in the line (after its '=' for a key line
  // unless `in_key`), or 0.
  int ColumnOf(const ScannedFile& file, int line, std::string_view text, bool in_key = false) const;

  // check_files.cpp: reading files.
  // Loads (once per path) and scans a file; null when it cannot be read,
  // with the reason in *error.
  const ScannedFile* Load(const std::string& path, std::string* error);
  // Lets go of a file whose checks are done; Load reads it again.
  void Release(const ScannedFile* file);
  // A companion file: the one the options name (fatal when unreadable) or
  // the default path (a missing-file warning when it is not there).
  bool LoadCompanion(const std::string& given, const std::string& default_path, const char* what,
                     const ScannedFile** file, std::string* fatal);

  void Mark(const ScannedSection* section, KeySection kind) {
    if (section != nullptr) kinds_[section] |= KindBit(kind);
  }
  static uint32_t KindBit(KeySection kind) {
    static_assert(std::size(kKeySections) <= 32, "one bit per kind of section");
    return uint32_t{1} << static_cast<unsigned>(kind);
  }
  std::vector<Listed> ReadList(const ScannedSection* section, const char* prefix) const;
  const ItemList* FindList(const std::string& name) const;
  static const ScannedKey* Find(const ScannedSection& section, const char* key) {
    return section.Find(key);
  }

  // check_structure.cpp: what names what.
  void CheckIndex();
  void CheckItemList(const ScannedSection& section, ItemList* list);
  void CheckSeries(const ScannedSection& series);
  SeriesBanks CheckSeriesBanks(const ScannedSection& series);
  void CheckChipItem(const ScannedSection& item, const ItemHome& home);
  void CheckPins(const ScannedSection& pins);
  void CheckProgramInfo(const ScannedSection& info);
  void CheckModules();
  void CheckGroups(const char* name);
  void CheckPartNumbers(const ScannedFile& file);
  void CheckUnread(const ScannedSection& section, const std::string& prefix, bool numbered,
                   const std::string& why);

  // check_values.cpp: keys and values of one section.
  void CheckKeys(const ScannedFile& file, const ScannedSection& section);
  void CheckValue(const ScannedFile& file, const ScannedSection& section, const ScannedKey& key,
                  const KeySchema& schema);

  // check_property.cpp: an item property file and its includes.
  void CheckPropertyTree(const ScannedFile& root, bool registers);
  void BuildTree(const ScannedFile& file, std::vector<std::string>* chain,
                 std::set<std::string>* visited, PropertyTree* tree);
  struct Winner {
    const ScannedFile* file;
    const ScannedKey* key;
  };
  using Winners = std::map<std::pair<std::string, std::string>, Winner>;
  using Parents = std::map<std::string, std::vector<std::string>>;
  void CheckShadowedKeys(const PropertyTree& tree, Winners* winners,
                         std::map<std::string, std::string>* sections);
  Parents CheckInheritance(const PropertyTree& tree, const Winners& winners,
                           const std::map<std::string, std::string>& sections);
  void CheckReferences(const PropertyTree& tree, const Winners& winners,
                       const std::map<std::string, std::string>& sections);
  void CheckRegisters(const PropertyTree& tree, const Winners& winners,
                      const std::map<std::string, std::string>& sections, const Parents& parents);

  const CheckOptions& options_;
  std::vector<Diagnostic> findings_;
  std::deque<CheckedFile> files_;
  std::map<std::string, CheckedFile*> by_path_;
  std::map<const ScannedFile*, CheckedFile*> by_scan_;
  // The kinds of each section met, one bit per KeySection.
  std::map<const ScannedSection*, uint32_t> kinds_;

  const ScannedFile* main_ = nullptr;
  std::string partno_path_;
  bool partno_found_ = false;
  // Upper-cased list name -> the first list of that name, as the library's
  // lookup finds it.
  std::map<std::string, ItemList> lists_;
  std::map<std::string, ItemHome> items_;
  std::map<const ScannedSection*, SeriesBanks> banks_;
  std::set<const ScannedSection*> checked_pins_;
  std::set<const ScannedSection*> checked_program_info_;
};

// Canonical, upper-cased form of a path: two spellings of one file are one.
std::string CanonicalKey(const std::string& path);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_CHECKER_H_
