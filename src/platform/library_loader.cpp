/*
 * Loads dynamic libraries and finds their exports, with a message box on failure if asked, and
 * reads file lengths and times through one optional companion library. The C_FileAttributesLib
 * constructor settles the source once: it checks the system version, then tries the library in our
 * own module's folder. From then on a non-null module_ sends both read methods to the library's
 * exports, and a null one sends them to the Os file query. A loaded library that lacks an export
 * makes the call fail, with no turn to the file system.
 */
#include "platform/library_loader.h"

#include <cstdint>
#include <string>

#include "malvirex/abi.h"
#include "os/os.h"
#include "os/path_logic.h"
#include "platform/file_path.h"
#include "platform/system_info.h"

namespace malvirex {

namespace {

// The load failure text is formatted into a buffer of this size and cut there.
constexpr size_t kMessageBufferSize = 512;

// The companion library's exports.
using GetFileLenFunction = int32_t(MALVIREX_CALL*)(const char* path);
using GetFileTimesFunction = int32_t(MALVIREX_CALL*)(const char* path, uint64_t* creation,
                                                     uint64_t* last_access, uint64_t* last_write);

// A null pointer for %s is undefined in printf-style formatting, so texts from callers go through
// here first.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool SupportsCompanionLibrary(uint32_t platform_id, uint32_t major, uint32_t minor) {
  if (platform_id == malvirex::kPlatformWindowsNt) return true;
  if (platform_id == malvirex::kPlatformWindows9x) return major >= 5 || (major == 4 && minor > 0);
  return false;
}

// The cast is unchecked, so Function must match the export's signature and calling convention. The
// lookup runs anew at each call and no pointer is kept, so a missing export shows its box each
// time and no address outlives the module.
template <typename Function>
Function ResolveCompanionExport(void* module, const char* name) {
  return reinterpret_cast<Function>(
      GetProcAddressWithMessage(module, name, "File Attributes", nullptr, true));
}

}  // namespace

void* LoadLibraryWithMessage(const char* path, const char* title, void* owner, bool show) {
  malvirex::Os& os = malvirex::GetOs();
  void* module = os.LoadDynamicLibrary(path);
  if (module != nullptr || !show) return module;
  // The error is read at once, because later system calls may replace it.
  const uint32_t code = os.LastErrorCode();
  const std::string system_text = os.LastErrorText();
  char message[kMessageBufferSize];
  // %lu takes an unsigned long, which is wider than uint32_t on some platforms, hence the cast.
  FormatToBuffer(message, sizeof message, "Load '%s' failed !\r\nError Code %lu: %s", OrEmpty(path),
                 static_cast<unsigned long>(code), system_text.c_str());
  os.ShowMessageBox(owner, message, title != nullptr ? title : "Load Dll Library",
                    malvirex::kMessageBoxOk);
  return nullptr;
}

void* GetProcAddressWithMessage(void* module, const char* name, const char* title, void* owner,
                                bool show) {
  if (module == nullptr) return nullptr;
  malvirex::Os& os = malvirex::GetOs();
  void* address = os.FindExport(module, name);
  if (address != nullptr || !show) return address;
  const uint32_t code = os.LastErrorCode();
  const std::string system_text = os.LastErrorText();
  std::string module_path = os.ModulePath(module);
  if (module_path.size() > malvirex::kMaxPathLength) module_path.resize(malvirex::kMaxPathLength);
  char message[kMessageBufferSize];
  FormatToBuffer(message, sizeof message,
                 "Get '%s()' address from '%s' failed !\r\nError Code %lu: %s", OrEmpty(name),
                 module_path.c_str(), static_cast<unsigned long>(code), system_text.c_str());
  os.ShowMessageBox(owner, message, title != nullptr ? title : "Get Procedure Address",
                    malvirex::kMessageBoxOk);
  return nullptr;
}

C_FileAttributesLib::C_FileAttributesLib() {
  uint32_t platform_id = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
  char version_text[100];
  // Each early return leaves module_ null, which is a working state: the methods then use the file
  // system.
  if (GetOSVersionText(&platform_id, version_text, sizeof version_text, &major, &minor) == 0) {
    return;
  }
  if (!SupportsCompanionLibrary(platform_id, major, minor)) return;
  C_CUString path = GetModuleFolder(true);
  path += kFileAttributesLibraryName;
  module_ = LoadLibraryWithMessage(path.c_str(), nullptr, nullptr, false);
}

C_FileAttributesLib::~C_FileAttributesLib() {
  if (module_ != nullptr) malvirex::GetOs().FreeDynamicLibrary(module_);
  module_ = nullptr;
}

int32_t C_FileAttributesLib::GetFileLen(const char* path) {
  if (module_ != nullptr) {
    auto function = ResolveCompanionExport<GetFileLenFunction>(module_, "GetFileLen");
    return function != nullptr ? function(path) : -1;
  }
  malvirex::FileInfo info;
  if (path == nullptr || !malvirex::GetOs().QueryFileInfo(path, &info)) return -1;
  // An empty file gives 0, so -1 stays free to mean failure; 2147483647 is the largest length
  // returned and 2147483648 already gives -1.
  if (info.size < 0 || info.size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.size);
}

int32_t C_FileAttributesLib::GetFileTimes(const char* path, uint64_t* creation,
                                          uint64_t* last_access, uint64_t* last_write) {
  if (module_ != nullptr) {
    auto function = ResolveCompanionExport<GetFileTimesFunction>(module_, "GetFileTimes");
    return function != nullptr ? function(path, creation, last_access, last_write) : 0;
  }
  malvirex::FileInfo info;
  if (path == nullptr || !malvirex::GetOs().QueryFileInfo(path, &info)) return 0;
  // Nothing is stored before the query has succeeded, so on failure the caller's variables keep
  // their values.
  if (creation != nullptr) *creation = info.creation_time;
  if (last_access != nullptr) *last_access = info.last_access_time;
  if (last_write != nullptr) *last_write = info.last_write_time;
  return 1;
}

C_FileAttributesLib& ProcessFileAttributesLib() {
  static C_FileAttributesLib library;
  return library;
}

}  // namespace malvirex
