// The chip information manager over a small database: Load steps 3 to 7 and
// the module, group and synthesis library queries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chipdb/chip_item_list_info.h"
#include "common/cu_string_list.h"
#include "malvirex/synth_lib_info.h"
#include "service/chip_info_mgr.h"

namespace malvirex {

namespace {

using ::testing::ElementsAre;

// LA holds A1 and A2 for the project type pair 1,2; LB holds B1 for the pair 1,3. The module names
// both lists, the interchange group is for 1,2 and the part-number group for 1,3, so one database
// gives hits and misses for the pair that the queries take as their last two arguments.
constexpr const char* kDb =
    "[Chip_Info]\nChipSeries1=S\n"
    "[Chip_Item_List]\nList1=LA\nList2=LB\n"
    "[LA]\nSupportProjectType1=1,2\nChipItem1=A1\nChipItem2=A2\n"
    "[LB]\nSupportProjectType1=1,3\nChipItem1=B1\n"
    "[S]\nChipItemList1=LA\nChipItemList2=LB\n"
    "[Module_List]\nModule1=M\n"
    "[M]\nModuleName=Kit\nModuleDescription=Demo board\nVersion=1.2\n"
    "ChipItemList1=LB\nChipItemList2=LA\n"
    "[Interchang_Chip_Info]\nGroup1=1,2,LA,LB\n"
    "[PartNo_Group_Info]\nGroup1=1,3,LB\n"
    "[SynthLib-DbLibOne]\nCapability=7\n";

class ChipInfoMgrDatabaseTest : public ::testing::Test {
 protected:
  ChipInfoMgrDatabaseTest() {
    static std::atomic<unsigned> counter{0};
    // The random number keeps test processes running side by side apart, and the counter keeps the
    // fixtures of one process apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("malvirex_mgr_db_" + std::to_string(std::random_device()()) + "_" +
               std::to_string(++counter));
    std::filesystem::create_directories(folder_);
  }
  ~ChipInfoMgrDatabaseTest() override {
    // The chip item lists live in a process-wide manager and outlast the C_ChipInfoMgr that loaded
    // them, so they are emptied for the next test. The error code overload below keeps a failed
    // removal from throwing out of the destructor.
    ProcessChipItemListInfoMgr().RemoveAll();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Load opens it. A name used again replaces the earlier text, which the case loop below relies
    // on.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  static std::vector<std::string> Strings(const C_CUStringList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.StringAt(i));
    return out;
  }

  std::filesystem::path folder_;
};

TEST_F(ChipInfoMgrDatabaseTest, ModuleAndGroupQueries) {
  C_ChipInfoMgr mgr;
  ASSERT_EQ(mgr.Load(Write("chip.ini", kDb).c_str()), 1);
  EXPECT_STREQ(mgr.GetModuleCaption("KIT"), "Demo board 1.2");
  EXPECT_EQ(mgr.GetModuleCaption("None"), nullptr);

  C_CUStringList out;
  // The module lists LB before LA, but LB is for 1,3, so the pair 1,2 leaves only the items of LA.
  EXPECT_EQ(mgr.GetModuleChipItems("kit", &out, 1, 2), 1);
  EXPECT_THAT(Strings(out), ElementsAre("A1", "A2"));
  C_CUStringList none;
  // A known module without a list for the pair still succeeds and adds nothing; an unknown module
  // or a null output gives 0.
  EXPECT_EQ(mgr.GetModuleChipItems("kit", &none, 9, 9), 1);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(mgr.GetModuleChipItems("other", &none, 1, 2), 0);
  EXPECT_EQ(mgr.GetModuleChipItems("kit", nullptr, 1, 2), 0);

  C_CUStringList group;
  // The pair selects the group, not the lists in it: B1 is returned although LB itself is for 1,3.
  // The part name is matched without regard to case.
  EXPECT_EQ(mgr.GetInterchangeGroup("a2", &group, 1, 2), 1);
  EXPECT_THAT(Strings(group), ElementsAre("A1", "A2", "B1"));
  C_CUStringList part_no;
  EXPECT_EQ(mgr.GetPartNoGroup("B1", &part_no, 1, 3), 1);
  EXPECT_THAT(Strings(part_no), ElementsAre("B1"));
  // A1 is not in LB, and the interchange group holding B1 is for 1,2, so both queries miss. The
  // output keeps the B1 of the earlier query, as a miss does not clear it.
  EXPECT_EQ(mgr.GetPartNoGroup("A1", &part_no, 1, 3), 0);
  EXPECT_EQ(mgr.GetInterchangeGroup("B1", &part_no, 1, 3), 0);
  EXPECT_THAT(Strings(part_no), ElementsAre("B1"));
}

TEST_F(ChipInfoMgrDatabaseTest, FailedStepsLeaveTheManagerUnloaded) {
  // An empty field makes the first two cases fail: "5," lacks its second number and "1,,L" its
  // middle one. Sections that are absent altogether are no failure.
  const struct {
    const char* name;
    std::string text;
    int32_t result;
  } cases[] = {
      {"empty project type field", "[Chip_Item_List]\nList1=L\n[L]\nSupportProjectType1=5,\n", 0},
      {"bad interchange group", "[Interchang_Chip_Info]\nGroup1=1,,L\n", 0},
      // The part-number groups do not decide the result.
      {"bad part-number group", "[PartNo_Group_Info]\nGroup1=x\n", 1},
      {"lists and series only",
       "[Chip_Info]\nChipSeries1=S\n[Chip_Item_List]\nList1=L\n[L]\nChipItem1=A\n"
       "[S]\nChipItemList1=L\n",
       1},
      {"nothing at all", "[Other]\nK=1\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    C_ChipInfoMgr mgr;
    EXPECT_EQ(mgr.Load(Write("chip.ini", c.text).c_str()), c.result);
    EXPECT_EQ(mgr.IsLoaded(), c.result == 1);
    C_CUStringList out;
    EXPECT_EQ(mgr.GetInterchangeGroup("A", &out, 1, 2), 0);
  }
}

TEST_F(ChipInfoMgrDatabaseTest, QueriesOfAnUnloadedManagerFindNothing) {
  // The modules load before the interchange groups fail.
  const std::string text = std::string(kDb) + "[Interchang_Chip_Info]\nGroup2=1,,LA\n";
  // The appended Group2 has an empty second field, so Load fails as a whole and even the valid
  // module M cannot be queried.
  C_ChipInfoMgr mgr;
  ASSERT_EQ(mgr.Load(Write("chip.ini", text).c_str()), 0);
  C_CUStringList out;
  EXPECT_EQ(mgr.GetModuleCaption("Kit"), nullptr);
  EXPECT_EQ(mgr.GetModuleChipItems("Kit", &out, 1, 2), 0);
  EXPECT_EQ(mgr.GetInterchangeGroup("A1", &out, 1, 2), 0);
  EXPECT_EQ(out.Count(), 0);
}

TEST_F(ChipInfoMgrDatabaseTest, ChipItemLookupCutsThePartName) {
  C_ChipInfoMgr mgr;
  C_ChipSeriesInfo* series = nullptr;
  C_ChipItemInfo* item = nullptr;
  EXPECT_EQ(mgr.FindChipItem("A1", &series, &item), 0);
  ASSERT_EQ(mgr.Load(Write("chip.ini", kDb).c_str()), 1);
  // Load leaves the series manager empty; the series is read by the lookups below, which together
  // add it only once.
  EXPECT_EQ(mgr.GetSeriesMgr().Count(), 0);
  // The name is cut at the hyphen, so "A1-2" finds A1 while "-A1" leaves nothing to look up.
  // Unlike module names, "a1" must match in case.
  const struct {
    const char* part;
    int32_t found;
  } cases[] = {{"A1-2", 1}, {"B1", 1}, {"a1", 0}, {"-A1", 0}, {"Z", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    series = nullptr;
    item = nullptr;
    EXPECT_EQ(mgr.FindChipItem(c.part, &series, &item), c.found);
    EXPECT_EQ(item != nullptr, c.found == 1);
  }
  EXPECT_EQ(mgr.GetSeriesMgr().Count(), 1);
}

TEST_F(ChipInfoMgrDatabaseTest, SynthesisLibrariesAreSharedByAllManagers) {
  C_ChipInfoMgr first;
  C_ChipInfoMgr second;
  ASSERT_EQ(first.Load(Write("a.ini", kDb).c_str()), 1);
  ASSERT_EQ(second.Load(Write("b.ini", "[SynthLib-DbLibOne]\nCapability=9\n").c_str()), 1);
  I_SynthLibInfo* lib = first.GetSynthLibInfo("DbLibOne");
  ASSERT_NE(lib, nullptr);
  // The library read first stays: the 9 in the second file does not replace the 7, and both
  // managers return the same object. The fixture does not clear libraries, so a new test here
  // needs library names of its own.
  EXPECT_EQ(lib->GetCapability(), 7u);
  EXPECT_EQ(second.GetSynthLibInfo("dblibone"), lib);
  // A name without a section becomes a library with defaults.
  I_SynthLibInfo* other = second.GetSynthLibInfo("DbLibNoSection");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetCapability(), 0u);
}

}  // namespace

}  // namespace malvirex
