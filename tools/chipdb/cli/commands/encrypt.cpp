// `encrypt`: a database file enciphered (cli/commands_cipher.cpp).
#include <memory>

#include "cli/command_line.h"

namespace chipdb {
namespace {

struct EncryptArgs {
  std::string input, output;
  PasswordSource password;
  bool no_password = false, legacy = false, force = false;
};

}  // namespace

CLI::App* AddEncryptCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<EncryptArgs>();
  CLI::App* encrypt = app->add_subcommand("encrypt", "encrypt a database file");
  encrypt->add_option("IN", args->input, "plain file")->required();
  encrypt->add_option("OUT", args->output, "encrypted file to write ('-': standard output)")
      ->required();
  AddPasswordOptions(encrypt, &args->password,
                     "the file password (default: the database password the library reads "
                     "with)");
  encrypt
      ->add_flag("--no-password", args->no_password,
                 "no password list: encipher under the default key")
      ->excludes("--password")
      ->excludes("--password-file");
  encrypt->add_flag("--legacy", args->legacy,
                    "write the legacy layout; OUT must end in \".wif\", the only name under "
                    "which that layout is read");
  encrypt->add_flag("--force", args->force, kForceLinksHelp);
  encrypt->callback([line, args] {
    line->status = RunEncrypt(args->input, args->output, args->password, args->no_password,
                              args->legacy, args->force);
  });
  return encrypt;
}

}  // namespace chipdb
