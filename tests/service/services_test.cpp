// Services 10 and 11 as the library's own code sees them; tests/host/ reaches
// them through the exports of the shared library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chipdb/part_no_info.h"
#include "malvirex/exports.h"
#include "service/part_no_holder.h"
#include "service/process_services.h"
#include "service/sfr_cache.h"
#include "support/module_os.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;
using malvirex::testing::TempFolder;

const std::string kSampleSfr = std::string(MALVIREX_SAMPLE_DB) + "/ChipSFR.cfg";

// Asks service 11 for the table of one chip item. The result check is not fatal and `out` starts
// null, so the caller's own null check is what stops a test after a failed request. The callers
// never release the table, because the process-wide cache keeps it for later requests.
I_SFRInfo* Sfr(const std::string& file, const char* chip_item) {
  void* out = nullptr;
  EXPECT_EQ(GetServiceInstance(11, file.c_str(), chip_item, &out), 1);
  return static_cast<I_SFRInfo*>(out);
}

TEST(SfrServiceTest, ReadsInheritedRegisterBlocksOfTheSampleDatabase) {
  I_SFRInfo* info = Sfr(kSampleSfr, "AM5180E");
  ASSERT_NE(info, nullptr);
  const struct {
    const char* name;
    uint32_t address;
  } rows[] = {{"PA", 0xF000}, {"WDT_CLR", 0xF3FE}, {"UART_DATA", 0xF1D4}, {"XROM_WAIT", 0xF204}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t address = 0;
    EXPECT_EQ(info->GetRegisterAddress(row.name, &address), 1);
    EXPECT_EQ(address, row.address);
  }
  // Register names match by exact case: PA was found above, pa is not.
  EXPECT_EQ(info->HasRegister("pa"), 0);
  EXPECT_STREQ(info->GetName(), "");
}

TEST(SfrServiceTest, CacheIsKeyedByTheChipItemNameAloneAndCaseSensitively) {
  TempFolder folder;
  folder.WriteFile("other.cfg", "[VX1005]\nSFR1={ONLY_HERE, 1H}\n");
  // The first file to supply this item decides its table for the rest of the process, so no
  // earlier request may have taken the name from another file.
  I_SFRInfo* first = Sfr(kSampleSfr, "VX1005");
  ASSERT_NE(first, nullptr);
  // Another file, another spelling of the same file: the first table stays.
  EXPECT_EQ(Sfr(folder / "other.cfg", "VX1005"), first);
  EXPECT_EQ(Sfr(std::string(MALVIREX_SAMPLE_DB) + "/./chipsfr.CFG", "VX1005"), first);
  // Only other.cfg defines ONLY_HERE, so its absence shows that the second file was not merged
  // into the cached table.
  EXPECT_EQ(first->HasRegister("ONLY_HERE"), 0);
  EXPECT_EQ(first->GetAddress("WDT_CLR"), 0x3Fu);
  EXPECT_EQ(first->HasRegister("LVD_CTL"), 0);  // VX1080 adds it, not VX1005
  EXPECT_EQ(malvirex::ProcessSfrCache().Find("VX1005"), first);

  RecordingOs os;
  malvirex::ScopedOsOverride override_os(os);
  I_SFRInfo* lower = Sfr(folder / "other.cfg", "vx1005");
  EXPECT_NE(lower, first);
  // The section lookup of the file ignores case, so the item exists there.
  EXPECT_EQ(lower->HasRegister("ONLY_HERE"), 1);
}

// Both cases use item names that no other test here requests, because a table cached earlier would
// come back without the message box counted below.
TEST(SfrServiceTest, MissingItemOrFileStillCachesAnEmptyTableAfterTheStoresReport) {
  TempFolder folder;
  folder.WriteFile("sfr.cfg", "[CHIP]\nSFR1={PA, 1H}\n");
  const struct {
    std::string file;
    const char* item;
    const char* box_text_start;
  } cases[] = {
      {folder / "sfr.cfg", "NO_SUCH_CHIP", "Fail to load chip item [NO_SUCH_CHIP]"},
      {folder / "missing.cfg", "CHIP_OF_MISSING_FILE", "Cannot find ini file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    RecordingOs os;
    malvirex::ScopedOsOverride override_os(os);
    I_SFRInfo* info = Sfr(c.file, c.item);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->HasRegister("PA"), 0);
    EXPECT_EQ(info->GetAddress("PA"), 0u);
    // The second request returns the same object and shows no further box, which is why the count
    // below is still one.
    EXPECT_EQ(Sfr(c.file, c.item), info);
    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].title, "Error");
    // Searching backwards from position 0 can match only there, so this is a starts-with check;
    // any other text gives npos.
    EXPECT_EQ(os.boxes[0].text.rfind(c.box_text_start, 0), 0u) << os.boxes[0].text;
  }
}

TEST(PartNoServiceTest, ServiceTenHandsOutTheHeldManagerEveryTime) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(GetServiceInstance(10, nullptr, nullptr, &first), 1);
  ASSERT_EQ(GetServiceInstance(10, "ignored", "ignored", &second), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The cast matters: a void pointer must be compared with the address of the interface that was
  // stored in it.
  EXPECT_EQ(first, static_cast<I_PartNoInfoMgr*>(malvirex::ProcessPartNoInfoMgrHolder().Peek()));
}

using malvirex::testing::ModuleInFolderOs;

TEST(PartNoServiceTest, HolderLoadsItsManagerOnceFromTheLibrarysFolder) {
  TempFolder folder;
  folder.WriteFile(kPartNoFileName,
                   "[Chip_Info]\nChipSeries1=S\n[S]\nChipItem1=A_1\n[A_1]\nMapTo=A\n");
  // The test creates no such library file; the path only tells the holder which folder to read.
  ModuleInFolderOs os(folder / "libMalvirex.so");
  malvirex::ScopedOsOverride override_os(os);

  malvirex::PartNoInfoMgrHolder holder;
  EXPECT_EQ(holder.Peek(), nullptr);
  C_PartNoInfoMgr* manager = holder.Get();
  ASSERT_NE(manager, nullptr);
  EXPECT_STREQ(manager->GetMapTo("A_1"), "A");

  // A later request neither reloads nor sees the file change.
  folder.WriteFile(kPartNoFileName, "[Chip_Info]\nChipSeries1=S\n[S]\nChipItem1=B\n");
  EXPECT_EQ(holder.Get(), manager);
  uint32_t count = 0;
  const char* const* items = manager->GetAllItems(&count);
  // Both versions of the file hold one item, so the name checked below is what tells the old
  // content from the new.
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(items[0], "A_1");
}

}  // namespace

}  // namespace malvirex
