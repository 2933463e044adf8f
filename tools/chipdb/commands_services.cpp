// Part numbers, register tables and chip properties, through the library's
// services 10, 11 and 9.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "chip_report.h"
#include "commands.h"
#include "host_library.h"

namespace chipdb {
namespace {

void Fail(const std::string& message) { std::cerr << "chipdb: " << message << '\n'; }

int OpenLibrary(const GlobalOptions& options, HostLibrary* library) {
  std::string error;
  if (!library->Open(options.library.empty() ? FindLibrary() : options.library, &error)) {
    Fail(error);
    return kExitDatabase;
  }
  return kExitOk;
}

// A property or register file must be there before the library is asked:
// the library answers a missing file with an empty object, which would read
// as "nothing known" rather than as the mistake it is.
int CheckReadable(const std::string& file) {
  // With the error code the test returns false on a bad path instead of throwing. Both tests are
  // needed: the first turns away folders, the second files that exist but cannot be opened.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) ||
      !std::ifstream(file, std::ios::binary).is_open()) {
    Fail("cannot read '" + file + "'");
    return kExitDatabase;
  }
  return kExitOk;
}

// Turns a null answer into an empty string, since a std::string must not be built from a null
// pointer.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

void PrintPartNo(I_PartNoInfoMgr* parts, const std::string& item) {
  std::string target = Text(parts->GetMapTo(item.c_str()));
  std::string production = Text(parts->GetProductionName(item.c_str()));
  char line[512];
  std::snprintf(line, sizeof line, "%-16s maps to %-16s production name %-16s base %s\n",
                item.c_str(), target.c_str(), production == item ? "-" : production.c_str(),
                Text(parts->GetBaseName(item.c_str())).c_str());
  std::cout << line;
}

}  // namespace

int RunPartNo(const GlobalOptions& options, const std::string& item,
              const std::string& production) {
  HostLibrary library;
  if (int status = OpenLibrary(options, &library)) return status;
  I_PartNoInfoMgr* parts = library.GetPartNoInfoMgr();
  if (parts == nullptr) {
    Fail("the library gave no part-number manager");
    return kExitDatabase;
  }
  uint32_t count = 0;
  const char* const* all = parts->GetAllItems(&count);
  if (all == nullptr || count == 0) {
    Fail("no part numbers: ChipSelectInfo.cfg is missing or empty beside the library");
    return kExitDatabase;
  }
  if (!production.empty()) {
    const char* found = parts->GetItemByProductionName(production.c_str());
    if (found == nullptr || production == found) {
      Fail("no chip item has the production name '" + production + "'");
      return kExitNotFound;
    }
    std::cout << found << '\n';
    return kExitOk;
  }
  if (item.empty()) {
    for (uint32_t i = 0; i < count; ++i) PrintPartNo(parts, Text(all[i]));
    return kExitOk;
  }
  bool known = false;
  for (uint32_t i = 0; i < count; ++i) known = known || item == Text(all[i]);
  uint32_t mapped_count = 0;
  const char* const* mapped = parts->GetMappedItems(item.c_str(), &mapped_count);
  if (!known && mapped == nullptr) {
    Fail("'" + item + "' is not in ChipSelectInfo.cfg");
    return kExitNotFound;
  }
  PrintPartNo(parts, item);
  if (mapped != nullptr) {
    std::cout << "mapped to " << item << ':';
    for (uint32_t i = 0; i < mapped_count; ++i) std::cout << ' ' << Text(mapped[i]);
    std::cout << '\n';
  }
  return kExitOk;
}

int RunSfr(const GlobalOptions& options, const std::string& item, const std::string& reg,
           const std::string& file) {
  std::string path = file.empty() ? BesideMainFile(options, "ChipSFR.cfg") : file;
  if (int status = CheckReadable(path)) return status;
  HostLibrary library;
  if (int status = OpenLibrary(options, &library)) return status;
  I_SFRInfo* table = library.GetSFRInfo(path, item);
  if (table == nullptr) {
    Fail("no register table for '" + item + "' in '" + path + "'");
    return kExitNotFound;
  }
  if (!reg.empty()) {
    uint32_t address = 0;
    if (table->GetRegisterAddress(reg.c_str(), &address) == 0) {
      Fail("chip item '" + item + "' has no register '" + reg + "'");
      return kExitNotFound;
    }
    std::cout << reg << ' ' << Hex(address) << '\n';
    return kExitOk;
  }
  // The table has no walk of its own: the names come from the numbered keys
  // of the item's register property, the addresses from the table.
  I_ItemProperty* property = library.GetItemProperty(path, item);
  int printed = 0;
  std::vector<std::string> seen;
  for (int n = 1; property != nullptr; ++n) {
    std::string key = "SFR" + std::to_string(n);
    int32_t count = 0;
    const char* const* fields = property->GetListValue(key.c_str(), &count);
    if (fields == nullptr || count == 0) break;
    std::string name = Text(fields[0]);
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    char line[256];
    std::snprintf(line, sizeof line, "%-16s %s\n", name.c_str(),
                  Hex(table->GetAddress(name.c_str())).c_str());
    std::cout << line;
    ++printed;
  }
  if (printed == 0) {
    Fail("no registers for '" + item + "' in '" + path + "'");
    return kExitNotFound;
  }
  return kExitOk;
}

int RunProp(const GlobalOptions& options, const std::string& item,
            const std::vector<std::string>& keys, const std::string& file) {
  std::string path = file.empty() ? BesideMainFile(options, "ChipProperty.cfg") : file;
  if (int status = CheckReadable(path)) return status;
  HostLibrary library;
  if (int status = OpenLibrary(options, &library)) return status;
  I_ItemProperty* property = library.GetItemProperty(path, item);
  if (property == nullptr || property->Exists() == 0) {
    Fail("no properties for '" + item + "' in '" + path + "'");
    return kExitNotFound;
  }
  int status = kExitOk;
  for (const std::string& key : keys) {
    const char* value = property->GetValue(key.c_str());
    if (value == nullptr) {
      Fail("'" + item + "' has no property '" + key + "'");
      status = kExitNotFound;
      continue;
    }
    std::cout << key << '=' << value << '\n';
  }
  return status;
}

}  // namespace chipdb
