#include "host/host_library.h"

#include <filesystem>
#include <system_error>

#include "system/file_probe.h"
#include "system/shared_library.h"
#include "system/tool_paths.h"

namespace chipdb {
namespace {

// The library's folder relative to the tool's: that of an installed tree
// (from its bin folder) and that of the build, both passed by the build.
#ifndef CHIPDB_INSTALLED_LIBRARY_DIR
#define CHIPDB_INSTALLED_LIBRARY_DIR "../lib"
#endif
#ifndef CHIPDB_BUILD_LIBRARY_DIR
#define CHIPDB_BUILD_LIBRARY_DIR CHIPDB_INSTALLED_LIBRARY_DIR
#endif

constexpr const char* kLibraryName = "libMalvirex.so";
// Read by the library from its own folder.
constexpr const char* kPartNoFileName = "ChipSelectInfo.cfg";

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FindLibrary() {
  return FirstExisting(
      Candidates({".", CHIPDB_INSTALLED_LIBRARY_DIR, CHIPDB_BUILD_LIBRARY_DIR}, kLibraryName),
      kLibraryName);
}

std::string LibraryPath(const GlobalOptions& options) {
  return options.library.empty() ? FindLibrary() : options.library;
}

std::string DefaultPartNoFile(const GlobalOptions& options) {
  return DefaultPartNoFile(LibraryPath(options));
}

std::string DefaultPartNoFile(const std::string& library) {
  if (library.empty()) return "";
  const std::filesystem::path folder = std::filesystem::path(library).parent_path();
  return (folder.empty() ? std::filesystem::path(kPartNoFileName) : folder / kPartNoFileName)
      .string();
}

std::string DisplayPath(const std::string& path, bool given_by_user) {
  std::filesystem::path p(path);
  if (p.is_relative()) return path;
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (!ec) {
    std::filesystem::path relative = p.lexically_normal().lexically_relative(here);
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
  }
  return given_by_user ? path : p.filename().string();
}

HostLibrary::~HostLibrary() {
  if (handle_ != nullptr) UnloadSharedLibrary(handle_);
}

bool HostLibrary::Open(const std::string& path, std::string* error) {
  if (!IsFile(path)) {
    *error = "cannot find the chip database library '" + path + "' (use --library PATH)";
    return false;
  }
  std::string why;
  handle_ = LoadSharedLibrary(path, &why);
  if (handle_ == nullptr) {
    *error = "cannot load the chip database library '" + path + "': " + why;
    return false;
  }
  create_ = reinterpret_cast<CreateServiceInstanceFn>(FindExport(handle_, "CreateServiceInstance"));
  get_ = reinterpret_cast<GetServiceInstanceFn>(FindExport(handle_, "GetServiceInstance"));
  if (create_ == nullptr || get_ == nullptr) {
    *error = "'" + path + "' is not the chip database library (its entry points are missing)";
    return false;
  }
  file_ = SharedLibraryFile(handle_);
  return true;
}

I_ItemProperty* HostLibrary::GetItemProperty(const std::string& file,
                                             const std::string& item) const {
  void* out = nullptr;
  if (get_(9, file.c_str(), item.c_str(), &out) == 0) return nullptr;
  return static_cast<I_ItemProperty*>(out);
}

I_PartNoInfoMgr* HostLibrary::GetPartNoInfoMgr() const {
  void* out = nullptr;
  if (get_(10, nullptr, nullptr, &out) == 0) return nullptr;
  return static_cast<I_PartNoInfoMgr*>(out);
}

I_SFRInfo* HostLibrary::GetSFRInfo(const std::string& file, const std::string& item) const {
  void* out = nullptr;
  if (get_(11, file.c_str(), item.c_str(), &out) == 0) return nullptr;
  return static_cast<I_SFRInfo*>(out);
}

I_CUIniFile* HostLibrary::GetIniFile(const std::string& file) const {
  void* out = nullptr;
  if (get_(12, file.c_str(), nullptr, &out) == 0) return nullptr;
  return static_cast<I_CUIniFile*>(out);
}

ChipDatabase::~ChipDatabase() {
  if (manager_ != nullptr) manager_->Release();
}

bool ChipDatabase::Load(const std::string& main_file, std::string* error, bool keep_manager) {
  main_file_ = main_file;
  const std::string unreadable = UnreadableReason(main_file);
  if (!unreadable.empty()) {
    *error = "cannot read the chip database '" + main_file + "': " + unreadable;
    return false;
  }
  void* out = nullptr;
  if (library_.create()(1, &out) == 0 || out == nullptr) {
    *error = "the chip database library gave no chip information manager";
    return false;
  }
  manager_ = static_cast<I_ChipInfoMgr*>(out);
  if (manager_->Load(main_file.c_str()) == 0) {
    *error = "cannot load the chip database '" + main_file + "'";
    if (library_.refusal_reason()) *error += ": " + library_.refusal_reason()(main_file);
    return false;
  }
  if (!keep_manager) {
    manager_->Release();
    manager_ = nullptr;
  }
  ini_ = library_.GetIniFile(main_file);
  if (ini_ == nullptr) {
    *error = "cannot parse the chip database '" + main_file + "'";
    return false;
  }
  return true;
}

}  // namespace chipdb
