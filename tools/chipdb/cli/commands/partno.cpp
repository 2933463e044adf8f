// `partno`: part numbers through the library's service 10, from the file the
// library reads or from one the user names.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/names.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "layout/part_numbers.h"
#include "render/chip_report.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

struct PartNoArgs {
  std::string item, production, partno_file;
};

std::string Text(const char* text) { return text != nullptr ? text : ""; }

Json PartNoJson(I_PartNoInfoMgr* parts, const std::string& item) {
  std::string production = Text(parts->GetProductionName(item.c_str()));
  return Json{{"chip_item", item},
              {"maps_to", Text(parts->GetMapTo(item.c_str()))},
              {"production_name", production == item ? Json(nullptr) : Json(production)},
              {"base_name", Text(parts->GetBaseName(item.c_str()))}};
}

void PrintPartNo(const Json& entry, std::ostream& out) {
  const Json& production = entry["production_name"];
  char line[1024];
  std::snprintf(line, sizeof line, "%-16s maps to %-16s production name %-16s base %s\n",
                entry["chip_item"].get<std::string>().c_str(),
                entry["maps_to"].get<std::string>().c_str(),
                production.is_null() ? "-" : production.get<std::string>().c_str(),
                entry["base_name"].get<std::string>().c_str());
  out << line;
}
std::vector<std::string> AllItems(I_PartNoInfoMgr* parts) {
  uint32_t count = 0;
  const char* const* all = parts->GetAllItems(&count);
  std::vector<std::string> items;
  for (uint32_t i = 0; all != nullptr && i < count; ++i) items.push_back(Text(all[i]));
  return items;
}

void PartNoText(const Json& report, std::ostream& out) {
  out << "part numbers: " << report["part_number_file"].get<std::string>() << '\n';
  if (report.contains("production_name")) {
    out << report["chip_item"].get<std::string>() << '\n';
    return;
  }
  for (const Json& entry : report["chip_items"]) {
    PrintPartNo(entry, out);
    if (entry.contains("mapped_items") && !entry["mapped_items"].empty()) {
      out << "mapped to " << entry["chip_item"].get<std::string>() << ':';
      for (const Json& name : entry["mapped_items"]) out << ' ' << name.get<std::string>();
      out << '\n';
    }
  }
}

int RunPartNo(Context& context, const std::string& item, const std::string& production,
              const std::string& partno_file) {
  if (int status = context.OpenLibrary()) return status;
  const GlobalOptions& options = context.options();
  const TextDecoder& decoder = context.decoder();
  std::unique_ptr<PartNumberFile> table;
  I_PartNoInfoMgr* parts = nullptr;
  std::string path, shown;
  if (partno_file.empty()) {
    path = DefaultPartNoFile(options);
    shown = DisplayPath(path, !options.library.empty());
    parts = context.library().GetPartNoInfoMgr();
    if (parts == nullptr) {
      return Fail("the library gave no part-number manager", kExitDatabase);
    }
  } else {
    path = partno_file;
    shown = DisplayPath(path, true);
    if (int status = context.RequireReadable(path)) return status;
    I_CUIniFile* ini = context.library().GetIniFile(path);
    if (ini == nullptr) {
      return Fail("cannot load the part-number file '" + path + "'", kExitDatabase);
    }
    table = std::make_unique<PartNumberFile>(path);
    parts = table->manager();
  }
  std::vector<std::string> all = AllItems(parts);
  if (all.empty()) {
    return Fail(
        "no part numbers: '" + shown + "' is missing or lists no chip item" +
            (partno_file.empty() ? " (the library reads ChipSelectInfo.cfg in its own folder)"
                                 : ""),
        kExitDatabase);
  }
  Json result{{"part_number_file", decoder.ToUtf8(shown)}};
  if (!production.empty()) {
    const char* found = parts->GetItemByProductionName(production.c_str());
    if (found == nullptr || production == found) {
      return Fail("no chip item has the production name '" + production + "'", kExitNotFound);
    }
    result["production_name"] = production;
    result["chip_item"] = found;
  } else if (item.empty()) {
    Json entries = Json::array();
    for (const std::string& name : all) entries.push_back(PartNoJson(parts, name));
    result["chip_items"] = entries;
  } else {
    bool known = std::find(all.begin(), all.end(), item) != all.end();
    uint32_t mapped_count = 0;
    const char* const* mapped = parts->GetMappedItems(item.c_str(), &mapped_count);
    if (!known && mapped == nullptr) {
      return Fail("'" + item + "' is not in '" + shown + "'" + DidYouMean(item, all),
                  kExitNotFound);
    }
    Json entry = PartNoJson(parts, item);
    Json mapped_items = Json::array();
    for (uint32_t i = 0; mapped != nullptr && i < mapped_count; ++i) {
      mapped_items.push_back(Text(mapped[i]));
    }
    entry["mapped_items"] = mapped_items;
    result["chip_items"] = Json::array({entry});
  }
  result = Decoded(result, decoder);
  return context.Emit(result, PartNoText);
}

}  // namespace

CLI::App* AddPartNoCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<PartNoArgs>();
  CLI::App* partno = app->add_subcommand(
      "partno",
      "part numbers: by default from ChipSelectInfo.cfg in the folder of the library, the "
      "file the library itself reads (service 10)");
  partno->add_option("ITEM", args->item, "chip item name (default: every item)");
  partno->add_option("--production", args->production, "find the chip item of a production name");
  partno->add_option("--partno-file", args->partno_file,
                     "read this part-number file instead, by the library's own mapping rules");
  AddJsonFlag(partno, line);
  partno->callback([line, args] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunPartNo(context, args->item, args->production, args->partno_file);
    });
  });
  return partno;
}

}  // namespace chipdb
