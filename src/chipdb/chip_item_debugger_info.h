// The debugger information of a chip series: the identifier of its program
// memory table. Created and owned by the series that names a debugger
// section; handed to the host as I_ChipItemDebuggerInfo, which it never
// destroys.
#ifndef MALVIREX_CHIPDB_CHIP_ITEM_DEBUGGER_INFO_H_
#define MALVIREX_CHIPDB_CHIP_ITEM_DEBUGGER_INFO_H_

#include <cstdint>

#include "malvirex/chip_item_debugger_info.h"

namespace malvirex {

class C_CUIniFile;

class C_ChipItemDebuggerInfo : public I_ChipItemDebuggerInfo {
 public:
  C_ChipItemDebuggerInfo() = default;
  C_ChipItemDebuggerInfo(const C_ChipItemDebuggerInfo&) = delete;
  C_ChipItemDebuggerInfo& operator=(const C_ChipItemDebuggerInfo&) = delete;

  uint32_t GetProgramMemoryTableID() override;
  // Slot after the interface's operation: destroy.
  virtual ~C_ChipItemDebuggerInfo();

  // Reads "ProgramMemoryTableID" of the section (number syntax, default 0).
  // Always 1.
  int32_t Load(C_CUIniFile& file, const char* section);

 private:
  uint32_t program_memory_table_id_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_ITEM_DEBUGGER_INFO_H_
