// The checker's findings and the formats it writes them in.
#ifndef CHIPDB_CHECK_REPORT_H_
#define CHIPDB_CHECK_REPORT_H_

#include <cstddef>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_scan.h"

namespace chipdb::check {

struct Diagnostic {
  std::string file;  // as the options or the include list spelled it
  int line = 0;      // 0: the finding is about the file as a whole
  int column = 0;    // 0: not known
  Severity severity = Severity::kError;
  std::string code;
  std::string message;
  // Findings with the same cause are one problem: the first (by file and
  // line) is reported, the others are counted as its consequences. Findings
  // that name `consequence_of` fold into the finding whose cause it is.
  std::string cause;
  std::string consequence_of;
  // The library's Load of the database fails because of this problem.
  bool fails_load = false;
  size_t consequences = 0;
};

enum class OutputFormat { kText, kJson, kSarif };

struct ReportSummary {
  std::string partno_file;  // the part-number file the check read, or meant to
  bool partno_found = false;
  size_t files = 0;
  std::string database_folder;  // the main file's folder
};

// Sorts by file and line, drops the ignored codes, folds consequences into
// their causes and, with werror, makes every warning an error.
void Finalize(std::vector<Diagnostic>* findings, const std::set<std::string>& ignored, bool werror);

// Texts of the database are bytes of its code page; `to_utf8` decodes them
// for JSON and SARIF.
using TextDecode = std::function<std::string(std::string_view)>;

void WriteText(const std::vector<Diagnostic>& findings, const ReportSummary& summary,
               std::ostream& out);
void WriteJson(const std::vector<Diagnostic>& findings, const ReportSummary& summary,
               const TextDecode& to_utf8, std::ostream& out);
void WriteSarif(const std::vector<Diagnostic>& findings, const ReportSummary& summary,
                const TextDecode& to_utf8, std::ostream& out);

// What every code means, for SARIF rules.
const char* CodeDescription(std::string_view code);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_REPORT_H_
