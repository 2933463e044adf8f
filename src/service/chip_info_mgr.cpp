#include "service/chip_info_mgr.h"

#include <utility>

C_ChipInfoMgr::C_ChipInfoMgr() = default;

C_ChipInfoMgr::~C_ChipInfoMgr() = default;

void C_ChipInfoMgr::AddRef() { ++ref_count_; }

void C_ChipInfoMgr::Release() {
  // A count already at 0 belongs to a registry-owned manager (or a host that
  // released too often): wrapping to 0xFFFFFFFF is what the count does, and
  // destroying would pull the manager from under its owner.
  --ref_count_;
  if (ref_count_ != 0) return;
  if (release_hook_) release_hook_(this);
  delete this;
}

int32_t C_ChipInfoMgr::Load(const char* path) {
  if (loaded_ != 0) return 1;

  // A failed step leaves what the earlier ones loaded; the next Load starts
  // again from the parse.
  main_file_.SetFileName(path);
  if (!main_file_.Load()) return 0;
  if (LoadChipItemLists() == 0) return 0;
  if (LoadSeries() == 0) return 0;
  if (LoadModules() == 0) return 0;
  if (LoadInterchangeGroups() == 0) return 0;
  // Databases without part-number groups are complete all the same.
  LoadPartNoGroups();

  loaded_ = 1;
  return 1;
}

// The steps below belong to the chip database; until its loaders are wired in
// they have nothing to read and succeed.

int32_t C_ChipInfoMgr::LoadChipItemLists() { return 1; }

int32_t C_ChipInfoMgr::LoadSeries() { return 1; }

int32_t C_ChipInfoMgr::LoadModules() { return 1; }

// The groups named by "Interchang_Chip_Info".
int32_t C_ChipInfoMgr::LoadInterchangeGroups() { return 1; }

// The groups named by "PartNo_Group_Info".
int32_t C_ChipInfoMgr::LoadPartNoGroups() { return 1; }

// Queries find nothing until the object model they search is loaded.

I_ChipItemInfoObserver* C_ChipInfoMgr::GetChipItemInfo(const char*) { return nullptr; }

int32_t C_ChipInfoMgr::GetModuleChipItems(const char*, I_CUStringList*, uint32_t, uint32_t) {
  return 0;
}

const char* C_ChipInfoMgr::GetModuleCaption(const char*) { return nullptr; }

int32_t C_ChipInfoMgr::GetInterchangeGroup(const char*, I_CUStringList*, uint32_t, uint32_t) {
  return 0;
}

int32_t C_ChipInfoMgr::GetPartNoGroup(const char*, I_CUStringList*, uint32_t, uint32_t) {
  return 0;
}

I_SynthLibInfo* C_ChipInfoMgr::GetSynthLibInfo(const char*) { return nullptr; }
