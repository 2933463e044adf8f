// Host-side list helpers: a string list the tool owns (the output list of the
// module and group queries) and copies of the library's lists into standard
// containers, taken at once because the library may reuse its buffers.
#ifndef CHIPDB_HOST_LISTS_H_
#define CHIPDB_HOST_LISTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "malvirex/cu_list.h"

namespace chipdb {

// An I_CUStringList owned by the tool: the cursor runs from -1 (before the
// first text) to the count (after the last).
class HostStringList : public I_CUStringList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(texts_.size()); }
  void Reset() override { cursor_ = -1; }
  void ResetToEnd() override { cursor_ = GetCount(); }
  const char* GetNext() override;
  const char* GetPrev() override;
  const char* GetAt(int32_t index) override;
  int32_t Add(const char* text) override;
  void Append(I_CUStringList* other) override;
  virtual ~HostStringList() = default;

  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  int32_t cursor_ = -1;
};

// The texts of a library list by index (the cursor is not moved); empty for
// a null list.
std::vector<std::string> CopyStrings(I_CUStringList* list);

}  // namespace chipdb

#endif  // CHIPDB_HOST_LISTS_H_
