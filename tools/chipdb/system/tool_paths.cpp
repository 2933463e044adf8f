#include "system/tool_paths.h"

#include <system_error>

// The build passes the folders relative to the tool's own folder: the data
// folder of an installed tree (from its bin folder) and the one where the
// build stages the sample database. Defaults fit an install under the usual
// prefix layout.
#ifndef CHIPDB_INSTALLED_DATA_DIR
#define CHIPDB_INSTALLED_DATA_DIR "../share/malvirex"
#endif
#ifndef CHIPDB_BUILD_DATA_DIR
#define CHIPDB_BUILD_DATA_DIR CHIPDB_INSTALLED_DATA_DIR
#endif

namespace chipdb {

std::filesystem::path ToolFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path();
}

std::vector<std::filesystem::path> Candidates(const std::vector<std::string>& relative_folders,
                                              const std::string& name) {
  std::vector<std::filesystem::path> result;
  std::filesystem::path tool = ToolFolder();
  if (tool.empty()) return result;
  for (const std::string& folder : relative_folders) {
    result.push_back((tool / folder / name).lexically_normal());
  }
  return result;
}

std::string FirstExisting(const std::vector<std::filesystem::path>& candidates,
                          const std::string& fallback) {
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return candidates.empty() ? fallback : candidates.front().string();
}

std::string FindSampleDatabase() {
  return FirstExisting(
      Candidates({CHIPDB_INSTALLED_DATA_DIR, CHIPDB_BUILD_DATA_DIR}, "samples/db/ChipInfo.ini"),
      "samples/db/ChipInfo.ini");
}

}  // namespace chipdb
