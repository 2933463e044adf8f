/*
 * Fetches the text of a key and parses its fields into one, two or three numbers. The readers
 * write the defaults first and stop at the first field that does not parse, so the outputs after
 * it keep their defaults.
 */
#include "chipdb/key_readers.h"

#include "common/cu_string.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

namespace {

// The text of the key, or false when it is absent or empty: both keep the
// defaults.
bool ReadText(C_CUIniFile& file, const char* section, const char* key, C_CUString& text) {
  // ReadValue can succeed with an empty text, so success alone does not mean there is something to
  // parse.
  return file.ReadValue(section, key, text, kCheckKindText, kReportModeSilent) == 1 &&
         !text.empty();
}

}  // namespace

void ReadNumber(C_CUIniFile& file, const char* section, const char* key, uint32_t* value,
                uint32_t default_value) {
  *value = default_value;
  C_CUString text;
  if (!ReadText(file, section, key, text)) return;
  ParseNumber(text.c_str(), value);
}

void ReadNumberPair(C_CUIniFile& file, const char* section, const char* key, uint32_t* first,
                    uint32_t first_default, uint32_t* second, uint32_t second_default) {
  *first = first_default;
  *second = second_default;
  C_CUString text;
  if (!ReadText(file, section, key, text)) return;
  // Fields count from 1. With a second default of 9, the fields "x" and "3" leave second at 9,
  // because field 2 is not looked at.
  if (ParseNumber(GetField(text.c_str(), 1).c_str(), first) != 1) return;
  ParseNumber(GetField(text.c_str(), 2).c_str(), second);
}

void ReadNumberTriple(C_CUIniFile& file, const char* section, const char* key, uint32_t* first,
                      uint32_t first_default, uint32_t* second, uint32_t second_default,
                      uint32_t* third, uint32_t third_default) {
  *first = first_default;
  *second = second_default;
  *third = third_default;
  C_CUString text;
  if (!ReadText(file, section, key, text)) return;
  if (ParseNumber(GetField(text.c_str(), 1).c_str(), first) != 1) return;
  if (ParseNumber(GetField(text.c_str(), 2).c_str(), second) != 1) return;
  ParseNumber(GetField(text.c_str(), 3).c_str(), third);
}

}  // namespace malvirex
