/*
 * Maps each chip item name to one owned raw pointer and gives the objects back through Release, in
 * the detach step or else in the destructor.
 */
#include "service/sfr_cache.h"

#include "os/text.h"

namespace malvirex {

SfrCache::~SfrCache() { DestroyObjects(); }

I_SFRInfo* SfrCache::Find(const char* chip_item) const {
  auto found = objects_.find(std::string(TextView(chip_item)));
  return found != objects_.end() ? found->second : nullptr;
}

void SfrCache::Insert(const char* chip_item, I_SFRInfo* info) {
  objects_[std::string(TextView(chip_item))] = info;
}

void SfrCache::DestroyObjects() {
  for (auto& [name, info] : objects_) {
    if (info != nullptr) info->Release();
    // The null makes a second pass skip the entry: at unload the destructor runs this loop again
    // after the detach step.
    info = nullptr;
  }
}

SfrCache& ProcessSfrCache() {
  static SfrCache cache;
  return cache;
}

}  // namespace malvirex
