// `modules`: the modules and their chip item lists.
#include "cli/command_line.h"
#include "cli/context.h"
#include "cli/layout_json.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

void ModulesText(const Json& report, std::ostream& out) {
  for (const Json& module : report["modules"]) {
    out << module["name"].get<std::string>() << "  \"" << module["caption"].get<std::string>()
        << "\"\n";
    for (const Json& list : module["chip_item_lists"]) {
      out << "  " << list.get<std::string>() << '\n';
    }
  }
}

int RunModules(Context& context) {
  if (int status = context.LoadDatabase()) return status;
  return context.Emit(Json{{"modules", Decoded(ModulesJson(context.index()), context.decoder())}},
                      ModulesText);
}

}  // namespace

CLI::App* AddModulesCommand(CLI::App* app, CommandLine* line) {
  CLI::App* modules = app->add_subcommand("modules", "the modules and their chip item lists");
  AddJsonFlag(modules, line);
  modules->callback([line] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunModules(context);
    });
  });
  return modules;
}

}  // namespace chipdb
