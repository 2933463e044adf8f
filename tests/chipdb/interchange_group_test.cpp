/*
 * Checks how interchange group entries are parsed and how a query collects the chip items of the
 * groups that an item belongs to. The tests write an INI text into a temporary folder and load its
 * chip lists into the process-wide list manager before any group is parsed. That order matters,
 * because parsing a group turns its list names into chip item names on the spot. A later query
 * goes back to the list manager for membership, so both managers must be filled for it to succeed.
 */
#include "chipdb/interchange_group.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chipdb/chip_item_list_info.h"
#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::Strings;
using chipdb_test::TempDb;
using ::testing::ElementsAre;

// ListA supports only (1,2) and ListB only (1,3), while ListC has no support key and so counts as
// supporting every pair.
constexpr const char* kLists =
    "[Chip_Item_List]\nList1=ListA\nList2=ListB\nList3=ListC\n"
    "[ListA]\nChipItem1=A1\nChipItem2=A2\nSupportProjectType1=1,2\n"
    "[ListB]\nChipItem1=B1\nSupportProjectType1=1,3\n"
    "[ListC]\nChipItem1=C1\n";

class InterchangeGroupTest : public ::testing::Test {
 protected:
  // The returned file belongs to db_, so the reference stays valid until the fixture is destroyed.
  C_CUIniFile& LoadDb(const std::string& groups) {
    C_CUIniFile& file = db_.Load(std::string(kLists) + groups);
    EXPECT_EQ(ProcessChipItemListInfoMgr().Load(file), 1);
    return file;
  }
  // The list manager outlives the fixture, so it is emptied here to keep one test's lists out of
  // the next.
  void TearDown() override { ProcessChipItemListInfoMgr().RemoveAll(); }

  TempDb db_;
};

TEST_F(InterchangeGroupTest, ParseEntry) {
  LoadDb("");
  // Both numbers are required, but list names are not. An unknown list stays among the member
  // names and adds no items. An empty field ends the names, so "1,2,ListA,,ListB" yields ListA
  // alone. Semicolons also separate fields, and "listc" finds ListC while keeping its own
  // spelling.
  const struct {
    const char* entry;
    int32_t result;
    uint32_t first, second;
    std::vector<std::string> members;
    std::vector<std::string> items;
  } cases[] = {
      {"1,2,ListA,Missing,ListB", 1, 1, 2, {"ListA", "Missing", "ListB"}, {"A1", "A2", "B1"}},
      {"0x10;2h, listc", 1, 16, 2, {"listc"}, {"C1"}},
      {"1,2", 1, 1, 2, {}, {}},
      {"1,2,ListA,,ListB", 1, 1, 2, {"ListA"}, {"A1", "A2"}},
      {"1,,ListA", 0, 0, 0, {}, {}},
      {"x,2,ListA", 0, 0, 0, {}, {}},
      {"1", 0, 0, 0, {}, {}},
      {"", 0, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    C_InterchangeGroup group;
    ASSERT_EQ(group.ParseEntry(c.entry), c.result);
    if (c.result != 1) continue;
    EXPECT_EQ(group.GetProjectTypeFirst(), c.first);
    EXPECT_EQ(group.GetProjectTypeSecond(), c.second);
    EXPECT_EQ(Strings(group.GetMemberListNames()), c.members);
    EXPECT_EQ(Strings(group.GetChipItemNames()), c.items);
  }
}

TEST_F(InterchangeGroupTest, GroupQueries) {
  C_CUIniFile& file = LoadDb(
      "[Interchang_Chip_Info]\nGroup1=1,3,ListA,ListB\nGroup2=1,2,ListC,ListA\n"
      "Group3=1,2,ListB\n");
  C_InterchangeGroupMgr mgr;
  ASSERT_EQ(mgr.Load(file, "Interchang_Chip_Info"), 1);
  ASSERT_EQ(mgr.Count(), 3);

  // A hit needs a group with the asked pair and, in it, a list that both holds the item and
  // supports that pair. C1 with (1,3) fails although ListC supports everything, because its only
  // group has (1,2).
  const struct {
    const char* item;
    uint32_t first, second;
    int32_t result;
    std::vector<std::string> out;
  } cases[] = {
      // Group 1 has (1,3): B1's list supports it; the names of every member
      // list come along, also of ListA which does not support (1,3).
      {"B1", 1, 3, 1, {"pre", "A1", "A2", "B1"}},
      // A1 is in group 1, but ListA does not support (1,3).
      {"A1", 1, 3, 0, {"pre"}},
      // Group 2 qualifies through ListA (C1's list supports all types too).
      {"a2", 1, 2, 1, {"pre", "C1", "A1", "A2"}},
      {"C1", 1, 2, 1, {"pre", "C1", "A1", "A2"}},
      // Group 3 has (1,2) but ListB does not support it.
      {"B1", 1, 2, 0, {"pre"}},
      {"C1", 1, 3, 0, {"pre"}},
      {"Z9", 1, 2, 0, {"pre"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.first) + "," +
                 std::to_string(c.second));
    C_CUStringList out;
    // The entry added beforehand shows that a hit appends to the list and a miss leaves it as it
    // was.
    out.Add("pre");
    EXPECT_EQ(mgr.GetGroupChipItems(c.item, out, c.first, c.second), c.result);
    EXPECT_EQ(Strings(out), c.out);
  }
}

TEST_F(InterchangeGroupTest, BadEntryStopsTheLoadAndKeepsEarlierGroups) {
  C_CUIniFile& file =
      LoadDb("[PartNo_Group_Info]\nGroup1=1,2,ListA\nGroup2=1,,ListA\nGroup3=1,2\n");
  C_InterchangeGroupMgr mgr;
  // Group3 would parse by itself, so a count of 1 shows that loading stops at Group2 instead of
  // skipping it.
  EXPECT_EQ(mgr.Load(file, "PartNo_Group_Info"), 0);
  EXPECT_EQ(mgr.Count(), 1);
  // A retried load starts over rather than adding a second copy.
  EXPECT_EQ(mgr.Load(file, "PartNo_Group_Info"), 0);
  EXPECT_EQ(mgr.Count(), 1);
}

TEST_F(InterchangeGroupTest, MissingSectionOrKeyGivesNoGroups) {
  C_CUIniFile& file = LoadDb("[PartNo_Group_Info]\nOther=1\n");
  C_InterchangeGroupMgr mgr;
  // A missing section and a section without Group1 both count as success, so a result of 1 does
  // not promise any groups.
  EXPECT_EQ(mgr.Load(file, "Interchang_Chip_Info"), 1);
  EXPECT_EQ(mgr.Load(file, "PartNo_Group_Info"), 1);
  EXPECT_EQ(mgr.Count(), 0);
  C_CUStringList out;
  EXPECT_EQ(mgr.GetGroupChipItems("A1", out, 1, 2), 0);
  EXPECT_EQ(out.Count(), 0);
}

TEST_F(InterchangeGroupTest, ChipItemNamesAreACopyTakenAtLoad) {
  C_CUIniFile& file = LoadDb("[G]\nGroup1=1,2,ListA\n");
  C_InterchangeGroupMgr mgr;
  ASSERT_EQ(mgr.Load(file, "G"), 1);
  ProcessChipItemListInfoMgr().RemoveAll();
  EXPECT_THAT(Strings(mgr.GetItemAt(0)->GetChipItemNames()), ElementsAre("A1", "A2"));
  // Membership asks the list manager afresh, which no longer has ListA.
  C_CUStringList out;
  EXPECT_EQ(mgr.GetGroupChipItems("A1", out, 1, 2), 0);
}

}  // namespace

}  // namespace malvirex
