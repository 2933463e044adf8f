// The chip information manager: the top-level object of one chip database.
//
// A manager from CreateServiceInstance (id 1) starts with one reference that
// the caller owns and gives back with Release; the last Release destroys it.
// A manager from GetServiceInstance (id 8) belongs to the library until it is
// unloaded: the host must neither AddRef nor Release it, since a balanced pair
// would destroy it while the library still holds it.
//
// Everything a query returns belongs to the manager (or to the process-wide
// managers it shares) and stays valid while the manager lives, except the
// observer of GetChipItemInfo, which the caller gives up with its own Release.
#ifndef MALVIREX_CHIP_INFO_MGR_H_
#define MALVIREX_CHIP_INFO_MGR_H_

#include <cstdint>

class I_ChipItemInfoObserver;
class I_CUStringList;
class I_SynthLibInfo;

class I_ChipInfoMgr {
 public:
  virtual void AddRef() = 0;
  // Subtracts one reference (modulo 2^32); destroys the manager when the count
  // becomes exactly 0. A Release on a count of 0 destroys nothing.
  virtual void Release() = 0;
  // Loads the database once from the main chip information file; 1 on success
  // or when already loaded (whatever the path), 0 on failure, after which a
  // later Load tries again.
  virtual int32_t Load(const char* path) = 0;
  // The name is cut at its first "-"; null when no chip item has that name.
  // The caller owns the observer and ends it with its Release.
  virtual I_ChipItemInfoObserver* GetChipItemInfo(const char* chip_item) = 0;
  // Appends to *out the chip items of the module's lists that support the
  // project type; 0 (out untouched) when there is no such module.
  virtual int32_t GetModuleChipItems(const char* module, I_CUStringList* out,
                                     uint32_t project_type_first, uint32_t project_type_second) = 0;
  // The module's caption, owned by the module; null when there is none.
  virtual const char* GetModuleCaption(const char* module) = 0;
  // Append the chip items of the first matching group to *out; 0 (out
  // untouched) when no group matches.
  virtual int32_t GetInterchangeGroup(const char* chip_item, I_CUStringList* out,
                                      uint32_t project_type_first,
                                      uint32_t project_type_second) = 0;
  virtual int32_t GetPartNoGroup(const char* chip_item, I_CUStringList* out,
                                 uint32_t project_type_first, uint32_t project_type_second) = 0;
  // The library belongs to the process-wide synthesis library manager; null
  // when it cannot be loaded.
  virtual I_SynthLibInfo* GetSynthLibInfo(const char* name) = 0;
};

#endif  // MALVIREX_CHIP_INFO_MGR_H_
