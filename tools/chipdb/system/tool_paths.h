// Where the tool finds what it is shipped with: the chip database library and
// the bundled sample database. Both are looked for relative to the tool's own
// executable, never at a path fixed when it was built, so that a build tree or
// an installed tree keeps working after it has been moved or copied.
#ifndef CHIPDB_TOOL_PATHS_H_
#define CHIPDB_TOOL_PATHS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace chipdb {

// The folder of the running executable; empty when the system cannot tell.
std::filesystem::path ToolFolder();

// The places tried for `name`, in order: each folder relative to the tool's
// folder, joined with `name`. Empty when the tool's folder is unknown.
std::vector<std::filesystem::path> Candidates(const std::vector<std::string>& relative_folders,
                                              const std::string& name);

// The first candidate that is a regular file (symbolic links followed); when
// none is, the first candidate, so that an error names the place expected.
std::string FirstExisting(const std::vector<std::filesystem::path>& candidates,
                          const std::string& fallback);

// ChipInfo.ini of the bundled sample database: in the installed tree's data
// folder, then where the build stages it.
std::string FindSampleDatabase();

}  // namespace chipdb

#endif  // CHIPDB_TOOL_PATHS_H_
