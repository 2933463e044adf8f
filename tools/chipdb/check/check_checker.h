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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/check.h"
#include "check/check_report.h"
#include "check/check_scan.h"
#include "check/check_table.h"
#include "chipdb/key_schema.h"
#include "layout/include_list.h"

using malvirex::KeySchema;
using malvirex::KeySection;
using malvirex::kKeySections;

namespace chipdb::check {

struct Listed {
  std::string_view value;  // of `key`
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

// Findings by their index in the checker's list: [begin, end).
struct FindingRange {
  size_t begin = 0;
  size_t end = 0;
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
  explicit CheckedFile(ScannedFile scanned) : scan(std::move(scanned)) {}

  // Takes the scan of a file read again after Release(), with the kinds
  // its sections had.
  void Keep(ScannedFile scanned);
  // Lets go of the scan and the text of a file that is checked; with
  // `keep_sections`, of its keys alone.
  void Release(bool keep_sections);
  bool released() const { return released_; }

  size_t line_count() const;
  // Line n (1-based, at most line_count()) without its line end.
  std::string_view Line(size_t n) const;

  ScannedFile scan;

 private:
  std::string_view text() const {
    return scan.text != nullptr ? std::string_view(*scan.text) : std::string_view();
  }

  // The kinds of the sections of a released file, by index.
  std::vector<uint32_t> kinds_;
  bool released_ = false;
  // Where lines 1, 1 + kLineStride, 1 + 2 * kLineStride ... start in the
  // text, made on the first request: most files need no column at all.
  mutable std::vector<uint32_t> starts_;
  static constexpr size_t kLineStride = 64;
  mutable size_t line_count_ = 0;
  // The line Line() found last, and where it starts.
  mutable size_t last_line_ = 0;
  mutable size_t last_start_ = 0;
};

// An item property file with the files it includes, in the order the
// library searches them: included files first, depth-first, the file last.
struct PropertyTree {
  std::vector<const ScannedFile*> order;
  // A FileList line that names a file that cannot be read: the cause of
  // every dangling reference of the tree.
  std::string missing_include;
};

// The items of a property tree: each section name, ignoring case, with the
// sections of that name in the order the library searches them (at most one
// a file). Valid while the files of the tree stay loaded.
class TreeItems {
 public:
  static constexpr uint32_t kNone = IndexTable::kNone;

  struct Place {
    const ScannedFile* file;
    const ScannedSection* section;
    uint32_t item;
  };
  // A key as a lookup of the item finds it: in the first place that has it.
  struct Winner {
    const ScannedFile* file = nullptr;
    const ScannedKey* key = nullptr;
    uint32_t place = 0;
  };

  // The sections of the files, in search order.
  explicit TreeItems(const std::vector<const ScannedFile*>& order);

  size_t size() const { return spellings_.size(); }
  // The item of a name, ignoring case, or kNone.
  uint32_t Find(std::string_view name) const;
  // The first spelling of the item in search order.
  std::string_view spelling(uint32_t item) const { return spellings_[item]; }
  // The places of an item, in search order.
  const Place* begin(uint32_t item) const { return places_.data() + starts_[item]; }
  const Place* end(uint32_t item) const { return places_.data() + starts_[item + 1]; }
  const Place& place(uint32_t at) const { return places_[at]; }
  // Every place, as `place` numbers them, in the order of the files and
  // of the sections in each.
  const std::vector<uint32_t>& search_order() const { return search_order_; }
  // The key `name` (exact spelling) of the item; false when no place has it.
  bool Lookup(uint32_t item, std::string_view name, Winner* winner) const;
  // Every key line of every place has a number below line_count().
  size_t line_count() const { return line_count_; }
  size_t LineOf(const Winner& winner) const;
  // Every item in byte order of its upper-cased name.
  std::vector<uint32_t> SortedByName() const;

 private:
  std::vector<std::string_view> spellings_;
  IndexTable index_;
  std::vector<Place> places_;     // grouped by item
  std::vector<uint32_t> starts_;  // places of item n: [starts_[n], starts_[n + 1])
  std::vector<uint32_t> search_order_;
  std::vector<size_t> line_starts_;  // of each place
  size_t line_count_ = 0;
};

// The parents an item names in its ISA, in their order, by item.
struct TreeParents {
  std::vector<uint32_t> starts;  // parents of item n: [starts[n], starts[n + 1])
  std::vector<uint32_t> parents;
};

class Checker {
 public:
  explicit Checker(const CheckOptions& options);

  // False on a fatal problem, with its text in *fatal. Throws
  // std::bad_alloc when memory runs out; the findings made until then stay.
  bool Run(std::string* fatal);
  // After Run ran out of memory: lets go of what the checks kept, all but
  // what the findings so far need.
  void LetGoOfFiles();

  std::vector<Diagnostic>& findings() { return findings_; }
  // The files with sections that nothing names, which findings() leaves
  // out; valid while the checker lives.
  const std::vector<UnusedSections>& unused() const { return unused_; }
  size_t file_count() const { return files_.size(); }
  const std::string& partno_path() const { return partno_path_; }
  bool partno_found() const { return partno_found_; }

 private:
  // What the checks of the main file kept about its items, lists and banks.
  void ForgetMainFileTables();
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
  // Lets go of a file whose checks are done, or with `keep_sections` of its
  // keys alone; Load reads it again.
  void Release(const ScannedFile* file, bool keep_sections = false);
  // A companion file: the one the options name (fatal when unreadable) or
  // the default path (a missing-file warning when it is not there).
  bool LoadCompanion(const std::string& given, const std::string& default_path, const char* what,
                     const ScannedFile** file, std::string* fatal);

  static void Mark(const ScannedFile& /*file*/, const ScannedSection* section, KeySection kind) {
    if (section != nullptr) section->AddKinds(KindBit(kind));
  }
  static uint32_t KindsOf(const ScannedFile& /*file*/, const ScannedSection& section) {
    return section.kinds();
  }
  static uint32_t KindBit(KeySection kind) {
    static_assert(std::size(kKeySections) + 2 <= ScannedSection::kKindBits,
                  "one bit per kind of section");
    return uint32_t{1} << static_cast<unsigned>(kind);
  }
  std::vector<Listed> ReadList(const ScannedSection* section, const char* prefix) const;
  const ItemList* FindList(std::string_view name) const;
  static const ScannedKey* Find(const ScannedSection& section, const char* key) {
    return section.Find(key);
  }

  // check_structure.cpp: what names what.
  void CheckIndex();
  void CheckItemList(const ScannedSection& section, ItemList* list);
  void CheckSeries(const ScannedSection& series);
  SeriesBanks CheckSeriesBanks(const ScannedSection& series);
  // Returns the findings of the check of the item's pin section, null when
  // it names none that exists.
  const FindingRange* CheckChipItem(const ScannedSection& item, const ItemHome& home);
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
  void CheckShadowedKeys(const TreeItems& items);
  TreeParents CheckInheritance(const PropertyTree& tree, const TreeItems& items,
                               const std::vector<uint32_t>& sorted);
  void CheckReferences(const PropertyTree& tree, const TreeItems& items,
                       const std::vector<uint32_t>& sorted);
  void CheckRegisters(const TreeItems& items, const std::vector<uint32_t>& sorted,
                      const TreeParents& parents);

  const CheckOptions& options_;
  // Where the files lie that the checker reads and quotes: an include list
  // naming a file elsewhere is reported, and that file is not read.
  DatabaseFolder database_folder_;
  std::vector<Diagnostic> findings_;
  std::vector<UnusedSections> unused_;
  // The kind of an unused section whose finding is made at once.
  static constexpr uint32_t kReported = uint32_t{1} << (ScannedSection::kKindBits - 2);
  std::deque<CheckedFile> files_;
  std::map<std::string, CheckedFile*> by_path_;
  std::map<const ScannedFile*, CheckedFile*> by_scan_;

  const ScannedFile* main_ = nullptr;
  std::string partno_path_;
  bool partno_found_ = false;
  // The first list of each name, ignoring case, as the library's lookup
  // finds it, with its name; in the order [Chip_Item_List] names them.
  std::vector<std::pair<std::string, ItemList>> lists_;
  IndexTable list_index_;
  // The series of each chip item name (exact spelling) that a series lists;
  // the names point into the items of `lists_`.
  std::vector<std::pair<std::string_view, ItemHome>> items_;
  IndexTable item_index_;
  const ItemHome* FindItem(std::string_view name) const;
  std::unordered_map<const ScannedSection*, SeriesBanks> banks_;
  std::unordered_map<const ScannedSection*, FindingRange> checked_pins_;
  std::unordered_set<const ScannedSection*> checked_program_info_;
  // The cause of each over-long line by file and line: every other finding
  // there is one of its consequences.
  std::map<std::pair<std::string, int>, std::string> long_line_causes_;
};

// Canonical, upper-cased form of a path: two spellings of one file are one.
std::string CanonicalKey(const std::string& path);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_CHECKER_H_
