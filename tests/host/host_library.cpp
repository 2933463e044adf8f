/*
 * Wraps the platform's dynamic loader and the making of a unique folder, with one set of bodies
 * for Windows and one for POSIX. A handle from OpenLibrary travels as an opaque pointer to
 * FindSymbol and at last to CloseLibrary, which ignores null. LibraryError reads the loader's
 * latest error, so it must come right after the failed call.
 */
#include "host_library.h"

#if defined(_WIN32)
#include <windows.h>

#include "message_box_hook.h"
#else
#include <dlfcn.h>
#include <stdlib.h>
#endif

#include <filesystem>
#include <random>

namespace host_test {

#if defined(_WIN32)

void* OpenLibrary(const std::string& path) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library != nullptr) malvirex_test::RecordMessageBoxesOnStderr(library);
  return library;
}

void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
  if (library != nullptr) ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string LibraryError() { return "error " + std::to_string(GetLastError()); }

std::string MakeFreshFolder(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + std::to_string(random());
    std::error_code error;
    // False without an error means the name already exists, so a collision draws another number.
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return {};
}

#else

void* OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

std::string LibraryError() {
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

std::string MakeFreshFolder(const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so templ itself becomes the folder's name.
  std::string templ = prefix + "XXXXXX";
  return mkdtemp(templ.data()) != nullptr ? templ : std::string();
}

#endif

}  // namespace host_test
