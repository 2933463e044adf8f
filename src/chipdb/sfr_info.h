// The special function register table of one chip item, built from the item
// property of that chip item in a register file: the keys "SFR1", "SFR2", ...
// each hold the list {register name, address}, the address hexadecimal with
// an optional "H" suffix.
//
// The table is filled once, by the constructor, and never changes; register
// names compare exactly (case-sensitively). Texts returned belong to the
// object. After construction every operation only reads, so several threads
// may read at once.
#ifndef MALVIREX_CHIPDB_SFR_INFO_H_
#define MALVIREX_CHIPDB_SFR_INFO_H_

#include <cstdint>
#include <map>
#include <string>

#include "common/cu_string.h"
#include "malvirex/item_property.h"
#include "malvirex/sfr_info.h"

namespace malvirex {

class C_SFRInfo : public I_SFRInfo {
 public:
  // Reads the table from `property` (null: the table stays empty). The
  // property is not owned and not used after construction.
  explicit C_SFRInfo(I_ItemProperty* property);
  C_SFRInfo(const C_SFRInfo&) = delete;
  C_SFRInfo& operator=(const C_SFRInfo&) = delete;

  // I_SFRInfo, in slot order; contracts in malvirex/sfr_info.h. Release
  // deletes the object, which must have been made with new.
  void Release() override;
  int32_t Reserved1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) override;
  int32_t Reserved2(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                    uint32_t a6) override;
  const char* GetName() override;
  int32_t HasRegister(const char* name) override;
  int32_t GetRegisterAddress(const char* name, uint32_t* addr) override;
  uint32_t GetAddress(const char* name) override;

  virtual ~C_SFRInfo();

  // The number of registers in the table.
  size_t RegisterCount() const { return registers_.size(); }
  // The property the table was read from (not owned; it may be gone).
  const I_ItemProperty* source() const { return source_; }

 private:
  C_CUString name_;
  I_ItemProperty* source_ = nullptr;
  std::map<std::string, uint32_t> registers_;
};

// The address field of a register entry read as "%XH" reads it: leading
// white space and an optional "0x" or "0X" skipped, then hexadecimal digits
// (anything after them, such as the "H", ignored). 0 when no digit follows;
// a value beyond 32 bits reads as 0xFFFFFFFF. Null reads as 0.
uint32_t ParseRegisterAddress(const char* text);

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_SFR_INFO_H_
