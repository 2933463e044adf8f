/*
 * Checks who releases cached register tables, and when. A fake table writes its name into a list
 * owned by the test as it is released, so the list shows both the order and the number of
 * releases. The first two tests use a local cache, emptied explicitly or by its destructor; the
 * last goes through the process-wide cache and the entry routine. The list must outlive the cache
 * that holds the fakes.
 */
#include "service/sfr_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/entry_routine.h"

namespace malvirex {

namespace {

class FakeSfrInfo : public I_SFRInfo {
 public:
  FakeSfrInfo(std::string name, std::vector<std::string>* released)
      : name_(std::move(name)), released_(released) {}
  void Release() override {
    // The name is recorded before the object deletes itself, since the member is gone afterwards.
    // Fakes must therefore come from new.
    released_->push_back(name_);
    delete this;
  }
  int32_t Reserved1(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return -1; }
  int32_t Reserved2(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return -1;
  }
  const char* GetName() override { return ""; }
  int32_t HasRegister(const char*) override { return 0; }
  int32_t GetRegisterAddress(const char*, uint32_t*) override { return 0; }
  uint32_t GetAddress(const char*) override { return 0; }
  virtual ~FakeSfrInfo() = default;

 private:
  std::string name_;
  std::vector<std::string>* released_;
};

TEST(SfrCacheTest, DetachReleasesEachObjectOnceInKeyOrder) {
  std::vector<std::string> released;
  {
    malvirex::SfrCache cache;
    // Inserted out of order on purpose: the expected order is by character code, 'A' (65), 'B'
    // (66), 'a' (97).
    cache.Insert("B", new FakeSfrInfo("B", &released));
    cache.Insert("A", new FakeSfrInfo("A", &released));
    cache.Insert("a", new FakeSfrInfo("a", &released));
    EXPECT_NE(cache.Find("A"), cache.Find("a"));
    EXPECT_EQ(cache.Find("C"), nullptr);

    cache.DestroyObjects();
    EXPECT_EQ(released, (std::vector<std::string>{"A", "B", "a"}));
    EXPECT_EQ(cache.Find("A"), nullptr);
  }
  // The cache itself goes without releasing anything twice.
  EXPECT_EQ(released.size(), 3u);
}

TEST(SfrCacheTest, CacheReleasesWhatNoDetachReleased) {
  std::vector<std::string> released;
  {
    malvirex::SfrCache cache;
    cache.Insert("X", new FakeSfrInfo("X", &released));
  }
  EXPECT_EQ(released, std::vector<std::string>{"X"});
}

TEST(EntryRoutineTest, ProcessDetachRunsTheDetachStepAndEveryReasonGivesOne) {
  std::vector<std::string> released;
  malvirex::ProcessSfrCache().Insert("entry-test", new FakeSfrInfo("entry-test", &released));

  // The thread reasons must leave the cached object alone; only the process detach below releases
  // it.
  EXPECT_EQ(malvirex::EntryRoutine(nullptr, malvirex::kEntryThreadAttach, nullptr), 1);
  EXPECT_EQ(malvirex::EntryRoutine(nullptr, malvirex::kEntryThreadDetach, nullptr), 1);
  EXPECT_TRUE(released.empty());

  EXPECT_EQ(malvirex::EntryRoutine(nullptr, malvirex::kEntryProcessDetach, nullptr), 1);
  EXPECT_EQ(released, std::vector<std::string>{"entry-test"});
  EXPECT_EQ(malvirex::ProcessSfrCache().Find("entry-test"), nullptr);
}

}  // namespace

}  // namespace malvirex
