#include "service/process_objects.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/synth_lib_info.h"
#include "platform/library_loader.h"
#include "platform/msg_handler.h"
#include "property/chip_property_store.h"
#include "service/chip_info_mgr_registry.h"
#include "service/chip_prop_loader.h"
#include "service/part_no_holder.h"
#include "service/sfr_cache.h"

namespace malvirex {

// The order is the documented construction order; function-level statics are
// destroyed in reverse, so unloading tears them down last-built first.
void ConstructProcessObjects() {
  ProcessChipInfoMgrRegistry();
  ProcessChipPropertyStore();
  ProcessSfrCache();
  ProcessChipItemListInfoMgr();
  ProcessSynthLibInfoMgr();
  ProcessPartNoInfoMgrHolder();
  ProcessFileAttributesLib();
  ProcessMsgHandler();
  ProcessChipPropLoaderHolder();
}

}  // namespace malvirex
