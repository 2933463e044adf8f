#include "service/chip_info_mgr_registry.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace {

std::unique_ptr<C_ChipInfoMgr> MakeChipInfoMgr() { return std::make_unique<C_ChipInfoMgr>(); }

// Removes "." and ".." components of a "\"-separated path, as the platform's
// canonicalisation does: ".." drops the component before it and never climbs
// above the root (the drive, or a leading "\"); a trailing "\" is kept.
std::string RemoveDotComponents(std::string_view path) {
  std::string_view root;
  if (path.size() >= 2 && path[1] == ':') {
    root = path.substr(0, path.size() >= 3 && path[2] == '\\' ? 3 : 2);
  } else if (!path.empty() && path[0] == '\\') {
    root = path.substr(0, path.size() >= 2 && path[1] == '\\' ? 2 : 1);
  }
  std::string_view rest = path.substr(root.size());
  const bool trailing_separator = !rest.empty() && rest.back() == '\\';

  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (!part.empty()) parts.push_back(part);
  }

  std::string result(root);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) result += '\\';
    result += parts[i];
  }
  if (trailing_separator && !parts.empty()) result += '\\';
  return result;
}

}  // namespace

C_ChipInfoMgrRegistry::C_ChipInfoMgrRegistry() : C_ChipInfoMgrRegistry(MakeChipInfoMgr) {}

C_ChipInfoMgrRegistry::C_ChipInfoMgrRegistry(Factory factory) : factory_(std::move(factory)) {}

C_ChipInfoMgrRegistry::~C_ChipInfoMgrRegistry() = default;

bool C_ChipInfoMgrRegistry::MakeKey(const char* path, std::string* key) {
  std::string working(malvirex::TextView(path));
  std::replace(working.begin(), working.end(), '/', '\\');
  malvirex::AsciiUpperInPlace(working);
  *key = RemoveDotComponents(working);
  if (key->size() >= kPathBufferSize) {
    key->clear();
    return false;
  }
  return true;
}

C_ChipInfoMgr* C_ChipInfoMgrRegistry::GetChipInfoMgr(const char* path) {
  std::string key;
  // A path too long to canonicalise names no file the database could be read
  // from; registering it under a cut key could hand one database's manager
  // out for another path.
  if (!MakeKey(path, &key)) return nullptr;

  auto found = managers_.find(key);
  if (found != managers_.end()) return found->second.get();

  std::unique_ptr<C_ChipInfoMgr> manager = factory_();
  C_ChipInfoMgr* result = manager.get();
  // Registered whatever Load returned: later requests get the same manager,
  // and a caller can retry through its Load.
  result->Load(key.c_str());
  managers_.emplace(std::move(key), std::move(manager));
  return result;
}

namespace malvirex {

C_ChipInfoMgrRegistry& ProcessChipInfoMgrRegistry() {
  static C_ChipInfoMgrRegistry registry;
  return registry;
}

}  // namespace malvirex
