/*
 * Checks how modules are loaded from the names under [Module_List] and then queried by module name
 * for a caption or for chip items that suit a project type pair. The chip lists go into the
 * process-wide list manager first, since a module only names its lists and the items come from
 * there.
 */
#include "chipdb/module_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chipdb/chip_item_list_info.h"
#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::Strings;
using chipdb_test::TempDb;
using ::testing::ElementsAre;

// The two lists support different pairs, so each query below can draw items from one of them at
// most.
constexpr const char* kLists =
    "[Chip_Item_List]\nList1=ListA\nList2=ListB\n"
    "[ListA]\nChipItem1=A1\nChipItem2=A2\nSupportProjectType1=1,2\n"
    "[ListB]\nChipItem1=B1\nSupportProjectType1=3,4\n";

class ModuleInfoTest : public ::testing::Test {
 protected:
  C_CUIniFile& LoadDb(const std::string& modules) {
    C_CUIniFile& file = db_.Load(std::string(kLists) + modules);
    EXPECT_EQ(ProcessChipItemListInfoMgr().Load(file), 1);
    return file;
  }
  void TearDown() override { ProcessChipItemListInfoMgr().RemoveAll(); }

  TempDb db_;
};

TEST_F(ModuleInfoTest, CaptionsAndCaseInsensitiveLookup) {
  C_CUIniFile& file = LoadDb(
      "[Module_List]\nModule1=M1\nModule2=M2\nModule3=M3\n"
      "[M1]\nModuleName=Voice\nModuleDescription=Demo board\n"
      "[M2]\nModuleName=VOICE\nModuleDescription=Second\nVersion=2.0\n"
      "[M3]\nModuleName=Bare\n");
  C_ModuleInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  ASSERT_EQ(mgr.Count(), 3);
  // M1 and M2 have the same name apart from case. The first one loaded wins, so the second is
  // reachable only by index.
  EXPECT_EQ(mgr.FindModule("voice"), mgr.GetItemAt(0));
  EXPECT_EQ(mgr.FindModule("VOICE"), mgr.GetItemAt(0));
  // A caption is the description, a space and the version. The space stays when either part is
  // missing, so a module with neither gives " ", whereas an unknown name gives null.
  EXPECT_STREQ(mgr.GetModuleCaption("Voice"), "Demo board ");
  EXPECT_STREQ(mgr.GetModuleCaption("bare"), " ");
  EXPECT_EQ(mgr.GetItemAt(1)->GetCaption(), "Second 2.0");
  EXPECT_EQ(mgr.GetModuleCaption("Nope"), nullptr);
  EXPECT_EQ(mgr.FindModule(nullptr), nullptr);
}

TEST_F(ModuleInfoTest, ChipItemsForAProjectType) {
  C_CUIniFile& file = LoadDb(
      "[Module_List]\nModule1=M\n"
      "[M]\nModuleName=Kit\nChipItemList1=ListB\nChipItemList2=Missing\n"
      "ChipItemList3=lista\nChipItemList4=ListB\n");
  C_ModuleInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);

  // ListB is named twice in the module, so (3,4) yields B1 twice. The unknown list is skipped
  // without ending the walk, and "lista" matches ListA. For (5,5) nothing is added, yet the result
  // is 1, because it reports that the module was found and not that items were.
  const struct {
    uint32_t first, second;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 2, {"pre", "A1", "A2"}},
      {3, 4, {"pre", "B1", "B1"}},
      {5, 5, {"pre"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
    C_CUStringList out;
    out.Add("pre");
    EXPECT_EQ(mgr.GetModuleChipItems("KIT", out, c.first, c.second), 1);
    EXPECT_EQ(Strings(out), c.expected);
  }

  C_CUStringList untouched;
  untouched.Add("pre");
  EXPECT_EQ(mgr.GetModuleChipItems("Other", untouched, 1, 2), 0);
  EXPECT_THAT(Strings(untouched), ElementsAre("pre"));
}

TEST_F(ModuleInfoTest, WithoutModuleListLoadsNothing) {
  for (const char* extra : {"", "[Module_List]\nOther=1\n"}) {
    SCOPED_TRACE(extra);
    C_CUIniFile& file = LoadDb(extra);
    C_ModuleInfoMgr mgr;
    EXPECT_EQ(mgr.Load(file), 1);
    EXPECT_EQ(mgr.Count(), 0);
  }
}

TEST_F(ModuleInfoTest, ModuleWithoutSectionHasEmptyTextsAndReloadDoesNotDuplicate) {
  C_CUIniFile& file = LoadDb("[Module_List]\nModule1=Ghost\nModule2=Ghost\n");
  C_ModuleInfoMgr mgr;
  ASSERT_EQ(mgr.Load(file), 1);
  ASSERT_EQ(mgr.Load(file), 1);
  // The second load replaces the first, giving 2 modules and not 4. The repeated name within the
  // list is kept as two modules.
  ASSERT_EQ(mgr.Count(), 2);
  EXPECT_EQ(mgr.GetItemAt(1)->GetId(), 2u);
  // Without a section the module's name is empty, so an empty string finds it.
  EXPECT_STREQ(mgr.GetModuleCaption(""), " ");
}

}  // namespace

}  // namespace malvirex
