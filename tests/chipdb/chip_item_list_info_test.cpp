#include "chipdb/chip_item_list_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chipdb_test_db.h"

namespace {

using chipdb_test::Strings;
using chipdb_test::TempDb;
using ::testing::ElementsAre;

struct ProjectTypeCase {
  const char* entries;  // SupportProjectType lines of list L
  uint32_t first, second;
  int32_t supported;
};

TEST(ChipItemListInfoTest, ProjectTypes) {
  const ProjectTypeCase cases[] = {
      {"", 7, 9, 1},
      {"", 0, 0, 1},
      {"SupportProjectType1=1,2\nSupportProjectType2=1,3\n", 1, 2, 1},
      {"SupportProjectType1=1,2\nSupportProjectType2=1,3\n", 1, 3, 1},
      {"SupportProjectType1=1,2\nSupportProjectType2=1,3\n", 2, 1, 0},
      // Decimal conversion: 0x10 gives 0.
      {"SupportProjectType1=0x10,2\n", 0, 2, 1},
      {"SupportProjectType1=0x10,2\n", 16, 2, 0},
      {"SupportProjectType1=12abc,3\n", 12, 3, 1},
      // Numbering stops at the first gap.
      {"SupportProjectType1=1,2\nSupportProjectType3=4,5\n", 4, 5, 0},
  };
  for (const ProjectTypeCase& c : cases) {
    SCOPED_TRACE(std::string(c.entries) + " asked " + std::to_string(c.first) + "," +
                 std::to_string(c.second));
    TempDb db;
    C_CUIniFile& file = db.Load(std::string("[L]\n") + c.entries + "ChipItem1=A\n");
    C_ChipItemListInfo list;
    ASSERT_EQ(list.Load(file, "L"), 1);
    EXPECT_EQ(list.SupportsProjectType(c.first, c.second), c.supported);
  }
}

TEST(ChipItemListInfoTest, LoadReadsNameAndChipItemsInOrder) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[MyList]\nChipItem2=B\nChipItem1=A\nChipItem3=C\nChipItem5=E\n"
      "SupportProjectType1=3,4\n");
  C_ChipItemListInfo list;
  ASSERT_EQ(list.Load(file, "MyList"), 1);
  EXPECT_EQ(list.GetName(), "MyList");
  EXPECT_THAT(Strings(list), ElementsAre("A", "B", "C"));
  EXPECT_EQ(list.GetProjectTypeCount(), 1);
  EXPECT_FALSE(list.SupportsAllProjectTypes());
}

TEST(ChipItemListInfoTest, EntryWithoutBothFieldsFailsBeforeNamesAreRead) {
  for (const char* entry : {"5", "5,", ",5", "1,2;"}) {
    SCOPED_TRACE(entry);
    TempDb db;
    C_CUIniFile& file =
        db.Load(std::string("[L]\nSupportProjectType1=") + entry + "\nChipItem1=A\n");
    C_ChipItemListInfo list;
    const int32_t expected = std::string(entry) == "1,2;" ? 1 : 0;
    EXPECT_EQ(list.Load(file, "L"), expected);
    if (expected == 0) {
      EXPECT_EQ(list.Count(), 0);
      EXPECT_EQ(list.GetName(), "");
    }
  }
}

TEST(ChipItemListInfoMgrTest, LoadFindAndAppend) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[Chip_Item_List]\nList1=ListA\nList2=ListB\nList3=NoSection\nList4=LISTA\n"
      "[ListA]\nChipItem1=A1\nChipItem2=A2\nSupportProjectType1=1,2\n"
      "[ListB]\nChipItem1=B1\n");
  C_ChipItemListInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  ASSERT_EQ(mgr.Count(), 4);
  EXPECT_EQ(mgr.GetItemAt(0)->GetId(), 1u);
  EXPECT_EQ(mgr.GetItemAt(3)->GetId(), 4u);

  // Other letter case finds the first list loaded under that name.
  EXPECT_EQ(mgr.FindByName("lista"), mgr.GetItemAt(0));
  EXPECT_EQ(mgr.FindByName("Missing"), nullptr);
  EXPECT_EQ(mgr.FindByName(nullptr), nullptr);

  // A list without a section supports everything and holds nothing.
  C_ChipItemListInfo* empty = mgr.FindByName("NoSection");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(empty->SupportsProjectType(5, 5), 1);

  C_CUStringList names;
  for (const char* n : {"ListA", "ListB", "Missing", "ListA"}) names.Add(n);
  C_CUStringList out;
  out.Add("keep");
  EXPECT_EQ(mgr.AppendChipItems(names, out, 1, 2), 1);
  EXPECT_THAT(Strings(out), ElementsAre("keep", "A1", "A2", "B1", "A1", "A2"));

  C_CUStringList other;
  EXPECT_EQ(mgr.AppendChipItems(names, other, 9, 9), 1);
  EXPECT_THAT(Strings(other), ElementsAre("B1"));
}

TEST(ChipItemListInfoMgrTest, FailedListStopsTheLoadAndKeepsEarlierLists) {
  TempDb db;
  C_CUIniFile& file = db.Load(
      "[Chip_Item_List]\nList1=Good\nList2=Bad\nList3=Later\n"
      "[Good]\nChipItem1=G\n[Bad]\nSupportProjectType1=5\n[Later]\nChipItem1=L\n");
  C_ChipItemListInfoMgr mgr;
  EXPECT_EQ(mgr.Load(file), 0);
  ASSERT_EQ(mgr.Count(), 1);
  EXPECT_EQ(mgr.GetItemAt(0)->GetName(), "Good");
  EXPECT_EQ(mgr.FindByName("Later"), nullptr);
}

TEST(ChipItemListInfoMgrTest, ReloadReplacesListsAndMissingSectionEmpties) {
  TempDb db;
  C_CUIniFile& first = db.Load("[Chip_Item_List]\nList1=X\n[X]\nChipItem1=x\n", "a.ini");
  C_CUIniFile& second = db.Load("[Other]\nK=1\n", "b.ini");
  C_ChipItemListInfoMgr mgr;
  ASSERT_EQ(mgr.Load(first), 1);
  EXPECT_EQ(mgr.Count(), 1);
  ASSERT_EQ(mgr.Load(second), 1);
  EXPECT_EQ(mgr.Count(), 0);
}

TEST(ChipItemListInfoMgrTest, ProcessManagerIsOneObject) {
  EXPECT_EQ(&ProcessChipItemListInfoMgr(), &ProcessChipItemListInfoMgr());
}

}  // namespace
