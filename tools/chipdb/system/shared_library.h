// Shared libraries loaded into the tool's process at run time.
#ifndef CHIPDB_SYSTEM_SHARED_LIBRARY_H_
#define CHIPDB_SYSTEM_SHARED_LIBRARY_H_

#include <string>

namespace chipdb {

// The library at `path`, its references bound at once and its symbols kept
// to itself; null with `*error` set to the loader's message when it does not
// load.
void* LoadSharedLibrary(const std::string& path, std::string* error);

// The address of the export `name` of a loaded library, or null.
void* FindExport(void* library, const char* name);

// The file a loaded library was loaded from, every link resolved; empty
// when it cannot be told.
std::string SharedLibraryFile(void* library);

// Unloads a library LoadSharedLibrary gave; every object it made goes with it.
void UnloadSharedLibrary(void* library);

}  // namespace chipdb

#endif  // CHIPDB_SYSTEM_SHARED_LIBRARY_H_
