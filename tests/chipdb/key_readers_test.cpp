/*
 * Checks how one, two or three unsigned numbers are read from a single INI key, and when the
 * caller's defaults are used. Outputs are preset to values other than the defaults, so one that
 * the reader failed to write would be noticed.
 */
#include "chipdb/key_readers.h"

#include <gtest/gtest.h>

#include "chipdb_test_db.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// The defaults differ from each other and from every parsed number below, so a result shows which
// slot fell back.
constexpr uint32_t kA = 7;
constexpr uint32_t kB = 9;
constexpr uint32_t kC = 11;

struct TripleCase {
  const char* line;  // the key line, or null for an absent key
  uint32_t first, second, third;
};

TEST(KeyReadersTest, TripleReadsFieldsUntilTheFirstRejectedOne) {
  // A rejected field still stores what was read before the bad character, or 0, and ends the
  // reading: "12x,5" gives 12 and then defaults. An empty field also ends it but leaves its own
  // default. 4294967296 gives 0 without ending it, so the 1 behind it is still read.
  const TripleCase cases[] = {
      {nullptr, kA, kB, kC},        {"K=", kA, kB, kC},
      {"K=0x8000", 32768, kB, kC},  {"K=0x10,x", 16, 0, kC},
      {"K=x,0x10", 0, kB, kC},      {"K=12x,5", 12, kB, kC},
      {"K=1, 10b ,FFh", 1, 2, 255}, {"K=4294967296,1,", 0, 1, kC},
      {"K=1,,3", 1, kB, kC},        {"K=0x1G,2,3", 1, kB, kC},
  };
  for (const TripleCase& c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "(absent)");
    TempDb db;
    C_CUIniFile& file = db.Load(std::string("[S]\n") + (c.line != nullptr ? c.line : "") + "\n");
    uint32_t a = 1, b = 1, d = 1;
    ReadNumberTriple(file, "S", "K", &a, kA, &b, kB, &d, kC);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
    EXPECT_EQ(d, c.third);

    uint32_t p = 1, q = 1;
    ReadNumberPair(file, "S", "K", &p, kA, &q, kB);
    EXPECT_EQ(p, c.first);
    EXPECT_EQ(q, c.second);
  }
}

TEST(KeyReadersTest, SingleNumberKeepsDefaultOnlyWhenNothingWasParsed) {
  // Text that is no number stores 0, not the default, as "x" and "-1" show.
  const struct {
    const char* line;
    uint32_t expected;
  } cases[] = {
      {"", kA},      {"K=", kA}, {"K=100", 100}, {"K=1Fh", 31}, {"K=101b", 5},
      {"K=12x", 12}, {"K=x", 0}, {"K=-1", 0},    {"K=1,2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDb db;
    C_CUIniFile& file = db.Load(std::string("[S]\n") + c.line + "\n");
    uint32_t value = 1;
    ReadNumber(file, "S", "K", &value, kA);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(KeyReadersTest, MissingSectionGivesDefaults) {
  TempDb db;
  C_CUIniFile& file = db.Load("[Other]\nK=5\n");
  uint32_t a = 0, b = 0;
  ReadNumberPair(file, "S", "K", &a, kA, &b, kB);
  EXPECT_EQ(a, kA);
  EXPECT_EQ(b, kB);
}

}  // namespace

}  // namespace malvirex
