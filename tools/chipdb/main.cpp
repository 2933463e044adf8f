// chipdb: the command-line host of the chip database library. The query
// commands load libMalvirex.so and ask it exactly what the IDE would; the
// file-preparation commands use the cipher of the core.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/terminal_text.h"
#include "check/check.h"
#include "cli/commands.h"
#include "host/host_library.h"
#include "system/text_encoding.h"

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

std::string EncodingCheck(const std::string& name) {
  std::string error;
  if (chipdb::TextDecoder::Open(name, &error) != nullptr) return "";
  return error + " (any name iconv knows, e.g. WINDOWS-1252, CP1251, SHIFT_JIS)";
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

// "chipdb show" for the deepest command the parser had entered.
std::string CommandPath(const CLI::App& app) {
  std::string path = "chipdb";
  const CLI::App* at = &app;
  while (at != nullptr) {
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : at->get_subcommands()) {
      path += " " + sub->get_name();
      next = sub;
      break;
    }
    at = next;
  }
  return path;
}

// The parser's complaint, told as "chipdb show: ITEM is required".
int UsageError(const CLI::App& app, const CLI::ParseError& error,
               const std::vector<std::string>& args) {
  std::string command = CommandPath(app);
  std::string what = error.what();
  if (command == "chipdb" && error.get_name() == "RequiredError") {
    // No command was recognised: name the word that was meant as one.
    for (const std::string& arg : args) {
      if (arg.empty() || arg[0] == '-') continue;
      std::cerr << "chipdb: unknown command '" << arg << "' (see chipdb --help)\n";
      return chipdb::kExitUsage;
    }
    std::cerr << "chipdb: a command is required (see chipdb --help)\n";
    return chipdb::kExitUsage;
  }
  if (!what.empty() && what.back() == '\n') what.pop_back();
  if (what.rfind("The following argument", 0) == 0) what[0] = 't';
  if (what.rfind("A subcommand is required", 0) == 0) what = "a command is required";
  std::cerr << command << ": " << what << " (see " << command << " --help)\n";
  return chipdb::kExitUsage;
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
  app.add_option("--encoding", global.encoding,
                 "code page of the database's texts, which the tool writes as UTF-8 "
                 "(default: WINDOWS-1252)")
      ->check(CLI::Validator(EncodingCheck, "NAME"));

  std::string item, pattern, name, file, svg, production, reg, project_text, input, output;
  std::string partno_file;
  std::vector<std::string> keys;
  bool part_numbers = false, legacy = false, no_password = false, force = false;
  chipdb::PasswordSource password;
  chipdb::ProjectType project;
  int status = chipdb::kExitOk;

  // A query or check run: its text output, and every message, with the
  // database's control bytes shown escaped; JSON and SVG escape their own way.
  auto run_text = [&](bool text_output, const auto& run) {
    chipdb::ControlEscapedStream out(std::cout, text_output);
    chipdb::ControlEscapedStream errors(std::cerr, true);
    status = run();
  };

  auto add_json = [&](CLI::App* command) {
    command->add_flag("--json", global.json, "deterministic JSON instead of text");
  };
  auto add_allow_outside_includes = [&](CLI::App* command) {
    command->add_flag("--allow-outside-includes", global.allow_outside_includes,
                      "show values of files that include lists name outside the database's "
                      "folder (default: refuse them)");
  };
  auto add_ignore_case = [&](CLI::App* command, const char* what) {
    command->add_flag("--ignore-case,-i", global.ignore_case, what);
  };

  CLI::App* list = app.add_subcommand("list", "series and their chip items, with project types");
  list->add_option("PATTERN", pattern, "chip item or series name, with * and ? wildcards");
  add_json(list);
  add_ignore_case(list, "the pattern matches ignoring letter case");
  list->callback([&] { run_text(!global.json, [&] { return chipdb::RunList(global, pattern); }); });

  const char* item_case = "find the chip item ignoring letter case";
  CLI::App* show = app.add_subcommand("show", "everything the library answers about a chip item");
  show->add_option("ITEM", item, "chip item name")->required();
  add_json(show);
  add_ignore_case(show, item_case);
  show->callback([&] { run_text(!global.json, [&] { return chipdb::RunShow(global, item); }); });

  CLI::App* map = app.add_subcommand("map", "the program-memory map of a chip item");
  map->add_option("ITEM", item, "chip item name")->required();
  map->add_option("--svg", svg,
                  "write the map as an SVG picture to this file ('-': standard output)");
  add_ignore_case(map, item_case);
  map->callback([&] { run_text(svg != "-", [&] { return chipdb::RunMap(global, item, svg); }); });

  CLI::App* modules = app.add_subcommand("modules", "the modules and their chip item lists");
  add_json(modules);
  modules->callback([&] { run_text(!global.json, [&] { return chipdb::RunModules(global); }); });

  auto add_project = [&](CLI::App* command) {
    command->add_option("--project", project_text, "project type KIND,VARIANT")
        ->required()
        ->check(CLI::Validator(ProjectTypeCheck, "KIND,VARIANT"));
  };
  CLI::App* module =
      app.add_subcommand("module", "the chip items a module offers for a project type");
  module->add_option("NAME", name, "module name")->required();
  add_project(module);
  add_json(module);
  add_ignore_case(module, "find the module ignoring letter case");
  module->callback([&] {
    chipdb::ParseProjectType(project_text, &project);
    run_text(!global.json, [&] { return chipdb::RunModule(global, name, project); });
  });

  CLI::App* group = app.add_subcommand(
      "group", "the interchange (or part-number) group of a chip item for a project type");
  group->add_option("ITEM", item, "chip item name")->required();
  add_project(group);
  group->add_flag("--part-numbers", part_numbers, "the part-number group instead");
  add_json(group);
  add_ignore_case(group, item_case);
  group->callback([&] {
    chipdb::ParseProjectType(project_text, &project);
    run_text(!global.json, [&] { return chipdb::RunGroup(global, item, project, part_numbers); });
  });

  CLI::App* partno = app.add_subcommand(
      "partno",
      "part numbers: by default from ChipSelectInfo.cfg in the folder of the library, the "
      "file the library itself reads (service 10)");
  partno->add_option("ITEM", item, "chip item name (default: every item)");
  partno->add_option("--production", production, "find the chip item of a production name");
  partno->add_option("--partno-file", partno_file,
                     "read this part-number file instead, by the library's own mapping rules");
  add_json(partno);
  partno->callback([&] {
    run_text(!global.json,
             [&] { return chipdb::RunPartNo(global, item, production, partno_file); });
  });

  CLI::App* sfr =
      app.add_subcommand("sfr", "special function registers of a chip item (service 11)");
  sfr->add_option("ITEM", item, "chip item name")->required();
  sfr->add_option("REGISTER", reg, "one register (default: all)");
  sfr->add_option("--file", file, "register file (default: ChipSFR.cfg beside the main file)");
  add_json(sfr);
  add_ignore_case(sfr, "find the chip item and the register ignoring letter case");
  add_allow_outside_includes(sfr);
  sfr->callback(
      [&] { run_text(!global.json, [&] { return chipdb::RunSfr(global, item, reg, file); }); });

  CLI::App* prop =
      app.add_subcommand("prop",
                         "chip properties of a chip item (service 9); without KEY every property, "
                         "inherited ones marked with the item they come from");
  prop->add_option("ITEM", item, "chip item name")->required();
  prop->add_option("KEY", keys, "property keys (default: all)");
  prop->add_option("--file", file,
                   "property file (default: ChipProperty.cfg beside the main file)");
  add_json(prop);
  add_ignore_case(prop, item_case);
  add_allow_outside_includes(prop);
  prop->callback(
      [&] { run_text(!global.json, [&] { return chipdb::RunProp(global, item, keys, file); }); });

  CLI::App* dump = app.add_subcommand("dump", "the whole database, every chip item resolved");
  add_json(dump);
  dump->callback([&] { run_text(!global.json, [&] { return chipdb::RunDump(global); }); });

  chipdb::DiffOptions diff_options;
  CLI::App* diff = app.add_subcommand(
      "diff",
      "what changed between two databases (exit 0 no difference, 1 differences, 2 trouble)");
  diff->add_option("OLD", diff_options.old_main, "main chip information file of the old release")
      ->required();
  diff->add_option("NEW", diff_options.new_main, "main chip information file of the new release")
      ->required();
  diff->add_flag("--json", diff_options.json, "JSON for scripts, in a stable order");
  diff->add_flag("--summary", diff_options.summary, "counts only");
  for (auto [flag, target, what] :
       {std::tuple{"--old-property-file", &diff_options.old_property, "old property file"},
        std::tuple{"--new-property-file", &diff_options.new_property, "new property file"},
        std::tuple{"--old-sfr-file", &diff_options.old_sfr, "old register file"},
        std::tuple{"--new-sfr-file", &diff_options.new_sfr, "new register file"},
        std::tuple{"--old-partno-file", &diff_options.old_partno, "old part-number file"},
        std::tuple{"--new-partno-file", &diff_options.new_partno, "new part-number file"}}) {
    diff->add_option(flag, *target, std::string(what) + " (default: beside its main file)");
  }
  add_allow_outside_includes(diff);
  diff->callback([&] {
    diff_options.encoding = global.encoding;
    run_text(!diff_options.json, [&] { return chipdb::RunDiff(global, diff_options); });
  });

  chipdb::HtmlOptions html_options;
  CLI::App* html = app.add_subcommand(
      "html",
      "write a static chip catalog site into OUTDIR (created when missing; a non-empty folder "
      "that no earlier run wrote needs --force)");
  html->add_option("OUTDIR", html_options.out_dir, "folder of the site")->required();
  html->add_flag("--force", html_options.force, "write into a non-empty folder of other files");
  html->add_option("--property-file", html_options.property_file,
                   "property file (default: ChipProperty.cfg beside the main file)");
  html->add_option("--sfr-file", html_options.sfr_file,
                   "register file (default: ChipSFR.cfg beside the main file)");
  html->add_option("--partno-file", html_options.partno_file,
                   "part-number file (default: ChipSelectInfo.cfg beside the library, the one "
                   "the library reads)");
  add_allow_outside_includes(html);
  html->callback([&] {
    html_options.encoding = global.encoding;
    run_text(true, [&] { return chipdb::RunHtml(global, html_options); });
  });

  chipdb::CheckOptions check_options;
  std::vector<std::string> check_ignore;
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
  check->callback([&] {
    std::string error;
    std::unique_ptr<chipdb::TextDecoder> decoder =
        chipdb::TextDecoder::Open(global.encoding, &error);
    if (decoder == nullptr) {
      std::cerr << "chipdb check: " << error << "\n";
      status = chipdb::kExitUsage;
      return;
    }
    check_options.to_utf8 = [&decoder](std::string_view bytes) { return decoder->ToUtf8(bytes); };
    check_options.ignore.insert(check_ignore.begin(), check_ignore.end());
    check_options.main_file = chipdb::MainFile(global);
    check_options.library = chipdb::LibraryPath(global);
    run_text(check_options.format == "text",
             [&] { return chipdb::RunCheck(check_options, std::cout, std::cerr); });
  });

  // The file is replaced as a whole, which parts it from its other names.
  static constexpr char kForceLinksHelp[] =
      "replace a file of several hard links (it is parted from the others)";
  CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt a database file");
  encrypt->add_option("IN", input, "plain file")->required();
  encrypt->add_option("OUT", output, "encrypted file to write ('-': standard output)")->required();
  AddPasswordOptions(encrypt, &password,
                     "the file password (default: the database password the library reads "
                     "with)");
  encrypt
      ->add_flag("--no-password", no_password, "no password list: encipher under the default key")
      ->excludes("--password")
      ->excludes("--password-file");
  encrypt->add_flag("--legacy", legacy,
                    "write the legacy layout; OUT must end in \".wif\", the only name under "
                    "which that layout is read");
  encrypt->add_flag("--force", force, kForceLinksHelp);
  encrypt->callback(
      [&] { status = chipdb::RunEncrypt(input, output, password, no_password, legacy, force); });

  CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt a database file");
  decrypt->add_option("IN", input, "encrypted file")->required();
  decrypt->add_option("OUT", output,
                      "plain file to write ('-': standard output; default: the stored name "
                      "beside IN)");
  AddPasswordOptions(decrypt, &password,
                     "a password of the file (default: the database password, or none for "
                     "a file without password list)");
  decrypt->add_flag("--force", force,
                    "overwrite the default output when it exists, and replace an output of "
                    "several hard links (it is parted from the others)");
  decrypt->callback([&] { status = chipdb::RunDecrypt(input, output, password, force); });

  CLI::App* passwd = app.add_subcommand("passwd", "the password list of an encrypted file");
  passwd->require_subcommand(1);
  CLI::App* passwd_list = passwd->add_subcommand("list", "list the passwords");
  passwd_list->add_option("FILE", file, "encrypted file")->required();
  passwd_list->callback([&] { status = chipdb::RunPasswdList(file); });
  chipdb::PasswordSource other_password;
  std::string removed_password;
  CLI::App* passwd_add = passwd->add_subcommand("add", "add a password");
  passwd_add->add_option("FILE", file, "encrypted file")->required();
  CLI::Option* new_password = passwd_add->add_option_function<std::string>(
      "NEW", [&](const std::string& value) { other_password.value = value; }, "password to add");
  passwd_add
      ->add_option("--new-password-file", other_password.file,
                   "read the password to add from the first line of this file ('-': standard "
                   "input) instead of NEW")
      ->excludes(new_password);
  AddPasswordOptions(passwd_add, &password,
                     "the file's current password (first entry; default: the database "
                     "password)");
  passwd_add->add_flag("--force", force, kForceLinksHelp);
  passwd_add->callback([&] {
    if (!other_password.value.has_value() && other_password.file.empty()) {
      throw CLI::RequiredError("NEW or --new-password-file");
    }
    if (other_password.file == "-" && password.file == "-") {
      throw CLI::ValidationError("--new-password-file",
                                 "standard input can give only one of the two passwords");
    }
    status = chipdb::RunPasswdAdd(file, other_password, password, force);
  });
  CLI::App* passwd_remove = passwd->add_subcommand("remove", "remove a password");
  passwd_remove->add_option("FILE", file, "encrypted file")->required();
  passwd_remove->add_option("PASSWORD", removed_password, "password to remove")->required();
  AddPasswordOptions(passwd_remove, &password,
                     "the file password (first entry; default: the database password)");
  passwd_remove->add_flag("--force", force, kForceLinksHelp);
  passwd_remove->callback(
      [&] { status = chipdb::RunPasswdRemove(file, removed_password, password, force); });

  // Proves the last-resort handler below: not listed in the help.
  CLI::App* fail = app.add_subcommand("internal-error-selftest", "");
  fail->group("");
  fail->callback([] { throw std::logic_error("self-test of the internal error report"); });

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help) == 0 ? chipdb::kExitOk : chipdb::kExitUsage;
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help) == 0 ? chipdb::kExitOk : chipdb::kExitUsage;
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version) == 0 ? chipdb::kExitOk : chipdb::kExitUsage;
  } catch (const CLI::ParseError& error) {
    const int code = UsageError(app, error, args);
    // diff exits like diff(1): 2 for any trouble, its arguments included.
    return code == chipdb::kExitUsage && diff->parsed() ? 2 : code;
  } catch (const std::exception& error) {
    std::cerr << "chipdb: internal error: " << error.what() << '\n';
    return chipdb::kExitDatabase;
  } catch (...) {
    std::cerr << "chipdb: internal error: unknown exception\n";
    return chipdb::kExitDatabase;
  }
  return status;
}
