// The POSIX backend of the operating-system interface.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os.h"
#include "os/posix/posix_error.h"
#include "os/posix/posix_path.h"
#include "os/stdio_file.h"

namespace malvirex {
namespace {

using posix::PathUse;
using posix::RecordErrno;
using posix::RecordError;
using posix::ToNativePath;

// The page size every supported POSIX system uses at least; mappings are
// rounded to it.
constexpr size_t kPageSize = 4096;

template <typename T>
T RoundUp(T value, T unit) {
  return (value + unit - 1) & ~(unit - 1);
}

// Fresh zero-filled private memory; null (the error recorded) on failure.
void* MapAnonymous(size_t length) {
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    RecordErrno();
    return nullptr;
  }
  return block;
}

// Any function of this library: dladdr on its address finds our own file.
void OwnModuleAnchor() {}

const char* FopenMode(FileMode mode) {
  switch (mode) {
    case FileMode::kReadText:
      return "r";
    case FileMode::kReadBinary:
      return "rb";
    case FileMode::kWriteText:
      return "w";
    case FileMode::kWriteBinary:
      return "wb";
    case FileMode::kAppendText:
      return "a";
    case FileMode::kAppendBinary:
      return "ab";
    case FileMode::kUpdateText:
      return "r+";
    case FileMode::kUpdateBinary:
      return "r+b";
  }
  return "r";
}

bool ReadsFile(FileMode mode) {
  return mode == FileMode::kReadText || mode == FileMode::kReadBinary ||
         mode == FileMode::kUpdateText || mode == FileMode::kUpdateBinary;
}

// Whether an open descriptor is a file the library may read: a folder, a
// pipe, a device or a file of kMaxReadableFile bytes or more is refused with
// an error of its own.
bool IsReadableFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    RecordErrno();
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    RecordError(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    RecordError(EINVAL);
    return false;
  }
  if (static_cast<int64_t>(st.st_size) >= kMaxReadableFile) {
    RecordError(EFBIG);
    return false;
  }
  return true;
}

// Whether an open file belongs to the kernel's own trees (/proc, /sys, /dev):
// their files tell the state of processes and of the machine (environments,
// memory maps, keys), and a path planted in a database, or a link to one,
// must not make the library read and show them. The file system is asked of
// the descriptor, so a link or another mount of those trees is found too.
bool IsKernelFile(int fd, const std::string& native) {
  struct statfs fs;
  if (fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC)) {
    return true;
  }
  char resolved[PATH_MAX];
  if (realpath(native.c_str(), resolved) == nullptr) return false;
  for (const char* tree : {"/proc/", "/sys/", "/dev/"}) {
    if (std::strncmp(resolved, tree, std::strlen(tree)) == 0) return true;
  }
  return false;
}

// Opens for reading without waiting: a pipe without a writer (or a device)
// would otherwise block in open() itself, before anything can be checked.
// The check is made on the open descriptor, so nothing can be swapped in
// between, and only then does the descriptor block again.
int OpenForReading(const std::string& native, int access) {
  const int fd = open(native.c_str(), access | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    RecordErrno();
    return -1;
  }
  if (!IsReadableFile(fd)) {
    close(fd);
    return -1;
  }
  if (IsKernelFile(fd, native)) {
    RecordError(EACCES);
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    RecordErrno();
    close(fd);
    return -1;
  }
  return fd;
}

// Random letters and digits for names that must not be guessed in advance.
std::string RandomName(size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[32];
  if (length > sizeof bytes) length = sizeof bytes;
  if (getrandom(bytes, length, 0) != static_cast<ssize_t>(length)) {
    // Uniqueness comes from the exclusive create or link, not from this.
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 4 * 8));
  }
  std::string name(length, 'X');
  for (size_t i = 0; i < length; ++i) name[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  return name;
}

// Splits a native path at its last separator.
void SplitNative(const std::string& native, std::string* folder, std::string* name) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = native;
  } else {
    *folder = slash == 0 ? "/" : native.substr(0, slash);
    *name = native.substr(slash + 1);
  }
}

// The name of a not yet committed replacement: hidden, telling what it is
// and whose, never longer than a name may be.
constexpr size_t kMaxTargetPart = 200;
constexpr size_t kUniquePart = 6;
constexpr char kReplacementSuffix[] = ".tmp";

std::string ReplacementPrefix(const std::string& target_name) {
  return "." + target_name.substr(0, kMaxTargetPart) + ".malvirex-";
}

std::string ReplacementName(const std::string& folder, const std::string& target_name,
                            const std::string& unique) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + ReplacementPrefix(target_name) + unique + kReplacementSuffix;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes an exclusive lock on a descriptor, waiting for it; false on error.
bool LockExclusive(int fd) {
  int result;
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

// Follows a chain of symbolic links from `*native` to the name it ends at,
// which need not exist. Relative links count from the folder of the link.
bool FollowLinks(std::string* native) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(native->c_str(), buffer, sizeof buffer - 1);
    if (length < 0) {
      // Not a link (or nothing there yet): this is the file itself.
      if (errno == EINVAL || errno == ENOENT) return true;
      RecordErrno();
      return false;
    }
    std::string link(buffer, static_cast<size_t>(length));
    if (link.empty()) {
      RecordError(ENOENT);
      return false;
    }
    if (link[0] != '/') {
      const size_t slash = native->rfind('/');
      link = (slash == std::string::npos ? std::string() : native->substr(0, slash + 1)) + link;
    }
    *native = std::move(link);
  }
  RecordError(ELOOP);
  return false;
}

// Named replacements of `target_name` that no run is writing any more: a
// writer holds the lock of its file until the file is committed or gone,
// so one that can be locked belongs to a process that ended before its
// commit. The name is checked again under the lock, since a commit may have
// moved it meanwhile; links and anything but regular files are left alone.
void RemoveAbandonedReplacements(const std::string& folder, const std::string& target_name) {
  const std::string prefix = ReplacementPrefix(target_name);
  const size_t length = prefix.size() + kUniquePart + sizeof kReplacementSuffix - 1;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(length - 4, 4, kReplacementSuffix) != 0) {
      continue;
    }
    const int fd =
        openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(held, named)) {
      unlinkat(dir_fd, name.c_str(), 0);
    }
    close(fd);
  }
  closedir(dir);
}

// A named replacement, locked before anyone can take it for abandoned: a
// file that a cleaner removed between its creation and the lock is made
// anew. -1 (the error recorded) on failure.
int CreateNamedReplacement(const std::string& folder, const std::string& target_name,
                           std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string templ = ReplacementName(folder, target_name, std::string(kUniquePart, 'X'));
    const int fd = mkostemps(templ.data(), sizeof kReplacementSuffix - 1, O_CLOEXEC);
    if (fd < 0) break;
    struct stat held;
    struct stat named;
    if (LockExclusive(fd) && fstat(fd, &held) == 0 && lstat(templ.c_str(), &named) == 0 &&
        SameInode(held, named)) {
      *path = std::move(templ);
      return fd;
    }
    close(fd);
  }
  RecordErrno();
  return -1;
}

// Whether an unnamed file can be given a name later: linkat needs the
// descriptor's /proc link for that.
bool CanLinkUnnamed() { return access("/proc/self/fd", X_OK) == 0; }

std::string DescriptorLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A folder's entries reach the disk only when the folder itself is flushed.
// Some file systems refuse fsync on a folder; the rename stands regardless.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A replacement on its way: the new content's descriptor, and its name when
// the file system could not leave it unnamed.
struct Replacement {
  std::string target;
  std::string folder;
  std::string target_name;
  std::string temp;  // empty while unnamed
};

bool CreatesFile(FileMode mode) {
  return mode == FileMode::kWriteText || mode == FileMode::kWriteBinary ||
         mode == FileMode::kAppendText || mode == FileMode::kAppendBinary;
}

// Resolution failures are reported like the system's own "no such file".
bool Resolve(const char* path, PathUse use, std::string* native) {
  if (path != nullptr && ToNativePath(path, use, native)) return true;
  RecordError(ENOENT);
  return false;
}

uint64_t ToFileTime(const struct timespec& t) {
  // Seconds from 1601-01-01 to 1970-01-01.
  constexpr int64_t kEpochDelta = 11644473600LL;
  const int64_t seconds = static_cast<int64_t>(t.tv_sec) + kEpochDelta;
  if (seconds < 0) return 0;
  return static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(t.tv_nsec) / 100;
}

// A message box shows its text as it is; standard error may be a terminal,
// where a control byte from a database name (ESC, BEL, a lone CR) would be a
// command. Those show as "\x1b"; line feeds, tabs and the CR LF that ends a
// line of the library's own texts pass.
void AppendBoxText(const char* text, std::string* record) {
  if (text == nullptr) return;
  static const char kDigits[] = "0123456789abcdef";
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    const bool passes =
        byte >= 0x20 ? byte != 0x7f : (*p == '\n' || *p == '\t' || (*p == '\r' && p[1] == '\n'));
    if (passes) {
      *record += *p;
    } else {
      *record += "\\x";
      *record += kDigits[byte >> 4];
      *record += kDigits[byte & 0x0f];
    }
  }
}

// A POSIX shared memory object, or the zeros that stand in for a block that
// no other module created: the backend opens read-only and never creates,
// so nothing is left behind.
struct SharedBlock {
  int fd = -1;
  uint32_t size = 0;
  std::vector<unsigned char> zeros;
};

// The name of a block is known to every local user and anyone may create an
// object under it, while its content decides where the library calls: only
// a regular object of this process's effective user that no one else may
// write is taken for a block.
bool TrustedBlock(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where no hook is installed, every read of an optional value asks for a
// block that is not there, and each such open costs microseconds in the
// kernel. The folder that holds the shared memory objects takes a new
// modification time whenever an object in it is made or removed, so a name
// found missing stays missing while the folder keeps the time it had before
// the open. That time is only relied on once the clock has passed it: an
// object made later, even in the same clock tick as the miss, then gives the
// folder a later time.
class SharedBlockMisses {
 public:
  SharedBlockMisses() = default;
  ~SharedBlockMisses() {
    if (folder_ >= 0) close(folder_);
  }
  SharedBlockMisses(const SharedBlockMisses&) = delete;
  SharedBlockMisses& operator=(const SharedBlockMisses&) = delete;

  // True when `name` was found missing and the folder has not changed since.
  bool StillMissing(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!known_ || name != name_) return false;
    struct stat st;
    return fstat(folder_, &st) == 0 && Same(st);
  }

  // The folder's state before an open of `name`; `Missed` with it when the
  // open found nothing.
  struct Before {
    bool usable = false;
    struct stat st;
  };
  Before Take() {
    Before before;
    if (Folder() < 0) return before;
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || fstat(folder_, &before.st) != 0) {
      return before;
    }
    const struct timespec& changed = before.st.st_mtim;
    before.usable = changed.tv_sec < now.tv_sec ||
                    (changed.tv_sec == now.tv_sec && changed.tv_nsec < now.tv_nsec);
    return before;
  }
  void Missed(const std::string& name, const Before& before) {
    if (!before.usable) return;
    std::lock_guard<std::mutex> lock(mutex_);
    known_ = true;
    name_ = name;
    st_ = before.st;
  }

 private:
  bool Same(const struct stat& st) const {
    return st.st_dev == st_.st_dev && st.st_ino == st_.st_ino &&
           st.st_mtim.tv_sec == st_.st_mtim.tv_sec && st.st_mtim.tv_nsec == st_.st_mtim.tv_nsec;
  }

  // The folder, opened on the first open of a block; -1 when it cannot be.
  int Folder() {
    std::call_once(opened_,
                   [this] { folder_ = open("/dev/shm", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    return folder_;
  }

  std::once_flag opened_;
  int folder_ = -1;
  std::mutex mutex_;
  bool known_ = false;
  std::string name_;
  struct stat st_ {};
};

// Large blocks given back, kept for the next request of the same length. A
// file that is loaded again, or a second file of the same size, would
// otherwise have the system fault in and clear fresh pages for every block,
// which on some machines costs far more than the load itself. A kept block's
// pages are marked free, so the system may take them whenever it needs
// memory (they come back as zeros then); what the next user gets is cleared
// here. Only a bounded amount is kept.
class FreedLargeBlocks {
 public:
  ~FreedLargeBlocks() {
    for (const Kept& kept : kept_) munmap(kept.block, kept.length);
  }

  // A kept block of `length` bytes, cleared, or null.
  void* Take(size_t length) {
    void* block = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t n = 0; n < kept_.size(); ++n) {
        if (kept_[n].length != length) continue;
        block = kept_[n].block;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(n));
        total_ -= length;
        break;
      }
    }
    if (block != nullptr) std::memset(block, 0, length);
    return block;
  }

  // False when the block is not kept (the caller unmaps it).
  bool Keep(void* block, size_t length) {
#ifdef MADV_FREE
    std::lock_guard<std::mutex> lock(mutex_);
    if (total_ + length > kLimit || madvise(block, length, MADV_FREE) != 0) return false;
    kept_.push_back({block, length});
    total_ += length;
    return true;
#else
    (void)block;
    (void)length;
    return false;
#endif
  }

 private:
  struct Kept {
    void* block;
    size_t length;
  };
  static constexpr size_t kLimit = size_t{256} << 20;

  std::mutex mutex_;
  std::vector<Kept> kept_;
  size_t total_ = 0;
};

class PosixOs final : public StdioFileOs {
 public:
  void* OwnModule() override {
    if (own_module_ != nullptr) return own_module_;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnModuleAnchor), &info) == 0) return nullptr;
    return info.dli_fbase;
  }

  void SetOwnModule(void* module) override { own_module_ = module; }

  std::string OwnModulePath() override {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnModuleAnchor), &info) != 0 &&
        info.dli_fname != nullptr && std::strchr(info.dli_fname, '/') != nullptr) {
      char resolved[PATH_MAX];
      if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
    }
    // Linked into the program itself (as in the unit tests).
    return ExecutablePath();
  }

  std::string ModulePath(void* module) override {
    if (module == nullptr) return {};
    if (module == OwnModule()) return OwnModulePath();
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    if (map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
    return map->l_name;
  }

  std::string ExecutablePath() override {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
  }

  bool LoadStringResource(uint32_t /*id*/, std::string* text) override {
    // The library ships no string resources: every identifier reads as
    // missing, which callers turn into the empty text.
    text->clear();
    return false;
  }

  void* OpenFile(const char* path, FileMode mode) override {
    std::string native;
    if (!Resolve(path, CreatesFile(mode) ? PathUse::kCreate : PathUse::kExisting, &native)) {
      return nullptr;
    }
    if (!ReadsFile(mode)) {
      FILE* file = std::fopen(native.c_str(), FopenMode(mode));
      if (file == nullptr) RecordErrno();
      return file;
    }
    const bool update = mode == FileMode::kUpdateText || mode == FileMode::kUpdateBinary;
    const int fd = OpenForReading(native, update ? O_RDWR : O_RDONLY);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, FopenMode(mode));
    if (file == nullptr) {
      RecordErrno();
      close(fd);
    }
    return file;
  }

  bool Seek(void* file, int64_t offset, SeekOrigin origin) override {
    if (file == nullptr) return false;
    const int whence = origin == SeekOrigin::kBegin
                           ? SEEK_SET
                           : (origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END);
    if (fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), whence) != 0) {
      RecordErrno();
      return false;
    }
    return true;
  }

  int64_t Tell(void* file) override {
    if (file == nullptr) return -1;
    const off_t position = ftello(static_cast<FILE*>(file));
    if (position < 0) RecordErrno();
    return static_cast<int64_t>(position);
  }

  bool RemoveFile(const char* path) override {
    std::string native;
    if (!Resolve(path, PathUse::kExisting, &native)) return false;
    if (unlink(native.c_str()) != 0) {
      RecordErrno();
      return false;
    }
    return true;
  }

  bool RenameFile(const char* from, const char* to) override {
    std::string native_from;
    std::string native_to;
    if (!Resolve(from, PathUse::kExisting, &native_from) ||
        !Resolve(to, PathUse::kCreate, &native_to)) {
      return false;
    }
    if (std::rename(native_from.c_str(), native_to.c_str()) != 0) {
      RecordErrno();
      return false;
    }
    return true;
  }

  bool FileExists(const char* path) override {
    struct stat st;
    return Stat(path, &st) && S_ISREG(st.st_mode);
  }

  bool FolderExists(const char* path) override {
    struct stat st;
    return Stat(path, &st) && S_ISDIR(st.st_mode);
  }

  bool QueryFileInfo(const char* path, FileInfo* info) override {
    std::string native;
    if (info == nullptr || !Resolve(path, PathUse::kExisting, &native)) return false;
    // Without waiting for the writer of a pipe; only regular files answer.
    const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      RecordErrno();
      return false;
    }
    struct statx stx;
    const bool ok = statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0;
    if (!ok) RecordErrno();
    close(fd);
    if (!ok) return false;
    if (!S_ISREG(stx.stx_mode)) {
      RecordError(S_ISDIR(stx.stx_mode) ? EISDIR : EINVAL);
      return false;
    }
    auto to_timespec = [](const struct statx_timestamp& t) {
      struct timespec ts;
      ts.tv_sec = static_cast<time_t>(t.tv_sec);
      ts.tv_nsec = static_cast<long>(t.tv_nsec);
      return ts;
    };
    info->size = static_cast<int64_t>(stx.stx_size);
    info->last_access_time = ToFileTime(to_timespec(stx.stx_atime));
    info->last_write_time = ToFileTime(to_timespec(stx.stx_mtime));
    // Not every file system keeps a birth time; the last write is the
    // closest stand-in.
    info->creation_time = (stx.stx_mask & STATX_BTIME) != 0 ? ToFileTime(to_timespec(stx.stx_btime))
                                                            : info->last_write_time;
    return true;
  }

  std::string TempFolder() override {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
  }

  bool CreateUniqueTempFile(const char* folder, const char* prefix, std::string* path) override {
    path->clear();
    std::string native;
    if (!Resolve(folder, PathUse::kExisting, &native)) return false;
    const std::string name_prefix = prefix != nullptr ? prefix : "";
    // The prefix names a file, it must not lead elsewhere.
    if (name_prefix.find_first_of("\\/") != std::string::npos) {
      RecordError(EINVAL);
      return false;
    }
    if (native.back() != '/') native += '/';
    std::string templ = native + name_prefix + "XXXXXX";
    // mkstemp creates the file with mode 0600.
    const int fd = mkstemp(templ.data());
    if (fd < 0) {
      RecordErrno();
      return false;
    }
    close(fd);
    *path = std::move(templ);
    return true;
  }

  void* CreateReplacement(const char* target) override {
    Replacement replacement;
    if (!Resolve(target, PathUse::kCreate, &replacement.target) ||
        !FollowLinks(&replacement.target)) {
      return nullptr;
    }
    SplitNative(replacement.target, &replacement.folder, &replacement.target_name);
    if (replacement.target_name.empty()) {
      RecordError(EISDIR);
      return nullptr;
    }
    RemoveAbandonedReplacements(replacement.folder, replacement.target_name);
    int fd = -1;
    if (CanLinkUnnamed()) {
      fd = open(replacement.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      // Locked like a named one: it takes a name for a moment at the commit.
      if (fd >= 0 && !LockExclusive(fd)) {
        close(fd);
        fd = -1;
      }
    }
    if (fd < 0) {
      // The file system keeps no unnamed files (or cannot name them later):
      // a hidden file whose name says what it is.
      fd = CreateNamedReplacement(replacement.folder, replacement.target_name, &replacement.temp);
      if (fd < 0) return nullptr;
    }
    // Not followed: the links are resolved already, and one put in the
    // target's place meanwhile lends its file's owner and mode to nobody.
    struct stat st;
    if (lstat(replacement.target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      // Owner and group first: a change of owner may clear mode bits. Only
      // a privileged process may give a file away; then the group alone is
      // tried, which a member of it may set.
      if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
          fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // The new content stays the caller's own, as a new file would.
      }
      fchmod(fd, st.st_mode & 0777);
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      RecordErrno();
      close(fd);
      if (!replacement.temp.empty()) unlink(replacement.temp.c_str());
      return nullptr;
    }
    replacements_.emplace(file, std::move(replacement));
    return file;
  }

  bool SetReplacementMode(void* handle, uint32_t mode) override {
    if (replacements_.find(handle) == replacements_.end()) {
      RecordError(EINVAL);
      return false;
    }
    if (fchmod(fileno(static_cast<FILE*>(handle)), static_cast<mode_t>(mode & 07777)) != 0) {
      RecordErrno();
      return false;
    }
    return true;
  }

  void* LockFile(const char* path) override {
    std::string native;
    if (!Resolve(path, PathUse::kExisting, &native)) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        RecordErrno();
        return nullptr;
      }
      struct stat opened;
      if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        RecordError(EINVAL);
        close(fd);
        return nullptr;
      }
      // A child process inherits the list but holds none of its locks.
      for (const std::unique_ptr<HeldLock>& held : locks_) {
        if (held->owner == getpid() && SameInode(held->file, opened)) {
          close(fd);
          ++held->count;
          return held.get();
        }
      }
      if (!LockExclusive(fd)) {
        RecordErrno();
        close(fd);
        return nullptr;
      }
      // The holder before us may have put a new file in the name's place:
      // its lock is the one that counts now.
      struct stat named;
      if (stat(native.c_str(), &named) == 0 && SameInode(named, opened)) {
        locks_.push_back(std::make_unique<HeldLock>(HeldLock{fd, opened, 1, getpid()}));
        return locks_.back().get();
      }
      close(fd);
    }
    RecordError(EAGAIN);
    return nullptr;
  }

  void UnlockFile(void* lock) override {
    for (auto held = locks_.begin(); held != locks_.end(); ++held) {
      if (held->get() != lock) continue;
      if (--(*held)->count == 0) {
        close((*held)->fd);
        locks_.erase(held);
      }
      return;
    }
  }

  bool CommitReplacement(void* handle) override {
    auto found = replacements_.find(handle);
    if (found == replacements_.end()) {
      RecordError(EINVAL);
      return false;
    }
    Replacement replacement = std::move(found->second);
    replacements_.erase(found);
    FILE* file = static_cast<FILE*>(handle);
    const int fd = fileno(file);
    bool ok = std::fflush(file) == 0 && fdatasync(fd) == 0;
    if (!ok) RecordErrno();
    bool in_place = false;
    if (ok && replacement.temp.empty()) ok = LinkUnnamed(fd, &replacement, &in_place);
    if (ok && !in_place && std::rename(replacement.temp.c_str(), replacement.target.c_str()) != 0) {
      RecordErrno();
      ok = false;
    }
    if (!ok && !replacement.temp.empty()) unlink(replacement.temp.c_str());
    std::fclose(file);
    if (ok) SyncFolder(replacement.folder);
    return ok;
  }

  void AbandonReplacement(void* handle) override {
    auto found = replacements_.find(handle);
    if (found == replacements_.end()) return;
    std::fclose(static_cast<FILE*>(handle));
    if (!found->second.temp.empty()) unlink(found->second.temp.c_str());
    replacements_.erase(found);
  }

  void* CreateScratchFile(const char* folder_path) override {
    std::string folder;
    if (!Resolve(folder_path, PathUse::kExisting, &folder)) return nullptr;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Read and written through the descriptor only: without its name the
      // text cannot outlive the process, however that ends.
      std::string name = folder + "/DecCiXXXXXX";
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) {
        RecordErrno();
        return nullptr;
      }
      if (unlink(name.c_str()) != 0) {
        RecordErrno();
        close(fd);
        return nullptr;
      }
    }
    FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
      RecordErrno();
      close(fd);
      return nullptr;
    }
    return file;
  }

  bool RewindForReading(void* handle, FileMode /*mode*/) override {
    FILE* file = static_cast<FILE*>(handle);
    if (file == nullptr) return false;
    if (std::fflush(file) != 0 || fseeko(file, 0, SEEK_SET) != 0) {
      RecordErrno();
      return false;
    }
    return true;
  }

  std::string CurrentFolder() override {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
      RecordErrno();
      return {};
    }
    return buffer;
  }

  void* LoadDynamicLibrary(const char* path) override {
    if (path == nullptr || path[0] == '\0') {
      RecordError(EINVAL);
      return nullptr;
    }
    // A bare name is left to the loader's own search; a path is mapped onto
    // the file system like every other. The libraries a loaded library needs
    // are found in its own folder through its $ORIGIN run path.
    std::string native;
    const bool has_separator = std::strpbrk(path, "\\/") != nullptr;
    if (!has_separator || !ToNativePath(path, PathUse::kExisting, &native)) {
      native = path;
      for (char& c : native) {
        if (c == '\\') c = '/';
      }
    }
    dlerror();
    void* library = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) posix::RecordDlError();
    return library;
  }

  void* FindExport(void* library, const char* name) override {
    if (library == nullptr || name == nullptr) {
      RecordError(EINVAL);
      return nullptr;
    }
    void* handle = library;
    void* own = nullptr;
    if (library == OwnModule() && own_module_ == nullptr) {
      // Our own module handle is its load address, not a dlopen handle.
      own = dlopen(OwnModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (own == nullptr) {
        posix::RecordDlError();
        return nullptr;
      }
      handle = own;
    }
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) posix::RecordDlError();
    if (own != nullptr) dlclose(own);
    return address;
  }

  void FreeDynamicLibrary(void* library) override {
    if (library != nullptr) dlclose(library);
  }

  uint32_t LastErrorCode() override { return posix::LastErrorCode(); }
  std::string LastErrorText() override { return posix::LastErrorText(); }

  void* OpenSharedBlock(const char* name, uint32_t size) override {
    if (name == nullptr || name[0] == '\0' || size == 0) {
      RecordError(EINVAL);
      return nullptr;
    }
    const std::string object_name = std::string("/") + name;
    auto* block = new SharedBlock;
    block->size = size;
    if (shared_misses_.StillMissing(object_name)) {
      RecordError(ENOENT);
      block->zeros.assign(size, 0);
      return block;
    }
    const SharedBlockMisses::Before before = shared_misses_.Take();
    // Non-blocking, so that a FIFO planted under the name cannot stall the
    // open; it is then refused as not a block.
    block->fd = shm_open(object_name.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (block->fd < 0) {
      if (RecordErrno() == ENOENT) {
        shared_misses_.Missed(object_name, before);
        block->zeros.assign(size, 0);
        return block;
      }
      delete block;
      return nullptr;
    }
    struct stat st;
    if (fstat(block->fd, &st) != 0) {
      RecordErrno();
      close(block->fd);
      delete block;
      return nullptr;
    }
    if (!TrustedBlock(st)) {
      // Read as no block at all. Not remembered as a miss: the owner can
      // change the object's mode or owner without touching the folder.
      RecordError(EACCES);
      close(block->fd);
      block->fd = -1;
      block->zeros.assign(size, 0);
    }
    return block;
  }

  const void* MapSharedView(void* handle) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr) return nullptr;
    if (block->fd < 0) return block->zeros.data();
    struct stat st;
    if (fstat(block->fd, &st) != 0) {
      RecordErrno();
      return nullptr;
    }
    // Reading a mapping past the end of the object would fault.
    if (st.st_size < static_cast<off_t>(block->size)) {
      RecordError(EINVAL);
      return nullptr;
    }
    void* view = mmap(nullptr, block->size, PROT_READ, MAP_SHARED, block->fd, 0);
    if (view == MAP_FAILED) {
      RecordErrno();
      return nullptr;
    }
    return view;
  }

  void UnmapSharedView(void* handle, const void* view) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr || view == nullptr || block->fd < 0) return;
    munmap(const_cast<void*>(view), block->size);
  }

  void CloseSharedBlock(void* handle) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr) return;
    if (block->fd >= 0) close(block->fd);
    delete block;
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(getpid()); }

  void* AllocateLargeBlock(size_t size) override {
    if (size == 0) {
      RecordError(EINVAL);
      return nullptr;
    }
    if (size < kLargePageSize) return MapAnonymous(size);
    // Mapped a large page longer, then trimmed to the aligned part.
    if (size > SIZE_MAX - 2 * kLargePageSize) {
      RecordError(ENOMEM);
      return nullptr;
    }
    const size_t length = RoundUp(size, kPageSize);
    if (void* kept = freed_blocks_.Take(length)) return kept;
    auto* raw = static_cast<char*>(MapAnonymous(length + kLargePageSize));
    if (raw == nullptr) return nullptr;
    char* block = reinterpret_cast<char*>(
        RoundUp(reinterpret_cast<uintptr_t>(raw), uintptr_t{kLargePageSize}));
    if (block != raw) munmap(raw, static_cast<size_t>(block - raw));
    char* const raw_end = raw + length + kLargePageSize;
    if (raw_end != block + length)
      munmap(block + length, static_cast<size_t>(raw_end - (block + length)));
#ifdef MADV_HUGEPAGE
    // Only the whole large pages: a partly used one would cost its full
    // size as soon as it is touched. Without large pages the block simply
    // faults in page by page.
    madvise(block, size & ~(kLargePageSize - 1), MADV_HUGEPAGE);
#endif
    return block;
  }

  void FreeLargeBlock(void* block, size_t size) override {
    if (block == nullptr) return;
    const size_t length = RoundUp(size, kPageSize);
    if (size < kLargePageSize || !freed_blocks_.Keep(block, length)) munmap(block, length);
  }

  int32_t ShowMessageBox(void* /*owner*/, const char* text, const char* title,
                         uint32_t /*style*/) override {
    // No desktop to show a box on: one record on standard error, and the box
    // counts as confirmed.
    std::string record = "[";
    AppendBoxText(title, &record);
    record += "] ";
    AppendBoxText(text, &record);
    record += '\n';
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
    return kMessageBoxResultOk;
  }

  intptr_t SendWindowMessage(void* /*window*/, uint32_t /*message*/, uintptr_t /*first*/,
                             intptr_t /*second*/) override {
    // There are no windows to deliver to.
    return 0;
  }

  void WriteStdout(const char* text, size_t length) override {
    if (text == nullptr || length == 0) return;
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  }

  bool QueryVersion(OsVersion* version) override {
    struct utsname name;
    if (version == nullptr || uname(&name) != 0) return false;
    uint32_t numbers[2] = {0, 0};
    const char* p = name.release;
    for (uint32_t& number : numbers) {
      while (*p >= '0' && *p <= '9') number = number * 10 + static_cast<uint32_t>(*p++ - '0');
      if (*p != '.') break;
      ++p;
    }
    version->platform_id = kPlatformWindowsNt;
    version->major = numbers[0];
    version->minor = numbers[1];
    version->build = 0;
    version->service_pack.clear();
    return true;
  }

  bool ReadRegistryValue(const char* /*key*/, const char* /*name*/, std::string* value) override {
    value->clear();
    return false;
  }

  bool ReadEnvironment(const char* name, std::string* value) override {
    const char* found = name != nullptr ? std::getenv(name) : nullptr;
    if (found == nullptr) {
      value->clear();
      return false;
    }
    value->assign(found);
    return true;
  }

 private:
  void RecordFileError() override { RecordErrno(); }

  bool Stat(const char* path, struct stat* st) {
    std::string native;
    if (path == nullptr || path[0] == '\0' || !ToNativePath(path, PathUse::kExisting, &native)) {
      return false;
    }
    return stat(native.c_str(), st) == 0;
  }

  // Gives the unnamed new content a name: the target's own where there is
  // no target yet, otherwise a fresh one beside it for the rename over it.
  bool LinkUnnamed(int fd, Replacement* replacement, bool* in_place) {
    const std::string link = DescriptorLink(fd);
    struct stat st;
    if (lstat(replacement->target.c_str(), &st) != 0 && errno == ENOENT) {
      if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, replacement->target.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
        *in_place = true;
        return true;
      }
      if (errno != EEXIST) {
        RecordErrno();
        return false;
      }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name =
          ReplacementName(replacement->folder, replacement->target_name, RandomName(6));
      if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        replacement->temp = std::move(name);
        return true;
      }
      if (errno != EEXIST) break;
    }
    RecordErrno();
    return false;
  }

  // A lock of LockFile: the descriptor that holds it and the file it
  // belongs to.
  struct HeldLock {
    int fd;
    struct stat file;
    int count;
    pid_t owner;
  };

  void* own_module_ = nullptr;
  std::unordered_map<void*, Replacement> replacements_;
  std::vector<std::unique_ptr<HeldLock>> locks_;
  SharedBlockMisses shared_misses_;
  FreedLargeBlocks freed_blocks_;
};

}  // namespace

Os& NativeOs() {
  static PosixOs os;
  return os;
}

}  // namespace malvirex
