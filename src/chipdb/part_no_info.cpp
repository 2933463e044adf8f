#include "chipdb/part_no_info.h"

#include <string>

#include "chipdb/key_schema.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "platform/file_path.h"

namespace malvirex {

namespace {

// A missing section or key reads as the empty value.
std::string ReadOptional(C_CUIniFile& file, const std::string& section, const char* key) {
  C_CUString value;
  if (file.ReadValue(section.c_str(), key, value, kCheckKindText, kReportModeSilent) != 1)
    return std::string();
  return value;
}

void ReadNumberedList(C_CUIniFile& file, const char* section, const char* prefix,
                      std::vector<std::string>* out) {
  C_CUStringList list;
  file.ReadList(section, prefix, list, kCheckKindText, kReportModeSilent);
  // LoadFile passes the same vector for every series; without the clear, the items of earlier
  // series would be added again.
  out->clear();
  for (int32_t i = 0; i < list.Count(); ++i) out->emplace_back(list.StringAt(i));
}

template <typename Map>
const typename Map::mapped_type* Lookup(const Map& map, const char* name) {
  auto found = map.find(std::string(malvirex::TextView(name)));
  return found != map.end() ? &found->second : nullptr;
}

}  // namespace

C_PartNoInfoMgr::~C_PartNoInfoMgr() = default;

const char* const* C_PartNoInfoMgr::GetMappedItems(const char* target, uint32_t* count) {
  const Group* group = Lookup(groups_, target);
  if (group == nullptr || group->pointers.empty()) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  if (count != nullptr) *count = static_cast<uint32_t>(group->pointers.size());
  return group->pointers.data();
}

// An item without a MapTo of its own was stored as its own target. For an unknown item the
// caller's own pointer comes back, so its lifetime is the caller's.
const char* C_PartNoInfoMgr::GetMapTo(const char* chip_item) {
  const std::string* target = Lookup(targets_, chip_item);
  return target != nullptr ? target->c_str() : chip_item;
}

const char* const* C_PartNoInfoMgr::GetAllItems(uint32_t* count) {
  if (count != nullptr) *count = static_cast<uint32_t>(all_items_.size());
  return all_items_.empty() ? nullptr : all_items_.data();
}

const char* C_PartNoInfoMgr::GetProductionName(const char* chip_item) {
  const std::string* name = Lookup(production_names_, chip_item);
  return name != nullptr ? name->c_str() : chip_item;
}

const char* C_PartNoInfoMgr::GetItemByProductionName(const char* production_name) {
  const std::string_view wanted = malvirex::TextView(production_name);
  // The map runs in item name order, not file order: when items B1 and A1 share a production name,
  // A1 is returned.
  for (const auto& [item, name] : production_names_) {
    if (malvirex::EqualsNoCase(name, wanted)) return item.c_str();
  }
  return production_name;
}

const char* C_PartNoInfoMgr::GetBaseName(const char* chip_item) {
  const std::string target(malvirex::TextView(GetMapTo(chip_item)));
  auto found = base_names_.find(target);
  if (found == base_names_.end()) {
    // The cache gives the returned text an owner that outlives the call. A target "AB12_X" gives
    // "AB12"; without an underscore, find yields npos and substr keeps the whole name.
    found = base_names_.emplace(target, target.substr(0, target.find('_'))).first;
  }
  return found->second.c_str();
}

int32_t C_PartNoInfoMgr::Load() {
  const C_CUString folder = GetModuleFolder(true);
  std::string path;
  // Without a usable folder there is no file to read: the manager stays empty.
  if (folder.empty() || !malvirex::CombinePath(folder.c_str(), kPartNoFileName, &path)) return 1;
  return LoadFile(path.c_str());
}

int32_t C_PartNoInfoMgr::LoadFile(const char* path) {
  C_CUIniFile file(path);
  if (file.Load()) LoadFrom(file);
  return 1;
}

void C_PartNoInfoMgr::LoadFrom(C_CUIniFile& file) {
  std::vector<std::string> series;
  ReadNumberedList(file, kSeriesIndexSection, KeyName(PartNoIndexKey::kChipSeries), &series);
  std::vector<std::string> items;
  for (const std::string& section : series) {
    ReadNumberedList(file, section.c_str(), KeyName(PartNoSeriesKey::kChipItem), &items);
    for (const std::string& item : items) AddItem(file, item);
  }
}

void C_PartNoInfoMgr::AddItem(C_CUIniFile& file, const std::string& item) {
  const std::string map_to = ReadOptional(file, item, KeyName(PartNoItemKey::kMapTo));
  // One step only: if A maps to B and B maps to C, the target of A is B.
  const std::string& target = map_to.empty() ? item : map_to;

  Group& group = groups_[target];
  // A deque does not move its elements when it grows at the end, so this pointer holds for both
  // pointer arrays. In a vector, short strings would move with their characters.
  const char* stored = group.names.emplace_back(item).c_str();
  group.pointers.push_back(stored);
  all_items_.push_back(stored);
  targets_[item] = target;

  std::string production_name = ReadOptional(file, item, KeyName(PartNoItemKey::kProductionName));
  if (production_name.empty() && !map_to.empty()) {
    // An item without a production name takes the one in its target's section. If that is empty
    // too, no entry is made and GetProductionName returns its argument.
    production_name = ReadOptional(file, map_to, KeyName(PartNoItemKey::kProductionName));
  }
  if (!production_name.empty()) production_names_[item] = std::move(production_name);
}

}  // namespace malvirex
