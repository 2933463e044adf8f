// The options every command of the tool takes: which database, which
// library, how its texts are read and shown.
#ifndef CHIPDB_HOST_GLOBAL_OPTIONS_H_
#define CHIPDB_HOST_GLOBAL_OPTIONS_H_

#include <string>

#include "system/text_encoding.h"

namespace chipdb {

struct GlobalOptions {
  std::string db;       // main chip information file; empty: the bundled sample
  std::string library;  // libMalvirex.so; empty: found beside the tool
  // The code page of the database's texts; JSON and text output are UTF-8.
  std::string encoding = kDefaultEncoding;
  bool json = false;         // the query commands write JSON instead of text
  bool ignore_case = false;  // names and patterns match ignoring letter case
  // Values of files that include lists name outside the database's folder
  // are shown; without it, a command that would show them refuses.
  bool allow_outside_includes = false;
};

}  // namespace chipdb

#endif  // CHIPDB_HOST_GLOBAL_OPTIONS_H_
