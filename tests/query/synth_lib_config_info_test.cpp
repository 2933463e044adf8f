/*
 * Checks the library information object that mixes three sources given to Set: numbers from a
 * project's configuration, image, speaker and extra file lists from a database library, and melody
 * formats from the program information view. The fixture prepares a real view and a loaded library
 * next to a fake configuration. Each test then calls Set with some or all of them, or not at all,
 * and reads the answers back.
 */
#include "query/synth_lib_config_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "chipdb/synth_lib_info.h"
#include "query/chip_item_program_info_observer.h"
#include "query_test_db.h"
#include "support/host_fakes.h"

namespace malvirex {

namespace {

using host_fakes::FakeSynthLibConfig;
using query_test::QueryDb;
using query_test::SeriesDb;

// The library's own figures, such as 9 speech channels, differ from what the tests expect, so an
// answer taken from the wrong source shows up.
class SynthLibConfigInfoTest : public ::testing::Test {
 protected:
  SynthLibConfigInfoTest()
      : db_(SeriesDb("ProgramInfoSection=P\n",
                     "[P]\nSupportMelodyFormat=VXM, MID, EVO\n[X]\n"
                     "[SynthLib-Lib]\nMaxSpeechChannelNo=9\nUsedRAMBeforeUserRAM=0x40\n"
                     "SupportSpeechFormat=PCM8\nSupportImageFormat=BIN\n"
                     "SupportSpeakerType=PWM, DAC\nExtraLibFile1=a.lib\nExtraLibFile2=b.lib\n")) {
    EXPECT_TRUE(db_.Find("X"));
    // The view is built from references into db_, so the lookup has to come first, and db_ is
    // declared before view_ so that it is destroyed after it.
    view_ = std::make_unique<C_ChipItemProgramInfoObserver>(db_.series(), db_.item());
    EXPECT_EQ(ProcessSynthLibInfoMgr().LoadByName(db_.file(), "Lib"), 1);
    // FindByName does not load anything, so LoadByName has to run before it.
    library_ = ProcessSynthLibInfoMgr().FindByName("Lib");
  }
  ~SynthLibConfigInfoTest() override { ProcessSynthLibInfoMgr().RemoveAll(); }

  QueryDb db_;
  std::unique_ptr<C_ChipItemProgramInfoObserver> view_;
  I_SynthLibInfo* library_ = nullptr;
  FakeSynthLibConfig config_;
  C_SynthLibConfigInfo info_;
};

// Several inputs carry bits above the low 16 to show which getters drop them: melody 0x10005
// becomes 5, and 0xFFFF0010 becomes 0x10.
TEST_F(SynthLibConfigInfoTest, NumbersComeFromTheConfigurationLow16BitsWhereDocumented) {
  config_.speech = 2;
  config_.melody = 0x10005;
  config_.before = 0x11234;
  config_.after = 0xFFFF0010;
  config_.stack = 0x20030;
  config_.capability = 0x12345678;
  config_.evo = 0x10004;
  config_.value1 = 100;
  config_.value2 = 200;
  config_.value3 = 0xCAFEF00D;
  config_.value4 = 0x80000001;
  info_.Set(view_.get(), &config_, library_);

  EXPECT_EQ(info_.GetMaxSpeechChannelNo(), 2);
  EXPECT_EQ(info_.GetMaxMelodyChannelNo(), 5);
  EXPECT_STREQ(info_.GetAliasName(), "2S5P");
  EXPECT_EQ(info_.GetUsedRAMBeforeUserRAM(), 0x1234u);
  EXPECT_EQ(info_.GetUsedRAMAfterUserRAM(), 0x10u);
  // The sum is taken after both halves are cut to 16 bits: 0x1234 + 0x10 = 0x1244.
  EXPECT_EQ(info_.GetUsedRAM(), 0x1244u);
  EXPECT_EQ(config_.seen_before, 0u) << "both locations are cleared before the call";
  EXPECT_EQ(config_.seen_after, 0u);
  EXPECT_EQ(info_.GetStackUsedRAM(), 0x30u);
  // These are used whole.
  EXPECT_EQ(info_.GetCapability(), 0x12345678u);
  // The EVO channel count keeps its upper bits, unlike the melody count above.
  EXPECT_EQ(info_.GetMaxEVOChannelNo(), 0x10004);
  // The fake's 100 plus the argument 7 shows that the argument reaches the configuration.
  EXPECT_EQ(info_.GetProjectValue1(7), 107u);
  EXPECT_EQ(info_.GetProjectValue2(9), 209u);
  EXPECT_EQ(info_.GetProjectValue3(), 0xCAFEF00Du);
  EXPECT_EQ(info_.GetProjectValue4(), 0x80000001u);

  // The alias is rebuilt from the current configuration on every call.
  config_.speech = 4;
  config_.melody = 8;
  EXPECT_STREQ(info_.GetAliasName(), "4S8P");
}

// The configuration leaves both output locations untouched, so the zeros are the values they were
// cleared to before the call.
TEST_F(SynthLibConfigInfoTest, ConfigurationThatWritesNoRAMFiguresGivesZero) {
  config_.writes_ram = false;
  info_.Set(view_.get(), &config_, library_);
  EXPECT_EQ(info_.GetUsedRAM(), 0u);
  EXPECT_EQ(info_.GetUsedRAMBeforeUserRAM(), 0u);
}

TEST_F(SynthLibConfigInfoTest, ListsComeFromTheLibraryAndTheSeries) {
  info_.Set(view_.get(), &config_, library_);
  // Speech formats are null even with everything set; the library's PCM8 is not passed on.
  EXPECT_EQ(info_.GetSupportSpeechFormats(), nullptr) << "even though the library has some";
  EXPECT_EQ(info_.GetSupportMelodyFormats(), view_->GetSupportMelodyFormats());
  EXPECT_EQ(info_.GetSupportMelodyFormats()->GetCount(), 3);
  EXPECT_EQ(info_.GetSupportImageFormats(), library_->GetSupportImageFormats());
  EXPECT_EQ(info_.GetSupportSpeakerTypes(), library_->GetSupportSpeakerTypes());
  EXPECT_EQ(info_.GetExtraLibFiles(), library_->GetExtraLibFiles());
  EXPECT_EQ(info_.GetExtraLibFiles()->GetCount(), 2);
}

// Without a configuration the numbers fall back to 0 and not to the library's figures, while the
// library's lists stay available.
TEST_F(SynthLibConfigInfoTest, LibraryWithoutConfigurationGivesListsAndZeros) {
  info_.Set(view_.get(), nullptr, library_);
  EXPECT_NE(info_.GetSupportImageFormats(), nullptr);
  EXPECT_NE(info_.GetSupportSpeakerTypes(), nullptr);
  EXPECT_NE(info_.GetExtraLibFiles(), nullptr);
  EXPECT_EQ(info_.GetMaxSpeechChannelNo(), 0) << "not the library's 9";
  EXPECT_EQ(info_.GetMaxMelodyChannelNo(), 0);
  EXPECT_EQ(info_.GetUsedRAM(), 0u);
  EXPECT_EQ(info_.GetUsedRAMBeforeUserRAM(), 0u);
  EXPECT_EQ(info_.GetUsedRAMAfterUserRAM(), 0u);
  EXPECT_EQ(info_.GetStackUsedRAM(), 0u);
  EXPECT_EQ(info_.GetCapability(), 0u);
  // The argument is not echoed either: 5 goes in and 0 comes out.
  EXPECT_EQ(info_.GetProjectValue1(5), 0u);
  EXPECT_EQ(info_.GetProjectValue2(5), 0u);
  EXPECT_EQ(info_.GetMaxEVOChannelNo(), 0);
  EXPECT_EQ(info_.GetProjectValue3(), 0u);
  EXPECT_EQ(info_.GetProjectValue4(), 0u);
  EXPECT_STREQ(info_.GetAliasName(), "0S0P");
}

// Set is not called here, so a newly constructed object must cope with having no view,
// configuration or library. The alias is still a valid string, built from two zero counts.
TEST_F(SynthLibConfigInfoTest, NothingSetAnswersNothing) {
  EXPECT_EQ(info_.GetSupportMelodyFormats(), nullptr);
  EXPECT_EQ(info_.GetSupportImageFormats(), nullptr);
  EXPECT_EQ(info_.GetSupportSpeakerTypes(), nullptr);
  EXPECT_EQ(info_.GetExtraLibFiles(), nullptr);
  EXPECT_EQ(info_.GetMaxSpeechChannelNo(), 0);
  EXPECT_STREQ(info_.GetAliasName(), "0S0P");
}

}  // namespace

}  // namespace malvirex
