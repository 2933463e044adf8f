/*
 * Reads one number from a debugger section and keeps it for the getter; a missing key leaves 0,
 * and loading reports success either way.
 */
#include "chipdb/chip_item_debugger_info.h"

#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"

namespace malvirex {

C_ChipItemDebuggerInfo::~C_ChipItemDebuggerInfo() = default;

uint32_t C_ChipItemDebuggerInfo::GetProgramMemoryTableID() { return program_memory_table_id_; }

int32_t C_ChipItemDebuggerInfo::Load(C_CUIniFile& file, const char* section) {
  ReadNumber(file, section, DebuggerKey::kProgramMemoryTableID, &program_memory_table_id_);
  return 1;
}

}  // namespace malvirex
