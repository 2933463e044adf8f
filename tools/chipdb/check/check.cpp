#include "check/check.h"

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
  // part-number files that nothing names are dead text.
  for (const ScannedFile* file : {main_, partno}) {
    if (file == nullptr) continue;
    for (const ScannedSection& section : file->sections) {
      if (KindsOf(*file, section) == 0) {
        Report(*file, section.line, Severity::kWarning, "unused-section",
               "section " + Bracket(section.name) + " is named by nothing the library reads");
        continue;
      }
      CheckKeys(*file, section);
    }
  }

  // The property files are checked on their own: the main and part-number
  // files, by far the largest, make room for them first.
  items_ = {};
  item_index_ = {};
  lists_ = {};
  list_index_ = {};
  banks_.clear();
  checked_pins_.clear();
  checked_program_info_.clear();
  Release(main_);
  Release(partno);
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

int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  Checker checker(options);
  std::string fatal;
  if (!checker.Run(&fatal)) {
    err << "chipdb check: " << fatal << "\n";
    return 2;
  }
  std::vector<Diagnostic>& findings = checker.findings();
  check::Finalize(&findings, options.ignore, options.werror);
  check::ReportSummary summary;
  summary.partno_file = checker.partno_path();
  summary.partno_found = checker.partno_found();
  summary.files = checker.file_count();
  summary.database_folder = fs::path(options.main_file).parent_path().string();
  if (summary.database_folder.empty()) summary.database_folder = ".";
  if (options.format == "json") {
    check::WriteJson(findings, summary, options.to_utf8, out);
  } else if (options.format == "sarif") {
    check::WriteSarif(findings, summary, options.to_utf8, out);
  } else {
    check::WriteText(findings, summary, out);
  }
  bool errors = false;
  bool warnings = false;
  for (const Diagnostic& finding : findings) {
    (finding.severity == Severity::kError ? errors : warnings) = true;
  }
  if (errors) return 2;
  return warnings ? 1 : 0;
}

std::string DescribeLoadFailure(const CheckOptions& options) {
  CheckOptions main_only = options;
  main_only.main_file_only = true;
  Checker checker(main_only);
  std::string fatal;
  if (!checker.Run(&fatal)) return fatal;
  std::vector<Diagnostic>& findings = checker.findings();
  check::Finalize(&findings, {}, false);
  const Diagnostic* first_error = nullptr;
  for (const Diagnostic& finding : findings) {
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
