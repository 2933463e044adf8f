// The entry points as the library's own code sees them; tests/host/ drives
// the shared library from outside.
#include "malvirex/exports.h"

#include <gtest/gtest.h>

#include <string>

#include "malvirex/chip_info_mgr.h"
#include "service/chip_info_mgr.h"

namespace malvirex {

namespace {

// A marker address that is compared but never dereferenced; it tells an output left alone from one
// set to null.
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

TEST(ExportsTest, UnknownIdsReturnZeroAndLeaveOutAlone) {
  // The two functions have separate sets of ids: 12 is unknown here but known to
  // GetServiceInstance, and 1 is the other way round.
  for (int32_t id : {0, 2, -1, 8, 12}) {
    SCOPED_TRACE(id);
    void* out = kUntouched;
    EXPECT_EQ(CreateServiceInstance(id, &out), 0);
    EXPECT_EQ(out, kUntouched);
  }
  for (int32_t id : {0, 1, 7, 13, -8}) {
    SCOPED_TRACE(id);
    void* out = kUntouched;
    EXPECT_EQ(GetServiceInstance(id, "a", "b", &out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

TEST(ExportsTest, CreateHandsOutOneReferenceToAnUnloadedManager) {
  void* out = nullptr;
  ASSERT_EQ(CreateServiceInstance(1, &out), 1);
  ASSERT_NE(out, nullptr);
  // The void pointer holds an I_ChipInfoMgr, so it must go back to that type before the cast down
  // to the class.
  auto* manager = static_cast<C_ChipInfoMgr*>(static_cast<I_ChipInfoMgr*>(out));
  EXPECT_EQ(manager->GetRefCount(), 1u);
  EXPECT_FALSE(manager->IsLoaded());
  // Gives up the one reference that came with the new manager.
  static_cast<I_ChipInfoMgr*>(out)->Release();
}

TEST(ExportsTest, NullOutputLocationFails) {
  EXPECT_EQ(CreateServiceInstance(1, nullptr), 0);
  EXPECT_EQ(GetServiceInstance(8, "c:\\x.ini", nullptr, nullptr), 0);
}

TEST(ExportsTest, KnownServiceIdsAlwaysStoreAndReturnOne) {
  for (int32_t id = 8; id <= 12; ++id) {
    SCOPED_TRACE(id);
    void* out = kUntouched;
    // A result of 1 means the id is known; the stored pointer may still be null, which also
    // differs from the marker.
    EXPECT_EQ(GetServiceInstance(id, nullptr, nullptr, &out), 1);
    EXPECT_NE(out, kUntouched);
  }
}

TEST(ExportsTest, ServiceEightKeepsOneManagerPerCanonicalPath) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(GetServiceInstance(8, "/no/such/db/./chip.ini", nullptr, &first), 1);
  ASSERT_EQ(GetServiceInstance(8, "\\NO\\SUCH\\DB\\CHIP.INI", "ignored", &second), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  auto* manager = static_cast<C_ChipInfoMgr*>(static_cast<I_ChipInfoMgr*>(first));
  EXPECT_FALSE(manager->IsLoaded());
  // The count of 0 shows that the caller gets no reference to release, unlike with
  // CreateServiceInstance.
  EXPECT_EQ(manager->GetRefCount(), 0u);
}

TEST(ExportsTest, ServiceEightWithOverlongPathStoresNull) {
  const std::string long_path = "c:\\" + std::string(400, 'x');
  void* out = kUntouched;
  // The 403 characters exceed the key limit, yet the call returns 1, so callers must check the
  // pointer as well.
  EXPECT_EQ(GetServiceInstance(8, long_path.c_str(), nullptr, &out), 1);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

}  // namespace malvirex
