// `sfr`: special function registers of a chip item (service 11).
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/names.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "render/chip_report.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

struct SfrArgs {
  std::string item, reg, file;
};

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// One register asked for: its name and address; else a table of them all.
void SfrText(const Json& report, bool one, std::ostream& out) {
  for (const Json& entry : report["registers"]) {
    std::string name = entry["name"].get<std::string>();
    std::string address = Hex(entry["address"].get<uint32_t>());
    if (one) {
      out << name << ' ' << address << '\n';
      continue;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-16s %s\n", name.c_str(), address.c_str());
    out << line;
  }
}

int RunSfr(Context& context, const std::string& item_arg, const std::string& reg_arg,
           const std::string& file) {
  const GlobalOptions& options = context.options();
  Context::ItemFile opened;
  if (int status = context.OpenItemFile("ChipSFR.cfg", file, item_arg, &opened)) return status;
  const std::string& path = opened.path;
  const std::string& library_path = opened.library_path;
  const PropertyTree& sources = *opened.tree;
  const std::string& item = opened.item;
  I_SFRInfo* table = context.library().GetSFRInfo(library_path, item);
  // The table has no walk of its own: the names come from the numbered keys
  // of the item's register property, the addresses from the table.
  I_ItemProperty* property = context.library().GetItemProperty(library_path, item);
  std::vector<std::string> names;
  for (int n = 1; property != nullptr; ++n) {
    std::string key = "SFR" + std::to_string(n);
    int32_t count = 0;
    const char* const* fields = property->GetListValue(key.c_str(), &count);
    if (fields == nullptr || count == 0) break;
    std::string name = Text(fields[0]);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (table == nullptr || names.empty()) {
    std::vector<std::string> sections = sources.Sections();
    bool listed = !Resolve(item, sections, true).empty();
    return Fail("no registers for '" + item_arg + "' in '" + path + "'" +
                    (listed ? "" : DidYouMean(item_arg, sections)),
                kExitNotFound);
  }
  const TextDecoder& decoder = context.decoder();
  Json registers = Json::array();
  if (!reg_arg.empty()) {
    std::string reg = reg_arg;
    if (options.ignore_case) {
      std::string resolved = Resolve(reg_arg, names, true);
      if (!resolved.empty()) reg = resolved;
    }
    uint32_t address = 0;
    if (table->GetRegisterAddress(reg.c_str(), &address) == 0) {
      return Fail("chip item '" + item_arg + "' has no register '" + reg_arg + "'" +
                      DidYouMean(reg_arg, names),
                  kExitNotFound);
    }
    registers.push_back(Json{{"name", reg}, {"address", address}});
  } else {
    for (const std::string& name : names) {
      registers.push_back(Json{{"name", name}, {"address", table->GetAddress(name.c_str())}});
    }
  }
  registers = Decoded(registers, decoder);
  Json report{{"chip_item", decoder.ToUtf8(item)},
              {"file", decoder.ToUtf8(DisplayPath(path, !file.empty() || !options.db.empty()))},
              {"registers", registers}};
  const bool one = !reg_arg.empty();
  return context.Emit(report,
                      [one](const Json& shown, std::ostream& out) { SfrText(shown, one, out); });
}

}  // namespace

CLI::App* AddSfrCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<SfrArgs>();
  CLI::App* sfr =
      app->add_subcommand("sfr", "special function registers of a chip item (service 11)");
  sfr->add_option("ITEM", args->item, "chip item name")->required();
  sfr->add_option("REGISTER", args->reg, "one register (default: all)");
  sfr->add_option("--file", args->file,
                  "register file (default: ChipSFR.cfg beside the main file)");
  AddJsonFlag(sfr, line);
  AddIgnoreCaseFlag(sfr, line, "find the chip item and the register ignoring letter case");
  AddAllowOutsideIncludesFlag(sfr, line);
  sfr->callback([line, args] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunSfr(context, args->item, args->reg, args->file);
    });
  });
  return sfr;
}

}  // namespace chipdb
