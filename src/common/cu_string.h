// The string type of the object model: an 8-bit standard string (texts in
// the system's ANSI code page) with a few conveniences.
//
// It is a std::string, so every standard member (c_str, size, empty, find,
// substr, +=, comparisons) works; it also converts to const char* and
// accepts null texts, which count as the empty string. Case mapping changes
// ASCII letters only, so bytes of multibyte characters stay intact.
#ifndef MALVIREX_COMMON_CU_STRING_H_
#define MALVIREX_COMMON_CU_STRING_H_

#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace malvirex {

#if defined(__GNUC__) || defined(__clang__)
#define MALVIREX_PRINTF_FORMAT(fmt_index, first_arg) \
  __attribute__((format(printf, fmt_index, first_arg)))
#else
#define MALVIREX_PRINTF_FORMAT(fmt_index, first_arg)
#endif

class C_CUString : public std::string {
 public:
  // Size of the formatting buffer shared by the whole library; a formatted
  // result keeps at most kFormatBufferSize - 1 characters.
  static constexpr size_t kFormatBufferSize = 10240;
  // Resource texts keep at most kResourceBufferSize - 1 characters.
  static constexpr size_t kResourceBufferSize = 2080;

  C_CUString() = default;
  C_CUString(char ch);                  // NOLINT(google-explicit-constructor)
  C_CUString(const char* text);         // NOLINT(google-explicit-constructor)
  C_CUString(const std::string& text);  // NOLINT(google-explicit-constructor)
  C_CUString(std::string&& text);       // NOLINT(google-explicit-constructor)
  C_CUString(const char* text, size_t length);
  C_CUString(const C_CUString&) = default;
  C_CUString(C_CUString&&) = default;
  virtual ~C_CUString();

  C_CUString& operator=(const C_CUString&) = default;
  C_CUString& operator=(C_CUString&&) = default;
  C_CUString& operator=(const char* text);  // null gives the empty string
  C_CUString& operator=(const std::string& text);
  C_CUString& operator=(std::string&& text);
  C_CUString& operator=(char ch);

  // Valid until the string is next changed or destroyed.
  operator const char*() const { return c_str(); }  // NOLINT(google-explicit-constructor)

  // Exact-match subscript for every integer type, so that s[i] never competes
  // with the built-in subscript of the const char* conversion.
  template <std::integral N>
  char& operator[](N index) {
    return std::string::operator[](static_cast<size_type>(index));
  }
  template <std::integral N>
  const char& operator[](N index) const {
    return std::string::operator[](static_cast<size_type>(index));
  }

  const char* GetString() const { return c_str(); }
  int32_t GetLength() const { return static_cast<int32_t>(size()); }
  bool IsEmpty() const { return empty(); }

  // printf-style formatting through the library's one shared buffer, then
  // assigned. Results longer than kFormatBufferSize - 1 characters are cut
  // there. A null format gives the empty string. Not reentrant: one thread.
  void Format(const char* format, ...) MALVIREX_PRINTF_FORMAT(2, 3);
  void FormatV(const char* format, va_list args) MALVIREX_PRINTF_FORMAT(2, 0);

  // Loads the library's own string resource. Returns 0 and leaves the string
  // unchanged when the library's module is not known yet; returns 0 with the
  // empty string when there is no such resource or it is empty; otherwise 1.
  int32_t LoadString(uint32_t id);

  C_CUString& MakeUpper();
  C_CUString& MakeLower();

  // Remove leading/trailing characters of the set; without an argument the
  // set is blank, tab and newline. A null set removes nothing.
  C_CUString& TrimLeft();
  C_CUString& TrimLeft(char ch);
  C_CUString& TrimLeft(const char* set);
  C_CUString& TrimRight();
  C_CUString& TrimRight(char ch);
  C_CUString& TrimRight(const char* set);
  C_CUString& Trim();

  // Comparison ignoring the case of ASCII letters: <0, 0 or >0. A null text
  // counts as empty.
  int32_t CompareNoCase(const char* text) const;
  bool EqualsNoCase(const char* text) const { return CompareNoCase(text) == 0; }
};

// Concatenation: a C_CUString joined with a C_CUString, a standard string, a
// text (null counts as empty) or a character, on either side, gives a new
// C_CUString. One forwarding template, so that it is an exact match for
// temporaries too and never ties with the standard string's operators.
namespace cu_string_detail {
template <typename X>
concept Piece = std::same_as < std::remove_cvref_t<X>,
char > || std::derived_from<std::remove_cvref_t<X>, std::string> ||
    std::convertible_to<X, const char*>;
template <typename L, typename R>
concept Concatenation = (std::same_as<std::remove_cvref_t<L>, C_CUString> ||
                         std::same_as<std::remove_cvref_t<R>, C_CUString>)&&Piece<L>&& Piece<R>;
inline void AppendPiece(std::string& out, char ch) { out.push_back(ch); }
inline void AppendPiece(std::string& out, const std::string& text) { out.append(text); }
inline void AppendPiece(std::string& out, const char* text) {
  if (text != nullptr) out.append(text);
}
}  // namespace cu_string_detail

template <typename L, typename R>
requires cu_string_detail::Concatenation<L, R> C_CUString operator+(L&& left, R&& right) {
  C_CUString result;
  cu_string_detail::AppendPiece(result, left);
  cu_string_detail::AppendPiece(result, right);
  return result;
}

// printf-style formatting into `buffer`, which always ends with a zero byte
// when `size` > 0. Returns the characters written, or -1 when the text was
// cut to fit, the format is invalid or null, or `size` is 0.
int32_t FormatToBuffer(char* buffer, size_t size, const char* format, ...)
    MALVIREX_PRINTF_FORMAT(3, 4);
int32_t FormatToBufferV(char* buffer, size_t size, const char* format, va_list args)
    MALVIREX_PRINTF_FORMAT(3, 0);

}  // namespace malvirex

#endif  // MALVIREX_COMMON_CU_STRING_H_
