/*
 * Checks that a synth library record is read from its ini section, with defaults for what is
 * absent, and that a manager keeps one record for each name. Records are filled by Load and then
 * queried, in the first test through their interface. The manager tests go through LoadByName and
 * then FindByName or GetAt; the order of the loads matters there, since the first file used for a
 * name decides its values.
 */
#include "chipdb/synth_lib_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Copies the texts by index into a plain vector, which the gmock container matchers can compare
// and print.
std::vector<std::string> Strings(I_CUStringList* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list->GetCount(); ++i) out.emplace_back(list->GetAt(i));
  return out;
}

TEST(SynthLibInfoTest, LoadReadsEveryKey) {
  TempDb db;
  // Channel counts use a decimal read that stops at the first other character, so 0x10 gives 0 and
  // 12abc gives 12. The RAM and capability keys also take the 0x, b and h notations: 11b is 3 and
  // FFh is 255.
  C_CUIniFile& file = db.Load(
      "[SynthLib-SL1]\nMaxSpeechChannelNo=4\nMaxMelodyChannelNo=0x10\nMaxEVOChannelNo=12abc\n"
      "SupportSpeechFormat=A,B,,D\nSupportMelodyFormat=M1,M2\nSupportImageFormat=\n"
      "AliasName=Lib One\nUsedRAMBeforeUserRAM=0x40\nUsedRAMAfterUserRAM=0x08\n"
      "StackUsedRAM=11b\nCapability=FFh\nSupportSpeakerType= PWM , DAC\n"
      "ExtraLibFile1=a.lib\nExtraLibFile2=b.lib\nExtraLibFile4=d.lib\n");
  C_SynthLibInfo lib("SL1");
  ASSERT_EQ(lib.Load(file), 1);
  I_SynthLibInfo& i = lib;
  EXPECT_EQ(i.GetMaxSpeechChannelNo(), 4);
  EXPECT_EQ(i.GetMaxMelodyChannelNo(), 0);  // decimal integer read
  EXPECT_EQ(i.GetMaxEVOChannelNo(), 12);
  // The empty field after B ends the list, so D is not read.
  EXPECT_THAT(Strings(i.GetSupportSpeechFormats()), ElementsAre("A", "B"));
  EXPECT_THAT(Strings(i.GetSupportMelodyFormats()), ElementsAre("M1", "M2"));
  EXPECT_THAT(Strings(i.GetSupportImageFormats()), IsEmpty());
  EXPECT_STREQ(i.GetAliasName(), "Lib One");
  EXPECT_EQ(i.GetUsedRAMBeforeUserRAM(), 0x40u);
  EXPECT_EQ(i.GetUsedRAMAfterUserRAM(), 0x08u);
  // The sum of both parts: 0x40 + 0x08 = 0x48.
  EXPECT_EQ(i.GetUsedRAM(), 0x48u);
  EXPECT_EQ(i.GetStackUsedRAM(), 3u);
  EXPECT_EQ(i.GetCapability(), 255u);
  EXPECT_THAT(Strings(i.GetSupportSpeakerTypes()), ElementsAre("PWM", "DAC"));
  // ExtraLibFile3 is absent, which ends the numbered keys before d.lib.
  EXPECT_THAT(Strings(i.GetExtraLibFiles()), ElementsAre("a.lib", "b.lib"));
  for (uint32_t arg : {0u, 1u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(i.GetProjectValue1(arg), 0u);
    EXPECT_EQ(i.GetProjectValue2(arg), 0u);
  }
  EXPECT_EQ(i.GetProjectValue3(), 0u);
  EXPECT_EQ(i.GetProjectValue4(), 0u);
}

TEST(SynthLibInfoTest, MissingSectionGivesDefaults) {
  TempDb db;
  C_CUIniFile& file = db.Load("[SynthLib-Other]\nMaxSpeechChannelNo=4\n");
  C_SynthLibInfo lib("SL1");
  // A missing section is no failure: Load still returns 1 and the getters give 0, an empty text or
  // an empty list.
  ASSERT_EQ(lib.Load(file), 1);
  EXPECT_EQ(lib.GetMaxSpeechChannelNo(), 0);
  EXPECT_EQ(lib.GetUsedRAM(), 0u);
  EXPECT_STREQ(lib.GetAliasName(), "");
  EXPECT_EQ(lib.GetExtraLibFiles()->GetCount(), 0);
}

TEST(SynthLibInfoMgrTest, FirstRequestFixesSectionAndFileAcrossManagers) {
  TempDb db;
  C_CUIniFile& first = db.Load("[SynthLib-SL1]\nCapability=1\n", "first.ini");
  C_CUIniFile& second =
      db.Load("[SynthLib-SL1]\nCapability=3\n[SynthLib-SL2]\nCapability=4\n", "second.ini");
  C_SynthLibInfoMgr mgr;
  EXPECT_EQ(mgr.FindByName("SL1"), nullptr);
  ASSERT_EQ(mgr.LoadByName(first, "SL1"), 1);
  // Names are matched without case, so this is the library already held: the call succeeds and the
  // count stays 1.
  ASSERT_EQ(mgr.LoadByName(first, "sl1"), 1);
  // The second file says Capability=3 for SL1, but the record read first is kept, as the 1 below
  // shows.
  ASSERT_EQ(mgr.LoadByName(second, "SL1"), 1);
  ASSERT_EQ(mgr.Count(), 1);
  C_SynthLibInfo* lib = mgr.FindByName("sl1");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib, mgr.FindByName("SL1"));
  EXPECT_EQ(lib->GetCapability(), 1u);
  EXPECT_EQ(lib->GetName(), "SL1");

  ASSERT_EQ(mgr.LoadByName(second, "SL2"), 1);
  ASSERT_EQ(mgr.Count(), 2);
  EXPECT_EQ(mgr.FindByName("SL2")->GetCapability(), 4u);
  EXPECT_EQ(mgr.FindByName("SL2")->GetId(), 2u);
  // The list hands libraries out through the interface.
  EXPECT_EQ(mgr.GetAt(1), static_cast<I_SynthLibInfo*>(mgr.FindByName("SL2")));
  EXPECT_EQ(mgr.FindByName(nullptr), nullptr);
}

TEST(SynthLibInfoMgrTest, ProcessManagerIsOneObject) {
  EXPECT_EQ(&ProcessSynthLibInfoMgr(), &ProcessSynthLibInfoMgr());
}

}  // namespace

}  // namespace malvirex
