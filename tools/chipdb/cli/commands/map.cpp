// `map`: the program-memory map of a chip item, as text or as an SVG picture.
#include <fstream>
#include <iostream>

#include "cli/command_line.h"
#include "cli/context.h"
#include "render/memory_map.h"

namespace chipdb {
namespace {

struct MapArgs {
  std::string item;
  std::string svg;
};

int RunMap(Context& context, const std::string& item, const std::string& svg_file) {
  if (int status = context.LoadDatabase()) return status;
  Json report;
  if (!context.ReportOf(context.ItemName(item), &report)) return context.NoSuchItem(item);
  if (svg_file.empty()) {
    PrintMemoryMap(report, std::cout);
    return kExitOk;
  }
  if (svg_file == "-") {
    std::cout << MemoryMapSvg(report);
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the picture to standard output", kExitOutput);
    return kExitOk;
  }
  std::ofstream out(svg_file, std::ios::binary | std::ios::trunc);
  out << MemoryMapSvg(report);
  out.close();
  if (!out) return Fail("cannot write '" + svg_file + "'", kExitOutput);
  std::cout << "wrote " << svg_file << '\n';
  return kExitOk;
}

}  // namespace

CLI::App* AddMapCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<MapArgs>();
  CLI::App* map = app->add_subcommand("map", "the program-memory map of a chip item");
  map->add_option("ITEM", args->item, "chip item name")->required();
  map->add_option("--svg", args->svg,
                  "write the map as an SVG picture to this file ('-': standard output)");
  AddIgnoreCaseFlag(map, line, kItemCaseHelp);
  map->callback([line, args] {
    line->Run(args->svg != "-", [&] {
      Context context(line->global);
      return RunMap(context, args->item, args->svg);
    });
  });
  return map;
}

}  // namespace chipdb
