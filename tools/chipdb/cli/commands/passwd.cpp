// `passwd list|add|remove`: the password list of an encrypted file
// (cli/commands_cipher.cpp).
#include <memory>

#include "cli/command_line.h"

namespace chipdb {
namespace {

struct PasswdArgs {
  std::string file;
  PasswordSource password;
  PasswordSource other_password;
  std::string removed_password;
  bool force = false;
};

}  // namespace

CLI::App* AddPasswdCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<PasswdArgs>();
  CLI::App* passwd = app->add_subcommand("passwd", "the password list of an encrypted file");
  passwd->require_subcommand(1);
  CLI::App* passwd_list = passwd->add_subcommand("list", "list the passwords");
  passwd_list->add_option("FILE", args->file, "encrypted file")->required();
  passwd_list->callback([line, args] { line->status = RunPasswdList(args->file); });

  CLI::App* passwd_add = passwd->add_subcommand("add", "add a password");
  passwd_add->add_option("FILE", args->file, "encrypted file")->required();
  PasswordSource* other_password = &args->other_password;
  CLI::Option* new_password = passwd_add->add_option_function<std::string>(
      "NEW", [other_password](const std::string& value) { other_password->value = value; },
      "password to add");
  passwd_add
      ->add_option("--new-password-file", args->other_password.file,
                   "read the password to add from the first line of this file ('-': standard "
                   "input) instead of NEW")
      ->excludes(new_password);
  AddPasswordOptions(passwd_add, &args->password,
                     "the file's current password (first entry; default: the database "
                     "password)");
  passwd_add->add_flag("--force", args->force, kForceLinksHelp);
  passwd_add->callback([line, args] {
    if (!args->other_password.value.has_value() && args->other_password.file.empty()) {
      throw CLI::RequiredError("NEW or --new-password-file");
    }
    if (args->other_password.file == "-" && args->password.file == "-") {
      throw CLI::ValidationError("--new-password-file",
                                 "standard input can give only one of the two passwords");
    }
    line->status = RunPasswdAdd(args->file, args->other_password, args->password, args->force);
  });

  CLI::App* passwd_remove = passwd->add_subcommand("remove", "remove a password");
  passwd_remove->add_option("FILE", args->file, "encrypted file")->required();
  passwd_remove->add_option("PASSWORD", args->removed_password, "password to remove")->required();
  AddPasswordOptions(passwd_remove, &args->password,
                     "the file password (first entry; default: the database password)");
  passwd_remove->add_flag("--force", args->force, kForceLinksHelp);
  passwd_remove->callback([line, args] {
    line->status = RunPasswdRemove(args->file, args->removed_password, args->password, args->force);
  });
  return passwd;
}

}  // namespace chipdb
