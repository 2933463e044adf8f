/*
 * Cuts texts at commas and semicolons into fields, joins and searches string lists, and turns
 * digits into 32-bit numbers. Fields are reached either through views into the caller's text, as
 * in GetField and SplitFields, or through C_CUTokenizer, which cuts up a private copy and
 * remembers how far it has walked. SplitToList drives that tokenizer until an empty field comes
 * up. The number parsers share one digit loop and differ in the prefix or suffix they ask for, and
 * ParseNumberView tries them in turn on the same output.
 */
#include "common/fields.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace malvirex {

namespace {

bool IsSeparator(char ch) { return ch == ',' || ch == ';'; }
bool IsBlankOrTab(char ch) { return ch == ' ' || ch == '\t'; }

// Where the first separator is, or npos: a plain walk, where find_first_of
// would search the set of separators once per character.
size_t FindSeparator(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsSeparator(text[i])) return i;
  }
  return std::string_view::npos;
}

std::string_view TrimBlanksAndTabs(std::string_view text) {
  while (!text.empty() && IsBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// The digits of one notation are accepted one by one; the output shows the
// value built so far, which callers that read a rejected text depend on.
template <typename DigitValue>
int32_t ParseDigits(std::string_view digits, uint32_t base, DigitValue digit_value,
                    uint32_t* value) {
  // Unsigned arithmetic wraps without being refused: "4294967296" is accepted and gives 0.
  uint32_t built = 0;
  *value = 0;
  for (const char ch : digits) {
    const int32_t digit = digit_value(ch);
    if (digit < 0) return 0;
    built = built * base + static_cast<uint32_t>(digit);
    *value = built;
  }
  // An empty digit string also ends here with the value 0, so a notation that must refuse it has
  // to test before calling.
  return 1;
}

// A negative result is how this and the other digit functions tell ParseDigits to stop.
int32_t DecimalDigit(char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : -1; }

int32_t HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

int32_t BinaryDigit(char ch) { return ch == '0' || ch == '1' ? ch - '0' : -1; }

}  // namespace

C_CUString GetField(const char* text, int32_t field) {
  if (text == nullptr) return C_CUString();
  std::string_view taken(text);
  if (field >= 1) {
    // Each pass drops one field and its separator: for field 2 of "a;b,c" one pass leaves "b,c",
    // which is then cut to "b".
    for (int32_t n = 1; n < field; ++n) {
      const size_t at = FindSeparator(taken);
      if (at == std::string_view::npos) return C_CUString();
      taken.remove_prefix(at + 1);
    }
    // Without a further separator the length is npos, and substr takes all that is left.
    taken = taken.substr(0, FindSeparator(taken));
  }
  C_CUString result(taken.data(), taken.size());
  result.TrimLeft();
  result.TrimRight();
  return result;
}

C_CUTokenizer::C_CUTokenizer(const char* text) : source_(text != nullptr ? text : "") {}

C_CUTokenizer::~C_CUTokenizer() = default;

void C_CUTokenizer::Restart() {
  // NextField writes zero bytes into the split copy, so it cannot be walked twice; the next call
  // builds a new one from source_, which stays uncut.
  split_.reset();
  position_ = nullptr;
  next_field_ = 1;
}

const char* C_CUTokenizer::NextField() {
  if (!split_) {
    // A blank before every separator and one at the end keep every field,
    // even an empty one, at least one character long while it is cut out.
    size_t separators = 0;
    for (const char ch : source_) separators += IsSeparator(ch) ? 1 : 0;
    // Room for the text, one blank per separator, the closing blank and the zero byte: "a,,b"
    // needs 4 + 2 + 2 = 8.
    split_ = std::make_unique<char[]>(source_.size() + separators + 2);
    char* out = split_.get();
    for (const char ch : source_) {
      if (IsSeparator(ch)) *out++ = ' ';
      *out++ = ch;
    }
    *out++ = ' ';
    *out = '\0';
    position_ = split_.get();
  }
  // Counted even past the last field; otherwise the skipping loop in GetToken would never end for
  // a field number beyond the text.
  ++next_field_;
  if (position_ == nullptr) return "";
  char* field = position_;
  char* end = std::strpbrk(field, ",;");
  if (end != nullptr) {
    *end = '\0';
    position_ = end + 1;
  } else {
    position_ = nullptr;
  }
  while (IsBlankOrTab(*field)) ++field;
  char* last = field + std::strlen(field);
  while (last > field && IsBlankOrTab(last[-1])) --last;
  *last = '\0';
  return field;
}

// next_field_ is the number NextField will deliver next. After GetToken(3) it is 4, so asking for
// 4 goes straight on, asking for 6 discards 4 and 5, and asking for 3 again restarts.
const char* C_CUTokenizer::GetToken(int32_t field) {
  if (source_.empty()) return "";
  if (field < 1) {
    result_ = TrimBlanksAndTabs(source_);
    return result_.c_str();
  }
  if (field < next_field_) Restart();
  while (next_field_ < field) NextField();
  return NextField();
}

void SplitToList(const char* text, C_CUStringList& list) {
  if (text == nullptr) return;
  list.RemoveAll();
  C_CUTokenizer tokenizer(text);
  // The empty text that GetToken gives beyond the last field is what ends the loop, so an empty
  // field in the middle ends it too: "a,b,,c" adds only "a" and "b".
  for (int32_t n = 1;; ++n) {
    const char* token = tokenizer.GetToken(n);
    if (*token == '\0') break;
    list.Add(token);
  }
}

void SplitToList(const char* text, C_CUStringList* list) {
  if (list != nullptr) SplitToList(text, *list);
}

int32_t JoinList(I_CUStringList* list, char* buffer) {
  int32_t count = list != nullptr ? list->GetCount() : 0;
  if (count <= 0) {
    if (buffer != nullptr) buffer[0] = buffer[1] = '\0';
    return 0;
  }
  size_t needed = 0;
  char* out = buffer;
  list->Reset();
  // From here on count is the number of strings visited, which decides whether a comma goes first.
  count = 0;
  for (const char* text = list->GetNext(); text != nullptr; text = list->GetNext()) {
    const size_t length = std::strlen(text);
    if (out != nullptr) {
      if (count > 0) *out++ = ',';
      std::memcpy(out, text, length);
      out += length;
    }
    // The extra byte stands for the comma after a string or, for the last one, the terminating
    // zero: "ab" and "c" need 3 + 2 = 5 bytes.
    needed += length + 1;
    ++count;
  }
  if (out != nullptr) *out = '\0';
  return static_cast<int32_t>(needed);
}

int32_t FindString(const char* text, I_CUStringList* list, int32_t case_sensitive) {
  if (text == nullptr || list == nullptr || list->GetCount() <= 0) return -1;
  const C_CUString wanted(text);
  list->Reset();
  int32_t index = 0;
  // The index advances in step with the cursor, so on a match the cursor is left on the string
  // found.
  for (const char* candidate = list->GetNext(); candidate != nullptr;
       candidate = list->GetNext(), ++index) {
    const bool equal =
        case_sensitive != 0 ? wanted == candidate : wanted.CompareNoCase(candidate) == 0;
    if (equal) return index;
  }
  return -1;
}

int32_t ContainsString(const char* text, I_CUStringList* list, int32_t case_sensitive) {
  return FindString(text, list, case_sensitive) >= 0 ? 1 : 0;
}

namespace {

int32_t DecimalOf(std::string_view digits, uint32_t* value) {
  // ParseDigits would accept an empty text as 0.
  if (digits.empty()) return 0;
  return ParseDigits(digits, 10, DecimalDigit, value);
}

int32_t HexOf(std::string_view digits, uint32_t* value) {
  // The prefix is tested before the suffix, so "0x1h" counts as prefixed and fails at the 'h',
  // leaving 1 in the output.
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  } else if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.remove_suffix(1);
  } else {
    // Leaves *value alone, so what an earlier attempt stored survives.
    return 0;
  }
  return ParseDigits(digits, 16, HexDigit, value);
}

int32_t BinaryOf(std::string_view digits, uint32_t* value) {
  if (digits.empty() || (digits.back() != 'b' && digits.back() != 'B')) return 0;
  digits.remove_suffix(1);
  return ParseDigits(digits, 2, BinaryDigit, value);
}

}  // namespace

int32_t ParseDecimal(const char* text, uint32_t* value) {
  if (text == nullptr || value == nullptr) return 0;
  return DecimalOf(text, value);
}

int32_t ParseHex(const char* text, uint32_t* value) {
  if (text == nullptr || value == nullptr) return 0;
  return HexOf(text, value);
}

int32_t ParseBinary(const char* text, uint32_t* value) {
  if (text == nullptr || value == nullptr) return 0;
  return BinaryOf(text, value);
}

int32_t ParseNumber(const char* text, uint32_t* value) {
  // A string_view must not be built from a null pointer; a null value is caught by the call below.
  if (text == nullptr) return 0;
  return ParseNumberView(text, value);
}

int32_t ParseNumberView(std::string_view text, uint32_t* value) {
  if (value == nullptr) return 0;
  // A failed attempt may leave digits behind, which the next matching notation overwrites: "12h"
  // first stores 12, then becomes 18 as hex. For "12z" neither of the others matches, and 12
  // remains.
  if (DecimalOf(text, value) != 0) return 1;
  if (HexOf(text, value) != 0) return 1;
  return BinaryOf(text, value);
}

void SplitFields(const char* text, std::string_view* fields, size_t count) {
  std::string_view rest = text != nullptr ? std::string_view(text) : std::string_view();
  bool more = !rest.empty();  // an empty text has no fields at all
  for (size_t n = 0; n < count; ++n) {
    // Entries past the last field are still overwritten, so the caller's array needs no clearing.
    if (!more) {
      fields[n] = std::string_view();
      continue;
    }
    const size_t end = FindSeparator(rest);
    fields[n] = TrimBlanksAndTabs(rest.substr(0, end));
    if (end == std::string_view::npos) {
      more = false;
    } else {
      rest.remove_prefix(end + 1);
    }
  }
}

std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  size_t position = 0;
  while (position < text.size()) {
    const size_t start = text.find_first_not_of(separators, position);
    if (start == std::string_view::npos) break;
    // The last token has no separator after it; min turns the npos into the end of the text, which
    // also ends the loop.
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    tokens.push_back(text.substr(start, end - start));
    position = end;
  }
  return tokens;
}

}  // namespace malvirex
