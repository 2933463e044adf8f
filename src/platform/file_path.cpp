#include "platform/file_path.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "os/os.h"
#include "os/text.h"
#include "platform/msg_handler.h"

namespace malvirex {

namespace {

using malvirex::kMaxPathComponent;
using malvirex::kMaxPathLength;

// ResolvePath works in buffers of this size, like the configuration readers
// that call it; the canonical result must still fit a platform path.
constexpr size_t kResolveBufferSize = 2080;

// Refuses an overlong part instead of cutting it: 255 characters fit, and the last of the 256
// bytes holds the terminator.
bool CopyPart(std::string_view part, char (&target)[kMaxPathComponent + 1]) {
  if (part.size() > kMaxPathComponent) return false;
  std::memcpy(target, part.data(), part.size());
  target[part.size()] = '\0';
  return true;
}

}  // namespace

void C_FilePath::SetPath(const char* text) {
  path.clear();
  drive[0] = folder[0] = file_name[0] = extension[0] = '\0';
  const std::string_view whole = malvirex::TextView(text);
  if (whole.empty() || whole.size() > kMaxPathLength) return;

  malvirex::PathParts parts = malvirex::SplitPath(whole);
  if (parts.drive.empty()) {
    // A scheme of several letters and a colon ("tool:...") counts as the
    // drive; what follows it is split again.
    const size_t colon = whole.find(':');
    // For "tool:data" the colon is at 4, so the drive becomes the first 5 characters, "tool:", and
    // "data" is split.
    if (colon != whole.npos) {
      parts = malvirex::SplitPath(whole.substr(colon + 1));
      parts.drive = whole.substr(0, colon + 1);
    }
  }
  if (!CopyPart(parts.drive, drive) || !CopyPart(parts.folder, folder) ||
      !CopyPart(parts.name, file_name) || !CopyPart(parts.extension, extension)) {
    // Parts before the overlong one are already copied, so all are emptied again.
    drive[0] = folder[0] = file_name[0] = extension[0] = '\0';
    return;
  }
  // Set last, so a path that is not empty means the split succeeded.
  path = text;
}

C_CUString C_FilePath::DriveAndFolder() const {
  C_CUString result(drive);
  result += folder;
  return result;
}

C_CUString GetModuleFolder(bool keep_trailing_backslash) {
  return ModuleFolderOf(malvirex::GetOs().OwnModulePath(), keep_trailing_backslash);
}

C_CUString ModuleFolderOf(std::string module_path, bool keep_trailing_backslash) {
  malvirex::AsciiUpperInPlace(module_path);
  C_FilePath split(module_path.c_str());

  C_CUString result(split.drive);
  if (split.folder[0] == '\0') {
    result += '\\';
    return result;
  }
  if (!malvirex::IsPathSeparator(split.folder[0])) result += '\\';
  result += split.folder;
  // The root folder keeps its separator in either case.
  const size_t root_size = std::strlen(split.drive) + 1;
  if (!keep_trailing_backslash) {
    while (result.size() > root_size && malvirex::IsPathSeparator(result.back())) {
      result.pop_back();
    }
  } else if (keep_trailing_backslash && !malvirex::IsPathSeparator(result.back())) {
    result += '\\';
  }
  return result;
}

int32_t ResolvePath(const char* base_folder, C_CUString& path, int32_t kind, int32_t report_mode) {
  if (malvirex::IsRelativePath(path)) {
    const std::string_view base = malvirex::TextView(base_folder);
    if (base.size() >= kResolveBufferSize || path.size() >= kResolveBufferSize) return 0;
    // Combined into a local, so a failure leaves the caller's path untouched.
    std::string resolved;
    if (!malvirex::CombinePath(base, path, &resolved)) return 0;
    path = std::move(resolved);
  }
  // Stays 0 for kinds without a check, which then pass. A failed check still leaves the combined
  // path in `path`, and the message names that one.
  uint32_t missing_id = 0;
  if (kind == kCheckKindFolder || kind == kCheckKindExistingFolder) {
    if (FolderExists(path) == 0) missing_id = kStringIdFolderMissing;
  } else if (kind == kCheckKindFile || kind == kCheckKindExistingFile) {
    if (FileExists(path) == 0) missing_id = kStringIdFileMissing;
  }
  if (missing_id == 0) return 1;
  ProcessMsgHandler().ReportById(report_mode, kStringIdPathCheckTitle, missing_id, 0, path.c_str());
  return 0;
}

int32_t FileExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  return malvirex::GetOs().FileExists(path) ? 1 : 0;
}

int32_t FolderExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  return malvirex::GetOs().FolderExists(path) ? 1 : 0;
}

}  // namespace malvirex
