/*
 * Tests how C_ChipItemInfoObserver turns a chip series and one of its items into answers: plain
 * values, bank counts and address windows, and further interfaces handed out by number. Each test
 * writes a small database as text, looks an item up with Find and builds the observer on the
 * series and item that the QueryDb then returns, so the lookup has to come first. The bank figures
 * come from a table of cases, most other checks from a shared fixture. The last test covers
 * lifetime: what goes away with the observer and what stays with the database.
 */
#include "query/chip_item_info_observer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "malvirex/chip_item_debugger_info.h"
#include "query/chip_item_program_info_observer.h"
#include "query_test_db.h"

namespace malvirex {

namespace {

using query_test::QueryDb;
using query_test::SeriesDb;

// The two windows differ in start and in size, 0x1000 bytes for the common one and 0x4000 for the
// general one, so an answer taken from the wrong window shows up as a wrong address. BankDb writes
// these four addresses into the database of every case, while the bank sizes vary from case to
// case.
constexpr uint32_t kCommonStart = 0x0100;
constexpr uint32_t kCommonEnd = 0x10FF;
constexpr uint32_t kGeneralStart = 0x4000;
constexpr uint32_t kGeneralEnd = 0x7FFF;
// Preset for output variables. A failing bank query must leave the caller's variable alone, and as
// no case expects this value as an address, a stray write is noticed.
constexpr uint32_t kUntouched = 0xA5A5A5A5;
constexpr uint32_t kFail = 0xFFFFFFFF;  // an expected address meaning "fails"

// Start and end have separate failure marks because each getter reports success or failure on its
// own.
struct BankQuery {
  uint32_t bank;
  uint32_t start;  // kFail when GetBankStartAddr fails
  uint32_t end;    // kFail when GetBankEndAddr fails
};

// The fields up to first_external_bank are input for BankDb, the rest are expected answers. The
// rows of the table are filled by position, so a field added or moved here has to be added or
// moved in every row, or numbers land in the wrong field without a compiler error.
struct BankCase {
  const char* name;
  uint32_t bank_type;
  uint32_t common_size;
  uint32_t general_size;
  uint32_t internal_size;
  uint32_t external_size;
  // Written as the first value of ExtROMCodeStartAddr. With 5 here and one external bank, only
  // bank 5 has a window, and banks 4 and 6 fail. With 0 here the external ROM is still counted,
  // but bank 1 has no window.
  uint32_t first_external_bank;
  uint32_t internal_count;
  // Bytes in a general bank that is only partly filled, or 0 if there is none. With 0x7000 bytes
  // of ROM, a common bank of 0x1000 and general banks of 0x4000, 0x6000 bytes follow the common
  // part: one full bank and a remainder of 0x2000.
  uint32_t internal_remainder;
  // Types 2 and 3 repeat the common bank in front of each general bank, so the image can be larger
  // than the ROM. Type 3 with 0x7000 bytes has two banks of 0x5000 and a last one of 0x1000 +
  // 0x2000, together 0xD000. For type 1 the image is as large as the ROM.
  uint32_t internal_image;
  // No common part is taken off before the external ROM is divided: 0x1C000 bytes in banks of
  // 0x8000 give three full banks and 0x4000 left over, so 4 banks.
  uint32_t external_count;
  uint32_t external_remainder;
  // Type 3 adds the common bank here too. In the same example that is three times 0xA000 plus
  // 0x2000 + 0x4000, or 0x24000, while type 1 with 0x8000 bytes keeps 0x8000.
  uint32_t external_image;
  std::vector<BankQuery> banks;
};

std::string BankDb(const BankCase& c) {
  // snprintf cuts off text that does not fit, so the buffer has to grow with the list of keys;
  // otherwise the last keys would be missing from the database.
  char keys[512];
  std::snprintf(keys, sizeof keys,
                "BankType=%u\nCommonBankSize=0x%X\nGeneralBankSize=0x%X\n"
                "CommonBankStartAddr=0x%X\nCommonBankEndAddr=0x%X\n"
                "GeneralBankStartAddr=0x%X\nGeneralBankEndAddr=0x%X\n"
                "ExtROMCodeStartAddr=%u, 0x8000\n",
                c.bank_type, c.common_size, c.general_size, kCommonStart, kCommonEnd, kGeneralStart,
                kGeneralEnd, c.first_external_bank);
  char item[256];
  std::snprintf(item, sizeof item,
                "[X]\nPhysicalROMSizeInternal=0x%X\nPhysicalROMSizeExternal=0x%X\n",
                c.internal_size, c.external_size);
  return SeriesDb(keys, item);
}

TEST(ChipItemInfoObserverTest, BankCountsImageSizesAndWindows) {
  // The bank type decides whether the common bank has a number of its own. With 0x7000 bytes of
  // ROM, type 2 joins it to the first general bank, so bank 0 runs from kCommonStart to
  // kGeneralEnd and there are two banks; type 3 keeps it apart as bank 0 and has three. A single
  // internal bank ends where the ROM ends, counted from kCommonStart: 0x800 bytes give 0x0100 +
  // 0x7FF = 0x08FF.
  const std::vector<BankCase> cases = {
      {"flat without general bank, no external ROM",
       0,
       0,
       0,
       0x8000,
       0,
       0,
       1,
       0,
       0x8000,
       0,
       0,
       0,
       {{0, kGeneralStart, kCommonStart + 0x7FFF}, {1, kFail, kFail}}},
      {"flat without general bank, external ROM from bank 5",
       0,
       0,
       0,
       0x8000,
       0x3000,
       5,
       1,
       0,
       0x8000,
       1,
       0,
       0x3000,
       {{4, kFail, kFail}, {5, kGeneralStart, kGeneralEnd}, {6, kFail, kFail}}},
      {"flat with external ROM but no first external bank",
       0,
       0,
       0,
       0x8000,
       0x3000,
       0,
       1,
       0,
       0x8000,
       1,
       0,
       0x3000,
       {{1, kFail, kFail}}},
      {"type 1, full last bank",
       1,
       0x1000,
       0x4000,
       0x9000,
       0,
       0,
       2,
       0,
       0x9000,
       0,
       0,
       0,
       {{0, kGeneralStart, kGeneralEnd}, {1, kGeneralStart, kGeneralEnd}, {2, kFail, kFail}}},
      {"type 2, half-filled last bank",
       2,
       0x1000,
       0x4000,
       0x7000,
       0,
       0,
       2,
       0x2000,
       0x8000,
       0,
       0,
       0,
       {{0, kCommonStart, kGeneralEnd},
        {1, kGeneralStart, kGeneralStart + 0x1FFF},
        {2, kFail, kFail}}},
      {"type 3, half-filled last bank",
       3,
       0x1000,
       0x4000,
       0x7000,
       0,
       0,
       3,
       0x2000,
       0xD000,
       0,
       0,
       0,
       {{0, kCommonStart, kCommonEnd},
        {1, kGeneralStart, kGeneralEnd},
        {2, kGeneralStart, kGeneralStart + 0x1FFF},
        {3, kFail, kFail}}},
      {"type 3, ROM exactly the common bank",
       3,
       0x1000,
       0x4000,
       0x1000,
       0,
       0,
       1,
       0,
       0x5000,
       0,
       0,
       0,
       {{0, kCommonStart, kCommonStart + 0xFFF}, {1, kFail, kFail}}},
      {"type 2, ROM smaller than the common bank",
       2,
       0x1000,
       0x4000,
       0x800,
       0,
       0,
       1,
       0,
       0x5000,
       0,
       0,
       0,
       {{0, kCommonStart, kCommonStart + 0x7FF}, {1, kFail, kFail}}},
      {"type 1, ROM smaller than the common bank",
       1,
       0x1000,
       0x4000,
       0x800,
       0,
       0,
       1,
       0,
       0x800,
       0,
       0,
       0,
       {{0, kGeneralStart, kCommonStart + 0x7FF}}},
      {"type 7, ROM smaller than the common bank: one bank whatever the type",
       7,
       0x1000,
       0x4000,
       0x800,
       0,
       0,
       1,
       0,
       0x800,
       0,
       0,
       0,
       {{0, kGeneralStart, kCommonStart + 0x7FF}}},
      {"type above 3 with banked sizes",
       4,
       0x1000,
       0x4000,
       0x9000,
       0x8000,
       8,
       0,
       0,
       0x9000,
       0,
       0,
       0x8000,
       {{0, kFail, kFail}, {8, kFail, kFail}, {9, kFail, kFail}}},
      {"type 3, external ROM with a partly filled last bank",
       3,
       0x2000,
       0x8000,
       0x82000,
       0x1C000,
       32,
       17,
       0,
       0xA000 * 17,
       4,
       0x4000,
       0xA000 * 3 + 0x2000 + 0x4000,
       {{0, kCommonStart, kCommonEnd},
        {16, kGeneralStart, kGeneralEnd},
        {17, kFail, kFail},
        {31, kFail, kFail},
        {32, kGeneralStart, kGeneralEnd},
        {34, kGeneralStart, kGeneralEnd},
        {35, kGeneralStart, kGeneralStart + 0x3FFF},
        {36, kFail, kFail}}},
      {"type 1, external ROM with full banks",
       1,
       0x1000,
       0x4000,
       0x5000,
       0x8000,
       16,
       1,
       0,
       0x5000,
       2,
       0,
       0x8000,
       {{0, kGeneralStart, kCommonStart + 0x4FFF},
        {1, kFail, kFail},
        {17, kGeneralStart, kGeneralEnd},
        {18, kFail, kFail}}},
      {"type 0 with a general bank size",
       0,
       0x1000,
       0x4000,
       0x9000,
       0x8000,
       4,
       0,
       0,
       0x9000,
       0,
       0,
       0x8000,
       {{0, kFail, kFail}, {4, kFail, kFail}}},
      // No general window: nothing above the common bank can be switched in.
      {"type 2 without general bank size",
       2,
       0x1000,
       0,
       0x9000,
       0x8000,
       4,
       0,
       0,
       0,
       0,
       0,
       0,
       {{0, kFail, kFail}, {4, kFail, kFail}}},
      {"type 3 without general bank size",
       3,
       0x1000,
       0,
       0x9000,
       0,
       0,
       1,
       0,
       0x1000,
       0,
       0,
       0,
       {{0, kCommonStart, kCommonStart + 0x8FFF}, {1, kFail, kFail}}},
      {"first external bank at the top of the number range",
       1,
       0x1000,
       0x4000,
       0x5000,
       0x8000,
       0xFFFFFFFF,
       1,
       0,
       0x5000,
       2,
       0,
       0x8000,
       {{0xFFFFFFFF, kGeneralStart, kGeneralEnd}, {0xFFFFFFFE, kFail, kFail}}},
  };
  for (const BankCase& c : cases) {
    // All rows fail on the same source lines, so the row's name is needed to tell which one it
    // was.
    SCOPED_TRACE(c.name);
    QueryDb db(BankDb(c));
    if (!db.Find("X")) continue;
    C_ChipItemInfoObserver observer(db.series(), db.item());
    EXPECT_EQ(observer.GetInternalBankCount(), c.internal_count);
    EXPECT_EQ(observer.GetInternalRemainder(), c.internal_remainder);
    EXPECT_EQ(observer.GetInternalROMImageSize(), c.internal_image);
    EXPECT_EQ(observer.GetExternalBankCount(), c.external_count);
    EXPECT_EQ(observer.GetExternalRemainder(), c.external_remainder);
    EXPECT_EQ(observer.GetExternalROMImageSize(), c.external_image);
    // In the last row the first external bank is 0xFFFFFFFF and the count is 2. Their 32-bit sum
    // wraps to 1, so a range check against that sum would turn down bank 0xFFFFFFFF, which has to
    // be accepted.
    for (const BankQuery& q : c.banks) {
      SCOPED_TRACE(q.bank);
      // Set again for each query, so that an address written for the bank before cannot pass as an
      // answer for this one.
      uint32_t start = kUntouched;
      uint32_t end = kUntouched;
      EXPECT_EQ(observer.GetBankStartAddr(q.bank, &start), q.start == kFail ? 0 : 1);
      EXPECT_EQ(start, q.start == kFail ? kUntouched : q.start);
      EXPECT_EQ(observer.GetBankEndAddr(q.bank, &end), q.end == kFail ? 0 : 1);
      EXPECT_EQ(end, q.end == kFail ? kUntouched : q.end);
    }
  }
}

class ObserverTest : public ::testing::Test {
 protected:
  static constexpr const char* kSeriesKeys =
      "ROMCodeStartAddr=0x10, 1\nISRStartAddr=0x20, 2\nWriterCodeStartAddrInt=0x30, 3\n"
      "WriterCodeStartAddrExt=0x40, 4\nTestCodeStartAddr=0x50, 5\nTestCodeSize=0x60\n"
      "UserCodeStartAddr=0x70, 7\nExtROMCodeStartAddr=32, 0x80\nMaxExtROMSize=0x90\n"
      "BankType=3\nCommonBankSize=0x2000\nCommonBankStartAddr=0xA0\nCommonBankEndAddr=0xB0\n"
      "GeneralBankSize=0x8000\nGeneralBankStartAddr=0xC0\nGeneralBankEndAddr=0xD0\n"
      "InstructionCountUnit=4\nProgramInfoSection=P\nDebuggerInfoSection=D\n";
  // [P] and [D] are the sections named by the series keys above, [X] and [Bare] are items, and
  // [Pins] is reached through the key in [X]. [Bare] has to stay empty, because one test reads the
  // defaults from it.
  static constexpr const char* kItems =
      "[P]\nEVOChannel=E1, E2\nSupportMelodyFormat=VXM\n[D]\nProgramMemoryTableID=0x12\n"
      "[X]\nChipItemID=0x77\nPhysicalROMSizeInternal=0x42000\nPhysicalROMSizeExternal=0x100000\n"
      "RAMSize=0x800\nReservedAddrRange1=0x1C00, 0x1FFF\nICEConfigData=2, 0x51, 0x60\n"
      "ChipItemProgramInfoSection=Pins\n[Pins]\nInputPinCount=9\n"
      "[Bare]\n";

  ObserverTest() : db_(SeriesDb(kSeriesKeys, kItems, "ChipItem1=X\nChipItem2=Bare\n")) {}

  QueryDb db_;
};

TEST_F(ObserverTest, SeriesAndItemValuesArriveThroughTheirOwnOperations) {
  ASSERT_TRUE(db_.Find("X"));
  C_ChipItemInfoObserver observer(db_.series(), db_.item());
  using PairGetter = void (C_ChipItemInfoObserver::*)(uint32_t*, uint32_t*);
  // No two rows share both numbers, so a getter that forwards to a neighbouring key is caught. The
  // two numbers within a row differ as well, which catches swapped outputs.
  const struct {
    const char* name;
    PairGetter getter;
    uint32_t first;
    uint32_t second;
  } pairs[] = {
      {"ROMCodeStartAddr", &C_ChipItemInfoObserver::GetROMCodeStartAddr, 0x10, 1},
      {"ISRStartAddr", &C_ChipItemInfoObserver::GetISRStartAddr, 0x20, 2},
      {"WriterCodeStartAddrInt", &C_ChipItemInfoObserver::GetWriterCodeStartAddrInt, 0x30, 3},
      {"WriterCodeStartAddrExt", &C_ChipItemInfoObserver::GetWriterCodeStartAddrExt, 0x40, 4},
      {"TestCodeStartAddr", &C_ChipItemInfoObserver::GetTestCodeStartAddr, 0x50, 5},
      {"UserCodeStartAddr", &C_ChipItemInfoObserver::GetUserCodeStartAddr, 0x70, 7},
      {"ExtROMCodeStartAddr", &C_ChipItemInfoObserver::GetExtROMCodeStartAddr, 32, 0x80},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    // None of the expected numbers is 0, so a getter that writes nothing fails the comparison.
    uint32_t first = 0;
    uint32_t second = 0;
    (observer.*p.getter)(&first, &second);
    EXPECT_EQ(first, p.first);
    EXPECT_EQ(second, p.second);
  }
  using Getter = uint32_t (C_ChipItemInfoObserver::*)();
  // The two bank counts at the end are computed, not read from a key. Internally, 0x42000 less the
  // common 0x2000 leaves 0x40000, which is eight banks of 0x8000, and type 3 adds the common bank
  // to make 9. Externally, 0x100000 / 0x8000 = 32.
  const struct {
    const char* name;
    Getter getter;
    uint32_t value;
  } values[] = {
      {"TestCodeSize", &C_ChipItemInfoObserver::GetTestCodeSize, 0x60},
      {"MaxExtROMSize", &C_ChipItemInfoObserver::GetMaxExtROMSize, 0x90},
      {"BankType", &C_ChipItemInfoObserver::GetBankType, 3},
      {"CommonBankSize", &C_ChipItemInfoObserver::GetCommonBankSize, 0x2000},
      {"CommonBankStartAddr", &C_ChipItemInfoObserver::GetCommonBankStartAddr, 0xA0},
      {"CommonBankEndAddr", &C_ChipItemInfoObserver::GetCommonBankEndAddr, 0xB0},
      {"GeneralBankSize", &C_ChipItemInfoObserver::GetGeneralBankSize, 0x8000},
      {"GeneralBankStartAddr", &C_ChipItemInfoObserver::GetGeneralBankStartAddr, 0xC0},
      {"GeneralBankEndAddr", &C_ChipItemInfoObserver::GetGeneralBankEndAddr, 0xD0},
      {"InstructionCountUnit", &C_ChipItemInfoObserver::GetInstructionCountUnit, 4},
      {"ChipItemID", &C_ChipItemInfoObserver::GetChipItemID, 0x77},
      {"PhysicalROMSizeInternal", &C_ChipItemInfoObserver::GetPhysicalROMSizeInternal, 0x42000},
      {"PhysicalROMSizeExternal", &C_ChipItemInfoObserver::GetPhysicalROMSizeExternal, 0x100000},
      {"InternalBankCount", &C_ChipItemInfoObserver::GetInternalBankCount, 9},
      {"ExternalBankCount", &C_ChipItemInfoObserver::GetExternalBankCount, 32},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ((observer.*v.getter)(), v.value);
  }

  // ASSERT stops the test here, because the next line goes through the pointer.
  ASSERT_NE(observer.GetDebuggerInfo(), nullptr);
  EXPECT_EQ(observer.GetDebuggerInfo()->GetProgramMemoryTableID(), 0x12u);
  I_CUList<I_ReservedAddrRange>* ranges = observer.GetReservedAddrRangeList();
  ASSERT_NE(ranges, nullptr);
  ASSERT_EQ(ranges->GetCount(), 1);
  EXPECT_EQ(ranges->GetAt(0)->GetEndAddr(), 0x1FFFu);
}

TEST_F(ObserverTest, GetInterfaceHandsOutTheViewsOfTheSameChipItem) {
  ASSERT_TRUE(db_.Find("X"));
  C_ChipItemInfoObserver observer(db_.series(), db_.item());

  void* out = nullptr;
  ASSERT_EQ(observer.GetInterface(2, &out), 1);
  // The cast to the interface comes before the comparison because a base class part may have a
  // different address from the whole object. A void pointer keeps no type, so callers have to cast
  // it back to exactly the interface that belongs to the number.
  EXPECT_EQ(out, static_cast<I_ChipItemInfoObserver*>(&observer));

  ASSERT_EQ(observer.GetInterface(3, &out), 1);
  EXPECT_EQ(static_cast<I_ChipItemPinInfo*>(out)->GetInputPinCount(), 9u);

  ASSERT_EQ(observer.GetInterface(4, &out), 1);
  EXPECT_EQ(static_cast<I_ChipItemProgramInfo*>(out)->GetRAMSize(), 0x800u);
  // The view has two interfaces as base classes. Number 4 must give the address of this one and
  // number 7 that of I_ChipItemProgramInfo2.
  EXPECT_EQ(out, static_cast<I_ChipItemProgramInfo*>(&observer.GetProgramInfoView()));

  ASSERT_EQ(observer.GetInterface(6, &out), 1);
  uint32_t count = 0;
  const uint8_t* bytes = static_cast<I_ChipItemICEInfo*>(out)->GetICEConfigData(&count);
  // The first value of ICEConfigData is the number of bytes that follow: "2, 0x51, 0x60" gives two
  // bytes, and the second is 0x60. The count is asserted before bytes[1] is read.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(bytes[1], 0x60);

  ASSERT_EQ(observer.GetInterface(7, &out), 1);
  EXPECT_EQ(static_cast<I_ChipItemProgramInfo2*>(out)->GetEVOChannels()->GetCount(), 2);
  EXPECT_EQ(out, static_cast<I_ChipItemProgramInfo2*>(&observer.GetProgramInfoView()));

  for (int32_t id : {5, 8, 0, 1, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    // Starts as a non-null pointer to show that an unknown number clears the output as well as
    // returning 0.
    out = &observer;
    EXPECT_EQ(observer.GetInterface(id, &out), 0);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(observer.GetInterface(2, nullptr), 0);
}

TEST_F(ObserverTest, ItemWithoutProgramInformationAnswersDefaults) {
  ASSERT_TRUE(db_.Find("Bare"));
  C_ChipItemInfoObserver observer(db_.series(), db_.item());
  void* out = nullptr;
  ASSERT_EQ(observer.GetInterface(4, &out), 1);
  auto* view = static_cast<I_ChipItemProgramInfo*>(out);
  EXPECT_EQ(view->GetRAMSize(), 0u);
  EXPECT_EQ(view->GetRandomCount(), 0u);
  EXPECT_EQ(view->GetIRWakeupDelayTimeDefault(), 198765u);
  EXPECT_EQ(view->GetSynthesisLibraryNames()->GetCount(), 0);
  // A missing port list arrives as an empty list, so callers can ask for its count without a null
  // check.
  ASSERT_NE(view->GetKeyMatrixInputPorts(), nullptr);
  EXPECT_EQ(view->GetKeyMatrixInputPorts()->GetCount(), 0);
  ASSERT_EQ(observer.GetInterface(3, &out), 1);
  EXPECT_EQ(static_cast<I_ChipItemPinInfo*>(out)->GetKeyMatrixInputPinCount(), 4u);
  // An item that gives no ROM size still has one internal bank but no external one.
  EXPECT_EQ(observer.GetInternalBankCount(), 1u);
  EXPECT_EQ(observer.GetExternalBankCount(), 0u);
}

TEST(ChipItemInfoObserverLifeTest, SeriesWithoutDebuggerSectionGivesNull) {
  // The series has no DebuggerInfoSection key, so callers have to expect null from
  // GetDebuggerInfo.
  QueryDb db(SeriesDb("BankType=0\n", "[X]\n"));
  ASSERT_TRUE(db.Find("X"));
  C_ChipItemInfoObserver observer(db.series(), db.item());
  EXPECT_EQ(observer.GetDebuggerInfo(), nullptr);
}

// The sanitizer build turns any use of the destroyed view, or a second
// destruction of it, into a failure.
TEST(ChipItemInfoObserverLifeTest, ReleaseDestroysObserverAndViewsButNotTheDatabase) {
  QueryDb db(SeriesDb("BankType=0\nDebuggerInfoSection=D\n", "[D]\n[X]\nRAMSize=7\n"));
  ASSERT_TRUE(db.Find("X"));
  // Created with new because Release destroys the object. The other observers here are local
  // variables and must not be released.
  I_ChipItemInfoObserver* observer = new C_ChipItemInfoObserver(db.series(), db.item());
  void* pins = nullptr;
  void* view = nullptr;
  ASSERT_EQ(observer->GetInterface(3, &pins), 1);
  ASSERT_EQ(observer->GetInterface(4, &view), 1);
  EXPECT_EQ(static_cast<I_ChipItemProgramInfo*>(view)->GetRAMSize(), 7u);
  // Fetched before Release, since the observer cannot be asked afterwards. The program information
  // view above is read before Release too, as it goes away with the observer.
  I_ChipItemDebuggerInfo* debugger = observer->GetDebuggerInfo();
  observer->Release();

  // What belongs to the database outlives the observer.
  EXPECT_EQ(static_cast<I_ChipItemPinInfo*>(pins)->GetKeyMatrixInputPinCount(), 4u);
  ASSERT_NE(debugger, nullptr);
  EXPECT_EQ(debugger->GetProgramMemoryTableID(), 0u);
  // A second observer on the same series and item shows that Release left both usable. [X] has no
  // ChipItemID, so the answer is 0.
  C_ChipItemInfoObserver again(db.series(), db.item());
  EXPECT_EQ(again.GetChipItemID(), 0u);
}

}  // namespace

}  // namespace malvirex
