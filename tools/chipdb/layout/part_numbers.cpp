#include "layout/part_numbers.h"

#include "base/names.h"
#include "host/host_lists.h"

namespace chipdb {
namespace {

std::string Value(I_CUIniFile* ini, const std::string& section, const char* key) {
  const char* value = ini->GetString(section.c_str(), key, 0, 0);
  return value != nullptr ? value : "";
}

}  // namespace

PartNumberTable::PartNumberTable(I_CUIniFile* ini) {
  if (ini == nullptr) return;
  for (const std::string& series :
       CopyStrings(ini->GetStringList("Chip_Info", "ChipSeries", 0, 0))) {
    for (const std::string& item :
         CopyStrings(ini->GetStringList(series.c_str(), "ChipItem", 0, 0))) {
      std::string map_to = Value(ini, item, "MapTo");
      std::string target = map_to.empty() ? item : map_to;
      const char* stored = names_.emplace_back(item).c_str();
      groups_[target].push_back(stored);
      all_.push_back(stored);
      targets_[item] = target;
      std::string production = Value(ini, item, "ProductionName");
      if (production.empty() && !map_to.empty()) production = Value(ini, target, "ProductionName");
      if (!production.empty()) productions_[item] = production;
    }
  }
}

const char* const* PartNumberTable::GetMappedItems(const char* target, uint32_t* count) {
  auto found = groups_.find(target != nullptr ? target : "");
  if (found == groups_.end()) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  if (count != nullptr) *count = static_cast<uint32_t>(found->second.size());
  return found->second.data();
}

const char* PartNumberTable::GetMapTo(const char* chip_item) {
  auto found = targets_.find(chip_item != nullptr ? chip_item : "");
  return found != targets_.end() ? found->second.c_str() : chip_item;
}

const char* const* PartNumberTable::GetAllItems(uint32_t* count) {
  if (count != nullptr) *count = static_cast<uint32_t>(all_.size());
  return all_.empty() ? nullptr : all_.data();
}

const char* PartNumberTable::GetProductionName(const char* chip_item) {
  auto found = productions_.find(chip_item != nullptr ? chip_item : "");
  return found != productions_.end() ? found->second.c_str() : chip_item;
}

const char* PartNumberTable::GetItemByProductionName(const char* production_name) {
  std::string wanted = production_name != nullptr ? production_name : "";
  for (const auto& [item, production] : productions_) {
    if (EqualsIgnoreCase(production, wanted)) return item.c_str();
  }
  return production_name;
}

const char* PartNumberTable::GetBaseName(const char* chip_item) {
  std::string target = GetMapTo(chip_item) != nullptr ? GetMapTo(chip_item) : "";
  auto cached = bases_.find(target);
  if (cached == bases_.end()) {
    cached = bases_.emplace(target, target.substr(0, target.find('_'))).first;
  }
  return cached->second.c_str();
}

}  // namespace chipdb
