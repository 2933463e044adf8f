// Services 9 to 12 of GetServiceInstance and the detach step of the
// process-wide services.
//
// Each service returns the object that GetServiceInstance stores for the host
// (null when the service cannot produce one); the objects belong to the
// library until it is unloaded. Arguments are never null here: the entry
// point turns a null text into the empty text.
#ifndef MALVIREX_SERVICE_PROCESS_SERVICES_H_
#define MALVIREX_SERVICE_PROCESS_SERVICES_H_

#include "malvirex/ini_file.h"
#include "malvirex/item_property.h"
#include "malvirex/part_no_info_mgr.h"
#include "malvirex/sfr_info.h"

namespace malvirex {

// Service 9: the item property of a chip item in a chip property file.
I_ItemProperty* ItemPropertyService(const char* property_file, const char* chip_item);
// Service 10: the process-wide part-number manager, created and loaded on
// first request.
I_PartNoInfoMgr* PartNoInfoMgrService();
// Service 11: the register table cached for the chip item name.
I_SFRInfo* SfrInfoService(const char* register_file, const char* chip_item);
// Service 12: the parsed INI-style file cached for the path.
I_CUIniFile* IniFileService(const char* path);

// Run by the entry routine on process detach, before the process-wide objects
// are destroyed: destroys the cached register tables.
void DetachProcessServices();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_PROCESS_SERVICES_H_
