// chipdb: the command-line host of the chip database library. The query
// commands load libMalvirex.so and ask it exactly what the IDE would; the
// file-preparation commands use the cipher of the core.
#include "cli/command_line.h"

#ifndef CHIPDB_VERSION
// Used when the build defines no version; --version then prints "chipdb unknown".
#define CHIPDB_VERSION "unknown"
#endif

int main(int argc, char** argv) { return chipdb::RunCommandLine(argc, argv, CHIPDB_VERSION); }
