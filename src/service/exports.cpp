// The library's two exported entry points.
#include "malvirex/exports.h"

#include "malvirex/chip_info_mgr.h"
#include "malvirex/constants.h"
#include "os/text.h"
#include "service/chip_info_mgr.h"
#include "service/chip_info_mgr_registry.h"
#include "service/process_services.h"

using malvirex::C_ChipInfoMgr;

namespace {

// Used on both texts of GetServiceInstance, so a host may pass null for one that the chosen
// service does not need.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Each result becomes void* from the interface pointer type its service hands out, so the host
// must cast back to that same interface. The explicit cast in the first case picks the
// I_ChipInfoMgr base for that reason. The second text matters only to the item property and SFR
// services.
void* ServiceObject(int32_t id, const char* a1, const char* a2) {
  switch (id) {
    case kServiceChipInfoMgrOfFile:
      return static_cast<I_ChipInfoMgr*>(malvirex::ProcessChipInfoMgrRegistry().GetChipInfoMgr(a1));
    case kServiceItemProperty:
      return malvirex::ItemPropertyService(a1, a2);
    case kServicePartNoInfoMgr:
      return malvirex::PartNoInfoMgrService();
    case kServiceSFRInfo:
      return malvirex::SfrInfoService(a1, a2);
    case kServiceIniFile:
      return malvirex::IniFileService(a1);
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// A null output location has nowhere to take the object: the call fails
// rather than create something nobody could reach.

MALVIREX_EXPORT int32_t MALVIREX_CALL CreateServiceInstance(int32_t id, void** out) {
  // A refused call leaves the output location unwritten.
  if (id != kServiceChipInfoMgr || out == nullptr) return 0;
  C_ChipInfoMgr* manager = new C_ChipInfoMgr();
  // The reference is taken before the pointer is handed out, so the host receives an object
  // already counted for it.
  manager->AddRef();
  *out = static_cast<I_ChipInfoMgr*>(manager);
  return 1;
}

MALVIREX_EXPORT int32_t MALVIREX_CALL GetServiceInstance(int32_t id, const char* a1, const char* a2,
                                                         void** out) {
  // One range test is enough because the ids from the first to the last constant each have a case
  // in ServiceObject.
  if (id < kServiceChipInfoMgrOfFile || id > kServiceIniFile || out == nullptr) return 0;
  *out = ServiceObject(id, TextOrEmpty(a1), TextOrEmpty(a2));
  // This reports a known id, not a found object: an INI file that does not load gives 1 with null
  // stored, so the host has to test the pointer too.
  return 1;
}

}  // extern "C"
