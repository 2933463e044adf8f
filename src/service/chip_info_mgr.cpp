#include "service/chip_info_mgr.h"

#include <utility>

#include "chipdb/chip_item_list_info.h"
#include "chipdb/key_schema.h"
#include "chipdb/synth_lib_info.h"
#include "query/chip_item_info_observer.h"

namespace malvirex {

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

int32_t C_ChipInfoMgr::LoadChipItemLists() { return ProcessChipItemListInfoMgr().Load(main_file_); }

int32_t C_ChipInfoMgr::LoadSeries() { return series_mgr_.Load(main_file_); }

int32_t C_ChipInfoMgr::LoadModules() { return module_mgr_.Load(main_file_); }

int32_t C_ChipInfoMgr::LoadInterchangeGroups() {
  return interchange_group_mgr_.Load(main_file_, kInterchangeGroupSection);
}

int32_t C_ChipInfoMgr::LoadPartNoGroups() {
  return part_no_group_mgr_.Load(main_file_, kPartNoGroupSection);
}

// Queries find nothing until the object model they search is loaded.

I_ChipItemInfoObserver* C_ChipInfoMgr::GetChipItemInfo(const char* chip_item) {
  C_ChipSeriesInfo* series = nullptr;
  C_ChipItemInfo* item = nullptr;
  if (FindChipItem(chip_item, &series, &item) == 0) return nullptr;
  return new C_ChipItemInfoObserver(*series, *item);
}

int32_t C_ChipInfoMgr::FindChipItem(const char* part_name, C_ChipSeriesInfo** series,
                                    C_ChipItemInfo** item) {
  if (loaded_ == 0) return 0;
  return series_mgr_.FindChipItemOfPart(part_name, series, item);
}

// A manager that is not loaded, or a null output list, finds nothing.

int32_t C_ChipInfoMgr::GetModuleChipItems(const char* module, I_CUStringList* out,
                                          uint32_t project_type_first,
                                          uint32_t project_type_second) {
  if (loaded_ == 0 || out == nullptr) return 0;
  return module_mgr_.GetModuleChipItems(module, *out, project_type_first, project_type_second);
}

const char* C_ChipInfoMgr::GetModuleCaption(const char* module) {
  if (loaded_ == 0) return nullptr;
  return module_mgr_.GetModuleCaption(module);
}

int32_t C_ChipInfoMgr::GetInterchangeGroup(const char* chip_item, I_CUStringList* out,
                                           uint32_t project_type_first,
                                           uint32_t project_type_second) {
  if (loaded_ == 0 || out == nullptr) return 0;
  return interchange_group_mgr_.GetGroupChipItems(chip_item, *out, project_type_first,
                                                  project_type_second);
}

int32_t C_ChipInfoMgr::GetPartNoGroup(const char* chip_item, I_CUStringList* out,
                                      uint32_t project_type_first, uint32_t project_type_second) {
  if (loaded_ == 0 || out == nullptr) return 0;
  return part_no_group_mgr_.GetGroupChipItems(chip_item, *out, project_type_first,
                                              project_type_second);
}

// Not gated on the loaded flag: a library any manager already loaded is
// found, and otherwise this manager's main file is tried.
I_SynthLibInfo* C_ChipInfoMgr::GetSynthLibInfo(const char* name) {
  C_SynthLibInfoMgr& libraries = ProcessSynthLibInfoMgr();
  libraries.LoadByName(main_file_, name);
  return libraries.FindByName(name);
}

}  // namespace malvirex
