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

// Bytes this process has read so far (the kernel's count), or -1 where that
// is not known.
int64_t BytesReadByProcess();

// A file about to be replaced, held open without access to its content, so
// that every answer comes from the file itself, wherever its name (or a
// link) leads.
class TargetFile {
 public:
  explicit TargetFile(const std::string& path);
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Nothing is at the path (the file could not be opened for that reason).
  bool missing() const { return missing_; }
  // Its status was read; the three below hold only then.
  bool known() const { return known_; }
  bool regular() const { return regular_; }
  uint64_t links() const { return links_; }
  uint32_t bits() const { return bits_; }
  // Whether the process may write that very file: it is opened for writing
  // again (nothing is written), so that the system's own rules (owner,
  // group, access lists, read-only mounts) decide.
  bool Writable() const;

 private:
  std::string path_;
  int fd_ = -1;
  bool missing_ = false;
  bool known_ = false;
  bool regular_ = false;
  uint64_t links_ = 0;
  uint32_t bits_ = 0;
};

}  // namespace chipdb

#endif  // CHIPDB_SYSTEM_FILES_H_
