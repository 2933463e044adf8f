#include "check/check.h"

#include <algorithm>
#include <filesystem>

#include "check/check_checker.h"
#include "check/check_report.h"
#include "check/check_text.h"
#include "chipdb/part_no_info.h"
#include "host/host_library.h"

using malvirex::kInterchangeGroupSection;
using malvirex::kPartNoGroupSection;

namespace chipdb {

namespace {

namespace fs = std::filesystem;
using check::Checker;
using check::Diagnostic;
using check::Severity;

std::string Beside(const std::string& main_file, const char* name) {
  const fs::path folder = fs::path(main_file).parent_path();
  return folder.empty() ? name : (folder / name).string();
}

}  // namespace

namespace check {

bool Checker::Run(std::string* fatal) {
  std::string error;
  main_ = Load(options_.main_file, &error);
  if (main_ == nullptr) {
    *fatal = error;
    return false;
  }
  // The library's Load reads the main file alone; the companion files are
  // read later, by the services that need them.
  const ScannedFile* partno = nullptr;
  if (!options_.main_file_only) {
    partno_path_ =
        options_.partno_file.empty() ? DefaultPartNoFile(options_.library) : options_.partno_file;
    if (!LoadCompanion(options_.partno_file, partno_path_,
                       "part-number file beside the library, so the library maps no part numbers",
                       &partno, fatal)) {
      return false;
    }
  }
  partno_found_ = partno != nullptr;

  CheckIndex();
  CheckModules();
  CheckGroups(kInterchangeGroupSection);
  CheckGroups(kPartNoGroupSection);
  if (partno != nullptr) CheckPartNumbers(*partno);

  // Keys of every section the library reads; sections of the main and
  // part-number files that nothing names are dead text. They are told from
  // their kinds when the findings are written, so that a file of millions
  // of them does not make a finding of each; only one on an over-long line,
  // whose finding counts it, is made here.
  for (const ScannedFile* file : {main_, partno}) {
    if (file == nullptr) continue;
    UnusedSections unused;
    unused.file = file;
    for (size_t n = 0; n < file->sections.size(); ++n) {
      const ScannedSection& section = file->sections[n];
      // A file read in two roles is told unused in each.
      if ((KindsOf(*file, section) & ~(ScannedSection::kUnusedKind | kReported)) != 0) {
        CheckKeys(*file, section);
      } else if (!long_line_causes_.empty() &&
                 long_line_causes_.count({file->path, section.line})) {
        Report(*file, section.line, Severity::kWarning, "unused-section",
               "section " + Bracket(section.name()) + " is named by nothing the library reads");
        section.AddKinds(kReported);
      } else {
        section.AddKinds(ScannedSection::kUnusedKind);
        if (unused.runs.empty() || unused.runs.back().position != findings_.size()) {
          unused.runs.push_back(UnusedSections::Run{n, findings_.size()});
        }
      }
    }
    if (!unused.runs.empty()) unused_.push_back(std::move(unused));
  }

  // The property files are checked on their own: the main and part-number
  // files, by far the largest, make room for them first.
  ForgetMainFileTables();
  // A file with unused sections keeps them, and its text that holds their
  // names, for the report.
  auto has_unused = [this](const ScannedFile* file) {
    return std::any_of(unused_.begin(), unused_.end(),
                       [file](const UnusedSections& unused) { return unused.file == file; });
  };
  Release(main_, has_unused(main_));
  Release(partno, has_unused(partno));
  main_ = nullptr;
  if (options_.main_file_only) return true;

  const ScannedFile* property = nullptr;
  const ScannedFile* sfr = nullptr;
  if (!LoadCompanion(options_.property_file, Beside(options_.main_file, "ChipProperty.cfg"),
                     "property file beside the main file, so `chipdb prop` has none to read",
                     &property, fatal) ||
      !LoadCompanion(options_.sfr_file, Beside(options_.main_file, "ChipSFR.cfg"),
                     "register file beside the main file, so `chipdb sfr` has none to read", &sfr,
                     fatal)) {
    return false;
  }
  if (property != nullptr) CheckPropertyTree(*property, false);
  if (sfr != nullptr) CheckPropertyTree(*sfr, true);
  return true;
}

}  // namespace check

namespace {
int Report(Checker& checker, const CheckOptions& options, bool incomplete, std::ostream& out);
}  // namespace

int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  Checker checker(options);
  std::string fatal;
  bool out_of_memory = false;
  try {
    if (!checker.Run(&fatal)) {
      err << "chipdb check: " << fatal << "\n";
      return 2;
    }
  } catch (const std::bad_alloc&) {
    // What the checks found so far is reported; the files they read are let
    // go first, to make room for the report.
    out_of_memory = true;
    checker.LetGoOfFiles();
  }
  constexpr const char* kTooLarge =
      "chipdb check: the database is too large for the memory available";
  if (out_of_memory) {
    err << kTooLarge << "; the findings below are those made before memory ran out\n";
  }
  try {
    const int status = Report(checker, options, out_of_memory, out);
    return out_of_memory ? 2 : status;
  } catch (const std::bad_alloc&) {
    out.flush();
    err << kTooLarge << " (while its findings were written)\n";
    return 2;
  }
}

namespace {

// Writes the checker's findings in the options' format; the exit status.
int Report(Checker& checker, const CheckOptions& options, bool incomplete, std::ostream& out) {
  check::FindingSet findings{std::move(checker.findings()), checker.unused(), false};
  check::Finalize(&findings, options.ignore, options.werror);
  check::ReportSummary summary;
  summary.partno_file = checker.partno_path();
  summary.partno_found = checker.partno_found();
  summary.incomplete = incomplete;
  summary.files = checker.file_count();
  summary.database_folder = fs::path(options.main_file).parent_path().string();
  if (summary.database_folder.empty()) summary.database_folder = ".";
  switch (options.format) {
    case OutputFormat::kJson:
      check::WriteJson(findings, summary, options.to_utf8, out);
      break;
    case OutputFormat::kSarif:
      check::WriteSarif(findings, summary, options.to_utf8, out);
      break;
    case OutputFormat::kText:
      check::WriteText(findings, summary, out);
      break;
  }
  bool errors = false;
  bool warnings = false;
  for (const Diagnostic& finding : findings.stored) {
    (finding.severity == Severity::kError ? errors : warnings) = true;
  }
  if (!findings.unused.empty()) (options.werror ? errors : warnings) = true;
  if (errors) return 2;
  return warnings ? 1 : 0;
}

}  // namespace

std::string DescribeLoadFailure(const CheckOptions& options) {
  CheckOptions main_only = options;
  main_only.main_file_only = true;
  Checker checker(main_only);
  std::string fatal;
  if (!checker.Run(&fatal)) return fatal;
  check::FindingSet findings{std::move(checker.findings()), {}, false};
  check::Finalize(&findings, {}, false);
  const Diagnostic* first_error = nullptr;
  for (const Diagnostic& finding : findings.stored) {
    if (finding.severity != Severity::kError) continue;
    if (finding.fails_load) {
      first_error = &finding;
      break;
    }
    if (first_error == nullptr) first_error = &finding;
  }
  if (first_error == nullptr) return "";
  const Diagnostic& finding = *first_error;
  return fs::path(finding.file).filename().string() + ":" + std::to_string(finding.line) + ": " +
         finding.message;
}

}  // namespace chipdb
