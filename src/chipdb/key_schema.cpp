/*
 * Describes, as compile-time tables, the keys that the sections of the chip database may hold:
 * their text in the INI file, the form of their value, whether they are numbered, and a default
 * where there is one. Each kind of section has its own enum and its own table, and a key's
 * enumerator is its row number. Code that knows a key goes through Schema; code that walks a whole
 * section's keys goes through KeysOf. kPortKinds then links port kinds to rows of the pin table.
 * The tables are constant, so no call has to come first.
 */
#include "chipdb/key_schema.h"

#include <iterator>

#include "malvirex/constants.h"

namespace malvirex {

namespace {

// Names for the bool argument of Row, so that a table row reads without counting arguments. A
// numbered key forms a list, as "Group" does for C_InterchangeGroupMgr::Load, which reads it with
// ReadList; a plain key stands for a single text.
constexpr bool kPlain = false;
constexpr bool kNumbered = true;

// Row for a key without a default. The flag before the last member is false and the 0 after it is
// only a filler, so the flag has to be looked at before the number is used.
template <typename Key>
constexpr KeySchema Row(Key key, const char* name, KeyForm form, bool numbered) {
  return KeySchema{static_cast<uint8_t>(key), name, form, numbered, false, 0};
}
// Row for a key with a default. Writing the last argument is what picks this overload, so an
// explicit 0 differs from leaving it out: the first sets the flag, the second does not. The
// default is a signed 64-bit number, which holds both the -1 used below and the whole range of
// uint32_t.
template <typename Key>
constexpr KeySchema Row(Key key, const char* name, KeyForm form, bool numbered,
                        int64_t default_value) {
  return KeySchema{static_cast<uint8_t>(key), name, form, numbered, true, default_value};
}

// Schema(key) indexes the table by the enumerator, so row n must be key n.
template <size_t N>
constexpr bool InOrder(const KeySchema (&table)[N]) {
  // Rows for keys 0, 2, 1 fail at i = 1, where the id is 2. As the id is a uint8_t, a row 256
  // could not match its index either, so a table has to stay within 256 rows.
  for (size_t i = 0; i < N; ++i) {
    if (table[i].id != i) return false;
  }
  return true;
}

// One numbered key whose values name sections. The part-number index has a key with the same text,
// but with its own enum and table, so the two can change independently.
constexpr KeySchema kSeriesIndexKeys[] = {
    Row(SeriesIndexKey::kChipSeries, "ChipSeries", KeyForm::kSection, kNumbered),
};
// The two halves catch different mistakes. InOrder finds swapped rows, or a gap in the middle, but
// still holds when the last row is missing; the size check finds that one. It relies on kCount
// staying the last enumerator, with the keys before it numbered from 0 without gaps. Neither half
// looks at a row's text, form or default, so a slip there still compiles.
static_assert(InOrder(kSeriesIndexKeys) &&
              std::size(kSeriesIndexKeys) == static_cast<size_t>(SeriesIndexKey::kCount));

// The values here have the section form, while the ChipItemList keys of the series and module
// tables have the list name form.
constexpr KeySchema kListIndexKeys[] = {
    Row(ListIndexKey::kList, "List", KeyForm::kSection, kNumbered),
};
static_assert(InOrder(kListIndexKeys) &&
              std::size(kListIndexKeys) == static_cast<size_t>(ListIndexKey::kCount));

// Both keys are numbered, so one list can support several project types and hold several chip
// items. ContainsChipItem relies on both facts: it asks a list for the project type before it
// searches its items.
constexpr KeySchema kItemListKeys[] = {
    Row(ItemListKey::kSupportProjectType, "SupportProjectType", KeyForm::kProjectType, kNumbered),
    Row(ItemListKey::kChipItem, "ChipItem", KeyForm::kSection, kNumbered),
};
static_assert(InOrder(kItemListKeys) &&
              std::size(kItemListKeys) == static_cast<size_t>(ItemListKey::kCount));

// The address pairs carry one default for both numbers, since a row has room for a single one,
// while ReadNumberPair takes a default for each output. InstructionCountUnit is the one key here
// that defaults to 1 and not 0. Name, the two section keys and the numbered ChipItemList have no
// default, so whoever reads them has to handle their absence.
constexpr KeySchema kSeriesKeys[] = {
    Row(SeriesKey::kName, "Name", KeyForm::kText, kPlain),
    Row(SeriesKey::kROMCodeStartAddr, "ROMCodeStartAddr", KeyForm::kNumberPair, kPlain, 0),
    Row(SeriesKey::kISRStartAddr, "ISRStartAddr", KeyForm::kNumberPair, kPlain, 0),
    Row(SeriesKey::kWriterCodeStartAddrInt, "WriterCodeStartAddrInt", KeyForm::kNumberPair, kPlain,
        0),
    Row(SeriesKey::kWriterCodeStartAddrExt, "WriterCodeStartAddrExt", KeyForm::kNumberPair, kPlain,
        0),
    Row(SeriesKey::kTestCodeStartAddr, "TestCodeStartAddr", KeyForm::kNumberPair, kPlain, 0),
    Row(SeriesKey::kTestCodeSize, "TestCodeSize", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kUserCodeStartAddr, "UserCodeStartAddr", KeyForm::kNumberPair, kPlain, 0),
    Row(SeriesKey::kExtROMCodeStartAddr, "ExtROMCodeStartAddr", KeyForm::kNumberPair, kPlain, 0),
    Row(SeriesKey::kMaxExtROMSize, "MaxExtROMSize", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kBankType, "BankType", KeyForm::kDecimal, kPlain, 0),
    Row(SeriesKey::kCommonBankSize, "CommonBankSize", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kCommonBankStartAddr, "CommonBankStartAddr", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kCommonBankEndAddr, "CommonBankEndAddr", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kGeneralBankSize, "GeneralBankSize", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kGeneralBankStartAddr, "GeneralBankStartAddr", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kGeneralBankEndAddr, "GeneralBankEndAddr", KeyForm::kNumber, kPlain, 0),
    Row(SeriesKey::kInstructionCountUnit, "InstructionCountUnit", KeyForm::kNumber, kPlain, 1),
    Row(SeriesKey::kChipItemList, "ChipItemList", KeyForm::kListName, kNumbered),
    Row(SeriesKey::kProgramInfoSection, "ProgramInfoSection", KeyForm::kSection, kPlain),
    Row(SeriesKey::kDebuggerInfoSection, "DebuggerInfoSection", KeyForm::kSection, kPlain),
};
static_assert(InOrder(kSeriesKeys) &&
              std::size(kSeriesKeys) == static_cast<size_t>(SeriesKey::kCount));

// Several rows look alike but differ in form, and the asserts do not notice a mix-up. SpeakerType
// is a name-value list, whereas ADCConversionRate is a value-name list. StackStartAddr uses
// kNumberEachOfTwo and has no default, unlike the kNumberPair rows. The three
// LVDDetectDebounceTime keys share a prefix, yet one is a timer, one a decimal and one a numbered
// list. The decimal one defaults to -1, which differs from a written 0; a reader that stores it in
// a uint32_t would get 4294967295.
constexpr KeySchema kProgramInfoKeys[] = {
    Row(ProgramInfoKey::kEventCount, "EventCount", KeyForm::kNumberPair, kPlain, 0),
    Row(ProgramInfoKey::kInstrumentCount, "InstrumentCount", KeyForm::kNumberPair, kPlain, 0),
    Row(ProgramInfoKey::kSupportLRVolume, "SupportLRVolume", KeyForm::kDecimal, kPlain, 0),
    Row(ProgramInfoKey::kVolumeRange, "VolumeRange", KeyForm::kNumberTriple, kPlain, 0),
    Row(ProgramInfoKey::kVolumeMeterRange, "VolumeMeterRange", KeyForm::kNumberTriple, kPlain, 0),
    Row(ProgramInfoKey::kSampleRateRange, "SampleRateRange", KeyForm::kNumberTriple, kPlain, 0),
    Row(ProgramInfoKey::kKeyMatrixNamePrefix, "KeyMatrixNamePrefix", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kModePinNamePrefix, "ModePinNamePrefix", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kDirectTriggerNamePrefix, "DirectTriggerNamePrefix", KeyForm::kText,
        kPlain),
    Row(ProgramInfoKey::kOutputPinNamePrefix, "OutputPinNamePrefix", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kPSUsedRAM, "PSUsedRAM", KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kPSDirectTriggerUsedRAM, "PSDirectTriggerUsedRAM", KeyForm::kNumber, kPlain,
        0),
    Row(ProgramInfoKey::kPSDirectTriggerInputPortUsedRAM, "PSDirectTriggerInputPortUsedRAM",
        KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kPSDirectTriggerOutputPortUsedRAM, "PSDirectTriggerOutputPortUsedRAM",
        KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kPSKeyMatrixUsedRAM, "PSKeyMatrixUsedRAM", KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kPSKeyMatrixOutputPinUsedRAM, "PSKeyMatrixOutputPinUsedRAM",
        KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kPSRandomUsedRAM, "PSRandomUsedRAM", KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kSpeakerType, "SpeakerType", KeyForm::kNameValue, kNumbered),
    Row(ProgramInfoKey::kSpeechChannel, "SpeechChannel", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kMelodyChannel, "MelodyChannel", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kEVOChannel, "EVOChannel", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kTimbreTable, "TimbreTable", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kDefaultSpeechChannel, "DefaultSpeechChannel", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kDefaultMelodyChannel, "DefaultMelodyChannel", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kDefaultEVOChannel, "DefaultEVOChannel", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kSupportSpeechFormat, "SupportSpeechFormat", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kSupportMelodyFormat, "SupportMelodyFormat", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kSupportImageFormat, "SupportImageFormat", KeyForm::kTextList, kPlain),
    Row(ProgramInfoKey::kOptionalFunction, "OptionalFunction", KeyForm::kOptionFunction, kNumbered),
    Row(ProgramInfoKey::kRAMRange, "RAMRange", KeyForm::kAddrRange, kNumbered),
    Row(ProgramInfoKey::kStackStartAddr, "StackStartAddr", KeyForm::kNumberEachOfTwo, kPlain),
    Row(ProgramInfoKey::kADCConversionRate, "ADCConversionRate", KeyForm::kValueName, kNumbered),
    Row(ProgramInfoKey::kEquationParserDll, "EquationParserDll", KeyForm::kText, kPlain),
    Row(ProgramInfoKey::kLVRRangeEnteringSleep, "LVRRangeEnteringSleep", KeyForm::kNumberTriple,
        kPlain, 0),
    Row(ProgramInfoKey::kLVDDetectDebounceTimer, "LVDDetectDebounceTimer", KeyForm::kLvdTimer,
        kPlain),
    Row(ProgramInfoKey::kLVDDetectDebounceTimeCount, "LVDDetectDebounceTimeCount",
        KeyForm::kDecimal, kPlain, -1),
    Row(ProgramInfoKey::kLVDDetectDebounceTime, "LVDDetectDebounceTime", KeyForm::kValueName,
        kNumbered),
    Row(ProgramInfoKey::kSynthLibSizeBoundary, "SynthLibSizeBoundary", KeyForm::kNumber, kPlain, 0),
    Row(ProgramInfoKey::kAvailableRAMSharedWithHWEngine, "AvailableRAMSharedWithHWEngine",
        KeyForm::kNumber, kPlain, 0),
};
static_assert(InOrder(kProgramInfoKeys) &&
              std::size(kProgramInfoKeys) == static_cast<size_t>(ProgramInfoKey::kCount));

// A single plain number with default 0; further debugger keys go after it, in the order of
// DebuggerKey.
constexpr KeySchema kDebuggerKeys[] = {
    Row(DebuggerKey::kProgramMemoryTableID, "ProgramMemoryTableID", KeyForm::kNumber, kPlain, 0),
};
static_assert(InOrder(kDebuggerKeys) &&
              std::size(kDebuggerKeys) == static_cast<size_t>(DebuggerKey::kCount));

// The two configuration keys are not interchangeable: ICEConfigData has a form of its own, while
// MiniUsbICEConfigData is plain text. ReservedAddrRange is numbered, so an item can reserve
// several ranges, and it uses kReservedRange rather than the kAddrRange form of RAMRange.
constexpr KeySchema kChipItemKeys[] = {
    Row(ChipItemKey::kChipItemID, "ChipItemID", KeyForm::kNumber, kPlain, 0),
    Row(ChipItemKey::kPhysicalROMSizeInternal, "PhysicalROMSizeInternal", KeyForm::kNumber, kPlain,
        0),
    Row(ChipItemKey::kPhysicalROMSizeExternal, "PhysicalROMSizeExternal", KeyForm::kNumber, kPlain,
        0),
    Row(ChipItemKey::kRAMSize, "RAMSize", KeyForm::kNumber, kPlain, 0),
    Row(ChipItemKey::kChipItemProgramInfoSection, "ChipItemProgramInfoSection", KeyForm::kSection,
        kPlain),
    Row(ChipItemKey::kICEConfigData, "ICEConfigData", KeyForm::kIce, kPlain),
    Row(ChipItemKey::kMiniUsbICEConfigData, "MiniUsbICEConfigData", KeyForm::kText, kPlain),
    Row(ChipItemKey::kReservedAddrRange, "ReservedAddrRange", KeyForm::kReservedRange, kNumbered),
};
static_assert(InOrder(kChipItemKeys) &&
              std::size(kChipItemKeys) == static_cast<size_t>(ChipItemKey::kCount));

// The text column is what gets looked up in the file, so it must match the database letter by
// letter and cannot be worked out from the enumerator: kUARTTransmitterPinPort stands for
// "UART_TransmitterPinPort", and kIndepententPinPort keeps its spelling in both places. Defaults
// are 0 except for the group pin counts (1), the key matrix pin counts (4) and
// IRWakeupDelayTimeDefault (198765). A row with the kPort form also needs an entry in kPortKinds
// at the end of the file.
constexpr KeySchema kPinKeys[] = {
    Row(PinKey::kInputPinCount, "InputPinCount", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kOutputPinCount, "OutputPinCount", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kIOPinCount, "IOPinCount", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kInputGroupPinCount, "InputGroupPinCount", KeyForm::kNumber, kPlain, 1),
    Row(PinKey::kOutputGroupPinCount, "OutputGroupPinCount", KeyForm::kNumber, kPlain, 1),
    Row(PinKey::kKeyMatrixInputPinCount, "KeyMatrixInputPinCount", KeyForm::kNumber, kPlain, 4),
    Row(PinKey::kKeyMatrixOutputPinCount, "KeyMatrixOutputPinCount", KeyForm::kNumber, kPlain, 4),
    Row(PinKey::kMaxVolumeMeterPinCount, "MaxVolumeMeterPinCount", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kLimitedKeyMatrixCombination, "LimitedKeyMatrixCombination", KeyForm::kNumber,
        kPlain, 0),
    Row(PinKey::kKeyMatrix, "KeyMatrix", KeyForm::kKeyMatrix, kNumbered),
    Row(PinKey::kLimitedDebounceTimeSelection, "LimitedDebounceTimeSelection", KeyForm::kNumber,
        kPlain, 0),
    Row(PinKey::kKeyMatrixDebounceTime, "KeyMatrixDebounceTime", KeyForm::kValueName, kNumbered),
    Row(PinKey::kDirectTriggerDebounceTime, "DirectTriggerDebounceTime", KeyForm::kValueName,
        kNumbered),
    Row(PinKey::kKeyMatrixDebounceTimeRange, "KeyMatrixDebounceTimeRange", KeyForm::kNumberPair,
        kPlain, 0),
    Row(PinKey::kDirectTriggerDebounceTimeRange, "DirectTriggerDebounceTimeRange",
        KeyForm::kNumberPair, kPlain, 0),
    Row(PinKey::kRandomCount, "RandomCount", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kNeedSetRandomRange, "NeedSetRandomRange", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kRandomRange, "RandomRange", KeyForm::kNumberPair, kPlain, 0),
    Row(PinKey::kSynthesisLibrary, "SynthesisLibrary", KeyForm::kSynthLibName, kNumbered),
    Row(PinKey::kSupportSynthLibConfig, "SupportSynthLibConfig", KeyForm::kDecimal, kPlain, 0),
    Row(PinKey::kFirmwarePWMTimer, "FirmwarePWMTimer", KeyForm::kTextList, kPlain),
    Row(PinKey::kIRFunctionCapability, "IRFunctionCapability", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kCapFunctionCapability, "CapFunctionCapability", KeyForm::kNumber, kPlain, 0),
    Row(PinKey::kIRWakeupDelayTimeDefault, "IRWakeupDelayTimeDefault", KeyForm::kNumber, kPlain,
        198765),
    Row(PinKey::kIRWakeupDelayTime, "IRWakeupDelayTime", KeyForm::kValueName, kNumbered),
    Row(PinKey::kKeyMatrixInputPort, "KeyMatrixInputPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kKeyMatrixOutputPort, "KeyMatrixOutputPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kADCPinPort, "ADCPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kDirectTriggerPort, "DirectTriggerPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kOutputPinPort, "OutputPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIndepententPinPort, "IndepententPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kSIMPinPort, "SIMPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kSPIPinPort, "SPIPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kI2CPinPort, "I2CPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kCAPPinPort, "CAPPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kRTPPinPort, "RTPPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kLVDExternalPinPort, "LVDExternalPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kADCChannel, "ADCChannel", KeyForm::kPort, kNumbered),
    Row(PinKey::kPWMPinPort, "PWMPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kCapWakeupTimerSourcePinPort, "CapWakeupTimerSourcePinPort", KeyForm::kPort,
        kNumbered),
    Row(PinKey::kLRCWakeupTimerPinPort, "LRCWakeupTimerPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIRPinPort, "IRPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIRTxPinPort, "IRTxPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIRRxPinPort, "IRRxPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIRWakeupPinPort, "IRWakeupPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kIRWakeupTimerSourcePinPort, "IRWakeupTimerSourcePinPort", KeyForm::kPort,
        kNumbered),
    Row(PinKey::kUARTTransmitterPinPort, "UART_TransmitterPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kUARTReceiverPinPort, "UART_ReceiverPinPort", KeyForm::kPort, kNumbered),
    Row(PinKey::kSerialLEDOneWirePort, "SerialLED_OneWire_Port", KeyForm::kPort, kNumbered),
    Row(PinKey::kSerialLEDTwoWirePort, "SerialLED_TwoWire_Port", KeyForm::kPort, kNumbered),
    Row(PinKey::kSPIFlashVSSControlPort, "SPIFlash_VSS_Control_Port", KeyForm::kPort, kNumbered),
};
static_assert(InOrder(kPinKeys) && std::size(kPinKeys) == static_cast<size_t>(PinKey::kCount));

// The three channel counts have no default, unlike the decimal keys of the other tables, so an
// absent count can be told from a written 0 through the row's flag. The three format keys repeat
// texts of the program information table; the enum type, not the text, decides which table a
// lookup uses.
constexpr KeySchema kSynthLibKeys[] = {
    Row(SynthLibKey::kMaxSpeechChannelNo, "MaxSpeechChannelNo", KeyForm::kDecimal, kPlain),
    Row(SynthLibKey::kMaxMelodyChannelNo, "MaxMelodyChannelNo", KeyForm::kDecimal, kPlain),
    Row(SynthLibKey::kMaxEVOChannelNo, "MaxEVOChannelNo", KeyForm::kDecimal, kPlain),
    Row(SynthLibKey::kSupportSpeechFormat, "SupportSpeechFormat", KeyForm::kTextList, kPlain),
    Row(SynthLibKey::kSupportMelodyFormat, "SupportMelodyFormat", KeyForm::kTextList, kPlain),
    Row(SynthLibKey::kSupportImageFormat, "SupportImageFormat", KeyForm::kTextList, kPlain),
    Row(SynthLibKey::kAliasName, "AliasName", KeyForm::kText, kPlain),
    Row(SynthLibKey::kUsedRAMBeforeUserRAM, "UsedRAMBeforeUserRAM", KeyForm::kNumber, kPlain, 0),
    Row(SynthLibKey::kUsedRAMAfterUserRAM, "UsedRAMAfterUserRAM", KeyForm::kNumber, kPlain, 0),
    Row(SynthLibKey::kStackUsedRAM, "StackUsedRAM", KeyForm::kNumber, kPlain, 0),
    Row(SynthLibKey::kCapability, "Capability", KeyForm::kNumber, kPlain, 0),
    Row(SynthLibKey::kSupportSpeakerType, "SupportSpeakerType", KeyForm::kTextList, kPlain),
    Row(SynthLibKey::kExtraLibFile, "ExtraLibFile", KeyForm::kText, kNumbered),
};
static_assert(InOrder(kSynthLibKeys) &&
              std::size(kSynthLibKeys) == static_cast<size_t>(SynthLibKey::kCount));

// Only lists the module sections; what a module holds is described by kModuleKeys.
constexpr KeySchema kModuleListKeys[] = {
    Row(ModuleListKey::kModule, "Module", KeyForm::kSection, kNumbered),
};
static_assert(InOrder(kModuleListKeys) &&
              std::size(kModuleListKeys) == static_cast<size_t>(ModuleListKey::kCount));

// Version is text, not a number, so a value such as "1.10" is not cut down to 1 by number parsing.
// ChipItemList has the same text and form as in the series table.
constexpr KeySchema kModuleKeys[] = {
    Row(ModuleKey::kModuleName, "ModuleName", KeyForm::kText, kPlain),
    Row(ModuleKey::kModuleDescription, "ModuleDescription", KeyForm::kText, kPlain),
    Row(ModuleKey::kVersion, "Version", KeyForm::kText, kPlain),
    Row(ModuleKey::kChipItemList, "ChipItemList", KeyForm::kListName, kNumbered),
};
static_assert(InOrder(kModuleKeys) &&
              std::size(kModuleKeys) == static_cast<size_t>(ModuleKey::kCount));

// KeyName(GroupKey::kGroup) gives C_InterchangeGroupMgr::Load the text "Group". The values read
// under it are the entries that ParseEntry splits into two numbers and list names, so a change to
// this text stops groups from being found.
constexpr KeySchema kGroupKeys[] = {
    Row(GroupKey::kGroup, "Group", KeyForm::kGroup, kNumbered),
};
static_assert(InOrder(kGroupKeys) &&
              std::size(kGroupKeys) == static_cast<size_t>(GroupKey::kCount));

// First of three levels for part numbers: this index names the series sections, a series names its
// item sections, and an item holds plain texts.
constexpr KeySchema kPartNoIndexKeys[] = {
    Row(PartNoIndexKey::kChipSeries, "ChipSeries", KeyForm::kSection, kNumbered),
};
static_assert(InOrder(kPartNoIndexKeys) &&
              std::size(kPartNoIndexKeys) == static_cast<size_t>(PartNoIndexKey::kCount));

// Shares the text "ChipItem" with the chip item list table, and both have id 0, so an id means
// nothing without its enum or section.
constexpr KeySchema kPartNoSeriesKeys[] = {
    Row(PartNoSeriesKey::kChipItem, "ChipItem", KeyForm::kSection, kNumbered),
};
static_assert(InOrder(kPartNoSeriesKeys) &&
              std::size(kPartNoSeriesKeys) == static_cast<size_t>(PartNoSeriesKey::kCount));

// Neither text has a default; a reader has to decide what an absent one means.
constexpr KeySchema kPartNoItemKeys[] = {
    Row(PartNoItemKey::kMapTo, "MapTo", KeyForm::kText, kPlain),
    Row(PartNoItemKey::kProductionName, "ProductionName", KeyForm::kText, kPlain),
};
static_assert(InOrder(kPartNoItemKeys) &&
              std::size(kPartNoItemKeys) == static_cast<size_t>(PartNoItemKey::kCount));

// Plain although it holds a list: the files stand together in one value, not under numbered keys.
constexpr KeySchema kIncludeKeys[] = {
    Row(IncludeKey::kFileList, "FileList", KeyForm::kFileList, kPlain),
};
static_assert(InOrder(kIncludeKeys) &&
              std::size(kIncludeKeys) == static_cast<size_t>(IncludeKey::kCount));

// ISA is given once for an item, while SFR is numbered and may occur many times, each value in the
// kRegister form.
constexpr KeySchema kRegisterItemKeys[] = {
    Row(RegisterItemKey::kISA, "ISA", KeyForm::kText, kPlain),
    Row(RegisterItemKey::kSFR, "SFR", KeyForm::kRegister, kNumbered),
};
static_assert(InOrder(kRegisterItemKeys) &&
              std::size(kRegisterItemKeys) == static_cast<size_t>(RegisterItemKey::kCount));

// Taking the array by reference lets the compiler deduce N, so the row count cannot drift from the
// table. The returned KeyTable only points at the rows; they have static storage, so the pointer
// stays valid for the whole run and must not be freed.
template <size_t N>
KeyTable Table(const KeySchema (&table)[N], const char* label) {
  return KeyTable{table, N, label};
}

}  // namespace

// One overload per enum: the key's type picks the table at compile time and its value picks the
// row. PinKey::kKeyMatrix is 9 and yields row 9, "KeyMatrix". The asserts guarantee that this row
// is the right one, but the index is not checked at run time, so kCount, or a number cast to the
// enum, must not be passed: kCount equals the row count and lies one past the end. A new table
// needs its own overload here.
const KeySchema& Schema(SeriesIndexKey key) { return kSeriesIndexKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ListIndexKey key) { return kListIndexKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ItemListKey key) { return kItemListKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(SeriesKey key) { return kSeriesKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ProgramInfoKey key) { return kProgramInfoKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(DebuggerKey key) { return kDebuggerKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ChipItemKey key) { return kChipItemKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(PinKey key) { return kPinKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(SynthLibKey key) { return kSynthLibKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ModuleListKey key) { return kModuleListKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(ModuleKey key) { return kModuleKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(GroupKey key) { return kGroupKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(PartNoIndexKey key) { return kPartNoIndexKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(PartNoSeriesKey key) { return kPartNoSeriesKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(PartNoItemKey key) { return kPartNoItemKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(IncludeKey key) { return kIncludeKeys[static_cast<size_t>(key)]; }
const KeySchema& Schema(RegisterItemKey key) { return kRegisterItemKeys[static_cast<size_t>(key)]; }

// Serves callers that go through all keys of a section and do not know its enum. The label is a
// readable name for the kind of section. A new section kind needs a case here besides its table,
// assert and Schema overload.
KeyTable KeysOf(KeySection section) {
  // There is no default label, so compilers that check switches over enums can warn about an
  // enumerator without a case.
  switch (section) {
    case KeySection::kSeriesIndex:
      return Table(kSeriesIndexKeys, "series index");
    case KeySection::kListIndex:
      return Table(kListIndexKeys, "chip item list index");
    case KeySection::kItemList:
      return Table(kItemListKeys, "chip item list");
    case KeySection::kSeries:
      return Table(kSeriesKeys, "series");
    case KeySection::kProgramInfo:
      return Table(kProgramInfoKeys, "program information");
    case KeySection::kDebugger:
      return Table(kDebuggerKeys, "debugger information");
    case KeySection::kChipItem:
      return Table(kChipItemKeys, "chip item");
    case KeySection::kPin:
      return Table(kPinKeys, "pin section");
    case KeySection::kSynthLib:
      return Table(kSynthLibKeys, "synthesis library");
    case KeySection::kModuleList:
      return Table(kModuleListKeys, "module index");
    case KeySection::kModule:
      return Table(kModuleKeys, "module");
    case KeySection::kGroup:
      return Table(kGroupKeys, "group section");
    case KeySection::kPartNoIndex:
      return Table(kPartNoIndexKeys, "part-number series index");
    case KeySection::kPartNoSeries:
      return Table(kPartNoSeriesKeys, "part-number series");
    case KeySection::kPartNoItem:
      return Table(kPartNoItemKeys, "part-number item");
    case KeySection::kInclude:
      return Table(kIncludeKeys, "include list");
    case KeySection::kRegisterItem:
      return Table(kRegisterItemKeys, "register item");
  }
  // Reached for a value that matches no case. The row pointer is null, but the count is 0, so a
  // loop over the count does not touch it; code that reads the first row directly has to check the
  // count.
  return KeyTable{nullptr, 0, "section"};
}

// Pairs each port kind with the pin key that lists its ports, in the same order as the kPort rows
// of kPinKeys, whose 26 rows all appear here. A new kind needs its row here, its pin key and a
// higher kPortKindCount together. Too many rows do not compile, but too few do: the rest would be
// zeroed and point at pin key 0, InputPinCount, which is not a port key.
const PortKindEntry kPortKinds[kPortKindCount] = {
    {kPortKindKeyMatrixInput, PinKey::kKeyMatrixInputPort},
    {kPortKindKeyMatrixOutput, PinKey::kKeyMatrixOutputPort},
    {kPortKindADCPin, PinKey::kADCPinPort},
    {kPortKindDirectTrigger, PinKey::kDirectTriggerPort},
    {kPortKindOutputPin, PinKey::kOutputPinPort},
    // The database has always spelled this key this way.
    {kPortKindIndependentPin, PinKey::kIndepententPinPort},
    {kPortKindSIMPin, PinKey::kSIMPinPort},
    {kPortKindSPIPin, PinKey::kSPIPinPort},
    {kPortKindI2CPin, PinKey::kI2CPinPort},
    {kPortKindCAPPin, PinKey::kCAPPinPort},
    {kPortKindRTPPin, PinKey::kRTPPinPort},
    {kPortKindLVDExternalPin, PinKey::kLVDExternalPinPort},
    {kPortKindADCChannel, PinKey::kADCChannel},
    {kPortKindPWMPin, PinKey::kPWMPinPort},
    {kPortKindCapWakeupTimerSourcePin, PinKey::kCapWakeupTimerSourcePinPort},
    {kPortKindLRCWakeupTimerPin, PinKey::kLRCWakeupTimerPinPort},
    // "IR%sPinPort" with "", "Tx", "Rx" and "Wakeup".
    {kPortKindIRPin, PinKey::kIRPinPort},
    {kPortKindIRTxPin, PinKey::kIRTxPinPort},
    {kPortKindIRRxPin, PinKey::kIRRxPinPort},
    {kPortKindIRWakeupPin, PinKey::kIRWakeupPinPort},
    {kPortKindIRWakeupTimerSourcePin, PinKey::kIRWakeupTimerSourcePinPort},
    {kPortKindUARTTransmitterPin, PinKey::kUARTTransmitterPinPort},
    {kPortKindUARTReceiverPin, PinKey::kUARTReceiverPinPort},
    {kPortKindSerialLEDOneWire, PinKey::kSerialLEDOneWirePort},
    {kPortKindSerialLEDTwoWire, PinKey::kSerialLEDTwoWirePort},
    {kPortKindSPIFlashVSSControl, PinKey::kSPIFlashVSSControlPort},
};

}  // namespace malvirex
