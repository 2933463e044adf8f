// What the POSIX backend does with files that are not plain readable files,
// and with whole-file replacements and scratch files, on a real file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;
using malvirex::testing::ReadWholeFile;
using malvirex::testing::RunInChild;
using malvirex::testing::TempFolder;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A pipe without a writer, a device without end, a folder and a sparse file
// past the 2 GiB limit: each refused at once, with an error, in every read
// mode, and none called a file. A hang or a runaway read fails in the child.
TEST(PosixSpecialFilesTest, OnlyRegularFilesUnderTheLimitOpenForReading) {
  TempFolder tree;
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
  tree.MakeFolder("folder");
  tree.WriteFile("sparse", "");
  ASSERT_EQ(truncate((tree / "sparse").c_str(), (off_t{3} << 30)), 0);
  tree.WriteFile("edge", "");
  ASSERT_EQ(truncate((tree / "edge").c_str(), kMaxReadableFile), 0);
  tree.WriteFile("fine", "[S]\n");
  ASSERT_EQ(symlink((tree / "fine").c_str(), (tree / "link").c_str()), 0);

  Os& os = NativeOs();
  const std::string failures = RunInChild([&]() -> std::string {
    std::string out;
    for (const char* name : {"pipe", "/dev/zero", "/dev/urandom", "folder", "sparse", "edge"}) {
      const std::string path = name[0] == '/' ? std::string(name) : tree / name;
      for (FileMode mode : {FileMode::kReadText, FileMode::kReadBinary, FileMode::kUpdateBinary}) {
        void* file = os.OpenFile(path.c_str(), mode);
        if (file != nullptr) {
          out += path + " opened; ";
          os.CloseFile(file);
        } else if (os.LastErrorCode() == 0 || os.LastErrorText().empty()) {
          out += path + " without error; ";
        }
      }
      // A file too large to read is a file all the same.
      const bool regular = std::string(name) == "sparse" || std::string(name) == "edge";
      if (os.FileExists(path.c_str()) != regular) out += path + " wrongly a file or not; ";
      FileInfo info;
      if (os.QueryFileInfo(path.c_str(), &info) != regular) out += path + " queried wrongly; ";
    }
    for (const char* name : {"fine", "link"}) {
      void* file = os.OpenFile((tree / name).c_str(), FileMode::kReadText);
      char line[16];
      if (file == nullptr || !os.ReadLine(file, line, sizeof line) || std::string(line) != "[S]\n") {
        out += std::string(name) + " not read; ";
      }
      if (file != nullptr) os.CloseFile(file);
      if (!os.FileExists((tree / name).c_str())) out += std::string(name) + " not a file; ";
    }
    return out;
  });
  EXPECT_EQ(failures, "");
}

class PosixReplacementTest : public ::testing::Test {
 protected:
  bool Replace(const std::string& target, const std::string& content, bool commit = true) {
    void* file = os_.CreateReplacement(target.c_str());
    if (file == nullptr) return false;
    const uint32_t size = static_cast<uint32_t>(content.size());
    if (os_.WriteBlock(file, content.data(), size) != size) {
      os_.AbandonReplacement(file);
      return false;
    }
    if (!commit) {
      os_.AbandonReplacement(file);
      return true;
    }
    return os_.CommitReplacement(file);
  }

  Os& os_ = NativeOs();
  TempFolder tree_;
};

TEST_F(PosixReplacementTest, ReplacesInOneStepKeepingModeAndOwner) {
  const std::string target = tree_ / "db.enc";
  tree_.WriteFile("db.enc", "old");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  // Only a privileged process can keep another user's ownership.
  const bool privileged = geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(chown(target.c_str(), 4321, 4322), 0);
  }

  // Dropped: the target is as it was and nothing is left.
  ASSERT_TRUE(Replace(target, "never", false));
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(Entries(tree_.path()), std::vector<std::string>{"db.enc"});

  ASSERT_TRUE(Replace(target, "new content"));
  EXPECT_EQ(ReadWholeFile(target), "new content");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  if (privileged) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(Entries(tree_.path()), std::vector<std::string>{"db.enc"});

  // A new target is the current user's only, as before; Windows-style
  // spellings find the folder.
  std::string spelled = tree_.path() + "\\NEW.ENC";
  ASSERT_TRUE(Replace(spelled, "fresh"));
  ASSERT_EQ(stat((tree_ / "NEW.ENC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(tree_ / "NEW.ENC"), "fresh");

  // No folder to put it in.
  EXPECT_EQ(os_.CreateReplacement((tree_ / "missing/x").c_str()), nullptr);
  EXPECT_NE(os_.LastErrorCode(), 0u);
  EXPECT_FALSE(os_.CommitReplacement(nullptr));
}

TEST_F(PosixReplacementTest, FailedCommitLeavesTargetAndNoFile) {
  // A folder of that name cannot be replaced by a file.
  tree_.MakeFolder("target");
  tree_.WriteFile("target/inside", "x");
  EXPECT_FALSE(Replace(tree_ / "target", "content"));
  EXPECT_EQ(Entries(tree_.path()), std::vector<std::string>{"target"});
  EXPECT_EQ(ReadWholeFile(tree_ / "target/inside"), "x");
}

TEST_F(PosixReplacementTest, ScratchFilesReadBackThroughTheirHandle) {
  std::string path = "stale";
  void* file = os_.CreateScratchFile((tree_.path() + "/").c_str(), &path);
  ASSERT_NE(file, nullptr);
  // Unnamed where the file system allows; otherwise owner-only and named.
  if (path.empty()) {
    EXPECT_TRUE(Entries(tree_.path()).empty());
  } else {
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  ASSERT_EQ(os_.WriteBlock(file, "[S]\nk=1\n", 8), 8u);
  ASSERT_TRUE(os_.RewindForReading(file, FileMode::kReadText));
  char line[16];
  ASSERT_TRUE(os_.ReadLine(file, line, sizeof line));
  EXPECT_STREQ(line, "[S]\n");
  EXPECT_TRUE(os_.CloseFile(file));
  if (!path.empty()) os_.RemoveFile(path.c_str());
  EXPECT_TRUE(Entries(tree_.path()).empty());

  EXPECT_EQ(os_.CreateScratchFile((tree_ / "missing").c_str(), &path), nullptr);
  EXPECT_EQ(path, "");
}

}  // namespace

}  // namespace malvirex
