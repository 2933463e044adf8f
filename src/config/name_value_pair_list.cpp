/*
 * Turns "name,number" entries of an INI key into two parallel lists and searches them linearly in
 * either direction. Loading splits each entry and appends to both lists, so a shared index ties a
 * name to its number; on duplicates the earliest pair wins.
 */
#include "config/name_value_pair_list.h"

#include "common/cu_string.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"
#include "os/text.h"

namespace malvirex {

namespace {

// Codes of these lists are plain decimal: the number ends at the first
// non-digit (so "0x10" is 0), and a text without digits is 0.
uint32_t LeadingDecimal(const char* text) {
  uint32_t value = 0;
  for (const char* at = text; *at >= '0' && *at <= '9'; ++at) {
    // Unsigned arithmetic wraps modulo 2^32 without an error, so "4294967297" yields 1.
    value = value * 10 + static_cast<uint32_t>(*at - '0');
  }
  return value;
}

}  // namespace

C_CUNameValuePairList::~C_CUNameValuePairList() = default;

int32_t C_CUNameValuePairList::Load(C_CUIniFile* ini, const char* section, const char* key) {
  if (ini == nullptr) return 0;
  C_CUStringList entries;
  ini->ReadList(section, key, entries, kCheckKindText, kReportModeMessageBox);
  const int32_t count = entries.Count();
  for (int32_t i = 0; i < count; ++i) ParseEntry(entries.StringAt(i));
  return 1;
}

void C_CUNameValuePairList::ParseEntry(const char* entry) {
  // Both adds run even when a field is empty or has no digits; skipping just one would shift every
  // later pair.
  names_.Add(GetField(entry, 1).c_str());
  values_.Add(LeadingDecimal(GetField(entry, 2).c_str()), nullptr);
}

int32_t C_CUNameValuePairList::GetValueByName(const char* name, uint32_t* value) {
  if (value == nullptr) return 0;
  const int32_t count = names_.Count();
  for (int32_t i = 0; i < count; ++i) {
    if (malvirex::EqualsNoCase(names_.StringAt(i), malvirex::TextView(name))) {
      return values_.GetAt(i, value, nullptr);
    }
  }
  return 0;
}

const char* C_CUNameValuePairList::GetNameByValue(uint32_t value) {
  const int32_t count = values_.Count();
  for (int32_t i = 0; i < count; ++i) {
    uint32_t candidate = 0;
    // Zero is a legitimate value, so the success check keeps a failed read from matching through
    // the initial 0.
    if (values_.GetAt(i, &candidate, nullptr) != 0 && candidate == value) {
      return names_.StringAt(i);
    }
  }
  return nullptr;
}

}  // namespace malvirex
