// Host-facing interface of a list of values, each kept under an identifier
// that the list hands out, walked with one cursor per list.
//
// Slot order is part of the binary contract. No virtual destructor: the
// implementation adds its own after these slots.
//
// Out-parameters are written only when the result is 1; a null identifier
// location is allowed everywhere, a null value location makes the call give 0.
// A new list's cursor must be placed with Reset or ResetToEnd before walking.
#ifndef MALVIREX_ELEMENT_LIST_H_
#define MALVIREX_ELEMENT_LIST_H_

#include <cstdint>

template <typename T>
class I_CUElementList {
 public:
  virtual int32_t GetCount() = 0;
  virtual void Reset() = 0;
  virtual void ResetToEnd() = 0;
  virtual int32_t GetNext(T* value, uint32_t* id) = 0;
  virtual int32_t GetPrev(T* value, uint32_t* id) = 0;
  virtual int32_t GetAt(int32_t index, T* value, uint32_t* id) = 0;
  // Appends the value under a new identifier; returns 1.
  virtual int32_t Add(T value, uint32_t* id) = 0;
  // Adds every value of the other list, by index, under new identifiers.
  virtual void Append(I_CUElementList<T>* other) = 0;

 protected:
  ~I_CUElementList() = default;
};

#endif  // MALVIREX_ELEMENT_LIST_H_
