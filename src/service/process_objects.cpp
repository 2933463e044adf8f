#include "service/process_objects.h"

#include "service/chip_info_mgr_registry.h"
#include "service/sfr_cache.h"

namespace malvirex {

void ConstructProcessObjects() {
  ProcessChipInfoMgrRegistry();
  ProcessSfrCache();
}

}  // namespace malvirex
