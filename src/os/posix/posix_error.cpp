#include "os/posix/posix_error.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

namespace malvirex::posix {
namespace {

struct LastError {
  uint32_t code = 0;
  std::string text;
};

// errno is read here and nowhere else in the library.
int CurrentErrno() { return errno; }

LastError& Last() {
  static LastError last;
  return last;
}

std::string ErrnoText(int code) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static text instead of filling buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(code, buffer, sizeof buffer);
#else
  if (strerror_r(code, buffer, sizeof buffer) != 0) return "Unknown error";
  return buffer;
#endif
}

}  // namespace

int RecordErrno() {
  const int code = CurrentErrno();
  RecordError(code);
  return code;
}

void RecordError(int code) {
  Last().code = static_cast<uint32_t>(code);
  Last().text = ErrnoText(code);
}

void RecordDlError() {
  const int code = CurrentErrno();
  const char* text = dlerror();
  Last().code = static_cast<uint32_t>(code);
  Last().text = text != nullptr ? text : ErrnoText(code);
}

uint32_t LastErrorCode() { return Last().code; }

std::string LastErrorText() { return Last().text; }

}  // namespace malvirex::posix
