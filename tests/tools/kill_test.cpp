// The tool killed (SIGKILL) at points spread over the processing of a large
// file: whatever moment the kill hits, the file it was replacing holds its
// old or its complete new content with its mode, and nothing is left beside
// it or in the temporary folder (decrypted copies included). Each test runs
// twice: as the system allows, and as on a file system that keeps no
// unnamed files, where a killed replacement leaves its named file to the
// next run on the same target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The named file of a replacement of `target` on its way (or abandoned).
bool IsReplacementOf(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target + ".malvirex-";
  return name.size() == prefix.size() + 10 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Starts the tool with TMPDIR pointing at `tmp` and `env` added; its
// standard output goes to `out` (-1: dropped).
pid_t StartTool(const std::vector<std::string>& args, const fs::path& tmp,
                const std::vector<std::string>& env = {}, int out = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv_text = {CHIPDB_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {"TMPDIR=" + tmp.string()};
  env_text.insert(env_text.end(), env.begin(), env.end());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = name == "TMPDIR=";
    for (const std::string& added : env) replaced = replaced || added.rfind(name, 0) == 0;
    if (!replaced) env_text.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, CHIPDB_EXE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMegabytes = 16;
#else
constexpr int kMegabytes = 64;
#endif

// The parameter: whether the file system refuses unnamed files.
class KillTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      // The sanitizers' runtime would insist on coming first.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env_ = {std::string("LD_PRELOAD=") + CHIPDB_NO_TMPFILE_SHIM,
              std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                  ":verify_asan_link_order=0"};
    }
    std::string pattern = (fs::temp_directory_path() / "chipdb_kill_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    work_ = dir_ / "work";
    tmp_ = dir_ / "tmp";
    fs::create_directories(work_);
    fs::create_directories(tmp_);
    // About 64 MB of INI text, so that a run lasts long enough to be hit
    // anywhere (less under the sanitizers, which make every byte slower).
    std::string block;
    for (int n = 0; block.size() < (1u << 20); ++n) {
      block += "[Section" + std::to_string(n) + "]\nKey=" + std::string(40, 'a' + n % 26) + "\n";
    }
    block_size_ = block.size();
    std::ofstream out(work_ / "db.ini", std::ios::binary);
    for (int n = 0; n < kMegabytes; ++n) out << block;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  pid_t Start(const std::vector<std::string>& args, int out = -1) {
    return StartTool(args, tmp_, env_, out);
  }

  // A whole run: its exit status, and how long it took.
  int RunToEnd(const std::vector<std::string>& args, Clock::duration* took) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(args);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    *took = Clock::now() - start;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A run killed after `delay`, or finished before it.
  void RunKilled(const std::vector<std::string>& args, Clock::duration delay) {
    const pid_t pid = Start(args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  fs::path dir_, work_, tmp_;
  std::vector<std::string> env_;
  size_t block_size_ = 0;  // db.ini is whole lines up to each multiple
};

INSTANTIATE_TEST_SUITE_P(FileSystems, KillTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "WithoutUnnamedFiles" : "AsTheSystemAllows";
                         });

TEST_P(KillTest, ReplacedFilesSurviveAKillAtAnyPoint) {
  const fs::path plain = work_ / "db.ini";
  const fs::path encrypted = work_ / "db.enc";
  const fs::path target = work_ / "out.enc";
  const fs::path keyed = work_ / "pw.enc";
  Clock::duration took_encrypt{}, took_decrypt{}, took_passwd{};
  ASSERT_EQ(RunToEnd({"encrypt", plain.string(), encrypted.string()}, &took_encrypt), 0);
  ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
  ASSERT_EQ(chmod(encrypted.c_str(), 0640), 0);
  const std::string plain_bytes = ReadFile(plain);
  const std::string encrypted_bytes = ReadFile(encrypted);
  // The decrypted output by default is the stored name beside the input:
  // the plain file itself, replaced by the same bytes.
  ASSERT_EQ(RunToEnd({"decrypt", "--force", encrypted.string()}, &took_decrypt), 0);
  ASSERT_EQ(ReadFile(plain), plain_bytes);
  fs::copy_file(encrypted, keyed);
  ASSERT_EQ(RunToEnd({"passwd", "add", keyed.string(), "second"}, &took_passwd), 0);
  const std::string keyed_bytes = ReadFile(keyed);
  ASSERT_NE(keyed_bytes, encrypted_bytes);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path target;
    std::string before;
    std::string after;
    mode_t mode;
    Clock::duration took;
  };
  const std::string old_target = "an older encrypted file";
  const Case cases[] = {
      {"encrypt",
       {"encrypt", plain.string(), target.string()},
       target,
       old_target,
       encrypted_bytes,
       0604,
       took_encrypt},
      {"decrypt --force",
       {"decrypt", "--force", encrypted.string()},
       plain,
       plain_bytes,
       plain_bytes,
       0644,
       took_decrypt},
      {"passwd add",
       {"passwd", "add", keyed.string(), "second"},
       keyed,
       encrypted_bytes,
       keyed_bytes,
       0640,
       took_passwd},
  };
  constexpr int kRuns = 21;
  std::mt19937 rng(2024);
  int hit = 0;
  int left = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Case& c = cases[run % 3];
    const int slot = run / 3;  // 7 kills per operation, spread over its run
    SCOPED_TRACE(std::string(c.name) + " run " + std::to_string(run));
    { std::ofstream(c.target, std::ios::binary | std::ios::trunc) << c.before; }
    ASSERT_EQ(chmod(c.target.c_str(), c.mode), 0);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    const double fraction = (slot + jitter(rng)) / 7.0;
    RunKilled(c.args, std::chrono::duration_cast<Clock::duration>(c.took * fraction));
    const std::string now = ReadFile(c.target);
    EXPECT_TRUE(now == c.before || now == c.after) << "size " << now.size();
    if (now == c.before && c.before != c.after) ++hit;
    EXPECT_EQ(Mode(c.target), c.mode);
    std::vector<std::string> expected = {"db.enc", "db.ini", "pw.enc"};
    if (c.target == target) expected.insert(expected.begin() + 2, "out.enc");
    // A killed run's named replacement is left to the next run on the
    // target, which removes it: never more than one per target.
    std::vector<std::string> entries = Entries(work_);
    for (const fs::path& each : {target, plain, keyed}) {
      const auto named = std::count_if(entries.begin(), entries.end(), [&](const std::string& e) {
        return IsReplacementOf(e, each.filename().string());
      });
      EXPECT_LE(named, GetParam() ? 1 : 0) << each;
      if (each == c.target) left += static_cast<int>(named);
    }
    std::erase_if(entries, [&](const std::string& e) { return e[0] == '.'; });
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Entries(tmp_), std::vector<std::string>{});
    if (c.target == target) fs::remove(target);
  }
  // Most kills land before the new content is complete.
  EXPECT_GT(hit, 0);
  std::printf("%d of %d kills landed before the new content was in place, %d left a named file\n",
              hit, kRuns, left);
  if (GetParam()) {
    EXPECT_GT(left, 0);
  }
  // A run to its end on each target leaves nothing but the target.
  for (const Case& c : cases) {
    Clock::duration took{};
    EXPECT_EQ(RunToEnd(c.args, &took), 0) << c.name;
  }
  EXPECT_EQ(Entries(work_), (std::vector<std::string>{"db.enc", "db.ini", "out.enc", "pw.enc"}));
}

// Standard output takes the text as the cipher goes: a reader that stops
// early or a kill leaves no copy of it anywhere.
TEST_P(KillTest, StandardOutputLeavesNoCopyBehind) {
  const fs::path plain = work_ / "db.ini";
  const fs::path encrypted = work_ / "db.enc";
  Clock::duration took{};
  ASSERT_EQ(RunToEnd({"encrypt", plain.string(), encrypted.string()}, &took), 0);
  const std::vector<std::vector<std::string>> runs = {{"decrypt", encrypted.string(), "-"},
                                                      {"encrypt", plain.string(), "-"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    ASSERT_EQ(RunToEnd(args, &took), 0);
    for (int run = 0; run < 5; ++run) {
      RunKilled(args, std::chrono::duration_cast<Clock::duration>(took * ((run + 0.5) / 5)));
      EXPECT_EQ(Entries(tmp_), std::vector<std::string>{});
    }
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t pid = Start(args, pipe_fds[1]);
    close(pipe_fds[1]);
    ASSERT_GT(pid, 0);
    char buffer[4096];
    EXPECT_GT(read(pipe_fds[0], buffer, sizeof buffer), 0);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // its output was cut
    EXPECT_EQ(Entries(tmp_), std::vector<std::string>{});
  }
  EXPECT_EQ(Entries(work_), (std::vector<std::string>{"db.enc", "db.ini"}));
}

TEST_P(KillTest, DecryptedCopiesDoNotOutliveAKilledLoad) {
  // A load parses what it decrypts: a quarter of the text is enough to
  // spread the kills over both.
  fs::resize_file(work_ / "db.ini", block_size_ * (kMegabytes / 4));
  const fs::path encrypted = work_ / "db.enc";
  Clock::duration took{};
  ASSERT_EQ(RunToEnd({"encrypt", (work_ / "db.ini").string(), encrypted.string()}, &took), 0);
  const std::vector<std::string> load = {"--library", CHIPDB_LIBRARY, "--db", encrypted.string(),
                                         "list"};
  ASSERT_GE(RunToEnd(load, &took), 0);
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    RunKilled(load, std::chrono::duration_cast<Clock::duration>(took * ((run + 0.5) / kRuns)));
    EXPECT_EQ(Entries(tmp_), std::vector<std::string>{});
  }
}

// The exit status of a run that must end at once; -1 (and a failure) when it
// does not end within a generous limit.
int RunBriefly(const std::vector<std::string>& args, const fs::path& tmp) {
  const pid_t pid = StartTool(args, tmp);
  if (pid <= 0) return -1;
  int status = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the tool hung";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool's own reads take regular files only: a pipe without a writer, a
// device without end or a folder named as a password file or as the
// database to check fails at once, like a file that cannot be read.
TEST(ToolSpecialFilesTest, OnlyRegularFilesAreRead) {
  std::string pattern = (fs::temp_directory_path() / "chipdb_special_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "plain.ini") << "[A]\n";
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "pw") << "alpha\n";
  const std::vector<std::string> encrypt = {"encrypt", (dir / "plain.ini").string(),
                                            (dir / "out").string(), "--password-file"};
  auto with = [](std::vector<std::string> args, const std::string& last) {
    args.push_back(last);
    return args;
  };
  const int missing_password = RunBriefly(with(encrypt, (dir / "missing").string()), dir);
  EXPECT_NE(missing_password, 0);
  EXPECT_EQ(RunBriefly(with(encrypt, (dir / "pw").string()), dir), 0);
  const int missing_db = RunBriefly(
      {"--library", CHIPDB_LIBRARY, "--db", (dir / "missing.ini").string(), "check"}, dir);
  EXPECT_NE(missing_db, 0);
  for (const std::string& path :
       {(dir / "pipe").string(), std::string("/dev/zero"), (dir / "folder").string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunBriefly(with(encrypt, path), dir), missing_password);
    EXPECT_EQ(RunBriefly({"--library", CHIPDB_LIBRARY, "--db", path, "check"}, dir), missing_db);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
