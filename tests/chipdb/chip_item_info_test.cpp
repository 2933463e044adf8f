/*
 * Checks how a chip item is filled from an INI text: the numbers and texts of its own section, the
 * ICE configuration bytes, the reserved address ranges, and the pin values of a separate program
 * information section that it may name. Each test writes its text through a TempDb, loads a
 * C_ChipItemInfo from the resulting file and compares what the getters give. The tables of cases
 * build a new database and item for each row, so no row sees values left by another.
 */
#include "chipdb/chip_item_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Copies the bytes into a vector so that whole results can be compared. The count starts at a
// nonzero value, so a null result that leaves it unwritten fails the check.
std::vector<uint8_t> IceBytes(C_ChipItemInfo& item) {
  uint32_t count = 12345;
  const uint8_t* bytes = item.GetICEConfigData(&count);
  if (bytes == nullptr) {
    EXPECT_EQ(count, 0u);
    return {};
  }
  return std::vector<uint8_t>(bytes, bytes + count);
}

TEST(ChipItemInfoTest, ItemSectionKeysAreRead) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[X1]\nChipItemID=0x21\nPhysicalROMSizeInternal=0x8000\nPhysicalROMSizeExternal=16\n"
      "RAMSize=512\nMiniUsbICEConfigData= A,B, C \n");
  C_ChipItemInfo item;
  EXPECT_EQ(item.Load(file, "X1"), 1);
  EXPECT_STREQ(item.GetName(), "X1");
  EXPECT_EQ(item.GetChipItemID(), 0x21u);
  EXPECT_EQ(item.GetPhysicalROMSizeInternal(), 0x8000u);
  EXPECT_EQ(item.GetPhysicalROMSizeExternal(), 16u);
  EXPECT_EQ(item.GetRAMSize(), 512u);
  // Blanks go at both ends of the value but stay inside it: " A,B, C " becomes "A,B, C".
  EXPECT_STREQ(item.GetMiniUsbICEConfigData(), "A,B, C");
}

TEST(ChipItemInfoTest, MissingSectionGivesDefaultsAndEmptyLists) {
  TempDb db;
  C_CUIniFile& file = db.Load("[Other]\nChipItemID=5\n");
  // The capture spans construction and load, because a missing section has to pass without console
  // output as well as without a failure.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  C_ChipItemInfo item;
  EXPECT_EQ(item.Load(file, "Missing"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_STREQ(item.GetName(), "Missing");
  EXPECT_EQ(item.GetChipItemID(), 0u);
  EXPECT_EQ(item.GetRAMSize(), 0u);
  EXPECT_TRUE(IceBytes(item).empty());
  EXPECT_STREQ(item.GetMiniUsbICEConfigData(), "");
  EXPECT_EQ(item.GetReservedAddrRangeList()->GetCount(), 0);
  // The pin members keep the values of an empty program information section.
  EXPECT_EQ(item.GetInputGroupPinCount(), 1u);
  EXPECT_EQ(item.GetKeyMatrixInputPinCount(), 4u);
  EXPECT_EQ(item.GetIRWakeupDelayTimeDefault(), 198765u);
  EXPECT_EQ(item.GetSynthLibNames()->GetCount(), 0);
}

TEST(ChipItemInfoTest, NullNameGivesTheEmptyName) {
  TempDb db;
  C_CUIniFile& file = db.Load("[X]\n");
  C_ChipItemInfo item;
  EXPECT_EQ(item.Load(file, nullptr), 1);
  EXPECT_STREQ(item.GetName(), "");
}

TEST(ChipItemInfoTest, ProgramInfoSectionIsReadOnlyWhenNamed) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[X1]\nChipItemID=1\n[X2]\nChipItemProgramInfoSection=P\n"
      "[P]\nInputPinCount=9\nKeyMatrixInputPinCount=2\n");
  C_ChipItemInfo without;
  without.Load(file, "X1");
  // Section P is in the same file, but X1 does not name it, so the 9 written there must not show
  // up here.
  EXPECT_EQ(without.GetInputPinCount(), 0u);
  EXPECT_EQ(without.GetKeyMatrixInputPinCount(), 4u);

  C_ChipItemInfo with;
  with.Load(file, "X2");
  EXPECT_EQ(with.GetInputPinCount(), 9u);
  EXPECT_EQ(with.GetKeyMatrixInputPinCount(), 2u);
}

// The first field is the byte count and the later fields fill that many bytes. An absent or empty
// field repeats the byte before it, starting from 0, and a value keeps its low eight bits. So
// 4,5,,6 gives 5, 5, 6, 6, while 2,0x1FF,256 gives 255, 0.
TEST(ChipItemInfoTest, IceBytesCarryOverFromFieldToField) {
  const struct {
    const char* line;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", {}},
      {"ICEConfigData=", {}},
      {"ICEConfigData=0", {}},
      {"ICEConfigData=0,1,2", {}},
      {"ICEConfigData=x,1,2", {}},
      {"ICEConfigData=3,0x10,255,7", {16, 255, 7}},
      {"ICEConfigData=2,1", {1, 1}},
      {"ICEConfigData=4,5,,6", {5, 5, 6, 6}},
      {"ICEConfigData=3", {0, 0, 0}},
      {"ICEConfigData=2,0x1FF,256", {255, 0}},
      // A bad field leaves what the number parser leaves: the digits before
      // the bad character, or 0.
      {"ICEConfigData=3,9,12x,y", {9, 12, 0}},
      {"ICEConfigData=0x2,1,2,3", {1, 2}},
      // Counts no chip needs are refused rather than allocated.
      {"ICEConfigData=0xFFFFFFFF,1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDb db;
    C_CUIniFile& file = db.Load(std::string("[X]\n") + c.line + "\n");
    C_ChipItemInfo item;
    item.Load(file, "X");
    EXPECT_EQ(IceBytes(item), c.bytes);
  }
}

// The count 0x10000 is the largest one accepted. The single value 7 is carried into all 65536
// bytes, so checking both ends shows that the fill ran through.
TEST(ChipItemInfoTest, IceCountAtTheLimitIsKept) {
  TempDb db;
  C_CUIniFile& file = db.Load("[X]\nICEConfigData=0x10000,7\n");
  C_ChipItemInfo item;
  item.Load(file, "X");
  const std::vector<uint8_t> bytes = IceBytes(item);
  ASSERT_EQ(bytes.size(), C_ChipItemInfo::kMaxICEConfigBytes);
  EXPECT_EQ(bytes.front(), 7);
  EXPECT_EQ(bytes.back(), 7);
}

// A missing start or end takes the value of the range before it, or 0 in the first range: after
// 0x100,0x1FF the lone 0x300 becomes 768 to 511. Numbers start at 1 and stop at the first gap, so
// a file with only ReservedAddrRange2 gives no range.
TEST(ChipItemInfoTest, ReservedRangesCarryStartAndEndOver) {
  struct Range {
    uint32_t start, end;
    bool operator==(const Range&) const = default;
  };
  const struct {
    const char* lines;
    std::vector<Range> ranges;
  } cases[] = {
      {"", {}},
      {"ReservedAddrRange1=0x100,0x1FF\nReservedAddrRange2=0x300\n", {{256, 511}, {768, 511}}},
      {"ReservedAddrRange1=,5\nReservedAddrRange2=7,\n", {{0, 5}, {7, 5}}},
      {"ReservedAddrRange1=1,2\nReservedAddrRange3=5,6\n", {{1, 2}}},
      {"ReservedAddrRange1=1x,zz\n", {{1, 0}}},
      {"ReservedAddrRange2=1,2\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TempDb db;
    C_CUIniFile& file = db.Load(std::string("[X]\n") + c.lines);
    C_ChipItemInfo item;
    item.Load(file, "X");
    I_CUList<I_ReservedAddrRange>* list = item.GetReservedAddrRangeList();
    std::vector<Range> got;
    list->Reset();
    while (I_ReservedAddrRange* range = list->GetNext()) {
      got.push_back({range->GetStartAddr(), range->GetEndAddr()});
    }
    EXPECT_EQ(got, c.ranges);
    // Identifiers follow list order from 1, so index 0 has identifier 1.
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      EXPECT_NE(list->FindById(static_cast<uint32_t>(i + 1)), nullptr);
    }
  }
}

TEST(ChipItemInfoTest, InterfacesReachTheSameItem) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[X]\nICEConfigData=1,9\nChipItemProgramInfoSection=P\n"
      "[P]\nIOPinCount=3\n");
  auto* item = new C_ChipItemInfo;
  item->Load(file, "X");
  // Both pointers are base views of one object, so values stored by Load through the concrete type
  // must be visible through each of them.
  I_ChipItemPinInfo* pins = item;
  I_ChipItemICEInfo* ice = item;
  EXPECT_EQ(pins->GetIOPinCount(), 3u);
  uint32_t count = 0;
  const uint8_t* bytes = ice->GetICEConfigData(&count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(bytes[0], 9);
  delete item;
}

}  // namespace

}  // namespace malvirex
