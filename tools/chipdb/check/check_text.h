// Text helpers of the checker: values cut into fields the way the loaders cut
// them, numbers parsed the way they parse them, and the quoting of messages.
#ifndef CHIPDB_CHECK_TEXT_H_
#define CHIPDB_CHECK_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chipdb::check {

// Field n (1-based; 0 the whole text) of a comma- or semicolon-separated
// value, trimmed, as the loaders' field reader gives it.
std::string Field(std::string_view text, int32_t n);
// Every field of the value, trimmed; at least one.
std::vector<std::string> Fields(std::string_view text);

// A number as the loaders' number parser accepts it.
bool IsNumber(std::string_view text, uint32_t* value = nullptr);
// The number, or `fallback` for an empty text; a bad number gives what the
// parser leaves.
uint32_t NumberOr(std::string_view text, uint32_t fallback);
// An optional sign and decimal digits only.
bool IsDecimal(std::string_view text);
bool IsDigits(std::string_view text);

std::string Hex(uint32_t value);
std::string Quote(std::string_view text);
std::string Bracket(std::string_view text);
// Without blanks and tabs at either end.
std::string Trim(std::string_view text);
// Tokens separated by runs of the separator characters.
std::vector<std::string> Tokens(std::string_view text, std::string_view separators);
// "[...]", and "{...}".
bool IsBracketed(std::string_view token);
bool IsBraced(std::string_view token);
// The text between the outer brackets or braces.
std::string Inner(std::string_view token);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_TEXT_H_
