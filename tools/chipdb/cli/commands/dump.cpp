// `dump`: the whole database, every chip item resolved.
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/context.h"
#include "cli/layout_json.h"
#include "render/chip_report.h"
#include "render/json_output.h"
#include "render/report_sink.h"
#include "render/report_text.h"
#include "system/allocator.h"

namespace chipdb {
namespace {

// Written a chip item at a time: only one item's report is held at once.
// Fewer managers than the default make fewer parses of the main file, which
// is most of what a dump costs beside the reports themselves; each holds what
// its stretch loaded, still a fraction of the database.
constexpr size_t kDumpManagers = 4;

int RunDump(Context& context) {
  KeepFreedMemory();
  MergeFreedBlocksAtOnce();
  if (int status = context.LoadDatabase()) return status;
  const GlobalOptions& options = context.options();
  const DatabaseIndex& index = context.index();
  const TextDecoder& decoder = context.decoder();
  std::string database = DisplayPath(MainFile(options), !options.db.empty());
  int status = kExitOk;
  size_t series_done = 0;
  const size_t series_per_manager = SeriesPerManager(index.series.size(), kDumpManagers);
  // Each chip item of the series with the manager that answers for it.
  auto each_item = [&](const SeriesEntry& series, const auto& use) {
    if (series_done++ % series_per_manager == 0 && series_done > 1) {
      std::string error;
      if (!context.ReloadDatabase(&error)) throw std::runtime_error(error);
    }
    I_ChipInfoMgr* manager = context.manager();
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        ObserverHolder observer(manager->GetChipItemInfo(item.c_str()));
        if (observer.get() != nullptr) {
          use(item, observer.get(), manager);
        } else {
          status = Fail("chip item '" + item + "' of " + series.section + " does not load",
                        kExitNotFound);
        }
      }
    }
  };
  Json modules = Decoded(ModulesJson(index), decoder);
  if (context.format() == OutputFormat::kJson) {
    std::cout << "{\n  \"database\": " << Json(decoder.ToUtf8(database)).dump()
              << ",\n  \"series\": ";
    JsonArrayWriter series_array(std::cout, 1);
    std::string scratch;  // the buffer of every item's sink
    for (const SeriesEntry& series : index.series) {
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
        WriteChipItemReport(item, observer, manager, FindSeriesOf(index, item), report);
      });
      items.Close();
      std::cout << "\n    }";
    }
    series_array.Close();
    std::cout << ",\n  \"modules\": " << JsonAt(modules, 1) << "\n}\n";
    return status;
  }
  std::cout << "database: " << decoder.ToUtf8(database) << '\n';
  for (const SeriesEntry& series : index.series) {
    std::cout << "\n=== " << decoder.ToUtf8(series.section) << " (" << decoder.ToUtf8(series.name)
              << ")\n";
    each_item(series, [&](const std::string& item, I_ChipItemInfoObserver* observer,
                          I_ChipInfoMgr* manager) {
      Json report =
          Decoded(ChipItemReport(item, observer, manager, FindSeriesOf(index, item)), decoder);
      std::cout << "\n--- " << report["chip_item"].get<std::string>() << '\n';
      PrintReport(report, std::cout, 1);
    });
  }
  std::cout << "\n=== modules\n";
  PrintReport(Json{{"modules", modules}}, std::cout, 1);
  return status;
}

}  // namespace

CLI::App* AddDumpCommand(CLI::App* app, CommandLine* line) {
  CLI::App* dump = app->add_subcommand("dump", "the whole database, every chip item resolved");
  AddJsonFlag(dump, line);
  dump->callback([line] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunDump(context);
    });
  });
  return dump;
}

}  // namespace chipdb
