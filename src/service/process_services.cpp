#include "service/process_services.h"

#include "chipdb/sfr_info.h"
#include "property/chip_property_store.h"
#include "service/part_no_holder.h"
#include "service/sfr_cache.h"

namespace malvirex {

// The objects these services hand out belong to the process-wide property
// store, part-number holder and SFR cache; only service 12 can come back
// empty-handed, and its null is how it reports a file that does not load.

I_ItemProperty* ItemPropertyService(const char* property_file, const char* chip_item) {
  return ProcessChipPropertyStore().GetItemProperty(property_file, chip_item);
}

I_PartNoInfoMgr* PartNoInfoMgrService() { return ProcessPartNoInfoMgrHolder().Get(); }

// Keyed by the chip item name alone: a later request with another register
// file gets the table built from the first one.
I_SFRInfo* SfrInfoService(const char* register_file, const char* chip_item) {
  SfrCache& cache = ProcessSfrCache();
  I_SFRInfo* info = cache.Find(chip_item);
  if (info == nullptr) {
    info = new C_SFRInfo(ItemPropertyService(register_file, chip_item));
    cache.Insert(chip_item, info);
  }
  return info;
}

// The store's failure text is not for the host: a null result says enough.
I_CUIniFile* IniFileService(const char* path) {
  return ProcessChipPropertyStore().LoadIniFile(path);
}

void DetachProcessServices() { ProcessSfrCache().DestroyObjects(); }

}  // namespace malvirex
