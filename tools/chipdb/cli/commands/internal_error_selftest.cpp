// Proves the command line's last-resort handler: not listed in the help.
#include <stdexcept>

#include "cli/command_line.h"

namespace chipdb {

CLI::App* AddInternalErrorSelftestCommand(CLI::App* app, CommandLine*) {
  CLI::App* fail = app->add_subcommand("internal-error-selftest", "");
  fail->group("");
  fail->callback([] { throw std::logic_error("self-test of the internal error report"); });
  return fail;
}

}  // namespace chipdb
