// Part numbers, register tables and chip properties, through the library's
// services 10, 11, 9 and 12.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "base/names.h"
#include "cli/commands.h"
#include "host/host_library.h"
#include "layout/part_numbers.h"
#include "layout/property_sources.h"
#include "render/chip_report.h"
#include "render/json_output.h"

namespace chipdb {
namespace {

void Fail(const std::string& message) { std::cerr << "chipdb: " << message << '\n'; }

// The library and the decoder of the database's texts.
struct Services {
  HostLibrary library;
  std::unique_ptr<TextDecoder> decoder;
};

int OpenServices(const GlobalOptions& options, Services* services) {
  std::string error;
  services->decoder = TextDecoder::Open(options.encoding, &error);
  if (services->decoder == nullptr) {
    Fail(error);
    return kExitUsage;
  }
  services->library.set_refusal_reason(LoadFailureReason);
  if (!services->library.Open(LibraryPath(options), &error)) {
    Fail(error);
    return kExitDatabase;
  }
  return kExitOk;
}

// A property or register file must be there before the library is asked:
// the library answers a missing file with an empty object, which would read
// as "nothing known" rather than as the mistake it is.
int CheckReadable(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) ||
      !std::ifstream(file, std::ios::binary).is_open()) {
    Fail("cannot read '" + file + "'");
    return kExitDatabase;
  }
  return kExitOk;
}

// The property or register file `path` with its includes. What a file
// outside the database's folder holds is not shown unless the user asks for
// it: the database may come from anyone, and its include lists may name any
// file this user can read. False (message printed) when one is left out.
bool OpenSources(const GlobalOptions& options, const Services& services, const std::string& path,
                 const std::string& given, std::unique_ptr<PropertySources>* sources) {
  DatabaseFolder trusted(MainFile(options));
  if (!given.empty()) trusted.Admit(given);
  *sources = std::make_unique<PropertySources>(services.library, path,
                                               options.allow_outside_includes ? nullptr : &trusted);
  if ((*sources)->outside().empty()) return true;
  Fail((*sources)->outside().front());
  return false;
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

Json PartNoJson(I_PartNoInfoMgr* parts, const std::string& item) {
  std::string production = Text(parts->GetProductionName(item.c_str()));
  return Json{{"chip_item", item},
              {"maps_to", Text(parts->GetMapTo(item.c_str()))},
              {"production_name", production == item ? Json(nullptr) : Json(production)},
              {"base_name", Text(parts->GetBaseName(item.c_str()))}};
}

void PrintPartNo(const Json& entry) {
  const Json& production = entry["production_name"];
  char line[1024];
  std::snprintf(line, sizeof line, "%-16s maps to %-16s production name %-16s base %s\n",
                entry["chip_item"].get<std::string>().c_str(),
                entry["maps_to"].get<std::string>().c_str(),
                production.is_null() ? "-" : production.get<std::string>().c_str(),
                entry["base_name"].get<std::string>().c_str());
  std::cout << line;
}

std::vector<std::string> AllItems(I_PartNoInfoMgr* parts) {
  uint32_t count = 0;
  const char* const* all = parts->GetAllItems(&count);
  std::vector<std::string> items;
  for (uint32_t i = 0; all != nullptr && i < count; ++i) items.push_back(Text(all[i]));
  return items;
}

// `path` as the user should see it: given with --file or --db, or found by
// the tool.
std::string Shown(const std::string& path, bool given) { return DisplayPath(path, given); }

}  // namespace

int RunPartNo(const GlobalOptions& options, const std::string& item, const std::string& production,
              const std::string& partno_file) {
  Services services;
  if (int status = OpenServices(options, &services)) return status;
  const TextDecoder& decoder = *services.decoder;
  std::unique_ptr<PartNumberFile> table;
  I_PartNoInfoMgr* parts = nullptr;
  std::string path, shown;
  if (partno_file.empty()) {
    path = DefaultPartNoFile(options);
    shown = Shown(path, !options.library.empty());
    parts = services.library.GetPartNoInfoMgr();
    if (parts == nullptr) {
      Fail("the library gave no part-number manager");
      return kExitDatabase;
    }
  } else {
    path = partno_file;
    shown = Shown(path, true);
    if (int status = CheckReadable(path)) return status;
    I_CUIniFile* ini = services.library.GetIniFile(path);
    if (ini == nullptr) {
      Fail("cannot load the part-number file '" + path + "'");
      return kExitDatabase;
    }
    table = std::make_unique<PartNumberFile>(path);
    parts = table->manager();
  }
  std::vector<std::string> all = AllItems(parts);
  if (all.empty()) {
    Fail("no part numbers: '" + shown + "' is missing or lists no chip item" +
         (partno_file.empty() ? " (the library reads ChipSelectInfo.cfg in its own folder)" : ""));
    return kExitDatabase;
  }
  Json result{{"part_number_file", decoder.ToUtf8(shown)}};
  if (!production.empty()) {
    const char* found = parts->GetItemByProductionName(production.c_str());
    if (found == nullptr || production == found) {
      Fail("no chip item has the production name '" + production + "'");
      return kExitNotFound;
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
      Fail("'" + item + "' is not in '" + shown + "'" + DidYouMean(item, all));
      return kExitNotFound;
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
  if (options.json) {
    std::cout << result.dump(2) << '\n';
    return kExitOk;
  }
  std::cout << "part numbers: " << result["part_number_file"].get<std::string>() << '\n';
  if (result.contains("production_name")) {
    std::cout << result["chip_item"].get<std::string>() << '\n';
    return kExitOk;
  }
  for (const Json& entry : result["chip_items"]) {
    PrintPartNo(entry);
    if (entry.contains("mapped_items") && !entry["mapped_items"].empty()) {
      std::cout << "mapped to " << entry["chip_item"].get<std::string>() << ':';
      for (const Json& name : entry["mapped_items"]) std::cout << ' ' << name.get<std::string>();
      std::cout << '\n';
    }
  }
  return kExitOk;
}

int RunSfr(const GlobalOptions& options, const std::string& item_arg, const std::string& reg_arg,
           const std::string& file) {
  std::string path = file.empty() ? BesideMainFile(options, "ChipSFR.cfg") : file;
  if (int status = CheckReadable(path)) return status;
  Services services;
  if (int status = OpenServices(options, &services)) return status;
  std::unique_ptr<PropertySources> opened;
  if (!OpenSources(options, services, path, file, &opened)) return kExitDatabase;
  const PropertySources& sources = *opened;
  std::string item = item_arg;
  if (options.ignore_case) {
    std::string resolved = Resolve(item_arg, sources.Sections(), true);
    if (!resolved.empty()) item = resolved;
  }
  I_SFRInfo* table = services.library.GetSFRInfo(path, item);
  // The table has no walk of its own: the names come from the numbered keys
  // of the item's register property, the addresses from the table.
  I_ItemProperty* property = services.library.GetItemProperty(path, item);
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
    Fail("no registers for '" + item_arg + "' in '" + path + "'" +
         (listed ? "" : DidYouMean(item_arg, sections)));
    return kExitNotFound;
  }
  const TextDecoder& decoder = *services.decoder;
  Json registers = Json::array();
  if (!reg_arg.empty()) {
    std::string reg = reg_arg;
    if (options.ignore_case) {
      std::string resolved = Resolve(reg_arg, names, true);
      if (!resolved.empty()) reg = resolved;
    }
    uint32_t address = 0;
    if (table->GetRegisterAddress(reg.c_str(), &address) == 0) {
      Fail("chip item '" + item_arg + "' has no register '" + reg_arg + "'" +
           DidYouMean(reg_arg, names));
      return kExitNotFound;
    }
    registers.push_back(Json{{"name", reg}, {"address", address}});
  } else {
    for (const std::string& name : names) {
      registers.push_back(Json{{"name", name}, {"address", table->GetAddress(name.c_str())}});
    }
  }
  registers = Decoded(registers, decoder);
  if (options.json) {
    std::cout << Json{{"chip_item", decoder.ToUtf8(item)},
                      {"file", decoder.ToUtf8(Shown(path, !file.empty() || !options.db.empty()))},
                      {"registers", registers}}
                     .dump(2)
              << '\n';
    return kExitOk;
  }
  for (const Json& entry : registers) {
    std::string name = entry["name"].get<std::string>();
    std::string address = Hex(entry["address"].get<uint32_t>());
    if (!reg_arg.empty()) {
      std::cout << name << ' ' << address << '\n';
      continue;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-16s %s\n", name.c_str(), address.c_str());
    std::cout << line;
  }
  return kExitOk;
}

int RunProp(const GlobalOptions& options, const std::string& item_arg,
            const std::vector<std::string>& keys, const std::string& file) {
  std::string path = file.empty() ? BesideMainFile(options, "ChipProperty.cfg") : file;
  if (int status = CheckReadable(path)) return status;
  Services services;
  if (int status = OpenServices(options, &services)) return status;
  std::unique_ptr<PropertySources> opened;
  if (!OpenSources(options, services, path, file, &opened)) return kExitDatabase;
  const PropertySources& sources = *opened;
  std::string item = item_arg;
  if (options.ignore_case) {
    std::string resolved = Resolve(item_arg, sources.Sections(), true);
    if (!resolved.empty()) item = resolved;
  }
  I_ItemProperty* property = services.library.GetItemProperty(path, item);
  if (property == nullptr || property->Exists() == 0) {
    Fail("no properties for '" + item_arg + "' in '" + path + "'" +
         DidYouMean(item_arg, sources.Sections()));
    return kExitNotFound;
  }
  const TextDecoder& decoder = *services.decoder;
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
  if (options.json) {
    std::cout << Json{{"chip_item", decoder.ToUtf8(item)},
                      {"file", decoder.ToUtf8(Shown(path, !file.empty() || !options.db.empty()))},
                      {"properties", properties}}
                     .dump(2)
              << '\n';
    return status;
  }
  for (const Json& entry : properties) {
    std::cout << entry["key"].get<std::string>() << '=' << entry["value"].get<std::string>();
    if (listing && !entry["from"].is_null()) {
      std::cout << "  (from " << entry["from"].get<std::string>() << ')';
    }
    std::cout << '\n';
  }
  return status;
}

}  // namespace chipdb
