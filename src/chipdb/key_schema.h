// The keys the chip database loaders read, one table per kind of section:
// each key's name, the form of its value and its default. The loaders take
// their key names (and the defaults of their number reads) from here, and
// `chipdb check` checks a database against the same tables, so the two
// cannot drift apart.
//
// A key of each table is named by its enumerator: KeyName(SeriesKey::kBankType)
// is "BankType". Every enumerator before kCount has its row, in enumerator
// order (checked when the tables compile), so a loader cannot read a key that
// the checker does not know. The tables are static and never change.
#ifndef MALVIREX_CHIPDB_KEY_SCHEMA_H_
#define MALVIREX_CHIPDB_KEY_SCHEMA_H_

#include <cstddef>
#include <cstdint>

namespace malvirex {

// How a loader reads a value. "Field" is a comma- or semicolon-separated
// part of the value; "number" is what ParseNumber accepts.
enum class KeyForm : uint8_t {
  kText,             // the text as it stands
  kSection,          // the name of another section of the same file
  kListName,         // the name of a chip item list of [Chip_Item_List]
  kSynthLibName,     // a synthesis library, section "SynthLib-" and the name
  kNumber,           // one number
  kNumberPair,       // two numbers, read until the first that does not parse
  kNumberTriple,     // three numbers, likewise
  kNumberEachOfTwo,  // two numbers, each read on its own
  kDecimal,          // the INI engine's decimal integer read
  kTextList,         // texts up to the first empty field
  kPort,             // name, 4 numbers, direction IN/OUT/INTERNAL, text
  kValueName,        // number, name
  kNameValue,        // name, decimal number
  kOptionFunction,   // name, 3 numbers
  kAddrRange,        // 4 numbers
  kKeyMatrix,        // 2 numbers
  kReservedRange,    // start, end
  kProjectType,      // kind, variant: decimal numbers, neither empty
  kGroup,            // kind, variant, chip item list names
  kIce,              // byte count, then that many bytes
  kLvdTimer,         // FXF10, FXF13 or FXF15
  kRegister,         // {name, hexadecimal address}
  kFileList,         // {file, ...}
};

struct KeySchema {
  uint8_t id;        // the enumerator of the key in its table
  const char* name;  // the key, or the prefix of a numbered key
  KeyForm form;
  bool numbered;     // Name1, Name2, ... up to the first missing number
  bool has_default;  // a number read with a default of its own
  int64_t default_value;
};

enum class KeySection : uint8_t {
  kSeriesIndex,
  kListIndex,
  kItemList,
  kSeries,
  kProgramInfo,
  kDebugger,
  kChipItem,
  kPin,
  kSynthLib,
  kModuleList,
  kModule,
  kGroup,
  kPartNoIndex,
  kPartNoSeries,
  kPartNoItem,
  kInclude,
  kRegisterItem,
};

struct KeyTable {
  const KeySchema* keys;
  size_t count;
  const char* label;  // what the section is, for messages: "chip item list"

  const KeySchema* begin() const { return keys; }
  const KeySchema* end() const { return keys + count; }
};

KeyTable KeysOf(KeySection section);
inline constexpr KeySection kKeySections[] = {
    KeySection::kSeriesIndex, KeySection::kListIndex,    KeySection::kItemList,
    KeySection::kSeries,      KeySection::kProgramInfo,  KeySection::kDebugger,
    KeySection::kChipItem,    KeySection::kPin,          KeySection::kSynthLib,
    KeySection::kModuleList,  KeySection::kModule,       KeySection::kGroup,
    KeySection::kPartNoIndex, KeySection::kPartNoSeries, KeySection::kPartNoItem,
    KeySection::kInclude,     KeySection::kRegisterItem,
};

// Fixed section names and the prefix of the synthesis library sections.
inline constexpr char kSeriesIndexSection[] = "Chip_Info";
inline constexpr char kListIndexSection[] = "Chip_Item_List";
inline constexpr char kModuleListSection[] = "Module_List";
inline constexpr char kInterchangeGroupSection[] = "Interchang_Chip_Info";
inline constexpr char kPartNoGroupSection[] = "PartNo_Group_Info";
inline constexpr char kSynthLibSectionPrefix[] = "SynthLib-";
inline constexpr char kIncludeSection[] = "ItemPropInclude";

enum class SeriesIndexKey : uint8_t {
  kChipSeries,
  kCount,  // not a key
};

const KeySchema& Schema(SeriesIndexKey key);

enum class ListIndexKey : uint8_t {
  kList,
  kCount,  // not a key
};

const KeySchema& Schema(ListIndexKey key);

enum class ItemListKey : uint8_t {
  kSupportProjectType,
  kChipItem,
  kCount,  // not a key
};

const KeySchema& Schema(ItemListKey key);

enum class SeriesKey : uint8_t {
  kName,
  kROMCodeStartAddr,
  kISRStartAddr,
  kWriterCodeStartAddrInt,
  kWriterCodeStartAddrExt,
  kTestCodeStartAddr,
  kTestCodeSize,
  kUserCodeStartAddr,
  kExtROMCodeStartAddr,
  kMaxExtROMSize,
  kBankType,
  kCommonBankSize,
  kCommonBankStartAddr,
  kCommonBankEndAddr,
  kGeneralBankSize,
  kGeneralBankStartAddr,
  kGeneralBankEndAddr,
  kInstructionCountUnit,
  kChipItemList,
  kProgramInfoSection,
  kDebuggerInfoSection,
  kCount,  // not a key
};

const KeySchema& Schema(SeriesKey key);

enum class ProgramInfoKey : uint8_t {
  kEventCount,
  kInstrumentCount,
  kSupportLRVolume,
  kVolumeRange,
  kVolumeMeterRange,
  kSampleRateRange,
  kKeyMatrixNamePrefix,
  kModePinNamePrefix,
  kDirectTriggerNamePrefix,
  kOutputPinNamePrefix,
  kPSUsedRAM,
  kPSDirectTriggerUsedRAM,
  kPSDirectTriggerInputPortUsedRAM,
  kPSDirectTriggerOutputPortUsedRAM,
  kPSKeyMatrixUsedRAM,
  kPSKeyMatrixOutputPinUsedRAM,
  kPSRandomUsedRAM,
  kSpeakerType,
  kSpeechChannel,
  kMelodyChannel,
  kEVOChannel,
  kTimbreTable,
  kDefaultSpeechChannel,
  kDefaultMelodyChannel,
  kDefaultEVOChannel,
  kSupportSpeechFormat,
  kSupportMelodyFormat,
  kSupportImageFormat,
  kOptionalFunction,
  kRAMRange,
  kStackStartAddr,
  kADCConversionRate,
  kEquationParserDll,
  kLVRRangeEnteringSleep,
  kLVDDetectDebounceTimer,
  kLVDDetectDebounceTimeCount,
  kLVDDetectDebounceTime,
  kSynthLibSizeBoundary,
  kAvailableRAMSharedWithHWEngine,
  kCount,  // not a key
};

const KeySchema& Schema(ProgramInfoKey key);

enum class DebuggerKey : uint8_t {
  kProgramMemoryTableID,
  kCount,  // not a key
};

const KeySchema& Schema(DebuggerKey key);

enum class ChipItemKey : uint8_t {
  kChipItemID,
  kPhysicalROMSizeInternal,
  kPhysicalROMSizeExternal,
  kRAMSize,
  kChipItemProgramInfoSection,
  kICEConfigData,
  kMiniUsbICEConfigData,
  kReservedAddrRange,
  kCount,  // not a key
};

const KeySchema& Schema(ChipItemKey key);

enum class PinKey : uint8_t {
  kInputPinCount,
  kOutputPinCount,
  kIOPinCount,
  kInputGroupPinCount,
  kOutputGroupPinCount,
  kKeyMatrixInputPinCount,
  kKeyMatrixOutputPinCount,
  kMaxVolumeMeterPinCount,
  kLimitedKeyMatrixCombination,
  kKeyMatrix,
  kLimitedDebounceTimeSelection,
  kKeyMatrixDebounceTime,
  kDirectTriggerDebounceTime,
  kKeyMatrixDebounceTimeRange,
  kDirectTriggerDebounceTimeRange,
  kRandomCount,
  kNeedSetRandomRange,
  kRandomRange,
  kSynthesisLibrary,
  kSupportSynthLibConfig,
  kFirmwarePWMTimer,
  kIRFunctionCapability,
  kCapFunctionCapability,
  kIRWakeupDelayTimeDefault,
  kIRWakeupDelayTime,
  kKeyMatrixInputPort,
  kKeyMatrixOutputPort,
  kADCPinPort,
  kDirectTriggerPort,
  kOutputPinPort,
  kIndepententPinPort,
  kSIMPinPort,
  kSPIPinPort,
  kI2CPinPort,
  kCAPPinPort,
  kRTPPinPort,
  kLVDExternalPinPort,
  kADCChannel,
  kPWMPinPort,
  kCapWakeupTimerSourcePinPort,
  kLRCWakeupTimerPinPort,
  kIRPinPort,
  kIRTxPinPort,
  kIRRxPinPort,
  kIRWakeupPinPort,
  kIRWakeupTimerSourcePinPort,
  kUARTTransmitterPinPort,
  kUARTReceiverPinPort,
  kSerialLEDOneWirePort,
  kSerialLEDTwoWirePort,
  kSPIFlashVSSControlPort,
  kCount,  // not a key
};

const KeySchema& Schema(PinKey key);

enum class SynthLibKey : uint8_t {
  kMaxSpeechChannelNo,
  kMaxMelodyChannelNo,
  kMaxEVOChannelNo,
  kSupportSpeechFormat,
  kSupportMelodyFormat,
  kSupportImageFormat,
  kAliasName,
  kUsedRAMBeforeUserRAM,
  kUsedRAMAfterUserRAM,
  kStackUsedRAM,
  kCapability,
  kSupportSpeakerType,
  kExtraLibFile,
  kCount,  // not a key
};

const KeySchema& Schema(SynthLibKey key);

enum class ModuleListKey : uint8_t {
  kModule,
  kCount,  // not a key
};

const KeySchema& Schema(ModuleListKey key);

enum class ModuleKey : uint8_t {
  kModuleName,
  kModuleDescription,
  kVersion,
  kChipItemList,
  kCount,  // not a key
};

const KeySchema& Schema(ModuleKey key);

enum class GroupKey : uint8_t {
  kGroup,
  kCount,  // not a key
};

const KeySchema& Schema(GroupKey key);

enum class PartNoIndexKey : uint8_t {
  kChipSeries,
  kCount,  // not a key
};

const KeySchema& Schema(PartNoIndexKey key);

enum class PartNoSeriesKey : uint8_t {
  kChipItem,
  kCount,  // not a key
};

const KeySchema& Schema(PartNoSeriesKey key);

enum class PartNoItemKey : uint8_t {
  kMapTo,
  kProductionName,
  kCount,  // not a key
};

const KeySchema& Schema(PartNoItemKey key);

enum class IncludeKey : uint8_t {
  kFileList,
  kCount,  // not a key
};

const KeySchema& Schema(IncludeKey key);

enum class RegisterItemKey : uint8_t {
  kISA,
  kSFR,
  kCount,  // not a key
};

const KeySchema& Schema(RegisterItemKey key);

template <typename Key>
const char* KeyName(Key key) {
  return Schema(key).name;
}
// The default of a number key; 0 for a key without one.
template <typename Key>
uint32_t KeyDefault(Key key) {
  return static_cast<uint32_t>(Schema(key).default_value);
}
// The default of a key read with the INI engine's decimal integer read.
template <typename Key>
int32_t KeyIntDefault(Key key) {
  return static_cast<int32_t>(Schema(key).default_value);
}

// The port kinds with a list, and the pin section key that fills each.
struct PortKindEntry {
  int32_t kind;
  PinKey key;
};
inline constexpr int32_t kPortKindCount = 26;
extern const PortKindEntry kPortKinds[kPortKindCount];

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_KEY_SCHEMA_H_
