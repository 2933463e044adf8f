/*
 * Checks where C_ChipPropLoader gets a property file: from service 12 of a dynamic library, or
 * from a local store when the library, its export or the service is missing. The loader works
 * through the operating system layer, which LoaderOs replaces to decide what is found and to
 * record loads, export lookups and frees. FakeEntry plays the exported function and records its
 * arguments. The last test goes through the real exported function and the process-wide holder
 * instead.
 */
#include "service/chip_prop_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/property_file_source.h"
#include "malvirex/exports.h"
#include "malvirex/item_property.h"
#include "os/os.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;
using malvirex::testing::TempFolder;

// What the fake library's GetServiceInstance answers.
struct FakeEntry {
  // The value in the output location is recorded before it is overwritten, so a test can see that
  // the loader passes it in as null. Null strings are recorded as empty ones.
  static int32_t MALVIREX_CALL Call(int32_t id, const char* a1, const char* a2, void** out) {
    calls.push_back({id, a1 != nullptr ? a1 : "", a2 != nullptr ? a2 : "", *out});
    *out = answer;
    return result;
  }
  struct Seen {
    int32_t id;
    std::string a1;
    std::string a2;
    void* out_before;
  };
  // The loader calls through a bare function address that carries no object, so the state is
  // static and SetUp has to reset it for each test.
  static inline std::vector<Seen> calls;
  static inline void* answer = nullptr;
  static inline int32_t result = 1;
};

// Stands in for the library's own folder and for the library found there.
class LoaderOs : public RecordingOs {
 public:
  // Only the folder matters: the loader raises it to upper case and asks for its library there,
  // under /OPT/IDE/BIN/.
  std::string OwnModulePath() override { return "/opt/ide/bin/libMalvirex.so"; }
  void* LoadDynamicLibrary(const char* path) override {
    load_paths.emplace_back(path);
    return library_present ? &fake_module : nullptr;
  }
  void* FindExport(void* library, const char* name) override {
    if (library != &fake_module) return nullptr;
    export_names.emplace_back(name);
    return entry;
  }
  void FreeDynamicLibrary(void* library) override {
    if (library == &fake_module) ++frees;
  }

  bool library_present = false;
  // Null means that the library does not have the export.
  void* entry = nullptr;
  // Its address serves as the library handle; the value is never read.
  char fake_module = 0;
  std::vector<std::string> load_paths;
  std::vector<std::string> export_names;
  int frees = 0;
};

class ChipPropLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeEntry::calls.clear();
    FakeEntry::answer = nullptr;
    FakeEntry::result = 1;
    folder_.WriteFile("ChipProperty.cfg", "[ChipA]\nColor=red\n");
    path_ = folder_ / "ChipProperty.cfg";
  }

  TempFolder folder_;
  std::string path_;
  LoaderOs os_;
  // Declared after os_, so it is destroyed first and the override ends while os_ still exists.
  malvirex::ScopedOsOverride override_{os_};
};

TEST_F(ChipPropLoaderTest, WithoutTheLibraryEveryCallRetriesAndTheLocalStoreAnswers) {
  {
    C_ChipPropLoader loader;
    I_CUIniFile* first = loader.GetPropertyFile(path_.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFileName(), path_);
    EXPECT_EQ(loader.GetPropertyFile(path_.c_str()), first);
    EXPECT_EQ(loader.GetPropertyFile((folder_ / "Missing.cfg").c_str()), nullptr);
    EXPECT_EQ(loader.module(), nullptr);
    // Three requests make three attempts, because a failed load is not remembered. The file itself
    // is kept by the local store, as the equal pointers above show.
    EXPECT_EQ(os_.load_paths,
              std::vector<std::string>(3, std::string("/OPT/IDE/BIN/") + kChipPropLibraryName));
  }
  EXPECT_TRUE(os_.boxes.empty());
  EXPECT_EQ(os_.frees, 0);
}

TEST_F(ChipPropLoaderTest, ALibraryWithoutTheExportIsLoadedOnceAndKept) {
  os_.library_present = true;
  {
    C_ChipPropLoader loader;
    I_CUIniFile* first = loader.GetPropertyFile(path_.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(loader.GetPropertyFile(path_.c_str()), first);
    EXPECT_EQ(loader.module(), &os_.fake_module);
    EXPECT_EQ(loader.entry(), nullptr);
    EXPECT_EQ(os_.load_paths.size(), 1u);
    // The missing export is remembered along with the module: the second request neither loads nor
    // looks it up again.
    EXPECT_EQ(os_.export_names, std::vector<std::string>{"GetServiceInstance"});
    EXPECT_EQ(os_.frees, 0);
  }
  EXPECT_TRUE(os_.boxes.empty());
  // The loader frees the module it kept when it is destroyed, and not before.
  EXPECT_EQ(os_.frees, 1);
}

TEST_F(ChipPropLoaderTest, ServiceTwelveAnswersWheneverItKnowsTheService) {
  os_.library_present = true;
  os_.entry = reinterpret_cast<void*>(&FakeEntry::Call);
  C_CUIniFile elsewhere;
  // The result decides, not the pointer: 1 with a null answer is final, while 0 sends the request
  // to the local store. The file is cast to I_CUIniFile before it becomes a void pointer, because
  // that is the type it is read back as.
  const struct {
    const char* name;
    int32_t result;
    void* answer;
    bool from_local_store;
  } cases[] = {
      {"a file", 1, static_cast<I_CUIniFile*>(&elsewhere), false},
      {"null, the local store not asked", 1, nullptr, false},
      {"unknown service, the local store asked", 0, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEntry::calls.clear();
    FakeEntry::result = c.result;
    FakeEntry::answer = c.answer;
    // A new loader in each round looks up the export afresh and frees the module at the end of the
    // round, hence the three frees counted after the loop.
    C_ChipPropLoader loader;
    I_CUIniFile* file = loader.GetPropertyFile(path_.c_str());
    if (c.from_local_store) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->GetFileName(), path_);
    } else {
      EXPECT_EQ(file, static_cast<I_CUIniFile*>(c.answer));
    }
    ASSERT_EQ(FakeEntry::calls.size(), 1u);
    EXPECT_EQ(FakeEntry::calls[0].id, 12);
    EXPECT_EQ(FakeEntry::calls[0].a1, path_);
    EXPECT_EQ(FakeEntry::calls[0].a2, "");
    EXPECT_EQ(FakeEntry::calls[0].out_before, nullptr);
  }
  EXPECT_EQ(os_.frees, 3);
  EXPECT_TRUE(os_.boxes.empty());
}

TEST_F(ChipPropLoaderTest, OwnExportReachesTheProcessWideStore) {
  os_.library_present = true;
  // The export found is the one of this very program, so service 12 leads to the process-wide
  // store and returns the same object as a direct call to it.
  os_.entry = reinterpret_cast<void*>(&GetServiceInstance);
  {
    C_ChipPropLoader loader;
    I_CUIniFile* file = loader.GetPropertyFile(path_.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file, static_cast<I_CUIniFile*>(
                        malvirex::ProcessChipPropertyStore().LoadIniFile(path_.c_str())));
    EXPECT_EQ(loader.GetPropertyFile((folder_ / "Missing.cfg").c_str()), nullptr);
    EXPECT_EQ(os_.load_paths.size(), 1u);
    EXPECT_EQ(loader.module(), &os_.fake_module);
    // Loading ourselves gives the reference back at once, never at exit.
    EXPECT_EQ(os_.frees, 1);
  }
  // The destructor adds no second free, although module() still returned the handle.
  EXPECT_EQ(os_.frees, 1);
}

// Service 9 end to end: the include list of the item property file is read
// through the process-wide loader holder installed at load.
TEST(ChipPropLoaderHolderTest, IsTheInstalledSourceOfIncludeLists) {
  EXPECT_EQ(malvirex::GetPropertyFileSource(), &malvirex::ProcessChipPropLoaderHolder());
  TempFolder folder;
  folder.WriteFile("Base.cfg", "[ChipA]\nColor=included\n");
  folder.WriteFile("ChipProperty.cfg",
                   "[ItemPropInclude]\nFileList={Base.cfg}\n[ChipA]\nColor=own\nSize=3\n");
  const std::string path = folder / "ChipProperty.cfg";
  void* out = nullptr;
  ASSERT_EQ(GetServiceInstance(9, path.c_str(), "ChipA", &out), 1);
  ASSERT_NE(out, nullptr);
  I_ItemProperty* item = static_cast<I_ItemProperty*>(out);
  // Color stands in both files and the included value wins; Size stands only in the item property
  // file and is kept.
  EXPECT_STREQ(item->GetValue("Color"), "included");
  EXPECT_STREQ(item->GetValue("Size"), "3");
  EXPECT_NE(malvirex::ProcessChipPropLoaderHolder().client(), nullptr);
}

}  // namespace

}  // namespace malvirex
