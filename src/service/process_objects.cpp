#include "service/process_objects.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/synth_lib_info.h"
#include "platform/msg_handler.h"
#include "property/chip_property_store.h"
#include "service/chip_info_mgr_registry.h"
#include "service/chip_prop_loader.h"
#include "service/sfr_cache.h"

namespace malvirex {

// Position 6 (the part-number holder) and the companion library holder of
// position 7 join this sequence where their accessors come into being.
void ConstructProcessObjects() {
  ProcessChipInfoMgrRegistry();
  ProcessChipPropertyStore();
  ProcessSfrCache();
  ProcessChipItemListInfoMgr();
  ProcessSynthLibInfoMgr();
  ProcessMsgHandler();
  ProcessChipPropLoaderHolder();
}

}  // namespace malvirex
