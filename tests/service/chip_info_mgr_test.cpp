/*
 * Checks the life of a single C_ChipInfoMgr: its reference count and its loaded state. The release
 * hook fires only when a Release brings the count to exactly 0. Load may be repeated until it
 * succeeds; from then on it returns 1 at once and keeps the first file. Before that, the queries
 * find nothing.
 */
#include "service/chip_info_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace malvirex {

namespace {

class ChipInfoMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("malvirex_chip_info_mgr_" +
               std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string WriteFile(const char* name, const char* text) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(ChipInfoMgrTest, ReleaseDestroysAtExactlyZero) {
  auto* manager = new C_ChipInfoMgr();
  int hook_calls = 0;
  C_ChipInfoMgr* hook_argument = nullptr;
  manager->SetReleaseHook([&](C_ChipInfoMgr* m) {
    ++hook_calls;
    hook_argument = m;
  });
  EXPECT_EQ(manager->GetRefCount(), 0u);
  manager->AddRef();
  manager->AddRef();
  EXPECT_EQ(manager->GetRefCount(), 2u);
  manager->Release();
  EXPECT_EQ(manager->GetRefCount(), 1u);
  EXPECT_EQ(hook_calls, 0);
  // After this Release only the pointer value is compared; the object is not touched again.
  manager->Release();
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(hook_argument, manager);
}

TEST_F(ChipInfoMgrTest, ReleaseAtZeroWrapsAndDoesNotDestroy) {
  C_ChipInfoMgr manager;
  int hook_calls = 0;
  manager.SetReleaseHook([&](C_ChipInfoMgr*) { ++hook_calls; });
  // The unsigned count goes from 0 to 0xFFFFFFFF, which is not 0, so no destruction follows. This
  // manager is a local variable and must not be destroyed by Release.
  manager.Release();
  EXPECT_EQ(manager.GetRefCount(), 0xFFFFFFFFu);
  EXPECT_EQ(hook_calls, 0);
  // Back to 0 by AddRef: that is no Release, so still nothing is destroyed.
  manager.AddRef();
  EXPECT_EQ(manager.GetRefCount(), 0u);
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(ChipInfoMgrTest, LoadOfMissingFileFailsAndStaysUnloaded) {
  C_ChipInfoMgr manager;
  const std::string path = (folder_ / "missing.ini").string();
  EXPECT_EQ(manager.Load(path.c_str()), 0);
  EXPECT_FALSE(manager.IsLoaded());
  EXPECT_EQ(manager.Load(nullptr), 0);
  EXPECT_FALSE(manager.IsLoaded());
}

TEST_F(ChipInfoMgrTest, FailedLoadCanBeRetried) {
  C_ChipInfoMgr manager;
  const std::string path = (folder_ / "late.ini").string();
  EXPECT_EQ(manager.Load(path.c_str()), 0);
  // The same manager and path now succeed, so the failed attempt left nothing behind that blocks a
  // new one.
  WriteFile("late.ini", "[Chip_Info]\nName=late\n");
  EXPECT_EQ(manager.Load(path.c_str()), 1);
  EXPECT_TRUE(manager.IsLoaded());
}

TEST_F(ChipInfoMgrTest, SecondLoadReturnsAtOnceWhateverThePath) {
  const std::string first = WriteFile("first.ini", "[A]\nKey=1\n");
  const std::string second = WriteFile("second.ini", "[B]\nKey=2\n");
  C_ChipInfoMgr manager;
  ASSERT_EQ(manager.Load(first.c_str()), 1);
  EXPECT_EQ(manager.Load(second.c_str()), 1);
  // On a loaded manager 1 means only that something is loaded, not that this path was read or even
  // exists.
  EXPECT_EQ(manager.Load("/no/such/file.ini"), 1);
  EXPECT_EQ(std::string(manager.GetMainFile().GetFileName()), first);
  // Section B stands only in the second file, so -1 proves that file was not merged in.
  EXPECT_EQ(manager.GetMainFile().FindSection("B"), -1);
}

TEST_F(ChipInfoMgrTest, QueriesOfUnloadedManagerFindNothing) {
  C_ChipInfoMgr manager;
  EXPECT_EQ(manager.GetChipItemInfo("X-2"), nullptr);
  // The null output does no harm here, as the answer is 0 in any case.
  EXPECT_EQ(manager.GetModuleChipItems("M", nullptr, 1, 2), 0);
  EXPECT_EQ(manager.GetModuleCaption("M"), nullptr);
  EXPECT_EQ(manager.GetInterchangeGroup("X", nullptr, 1, 2), 0);
  EXPECT_EQ(manager.GetPartNoGroup("X", nullptr, 1, 2), 0);
}

}  // namespace

}  // namespace malvirex
