// Slot positions of the implementation classes behind the host-facing
// interfaces: the destroy entry comes right behind the interface's
// operations, and the operations a class adds follow in their table order.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chipdb/chip_item_debugger_info.h"
#include "chipdb/chip_item_info.h"
#include "chipdb/chip_item_ports.h"
#include "chipdb/chip_series_program_info.h"
#include "chipdb/part_no_info.h"
#include "chipdb/sfr_info.h"
#include "chipdb/synth_lib_info.h"
#include "common/cu_string_list.h"
#include "common/element_list.h"
#include "config/ini_file.h"
#include "property/item_property.h"
#include "query/chip_item_program_info_observer.h"
#include "query/synth_lib_config_info.h"
#include "service/chip_info_mgr.h"
#include "support/slot_of.h"

namespace malvirex {

// A virtual destructor takes two entries of the table (complete and
// deleting).
#ifdef MALVIREX_HAVE_SLOT_OF

namespace {

constexpr size_t kDestroySlots = 2;

using slot_of::SlotOf;

// The first position behind everything the class declares virtual.
template <class Class>
struct SlotCountProbe : Class {
  virtual void ProbeSlot() = 0;
};

template <class Class>
size_t SlotCount() {
  return SlotOf(&SlotCountProbe<Class>::ProbeSlot);
}

TEST(ImplementationSlotLayoutTest, DestroyFollowsTheInterface) {
  struct Case {
    const char* name;
    size_t slot_count;
    size_t expected;
  };
  const Case cases[] = {
      {"C_ChipInfoMgr", SlotCount<C_ChipInfoMgr>(), 9 + kDestroySlots},
      {"C_SynthLibInfo", SlotCount<C_SynthLibInfo>(), 18 + kDestroySlots},
      {"C_SynthLibConfigInfo", SlotCount<C_SynthLibConfigInfo>(), 18 + kDestroySlots},
      {"C_ChipItemDebuggerInfo", SlotCount<C_ChipItemDebuggerInfo>(), 1 + kDestroySlots},
      {"C_ChipItemIOPortInfo", SlotCount<C_ChipItemIOPortInfo>(), 7 + kDestroySlots},
      {"C_ReservedAddrRange", SlotCount<C_ChipItemInfo::C_ReservedAddrRange>(), 2 + kDestroySlots},
      {"C_OptionFunctionInfo", SlotCount<C_ChipSeriesProgramInfo::C_OptionFunctionInfo>(),
       4 + kDestroySlots},
      {"C_ChipItemAddrRange", SlotCount<C_ChipSeriesProgramInfo::C_ChipItemAddrRange>(),
       4 + kDestroySlots},
      {"C_SFRInfo", SlotCount<C_SFRInfo>(), 7 + kDestroySlots},
      {"C_CUList", SlotCount<C_ChipItemIOPortInfoList>(), 9 + kDestroySlots},
      {"C_CUElementList", SlotCount<C_CUElementList<uint32_t>>(), 8 + kDestroySlots},
      {"C_CUIniFile", SlotCount<C_CUIniFile>(), 18 + kDestroySlots},
      // Load follows the six operations of the interface, then destroy.
      {"C_PartNoInfoMgr", SlotCount<C_PartNoInfoMgr>(), 7 + kDestroySlots},
      // GetIniFile and GetText follow the fifteen, then destroy.
      {"C_ItemProperty", SlotCount<C_ItemProperty>(), 17 + kDestroySlots},
      // Destroy, then GetString.
      {"C_CUStringList", SlotCount<C_CUStringList>(), 8 + kDestroySlots + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slot_count, c.expected);
  }
  EXPECT_EQ(SlotOf(&C_PartNoInfoMgr::Load), 6u);
  EXPECT_EQ(SlotOf(&C_ItemProperty::GetIniFile), 15u);
  EXPECT_EQ(SlotOf(&C_ItemProperty::GetText), 16u);
  EXPECT_EQ(SlotOf(&C_CUStringList::GetString), 8 + kDestroySlots);
}

TEST(ImplementationSlotLayoutTest, ChipItemTableFollowsThePinInterface) {
  // The pin interface is the primary table: its 19 operations, destroy, then
  // the chip item's own operations from GetName to CountDistinctPortNames.
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::GetInputPinCount), 0u);
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::GetPortList), 18u);
  const size_t own = 19 + kDestroySlots;
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::GetName), own);
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::GetIRPorts), own + 17);
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::GetReservedAddrRangeList), own + 33);
  EXPECT_EQ(SlotOf(&C_ChipItemInfo::CountDistinctPortNames), own + 35);
}

TEST(ImplementationSlotLayoutTest, SeriesProgramInformationStartsWithDestroy) {
  EXPECT_EQ(SlotOf(&C_ChipSeriesProgramInfo::GetEventCountValue2), kDestroySlots);
  EXPECT_EQ(SlotOf(&C_ChipSeriesProgramInfo::GetAvailableRAMSharedWithHWEngine),
            kDestroySlots + 49);
  EXPECT_EQ(SlotCount<C_ChipSeriesProgramInfo>(), kDestroySlots + 50);
}

TEST(ImplementationSlotLayoutTest, ProgramInformationViewDestroyFollowsItsFirstInterface) {
  // Destroy right behind the 80 operations of the first base; the overriders
  // of the second base that this ABI also enters in the first table come
  // after it.
  using View = C_ChipItemProgramInfoObserver;
  EXPECT_EQ(SlotOf(&View::CountDistinctPortNames), 79u);
  EXPECT_EQ(SlotOf(&View::GetPWMPinPorts), 80 + kDestroySlots);
  EXPECT_EQ(SlotCount<View>(), 80 + kDestroySlots + 4);
}

}  // namespace

#endif

}  // namespace malvirex
