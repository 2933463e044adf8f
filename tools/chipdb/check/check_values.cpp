// The keys of one section against the key tables: keys nothing reads (with
// the nearest key that is read), gaps in numbered lists, and each value
// against the form its key takes.
#include <algorithm>
#include <cstdlib>

#include "check/check_checker.h"
#include "check/check_keys.h"
#include "check/check_text.h"
#include "chipdb/chip_item_info.h"
#include "chipdb/chip_series_program_info.h"

using malvirex::C_ChipItemInfo;
using malvirex::C_ChipSeriesProgramInfo;
using malvirex::KeyForm;
using malvirex::KeySchema;
using malvirex::KeySection;
using malvirex::KeyTable;
using malvirex::kKeySections;

namespace chipdb::check {

// --- Keys of a section ------------------------------------------------------

void Checker::CheckKeys(const ScannedFile& file, const ScannedSection& section) {
  std::vector<const KeySchema*> specs;
  std::string label;
  const uint32_t kinds = KindsOf(file, section);
  for (KeySection kind : kKeySections) {
    if ((kinds & KindBit(kind)) == 0) continue;
    const KeyTable table = KeysOf(kind);
    if (!label.empty()) label += " and ";
    label += table.label;
    for (const KeySchema& schema : table) specs.push_back(&schema);
  }
  std::map<std::string, int> runs;  // numbered prefix -> length of its list
  for (const auto& [name, index] : section.keys()) {
    const ScannedKey& key = section.lines()[index];
    int number = 0;
    const KeySchema* match = MatchKey(specs, name, &number);
    if (match == nullptr) {
      const std::string best = NearestKey(specs, name);
      std::string message = "key " + Quote(name) + " of " + label + " " + Bracket(section.name()) +
                            " is read by nothing";
      if (!best.empty()) message += "; did you mean " + Quote(best) + "?";
      Report(file, key, Severity::kWarning, "unknown-key", message).column =
          ColumnOf(file, key.line, name, true);
      continue;
    }
    if (match->numbered && match->form != KeyForm::kRegister) {
      const std::string prefix = match->name;
      auto [cached, added] = runs.emplace(prefix, 0);
      if (added) {
        while (section.Find(prefix + std::to_string(cached->second + 1)) != nullptr) {
          ++cached->second;
        }
      }
      const int run = cached->second;
      if (number > run) {
        const std::string next = prefix + std::to_string(run + 1);
        Report(file, key, Severity::kWarning, "list-gap",
               std::string(name) + " of " + Bracket(section.name()) + " is not read: the list " +
                   prefix + (run == 0 ? " is empty" : " ends at " + prefix + std::to_string(run)) +
                   " because " + next + " is missing");
      }
    }
    CheckValue(file, section, key, *match);
  }
}

void Checker::CheckValue(const ScannedFile& file, const ScannedSection& section,
                         const ScannedKey& key, const KeySchema& key_spec) {
  const std::string where = std::string(key.name) + " of " + Bracket(section.name());
  auto bad_number = [&](size_t field, std::string_view text, const std::string& tail) {
    std::string message = where + ": ";
    if (field > 0) message += "field " + std::to_string(field) + " ";
    message += Quote(text) + " is not a number" + tail;
    Report(file, key, Severity::kError, "bad-number", message).column =
        ColumnOf(file, key.line, text);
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
  const std::string_view value = key.value;
  switch (key_spec.form) {
    case KeyForm::kNumber:
      if (!value.empty() && !IsNumber(value)) {
        bad_number(0, value, " (decimal, 0x.. or ..h hexadecimal, ..b binary)");
      }
      break;
    case KeyForm::kNumberPair:
    case KeyForm::kNumberTriple: {
      const size_t count = key_spec.form == KeyForm::kNumberPair ? 2 : 3;
      const std::vector<std::string> fields = Fields(value);
      for (size_t n = 0; n < count && n < fields.size(); ++n) {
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
    case KeyForm::kNumberEachOfTwo:
    case KeyForm::kKeyMatrix:
    case KeyForm::kReservedRange:
      numbers_in({1, 2});
      break;
    case KeyForm::kDecimal: {
      const long long number = std::strtoll(std::string(value).c_str(), nullptr, 10);
      if (!value.empty() && !IsDecimal(value)) {
        Report(file, key, Severity::kError, "bad-number",
               where + ": " + Quote(value) + " is read as the decimal number " +
                   std::to_string(std::strtol(std::string(value).c_str(), nullptr, 10)));
      }
      if (std::string_view(key_spec.name) ==
              KeyName(malvirex::ProgramInfoKey::kLVDDetectDebounceTimeCount) &&
          number > C_ChipSeriesProgramInfo::kMaxLVDDetectDebounceTimes) {
        Report(file, key, Severity::kError, "count-limit",
               where + ": the count " + std::string(value) + " is more than the reader takes (" +
                   std::to_string(C_ChipSeriesProgramInfo::kMaxLVDDetectDebounceTimes) +
                   "): the list is not padded");
      }
      break;
    }
    case KeyForm::kTextList: {
      const std::vector<std::string> fields = Fields(value);
      const auto empty = std::find(fields.begin(), fields.end(), std::string());
      if (empty != fields.end() &&
          std::any_of(empty, fields.end(), [](const std::string& f) { return !f.empty(); })) {
        Report(file, key, Severity::kWarning, "empty-field",
               where + ": the list ends at its empty field " +
                   std::to_string(empty - fields.begin() + 1) + "; the fields after it are lost");
      }
      break;
    }
    case KeyForm::kPort: {
      numbers_in({2, 3, 4, 5});
      const std::vector<std::string> fields = Fields(value);
      if (fields.size() >= 6 && !fields[5].empty()) {
        const std::string direction = UpperAscii(fields[5]);
        if (direction != "IN" && direction != "OUT" && direction != "INTERNAL") {
          Report(file, key, Severity::kWarning, "bad-value",
                 where + ": direction " + Quote(fields[5]) +
                     " is not IN, OUT or INTERNAL; it reads as 0");
        }
      }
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
    case KeyForm::kValueName:
      numbers_in({1});
      break;
    case KeyForm::kNameValue: {
      const std::string number = Field(value, 2);
      if (!number.empty() && !IsDecimal(number)) {
        Report(file, key, Severity::kError, "bad-number",
               where + ": " + Quote(number) + " is read as the decimal number " +
                   std::to_string(std::strtoul(number.c_str(), nullptr, 10)));
      }
      break;
    }
    case KeyForm::kOptionFunction:
      numbers_in({2, 3, 4});
      break;
    case KeyForm::kAddrRange:
      numbers_in({1, 2, 3, 4});
      break;
    case KeyForm::kIce: {
      if (value.empty()) break;
      const std::vector<std::string> fields = Fields(value);
      uint32_t count = 0;
      if (!IsNumber(fields[0], &count)) {
        bad_number(1, fields[0], "");
        break;
      }
      for (size_t n = 1; n < fields.size(); ++n) {
        if (!fields[n].empty() && !IsNumber(fields[n])) bad_number(n + 1, fields[n], "");
      }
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
    case KeyForm::kLvdTimer:
      if (!value.empty() && value != "FXF10" && value != "FXF13" && value != "FXF15") {
        Report(file, key, Severity::kWarning, "bad-value",
               where + ": " + Quote(value) + " is not FXF10, FXF13 or FXF15; it has no value");
      }
      break;
    case KeyForm::kText:
    case KeyForm::kSection:
    case KeyForm::kListName:
    case KeyForm::kSynthLibName:
    case KeyForm::kProjectType:
    case KeyForm::kGroup:
    case KeyForm::kRegister:
    case KeyForm::kFileList:
      break;
  }
}

}  // namespace chipdb::check
