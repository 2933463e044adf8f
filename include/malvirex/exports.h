// The library's two exported entry points.
//
// CreateServiceInstance: id 1 stores a new, unloaded I_ChipInfoMgr* that the
// caller owns (reference count 1, given back with Release) and returns 1; any
// other id returns 0 and leaves *out untouched.
//
// GetServiceInstance: ids 8 to 12 always store a pointer (null when the
// service cannot produce its object) and return 1; the objects belong to the
// library until it is unloaded. Other ids return 0 and leave *out untouched.
// A null a1 or a2 counts as the empty text.
#ifndef MALVIREX_EXPORTS_H_
#define MALVIREX_EXPORTS_H_

#include <cstdint>

#include "malvirex/abi.h"

extern "C" {

MALVIREX_EXPORT int32_t MALVIREX_CALL CreateServiceInstance(int32_t id, void** out);
MALVIREX_EXPORT int32_t MALVIREX_CALL GetServiceInstance(int32_t id, const char* a1, const char* a2,
                                                         void** out);

// Function pointer types for hosts that resolve the exports at run time.
typedef int32_t(MALVIREX_CALL* CreateServiceInstanceFn)(int32_t id, void** out);
typedef int32_t(MALVIREX_CALL* GetServiceInstanceFn)(int32_t id, const char* a1, const char* a2,
                                                     void** out);
}

#endif  // MALVIREX_EXPORTS_H_
