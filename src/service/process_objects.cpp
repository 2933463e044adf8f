#include "service/process_objects.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/synth_lib_info.h"
#include "platform/msg_handler.h"
#include "property/chip_property_store.h"
#include "service/chip_info_mgr_registry.h"
#include "service/chip_prop_loader.h"
#include "service/part_no_holder.h"
#include "service/sfr_cache.h"

namespace malvirex {

// The companion library holder of position 7 joins this sequence where its
// accessor comes into being.
void ConstructProcessObjects() {
  ProcessChipInfoMgrRegistry();
  ProcessChipPropertyStore();
  ProcessSfrCache();
  ProcessChipItemListInfoMgr();
  ProcessSynthLibInfoMgr();
  ProcessPartNoInfoMgrHolder();
  ProcessMsgHandler();
  ProcessChipPropLoaderHolder();
}

}  // namespace malvirex
