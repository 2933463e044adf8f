// The holder of the process-wide part-number manager (service 10): empty
// when the library is loaded, filled and loaded on the first request, and
// destroying its manager when it goes (the sixth process-wide object).
// Not thread-safe.
#ifndef MALVIREX_SERVICE_PART_NO_HOLDER_H_
#define MALVIREX_SERVICE_PART_NO_HOLDER_H_

#include <memory>

#include "chipdb/part_no_info.h"

namespace malvirex {

class PartNoInfoMgrHolder {
 public:
  PartNoInfoMgrHolder() = default;
  PartNoInfoMgrHolder(const PartNoInfoMgrHolder&) = delete;
  PartNoInfoMgrHolder& operator=(const PartNoInfoMgrHolder&) = delete;
  ~PartNoInfoMgrHolder() = default;

  // The held manager; the first call creates it and runs its Load once,
  // whatever Load gives. Never null. The holder keeps ownership.
  C_PartNoInfoMgr* Get();
  // Null while the holder is empty.
  C_PartNoInfoMgr* Peek() const { return manager_.get(); }

 private:
  std::unique_ptr<C_PartNoInfoMgr> manager_;
};

// The process-wide holder, the sixth of the process-wide objects.
PartNoInfoMgrHolder& ProcessPartNoInfoMgrHolder();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_PART_NO_HOLDER_H_
