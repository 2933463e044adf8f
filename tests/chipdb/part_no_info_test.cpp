/*
 * Checks the part number tables: which target an item maps to, which items share a target, and how
 * items and production names translate into each other. Most tests load one sample file and
 * compare lookups against it; the rest cover absent, empty and encrypted files and the search for
 * the file beside the library. Several checks compare pointers and not text, because lookups hand
 * back shared or cached strings, or the caller's own argument.
 */
#include "chipdb/part_no_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chipdb_test_db.h"
#include "config/encrypt.h"
#include "os/os.h"
#include "support/module_os.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Two series; A_X is listed in both, S3 has no section, B maps to A with its
// own part number, A_X takes A's, C has neither key, M maps to a target with
// no section of its own.
constexpr char kPartNoFile[] = R"([Chip_Info]
ChipSeries1=S1
ChipSeries2=S2
ChipSeries3=S3

[S1]
ChipItem1=A
ChipItem2=A_X
ChipItem3=B
ChipItem4=C
ChipItem5=AM5160_EXT_BGA
ChipItem6=M

[S2]
ChipItem1=A_X
ChipItem2=_LEAD
ChipItem3=P_Q_R

[A]
ProductionName=PN-100

[A_X]
MapTo=A

[B]
MapTo=A
ProductionName=pn-200

[C]

[AM5160_EXT_BGA]
MapTo=AM5160_EXT
ProductionName=BGA-1

[M]
MapTo=NOWHERE

[P_Q_R]
ProductionName=pn-100
)";

// With a count of 0 the array is never touched, so names may then be null.
std::vector<std::string> Names(const char* const* names, uint32_t count) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < count; ++i) out.emplace_back(names[i]);
  return out;
}

class PartNoInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(manager_.LoadFile(db_.Write("parts.cfg", kPartNoFile).c_str()), 1);
  }

  TempDb db_;
  C_PartNoInfoMgr manager_;
};

TEST_F(PartNoInfoTest, GroupsListTheirItemsInFileOrderWithRepeats) {
  uint32_t count = 99;
  // The group is keyed by the MapTo target. A_X appears twice because both S1 and S2 list it, and
  // repeats are not merged.
  const char* const* items = manager_.GetMappedItems("A", &count);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(Names(items, count), (std::vector<std::string>{"A", "A_X", "B", "A_X"}));

  // An item without MapTo is its own target.
  items = manager_.GetMappedItems("C", &count);
  EXPECT_EQ(Names(items, count), std::vector<std::string>{"C"});
  items = manager_.GetMappedItems("NOWHERE", &count);
  EXPECT_EQ(Names(items, count), std::vector<std::string>{"M"});

  // None of these is a target: "a" differs in case, A_X and B map to A, and S3 is a series without
  // items. The count is preset to 99 to prove that a failed lookup sets it to 0.
  for (const char* no_target : {"a", "A_X", "B", "S3", ""}) {
    SCOPED_TRACE(no_target);
    count = 99;
    EXPECT_EQ(manager_.GetMappedItems(no_target, &count), nullptr);
    EXPECT_EQ(count, 0u);
  }
  count = 99;
  EXPECT_EQ(manager_.GetMappedItems(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(PartNoInfoTest, AllItemsCountEveryListingAndShareTheGroupStrings) {
  uint32_t count = 0;
  const char* const* all = manager_.GetAllItems(&count);
  ASSERT_NE(all, nullptr);
  // S1 contributes six entries and S2 three, while S3 has no section and adds none.
  EXPECT_EQ(Names(all, count), (std::vector<std::string>{"A", "A_X", "B", "C", "AM5160_EXT_BGA",
                                                         "M", "A_X", "_LEAD", "P_Q_R"}));
  uint32_t group_count = 0;
  const char* const* group = manager_.GetMappedItems("A", &group_count);
  ASSERT_EQ(group_count, 4u);
  // These compare addresses: entries 1 and 3 of the group are the A_X listings of S1 and S2, which
  // sit at 1 and 6 in the full table.
  EXPECT_EQ(group[1], all[1]);
  EXPECT_EQ(group[3], all[6]);
}

TEST_F(PartNoInfoTest, TargetsAndProductionNamesAreExactLookups) {
  struct Row {
    const char* item;
    const char* map_to;
    const char* production_name;
  };
  const Row rows[] = {
      {"A", "A", "PN-100"},
      {"A_X", "A", "PN-100"},  // takes the part number of its target
      {"B", "A", "pn-200"},
      {"C", "C", "C"},  // neither key: its own name both times
      {"AM5160_EXT_BGA", "AM5160_EXT", "BGA-1"},
      {"M", "NOWHERE", "M"},  // the target has no section to lend a part number
      {"a_x", "a_x", "a_x"},  // case matters
      {"unknown", "unknown", "unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_STREQ(manager_.GetMapTo(row.item), row.map_to);
    EXPECT_STREQ(manager_.GetProductionName(row.item), row.production_name);
  }
  const char* unknown = "unknown";
  // An unknown item comes back as the very pointer passed in, so such a result lives only as long
  // as the caller's string.
  EXPECT_EQ(manager_.GetMapTo(unknown), unknown);
  EXPECT_EQ(manager_.GetProductionName(unknown), unknown);
  EXPECT_EQ(manager_.GetMapTo(nullptr), nullptr);
  EXPECT_EQ(manager_.GetProductionName(nullptr), nullptr);
}

TEST_F(PartNoInfoTest, ItemByProductionNameIgnoresCaseAndTakesTheFirstInTableOrder) {
  // A, A_X and P_Q_R all read "pn-100" ignoring case; A orders first.
  EXPECT_STREQ(manager_.GetItemByProductionName("pn-100"), "A");
  // The file spells this number in lower case. B is returned, not A, because its own
  // ProductionName takes precedence over that of its target.
  EXPECT_STREQ(manager_.GetItemByProductionName("PN-200"), "B");
  EXPECT_STREQ(manager_.GetItemByProductionName("bga-1"), "AM5160_EXT_BGA");
  const char* unknown = "PN-300";
  EXPECT_EQ(manager_.GetItemByProductionName(unknown), unknown);
  EXPECT_EQ(manager_.GetItemByProductionName(nullptr), nullptr);
}

TEST_F(PartNoInfoTest, BaseNameIsTheTargetBeforeItsFirstUnderscoreAndCached) {
  struct Row {
    const char* item;
    const char* base_name;
  };
  // The item is mapped first and cut afterwards: AM5160_EXT_BGA becomes AM5160_EXT and then
  // AM5160. A leading underscore leaves nothing, and an unlisted name is cut as its own target.
  // Null gives an empty string here, unlike the other lookups, which return null.
  const Row rows[] = {
      {"AM5160_EXT_BGA", "AM5160"},  // through its target, two underscores
      {"A_X", "A"},
      {"P_Q_R", "P"},
      {"C", "C"},
      {"_LEAD", ""},
      {"NOT_LISTED", "NOT"},
      {nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item != nullptr ? row.item : "(null)");
    const char* first = manager_.GetBaseName(row.item);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, row.base_name);
    // A repeated call must return the same address, not merely equal text.
    EXPECT_EQ(manager_.GetBaseName(row.item), first);
  }
  // Items of one target share its cached base name.
  EXPECT_EQ(manager_.GetBaseName("A_X"), manager_.GetBaseName("B"));
}

TEST(PartNoInfoLoadTest, MissingOrEmptyFilesLeaveEveryTableEmpty) {
  TempDb db;
  // The second file has an item section but no [Chip_Info], so no series leads to it and its item
  // is not loaded. The third path lies in a folder that is not expected to exist.
  const std::string paths[] = {
      db.Write("empty.cfg", ""), db.Write("noseries.cfg", "[S1]\nChipItem1=A\n"),
      (std::filesystem::temp_directory_path() / "no_such_dir" / "x.cfg").string()};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    C_PartNoInfoMgr manager;
    // All three cases return 1, so the result does not tell whether anything was read; the null
    // item table does.
    EXPECT_EQ(manager.LoadFile(path.c_str()), 1);
    uint32_t count = 99;
    EXPECT_EQ(manager.GetAllItems(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(manager.GetMapTo("A"), "A");
    EXPECT_STREQ(manager.GetItemByProductionName("A"), "A");
  }
}

TEST(PartNoInfoLoadTest, EncryptedFileReadsLikeItsPlainForm) {
  TempDb db;
  const std::string plain = db.Write("plain.cfg", kPartNoFile);
  // The encrypted copy goes into the helper's folder, so it is deleted along with it.
  const std::string encrypted = (std::filesystem::path(plain).parent_path() / "parts.enc").string();
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), encrypted.c_str(), "KQZ40372", nullptr), kEncryptOk);

  C_PartNoInfoMgr manager;
  // The call is the same as for a plain file, so the loader has to recognise the encrypted form by
  // itself. The nine items and the part number taken from a target show that the content arrived
  // whole.
  EXPECT_EQ(manager.LoadFile(encrypted.c_str()), 1);
  uint32_t count = 0;
  manager.GetAllItems(&count);
  EXPECT_EQ(count, 9u);
  EXPECT_STREQ(manager.GetProductionName("A_X"), "PN-100");
}

using malvirex::testing::ModuleInFolderOs;

TEST(PartNoInfoLoadTest, LoadReadsTheFileBesideTheLibrary) {
  TempDb db;
  const std::string cfg = db.Write(kPartNoFileName, kPartNoFile);
  const std::string folder = std::filesystem::path(cfg).parent_path().string();
  // The OS object is declared before its override and is therefore destroyed after it. Keep that
  // order here and below.
  ModuleInFolderOs os(folder + "/libMalvirex.so");
  malvirex::ScopedOsOverride override_os(os);

  C_PartNoInfoMgr manager;
  EXPECT_EQ(manager.Load(), 1);
  EXPECT_STREQ(manager.GetMapTo("B"), "A");

  // The library now appears one folder deeper, where no file was written. Finding no items shows
  // that the parent folder is not searched, and the load still returns 1.
  ModuleInFolderOs elsewhere(folder + "/sub/libMalvirex.so");
  malvirex::ScopedOsOverride override_again(elsewhere);
  C_PartNoInfoMgr without_file;
  EXPECT_EQ(without_file.Load(), 1);
  uint32_t count = 99;
  EXPECT_EQ(without_file.GetAllItems(&count), nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace

}  // namespace malvirex
