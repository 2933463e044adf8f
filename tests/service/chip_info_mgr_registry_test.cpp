/*
 * Checks that the registry keeps one manager per canonical path, loads it once when it is first
 * asked for and owns it until the registry itself goes. Where loading matters, a factory supplies
 * a RecordingMgr, whose Load notes the path and returns a chosen result without reading a file.
 * MakeKey, which forms the canonical path used as the key, is also tested alone for its spelling
 * rules and its length limit.
 */
#include "service/chip_info_mgr_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace malvirex {

namespace {

// Records every Load; its result is chosen by the test.
class RecordingMgr : public C_ChipInfoMgr {
 public:
  // Both pointers are borrowed: Load and the destructor write through them, so their targets must
  // be declared before the registry that will own this manager.
  RecordingMgr(std::vector<std::string>* loads, int32_t result, bool* destroyed)
      : loads_(loads), result_(result), destroyed_(destroyed) {}
  ~RecordingMgr() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  int32_t Load(const char* path) override {
    loads_->push_back(path);
    return result_;
  }

 private:
  std::vector<std::string>* loads_;
  int32_t result_;
  bool* destroyed_;
};

C_ChipInfoMgrRegistry::Factory RecordingFactory(std::vector<std::string>* loads, int32_t result,
                                                bool* destroyed = nullptr) {
  // The lambda copies the pointers, not the vector, so every manager it makes adds to the same
  // list.
  return [=] { return std::make_unique<RecordingMgr>(loads, result, destroyed); };
}

TEST(ChipInfoMgrRegistryTest, SpellingsOfOnePathShareOneManagerLoadedOnce) {
  std::vector<std::string> loads;
  C_ChipInfoMgrRegistry registry(RecordingFactory(&loads, 1));

  // The first spelling needs its slashes turned and its letters raised, the second also loses ".",
  // and in the third ".." cancels SUB.
  C_ChipInfoMgr* first = registry.GetChipInfoMgr("d:/db/chip.ini");
  C_ChipInfoMgr* second = registry.GetChipInfoMgr("D:\\DB\\.\\CHIP.INI");
  C_ChipInfoMgr* third = registry.GetChipInfoMgr("D:\\DB\\SUB\\..\\chip.ini");

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, third);
  // Load receives the canonical path, not the text of the first caller.
  EXPECT_EQ(loads, std::vector<std::string>{"D:\\DB\\CHIP.INI"});
  EXPECT_EQ(registry.GetCount(), 1u);
  // The registry owns the manager; the caller's side holds no reference.
  EXPECT_EQ(first->GetRefCount(), 0u);
}

TEST(ChipInfoMgrRegistryTest, FailedLoadStaysRegisteredAndIsNotRetriedByLookup) {
  std::vector<std::string> loads;
  C_ChipInfoMgrRegistry registry(RecordingFactory(&loads, 0));

  // A pointer that is not null does not mean the load succeeded; the manager whose Load returned 0
  // is handed out again as it is.
  C_ChipInfoMgr* first = registry.GetChipInfoMgr("x:/missing.ini");
  C_ChipInfoMgr* second = registry.GetChipInfoMgr("X:\\MISSING.INI");

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(loads.size(), 1u);
}

TEST(ChipInfoMgrRegistryTest, RealManagerForUnloadablePathIsUnloaded) {
  C_ChipInfoMgrRegistry registry;
  C_ChipInfoMgr* manager = registry.GetChipInfoMgr("/no/such/folder/chip.ini");
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(manager->IsLoaded());
  EXPECT_EQ(registry.GetChipInfoMgr("/NO/SUCH/FOLDER/CHIP.INI"), manager);
}

TEST(ChipInfoMgrRegistryTest, DifferentFilesGetDifferentManagers) {
  std::vector<std::string> loads;
  C_ChipInfoMgrRegistry registry(RecordingFactory(&loads, 1));
  C_ChipInfoMgr* a = registry.GetChipInfoMgr("a.ini");
  C_ChipInfoMgr* b = registry.GetChipInfoMgr("b.ini");
  EXPECT_NE(a, b);
  EXPECT_EQ(loads, (std::vector<std::string>{"A.INI", "B.INI"}));
}

TEST(ChipInfoMgrRegistryTest, PathTooLongForThePathBufferGivesNullAndRegistersNothing) {
  std::vector<std::string> loads;
  C_ChipInfoMgrRegistry registry(RecordingFactory(&loads, 1));
  // With 307 characters the path has no key, so it is refused before a manager is registered or
  // loaded.
  const std::string long_path = "c:\\" + std::string(300, 'a') + ".ini";

  EXPECT_EQ(registry.GetChipInfoMgr(long_path.c_str()), nullptr);
  EXPECT_EQ(registry.GetCount(), 0u);
  EXPECT_TRUE(loads.empty());
}

TEST(ChipInfoMgrRegistryTest, DestroysItsManagersWhateverTheirCount) {
  std::vector<std::string> loads;
  bool destroyed = false;
  {
    C_ChipInfoMgrRegistry registry(RecordingFactory(&loads, 1, &destroyed));
    // The extra reference is still held when the registry goes out of scope, yet the manager is
    // destroyed, so a pointer from the registry must not be used after it.
    registry.GetChipInfoMgr("c:\\db.ini")->AddRef();
  }
  EXPECT_TRUE(destroyed);
}

TEST(ChipInfoMgrRegistryTest, MakeKey) {
  struct Case {
    const char* path;
    const char* key;
  };
  // Each ".." removes one folder: in c:\a\b\..\..\x.ini first b goes, then a. A trailing separator
  // is kept, and a null path counts as an empty one.
  const Case cases[] = {
      {"d:/db/chip.ini", "D:\\DB\\CHIP.INI"},
      {"D:\\DB\\.\\CHIP.INI", "D:\\DB\\CHIP.INI"},
      {"c:\\a\\b\\..\\..\\x.ini", "C:\\X.INI"},
      // ".." never climbs above the root.
      {"c:\\..\\x.ini", "C:\\X.INI"},
      {"\\..\\x.ini", "\\X.INI"},
      {"/home/ann/./db/../chip.ini", "\\HOME\\ANN\\CHIP.INI"},
      {"rel/./x.ini", "REL\\X.INI"},
      {"c:\\db\\", "C:\\DB\\"},
      // Bytes of multibyte characters are left alone.
      {"d:/\xe4\xb8\xad/chip.ini", "D:\\\xe4\xb8\xad\\CHIP.INI"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
    // The old content shows that the key is replaced even when the result is empty.
    std::string key = "stale";
    EXPECT_TRUE(C_ChipInfoMgrRegistry::MakeKey(c.path, &key));
    EXPECT_EQ(key, c.key);
  }
}

TEST(ChipInfoMgrRegistryTest, MakeKeyLimit) {
  std::string key;
  // 259 characters and the terminator fill the buffer exactly.
  const std::string fits = "c:\\" + std::string(256, 'a');
  EXPECT_TRUE(C_ChipInfoMgrRegistry::MakeKey(fits.c_str(), &key));
  EXPECT_EQ(key.size(), 259u);

  // One character more makes 260; the call fails and also wipes the key left by the call before.
  const std::string too_long = fits + "a";
  EXPECT_FALSE(C_ChipInfoMgrRegistry::MakeKey(too_long.c_str(), &key));
  EXPECT_TRUE(key.empty());

  // What counts is the canonical form, not the text given.
  const std::string collapses = "c:\\" + std::string(300, 'a') + "\\..\\x.ini";
  // The folder of 300 letters is cancelled by "..", leaving 8 characters, well inside the limit.
  EXPECT_TRUE(C_ChipInfoMgrRegistry::MakeKey(collapses.c_str(), &key));
  EXPECT_EQ(key, "C:\\X.INI");
}

}  // namespace

}  // namespace malvirex
