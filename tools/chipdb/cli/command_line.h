// The tool's command line: the global options, and a table of commands
// (cli/command_table.cpp), each of which registers its own options and the
// run function that its callback calls.
#ifndef CHIPDB_CLI_COMMAND_LINE_H_
#define CHIPDB_CLI_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "base/output_format.h"
#include "cli/commands.h"
#include "host/global_options.h"
#include "layout/db_index.h"

namespace chipdb {

// What every command's callback shares: the global options as parsed, and
// the exit status of the command that ran.
struct CommandLine {
  GlobalOptions global;
  int status = kExitOk;

  // Runs `run` and keeps its status. Its messages, and with `text_output`
  // its standard output, have the database's control bytes shown escaped;
  // JSON and SVG escape their own way.
  void Run(bool text_output, const std::function<int()>& run);
};

// A command of the table: `add` registers it on `app` (its options bound
// to storage the callback owns) and returns it; a usage error of it exits
// with `usage_status`.
struct Command {
  CLI::App* (*add)(CLI::App* app, CommandLine* line);
  int usage_status;
};
extern const Command kCommands[];
extern const size_t kCommandCount;

// The format of a query command: --json or text.
inline OutputFormat QueryFormat(const GlobalOptions& global) {
  return global.json ? OutputFormat::kJson : OutputFormat::kText;
}

// The options several commands share.
inline constexpr char kItemCaseHelp[] = "find the chip item ignoring letter case";
void AddJsonFlag(CLI::App* command, CommandLine* line);
void AddIgnoreCaseFlag(CLI::App* command, CommandLine* line, const char* what);
void AddAllowOutsideIncludesFlag(CLI::App* command, CommandLine* line);
// --project KIND,VARIANT, required; ParseProjectType reads what it stored.
void AddProjectOption(CLI::App* command, std::string* text);
// The file is replaced as a whole, which parts it from its other names.
inline constexpr char kForceLinksHelp[] =
    "replace a file of several hard links (it is parted from the others)";
void AddPasswordOptions(CLI::App* command, PasswordSource* source, const char* what);
// What "--encoding" accepts: a name iconv knows.
std::string EncodingCheck(const std::string& name);

// Parses the arguments and runs the command they name; the exit status.
int RunCommandLine(int argc, char** argv, const std::string& version_text);

}  // namespace chipdb

#endif  // CHIPDB_CLI_COMMAND_LINE_H_
