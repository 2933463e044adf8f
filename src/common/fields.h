// Field and number helpers that bind every loader of the chip database.
//
// A value is split at every ',' and every ';': n separators give n + 1
// fields, numbered from 1, empty fields included; field numbers below 1 mean
// the whole text. Null texts count as empty.
#ifndef MALVIREX_COMMON_FIELDS_H_
#define MALVIREX_COMMON_FIELDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "malvirex/cu_list.h"

namespace malvirex {

// Field n of the text, trimmed of blanks, tabs and newlines at both ends
// (the whole text for n < 1). A missing field or a null text is empty.
C_CUString GetField(const char* text, int32_t field);

// Walks the fields of one text, cheaply in increasing order; asking for an
// earlier field restarts the walk. Fields are trimmed of blanks and tabs.
class C_CUTokenizer {
 public:
  explicit C_CUTokenizer(const char* text);
  C_CUTokenizer(const C_CUTokenizer&) = delete;
  C_CUTokenizer& operator=(const C_CUTokenizer&) = delete;
  ~C_CUTokenizer();

  // Field n (the whole text for n < 1; empty beyond the last field). The text
  // is owned by the tokenizer and valid until the next call or destruction.
  const char* GetToken(int32_t field);

 private:
  void Restart();

  const char* NextField();

  std::string source_;
  std::unique_ptr<char[]> split_;  // built on the first field after a restart
  std::string result_;
  int32_t next_field_ = 1;
  char* position_ = nullptr;  // start of the next field in split_; null past the last
};

// Fields 1 to `count` of the text into fields[0] to fields[count - 1], each
// as C_CUTokenizer::GetToken gives it (trimmed of blanks and tabs, empty
// beyond the last field), in one walk and without copying: the views point
// into the text. A null text gives empty fields.
void SplitFields(const char* text, std::string_view* fields, size_t count);

// The tokens of `text` separated by runs of the `separators` characters: a
// run counts as one separator, and separators at either end give no token,
// so no token is empty. The tokens point into `text`.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view separators);

// Empties the list and adds fields 1, 2, 3 ... of the text up to the first
// empty field (not added). A null text (or a null list) leaves the list as is.
void SplitToList(const char* text, C_CUStringList& list);
void SplitToList(const char* text, C_CUStringList* list);

// Bytes the joined text needs, terminating zero included (0 for an empty or
// null list). With a buffer (at least that large, or 2 bytes for an empty
// list) writes the strings joined by ',' and a zero byte; an empty list
// writes two zero bytes. Walks the list's cursor, leaving it on its last
// string.
int32_t JoinList(I_CUStringList* list, char* buffer);

// Index of the first string equal to the text (case-sensitive when the flag
// is non-zero, ASCII case ignored otherwise), or -1, also for a null list or
// a null text. Walks the list's cursor.
int32_t FindString(const char* text, I_CUStringList* list, int32_t case_sensitive);
// 1 when FindString finds the text, else 0.
int32_t ContainsString(const char* text, I_CUStringList* list, int32_t case_sensitive);

// Number parsers: 1 when the whole text is a number of that notation, else
// 0. Once a notation has passed its prefix/suffix test, it sets *value to 0
// and then to the value built so far after every accepted digit, so a
// rejected text leaves the digits parsed before the offending character.
// Arithmetic is modulo 2^32. A null text or a null output location gives 0
// and writes nothing.
//
// ParseDecimal: digits only, not empty. ParseHex: "0x"/"0X" prefix or
// "h"/"H" suffix ("0x" and "h" alone give 0). ParseBinary: "b"/"B" suffix
// and 0/1 digits ("b" alone gives 0). ParseNumber tries decimal, hex, binary.
int32_t ParseDecimal(const char* text, uint32_t* value);
int32_t ParseHex(const char* text, uint32_t* value);
int32_t ParseBinary(const char* text, uint32_t* value);
int32_t ParseNumber(const char* text, uint32_t* value);
// ParseNumber of a text given by its bytes, which need not end in a zero byte.
int32_t ParseNumberView(std::string_view text, uint32_t* value);

}  // namespace malvirex

#endif  // MALVIREX_COMMON_FIELDS_H_
