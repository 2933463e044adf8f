// The slot positions of the public interfaces, checked against the interface
// tables: each operation's position in its class's virtual table, as the
// compiler lays it out for a host that includes the public headers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "malvirex/malvirex.h"

// The member pointer representation used below is that of the Itanium C++
// ABI on x86, where a pointer to a virtual operation holds 1 plus the
// operation's byte offset in the virtual table.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)

namespace {

struct Slot {
  const char* name;
  size_t position;
};

template <class Member>
size_t SlotOf(Member member) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(Member) == sizeof(raw));
  std::memcpy(&raw, &member, sizeof raw);
  // Even: not a virtual operation, so no slot at all.
  if ((raw.ptr & 1) == 0) return static_cast<size_t>(-1);
  return (raw.ptr - 1) / sizeof(void*);
}

#define MALVIREX_TEST_SLOT(cls, op) \
  Slot { #op, SlotOf(&cls::op) }

template <size_t N>
void ExpectInTableOrder(const Slot (&slots)[N]) {
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(slots[i].name);
    EXPECT_EQ(slots[i].position, i);
  }
}

TEST(SlotLayoutTest, ChipInfoMgr) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, AddRef),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, Release),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, Load),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetChipItemInfo),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetModuleChipItems),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetModuleCaption),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetInterchangeGroup),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetPartNoGroup),
      MALVIREX_TEST_SLOT(I_ChipInfoMgr, GetSynthLibInfo),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, ChipItemInfoObserver) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, Release),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetInterface),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetROMCodeStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetISRStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetWriterCodeStartAddrInt),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetWriterCodeStartAddrExt),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetTestCodeStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetTestCodeSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetUserCodeStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetExtROMCodeStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetMaxExtROMSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetBankType),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetCommonBankSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetCommonBankStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetCommonBankEndAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetGeneralBankSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetGeneralBankStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetGeneralBankEndAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetInstructionCountUnit),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetChipItemID),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetPhysicalROMSizeInternal),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetPhysicalROMSizeExternal),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetInternalROMImageSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetExternalROMImageSize),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetInternalBankCount),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetExternalBankCount),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetBankStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetBankEndAddr),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetDebuggerInfo),
      MALVIREX_TEST_SLOT(I_ChipItemInfoObserver, GetReservedAddrRangeList),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, ChipItemProgramInfo) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetEventCountValue2),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetEventCountValue1),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetInstrumentCountValue2),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetInstrumentCountValue1),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetRandomCount),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetNeedSetRandomRange),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetRandomRange),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSampleRateRangeValue3),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSampleRateRange),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSupportLRVolume),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetVolumeRangeValue3),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetVolumeRange),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetRAMSize),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSynthesisLibraryNames),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSynthLibUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetKeyMatrixInputPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetKeyMatrixOutputPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetADCPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetDirectTriggerPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetOutputPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetKeyMatrixNamePrefix),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetDirectTriggerNamePrefix),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetOutputPinNamePrefix),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSDirectTriggerUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSDirectTriggerInputPortUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSDirectTriggerOutputPortUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSKeyMatrixUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSKeyMatrixOutputPinUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPSRandomUsedRAM),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSpeakerTypeNames),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSpeakerTypeValue),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSpeakerTypeName),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSpeechChannels),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetMelodyChannels),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSynthLibConfig),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, FindSynthLib),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetDefaultSpeechChannel),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetDefaultMelodyChannel),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSupportSpeechFormats),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSupportMelodyFormats),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSupportImageFormats),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetModePinNamePrefix),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetOptionalFunctionCount),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetOptionalFunction),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetRAMRangeList),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetADCConversionRateCount),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetADCConversionRate),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetStackStartAddr),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetEquationParserDll),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetVolumeMeterRangeValue3),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetVolumeMeterRange),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetTimbreTables),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSIMPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIndependentPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVDDetectDebounceTimer),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVDDetectDebounceTimerValue),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVDDetectDebounceTimeCount),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVDDetectDebounceTime),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVRRangeEnteringSleepValue3),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVRRangeEnteringSleep),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRFunctionCapability),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRFunctionCapabilityBit0),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRFunctionCapabilityBit1),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRFunctionCapabilityBit2),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetCapFunctionCapability),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSPIPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetCAPPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetRTPPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetLVDExternalPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRWakeupTimerSourcePinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRWakeupDelayTimeDefault),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRWakeupDelayTimeCount),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetIRWakeupDelayTime),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetADCChannels),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetPortList),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetSynthLibSizeBoundary),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, GetAvailableRAMSharedWithHWEngine),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo, CountDistinctPortNames),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, ChipItemProgramInfo2) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo2, GetPWMPinPorts),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo2, GetFirmwarePWMTimers),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo2, GetEVOChannels),
      MALVIREX_TEST_SLOT(I_ChipItemProgramInfo2, GetDefaultEVOChannel),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, ChipItemDebuggerInfo) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ChipItemDebuggerInfo, GetProgramMemoryTableID),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, PartNoInfoMgr) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetMappedItems),
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetMapTo),
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetAllItems),
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetProductionName),
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetItemByProductionName),
      MALVIREX_TEST_SLOT(I_PartNoInfoMgr, GetBaseName),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, SFRInfo) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_SFRInfo, Release),     MALVIREX_TEST_SLOT(I_SFRInfo, Reserved1),
      MALVIREX_TEST_SLOT(I_SFRInfo, Reserved2),   MALVIREX_TEST_SLOT(I_SFRInfo, GetName),
      MALVIREX_TEST_SLOT(I_SFRInfo, HasRegister), MALVIREX_TEST_SLOT(I_SFRInfo, GetRegisterAddress),
      MALVIREX_TEST_SLOT(I_SFRInfo, GetAddress),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, ItemProperty) {
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I_ItemProperty, Release),
      MALVIREX_TEST_SLOT(I_ItemProperty, Clone),
      MALVIREX_TEST_SLOT(I_ItemProperty, Exists),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetName),
      MALVIREX_TEST_SLOT(I_ItemProperty, IsA),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetListValue),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetValue),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetBoolList),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetBool),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetNumberList),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetNumber),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetItemList),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetItem),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetBoolEx),
      MALVIREX_TEST_SLOT(I_ItemProperty, GetNumberEx),
  };
  ExpectInTableOrder(slots);
}

TEST(SlotLayoutTest, HostObjectsUseTheirPositions) {
  const Slot expected[] = {
      {"QueryObject", 22},       {"GetSynthLibName", 26},      {"GetMaxSpeechChannels", 3},
      {"GetProjectValue1", 6},   {"GetMaxMelodyChannels", 12}, {"GetProjectValue2", 15},
      {"GetUsedRAM", 27},        {"GetStackUsedRAM", 29},      {"GetCapability", 31},
      {"GetMaxEVOChannels", 57}, {"GetProjectValue3", 235},    {"GetProjectValue4", 237},
      {"AdjustValue", 0},
  };
  const size_t actual[] = {
      SlotOf(&I_HostProject::QueryObject),
      SlotOf(&I_HostSynthLibDesc::GetSynthLibName),
      SlotOf(&I_HostSynthLibConfig::GetMaxSpeechChannels),
      SlotOf(&I_HostSynthLibConfig::GetProjectValue1),
      SlotOf(&I_HostSynthLibConfig::GetMaxMelodyChannels),
      SlotOf(&I_HostSynthLibConfig::GetProjectValue2),
      SlotOf(&I_HostSynthLibConfig::GetUsedRAM),
      SlotOf(&I_HostSynthLibConfig::GetStackUsedRAM),
      SlotOf(&I_HostSynthLibConfig::GetCapability),
      SlotOf(&I_HostSynthLibConfig::GetMaxEVOChannels),
      SlotOf(&I_HostSynthLibConfig::GetProjectValue3),
      SlotOf(&I_HostSynthLibConfig::GetProjectValue4),
      SlotOf(&I_OptionValueHook::AdjustValue),
  };
  static_assert(std::size(expected) == std::size(actual));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i], expected[i].position);
  }
}

TEST(SlotLayoutTest, OptionValueHookBlock) {
  EXPECT_EQ(malvirex::kOptionValueHookBlockSize, 24u);
  // The tag is the characters "QRVX" read as a little-endian number.
  const char tag[] = "QRVX";
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(tag[i]);
  EXPECT_EQ(malvirex::kOptionValueHookTag, value);
  EXPECT_EQ(malvirex::kOptionValueHookObjectOffset, 4u);
  EXPECT_EQ(malvirex::kOptionValueHookObjectSize, sizeof(void*));
}

}  // namespace

#endif
