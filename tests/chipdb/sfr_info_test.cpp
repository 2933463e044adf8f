/*
 * Checks how a register table is filled from the numbered SFR keys of an ini section and how it
 * answers lookups by name. A test hands text to Build, which loads it as a file, reads the table
 * from the named section and returns an object that the test gives back with Release. Counts,
 * names and addresses are then compared with the text, and the last test calls the address parser
 * directly.
 */
#include "chipdb/sfr_info.h"

#include <gtest/gtest.h>

#include <string>

#include "chipdb_test_db.h"
#include "property/item_property.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Tables built from the item property of a register file written by the test.
class SfrInfoTest : public ::testing::Test {
 protected:
  // The item is the section to read. The caller owns the returned table and ends it with Release,
  // not with delete.
  C_SFRInfo* Build(const std::string& file_text, const char* item) {
    C_CUIniFile& file = db_.Load(file_text, "sfr.cfg");
    C_ItemProperty property(&file, item);
    // The table outlives the property it was read from.
    return new C_SFRInfo(&property);
  }

  TempDb db_;
};

TEST_F(SfrInfoTest, AddressesReadAsHexadecimalWithOptionalPrefixAndSuffix) {
  C_SFRInfo* info = Build(R"([CHIP]
SFR1={PA, 1FH}
SFR2={PB, 0x1F}
SFR3={PC,   3c}
SFR4={PD, ZZH}
SFR5={PE}
SFR6={PF, 0xH}
SFR7={PG, 12H, extra}
SFR8={PH, 1FFFFFFFFH}
SFR9={PA, 7H}
)",
                          "CHIP");
  struct Row {
    const char* name;
    uint32_t address;
  };
  // Nine keys give eight rows: PA stands in SFR1 and SFR9, so 7H replaces 1FH and the name counts
  // once. For PH, 1FFFFFFFFH is too large for 32 bits and is held at 0xFFFFFFFF.
  const Row rows[] = {
      {"PA", 0x7},                            // the later entry of a name wins
      {"PB", 0x1F}, {"PC", 0x3C}, {"PD", 0},  // no hexadecimal number
      {"PE", 0},                              // no address field
      {"PF", 0},    {"PG", 0x12}, {"PH", 0xFFFFFFFF},
  };
  EXPECT_EQ(info->RegisterCount(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(info->HasRegister(row.name), 1);
    // The marker differs from the expected addresses, so PD, PE and PF pass only if a 0 is really
    // written.
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(info->GetRegisterAddress(row.name, &address), 1);
    EXPECT_EQ(address, row.address);
    EXPECT_EQ(info->GetAddress(row.name), row.address);
  }
  info->Release();
}

TEST_F(SfrInfoTest, FillingStopsAtTheFirstMissingOrNonListKey) {
  // Keys are tried from SFR1 upwards until one is absent or is no list with a name in it. SFR4
  // after a missing SFR3 is therefore not reached, and SFR0 is not looked at.
  const struct {
    const char* text;
    size_t registers;
  } cases[] = {
      {"[CHIP]\nSFR1={R1, 1H}\nSFR2={R2, 2H}\nSFR4={R4, 4H}\n", 2},
      {"[CHIP]\nSFR1={R1, 1H}\nSFR2=R2, 2H\nSFR3={R3, 3H}\n", 1},
      {"[CHIP]\nSFR1={}\nSFR2={R2, 2H}\n", 0},
      {"[CHIP]\nSFR0={R0, 0H}\nSFR2={R2, 2H}\n", 0},
      {"[OTHER]\nSFR1={R1, 1H}\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    C_SFRInfo* info = Build(c.text, "CHIP");
    EXPECT_EQ(info->RegisterCount(), c.registers);
    EXPECT_EQ(info->HasRegister("R4"), 0);
    EXPECT_EQ(info->HasRegister("R3"), 0);
    info->Release();
  }
}

TEST_F(SfrInfoTest, UnknownAndMiscasedNamesAreNotFoundAndLeaveTheTableAlone) {
  C_SFRInfo* info = Build("[CHIP]\nSFR1={INT_EN, 12H}\n", "CHIP");
  for (const char* name : {"int_en", "INT_EN ", "", "NOPE"}) {
    SCOPED_TRACE(name);
    // A 0 from GetAddress can also be a real entry such as PD above; only the result of
    // GetRegisterAddress or HasRegister tells the two apart.
    EXPECT_EQ(info->GetAddress(name), 0u);
    EXPECT_EQ(info->HasRegister(name), 0);
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(info->GetRegisterAddress(name, &address), 0);
    EXPECT_EQ(address, 0xDEADBEEFu);
  }
  EXPECT_EQ(info->HasRegister(nullptr), 0);
  EXPECT_EQ(info->GetAddress(nullptr), 0u);
  EXPECT_EQ(info->RegisterCount(), 1u);
  info->Release();
}

TEST_F(SfrInfoTest, NullPropertyGivesAnEmptyTableAndFixedAnswers) {
  C_SFRInfo* info = new C_SFRInfo(nullptr);
  EXPECT_EQ(info->RegisterCount(), 0u);
  EXPECT_EQ(info->HasRegister("PA"), 0);
  EXPECT_STREQ(info->GetName(), "");
  EXPECT_EQ(info->Reserved1(1, 2, 3, 4, 5), -1);
  EXPECT_EQ(info->Reserved2(0, 0, 0, 0, 0, 0xFFFFFFFF), -1);
  info->Release();
}

TEST(ParseRegisterAddressTest, ReadsLikeTheScanfHexPattern) {
  // The number ends at the first character that is no hexadecimal digit, such as the H of 10H.
  // Nine digits overflow to 0xFFFFFFFF instead of wrapping.
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10H", 0x10},
      {" \t0x10", 0x10},
      {"0X1f", 0x1F},
      {"abcdefH", 0xABCDEF},
      {"0x", 0},
      {"0xG", 0},
      {"G1", 0},
      {"", 0},
      {"-1", 0},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseRegisterAddress(c.text), c.value);
  }
  EXPECT_EQ(ParseRegisterAddress(nullptr), 0u);
}

}  // namespace

}  // namespace malvirex
