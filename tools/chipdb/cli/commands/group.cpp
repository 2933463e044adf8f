// `group`: the interchange (or part-number) group of a chip item.
#include <algorithm>

#include "base/names.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "host/host_lists.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

struct GroupArgs {
  std::string item;
  std::string project;
  bool part_numbers = false;
};

void GroupText(const Json& report, std::ostream& out) {
  for (const Json& entry : report["chip_items"]) out << entry.get<std::string>() << '\n';
}

int RunGroup(Context& context, const std::string& item, ProjectType project, bool part_numbers) {
  if (int status = context.LoadDatabase()) return status;
  std::string name = context.ItemName(item);
  HostStringList items;
  I_ChipInfoMgr* manager = context.manager();
  int32_t found =
      part_numbers
          ? manager->GetPartNoGroup(name.c_str(), &items, project.first, project.second)
          : manager->GetInterchangeGroup(name.c_str(), &items, project.first, project.second);
  if (found == 0) {
    std::vector<std::string> names = ChipItemNames(context.index());
    std::string hint =
        std::find(names.begin(), names.end(), name) == names.end() ? DidYouMean(item, names) : "";
    return Fail(std::string("no ") + (part_numbers ? "part-number" : "interchange") +
                    " group holds '" + item + "' for project type " +
                    std::to_string(project.first) + "," + std::to_string(project.second) + hint,
                kExitNotFound);
  }
  return context.Emit(Decoded(Json{{"chip_item", name},
                                   {"group", part_numbers ? "part_number" : "interchange"},
                                   {"project_type", Json::array({project.first, project.second})},
                                   {"chip_items", items.texts()}},
                              context.decoder()),
                      GroupText);
}

}  // namespace

CLI::App* AddGroupCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<GroupArgs>();
  CLI::App* group = app->add_subcommand(
      "group", "the interchange (or part-number) group of a chip item for a project type");
  group->add_option("ITEM", args->item, "chip item name")->required();
  AddProjectOption(group, &args->project);
  group->add_flag("--part-numbers", args->part_numbers, "the part-number group instead");
  AddJsonFlag(group, line);
  AddIgnoreCaseFlag(group, line, kItemCaseHelp);
  group->callback([line, args] {
    ProjectType project;
    ParseProjectType(args->project, &project);
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunGroup(context, args->item, project, args->part_numbers);
    });
  });
  return group;
}

}  // namespace chipdb
