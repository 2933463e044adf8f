// The operating-system interface: the only way the library reaches the OS.
//
// Every file, module, message, shared-memory and system query of the library
// goes through one `Os` object. There is one implementation per backend
// (src/os/posix/, src/os/win32/); the code above this header never
// knows which one it runs on. errno and GetLastError are read only inside the
// backends.
//
// Paths handed to `Os` are Windows-style 8-bit texts: "\" and "/" both
// separate components, and names compare without regard to ASCII case. The
// POSIX backend maps such a path onto the real file system (see
// src/os/posix/posix_path.h); the Win32 backend hands it to the ANSI
// calls unchanged. Splitting, combining and canonicalising paths is portable
// code (src/os/path_logic.h), never an `Os` call.
//
// Handles (files, libraries, shared blocks, windows) are opaque `void*`;
// null always means "none" or "failed". The library starts no threads, and an
// `Os` is used by one thread at a time.
#ifndef MALVIREX_OS_OS_H_
#define MALVIREX_OS_OS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace malvirex {

// How a file is opened; the same choices as the C runtime's fopen modes. On
// POSIX text and binary modes behave alike (no line-end translation).
enum class FileMode : uint32_t {
  kReadText,      // "r"
  kReadBinary,    // "rb"
  kWriteText,     // "w": created or truncated
  kWriteBinary,   // "wb"
  kAppendText,    // "a"
  kAppendBinary,  // "ab"
  kUpdateText,    // "r+": existing file, read and write
  kUpdateBinary,  // "r+b"
};

enum class SeekOrigin : uint32_t { kBegin, kCurrent, kEnd };

// Times count 100-nanosecond intervals since 1601-01-01 UTC, the unit the
// companion file attribute library uses on every platform.
struct FileInfo {
  int64_t size = 0;
  uint64_t creation_time = 0;
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
};

// Files the library reads stay below 2 GiB, the largest length the file
// attribute queries can report.
inline constexpr int64_t kMaxReadableFile = int64_t{1} << 31;

// The large page of the blocks that AllocateLargeBlock aligns.
inline constexpr size_t kLargePageSize = size_t{2} << 20;

// Platform identifiers of the version information.
inline constexpr uint32_t kPlatformWin32s = 0;
inline constexpr uint32_t kPlatformWindows9x = 1;
inline constexpr uint32_t kPlatformWindowsNt = 2;

struct OsVersion {
  uint32_t platform_id = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string service_pack;
};

// Message box styles and results used by the library (the Win32 values).
inline constexpr uint32_t kMessageBoxOk = 0x00000000;
inline constexpr int32_t kMessageBoxResultOk = 1;

class Os {
 public:
  virtual ~Os() = default;

  // --- The library's own module ---------------------------------------------

  // The handle of the library's own module; null while it is not known yet.
  // The Win32 backend learns it from the entry routine through SetOwnModule;
  // the POSIX backend finds it by itself.
  virtual void* OwnModule() = 0;
  virtual void SetOwnModule(void* module) = 0;
  // Full path of the library's own file; empty when it cannot be found.
  virtual std::string OwnModulePath() = 0;
  // Full path of the file of a module handle (own module or one returned by
  // LoadDynamicLibrary); empty for null or when it cannot be found.
  virtual std::string ModulePath(void* module) = 0;
  // Full path of the host program's executable file; empty when unknown.
  virtual std::string ExecutablePath() = 0;
  // The library's own string resource `id`. Returns false, with `*text`
  // emptied, when there is no such resource or it is empty.
  virtual bool LoadStringResource(uint32_t id, std::string* text) = 0;

  // --- Files ----------------------------------------------------------------

  // Returns the open file, or null. The caller owns the handle and gives it
  // back with CloseFile. A file opened for reading (read and update modes)
  // must be a regular file, or a link to one, of less than kMaxReadableFile
  // bytes: anything else (a folder, a pipe, a device, a larger file) fails
  // like a file that cannot be opened, without waiting for a writer.
  virtual void* OpenFile(const char* path, FileMode mode) = 0;
  // fgets semantics: reads at most `size - 1` bytes, stopping after a line
  // feed (kept), and always zero-terminates when `size > 0`. Returns false
  // when nothing could be read (end of file or error); `buffer` then holds
  // the empty text.
  virtual bool ReadLine(void* file, char* buffer, uint32_t size) = 0;
  // Returns the number of bytes read; less than `size` at the end of the file
  // or on an error.
  virtual uint32_t ReadBlock(void* file, void* buffer, uint32_t size) = 0;
  // Returns the number of bytes written; less than `size` means failure (for
  // example a full disk).
  virtual uint32_t WriteBlock(void* file, const void* data, uint32_t size) = 0;
  virtual bool Seek(void* file, int64_t offset, SeekOrigin origin) = 0;
  // Current position, or -1 on failure.
  virtual int64_t Tell(void* file) = 0;
  // Flushes and closes; false when buffered data could not be written. The
  // handle is invalid afterwards in either case. A null handle gives false.
  virtual bool CloseFile(void* file) = 0;

  virtual bool RemoveFile(const char* path) = 0;
  // Renames `from` to `to`, atomically replacing an existing `to`.
  virtual bool RenameFile(const char* from, const char* to) = 0;
  // True for an existing regular file (or a link to one): not a folder, a
  // pipe or a device.
  virtual bool FileExists(const char* path) = 0;
  virtual bool FolderExists(const char* path) = 0;
  // Size and times of an existing regular file; false when it cannot be
  // opened or is not a regular file.
  virtual bool QueryFileInfo(const char* path, FileInfo* info) = 0;
  // The temporary folder, ending in a separator; empty on failure.
  virtual std::string TempFolder() = 0;
  // Creates a new, empty, uniquely named file in `folder` whose name starts
  // with `prefix` (the Win32 backend keeps only the first three characters),
  // readable and writable by the current user only. On success `*path` holds
  // its full path and the file exists, closed; on failure `*path` is empty.
  virtual bool CreateUniqueTempFile(const char* folder, const char* prefix, std::string* path) = 0;
  // The current folder, without a trailing separator unless it is a root;
  // empty on failure.
  virtual std::string CurrentFolder() = 0;

  // Replacing a file as a whole. CreateReplacement opens, for binary writing,
  // the new content of `target` (which need not exist). A target that is a
  // symbolic link stands for the file the link leads to, which is the one
  // replaced, in its own folder; the link stays as it is. The new content is
  // a file in that folder that carries the permission bits of an existing
  // target (and its owner and group where the process may set them;
  // otherwise, like a new target, it is the current user's only) and that
  // takes no name beside the target where the system allows. Where it must
  // take one, the name starts with "." and the target's name and ends in
  // ".tmp", and the file is locked while it is written; such files that no
  // run holds any more (left by a process that was killed) are removed by
  // the next CreateReplacement of the same target. Write it with WriteBlock,
  // and set its permission bits with SetReplacementMode if it needs others;
  // then CommitReplacement flushes it to the disk and puts it in the
  // target's place in one step, so that the target holds either its old or
  // its complete new content whatever happens; AbandonReplacement drops it,
  // leaving the target as it was. Either call ends the handle. Null, or
  // false, on failure; a failed commit leaves the target as it was and no
  // file behind.
  virtual void* CreateReplacement(const char* target) = 0;
  virtual bool CommitReplacement(void* file) = 0;
  virtual void AbandonReplacement(void* file) = 0;
  // Sets the permission bits (the POSIX mode's low twelve bits) of a
  // replacement before it is committed, on the file itself and never by
  // name. False when `file` is no replacement or the bits cannot be set.
  // Windows keeps no such bits: true there, and nothing changes.
  virtual bool SetReplacementMode(void* file, uint32_t mode) = 0;

  // An exclusive lock for a change that reads a file and writes it back:
  // held by one caller at a time among all processes that ask for it, and
  // waited for while another holds it. It belongs to the file the name
  // refers to when the lock is granted, so a replacement committed by the
  // holder releases nobody early: a waiter then takes the lock of the new
  // file. Taking it again in the same process while it is held does not
  // wait (each LockFile needs its UnlockFile). The lock goes with the
  // process however it ends. Null on failure (POSIX: also when the file
  // cannot be opened for reading or is no regular file).
  virtual void* LockFile(const char* path) = 0;
  virtual void UnlockFile(void* lock) = 0;

  // A new file in `folder` (the temporary folder, as TempFolder gives it),
  // readable and writable by the current user only, opened for binary
  // reading and writing. It has no name and cannot outlive the handle or
  // the process; where the system keeps no unnamed files, the name it is
  // made under is removed before this returns (before anything is written).
  // Null on failure.
  virtual void* CreateScratchFile(const char* folder) = 0;
  // Writes out what is buffered, goes back to the start of a file opened for
  // reading and writing and reads it from then on as `mode` (kReadText or
  // kReadBinary) tells.
  virtual bool RewindForReading(void* file, FileMode mode) = 0;

  // --- Dynamic libraries ----------------------------------------------------

  // Loads a library; the folder of the library is searched first for the
  // libraries it needs in turn. Null on failure (see LastErrorCode).
  virtual void* LoadDynamicLibrary(const char* path) = 0;
  // Null when the export is missing or `library` is null.
  virtual void* FindExport(void* library, const char* name) = 0;
  virtual void FreeDynamicLibrary(void* library) = 0;
  // The code and the system message text of the last failed call of this
  // interface (library, file or shared memory call) on this backend.
  virtual uint32_t LastErrorCode() = 0;
  virtual std::string LastErrorText() = 0;

  // --- Shared memory --------------------------------------------------------

  // Opens (or creates) the named block of `size` bytes for reading only. A
  // block that no other module created reads as `size` zero bytes and leaves
  // nothing behind once closed. So does a block that another user could have
  // made or filled: one whose owner is not this process's (effective) user,
  // or, where the system has such modes, one that others may write. Null on
  // failure.
  virtual void* OpenSharedBlock(const char* name, uint32_t size) = 0;
  // Maps a read-only view of the whole block; null on failure. The view is
  // valid until UnmapSharedView.
  virtual const void* MapSharedView(void* block) = 0;
  virtual void UnmapSharedView(void* block, const void* view) = 0;
  virtual void CloseSharedBlock(void* block) = 0;
  virtual uint32_t ProcessId() = 0;

  // --- Large blocks of memory ----------------------------------------------

  // A block of `size` bytes straight from the system, zero-filled, for the
  // buffers that grow with a file's size (small ones come from the normal
  // allocator). Where the system backs memory with large pages on request,
  // a block of at least kLargePageSize bytes starts on such a boundary and
  // its whole large pages get them, so that its first touch faults once per
  // large page instead of once per page. Null on failure and for size 0.
  // Given back with FreeLargeBlock and the same size; a null block is
  // ignored.
  virtual void* AllocateLargeBlock(size_t size) = 0;
  virtual void FreeLargeBlock(void* block, size_t size) = 0;

  // --- Messages and system information --------------------------------------

  // Shows a modal message box; returns the button pressed (kMessageBoxResultOk
  // where there is no user to ask).
  virtual int32_t ShowMessageBox(void* owner, const char* text, const char* title,
                                 uint32_t style) = 0;
  // Sends a window message synchronously and returns its result; a message to
  // a null window is dropped and gives 0.
  virtual intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t first,
                                     intptr_t second) = 0;
  // Writes the text as it is to the process's standard output.
  virtual void WriteStdout(const char* text, size_t length) = 0;
  // False when the version cannot be read; `*version` is then unchanged.
  virtual bool QueryVersion(OsVersion* version) = 0;
  // A text value under HKEY_LOCAL_MACHINE; false (with `*value` emptied) when
  // it is absent, which it always is where there is no registry.
  virtual bool ReadRegistryValue(const char* key, const char* name, std::string* value) = 0;

  // Process environment.
  // The value of environment variable `name`; false (with `*value` emptied)
  // when it is not set.
  virtual bool ReadEnvironment(const char* name, std::string* value) = 0;
};

// The backend the process uses: the override installed by a test, if any,
// otherwise NativeOs().
Os& GetOs();
// The backend of the platform the library was built for; lives for the whole
// process.
Os& NativeOs();

// Forwards every call to another `Os`: derive from it to replace single calls,
// for example to inject a failed open, a full disk, a failed rename or a
// missing export, and leave the rest to the native backend.
class OsWrapper : public Os {
 public:
  explicit OsWrapper(Os& target = NativeOs()) : target_(target) {}
  ~OsWrapper() override = default;

  Os& target() { return target_; }

  void* OwnModule() override { return target_.OwnModule(); }
  void SetOwnModule(void* module) override { target_.SetOwnModule(module); }
  std::string OwnModulePath() override { return target_.OwnModulePath(); }
  std::string ModulePath(void* module) override { return target_.ModulePath(module); }
  std::string ExecutablePath() override { return target_.ExecutablePath(); }
  bool LoadStringResource(uint32_t id, std::string* text) override {
    return target_.LoadStringResource(id, text);
  }
  void* OpenFile(const char* path, FileMode mode) override { return target_.OpenFile(path, mode); }
  bool ReadLine(void* file, char* buffer, uint32_t size) override {
    return target_.ReadLine(file, buffer, size);
  }
  uint32_t ReadBlock(void* file, void* buffer, uint32_t size) override {
    return target_.ReadBlock(file, buffer, size);
  }
  uint32_t WriteBlock(void* file, const void* data, uint32_t size) override {
    return target_.WriteBlock(file, data, size);
  }
  bool Seek(void* file, int64_t offset, SeekOrigin origin) override {
    return target_.Seek(file, offset, origin);
  }
  int64_t Tell(void* file) override { return target_.Tell(file); }
  bool CloseFile(void* file) override { return target_.CloseFile(file); }
  bool RemoveFile(const char* path) override { return target_.RemoveFile(path); }
  bool RenameFile(const char* from, const char* to) override {
    return target_.RenameFile(from, to);
  }
  bool FileExists(const char* path) override { return target_.FileExists(path); }
  bool FolderExists(const char* path) override { return target_.FolderExists(path); }
  bool QueryFileInfo(const char* path, FileInfo* info) override {
    return target_.QueryFileInfo(path, info);
  }
  std::string TempFolder() override { return target_.TempFolder(); }
  bool CreateUniqueTempFile(const char* folder, const char* prefix, std::string* path) override {
    return target_.CreateUniqueTempFile(folder, prefix, path);
  }
  std::string CurrentFolder() override { return target_.CurrentFolder(); }
  void* CreateReplacement(const char* target) override { return target_.CreateReplacement(target); }
  bool CommitReplacement(void* file) override { return target_.CommitReplacement(file); }
  void AbandonReplacement(void* file) override { target_.AbandonReplacement(file); }
  bool SetReplacementMode(void* file, uint32_t mode) override {
    return target_.SetReplacementMode(file, mode);
  }
  void* LockFile(const char* path) override { return target_.LockFile(path); }
  void UnlockFile(void* lock) override { target_.UnlockFile(lock); }
  void* CreateScratchFile(const char* folder) override { return target_.CreateScratchFile(folder); }
  bool RewindForReading(void* file, FileMode mode) override {
    return target_.RewindForReading(file, mode);
  }
  void* LoadDynamicLibrary(const char* path) override { return target_.LoadDynamicLibrary(path); }
  void* FindExport(void* library, const char* name) override {
    return target_.FindExport(library, name);
  }
  void FreeDynamicLibrary(void* library) override { target_.FreeDynamicLibrary(library); }
  uint32_t LastErrorCode() override { return target_.LastErrorCode(); }
  std::string LastErrorText() override { return target_.LastErrorText(); }
  void* OpenSharedBlock(const char* name, uint32_t size) override {
    return target_.OpenSharedBlock(name, size);
  }
  const void* MapSharedView(void* block) override { return target_.MapSharedView(block); }
  void UnmapSharedView(void* block, const void* view) override {
    target_.UnmapSharedView(block, view);
  }
  void CloseSharedBlock(void* block) override { target_.CloseSharedBlock(block); }
  uint32_t ProcessId() override { return target_.ProcessId(); }
  void* AllocateLargeBlock(size_t size) override { return target_.AllocateLargeBlock(size); }
  void FreeLargeBlock(void* block, size_t size) override { target_.FreeLargeBlock(block, size); }
  int32_t ShowMessageBox(void* owner, const char* text, const char* title,
                         uint32_t style) override {
    return target_.ShowMessageBox(owner, text, title, style);
  }
  intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t first,
                             intptr_t second) override {
    return target_.SendWindowMessage(window, message, first, second);
  }
  void WriteStdout(const char* text, size_t length) override { target_.WriteStdout(text, length); }
  bool QueryVersion(OsVersion* version) override { return target_.QueryVersion(version); }
  bool ReadRegistryValue(const char* key, const char* name, std::string* value) override {
    return target_.ReadRegistryValue(key, name, value);
  }
  bool ReadEnvironment(const char* name, std::string* value) override {
    return target_.ReadEnvironment(name, value);
  }

 private:
  Os& target_;
};

// Holds GetOs().LockFile(path) for its own lifetime; held() is false when
// the lock could not be taken (nothing is then held).
class ScopedFileLock {
 public:
  explicit ScopedFileLock(const char* path)
      : lock_(path != nullptr ? GetOs().LockFile(path) : nullptr) {}
  ~ScopedFileLock() {
    if (lock_ != nullptr) GetOs().UnlockFile(lock_);
  }
  ScopedFileLock(const ScopedFileLock&) = delete;
  ScopedFileLock& operator=(const ScopedFileLock&) = delete;
  bool held() const { return lock_ != nullptr; }

 private:
  void* lock_;
};

// Makes GetOs() return `replacement` for the lifetime of this object, then
// restores the backend that was in place before. Overrides nest. For tests,
// and for a program that adjusts single calls around one operation of the
// library; `replacement` must outlive the override.
class ScopedOsOverride {
 public:
  explicit ScopedOsOverride(Os& replacement);
  ~ScopedOsOverride();
  ScopedOsOverride(const ScopedOsOverride&) = delete;
  ScopedOsOverride& operator=(const ScopedOsOverride&) = delete;

 private:
  Os* previous_;
};

}  // namespace malvirex

#endif  // MALVIREX_OS_OS_H_
