/*
 * Checks the view that answers a host's program information questions for one chip item by
 * combining series values, item values and the loaded synthesis libraries. Each test looks an item
 * up in the fixture's database, builds a view over the resulting series and item, and compares its
 * answers with the text in kDb. The later tests hand the view fake projects and follow
 * GetSynthLibConfig through its two queries, first for the library description and then, where the
 * item supports it, for the configuration. The libraries sit in a process-wide manager, which the
 * fixture fills and empties around each test.
 */
#include "query/chip_item_program_info_observer.h"

#include <gtest/gtest.h>

#include <string>

#include "chipdb/synth_lib_info.h"
#include "malvirex/optional_function_info.h"
#include "query_test_db.h"
#include "support/host_fakes.h"

namespace malvirex {

namespace {

using host_fakes::FakeProject;
using host_fakes::FakeSynthLibConfig;
using host_fakes::FakeSynthLibDesc;
using query_test::QueryDb;
using query_test::SeriesDb;

// The series reads section P, and each item reaches its pin section through
// ChipItemProgramInfoSection. The synthesis libraries differ on purpose: SL1 has a section and
// gets loaded, SL2 is only named by Plain, and SL3 has a section that is not loaded. Only
// Configured sets SupportSynthLibConfig, which decides the path GetSynthLibConfig takes.
constexpr const char* kDb =
    "[P]\nEventCount=256, 64\nInstrumentCount=32, 16\nSampleRateRange=6000, 24000, 16000\n"
    "VolumeRange=0, 31, 24\nSupportLRVolume=1\nKeyMatrixNamePrefix=K\nPSRandomUsedRAM=4\n"
    "SpeakerType1=PWM, 0\nSpeakerType2=DAC, 1\nSpeechChannel=SP1, SP2\nEVOChannel=E1\n"
    "DefaultEVOChannel=E1\nSupportMelodyFormat=VXM, MID\nOptionalFunction1=Watchdog, 0, 1, 1\n"
    "StackStartAddr=0x2FF, 0x280\nSynthLibSizeBoundary=0x4000\n"
    "[SynthLib-SL1]\nUsedRAMBeforeUserRAM=0x20\nUsedRAMAfterUserRAM=0x10\n"
    "SupportSpeechFormat=PCM8\nSupportImageFormat=BIN, HEX\nSupportSpeakerType=PWM\n"
    "ExtraLibFile1=sl1.lib\n"
    "[SynthLib-SL3]\nUsedRAMBeforeUserRAM=1\n"
    "[Plain]\nRAMSize=512\nChipItemProgramInfoSection=PlainPins\n"
    "[PlainPins]\nRandomCount=3\nRandomRange=1, 9\nIRFunctionCapability=6\n"
    "SynthesisLibrary1=SL1\nSynthesisLibrary2=SL2\n"
    "KeyMatrixInputPort1=PA, 0, 4, 0x0F, 1, IN, keys\n"
    "KeyMatrixInputPort2=PA, 4, 4, 0xF0, 5, IN, keys\nKeyMatrixInputPort3=PB, 0, 1, 1, 9, IN, k\n"
    "IRTxPinPort1=PC, 0, 1, 1, 3, OUT, tx\nPWMPinPort1=PD, 0, 1, 1, 4, OUT, pwm\n"
    "FirmwarePWMTimer=T1, T2\n"
    "[Configured]\nChipItemProgramInfoSection=ConfiguredPins\n"
    "[ConfiguredPins]\nSupportSynthLibConfig=1\nIRFunctionCapability=5\n";

class ProgramInfoViewTest : public ::testing::Test {
 protected:
  // Loads SL1 alone, so that the tests can tell a loaded library from one that merely has a
  // section.
  ProgramInfoViewTest()
      : db_(SeriesDb("ProgramInfoSection=P\n", kDb, "ChipItem1=Plain\nChipItem2=Configured\n")) {
    EXPECT_EQ(ProcessSynthLibInfoMgr().LoadByName(db_.file(), "SL1"), 1);
  }
  // The manager outlives the fixture, so a library left in it would still be found by the next
  // test. This body runs before db_ is destroyed, so the libraries go while the database they were
  // loaded from still exists.
  ~ProgramInfoViewTest() override { ProcessSynthLibInfoMgr().RemoveAll(); }

  C_ChipItemProgramInfoObserver View(const char* name) {
    EXPECT_TRUE(db_.Find(name));
    return C_ChipItemProgramInfoObserver(db_.series(), db_.item());
  }

  QueryDb db_;
};

TEST_F(ProgramInfoViewTest, ForwardsSeriesAndItemValues) {
  // series() and item() dereference the pointers that Find sets, so a failed lookup has to end the
  // test here.
  ASSERT_TRUE(db_.Find("Plain"));
  C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
  EXPECT_EQ(view.GetEventCountValue1(), 256u);
  EXPECT_EQ(view.GetEventCountValue2(), 64u);
  EXPECT_EQ(view.GetInstrumentCountValue1(), 32u);
  EXPECT_EQ(view.GetInstrumentCountValue2(), 16u);
  EXPECT_EQ(view.GetRandomCount(), 3u);
  uint32_t first = 0;
  uint32_t second = 0;
  view.GetRandomRange(&first, &second);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 9u);
  view.GetSampleRateRange(&first, &second);
  EXPECT_EQ(first, 6000u);
  EXPECT_EQ(second, 24000u);
  // The third number of the range has a getter of its own; the pair getter above delivers only the
  // first two.
  EXPECT_EQ(view.GetSampleRateRangeValue3(), 16000u);
  EXPECT_EQ(view.GetVolumeRangeValue3(), 24u);
  EXPECT_EQ(view.GetSupportLRVolume(), 1);
  EXPECT_EQ(view.GetRAMSize(), 512u);
  EXPECT_STREQ(view.GetKeyMatrixNamePrefix(), "K");
  EXPECT_EQ(view.GetPSRandomUsedRAM(), 4u);
  uint32_t value = 0;
  // The database spells the name DAC, so this lookup also covers matching without regard to case.
  // The return value reports success, and the number behind the name arrives through the pointer.
  EXPECT_EQ(view.GetSpeakerTypeValue("dac", &value), 1);
  EXPECT_EQ(value, 1u);
  EXPECT_STREQ(view.GetSpeakerTypeName(0), "PWM");
  EXPECT_EQ(view.GetSpeechChannels()->GetCount(), 2);
  EXPECT_EQ(view.GetSupportMelodyFormats()->GetCount(), 2);
  EXPECT_EQ(view.GetOptionalFunctionCount(), 1u);
  EXPECT_STREQ(view.GetOptionalFunction(0)->GetName(), "Watchdog");
  // Index 1 is the first one past the end of a list with one entry.
  EXPECT_EQ(view.GetOptionalFunction(1), nullptr);
  view.GetStackStartAddr(&first, &second);
  EXPECT_EQ(first, 0x2FFu);
  EXPECT_EQ(second, 0x280u);
  EXPECT_EQ(view.GetSynthLibSizeBoundary(), 0x4000u);
  // Counts the names the item lists, loaded or not: SL2 is included although it has no section.
  EXPECT_EQ(view.GetSynthesisLibraryNames()->GetCount(), 2);

  // Port lists of the item: by name and by kind number are the same list.
  I_CUList<I_ChipItemIOPortInfo>* keys = view.GetKeyMatrixInputPorts();
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetCount(), 3);
  EXPECT_EQ(view.GetPortList(1), keys);
  // The ports are PA, PA and PB: three entries, but two distinct names.
  EXPECT_EQ(view.CountDistinctPortNames(keys), 2u);
  EXPECT_EQ(view.CountDistinctPortNames(nullptr), 0u);
  ASSERT_NE(view.GetIRPinPorts(0), nullptr);
  EXPECT_STREQ(view.GetIRPinPorts(0)->GetAt(0)->GetText(), "tx");
  // IR kind 0 is port list 21. With the same offset, -22 would give list number -1, so the next
  // check covers a negative number as well as a kind that is out of range.
  EXPECT_EQ(view.GetIRPinPorts(0), view.GetPortList(21));
  EXPECT_EQ(view.GetIRPinPorts(-22), nullptr);
  EXPECT_EQ(view.GetPortList(99), nullptr);

  // The second interface.
  I_ChipItemProgramInfo2& second_view = view;
  // Calling through a reference to the second base checks that its operations reach the same
  // series and item data as the first interface.
  EXPECT_STREQ(second_view.GetPWMPinPorts()->GetAt(0)->GetName(), "PD");
  EXPECT_EQ(second_view.GetFirmwarePWMTimers()->GetCount(), 2);
  EXPECT_EQ(second_view.GetEVOChannels()->GetCount(), 1);
  EXPECT_STREQ(second_view.GetDefaultEVOChannel(), "E1");
}

// Plain has capability 6, binary 110, and Configured has 5, binary 101, so bits 0 and 1 are each
// seen both clear and set. A set bit is reported as 1 and not as its mask: bit 2 gives 1, not 4.
TEST_F(ProgramInfoViewTest, IRCapabilityBits) {
  const struct {
    const char* item;
    int32_t bit0, bit1, bit2;
  } cases[] = {{"Plain", 0, 1, 1}, {"Configured", 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(db_.Find(c.item));
    C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
    EXPECT_EQ(view.GetIRFunctionCapabilityBit0(), c.bit0);
    EXPECT_EQ(view.GetIRFunctionCapabilityBit1(), c.bit1);
    EXPECT_EQ(view.GetIRFunctionCapabilityBit2(), c.bit2);
  }
}

TEST_F(ProgramInfoViewTest, FindsOnlyLoadedLibrariesIgnoringCase) {
  ASSERT_TRUE(db_.Find("Plain"));
  C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
  EXPECT_EQ(view.FindSynthLib("sl1"), ProcessSynthLibInfoMgr().FindByName("SL1"));
  EXPECT_NE(view.FindSynthLib("sl1"), nullptr);
  // SL3 has a section, but the view never loads: it stays unknown.
  EXPECT_EQ(view.FindSynthLib("SL3"), nullptr);
  EXPECT_EQ(view.FindSynthLib(nullptr), nullptr);
  // SL1 uses 0x20 before and 0x10 after the user RAM, 0x30 together. An unknown library counts as
  // 0.
  EXPECT_EQ(view.GetSynthLibUsedRAM("Sl1"), 0x30u);
  EXPECT_EQ(view.GetSynthLibUsedRAM("SL3"), 0u);
  // Asks the manager directly, to show that the queries above did not load SL3 as a side effect.
  EXPECT_EQ(ProcessSynthLibInfoMgr().FindByName("SL3"), nullptr);
}

// Plain lacks SupportSynthLibConfig, so the description's name alone picks the result, and a name
// that is not loaded gives null. The project does offer a configuration, which makes the zero
// query count at the end meaningful.
TEST_F(ProgramInfoViewTest, SynthLibConfigWithoutItemSupportGivesTheDatabaseLibrary) {
  ASSERT_TRUE(db_.Find("Plain"));
  C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
  FakeSynthLibDesc desc;
  FakeSynthLibConfig config;
  FakeProject project;
  project.desc = &desc;
  project.config = &config;

  desc.name = "sl1";
  EXPECT_EQ(view.GetSynthLibConfig(&project), ProcessSynthLibInfoMgr().FindByName("SL1"));
  desc.name = "Unknown";
  EXPECT_EQ(view.GetSynthLibConfig(&project), nullptr);
  EXPECT_EQ(project.queries[1], 0) << "the configuration object is never asked for";
}

TEST_F(ProgramInfoViewTest, SynthLibConfigWithItemSupportGivesTheEmbeddedConfiguration) {
  ASSERT_TRUE(db_.Find("Configured"));
  C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
  FakeSynthLibDesc desc;
  desc.name = "SL1";
  FakeSynthLibConfig config;
  config.speech = 4;
  config.melody = 8;
  FakeProject project;
  project.desc = &desc;
  project.config = &config;

  I_SynthLibInfo* first = view.GetSynthLibConfig(&project);
  // The result is the object embedded in the view, not the manager's library, so it is the same
  // pointer for each project and its content follows the latest successful call.
  ASSERT_EQ(first, static_cast<I_SynthLibInfo*>(&view.GetSynthLibConfigInfo()));
  EXPECT_STREQ(first->GetAliasName(), "4S8P");
  // BIN and HEX come from the SL1 section, while the melody formats below are the series' own
  // list.
  EXPECT_EQ(first->GetSupportImageFormats()->GetCount(), 2);
  EXPECT_EQ(first->GetSupportMelodyFormats(), view.GetSupportMelodyFormats());

  // A second project repoints the same configuration.
  FakeSynthLibConfig other;
  other.speech = 1;
  FakeProject project2;
  project2.desc = &desc;
  project2.config = &other;
  EXPECT_EQ(view.GetSynthLibConfig(&project2), first);
  // Read through the pointer obtained for the first project, which now describes the second one.
  EXPECT_STREQ(first->GetAliasName(), "1S0P");

  // An unknown library name still gives the configuration, without lists.
  desc.name = "Unknown";
  EXPECT_EQ(view.GetSynthLibConfig(&project), first);
  EXPECT_EQ(first->GetSupportImageFormats(), nullptr);
  EXPECT_EQ(first->GetMaxSpeechChannelNo(), 4);

  // A query that succeeds without an object: numbers 0, lists from the library.
  desc.name = "SL1";
  project.config = nullptr;
  EXPECT_EQ(view.GetSynthLibConfig(&project), first);
  EXPECT_EQ(first->GetMaxSpeechChannelNo(), 0);
  EXPECT_EQ(first->GetExtraLibFiles()->GetCount(), 1);
}

// With no project, a refused description query or a description query that yields no object, both
// kinds of item give null.
TEST_F(ProgramInfoViewTest, SynthLibConfigFailures) {
  FakeSynthLibDesc desc;
  desc.name = "SL1";
  FakeSynthLibConfig config;
  for (const char* item : {"Plain", "Configured"}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(db_.Find(item));
    C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
    EXPECT_EQ(view.GetSynthLibConfig(nullptr), nullptr);

    FakeProject no_desc;
    no_desc.desc = &desc;
    no_desc.config = &config;
    // The description is present but the query for it is refused, so the answer must be honoured
    // before the object is used.
    no_desc.desc_answer = 0;
    EXPECT_EQ(view.GetSynthLibConfig(&no_desc), nullptr);

    FakeProject null_desc;
    null_desc.config = &config;
    EXPECT_EQ(view.GetSynthLibConfig(&null_desc), nullptr);
  }

  ASSERT_TRUE(db_.Find("Configured"));
  C_ChipItemProgramInfoObserver view(db_.series(), db_.item());
  FakeProject no_config;
  no_config.desc = &desc;
  no_config.config = &config;
  no_config.config_answer = 0;
  // A refused configuration query gives null, unlike a query that succeeds without an object,
  // which still gives the embedded configuration.
  EXPECT_EQ(view.GetSynthLibConfig(&no_config), nullptr);
  // The configuration was asked for once, so the null comes from that refusal and not from the
  // description step.
  EXPECT_EQ(no_config.queries[1], 1);
}

}  // namespace

}  // namespace malvirex
