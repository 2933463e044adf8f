// Maps the Windows-style paths the library works with onto the POSIX file
// system.
//
// "\" and "/" both separate components; a path starting with either is
// absolute, any other is taken from the current folder. A component that does
// not exist with its exact spelling is matched without regard to ASCII case
// among the entries of its folder, the first in byte order winning. A drive
// prefix ("C:") names nothing here. Only the POSIX backend uses this.
#ifndef MALVIREX_OS_POSIX_POSIX_PATH_H_
#define MALVIREX_OS_POSIX_POSIX_PATH_H_

#include <string>
#include <string_view>

namespace malvirex::posix {

enum class PathUse {
  kExisting,  // every component must exist
  kCreate,    // the last component may be new; it keeps the spelling given
};

// On success `*native` holds the path to hand to the system calls. On failure
// (empty path, drive prefix, a missing component) it returns false and
// `*native` is empty; the caller reports ENOENT.
bool ToNativePath(std::string_view path, PathUse use, std::string* native);

}  // namespace malvirex::posix

#endif  // MALVIREX_OS_POSIX_POSIX_PATH_H_
