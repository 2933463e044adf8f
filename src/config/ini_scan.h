// Finding the structure of one line of an INI file in a single pass.
#ifndef MALVIREX_CONFIG_INI_SCAN_H_
#define MALVIREX_CONFIG_INI_SCAN_H_

#include <cstddef>

// Bytes that ScanLine may read past `limit`; the buffer must hold them
// (their content does not matter).
inline constexpr size_t kScanPadding = 16;

struct LineScan {
  size_t newline;  // offset of the first LF, or limit when there is none
  size_t stop;     // first ";" or NUL byte before it, else `newline`
  size_t equals;   // first "=" before `stop`, else `stop`
};

LineScan ScanLine(const char* text, size_t limit);

#endif  // MALVIREX_CONFIG_INI_SCAN_H_
