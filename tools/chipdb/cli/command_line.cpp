#include "cli/command_line.h"

#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "base/terminal_text.h"
#include "host/host_library.h"
#include "system/text_encoding.h"

namespace chipdb {
namespace {

// "A,B" for --project; a usage error otherwise.
std::string ProjectTypeCheck(const std::string& text) {
  ProjectType type;
  if (ParseProjectType(text, &type)) return "";
  return "a project type is two decimal numbers \"KIND,VARIANT\", not '" + text + "'";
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
      return kExitUsage;
    }
    std::cerr << "chipdb: a command is required (see chipdb --help)\n";
    return kExitUsage;
  }
  if (!what.empty() && what.back() == '\n') what.pop_back();
  if (what.rfind("The following argument", 0) == 0) what[0] = 't';
  if (what.rfind("A subcommand is required", 0) == 0) what = "a command is required";
  std::cerr << command << ": " << what << " (see " << command << " --help)\n";
  return kExitUsage;
}

}  // namespace

std::string EncodingCheck(const std::string& name) {
  std::string error;
  if (TextDecoder::Open(name, &error) != nullptr) return "";
  return error + " (any name iconv knows, e.g. WINDOWS-1252, CP1251, SHIFT_JIS)";
}

void AddPasswordOptions(CLI::App* command, PasswordSource* source, const char* what) {
  command->add_option_function<std::string>(
      "--password", [source](const std::string& value) { source->value = value; }, what);
  command
      ->add_option("--password-file", source->file,
                   "read the password from the first line of this file ('-': standard "
                   "input), which keeps it off the command line")
      ->excludes("--password");
}

void AddJsonFlag(CLI::App* command, CommandLine* line) {
  command->add_flag("--json", line->global.json, "deterministic JSON instead of text");
}

void AddIgnoreCaseFlag(CLI::App* command, CommandLine* line, const char* what) {
  command->add_flag("--ignore-case,-i", line->global.ignore_case, what);
}

void AddAllowOutsideIncludesFlag(CLI::App* command, CommandLine* line) {
  command->add_flag("--allow-outside-includes", line->global.allow_outside_includes,
                    "show values of files that include lists name outside the database's "
                    "folder (default: refuse them)");
}

void AddProjectOption(CLI::App* command, std::string* text) {
  command->add_option("--project", *text, "project type KIND,VARIANT")
      ->required()
      ->check(CLI::Validator(ProjectTypeCheck, "KIND,VARIANT"));
}

void CommandLine::Run(bool text_output, const std::function<int()>& run) {
  ControlEscapedStream out(std::cout, text_output);
  ControlEscapedStream errors(std::cerr, true);
  status = run();
}

int RunCommandLine(int argc, char** argv, const std::string& version_text) {
  CLI::App app{
      "chipdb: query and prepare chip databases through the chip database library.\n"
      "Exit status: 0 done, 1 not found, 2 database or library unreadable, 3 usage,\n"
      "4 output not written, 11-16 cipher result codes 1-6."};
  app.set_version_flag("--version", "chipdb " + version_text);
  app.require_subcommand(1);
  app.fallthrough();

  CommandLine line;
  app.add_option("--db", line.global.db,
                 "main chip information file (default: the bundled sample database)");
  app.add_option("--library", line.global.library,
                 "the chip database library (default: found beside the tool)");
  app.add_option("--encoding", line.global.encoding,
                 "code page of the database's texts, which the tool writes as UTF-8 "
                 "(default: WINDOWS-1252)")
      ->check(CLI::Validator(EncodingCheck, "NAME"));

  std::vector<CLI::App*> commands;
  for (size_t n = 0; n < kCommandCount; ++n) commands.push_back(kCommands[n].add(&app, &line));

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& error) {
    const int code = UsageError(app, error, args);
    if (code != kExitUsage) return code;
    for (size_t n = 0; n < kCommandCount; ++n) {
      if (commands[n]->parsed()) return kCommands[n].usage_status;
    }
    return code;
  } catch (const std::exception& error) {
    std::cerr << "chipdb: internal error: " << error.what() << '\n';
    return kExitDatabase;
  } catch (...) {
    std::cerr << "chipdb: internal error: unknown exception\n";
    return kExitDatabase;
  }
  return line.status;
}

}  // namespace chipdb
