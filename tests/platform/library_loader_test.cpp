/*
 * Runs the library loading functions and C_FileAttributesLib against substitute Os objects, so
 * that message boxes, loads and frees can be inspected afterwards. The first tests load a real
 * system library and look at what is returned and what is shown. The later ones answer for the
 * companion library through CompanionOs, which hands out a fake module. ScopedOsOverride has to be
 * in place before a C_FileAttributesLib is created, because the library is looked for through the
 * installed Os.
 */
#include "platform/library_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "malvirex/abi.h"
#include "os/os.h"
#include "platform/file_path.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;
using malvirex::testing::TempFolder;

class LibraryLoaderTest : public ::testing::Test {
 protected:
  RecordingOs os_;
  // Declared after os_, so it is built after the object it refers to and is gone before that
  // object is destroyed.
  malvirex::ScopedOsOverride override_{os_};
};

TEST_F(LibraryLoaderTest, MissingLibrary) {
  // The last argument decides whether a failure is shown. With false the title is of no use and
  // only the null result tells the caller.
  EXPECT_EQ(LoadLibraryWithMessage("/no/such/libx.so", "Title", nullptr, false), nullptr);
  EXPECT_TRUE(os_.boxes.empty());

  // Only the address is used, in place of a window handle.
  int owner = 0;
  // A null title selects the default one checked below.
  EXPECT_EQ(LoadLibraryWithMessage("/no/such/libx.so", nullptr, &owner, true), nullptr);
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0].title, "Load Dll Library");
  EXPECT_EQ(os_.boxes[0].owner, &owner);
  EXPECT_EQ(os_.boxes[0].style, malvirex::kMessageBoxOk);
  // The code and text are read from os_ after the call, so nothing in between may change the last
  // error.
  const std::string expected = "Load '/no/such/libx.so' failed !\r\nError Code " +
                               std::to_string(os_.LastErrorCode()) + ": " + os_.LastErrorText();
  // Cut to 511 characters as the message is, so that a long system error text still compares
  // equal.
  EXPECT_EQ(os_.boxes[0].text, expected.substr(0, 511));

  EXPECT_EQ(LoadLibraryWithMessage("/no/such/liby.so", "ChipProp Loader", nullptr, true), nullptr);
  ASSERT_EQ(os_.boxes.size(), 2u);
  EXPECT_EQ(os_.boxes[1].title, "ChipProp Loader");
}

TEST_F(LibraryLoaderTest, ExportsOfALoadedLibrary) {
#if defined(_WIN32)
  void* library = LoadLibraryWithMessage("msvcrt.dll", nullptr, nullptr, true);
#else
  void* library = LoadLibraryWithMessage("libm.so.6", nullptr, nullptr, true);
#endif
  ASSERT_NE(library, nullptr);
  // A successful lookup shows nothing, even with messages turned on.
  EXPECT_NE(GetProcAddressWithMessage(library, "cos", nullptr, nullptr, true), nullptr);
  EXPECT_EQ(GetProcAddressWithMessage(library, "no_such_export", nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(os_.boxes.empty());

  EXPECT_EQ(GetProcAddressWithMessage(library, "no_such_export", nullptr, nullptr, true), nullptr);
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0].title, "Get Procedure Address");
  const std::string prefix =
      "Get 'no_such_export()' address from '" + os_.ModulePath(library) + "' failed !\r\n";
  // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
  // message holds the system's error text, which differs between platforms.
  EXPECT_EQ(os_.boxes[0].text.rfind(prefix, 0), 0u) << os_.boxes[0].text;
  // Freed last, since the lookups and ModulePath above need the module loaded.
  os_.FreeDynamicLibrary(library);
}

TEST_F(LibraryLoaderTest, NullModuleGivesNullSilently) {
  // Unlike a missing export, a null module shows nothing even when the last argument is true.
  EXPECT_EQ(GetProcAddressWithMessage(nullptr, "GetFileLen", nullptr, nullptr, true), nullptr);
  EXPECT_EQ(GetProcAddressWithMessage(nullptr, "GetFileLen", "T", nullptr, false), nullptr);
  EXPECT_TRUE(os_.boxes.empty());
}

// A companion library that the test provides in place of the real one: any
// load of its file name succeeds, and only GetFileLen is exported.
int32_t MALVIREX_CALL FakeGetFileLen(const char* path) {
  // Returns the length of the path itself, so "abcd" gives 4 and proves that the argument reached
  // the export unchanged.
  return static_cast<int32_t>(std::string(path).size());
}

// The address of fake_module serves as the module handle. Each method that takes a handle compares
// it with that address and leaves other handles to RecordingOs, which needs real ones.
class CompanionOs : public RecordingOs {
 public:
  void* LoadDynamicLibrary(const char* path) override {
    // Recorded before the name is examined, so attempts that fail are counted too.
    loads.push_back(path);
    const std::string name = path;
    const std::string suffix = kFileAttributesLibraryName;
    // The length test must come first: for a shorter name the subtraction would wrap around and
    // compare would throw.
    if (present && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return &fake_module;
    }
    return RecordingOs::LoadDynamicLibrary(path);
  }
  void* FindExport(void* library, const char* name) override {
    if (library != &fake_module) return RecordingOs::FindExport(library, name);
    if (std::string(name) == "GetFileLen") return reinterpret_cast<void*>(&FakeGetFileLen);
    return nullptr;
  }
  // A fixed code and text let a test compare the whole message.
  uint32_t LastErrorCode() override { return 127; }
  std::string LastErrorText() override { return "The specified procedure could not be found."; }
  std::string ModulePath(void* library) override {
    return library == &fake_module ? "C:\\TOOL\\FileAttributes.dll"
                                   : RecordingOs::ModulePath(library);
  }
  void FreeDynamicLibrary(void* library) override {
    freed.push_back(library);
    // The fake module was never loaded by the system, so it must not reach the real free call.
    if (library != &fake_module) RecordingOs::FreeDynamicLibrary(library);
  }
  bool QueryVersion(malvirex::OsVersion* out) override {
    *out = version;
    return true;
  }

  // When false, a request for the companion goes to RecordingOs like any other library.
  bool present = true;
  int fake_module = 0;
  malvirex::OsVersion version{malvirex::kPlatformWindowsNt, 5, 1, 2600, ""};
  std::vector<std::string> loads;
  std::vector<void*> freed;
};

TEST(FileAttributesLibTest, CompanionLibraryBesideTheModule) {
  CompanionOs os;
  malvirex::ScopedOsOverride override(os);
  {
    // The inner block destroys the library while the override is still installed, so that the free
    // can be checked after it.
    C_FileAttributesLib library;
    ASSERT_EQ(library.module(), &os.fake_module);
    ASSERT_EQ(os.loads.size(), 1u);
    // The two parts are joined with nothing in between, so the folder has to end with its own
    // separator.
    EXPECT_EQ(os.loads[0], std::string(GetModuleFolder(true)) + kFileAttributesLibraryName);

    EXPECT_EQ(library.GetFileLen("abcd"), 4);
    EXPECT_TRUE(os.boxes.empty());

    // A missing export is shown and fails the call.
    uint64_t write_time = 0;
    // GetFileTimes is not exported by the fake module. The call returns 0 and shows one box
    // instead of falling back to the file system.
    EXPECT_EQ(library.GetFileTimes("abcd", nullptr, nullptr, &write_time), 0);
    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].title, "File Attributes");
    EXPECT_EQ(os.boxes[0].text,
              "Get 'GetFileTimes()' address from 'C:\\TOOL\\FileAttributes.dll' failed !\r\n"
              "Error Code 127: The specified procedure could not be found.");
  }
  // Exactly one entry: the module is freed once.
  EXPECT_EQ(os.freed, std::vector<void*>{&os.fake_module});
}

TEST(FileAttributesLibTest, LoadedOnlyOnPlatformsThatSupportIt) {
  struct Case {
    uint32_t platform;
    uint32_t major;
    uint32_t minor;
    bool loads;
  };
  // Platform 2 loads at both versions tried, and 0 and 3 do not load. Platform 1 needs 4.10 or
  // later, with the major number compared first: 5.0 passes although its minor number is below 10.
  const Case cases[] = {{2, 3, 51, true}, {2, 10, 0, true},  {1, 4, 0, false}, {1, 4, 10, true},
                        {1, 5, 0, true},  {0, 1, 30, false}, {3, 5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.platform) + ":" + std::to_string(c.major) + "." +
                 std::to_string(c.minor));
    CompanionOs os;
    os.version = {c.platform, c.major, c.minor, 0, ""};
    malvirex::ScopedOsOverride override(os);
    C_FileAttributesLib library;
    EXPECT_EQ(library.module() != nullptr, c.loads);
    // No attempt at all is expected on a refused platform, so the version is checked before
    // loading.
    EXPECT_EQ(os.loads.size(), c.loads ? 1u : 0u);
  }
}

TEST(FileAttributesLibTest, WithoutTheCompanionTheFileSystemAnswersSilently) {
  TempFolder tree;
  tree.WriteFile("Data/file.bin", "12345");
  CompanionOs os;
  os.present = false;
  malvirex::ScopedOsOverride override(os);
  C_FileAttributesLib library;
  EXPECT_EQ(library.module(), nullptr);
  EXPECT_TRUE(os.boxes.empty());

  // The path is matched without regard to case on file systems that distinguish it too; 5 is the
  // size of "12345".
  EXPECT_EQ(library.GetFileLen((tree / "DATA/FILE.BIN").c_str()), 5);
  // A missing file and a null path both give -1, which keeps them apart from an empty file.
  EXPECT_EQ(library.GetFileLen((tree / "missing").c_str()), -1);
  EXPECT_EQ(library.GetFileLen(nullptr), -1);
  uint64_t creation = 0;
  uint64_t access = 0;
  uint64_t write = 0;
  ASSERT_EQ(library.GetFileTimes((tree / "Data/file.bin").c_str(), &creation, &access, &write), 1);
  // In units of 100 ns the limit is 146097 days, exactly 400 Gregorian years, which counted from
  // 1601 ends at the start of 2001.
  EXPECT_GT(write, 126227808000000000ULL);  // after 2001
  EXPECT_GT(creation, 0u);
  EXPECT_GT(access, 0u);
  // Each output may be null; the result still tells whether the file was found.
  EXPECT_EQ(library.GetFileTimes((tree / "Data/file.bin").c_str(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(library.GetFileTimes((tree / "missing").c_str(), &creation, nullptr, nullptr), 0);
}

TEST(FileAttributesLibTest, ProcessHolderWithTheNativeBackend) {
  // No companion library beside the test program: nothing loaded, nothing
  // shown.
  ::testing::internal::CaptureStderr();
  // No override is installed here, so a message box would appear as text on standard error.
  C_FileAttributesLib& library = ProcessFileAttributesLib();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(library.module(), nullptr);
  EXPECT_EQ(&library, &ProcessFileAttributesLib());
}

}  // namespace

}  // namespace malvirex
