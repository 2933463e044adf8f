// The property loader client: how include lists obtain a property file, so
// that every reader of chip properties in the process shares one cache.
//
// The client loads the library's own file from the library's own folder,
// resolves its GetServiceInstance export and asks service 12 for the file;
// normally that is this very library, so the answer comes from the
// process-wide property store the host reaches too. Without that route (the
// file is not there, or lacks the export, or the service declines) it asks a
// property store of its own. Nothing is ever shown.
//
// States: not loaded (module null; every call tries the load again), loaded
// without entry (the module is kept and never reloaded; the local store
// answers), loaded with entry. A module that is some other library is freed
// once when the client is destroyed; when the module turns out to be this
// library itself (its entry is our own GetServiceInstance), the reference the
// load took is given back at once instead, so that the client never keeps its
// own library loaded nor frees it while it is being unloaded. Not
// thread-safe.
#ifndef MALVIREX_SERVICE_CHIP_PROP_LOADER_H_
#define MALVIREX_SERVICE_CHIP_PROP_LOADER_H_

#include <memory>

#include "config/property_file_source.h"
#include "malvirex/exports.h"
#include "malvirex/ini_file.h"
#include "property/chip_property_store.h"

namespace malvirex {

// The file name the client loads from the library's folder.
#if defined(_WIN32)
inline constexpr char kChipPropLibraryName[] = "Malvirex.dll";
#else
inline constexpr char kChipPropLibraryName[] = "libMalvirex.so";
#endif

class C_ChipPropLoader {
 public:
  C_ChipPropLoader() = default;
  C_ChipPropLoader(const C_ChipPropLoader&) = delete;
  C_ChipPropLoader& operator=(const C_ChipPropLoader&) = delete;
  ~C_ChipPropLoader();

  // The parsed property file for the path as service 12 hands it out (or, on
  // the fallback route, as the local store has it); null when there is none.
  // The file belongs to the store behind the route taken; never release it.
  I_CUIniFile* GetPropertyFile(const char* path);

  // Loads the library and resolves its entry unless the library is loaded
  // already; run at the start of every GetPropertyFile. A failed load leaves
  // the module null, so the next call tries again.
  void EnsureLoaded();

  void* module() const { return module_; }
  GetServiceInstanceFn entry() const { return entry_; }

 private:
  void* module_ = nullptr;
  GetServiceInstanceFn entry_ = nullptr;
  bool module_is_self_ = false;
  C_ChipPropertyStore local_store_;
};

// The holder of the process-wide client, the eighth of the process-wide
// objects: empty at load, it creates the client on the first request. While
// it lives it is the installed PropertyFileSource of the include lists.
class ChipPropLoaderHolder : public PropertyFileSource {
 public:
  ChipPropLoaderHolder();
  ChipPropLoaderHolder(const ChipPropLoaderHolder&) = delete;
  ChipPropLoaderHolder& operator=(const ChipPropLoaderHolder&) = delete;
  ~ChipPropLoaderHolder();

  // Creates the client on first use and asks it.
  I_CUIniFile* GetPropertyFile(const char* path) override;

  // The client; null until the first GetPropertyFile.
  C_ChipPropLoader* client() const { return client_.get(); }

 private:
  std::unique_ptr<C_ChipPropLoader> client_;
};

ChipPropLoaderHolder& ProcessChipPropLoaderHolder();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_CHIP_PROP_LOADER_H_
