// What the INI engine needs from the platform utilities, in one place: the
// reports of the message handler, the path checks of path values and the
// setting that holds the database password.
#ifndef MALVIREX_CONFIG_INI_PLATFORM_H_
#define MALVIREX_CONFIG_INI_PLATFORM_H_

#include <cstdint>
#include <string>

namespace malvirex {

// Shows `text` as it stands (title "Error", style 0) in the report mode.
void IniReport(int32_t report_mode, const char* text);
// Whether IniReport shows anything in the report mode.
bool IniReportShown(int32_t report_mode);

// Drive and folder of the INI file's path, ending in its separator.
std::string IniBaseFolder(const char* file_name);
// The INI file's path without its last component.
std::string IniFolderWithoutLastComponent(const char* file_name);
// The path of `file` relative to `folder`; empty when there is none.
std::string IniRelativePath(const char* folder, const char* file);

// Makes *path absolute against base_folder (relative or empty paths only)
// and checks it for the kind: 3 and 5 an existing file, 4 and 6 an existing
// folder, reporting a failed check in report_mode. True when acceptable.
bool IniResolvePath(const char* base_folder, std::string* path, int32_t kind, int32_t report_mode);

// The setting `name` (read once by the caller), or `fallback` when it is
// unset or empty.
std::string ReadIniSetting(const char* name, const char* fallback);

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_INI_PLATFORM_H_
