#include "cli/layout_json.h"

namespace chipdb {

Json ProjectTypesJson(const std::vector<ProjectType>& types) {
  Json array = Json::array();
  for (const ProjectType& type : types) array.push_back(Json::array({type.first, type.second}));
  return array;
}

Json ListJson(const ChipItemList& list) {
  return Json{{"name", list.name},
              {"all_project_types", list.project_types.empty()},
              {"project_types", ProjectTypesJson(list.project_types)},
              {"chip_items", list.chip_items}};
}

Json ModulesJson(const DatabaseIndex& index) {
  Json modules = Json::array();
  for (const ModuleEntry& module : index.modules) {
    modules.push_back(Json{{"section", module.section},
                           {"name", module.name},
                           {"caption", module.caption},
                           {"chip_item_lists", module.lists}});
  }
  return modules;
}

}  // namespace chipdb
