// The part-number mapping of any part-number file. The host can point the
// loaded library's part-number manager at no file but the one beside the
// library, so another file is read by the library's own manager, the core's,
// which reads it exactly as the loaded one reads its file.
#ifndef CHIPDB_PART_NUMBERS_H_
#define CHIPDB_PART_NUMBERS_H_

#include <memory>
#include <string>

#include "malvirex/part_no_info_mgr.h"

namespace chipdb {

class PartNumberFile {
 public:
  // The manager filled from the file at `path` (plain or encrypted); empty,
  // as the library's is without its file, when the file does not load.
  explicit PartNumberFile(const std::string& path);
  PartNumberFile(const PartNumberFile&) = delete;
  PartNumberFile& operator=(const PartNumberFile&) = delete;
  ~PartNumberFile();

  // Owned by this object; its texts stay valid while it lives.
  I_PartNoInfoMgr* manager() const;
  // Whether the file loaded (an empty manager may also be a file that lists
  // nothing).
  bool loaded() const { return loaded_; }

 private:
  struct Manager;
  std::unique_ptr<Manager> manager_;
  bool loaded_ = false;
};

}  // namespace chipdb

#endif  // CHIPDB_PART_NUMBERS_H_
