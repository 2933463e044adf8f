// What a host needs of its own platform to reach the library: load it, find
// an export, free it, and the calling convention of interface slots. Kept
// apart so that the host tests read the same on every platform.
#ifndef MALVIREX_TESTS_HOST_HOST_LIBRARY_H_
#define MALVIREX_TESTS_HOST_HOST_LIBRARY_H_

#include <string>

// A host written from the interface tables calls each slot with the object
// first; on 32-bit Windows that is the member call convention (the object in
// ECX, the callee pops), elsewhere a plain call.
#if defined(_WIN32) && defined(__i386__)
#define MALVIREX_HOST_SLOT_CALL __attribute__((thiscall))
// The pedantic warnings call that convention on a plain function pointer an
// extension (it is applied all the same); such a host needs exactly that.
#pragma GCC diagnostic ignored "-Wattributes"
#else
#define MALVIREX_HOST_SLOT_CALL
#endif

namespace host_test {

// The library's file name as a host ships it.
#if defined(_WIN32)
inline constexpr char kLibraryFileName[] = "Malvirex.dll";
#else
inline constexpr char kLibraryFileName[] = "libMalvirex.so";
#endif

// LoadLibraryA or dlopen (immediate binding, local symbols); null on failure,
// with LibraryError() saying why. On Windows the library's message boxes
// are then recorded on standard error, as the POSIX backend shows them.
void* OpenLibrary(const std::string& path);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
std::string LibraryError();

// A new, empty folder named from `prefix` (a path whose last component the
// function completes to a unique name); empty on failure.
std::string MakeFreshFolder(const std::string& prefix);

}  // namespace host_test

#endif  // MALVIREX_TESTS_HOST_HOST_LIBRARY_H_
