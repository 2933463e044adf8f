// Preloaded into the tool by the kill tests: every open of an unnamed file
// (O_TMPFILE) fails as it does on file systems that keep none (NFS, CIFS,
// vfat), so that the named fallbacks run instead.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

namespace {

bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

}  // namespace

#define MODE_ARGUMENT(flags, mode)    \
  mode_t mode = 0;                    \
  if (((flags)&O_CREAT) != 0) {       \
    va_list arguments;                \
    va_start(arguments, flags);       \
    mode = va_arg(arguments, mode_t); \
    va_end(arguments);                \
  }

extern "C" {

int open(const char* path, int flags, ...) {
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  MODE_ARGUMENT(flags, mode)
  static const Open next = Next<Open>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  MODE_ARGUMENT(flags, mode)
  static const Open next = Next<Open>("open64");
  return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  MODE_ARGUMENT(flags, mode)
  static const OpenAt next = Next<OpenAt>("openat");
  return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  if (Unnamed(flags)) return errno = EOPNOTSUPP, -1;
  MODE_ARGUMENT(flags, mode)
  static const OpenAt next = Next<OpenAt>("openat64");
  return next(folder, path, flags, mode);
}

}  // extern "C"
