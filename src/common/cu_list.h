// The list family behind every collection of the object model: the
// host-facing I_CUList<TI> implemented once by C_CUCustomList, and C_CUList,
// from which the managers and collections derive.
//
// T is the stored item type; it derives from C_CUItem (the list writes the
// identifier) and from TI (or is TI). With Owning set, the list destroys its
// items (delete through T*) when cleared or destroyed; otherwise the caller
// keeps ownership. Not thread-safe: the cursor is shared by all users.
#ifndef MALVIREX_COMMON_CU_LIST_H_
#define MALVIREX_COMMON_CU_LIST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/cu_item.h"
#include "malvirex/cu_list.h"

namespace malvirex {

template <typename I, typename T, typename TI, int32_t Owning>
class C_CUCustomList : public C_CUItem, public I {
 public:
  C_CUCustomList() = default;
  C_CUCustomList(const C_CUCustomList&) = delete;
  C_CUCustomList& operator=(const C_CUCustomList&) = delete;

  // --- I_CUList<TI>, in slot order ---
  int32_t GetCount() override { return Count(); }
  void Reset() override { cursor_ = -1; }
  void ResetToEnd() override { cursor_ = Count(); }
  TI* GetNext() override { return GetNextItem(); }
  TI* GetPrev() override { return GetPrevItem(); }
  TI* GetAt(int32_t index) override { return GetItemAt(index); }
  TI* FindById(uint32_t id) override { return FindItemById(id); }
  void AddRef() override { ++ref_count_; }
  // Destroys the list (delete this) when the count drops below 1: only for
  // lists created with new, or in pairs balanced with AddRef.
  void Release() override {
    if (--ref_count_ < 1) delete this;
  }
  // Slot after the interface's operations: destroy.
  virtual ~C_CUCustomList() { RemoveAll(); }

  // --- Operations of the loaders (not host-facing) ---

  // Appends the item and gives it the next identifier, which is returned.
  // A null item is not added and gives 0. The cursor does not move.
  uint32_t Add(T* item) {
    if (item == nullptr) return 0;
    items_.push_back(item);
    const uint32_t id = ids_.Allocate();
    item->SetId(id);
    return id;
  }

  // Destroys owned items in order up to the first null entry, empties the
  // list, restarts identifiers at 1 and puts the cursor before the first item.
  void RemoveAll() {
    if (owns_items_ != 0) {
      for (T* item : items_) {
        if (item == nullptr) break;
        delete item;
      }
    }
    items_.clear();
    ids_.Reset();
    cursor_ = -1;
  }

  // Typed access with the same rules as the interface operations.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* GetItemAt(int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
  }
  T* FindItemById(uint32_t id) const {
    for (T* item : items_) {
      if (item != nullptr && item->GetId() == id) return item;
    }
    return nullptr;
  }
  T* GetNextItem() {
    if (cursor_ >= Count() - 1) return nullptr;
    ++cursor_;
    return items_[static_cast<std::size_t>(cursor_)];
  }
  T* GetPrevItem() {
    if (cursor_ < 1) return nullptr;
    if (cursor_ > Count()) cursor_ = Count();
    --cursor_;
    return items_[static_cast<std::size_t>(cursor_)];
  }

  // Takes the item at the index out of the list without destroying it (the
  // caller now owns it) and gives its identifier back. The cursor moves to
  // after the last item when it stood at or beyond the new count; otherwise
  // it keeps its index. Null for an index outside the list.
  T* DetachAt(int32_t index) {
    T* item = GetItemAt(index);
    if (item == nullptr) return nullptr;
    items_.erase(items_.begin() + index);
    ids_.Free(item->GetId());
    if (cursor_ >= Count()) cursor_ = Count();
    return item;
  }

  // Inserts the item before the index (0 <= index < count), or appends it to
  // an empty list at index 0, and gives it an identifier. When the index is
  // at or below the cursor, the cursor moves on so it stays on the same item.
  // Returns 1, or 0 (nothing added, the caller keeps the item) otherwise.
  int32_t InsertAt(int32_t index, T* item) {
    if (item == nullptr) return 0;
    const bool valid = (index >= 0 && index < Count()) || (index == 0 && Count() == 0);
    if (!valid) return 0;
    items_.insert(items_.begin() + index, item);
    item->SetId(ids_.Allocate());
    if (index <= cursor_) ++cursor_;
    return 1;
  }

  int32_t GetCursor() const { return cursor_; }
  int32_t GetRefCount() const { return ref_count_; }
  bool OwnsItems() const { return owns_items_ != 0; }

  // In insertion order; the order may be changed (sorting) but entries must
  // not be added or removed through this reference.
  std::vector<T*>& ItemArray() { return items_; }
  const std::vector<T*>& ItemArray() const { return items_; }
  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

 private:
  int32_t ref_count_ = 1;
  int32_t owns_items_ = Owning != 0 ? 1 : 0;
  std::vector<T*> items_;
  int32_t cursor_ = -1;
  C_UniqueIDGenerator ids_;
};

template <typename T, typename TI, int32_t Owning>
class C_CUList : public C_CUCustomList<I_CUList<TI>, T, TI, Owning> {};

}  // namespace malvirex

#endif  // MALVIREX_COMMON_CU_LIST_H_
