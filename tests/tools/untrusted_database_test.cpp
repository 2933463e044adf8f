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

  // The sample with one chip item renamed to kHostileName in every file, a
  // module caption, a property value, a register name and an unknown key
  // that hold control bytes as well.
  fs::path HostileSample() {
    const fs::path db = CopySample("hostile");
    fs::remove(db / "ChipInfo.enc.ini");
    for (const auto& entry : fs::directory_iterator(db)) {
      std::string text = tool_process::ReadFile(entry.path());
      for (size_t at = 0; (at = text.find("VX1005", at)) != std::string::npos;) {
        text.replace(at, 6, kHostileName);
        at += kHostileName.size();
      }
      tool_process::WriteFile(entry.path(), text);
    }
    Edit(db / "ChipInfo.ini", "Talking toy", "Talking\x1b]0;owned\x07 toy");
    Edit(db / "ChipInfo.ini", "ChipItemID=0x1005", "ChipItemID=0x1005\nCo\x1blor=red");
    Edit(db / "ChipProperty.cfg", "Package=DIP8", "Package=DIP\x1b[1A8");
    Edit(db / "ChipSFR.cfg", "SFR1={PA,", "SFR1={P\x1b[KA,");
    return db;
  }

  static inline const std::string kHostileName = "VX\x1b[2J\x07\r1005";
};

bool HasControlBytes(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7f) return true;
  }
  return false;
}

// Names and values of a database reach a terminal as text: their control
// bytes are shown escaped, never written, whichever command shows them.
TEST_F(UntrustedDatabaseTest, TextOutputShowsControlBytesEscaped) {
  const fs::path db = HostileSample();
  const std::string name = kHostileName;
  const std::string sample = (fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini").string();
  const std::string partno = (db / "ChipSelectInfo.cfg").string();
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"show", name},
      {"map", name},
      {"modules"},
      {"module", "VoiceToy", "--project", "1,0"},
      {"group", name, "--project", "1,0"},
      {"partno", name, "--partno-file", partno},
      {"sfr", name},
      {"prop", name},
      {"dump"},
      {"diff", sample, (db / "ChipInfo.ini").string()},
      {"check", "--partno-file", partno},
      {"show",
       name.substr(0, name.size() - 1)},  // a name nearly right, suggested on standard error
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> args = {"--db", (db / "ChipInfo.ini").string()};
    args.insert(args.end(), command.begin(), command.end());
    Result result = Run(args);
    EXPECT_FALSE(HasControlBytes(result.out)) << result.out;
    EXPECT_FALSE(HasControlBytes(result.err)) << result.err;
    EXPECT_NE((result.out + result.err).find("\\x1b"), std::string::npos)
        << result.out << result.err;
  }
  // JSON keeps escaping in its own way.
  Result json = Run({"--db", (db / "ChipInfo.ini").string(), "show", name, "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("VX\\u001b[2J\\u0007\\r1005"), std::string::npos) << json.out;
}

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
