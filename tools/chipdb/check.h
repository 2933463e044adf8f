// `chipdb check`: reads a whole chip database eagerly and reports every
// problem it finds in one run.
//
// Findings are printed as "file:line: error|warning CODE: message", sorted by
// file and then line, followed by one summary line. Line numbers are those of
// the files as written; for an encrypted file, those of its decrypted text.
#ifndef CHIPDB_CHECK_H_
#define CHIPDB_CHECK_H_

#include <ostream>
#include <string>

namespace chipdb {

struct CheckOptions {
  std::string main_file;      // main chip information file
  std::string property_file;  // ChipProperty.cfg (empty: beside the main file, if present)
  std::string sfr_file;       // ChipSFR.cfg (empty: beside the main file, if present)
  std::string partno_file;    // ChipSelectInfo.cfg (empty: beside the main file, if present)
  bool werror = false;
};

// Runs every check, prints findings to `out`, a one-line summary at the end,
// and fatal problems (an unreadable main file, or an unreadable file that the
// options name explicitly) to `err`. Returns the exit status: 0 clean, 1
// warnings only, 2 errors or a fatal problem (with werror, warnings count as
// errors and are printed as such).
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace chipdb

#endif  // CHIPDB_CHECK_H_
