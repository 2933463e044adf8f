// Portable text rules shared by every backend and every layer.
//
// Texts are 8-bit strings in the system's ANSI code page. Case mapping and
// case-insensitive comparison touch the ASCII letters only; bytes of 0x80 and
// above are never changed, so multibyte text passes through intact. Ordering
// compares bytes as unsigned values, like strcmp. A null `const char*` counts
// as the empty text everywhere in this header.
#ifndef MALVIREX_OS_TEXT_H_
#define MALVIREX_OS_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace malvirex {

inline constexpr size_t kTextNotFound = std::string_view::npos;

constexpr char AsciiToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr char AsciiToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// A view of `text`; the empty view for null.
inline std::string_view TextView(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

void AsciiUpperInPlace(std::string& text);
void AsciiLowerInPlace(std::string& text);
// Zero-terminated buffers, changed in place; null is ignored.
void AsciiUpperInPlace(char* text);
void AsciiLowerInPlace(char* text);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// Negative, zero or positive as `a` orders before, equal to or after `b`.
int32_t CompareBytes(std::string_view a, std::string_view b);
// The same after mapping the ASCII letters of both to lower case.
int32_t CompareNoCase(std::string_view a, std::string_view b);
// At most the first `count` bytes of each.
int32_t CompareNoCasePrefix(std::string_view a, std::string_view b, size_t count);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Byte offsets, or kTextNotFound. Searching from `from` beyond the end finds
// nothing; an empty `needle` is found at `from` (when `from` <= size).
size_t FindChar(std::string_view text, char c, size_t from = 0);
size_t FindLastChar(std::string_view text, char c);
// The first byte of `text` that is one of `set`.
size_t FindFirstOf(std::string_view text, std::string_view set, size_t from = 0);
size_t FindLastOf(std::string_view text, std::string_view set);
size_t FindText(std::string_view text, std::string_view needle, size_t from = 0);
size_t FindTextNoCase(std::string_view text, std::string_view needle, size_t from = 0);

}  // namespace malvirex

#endif  // MALVIREX_OS_TEXT_H_
