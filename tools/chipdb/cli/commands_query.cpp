// The query commands: everything they print comes from the library's exports
// and public interfaces, as the IDE would be told it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "base/names.h"
#include "check/check.h"
#include "cli/commands.h"
#include "host/host_library.h"
#include "host/host_lists.h"
#include "render/chip_report.h"
#include "render/json_output.h"
#include "render/memory_map.h"
#include "render/report_sink.h"
#include "render/report_text.h"
#include "system/allocator.h"
#include "system/tool_paths.h"

namespace chipdb {
namespace {

void Fail(const std::string& message) { std::cerr << "chipdb: " << message << '\n'; }

// The library and one loaded manager, or the exit status of the failure.
struct Session {
  HostLibrary library;
  std::unique_ptr<ChipDatabase> database;
  DatabaseIndex index;
  std::unique_ptr<TextDecoder> decoder;
};

// Without `keep_manager` only the layout is read: the manager loads the file
// (so that what does not load is refused as everywhere) and goes before the
// layout is read; the modules' captions stay empty.
int OpenSession(const GlobalOptions& options, Session* session, bool keep_manager = true) {
  std::string error;
  session->decoder = TextDecoder::Open(options.encoding, &error);
  if (session->decoder == nullptr) {
    Fail(error);
    return kExitUsage;
  }
  session->library.set_refusal_reason(LoadFailureReason);
  if (!session->library.Open(LibraryPath(options), &error)) {
    Fail(error);
    return kExitDatabase;
  }
  session->database = std::make_unique<ChipDatabase>(session->library);
  if (!session->database->Load(MainFile(options), &error, keep_manager)) {
    Fail(error);
    return kExitDatabase;
  }
  session->index = ReadDatabaseIndex(session->database->ini(), session->database->manager());
  return kExitOk;
}

void WriteJson(const Session& session, const Json& value) {
  std::cout << Decoded(value, *session.decoder).dump(2) << '\n';
}

// The chip item name the user meant: as typed, or with --ignore-case the
// listed name that equals it ignoring case.
std::string ItemName(const Session& session, const GlobalOptions& options,
                     const std::string& item) {
  if (!options.ignore_case) return item;
  std::string resolved = Resolve(item, ChipItemNames(session.index), true);
  return resolved.empty() ? item : resolved;
}

int NoSuchItem(const Session& session, const std::string& item) {
  Fail("no chip item '" + item + "' in the database" +
       DidYouMean(item, ChipItemNames(session.index)));
  return kExitNotFound;
}

// The report of the chip item, its texts decoded; false when the manager
// does not know the item.
bool ReportOf(const Session& session, const std::string& item, Json* report,
              I_ChipInfoMgr* manager = nullptr) {
  if (manager == nullptr) manager = session.database->manager();
  ObserverHolder observer(manager->GetChipItemInfo(item.c_str()));
  if (observer.get() == nullptr) return false;
  *report =
      Decoded(ChipItemReport(item, observer.get(), manager, FindSeriesOf(session.index, item)),
              *session.decoder);
  return true;
}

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

std::vector<std::string> ModuleNames(const DatabaseIndex& index) {
  std::vector<std::string> names;
  for (const ModuleEntry& module : index.modules) names.push_back(module.name);
  return names;
}

}  // namespace

std::string MainFile(const GlobalOptions& options) {
  if (!options.db.empty()) return options.db;
  return FindSampleDatabase();
}

std::string BesideMainFile(const GlobalOptions& options, const char* name) {
  std::filesystem::path folder = std::filesystem::path(MainFile(options)).parent_path();
  return folder.empty() ? std::string(name) : (folder / name).string();
}

std::string LoadFailureReason(const std::string& main_file) {
  CheckOptions options;
  options.main_file = main_file;
  const std::string reason = DescribeLoadFailure(options);
  if (reason.empty()) return "run 'chipdb check' to find out why";
  return reason + " (run 'chipdb check' for every problem)";
}

int RunList(const GlobalOptions& options, const std::string& pattern) {
  Session session;
  if (int status = OpenSession(options, &session, false)) return status;
  std::string match = pattern.empty() ? "*" : pattern;
  bool fold = options.ignore_case;
  Json found = Json::array();
  for (const SeriesEntry& series : session.index.series) {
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
      std::vector<std::string> names = ChipItemNames(session.index);
      for (const SeriesEntry& series : session.index.series) names.push_back(series.section);
      hint = DidYouMean(match, names);
    }
    Fail("no chip item matches '" + match + "'" + hint);
    return kExitNotFound;
  }
  if (options.json) {
    WriteJson(session, Json{{"series", found}});
    return kExitOk;
  }
  found = Decoded(found, *session.decoder);
  for (const Json& series : found) {
    std::cout << series["section"].get<std::string>() << " (" << series["name"].get<std::string>()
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
      std::cout << line;
    }
  }
  return kExitOk;
}

int RunShow(const GlobalOptions& options, const std::string& item) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  Json report;
  if (!ReportOf(session, ItemName(session, options, item), &report)) {
    return NoSuchItem(session, item);
  }
  if (options.json) {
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
  if (!ReportOf(session, ItemName(session, options, item), &report)) {
    return NoSuchItem(session, item);
  }
  if (svg_file.empty()) {
    PrintMemoryMap(report, std::cout);
    return kExitOk;
  }
  if (svg_file == "-") {
    std::cout << MemoryMapSvg(report);
    std::cout.flush();
    if (!std::cout) {
      Fail("cannot write the picture to standard output");
      return kExitOutput;
    }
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
  Json modules = Decoded(ModulesJson(session.index), *session.decoder);
  if (options.json) {
    std::cout << Json{{"modules", modules}}.dump(2) << '\n';
    return kExitOk;
  }
  for (const Json& module : modules) {
    std::cout << module["name"].get<std::string>() << "  \"" << module["caption"].get<std::string>()
              << "\"\n";
    for (const Json& list : module["chip_item_lists"]) {
      std::cout << "  " << list.get<std::string>() << '\n';
    }
  }
  return kExitOk;
}

int RunModule(const GlobalOptions& options, const std::string& module, ProjectType project) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  std::vector<std::string> names = ModuleNames(session.index);
  std::string name = module;
  if (options.ignore_case) {
    std::string resolved = Resolve(module, names, true);
    if (!resolved.empty()) name = resolved;
  }
  HostStringList items;
  if (session.database->manager()->GetModuleChipItems(name.c_str(), &items, project.first,
                                                      project.second) == 0) {
    Fail("no module '" + module + "' in the database" + DidYouMean(module, names));
    return kExitNotFound;
  }
  const char* caption = session.database->manager()->GetModuleCaption(name.c_str());
  Json result{{"module", name},
              {"caption", caption != nullptr ? caption : ""},
              {"project_type", Json::array({project.first, project.second})},
              {"chip_items", items.texts()}};
  result = Decoded(result, *session.decoder);
  if (options.json) {
    std::cout << result.dump(2) << '\n';
    return kExitOk;
  }
  std::cout << result["module"].get<std::string>() << "  \"" << result["caption"].get<std::string>()
            << "\"  project type " << project.first << "," << project.second << '\n';
  for (const Json& entry : result["chip_items"]) {
    std::cout << "  " << entry.get<std::string>() << '\n';
  }
  return kExitOk;
}

int RunGroup(const GlobalOptions& options, const std::string& item, ProjectType project,
             bool part_numbers) {
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  std::string name = ItemName(session, options, item);
  HostStringList items;
  I_ChipInfoMgr* manager = session.database->manager();
  int32_t found =
      part_numbers
          ? manager->GetPartNoGroup(name.c_str(), &items, project.first, project.second)
          : manager->GetInterchangeGroup(name.c_str(), &items, project.first, project.second);
  if (found == 0) {
    std::vector<std::string> names = ChipItemNames(session.index);
    std::string hint =
        std::find(names.begin(), names.end(), name) == names.end() ? DidYouMean(item, names) : "";
    Fail(std::string("no ") + (part_numbers ? "part-number" : "interchange") + " group holds '" +
         item + "' for project type " + std::to_string(project.first) + "," +
         std::to_string(project.second) + hint);
    return kExitNotFound;
  }
  if (options.json) {
    WriteJson(session, Json{{"chip_item", name},
                            {"group", part_numbers ? "part_number" : "interchange"},
                            {"project_type", Json::array({project.first, project.second})},
                            {"chip_items", items.texts()}});
    return kExitOk;
  }
  for (const std::string& entry : items.texts()) {
    std::cout << session.decoder->ToUtf8(entry) << '\n';
  }
  return kExitOk;
}

// Written a chip item at a time: only one item's report is held at once.
// Fewer managers than the default make fewer parses of the main file, which
// is most of what a dump costs beside the reports themselves; each holds what
// its stretch loaded, still a fraction of the database.
constexpr size_t kDumpManagers = 4;

int RunDump(const GlobalOptions& options) {
  KeepFreedMemory();
  MergeFreedBlocksAtOnce();
  Session session;
  if (int status = OpenSession(options, &session)) return status;
  const TextDecoder& decoder = *session.decoder;
  std::string database = DisplayPath(MainFile(options), !options.db.empty());
  int status = kExitOk;
  size_t series_done = 0;
  const size_t series_per_manager = SeriesPerManager(session.index.series.size(), kDumpManagers);
  // Each chip item of the series with the manager that answers for it.
  auto each_item = [&](const SeriesEntry& series, const auto& use) {
    if (series_done++ % series_per_manager == 0 && series_done > 1) {
      session.database.reset();  // only one manager at a time
      auto fresh = std::make_unique<ChipDatabase>(session.library);
      std::string error;
      if (!fresh->Load(MainFile(options), &error)) throw std::runtime_error(error);
      session.database = std::move(fresh);
    }
    I_ChipInfoMgr* manager = session.database->manager();
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        ObserverHolder observer(manager->GetChipItemInfo(item.c_str()));
        if (observer.get() != nullptr) {
          use(item, observer.get(), manager);
        } else {
          Fail("chip item '" + item + "' of " + series.section + " does not load");
          status = kExitNotFound;
        }
      }
    }
  };
  Json modules = Decoded(ModulesJson(session.index), decoder);
  if (options.json) {
    std::cout << "{\n  \"database\": " << Json(decoder.ToUtf8(database)).dump()
              << ",\n  \"series\": ";
    JsonArrayWriter series_array(std::cout, 1);
    std::string scratch;  // the buffer of every item's sink
    for (const SeriesEntry& series : session.index.series) {
      Json lists = Json::array();
      for (const ChipItemList& list : series.lists) lists.push_back(ListJson(list));
      series_array.Begin();
      std::cout << "{\n      \"section\": " << Json(decoder.ToUtf8(series.section)).dump()
                << ",\n      \"name\": " << Json(decoder.ToUtf8(series.name)).dump()
                << ",\n      \"chip_item_lists\": " << JsonAt(Decoded(lists, decoder), 3)
                << ",\n      \"chip_items\": ";
      JsonArrayWriter items(std::cout, 3);
      each_item(series, [&](const std::string& item, I_ChipItemInfoObserver* observer,
                            I_ChipInfoMgr* manager) {
        items.Begin();
        JsonTextSink report(std::cout, decoder, items.depth() + 1, JsonTextSink::Layout::kIndented,
                            &scratch);
        WriteChipItemReport(item, observer, manager, FindSeriesOf(session.index, item), report);
      });
      items.Close();
      std::cout << "\n    }";
    }
    series_array.Close();
    std::cout << ",\n  \"modules\": " << JsonAt(modules, 1) << "\n}\n";
    return status;
  }
  std::cout << "database: " << decoder.ToUtf8(database) << '\n';
  for (const SeriesEntry& series : session.index.series) {
    std::cout << "\n=== " << decoder.ToUtf8(series.section) << " (" << decoder.ToUtf8(series.name)
              << ")\n";
    each_item(series, [&](const std::string& item, I_ChipItemInfoObserver* observer,
                          I_ChipInfoMgr* manager) {
      Json report = Decoded(
          ChipItemReport(item, observer, manager, FindSeriesOf(session.index, item)), decoder);
      std::cout << "\n--- " << report["chip_item"].get<std::string>() << '\n';
      PrintReport(report, std::cout, 1);
    });
  }
  std::cout << "\n=== modules\n";
  PrintReport(Json{{"modules", modules}}, std::cout, 1);
  return status;
}

}  // namespace chipdb
