// The Win32 backend of the operating-system interface: the ANSI calls of the
// platform, with paths handed over as the library has them.
//
// <windows.h> stays inside this folder: its macros (LoadString, MessageBox,
// CreateFile...) would rename members of our own classes elsewhere.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <aclapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os.h"
#include "os/stdio_file.h"
#include "os/win32/win32_error.h"

namespace malvirex {
namespace {

using win32::RecordError;
using win32::RecordLastError;

// The string resources of the library are read into a buffer of this size.
constexpr int kStringResourceBuffer = 2080;

// Any function of this library: its address finds our own module while the
// entry routine has not told us the handle (as in a program that links the
// library's objects itself).
void OwnModuleAnchor() {}

struct OpenChoice {
  DWORD access;
  DWORD disposition;
  int crt_flags;
  const char* crt_mode;
};

OpenChoice ChoiceFor(FileMode mode) {
  switch (mode) {
    case FileMode::kReadText:
      return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_TEXT, "rt"};
    case FileMode::kReadBinary:
      return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY, "rb"};
    case FileMode::kWriteText:
      return {GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY | _O_TEXT, "wt"};
    case FileMode::kWriteBinary:
      return {GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY | _O_BINARY, "wb"};
    case FileMode::kAppendText:
      return {GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_TEXT, "at"};
    case FileMode::kAppendBinary:
      return {GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_BINARY, "ab"};
    case FileMode::kUpdateText:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR | _O_TEXT, "r+t"};
    case FileMode::kUpdateBinary:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR | _O_BINARY, "r+b"};
  }
  return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_TEXT, "rt"};
}

bool ReadsFile(FileMode mode) {
  return mode == FileMode::kReadText || mode == FileMode::kReadBinary ||
         mode == FileMode::kUpdateText || mode == FileMode::kUpdateBinary;
}

// Whether an open handle is a file the library may read: a disk file (not a
// pipe, console or device) that is no folder and is smaller than
// kMaxReadableFile.
bool IsReadableFile(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    RecordError(ERROR_BAD_FILE_TYPE);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  LARGE_INTEGER size;
  if (!GetFileInformationByHandle(handle, &information) || !GetFileSizeEx(handle, &size)) {
    RecordLastError();
    return false;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RecordError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (size.QuadPart >= kMaxReadableFile) {
    RecordError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  return true;
}

// A C runtime file over an open handle; the handle is closed on failure.
FILE* WrapHandle(HANDLE handle, int crt_flags, const char* crt_mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt_flags);
  if (fd < 0) {
    CloseHandle(handle);
    RecordError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  FILE* file = _fdopen(fd, crt_mode);
  if (file == nullptr) {
    _close(fd);
    RecordError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return file;
}

// Random letters and digits for names that must not be guessed in advance;
// the exclusive create makes them unique.
std::string RandomName(size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = 0;
  if (state == 0) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    state = static_cast<uint64_t>(counter.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32);
  }
  std::string name(length, 'X');
  for (char& c : name) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    c = kAlphabet[(state >> 33) % (sizeof kAlphabet - 1)];
  }
  return name;
}

// Creates a new file under a fresh random name `prefix` + 6 characters +
// `suffix`, never opening an existing one.
HANDLE CreateUniqueFile(const std::string& prefix, const std::string& suffix, DWORD access,
                        DWORD share, DWORD flags, std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + RandomName(6) + suffix;
    HANDLE handle = CreateFileA(name.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *path = std::move(name);
      return handle;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  RecordLastError();
  return INVALID_HANDLE_VALUE;
}

// A replacement on its way: the new content's named file beside the target.
struct Replacement {
  std::string target;
  std::string temp;
};

uint64_t ToUint64(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::string ModuleFileName(HMODULE module) {
  // Long enough for any ANSI path; GetModuleFileNameA cuts at the size given
  // and says so by filling the buffer.
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      RecordLastError();
      return {};
    }
    if (length < buffer.size() - 1) return std::string(buffer.data(), length);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// A paging-file block mapped for reading, or the zeros that stand in for a
// block that is not to be trusted; the size is the one asked for.
struct SharedBlock {
  HANDLE mapping = nullptr;
  uint32_t size = 0;
  std::vector<unsigned char> zeros;
};

// True when the token's user (TokenUser) or the owner it gives the objects
// it makes (TokenOwner: the Administrators group for an elevated process)
// is `sid`.
bool TokenNames(HANDLE token, TOKEN_INFORMATION_CLASS which, PSID sid) {
  DWORD length = 0;
  GetTokenInformation(token, which, nullptr, 0, &length);
  if (length == 0) return false;
  std::vector<unsigned char> buffer(length);
  if (!GetTokenInformation(token, which, buffer.data(), length, &length)) return false;
  PSID named = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                  : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
  return named != nullptr && EqualSid(named, sid);
}

// The name of a block is known to every program of the session, and any of
// them may create the mapping first, while its content decides where the
// library calls: only a mapping that this process's user owns is read.
bool OwnedByThisUser(HANDLE mapping) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(mapping, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // Windows gives every kernel object an owner, its creator's when the
  // creator names none; only a system that keeps no owners (Wine, for
  // objects made without a descriptor) answers with none, and then nobody
  // else is recorded as the owner either.
  bool owned = owner == nullptr;
  HANDLE token = nullptr;
  if (!owned && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    owned = TokenNames(token, TokenUser, owner) || TokenNames(token, TokenOwner, owner);
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return owned;
}

class Win32Os final : public StdioFileOs {
 public:
  void* OwnModule() override {
    if (own_module_ != nullptr) return own_module_;
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&OwnModuleAnchor), &module)) {
      RecordLastError();
      return nullptr;
    }
    return module;
  }

  void SetOwnModule(void* module) override { own_module_ = module; }

  std::string OwnModulePath() override {
    void* module = OwnModule();
    if (module == nullptr) return {};
    return ModuleFileName(static_cast<HMODULE>(module));
  }

  std::string ModulePath(void* module) override {
    if (module == nullptr) return {};
    return ModuleFileName(static_cast<HMODULE>(module));
  }

  std::string ExecutablePath() override { return ModuleFileName(nullptr); }

  bool LoadStringResource(uint32_t id, std::string* text) override {
    text->clear();
    void* module = OwnModule();
    if (module == nullptr) return false;
    char buffer[kStringResourceBuffer];
    const int length = LoadStringA(static_cast<HINSTANCE>(module), id, buffer, sizeof buffer);
    if (length <= 0) return false;
    text->assign(buffer, static_cast<size_t>(length));
    return true;
  }

  void* OpenFile(const char* path, FileMode mode) override {
    if (path == nullptr || path[0] == '\0') {
      RecordError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    const OpenChoice choice = ChoiceFor(mode);
    // Others may read, write and delete, as with the C runtime's own opens
    // (which never deny sharing) and with files on POSIX.
    HANDLE handle =
        CreateFileA(path, choice.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, choice.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      RecordLastError();
      return nullptr;
    }
    if (ReadsFile(mode) && !IsReadableFile(handle)) {
      CloseHandle(handle);
      return nullptr;
    }
    return WrapHandle(handle, choice.crt_flags, choice.crt_mode);
  }

  bool Seek(void* file, int64_t offset, SeekOrigin origin) override {
    if (file == nullptr) return false;
    const int whence = origin == SeekOrigin::kBegin
                           ? SEEK_SET
                           : (origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END);
    if (_fseeki64(static_cast<FILE*>(file), offset, whence) != 0) {
      RecordError(ERROR_NEGATIVE_SEEK);
      return false;
    }
    return true;
  }

  int64_t Tell(void* file) override {
    if (file == nullptr) return -1;
    const int64_t position = _ftelli64(static_cast<FILE*>(file));
    if (position < 0) RecordLastError();
    return position;
  }

  bool RemoveFile(const char* path) override {
    if (path == nullptr || !DeleteFileA(path)) {
      if (path == nullptr) {
        RecordError(ERROR_PATH_NOT_FOUND);
      } else {
        RecordLastError();
      }
      return false;
    }
    return true;
  }

  bool RenameFile(const char* from, const char* to) override {
    if (from == nullptr || to == nullptr) {
      RecordError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
      RecordLastError();
      return false;
    }
    return true;
  }

  bool FileExists(const char* path) override {
    if (path == nullptr || path[0] == '\0') return false;
    // Opened for querying only, others allowed to read; a folder cannot be
    // opened this way, so it does not count.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Pipes and devices open too; only disk files count.
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
  }

  bool FolderExists(const char* path) override {
    if (path == nullptr || path[0] == '\0') return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool QueryFileInfo(const char* path, FileInfo* info) override {
    if (path == nullptr || info == nullptr) {
      RecordError(ERROR_INVALID_PARAMETER);
      return false;
    }
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      RecordLastError();
      return false;
    }
    LARGE_INTEGER size;
    FILETIME creation;
    FILETIME last_access;
    FILETIME last_write;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    const bool ok = disk && GetFileSizeEx(handle, &size) &&
                    GetFileTime(handle, &creation, &last_access, &last_write);
    if (!disk) {
      RecordError(ERROR_BAD_FILE_TYPE);
    } else if (!ok) {
      RecordLastError();
    }
    CloseHandle(handle);
    if (!ok) return false;
    info->size = size.QuadPart;
    info->creation_time = ToUint64(creation);
    info->last_access_time = ToUint64(last_access);
    info->last_write_time = ToUint64(last_write);
    return true;
  }

  std::string TempFolder() override {
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) {
      if (length == 0) RecordLastError();
      return {};
    }
    return std::string(buffer, length);
  }

  bool CreateUniqueTempFile(const char* folder, const char* prefix, std::string* path) override {
    path->clear();
    if (folder == nullptr || folder[0] == '\0') {
      RecordError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    const char* name_prefix = prefix != nullptr ? prefix : "";
    // The prefix names a file, it must not lead elsewhere.
    if (std::strpbrk(name_prefix, "\\/:") != nullptr) {
      RecordError(ERROR_INVALID_PARAMETER);
      return false;
    }
    // GetTempFileNameA creates the file (unique number 0) and keeps the
    // first three characters of the prefix.
    char buffer[MAX_PATH + 1];
    if (GetTempFileNameA(folder, name_prefix, 0, buffer) == 0) {
      RecordLastError();
      return false;
    }
    *path = buffer;
    return true;
  }

  void* CreateReplacement(const char* target) override {
    if (target == nullptr || target[0] == '\0') {
      RecordError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    // A file beside the target whose name says what it is; the
    // rename over the target then stays on one volume.
    const std::string target_path = target;
    const size_t separator = target_path.find_last_of("\\/:");
    const std::string folder =
        separator == std::string::npos ? std::string() : target_path.substr(0, separator + 1);
    const std::string name = target_path.substr(folder.size());
    if (name.empty()) {
      RecordError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    Replacement replacement;
    replacement.target = target_path;
    HANDLE handle = CreateUniqueFile(folder + "." + name.substr(0, 200) + ".malvirex-", ".tmp",
                                     GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, &replacement.temp);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    FILE* file = WrapHandle(handle, _O_WRONLY | _O_BINARY, "wb");
    if (file == nullptr) {
      DeleteFileA(replacement.temp.c_str());
      return nullptr;
    }
    replacements_.emplace(file, std::move(replacement));
    return file;
  }

  bool CommitReplacement(void* handle) override {
    auto found = replacements_.find(handle);
    if (found == replacements_.end()) {
      RecordError(ERROR_INVALID_HANDLE);
      return false;
    }
    const Replacement replacement = std::move(found->second);
    replacements_.erase(found);
    FILE* file = static_cast<FILE*>(handle);
    bool ok = std::fflush(file) == 0 &&
              FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
    if (!ok) RecordLastError();
    // Windows renames over no open file.
    if (std::fclose(file) != 0 && ok) {
      RecordLastError();
      ok = false;
    }
    if (ok && !MoveFileExA(replacement.temp.c_str(), replacement.target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      RecordLastError();
      ok = false;
    }
    if (!ok) DeleteFileA(replacement.temp.c_str());
    return ok;
  }

  void AbandonReplacement(void* handle) override {
    auto found = replacements_.find(handle);
    if (found == replacements_.end()) return;
    std::fclose(static_cast<FILE*>(handle));
    DeleteFileA(found->second.temp.c_str());
    replacements_.erase(found);
  }

  bool SetReplacementMode(void* handle, uint32_t /*mode*/) override {
    // Windows files carry no permission bits; their access comes from the
    // folder they are made in.
    if (replacements_.find(handle) == replacements_.end()) {
      RecordError(ERROR_INVALID_HANDLE);
      return false;
    }
    return true;
  }

  void* LockFile(const char* path) override {
    // A lock on the file itself would keep the commit from renaming over
    // it: Windows renames over no open file. A mutex named after the full
    // path serves every process of the session instead, and goes with a
    // process that ends while holding it (the next owner sees it
    // abandoned, which still grants it). It is recursive for its thread.
    if (path == nullptr || path[0] == '\0') {
      RecordError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
      if (length == 0)
        RecordLastError();
      else
        RecordError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    uint64_t hash = 14695981039346656037ULL;
    for (DWORD i = 0; i < length; ++i) {
      unsigned char c = static_cast<unsigned char>(full[i]);
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      hash = (hash ^ c) * 1099511628211ULL;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\malvirex-lock-%016llx",
                  static_cast<unsigned long long>(hash));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) {
      RecordLastError();
      return nullptr;
    }
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      RecordLastError();
      CloseHandle(mutex);
      return nullptr;
    }
    return mutex;
  }

  void UnlockFile(void* lock) override {
    if (lock == nullptr) return;
    ReleaseMutex(static_cast<HANDLE>(lock));
    CloseHandle(static_cast<HANDLE>(lock));
  }

  void* CreateScratchFile(const char* folder) override {
    if (folder == nullptr || folder[0] == '\0') {
      RecordError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    std::string prefix = folder;
    if (prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    prefix += "DecCi";
    // Deleted by the system when the last handle goes, however the process
    // ends; the same handle reads it back.
    std::string name;
    HANDLE handle = CreateUniqueFile(prefix, ".tmp", GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, &name);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return WrapHandle(handle, _O_RDWR | _O_BINARY, "w+b");
  }

  bool RewindForReading(void* handle, FileMode mode) override {
    FILE* file = static_cast<FILE*>(handle);
    if (file == nullptr) return false;
    if (std::fflush(file) != 0 || _fseeki64(file, 0, SEEK_SET) != 0) {
      RecordLastError();
      return false;
    }
    _setmode(_fileno(file), mode == FileMode::kReadText ? _O_TEXT : _O_BINARY);
    return true;
  }

  std::string CurrentFolder() override {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) {
      RecordLastError();
      return {};
    }
    std::string folder(needed, '\0');
    const DWORD length = GetCurrentDirectoryA(needed, folder.data());
    if (length == 0 || length >= needed) {
      if (length == 0) RecordLastError();
      return {};
    }
    folder.resize(length);
    return folder;
  }

  void* LoadDynamicLibrary(const char* path) override {
    if (path == nullptr || path[0] == '\0') {
      RecordError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The altered search path takes the folder of the library for the
    // libraries it needs; the loader documents it for backslashes only.
    std::string native = path;
    for (char& c : native) {
      if (c == '/') c = '\\';
    }
    HMODULE library = LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) RecordLastError();
    return library;
  }

  void* FindExport(void* library, const char* name) override {
    if (library == nullptr || name == nullptr) {
      RecordError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    if (address == nullptr) {
      RecordLastError();
      return nullptr;
    }
    return reinterpret_cast<void*>(address);
  }

  void FreeDynamicLibrary(void* library) override {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
  }

  uint32_t LastErrorCode() override { return win32::LastErrorCode(); }
  std::string LastErrorText() override { return win32::LastErrorText(); }

  void* OpenSharedBlock(const char* name, uint32_t size) override {
    if (name == nullptr || name[0] == '\0' || size == 0) {
      RecordError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Backed by the paging file: a block nobody else created is a fresh one
    // of zeros that goes away with its last handle.
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, size, name);
    if (mapping == nullptr) {
      RecordLastError();
      return nullptr;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    auto* block = new SharedBlock{mapping, size, {}};
    if (existed && !OwnedByThisUser(mapping)) {
      RecordError(ERROR_ACCESS_DENIED);
      CloseHandle(mapping);
      block->mapping = nullptr;
      block->zeros.assign(size, 0);
    }
    return block;
  }

  const void* MapSharedView(void* handle) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr) return nullptr;
    if (block->mapping == nullptr) return block->zeros.data();
    const void* view = MapViewOfFile(block->mapping, FILE_MAP_READ, 0, 0, block->size);
    if (view == nullptr) RecordLastError();
    return view;
  }

  void UnmapSharedView(void* handle, const void* view) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr || view == nullptr || block->mapping == nullptr) return;
    UnmapViewOfFile(view);
  }

  void CloseSharedBlock(void* handle) override {
    auto* block = static_cast<SharedBlock*>(handle);
    if (block == nullptr) return;
    if (block->mapping != nullptr) CloseHandle(block->mapping);
    delete block;
  }

  uint32_t ProcessId() override { return GetCurrentProcessId(); }

  // Large pages need a privilege that a host rarely has: plain committed
  // pages, aligned to the allocation granularity.
  void* AllocateLargeBlock(size_t size) override {
    if (size == 0) {
      RecordError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) RecordLastError();
    return block;
  }

  void FreeLargeBlock(void* block, size_t /*size*/) override {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
  }

  int32_t ShowMessageBox(void* owner, const char* text, const char* title,
                         uint32_t style) override {
    return MessageBoxA(static_cast<HWND>(owner), text != nullptr ? text : "",
                       title != nullptr ? title : "", style);
  }

  intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t first,
                             intptr_t second) override {
    if (window == nullptr) return 0;
    return SendMessageA(static_cast<HWND>(window), message, first, second);
  }

  void WriteStdout(const char* text, size_t length) override {
    if (text == nullptr || length == 0) return;
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  }

  bool QueryVersion(OsVersion* version) override {
    if (version == nullptr) return false;
    // The extended information first, the basic one when that is refused.
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    OSVERSIONINFOA* info = reinterpret_cast<OSVERSIONINFOA*>(&extended);
    if (!GetVersionExA(info)) {
      extended = {};
      extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      if (!GetVersionExA(info)) {
        RecordLastError();
        return false;
      }
    }
    version->platform_id = info->dwPlatformId;
    version->major = info->dwMajorVersion;
    version->minor = info->dwMinorVersion;
    version->build = info->dwBuildNumber;
    version->service_pack.assign(info->szCSDVersion,
                                 strnlen(info->szCSDVersion, sizeof info->szCSDVersion));
    return true;
  }

  bool ReadRegistryValue(const char* key, const char* name, std::string* value) override {
    value->clear();
    if (key == nullptr) return false;
    HKEY handle = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle);
    if (status != ERROR_SUCCESS) {
      RecordError(static_cast<uint32_t>(status));
      return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    status = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      data.resize(size + 1);
      status = RegQueryValueExA(handle, name, nullptr, &type, data.data(), &size);
    } else if (status == ERROR_SUCCESS) {
      status = ERROR_INVALID_DATA;
    }
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
      RecordError(static_cast<uint32_t>(status));
      return false;
    }
    // The stored text may or may not carry its terminating zero.
    const char* text = reinterpret_cast<const char*>(data.data());
    value->assign(text, strnlen(text, size));
    return true;
  }
  bool ReadEnvironment(const char* name, std::string* value) override {
    value->clear();
    if (name == nullptr) return false;
    char small[256];
    DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
    if (length == 0) return false;
    if (length < sizeof small) {
      value->assign(small, length);
      return true;
    }
    // Too long for the small buffer: `length` is the size it needs.
    std::vector<char> large(length);
    length = GetEnvironmentVariableA(name, large.data(), static_cast<DWORD>(large.size()));
    if (length == 0 || length >= large.size()) return false;
    value->assign(large.data(), length);
    return true;
  }

 private:
  void RecordFileError() override { RecordLastError(); }

  void* own_module_ = nullptr;
  std::unordered_map<void*, Replacement> replacements_;
};

}  // namespace

Os& NativeOs() {
  static Win32Os os;
  return os;
}

}  // namespace malvirex
