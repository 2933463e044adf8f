// The memory `chipdb check` and the library's load take for a database of a
// million sections, and what check says when memory runs out: `chipdb` run
// as a subprocess on files the tests write, its peak measured by the system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHIPDB_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CHIPDB_TEST_SANITIZED 1
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct ChildRun {
  int status = -1;
  long peak_kb = 0;  // the child's largest resident set
  std::string out;
  std::string err;
};

class CheckBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(CHIPDB_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizers' shadow memory is not the tool's";
#endif
    std::string pattern = (fs::temp_directory_path() / "chipdb_bounds_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // A file of `count` sections without keys, each named by nothing.
  std::string WriteEmptySections(const std::string& name, int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 11);
    char header[32];
    for (int n = 0; n < count; ++n) {
      text.append(header, static_cast<size_t>(std::snprintf(header, sizeof header, "[S%d]\n", n)));
    }
    return Write(name, text);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // `chipdb` with `args`; with `address_space` (bytes), under that limit.
  ChildRun Chipdb(std::vector<std::string> args, rlim_t address_space = 0) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    args.insert(args.begin(), {CHIPDB_EXE, "--library", CHIPDB_LIBRARY});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
      if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
          std::freopen(err.c_str(), "w", stderr) == nullptr) {
        _exit(126);
      }
      if (address_space != 0) {
        const rlimit limit{address_space, address_space};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      }
      execv(CHIPDB_EXE, argv.data());
      _exit(127);
    }
    if (pid < 0) {
      ADD_FAILURE() << "cannot start " << CHIPDB_EXE;
      return run;
    }
    int wait_status = 0;
    rusage usage{};
    wait4(pid, &wait_status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(wait_status)) << "chipdb did not exit normally (crash?)";
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.peak_kb = usage.ru_maxrss;
    run.out = tool_process::ReadFile(out);
    run.err = tool_process::ReadFile(err);
    return run;
  }

  fs::path dir_;
};

TEST_F(CheckBoundsTest, AMillionSectionsLoadAndCheckWithinFourTimesTheFile) {
  const std::string main = WriteEmptySections("ChipInfo.ini", 1000000);
  const std::string partno = Write("ChipSelectInfo.cfg", "[Chip_Info]\n");
  const long file_kb = static_cast<long>(fs::file_size(main) / 1024);
  const long bound_kb = 4 * file_kb + 50 * 1024;

  // The query commands load the database through the library; it has no
  // chip items.
  const ChildRun list = Chipdb({"--db", main, "list"});
  EXPECT_EQ(list.status, 1) << list.err;
  EXPECT_LE(list.peak_kb, bound_kb) << "the library's load of a " << file_kb << " KB file";

  const ChildRun check = Chipdb({"--db", main, "check", "--partno-file", partno});
  EXPECT_EQ(check.status, 2) << check.err;
  // A finding for each section, the last one last.
  const std::string last = main +
                           ":1000000: warning unused-section: section [S999999] is "
                           "named by nothing the library reads\n";
  const size_t at = check.out.find(last);
  ASSERT_NE(at, std::string::npos) << check.out.substr(0, 1000);
  EXPECT_THAT(check.out.substr(at + last.size()),
              ::testing::EndsWith("2 errors, 1000002 warnings in 2 files\n"));
  EXPECT_LE(check.peak_kb, bound_kb) << "check of a " << file_kb << " KB file";
}

TEST_F(CheckBoundsTest, CheckOutOfMemorySaysSoAndKeepsWhatItFound) {
  // The main file is checked; the part-number file it is read with is too
  // large for the memory left.
  const std::string main = Write("ChipInfo.ini", "Stray=1\n[Chip_Info]\n");
  const std::string partno = WriteEmptySections("ChipSelectInfo.cfg", 1000000);
  const ChildRun check = Chipdb({"--db", main, "check", "--partno-file", partno}, rlim_t{60} << 20);
  EXPECT_EQ(check.status, 2);
  EXPECT_THAT(check.err, HasSubstr("chipdb check: the database is too large for the memory "
                                   "available; the findings below are those made before memory "
                                   "ran out\n"));
  EXPECT_THAT(check.err, Not(HasSubstr("internal error")));
  EXPECT_THAT(check.out, HasSubstr(main + ":1: error key-before-header: "));
  EXPECT_THAT(check.out, HasSubstr(" before memory ran out\n"));
}

}  // namespace
