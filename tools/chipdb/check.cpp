/*
 * Checks the text files of a chip database and prints what a reader of them would miss, misread or
 * fail on. RunCheck builds a Checker, whose Run loads the main file and up to three companions,
 * walks the section references from the index down to items and pins, then checks part numbers,
 * keys and property files. The walk records in kinds_ what each section is used as, and the later
 * key pass relies on that, so the order of the steps matters. The steps append to one findings
 * list, which RunCheck sorts, prints and turns into its return value.
 */
#include "check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_keys.h"
#include "check_scan.h"
#include "chipdb/chip_item_info.h"
#include "common/fields.h"

namespace chipdb {

namespace {

using check::Finding;
using check::KeySpec;
using check::ScannedFile;
using check::ScannedKey;
using check::ScannedSection;
using check::SectionKind;
using check::Severity;
using check::ValueForm;

namespace fs = std::filesystem;

std::string Field(const std::string& text, int32_t n) { return GetField(text.c_str(), n); }

// Fields 1, 2, ... of a comma- or semicolon-separated value, trimmed.
std::vector<std::string> Fields(const std::string& text) {
  // The result has at least one field, an empty one for empty text, so fields[0] can be read
  // without a test, as the ICE check does. Empty fields are kept: "1,,3" gives three.
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(",;", start);
    // On the last field end is npos and end - start is a huge count, which substr cuts to the rest
    // of the text.
    fields.push_back(GetField(text.substr(start, end - start).c_str(), 0));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

// ParseNumber must return exactly 1 for the text to count as a number. *value is written also when
// it does not, so callers look at the result first.
bool IsNumber(const std::string& text, uint32_t* value = nullptr) {
  uint32_t parsed = 0;
  const bool ok = ParseNumber(text.c_str(), &parsed) == 1;
  if (value != nullptr) *value = parsed;
  return ok;
}

// Empty text yields the fallback, which the range checks use to carry a previous bound forward.
// The result of ParseNumber is not looked at: whether the text is a number at all is a question
// for CheckValue.
uint32_t NumberOr(const std::string& text, uint32_t fallback) {
  if (text.empty()) return fallback;
  uint32_t value = fallback;
  ParseNumber(text.c_str(), &value);
  return value;
}

// Digits with one optional sign; a sign alone and empty text fail. This is stricter than strtol,
// which reads "12a" as 12 and "0x10" as 0 in base 10, and that difference is what the bad-number
// findings tell the user.
bool IsDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }
std::string Bracket(std::string_view text) { return "[" + std::string(text) + "]"; }

std::string Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// Tokens separated by runs of the separator characters.
std::vector<std::string> Tokens(std::string_view text, std::string_view separators) {
  // Runs of separators yield no empty tokens, unlike Fields: with comma and space as separators,
  // "a, ,b" gives a and b. Separators at the end leave find_first_not_of without a hit, which ends
  // the loop.
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < text.size()) {
    pos = text.find_first_not_of(separators, pos);
    if (pos == std::string_view::npos) break;
    size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = text.size();
    tokens.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

// The size test comes first because front() and back() are undefined on an empty token. It also
// lets callers cut the ends off with substr(1, size() - 2); "[]" passes and gives an empty name.
bool IsBracketed(std::string_view token) {
  return token.size() >= 2 && token.front() == '[' && token.back() == ']';
}

// One numbered entry of a list, with its own copy of the value and a pointer to the line it came
// from, which gives findings their line number. The pointer stays good while the Checker's files_
// holds the file.
struct Listed {
  std::string value;
  const ScannedKey* key;
};

// A chip item list as CheckIndex read it. One whose section is missing is stored as well, with no
// items, so that a series naming it is not also told that the list is unknown.
struct ItemList {
  const ScannedSection* section = nullptr;  // null when the section is missing
  std::vector<Listed> items;
};

// The series that claims an item and the line that lists it. A default one, with series null,
// stands for an item no series reaches; CheckChipItem then leaves out the checks that need the
// series' banks.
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

// An item property file with the files it includes, in the order the
// library searches them: included files first, depth-first, the file last.
struct PropertyTree {
  std::vector<const ScannedFile*> order;
};

// Holds the state of one run: the loaded files, the indexes built from them and the findings.
// Nothing resets these members, so Run is for one call per object. The options and the error
// stream are kept by reference and must outlive it.
class Checker {
 public:
  Checker(const CheckOptions& options, std::ostream& err) : options_(options), err_(err) {}

  // False on a fatal problem (already printed to err).
  bool Run();

  std::vector<Finding>& findings() { return findings_; }
  size_t file_count() const { return files_.size(); }

 private:
  void Report(const ScannedFile& file, int line, Severity severity, const char* code,
              std::string message) {
    findings_.push_back(Finding{file.path, line, severity, code, std::move(message)});
  }
  void Report(const ScannedFile& file, const ScannedKey& key, Severity severity, const char* code,
              std::string message) {
    Report(file, key.line, severity, code, std::move(message));
  }

  // Loads (once per path) and scans a file; null when it cannot be read,
  // with the reason in *error.
  const ScannedFile* Load(const std::string& path, std::string* error);
  std::string Beside(const std::string& name) const;
  bool LoadOptional(const std::string& given, const char* default_name, const ScannedFile** file);

  void Mark(const ScannedSection* section, SectionKind kind) {
    // A null section is ignored, so the result of Find can be passed straight in after its absence
    // was reported. A section may gather several kinds, and CheckKeys then accepts the keys of
    // each.
    if (section != nullptr) kinds_[section].insert(kind);
  }
  std::vector<Listed> ReadList(const ScannedSection* section, const std::string& prefix) const;
  const ItemList* FindList(const std::string& name) const;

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
  void CheckKeys(const ScannedFile& file, const ScannedSection& section);
  void CheckValue(const ScannedFile& file, const ScannedSection& section, const ScannedKey& key,
                  const KeySpec& key_spec);
  void CheckUnread(const ScannedSection& section, const std::string& prefix, bool numbered,
                   const std::string& why);

  void BuildTree(const ScannedFile& file, std::vector<std::string>* chain,
                 std::set<std::string>* visited, PropertyTree* tree);
  void CheckPropertyTree(const ScannedFile& root, bool registers);
  void CheckRegisters(const PropertyTree& tree);

  const CheckOptions& options_;
  std::ostream& err_;
  std::vector<Finding> findings_;
  // A deque, since push_back leaves its elements where they are: by_path_, main_, kinds_ and the
  // lists point into these files, and includes are loaded while those pointers are in use.
  std::deque<ScannedFile> files_;
  std::map<std::string, const ScannedFile*> by_path_;
  // What each section is used as, keyed by its address. A section of the main or part-number file
  // that has no entry when Run gets to its key pass is reported as unused.
  std::map<const ScannedSection*, std::set<SectionKind>> kinds_;

  const ScannedFile* main_ = nullptr;
  // Upper-cased list name -> the first list of that name, as the library's
  // lookup finds it.
  std::map<std::string, ItemList> lists_;
  // Chip item name, in its exact spelling, to the series that claimed it last in the order of the
  // index. CheckPartNumbers also takes the names as the set of valid MapTo targets.
  std::map<std::string, ItemHome> items_;
  std::map<const ScannedSection*, SeriesBanks> banks_;
  // Several items can name one pin section, and several series one program information; these sets
  // have each section checked once, so that its findings are not repeated.
  std::set<const ScannedSection*> checked_pins_;
  std::set<const ScannedSection*> checked_program_info_;
};

// Gives one key for different spellings of a path, such as "./b.cfg" and "b.cfg", so that Load and
// the include cycle test recognise the same file. weakly_canonical accepts a path whose end does
// not exist; on an error the path is used as given.
std::string CanonicalKey(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) canonical = path;
  return check::UpperAscii(canonical.lexically_normal().string());
}

const ScannedFile* Checker::Load(const std::string& path, std::string* error) {
  const std::string key = CanonicalKey(path);
  auto found = by_path_.find(key);
  if (found != by_path_.end()) return found->second;
  ScannedFile file;
  if (!check::ScanIniFile(path, &file, &findings_, error)) return nullptr;
  files_.push_back(std::move(file));
  by_path_[key] = &files_.back();
  return &files_.back();
}

std::string Checker::Beside(const std::string& name) const {
  const fs::path folder = fs::path(options_.main_file).parent_path();
  return folder.empty() ? name : (folder / name).string();
}

// A file the user named must load, or the run ends; a default one may be absent, which returns
// true with *file null. A default file that exists but cannot be read is fatal too.
bool Checker::LoadOptional(const std::string& given, const char* default_name,
                           const ScannedFile** file) {
  *file = nullptr;
  std::string error;
  if (!given.empty()) {
    *file = Load(given, &error);
    if (*file == nullptr) {
      err_ << "chipdb check: " << error << "\n";
      return false;
    }
    return true;
  }
  const std::string path = Beside(default_name);
  std::error_code ignored;
  if (fs::exists(path, ignored)) {
    *file = Load(path, &error);
    if (*file == nullptr) {
      err_ << "chipdb check: " << error << "\n";
      return false;
    }
  }
  return true;
}

// Counts up from 1 and stops at the first number without a key: with List1, List2 and List4 the
// result holds two entries, and CheckKeys reports the one behind the gap. An empty value does not
// end the list. A null section gives an empty list.
std::vector<Listed> Checker::ReadList(const ScannedSection* section,
                                      const std::string& prefix) const {
  std::vector<Listed> values;
  if (section == nullptr) return values;
  for (int n = 1;; ++n) {
    const ScannedKey* key = section->Find(prefix + std::to_string(n));
    if (key == nullptr) break;
    values.push_back(Listed{key->value, key});
  }
  return values;
}

// Names are stored upper-cased, so letter case does not matter. Null means that the index does not
// name the list, not that the list's section is missing.
const ItemList* Checker::FindList(const std::string& name) const {
  auto found = lists_.find(check::UpperAscii(name));
  return found == lists_.end() ? nullptr : &found->second;
}

bool Checker::Run() {
  std::string error;
  main_ = Load(options_.main_file, &error);
  if (main_ == nullptr) {
    err_ << "chipdb check: " << error << "\n";
    return false;
  }
  const ScannedFile* partno = nullptr;
  const ScannedFile* property = nullptr;
  const ScannedFile* sfr = nullptr;
  if (!LoadOptional(options_.partno_file, "ChipSelectInfo.cfg", &partno)) return false;
  if (!LoadOptional(options_.property_file, "ChipProperty.cfg", &property)) return false;
  if (!LoadOptional(options_.sfr_file, "ChipSFR.cfg", &sfr)) return false;

  // CheckIndex has to come first: it fills lists_, which the module and group checks look names up
  // in, and items_, which CheckPartNumbers tests MapTo against. All of them must run before the
  // loop below, since they mark the sections it takes as used.
  CheckIndex();
  CheckModules();
  CheckGroups("Interchang_Chip_Info");
  CheckGroups("PartNo_Group_Info");
  if (partno != nullptr) CheckPartNumbers(*partno);

  // Keys of every section the library reads; sections of the main and
  // part-number files that nothing names are dead text.
  for (const ScannedFile* file : {main_, partno}) {
    if (file == nullptr) continue;
    for (const ScannedSection& section : file->sections) {
      if (kinds_.count(&section) == 0) {
        Report(*file, section.line, Severity::kWarning, "unused-section",
               "section " + Bracket(section.name) + " is named by nothing the library reads");
        continue;
      }
      CheckKeys(*file, section);
    }
  }

  // Property files are not part of the loop above: their walks mark sections and check keys
  // themselves, and give no unused-section findings.
  if (property != nullptr) CheckPropertyTree(*property, false);
  if (sfr != nullptr) CheckPropertyTree(*sfr, true);
  return true;
}

// --- Series index, chip item lists, series, chip items ---------------------

void Checker::CheckIndex() {
  const ScannedFile& main = *main_;
  const ScannedSection* chip_info = main.Find("Chip_Info");
  if (chip_info == nullptr) {
    Report(main, 1, Severity::kError, "missing-section",
           "the main file has no section [Chip_Info]: no chip series can be found");
  }
  Mark(chip_info, SectionKind::kChipInfo);

  const ScannedSection* list_index = main.Find("Chip_Item_List");
  if (list_index == nullptr) {
    Report(main, 1, Severity::kError, "missing-section",
           "the main file has no section [Chip_Item_List]: there are no chip item lists, so "
           "no series can load");
  }
  Mark(list_index, SectionKind::kListIndex);
  // Lists are read before the series, since CheckSeries looks each list up by name in lists_.
  for (const Listed& entry : ReadList(list_index, "List")) {
    ItemList list;
    list.section = main.Find(entry.value);
    if (list.section == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "chip item list " + Bracket(entry.value) + " named by " + entry.key->name +
                 " has no section: it holds no chip items");
    } else {
      Mark(list.section, SectionKind::kItemList);
      CheckItemList(*list.section, &list);
    }
    lists_.emplace(check::UpperAscii(entry.value), std::move(list));
  }

  for (const Listed& entry : ReadList(chip_info, "ChipSeries")) {
    const ScannedSection* series = main.Find(entry.value);
    if (series == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "series section " + Bracket(entry.value) + " named by " + entry.key->name +
                 " is missing: none of its chip items can be found");
      continue;
    }
    Mark(series, SectionKind::kSeries);
    CheckSeries(*series);
  }

  // Runs after all series, so that each item has its final home and banks_ holds the banks of that
  // series. items_ holds each name once, so an item listed several times is checked once here.
  for (const auto& [name, home] : items_) {
    const ScannedSection* item = main.Find(name);
    if (item == nullptr) {
      Report(*home.file, *home.key, Severity::kError, "missing-section",
             "chip item " + name + " of series " + Bracket(home.series->name) + " has no section " +
                 Bracket(name) + ": it loads with every default");
      continue;
    }
    Mark(item, SectionKind::kChipItem);
    CheckChipItem(*item, home);
  }
  // Chip items of lists that no series names still reach the host through
  // modules and groups.
  for (const auto& [upper, list] : lists_) {
    for (const Listed& entry : list.items) {
      if (items_.count(entry.value) != 0) continue;
      if (const ScannedSection* item = main.Find(entry.value)) {
        Mark(item, SectionKind::kChipItem);
        CheckChipItem(*item, ItemHome{});
      }
    }
  }
}

void Checker::CheckItemList(const ScannedSection& section, ItemList* list) {
  const ScannedFile& main = *main_;
  // Kind and variant have to be plain decimal here: "0x10" is reported because strtoul in base 10
  // stops at the x and reads 0. An empty field ends the check of its entry, while a bad number in
  // the first field still lets the second be checked.
  for (const Listed& entry : ReadList(&section, "SupportProjectType")) {
    for (int32_t n = 1; n <= 2; ++n) {
      const std::string field = Field(entry.value, n);
      const char* what = n == 1 ? "kind" : "variant";
      if (field.empty()) {
        Report(main, *entry.key, Severity::kError, "empty-project-type",
               entry.key->name + " of list " + Bracket(section.name) + " has an empty " + what +
                   " field: the list fails to load, and with it the whole database");
        break;
      }
      if (!IsDecimal(field)) {
        Report(main, *entry.key, Severity::kError, "bad-number",
               entry.key->name + " of list " + Bracket(section.name) + ": the " + what + " " +
                   Quote(field) + " is read as a decimal number (" +
                   std::to_string(std::strtoul(field.c_str(), nullptr, 10)) + ")");
      }
    }
  }
  list->items = ReadList(&section, "ChipItem");
  for (const Listed& entry : list->items) {
    if (entry.value.empty()) {
      Report(main, *entry.key, Severity::kWarning, "bad-item-name",
             entry.key->name + " of list " + Bracket(section.name) + " names no chip item");
    } else if (entry.value.find('-') != std::string::npos) {
      Report(main, *entry.key, Severity::kWarning, "bad-item-name",
             "chip item " + entry.value + " of list " + Bracket(section.name) +
                 " holds '-': the IDE cuts chip item names at the first '-', so it is never found");
    }
  }
}

// Follows one series to its lists, program information and debugger section, and claims the lists'
// items for it in items_. Nothing returns early, so banks_ has an entry for each series that owns
// items, as CheckChipItem expects.
void Checker::CheckSeries(const ScannedSection& series) {
  const ScannedFile& main = *main_;
  for (const Listed& entry : ReadList(&series, "ChipItemList")) {
    const ItemList* list = FindList(entry.value);
    if (list == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-list",
             "series " + Bracket(series.name) + " names chip item list " + Quote(entry.value) +
                 " in " + entry.key->name +
                 ", which [Chip_Item_List] does not list: the series fails to load");
      continue;
    }
    for (const Listed& item : list->items) {
      if (item.value.empty()) continue;
      // emplace leaves an existing home alone. The same item twice in one series is no finding; in
      // a second series the home moves on to that one. Listed by A, B and C in that order, an item
      // gets two findings, A with B and B with C, and ends in C.
      auto [it, added] = items_.emplace(item.value, ItemHome{&series, main_, item.key});
      if (!added && it->second.series != &series) {
        Report(main, *item.key, Severity::kError, "item-in-two-series",
               "chip item " + item.value + " is listed by series " +
                   Bracket(it->second.series->name) + " (line " +
                   std::to_string(it->second.key->line) + ") and by series " +
                   Bracket(series.name) + "; lookups find it in " + Bracket(series.name));
        it->second = ItemHome{&series, main_, item.key};
      }
    }
  }

  const ScannedKey* program_info = series.Find("ProgramInfoSection");
  if (program_info == nullptr || program_info->value.empty()) {
    // A key with an empty value is treated like a missing one; the finding points at the key's
    // line if there is one, else at the section's.
    Report(main, program_info != nullptr ? program_info->line : series.line, Severity::kWarning,
           "missing-key",
           "series " + Bracket(series.name) +
               " has no ProgramInfoSection: its program information takes every default");
  } else if (const ScannedSection* info = main.Find(program_info->value)) {
    Mark(info, SectionKind::kProgramInfo);
    if (checked_program_info_.insert(info).second) CheckProgramInfo(*info);
  } else {
    Report(main, *program_info, Severity::kError, "missing-section",
           "program information " + Bracket(program_info->value) + " of series " +
               Bracket(series.name) + " has no section: it takes every default");
  }

  const ScannedKey* debugger = series.Find("DebuggerInfoSection");
  // Unlike the program information, a debugger section may be left out without a finding; a name
  // that leads nowhere may not.
  if (debugger != nullptr && !debugger->value.empty()) {
    if (const ScannedSection* info = main.Find(debugger->value)) {
      Mark(info, SectionKind::kDebugger);
    } else {
      Report(main, *debugger, Severity::kError, "missing-section",
             "debugger information " + Bracket(debugger->value) + " of series " +
                 Bracket(series.name) + " has no section");
    }
  }
  banks_[&series] = CheckSeriesBanks(series);
}

SeriesBanks Checker::CheckSeriesBanks(const ScannedSection& series) {
  const ScannedFile& main = *main_;
  auto number = [&](const char* key, uint32_t fallback) {
    const ScannedKey* line = series.Find(key);
    return line == nullptr ? fallback : NumberOr(line->value, fallback);
  };
  SeriesBanks banks;
  if (const ScannedKey* type = series.Find("BankType")) {
    // BankType is read in base 10, and text without digits gives 0. A negative value turns into a
    // large unsigned one: "-1" becomes 4294967295 and is caught by the test against 3.
    banks.bank_type = static_cast<uint32_t>(std::strtol(type->value.c_str(), nullptr, 10));
    if (banks.bank_type > 3) {
      banks.bank_type_valid = false;
      Report(main, *type, Severity::kError, "no-banks",
             "series " + Bracket(series.name) + ": BankType " + type->value +
                 " is not 0 to 3, so no chip item of the series has banks");
    }
  }
  banks.common_size = number("CommonBankSize", 0);
  banks.general_size = number("GeneralBankSize", 0);
  if (const ScannedKey* ext = series.Find("ExtROMCodeStartAddr")) {
    banks.first_external_bank = NumberOr(Field(ext->value, 1), 0);
  }
  for (const char* prefix : {"CommonBank", "GeneralBank"}) {
    const std::string base = prefix;
    const ScannedKey* start = series.Find(base + "StartAddr");
    const ScannedKey* end = series.Find(base + "EndAddr");
    const ScannedKey* size = series.Find(base + "Size");
    if (start == nullptr || end == nullptr) continue;
    const uint32_t first = NumberOr(start->value, 0);
    const uint32_t last = NumberOr(end->value, 0);
    // Both addresses are inclusive: 0x8000 to 0xFFFF is a window of 0x8000 bytes, and a size key
    // of 0x7FFF is reported. The order is tested first, because last - first would wrap around for
    // a reversed pair.
    if (last < first) {
      Report(main, *end, Severity::kError, "end-before-start",
             "series " + Bracket(series.name) + ": " + end->name + " " + Hex(last) +
                 " lies below " + start->name + " " + Hex(first));
    } else if (size != nullptr && NumberOr(size->value, 0) != last - first + 1) {
      Report(main, *size, Severity::kWarning, "bank-size-mismatch",
             "series " + Bracket(series.name) + ": " + size->name + " " +
                 Hex(NumberOr(size->value, 0)) + " differs from the window " + Hex(first) + " to " +
                 Hex(last));
    }
  }
  return banks;
}

// Checks the item's pin section, its reserved ranges and, if it has a series, whether its ROM
// sizes can be divided into banks. Needs banks_ filled for home.series, which CheckSeries does.
void Checker::CheckChipItem(const ScannedSection& item, const ItemHome& home) {
  const ScannedFile& main = *main_;
  const ScannedKey* pins = item.Find("ChipItemProgramInfoSection");
  if (pins == nullptr || pins->value.empty()) {
    Report(main, pins != nullptr ? pins->line : item.line, Severity::kWarning, "missing-key",
           "chip item " + item.name +
               " has no ChipItemProgramInfoSection: its pins, ports and synthesis libraries are "
               "not read");
  } else if (const ScannedSection* section = main.Find(pins->value)) {
    Mark(section, SectionKind::kPins);
    if (checked_pins_.insert(section).second) CheckPins(*section);
  } else {
    Report(main, *pins, Severity::kError, "missing-section",
           "pin section " + Bracket(pins->value) + " of chip item " + item.name +
               " is missing: the item has no pins, ports or synthesis libraries");
  }

  // Start and end carry over from one range to the next, as the loader
  // reads them.
  uint32_t start = 0;
  uint32_t end = 0;
  for (const Listed& entry : ReadList(&item, "ReservedAddrRange")) {
    // An empty field keeps the value of the range before, through NumberOr's fallback. After 0x100
    // to 0x1FF, an entry with an empty start and the end 0x80 is judged as 0x100 to 0x80 and
    // reported.
    start = NumberOr(Field(entry.value, 1), start);
    end = NumberOr(Field(entry.value, 2), end);
    if (end < start) {
      Report(main, *entry.key, Severity::kError, "end-before-start",
             "chip item " + item.name + ": " + entry.key->name + " ends at " + Hex(end) +
                 ", below its start " + Hex(start));
    }
  }

  // An item without a series has no bank sizes to be compared with. A series with a bad BankType
  // was reported once, and its items do not repeat that.
  if (home.series == nullptr) return;
  const SeriesBanks& banks = banks_[home.series];
  if (!banks.bank_type_valid) return;
  const ScannedKey* internal_key = item.Find("PhysicalROMSizeInternal");
  const ScannedKey* external_key = item.Find("PhysicalROMSizeExternal");
  // A missing size counts as 0, which cannot exceed the common bank and means no external ROM, so
  // such an item gets no finding.
  const uint32_t internal = internal_key == nullptr ? 0 : NumberOr(internal_key->value, 0);
  const uint32_t external = external_key == nullptr ? 0 : NumberOr(external_key->value, 0);
  const std::string series = Bracket(home.series->name);
  const uint32_t type = banks.bank_type;
  // BankType 0 with GeneralBankSize 0 is accepted for any internal ROM size, and so is a ROM that
  // fits the common bank. With BankType 1, GeneralBankSize 0 and a common bank of 0x8000, an
  // internal ROM of 0x10000 is reported and one of 0x8000 is not.
  if (!(type == 0 && banks.general_size == 0) && internal > banks.common_size) {
    std::string why;
    if (banks.general_size == 0) {
      why = "BankType " + std::to_string(type) +
            " of the series has GeneralBankSize 0, so the ROM beyond the common bank (" +
            Hex(banks.common_size) + ") cannot be divided into banks";
    } else if (type == 0) {
      why =
          "BankType 0 with a GeneralBankSize gives no banks once the ROM is larger than the "
          "common bank (" +
          Hex(banks.common_size) + ")";
    }
    if (!why.empty()) {
      Report(main, internal_key != nullptr ? internal_key->line : item.line, Severity::kError,
             "no-banks",
             "chip item " + item.name + " of series " + series + ": internal ROM " + Hex(internal) +
                 " has no banks: " + why);
    }
  }
  // external differs from 0 only when its key was found, so external_key can be dereferenced
  // below.
  if (external != 0) {
    std::string why;
    // The reasons are tried in order and the first that applies is reported, so an item gets one
    // finding here even if several hold. Unlike the internal ROM, the size is not compared with
    // the common bank.
    if (banks.first_external_bank == 0) {
      why = "the series' ExtROMCodeStartAddr gives no first external bank";
    } else if (type != 0 && banks.general_size == 0) {
      why = "the series has GeneralBankSize 0";
    } else if (type == 0 && banks.general_size != 0) {
      why = "BankType 0 with a GeneralBankSize counts no external banks";
    }
    if (!why.empty()) {
      Report(main, *external_key, Severity::kError, "no-banks",
             "chip item " + item.name + " of series " + series + ": external ROM " + Hex(external) +
                 " has no banks: " + why);
    }
  }
}

// Reports keys that are present but switched off by another key of the section. With `numbered`,
// the prefix alone or followed by digits matches: "KeyMatrix" takes KeyMatrix12 but not
// KeyMatrixDebounceTime1, whose rest is not all digits. The findings name the main file, so the
// section must come from it.
void Checker::CheckUnread(const ScannedSection& section, const std::string& prefix, bool numbered,
                          const std::string& why) {
  for (const auto& [name, index] : section.keys) {
    bool match = name == prefix;
    if (numbered && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      match = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                          [](char c) { return c >= '0' && c <= '9'; });
    }
    if (match) {
      Report(*main_, section.lines[index], Severity::kWarning, "unread-key",
             name + " of " + Bracket(section.name) + " is not read: " + why);
    }
  }
}

// Two switches decide which pin keys are read. The first, missing or 0, leaves the KeyMatrix list
// unread; the second chooses between the numbered debounce times and the Range keys, so that one
// of the two groups is reported whenever both are present.
void Checker::CheckPins(const ScannedSection& pins) {
  const ScannedFile& main = *main_;
  const ScannedKey* limited = pins.Find("LimitedKeyMatrixCombination");
  if (limited == nullptr || NumberOr(limited->value, 0) == 0) {
    CheckUnread(pins, "KeyMatrix", true, "LimitedKeyMatrixCombination is 0");
  }
  const ScannedKey* debounce = pins.Find("LimitedDebounceTimeSelection");
  if (debounce == nullptr || NumberOr(debounce->value, 0) == 0) {
    CheckUnread(pins, "KeyMatrixDebounceTime", true, "LimitedDebounceTimeSelection is 0");
    CheckUnread(pins, "DirectTriggerDebounceTime", true, "LimitedDebounceTimeSelection is 0");
  } else {
    CheckUnread(pins, "KeyMatrixDebounceTimeRange", false, "LimitedDebounceTimeSelection is not 0");
    CheckUnread(pins, "DirectTriggerDebounceTimeRange", false,
                "LimitedDebounceTimeSelection is not 0");
  }
  for (const Listed& entry : ReadList(&pins, "SynthesisLibrary")) {
    // The entry holds just the tail of the section name: "X" leads to [SynthLib-X].
    const std::string name = "SynthLib-" + entry.value;
    if (const ScannedSection* library = main.Find(name)) {
      Mark(library, SectionKind::kSynthLib);
    } else {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "synthesis library " + Quote(entry.value) + " of pin section " + Bracket(pins.name) +
                 " has no section " + Bracket(name) + ": it loads with every default");
    }
  }
}

void Checker::CheckProgramInfo(const ScannedSection& info) {
  uint32_t start = 0;
  uint32_t end = 0;
  // Start and end carry over from range to range as in the ReservedAddrRange loop of
  // CheckChipItem.
  for (const Listed& entry : ReadList(&info, "RAMRange")) {
    start = NumberOr(Field(entry.value, 1), start);
    end = NumberOr(Field(entry.value, 2), end);
    if (end < start) {
      Report(*main_, *entry.key, Severity::kError, "end-before-start",
             "program information " + Bracket(info.name) + ": " + entry.key->name + " ends at " +
                 Hex(end) + ", below its start " + Hex(start));
    }
  }
}

// --- Modules and groups -----------------------------------------------------

void Checker::CheckModules() {
  const ScannedFile& main = *main_;
  // A database without [Module_List] gets no finding: Mark and ReadList both accept the null
  // section.
  const ScannedSection* index = main.Find("Module_List");
  Mark(index, SectionKind::kModuleList);
  for (const Listed& entry : ReadList(index, "Module")) {
    const ScannedSection* module = main.Find(entry.value);
    if (module == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "module " + Bracket(entry.value) + " named by " + entry.key->name +
                 " has no section: it has no name and no chip items");
      continue;
    }
    Mark(module, SectionKind::kModule);
    const ScannedKey* name = module->Find("ModuleName");
    if (name == nullptr || name->value.empty()) {
      Report(main, name != nullptr ? name->line : module->line, Severity::kWarning, "missing-key",
             "module " + Bracket(module->name) + " has no ModuleName: the host cannot ask for it");
    }
    for (const Listed& list : ReadList(module, "ChipItemList")) {
      // Asks whether the index names the list, not whether the list has a section; CheckIndex has
      // reported a listed name without one.
      if (FindList(list.value) == nullptr) {
        Report(main, *list.key, Severity::kError, "missing-list",
               "module " + Bracket(module->name) + " names chip item list " + Quote(list.value) +
                   " in " + list.key->name + ", which [Chip_Item_List] does not list");
      }
    }
  }
}

// Called for two sections that share one form: kind, variant, then any number of chip item list
// names. A missing section is no finding. Needs lists_ filled by CheckIndex.
void Checker::CheckGroups(const char* name) {
  const ScannedFile& main = *main_;
  const ScannedSection* section = main.Find(name);
  if (section == nullptr) return;
  Mark(section, SectionKind::kGroups);
  for (const Listed& entry : ReadList(section, "Group")) {
    // The entry's fields are taken up to the first empty one.
    std::vector<std::string> fields = Fields(entry.value);
    // In "1,2,A,,B" the empty fourth field cuts the entry to 1, 2 and A, so B is not looked up. An
    // empty first field leaves nothing, and the kind is then reported as missing.
    const auto empty = std::find(fields.begin(), fields.end(), std::string());
    fields.erase(empty, fields.end());
    bool ok = true;
    // Stops at the first bad field, as the group is lost with it. The numbers may have any form
    // ParseNumber takes, unlike the project types of a list, which have to be decimal.
    for (size_t n = 0; n < 2 && ok; ++n) {
      const char* what = n == 0 ? "kind" : "variant";
      if (fields.size() <= n) {
        Report(main, *entry.key, Severity::kError, "empty-project-type",
               entry.key->name + " of " + Bracket(section->name) + " has no " + what +
                   " field: the group fails to load");
        ok = false;
      } else if (!IsNumber(fields[n])) {
        Report(main, *entry.key, Severity::kError, "bad-number",
               entry.key->name + " of " + Bracket(section->name) + ": the " + what + " " +
                   Quote(fields[n]) + " is not a number: the group fails to load");
        ok = false;
      }
    }
    if (!ok) continue;
    for (size_t n = 2; n < fields.size(); ++n) {
      if (FindList(fields[n]) == nullptr) {
        Report(main, *entry.key, Severity::kError, "missing-list",
               entry.key->name + " of " + Bracket(section->name) + " names chip item list " +
                   Quote(fields[n]) + ", which [Chip_Item_List] does not list");
      }
    }
  }
}

// --- Part numbers -----------------------------------------------------------

void Checker::CheckPartNumbers(const ScannedFile& file) {
  // Compares the part-number file with items_, so CheckIndex must have run. Series and chip items
  // named here are looked up among this file's own sections; MapTo alone refers to the main
  // database.
  const ScannedSection* chip_info = file.Find("Chip_Info");
  if (chip_info == nullptr) {
    Report(file, 1, Severity::kError, "missing-section",
           "the part-number file has no section [Chip_Info]: it maps no chip item");
    return;
  }
  Mark(chip_info, SectionKind::kPartNoChipInfo);
  for (const Listed& entry : ReadList(chip_info, "ChipSeries")) {
    const ScannedSection* series = file.Find(entry.value);
    if (series == nullptr) {
      Report(file, *entry.key, Severity::kError, "missing-section",
             "part-number series " + Bracket(entry.value) + " named by " + entry.key->name +
                 " has no section");
      continue;
    }
    Mark(series, SectionKind::kPartNoSeries);
    for (const Listed& item : ReadList(series, "ChipItem")) {
      const ScannedSection* section = file.Find(item.value);
      if (section == nullptr) continue;  // its own target, without a part number
      Mark(section, SectionKind::kPartNoItem);
      const ScannedKey* map_to = section->Find("MapTo");
      // An absent or empty MapTo is accepted. The comparison keeps letter case, and an item that
      // is listed but belongs to no series is not in items_ and so counts as dangling.
      if (map_to != nullptr && !map_to->value.empty() && items_.count(map_to->value) == 0) {
        Report(file, *map_to, Severity::kError, "dangling-mapto",
               "MapTo of " + item.value + " names " + Quote(map_to->value) +
                   ", which is no chip item of any series of the main database");
      }
    }
  }
}

// --- Keys of a section ------------------------------------------------------

void Checker::CheckKeys(const ScannedFile& file, const ScannedSection& section) {
  // Pools the keys of each kind the section is used as, so a key known to one of them is accepted.
  // kinds_ must be complete for the section by now, or its keys would be reported as unknown.
  std::vector<const KeySpec*> specs;
  std::string label;
  for (SectionKind kind : kinds_[&section]) {
    if (!label.empty()) label += " and ";
    label += check::KindLabel(kind);
    for (const KeySpec& key_spec : check::KeysOf(kind)) specs.push_back(&key_spec);
  }
  std::map<std::string, int> runs;  // numbered prefix -> length of its list
  for (const auto& [name, index] : section.keys) {
    const ScannedKey& key = section.lines[index];
    const KeySpec* match = nullptr;
    int number = 0;
    // An unnumbered key must match in full; a numbered one is its prefix and a number without a
    // leading zero, so ChipItem01 does not match. At most eight digits are taken, which keeps
    // std::stoi within int. The first spec that matches decides the form the value is checked by.
    for (const KeySpec* key_spec : specs) {
      if (!key_spec->numbered) {
        if (key_spec->name == name) match = key_spec;
      } else if (name.size() > key_spec->name.size() &&
                 name.compare(0, key_spec->name.size(), key_spec->name) == 0 &&
                 name[key_spec->name.size()] != '0' &&
                 std::all_of(name.begin() + static_cast<std::ptrdiff_t>(key_spec->name.size()),
                             name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                 name.size() - key_spec->name.size() < 9) {
        match = key_spec;
        number = std::stoi(name.substr(key_spec->name.size()));
      }
      if (match != nullptr) break;
    }
    if (match == nullptr) {
      // The nearest known key, numbered keys taking the number written.
      std::string best;
      size_t best_distance = SIZE_MAX;
      // Splits off the digits at the end, so that "ChipItme12" is compared with "ChipItem12" and
      // the number adds no distance. A name without digits is compared with the first entry of
      // each list.
      size_t digits = name.size();
      while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
      const std::string suffix = digits < name.size() ? name.substr(digits) : "1";
      for (const KeySpec* key_spec : specs) {
        const std::string candidate = key_spec->numbered ? key_spec->name + suffix : key_spec->name;
        const size_t distance = check::EditDistance(name, candidate);
        if (distance < best_distance) {
          best_distance = distance;
          best = candidate;
        }
      }
      std::string message = "key " + Quote(name) + " of " + label + " " + Bracket(section.name) +
                            " is read by nothing";
      // The limit grows with the name: two edits up to 11 characters, a quarter of the length from
      // 12 on. A key farther away than that is no likely slip and is not offered.
      if (!best.empty() && best_distance <= std::max<size_t>(2, name.size() / 4)) {
        message += "; did you mean " + Quote(best) + "?";
      }
      Report(file, key, Severity::kWarning, "unknown-key", message);
      continue;
    }
    // Registers are left to CheckPropertyTree, as a number missing in one section may be inherited
    // from another.
    if (match->numbered && match->form != ValueForm::kRegister) {
      // The length is counted once per prefix and kept in runs. With ChipItem1, ChipItem2 and
      // ChipItem4 it is 2, so ChipItem4 is reported and ChipItem3 named as the missing one.
      auto [cached, added] = runs.emplace(match->name, 0);
      if (added) {
        while (section.Find(match->name + std::to_string(cached->second + 1)) != nullptr) {
          ++cached->second;
        }
      }
      const int run = cached->second;
      if (number > run) {
        const std::string next = match->name + std::to_string(run + 1);
        Report(file, key, Severity::kWarning, "list-gap",
               name + " of " + Bracket(section.name) + " is not read: the list " + match->name +
                   (run == 0 ? " is empty" : " ends at " + match->name + std::to_string(run)) +
                   " because " + next + " is missing");
      }
    }
    // Also reached for entries behind a gap, so a bad value there shows up before the gap is
    // closed.
    CheckValue(file, section, key, *match);
  }
}

// Checks the value by the form its KeySpec gives. The cases differ in what a bad or empty field
// does to those after it: for kNumber2 and kNumber3 reading stops there, while for the forms
// checked with numbers_in each field stands alone.
void Checker::CheckValue(const ScannedFile& file, const ScannedSection& section,
                         const ScannedKey& key, const KeySpec& key_spec) {
  const std::string where = key.name + " of " + Bracket(section.name);
  // Field 0 means the whole value, and the message then names no field.
  auto bad_number = [&](size_t field, const std::string& text, const std::string& tail) {
    std::string message = where + ": ";
    if (field > 0) message += "field " + std::to_string(field) + " ";
    message += Quote(text) + " is not a number" + tail;
    Report(file, key, Severity::kError, "bad-number", message);
  };
  // Numbers in the given fields (1-based) that are present and not empty.
  auto numbers_in = [&](std::initializer_list<size_t> positions) {
    const std::vector<std::string> fields = Fields(key.value);
    for (size_t position : positions) {
      if (position <= fields.size() && !fields[position - 1].empty() &&
          !IsNumber(fields[position - 1])) {
        bad_number(position, fields[position - 1], "");
      }
    }
  };
  const std::string& value = key.value;
  switch (key_spec.form) {
    case ValueForm::kNumber:
      if (!value.empty() && !IsNumber(value)) {
        bad_number(0, value, " (decimal, 0x.. or ..h hexadecimal, ..b binary)");
      }
      break;
    case ValueForm::kNumber2:
    case ValueForm::kNumber3: {
      const size_t count = key_spec.form == ValueForm::kNumber2 ? 2 : 3;
      const std::vector<std::string> fields = Fields(value);
      for (size_t n = 0; n < count && n < fields.size(); ++n) {
        // An empty field is reported only when a later one, within the count, holds text that is
        // lost: for kNumber3, "1,,3" gets a finding, while "1,," and "1" do not. Either way the
        // loop ends, since nothing behind the field is read.
        if (fields[n].empty()) {
          const bool later = std::any_of(
              fields.begin() + static_cast<std::ptrdiff_t>(n) + 1,
              fields.begin() + static_cast<std::ptrdiff_t>(std::min(count, fields.size())),
              [](const std::string& f) { return !f.empty(); });
          if (later && !(n == 0 && value.empty())) {
            Report(file, key, Severity::kError, "bad-number",
                   where + ": field " + std::to_string(n + 1) +
                       " is empty, so the fields after it are not read");
          }
          break;
        }
        if (!IsNumber(fields[n])) {
          bad_number(n + 1, fields[n],
                     n + 1 < count ? "; the fields after it are not read" : std::string());
          break;
        }
      }
      break;
    }
    case ValueForm::kNumberEach2:
    case ValueForm::kKeyMatrix:
    case ValueForm::kReservedRange:
      numbers_in({1, 2});
      break;
    case ValueForm::kDecimal:
      if (!value.empty() && !IsDecimal(value)) {
        Report(file, key, Severity::kError, "bad-number",
               where + ": " + Quote(value) + " is read as the decimal number " +
                   std::to_string(std::strtol(value.c_str(), nullptr, 10)));
      }
      break;
    case ValueForm::kTextList: {
      const std::vector<std::string> fields = Fields(value);
      // Text behind the first empty field is lost, so "A,,B" is reported with field 2; a separator
      // at the end, as in "A,B,", loses nothing and passes.
      const auto empty = std::find(fields.begin(), fields.end(), std::string());
      if (empty != fields.end() &&
          std::any_of(empty, fields.end(), [](const std::string& f) { return !f.empty(); })) {
        Report(file, key, Severity::kWarning, "empty-field",
               where + ": the list ends at its empty field " +
                   std::to_string(empty - fields.begin() + 1) + "; the fields after it are lost");
      }
      break;
    }
    case ValueForm::kPort: {
      numbers_in({2, 3, 4, 5});
      const std::vector<std::string> fields = Fields(value);
      if (fields.size() >= 6 && !fields[5].empty()) {
        const std::string direction = check::UpperAscii(fields[5]);
        if (direction != "IN" && direction != "OUT" && direction != "INTERNAL") {
          Report(file, key, Severity::kWarning, "bad-value",
                 where + ": direction " + Quote(fields[5]) +
                     " is not IN, OUT or INTERNAL; it reads as 0");
        }
      }
      // Fields 2 and 3 are kept in 8 bits, 4 and 5 in 16: 0x1FF in field 2 would be kept as 0xFF.
      // Text that is no number was reported by numbers_in above and is passed over here.
      for (size_t n = 2; n <= 5 && n <= fields.size(); ++n) {
        uint32_t number = 0;
        const uint32_t limit = n <= 3 ? 0xFF : 0xFFFF;
        if (IsNumber(fields[n - 1], &number) && number > limit) {
          Report(file, key, Severity::kWarning, "bad-value",
                 where + ": field " + std::to_string(n) + " " + Hex(number) +
                     " does not fit; only its low " + (n <= 3 ? "8" : "16") + " bits are kept");
        }
      }
      break;
    }
    case ValueForm::kValueName:
      numbers_in({1});
      break;
    case ValueForm::kNameValue: {
      // The number has to be decimal: a hexadecimal one, which IsNumber would accept, is read by
      // its leading decimal digits alone.
      const std::string number = Field(value, 2);
      if (!number.empty() && !IsDecimal(number)) {
        Report(file, key, Severity::kError, "bad-number",
               where + ": " + Quote(number) + " is read as the decimal number " +
                   std::to_string(std::strtoul(number.c_str(), nullptr, 10)));
      }
      break;
    }
    case ValueForm::kOptionFunction:
      numbers_in({2, 3, 4});
      break;
    case ValueForm::kAddrRange:
      numbers_in({1, 2, 3, 4});
      break;
    case ValueForm::kIce: {
      if (value.empty()) break;
      const std::vector<std::string> fields = Fields(value);
      // Field 1 announces how many bytes follow. Without a readable count there is nothing to
      // compare the rest with, so the case ends there.
      uint32_t count = 0;
      if (!IsNumber(fields[0], &count)) {
        bad_number(1, fields[0], "");
        break;
      }
      for (size_t n = 1; n < fields.size(); ++n) {
        if (!fields[n].empty() && !IsNumber(fields[n])) bad_number(n + 1, fields[n], "");
      }
      // Too large a count is reported alone, as the reader then takes no byte and a mismatch would
      // add nothing. Otherwise "3,0x10,0x20" gives a warning: 3 are announced and fields.size() -
      // 1 = 2 follow.
      if (count > C_ChipItemInfo::kMaxICEConfigBytes) {
        Report(file, key, Severity::kError, "bad-value",
               where + ": " + std::to_string(count) +
                   " ICE bytes are more than the reader takes (" +
                   std::to_string(C_ChipItemInfo::kMaxICEConfigBytes) + "): it reads none");
      } else if (fields.size() - 1 != count) {
        Report(file, key, Severity::kWarning, "ice-count",
               where + ": the count " + std::to_string(count) + " announces " +
                   std::to_string(count) + " bytes but " + std::to_string(fields.size() - 1) +
                   " follow");
      }
      break;
    }
    case ValueForm::kLvdTimer:
      if (!value.empty() && value != "FXF10" && value != "FXF13" && value != "FXF15") {
        Report(file, key, Severity::kWarning, "bad-value",
               where + ": " + Quote(value) + " is not FXF10, FXF13 or FXF15; it has no value");
      }
      break;
    // The value gets no check here. Project types, groups, include lists and registers are looked
    // at by CheckItemList, CheckGroups, BuildTree and CheckPropertyTree. Naming the forms instead
    // of writing a default lets a compiler warn when a new one has no case.
    case ValueForm::kText:
    case ValueForm::kProjectType:
    case ValueForm::kGroup:
    case ValueForm::kRegister:
    case ValueForm::kFileList:
      break;
  }
}

// --- Item property files ----------------------------------------------------

void Checker::BuildTree(const ScannedFile& file, std::vector<std::string>* chain,
                        std::set<std::string>* visited, PropertyTree* tree) {
  // Walks the includes depth-first. chain holds the files from the root down to this one and
  // reveals cycles; visited holds the files met so far and keeps one included twice from being
  // walked twice. The file joins the order after its includes, which gives the search order the
  // caller relies on.
  const std::string self = CanonicalKey(file.path);
  visited->insert(self);
  chain->push_back(self);
  const ScannedSection* include = file.Find("ItemPropInclude");
  if (include != nullptr) {
    // The mark has to come before CheckKeys, which takes the allowed keys from kinds_.
    kinds_[include].insert(SectionKind::kPropInclude);
    CheckKeys(file, *include);
  }
  const ScannedKey* list = include == nullptr ? nullptr : include->Find("FileList");
  if (list != nullptr) {
    const std::string value = Trim(list->value);
    if (value.size() < 2 || value.front() != '{' || value.back() != '}') {
      Report(file, *list, Severity::kError, "dangling-include",
             "FileList " + Quote(value) + " is not in braces {...}: nothing is included");
    } else {
      for (std::string name : Tokens(std::string_view(value).substr(1, value.size() - 2), ", \t")) {
#ifndef _WIN32
        // Names may be written with backslashes, which do not separate folders outside Windows.
        std::replace(name.begin(), name.end(), '\\', '/');
#endif
        fs::path path = name;
        // A relative name counts from the folder of the file that includes it, not from the root's
        // folder or the working directory.
        if (path.is_relative()) path = fs::path(file.path).parent_path() / path;
        std::string error;
        // A file that cannot be read is a finding here, not a fatal error as for the files Run
        // loads, and the walk goes on with the next name.
        const ScannedFile* included = Load(path.string(), &error);
        if (included == nullptr) {
          Report(file, *list, Severity::kError, "dangling-include",
                 "FileList names " + Quote(name) + ", which cannot be read (" + error + ")");
          continue;
        }
        const std::string key = CanonicalKey(included->path);
        // The chain is tested before visited, since a file on it is in both: a cycle gets a
        // warning, while a file reached a second time by another branch is skipped in silence.
        if (std::find(chain->begin(), chain->end(), key) != chain->end()) {
          Report(file, *list, Severity::kWarning, "include-cycle",
                 "FileList names " + Quote(name) +
                     ", which includes this file again; the library reads it once");
          continue;
        }
        if (visited->count(key) != 0) continue;
        BuildTree(*included, chain, visited, tree);
      }
    }
  }
  chain->pop_back();
  tree->order.push_back(&file);
}

// Judges a property file and its includes as one table. It first settles which line a lookup
// finds, then follows the ISA lines between sections, then checks bracketed references, and for a
// register file walks each item's SFR list. The inheritance, reference and register walks look at
// the winning lines alone.
void Checker::CheckPropertyTree(const ScannedFile& root, bool registers) {
  PropertyTree tree;
  std::vector<std::string> chain;
  std::set<std::string> visited;
  BuildTree(root, &chain, &visited, &tree);

  struct Winner {
    const ScannedFile* file;
    const ScannedKey* key;
  };
  // (upper section, key) -> the line a lookup finds: the first file in
  // search order that has it.
  std::map<std::pair<std::string, std::string>, Winner> winners;
  std::set<std::string> sections;
  std::map<std::string, std::string> display;  // upper-cased -> first spelling
  for (const ScannedFile* file : tree.order) {
    for (const ScannedSection& section : file->sections) {
      const std::string upper = check::UpperAscii(section.name);
      sections.insert(upper);
      display.emplace(upper, section.name);
      for (const auto& [name, index] : section.keys) {
        const ScannedKey& key = section.lines[index];
        // emplace keeps the line already there. As tree.order puts includes first, a key in an
        // included file wins over the same key in the file that includes it.
        auto [it, added] = winners.emplace(std::make_pair(upper, name), Winner{file, &key});
        if (!added) {
          Report(*file, key, Severity::kWarning, "shadowed-key",
                 name + " of " + Bracket(section.name) +
                     " is never read: " + it->second.file->path + " line " +
                     std::to_string(it->second.key->line) + " has it too and is searched first");
        }
      }
    }
  }
  auto lookup = [&](const std::string& upper, const std::string& key) -> const Winner* {
    auto found = winners.find(std::make_pair(upper, key));
    return found == winners.end() ? nullptr : &found->second;
  };

  // Inheritance: parents of each item, dangling parents, cycles.
  std::map<std::string, std::vector<std::string>> parents;
  for (const std::string& upper : sections) {
    const Winner* isa = lookup(upper, "ISA");
    if (isa == nullptr) continue;
    for (const std::string& token : Tokens(isa->key->value, ", \t")) {
      if (!IsBracketed(token)) {
        Report(*isa->file, *isa->key, Severity::kWarning, "bad-reference",
               "ISA token " + Quote(token) + " is not in brackets [...]: it is ignored");
        continue;
      }
      const std::string parent = token.substr(1, token.size() - 2);
      if (sections.count(check::UpperAscii(parent)) == 0) {
        Report(*isa->file, *isa->key, Severity::kError, "dangling-isa",
               "ISA names " + Bracket(parent) +
                   ", which no section of this property file or "
                   "its includes defines");
        continue;
      }
      // A parent without a section was skipped above, so parents links existing sections only and
      // the walks below meet no unknown name.
      parents[upper].push_back(check::UpperAscii(parent));
    }
  }
  std::map<std::string, int> state;  // 1 on the current chain, 2 done
  std::set<const ScannedKey*> reported_cycles;
  std::function<void(const std::string&, std::vector<std::string>&)> visit =
      [&](const std::string& node, std::vector<std::string>& path) {
        state[node] = 1;
        path.push_back(node);
        for (const std::string& parent : parents[node]) {
          // A parent in state 1 lies on path, so the stretch from it to the end of path is a
          // cycle. With A inheriting from B and B from A, path is A, B when A turns up again; the
          // message reads A -> B -> A and both ISA lines get it.
          if (state[parent] == 1) {
            // Every ISA line of the cycle is reported, so that the finding
            // does not depend on where the walk entered the cycle.
            const auto first = std::find(path.begin(), path.end(), parent);
            std::string cycle;
            for (auto it = first; it != path.end(); ++it) cycle += display[*it] + " -> ";
            cycle += display[parent];
            for (auto it = first; it != path.end(); ++it) {
              const Winner* isa = lookup(*it, "ISA");
              // Cycles can share a section, so an ISA line gets one finding at most. isa cannot be
              // null: each node on the cycle has a parent, which came from its ISA line.
              if (!reported_cycles.insert(isa->key).second) continue;
              Report(*isa->file, *isa->key, Severity::kError, "isa-cycle",
                     "ISA of " + Bracket(display[*it]) + " is part of an inheritance cycle (" +
                         cycle + "): lookups along it would never end");
            }
          } else if (state[parent] == 0) {
            visit(parent, path);
          }
        }
        path.pop_back();
        state[node] = 2;
      };
  // visit may add empty lists to parents through operator[] while this loop runs. std::map keeps
  // iterators and references valid across insertions, which a container that moves its elements
  // would not.
  for (const auto& [node, list] : parents) {
    std::vector<std::string> path;
    if (state[node] == 0) visit(node, path);
  }

  // Item references in values.
  for (const auto& [where, winner] : winners) {
    if (where.second == "ISA") continue;
    const std::string value = Trim(winner.key->value);
    std::vector<std::string> names;
    // The value is a reference if all of it is "[X]"; out of "{...}" the bracketed tokens are
    // taken, so "{[A], 5, [B]}" names A and B. Any other text is plain and not looked up.
    if (IsBracketed(value)) {
      names.push_back(value.substr(1, value.size() - 2));
    } else if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
      for (const std::string& token :
           Tokens(std::string_view(value).substr(1, value.size() - 2), ", \t")) {
        if (IsBracketed(token)) names.push_back(token.substr(1, token.size() - 2));
      }
    }
    for (const std::string& name : names) {
      if (sections.count(check::UpperAscii(name)) == 0) {
        Report(*winner.file, *winner.key, Severity::kError, "dangling-reference",
               where.second + " refers to " + Bracket(name) +
                   ", which no section of this property file or its includes defines");
      }
    }
  }

  if (!registers) return;
  // The register table of an item: SFR1, SFR2, ... looked up on the item
  // and then its parents, up to the first number none of them has.
  std::set<const ScannedKey*> checked;
  std::function<const Winner*(const std::string&, const std::string&, std::set<std::string>&)>
      resolve = [&](const std::string& item, const std::string& key,
                    std::set<std::string>& seen) -> const Winner* {
    // seen ends the walk on an inheritance cycle and keeps an item reached through two parents
    // from being searched twice. An item's own key wins over its parents', and those are tried in
    // the order the ISA line names them.
    if (!seen.insert(item).second) return nullptr;
    if (const Winner* own = lookup(item, key)) return own;
    for (const std::string& parent : parents[item]) {
      if (const Winner* found = resolve(parent, key, seen)) return found;
    }
    return nullptr;
  };
  for (const std::string& upper : sections) {
    if (upper == "ITEMPROPINCLUDE") continue;
    int end = 1;
    for (;; ++end) {
      // Each number needs a fresh set, as an item visited for SFR1 must be searched again for
      // SFR2.
      std::set<std::string> seen;
      const Winner* entry = resolve(upper, "SFR" + std::to_string(end), seen);
      if (entry == nullptr) break;
      const std::string value = Trim(entry->key->value);
      const bool listed = value.size() >= 2 && value.front() == '{' && value.back() == '}';
      const std::vector<std::string> fields =
          listed ? Tokens(std::string_view(value).substr(1, value.size() - 2), ",")
                 : std::vector<std::string>();
      if (fields.empty()) {
        // Items that inherit the same register meet the same line; checked has it reported once,
        // while the table still ends here for each of them.
        if (checked.insert(entry->key).second) {
          Report(*entry->file, *entry->key, Severity::kError, "bad-value",
                 entry->key->name + ": " + Quote(value) +
                     " is no {name, address} list: the register table ends before it");
        }
        break;
      }
      // A line met through another item was checked already, but the loop must go on to the next
      // number to find the end of this table.
      if (!checked.insert(entry->key).second) continue;
      if (fields.size() < 2 || Trim(fields[1]).empty()) {
        Report(*entry->file, *entry->key, Severity::kWarning, "bad-number",
               entry->key->name + ": register " + Quote(Trim(fields[0])) +
                   " has no address; it reads as 0");
        continue;
      }
      std::string address = Trim(fields[1]);
      // Takes off a leading 0x and a trailing H, so "0x3F" and "3FH" both leave "3F". The size
      // test leaves a bare "0x" whole, and its x then fails the digit test; a bare "H" becomes
      // empty and is reported too.
      if (address.size() > 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X')) {
        address = address.substr(2);
      }
      if (!address.empty() && (address.back() == 'H' || address.back() == 'h')) address.pop_back();
      if (address.empty() || !std::all_of(address.begin(), address.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
          })) {
        Report(*entry->file, *entry->key, Severity::kError, "bad-number",
               entry->key->name + ": address " + Quote(Trim(fields[1])) +
                   " is not a hexadecimal number such as 3FH");
      }
    }
    // The item's own keys beyond the end of its table are never read.
    for (const ScannedFile* file : tree.order) {
      const ScannedSection* section = file->Find(upper);
      if (section == nullptr) continue;
      // Marked here so that the CheckKeys call below has the keys of a register item to compare
      // with.
      kinds_[section].insert(SectionKind::kSfrItem);
      for (const auto& [name, index] : section->keys) {
        // Lets through SFR and up to nine digits without a leading zero; the limit of twelve
        // characters keeps std::stoi within int.
        if (name.size() <= 3 || name.compare(0, 3, "SFR") != 0 || name[3] == '0' ||
            !std::all_of(name.begin() + 3, name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            name.size() > 12) {
          continue;
        }
        // If an item has SFR1, SFR2 and SFR4 and neither it nor a parent has SFR3, end is 3 and
        // SFR4 is reported. Were SFR3 inherited, the table would go on and SFR4 would be read.
        if (std::stoi(name.substr(3)) > end) {
          Report(*file, section->lines[index], Severity::kWarning, "list-gap",
                 name + " of " + Bracket(section->name) +
                     " is not read: the register table ends at SFR" + std::to_string(end - 1) +
                     " because SFR" + std::to_string(end) +
                     " is missing here and in every item it inherits from");
        }
      }
      CheckKeys(*file, *section);
    }
  }
}

}  // namespace

// Returns 2 for a fatal problem or at least one error, 1 for warnings alone and 0 for no findings.
// After a fatal problem the findings gathered so far are not printed; the reason went to err.
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  Checker checker(options, err);
  if (!checker.Run()) return 2;
  std::vector<Finding>& findings = checker.findings();
  // Findings arrive in the order of the checks, not of the files. A stable sort by path and line
  // keeps those of one line in the order they were made.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
  size_t errors = 0;
  size_t warnings = 0;
  for (const Finding& finding : findings) {
    // With werror a warning is counted and printed as an error, so the return value is 2 instead
    // of 1.
    const bool error = finding.severity == Severity::kError || options.werror;
    ++(error ? errors : warnings);
    out << finding.file << ":" << finding.line << ": " << (error ? "error" : "warning") << " "
        << finding.code << ": " << finding.message << "\n";
  }
  const size_t files = checker.file_count();
  if (findings.empty()) {
    out << "no problems found in " << files << (files == 1 ? " file" : " files") << "\n";
  } else {
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << " in " << files
        << (files == 1 ? " file" : " files") << "\n";
  }
  if (errors > 0) return 2;
  return warnings > 0 ? 1 : 0;
}

}  // namespace chipdb
