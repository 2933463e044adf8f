// C_ChipInfoMgrRegistry: the chip information managers of service 8, one per
// main chip information file, keyed by the file's canonical path.
//
// The registry owns its managers and destroys them with itself, whatever their
// reference counts; the host must neither AddRef nor Release them. Managers
// are never removed before that, so a pointer handed out stays valid until the
// registry goes. Not thread-safe.
#ifndef MALVIREX_SERVICE_CHIP_INFO_MGR_REGISTRY_H_
#define MALVIREX_SERVICE_CHIP_INFO_MGR_REGISTRY_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "service/chip_info_mgr.h"

namespace malvirex {

class C_ChipInfoMgrRegistry {
 public:
  // Makes the manager for a new key; tests substitute their own.
  using Factory = std::function<std::unique_ptr<C_ChipInfoMgr>()>;

  C_ChipInfoMgrRegistry();
  explicit C_ChipInfoMgrRegistry(Factory factory);
  C_ChipInfoMgrRegistry(const C_ChipInfoMgrRegistry&) = delete;
  C_ChipInfoMgrRegistry& operator=(const C_ChipInfoMgrRegistry&) = delete;
  ~C_ChipInfoMgrRegistry();

  // The manager registered for the path, created, loaded with the key and
  // registered on first request whatever its Load returned (a manager that
  // failed to load stays registered, unloaded, and is handed out again). Null
  // (nothing created or registered) when the path's canonical form does not
  // fit in a path buffer. A null path counts as the empty path.
  C_ChipInfoMgr* GetChipInfoMgr(const char* path);

  size_t GetCount() const { return managers_.size(); }

  // The key of a path: "/" turned into "\", ASCII letters upper-cased, then
  // canonicalised by the platform's path logic. False (key emptied) when the
  // canonical form does not fit in a path buffer.
  static bool MakeKey(const char* path, std::string* key);

 private:
  Factory factory_;
  // Byte-wise ordering; the keys are already upper-cased.
  std::map<std::string, std::unique_ptr<C_ChipInfoMgr>> managers_;
};

// The process-wide registry, the first of the process-wide objects: created
// by the first call (the entry routine's attach makes that the first of them
// all) and destroyed after every object created after it.
C_ChipInfoMgrRegistry& ProcessChipInfoMgrRegistry();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_CHIP_INFO_MGR_REGISTRY_H_
