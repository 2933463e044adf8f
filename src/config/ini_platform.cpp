#include "config/ini_platform.h"

#include <cstdlib>

#include "platform/os.h"

void IniReport(int32_t /*report_mode*/, const char* /*text*/) {}

std::string IniBaseFolder(const char* file_name) {
  std::string path = file_name != nullptr ? file_name : "";
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string IniFolderWithoutLastComponent(const char* file_name) {
  std::string folder = IniBaseFolder(file_name);
  if (!folder.empty()) folder.pop_back();
  return folder;
}

std::string IniRelativePath(const char* /*folder*/, const char* /*file*/) { return {}; }

bool IniResolvePath(const char* base_folder, std::string* path, int32_t kind,
                    int32_t /*report_mode*/) {
  if (path->empty() || ((*path)[0] != '\\' && (*path)[0] != '/')) {
    *path = std::string(base_folder) + *path;
  }
  if (kind == 4 || kind == 6) return malvirex::GetOs().FolderExists(path->c_str());
  if (kind == 3 || kind == 5) return malvirex::GetOs().FileExists(path->c_str());
  return true;
}

std::string ReadIniSetting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}
