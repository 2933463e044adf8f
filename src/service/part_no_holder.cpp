/*
 * Fills the process-wide holder on its first request and stores the manager only after Load has
 * returned, so an exception there leaves the holder empty.
 */
#include "service/part_no_holder.h"

namespace malvirex {

C_PartNoInfoMgr* PartNoInfoMgrHolder::Get() {
  if (manager_ == nullptr) {
    auto manager = std::make_unique<C_PartNoInfoMgr>();
    manager->Load();
    manager_ = std::move(manager);
  }
  return manager_.get();
}

PartNoInfoMgrHolder& ProcessPartNoInfoMgrHolder() {
  static PartNoInfoMgrHolder holder;
  return holder;
}

}  // namespace malvirex
