#include "chipdb/chip_series_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chipdb/chip_item_info.h"
#include "chipdb/chip_item_list_info.h"
#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Two series: S1 lists X1, X2 and the shared item Both; S2 lists Y1 and Both.
constexpr const char* kTwoSeries =
    "[Chip_Info]\nChipSeries1=S1\nChipSeries2=S2\n"
    "[Chip_Item_List]\nList1=L1\nList2=L2\n"
    "[L1]\nChipItem1=X1\nChipItem2=X2\nChipItem3=Both\n"
    "[L2]\nChipItem1=Y1\nChipItem2=Both\n"
    "[S1]\nName=First\nChipItemList1=L1\n"
    "[S2]\nName=Second\nChipItemList1=l2\n"
    "[X1]\n[X2]\n[Y1]\n[Both]\n";

class ChipSeriesInfoTest : public ::testing::Test {
 protected:
  C_CUIniFile& LoadDb(const std::string& text, const std::string& name = "chip.ini") {
    C_CUIniFile& file = db_.Load(text, name);
    EXPECT_EQ(ProcessChipItemListInfoMgr().Load(file), 1);
    return file;
  }
  void TearDown() override { ProcessChipItemListInfoMgr().RemoveAll(); }

  // The series name of a found item, or "" when the lookup failed.
  static std::string Lookup(C_ChipSeriesInfoMgr& mgr, const char* name) {
    C_ChipSeriesInfo* series = nullptr;
    C_ChipItemInfo* item = nullptr;
    if (mgr.FindChipItem(name, &series, &item) != 1) {
      EXPECT_EQ(series, nullptr);
      EXPECT_EQ(item, nullptr);
      return "";
    }
    EXPECT_NE(item, nullptr);
    return series->GetName();
  }

  TempDb db_;
};

TEST_F(ChipSeriesInfoTest, SeriesKeysAndDefaults) {
  C_CUIniFile& file = LoadDb(
      "[Chip_Item_List]\nList1=L\n[L]\nChipItem1=A\n"
      "[Full]\nChipItemList1=L\nROMCodeStartAddr=0x10,x\nISRStartAddr=8,9\n"
      "WriterCodeStartAddrInt=1,2\nWriterCodeStartAddrExt=3,4\nTestCodeStartAddr=5,6\n"
      "TestCodeSize=7\nUserCodeStartAddr=0x8000\nExtROMCodeStartAddr=x,0x10\n"
      "MaxExtROMSize=100h\nBankType=3\nCommonBankSize=0x2000\nCommonBankStartAddr=0\n"
      "CommonBankEndAddr=0x1FFF\nGeneralBankSize=0x6000\nGeneralBankStartAddr=0x2000\n"
      "GeneralBankEndAddr=0x7FFF\nInstructionCountUnit=2\n"
      "[Bare]\nChipItemList1=L\nBankType=0x2\n");
  C_ChipSeriesInfo full;
  ASSERT_EQ(full.Load(file, "Full"), 1);
  uint32_t a = 99, b = 99;
  full.GetROMCodeStartAddr(&a, &b);
  EXPECT_EQ(a, 16u);
  EXPECT_EQ(b, 0u);
  full.GetISRStartAddr(&a, &b);
  EXPECT_EQ(a * 10 + b, 89u);
  full.GetWriterCodeStartAddrInt(&a, &b);
  EXPECT_EQ(a * 10 + b, 12u);
  full.GetWriterCodeStartAddrExt(&a, &b);
  EXPECT_EQ(a * 10 + b, 34u);
  full.GetTestCodeStartAddr(&a, &b);
  EXPECT_EQ(a * 10 + b, 56u);
  EXPECT_EQ(full.GetTestCodeSize(), 7u);
  full.GetUserCodeStartAddr(&a, &b);
  EXPECT_EQ(a, 0x8000u);
  EXPECT_EQ(b, 0u);
  full.GetExtROMCodeStartAddr(&a, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(full.GetMaxExtROMSize(), 0x100u);
  EXPECT_EQ(full.GetBankType(), 3u);
  EXPECT_EQ(full.GetCommonBankSize(), 0x2000u);
  EXPECT_EQ(full.GetCommonBankStartAddr(), 0u);
  EXPECT_EQ(full.GetCommonBankEndAddr(), 0x1FFFu);
  EXPECT_EQ(full.GetGeneralBankSize(), 0x6000u);
  EXPECT_EQ(full.GetGeneralBankStartAddr(), 0x2000u);
  EXPECT_EQ(full.GetGeneralBankEndAddr(), 0x7FFFu);
  EXPECT_EQ(full.GetInstructionCountUnit(), 2u);
  EXPECT_EQ(full.GetDebuggerInfo(), nullptr);
  EXPECT_EQ(full.GetName(), "");

  C_ChipSeriesInfo bare;
  ASSERT_EQ(bare.Load(file, "Bare"), 1);
  EXPECT_EQ(bare.GetInstructionCountUnit(), 1u);
  EXPECT_EQ(bare.GetBankType(), 0u);  // a decimal integer read: 0x2 gives 0
  bare.GetISRStartAddr(&a, &b);
  EXPECT_EQ(a + b, 0u);
}

TEST_F(ChipSeriesInfoTest, DebuggerInformation) {
  const struct {
    const char* keys;
    bool present;
    uint32_t id;
  } cases[] = {
      {"DebuggerInfoSection=Dbg\n", true, 18},
      {"DebuggerInfoSection=NoSuchSection\n", true, 0},
      {"DebuggerInfoSection=\n", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDb db;
    C_CUIniFile& file =
        db.Load(std::string("[S]\n") + c.keys + "[Dbg]\nProgramMemoryTableID=0x12\n");
    C_ChipSeriesInfo series;
    ASSERT_EQ(series.Load(file, "S"), 1);
    ASSERT_EQ(series.GetDebuggerInfo() != nullptr, c.present);
    if (c.present) {
      EXPECT_EQ(series.GetDebuggerInfo()->GetProgramMemoryTableID(), c.id);
    }
  }
}

TEST_F(ChipSeriesInfoTest, ChipItemsLoadLazilyOncePerSeries) {
  C_CUIniFile& file = LoadDb(kTwoSeries);
  C_ChipSeriesInfo series;
  ASSERT_EQ(series.Load(file, "S1"), 1);
  EXPECT_EQ(series.GetName(), "First");
  EXPECT_EQ(series.Count(), 0);
  EXPECT_TRUE(series.ListsChipItem("X2"));
  C_ChipItemInfo* x2 = series.FindChipItem("X2");
  ASSERT_NE(x2, nullptr);
  EXPECT_EQ(series.FindChipItem("X2"), x2);
  EXPECT_EQ(series.Count(), 1);
  EXPECT_EQ(x2->GetId(), 1u);
  EXPECT_EQ(series.FindChipItem("x2"), nullptr);
  EXPECT_EQ(series.FindChipItem("Y1"), nullptr);
  EXPECT_EQ(series.FindChipItem(nullptr), nullptr);
  EXPECT_NE(series.FindChipItem("X1"), nullptr);
  EXPECT_EQ(series.Count(), 2);
}

TEST_F(ChipSeriesInfoTest, ManagerLookups) {
  C_CUIniFile& file = LoadDb(kTwoSeries);
  C_ChipSeriesInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  EXPECT_EQ(mgr.Count(), 0);  // nothing read before a lookup
  EXPECT_EQ(mgr.GetIndexedItemCount(), 4);
  EXPECT_STREQ(mgr.FindSeriesSection("Both"), "S2");  // the series read last

  // Both belongs to S2 by the index, but once S1 is loaded it answers first.
  EXPECT_EQ(Lookup(mgr, "X1"), "First");
  EXPECT_EQ(Lookup(mgr, "Both"), "First");
  EXPECT_EQ(mgr.Count(), 1);
  EXPECT_EQ(Lookup(mgr, "Y1"), "Second");
  EXPECT_EQ(mgr.Count(), 2);
  EXPECT_EQ(Lookup(mgr, "y1"), "");
  EXPECT_EQ(Lookup(mgr, "Nope"), "");
  EXPECT_EQ(Lookup(mgr, nullptr), "");

  // A fresh manager that meets S2 first answers Both from S2.
  C_ChipSeriesInfoMgr other;
  ASSERT_EQ(other.Load(file), 1);
  EXPECT_EQ(Lookup(other, "Both"), "Second");
}

TEST_F(ChipSeriesInfoTest, PartNamesAreCutAtTheFirstDash) {
  C_CUIniFile& file = LoadDb(
      "[Chip_Info]\nChipSeries1=S\n[Chip_Item_List]\nList1=L\n"
      "[L]\nChipItem1=ABC\nChipItem2=\n[S]\nChipItemList1=L\n");
  // The list holds a chip item with the empty name, which -X finds.
  const struct {
    const char* part;
    const char* cut;
    bool found;
  } cases[] = {
      {"ABC", "ABC", true},     {"ABC-12", "ABC", true}, {"ABC-1-2", "ABC", true},
      {"abc-12", "abc", false}, {"-X", "", true},        {"", "", true},
      {nullptr, "", true},      {"AB", "AB", false},
  };
  C_ChipSeriesInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part != nullptr ? c.part : "(null)");
    EXPECT_EQ(ChipItemNameOfPart(c.part), c.cut);
    C_ChipSeriesInfo* series = nullptr;
    C_ChipItemInfo* item = nullptr;
    EXPECT_EQ(mgr.FindChipItemOfPart(c.part, &series, &item) == 1, c.found);
  }
}

TEST_F(ChipSeriesInfoTest, NoSeriesLoadsAndFindsNothing) {
  for (const char* text : {"[Chip_Info]\nOther=1\n", "[Elsewhere]\nK=1\n"}) {
    SCOPED_TRACE(text);
    C_CUIniFile& file = LoadDb(text);
    C_ChipSeriesInfoMgr mgr;
    EXPECT_EQ(mgr.Load(file), 1);
    EXPECT_EQ(Lookup(mgr, "X1"), "");
    EXPECT_EQ(mgr.Count(), 0);
  }
  C_ChipSeriesInfoMgr unloaded;
  EXPECT_EQ(Lookup(unloaded, "X1"), "");
}

TEST_F(ChipSeriesInfoTest, MissingChipItemListFailsTheSeriesUntilItExists) {
  C_CUIniFile& file = db_.Load(kTwoSeries, "main.ini");
  C_CUIniFile& without_l1 = db_.Load("[Chip_Item_List]\nList1=L2\n[L2]\nChipItem1=Y1\n", "b.ini");
  C_ChipSeriesInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);

  ASSERT_EQ(ProcessChipItemListInfoMgr().Load(without_l1), 1);
  EXPECT_EQ(Lookup(mgr, "X1"), "");
  EXPECT_EQ(mgr.Count(), 0);  // the failed series is not kept
  EXPECT_EQ(Lookup(mgr, "X1"), "");
  EXPECT_EQ(mgr.Count(), 0);

  ASSERT_EQ(ProcessChipItemListInfoMgr().Load(file), 1);
  EXPECT_EQ(Lookup(mgr, "X1"), "First");
  EXPECT_EQ(mgr.Count(), 1);
}

TEST_F(ChipSeriesInfoTest, SeriesThatDoesNotListTheIndexedItemIsLoadedAgainPerLookup) {
  // The index says S1 lists X1, but the chip item list manager now holds an
  // L1 without it: each lookup loads and keeps one more copy of S1.
  C_CUIniFile& file = db_.Load(kTwoSeries, "main.ini");
  C_CUIniFile& changed = db_.Load("[Chip_Item_List]\nList1=L1\n[L1]\nChipItem1=X2\n", "b.ini");
  C_ChipSeriesInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  ASSERT_EQ(ProcessChipItemListInfoMgr().Load(changed), 1);
  EXPECT_EQ(Lookup(mgr, "X1"), "");
  EXPECT_EQ(mgr.Count(), 1);
  EXPECT_EQ(Lookup(mgr, "X1"), "");
  EXPECT_EQ(mgr.Count(), 2);
  EXPECT_EQ(mgr.GetItemAt(1)->GetId(), 2u);
  // X2 is answered by the first copy without loading another.
  C_ChipSeriesInfo* series = nullptr;
  C_ChipItemInfo* item = nullptr;
  ASSERT_EQ(mgr.FindChipItem("X2", &series, &item), 1);
  EXPECT_EQ(series, mgr.GetItemAt(0));
  EXPECT_EQ(mgr.Count(), 2);
}

TEST_F(ChipSeriesInfoTest, ReloadDropsSeriesButKeepsIndexEntries) {
  C_CUIniFile& file = LoadDb(kTwoSeries, "main.ini");
  C_CUIniFile& smaller = db_.Load("[Chip_Info]\nChipSeries1=S2\n", "small.ini");
  C_ChipSeriesInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  EXPECT_EQ(Lookup(mgr, "X1"), "First");
  ASSERT_EQ(mgr.Load(smaller), 1);
  EXPECT_EQ(mgr.Count(), 0);
  EXPECT_STREQ(mgr.FindSeriesSection("X1"), "S1");
  EXPECT_EQ(mgr.GetIndexedItemCount(), 4);
}

// A random database: chip items that differ only in letter case, items
// listed by several lists and series, lists named in other letter case by
// the series and by "Chip_Item_List" (sometimes twice, sometimes not at
// all), series listed twice.
std::string RandomSeriesDb(std::mt19937& random, const std::vector<std::string>& items) {
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto any_case = [&](std::string text) {
    for (char& c : text) {
      if (random() % 2 == 0) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    }
    return text;
  };
  const size_t list_count = 1 + pick(5);
  const size_t series_count = 1 + pick(5);
  std::string text = "[Chip_Info]\n";
  for (size_t i = 1, n = 1 + pick(6); i <= n; ++i) {
    text += "ChipSeries" + std::to_string(i) + "=S" + std::to_string(pick(series_count)) + "\n";
  }
  text += "[Chip_Item_List]\n";
  for (size_t i = 1, n = pick(list_count + 3); i <= n; ++i) {
    text +=
        "List" + std::to_string(i) + "=" + any_case("l" + std::to_string(pick(list_count))) + "\n";
  }
  for (size_t l = 0; l < list_count; ++l) {
    text += "[L" + std::to_string(l) + "]\n";
    for (size_t i = 1, n = pick(6); i <= n; ++i) {
      text += "ChipItem" + std::to_string(i) + "=" + items[pick(items.size() - 1)] + "\n";
    }
  }
  for (size_t s = 0; s < series_count; ++s) {
    text += "[S" + std::to_string(s) + "]\nName=S" + std::to_string(s) + "\n";
    for (size_t i = 1, n = pick(3); i <= n; ++i) {
      text += "ChipItemList" + std::to_string(i) + "=" +
              any_case("l" + std::to_string(pick(list_count))) + "\n";
    }
  }
  return text;
}

// Checks one lookup against the plain scan of the loaded series: the first
// series in list order that lists the name answers; otherwise the series the
// index names is loaded and appended, and answers when it lists the name.
void ExpectLookupMatchesScan(C_ChipSeriesInfoMgr& mgr, const std::string& name) {
  SCOPED_TRACE(name);
  C_ChipSeriesInfo* first = nullptr;
  for (C_ChipSeriesInfo* loaded : mgr) {
    if (loaded->ListsChipItem(name.c_str())) {
      first = loaded;
      break;
    }
  }
  const int32_t count_before = mgr.Count();
  C_ChipSeriesInfo* series = nullptr;
  C_ChipItemInfo* item = nullptr;
  const int32_t found = mgr.FindChipItem(name.c_str(), &series, &item);
  if (first != nullptr) {
    EXPECT_EQ(found, 1);
    EXPECT_EQ(series, first);
    EXPECT_EQ(item, first->FindChipItem(name.c_str()));
    EXPECT_EQ(mgr.Count(), count_before);
  } else if (mgr.Count() == count_before) {
    // Not indexed, or the indexed series failed to load.
    EXPECT_EQ(found, 0);
  } else {
    ASSERT_EQ(mgr.Count(), count_before + 1);
    C_ChipSeriesInfo* fresh = mgr.GetItemAt(count_before);
    // Series sections carry their own name as "Name".
    ASSERT_NE(mgr.FindSeriesSection(name.c_str()), nullptr);
    EXPECT_EQ(fresh->GetName(), mgr.FindSeriesSection(name.c_str()));
    const bool lists = fresh->ListsChipItem(name.c_str());
    EXPECT_EQ(found, lists ? 1 : 0);
    if (lists) {
      EXPECT_EQ(series, fresh);
      EXPECT_EQ(item, fresh->FindChipItem(name.c_str()));
    }
  }
  if (found == 1) {
    EXPECT_EQ(item->GetName(), name);
  }
}

TEST_F(ChipSeriesInfoTest, LookupMatchesAScanOfTheLoadedSeriesOnRandomDatabases) {
  const std::vector<std::string> items = {"A", "a",  "Ab", "aB", "AB", "B",
                                          "b", "X1", "x1", "Zz", ""};
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    TempDb db;
    C_CUIniFile& file = db.Load(RandomSeriesDb(random, items), "main.ini");
    // Every third database's series find the lists of another random
    // database, which may not list what the index says.
    C_CUIniFile& lists = seed % 3 == 0 ? db.Load(RandomSeriesDb(random, items), "lists.ini") : file;
    ASSERT_EQ(ProcessChipItemListInfoMgr().Load(lists), 1);
    C_ChipSeriesInfoMgr mgr;
    ASSERT_EQ(mgr.Load(file), 1);
    for (int round = 0; round < 40; ++round) {
      ExpectLookupMatchesScan(mgr, items[random() % items.size()]);
      switch (random() % 16) {
        case 0:  // reload: the series go, the index of sections stays
          ASSERT_EQ(mgr.Load(file), 1);
          break;
        case 1:
          std::reverse(mgr.ItemArray().begin(), mgr.ItemArray().end());
          break;
        case 2:
          if (mgr.Count() > 0) delete mgr.DetachAt(static_cast<int32_t>(random() % mgr.Count()));
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

}  // namespace malvirex
