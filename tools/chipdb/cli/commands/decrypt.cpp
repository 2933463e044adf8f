// `decrypt`: a database file deciphered (cli/commands_cipher.cpp).
#include <memory>

#include "cli/command_line.h"

namespace chipdb {
namespace {

struct DecryptArgs {
  std::string input, output;
  PasswordSource password;
  bool force = false;
};

}  // namespace

CLI::App* AddDecryptCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<DecryptArgs>();
  CLI::App* decrypt = app->add_subcommand("decrypt", "decrypt a database file");
  decrypt->add_option("IN", args->input, "encrypted file")->required();
  decrypt->add_option("OUT", args->output,
                      "plain file to write ('-': standard output; default: the stored name "
                      "beside IN)");
  AddPasswordOptions(decrypt, &args->password,
                     "a password of the file (default: the database password, or none for "
                     "a file without password list)");
  decrypt->add_flag("--force", args->force,
                    "overwrite the default output when it exists, and replace an output of "
                    "several hard links (it is parted from the others)");
  decrypt->callback([line, args] {
    line->status = RunDecrypt(args->input, args->output, args->password, args->force);
  });
  return decrypt;
}

}  // namespace chipdb
