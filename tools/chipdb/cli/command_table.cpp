// The commands in the order the help lists them. A command is a file in
// cli/commands/ that defines Add<Name>Command, and one line here.
#include "cli/command_line.h"

#define CHIPDB_COMMANDS(X)                                                  \
  X(List, kExitUsage)                                                       \
  X(Show, kExitUsage)                                                       \
  X(Map, kExitUsage)                                                        \
  X(Modules, kExitUsage)                                                    \
  X(Module, kExitUsage)                                                     \
  X(Group, kExitUsage)                                                      \
  X(PartNo, kExitUsage)                                                     \
  X(Sfr, kExitUsage)                                                        \
  X(Prop, kExitUsage)                                                       \
  X(Dump, kExitUsage)                                                       \
  /* diff exits like diff(1): 2 for any trouble, its arguments included. */ \
  X(Diff, 2)                                                                \
  X(Html, kExitUsage)                                                       \
  X(Check, kExitUsage)                                                      \
  X(Encrypt, kExitUsage)                                                    \
  X(Decrypt, kExitUsage)                                                    \
  X(Passwd, kExitUsage)                                                     \
  X(InternalErrorSelftest, kExitUsage)

namespace chipdb {

#define CHIPDB_DECLARE(name, usage) CLI::App* Add##name##Command(CLI::App* app, CommandLine* line);
CHIPDB_COMMANDS(CHIPDB_DECLARE)
#undef CHIPDB_DECLARE

#define CHIPDB_ENTRY(name, usage) {Add##name##Command, usage},
const Command kCommands[] = {CHIPDB_COMMANDS(CHIPDB_ENTRY)};
#undef CHIPDB_ENTRY
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

}  // namespace chipdb
