/*
 * Checks the symbol hash against a reference implementation, then the hash table built on it:
 * sizing, growth, duplicates, walk order and release. The table tests share one model: an entry's
 * bucket is its hash masked with the bucket count minus one, and a walk yields entries by bucket
 * and, within a bucket, by insertion. Records are heap objects that pass to the table when an
 * insert adds them. After a duplicate or a failed insert the test still owns the record and
 * releases it itself.
 */
#include "config/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/lookup2_reference.h"

namespace malvirex {

namespace {

TEST(SymbolHashTest, MatchesLookup2WithItsInitialValue) {
  // Lookup2 works in blocks of 12 bytes, so the lengths sit around that edge: 0 to 4, 9 and 10,
  // then exactly 12 and 13, and 23, 24 and 25 around the second block. The keys are plain ASCII,
  // so sign extension makes no difference here.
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
    // Guards the check above: if both references agreed on these keys, it could not tell signed
    // from unsigned bytes.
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

// Lets a test choose keys for a given bucket. The mask has to be the table's current one, a power
// of two less one, such as 1023 for 1024 buckets; after growth the same key may belong elsewhere.
uint32_t BucketOf(const std::string& key, uint32_t mask) { return SymbolHash(key.c_str()) & mask; }

TEST(StLHashTest, BucketCountIsRoundedAndClamped) {
  struct Row {
    uint32_t requested;
    uint16_t load_factor;
    uint32_t buckets;
    uint32_t threshold;
  };
  // The request is rounded up to a power of two between 2 and 2^30, and the threshold is that
  // count times the load factor: 1000 becomes 1024, and with factor 2 the threshold is 2048.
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
  // Growth is decided before an entry is added, by comparing the present count with the threshold.
  // The 2049th insert meets 2048 entries, which is not above 2048, so the table keeps its 1024
  // buckets. The next insert meets 2049 and doubles them.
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
    // The probe only borrows the string's text for the comparison, so it must not be inserted: the
    // table would later release memory it does not own.
    SymbolRecord probe{const_cast<char*>(key.c_str()), nullptr};
    auto* found = static_cast<SymbolRecord*>(table.Lookup(&probe));
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(std::string(found->key), key);
  }
}

TEST(StLHashTest, GrowthIsRefusedAboveTwoToTheTwentyFour) {
  // Load factor 0 gives a threshold of 0. The first insert meets 0 entries and passes; the second
  // meets 1, so growth is due, and at 2^25 buckets it is refused. The insert then fails as a
  // whole, leaving count and size unchanged.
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
  // With evenly spread hashes about one pair in 1024 shares a bucket, so the search for the first
  // kind takes on the order of a thousand rounds, while the second kind turns up almost at once.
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
      // The fillers take the table past its scan limit but stay far below the growth threshold of
      // 2048. It therefore keeps 1024 buckets, and the pairs picked with mask 1023 remain valid.
      for (int i = 0; i < 100; ++i) table.Insert(MakeRecord("Filler" + std::to_string(i)));
    }
    ASSERT_EQ(table.Insert(MakeRecord(same_upper)), kInsertAdded);
    SymbolRecord* dup = MakeRecord(same_lower);
    EXPECT_EQ(table.Insert(dup), kInsertDuplicate);
    ReleaseSymbolRecord(dup);
    SymbolRecord probe{const_cast<char*>(same_lower.c_str()), nullptr};
    auto* found = static_cast<SymbolRecord*>(table.Lookup(&probe));
    ASSERT_NE(found, nullptr);
    // The first spelling stays: the lower-case probe finds the record stored in upper case.
    EXPECT_EQ(std::string(found->key), same_upper);

    ASSERT_EQ(table.Insert(MakeRecord(other_upper)), kInsertAdded);
    // Keys are compared within one bucket only, so the other spelling, hashed to a different
    // bucket, goes in as a separate entry.
    EXPECT_EQ(table.Insert(MakeRecord(other_lower)), kInsertAdded);
  }
}

// The cursor lives in the table, not in the caller, so a table carries one walk at a time and
// GetFirst starts it over.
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
  // Positions count the table as it now stands, so the late key of bucket 3 is already entry 0.
  // Asking by position does not move the walk, which goes on from bucket 5 below.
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
    // Read after the inserts, because growth changes it: 2049 keys still sit in 1024 buckets, 2050
    // in 2048 and 5000 in 4096.
    const uint32_t mask = table.GetMask();
    std::vector<std::string> expected = inserted;
    // The sort must be stable: keys with equal buckets have to keep their insertion order, which
    // is the second half of the rule being tested.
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

// A table against a plain list of its keys in insertion order, which gives
// the table order by sorting on the bucket; inserts come between the steps
// of walks, of every size, across growth and the change to chains.
std::vector<std::string>* g_release_log = nullptr;
// The callback receives nothing but the entry, so the log is reached through a global that must be
// set while the table lives. The key is copied before the record is freed.
void LoggingRelease(void* entry) {
  g_release_log->push_back(static_cast<SymbolRecord*>(entry)->key);
  ReleaseSymbolRecord(entry);
}

TEST(StLHashTest, WalksWithInsertionsFollowTheTableAsItStands) {
  struct Row {
    uint32_t requested;
    uint16_t load_factor;
    int keys;
  };
  // Growing while scanned (2 and 8 buckets), the INI table below and above
  // the scan limit, and one that grows after it has chained.
  const Row rows[] = {{2, 1, 60},    {8, 2, 64},     {1000, 2, 40},
                      {1000, 2, 65}, {1000, 2, 300}, {16, 1, 400}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.requested) + "/" + std::to_string(row.keys));
    // Seeded with the row's key count, so a failing sequence of inserts and steps repeats on the
    // next run.
    std::mt19937 rng(row.keys);
    std::vector<std::string> released;
    g_release_log = &released;
    std::vector<std::string> inserted;
    std::vector<std::string> walked;
    // The expected order depends on the mask, so it has to be computed again after each call that
    // may have grown the table.
    auto table_order = [&](uint32_t mask) {
      std::vector<std::string> order = inserted;
      std::stable_sort(order.begin(), order.end(), [&](const auto& l, const auto& r) {
        return BucketOf(l, mask) < BucketOf(r, mask);
      });
      return order;
    };
    {
      C_SymbolTab table(row.requested, row.load_factor, LoggingRelease);
      std::string current;  // the walk's current key; empty when not walking
      while (static_cast<int>(inserted.size()) < row.keys) {
        const std::string key = "Key" + std::to_string(inserted.size() * 7919);
        SymbolRecord* record = MakeRecord(key);
        // Half of the keys go in through Insert, the rest through the calls that take a ready
        // hash. There the caller does the duplicate check: LookupHashed has to find nothing before
        // InsertAbsentHashed adds the record.
        if (rng() % 2 == 0) {
          ASSERT_EQ(table.Insert(record), kInsertAdded);
        } else {
          const uint32_t hash = SymbolHash(record->key);
          // A fingerprint is computed only while the table uses them; otherwise 0 is passed. The
          // answer can change as the table fills, so it is asked for each key.
          const uint32_t fingerprint = table.UsesFingerprints() ? table.Fingerprint(record) : 0;
          ASSERT_EQ(table.LookupHashed(record, hash, fingerprint), nullptr);
          ASSERT_EQ(table.InsertAbsentHashed(record, hash, fingerprint), kInsertAdded);
        }
        inserted.push_back(key);
        std::vector<std::string> order = table_order(table.GetMask());
        auto check_position = [&] {
          const auto position = static_cast<uint32_t>(rng() % order.size());
          ASSERT_EQ(std::string(static_cast<SymbolRecord*>(table.GetEntryAt(position))->key),
                    order[position]);
        };
        check_position();
        // A duplicate still grows the table when it is due.
        SymbolRecord* again = MakeRecord(key);
        ASSERT_EQ(table.Insert(again), kInsertDuplicate);
        ReleaseSymbolRecord(again);
        // Even a duplicate may have doubled the buckets and reordered the entries, so the earlier
        // order can be stale.
        order = table_order(table.GetMask());
        check_position();
        // Start a walk now and then, and take a step or two of it.
        if (current.empty() || rng() % 8 == 0) {
          current = static_cast<SymbolRecord*>(table.GetFirst())->key;
          ASSERT_EQ(current, order[0]);
        }
        for (uint32_t step = rng() % 3; step > 0 && !current.empty(); --step) {
          // Inserts and growth may have moved the current key since the last step, so its place is
          // searched afresh. The walk must continue with whatever follows it now: at the last
          // place it ends, otherwise it yields order[at + 1].
          const auto at = std::find(order.begin(), order.end(), current) - order.begin();
          auto* next = static_cast<SymbolRecord*>(table.GetNextEntry());
          if (at + 1 == static_cast<long>(order.size())) {
            ASSERT_EQ(next, nullptr);
            current.clear();
          } else {
            ASSERT_NE(next, nullptr);
            ASSERT_EQ(std::string(next->key), order[static_cast<size_t>(at) + 1]);
            current = next->key;
          }
        }
      }
      for (void* e = table.GetFirst(); e != nullptr; e = table.GetNextEntry()) {
        walked.push_back(static_cast<SymbolRecord*>(e)->key);
        SymbolRecord probe{static_cast<SymbolRecord*>(e)->key, nullptr};
        ASSERT_EQ(table.Lookup(&probe), e);
      }
      ASSERT_EQ(walked, table_order(table.GetMask()));
      // Released in table order too, with one more key of bucket 0 inserted
      // after the walk.
      std::string last;
      // Bucket 0 lies at the front, behind the finished walk, so a release that merely continued
      // from the cursor would miss this key.
      for (int i = 0; last.empty(); ++i) {
        const std::string key = "Last" + std::to_string(i);
        if (BucketOf(key, table.GetMask()) == 0) last = key;
      }
      ASSERT_EQ(table.Insert(MakeRecord(last)), kInsertAdded);
      inserted.push_back(last);
      // Taken while the table still exists, since the closing brace destroys it and fills the log
      // that is compared below.
      walked = table_order(table.GetMask());
    }
    g_release_log = nullptr;
    EXPECT_EQ(released, walked);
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
    // Growth happens twice on the way: the threshold of 16 is exceeded at the 18th insert and the
    // next one, 32, at the 34th. A count of exactly 40 shows that moving entries neither loses nor
    // releases one.
    for (int i = 0; i < 40; ++i) table.Insert(MakeRecord("k" + std::to_string(i)));
  }
  EXPECT_EQ(g_released, 40);
}

}  // namespace

}  // namespace malvirex
