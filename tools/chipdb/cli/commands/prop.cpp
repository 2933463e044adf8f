// `prop`: chip properties of a chip item (service 9).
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

struct PropArgs {
  std::string item, file;
  std::vector<std::string> keys;
};

// Every property listed: the inherited ones with the item they come from.
void PropText(const Json& report, bool listing, std::ostream& out) {
  for (const Json& entry : report["properties"]) {
    out << entry["key"].get<std::string>() << '=' << entry["value"].get<std::string>();
    if (listing && !entry["from"].is_null()) {
      out << "  (from " << entry["from"].get<std::string>() << ')';
    }
    out << '\n';
  }
}

int RunProp(Context& context, const std::string& item_arg, const std::vector<std::string>& keys,
            const std::string& file) {
  const GlobalOptions& options = context.options();
  Context::ItemFile opened;
  if (int status = context.OpenItemFile("ChipProperty.cfg", file, item_arg, &opened)) return status;
  const std::string& path = opened.path;
  const std::string& library_path = opened.library_path;
  const PropertyTree& sources = *opened.tree;
  const std::string& item = opened.item;
  I_ItemProperty* property = context.library().GetItemProperty(library_path, item);
  if (property == nullptr || property->Exists() == 0) {
    return Fail("no properties for '" + item_arg + "' in '" + path + "'" +
                    DidYouMean(item_arg, sources.Sections()),
                kExitNotFound);
  }
  const TextDecoder& decoder = context.decoder();
  bool listing = keys.empty();
  std::vector<std::string> wanted = listing ? sources.Keys(item) : keys;
  int status = kExitOk;
  Json properties = Json::array();
  for (const std::string& key : wanted) {
    const char* value = property->GetValue(key.c_str());
    if (value == nullptr) {
      if (!listing) {
        Fail("'" + item_arg + "' has no property '" + key + "'");
        status = kExitNotFound;
      }
      continue;
    }
    std::string origin = sources.Origin(item, key);
    properties.push_back(
        Json{{"key", key},
             {"value", value},
             {"from", origin.empty() || origin == item ? Json(nullptr) : Json(origin)}});
  }
  properties = Decoded(properties, decoder);
  Json report{{"chip_item", decoder.ToUtf8(item)},
              {"file", decoder.ToUtf8(DisplayPath(path, !file.empty() || !options.db.empty()))},
              {"properties", properties}};
  return context.Emit(
      report, [listing](const Json& shown, std::ostream& out) { PropText(shown, listing, out); },
      status);
}

}  // namespace

CLI::App* AddPropCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<PropArgs>();
  CLI::App* prop =
      app->add_subcommand("prop",
                          "chip properties of a chip item (service 9); without KEY every property, "
                          "inherited ones marked with the item they come from");
  prop->add_option("ITEM", args->item, "chip item name")->required();
  prop->add_option("KEY", args->keys, "property keys (default: all)");
  prop->add_option("--file", args->file,
                   "property file (default: ChipProperty.cfg beside the main file)");
  AddJsonFlag(prop, line);
  AddIgnoreCaseFlag(prop, line, kItemCaseHelp);
  AddAllowOutsideIncludesFlag(prop, line);
  prop->callback([line, args] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunProp(context, args->item, args->keys, args->file);
    });
  });
  return prop;
}

}  // namespace chipdb
