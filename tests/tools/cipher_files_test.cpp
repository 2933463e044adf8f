// The files the cipher commands replace: links, permissions, runs side by
// side, and modes set before the new content takes the target's place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "os/os.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using tool_process::ReadFile;
using tool_process::Result;
using tool_process::WriteFile;

mode_t Mode(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Starts the tool with its output dropped; the caller waits for it.
pid_t Start(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv_text = {CHIPDB_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, CHIPDB_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CipherFilesTest : public tool_process::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    plain_ = dir_ / "db.ini";
    WriteFile(plain_, "[S]\nKey=1\n");
  }

  Result Run(const std::vector<std::string>& args) { return Chipdb(args); }

  // A fresh encrypted file under the password "first".
  fs::path Encrypted(const std::string& name) {
    const fs::path file = dir_ / name;
    EXPECT_EQ(Run({"encrypt", plain_.string(), file.string(), "--password", "first"}).status, 0);
    return file;
  }

  std::vector<std::string> Passwords(const fs::path& file) {
    Result listed = Run({"passwd", "list", file.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < listed.out.size()) {
      size_t end = listed.out.find('\n', at);
      lines.push_back(listed.out.substr(at, end - at));
      at = end + 1;
    }
    if (!lines.empty()) lines.erase(lines.begin());  // the file password
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  fs::path plain_;
};

// A link stays a link and its file is changed; a file of several names is
// refused unless forced (the new content would part it from the others),
// and so is what is no regular file.
TEST_F(CipherFilesTest, LinksStayAndHardLinksNeedForce) {
  const fs::path real = Encrypted("real.enc");
  fs::create_symlink("real.enc", dir_ / "link.enc");
  ASSERT_EQ(
      Run({"passwd", "add", (dir_ / "link.enc").string(), "second", "--password", "first"}).status,
      0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.enc"));
  EXPECT_EQ(Passwords(real), std::vector<std::string>{"second"});
  fs::create_symlink("out.enc", dir_ / "out-link.enc");
  ASSERT_EQ(Run({"encrypt", plain_.string(), (dir_ / "out-link.enc").string()}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "out-link.enc"));
  EXPECT_EQ(ReadFile(dir_ / "out.enc").substr(0, 4), "WENC");

  const fs::path twin = dir_ / "twin.enc";
  fs::create_hard_link(real, twin);
  const fs::path out = dir_ / "out.ini";
  WriteFile(out, "an older plain file");
  fs::create_hard_link(out, dir_ / "out-twin.ini");
  const std::string before = ReadFile(real);
  const std::string out_before = ReadFile(out);
  const std::vector<std::string> cases[] = {
      {"passwd", "add", real.string(), "third", "--password", "first"},
      {"passwd", "remove", real.string(), "second", "--password", "first"},
      {"encrypt", plain_.string(), out.string()},
      {"decrypt", real.string(), out.string(), "--password", "first"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Result refused = Run(args);
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("hard links"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(real), before);
    EXPECT_EQ(ReadFile(out), out_before);
    EXPECT_EQ(fs::hard_link_count(real), 2u);
    EXPECT_EQ(fs::hard_link_count(out), 2u);
  }
  Result forced = Run({"passwd", "add", real.string(), "third", "--password", "first", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Passwords(real), (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(ReadFile(twin), before);  // parted: the other name keeps the old file

  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  Result pipe = Run({"encrypt", plain_.string(), (dir_ / "pipe").string()});
  EXPECT_EQ(pipe.status, 4);
  EXPECT_NE(pipe.err.find("not a regular file"), std::string::npos) << pipe.err;
}

// Runs side by side wait for one another: every password added survives,
// and a removal beside additions keeps both effects.
TEST_F(CipherFilesTest, ConcurrentPasswordChangesAllSurvive) {
  const fs::path file = Encrypted("shared.enc");
  ASSERT_EQ(Run({"passwd", "add", file.string(), "leaked", "--password", "first"}).status, 0);
  std::vector<pid_t> runs;
  std::vector<std::string> expected;
  for (int n = 0; n < 8; ++n) {
    expected.push_back("added" + std::to_string(n));
    runs.push_back(Start({"passwd", "add", file.string(), expected.back(), "--password", "first"}));
    if (n == 3)
      runs.push_back(Start({"passwd", "remove", file.string(), "leaked", "--password", "first"}));
  }
  for (pid_t pid : runs) EXPECT_EQ(Wait(pid), 0);
  EXPECT_EQ(Passwords(file), expected);
}

// The mode is set on the new content before it takes the target's place:
// a link swapped in for the target just after the commit leads nowhere
// the mode goes.
TEST_F(CipherFilesTest, ModesNeverFollowANameSwappedAfterTheCommit) {
  const fs::path file = Encrypted("db.enc");
  ASSERT_EQ(chmod(file.c_str(), 04750), 0);
  const fs::path victim = dir_ / "victim";
  WriteFile(victim, "someone else's");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);

  class SwapAfterCommit : public malvirex::OsWrapper {
   public:
    SwapAfterCommit(fs::path target, fs::path victim)
        : OsWrapper(malvirex::GetOs()), target_(std::move(target)), victim_(std::move(victim)) {}
    bool CommitReplacement(void* file) override {
      if (!OsWrapper::CommitReplacement(file)) return false;
      fs::rename(target_, target_.string() + ".moved");
      fs::create_symlink(victim_, target_);
      return true;
    }

   private:
    fs::path target_, victim_;
  } swap(file, victim);
  {
    malvirex::ScopedOsOverride override(swap);
    chipdb::PasswordSource added{std::string("second"), ""};
    chipdb::PasswordSource current{std::string("first"), ""};
    EXPECT_EQ(chipdb::RunPasswdAdd(file.string(), added, current, false), 0);
  }
  EXPECT_EQ(Mode(victim), 0600u);
  EXPECT_EQ(Mode(file.string() + ".moved"), 04750u);
}

// In a folder anyone may write, a file its user may not write is refused,
// not replaced under another owner. Needs root to set the scene.
TEST_F(CipherFilesTest, FilesTheUserMayNotWriteAreRefused) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the tool as nobody";
  }
  const fs::path file = Encrypted("root.enc");
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const std::string before = ReadFile(file);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"passwd", "add", file.string(), "mine", "--password", "first"},
        std::vector<std::string>{"encrypt", plain_.string(), file.string()}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> as_nobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                          CHIPDB_EXE};
    as_nobody.insert(as_nobody.end(), args.begin(), args.end());
    Result refused = tool_process::RunProgram(dir_, "/usr/bin/setpriv", as_nobody);
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_NE(refused.err.find("may not write"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(file), before);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
  }
}

}  // namespace
