// What the POSIX backend does with files that are not plain readable files,
// and with whole-file replacements and scratch files, on a real file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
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
      if (file == nullptr || !os.ReadLine(file, line, sizeof line) ||
          std::string(line) != "[S]\n") {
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

// A link stands for its file: the file is replaced where it is, with its own
// mode, and the link (relative or absolute, chained) stays a link.
TEST_F(PosixReplacementTest, LinksStayLinksAndTheirFileIsReplaced) {
  tree_.MakeFolder("real");
  tree_.WriteFile("real/db.enc", "old");
  ASSERT_EQ(chmod((tree_ / "real/db.enc").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real/db.enc", (tree_ / "relative").c_str()), 0);
  ASSERT_EQ(symlink((tree_ / "relative").c_str(), (tree_ / "chained").c_str()), 0);
  ASSERT_EQ(symlink("real/new.enc", (tree_ / "dangling").c_str()), 0);
  for (const char* link : {"relative", "chained"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(Replace(tree_ / link, std::string("via ") + link));
    EXPECT_TRUE(fs::is_symlink(tree_ / link));
    EXPECT_EQ(ReadWholeFile(tree_ / "real/db.enc"), std::string("via ") + link);
    struct stat st;
    ASSERT_EQ(stat((tree_ / "real/db.enc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  ASSERT_TRUE(Replace(tree_ / "dangling", "made"));
  EXPECT_TRUE(fs::is_symlink(tree_ / "dangling"));
  EXPECT_EQ(ReadWholeFile(tree_ / "real/new.enc"), "made");
  EXPECT_EQ(Entries(tree_ / "real"), (std::vector<std::string>{"db.enc", "new.enc"}));

  ASSERT_EQ(symlink("loop", (tree_ / "loop").c_str()), 0);
  EXPECT_FALSE(Replace(tree_ / "loop", "never"));
}

// Where a replacement has to take a name, a run that was killed leaves it
// behind; the next replacement of the same target removes what no run
// holds, and leaves alone a live run's file, a link of that name and the
// replacements of other targets.
TEST_F(PosixReplacementTest, AbandonedNamedReplacementsGoWithTheNextRun) {
  tree_.WriteFile("db.enc", "old");
  tree_.WriteFile(".db.enc.malvirex-Dead01.tmp", "killed");
  tree_.WriteFile(".db.enc.malvirex-Live01.tmp", "in progress");
  tree_.WriteFile(".other.enc.malvirex-Dead02.tmp", "another target");
  tree_.WriteFile("elsewhere", "kept");
  ASSERT_EQ(symlink((tree_ / "elsewhere").c_str(), (tree_ / ".db.enc.malvirex-Link01.tmp").c_str()),
            0);
  const int live = open((tree_ / ".db.enc.malvirex-Live01.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  ASSERT_TRUE(Replace(tree_ / "db.enc", "new"));
  close(live);
  EXPECT_EQ(ReadWholeFile(tree_ / "db.enc"), "new");
  EXPECT_EQ(Entries(tree_.path()),
            (std::vector<std::string>{".db.enc.malvirex-Link01.tmp", ".db.enc.malvirex-Live01.tmp",
                                      ".other.enc.malvirex-Dead02.tmp", "db.enc", "elsewhere"}));
  EXPECT_EQ(ReadWholeFile(tree_ / "elsewhere"), "kept");
}

// The bits are set on the new content itself, whatever its name leads to
// meanwhile; only a replacement has them set.
TEST_F(PosixReplacementTest, ModesAreSetOnTheNewContent) {
  tree_.WriteFile("db.enc", "old");
  ASSERT_EQ(chmod((tree_ / "db.enc").c_str(), 0600), 0);
  void* file = os_.CreateReplacement((tree_ / "db.enc").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(os_.SetReplacementMode(file, 02755));
  ASSERT_TRUE(os_.CommitReplacement(file));
  struct stat st;
  ASSERT_EQ(stat((tree_ / "db.enc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02755u);
  EXPECT_FALSE(os_.SetReplacementMode(file, 0600));
  EXPECT_FALSE(os_.SetReplacementMode(nullptr, 0600));
}

// The lock waits for its holder, outlasts a replacement of the file it
// belongs to (the waiter then locks the new file), nests within one process
// and refuses what is not a regular file.
TEST_F(PosixReplacementTest, LocksWaitForTheirHolderAcrossAReplacement) {
  const std::string target = tree_ / "db.enc";
  tree_.WriteFile("db.enc", "0");
  tree_.MakeFolder("folder");
  EXPECT_EQ(os_.LockFile((tree_ / "missing").c_str()), nullptr);
  EXPECT_EQ(os_.LockFile((tree_ / "folder").c_str()), nullptr);
  // Children increment the number in the file, each under the lock; they
  // start before this process takes it (a child forked later would share
  // its lock) and then wait until it has replaced the file and let go.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < 4; ++n) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20);
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(4);
      Os& os = NativeOs();
      void* held = os.LockFile(target.c_str());
      if (held == nullptr) _exit(2);
      const int value = std::stoi(ReadWholeFile(target));
      void* file = os.CreateReplacement(target.c_str());
      const std::string text = std::to_string(value + 1);
      if (file == nullptr ||
          os.WriteBlock(file, text.data(), static_cast<uint32_t>(text.size())) != text.size() ||
          !os.CommitReplacement(file)) {
        _exit(3);
      }
      os.UnlockFile(held);
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  void* lock = os_.LockFile(target.c_str());
  ASSERT_NE(lock, nullptr);
  void* nested = os_.LockFile(target.c_str());
  ASSERT_NE(nested, nullptr);
  os_.UnlockFile(nested);
  ASSERT_EQ(write(go[1], "gogo", 4), 4);
  close(go[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadWholeFile(target), "0");
  ASSERT_TRUE(Replace(target, "10"));
  os_.UnlockFile(lock);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(ReadWholeFile(target), "14");
}

TEST_F(PosixReplacementTest, ScratchFilesReadBackThroughTheirHandle) {
  void* file = os_.CreateScratchFile((tree_.path() + "/").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Entries(tree_.path()).empty());
  ASSERT_EQ(os_.WriteBlock(file, "[S]\nk=1\n", 8), 8u);
  ASSERT_TRUE(os_.RewindForReading(file, FileMode::kReadText));
  char line[16];
  ASSERT_TRUE(os_.ReadLine(file, line, sizeof line));
  EXPECT_STREQ(line, "[S]\n");
  EXPECT_TRUE(os_.CloseFile(file));
  EXPECT_TRUE(Entries(tree_.path()).empty());

  EXPECT_EQ(os_.CreateScratchFile((tree_ / "missing").c_str()), nullptr);
}

}  // namespace

}  // namespace malvirex
