/*
 * Checks the chip item lists of a database: which project types a list supports, which chip items
 * it names, and how the manager loads, finds and combines lists. Tests with fixed INI texts pin
 * down single rules such as numbering gaps, incomplete entries and a load that stops halfway. A
 * randomized test then compares the manager's name lookup with a plain scan while lists are
 * reordered, detached, inserted, added and removed. The scan defines the right answer there, so no
 * expected results are written out.
 */
#include "chipdb/chip_item_list_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::Strings;
using chipdb_test::TempDb;
using ::testing::ElementsAre;

struct ProjectTypeCase {
  const char* entries;  // SupportProjectType lines of list L
  uint32_t first, second;
  int32_t supported;
};

// A list without any project type entry supports every pair. Otherwise both numbers have to match
// within one entry, in order, which is why 2,1 is refused when the entries are 1,2 and 1,3.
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
  // The numbers in the keys decide the order, not the lines in the file. ChipItem4 is missing, so
  // reading stops there and E is left out.
  EXPECT_THAT(Strings(list), ElementsAre("A", "B", "C"));
  EXPECT_EQ(list.GetProjectTypeCount(), 1);
  EXPECT_FALSE(list.SupportsAllProjectTypes());
}

// An entry needs two nonempty fields; a semicolon after the second one is accepted. A refused
// entry makes Load return 0 with the name and the chip items still empty, so a failed list cannot
// be mistaken for a partly loaded one.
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
  // Identifiers are the position plus one, in the order of the List keys.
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
  // Items are appended in the order of the requested names, after what the output already holds.
  // The unknown name is skipped without failing the call, and ListA, asked for twice, contributes
  // its items twice.
  EXPECT_EQ(mgr.AppendChipItems(names, out, 1, 2), 1);
  EXPECT_THAT(Strings(out), ElementsAre("keep", "A1", "A2", "B1", "A1", "A2"));

  C_CUStringList other;
  // ListA supports only 1,2 and drops out for 9,9. ListB has no project type entry and so supports
  // any pair.
  EXPECT_EQ(mgr.AppendChipItems(names, other, 9, 9), 1);
  EXPECT_THAT(Strings(other), ElementsAre("B1"));
}

// The entry of Bad has one field, so its Load fails. The manager then returns 0, keeps Good, and
// does not go on to Later.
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

// The second file has no list section. That counts as a successful load of zero lists, and the
// list from the first file must not survive it.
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

// The lookup as a plain scan: the first list, in list order, whose name
// equals the argument ignoring case.
const C_ChipItemListInfo* ScanByName(const C_ChipItemListInfoMgr& mgr, const char* name) {
  for (const C_ChipItemListInfo* list : mgr) {
    if (list->GetName().EqualsNoCase(name)) return list;
  }
  return nullptr;
}

// Random letter case of each ASCII letter; other bytes stay.
std::string RandomCase(const std::string& text, std::mt19937& random) {
  std::string out = text;
  for (char& c : out) {
    // Each byte takes one draw, letter or not, and an even draw leaves it alone. A flipped letter
    // moves by 32, as from 'a' (97) to 'A' (65).
    if (random() % 2 == 0) continue;
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return out;
}

// FindByName must return the same object as ScanByName after the load and after each change to the
// array. Up to 12 lists are drawn from a small set of names, so equal names in different letter
// case can occur and exercise the rule that the first one wins.
TEST(ChipItemListInfoMgrTest, NameLookupMatchesAScanOnRandomDatabases) {
  // Bases chosen around the folding's edges: the neighbours of the letter
  // ranges ("@[`{"), bytes above 0x7F that a locale might fold but the
  // comparison does not, a double-byte lead followed by a letter, and names
  // that differ only in length.
  const std::vector<std::string> bases = {
      "ab",
      "Ab_1",
      "x@",
      "x`",
      "x[",
      "x{",
      "\xC4"
      "b",
      "\xE4"
      "b",
      "\x82"
      "A",
      "\x82"
      "Z",
      "List",
      "Lists",
      "VX1000_List",
      "",
  };
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(seed);
    // A fixed seed per round makes the sequence repeatable, and the trace above names the round
    // that failed.
    std::mt19937 random(seed);
    std::string text = "[Chip_Item_List]\n";
    const unsigned count = 1 + random() % 12;
    for (unsigned i = 1; i <= count; ++i) {
      // The modulus leaves out the last base, so the empty text has to stay at the end of the
      // table. No List line is written without a value, while the lookups below still ask for the
      // empty name.
      const std::string& base = bases[random() % (bases.size() - 1)];
      text += "List" + std::to_string(i) + "=" + RandomCase(base, random) + "\n";
    }
    TempDb db;
    C_CUIniFile& file = db.Load(text);
    C_ChipItemListInfoMgr mgr;
    ASSERT_EQ(mgr.Load(file), 1);

    // Draws fresh letter cases at every stage, three for each base, so bases that no list carries
    // are looked up as well and must give null in both ways.
    auto compare_all = [&](const char* stage) {
      SCOPED_TRACE(stage);
      for (const std::string& base : bases) {
        for (int variant = 0; variant < 3; ++variant) {
          const std::string name = RandomCase(base, random);
          SCOPED_TRACE(name);
          EXPECT_EQ(mgr.FindByName(name.c_str()), ScanByName(mgr, name.c_str()));
        }
      }
      EXPECT_EQ(mgr.FindByName(nullptr), ScanByName(mgr, nullptr));
    };
    compare_all("loaded");

    // Changes made through the manager's own mutators are followed.
    std::reverse(mgr.ItemArray().begin(), mgr.ItemArray().end());
    // Reversing changes which of two equal names comes first, so a lookup that kept its earlier
    // answers would return the wrong list.
    compare_all("reversed");
    if (mgr.Count() > 1) {
      // Detaching hands the list over alive: the same pointer goes back in at the front, where it
      // may now hide an equal name that used to come first.
      C_ChipItemListInfo* detached = mgr.DetachAt(static_cast<int32_t>(random() % mgr.Count()));
      compare_all("detached");
      ASSERT_EQ(mgr.InsertAt(0, detached), 1);
      compare_all("inserted");
    }
    auto* added = new C_ChipItemListInfo();
    // Here every base can be drawn, including the empty one. The file has no section of that name,
    // which still loads as a list without chip items.
    ASSERT_EQ(added->Load(file, RandomCase(bases[random() % bases.size()], random).c_str()), 1);
    mgr.Add(added);
    compare_all("added");
    mgr.RemoveAll();
    compare_all("emptied");
  }
}

TEST(ChipItemListInfoMgrTest, ProcessManagerIsOneObject) {
  EXPECT_EQ(&ProcessChipItemListInfoMgr(), &ProcessChipItemListInfoMgr());
}

}  // namespace

}  // namespace malvirex
