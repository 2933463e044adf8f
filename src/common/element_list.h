// A list of values, each under an identifier from the list's own generator,
// walked with a cursor. Lists only grow.
#ifndef MALVIREX_COMMON_ELEMENT_LIST_H_
#define MALVIREX_COMMON_ELEMENT_LIST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/cu_item.h"
#include "malvirex/element_list.h"

namespace malvirex {

template <typename T>
class C_CUElementList : public I_CUElementList<T> {
 public:
  struct Element {
    uint32_t id;
    T value;
  };

  C_CUElementList() = default;
  C_CUElementList(const C_CUElementList&) = delete;
  C_CUElementList& operator=(const C_CUElementList&) = delete;

  // --- I_CUElementList<T>, in slot order ---
  int32_t GetCount() override { return Count(); }
  void Reset() override { cursor_ = -1; }
  void ResetToEnd() override { cursor_ = Count(); }
  int32_t GetNext(T* value, uint32_t* id) override {
    if (value == nullptr || cursor_ >= Count() - 1) return 0;
    ++cursor_;
    return Copy(cursor_, value, id);
  }
  int32_t GetPrev(T* value, uint32_t* id) override {
    if (value == nullptr || cursor_ < 1) return 0;
    if (cursor_ > Count()) cursor_ = Count();
    --cursor_;
    return Copy(cursor_, value, id);
  }
  int32_t GetAt(int32_t index, T* value, uint32_t* id) override {
    if (value == nullptr || index < 0 || index >= Count()) return 0;
    return Copy(index, value, id);
  }
  int32_t Add(T value, uint32_t* id) override {
    const uint32_t new_id = ids_.Allocate();
    elements_.push_back(Element{new_id, value});
    if (id != nullptr) *id = new_id;
    return 1;
  }
  void Append(I_CUElementList<T>* other) override {
    if (other == nullptr) return;
    // The count is taken first so that appending a list to itself ends.
    const int32_t count = other->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      T value{};
      if (other->GetAt(i, &value, nullptr) != 0) Add(value, nullptr);
    }
  }
  // Slot after the interface's: destroy.
  virtual ~C_CUElementList() { ids_.Reset(); }

  int32_t Count() const { return static_cast<int32_t>(elements_.size()); }
  const std::vector<Element>& Elements() const { return elements_; }

 private:
  int32_t Copy(int32_t index, T* value, uint32_t* id) const {
    const Element& element = elements_[static_cast<std::size_t>(index)];
    *value = element.value;
    if (id != nullptr) *id = element.id;
    return 1;
  }

  std::vector<Element> elements_;
  int32_t cursor_ = -1;
  C_UniqueIDGenerator ids_;
};

}  // namespace malvirex

#endif  // MALVIREX_COMMON_ELEMENT_LIST_H_
