#include "check/check_text.h"

#include <algorithm>
#include <cstdio>

#include "common/fields.h"

using malvirex::GetField;
using malvirex::ParseNumber;
using malvirex::SplitTokens;

namespace chipdb::check {

namespace {

// The loaders' parsers take C texts: a view is handed to them as a
// terminated copy, on the stack when it is short.
template <typename Use>
auto WithCText(std::string_view text, Use use) {
  char small[128];
  if (text.size() < sizeof small) {
    std::copy(text.begin(), text.end(), small);
    small[text.size()] = '\0';
    return use(static_cast<const char*>(small));
  }
  const std::string copy(text);
  return use(copy.c_str());
}

}  // namespace

std::string Field(std::string_view text, int32_t n) {
  return WithCText(text, [n](const char* c_text) -> std::string { return GetField(c_text, n); });
}

std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(",;", start);
    fields.push_back(Field(text.substr(start, end - start), 0));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

bool IsNumber(std::string_view text, uint32_t* value) {
  uint32_t parsed = 0;
  const bool ok =
      WithCText(text, [&](const char* c_text) { return ParseNumber(c_text, &parsed); }) == 1;
  if (value != nullptr) *value = parsed;
  return ok;
}

uint32_t NumberOr(std::string_view text, uint32_t fallback) {
  if (text.empty()) return fallback;
  uint32_t value = fallback;
  WithCText(text, [&](const char* c_text) { return ParseNumber(c_text, &value); });
  return value;
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return IsDigits(text);
}

std::string Hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }
std::string Bracket(std::string_view text) { return "[" + std::string(text) + "]"; }

std::string Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> Tokens(std::string_view text, std::string_view separators) {
  const std::vector<std::string_view> tokens = SplitTokens(text, separators);
  return std::vector<std::string>(tokens.begin(), tokens.end());
}

bool IsBracketed(std::string_view token) {
  return token.size() >= 2 && token.front() == '[' && token.back() == ']';
}

bool IsBraced(std::string_view token) {
  return token.size() >= 2 && token.front() == '{' && token.back() == '}';
}

std::string Inner(std::string_view token) {
  return std::string(token.substr(1, token.size() >= 2 ? token.size() - 2 : 0));
}

}  // namespace chipdb::check
