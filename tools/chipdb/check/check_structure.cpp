// The structure of a database: which sections name which, and the checks
// that need more than one key: banks against ROM sizes, ranges, lists.
#include <algorithm>
#include <cstdlib>

#include "check/check_checker.h"
#include "check/check_text.h"
#include "chipdb/chip_item_info.h"

using malvirex::ChipItemKey;
using malvirex::GroupKey;
using malvirex::ItemListKey;
using malvirex::KeyName;
using malvirex::KeySection;
using malvirex::kInterchangeGroupSection;
using malvirex::kListIndexSection;
using malvirex::kModuleListSection;
using malvirex::kSeriesIndexSection;
using malvirex::kSynthLibSectionPrefix;
using malvirex::ListIndexKey;
using malvirex::ModuleKey;
using malvirex::ModuleListKey;
using malvirex::PartNoIndexKey;
using malvirex::PartNoItemKey;
using malvirex::PartNoSeriesKey;
using malvirex::PinKey;
using malvirex::ProgramInfoKey;
using malvirex::SeriesIndexKey;
using malvirex::SeriesKey;

namespace chipdb::check {

// --- Series index, chip item lists, series, chip items ---------------------

void Checker::CheckIndex() {
  // The order of the steps matters. The lists go into `lists_` before the series are read, because
  // CheckSeries looks its lists up there. CheckSeries in turn fills `items_` and `banks_`, which
  // the loops over chip items at the end work from.
  const ScannedFile& main = *main_;
  const ScannedSection* chip_info = main.Find(kSeriesIndexSection);
  // A missing section is reported but does not end the check. The null pointer goes on to Mark and
  // ReadList, so both have to accept null, and the lists below are still checked without a series
  // index.
  if (chip_info == nullptr) {
    Report(main, 1, Severity::kError, "missing-section",
           "the main file has no section [Chip_Info]: no chip series can be found");
  }
  Mark(main, chip_info, KeySection::kSeriesIndex);

  const ScannedSection* list_index = main.Find(kListIndexSection);
  if (list_index == nullptr) {
    Report(main, 1, Severity::kError, "missing-section",
           "the main file has no section [Chip_Item_List]: there are no chip item lists, so "
           "no series can load");
  }
  Mark(main, list_index, KeySection::kListIndex);
  for (const Listed& entry : ReadList(list_index, KeyName(ListIndexKey::kList))) {
    ItemList list;
    list.section = main.Find(entry.value);
    // A list without a section is still entered in `lists_` below, with a null section and no
    // items. A series that names it then gets no second finding that the list is not listed.
    if (list.section == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "chip item list " + Bracket(entry.value) + " named by " +
                 std::string(entry.key->name) + " has no section: it holds no chip items");
    } else {
      Mark(main, list.section, KeySection::kItemList);
      CheckItemList(*list.section, &list);
    }
    // Insert is offered the index the list would take and gives back the index the name already
    // has, if there is one. With three lists stored, a new name yields 3 and is appended as
    // element 3. A repeat of the second name yields 1 and nothing is appended. Table and vector
    // stay in step only if the append happens exactly when `found == next`, so the first of two
    // lists with one name is the one kept.
    const auto next = static_cast<uint32_t>(lists_.size());
    const uint32_t found = list_index_.Insert(FoldedHash(entry.value), next, [&](uint32_t at) {
      return EqualIgnoringCase(lists_[at].first, entry.value);
    });
    if (found == next) lists_.emplace_back(entry.value, std::move(list));
  }

  for (const Listed& entry : ReadList(chip_info, KeyName(SeriesIndexKey::kChipSeries))) {
    const ScannedSection* series = main.Find(entry.value);
    if (series == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "series section " + Bracket(entry.value) + " named by " +
                 std::string(entry.key->name) + " is missing: none of its chip items can be found");
      continue;
    }
    Mark(main, series, KeySection::kSeries);
    CheckSeries(*series);
  }

  // The chip items are checked in the order the series list them, which
  // keeps to the order of the file, and their findings are then put in the
  // order of the items' names: two spellings of one name check one section
  // twice, the series of each in that order, and a pin section is checked
  // for the first item by name that reaches it. Each finding of the loops
  // below has a tag that gives that order.
  const size_t first = findings_.size();
  // Runs parallel to the tail of `findings_`: after each step of the loops its size is
  // `findings_.size() - first`. A finding added there without growing `tags` would take the tag of
  // whatever is checked next.
  std::vector<uint64_t> tags;  // of findings_[first + n]
  auto check = [&](const ScannedSection& item, const ItemHome& home, uint64_t tag) {
    Mark(main, &item, KeySection::kChipItem);
    const FindingRange* pins = CheckChipItem(item, home);
    // resize gives the tag to the new elements alone, so findings of earlier items keep theirs. It
    // has to come before the loop below, which may index findings that this very call has added.
    tags.resize(findings_.size() - first, tag);
    if (pins == nullptr) return;
    // The pin section may have been checked for an earlier item, and its findings then carry that
    // item's tag. Say item B with rank 1 reached it first and item A with rank 0 reaches it now:
    // the tags drop from 1 to 0 and the findings move to A. Subtracting `first` relies on pin
    // sections being checked no earlier than these loops.
    for (size_t n = pins->begin; n < pins->end; ++n) {
      tags[n - first] = std::min(tags[n - first], tag);
    }
  };
  const std::vector<uint32_t> by_name = SortedIndices(
      items_.size(), [this](uint32_t at) { return items_[at].first; }, false);
  // The inverse of `by_name`. For items C, A, B in that order, `by_name` is 1, 2, 0 and `rank` is
  // 2, 0, 1, so the rank of an item can be read by its place in `items_`.
  std::vector<uint32_t> rank(items_.size());
  for (size_t n = 0; n < by_name.size(); ++n) rank[by_name[n]] = static_cast<uint32_t>(n);
  for (size_t at = 0; at < items_.size(); ++at) {
    const std::string_view name = items_[at].first;
    const ItemHome& home = items_[at].second;
    const ScannedSection* item = main.Find(name);
    if (item == nullptr) {
      // The finding stands at the list line that names the item, since there is no section to
      // point at. The series told is the one the item ended up with in CheckSeries.
      Report(*home.file, *home.key, Severity::kError, "missing-section",
             "chip item " + std::string(name) + " of series " + Bracket(home.series->name()) +
                 " has no section " + Bracket(name) + ": it loads with every default");
      // This finding does not pass through `check`, so its tag is added by hand.
      tags.resize(findings_.size() - first, rank[at]);
      continue;
    }
    check(*item, home, rank[at]);
  }
  // Chip items of lists that no series names still reach the host through
  // modules and groups; they come after the others, by the upper-cased
  // names of their lists and then in list order.
  const std::vector<uint32_t> lists = SortedIndices(
      lists_.size(), [this](uint32_t at) { return std::string_view(lists_[at].first); }, true);
  std::vector<uint32_t> list_rank(lists_.size());
  for (size_t n = 0; n < lists.size(); ++n) list_rank[lists[n]] = static_cast<uint32_t>(n);
  for (size_t at = 0; at < lists_.size(); ++at) {
    const std::vector<Listed>& entries = lists_[at].second.items;
    for (size_t n = 0; n < entries.size(); ++n) {
      // Items that a series reaches were checked in the loop above. An entry that has no section
      // is passed over without a finding here.
      if (FindItem(entries[n].value) != nullptr) continue;
      if (const ScannedSection* item = main.Find(entries[n].value)) {
        // The empty home has no series, which makes CheckChipItem stop before the checks of ROM
        // sizes against banks. In the tag, bit 63 puts these items behind all ranks, which fit in
        // 32 bits; the rank of the list takes bits 31 to 62, and the place in the list the bits
        // below. Entry 5 of the list with rank 2 gets 2^63 + 2 * 2^31 + 5. A place of 2^31 or more
        // would run into the rank.
        check(*item, ItemHome{},
              (uint64_t{1} << 63) | (uint64_t{list_rank[at]} << 31) | static_cast<uint64_t>(n));
      }
    }
  }
  // Findings already in order are left where they are. Otherwise the sort is stable, so that
  // findings with one tag keep the order in which they were made. The ranges in `checked_pins_`
  // were taken before this move and no longer tell where the findings of a pin section are once it
  // has happened.
  if (!std::is_sorted(tags.begin(), tags.end())) {
    std::vector<uint32_t> order(tags.size());
    for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
    std::stable_sort(order.begin(), order.end(),
                     [&tags](uint32_t a, uint32_t b) { return tags[a] < tags[b]; });
    std::vector<Diagnostic> sorted;
    sorted.reserve(order.size());
    for (uint32_t n : order) sorted.push_back(std::move(findings_[first + n]));
    // `sorted` is exactly as long as the tail from `first`, so the findings are written back over
    // their old places and those before `first` stay untouched.
    std::move(sorted.begin(), sorted.end(), findings_.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

void Checker::CheckItemList(const ScannedSection& section, ItemList* list) {
  const ScannedFile& main = *main_;
  for (const Listed& entry : ReadList(&section, KeyName(ItemListKey::kSupportProjectType))) {
    // Field 1 is the kind and field 2 the variant. An empty one ends the check of this entry, so
    // an empty kind hides whatever is wrong with the variant, while a kind that is merely no
    // decimal number does not.
    for (int32_t n = 1; n <= 2; ++n) {
      const std::string field = Field(entry.value, n);
      const char* what = n == 1 ? "kind" : "variant";
      if (field.empty()) {
        Report(main, *entry.key, Severity::kError, "empty-project-type",
               std::string(entry.key->name) + " of list " + Bracket(section.name()) +
                   " has an empty " + what +
                   " field: the list fails to load, and with it the whole database")
            .fails_load = true;
        break;
      }
      if (!IsDecimal(field)) {
        // The message shows what strtoul makes of the text: it stops at the first character that
        // is no digit, so `12ab` gives 12 and `0x10` gives 0. Unlike an empty field, this does not
        // set `fails_load`.
        Report(main, *entry.key, Severity::kError, "bad-number",
               std::string(entry.key->name) + " of list " + Bracket(section.name()) + ": the " +
                   what + " " + Quote(field) + " is read as a decimal number (" +
                   std::to_string(std::strtoul(field.c_str(), nullptr, 10)) + ")")
            .column = ColumnOf(main, entry.key->line, field);
      }
    }
  }
  // All entries are kept, also those reported just below. CheckSeries skips the empty ones itself,
  // but a name with '-' is still entered as an item of the series and has its section checked.
  list->items = ReadList(&section, KeyName(ItemListKey::kChipItem));
  for (const Listed& entry : list->items) {
    if (entry.value.empty()) {
      Report(main, *entry.key, Severity::kWarning, "bad-item-name",
             std::string(entry.key->name) + " of list " + Bracket(section.name()) +
                 " names no chip item");
    } else if (entry.value.find('-') != std::string::npos) {
      Report(main, *entry.key, Severity::kWarning, "bad-item-name",
             "chip item " + std::string(entry.value) + " of list " + Bracket(section.name()) +
                 " holds '-': the IDE cuts chip item names at the first '-', so it is never found");
    }
  }
}

void Checker::CheckSeries(const ScannedSection& series) {
  const ScannedFile& main = *main_;
  for (const Listed& entry : ReadList(&series, KeyName(SeriesKey::kChipItemList))) {
    const ItemList* list = FindList(entry.value);
    if (list == nullptr) {
      Diagnostic& finding =
          Report(main, *entry.key, Severity::kError, "missing-list",
                 "series " + Bracket(series.name()) + " names chip item list " +
                     Quote(entry.value) + " in " + std::string(entry.key->name) +
                     ", which [Chip_Item_List] does not list: the series fails to load");
      // The name is upper-cased so that all spellings of one missing list share a cause: `Abc` and
      // `ABC` both give `missing-list:ABC`. CheckModules and CheckGroups build the same text, and
      // the three have to stay alike for their findings to share it.
      finding.cause = "missing-list:" + UpperAscii(entry.value);
      finding.column = ColumnOf(main, entry.key->line, entry.value);
      continue;
    }
    for (const Listed& item : list->items) {
      // CheckItemList has already reported an entry without a name.
      if (item.value.empty()) continue;
      // Item names are compared exactly here, unlike the names of lists, so `Ab` and `AB` become
      // two items even though both lead to the same section.
      const auto next = static_cast<uint32_t>(items_.size());
      const uint32_t found = item_index_.Insert(
          ExactHash(item.value), next, [&](uint32_t at) { return items_[at].first == item.value; });
      if (found == next) {
        items_.emplace_back(item.value, ItemHome{&series, main_, item.key});
      } else if (ItemHome& home = items_[found].second; home.series != &series) {
        // The same item met again within one series is no finding. When another series lists it,
        // the later one takes it over, so its ROM sizes are checked against the banks of the last
        // series. With series S1, S2 and S3 there are two findings, S1 with S2 and S2 with S3, and
        // the home ends as S3.
        Report(main, *item.key, Severity::kError, "item-in-two-series",
               "chip item " + std::string(item.value) + " is listed by series " +
                   Bracket(home.series->name()) + " (line " + std::to_string(home.key->line) +
                   ") and by series " + Bracket(series.name()) + "; lookups find it in " +
                   Bracket(series.name()));
        // Replaced only after the report, which still needs the name and line of the former home.
        home = ItemHome{&series, main_, item.key};
      }
    }
  }

  const ScannedKey* program_info = series.Find(KeyName(SeriesKey::kProgramInfoSection));
  if (program_info == nullptr || program_info->value.empty()) {
    // The finding points at the key line when there is one with an empty value, and at the
    // section's header when the key is missing.
    Report(main, program_info != nullptr ? program_info->line : series.line, Severity::kWarning,
           "missing-key",
           "series " + Bracket(series.name()) +
               " has no ProgramInfoSection: its program information takes every default");
  } else if (const ScannedSection* info = main.Find(program_info->value)) {
    Mark(main, info, KeySection::kProgramInfo);
    // Several series may share one section of program information. It is marked for each of them,
    // but its ranges are checked, and their findings made, only the first time.
    if (checked_program_info_.insert(info).second) CheckProgramInfo(*info);
  } else {
    Report(main, *program_info, Severity::kError, "missing-section",
           "program information " + Bracket(program_info->value) + " of series " +
               Bracket(series.name()) + " has no section: it takes every default");
  }

  const ScannedKey* debugger = series.Find(KeyName(SeriesKey::kDebuggerInfoSection));
  // Debugger information is optional: a missing or empty key gives no finding, only a name without
  // a section does.
  if (debugger != nullptr && !debugger->value.empty()) {
    if (const ScannedSection* info = main.Find(debugger->value)) {
      Mark(main, info, KeySection::kDebugger);
    } else {
      Report(main, *debugger, Severity::kError, "missing-section",
             "debugger information " + Bracket(debugger->value) + " of series " +
                 Bracket(series.name()) + " has no section");
    }
  }
  // CheckChipItem reads this entry through the series pointer in the item's home, so it must be
  // stored before any item of the series is checked. The key is the address of the section, which
  // holds as long as the sections of the main file are not moved.
  banks_[&series] = CheckSeriesBanks(series);
}

SeriesBanks Checker::CheckSeriesBanks(const ScannedSection& series) {
  const ScannedFile& main = *main_;
  auto number = [&](const char* key, uint32_t fallback) {
    const ScannedKey* line = series.Find(key);
    return line == nullptr ? fallback : NumberOr(line->value, fallback);
  };
  SeriesBanks banks;
  if (const ScannedKey* type = series.Find(KeyName(SeriesKey::kBankType))) {
    // Text without leading digits counts as 0, which is a valid type, and `2x` counts as 2. A
    // negative number wraps in the cast, -1 to 4294967295, and so fails the test for more than 3
    // as well.
    banks.bank_type =
        static_cast<uint32_t>(std::strtol(std::string(type->value).c_str(), nullptr, 10));
    if (banks.bank_type > 3) {
      // Turns off the bank checks of CheckChipItem, so the fault is told once at the series and
      // not again for each of its items.
      banks.bank_type_valid = false;
      Report(main, *type, Severity::kError, "no-banks",
             "series " + Bracket(series.name()) + ": BankType " + std::string(type->value) +
                 " is not 0 to 3, so no chip item of the series has banks");
    }
  }
  banks.common_size = number(KeyName(SeriesKey::kCommonBankSize), 0);
  banks.general_size = number(KeyName(SeriesKey::kGeneralBankSize), 0);
  if (const ScannedKey* ext = series.Find(KeyName(SeriesKey::kExtROMCodeStartAddr))) {
    // Only the first field matters here. A result of 0 means that there is no first external bank,
    // which CheckChipItem reports for items with external ROM.
    banks.first_external_bank = NumberOr(Field(ext->value, 1), 0);
  }
  struct Window {
    SeriesKey start, end, size;
  };
  for (const Window& window :
       {Window{SeriesKey::kCommonBankStartAddr, SeriesKey::kCommonBankEndAddr,
               SeriesKey::kCommonBankSize},
        Window{SeriesKey::kGeneralBankStartAddr, SeriesKey::kGeneralBankEndAddr,
               SeriesKey::kGeneralBankSize}}) {
    const ScannedKey* start = series.Find(KeyName(window.start));
    const ScannedKey* end = series.Find(KeyName(window.end));
    const ScannedKey* size = series.Find(KeyName(window.size));
    // A window is compared only when both ends are given. The size may be missing, in which case
    // just the order of the ends is checked.
    if (start == nullptr || end == nullptr) continue;
    const uint32_t first = NumberOr(start->value, 0);
    const uint32_t last = NumberOr(end->value, 0);
    // This test comes first because the subtraction below is unsigned and would wrap if the end
    // lay below the start. The end belongs to the window, hence the added 1: 0x4000 to 0x7FFF must
    // have size 0x4000. A size that cannot be read is compared as 0.
    if (last < first) {
      Report(main, *end, Severity::kError, "end-before-start",
             "series " + Bracket(series.name()) + ": " + std::string(end->name) + " " + Hex(last) +
                 " lies below " + std::string(start->name) + " " + Hex(first));
    } else if (size != nullptr && NumberOr(size->value, 0) != last - first + 1) {
      Report(main, *size, Severity::kWarning, "bank-size-mismatch",
             "series " + Bracket(series.name()) + ": " + std::string(size->name) + " " +
                 Hex(NumberOr(size->value, 0)) + " differs from the window " + Hex(first) + " to " +
                 Hex(last));
    }
  }
  return banks;
}

const FindingRange* Checker::CheckChipItem(const ScannedSection& item, const ItemHome& home) {
  const ScannedFile& main = *main_;
  const FindingRange* pins_check = nullptr;
  const ScannedKey* pins = item.Find(KeyName(ChipItemKey::kChipItemProgramInfoSection));
  if (pins == nullptr || pins->value.empty()) {
    Report(main, pins != nullptr ? pins->line : item.line, Severity::kWarning, "missing-key",
           "chip item " + std::string(item.name()) +
               " has no ChipItemProgramInfoSection: its pins, ports and synthesis libraries are "
               "not read");
  } else if (const ScannedSection* section = main.Find(pins->value)) {
    Mark(main, section, KeySection::kPin);
    // Many items can share one pin section, so CheckPins runs for the first that reaches it and
    // the others find its entry here.
    auto [check, added] = checked_pins_.try_emplace(section);
    if (added) {
      // The range is half open: with 12 findings before CheckPins and 3 added by it, it is 12 to
      // 15, and it is empty when nothing was found. CheckIndex uses it to give these findings the
      // tag of the first item by name.
      check->second.begin = findings_.size();
      CheckPins(*section);
      check->second.end = findings_.size();
    }
    pins_check = &check->second;
  } else {
    Report(main, *pins, Severity::kError, "missing-section",
           "pin section " + Bracket(pins->value) + " of chip item " + std::string(item.name()) +
               " is missing: the item has no pins, ports or synthesis libraries");
  }

  // Start and end carry over from one range to the next, as the loader
  // reads them.
  uint32_t start = 0;
  uint32_t end = 0;
  for (const Listed& entry : ReadList(&item, KeyName(ChipItemKey::kReservedAddrRange))) {
    // A field that gives no number keeps the value of the range before. After 0x100 to 0x1FF, an
    // entry with only the start 0x300 still ends at 0x1FF and is reported as ending below its
    // start.
    start = NumberOr(Field(entry.value, 1), start);
    end = NumberOr(Field(entry.value, 2), end);
    if (end < start) {
      Report(main, *entry.key, Severity::kError, "end-before-start",
             "chip item " + std::string(item.name()) + ": " + std::string(entry.key->name) +
                 " ends at " + Hex(end) + ", below its start " + Hex(start));
    }
  }

  // Bank sizes belong to a series, so an item known only from a list ends here. Its pins and
  // reserved ranges have been checked by then.
  if (home.series == nullptr) return pins_check;
  // CheckSeries has stored an entry for every series that can be a home. Without it, the brackets
  // would quietly add one with default values.
  const SeriesBanks& banks = banks_[home.series];
  if (!banks.bank_type_valid) return pins_check;
  const ScannedKey* internal_key = item.Find(KeyName(ChipItemKey::kPhysicalROMSizeInternal));
  const ScannedKey* external_key = item.Find(KeyName(ChipItemKey::kPhysicalROMSizeExternal));
  const uint32_t internal = internal_key == nullptr ? 0 : NumberOr(internal_key->value, 0);
  const uint32_t external = external_key == nullptr ? 0 : NumberOr(external_key->value, 0);
  const std::string series = Bracket(home.series->name());
  const uint32_t type = banks.bank_type;
  // Nothing is wrong while the internal ROM fits the common bank, or when type and general size
  // are both 0. With a common bank of 0x8000, a ROM of 0x8000 passes; one of 0x10000 is reported
  // for types 1 to 3 without a general size and for type 0 with one. Types 1 to 3 with a general
  // size leave `why` empty and pass.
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
             "chip item " + std::string(item.name()) + " of series " + series + ": internal ROM " +
                 Hex(internal) + " has no banks: " + why);
    }
  }
  // A size other than 0 can only come from a key that was found, which is what allows
  // `external_key` to be dereferenced in the report below.
  if (external != 0) {
    std::string why;
    // The causes are tried in this order and only the first that applies is told. Once there is a
    // first external bank, type 0 passes without a general size, and types 1 to 3 pass with one.
    if (banks.first_external_bank == 0) {
      why = "the series' ExtROMCodeStartAddr gives no first external bank";
    } else if (type != 0 && banks.general_size == 0) {
      why = "the series has GeneralBankSize 0";
    } else if (type == 0 && banks.general_size != 0) {
      why = "BankType 0 with a GeneralBankSize counts no external banks";
    }
    if (!why.empty()) {
      Report(main, *external_key, Severity::kError, "no-banks",
             "chip item " + std::string(item.name()) + " of series " + series + ": external ROM " +
                 Hex(external) + " has no banks: " + why);
    }
  }
  return pins_check;
}

void Checker::CheckUnread(const ScannedSection& section, const std::string& prefix, bool numbered,
                          const std::string& why) {
  // The keys hold one entry for each name, so a repeated key gives a single finding, at its last
  // line. They come in byte order, which puts a key ending in 10 before one ending in 2.
  for (const auto& [name, index] : section.keys()) {
    bool match = name == prefix;
    // With `numbered`, the prefix may be followed by digits and nothing else: for the prefix
    // `Key`, both `Key` and `Key12` match but `KeyTime1` does not. This keeps longer key names
    // that begin with the same word from being reported. Without `numbered`, only the exact name
    // matches.
    if (numbered && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      match = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                          [](char c) { return c >= '0' && c <= '9'; });
    }
    if (match) {
      Report(*main_, section.lines()[index], Severity::kWarning, "unread-key",
             std::string(name) + " of " + Bracket(section.name()) + " is not read: " + why);
    }
  }
}

void Checker::CheckPins(const ScannedSection& pins) {
  const ScannedFile& main = *main_;
  const ScannedKey* limited = pins.Find(KeyName(PinKey::kLimitedKeyMatrixCombination));
  // A missing key and a value that is no number count as 0, like a written 0.
  if (limited == nullptr || NumberOr(limited->value, 0) == 0) {
    CheckUnread(pins, KeyName(PinKey::kKeyMatrix), true, "LimitedKeyMatrixCombination is 0");
  }
  const ScannedKey* debounce = pins.Find(KeyName(PinKey::kLimitedDebounceTimeSelection));
  // The flag decides which of two sets of keys is read: 0 selects the ranges, so the numbered
  // times are reported, and any other value selects the numbered times, so the two range keys are.
  // Exactly one of the sets is looked for.
  if (debounce == nullptr || NumberOr(debounce->value, 0) == 0) {
    CheckUnread(pins, KeyName(PinKey::kKeyMatrixDebounceTime), true,
                "LimitedDebounceTimeSelection is 0");
    CheckUnread(pins, KeyName(PinKey::kDirectTriggerDebounceTime), true,
                "LimitedDebounceTimeSelection is 0");
  } else {
    CheckUnread(pins, KeyName(PinKey::kKeyMatrixDebounceTimeRange), false,
                "LimitedDebounceTimeSelection is not 0");
    CheckUnread(pins, KeyName(PinKey::kDirectTriggerDebounceTimeRange), false,
                "LimitedDebounceTimeSelection is not 0");
  }
  for (const Listed& entry : ReadList(&pins, KeyName(PinKey::kSynthesisLibrary))) {
    // The pin section gives only the bare library name; the section is found under that name with
    // the prefix in front, and the message shows both.
    const std::string name = kSynthLibSectionPrefix + std::string(entry.value);
    if (const ScannedSection* library = main.Find(name)) {
      Mark(main, library, KeySection::kSynthLib);
    } else {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "synthesis library " + Quote(entry.value) + " of pin section " + Bracket(pins.name()) +
                 " has no section " + Bracket(name) + ": it loads with every default");
    }
  }
}

void Checker::CheckProgramInfo(const ScannedSection& info) {
  // Declared outside the loop so that a field without a number takes the value of the RAM range
  // before it, or 0 in the first one.
  uint32_t start = 0;
  uint32_t end = 0;
  for (const Listed& entry : ReadList(&info, KeyName(ProgramInfoKey::kRAMRange))) {
    start = NumberOr(Field(entry.value, 1), start);
    end = NumberOr(Field(entry.value, 2), end);
    if (end < start) {
      Report(*main_, *entry.key, Severity::kError, "end-before-start",
             "program information " + Bracket(info.name()) + ": " + std::string(entry.key->name) +
                 " ends at " + Hex(end) + ", below its start " + Hex(start));
    }
  }
}

// --- Modules and groups -----------------------------------------------------

void Checker::CheckModules() {
  // CheckIndex has to run before this, since the lists that modules name are looked up among those
  // it has collected.
  const ScannedFile& main = *main_;
  const ScannedSection* index = main.Find(kModuleListSection);
  Mark(main, index, KeySection::kModuleList);
  for (const Listed& entry : ReadList(index, KeyName(ModuleListKey::kModule))) {
    const ScannedSection* module = main.Find(entry.value);
    if (module == nullptr) {
      Report(main, *entry.key, Severity::kError, "missing-section",
             "module " + Bracket(entry.value) + " named by " + std::string(entry.key->name) +
                 " has no section: it has no name and no chip items");
      continue;
    }
    Mark(main, module, KeySection::kModule);
    const ScannedKey* name = module->Find(KeyName(ModuleKey::kModuleName));
    // A module without a name is reported at its empty key line or else at its header, and its
    // lists are checked all the same.
    if (name == nullptr || name->value.empty()) {
      Report(
          main, name != nullptr ? name->line : module->line, Severity::kWarning, "missing-key",
          "module " + Bracket(module->name()) + " has no ModuleName: the host cannot ask for it");
    }
    for (const Listed& list : ReadList(module, KeyName(ModuleKey::kChipItemList))) {
      if (FindList(list.value) == nullptr) {
        Diagnostic& finding = Report(
            main, *list.key, Severity::kError, "missing-list",
            "module " + Bracket(module->name()) + " names chip item list " + Quote(list.value) +
                " in " + std::string(list.key->name) + ", which [Chip_Item_List] does not list");
        finding.cause = "missing-list:" + UpperAscii(list.value);
        finding.column = ColumnOf(main, list.key->line, list.value);
      }
    }
  }
}

void Checker::CheckGroups(const char* name) {
  const ScannedFile& main = *main_;
  const ScannedSection* section = main.Find(name);
  // A group section that is missing altogether is no finding.
  if (section == nullptr) return;
  Mark(main, section, KeySection::kGroup);
  // The library's Load ignores how the last group section loaded.
  const bool fails_load = std::string_view(name) == kInterchangeGroupSection;
  const std::string load_too = fails_load ? ", and with it the whole database" : "";
  for (const Listed& entry : ReadList(section, KeyName(GroupKey::kGroup))) {
    // The entry's fields are taken up to the first empty one.
    std::vector<std::string> fields = Fields(entry.value);
    // Everything from the first empty field on is dropped, even if later fields hold text. Of the
    // fields 1, 2, empty and L, only 1 and 2 remain, and L is not looked up as a list.
    const auto empty = std::find(fields.begin(), fields.end(), std::string());
    fields.erase(empty, fields.end());
    bool ok = true;
    for (size_t n = 0; n < 2 && ok; ++n) {
      const char* what = n == 0 ? "kind" : "variant";
      // As the fields end before the first empty one, this covers both an empty field and one that
      // is not there.
      if (fields.size() <= n) {
        Report(main, *entry.key, Severity::kError, "empty-project-type",
               std::string(entry.key->name) + " of " + Bracket(section->name()) + " has no " +
                   what + " field: the group fails to load" + load_too)
            .fails_load = fails_load;
        ok = false;
      } else if (!IsNumber(fields[n])) {
        // A bad number is graver here than in CheckItemList: the group does not load at all, and
        // `fails_load` is set when the section is the one whose failure stops the database.
        Diagnostic& finding = Report(
            main, *entry.key, Severity::kError, "bad-number",
            std::string(entry.key->name) + " of " + Bracket(section->name()) + ": the " + what +
                " " + Quote(fields[n]) + " is not a number: the group fails to load" + load_too);
        finding.fails_load = fails_load;
        finding.column = ColumnOf(main, entry.key->line, fields[n]);
        ok = false;
      }
    }
    // The list names of a group that cannot load are not checked.
    if (!ok) continue;
    // The first two fields are the kind and the variant; each one after them names a chip item
    // list.
    for (size_t n = 2; n < fields.size(); ++n) {
      if (FindList(fields[n]) == nullptr) {
        Diagnostic& finding =
            Report(main, *entry.key, Severity::kError, "missing-list",
                   std::string(entry.key->name) + " of " + Bracket(section->name()) +
                       " names chip item list " + Quote(fields[n]) +
                       ", which [Chip_Item_List] does not list");
        finding.cause = "missing-list:" + UpperAscii(fields[n]);
        finding.column = ColumnOf(main, entry.key->line, fields[n]);
      }
    }
  }
}

// --- Part numbers -----------------------------------------------------------

void Checker::CheckPartNumbers(const ScannedFile& file) {
  // The sections are looked up in `file`, but the MapTo names are looked up among the items
  // CheckIndex collected from the main file, so that has to run first.
  const ScannedSection* chip_info = file.Find(kSeriesIndexSection);
  if (chip_info == nullptr) {
    Report(file, 1, Severity::kError, "missing-section",
           "the part-number file has no section [Chip_Info]: it maps no chip item");
    return;
  }
  Mark(file, chip_info, KeySection::kPartNoIndex);
  for (const Listed& entry : ReadList(chip_info, KeyName(PartNoIndexKey::kChipSeries))) {
    const ScannedSection* series = file.Find(entry.value);
    if (series == nullptr) {
      Report(file, *entry.key, Severity::kError, "missing-section",
             "part-number series " + Bracket(entry.value) + " named by " +
                 std::string(entry.key->name) + " has no section");
      continue;
    }
    Mark(file, series, KeySection::kPartNoSeries);
    for (const Listed& item : ReadList(series, KeyName(PartNoSeriesKey::kChipItem))) {
      const ScannedSection* section = file.Find(item.value);
      if (section == nullptr) continue;  // its own target, without a part number
      Mark(file, section, KeySection::kPartNoItem);
      const ScannedKey* map_to = section->Find(KeyName(PartNoItemKey::kMapTo));
      // A missing or empty MapTo passes without a finding. An item that the main file has only in
      // a list no series names does not count as a target, as FindItem knows the items of series.
      if (map_to != nullptr && !map_to->value.empty() && FindItem(map_to->value) == nullptr) {
        Report(file, *map_to, Severity::kError, "dangling-mapto",
               "MapTo of " + std::string(item.value) + " names " + Quote(map_to->value) +
                   ", which is no chip item of any series of the main database");
      }
    }
  }
}

}  // namespace chipdb::check
