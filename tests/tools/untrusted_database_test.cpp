// A database that someone else wrote, run through the tool: what it may make
// the tool read, write to the terminal or wait for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using tool_process::Result;

class UntrustedDatabaseTest : public tool_process::ScratchTest {
 protected:
  // A hang shows as a killed run, not as a test that never ends.
  Result Run(const std::vector<std::string>& args) {
    std::vector<std::string> guarded = {"-s",       "KILL",      "60",
                                        CHIPDB_EXE, "--library", CHIPDB_LIBRARY};
    guarded.insert(guarded.end(), args.begin(), args.end());
    return tool_process::RunProgram(dir_, "timeout", guarded);
  }
};

// Every query command that loads a main file refuses a pipe at once, as the
// library would, instead of waiting for a writer that never comes.
TEST_F(UntrustedDatabaseTest, PipeAsTheMainFileIsRefused) {
  const fs::path pipe = dir_ / "ChipInfo.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string sample = (fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini").string();
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"show", "AM5160_EXT"},
      {"map", "AM5160_EXT"},
      {"modules"},
      {"dump"},
      {"html", (dir_ / "site").string()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> args = {"--db", pipe.string()};
    args.insert(args.end(), command.begin(), command.end());
    Result result = Run(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
  }
  for (const std::vector<std::string>& diff :
       {std::vector<std::string>{"diff", pipe.string(), sample},
        std::vector<std::string>{"diff", sample, pipe.string()}}) {
    Result result = Run(diff);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
  }
}

}  // namespace
