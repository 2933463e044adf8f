// The special function register table of one chip item (GetServiceInstance
// id 11).
//
// The library caches the object per chip item name and destroys it when it is
// unloaded: the host must not call Release on an object it got from the
// service. Texts returned belong to the object. A null register name counts as
// the empty name; names compare case-sensitively.
#ifndef MALVIREX_SFR_INFO_H_
#define MALVIREX_SFR_INFO_H_

#include <cstdint>

class I_SFRInfo {
 public:
  // Destroys the object and its table.
  virtual void Release() = 0;
  // Unused slots; both return -1 whatever they are given.
  virtual int32_t Reserved1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) = 0;
  virtual int32_t Reserved2(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                            uint32_t a6) = 0;
  // Always the empty text.
  virtual const char* GetName() = 0;
  virtual int32_t HasRegister(const char* name) = 0;
  // 1 and the address; 0 with *addr untouched when the name is unknown.
  virtual int32_t GetRegisterAddress(const char* name, uint32_t* addr) = 0;
  // 0 when the name is unknown.
  virtual uint32_t GetAddress(const char* name) = 0;
};

#endif  // MALVIREX_SFR_INFO_H_
