#include "service/chip_prop_loader.h"

#include <string>

#include "malvirex/constants.h"
#include "os/os.h"
#include "os/path_logic.h"
#include "platform/file_path.h"
#include "platform/library_loader.h"

namespace malvirex {

namespace {

constexpr char kLoaderTitle[] = "ChipProp Loader";
constexpr char kEntryName[] = "GetServiceInstance";

}  // namespace

C_ChipPropLoader::~C_ChipPropLoader() {
  if (module_ != nullptr && !module_is_self_) malvirex::GetOs().FreeDynamicLibrary(module_);
}

void C_ChipPropLoader::EnsureLoaded() {
  if (module_ != nullptr) return;
  const C_CUString folder = GetModuleFolder(true);
  std::string path;
  if (!malvirex::CombinePath(folder.c_str(), kChipPropLibraryName, &path)) return;
  // Silent: without the library the local store answers.
  module_ = LoadLibraryWithMessage(path.c_str(), kLoaderTitle, nullptr, false);
  if (module_ == nullptr) return;
  entry_ = reinterpret_cast<GetServiceInstanceFn>(
      GetProcAddressWithMessage(module_, kEntryName, kLoaderTitle, nullptr, false));
  // Normally the file is this very library. A reference of our own to it
  // would keep the host's unload from unloading it, and giving that reference
  // back from our own exit code would unmap the code that is running; so it
  // is given back at once, and the host's reference keeps the module alive
  // for as long as this client can be called.
  if (entry_ == &GetServiceInstance) {
    module_is_self_ = true;
    malvirex::GetOs().FreeDynamicLibrary(module_);
  }
}

I_CUIniFile* C_ChipPropLoader::GetPropertyFile(const char* path) {
  EnsureLoaded();
  if (entry_ != nullptr) {
    void* file = nullptr;
    if (entry_(kServiceIniFile, path, nullptr, &file) != 0) return static_cast<I_CUIniFile*>(file);
  }
  return local_store_.LoadIniFile(path);
}

ChipPropLoaderHolder::ChipPropLoaderHolder() {
  // The client frees its library through the backend when the holder goes at
  // exit; making sure the backend exists now makes it outlive the holder.
  NativeOs();
  SetPropertyFileSource(this);
}

ChipPropLoaderHolder::~ChipPropLoaderHolder() {
  if (GetPropertyFileSource() == this) SetPropertyFileSource(nullptr);
}

I_CUIniFile* ChipPropLoaderHolder::GetPropertyFile(const char* path) {
  if (client_ == nullptr) client_ = std::make_unique<C_ChipPropLoader>();
  return client_->GetPropertyFile(path);
}

ChipPropLoaderHolder& ProcessChipPropLoaderHolder() {
  static ChipPropLoaderHolder holder;
  return holder;
}

}  // namespace malvirex
