/*
 * Wraps message reports, path handling and settings lookup behind functions that take and return
 * plain strings, so callers need none of the underlying types. The wrappers keep no state of their
 * own. Where a null text is replaced, it counts as an empty one.
 */
#include "config/ini_platform.h"

#include "common/cu_string.h"
#include "os/path_logic.h"
#include "os/settings.h"
#include "platform/file_path.h"
#include "platform/msg_handler.h"

namespace malvirex {

void IniReport(int32_t report_mode, const char* text) {
  // The text is passed as the argument of "%s", so a percent sign inside it is not read as a
  // format.
  ProcessMsgHandler().Report(report_mode, "Error", "%s", 0, text != nullptr ? text : "");
}

bool IniReportShown(int32_t report_mode) {
  return report_mode >= kReportModeMessageBox && report_mode <= kReportModeStdout;
}

std::string IniBaseFolder(const char* file_name) {
  C_FilePath parts(file_name);
  return parts.DriveAndFolder();
}

std::string IniFolderWithoutLastComponent(const char* file_name) {
  std::string folder = file_name != nullptr ? file_name : "";
  malvirex::RemoveLastComponent(&folder);
  return folder;
}

std::string IniRelativePath(const char* folder, const char* file) {
  std::string relative;
  if (!malvirex::RelativePathTo(folder != nullptr ? folder : "", file != nullptr ? file : "",
                                &relative)) {
    relative.clear();
  }
  return relative;
}

bool IniResolvePath(const char* base_folder, std::string* path, int32_t kind, int32_t report_mode) {
  C_CUString resolved(*path);
  // The text is copied back whatever the result, so *path may have changed even when this returns
  // false.
  const int32_t result = ResolvePath(base_folder, resolved, kind, report_mode);
  *path = resolved;
  return result != 0;
}

std::string ReadIniSetting(const char* name, const char* fallback) {
  return malvirex::ReadSetting(name, fallback);
}

}  // namespace malvirex
