/*
 * Implements a std::string with null-tolerant construction and assignment, printf formatting,
 * resource loading, ASCII case mapping and trimming, plus two free functions that format into a
 * caller's buffer. The trimming overloads funnel into the two that take a set of characters, and
 * those and the case mappers return the string itself so that calls can be chained. Format passes
 * through FormatV and one shared static buffer, while FormatToBuffer works in the caller's memory
 * and leaves that buffer alone.
 */
#include "common/cu_string.h"

#include <cstdio>
#include <string_view>

#include "os/os.h"
#include "os/text.h"

namespace malvirex {

namespace {

// One formatting buffer for the whole library, as every caller formats on the
// host's one calling thread; results are copied out before Format returns.
char g_format_buffer[C_CUString::kFormatBufferSize];

// Its data() is passed on as a C string by TrimLeft() and TrimRight(), so this must stay a view of
// a whole zero-terminated literal.
constexpr std::string_view kBlanks = " \t\n";

std::string_view SetOf(const char* set) {
  return set != nullptr ? std::string_view(set) : std::string_view();
}

}  // namespace

C_CUString::C_CUString(char ch) : std::string(1, ch) {}
C_CUString::C_CUString(const char* text) : std::string(text != nullptr ? text : "") {}
C_CUString::C_CUString(const std::string& text) : std::string(text) {}
C_CUString::C_CUString(std::string&& text) : std::string(std::move(text)) {}
// Copies exactly length bytes, zero bytes included, so text must have that many readable; with
// null the length is ignored.
C_CUString::C_CUString(const char* text, size_t length)
    : std::string(text != nullptr ? std::string(text, length) : std::string()) {}

C_CUString::~C_CUString() = default;

C_CUString& C_CUString::operator=(const char* text) {
  if (text == nullptr) {
    clear();
  } else {
    std::string::operator=(text);  // assign copes with text inside this string
  }
  return *this;
}

C_CUString& C_CUString::operator=(const std::string& text) {
  std::string::operator=(text);
  return *this;
}

C_CUString& C_CUString::operator=(std::string&& text) {
  std::string::operator=(std::move(text));
  return *this;
}

C_CUString& C_CUString::operator=(char ch) {
  std::string::operator=(ch);
  return *this;
}

void C_CUString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void C_CUString::FormatV(const char* format, va_list args) {
  if (format == nullptr) {
    clear();
    return;
  }
  // vsnprintf never writes past the buffer and always terminates it; a
  // longer result keeps its first kFormatBufferSize - 1 characters. An
  // encoding error gives the empty string.
  const int written = std::vsnprintf(g_format_buffer, sizeof g_format_buffer, format, args);
  if (written < 0) {
    clear();
    return;
  }
  // The string changes only now, after the arguments were read, so s.Format("%s!", s.c_str())
  // works: "ab" becomes "ab!".
  assign(g_format_buffer);
}

int32_t C_CUString::LoadString(uint32_t id) {
  malvirex::Os& os = malvirex::GetOs();
  if (os.OwnModule() == nullptr) return 0;
  std::string text;
  if (!os.LoadStringResource(id, &text) || text.empty()) {
    clear();
    return 0;
  }
  // Resource texts are read into a buffer of kResourceBufferSize bytes.
  if (text.size() > kResourceBufferSize - 1) text.resize(kResourceBufferSize - 1);
  assign(text);
  return 1;
}

C_CUString& C_CUString::MakeUpper() {
  malvirex::AsciiUpperInPlace(*this);
  return *this;
}

C_CUString& C_CUString::MakeLower() {
  malvirex::AsciiLowerInPlace(*this);
  return *this;
}

C_CUString& C_CUString::TrimLeft() { return TrimLeft(kBlanks.data()); }
C_CUString& C_CUString::TrimRight() { return TrimRight(kBlanks.data()); }

C_CUString& C_CUString::TrimLeft(char ch) {
  const char set[2] = {ch, '\0'};
  return TrimLeft(set);
}

C_CUString& C_CUString::TrimRight(char ch) {
  const char set[2] = {ch, '\0'};
  return TrimRight(set);
}

C_CUString& C_CUString::TrimLeft(const char* set) {
  const std::string_view chars = SetOf(set);
  if (chars.empty()) return *this;
  const size_t first = find_first_not_of(chars);
  // With the blank set, "  ab" gives first = 2 and keeps "ab"; a string made up of set characters
  // gives npos and is emptied.
  erase(0, first == npos ? size() : first);
  return *this;
}

C_CUString& C_CUString::TrimRight(const char* set) {
  const std::string_view chars = SetOf(set);
  if (chars.empty()) return *this;
  const size_t last = find_last_not_of(chars);
  erase(last == npos ? 0 : last + 1);
  return *this;
}

C_CUString& C_CUString::Trim() { return TrimLeft().TrimRight(); }

int32_t C_CUString::CompareNoCase(const char* text) const {
  // The namespace is spelled out because the member's own name hides the free function here.
  return malvirex::CompareNoCase(*this, malvirex::TextView(text));
}

int32_t FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t result = FormatToBufferV(buffer, size, format, args);
  va_end(args);
  return result;
}

int32_t FormatToBufferV(char* buffer, size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return -1;
  buffer[0] = '\0';
  if (format == nullptr) return -1;
  const int written = std::vsnprintf(buffer, size, format, args);
  if (written < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // vsnprintf returns the length the full text needs, without the zero byte. For size 4, "abc"
  // returns 3, while "abcd" needs 4, leaves "abc" in the buffer and returns -1.
  if (static_cast<size_t>(written) >= size) return -1;
  return written;
}

}  // namespace malvirex
