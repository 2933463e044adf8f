// The slot positions of the public interfaces, checked against the interface
// tables: each operation's position in its class's virtual table, as the
// compiler lays it out for a host that includes the public headers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "malvirex/malvirex.h"
#include "support/slot_of.h"

#ifdef MALVIREX_HAVE_SLOT_OF

namespace {

// One row of a table: an operation's name for failure messages and the position found for it. The
// name points to a string literal, so rows own nothing and copy freely.
struct Slot {
  const char* name;
  // Counted in slots from 0, not in bytes, so it compares directly with a row's index.
  size_t position;
};

using slot_of::SlotOf;

// The operation must have exactly the signature a host writes from the
// interface table. Taking its address also fails to compile when the name is
// overloaded, which would let compilers order the slots differently.
template <class Class, class Signature, class Member>
size_t CheckedSlotOf(Member member) {
  // Signature is a plain function type such as uint32_t(), which Signature Class::* turns into a
  // member function pointer type. The match is exact: return type, parameters and const all count.
  // The class counts too, since the address of an inherited operation has the base's type, so an
  // operation must be declared in Class itself to pass.
  static_assert(std::is_same_v<Member, Signature Class::*>,
                "signature differs from the interface table");
  return SlotOf(member);
}

// One operation declared past the interface's last: its position is the
// number of slots the interface has, which any further virtual (a virtual
// destructor takes two here) would raise.
template <class Interface>
struct SlotCountProbe : Interface {
  // Must not share its name and parameters with an operation of the interface: it would then
  // override that one and take its slot instead of a new one at the end. It needs no body, as only
  // its position is asked for.
  virtual void ProbeSlot() = 0;
};

// Gives the number of slots without a list of them: if an interface uses slots 0 and 1, the
// probe's own operation lands at 2, which is the count.
template <class Interface>
size_t SlotCount() {
  return SlotOf(&SlotCountProbe<Interface>::ProbeSlot);
}

// Builds one row: #op becomes the name, and the address of cls::op goes through the signature
// check to give the position. The signature is taken as variadic arguments, so a comma outside
// parentheses, as in a template argument list, would still arrive whole.
#define MALVIREX_TEST_SLOT(cls, op, ...) \
  Slot { #op, CheckedSlotOf < cls, __VA_ARGS__>(&cls::op) }

// The table's rows, in order, are slots 0, 1, 2 ... and nothing follows them.
template <class Interface, size_t N>
void ExpectTableLayout(const Slot (&slots)[N]) {
  // N is deduced from the array, so adding a row to a table extends both the loop and the expected
  // count with no number to update. Interface has to be named by the caller, because a Slot does
  // not record its class.
  for (size_t i = 0; i < N; ++i) {
    // Puts the operation's name into a failure message, which would otherwise show only two
    // numbers.
    SCOPED_TRACE(slots[i].name);
    // A non-fatal check, so the loop goes on after a mismatch. One operation inserted in the
    // middle of an interface shows up as a run of failures, and the first of them marks the place.
    EXPECT_EQ(slots[i].position, i);
  }
  // Catches what the loop cannot see: a virtual added after the last listed one leaves the listed
  // positions right, but makes the count N + 1.
  EXPECT_EQ(SlotCount<Interface>(), N);
}

using Number = uint32_t();
using Flag = int32_t();
using Pair = void(uint32_t*, uint32_t*);
using Text = const char*();
using TextList = I_CUStringList*();
using PortList = I_CUList<I_ChipItemIOPortInfo>*();
using IndexedEntry = const char*(int32_t, uint32_t*);

// Three operations share GroupQuery, at slots 4, 6 and 7. Swapping two of them in the header would
// still satisfy the signature check, so only the position tells them apart.
TEST(SlotLayoutTest, ChipInfoMgr) {
  using I = I_ChipInfoMgr;
  using GroupQuery = int32_t(const char*, I_CUStringList*, uint32_t, uint32_t);
  // Row order is the expectation itself: the index of a row is the slot its operation must have.
  // Rows must therefore follow the interface table and never be sorted or grouped.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, AddRef, void()),
      MALVIREX_TEST_SLOT(I, Release, void()),
      MALVIREX_TEST_SLOT(I, Load, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetChipItemInfo, I_ChipItemInfoObserver * (const char*)),
      MALVIREX_TEST_SLOT(I, GetModuleChipItems, GroupQuery),
      MALVIREX_TEST_SLOT(I, GetModuleCaption, const char*(const char*)),
      MALVIREX_TEST_SLOT(I, GetInterchangeGroup, GroupQuery),
      MALVIREX_TEST_SLOT(I, GetPartNoGroup, GroupQuery),
      MALVIREX_TEST_SLOT(I, GetSynthLibInfo, I_SynthLibInfo * (const char*)),
  };
  ExpectTableLayout<I>(slots);
}

// This interface has Release at slot 0 and no AddRef, unlike I_ChipInfoMgr, where Release is at
// slot 1. A host cannot carry a lifetime slot number over from one interface to another.
TEST(SlotLayoutTest, ChipItemInfoObserver) {
  using I = I_ChipItemInfoObserver;
  // Slots 10 to 25, from GetMaxExtROMSize to GetExternalBankCount, are sixteen operations in a row
  // with the same signature. A host that is off by one there still makes a well-formed call and
  // gets a wrong number without any crash, so these positions matter most.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, Release, void()),
      MALVIREX_TEST_SLOT(I, GetInterface, int32_t(int32_t, void**)),
      MALVIREX_TEST_SLOT(I, GetROMCodeStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetISRStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetWriterCodeStartAddrInt, Pair),
      MALVIREX_TEST_SLOT(I, GetWriterCodeStartAddrExt, Pair),
      MALVIREX_TEST_SLOT(I, GetTestCodeStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetTestCodeSize, Number),
      MALVIREX_TEST_SLOT(I, GetUserCodeStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetExtROMCodeStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetMaxExtROMSize, Number),
      MALVIREX_TEST_SLOT(I, GetBankType, Number),
      MALVIREX_TEST_SLOT(I, GetCommonBankSize, Number),
      MALVIREX_TEST_SLOT(I, GetCommonBankStartAddr, Number),
      MALVIREX_TEST_SLOT(I, GetCommonBankEndAddr, Number),
      MALVIREX_TEST_SLOT(I, GetGeneralBankSize, Number),
      MALVIREX_TEST_SLOT(I, GetGeneralBankStartAddr, Number),
      MALVIREX_TEST_SLOT(I, GetGeneralBankEndAddr, Number),
      MALVIREX_TEST_SLOT(I, GetInstructionCountUnit, Number),
      MALVIREX_TEST_SLOT(I, GetChipItemID, Number),
      MALVIREX_TEST_SLOT(I, GetPhysicalROMSizeInternal, Number),
      MALVIREX_TEST_SLOT(I, GetPhysicalROMSizeExternal, Number),
      MALVIREX_TEST_SLOT(I, GetInternalROMImageSize, Number),
      MALVIREX_TEST_SLOT(I, GetExternalROMImageSize, Number),
      MALVIREX_TEST_SLOT(I, GetInternalBankCount, Number),
      MALVIREX_TEST_SLOT(I, GetExternalBankCount, Number),
      MALVIREX_TEST_SLOT(I, GetBankStartAddr, int32_t(uint32_t, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetBankEndAddr, int32_t(uint32_t, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetDebuggerInfo, I_ChipItemDebuggerInfo * ()),
      MALVIREX_TEST_SLOT(I, GetReservedAddrRangeList, I_CUList<I_ReservedAddrRange> * ()),
  };
  ExpectTableLayout<I>(slots);
}

// The longest of the tables, 80 rows for slots 0 to 79. It has no lifetime operation, so the first
// getter is slot 0.
TEST(SlotLayoutTest, ChipItemProgramInfo) {
  using I = I_ChipItemProgramInfo;
  // Names that look out of order are meant to stay so: GetEventCountValue2 is slot 0 and
  // GetEventCountValue1 slot 1, and GetSampleRateRangeValue3 (7) comes before GetSampleRateRange
  // (8). Putting them in numeric order would make the positions fail.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetEventCountValue2, Number),
      MALVIREX_TEST_SLOT(I, GetEventCountValue1, Number),
      MALVIREX_TEST_SLOT(I, GetInstrumentCountValue2, Number),
      MALVIREX_TEST_SLOT(I, GetInstrumentCountValue1, Number),
      MALVIREX_TEST_SLOT(I, GetRandomCount, Number),
      MALVIREX_TEST_SLOT(I, GetNeedSetRandomRange, Number),
      MALVIREX_TEST_SLOT(I, GetRandomRange, Pair),
      MALVIREX_TEST_SLOT(I, GetSampleRateRangeValue3, Number),
      MALVIREX_TEST_SLOT(I, GetSampleRateRange, Pair),
      // The series keeps the LR volume support as a signed number.
      MALVIREX_TEST_SLOT(I, GetSupportLRVolume, int32_t()),
      MALVIREX_TEST_SLOT(I, GetVolumeRangeValue3, Number),
      MALVIREX_TEST_SLOT(I, GetVolumeRange, Pair),
      MALVIREX_TEST_SLOT(I, GetRAMSize, Number),
      MALVIREX_TEST_SLOT(I, GetSynthesisLibraryNames, TextList),
      MALVIREX_TEST_SLOT(I, GetSynthLibUsedRAM, uint32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixInputPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixOutputPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetADCPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetDirectTriggerPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetOutputPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixNamePrefix, Text),
      MALVIREX_TEST_SLOT(I, GetDirectTriggerNamePrefix, Text),
      MALVIREX_TEST_SLOT(I, GetOutputPinNamePrefix, Text),
      MALVIREX_TEST_SLOT(I, GetPSUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSDirectTriggerUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSDirectTriggerInputPortUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSDirectTriggerOutputPortUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSKeyMatrixUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSKeyMatrixOutputPinUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetPSRandomUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetSpeakerTypeNames, TextList),
      MALVIREX_TEST_SLOT(I, GetSpeakerTypeValue, int32_t(const char*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetSpeakerTypeName, const char*(uint32_t)),
      MALVIREX_TEST_SLOT(I, GetSpeechChannels, TextList),
      MALVIREX_TEST_SLOT(I, GetMelodyChannels, TextList),
      MALVIREX_TEST_SLOT(I, GetSynthLibConfig, I_SynthLibInfo * (I_HostProject*)),
      MALVIREX_TEST_SLOT(I, FindSynthLib, I_SynthLibInfo * (const char*)),
      MALVIREX_TEST_SLOT(I, GetDefaultSpeechChannel, Text),
      MALVIREX_TEST_SLOT(I, GetDefaultMelodyChannel, Text),
      MALVIREX_TEST_SLOT(I, GetSupportSpeechFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetSupportMelodyFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetSupportImageFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetModePinNamePrefix, Text),
      MALVIREX_TEST_SLOT(I, GetOptionalFunctionCount, Number),
      MALVIREX_TEST_SLOT(I, GetOptionalFunction, I_OptionalFunctionInfo * (int32_t)),
      MALVIREX_TEST_SLOT(I, GetRAMRangeList, I_CUList<I_ChipItemAddrRange> * ()),
      MALVIREX_TEST_SLOT(I, GetADCConversionRateCount, Number),
      MALVIREX_TEST_SLOT(I, GetADCConversionRate, IndexedEntry),
      MALVIREX_TEST_SLOT(I, GetStackStartAddr, Pair),
      MALVIREX_TEST_SLOT(I, GetEquationParserDll, Text),
      MALVIREX_TEST_SLOT(I, GetVolumeMeterRangeValue3, Number),
      MALVIREX_TEST_SLOT(I, GetVolumeMeterRange, Pair),
      MALVIREX_TEST_SLOT(I, GetTimbreTables, TextList),
      MALVIREX_TEST_SLOT(I, GetSIMPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetIndependentPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetIRPinPorts, I_CUList<I_ChipItemIOPortInfo> * (int32_t)),
      MALVIREX_TEST_SLOT(I, GetLVDDetectDebounceTimer, Text),
      MALVIREX_TEST_SLOT(I, GetLVDDetectDebounceTimerValue, int32_t(uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetLVDDetectDebounceTimeCount, Number),
      MALVIREX_TEST_SLOT(I, GetLVDDetectDebounceTime, IndexedEntry),
      MALVIREX_TEST_SLOT(I, GetLVRRangeEnteringSleepValue3, Number),
      MALVIREX_TEST_SLOT(I, GetLVRRangeEnteringSleep, Pair),
      MALVIREX_TEST_SLOT(I, GetIRFunctionCapability, Number),
      MALVIREX_TEST_SLOT(I, GetIRFunctionCapabilityBit0, Flag),
      MALVIREX_TEST_SLOT(I, GetIRFunctionCapabilityBit1, Flag),
      MALVIREX_TEST_SLOT(I, GetIRFunctionCapabilityBit2, Flag),
      MALVIREX_TEST_SLOT(I, GetCapFunctionCapability, Number),
      MALVIREX_TEST_SLOT(I, GetSPIPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetCAPPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetRTPPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetLVDExternalPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetIRWakeupTimerSourcePinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetIRWakeupDelayTimeDefault, Number),
      MALVIREX_TEST_SLOT(I, GetIRWakeupDelayTimeCount, Number),
      MALVIREX_TEST_SLOT(I, GetIRWakeupDelayTime, IndexedEntry),
      MALVIREX_TEST_SLOT(I, GetADCChannels, PortList),
      MALVIREX_TEST_SLOT(I, GetPortList, I_CUList<I_ChipItemIOPortInfo> * (int32_t)),
      MALVIREX_TEST_SLOT(I, GetSynthLibSizeBoundary, Number),
      MALVIREX_TEST_SLOT(I, GetAvailableRAMSharedWithHWEngine, Number),
      MALVIREX_TEST_SLOT(I, CountDistinctPortNames, uint32_t(I_CUList<I_ChipItemIOPortInfo>*)),
  };
  ExpectTableLayout<I>(slots);
}

// A separate interface whose slots start again at 0. Were it derived from I_ChipItemProgramInfo,
// its four operations would come after the inherited ones, at 80 to 83, and these rows would fail.
TEST(SlotLayoutTest, ChipItemProgramInfo2) {
  using I = I_ChipItemProgramInfo2;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetPWMPinPorts, PortList),
      MALVIREX_TEST_SLOT(I, GetFirmwarePWMTimers, TextList),
      MALVIREX_TEST_SLOT(I, GetEVOChannels, TextList),
      MALVIREX_TEST_SLOT(I, GetDefaultEVOChannel, Text),
  };
  ExpectTableLayout<I>(slots);
}

// The three channel maxima return int32_t while the RAM sizes return uint32_t, and the signature
// check keeps the two apart although both are 32 bits wide. GetMaxEVOChannelNo is at slot 15, far
// from its two relatives at 0 and 1.
TEST(SlotLayoutTest, SynthLibInfo) {
  using I = I_SynthLibInfo;
  // GetProjectValue1 and GetProjectValue2 (13 and 14) take an argument, GetProjectValue3 and
  // GetProjectValue4 (16 and 17) take none. Under a convention where the callee pops, mixing these
  // up would unbalance the caller's stack.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetMaxSpeechChannelNo, int32_t()),
      MALVIREX_TEST_SLOT(I, GetMaxMelodyChannelNo, int32_t()),
      MALVIREX_TEST_SLOT(I, GetSupportSpeechFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetSupportMelodyFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetSupportImageFormats, TextList),
      MALVIREX_TEST_SLOT(I, GetAliasName, Text),
      MALVIREX_TEST_SLOT(I, GetUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetUsedRAMBeforeUserRAM, Number),
      MALVIREX_TEST_SLOT(I, GetUsedRAMAfterUserRAM, Number),
      MALVIREX_TEST_SLOT(I, GetSupportSpeakerTypes, TextList),
      MALVIREX_TEST_SLOT(I, GetStackUsedRAM, Number),
      MALVIREX_TEST_SLOT(I, GetCapability, Number),
      MALVIREX_TEST_SLOT(I, GetExtraLibFiles, TextList),
      MALVIREX_TEST_SLOT(I, GetProjectValue1, uint32_t(uint32_t)),
      MALVIREX_TEST_SLOT(I, GetProjectValue2, uint32_t(uint32_t)),
      MALVIREX_TEST_SLOT(I, GetMaxEVOChannelNo, int32_t()),
      MALVIREX_TEST_SLOT(I, GetProjectValue3, Number),
      MALVIREX_TEST_SLOT(I, GetProjectValue4, Number),
  };
  ExpectTableLayout<I>(slots);
}

// With a single row, the count check carries much of the weight: a second virtual declared after
// this one would leave slot 0 right and raise the count to 2.
TEST(SlotLayoutTest, ChipItemDebuggerInfo) {
  using I = I_ChipItemDebuggerInfo;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetProgramMemoryTableID, Number),
  };
  ExpectTableLayout<I>(slots);
}

// The debounce operations for the key matrix (slots 11 to 13) and for the direct trigger (14 to
// 16) repeat the same three signatures in the same order. Exchanging the two groups would compile,
// and only the positions would show it.
TEST(SlotLayoutTest, ChipItemPinInfo) {
  using I = I_ChipItemPinInfo;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetInputPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetOutputPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetIOPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetInputGroupPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetOutputGroupPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixInputPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixOutputPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetLimitedKeyMatrixCombination, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixCount, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrix, int32_t(int32_t, uint32_t*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetLimitedDebounceTimeSelection, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixDebounceTimeRange, Pair),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixDebounceTimeCount, Number),
      MALVIREX_TEST_SLOT(I, GetKeyMatrixDebounceTime, IndexedEntry),
      MALVIREX_TEST_SLOT(I, GetDirectTriggerDebounceTimeRange, Pair),
      MALVIREX_TEST_SLOT(I, GetDirectTriggerDebounceTimeCount, Number),
      MALVIREX_TEST_SLOT(I, GetDirectTriggerDebounceTime, IndexedEntry),
      MALVIREX_TEST_SLOT(I, GetMaxVolumeMeterPinCount, Number),
      MALVIREX_TEST_SLOT(I, GetPortList, I_CUList<I_ChipItemIOPortInfo> * (int32_t)),
  };
  ExpectTableLayout<I>(slots);
}

// Two rows share a source line here, to be read from left to right and then down: GetName is slot
// 0, GetNumber1 slot 1, GetNumber2 slot 2, and GetText alone on the last line is slot 6.
TEST(SlotLayoutTest, ChipItemIOPortInfo) {
  using I = I_ChipItemIOPortInfo;
  // The narrow return types are part of the contract. A host that declared uint32_t for the
  // uint8_t of GetNumber1 could read upper register bits that the callee never set.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetName, Text),          MALVIREX_TEST_SLOT(I, GetNumber1, uint8_t()),
      MALVIREX_TEST_SLOT(I, GetNumber2, uint8_t()),  MALVIREX_TEST_SLOT(I, GetNumber3, uint16_t()),
      MALVIREX_TEST_SLOT(I, GetNumber4, uint16_t()), MALVIREX_TEST_SLOT(I, GetDirection, int32_t()),
      MALVIREX_TEST_SLOT(I, GetText, Text),
  };
  ExpectTableLayout<I>(slots);
}

// The first operation returns const uint8_t* and takes a pointer to a 32-bit number, while the
// second returns const char* and takes nothing. Both results are byte pointers, but the exact type
// match does not let one stand for the other.
TEST(SlotLayoutTest, ChipItemICEInfo) {
  using I = I_ChipItemICEInfo;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetICEConfigData, const uint8_t*(uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetMiniUsbICEConfigData, Text),
  };
  ExpectTableLayout<I>(slots);
}

// Start and end have the same signature, so if they changed places in the header a host would read
// ranges backwards; the position check is what prevents it.
TEST(SlotLayoutTest, ReservedAddrRange) {
  using I = I_ReservedAddrRange;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetStartAddr, Number),
      MALVIREX_TEST_SLOT(I, GetEndAddr, Number),
  };
  ExpectTableLayout<I>(slots);
}

// The text comes first and the three numbers after it. The same interface is the argument of
// I_OptionValueHook::AdjustValue, so a host's hook depends on these positions too.
TEST(SlotLayoutTest, OptionalFunctionInfo) {
  using I = I_OptionalFunctionInfo;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetName, Text),
      MALVIREX_TEST_SLOT(I, GetValue1, Number),
      MALVIREX_TEST_SLOT(I, GetValue2, Number),
      MALVIREX_TEST_SLOT(I, GetValue3, Number),
  };
  ExpectTableLayout<I>(slots);
}

// All four rows have one signature, so nothing but position separates the values.
TEST(SlotLayoutTest, ChipItemAddrRange) {
  using I = I_ChipItemAddrRange;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetValue1, Number),
      MALVIREX_TEST_SLOT(I, GetValue2, Number),
      MALVIREX_TEST_SLOT(I, GetValue3, Number),
      MALVIREX_TEST_SLOT(I, GetValue4, Number),
  };
  ExpectTableLayout<I>(slots);
}

// Four of the six operations are Lookup, at slots 1, 3, 4 and 5, with GetAllItems between them at
// 2. A host with a wrong number among the four would get a plausible string from the wrong lookup.
TEST(SlotLayoutTest, PartNoInfoMgr) {
  using I = I_PartNoInfoMgr;
  using Lookup = const char*(const char*);
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetMappedItems, const char* const*(const char*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetMapTo, Lookup),
      MALVIREX_TEST_SLOT(I, GetAllItems, const char* const*(uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetProductionName, Lookup),
      MALVIREX_TEST_SLOT(I, GetItemByProductionName, Lookup),
      MALVIREX_TEST_SLOT(I, GetBaseName, Lookup),
  };
  ExpectTableLayout<I>(slots);
}

// The two reserved operations need rows although they carry no meaning in their names: without
// them GetName would move from slot 3 to slot 1.
TEST(SlotLayoutTest, SFRInfo) {
  using I = I_SFRInfo;
  // Even the reserved rows state their argument counts, five and six. On 32-bit Windows the callee
  // pops the arguments, so a host calling with another count would come back with a shifted stack
  // pointer.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, Release, void()),
      MALVIREX_TEST_SLOT(I, Reserved1, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)),
      MALVIREX_TEST_SLOT(I, Reserved2,
                         int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)),
      MALVIREX_TEST_SLOT(I, GetName, Text),
      MALVIREX_TEST_SLOT(I, HasRegister, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetRegisterAddress, int32_t(const char*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetAddress, uint32_t(const char*)),
  };
  ExpectTableLayout<I>(slots);
}

// List and single forms alternate from slot 5 on, for example GetBoolList at 7 and GetBool at 8.
// GetBoolEx and GetNumberEx stand at the end, at 13 and 14, so the earlier operations keep their
// positions beside them.
TEST(SlotLayoutTest, ItemProperty) {
  using I = I_ItemProperty;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, Release, void()),
      MALVIREX_TEST_SLOT(I, Clone, I_ItemProperty * ()),
      MALVIREX_TEST_SLOT(I, Exists, int32_t()),
      MALVIREX_TEST_SLOT(I, GetName, Text),
      MALVIREX_TEST_SLOT(I, IsA, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetListValue, const char* const*(const char*, int32_t*)),
      MALVIREX_TEST_SLOT(I, GetValue, const char*(const char*)),
      MALVIREX_TEST_SLOT(I, GetBoolList, const int32_t*(const char*, int32_t*)),
      MALVIREX_TEST_SLOT(I, GetBool, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetNumberList, const uint32_t*(const char*, int32_t*)),
      MALVIREX_TEST_SLOT(I, GetNumber, uint32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetItemList, I_ItemProperty* const*(const char*, int32_t*)),
      MALVIREX_TEST_SLOT(I, GetItem, I_ItemProperty * (const char*)),
      MALVIREX_TEST_SLOT(I, GetBoolEx, int32_t(const char*, int32_t*)),
      MALVIREX_TEST_SLOT(I, GetNumberEx, uint32_t(const char*, int32_t*)),
  };
  ExpectTableLayout<I>(slots);
}

// Release is the last slot here, 17, where other interfaces have it at 0. A host that assumed 0
// would call GetFileName and release nothing.
TEST(SlotLayoutTest, CUIniFile) {
  using I = I_CUIniFile;
  using Read = const char*(const char*, const char*, int32_t, int32_t);
  // SetString and SetStringList differ only in their third parameter, const char* against
  // I_CUStringList*, both pointers of equal size. The exact signature and the positions 5 and 6
  // keep them apart.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetFileName, Text),
      MALVIREX_TEST_SLOT(I, GetString, Read),
      MALVIREX_TEST_SLOT(I, GetStringList,
                         I_CUStringList * (const char*, const char*, int32_t, int32_t)),
      MALVIREX_TEST_SLOT(I, GetInt, int32_t(const char*, const char*, int32_t)),
      MALVIREX_TEST_SLOT(I, GetDouble, double(const char*, const char*, double)),
      MALVIREX_TEST_SLOT(I, SetString,
                         int32_t(const char*, const char*, const char*, int32_t, int32_t, int32_t)),
      MALVIREX_TEST_SLOT(
          I, SetStringList,
          int32_t(const char*, const char*, I_CUStringList*, int32_t, int32_t, int32_t)),
      MALVIREX_TEST_SLOT(I, SetInt, int32_t(const char*, const char*, int32_t, int32_t)),
      MALVIREX_TEST_SLOT(I, SetDouble, int32_t(const char*, const char*, double, int32_t)),
      MALVIREX_TEST_SLOT(I, GetErrorCode, int32_t()),
      MALVIREX_TEST_SLOT(I, GetErrorText, Text),
      MALVIREX_TEST_SLOT(I, GetSectionCount, int32_t()),
      MALVIREX_TEST_SLOT(I, GetSectionName, const char*(int32_t)),
      MALVIREX_TEST_SLOT(I, ClearKey, int32_t(const char*, const char*)),
      MALVIREX_TEST_SLOT(I, DeleteSection, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, GetKeyName, const char*(const char*, int32_t)),
      MALVIREX_TEST_SLOT(I, FindSection, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, Release, void()),
  };
  ExpectTableLayout<I>(slots);
}

// Checks one instantiation of the list template. Each element type gives a class with a virtual
// table of its own, so a result for one does not stand for another.
template <class TI>
void ExpectListLayout() {
  using I = I_CUList<TI>;
  // TI appears only in the pointers returned by slots 3 to 6, so the same nine rows fit whatever
  // interface the list holds.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetCount, int32_t()),
      MALVIREX_TEST_SLOT(I, Reset, void()),
      MALVIREX_TEST_SLOT(I, ResetToEnd, void()),
      MALVIREX_TEST_SLOT(I, GetNext, TI * ()),
      MALVIREX_TEST_SLOT(I, GetPrev, TI * ()),
      MALVIREX_TEST_SLOT(I, GetAt, TI * (int32_t)),
      MALVIREX_TEST_SLOT(I, FindById, TI * (uint32_t)),
      MALVIREX_TEST_SLOT(I, AddRef, void()),
      MALVIREX_TEST_SLOT(I, Release, void()),
  };
  ExpectTableLayout<I>(slots);
}

// The instantiations the library hands out.
TEST(SlotLayoutTest, CUList) {
  {
    // The rows have the same operation names for the three element types, so the trace adds the
    // type. The braces end its scope before the next block; without them a later failure would
    // carry the earlier traces as well.
    SCOPED_TRACE("I_CUList<I_ChipItemIOPortInfo>");
    ExpectListLayout<I_ChipItemIOPortInfo>();
  }
  {
    SCOPED_TRACE("I_CUList<I_ReservedAddrRange>");
    ExpectListLayout<I_ReservedAddrRange>();
  }
  {
    SCOPED_TRACE("I_CUList<I_ChipItemAddrRange>");
    ExpectListLayout<I_ChipItemAddrRange>();
  }
}

// The first six slots match those of I_CUList, but then the two part: slot 6 is Add here and
// FindById there, and slot 7 is Append here and AddRef there. There is no Release slot, so code
// for one kind of list cannot serve the other.
TEST(SlotLayoutTest, CUStringList) {
  using I = I_CUStringList;
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetCount, int32_t()),
      MALVIREX_TEST_SLOT(I, Reset, void()),
      MALVIREX_TEST_SLOT(I, ResetToEnd, void()),
      MALVIREX_TEST_SLOT(I, GetNext, Text),
      MALVIREX_TEST_SLOT(I, GetPrev, Text),
      MALVIREX_TEST_SLOT(I, GetAt, const char*(int32_t)),
      MALVIREX_TEST_SLOT(I, Add, int32_t(const char*)),
      MALVIREX_TEST_SLOT(I, Append, void(I_CUStringList*)),
  };
  ExpectTableLayout<I>(slots);
}

// The element type documented as unsigned long holds unsigned 32-bit values.
TEST(SlotLayoutTest, CUElementList) {
  using I = I_CUElementList<uint32_t>;
  // GetNext and GetPrev return an int32_t and take two uint32_t pointers, where the other lists
  // return the element itself. Naming uint32_t also matters for the type match: unsigned long is a
  // distinct type, and 64 bits wide on 64-bit Linux.
  const Slot slots[] = {
      MALVIREX_TEST_SLOT(I, GetCount, int32_t()),
      MALVIREX_TEST_SLOT(I, Reset, void()),
      MALVIREX_TEST_SLOT(I, ResetToEnd, void()),
      MALVIREX_TEST_SLOT(I, GetNext, int32_t(uint32_t*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetPrev, int32_t(uint32_t*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, GetAt, int32_t(int32_t, uint32_t*, uint32_t*)),
      MALVIREX_TEST_SLOT(I, Add, int32_t(uint32_t, uint32_t*)),
      MALVIREX_TEST_SLOT(I, Append, void(I_CUElementList<uint32_t>*)),
  };
  ExpectTableLayout<I>(slots);
}

// The library calls only the named positions; the object's last used
// position is its last slot.
TEST(SlotLayoutTest, HostObjectsUseTheirPositions) {
  // These positions have gaps, so they are written out instead of being taken from the row index,
  // and ExpectTableLayout does not fit. Row k here belongs to row k of actual below; a new
  // operation must go into both at the same place.
  const Slot expected[] = {
      {"QueryObject", 22},       {"GetSynthLibName", 26},      {"GetMaxSpeechChannels", 3},
      {"GetProjectValue1", 6},   {"GetMaxMelodyChannels", 12}, {"GetProjectValue2", 15},
      {"GetUsedRAM", 27},        {"GetStackUsedRAM", 29},      {"GetCapability", 31},
      {"GetMaxEVOChannels", 57}, {"GetProjectValue3", 235},    {"GetProjectValue4", 237},
      {"AdjustValue", 0},
  };
  using Config = I_HostSynthLibConfig;
  // Signatures are checked here as well, and they differ from the library's similar operations:
  // GetUsedRAM of Config fills two numbers through pointers, while GetUsedRAM of I_SynthLibInfo
  // returns one.
  const size_t actual[] = {
      CheckedSlotOf<I_HostProject, int32_t(int32_t, void**)>(&I_HostProject::QueryObject),
      CheckedSlotOf<I_HostSynthLibDesc, Text>(&I_HostSynthLibDesc::GetSynthLibName),
      CheckedSlotOf<Config, Number>(&Config::GetMaxSpeechChannels),
      CheckedSlotOf<Config, uint32_t(uint32_t)>(&Config::GetProjectValue1),
      CheckedSlotOf<Config, Number>(&Config::GetMaxMelodyChannels),
      CheckedSlotOf<Config, uint32_t(uint32_t)>(&Config::GetProjectValue2),
      CheckedSlotOf<Config, Pair>(&Config::GetUsedRAM),
      CheckedSlotOf<Config, Number>(&Config::GetStackUsedRAM),
      CheckedSlotOf<Config, Number>(&Config::GetCapability),
      CheckedSlotOf<Config, Number>(&Config::GetMaxEVOChannels),
      CheckedSlotOf<Config, Number>(&Config::GetProjectValue3),
      CheckedSlotOf<Config, Number>(&Config::GetProjectValue4),
      CheckedSlotOf<I_OptionValueHook, uint32_t(I_OptionalFunctionInfo*)>(
          &I_OptionValueHook::AdjustValue),
  };
  // Stops the build when a row is added to only one array, before the loop could read past the
  // shorter one. Rows swapped in just one array fail at run time, since the thirteen expected
  // positions are all different.
  static_assert(std::size(expected) == std::size(actual));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i], expected[i].position);
  }
  // Each count is the highest expected position plus one: 22 + 1, 26 + 1, 237 + 1 and 0 + 1. For
  // Config, ten operations are checked by name and the count covers the whole run of 238.
  EXPECT_EQ(SlotCount<I_HostProject>(), 23u);
  EXPECT_EQ(SlotCount<I_HostSynthLibDesc>(), 27u);
  EXPECT_EQ(SlotCount<Config>(), 238u);
  EXPECT_EQ(SlotCount<I_OptionValueHook>(), 1u);
}

TEST(SlotLayoutTest, OptionValueHookBlock) {
  // Literal sizes and offsets are used so that a change to a constant has to be repeated here on
  // purpose.
  EXPECT_EQ(malvirex::kOptionValueHookBlockSize, 24u);
  // The tag is the characters "QRVX" read as a little-endian number.
  const char tag[] = "QRVX";
  uint32_t value = 0;
  // Runs from the last character to the first, so that 'X' ends in the highest byte and 'Q' in the
  // lowest: 0x58, 0x5856, 0x585652, 0x58565251. Shifting gives the same value on a machine of
  // either byte order, which copying the bytes would not. The index is signed so that the loop can
  // end at -1.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(tag[i]);
  EXPECT_EQ(malvirex::kOptionValueHookTag, value);
  // The object pointer follows the 4-byte tag with no padding. On a 64-bit build a plain struct of
  // a uint32_t and a pointer would normally put the pointer at 8, so such a struct does not
  // describe this block.
  EXPECT_EQ(malvirex::kOptionValueHookObjectOffset, 4u);
  // The pointer ends at byte 8 on a 32-bit build and at byte 12 on a 64-bit one, both inside the
  // 24 bytes of the block.
  EXPECT_EQ(malvirex::kOptionValueHookObjectSize, sizeof(void*));
}

}  // namespace

#endif
