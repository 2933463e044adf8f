// The POSIX backend of the operating-system interface.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// A POSIX shared memory object, or the zeros that stand in for a block that
// no other module created: the backend opens read-only and never creates,
// so nothing is left behind.
struct SharedBlock {
  int fd = -1;
  uint32_t size = 0;
  std::vector<unsigned char> zeros;
};

class PosixOs final : public Os {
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
    FILE* file = std::fopen(native.c_str(), FopenMode(mode));
    if (file == nullptr) {
      RecordErrno();
      return nullptr;
    }
    // fopen accepts a folder for reading; the library treats that as a
    // failed open, as Windows does.
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(file);
      RecordError(EISDIR);
      return nullptr;
    }
    return file;
  }

  bool ReadLine(void* file, char* buffer, uint32_t size) override {
    return StdioReadLine(static_cast<FILE*>(file), buffer, size);
  }

  uint32_t ReadBlock(void* file, void* buffer, uint32_t size) override {
    bool failed = false;
    const uint32_t read = StdioReadBlock(static_cast<FILE*>(file), buffer, size, &failed);
    if (failed) RecordErrno();
    return read;
  }

  uint32_t WriteBlock(void* file, const void* data, uint32_t size) override {
    bool failed = false;
    const uint32_t written = StdioWriteBlock(static_cast<FILE*>(file), data, size, &failed);
    if (failed) RecordErrno();
    return written;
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

  bool CloseFile(void* file) override {
    if (file == nullptr) return false;
    if (std::fclose(static_cast<FILE*>(file)) != 0) {
      RecordErrno();
      return false;
    }
    return true;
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
    return Stat(path, &st) && !S_ISDIR(st.st_mode);
  }

  bool FolderExists(const char* path) override {
    struct stat st;
    return Stat(path, &st) && S_ISDIR(st.st_mode);
  }

  bool QueryFileInfo(const char* path, FileInfo* info) override {
    std::string native;
    if (info == nullptr || !Resolve(path, PathUse::kExisting, &native)) return false;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      RecordErrno();
      return false;
    }
    struct statx stx;
    const bool ok = statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0;
    if (!ok) RecordErrno();
    close(fd);
    if (!ok) return false;
    if (S_ISDIR(stx.stx_mode)) {
      RecordError(EISDIR);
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
    block->fd = shm_open(object_name.c_str(), O_RDONLY, 0);
    if (block->fd < 0) {
      if (RecordErrno() == ENOENT) {
        block->zeros.assign(size, 0);
        return block;
      }
      delete block;
      return nullptr;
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

  int32_t ShowMessageBox(void* /*owner*/, const char* text, const char* title,
                         uint32_t /*style*/) override {
    // No desktop to show a box on: one record on standard error, and the box
    // counts as confirmed.
    std::string record = "[";
    record += title != nullptr ? title : "";
    record += "] ";
    record += text != nullptr ? text : "";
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
  bool Stat(const char* path, struct stat* st) {
    std::string native;
    if (path == nullptr || path[0] == '\0' || !ToNativePath(path, PathUse::kExisting, &native)) {
      return false;
    }
    return stat(native.c_str(), st) == 0;
  }

  void* own_module_ = nullptr;
};

}  // namespace

Os& NativeOs() {
  static PosixOs os;
  return os;
}

}  // namespace malvirex
