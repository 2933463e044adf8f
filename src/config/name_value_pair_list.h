// Names with numbers, read from a numbered INI key whose entries are
// "name,number" (for instance the speaker types of a chip series).
//
// Kept as two parallel lists of equal length: pair i is name i and value i.
// The pair list owns both; names it hands out live as long as it does.
#ifndef MALVIREX_CONFIG_NAME_VALUE_PAIR_LIST_H_
#define MALVIREX_CONFIG_NAME_VALUE_PAIR_LIST_H_

#include <cstdint>

#include "common/cu_string_list.h"
#include "common/element_list.h"

namespace malvirex {

class C_CUIniFile;

class C_CUNameValuePairList {
 public:
  C_CUNameValuePairList() = default;
  C_CUNameValuePairList(const C_CUNameValuePairList&) = delete;
  C_CUNameValuePairList& operator=(const C_CUNameValuePairList&) = delete;
  virtual ~C_CUNameValuePairList();

  // Appends one pair per value of key1, key2 ... of the section (up to the
  // first missing number): field 1 is the name, field 2 the value as an
  // unsigned decimal number (digits up to the first non-digit; none give 0).
  // Earlier pairs stay. Returns 1; 0 only for a null file.
  virtual int32_t Load(C_CUIniFile* ini, const char* section, const char* key);
  int32_t LoadFrom(C_CUIniFile& ini, const char* section, const char* key) {
    return Load(&ini, section, key);
  }

  // 1 and the value of the first pair whose name equals the text ignoring
  // ASCII case; 0 (value untouched) when none does or value is null.
  int32_t GetValueByName(const char* name, uint32_t* value);
  // The name of the first pair with the value, owned by the list; null when
  // none has it.
  const char* GetNameByValue(uint32_t value);

  // Adds one pair from an entry text "name,number".
  void ParseEntry(const char* entry);

  C_CUStringList* GetNames() { return &names_; }
  C_CUElementList<uint32_t>* GetValues() { return &values_; }

 private:
  C_CUStringList names_;
  C_CUElementList<uint32_t> values_;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_NAME_VALUE_PAIR_LIST_H_
