// The key readers through which every chip database loader reads numbers
// from a section of a parsed INI file.
//
// Each reads the key's text silently (check kind 0, report mode 0) and parses
// it with ParseNumber. The outputs first receive their defaults; an absent
// key or an empty text keeps them. A text that is no number leaves what
// ParseNumber leaves (usually 0 or the digits before the first bad
// character), not the default. Null outputs are not allowed.
#ifndef MALVIREX_CHIPDB_KEY_READERS_H_
#define MALVIREX_CHIPDB_KEY_READERS_H_

#include <cstdint>

#include "chipdb/key_schema.h"
#include "malvirex/constants.h"

namespace malvirex {

class C_CUIniFile;

// Numbered lists of the chip database are read with the INI engine's reports
// on, as message boxes; single keys are read silently.
inline constexpr int32_t kListReportMode = kReportModeMessageBox;

void ReadNumber(C_CUIniFile& file, const char* section, const char* key, uint32_t* value,
                uint32_t default_value);

// Field 1 into first; field 2 into second only when field 1 was a number.
void ReadNumberPair(C_CUIniFile& file, const char* section, const char* key, uint32_t* first,
                    uint32_t first_default, uint32_t* second, uint32_t second_default);

// As ReadNumberPair, with field 3 into third only when field 2 was a number.
void ReadNumberTriple(C_CUIniFile& file, const char* section, const char* key, uint32_t* first,
                      uint32_t first_default, uint32_t* second, uint32_t second_default,
                      uint32_t* third, uint32_t third_default);

// ReadNumber of a key of the key tables, with the key's own default.
template <typename Key>
void ReadNumber(C_CUIniFile& file, const char* section, Key key, uint32_t* value) {
  ReadNumber(file, section, KeyName(key), value, KeyDefault(key));
}

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_KEY_READERS_H_
