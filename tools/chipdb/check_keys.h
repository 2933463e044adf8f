// What the library reads from each kind of database section: the keys, the
// form of their values, and whether a key is a numbered list (Key1, Key2,
// ... up to the first missing number).
#ifndef CHIPDB_CHECK_KEYS_H_
#define CHIPDB_CHECK_KEYS_H_

#include <string>
#include <string_view>
#include <vector>

namespace chipdb::check {

enum class SectionKind {
  kChipInfo,        // [Chip_Info] of the main file
  kListIndex,       // [Chip_Item_List]
  kItemList,        // a chip item list
  kSeries,          // a chip series
  kProgramInfo,     // a series' program information
  kDebugger,        // a series' debugger information
  kChipItem,        // a chip item
  kPins,            // a chip item's program information (pins and ports)
  kSynthLib,        // [SynthLib-name]
  kModuleList,      // [Module_List]
  kModule,          // a module
  kGroups,          // [Interchang_Chip_Info], [PartNo_Group_Info]
  kPartNoChipInfo,  // [Chip_Info] of the part-number file
  kPartNoSeries,    // a series of the part-number file
  kPartNoItem,      // a chip item of the part-number file
  kPropInclude,     // [ItemPropInclude] of an item property file
  kSfrItem,         // an item of the register file
};

enum class ValueForm {
  kText,
  kNumber,          // one number (decimal, 0x../..h hexadecimal, ..b binary)
  kNumber2,         // two numbers, read until the first that does not parse
  kNumber3,         // three numbers, likewise
  kNumberEach2,     // two numbers, each read on its own
  kDecimal,         // the engine's decimal integer read
  kTextList,        // texts up to the first empty field
  kPort,            // name, 4 numbers, direction, text
  kValueName,       // number, name
  kNameValue,       // name, decimal number
  kOptionFunction,  // name, 3 numbers
  kAddrRange,       // 4 numbers
  kKeyMatrix,       // 2 numbers
  kReservedRange,   // start, end
  kProjectType,     // kind, variant (decimal), checked with its list
  kGroup,           // kind, variant, list names, checked with its section
  kIce,             // count, bytes
  kLvdTimer,        // FXF10, FXF13 or FXF15
  kRegister,        // {name, address}, checked with the register table
  kFileList,        // {file, ...}, checked with the include tree
};

struct KeySpec {
  std::string name;  // the key, or the prefix of a numbered key
  ValueForm form;
  bool numbered;
};

const std::vector<KeySpec>& KeysOf(SectionKind kind);
const char* KindLabel(SectionKind kind);

// Levenshtein distance ignoring ASCII case.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_KEYS_H_
