#include "system/shared_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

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

std::string SharedLibraryFile(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
    return {};
  }
  char resolved[PATH_MAX];
  return realpath(map->l_name, resolved) != nullptr ? resolved : "";
}

void UnloadSharedLibrary(void* library) { dlclose(library); }

}  // namespace chipdb
