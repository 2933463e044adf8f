#include "system/shared_library.h"

#include <dlfcn.h>

namespace chipdb {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : "?";
  }
  return library;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

void UnloadSharedLibrary(void* library) { dlclose(library); }

}  // namespace chipdb
