/*
 * Compares, searches and changes the case of text held in string views. The orderings all run
 * through CompareMapped, which differs only in the mapping applied to each byte, and the caseless
 * equality, prefix and search functions build on CompareNoCase. Nothing is kept between calls.
 */
#include "os/text.h"

#include <algorithm>

namespace malvirex {
namespace {

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Compares as unsigned bytes so that text above 0x7F orders after ASCII, as
// the C runtime's comparisons do.
template <typename Map>
int32_t CompareMapped(std::string_view a, std::string_view b, Map map) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<unsigned char>(map(a[i]));
    const auto cb = static_cast<unsigned char>(map(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When the common bytes agree, the shorter text orders first: "ab" against "abc" gives 0 - 1 =
  // -1.
  return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

char Identity(char c) { return c; }

}  // namespace

void AsciiUpperInPlace(std::string& text) {
  for (char& c : text) c = AsciiToUpper(c);
}

void AsciiLowerInPlace(std::string& text) {
  for (char& c : text) c = AsciiToLower(c);
}

// Stops at the first NUL, whereas the std::string overload also maps characters after an embedded
// one.
void AsciiUpperInPlace(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = AsciiToUpper(*text);
}

void AsciiLowerInPlace(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = AsciiToLower(*text);
}

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  AsciiUpperInPlace(result);
  return result;
}

std::string AsciiLower(std::string_view text) {
  std::string result(text);
  AsciiLowerInPlace(result);
  return result;
}

int32_t CompareBytes(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, Identity);
}

int32_t CompareNoCase(std::string_view a, std::string_view b) {
  // Mapping to lower case decides the order around punctuation: "_" (0x5F) sorts before "A",
  // compared as 0x61, where upper case would put it after.
  return CompareMapped(a, b, AsciiToLower);
}

int32_t CompareNoCasePrefix(std::string_view a, std::string_view b, size_t count) {
  // Each side is cut to at most count bytes, so with count 3 "abcd" equals "ABCx", while "ab"
  // still sorts before "abc".
  return CompareNoCase(a.substr(0, std::min(count, a.size())),
                       b.substr(0, std::min(count, b.size())));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t FindChar(std::string_view text, char c, size_t from) { return text.find(c, from); }

size_t FindLastChar(std::string_view text, char c) { return text.rfind(c); }

size_t FindFirstOf(std::string_view text, std::string_view set, size_t from) {
  return text.find_first_of(set, from);
}

size_t FindLastOf(std::string_view text, std::string_view set) { return text.find_last_of(set); }

size_t FindText(std::string_view text, std::string_view needle, size_t from) {
  return text.find(needle, from);
}

size_t FindTextNoCase(std::string_view text, std::string_view needle, size_t from) {
  // Testing from first keeps the subtraction from wrapping below zero. An empty needle passes and
  // is found at from, even when from is the end of the text.
  if (from > text.size() || needle.size() > text.size() - from) return kTextNotFound;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
  }
  return kTextNotFound;
}

}  // namespace malvirex
