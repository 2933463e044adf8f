// Host-facing list interfaces: a list of objects and a list of 8-bit texts,
// both walked with one cursor per list.
//
// The operations are called through their virtual slots; their order below is
// part of the binary contract and must never change. The interfaces have no
// virtual destructor: the implementation adds its own after these slots.
//
// Cursor: -1 stands before the first entry, the count after the last.
// GetNext/GetPrev stop at the ends without moving the cursor past them.
// Index access never moves the cursor and gives null for an index outside
// the list.
//
// Pointers and texts handed out belong to the list and stay valid until the
// entry is removed or the list is destroyed.
#ifndef MALVIREX_CU_LIST_H_
#define MALVIREX_CU_LIST_H_

#include <cstdint>

template <typename TI>
class I_CUList {
 public:
  virtual int32_t GetCount() = 0;
  virtual void Reset() = 0;
  virtual void ResetToEnd() = 0;
  virtual TI* GetNext() = 0;
  virtual TI* GetPrev() = 0;
  virtual TI* GetAt(int32_t index) = 0;
  virtual TI* FindById(uint32_t id) = 0;
  // The list starts with one reference, its owner's. A list that is a member
  // of another object may only be AddRef'ed and Released in balanced pairs.
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~I_CUList() = default;
};

class I_CUStringList {
 public:
  virtual int32_t GetCount() = 0;
  virtual void Reset() = 0;
  virtual void ResetToEnd() = 0;
  virtual const char* GetNext() = 0;
  virtual const char* GetPrev() = 0;
  virtual const char* GetAt(int32_t index) = 0;
  // Appends a copy of the text; returns 1.
  virtual int32_t Add(const char* text) = 0;
  // Appends every text of the other list in order, walking it with its own
  // cursor (left on its last text). A null list adds nothing.
  virtual void Append(I_CUStringList* other) = 0;

 protected:
  ~I_CUStringList() = default;
};

#endif  // MALVIREX_CU_LIST_H_
