// Walks chip items of the sample database end to end as a host does: the
// library loaded at run time, reached only through its exports and the
// public headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_library.h"
#include "malvirex/malvirex.h"
#include "support/host_fakes.h"

namespace {

// Opens the library once for all tests of the suite, while each test gets a manager of its own
// with the sample database loaded. TearDown drops that manager before the suite closes the
// library, since its code has to stay loaded as long as a call through an interface can happen.
class ChipItemWalkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = host_test::OpenLibrary(MALVIREX_LIBRARY_PATH);
    ASSERT_NE(library_, nullptr) << host_test::LibraryError();
    create_ = reinterpret_cast<CreateServiceInstanceFn>(
        host_test::FindSymbol(library_, "CreateServiceInstance"));
  }
  static void TearDownTestSuite() {
    host_test::CloseLibrary(library_);
    library_ = nullptr;
    create_ = nullptr;
  }

  void SetUp() override {
    // A missing export fails here instead of crashing in a call through a null pointer.
    ASSERT_NE(create_, nullptr);
    void* out = nullptr;
    ASSERT_EQ(create_(1, &out), 1);
    manager_ = static_cast<I_ChipInfoMgr*>(out);
    ASSERT_NE(manager_, nullptr);
    ASSERT_EQ(manager_->Load(MALVIREX_SAMPLE_DB "/ChipInfo.ini"), 1);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early, and then there may be no manager to release.
    if (manager_ != nullptr) manager_->Release();
  }

  // The cast from void* is unchecked, so the caller must pair the number with the right type: 3 is
  // the pin information, 4 and 7 the two program interfaces, 6 the ICE data. A refused number is
  // reported and comes back as null.
  template <typename T>
  static T* Interface(I_ChipItemInfoObserver* observer, int32_t id) {
    void* out = nullptr;
    EXPECT_EQ(observer->GetInterface(id, &out), 1) << id;
    return static_cast<T*>(out);
  }

  // The list keeps its own cursor, so Reset is needed to start from the front whatever was read
  // before. A null list gives an empty result, which shows up as a failed comparison rather than a
  // crash.
  static std::vector<std::string> PortNames(I_CUList<I_ChipItemIOPortInfo>* ports) {
    std::vector<std::string> names;
    if (ports == nullptr) return names;
    ports->Reset();
    while (I_ChipItemIOPortInfo* port = ports->GetNext()) names.emplace_back(port->GetName());
    return names;
  }

  static void* library_;
  static CreateServiceInstanceFn create_;
  I_ChipInfoMgr* manager_ = nullptr;
};

void* ChipItemWalkTest::library_ = nullptr;
CreateServiceInstanceFn ChipItemWalkTest::create_ = nullptr;

TEST_F(ChipItemWalkTest, ExternalROMPartFromObserverToEveryView) {
  // The package suffix after "-" is cut off.
  I_ChipItemInfoObserver* observer = manager_->GetChipItemInfo("AM5160_EXT-QFP64");
  ASSERT_NE(observer, nullptr);

  // Program memory and banks: 9 internal banks, external banks 32 to 63.
  uint32_t first = 0;
  uint32_t second = 0;
  // The first result is the bank and the second the address within it: external code starts in
  // bank 32 at 8000h, in line with the bank ranges checked below.
  observer->GetExtROMCodeStartAddr(&first, &second);
  EXPECT_EQ(first, 32u);
  EXPECT_EQ(second, 0x8000u);
  observer->GetISRStartAddr(&first, &second);
  EXPECT_EQ(first, 0x10u);
  EXPECT_EQ(observer->GetChipItemID(), 0x5161u);
  EXPECT_EQ(observer->GetBankType(), 3u);
  EXPECT_EQ(observer->GetInstructionCountUnit(), 4u);
  EXPECT_EQ(observer->GetInternalBankCount(), 9u);
  EXPECT_EQ(observer->GetExternalBankCount(), 32u);
  // Each bank takes A000h bytes of the image: the 2000h of bank 0's range plus the 8000h of a
  // switched bank. Nine internal banks give 5A000h.
  EXPECT_EQ(observer->GetInternalROMImageSize(), 0xA000u * 9);
  EXPECT_EQ(observer->GetExternalROMImageSize(), 0xA000u * 32);
  const struct {
    uint32_t bank;
    int32_t ok;
    uint32_t start, end;
  } banks[] = {
      {0, 1, 0x0000, 0x1FFF}, {1, 1, 0x8000, 0xFFFF},  {8, 1, 0x8000, 0xFFFF},  {9, 0, 0, 0},
      {31, 0, 0, 0},          {32, 1, 0x8000, 0xFFFF}, {63, 1, 0x8000, 0xFFFF}, {64, 0, 0, 0}};
  // Banks 9 to 31 belong to neither ROM and are refused like bank 64. A refused call leaves the
  // output alone, so the marker EEEEh must still be there.
  for (const auto& b : banks) {
    SCOPED_TRACE(b.bank);
    uint32_t start = 0xEEEE;
    uint32_t end = 0xEEEE;
    EXPECT_EQ(observer->GetBankStartAddr(b.bank, &start), b.ok);
    EXPECT_EQ(observer->GetBankEndAddr(b.bank, &end), b.ok);
    EXPECT_EQ(start, b.ok != 0 ? b.start : 0xEEEEu);
    EXPECT_EQ(end, b.ok != 0 ? b.end : 0xEEEEu);
  }

  // Reserved ranges, walked with the list cursor.
  I_CUList<I_ReservedAddrRange>* ranges = observer->GetReservedAddrRangeList();
  ASSERT_NE(ranges, nullptr);
  std::vector<std::pair<uint32_t, uint32_t>> walked;
  ranges->Reset();
  while (I_ReservedAddrRange* range = ranges->GetNext()) {
    walked.emplace_back(range->GetStartAddr(), range->GetEndAddr());
  }
  EXPECT_EQ(walked,
            (std::vector<std::pair<uint32_t, uint32_t>>{{0x1C00, 0x1FFF}, {0x41F00, 0x41FFF}}));

  I_ChipItemDebuggerInfo* debugger = observer->GetDebuggerInfo();
  ASSERT_NE(debugger, nullptr);
  EXPECT_EQ(debugger->GetProgramMemoryTableID(), 0x12u);

  // Identifier 2 is the observer itself; 5 and unknown ones fail.
  EXPECT_EQ(Interface<I_ChipItemInfoObserver>(observer, 2), observer);
  // Starts out non-null so that the check shows the failed call clearing it.
  void* out = observer;
  EXPECT_EQ(observer->GetInterface(5, &out), 0);
  EXPECT_EQ(out, nullptr);

  auto* pins = Interface<I_ChipItemPinInfo>(observer, 3);
  ASSERT_NE(pins, nullptr);
  EXPECT_EQ(pins->GetIOPinCount(), 48u);
  EXPECT_EQ(pins->GetKeyMatrixCount(), 4u);
  EXPECT_EQ(pins->GetKeyMatrix(2, &first, &second), 1);
  EXPECT_EQ(first, 8u);
  EXPECT_EQ(second, 16u);
  uint32_t value = 0;
  // The return value is the text for display, while the number in it goes out through the pointer.
  EXPECT_STREQ(pins->GetDirectTriggerDebounceTime(3, &value), "512ms");
  EXPECT_EQ(value, 512u);
  EXPECT_EQ(PortNames(pins->GetPortList(13)),
            (std::vector<std::string>{"AN0", "AN1", "AN2", "AN3", "VBAT"}));

  auto* ice = Interface<I_ChipItemICEInfo>(observer, 6);
  ASSERT_NE(ice, nullptr);
  uint32_t count = 0;
  const uint8_t* bytes = ice->GetICEConfigData(&count);
  // Has to hold before the range below is built, because the count decides how many bytes are read
  // through the pointer.
  ASSERT_EQ(count, 8u);
  EXPECT_EQ((std::vector<uint8_t>(bytes, bytes + count)),
            (std::vector<uint8_t>{0x51, 0x60, 0x01, 0x00, 0x07, 0x00, 0x10, 0xA5}));
  EXPECT_STREQ(ice->GetMiniUsbICEConfigData(), "AM51:60:EXT");

  auto* program = Interface<I_ChipItemProgramInfo>(observer, 4);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->GetRAMSize(), 0x2000u);
  EXPECT_EQ(program->GetEventCountValue1(), 1024u);
  EXPECT_EQ(program->GetOptionalFunctionCount(), 5u);
  EXPECT_STREQ(program->GetOptionalFunction(3)->GetName(), "ExtROMWaitState");
  EXPECT_EQ(program->GetRAMRangeList()->GetCount(), 3);
  EXPECT_EQ(program->GetSynthesisLibraryNames()->GetCount(), 3);
  EXPECT_EQ(program->GetSynthLibUsedRAM("amvoice16"), 0x1C0u);
  EXPECT_EQ(program->GetIRFunctionCapabilityBit2(), 1);
  EXPECT_EQ(PortNames(program->GetIRWakeupTimerSourcePinPorts()),
            (std::vector<std::string>{"LRC", "RTC"}));
  EXPECT_EQ(PortNames(program->GetIRPinPorts(1)), (std::vector<std::string>{"PE"}));
  EXPECT_EQ(program->CountDistinctPortNames(program->GetOutputPinPorts()), 2u);
  EXPECT_STREQ(program->GetIRWakeupDelayTime(0, &value), "62.5ms");

  auto* program2 = Interface<I_ChipItemProgramInfo2>(observer, 7);
  ASSERT_NE(program2, nullptr);
  EXPECT_EQ(PortNames(program2->GetPWMPinPorts()), (std::vector<std::string>{"SPK", "PD"}));
  EXPECT_EQ(program2->GetFirmwarePWMTimers()->GetCount(), 4);
  EXPECT_STREQ(program2->GetDefaultEVOChannel(), "EVO1");

  // The project's synthesis library configuration.
  host_fakes::FakeSynthLibDesc desc;
  desc.name = "AMVoice16";
  host_fakes::FakeSynthLibConfig config;
  config.speech = 6;
  config.melody = 12;
  host_fakes::FakeProject project;
  // The project holds plain pointers to the two fakes, so they must outlive the call that reads
  // them. Speech 6 and melody 12 select the configuration with the alias 6S12P.
  project.desc = &desc;
  project.config = &config;
  I_SynthLibInfo* configured = program->GetSynthLibConfig(&project);
  ASSERT_NE(configured, nullptr);
  EXPECT_STREQ(configured->GetAliasName(), "6S12P");
  // Compares pointers, not contents: the configured library shares its list of extra files with
  // the manager's entry of that name.
  EXPECT_EQ(configured->GetExtraLibFiles(),
            manager_->GetSynthLibInfo("AMVoice16")->GetExtraLibFiles());

  observer->Release();

  // What belongs to the database outlives the observer.
  EXPECT_EQ(pins->GetIOPinCount(), 48u);
  EXPECT_EQ(debugger->GetProgramMemoryTableID(), 0x12u);
  EXPECT_EQ(ranges->GetCount(), 2);
}

TEST_F(ChipItemWalkTest, BankLayoutsOfTheSampleParts) {
  // The image size is the sum over the banks. AM5180E has 17 of A000h, which is AA000h. VX2010 has
  // 8000h for its first bank and 6000h for its second, whose addresses end at 5FFFh, together
  // E000h.
  const struct {
    const char* part;
    uint32_t internal_count, internal_image;
    uint32_t last_bank, last_bank_end;
  } parts[] = {
      {"VX2010", 2, 0xE000, 1, 0x5FFF},   // half-filled last bank
      {"VX2000A", 1, 0x8000, 0, 0x3FFF},  // ROM exactly the common bank
      {"AM5110", 2, 0x14000, 1, 0xFFFF},  // bank 0 is the common bank only
      {"AM5180E", 17, 0xAA000, 16, 0xFFFF}, {"VX1010-SOP16", 1, 0x2000, 0, 0x1FFF},
  };
  for (const auto& p : parts) {
    SCOPED_TRACE(p.part);
    I_ChipItemInfoObserver* observer = manager_->GetChipItemInfo(p.part);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->GetInternalBankCount(), p.internal_count);
    EXPECT_EQ(observer->GetInternalROMImageSize(), p.internal_image);
    uint32_t end = 0;
    EXPECT_EQ(observer->GetBankEndAddr(p.last_bank, &end), 1);
    EXPECT_EQ(end, p.last_bank_end);
    // The number after the last internal bank is refused for AM5180E too, because its external
    // banks do not follow on but start at 32.
    EXPECT_EQ(observer->GetBankEndAddr(p.last_bank + 1, &end), 0);
    observer->Release();
  }

  // AM5180E's external ROM: banks 32 to 35, the last filled to BFFFh.
  I_ChipItemInfoObserver* observer = manager_->GetChipItemInfo("AM5180E");
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(observer->GetExternalBankCount(), 4u);
  uint32_t end = 0;
  // Four external banks counted from 32 make 35 the last one.
  EXPECT_EQ(observer->GetBankEndAddr(35, &end), 1);
  EXPECT_EQ(end, 0xBFFFu);
  observer->Release();
}

TEST_F(ChipItemWalkTest, UnknownNamesGiveNoObserver) {
  // The lookup respects case, so am5160_ext misses the part that AM5160_EXT finds. With a leading
  // dash nothing is left once the suffix is cut off, which makes it the same as the empty name.
  for (const char* name : {"am5160_ext", "-AM5160", "", "AM5160X"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(manager_->GetChipItemInfo(name), nullptr);
  }
}

}  // namespace
