// `chipdb check`: reads a whole chip database eagerly and reports every
// problem it finds in one run.
//
// Text output: one line "part-number file: PATH" naming the part-number file
// read, then findings as "file:line: error|warning CODE: message" (with
// "file:line:column:" where the column is known, and "file:" alone for a
// finding about a whole file), sorted by file and then line, then one summary
// line. Line numbers are those of the files as written; for an encrypted
// file, those of its decrypted text. One problem that causes others is one
// finding, its message ending in "(and N consequences)".
#ifndef CHIPDB_CHECK_H_
#define CHIPDB_CHECK_H_

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "base/output_format.h"

namespace chipdb {

struct CheckOptions {
  std::string main_file;      // main chip information file
  std::string property_file;  // ChipProperty.cfg (empty: beside the main file)
  std::string sfr_file;       // ChipSFR.cfg (empty: beside the main file)
  // ChipSelectInfo.cfg (empty: the one the library reads, in the folder of
  // `library`; none when `library` is empty too).
  std::string partno_file;
  std::string library;  // the library file the query commands would load
  bool werror = false;
  std::set<std::string> ignore;  // codes left out of the report
  OutputFormat format = OutputFormat::kText;
  // Decodes texts of the database into UTF-8 for JSON and SARIF; without
  // it, bytes that are not UTF-8 stand for the code points of their values.
  std::function<std::string(std::string_view)> to_utf8;
  // Checks the main file alone, the only file the library's Load reads.
  bool main_file_only = false;
};

// Runs every check, prints findings to `out` in the options' format and
// fatal problems (an unreadable main file, or an unreadable file that the
// options name explicitly) to `err`. Returns the exit status: 0 clean, 1
// warnings only, 2 errors or a fatal problem (with werror, warnings count as
// errors and are printed as such).
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

// Why the library would not load the main file, in a few words: the fatal
// problem, or the first problem of the main file that fails the library's
// Load, or its first error, as "file:line: message". Empty when the checker
// finds no error there.
std::string DescribeLoadFailure(const CheckOptions& options);

namespace check {
// Whether some finding has `code` (what --ignore may name).
bool IsKnownCode(std::string_view code);
}  // namespace check

}  // namespace chipdb

#endif  // CHIPDB_CHECK_H_
