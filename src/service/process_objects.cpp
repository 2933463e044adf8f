#include "service/process_objects.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/synth_lib_info.h"
#include "platform/msg_handler.h"
#include "service/chip_info_mgr_registry.h"
#include "service/sfr_cache.h"

namespace malvirex {

// Positions 2 (the chip property store), 6 (the part-number holder), the
// companion library holder of position 7 and position 8 (the property loader
// client holder) join this sequence where their accessors come into being.
void ConstructProcessObjects() {
  ProcessChipInfoMgrRegistry();
  ProcessSfrCache();
  ProcessChipItemListInfoMgr();
  ProcessSynthLibInfoMgr();
  ProcessMsgHandler();
}

}  // namespace malvirex
