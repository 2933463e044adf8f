// The SFR cache: the register table objects of service 11, one per chip item
// name (compared byte-wise, case-sensitively).
//
// The cache owns its objects. DestroyObjects (the detach step at unload)
// releases them through their own Release and keeps the keys; the cache
// itself goes later with the other process-wide objects, releasing whatever
// the detach step did not. Not thread-safe.
#ifndef MALVIREX_SERVICE_SFR_CACHE_H_
#define MALVIREX_SERVICE_SFR_CACHE_H_

#include <map>
#include <string>

#include "malvirex/sfr_info.h"

namespace malvirex {

class SfrCache {
 public:
  SfrCache() = default;
  SfrCache(const SfrCache&) = delete;
  SfrCache& operator=(const SfrCache&) = delete;
  ~SfrCache();

  // Null when the name has no object (or the detach step destroyed it).
  I_SFRInfo* Find(const char* chip_item) const;
  // Takes ownership; the name must not be present yet.
  void Insert(const char* chip_item, I_SFRInfo* info);
  // Releases every object, in key order, and leaves null in its place.
  void DestroyObjects();

 private:
  std::map<std::string, I_SFRInfo*> objects_;
};

// The process-wide cache, the third of the process-wide objects.
SfrCache& ProcessSfrCache();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_SFR_CACHE_H_
