// The last error of the POSIX backend: the one place where errno is read.
#ifndef MALVIREX_OS_POSIX_POSIX_ERROR_H_
#define MALVIREX_OS_POSIX_POSIX_ERROR_H_

#include <cstdint>
#include <string>

namespace malvirex::posix {

// Records errno as the last error, with strerror's text, and returns it. Call
// it right after the failing system call, before anything can change errno.
int RecordErrno();
// Records an error code of our own choosing (an errno value) with its text.
void RecordError(int code);
// Records a failed dlopen or dlsym: errno as the code, dlerror's text (or
// strerror's when dlerror has nothing to say).
void RecordDlError();

uint32_t LastErrorCode();
std::string LastErrorText();

}  // namespace malvirex::posix

#endif  // MALVIREX_OS_POSIX_POSIX_ERROR_H_
