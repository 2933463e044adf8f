// The last error of the Win32 backend: the one place where GetLastError is
// read and its system message text is made.
#ifndef MALVIREX_OS_WIN32_WIN32_ERROR_H_
#define MALVIREX_OS_WIN32_WIN32_ERROR_H_

#include <cstdint>
#include <string>

namespace malvirex::win32 {

// Records GetLastError as the last error, with its system text, and returns
// it. Call it right after the failing system call.
uint32_t RecordLastError();
// Records an error code of our own choosing (a Win32 error code).
void RecordError(uint32_t code);

uint32_t LastErrorCode();
// The system's message text of the code in the default language, as
// FormatMessageA gives it (line end included); empty for an unknown code.
std::string LastErrorText();

}  // namespace malvirex::win32

#endif  // MALVIREX_OS_WIN32_WIN32_ERROR_H_
