// C_ChipInfoMgr: the top-level object of one chip database, behind
// I_ChipInfoMgr.
//
// Reference counting: created with a count of 0. CreateServiceInstance adds
// the caller's reference; the registry of service 8 adds none and owns its
// managers outright, destroying them at unload whatever their count. The
// Release that brings the count to exactly 0 destroys the manager; a Release
// on a count of 0 destroys nothing.
//
// Ownership: the manager owns its parsed main file and its per-database
// managers; it shares the process-wide chip item list and synthesis library
// managers with every other manager of the process. Not thread-safe.
#ifndef MALVIREX_SERVICE_CHIP_INFO_MGR_H_
#define MALVIREX_SERVICE_CHIP_INFO_MGR_H_

#include <cstdint>
#include <functional>

#include "chipdb/chip_series_info.h"
#include "chipdb/interchange_group.h"
#include "chipdb/module_info.h"
#include "config/ini_file.h"
#include "malvirex/chip_info_mgr.h"

namespace malvirex {

class C_ChipInfoMgr : public I_ChipInfoMgr {
 public:
  // Called with the manager just before the Release that brings the count to
  // 0 destroys it. This library never sets one.
  using ReleaseHook = std::function<void(C_ChipInfoMgr*)>;

  C_ChipInfoMgr();
  C_ChipInfoMgr(const C_ChipInfoMgr&) = delete;
  C_ChipInfoMgr& operator=(const C_ChipInfoMgr&) = delete;

  // I_ChipInfoMgr, in slot order; contracts in malvirex/chip_info_mgr.h.
  void AddRef() override;
  void Release() override;
  int32_t Load(const char* path) override;
  I_ChipItemInfoObserver* GetChipItemInfo(const char* chip_item) override;
  int32_t GetModuleChipItems(const char* module, I_CUStringList* out, uint32_t project_type_first,
                             uint32_t project_type_second) override;
  const char* GetModuleCaption(const char* module) override;
  int32_t GetInterchangeGroup(const char* chip_item, I_CUStringList* out,
                              uint32_t project_type_first, uint32_t project_type_second) override;
  int32_t GetPartNoGroup(const char* chip_item, I_CUStringList* out, uint32_t project_type_first,
                         uint32_t project_type_second) override;
  I_SynthLibInfo* GetSynthLibInfo(const char* name) override;

  // The destroy slot, behind the interface's operations.
  virtual ~C_ChipInfoMgr();

  uint32_t GetRefCount() const { return ref_count_; }
  bool IsLoaded() const { return loaded_ != 0; }
  // The parsed main chip information file; empty until Load parsed it.
  C_CUIniFile& GetMainFile() { return main_file_; }
  void SetReleaseHook(ReleaseHook hook) { release_hook_ = std::move(hook); }

  // The chip item lookup behind GetChipItemInfo: the part name cut at its
  // first "-", case-sensitive, reading its series on first use. 0 (nothing
  // stored) when the manager is not loaded or no series lists the name; the
  // series and item belong to the manager.
  int32_t FindChipItem(const char* part_name, C_ChipSeriesInfo** series, C_ChipItemInfo** item);
  C_ChipSeriesInfoMgr& GetSeriesMgr() { return series_mgr_; }

 private:
  // The steps of Load after the main file is parsed, in the order Load runs
  // them. Each returns 1 on success and 0 on failure; the result of
  // LoadPartNoGroups is ignored.
  int32_t LoadChipItemLists();
  int32_t LoadSeries();
  int32_t LoadModules();
  int32_t LoadInterchangeGroups();
  int32_t LoadPartNoGroups();

  // Declared first so that it goes last.
  ReleaseHook release_hook_;
  uint32_t ref_count_ = 0;
  int32_t loaded_ = 0;
  C_CUIniFile main_file_;
  C_ChipSeriesInfoMgr series_mgr_;
  C_ModuleInfoMgr module_mgr_;
  C_InterchangeGroupMgr interchange_group_mgr_;
  C_InterchangeGroupMgr part_no_group_mgr_;
};

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_CHIP_INFO_MGR_H_
