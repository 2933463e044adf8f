// An ordered list of 8-bit texts (each a copy) with the list cursor, through
// which the INI engine returns list values and the host receives name lists.
//
// Texts returned point into the list's elements and stay valid until that
// element is removed or the list is destroyed. Identifiers of elements follow
// the list family's rules (1, 2, 3 ..., given-back ones reused first).
#ifndef MALVIREX_COMMON_CU_STRING_LIST_H_
#define MALVIREX_COMMON_CU_STRING_LIST_H_

#include <cstdint>
#include <string>

#include "common/cu_item.h"
#include "common/cu_list.h"
#include "malvirex/cu_list.h"

namespace malvirex {

class C_CUStringList : public I_CUStringList {
 public:
  // One element: its identifier, a copy of the text and the list it is in.
  struct _String : public C_CUItem {
    std::string text;
    C_CUStringList* owner = nullptr;
  };

  C_CUStringList() = default;
  // Copies all strings of the other list; the other list's cursor is not used.
  C_CUStringList(const C_CUStringList& other);
  // Removes all strings, then copies the other list's strings.
  C_CUStringList& operator=(const C_CUStringList& other);

  // --- I_CUStringList, in slot order ---
  int32_t GetCount() override;
  void Reset() override;
  void ResetToEnd() override;
  const char* GetNext() override;
  const char* GetPrev() override;
  const char* GetAt(int32_t index) override;
  // A null text is added as the empty text.
  int32_t Add(const char* text) override;
  void Append(I_CUStringList* other) override;
  // Slots after the interface's: destroy, then GetString (same as GetAt).
  virtual ~C_CUStringList();
  virtual const char* GetString(int32_t index);

  // --- Not host-facing ---
  void RemoveAll();
  // 1 when the index was inside the list and its string is removed, else 0.
  int32_t RemoveAt(int32_t index);
  // Index of the first string equal to the text (case-sensitive when the flag
  // is non-zero, ASCII case ignored otherwise), or -1. A null text is -1.
  int32_t Find(const char* text, int32_t case_sensitive) const;
  // Inserts before the index (0 <= index < count), or appends to an empty list
  // at index 0; 1 on success, 0 (nothing added) otherwise.
  int32_t InsertAt(int32_t index, const char* text);

  // Sorts (ascending when the flag is non-zero). With remove_duplicates set,
  // every later string equal to an earlier one ignoring case is removed.
  void SortByText(int32_t ascending, int32_t remove_duplicates);
  void SortByTextNoCase(int32_t ascending, int32_t remove_duplicates);
  // Texts compared as decimal floating-point numbers; no number counts as 0.
  void SortByNumber(int32_t ascending, int32_t remove_duplicates);
  // Compares the parts from the last separator on; a text without the
  // separator is compared whole.
  void SortBySuffix(char separator, int32_t ascending, int32_t remove_duplicates);
  void SortBySuffixNoCase(char separator, int32_t ascending, int32_t remove_duplicates);

  // Const access for callers that do not walk the cursor.
  int32_t Count() const { return strings_.Count(); }
  const char* StringAt(int32_t index) const;
  // Identifier of the string at the index, 0 outside the list.
  uint32_t IdAt(int32_t index) const;
  char GetSeparator() const { return separator_; }

 private:
  template <typename Less>
  void SortWith(Less less, int32_t ascending, int32_t remove_duplicates);
  void RemoveDuplicatesNoCase();
  _String* NewElement(const char* text);

  C_CUList<_String, _String, 0> strings_;
  char separator_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_COMMON_CU_STRING_LIST_H_
