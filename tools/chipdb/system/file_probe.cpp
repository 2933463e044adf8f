#include "system/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace chipdb {

std::string UnreadableReason(const std::string& path) {
  // Without O_NONBLOCK, opening a pipe that has no writer waits for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return "no such file";
      case EACCES:
      case EPERM:
        return "permission denied";
      default:
        return "it cannot be opened";
    }
  }
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  close(fd);
  if (!stated) return "it cannot be opened";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file (a pipe, a device or a socket)";
  return "";
}

}  // namespace chipdb
