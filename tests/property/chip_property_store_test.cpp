/*
 * Checks how C_ChipPropertyStore loads property files and hands out items, and what it remembers.
 * LoadIniFile returns a shared file object, reports failure through an optional text and forgets
 * failed paths. GetItemProperty builds on the same files, returns an object even on failure, shows
 * the failure in a message box and remembers that object, so the box comes once. The tests work on
 * files in a temporary folder, and the last one reads the bundled database with a property file
 * source installed for its includes.
 */
#include "property/chip_property_store.h"

#include <gtest/gtest.h>

#include <string>

#include "config/property_file_source.h"
#include "os/os.h"
#include "os/text.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;
using malvirex::testing::TempFolder;

constexpr uint32_t kErrorBoxStyle = 0x10;

// Records message boxes and refuses to open files whose name holds "Locked",
// which therefore exist but do not load.
class StoreOs : public RecordingOs {
 public:
  void* OpenFile(const char* path, malvirex::FileMode mode) override {
    // Only opening is refused. The file is still found on disk, which leads the store to its "Fail
    // to load" message instead of "Cannot find".
    if (malvirex::FindTextNoCase(path, "Locked") != malvirex::kTextNotFound) return nullptr;
    return RecordingOs::OpenFile(path, mode);
  }
};

// Works on its own copy, so the caller's path stays as it was.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class ChipPropertyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // [Empty] has a header but no keys, which the store treats like a section that is not there.
    folder_.WriteFile("ChipProperty.cfg", "[ChipA]\nColor=red\n[Empty]\n");
    folder_.WriteFile("Locked.cfg", "[ChipA]\nColor=red\n");
  }
  size_t Boxes() const { return os_.boxes.size(); }
  void ExpectLastBox(const std::string& text) const {
    // back() on an empty vector is undefined, so this must stop the helper. It returns from the
    // helper only; the calling test goes on.
    ASSERT_FALSE(os_.boxes.empty());
    EXPECT_EQ(os_.boxes.back().text, text);
    EXPECT_EQ(os_.boxes.back().title, "Error");
    EXPECT_EQ(os_.boxes.back().style, kErrorBoxStyle);
    EXPECT_EQ(os_.boxes.back().owner, nullptr);
  }

  TempFolder folder_;
  StoreOs os_;
  malvirex::ScopedOsOverride override_{os_};
  // Last member, so it is destroyed first, while the Os and the folder are still there.
  C_ChipPropertyStore store_;
};

TEST_F(ChipPropertyStoreTest, SpellingsOfOnePathShareTheFileAndTheItem) {
  // The spellings differ in case, in slashes and in dot segments. The folder "sub" is never
  // created, so ".." has to be resolved without relying on it.
  const std::string spellings[] = {
      folder_ / "ChipProperty.cfg",
      folder_ / "chipproperty.CFG",
      Backslashed(folder_ / "sub/.././ChipProperty.cfg"),
      malvirex::AsciiUpper(folder_ / "CHIPPROPERTY.CFG"),
  };
  C_CUIniFile* file = store_.LoadIniFile(spellings[0].c_str());
  ASSERT_NE(file, nullptr);
  C_ItemProperty* item = store_.GetItemProperty(spellings[0].c_str(), "ChipA");
  // The item uses the file object that LoadIniFile returned, so both calls share one cache.
  EXPECT_EQ(item->GetIniFile(), file);
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(store_.LoadIniFile(spelling.c_str()), file);
    EXPECT_EQ(store_.GetItemProperty(spelling.c_str(), "ChipA"), item);
  }
  EXPECT_STREQ(item->GetValue("Color"), "red");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(ChipPropertyStoreTest, ItemNamesAreMatchedExactly) {
  const std::string path = folder_ / "ChipProperty.cfg";
  // The item cache compares names exactly, so there are two objects. Both find "red" because the
  // file looks up section names without regard to case.
  C_ItemProperty* upper = store_.GetItemProperty(path.c_str(), "CHIPA");
  C_ItemProperty* exact = store_.GetItemProperty(path.c_str(), "ChipA");
  EXPECT_NE(upper, exact);
  EXPECT_STREQ(upper->GetName(), "CHIPA");
  EXPECT_STREQ(upper->GetValue("Color"), "red");
  EXPECT_STREQ(exact->GetValue("Color"), "red");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(ChipPropertyStoreTest, FailuresAreShownOncePerPathAndItem) {
  const std::string missing = folder_ / "Missing.cfg";
  const std::string locked = folder_ / "Locked.cfg";
  const std::string present = folder_ / "ChipProperty.cfg";
  // The form in which paths appear in the file messages of GetItemProperty: backslashes and upper
  // case. The message about a missing item quotes the path as it was passed.
  const std::string canonical_missing = malvirex::AsciiUpper(Backslashed(missing));
  const std::string canonical_locked = malvirex::AsciiUpper(Backslashed(locked));
  // The first two rows share a path but differ in item, and each shows its own box.
  const struct {
    std::string path;
    const char* item;
    std::string message;
    int32_t exists;
    bool has_file;
  } cases[] = {
      {missing, "ChipA", "Cannot find ini file " + canonical_missing, 0, false},
      {missing, "ChipB", "Cannot find ini file " + canonical_missing, 0, false},
      {locked, "ChipA", "Fail to load ini from " + canonical_locked, 0, false},
      {present, "Nowhere", "Fail to load chip item [Nowhere] from file " + present, 0, true},
      {present, "Empty", "Fail to load chip item [Empty] from file " + present, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const size_t before = Boxes();
    C_ItemProperty* item = store_.GetItemProperty(c.path.c_str(), c.item);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(Boxes(), before + 1);
    ExpectLastBox(c.message);
    EXPECT_EQ(item->Exists(), c.exists);
    EXPECT_EQ(item->GetValue("Color"), nullptr);
    EXPECT_EQ(item->GetIniFile() != nullptr, c.has_file);
    // An item whose file did not load has an empty name; one that is only missing from a loaded
    // file keeps the requested name.
    EXPECT_STREQ(item->GetName(), c.has_file ? c.item : "");
    // The failed item is cached: asking again gives the same object and adds no box.
    EXPECT_EQ(store_.GetItemProperty(c.path.c_str(), c.item), item);
    EXPECT_EQ(Boxes(), before + 1);
  }
}

TEST_F(ChipPropertyStoreTest, LoadIniFileCachesNothingForAFailedPath) {
  const std::string path = folder_ / "Later.cfg";
  // Starts with a known text so that the checks can tell a written message from one left alone.
  C_CUString error_text("untouched");
  EXPECT_EQ(store_.LoadIniFile(path.c_str(), error_text), nullptr);
  EXPECT_EQ(error_text, "Cannot find ini file " + path);
  // Cleared to show that the second call fails afresh and writes the message again.
  error_text = "";
  EXPECT_EQ(store_.LoadIniFile(path.c_str(), error_text), nullptr);
  EXPECT_EQ(error_text, "Cannot find ini file " + path);

  const std::string locked = folder_ / "Locked.cfg";
  EXPECT_EQ(store_.LoadIniFile(locked.c_str(), error_text), nullptr);
  EXPECT_EQ(error_text, "Fail to load ini from " + locked);

  // Now that the file exists, the same store loads it, which it could not do had it kept the
  // failure.
  folder_.WriteFile("Later.cfg", "[S]\nK=v\n");
  error_text = "untouched";
  C_CUIniFile* file = store_.LoadIniFile(path.c_str(), error_text);
  ASSERT_NE(file, nullptr);
  // Success leaves the error text alone, so callers must test the returned pointer and not the
  // text.
  EXPECT_EQ(error_text, "untouched");
  EXPECT_STREQ(file->GetFileName(), path.c_str());
  EXPECT_STREQ(file->GetString("S", "K", 0, 0), "v");
  EXPECT_EQ(Boxes(), 0u);
}

TEST(ChipPropertyStoreMessageTest, PosixMessageBoxGoesToStandardErrorOnce) {
  TempFolder folder;
  const std::string missing = folder / "gone.cfg";
  C_ChipPropertyStore store;
  ::testing::internal::CaptureStderr();
  // No override is installed, so the box goes to the native backend. The second call finds the
  // cached item and writes nothing.
  store.GetItemProperty(missing.c_str(), "ChipA");
  store.GetItemProperty(missing.c_str(), "ChipA");
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written,
            "[Error] Cannot find ini file " + malvirex::AsciiUpper(Backslashed(missing)) + "\n");
}

// The bundled database: an item inheriting through the included common file.
TEST(ChipPropertyStoreSampleTest, ReadsTheBundledDatabase) {
  // This source keeps a store of its own, apart from the one under test below, and serves the
  // files that the database includes.
  class StoreSource : public malvirex::PropertyFileSource {
   public:
    I_CUIniFile* GetPropertyFile(const char* path) override { return store.LoadIniFile(path); }
    C_ChipPropertyStore store;
  } source;
  // Must be installed before the item is read. Being declared after source, it is also removed
  // before source is destroyed.
  malvirex::ScopedPropertyFileSource installed(&source);
  RecordingOs os;
  malvirex::ScopedOsOverride override(os);
  C_ChipPropertyStore store;
  // The path is joined as adjacent literals, so the macro has to expand to a string literal.
  C_ItemProperty* item = store.GetItemProperty(MALVIREX_SAMPLE_DB "/ChipProperty.cfg", "VX1020");
  EXPECT_EQ(item->Exists(), 1);
  EXPECT_EQ(item->IsA("ChipBase"), 1);
  // The nearest ancestor that has a key wins.
  EXPECT_STREQ(item->GetValue("Description"), "Low-cost speech controller");
  EXPECT_STREQ(item->GetValue("ICEAdapter"), "VX-ICE2");
  EXPECT_EQ(item->GetBool("HasWatchdog"), 1);
  EXPECT_EQ(item->GetBool("HasLVD"), 1);  // its own TRUE over the base's FALSE
  EXPECT_EQ(item->GetNumber("PinCount"), 16u);
  int32_t count = 0;
  I_ItemProperty* const* compatible = item->GetItemList("PinCompatible", &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(compatible[1]->GetName(), "VX1040");
  EXPECT_STREQ(item->GetItem("Writer")->GetName(), "Writer_Basic");
  EXPECT_TRUE(os.boxes.empty());
}

}  // namespace

}  // namespace malvirex
