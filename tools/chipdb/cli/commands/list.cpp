// `list`: series and their chip items, with project types.
#include <cstdio>

#include "base/names.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "cli/layout_json.h"
#include "render/json_output.h"
#include "render/report_text.h"

namespace chipdb {
namespace {

struct ListArgs {
  std::string pattern;
};

void ListText(const Json& report, std::ostream& out) {
  for (const Json& series : report["series"]) {
    out << series["section"].get<std::string>() << " (" << series["name"].get<std::string>()
        << ")\n";
    for (const Json& item : series["chip_items"]) {
      std::vector<ProjectType> types;
      for (const Json& type : item["project_types"]) {
        types.emplace_back(type[0].get<uint32_t>(), type[1].get<uint32_t>());
      }
      char line[512];
      std::snprintf(line, sizeof line, "  %-14s %-18s project types: %s\n",
                    item["chip_item"].get<std::string>().c_str(),
                    item["chip_item_list"].get<std::string>().c_str(),
                    FormatProjectTypes(types).c_str());
      out << line;
    }
  }
}

int RunList(Context& context, const std::string& pattern) {
  if (int status = context.LoadDatabase(false)) return status;
  const DatabaseIndex& index = context.index();
  std::string match = pattern.empty() ? "*" : pattern;
  bool fold = context.options().ignore_case;
  Json found = Json::array();
  for (const SeriesEntry& series : index.series) {
    bool whole =
        WildcardMatch(match, series.section, fold) || WildcardMatch(match, series.name, fold);
    Json items = Json::array();
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        if (!whole && !WildcardMatch(match, item, fold)) continue;
        items.push_back(Json{{"chip_item", item},
                             {"chip_item_list", list.name},
                             {"all_project_types", list.project_types.empty()},
                             {"project_types", ProjectTypesJson(list.project_types)}});
      }
    }
    if (items.empty()) continue;
    found.push_back(
        Json{{"section", series.section}, {"name", series.name}, {"chip_items", items}});
  }
  if (found.empty()) {
    std::string hint;
    if (match.find_first_of("*?") == std::string::npos) {
      std::vector<std::string> names = ChipItemNames(index);
      for (const SeriesEntry& series : index.series) names.push_back(series.section);
      hint = DidYouMean(match, names);
    }
    return Fail("no chip item matches '" + match + "'" + hint, kExitNotFound);
  }
  return context.Emit(Decoded(Json{{"series", found}}, context.decoder()), ListText);
}

}  // namespace

CLI::App* AddListCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<ListArgs>();
  CLI::App* list = app->add_subcommand("list", "series and their chip items, with project types");
  list->add_option("PATTERN", args->pattern, "chip item or series name, with * and ? wildcards");
  AddJsonFlag(list, line);
  AddIgnoreCaseFlag(list, line, "the pattern matches ignoring letter case");
  list->callback([line, args] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunList(context, args->pattern);
    });
  });
  return list;
}

}  // namespace chipdb
