/*
 * Runs the path functions on fixed strings and compares the text they give back; the tests create
 * no files and share no state. Splitting, joining, canonicalising and relative paths are checked
 * from tables, and SCOPED_TRACE puts the input of a failing row into its message. Functions that
 * can refuse return a bool and write their result through a pointer, so some checks start from
 * "stale" text to show that a refusal clears it. Both separators and drive, rooted, server and
 * relative forms appear.
 */
#include "os/path_logic.h"

#include <gtest/gtest.h>

namespace malvirex {

namespace {

TEST(PathLogicTest, SplitPath) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  };
  // The extension starts at the last dot after the last separator: "x.tar.gz" gives ".gz", while
  // the dot in "a.b\\c" belongs to the folder. The folder keeps its closing separator.
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:", "\\a\\", "b", ".txt"},
      {"C:/a/b.txt", "C:", "/a/", "b", ".txt"},
      {"b.txt", "", "", "b", ".txt"},
      {"a.b\\c", "", "a.b\\", "c", ""},
      {"\\db\\.ini", "", "\\db\\", "", ".ini"},
      {"x.tar.gz", "", "", "x.tar", ".gz"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.folder, c.folder);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
    // Joining the parts must rebuild the input exactly, so a split may neither drop nor convert a
    // separator.
    EXPECT_EQ(parts.drive + parts.folder + parts.name + parts.extension, c.path);
  }
}

TEST(PathLogicTest, IsRelativePath) {
  EXPECT_TRUE(IsRelativePath(""));
  EXPECT_TRUE(IsRelativePath("a\\b"));
  EXPECT_TRUE(IsRelativePath("..\\b"));
  // Only a single letter before the colon makes a drive, so "tool:x" is relative while "c:a" below
  // is not.
  EXPECT_TRUE(IsRelativePath("tool:x"));
  EXPECT_FALSE(IsRelativePath("\\a"));
  EXPECT_FALSE(IsRelativePath("/a"));
  EXPECT_FALSE(IsRelativePath("C:\\a"));
  EXPECT_FALSE(IsRelativePath("c:a"));
}

TEST(PathLogicTest, Canonicalize) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // A ".." removes the component before it and is dropped at a root. Without a root it stays once
  // nothing is left to remove: in "a\\..\\..\\b" the first cancels "a" and the second survives,
  // giving "..\\b". A relative path that cancels out fully becomes ".", but empty input stays
  // empty.
  const Case cases[] = {
      {"A:\\name_1\\.\\name_2\\..\\name_3", "A:\\name_1\\name_3"},
      {"A:\\name_1\\..\\name_2\\.\\name_3", "A:\\name_2\\name_3"},
      {"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", "A:\\name_1\\name_2"},
      {"C:\\..", "C:\\"},
      {"C:\\a\\..\\..\\..\\b", "C:\\b"},
      {"\\a\\..\\..\\b", "\\b"},
      {"/home/ann/./db/../db/chip.ini", "/home/ann/db/chip.ini"},
      {"C:\\db\\sub\\", "C:\\db\\sub\\"},
      {"C:\\db\\\\sub", "C:\\db\\sub"},
      {"a\\..\\..\\b", "..\\b"},
      {"a\\..", "."},
      {".", "."},
      {"\\\\server\\share\\..\\x", "\\\\server\\x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    ASSERT_TRUE(CanonicalizePath(c.path, &out));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(PathLogicTest, ResultsLongerThanAPlatformPathAreRefused) {
  std::string out = "stale";
  const std::string long_name(kMaxPathLength + 1, 'x');
  EXPECT_FALSE(CanonicalizePath(long_name, &out));
  EXPECT_EQ(out, "");

  // The input may be long as long as the result fits.
  ASSERT_TRUE(CanonicalizePath(long_name + "\\..\\y", &out));
  EXPECT_EQ(out, "y");
  // "C:\\" takes three characters, so this path is exactly at the limit and must be accepted.
  const std::string exact = "C:\\" + std::string(kMaxPathLength - 3, 'x');
  ASSERT_TRUE(CanonicalizePath(exact, &out));
  EXPECT_EQ(out.size(), kMaxPathLength);

  // 3 + 200 + 1 + 100 makes 304 characters once joined, although neither argument is too long
  // alone.
  EXPECT_FALSE(CombinePath("C:\\" + std::string(200, 'a'), std::string(100, 'b'), &out));
  EXPECT_EQ(out, "");
  // The answer "..\\..\\..\\y" would be short; the folder's own 306 characters cause the refusal.
  EXPECT_FALSE(RelativePathTo("C:\\x\\" + std::string(150, 'a') + "\\" + std::string(150, 'b'),
                              "C:\\y", &out));
}

TEST(PathLogicTest, PathIdentity) {
  struct Case {
    const char* path;
    const char* identity;
  };
  // Different spellings of one path must give the same key: upper case, backslashes, dots
  // resolved. A relative path stays relative.
  const Case cases[] = {
      {"C:/Db/Chip.cfg", "C:\\DB\\CHIP.CFG"},
      {"c:\\db\\.\\sub\\..\\chip.cfg", "C:\\DB\\CHIP.CFG"},
      {"c:\\db//chip.cfg", "C:\\DB\\CHIP.CFG"},
      {"/tmp/x/a.cfg", "\\TMP\\X\\A.CFG"},
      {"rel/../b.cfg", "B.CFG"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string identity;
    ASSERT_TRUE(PathIdentity(c.path, &identity));
    EXPECT_EQ(identity, c.identity);
  }
  // Too long to canonicalise: still unified and upper-cased.
  const std::string long_path = "c:/" + std::string(300, 'a') + "/x";
  std::string identity;
  // False here still comes with a usable key, unlike CanonicalizePath, which clears its output
  // when it refuses.
  EXPECT_FALSE(PathIdentity(long_path, &identity));
  EXPECT_EQ(identity, "C:\\" + std::string(300, 'A') + "\\X");
}

TEST(PathLogicTest, Combine) {
  struct Case {
    const char* folder;
    const char* file;
    const char* expected;
  };
  // A file with a drive or server replaces the folder, while a merely rooted "\\b" keeps the
  // folder's drive. Surviving components keep the separator in front of them, hence the mixed
  // "/home\\x".
  const Case cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b\\..\\c.txt", "C:\\a\\c.txt"},
      {"C:\\a\\b", "..\\..\\..\\x", "C:\\x"},
      {"C:\\a", "\\b", "C:\\b"},
      {"C:\\a", "D:\\b", "D:\\b"},
      {"C:\\a", "\\\\srv\\b", "\\\\srv\\b"},
      {"/home/ann", "db/x.ini", "/home/ann/db/x.ini"},
      {"/home/ann/", "..\\x", "/home\\x"},
      {"", "b\\.\\c", "b\\c"},
      {"C:\\a\\.", "", "C:\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.file);
    std::string out;
    ASSERT_TRUE(CombinePath(c.folder, c.file, &out));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(PathLogicTest, RelativePathTo) {
  struct Case {
    const char* folder;
    const char* file;
    const char* expected;  // null: no relative path
  };
  // Components are compared ignoring case, but the result is spelled as in the file argument. From
  // "C:\\db\\a\\b" three steps lead up to the root, giving "..\\..\\..\\x.bin". Different drives,
  // equal paths or relative paths with no common start give no answer.
  const Case cases[] = {
      {"C:\\db", "C:\\db\\sub\\x.bin", "sub\\x.bin"},
      {"C:\\db\\", "c:\\DB\\SUB\\x.bin", "SUB\\x.bin"},
      {"C:\\db\\a", "C:\\db\\b\\x.bin", "..\\b\\x.bin"},
      {"C:\\db\\a\\b", "C:\\x.bin", "..\\..\\..\\x.bin"},
      {"/home/ann/db", "/home/ann/x.bin", "../x.bin"},
      {"C:\\db\\.\\sub\\..", "C:\\db\\x.bin", "x.bin"},
      {"C:\\db", "D:\\db\\x.bin", nullptr},
      {"C:\\db", "\\db\\x.bin", nullptr},
      {"C:\\db", "C:\\db", nullptr},
      {"a\\b", "c\\d", nullptr},
      {"a\\b", "a\\d", "..\\d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " -> " + c.file);
    std::string out = "stale";
    EXPECT_EQ(RelativePathTo(c.folder, c.file, &out), c.expected != nullptr);
    EXPECT_EQ(out, c.expected != nullptr ? c.expected : "");
  }
}

TEST(PathLogicTest, RemoveLastComponent) {
  struct Case {
    const char* path;
    const char* expected;
    bool removed;
  };
  // A closing separator counts as the last thing to remove, so "C:\\a\\" loses only that. A root
  // or bare drive survives, and false means nothing was left to take.
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a", true},
      {"C:\\a\\", "C:\\a", true},
      {"C:\\a", "C:\\", true},
      {"C:\\", "C:\\", false},
      {"C:a", "C:", true},
      {"\\a", "\\", true},
      {"a", "", true},
      {"a/b", "a", true},
      {"/home/ann", "/home", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(RemoveLastComponent(&path), c.removed);
    EXPECT_EQ(path, c.expected);
  }
}

}  // namespace

}  // namespace malvirex
