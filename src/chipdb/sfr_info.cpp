/*
 * Builds a table of register names and addresses from the numbered list values of an item property
 * and answers lookups in it. The constructor does all the reading and passes each address text
 * through ParseRegisterAddress. The lookups consult only the finished table.
 */
#include "chipdb/sfr_info.h"

#include <string>

#include "chipdb/key_schema.h"
#include "os/text.h"

namespace malvirex {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The terminating zero also gives -1, which ends the digit loop at the end of the text.
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Reads up to the first character that is not a hexadecimal digit: " 0x1Fh" gives 31, and text
// without leading digits gives 0.
uint32_t ParseRegisterAddress(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // "0x" counts as a prefix only when a digit follows; otherwise the "0" is
  // the number, as the scanf family reads it.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  uint64_t value = 0;
  for (int digit = HexDigitValue(*p); digit >= 0; digit = HexDigitValue(*++p)) {
    value = value * 16 + static_cast<uint64_t>(digit);
    // Pinned just above the 32-bit range so that more digits cannot wrap the 64-bit value:
    // "1FFFFFFFF" ends as 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu) value = 0x100000000u;
  }
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

C_SFRInfo::C_SFRInfo(I_ItemProperty* property) : source_(property) {
  if (property == nullptr) return;
  // The numbered keys must run without a gap: the first missing one (or one
  // that is not a list) ends the table.
  for (uint32_t n = 1;; ++n) {
    const std::string key = KeyName(RegisterItemKey::kSFR) + std::to_string(n);
    int32_t count = 0;
    const char* const* fields = property->GetListValue(key.c_str(), &count);
    if (fields == nullptr || count <= 0) break;
    // A list with a name but no address field is still entered, at address 0.
    const uint32_t address = count >= 2 ? ParseRegisterAddress(fields[1]) : 0;
    // A name that occurs again takes the later address.
    registers_[std::string(malvirex::TextView(fields[0]))] = address;
  }
}

C_SFRInfo::~C_SFRInfo() = default;

// The object must come from new and must not be used after this call.
void C_SFRInfo::Release() { delete this; }

int32_t C_SFRInfo::Reserved1(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return -1; }

int32_t C_SFRInfo::Reserved2(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return -1;
}

const char* C_SFRInfo::GetName() { return name_.c_str(); }

int32_t C_SFRInfo::HasRegister(const char* name) {
  return registers_.count(std::string(malvirex::TextView(name))) != 0 ? 1 : 0;
}

// Tells a register at address 0 from an unknown name, which GetAddress cannot. On a miss, addr
// keeps its value.
int32_t C_SFRInfo::GetRegisterAddress(const char* name, uint32_t* addr) {
  auto found = registers_.find(std::string(malvirex::TextView(name)));
  if (found == registers_.end()) return 0;
  if (addr != nullptr) *addr = found->second;
  return 1;
}

uint32_t C_SFRInfo::GetAddress(const char* name) {
  auto found = registers_.find(std::string(malvirex::TextView(name)));
  return found != registers_.end() ? found->second : 0;
}

}  // namespace malvirex
