#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace chipdb {

std::string WriteFileNoFollow(const std::string& path, std::string_view content, bool* opened) {
  *opened = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  *opened = true;
  std::string error;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = std::strerror(errno);
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

bool ReadFirstLine(const std::string& path, std::string* line) {
  // Checked on the open descriptor, so that what is read is what was checked.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  line->clear();
  for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    line->push_back(static_cast<char>(c));
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

std::optional<uint32_t> PermissionBits(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint32_t>(info.st_mode & 07777);
}

uint32_t CreationMask() {
  // The mask can only be read by setting it; it is put back at once.
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<uint32_t>(mask);
}

void SetPermissionBits(const std::string& path, uint32_t bits) {
  chmod(path.c_str(), static_cast<mode_t>(bits));
}

std::string NewPrivateTemporaryFile(const std::string& prefix) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern =
      std::string(folder != nullptr && *folder ? folder : "/tmp") + "/" + prefix + "XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return "";
  close(fd);
  return pattern;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

int64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string name;
  int64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return -1;
}

TargetFile::TargetFile(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd_ < 0) {
    missing_ = errno == ENOENT;
    return;
  }
  struct stat st;
  known_ = fstat(fd_, &st) == 0;
  if (!known_) return;
  regular_ = S_ISREG(st.st_mode);
  links_ = static_cast<uint64_t>(st.st_nlink);
  bits_ = static_cast<uint32_t>(st.st_mode & 07777);
}

TargetFile::~TargetFile() {
  if (fd_ >= 0) close(fd_);
}

bool TargetFile::Writable() const {
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  const int writer = open(link.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (writer >= 0) {
    close(writer);
    return true;
  }
  if (errno == ENOENT) return faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) == 0;
  return errno != EACCES && errno != EPERM && errno != EROFS;
}

}  // namespace chipdb
