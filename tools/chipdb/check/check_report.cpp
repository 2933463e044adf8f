#include "check/check_report.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "check/check.h"
#include "check/check_text.h"

namespace chipdb::check {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct CodeInfo {
  const char* code;
  const char* description;
};

constexpr CodeInfo kCodes[] = {
    {"bom", "a UTF-8 byte-order mark before the first line hides the first section header"},
    {"missing-file", "a file of the database is missing"},
    {"key-before-header", "a key line before the first section header is dropped"},
    {"line-too-long", "a line longer than the reader takes at once is split"},
    {"ignored-line", "a line that is neither a header nor a key line is ignored"},
    {"duplicate-key", "a key repeats in its section; the last value wins"},
    {"duplicate-section", "a section header repeats; its keys continue the first"},
    {"missing-section", "a section that something names is missing"},
    {"missing-list", "a chip item list that [Chip_Item_List] does not list is named"},
    {"item-in-two-series", "a chip item is listed by two series"},
    {"bad-number", "a value is not the number its key takes"},
    {"empty-project-type", "a project type has an empty field"},
    {"end-before-start", "a range ends below its start"},
    {"no-banks", "program memory cannot be divided into banks"},
    {"bank-size-mismatch", "a bank size differs from its window"},
    {"unknown-key", "a key that nothing reads"},
    {"list-gap", "a numbered key beyond a gap in its list is never read"},
    {"unused-section", "a section that nothing names"},
    {"unread-key", "a key that is not read because of another key's value"},
    {"missing-key", "a key that the section needs is missing"},
    {"bad-item-name", "a chip item name that cannot be found"},
    {"empty-field", "a list value ends at an empty field"},
    {"bad-value", "a value out of its range or form"},
    {"ice-count", "the ICE byte count differs from the bytes that follow"},
    {"count-limit", "a count beyond what the reader takes, which it does not use"},
    {"dangling-mapto", "MapTo names no chip item"},
    {"dangling-isa", "ISA names an item that no section defines"},
    {"bad-reference", "a reference that is not in brackets"},
    {"isa-cycle", "an inheritance cycle"},
    {"dangling-include", "an included file cannot be read"},
    {"include-cycle", "an include list includes its own file again"},
    {"include-outside-database", "an include list names a file outside the database's folder"},
    {"shadowed-key", "a key hidden by the same key of a file searched first"},
    {"dangling-reference", "a reference to an item that no section defines"},
};

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

std::string WithConsequences(const Diagnostic& finding) {
  if (finding.consequences == 0) return finding.message;
  return finding.message + " (and " + std::to_string(finding.consequences) +
         (finding.consequences == 1 ? " consequence)" : " consequences)");
}

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + more >= bytes.size()) return false;
    uint32_t code = c & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// Without a decoder, bytes that are not UTF-8 already stand for the code
// points of their own values, so that the output stays valid UTF-8.
std::string Decode(const TextDecode& to_utf8, std::string_view bytes) {
  if (to_utf8) return to_utf8(bytes);
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// Paths come from the command line as well as from the database: one that
// is UTF-8 already is taken as it stands.
std::string DecodePath(const TextDecode& to_utf8, std::string_view path) {
  return IsUtf8(path) ? std::string(path) : Decode(to_utf8, path);
}

Json FindingsJson(const FindingSet& findings, const TextDecode& to_utf8) {
  Json list = Json::array();
  ForEachFinding(findings, [&](const Diagnostic& finding) {
    Json entry = {{"file", DecodePath(to_utf8, finding.file)},
                  {"line", finding.line},
                  {"column", finding.column},
                  {"severity", SeverityName(finding.severity)},
                  {"code", finding.code},
                  {"message", Decode(to_utf8, finding.message)},
                  {"consequences", finding.consequences}};
    list.push_back(std::move(entry));
  });
  return list;
}

void Counts(const FindingSet& findings, size_t* errors, size_t* warnings) {
  *errors = 0;
  *warnings = 0;
  for (const Diagnostic& finding : findings.stored) {
    ++(finding.severity == Severity::kError ? *errors : *warnings);
  }
  size_t unused = 0;
  for (const UnusedSections& file : findings.unused) {
    for (const ScannedSection& section : file.file->sections) {
      unused += (section.kinds() & ScannedSection::kUnusedKind) != 0;
    }
  }
  *(findings.werror ? errors : warnings) += unused;
}

// The unused sections of one file as findings, one at a time.
class UnusedCursor {
 public:
  UnusedCursor(const UnusedSections& unused, bool werror) : unused_(unused) {
    finding_.file = unused.file->path;
    finding_.severity = werror ? Severity::kError : Severity::kWarning;
    finding_.code = "unused-section";
    Advance();
  }
  bool done() const { return section_ >= unused_.file->sections.size(); }
  const Diagnostic& finding() const { return finding_; }
  // Whether it comes before the finding found at `order`: it would have
  // been found at its position, just before what was found there.
  bool Before(const Diagnostic& other) const {
    if (finding_.file != other.file) return finding_.file < other.file;
    if (finding_.line != other.line) return finding_.line < other.line;
    return finding_.order <= other.order;
  }
  void Next() {
    ++section_;
    Advance();
  }

 private:
  void Advance() {
    const std::vector<ScannedSection>& sections = unused_.file->sections;
    while (section_ < sections.size() &&
           (sections[section_].kinds() & ScannedSection::kUnusedKind) == 0) {
      ++section_;
    }
    if (done()) return;
    while (run_ + 1 < unused_.runs.size() && unused_.runs[run_ + 1].first_section <= section_) {
      ++run_;
    }
    const ScannedSection& section = sections[section_];
    finding_.line = section.line;
    finding_.order = unused_.runs[run_].position;
    finding_.message =
        "section " + Bracket(section.name()) + " is named by nothing the library reads";
  }

  const UnusedSections& unused_;
  Diagnostic finding_;
  size_t section_ = 0;
  size_t run_ = 0;
};

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentEncode(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

// The path relative to `base` when it lies below it.
bool RelativeBelow(const fs::path& path, const fs::path& base, std::string* relative) {
  std::error_code error;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) return false;
  const fs::path root = fs::weakly_canonical(fs::absolute(base, error), error);
  if (error) return false;
  const fs::path rel = absolute.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return false;
  *relative = rel.generic_string();
  return true;
}

}  // namespace

const char* CodeDescription(std::string_view code) {
  for (const CodeInfo& info : kCodes) {
    if (code == info.code) return info.description;
  }
  return "a problem of the database";
}

bool IsKnownCode(std::string_view code) {
  return std::any_of(std::begin(kCodes), std::end(kCodes),
                     [&](const CodeInfo& info) { return code == info.code; });
}

void ForEachFinding(const FindingSet& findings,
                    const std::function<void(const Diagnostic&)>& visit) {
  std::vector<UnusedCursor> unused;
  unused.reserve(findings.unused.size());
  for (const UnusedSections& file : findings.unused) unused.emplace_back(file, findings.werror);
  auto first_unused = [&]() -> UnusedCursor* {
    UnusedCursor* first = nullptr;
    for (UnusedCursor& cursor : unused) {
      if (!cursor.done() && (first == nullptr || cursor.Before(first->finding()))) first = &cursor;
    }
    return first;
  };
  for (const Diagnostic& finding : findings.stored) {
    for (UnusedCursor* cursor = first_unused(); cursor != nullptr && cursor->Before(finding);
         cursor = first_unused()) {
      visit(cursor->finding());
      cursor->Next();
    }
    visit(finding);
  }
  for (UnusedCursor* cursor = first_unused(); cursor != nullptr; cursor = first_unused()) {
    visit(cursor->finding());
    cursor->Next();
  }
}

void Finalize(FindingSet* findings, const std::set<std::string>& ignored, bool werror) {
  findings->werror = werror;
  if (ignored.count("unused-section") != 0) findings->unused.clear();
  std::vector<Diagnostic>& list = findings->stored;
  for (size_t n = 0; n < list.size(); ++n) list[n].order = n;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Diagnostic& d) { return ignored.count(d.code) != 0; }),
             list.end());
  std::stable_sort(list.begin(), list.end(), [](const Diagnostic& a, const Diagnostic& b) {
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
  // The first finding of each cause stays; the others of that cause, and the
  // findings that name it as theirs, are counted there.
  std::map<std::string, size_t> cause_at;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].cause.empty()) cause_at.emplace(list[i].cause, i);
  }
  std::vector<bool> folded(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    const Diagnostic& finding = list[i];
    size_t into = i;
    if (!finding.cause.empty()) into = cause_at[finding.cause];
    if (into == i && !finding.consequence_of.empty()) {
      auto cause = cause_at.find(finding.consequence_of);
      if (cause != cause_at.end()) into = cause->second;
    }
    if (into != i) {
      ++list[into].consequences;
      list[into].fails_load = list[into].fails_load || finding.fails_load;
      folded[i] = true;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (folded[i]) continue;
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.resize(kept);
  if (werror) {
    for (Diagnostic& finding : list) finding.severity = Severity::kError;
  }
}

void WriteText(const FindingSet& findings, const ReportSummary& summary, std::ostream& out) {
  if (!summary.partno_file.empty()) {
    out << "part-number file: " << summary.partno_file << (summary.partno_found ? "" : " (missing)")
        << "\n";
  }
  size_t errors = 0;
  size_t warnings = 0;
  ForEachFinding(findings, [&](const Diagnostic& finding) {
    out << finding.file << ":";
    if (finding.line > 0) out << finding.line << ":";
    if (finding.line > 0 && finding.column > 0) out << finding.column << ":";
    out << " " << SeverityName(finding.severity) << " " << finding.code << ": "
        << WithConsequences(finding) << "\n";
    ++(finding.severity == Severity::kError ? errors : warnings);
  });
  const size_t files = summary.files;
  const char* end = summary.incomplete ? " before memory ran out\n" : "\n";
  if (errors + warnings == 0) {
    out << "no problems found in " << files << (files == 1 ? " file" : " files") << end;
  } else {
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << " in " << files
        << (files == 1 ? " file" : " files") << end;
  }
}

void WriteJson(const FindingSet& findings, const ReportSummary& summary, const TextDecode& to_utf8,
               std::ostream& out) {
  size_t errors = 0;
  size_t warnings = 0;
  Counts(findings, &errors, &warnings);
  Json report = {{"partno_file", DecodePath(to_utf8, summary.partno_file)},
                 {"partno_file_found", summary.partno_found},
                 {"files", summary.files},
                 {"errors", errors},
                 {"warnings", warnings},
                 {"findings", FindingsJson(findings, to_utf8)}};
  out << report.dump(2) << "\n";
}

void WriteSarif(const FindingSet& findings, const ReportSummary& summary, const TextDecode& to_utf8,
                std::ostream& out) {
  std::set<std::string> codes;
  for (const Diagnostic& finding : findings.stored) codes.insert(finding.code);
  size_t errors = 0;
  size_t warnings = 0;
  Counts(findings, &errors, &warnings);
  if (errors + warnings > findings.stored.size()) codes.insert("unused-section");
  Json rules = Json::array();
  std::map<std::string, size_t> rule_index;
  for (const std::string& code : codes) {
    rule_index[code] = rules.size();
    rules.push_back(
        Json{{"id", code}, {"shortDescription", Json{{"text", CodeDescription(code)}}}});
  }
  std::error_code ignored;
  const fs::path current = fs::current_path(ignored);
  bool uses_database = false;
  // Locations relative to the current folder, or else to the database
  // folder, so that the log holds no absolute path of this machine.
  auto artifact_of = [&](const std::string& file) {
    std::string relative;
    if (RelativeBelow(file, current, &relative)) {
      return Json{{"uri", PercentEncode(DecodePath(to_utf8, relative))}};
    }
    uses_database = true;
    if (!RelativeBelow(file, summary.database_folder, &relative)) {
      relative = fs::path(file).filename().generic_string();
    }
    return Json{{"uri", PercentEncode(DecodePath(to_utf8, relative))}, {"uriBaseId", "DATABASE"}};
  };
  Json results = Json::array();
  ForEachFinding(findings, [&](const Diagnostic& finding) {
    const Json artifact = artifact_of(finding.file);
    Json physical = {{"artifactLocation", artifact}};
    if (finding.line > 0) {
      Json region = {{"startLine", finding.line}};
      if (finding.column > 0) region["startColumn"] = finding.column;
      physical["region"] = region;
    }
    results.push_back(Json{{"ruleId", finding.code},
                           {"ruleIndex", rule_index[finding.code]},
                           {"level", SeverityName(finding.severity)},
                           {"message", Json{{"text", Decode(to_utf8, WithConsequences(finding))}}},
                           {"locations", Json::array({Json{{"physicalLocation", physical}}})}});
  });
  Json run = {{"tool", Json{{"driver", Json{{"name", "chipdb"}, {"rules", rules}}}}}};
  if (!summary.partno_file.empty()) {
    run["properties"] = Json{{"partnoFile", artifact_of(summary.partno_file)},
                             {"partnoFileFound", summary.partno_found}};
  }
  if (uses_database) {
    run["originalUriBaseIds"] =
        Json{{"DATABASE", Json{{"description", Json{{"text", "the folder of the main file"}}}}}};
  }
  run["results"] = results;
  const Json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                    {"version", "2.1.0"},
                    {"runs", Json::array({run})}};
  out << log.dump(2) << "\n";
}

}  // namespace chipdb::check
