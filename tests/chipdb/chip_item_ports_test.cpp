/*
 * Checks the pin and port part of a chip item, read from the program information section that the
 * item names. Most tests build a PinSection from a few key lines and compare the item's getters
 * with expected values, covering defaults, number formats, port lists by kind, key matrices,
 * debounce times, timers and synthesis libraries. Port entries and value-name lists are also
 * tested directly, without an item. Several tests start their output variables at values that no
 * correct answer has, to tell an output that was written from one left alone.
 */
#include "chipdb/chip_item_ports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chipdb/chip_item_info.h"
#include "chipdb/synth_lib_info.h"
#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Loads a chip item X whose program information section P holds `keys`.
class PinSection {
 public:
  // The keys land in section P, and the second text follows after a line break, so it can open
  // sections of its own. The check is an EXPECT because the ASSERT macros return from the function
  // they are in, which a constructor does not allow.
  explicit PinSection(const std::string& keys, const std::string& more = "") {
    C_CUIniFile& file = db_.Load("[X]\nChipItemProgramInfoSection=P\n[P]\n" + keys + "\n" + more);
    EXPECT_EQ(item_.Load(file, "X"), 1);
  }
  C_ChipItemInfo& item() { return item_; }

 private:
  // Declared before the item and therefore destroyed after it, so the database outlives the item
  // loaded from it.
  TempDb db_;
  C_ChipItemInfo item_;
};

// Walks by index, so a caller needs no Reset first, and copies the names so that they can be
// compared as a whole vector.
std::vector<std::string> Names(I_CUList<I_ChipItemIOPortInfo>* list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list->GetCount(); ++i) names.emplace_back(list->GetAt(i)->GetName());
  return names;
}

std::vector<std::string> Texts(I_CUStringList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list->GetCount(); ++i) texts.emplace_back(list->GetAt(i));
  return texts;
}

// An empty section does not mean all zeros: the group pin counts default to 1, the key matrix pin
// counts to 4 and the wakeup delay to 198765.
TEST(ChipItemPortsTest, EmptySectionGivesTheDefaults) {
  PinSection section("");
  C_ChipItemInfo& item = section.item();
  EXPECT_EQ(item.GetInputPinCount(), 0u);
  EXPECT_EQ(item.GetOutputPinCount(), 0u);
  EXPECT_EQ(item.GetIOPinCount(), 0u);
  EXPECT_EQ(item.GetInputGroupPinCount(), 1u);
  EXPECT_EQ(item.GetOutputGroupPinCount(), 1u);
  EXPECT_EQ(item.GetKeyMatrixInputPinCount(), 4u);
  EXPECT_EQ(item.GetKeyMatrixOutputPinCount(), 4u);
  EXPECT_EQ(item.GetMaxVolumeMeterPinCount(), 0u);
  EXPECT_EQ(item.GetLimitedKeyMatrixCombination(), 0u);
  EXPECT_EQ(item.GetKeyMatrixCount(), 0u);
  EXPECT_EQ(item.GetLimitedDebounceTimeSelection(), 0u);
  // Both start at 1, so a sum of 0 shows that each output was written. The two ranges after this
  // one are tested in the same way.
  uint32_t a = 1, b = 1;
  item.GetKeyMatrixDebounceTimeRange(&a, &b);
  EXPECT_EQ(a + b, 0u);
  a = b = 1;
  item.GetDirectTriggerDebounceTimeRange(&a, &b);
  EXPECT_EQ(a + b, 0u);
  a = b = 1;
  item.GetRandomRange(&a, &b);
  EXPECT_EQ(a + b, 0u);
  EXPECT_EQ(item.GetRandomCount(), 0u);
  EXPECT_EQ(item.GetNeedSetRandomRange(), 0u);
  EXPECT_EQ(item.GetSupportSynthLibConfig(), 0);
  EXPECT_EQ(item.GetIRFunctionCapability(), 0u);
  EXPECT_EQ(item.GetCapFunctionCapability(), 0u);
  EXPECT_EQ(item.GetIRWakeupDelayTimeDefault(), 198765u);
  EXPECT_EQ(item.GetIRWakeupDelayTimeCount(), 0u);
  EXPECT_EQ(item.GetFirmwarePWMTimers()->GetCount(), 0);
  // Not every number below the limit is a port kind; those without a list give null and are passed
  // over.
  for (int32_t kind = 0; kind < kPortKindLimit; ++kind) {
    if (I_CUList<I_ChipItemIOPortInfo>* list = item.GetPortList(kind)) {
      EXPECT_EQ(list->GetCount(), 0) << kind;
    }
  }
}

TEST(ChipItemPortsTest, NumberKeysAreRead) {
  PinSection section(
      "InputPinCount=1\nOutputPinCount=2\nIOPinCount=3\nInputGroupPinCount=0\n"
      "OutputGroupPinCount=5\nKeyMatrixInputPinCount=6\nKeyMatrixOutputPinCount=0x7\n"
      "MaxVolumeMeterPinCount=1000b\nRandomCount=9\nNeedSetRandomRange=1\nRandomRange=10,20\n"
      "SupportSynthLibConfig=3x\nIRFunctionCapability=5\nCapFunctionCapability=0Ah\n"
      "IRWakeupDelayTimeDefault=0\nKeyMatrixDebounceTimeRange=1,2\n"
      "DirectTriggerDebounceTimeRange=3,4\n");
  C_ChipItemInfo& item = section.item();
  EXPECT_EQ(item.GetInputPinCount(), 1u);
  EXPECT_EQ(item.GetOutputPinCount(), 2u);
  EXPECT_EQ(item.GetIOPinCount(), 3u);
  // A written 0 is a value of its own and replaces the default of 1. The wakeup delay below does
  // the same with its larger default.
  EXPECT_EQ(item.GetInputGroupPinCount(), 0u);
  EXPECT_EQ(item.GetOutputGroupPinCount(), 5u);
  EXPECT_EQ(item.GetKeyMatrixInputPinCount(), 6u);
  EXPECT_EQ(item.GetKeyMatrixOutputPinCount(), 7u);
  // The number parser takes a trailing b as binary, so 1000b is 8, and a trailing h as
  // hexadecimal, so 0Ah further down is 10.
  EXPECT_EQ(item.GetMaxVolumeMeterPinCount(), 8u);
  EXPECT_EQ(item.GetRandomCount(), 9u);
  EXPECT_EQ(item.GetNeedSetRandomRange(), 1u);
  uint32_t a = 0, b = 0;
  item.GetRandomRange(&a, &b);
  EXPECT_EQ(a, 10u);
  EXPECT_EQ(b, 20u);
  // The INI engine's decimal read: the leading number.
  EXPECT_EQ(item.GetSupportSynthLibConfig(), 3);
  EXPECT_EQ(item.GetIRFunctionCapability(), 5u);
  // The capability 5 is binary 101: bits 0 and 2 are set and bit 1 is clear.
  EXPECT_EQ(item.GetIRCapabilityBit0(), 1);
  EXPECT_EQ(item.GetIRCapabilityBit1(), 0);
  EXPECT_EQ(item.GetIRCapabilityBit2(), 1);
  EXPECT_EQ(item.GetCapFunctionCapability(), 10u);
  EXPECT_EQ(item.GetIRWakeupDelayTimeDefault(), 0u);
  item.GetKeyMatrixDebounceTimeRange(&a, &b);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  item.GetDirectTriggerDebounceTimeRange(&a, &b);
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 4u);
}

// Kinds and keys are written out here instead of being taken from kPortKinds, so a number or key
// changed in the library makes this test fail.
TEST(ChipItemPortsTest, EachPortKindIsFilledFromItsKey) {
  const struct {
    int32_t kind;
    const char* key;
  } kinds[] = {
      {1, "KeyMatrixInputPort"},
      {2, "KeyMatrixOutputPort"},
      {3, "ADCPinPort"},
      {4, "DirectTriggerPort"},
      {5, "OutputPinPort"},
      {6, "IndepententPinPort"},
      {7, "SIMPinPort"},
      {8, "SPIPinPort"},
      {9, "I2CPinPort"},
      {10, "CAPPinPort"},
      {11, "RTPPinPort"},
      {12, "LVDExternalPinPort"},
      {13, "ADCChannel"},
      {14, "PWMPinPort"},
      {15, "CapWakeupTimerSourcePinPort"},
      {16, "LRCWakeupTimerPinPort"},
      {20, "IRPinPort"},
      {21, "IRTxPinPort"},
      {22, "IRRxPinPort"},
      {23, "IRWakeupPinPort"},
      {24, "IRWakeupTimerSourcePinPort"},
      {31, "UART_TransmitterPinPort"},
      {32, "UART_ReceiverPinPort"},
      {33, "SerialLED_OneWire_Port"},
      {34, "SerialLED_TwoWire_Port"},
      {37, "SPIFlash_VSS_Control_Port"},
  };
  // Every key in one section; each entry is named after its key.
  std::string keys;
  for (const auto& k : kinds) keys += std::string(k.key) + "1=" + k.key + "\n";
  PinSection section(keys);
  C_ChipItemInfo& item = section.item();
  // The four extra places match the upper bound of the second loop, which also asks for kinds past
  // the limit.
  std::vector<bool> has_list(kPortKindLimit + 4, false);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.key);
    EXPECT_STREQ(PortKindKey(k.kind), k.key);
    I_CUList<I_ChipItemIOPortInfo>* list = item.GetPortList(k.kind);
    ASSERT_NE(list, nullptr);
    // Each list must hold exactly the entry named after its own key, so a key that feeds the wrong
    // list, or two lists, is noticed.
    EXPECT_EQ(Names(list), std::vector<std::string>{k.key});
    has_list[static_cast<size_t>(k.kind)] = true;
  }
  for (int32_t kind = -2; kind < kPortKindLimit + 4; ++kind) {
    // The sign is tested first because a negative kind converted to size_t would index far outside
    // the vector.
    if (kind >= 0 && has_list[static_cast<size_t>(kind)]) continue;
    SCOPED_TRACE(kind);
    EXPECT_EQ(item.GetPortList(kind), nullptr);
    EXPECT_EQ(PortKindKey(kind), nullptr);
  }

  // The item's own operations name the same lists.
  EXPECT_EQ(item.GetKeyMatrixInputPorts(), item.GetPortList(1));
  EXPECT_EQ(item.GetKeyMatrixOutputPorts(), item.GetPortList(2));
  EXPECT_EQ(item.GetADCPinPorts(), item.GetPortList(3));
  EXPECT_EQ(item.GetDirectTriggerPorts(), item.GetPortList(4));
  EXPECT_EQ(item.GetOutputPinPorts(), item.GetPortList(5));
  EXPECT_EQ(item.GetIndependentPinPorts(), item.GetPortList(6));
  EXPECT_EQ(item.GetSIMPinPorts(), item.GetPortList(7));
  EXPECT_EQ(item.GetSPIPinPorts(), item.GetPortList(8));
  EXPECT_EQ(item.GetCAPPinPorts(), item.GetPortList(10));
  EXPECT_EQ(item.GetRTPPinPorts(), item.GetPortList(11));
  EXPECT_EQ(item.GetLVDExternalPinPorts(), item.GetPortList(12));
  EXPECT_EQ(item.GetADCChannels(), item.GetPortList(13));
  EXPECT_EQ(item.GetPWMPinPorts(), item.GetPortList(14));
  EXPECT_EQ(item.GetIRWakeupTimerSourcePorts(), item.GetPortList(24));

  // IR types are kinds type + 21.
  EXPECT_EQ(item.GetIRPorts(-1), item.GetPortList(20));
  EXPECT_EQ(item.GetIRPorts(0), item.GetPortList(21));
  EXPECT_EQ(item.GetIRPorts(1), item.GetPortList(22));
  EXPECT_EQ(item.GetIRPorts(2), item.GetPortList(23));
  EXPECT_EQ(item.GetIRPorts(3), item.GetPortList(24));
  // Type -2 would be kind 19, which lies in a gap between the kinds, and -30 would be kind -9.
  EXPECT_EQ(item.GetIRPorts(-2), nullptr);
  EXPECT_EQ(item.GetIRPorts(-30), nullptr);
  // Adding 21 to this type does not fit in an int32_t, so the range has to be settled without
  // relying on the sum; the result must be null and not a list reached by wrapping.
  EXPECT_EQ(item.GetIRPorts(INT32_MAX), nullptr);
  EXPECT_EQ(item.GetIRPorts(INT32_MIN), nullptr);
}

// Every kind with a key has a list of its own, filled or empty: at one
// address for the item's life, distinct from every other kind's and every
// other item's, and walked, counted and reference-counted like any list.
TEST(ChipItemPortsTest, EveryKindWithAKeyHasAListOfItsOwn) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[X]\nChipItemProgramInfoSection=P\n[Y]\nChipItemProgramInfoSection=P\n"
      "[P]\nPWMPinPort1=PA\nPWMPinPort2=PB\nKeyMatrixInputPort1=K0, 1, 2, 3, 4, IN, key\n");
  C_ChipItemInfo x;
  C_ChipItemInfo y;
  ASSERT_EQ(x.Load(file, "X"), 1);
  ASSERT_EQ(y.Load(file, "Y"), 1);

  // Whichever kind is asked for first, every list holds its own values in
  // order, with identifiers from 1.
  I_CUList<I_ChipItemIOPortInfo>* x_pwm = x.GetPWMPinPorts();
  // The two items are asked for different kinds first, so that the order of the requests cannot
  // matter unnoticed.
  I_CUList<I_ChipItemIOPortInfo>* y_keys = y.GetKeyMatrixInputPorts();
  for (C_ChipItemInfo* item : {&x, &y}) {
    EXPECT_EQ(Names(item->GetPWMPinPorts()), (std::vector<std::string>{"PA", "PB"}));
    EXPECT_STREQ(item->GetPWMPinPorts()->FindById(2)->GetName(), "PB");
    I_ChipItemIOPortInfo* key = item->GetKeyMatrixInputPorts()->FindById(1);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->GetName(), "K0");
    // The value is "K0, 1, 2, 3, 4, IN, key": a name, four numbers, a direction and a text, where
    // IN reads as direction 1.
    EXPECT_EQ(key->GetNumber4(), 4);
    EXPECT_EQ(key->GetDirection(), 1);
    EXPECT_STREQ(key->GetText(), "key");
  }
  EXPECT_EQ(x.GetPWMPinPorts(), x_pwm);
  EXPECT_EQ(y.GetKeyMatrixInputPorts(), y_keys);

  // One set serves both items, so a failed insertion means that two kinds, or the two items, share
  // a list.
  std::set<I_CUList<I_ChipItemIOPortInfo>*> seen;
  for (C_ChipItemInfo* item : {&x, &y}) {
    for (const PortKindEntry& entry : kPortKinds) {
      const int32_t kind = entry.kind;
      SCOPED_TRACE(kind);
      I_CUList<I_ChipItemIOPortInfo>* list = item->GetPortList(kind);
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(seen.insert(list).second);
      EXPECT_EQ(item->GetPortList(kind), list);
      // The two filled lists were checked above; what follows applies to empty ones.
      if (kind == kPortKindPWMPin || kind == kPortKindKeyMatrixInput) continue;
      EXPECT_EQ(list->GetCount(), 0);
      // Taking and giving back a reference must leave the list in place, since the same address is
      // expected again after the Release.
      list->AddRef();
      list->Reset();
      EXPECT_EQ(list->GetNext(), nullptr);
      EXPECT_EQ(list->GetPrev(), nullptr);
      // On an empty list both directions end at once, from the start as well as from the end.
      list->ResetToEnd();
      EXPECT_EQ(list->GetPrev(), nullptr);
      EXPECT_EQ(list->GetNext(), nullptr);
      EXPECT_EQ(list->GetAt(0), nullptr);
      EXPECT_EQ(list->GetAt(-1), nullptr);
      EXPECT_EQ(list->FindById(1), nullptr);
      list->Release();
      EXPECT_EQ(item->GetPortList(kind), list);
    }
    // Kinds 0 and 17 have no key, and the limit itself is the first number past the valid range.
    EXPECT_EQ(item->GetPortList(0), nullptr);
    EXPECT_EQ(item->GetPortList(17), nullptr);
    EXPECT_EQ(item->GetPortList(kPortKindLimit), nullptr);
  }

  // So does an item without reserved ranges.
  I_CUList<I_ReservedAddrRange>* ranges = x.GetReservedAddrRangeList();
  ASSERT_NE(ranges, nullptr);
  EXPECT_EQ(ranges->GetCount(), 0);
  ranges->Reset();
  EXPECT_EQ(ranges->GetNext(), nullptr);
  EXPECT_EQ(x.GetReservedAddrRangeList(), ranges);
  EXPECT_NE(y.GetReservedAddrRangeList(), ranges);

  // Two items of one section walk their lists with cursors of their own.
  I_CUList<I_ChipItemIOPortInfo>* y_pwm = y.GetPWMPinPorts();
  x_pwm->Reset();
  y_pwm->Reset();
  EXPECT_STREQ(x_pwm->GetNext()->GetName(), "PA");
  EXPECT_STREQ(x_pwm->GetNext()->GetName(), "PB");
  EXPECT_STREQ(y_pwm->GetNext()->GetName(), "PA");
  // The entries are separate objects as well, although both items read them from the same section.
  EXPECT_NE(x_pwm->GetAt(0), y_pwm->GetAt(0));
  EXPECT_EQ(x_pwm->GetAt(1)->GetName(), std::string("PB"));
}

// A value is a name, two 8-bit numbers, two 16-bit numbers, a direction and a text, split at
// commas or semicolons with outer blanks removed. Numbers keep their low bits: 0x1FF gives 255,
// 256 gives 0 and 65537 gives 1. An empty or unreadable number is 0; nothing carries over from the
// field before, unlike in the ICE bytes. Directions ignore letter case, and a word other than the
// known three, such as INOUT, gives 0 like a missing one.
TEST(ChipItemPortsTest, PortValuesAreSplitIntoTheirFields) {
  const struct {
    const char* value;
    const char* name;
    uint8_t n1, n2;
    uint16_t n3, n4;
    int32_t direction;
    const char* text;
  } cases[] = {
      {"PB, 0, 3, 0x0F, 0, OUT, LED", "PB", 0, 3, 15, 0, 2, "LED"},
      {"PA,1,2,3,4,in", "PA", 1, 2, 3, 4, 1, ""},
      {"PA,1,2,3,4,Internal,x", "PA", 1, 2, 3, 4, 3, "x"},
      {"PA,1,2,3,4,INOUT,x", "PA", 1, 2, 3, 4, 0, "x"},
      {"PA", "PA", 0, 0, 0, 0, 0, ""},
      {"PC,0x1FF,256,0x1FFFF,65537", "PC", 255, 0, 0xFFFF, 1, 0, ""},
      {"PD,12x,zz,,7", "PD", 12, 0, 0, 7, 0, ""},
      {"  PE  ;1;2", "PE", 1, 2, 0, 0, 0, ""},
      {",5", "", 5, 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    C_ChipItemIOPortInfo port(c.value);
    EXPECT_STREQ(port.GetName(), c.name);
    EXPECT_EQ(port.GetNumber1(), c.n1);
    EXPECT_EQ(port.GetNumber2(), c.n2);
    EXPECT_EQ(port.GetNumber3(), c.n3);
    EXPECT_EQ(port.GetNumber4(), c.n4);
    EXPECT_EQ(port.GetDirection(), c.direction);
    EXPECT_STREQ(port.GetText(), c.text);
  }
}

TEST(ChipItemPortsTest, PortListsKeepOrderAndStopAtTheFirstMissingNumber) {
  PinSection section("ADCPinPort1=P1\nADCPinPort2=P2\nADCPinPort4=P4\n");
  I_CUList<I_ChipItemIOPortInfo>* list = section.item().GetADCPinPorts();
  // Number 3 is missing, so P4 is not reached although its line is in the file.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"P1", "P2"}));
  ASSERT_NE(list->FindById(2), nullptr);
  EXPECT_STREQ(list->FindById(2)->GetName(), "P2");
}

// The matrix lines count only while the limiting flag is set; with the flag at 0 the same lines
// give no matrices.
TEST(ChipItemPortsTest, KeyMatrixIsReadOnlyWhenLimited) {
  const std::string matrices = "KeyMatrix1=4,4\nKeyMatrix2=0x2,\nKeyMatrix3=,x\n";
  {
    PinSection section("LimitedKeyMatrixCombination=0\n" + matrices);
    EXPECT_EQ(section.item().GetKeyMatrixCount(), 0u);
  }
  PinSection section("LimitedKeyMatrixCombination=1\n" + matrices);
  C_ChipItemInfo& item = section.item();
  ASSERT_EQ(item.GetKeyMatrixCount(), 3u);
  // An incomplete entry stays in the list with 0 for what it lacks: "0x2," gives 2 and 0, and ",x"
  // gives 0 and 0. Dropping it would shift the index of the entries after it.
  const uint32_t expected[3][2] = {{4, 4}, {2, 0}, {0, 0}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    uint32_t a = 99, b = 99;
    EXPECT_EQ(item.GetKeyMatrix(i, &a, &b), 1);
    EXPECT_EQ(a, expected[i][0]);
    EXPECT_EQ(b, expected[i][1]);
  }
  // A refused index returns 0 and must leave both outputs as the caller set them, here at 99.
  for (int32_t index : {-1, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    uint32_t a = 99, b = 99;
    EXPECT_EQ(item.GetKeyMatrix(index, &a, &b), 0);
    EXPECT_EQ(a, 99u);
    EXPECT_EQ(b, 99u);
  }
}

// The flag decides which form of debounce time is read: numbered pairs of value and name when set,
// a plain range when not. The text holds both forms for the key matrix, so reading the wrong one
// shows.
TEST(ChipItemPortsTest, LimitedDebounceTimesAreValueNamePairsInsteadOfRanges) {
  PinSection section(
      "LimitedDebounceTimeSelection=1\nKeyMatrixDebounceTimeRange=5,6\n"
      "KeyMatrixDebounceTime1=20, 20ms\nKeyMatrixDebounceTime2=,none\nKeyMatrixDebounceTime3=0x40\n"
      "DirectTriggerDebounceTime1=8,8ms\n"
      "IRWakeupDelayTime1=100,slow\nIRWakeupDelayTime2=5,fast\n");
  C_ChipItemInfo& item = section.item();
  uint32_t a = 77, b = 77;
  item.GetKeyMatrixDebounceTimeRange(&a, &b);
  EXPECT_NE(a, 5u);  // not read under the flag
  ASSERT_EQ(item.GetKeyMatrixDebounceTimeCount(), 3u);
  const struct {
    uint32_t value;
    const char* name;
  } expected[] = {{20, "20ms"}, {0, "none"}, {64, ""}};
  // The second entry has no value and the third no name. They read as 0 and as the empty text, and
  // 0x40 is read as 64.
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    uint32_t value = 99;
    EXPECT_STREQ(item.GetKeyMatrixDebounceTime(i, &value), expected[i].name);
    EXPECT_EQ(value, expected[i].value);
  }
  uint32_t value = 99;
  // Only an index outside the list gives null; an entry without a name gives the empty text, so a
  // caller can tell the two apart. The value stays untouched.
  EXPECT_EQ(item.GetKeyMatrixDebounceTime(3, &value), nullptr);
  EXPECT_EQ(item.GetKeyMatrixDebounceTime(-1, &value), nullptr);
  EXPECT_EQ(value, 99u);
  ASSERT_EQ(item.GetDirectTriggerDebounceTimeCount(), 1u);
  EXPECT_STREQ(item.GetDirectTriggerDebounceTime(0, &value), "8ms");
  EXPECT_EQ(value, 8u);
  EXPECT_EQ(item.GetDirectTriggerDebounceTime(1, &value), nullptr);

  ASSERT_EQ(item.GetIRWakeupDelayTimeCount(), 2u);
  // Indexes start at 0 while the keys start at 1, so index 1 is IRWakeupDelayTime2. The entries
  // keep the order of the keys and are not sorted by value.
  EXPECT_STREQ(item.GetIRWakeupDelayTime(1, &value), "fast");
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(item.GetIRWakeupDelayTime(2, &value), nullptr);
}

// Here the flag is absent, which counts as not limited, so the numbered lines are passed over.
TEST(ChipItemPortsTest, UnlimitedDebounceTimesIgnoreTheLists) {
  PinSection section("KeyMatrixDebounceTime1=20,20ms\nDirectTriggerDebounceTime1=8,8ms\n");
  EXPECT_EQ(section.item().GetKeyMatrixDebounceTimeCount(), 0u);
  EXPECT_EQ(section.item().GetDirectTriggerDebounceTimeCount(), 0u);
}

// The timers share one line instead of having numbered keys. The empty third field ends the list,
// so T3 is lost, and blanks around a name are removed.
TEST(ChipItemPortsTest, FirmwarePWMTimersStopAtTheFirstEmptyField) {
  const struct {
    const char* line;
    std::vector<std::string> timers;
  } cases[] = {
      {"FirmwarePWMTimer=T0,T1,,T3", {"T0", "T1"}},
      {"FirmwarePWMTimer= T0 , T1", {"T0", "T1"}},
      {"FirmwarePWMTimer=", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PinSection section(c.line);
    EXPECT_EQ(Texts(section.item().GetFirmwarePWMTimers()), c.timers);
  }
}

TEST(ChipItemPortsTest, SynthesisLibrariesAreNamedAndLoaded) {
  // The library manager is shared by the process: names unique to this test.
  PinSection section("SynthesisLibrary1=PinTestLibA\nSynthesisLibrary2=PinTestLibMissing\n",
                     "[SynthLib-PinTestLibA]\nUsedRAMBeforeUserRAM=10\nUsedRAMAfterUserRAM=5\n");
  C_ChipItemInfo& item = section.item();
  EXPECT_EQ(Texts(item.GetSynthLibNames()),
            (std::vector<std::string>{"PinTestLibA", "PinTestLibMissing"}));
  // Loading the item also registers its libraries with the shared manager, including the one that
  // has no section in the file. The lookup ignores letter case.
  EXPECT_NE(ProcessSynthLibInfoMgr().FindByName("pintestliba"), nullptr);
  EXPECT_NE(ProcessSynthLibInfoMgr().FindByName("PinTestLibMissing"), nullptr);
  // The RAM used is the sum of the amounts before and after the user RAM, 10 + 5. A library
  // without a section, one that was never named and a null name all give 0.
  EXPECT_EQ(item.GetSynthLibUsedRAM("PINTESTLIBA"), 15u);
  EXPECT_EQ(item.GetSynthLibUsedRAM("PinTestLibMissing"), 0u);
  EXPECT_EQ(item.GetSynthLibUsedRAM("PinTestLibNeverNamed"), 0u);
  EXPECT_EQ(item.GetSynthLibUsedRAM(nullptr), 0u);
}

// Only the name field counts, so "PA" and "PA,1" are one port. Letter case matters here, unlike in
// library names: pa and PA are two. Empty names together count as one.
TEST(ChipItemPortsTest, CountDistinctPortNamesComparesExactly) {
  const struct {
    const char* lines;
    uint32_t count;
  } cases[] = {
      {"", 0},
      {"PWMPinPort1=PA\nPWMPinPort2=PA,1\nPWMPinPort3=PB\n", 2},
      {"PWMPinPort1=pa\nPWMPinPort2=PA\n", 2},
      {"PWMPinPort1=,1\nPWMPinPort2=,2\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    PinSection section(c.lines);
    I_CUList<I_ChipItemIOPortInfo>* list = section.item().GetPWMPinPorts();
    // Puts the cursor just past the first entry, so the GetNext after the count has to give the
    // entry at index 1. With no such entry both sides are null.
    list->Reset();
    list->GetNext();
    EXPECT_EQ(section.item().CountDistinctPortNames(list), c.count);
    // The list's cursor is the host's: counting does not move it.
    EXPECT_EQ(list->GetNext(), list->GetAt(1));
  }
}

// The file has two entries. A minimum of 5 adds three more with value 0 and an empty name, while a
// minimum of 2 or less, even a negative one, changes nothing.
TEST(ChipItemPortsTest, ValueNamePairListPadsToItsMinimumCount) {
  TempDb db;
  C_CUIniFile& file = db.Load("[S]\nT1=1,a\nT2=2,b\n");
  const struct {
    int32_t min_count;
    int32_t count;
  } cases[] = {{0, 2}, {-3, 2}, {1, 2}, {2, 2}, {5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.min_count);
    C_ChipItemValueNamePairList list;
    list.SetMinCount(c.min_count);
    EXPECT_EQ(list.Load(file, "S", "T"), 1);
    ASSERT_EQ(list.Count(), c.count);
    // Runs only for the padded case. The added entries go on with the numbering, so index 2 has
    // identifier 3.
    for (int32_t i = 2; i < c.count; ++i) {
      uint32_t value = 9;
      EXPECT_STREQ(list.GetValueName(i, &value), "");
      EXPECT_EQ(value, 0u);
      EXPECT_EQ(list.GetItemAt(i)->GetId(), static_cast<uint32_t>(i + 1));
    }
  }
}

}  // namespace

}  // namespace malvirex
