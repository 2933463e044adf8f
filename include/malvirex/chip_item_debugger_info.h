// Debugger information of a chip series. It belongs to the series (and so to
// the chip information manager that loaded it); the host never destroys it.
#ifndef MALVIREX_CHIP_ITEM_DEBUGGER_INFO_H_
#define MALVIREX_CHIP_ITEM_DEBUGGER_INFO_H_

#include <cstdint>

class I_ChipItemDebuggerInfo {
 public:
  virtual uint32_t GetProgramMemoryTableID() = 0;
};

#endif  // MALVIREX_CHIP_ITEM_DEBUGGER_INFO_H_
