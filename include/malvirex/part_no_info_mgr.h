// The process-wide part-number manager (GetServiceInstance id 10).
//
// It belongs to the library until it is unloaded; the host never releases it.
// Returned strings and arrays belong to the manager and stay valid while it
// lives. A null name counts as the empty name; an operation that would return
// its argument then returns null.
#ifndef MALVIREX_PART_NO_INFO_MGR_H_
#define MALVIREX_PART_NO_INFO_MGR_H_

#include <cstdint>

class I_PartNoInfoMgr {
 public:
  // The chip items mapped to the target, in file order; null and *count 0
  // when the name is no target.
  virtual const char* const* GetMappedItems(const char* target, uint32_t* count) = 0;
  // The item's target; the argument itself when the item maps to nothing.
  virtual const char* GetMapTo(const char* chip_item) = 0;
  // Every chip item met while loading; null (with *count 0) when empty.
  virtual const char* const* GetAllItems(uint32_t* count) = 0;
  // The argument itself when the item has no production name.
  virtual const char* GetProductionName(const char* chip_item) = 0;
  // Compares ignoring letter case; the argument itself when nothing matches.
  virtual const char* GetItemByProductionName(const char* production_name) = 0;
  // The target's name before its first "_".
  virtual const char* GetBaseName(const char* chip_item) = 0;
};

#endif  // MALVIREX_PART_NO_INFO_MGR_H_
