// `module`: the chip items a module offers for a project type.
#include "base/names.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "host/host_lists.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

struct ModuleArgs {
  std::string name;
  std::string project;
};

void ModuleText(const Json& report, std::ostream& out) {
  out << report["module"].get<std::string>() << "  \"" << report["caption"].get<std::string>()
      << "\"  project type " << report["project_type"][0].get<uint32_t>() << ","
      << report["project_type"][1].get<uint32_t>() << '\n';
  for (const Json& entry : report["chip_items"]) out << "  " << entry.get<std::string>() << '\n';
}

int RunModule(Context& context, const std::string& module, ProjectType project) {
  if (int status = context.LoadDatabase()) return status;
  std::vector<std::string> names;
  for (const ModuleEntry& entry : context.index().modules) names.push_back(entry.name);
  std::string name = module;
  if (context.options().ignore_case) {
    std::string resolved = Resolve(module, names, true);
    if (!resolved.empty()) name = resolved;
  }
  HostStringList items;
  if (context.manager()->GetModuleChipItems(name.c_str(), &items, project.first, project.second) ==
      0) {
    return Fail("no module '" + module + "' in the database" + DidYouMean(module, names),
                kExitNotFound);
  }
  const char* caption = context.manager()->GetModuleCaption(name.c_str());
  Json result{{"module", name},
              {"caption", caption != nullptr ? caption : ""},
              {"project_type", Json::array({project.first, project.second})},
              {"chip_items", items.texts()}};
  return context.Emit(Decoded(result, context.decoder()), ModuleText);
}

}  // namespace

CLI::App* AddModuleCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<ModuleArgs>();
  CLI::App* module =
      app->add_subcommand("module", "the chip items a module offers for a project type");
  module->add_option("NAME", args->name, "module name")->required();
  AddProjectOption(module, &args->project);
  AddJsonFlag(module, line);
  AddIgnoreCaseFlag(module, line, "find the module ignoring letter case");
  module->callback([line, args] {
    ProjectType project;
    ParseProjectType(args->project, &project);
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunModule(context, args->name, project);
    });
  });
  return module;
}

}  // namespace chipdb
