// The file operations of the tool that the standard library has no safe or
// exact form of: writes that refuse links, reads that refuse pipes, the
// permission bits of files, owner-only temporary files, terminals.
#ifndef CHIPDB_SYSTEM_FILES_H_
#define CHIPDB_SYSTEM_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chipdb {

// Writes `content` to `path`, created (mode 0644 under the umask) or
// truncated; a link at `path` is not followed, so a link planted in a
// folder cannot redirect the write. Empty on success, else the system's
// reason; `*opened` tells whether the failure came after the file was open.
std::string WriteFileNoFollow(const std::string& path, std::string_view content, bool* opened);

// The first line of a regular file (a link to one will do), without its
// line feed. Opened without waiting, so that a pipe or a device named by
// mistake fails at once instead of blocking or reading without end; false
// then, and when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string* line);

// The permission bits of `path`, or nullopt when it cannot be examined.
std::optional<uint32_t> PermissionBits(const std::string& path);
// The bits a new file of the process loses.
uint32_t CreationMask();
void SetPermissionBits(const std::string& path, uint32_t bits);

// A new empty file only its owner may read and write, in $TMPDIR (or /tmp),
// its name `prefix` and a unique tail; its path, or empty when none can be
// made.
std::string NewPrivateTemporaryFile(const std::string& prefix);

// Whether the process's standard error goes to a terminal.
bool StandardErrorIsTerminal();

}  // namespace chipdb

#endif  // CHIPDB_SYSTEM_FILES_H_
