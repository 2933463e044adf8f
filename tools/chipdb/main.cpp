// chipdb: the command-line host of the chip database library. The query
// commands load libMalvirex.so and ask it exactly what the IDE would; the
// file-preparation commands use the cipher of the core.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "check_report.h"
#include "commands.h"
#include "host_library.h"
#include "text_encoding.h"

#ifndef CHIPDB_VERSION
#define CHIPDB_VERSION "unknown"
#endif

namespace {

// "A,B" for --project; a usage error otherwise.
std::string ProjectTypeCheck(const std::string& text) {
  chipdb::ProjectType type;
  if (chipdb::ParseProjectType(text, &type)) return "";
  return "a project type is two decimal numbers \"KIND,VARIANT\", not '" + text + "'";
}

void AddPasswordOptions(CLI::App* command, chipdb::PasswordSource* source, const char* what) {
  command->add_option_function<std::string>(
      "--password", [source](const std::string& value) { source->value = value; }, what);
  command
      ->add_option("--password-file", source->file,
                   "read the password from the first line of this file ('-': standard "
                   "input), which keeps it off the command line")
      ->excludes("--password");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "chipdb: query and prepare chip databases through the chip database library.\n"
      "Exit status: 0 done, 1 not found, 2 database or library unreadable, 3 usage,\n"
      "4 output not written, 11-16 cipher result codes 1-6."};
  app.set_version_flag("--version", std::string("chipdb ") + CHIPDB_VERSION);
  app.require_subcommand(1);
  app.fallthrough();

  chipdb::GlobalOptions global;
  app.add_option("--db", global.db,
                 "main chip information file (default: the bundled sample database)");
  app.add_option("--library", global.library,
                 "the chip database library (default: found beside the tool)");

  std::string item, pattern, name, file, svg, production, reg, project_text, input, output;
  std::vector<std::string> keys;
  bool json = false, part_numbers = false, legacy = false, no_password = false, force = false;
  chipdb::PasswordSource password;
  chipdb::ProjectType project;
  int status = chipdb::kExitOk;

  CLI::App* list = app.add_subcommand("list", "series and their chip items, with project types");
  list->add_option("PATTERN", pattern, "chip item or series name, with * and ? wildcards");
  list->callback([&] { status = chipdb::RunList(global, pattern); });

  CLI::App* show = app.add_subcommand("show", "everything the library answers about a chip item");
  show->add_option("ITEM", item, "chip item name")->required();
  show->add_flag("--json", json, "deterministic JSON instead of text");
  show->callback([&] { status = chipdb::RunShow(global, item, json); });

  CLI::App* map = app.add_subcommand("map", "the program-memory map of a chip item");
  map->add_option("ITEM", item, "chip item name")->required();
  map->add_option("--svg", svg, "write the map as an SVG picture to this file");
  map->callback([&] { status = chipdb::RunMap(global, item, svg); });

  CLI::App* modules = app.add_subcommand("modules", "the modules and their chip item lists");
  modules->callback([&] { status = chipdb::RunModules(global); });

  auto add_project = [&](CLI::App* command) {
    command->add_option("--project", project_text, "project type KIND,VARIANT")
        ->required()
        ->check(CLI::Validator(ProjectTypeCheck, "KIND,VARIANT"));
  };
  CLI::App* module =
      app.add_subcommand("module", "the chip items a module offers for a project type");
  module->add_option("NAME", name, "module name")->required();
  add_project(module);
  module->callback([&] {
    chipdb::ParseProjectType(project_text, &project);
    status = chipdb::RunModule(global, name, project);
  });

  CLI::App* group = app.add_subcommand(
      "group", "the interchange (or part-number) group of a chip item for a project type");
  group->add_option("ITEM", item, "chip item name")->required();
  add_project(group);
  group->add_flag("--part-numbers", part_numbers, "the part-number group instead");
  group->callback([&] {
    chipdb::ParseProjectType(project_text, &project);
    status = chipdb::RunGroup(global, item, project, part_numbers);
  });

  CLI::App* partno = app.add_subcommand(
      "partno", "part numbers from ChipSelectInfo.cfg beside the library (service 10)");
  partno->add_option("ITEM", item, "chip item name (default: every item)");
  partno->add_option("--production", production, "find the chip item of a production name");
  partno->callback([&] { status = chipdb::RunPartNo(global, item, production); });

  CLI::App* sfr =
      app.add_subcommand("sfr", "special function registers of a chip item (service 11)");
  sfr->add_option("ITEM", item, "chip item name")->required();
  sfr->add_option("REGISTER", reg, "one register (default: all)");
  sfr->add_option("--file", file, "register file (default: ChipSFR.cfg beside the main file)");
  sfr->callback([&] { status = chipdb::RunSfr(global, item, reg, file); });

  CLI::App* prop = app.add_subcommand("prop", "chip properties of a chip item (service 9)");
  prop->add_option("ITEM", item, "chip item name")->required();
  prop->add_option("KEY", keys, "property keys")->required();
  prop->add_option("--file", file,
                   "property file (default: ChipProperty.cfg beside the main file)");
  prop->callback([&] { status = chipdb::RunProp(global, item, keys, file); });

  CLI::App* dump = app.add_subcommand("dump", "the whole database, every chip item resolved");
  dump->add_flag("--json", json, "deterministic JSON instead of text");
  dump->callback([&] { status = chipdb::RunDump(global, json); });

  chipdb::CheckOptions check_options;
  std::vector<std::string> check_ignore;
  std::string check_encoding = chipdb::kDefaultEncoding;
  CLI::App* check = app.add_subcommand(
      "check",
      "read the whole database and report every problem (exit 0 clean, 1 warnings, "
      "2 errors)");
  check->add_flag("--werror", check_options.werror, "count warnings as errors");
  check->add_option("--property-file", check_options.property_file,
                    "property file (default: ChipProperty.cfg beside the main file)");
  check->add_option("--sfr-file", check_options.sfr_file,
                    "register file (default: ChipSFR.cfg beside the main file)");
  check->add_option("--partno-file", check_options.partno_file,
                    "part-number file (default: ChipSelectInfo.cfg beside the library, the one "
                    "the library reads)");
  check->add_option("--ignore", check_ignore, "leave these codes out of the report")
      ->delimiter(',')
      ->check(CLI::Validator(
          [](const std::string& code) {
            return chipdb::check::IsKnownCode(code) ? "" : "no finding has the code '" + code + "'";
          },
          "CODE"));
  check->add_option("--format", check_options.format, "output format")
      ->check(CLI::IsMember({"text", "json", "sarif"}));
  check->add_option("--encoding", check_encoding,
                    "code page of the database's texts, for JSON and SARIF (default: "
                    "WINDOWS-1252)");
  check->callback([&] {
    std::string error;
    std::unique_ptr<chipdb::TextDecoder> decoder =
        chipdb::TextDecoder::Open(check_encoding, &error);
    if (decoder == nullptr) {
      std::cerr << "chipdb check: " << error << "\n";
      status = chipdb::kExitUsage;
      return;
    }
    check_options.to_utf8 = [&decoder](std::string_view bytes) { return decoder->ToUtf8(bytes); };
    check_options.ignore.insert(check_ignore.begin(), check_ignore.end());
    check_options.main_file = chipdb::MainFile(global);
    check_options.library = global.library.empty() ? chipdb::FindLibrary() : global.library;
    status = chipdb::RunCheck(check_options, std::cout, std::cerr);
  });

  CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt a database file");
  encrypt->add_option("IN", input, "plain file")->required();
  encrypt->add_option("OUT", output, "encrypted file to write")->required();
  AddPasswordOptions(encrypt, &password,
                     "the file password (default: the database password the library reads "
                     "with)");
  encrypt
      ->add_flag("--no-password", no_password, "no password list: encipher under the default key")
      ->excludes("--password")
      ->excludes("--password-file");
  encrypt->add_flag("--legacy", legacy, "write the legacy layout (.wif files)");
  encrypt->callback(
      [&] { status = chipdb::RunEncrypt(input, output, password, no_password, legacy); });

  CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt a database file");
  decrypt->add_option("IN", input, "encrypted file")->required();
  decrypt->add_option("OUT", output, "plain file to write (default: the stored name beside IN)");
  AddPasswordOptions(decrypt, &password,
                     "a password of the file (default: the database password, or none for "
                     "a file without password list)");
  decrypt->add_flag("--force", force, "overwrite the default output when it exists");
  decrypt->callback([&] { status = chipdb::RunDecrypt(input, output, password, force); });

  CLI::App* passwd = app.add_subcommand("passwd", "the password list of an encrypted file");
  passwd->require_subcommand(1);
  CLI::App* passwd_list = passwd->add_subcommand("list", "list the passwords");
  passwd_list->add_option("FILE", file, "encrypted file")->required();
  passwd_list->callback([&] { status = chipdb::RunPasswdList(file); });
  std::string other_password;
  CLI::App* passwd_add = passwd->add_subcommand("add", "add a password");
  passwd_add->add_option("FILE", file, "encrypted file")->required();
  passwd_add->add_option("NEW", other_password, "password to add")->required();
  AddPasswordOptions(passwd_add, &password,
                     "the file password (first entry; default: the database password)");
  passwd_add->callback([&] { status = chipdb::RunPasswdAdd(file, other_password, password); });
  CLI::App* passwd_remove = passwd->add_subcommand("remove", "remove a password");
  passwd_remove->add_option("FILE", file, "encrypted file")->required();
  passwd_remove->add_option("PASSWORD", other_password, "password to remove")->required();
  AddPasswordOptions(passwd_remove, &password,
                     "the file password (first entry; default: the database password)");
  passwd_remove->callback(
      [&] { status = chipdb::RunPasswdRemove(file, other_password, password); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);
    return code == 0 ? chipdb::kExitOk : chipdb::kExitUsage;
  }
  return status;
}
