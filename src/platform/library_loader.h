// Loading of dynamic libraries with optional error message boxes, and the
// process-wide holder of the optional companion file attribute library.
#ifndef MALVIREX_PLATFORM_LIBRARY_LOADER_H_
#define MALVIREX_PLATFORM_LIBRARY_LOADER_H_

#include <cstdint>

namespace malvirex {

// Loads the library at `path`; the libraries it needs in turn are searched
// for in its own folder first. Returns its handle, or null. Only on failure
// and with `show` set, a message box with an OK button, owned by `owner` and
// titled `title` ("Load Dll Library" when null), gives the path, the
// platform's error code and the system's text for it. The caller frees the
// handle with the platform's FreeDynamicLibrary.
void* LoadLibraryWithMessage(const char* path, const char* title, void* owner, bool show);

// The address of the export `name` of `module`, or null. A null module gives
// null at once and shows nothing. Only on failure and with `show` set, a
// message box ("Get Procedure Address" when `title` is null) gives the name,
// the module's path, the error code and the system's text.
void* GetProcAddressWithMessage(void* module, const char* name, const char* title, void* owner,
                                bool show);

// File name of the companion library, looked for beside our own file.
#if defined(_WIN32)
inline constexpr char kFileAttributesLibraryName[] = "FileAttributes.dll";
#else
inline constexpr char kFileAttributesLibraryName[] = "libFileAttributes.so";
#endif

// Holds the companion library for the life of the process: loaded at
// construction when the platform supports it and it is present (a missing
// library passes silently), freed at destruction.
class C_FileAttributesLib {
 public:
  C_FileAttributesLib();
  C_FileAttributesLib(const C_FileAttributesLib&) = delete;
  C_FileAttributesLib& operator=(const C_FileAttributesLib&) = delete;
  ~C_FileAttributesLib();

  // The file's length, or -1 when it cannot be read (or does not fit in 31
  // bits). Through the companion library's export of the same name when it is
  // loaded (a missing export shows a message box titled "File Attributes" and
  // gives -1), otherwise from the file system.
  int32_t GetFileLen(const char* path);
  // The file's creation, last-access and last-write times in 100-nanosecond
  // intervals since 1601-01-01 UTC, each where a pointer is given; 1, or 0
  // when they cannot be read. Same sources as GetFileLen.
  int32_t GetFileTimes(const char* path, uint64_t* creation, uint64_t* last_access,
                       uint64_t* last_write);

  // The companion library's handle; null when it is not loaded.
  void* module() const { return module_; }

 private:
  void* module_ = nullptr;
};

// The process-wide holder, created on first use and destroyed at exit.
C_FileAttributesLib& ProcessFileAttributesLib();

}  // namespace malvirex

#endif  // MALVIREX_PLATFORM_LIBRARY_LOADER_H_
