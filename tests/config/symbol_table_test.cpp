#include "config/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/lookup2_reference.h"

namespace malvirex {

namespace {

TEST(SymbolHashTest, MatchesLookup2WithItsInitialValue) {
  const std::vector<std::string> keys = {"",
                                         "a",
                                         "ab",
                                         "abc",
                                         "PinNumber",
                                         "Key1",
                                         "ChipSeries",
                                         "123456789012",
                                         "1234567890123",
                                         "IOPortConfigurationData",
                                         "abcdefghijklmnopqrstuvwx",
                                         "abcdefghijklmnopqrstuvwxy"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(SymbolHash(key.c_str()), ReferenceLookup2(key, 0x12345678, false));
    EXPECT_EQ(SymbolHash(key.c_str(), key.size()), SymbolHash(key.c_str()));
  }
}

TEST(SymbolHashTest, HighBytesEnterSignExtended) {
  const std::vector<std::string> keys = {"\xE9", "\xE9t\xE9", "\x80\xFF\x81 key",
                                         "0123456789\xE9\xE9X"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(SymbolHash(key.c_str()), ReferenceLookup2(key, 0x12345678, true));
    EXPECT_NE(SymbolHash(key.c_str()), ReferenceLookup2(key, 0x12345678, false));
  }
}

// Records with their own texts, released by the table.
SymbolRecord* MakeRecord(const std::string& key, const std::string& value = "") {
  auto* record = new SymbolRecord;
  record->key = new char[key.size() + 1];
  std::memcpy(record->key, key.c_str(), key.size() + 1);
  record->value = new char[value.size() + 1];
  std::memcpy(record->value, value.c_str(), value.size() + 1);
  return record;
}

uint32_t BucketOf(const std::string& key, uint32_t mask) { return SymbolHash(key.c_str()) & mask; }

TEST(StLHashTest, BucketCountIsRoundedAndClamped) {
  struct Row {
    uint32_t requested;
    uint16_t load_factor;
    uint32_t buckets;
    uint32_t threshold;
  };
  const Row rows[] = {
      {0, 2, 2, 4},
      {1, 2, 2, 4},
      {3, 2, 4, 8},
      {1000, 2, 1024, 2048},
      {1024, 2, 1024, 2048},
      {1025, 1, 2048, 2048},
      {0xFFFFFFFFu, 2, 1u << 30, 1u << 31},
      // The threshold stops adding before the sum would reach 2^32 - 1.
      {1u << 30, 5, 1u << 30, 3u << 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    C_SymbolTab table(row.requested, row.load_factor, ReleaseSymbolRecord);
    EXPECT_EQ(table.GetBucketCount(), row.buckets);
    EXPECT_EQ(table.GetMask(), row.buckets - 1);
    EXPECT_EQ(table.GetGrowThreshold(), row.threshold);
    EXPECT_EQ(table.GetFirst(), nullptr);
  }
}

TEST(StLHashTest, IniTableGrowsOnItsTwoThousandFiftiethKey) {
  C_IniSymbolTab table(ReleaseSymbolRecord);
  EXPECT_EQ(table.GetBucketCount(), 1024u);
  EXPECT_EQ(table.GetGrowThreshold(), 2048u);
  for (int i = 0; i < 2049; ++i) {
    ASSERT_EQ(table.Insert(MakeRecord("Key" + std::to_string(i))), kInsertAdded);
  }
  EXPECT_EQ(table.GetBucketCount(), 1024u);
  // A duplicate at the limit adds nothing but still grows first.
  SymbolRecord* again = MakeRecord("Key7");
  EXPECT_EQ(table.Insert(again), kInsertDuplicate);
  ReleaseSymbolRecord(again);
  EXPECT_EQ(table.GetBucketCount(), 2048u);
  EXPECT_EQ(table.GetMask(), 2047u);
  EXPECT_EQ(table.GetGrowThreshold(), 4096u);
  ASSERT_EQ(table.Insert(MakeRecord("Key2049")), kInsertAdded);
  EXPECT_EQ(table.GetEntryCount(), 2050u);
  for (int i = 0; i < 2050; ++i) {
    const std::string key = "Key" + std::to_string(i);
    SymbolRecord probe{const_cast<char*>(key.c_str()), nullptr};
    auto* found = static_cast<SymbolRecord*>(table.Lookup(&probe));
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(std::string(found->key), key);
  }
}

TEST(StLHashTest, GrowthIsRefusedAboveTwoToTheTwentyFour) {
  C_SymbolTab table(1u << 25, 0, ReleaseSymbolRecord);
  EXPECT_EQ(table.Insert(MakeRecord("a")), kInsertAdded);
  SymbolRecord* refused = MakeRecord("b");
  EXPECT_EQ(table.Insert(refused), kInsertFailed);
  ReleaseSymbolRecord(refused);
  EXPECT_EQ(table.GetEntryCount(), 1u);
  EXPECT_EQ(table.GetBucketCount(), 1u << 25);
}

// Two spellings of one key that differ in case and land in the same bucket
// of a 1024-bucket table, and two that do not.
void FindCasePairs(std::string* same_bucket_upper, std::string* same_bucket_lower,
                   std::string* other_bucket_upper, std::string* other_bucket_lower) {
  bool have_same = false;
  bool have_other = false;
  for (int i = 0; !(have_same && have_other); ++i) {
    const std::string upper = "KEY" + std::to_string(i);
    const std::string lower = "key" + std::to_string(i);
    const bool same = BucketOf(upper, 1023) == BucketOf(lower, 1023);
    if (same && !have_same) {
      *same_bucket_upper = upper;
      *same_bucket_lower = lower;
      have_same = true;
    } else if (!same && !have_other) {
      *other_bucket_upper = upper;
      *other_bucket_lower = lower;
      have_other = true;
    }
  }
}

TEST(StLHashTest, KeysDifferingInCaseAreOneEntryOnlyWithinABucket) {
  std::string same_upper, same_lower, other_upper, other_lower;
  FindCasePairs(&same_upper, &same_lower, &other_upper, &other_lower);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "indexed table" : "scanned table");
    C_IniSymbolTab table(ReleaseSymbolRecord);
    if (big) {
      for (int i = 0; i < 100; ++i) table.Insert(MakeRecord("Filler" + std::to_string(i)));
    }
    ASSERT_EQ(table.Insert(MakeRecord(same_upper)), kInsertAdded);
    SymbolRecord* dup = MakeRecord(same_lower);
    EXPECT_EQ(table.Insert(dup), kInsertDuplicate);
    ReleaseSymbolRecord(dup);
    SymbolRecord probe{const_cast<char*>(same_lower.c_str()), nullptr};
    auto* found = static_cast<SymbolRecord*>(table.Lookup(&probe));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->key), same_upper);

    ASSERT_EQ(table.Insert(MakeRecord(other_upper)), kInsertAdded);
    EXPECT_EQ(table.Insert(MakeRecord(other_lower)), kInsertAdded);
  }
}

std::vector<std::string> Walk(C_StLHashT& table) {
  std::vector<std::string> keys;
  for (void* e = table.GetFirst(); e != nullptr; e = table.GetNextEntry()) {
    keys.push_back(static_cast<SymbolRecord*>(e)->key);
  }
  return keys;
}

TEST(StLHashTest, InsertionDuringAWalkDoesNotEndIt) {
  // Keys of buckets 3, 5 and 7 (of 1024); the walk stands on bucket 5 when
  // the others are added: bucket 7 lies ahead and is reached, bucket 3 not.
  std::string in3, in5, in7;
  for (int i = 0; in3.empty() || in5.empty() || in7.empty(); ++i) {
    const std::string key = "W" + std::to_string(i);
    const uint32_t bucket = BucketOf(key, 1023);
    if (in3.empty() && bucket == 3) in3 = key;
    if (in5.empty() && bucket == 5) in5 = key;
    if (in7.empty() && bucket == 7) in7 = key;
  }
  C_IniSymbolTab table(ReleaseSymbolRecord);
  ASSERT_EQ(table.Insert(MakeRecord(in5)), kInsertAdded);
  ASSERT_EQ(std::string(static_cast<SymbolRecord*>(table.GetFirst())->key), in5);
  ASSERT_EQ(table.Insert(MakeRecord(in7)), kInsertAdded);
  ASSERT_EQ(table.Insert(MakeRecord(in3)), kInsertAdded);
  EXPECT_EQ(std::string(static_cast<SymbolRecord*>(table.GetEntryAt(0))->key), in3);
  auto* next = static_cast<SymbolRecord*>(table.GetNextEntry());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::string(next->key), in7);
  EXPECT_EQ(table.GetNextEntry(), nullptr);
}

TEST(StLHashTest, WalkGoesByBucketThenInsertion) {
  // A key in bucket 7 inserted before one in bucket 3.
  std::string in7, in3;
  for (int i = 0; in7.empty() || in3.empty(); ++i) {
    const std::string key = "K" + std::to_string(i);
    if (in7.empty() && BucketOf(key, 1023) == 7) in7 = key;
    if (in3.empty() && BucketOf(key, 1023) == 3) in3 = key;
  }
  {
    C_IniSymbolTab table(ReleaseSymbolRecord);
    table.Insert(MakeRecord(in7));
    table.Insert(MakeRecord(in3));
    EXPECT_EQ(Walk(table), (std::vector<std::string>{in3, in7}));
    EXPECT_EQ(table.GetNextEntry(), nullptr);  // stays at the end
  }
  // Every size, scanned or indexed, before and after growth: sorted by
  // bucket and, within a bucket, by insertion.
  for (int count : {5, 16, 17, 300, 2049, 2050, 5000}) {
    SCOPED_TRACE(count);
    C_IniSymbolTab table(ReleaseSymbolRecord);
    std::vector<std::string> inserted;
    for (int i = 0; i < count; ++i) {
      inserted.push_back("Name" + std::to_string(i * 7919));
      table.Insert(MakeRecord(inserted.back()));
    }
    const uint32_t mask = table.GetMask();
    std::vector<std::string> expected = inserted;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& l, const auto& r) {
      return BucketOf(l, mask) < BucketOf(r, mask);
    });
    EXPECT_EQ(Walk(table), expected);
    for (int i : {0, count / 2, count - 1}) {
      EXPECT_EQ(std::string(static_cast<SymbolRecord*>(table.GetEntryAt(i))->key), expected[i]);
    }
    EXPECT_EQ(table.GetEntryAt(count), nullptr);
  }
}

int g_released = 0;
void CountingRelease(void* entry) {
  ++g_released;
  ReleaseSymbolRecord(entry);
}

TEST(StLHashTest, DestructionReleasesEveryEntry) {
  g_released = 0;
  {
    C_SymbolTab table(8, 2, CountingRelease);
    for (int i = 0; i < 40; ++i) table.Insert(MakeRecord("k" + std::to_string(i)));
  }
  EXPECT_EQ(g_released, 40);
}

}  // namespace

}  // namespace malvirex
