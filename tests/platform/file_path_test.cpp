/*
 * Tests the path record, the module folder and the resolving of relative paths, with separators
 * and letter case as they come from Windows-style input. Splitting needs no file system, while the
 * module tests swap in a layer that reports a chosen module path. The resolving tests work on a
 * real temporary tree through a recording layer, so message boxes are captured instead of shown.
 * Both layers are installed by a scoped override that must end before the layer does.
 */
#include "platform/file_path.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "support/module_os.h"
#include "support/recording_os.h"

namespace malvirex {

namespace {

using malvirex::testing::RecordingOs;
using malvirex::testing::TempFolder;

TEST(FilePathTest, SetPathSplitsIntoParts) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  };
  // The drive is all text up to the colon, not just one letter, and the folder keeps its closing
  // separator. Joining the four parts therefore gives the original path again: "tool:" + "a\" +
  // "b" + ".c".
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:", "\\a\\", "b", ".txt"},
      {"C:/a/b.txt", "C:", "/a/", "b", ".txt"},
      {"tool:a\\b.c", "tool:", "a\\", "b", ".c"},
      {"tool:\\lib\\x", "tool:", "\\lib\\", "x", ""},
      {"b.txt", "", "", "b", ".txt"},
      {"/home/ann/db/chip.ini", "", "/home/ann/db/", "chip", ".ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    C_FilePath path;
    path.SetPath(c.path);
    EXPECT_EQ(path.path, c.path);
    EXPECT_STREQ(path.drive, c.drive);
    EXPECT_STREQ(path.folder, c.folder);
    EXPECT_STREQ(path.file_name, c.name);
    EXPECT_STREQ(path.extension, c.extension);
    EXPECT_EQ(path.DriveAndFolder(), std::string(c.drive) + c.folder);
  }
}

TEST(FilePathTest, SetPathEmptiesTheRecordForMissingOrOverlongPaths) {
  // The first text has 3 + (kMaxPathLength - 2) characters, one more than kMaxPathLength; the
  // second has a single name one character over the component limit.
  const std::string too_long = "C:\\" + std::string(malvirex::kMaxPathLength - 2, 'x');
  const std::string long_name = "C:\\" + std::string(malvirex::kMaxPathComponent + 1, 'x');
  for (const char* text :
       {static_cast<const char*>(nullptr), "", too_long.c_str(), long_name.c_str()}) {
    SCOPED_TRACE(text != nullptr ? text : "(null)");
    // Filled beforehand, so parts left over from the old path would show up.
    C_FilePath path("D:\\old\\file.txt");
    path.SetPath(text);
    EXPECT_EQ(path.path, "");
    EXPECT_STREQ(path.drive, "");
    EXPECT_STREQ(path.folder, "");
    EXPECT_STREQ(path.file_name, "");
    EXPECT_STREQ(path.extension, "");
  }
}

using ModuleAt = malvirex::testing::ModuleInFolderOs;

TEST(FilePathTest, GetModuleFolder) {
  struct Case {
    const char* module;
    const char* without_backslash;
    const char* with_backslash;
  };
  // The folder comes back in upper case, but only ASCII letters change, so byte 0xE9 stays. A
  // drive root keeps its backslash even when none is asked for, because "C:" alone would mean the
  // current folder on that drive; "C:Malvirex.dll" is treated as lying in the root too.
  const Case cases[] = {
      {"C:\\Program Files\\Tool\\Malvirex.dll", "C:\\PROGRAM FILES\\TOOL",
       "C:\\PROGRAM FILES\\TOOL\\"},
      {"C:\\Malvirex.dll", "C:\\", "C:\\"},
      {"C:Malvirex.dll", "C:\\", "C:\\"},
      {"/home/ann/lib/libMalvirex.so", "/HOME/ANN/LIB", "/HOME/ANN/LIB/"},
      {"C:\\caf\xe9\\m.dll", "C:\\CAF\xe9", "C:\\CAF\xe9\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ModuleAt os(c.module);
    malvirex::ScopedOsOverride override(os);
    EXPECT_EQ(GetModuleFolder(false), c.without_backslash);
    EXPECT_EQ(GetModuleFolder(true), c.with_backslash);
  }
}

TEST(FilePathTest, GetModuleFolderOfTheRealModuleExists) {
  const C_CUString folder = GetModuleFolder(true);
  EXPECT_TRUE(malvirex::IsPathSeparator(folder.back()));
  // The folder name was turned to upper case, so on a case-sensitive file system this holds only
  // because the lookup ignores case.
  EXPECT_EQ(FolderExists(folder), 1);
}

// Sets up a tree with db/sub/x.ini and a base folder that ends in a separator. The override is
// declared after the recording layer, so it is destroyed first and never refers to a dead object.
class ResolvePathTest : public ::testing::Test {
 protected:
  ResolvePathTest() {
    tree_.WriteFile("db/sub/x.ini", "[A]\n");
    base_ = tree_.path() + "/db/";
  }

  TempFolder tree_;
  std::string base_;
  RecordingOs os_;
  malvirex::ScopedOsOverride override_{os_};
};

TEST_F(ResolvePathTest, RelativePathsBecomeCanonicalAndAreChecked) {
  struct Case {
    const char* path;
    int32_t kind;
    // After the temporary folder; separators stay as written.
    const char* resolved;
    int32_t result;
  };
  // Kinds 3 and 5 require a file, 4 and 6 a folder, and 0 and 7 are not checked. In "..\db\sub"
  // the ".." removes "db" from the base together with the separator before it, so the backslash
  // that follows takes its place and the result is "\db\sub" after the temporary folder.
  const Case cases[] = {
      {"SUB\\X.INI", 3, "/db/SUB\\X.INI", 1},
      {".\\sub\\..\\sub\\x.ini", 5, "/db\\sub\\x.ini", 1},
      {"..\\db\\sub", 4, "\\db\\sub", 1},
      {"", 6, "/db/", 1},
      {"sub", 3, "/db/sub", 0},  // a folder is no file
      {"sub\\x.ini", 4, "/db/sub\\x.ini", 0},
      {"missing.ini", 5, "/db/missing.ini", 0},
      {"missing.ini", 0, "/db/missing.ini", 1},  // other kinds are not checked
      {"missing.ini", 7, "/db/missing.ini", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " kind " + std::to_string(c.kind));
    C_CUString path = c.path;
    EXPECT_EQ(ResolvePath(base_.c_str(), path, c.kind, 0), c.result);
    // The path is rewritten even when the check fails, so the caller can see which full path was
    // looked for.
    EXPECT_EQ(path, tree_.path() + c.resolved);
  }
  EXPECT_TRUE(os_.boxes.empty());  // mode 0 shows nothing
}

TEST_F(ResolvePathTest, AbsolutePathsAreKept) {
  // The ".." stays in place: an absolute path is passed through without being made canonical.
  C_CUString path = "/no/such/../file.ini";
  EXPECT_EQ(ResolvePath(base_.c_str(), path, 0, 1), 1);
  EXPECT_EQ(path, "/no/such/../file.ini");
  // A drive prefix marks the path as absolute on every platform, so it is not joined to the base.
  path = "C:\\DB\\CHIP.INI";
  EXPECT_EQ(ResolvePath(base_.c_str(), path, 5, 0), 0);  // a drive names nothing here
  EXPECT_EQ(path, "C:\\DB\\CHIP.INI");
}

TEST_F(ResolvePathTest, FailedChecksAreReportedInTheCallersMode) {
  // The message text takes the resolved path in place of %s, not the relative one the caller
  // passed in.
  os_.resources[41218] = "File %s is missing";
  os_.resources[40960] = "Path check";
  C_CUString path = "missing.ini";
  EXPECT_EQ(ResolvePath(base_.c_str(), path, 3, 1), 0);
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0].title, "Path check");
  EXPECT_EQ(os_.boxes[0].text, "File " + tree_.path() + "/db/missing.ini is missing");
  EXPECT_EQ(os_.boxes[0].style, 0u);

  // As shipped, the resources are empty: an empty message titled with the
  // host program.
  os_.resources.clear();
  path = "missing";
  EXPECT_EQ(ResolvePath(base_.c_str(), path, 6, 1), 0);
  // The recorder keeps the box from the first call, so the new one is at index 1.
  ASSERT_EQ(os_.boxes.size(), 2u);
  EXPECT_EQ(os_.boxes[1].title, "C:\\Host\\ide.exe");
  EXPECT_EQ(os_.boxes[1].text, "");
}

TEST_F(ResolvePathTest, OverlongResultsAreRefusedWithoutTouchingThePath) {
  // The base has 252 characters and the path 13, so the joined path would have 265. Such a path is
  // refused before the checks: the input stays as it was and no box appears, even in mode 1.
  const std::string base = "/" + std::string(250, 'b') + "/";
  C_CUString path = "some\\file.ini";
  EXPECT_EQ(ResolvePath(base.c_str(), path, 0, 1), 0);
  EXPECT_EQ(path, "some\\file.ini");
  EXPECT_TRUE(os_.boxes.empty());
}

TEST(FilePathTest, ExistenceTests) {
  TempFolder tree;
  tree.WriteFile("Data/file.bin", "x");
  // Names match regardless of case, while a folder never counts as a file or a file as a folder.
  // Null and empty paths count as absent.
  EXPECT_EQ(FileExists((tree / "DATA/FILE.BIN").c_str()), 1);
  EXPECT_EQ(FileExists((tree / "Data").c_str()), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists(nullptr), 0);
  EXPECT_EQ(FolderExists((tree / "data").c_str()), 1);
  EXPECT_EQ(FolderExists((tree / "Data/file.bin").c_str()), 0);
  EXPECT_EQ(FolderExists(nullptr), 0);
}

}  // namespace

}  // namespace malvirex
