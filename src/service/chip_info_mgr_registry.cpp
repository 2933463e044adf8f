#include "service/chip_info_mgr_registry.h"

#include <utility>

#include "os/path_logic.h"
#include "os/text.h"

namespace malvirex {

namespace {

std::unique_ptr<C_ChipInfoMgr> MakeChipInfoMgr() { return std::make_unique<C_ChipInfoMgr>(); }

}  // namespace

C_ChipInfoMgrRegistry::C_ChipInfoMgrRegistry() : C_ChipInfoMgrRegistry(MakeChipInfoMgr) {}

C_ChipInfoMgrRegistry::C_ChipInfoMgrRegistry(Factory factory) : factory_(std::move(factory)) {}

C_ChipInfoMgrRegistry::~C_ChipInfoMgrRegistry() = default;

bool C_ChipInfoMgrRegistry::MakeKey(const char* path, std::string* key) {
  if (!malvirex::PathIdentity(malvirex::TextView(path), key)) {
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

C_ChipInfoMgrRegistry& ProcessChipInfoMgrRegistry() {
  static C_ChipInfoMgrRegistry registry;
  return registry;
}

}  // namespace malvirex
