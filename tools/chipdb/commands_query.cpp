// The query commands: everything they print comes from the library's exports
// and public interfaces, as the IDE would be told it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "chip_report.h"
#include "commands.h"
#include "host_library.h"
#include "host_lists.h"
#include "memory_map.h"
#include "tool_paths.h"

namespace chipdb {
namespace {

// Messages go to standard error, so standard output carries just the report or the JSON and can be
// piped even when a command ends with a failure status.
void Fail(const std::string& message) { std::cerr << "chipdb: " << message << '\n'; }

// The library and one loaded manager, or the exit status of the failure.
struct Session {
  HostLibrary library;
  std::unique_ptr<ChipDatabase> database;
  DatabaseIndex index;
};

int OpenSession(const GlobalOptions& options, Session* session) {
  std::string error;
  std::string library = options.library.empty() ? FindLibrary() : options.library;
  if (!session->library.Open(library, &error)) {
    Fail(error);
    return kExitDatabase;
  }
  session->database = std::make_unique<ChipDatabase>(session->library);
  if (!session->database->Load(MainFile(options), &error)) {
    Fail(error);
    return kExitDatabase;
  }
  session->index = ReadDatabaseIndex(session->database->ini(), session->database->manager());
  return kExitOk;
}

int NoSuchItem(const std::string& item) {
  Fail("no chip item '" + item + "' in the database");
  return kExitNotFound;
}

bool ReportOf(Session& session, const std::string& item, Json* report) {
  ObserverHolder observer(session.database->manager()->GetChipItemInfo(item.c_str()));
  if (observer.get() == nullptr) return false;
  *report = ChipItemReport(item, observer.get(), session.database->manager(),
                           FindSeriesOf(session.index, item));
  return true;
}

Json ListJson(const ChipItemList& list) {
  Json types = Json::array();
  for (const ProjectType& type : list.project_types) {
    types.push_back(Json::array({type.first, type.second}));
  }
  return Json{{"name", list.name},
              {"all_project_types", list.project_types.empty()},
              {"project_types", types},
              {"chip_items", list.chip_items}};
}

}  // namespace

std::string MainFile(const GlobalOptions& options) {
  // A path given by the user wins without any check that it exists; a wrong one is refused later,
  // when the database loads.
  if (!options.db.empty()) return options.db;
  return FindSampleDatabase();
}

std::string BesideMainFile(const GlobalOptions& options, const char* name) {
  // A bare file name has an empty parent path, and then the companion file is looked for in the
  // current folder. For example, "data/main.cfg" and "ChipSFR.cfg" give the latter inside "data",
  // while "main.cfg" gives plain "ChipSFR.cfg".
  std::filesystem::path folder = std::filesystem::path(MainFile(options)).parent_path();
  return folder.empty() ? std::string(name) : (folder / name).string();
}

int RunList(const GlobalOptions& options, const std::string& pattern) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  std::string match = pattern.empty() ? "*" : pattern;
  bool any = false;
  for (const SeriesEntry& series : session.index.series) {
    bool whole = WildcardMatch(match, series.section) || WildcardMatch(match, series.name);
    std::string lines;
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        if (!whole && !WildcardMatch(match, item)) continue;
        char line[256];
        std::snprintf(line, sizeof line, "  %-14s %-18s project types: %s\n", item.c_str(),
                      list.name.c_str(), FormatProjectTypes(list.project_types).c_str());
        lines += line;
      }
    }
    if (lines.empty()) continue;
    any = true;
    std::cout << series.section << " (" << series.name << ")\n" << lines;
  }
  if (!any) {
    Fail("no chip item matches '" + match + "'");
    return kExitNotFound;
  }
  return kExitOk;
}

int RunShow(const GlobalOptions& options, const std::string& item, bool json) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  Json report;
  if (!ReportOf(session, item, &report)) return NoSuchItem(item);
  if (json) {
    std::cout << report.dump(2) << '\n';
  } else {
    PrintReport(report, std::cout);
  }
  return kExitOk;
}

int RunMap(const GlobalOptions& options, const std::string& item, const std::string& svg_file) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  Json report;
  if (!ReportOf(session, item, &report)) return NoSuchItem(item);
  if (svg_file.empty()) {
    PrintMemoryMap(report, std::cout);
    return kExitOk;
  }
  std::ofstream out(svg_file, std::ios::binary | std::ios::trunc);
  out << MemoryMapSvg(report);
  out.close();
  if (!out) {
    Fail("cannot write '" + svg_file + "'");
    return kExitOutput;
  }
  std::cout << "wrote " << svg_file << '\n';
  return kExitOk;
}

int RunModules(const GlobalOptions& options) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  for (const ModuleEntry& module : session.index.modules) {
    std::cout << module.name << "  \"" << module.caption << "\"\n";
    for (const std::string& list : module.lists) std::cout << "  " << list << '\n';
  }
  return kExitOk;
}

int RunModule(const GlobalOptions& options, const std::string& module, ProjectType project) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  HostStringList items;
  if (session.database->manager()->GetModuleChipItems(module.c_str(), &items, project.first,
                                                      project.second) == 0) {
    Fail("no module '" + module + "' in the database");
    return kExitNotFound;
  }
  const char* caption = session.database->manager()->GetModuleCaption(module.c_str());
  std::cout << module << "  \"" << (caption != nullptr ? caption : "") << "\"  project type "
            << project.first << "," << project.second << '\n';
  for (const std::string& item : items.texts()) std::cout << "  " << item << '\n';
  return kExitOk;
}

int RunGroup(const GlobalOptions& options, const std::string& item, ProjectType project,
             bool part_numbers) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  HostStringList items;
  I_ChipInfoMgr* manager = session.database->manager();
  int32_t found =
      part_numbers
          ? manager->GetPartNoGroup(item.c_str(), &items, project.first, project.second)
          : manager->GetInterchangeGroup(item.c_str(), &items, project.first, project.second);
  if (found == 0) {
    Fail(std::string("no ") + (part_numbers ? "part-number" : "interchange") + " group holds '" +
         item + "' for project type " + std::to_string(project.first) + "," +
         std::to_string(project.second));
    return kExitNotFound;
  }
  for (const std::string& name : items.texts()) std::cout << name << '\n';
  return kExitOk;
}

int RunDump(const GlobalOptions& options, bool json) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  Json dump;
  dump["database"] = MainFile(options);
  Json series_list = Json::array();
  int status = kExitOk;
  for (const SeriesEntry& series : session.index.series) {
    Json lists = Json::array();
    Json items = Json::array();
    for (const ChipItemList& list : series.lists) {
      lists.push_back(ListJson(list));
      for (const std::string& item : list.chip_items) {
        Json report;
        if (ReportOf(session, item, &report)) {
          items.push_back(report);
        } else {
          Fail("chip item '" + item + "' of " + series.section + " does not load");
          status = kExitNotFound;
        }
      }
    }
    series_list.push_back(Json{{"section", series.section},
                               {"name", series.name},
                               {"chip_item_lists", lists},
                               {"chip_items", items}});
  }
  dump["series"] = series_list;
  Json modules = Json::array();
  for (const ModuleEntry& module : session.index.modules) {
    modules.push_back(Json{{"section", module.section},
                           {"name", module.name},
                           {"caption", module.caption},
                           {"chip_item_lists", module.lists}});
  }
  dump["modules"] = modules;
  if (json) {
    std::cout << dump.dump(2) << '\n';
    return status;
  }
  std::cout << "database: " << MainFile(options) << '\n';
  for (const Json& series : dump["series"]) {
    std::cout << "\n=== " << series["section"].get<std::string>() << " ("
              << series["name"].get<std::string>() << ")\n";
    for (const Json& report : series["chip_items"]) {
      std::cout << "\n--- " << report["chip_item"].get<std::string>() << '\n';
      PrintReport(report, std::cout, 1);
    }
  }
  std::cout << "\n=== modules\n";
  PrintReport(Json{{"modules", modules}}, std::cout, 1);
  return status;
}

}  // namespace chipdb
