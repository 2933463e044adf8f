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
  // Where it was found among the others (its index in the checker's list):
  // of two findings at one line, the one found first comes first.
  size_t order = 0;
};

// The sections of a file that nothing names, found by their kinds (none)
// instead of a finding each: a file may hold millions of them. Each would
// have come at `position` in the checker's list, given by the run of
// sections it is in.
struct UnusedSections {
  struct Run {
    size_t first_section;
    size_t position;
  };
  const ScannedFile* file = nullptr;
  std::vector<Run> runs;
};

// The findings to write: those found one by one, sorted and folded by
// Finalize, and the unused sections, which come between them in the order
// of file, line and then the order of finding.
struct FindingSet {
  std::vector<Diagnostic> stored;
  std::vector<UnusedSections> unused;
  bool werror = false;
};

// Calls `visit` with every finding of the set in order.
void ForEachFinding(const FindingSet& findings,
                    const std::function<void(const Diagnostic&)>& visit);

enum class OutputFormat { kText, kJson, kSarif };

struct ReportSummary {
  std::string partno_file;  // the part-number file the check read, or meant to
  bool partno_found = false;
  size_t files = 0;
  std::string database_folder;  // the main file's folder
  bool incomplete = false;      // memory ran out before every check was made
};

// Sorts by file and line, drops the ignored codes, folds consequences into
// their causes and, with werror, makes every warning an error; the unused
// sections too, when they are not ignored.
void Finalize(FindingSet* findings, const std::set<std::string>& ignored, bool werror);

// Texts of the database are bytes of its code page; `to_utf8` decodes them
// for JSON and SARIF.
using TextDecode = std::function<std::string(std::string_view)>;

void WriteText(const FindingSet& findings, const ReportSummary& summary, std::ostream& out);
void WriteJson(const FindingSet& findings, const ReportSummary& summary, const TextDecode& to_utf8,
               std::ostream& out);
void WriteSarif(const FindingSet& findings, const ReportSummary& summary, const TextDecode& to_utf8,
                std::ostream& out);

// What every code means, for SARIF rules.
const char* CodeDescription(std::string_view code);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_REPORT_H_
