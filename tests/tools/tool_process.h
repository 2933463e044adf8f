// Running a program as a subprocess and a scratch folder per test, for the
// tests that drive the tool (and the browser) as their users do.
#ifndef CHIPDB_TESTS_TOOL_PROCESS_H_
#define CHIPDB_TESTS_TOOL_PROCESS_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tool_process {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs `program` (found on PATH when it has no slash) with `args`; standard
// input is `input`, standard output and error are collected, all through
// files in `scratch` that are removed afterwards.
inline Result RunProgram(const fs::path& scratch, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input = "") {
  fs::path in = scratch / ".stdin", out = scratch / ".stdout", err = scratch / ".stderr";
  WriteFile(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Result result;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    fs::remove(in);
    return result;
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status)) << program << " did not exit normally (crash?)";
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  fs::remove(in);
  fs::remove(out);
  fs::remove(err);
  return result;
}

// A fresh folder per test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chipdb_web_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Result Chipdb(const std::vector<std::string>& args) { return RunProgram(dir_, CHIPDB_EXE, args); }

  // A copy of the sample database in a folder of its own.
  fs::path CopySample(const std::string& name) {
    fs::path folder = dir_ / name;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(MALVIREX_SAMPLE_DB)) {
      fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    return folder;
  }

  // Replaces the first `from` in the file by `to`; fails the test when it is
  // not there.
  void Edit(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    WriteFile(file, text);
  }

  fs::path dir_;
};

}  // namespace tool_process

#endif  // CHIPDB_TESTS_TOOL_PROCESS_H_
