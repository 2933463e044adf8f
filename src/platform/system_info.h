// The operating-system version as a text.
#ifndef MALVIREX_PLATFORM_SYSTEM_INFO_H_
#define MALVIREX_PLATFORM_SYSTEM_INFO_H_

#include <cstdint>

namespace malvirex {

// Fills the platform identifier (kPlatformWin32s, kPlatformWindows9x,
// kPlatformWindowsNt of platform/os.h) and, where the pointers are given, the
// major and minor version; copies the version text into `buffer`, cut to
// `size` - 1 characters and terminated, when `buffer` is given and `size` > 0.
// Returns 1, or 0 with nothing written when the version cannot be read.
int32_t GetOSVersionText(uint32_t* platform_id, char* buffer, uint32_t size, uint32_t* major,
                         uint32_t* minor);

}  // namespace malvirex

#endif  // MALVIREX_PLATFORM_SYSTEM_INFO_H_
