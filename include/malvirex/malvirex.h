// Everything a host needs: the two exports, the interfaces they hand out and
// the host objects the library calls back.
#ifndef MALVIREX_MALVIREX_H_
#define MALVIREX_MALVIREX_H_

#include "malvirex/abi.h"
#include "malvirex/chip_info_mgr.h"
#include "malvirex/chip_item_debugger_info.h"
#include "malvirex/chip_item_ice_info.h"
#include "malvirex/chip_item_info_observer.h"
#include "malvirex/chip_item_pin_info.h"
#include "malvirex/chip_item_program_info.h"
#include "malvirex/constants.h"
#include "malvirex/cu_list.h"
#include "malvirex/element_list.h"
#include "malvirex/exports.h"
#include "malvirex/host_objects.h"
#include "malvirex/ini_file.h"
#include "malvirex/item_property.h"
#include "malvirex/optional_function_info.h"
#include "malvirex/part_no_info_mgr.h"
#include "malvirex/sfr_info.h"
#include "malvirex/synth_lib_info.h"

#endif  // MALVIREX_MALVIREX_H_
