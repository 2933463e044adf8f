#include "service/process_services.h"

#include "service/sfr_cache.h"

namespace malvirex {

// The property store, the part-number manager and the register table objects
// that these services hand out live in the layers below; until those are
// wired in, the services have nothing to hand out and store null, which is
// how a service reports that it cannot produce its object.

I_ItemProperty* ItemPropertyService(const char*, const char*) { return nullptr; }

I_PartNoInfoMgr* PartNoInfoMgrService() { return nullptr; }

I_SFRInfo* SfrInfoService(const char*, const char* chip_item) {
  return ProcessSfrCache().Find(chip_item);
}

I_CUIniFile* IniFileService(const char*) { return nullptr; }

void DetachProcessServices() { ProcessSfrCache().DestroyObjects(); }

}  // namespace malvirex
