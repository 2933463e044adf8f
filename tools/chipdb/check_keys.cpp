/*
 * Spells out which keys and value forms belong to each SectionKind, gives each kind a readable
 * label, and measures how far apart two names are. BuildTables assembles the tables from Plain and
 * Numbered entries, and PinKeys adds the port keys that PortKindKey supplies at run time. KeysOf
 * builds all tables on its first call and then hands out references into that one constant map. A
 * new SectionKind needs an entry in BuildTables, or KeysOf throws for it, and a case in KindLabel,
 * or it gets the general label. EditDistance does not depend on the tables.
 */
#include "check_keys.h"

#include <algorithm>
#include <map>

#include "chipdb/chip_item_ports.h"

namespace chipdb::check {

namespace {

using F = ValueForm;

// The name is the whole key, so the entry stands for a single key such as BankType.
KeySpec Plain(const char* name, ValueForm form) { return KeySpec{name, form, false}; }
// The name is given without its number: the entry "Group" stands for Group1, Group2 and so on.
KeySpec Numbered(const char* name, ValueForm form) { return KeySpec{name, form, true}; }

// Fixed keys come first and the port keys are appended after them, so this list is the one table
// whose length depends on another module.
std::vector<KeySpec> PinKeys() {
  std::vector<KeySpec> keys = {
      Plain("InputPinCount", F::kNumber),
      Plain("OutputPinCount", F::kNumber),
      Plain("IOPinCount", F::kNumber),
      Plain("InputGroupPinCount", F::kNumber),
      Plain("OutputGroupPinCount", F::kNumber),
      Plain("KeyMatrixInputPinCount", F::kNumber),
      Plain("KeyMatrixOutputPinCount", F::kNumber),
      Plain("MaxVolumeMeterPinCount", F::kNumber),
      Plain("LimitedKeyMatrixCombination", F::kNumber),
      Numbered("KeyMatrix", F::kKeyMatrix),
      Plain("LimitedDebounceTimeSelection", F::kNumber),
      Numbered("KeyMatrixDebounceTime", F::kValueName),
      Numbered("DirectTriggerDebounceTime", F::kValueName),
      Plain("KeyMatrixDebounceTimeRange", F::kNumber2),
      Plain("DirectTriggerDebounceTimeRange", F::kNumber2),
      Plain("RandomCount", F::kNumber),
      Plain("NeedSetRandomRange", F::kNumber),
      Plain("RandomRange", F::kNumber2),
      Numbered("SynthesisLibrary", F::kText),
      Plain("SupportSynthLibConfig", F::kDecimal),
      Plain("FirmwarePWMTimer", F::kTextList),
      Plain("IRFunctionCapability", F::kNumber),
      Plain("CapFunctionCapability", F::kNumber),
      Plain("IRWakeupDelayTimeDefault", F::kNumber),
      Numbered("IRWakeupDelayTime", F::kValueName),
  };
  // The port keys are the loader's own table, so a key it reads is never
  // reported as unknown.
  for (int32_t kind = 0; kind < kPortKindLimit; ++kind) {
    // A kind number without a key yields null and is skipped. The test has to stay in front of
    // Numbered, because making a std::string from a null pointer is undefined behaviour.
    if (const char* key = PortKindKey(kind)) keys.push_back(Numbered(key, F::kPort));
  }
  return keys;
}

// The tables go by kind and not by section name, because one name can have two meanings:
// [Chip_Info] is kChipInfo in the main file and kPartNoChipInfo in the part-number file. A key
// that two kinds share, such as SupportSpeechFormat in kProgramInfo and kSynthLib, is listed under
// both, and a change to one entry does not reach the other.
std::map<SectionKind, std::vector<KeySpec>> BuildTables() {
  std::map<SectionKind, std::vector<KeySpec>> tables;
  tables[SectionKind::kChipInfo] = {Numbered("ChipSeries", F::kText)};
  tables[SectionKind::kListIndex] = {Numbered("List", F::kText)};
  // Two numbered runs share this section, and each counts on its own: a gap in SupportProjectType
  // does not end the ChipItem run.
  tables[SectionKind::kItemList] = {Numbered("SupportProjectType", F::kProjectType),
                                    Numbered("ChipItem", F::kText)};
  // Sizes and addresses use the kNumber forms, which also take hexadecimal and binary spellings,
  // while BankType has the decimal form.
  tables[SectionKind::kSeries] = {
      Plain("Name", F::kText),
      Plain("ROMCodeStartAddr", F::kNumber2),
      Plain("ISRStartAddr", F::kNumber2),
      Plain("WriterCodeStartAddrInt", F::kNumber2),
      Plain("WriterCodeStartAddrExt", F::kNumber2),
      Plain("TestCodeStartAddr", F::kNumber2),
      Plain("TestCodeSize", F::kNumber),
      Plain("UserCodeStartAddr", F::kNumber2),
      Plain("ExtROMCodeStartAddr", F::kNumber2),
      Plain("MaxExtROMSize", F::kNumber),
      Plain("BankType", F::kDecimal),
      Plain("CommonBankSize", F::kNumber),
      Plain("CommonBankStartAddr", F::kNumber),
      Plain("CommonBankEndAddr", F::kNumber),
      Plain("GeneralBankSize", F::kNumber),
      Plain("GeneralBankStartAddr", F::kNumber),
      Plain("GeneralBankEndAddr", F::kNumber),
      Plain("InstructionCountUnit", F::kNumber),
      Numbered("ChipItemList", F::kText),
      Plain("ProgramInfoSection", F::kText),
      Plain("DebuggerInfoSection", F::kText),
  };
  // StackStartAddr has kNumberEach2 where EventCount has kNumber2: a first number that does not
  // parse ends the reading of EventCount, but the second number of StackStartAddr is still read.
  tables[SectionKind::kProgramInfo] = {
      Plain("EventCount", F::kNumber2),
      Plain("InstrumentCount", F::kNumber2),
      Plain("SupportLRVolume", F::kDecimal),
      Plain("VolumeRange", F::kNumber3),
      Plain("VolumeMeterRange", F::kNumber3),
      Plain("SampleRateRange", F::kNumber3),
      Plain("KeyMatrixNamePrefix", F::kText),
      Plain("ModePinNamePrefix", F::kText),
      Plain("DirectTriggerNamePrefix", F::kText),
      Plain("OutputPinNamePrefix", F::kText),
      Plain("PSUsedRAM", F::kNumber),
      Plain("PSDirectTriggerUsedRAM", F::kNumber),
      Plain("PSDirectTriggerInputPortUsedRAM", F::kNumber),
      Plain("PSDirectTriggerOutputPortUsedRAM", F::kNumber),
      Plain("PSKeyMatrixUsedRAM", F::kNumber),
      Plain("PSKeyMatrixOutputPinUsedRAM", F::kNumber),
      Plain("PSRandomUsedRAM", F::kNumber),
      Numbered("SpeakerType", F::kNameValue),
      Plain("SpeechChannel", F::kTextList),
      Plain("MelodyChannel", F::kTextList),
      Plain("EVOChannel", F::kTextList),
      Plain("TimbreTable", F::kTextList),
      Plain("DefaultSpeechChannel", F::kText),
      Plain("DefaultMelodyChannel", F::kText),
      Plain("DefaultEVOChannel", F::kText),
      Plain("SupportSpeechFormat", F::kTextList),
      Plain("SupportMelodyFormat", F::kTextList),
      Plain("SupportImageFormat", F::kTextList),
      Numbered("OptionalFunction", F::kOptionFunction),
      Numbered("RAMRange", F::kAddrRange),
      Plain("StackStartAddr", F::kNumberEach2),
      Numbered("ADCConversionRate", F::kValueName),
      Plain("EquationParserDll", F::kText),
      Plain("LVRRangeEnteringSleep", F::kNumber3),
      Plain("LVDDetectDebounceTimer", F::kLvdTimer),
      Plain("LVDDetectDebounceTimeCount", F::kDecimal),
      Numbered("LVDDetectDebounceTime", F::kValueName),
      Plain("SynthLibSizeBoundary", F::kNumber),
      Plain("AvailableRAMSharedWithHWEngine", F::kNumber),
  };
  tables[SectionKind::kDebugger] = {Plain("ProgramMemoryTableID", F::kNumber)};
  tables[SectionKind::kChipItem] = {
      Plain("ChipItemID", F::kNumber),
      Plain("PhysicalROMSizeInternal", F::kNumber),
      Plain("PhysicalROMSizeExternal", F::kNumber),
      Plain("RAMSize", F::kNumber),
      Plain("ChipItemProgramInfoSection", F::kText),
      Plain("ICEConfigData", F::kIce),
      Plain("MiniUsbICEConfigData", F::kText),
      Numbered("ReservedAddrRange", F::kReservedRange),
  };
  tables[SectionKind::kPins] = PinKeys();
  tables[SectionKind::kSynthLib] = {
      Plain("MaxSpeechChannelNo", F::kDecimal),
      Plain("MaxMelodyChannelNo", F::kDecimal),
      Plain("MaxEVOChannelNo", F::kDecimal),
      Plain("SupportSpeechFormat", F::kTextList),
      Plain("SupportMelodyFormat", F::kTextList),
      Plain("SupportImageFormat", F::kTextList),
      Plain("AliasName", F::kText),
      Plain("UsedRAMBeforeUserRAM", F::kNumber),
      Plain("UsedRAMAfterUserRAM", F::kNumber),
      Plain("StackUsedRAM", F::kNumber),
      Plain("Capability", F::kNumber),
      Plain("SupportSpeakerType", F::kTextList),
      Numbered("ExtraLibFile", F::kText),
  };
  tables[SectionKind::kModuleList] = {Numbered("Module", F::kText)};
  tables[SectionKind::kModule] = {Plain("ModuleName", F::kText),
                                  Plain("ModuleDescription", F::kText), Plain("Version", F::kText),
                                  Numbered("ChipItemList", F::kText)};
  tables[SectionKind::kGroups] = {Numbered("Group", F::kGroup)};
  tables[SectionKind::kPartNoChipInfo] = {Numbered("ChipSeries", F::kText)};
  tables[SectionKind::kPartNoSeries] = {Numbered("ChipItem", F::kText)};
  tables[SectionKind::kPartNoItem] = {Plain("MapTo", F::kText), Plain("ProductionName", F::kText)};
  tables[SectionKind::kPropInclude] = {Plain("FileList", F::kFileList)};
  tables[SectionKind::kSfrItem] = {Plain("ISA", F::kText), Numbered("SFR", F::kRegister)};
  return tables;
}

// Changes A to Z and leaves every other byte alone, whatever the locale. Unlike std::tolower it
// accepts negative char values, so UTF-8 bytes in a name do no harm.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The static map is built once, even with several threads calling, and never changes, so the
// returned reference stays valid until the program ends. at() throws std::out_of_range for a kind
// without a table instead of passing off an empty list as its keys.
const std::vector<KeySpec>& KeysOf(SectionKind kind) {
  static const std::map<SectionKind, std::vector<KeySpec>> tables = BuildTables();
  return tables.at(kind);
}

// The labels are string literals, so callers may keep the pointer. The switch has no default,
// which lets compilers warn when a new enumerator has no case.
const char* KindLabel(SectionKind kind) {
  switch (kind) {
    case SectionKind::kChipInfo:
      return "series index";
    case SectionKind::kListIndex:
      return "chip item list index";
    case SectionKind::kItemList:
      return "chip item list";
    case SectionKind::kSeries:
      return "series";
    case SectionKind::kProgramInfo:
      return "program information";
    case SectionKind::kDebugger:
      return "debugger information";
    case SectionKind::kChipItem:
      return "chip item";
    case SectionKind::kPins:
      return "pin section";
    case SectionKind::kSynthLib:
      return "synthesis library";
    case SectionKind::kModuleList:
      return "module index";
    case SectionKind::kModule:
      return "module";
    case SectionKind::kGroups:
      return "group section";
    case SectionKind::kPartNoChipInfo:
      return "part-number series index";
    case SectionKind::kPartNoSeries:
      return "part-number series";
    case SectionKind::kPartNoItem:
      return "part-number item";
    case SectionKind::kPropInclude:
      return "include list";
    case SectionKind::kSfrItem:
      return "register item";
  }
  // Reached for a value outside the cases above, so the caller still gets a printable text and
  // never null.
  return "section";
}

// Works with a single row: after round i, row[j] is the distance between the first i characters of
// a and the first j of b. Swapped neighbours count as two edits, so "SFR" and "SRF" are 2 apart,
// while "sfr" and "SFR" are 0 apart.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  // The row for an empty a: reaching j characters takes j insertions. With a empty the main loop
  // does not run and the result is the length of b.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left is about to be overwritten, so it is carried in a variable;
    // saving `above` before the update serves the next column the same way.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      // The candidates are dropping a character of a, inserting one of b, and replacing or
      // matching. For "ab" against "b" the row goes from {0, 1} to {1, 1} to {2, 1}, which gives
      // 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace chipdb::check
