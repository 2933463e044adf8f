// Optional functions and RAM ranges of a chip series, handed out by the
// program information view (I_ChipItemProgramInfo::GetOptionalFunction and
// GetRAMRangeList).
//
// The operations are called through their virtual slots; their order below is
// part of the binary contract and must never change. The interfaces have no
// virtual destructor: the implementation adds its own after these slots.
// The objects and texts belong to the chip series.
#ifndef MALVIREX_OPTIONAL_FUNCTION_INFO_H_
#define MALVIREX_OPTIONAL_FUNCTION_INFO_H_

#include <cstdint>

class I_OptionalFunctionInfo {
 public:
  virtual const char* GetName() = 0;
  virtual uint32_t GetValue1() = 0;
  // The stored second value plus what the option value hook of the host
  // process adds to it at the moment of the call (see malvirex/host_objects.h);
  // the stored value itself never changes.
  virtual uint32_t GetValue2() = 0;
  virtual uint32_t GetValue3() = 0;

 protected:
  ~I_OptionalFunctionInfo() = default;
};

class I_ChipItemAddrRange {
 public:
  virtual uint32_t GetValue1() = 0;
  virtual uint32_t GetValue2() = 0;
  virtual uint32_t GetValue3() = 0;
  virtual uint32_t GetValue4() = 0;

 protected:
  ~I_ChipItemAddrRange() = default;
};

#endif  // MALVIREX_OPTIONAL_FUNCTION_INFO_H_
