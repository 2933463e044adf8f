/*
 * Keeps one error record for the whole process, a code with its message text; each recording
 * overwrites both, and the readers return the stored copy without asking the system again.
 */
#include "os/win32/win32_error.h"

#include <windows.h>

namespace malvirex::win32 {
namespace {

struct LastError {
  uint32_t code = 0;
  std::string text;
};

LastError& Last() {
  static LastError last;
  return last;
}

std::string SystemText(uint32_t code) {
  // The system allocates the message and stores its address here, hence the cast below and
  // LocalFree.
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0,
      nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  return text;
}

}  // namespace

uint32_t RecordLastError() {
  // Read before anything else, because the calls that fetch the message may change the thread's
  // last error.
  const uint32_t code = GetLastError();
  RecordError(code);
  return code;
}

void RecordError(uint32_t code) {
  Last().code = code;
  Last().text = SystemText(code);
}

uint32_t LastErrorCode() { return Last().code; }

std::string LastErrorText() { return Last().text; }

}  // namespace malvirex::win32
