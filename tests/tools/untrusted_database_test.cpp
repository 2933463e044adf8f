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

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An include list may name any file: above the database's folder, at an
// absolute path, or through a link inside the folder that leads out (also
// spelled in another letter case, which the library matches). The checker
// reports such an include without reading the file; the commands that
// publish values refuse them unless told to read them.
TEST_F(UntrustedDatabaseTest, IncludesOutsideTheDatabaseAreNotShown) {
  const fs::path secret = dir_ / "secret";
  fs::create_directories(secret);
  tool_process::WriteFile(secret / "creds.cfg", "[VX1005]\nApiToken=hunter2\n");
  const std::string sample = (fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini").string();
  for (const std::string& name :
       {std::string("../secret/creds.cfg"), std::string("..\\secret\\creds.cfg"),
        (secret / "creds.cfg").string(), std::string("Link/creds.cfg"),
        std::string("LINK/CREDS.CFG")}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_ / "db");
    const fs::path db = CopySample("db");
    fs::create_directory_symlink(secret, db / "Link");
    Edit(db / "ChipProperty.cfg", "FileList={ChipPropertyCommon.cfg}",
         "FileList={ChipPropertyCommon.cfg, " + name + "}");
    const std::string main = (db / "ChipInfo.ini").string();

    Result check =
        Run({"--db", main, "check", "--partno-file", (db / "ChipSelectInfo.cfg").string()});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_TRUE(Contains(check.out, "warning include-outside-database")) << check.out;
    EXPECT_FALSE(Contains(check.out, "creds.cfg:")) << check.out;
    EXPECT_FALSE(Contains(check.out + check.err, "hunter2")) << check.out;

    const std::vector<std::vector<std::string>> refused = {
        {"prop", "VX1005"},
        {"html", (dir_ / "site").string()},
        {"diff", sample, main},
    };
    for (const std::vector<std::string>& command : refused) {
      SCOPED_TRACE(command.front());
      std::vector<std::string> args = {"--db", main};
      args.insert(args.end(), command.begin(), command.end());
      Result result = Run(args);
      EXPECT_EQ(result.status, 2) << result.err;
      EXPECT_TRUE(Contains(result.err, "outside the database's folder")) << result.err;
      EXPECT_FALSE(Contains(result.out, "hunter2"));
      EXPECT_FALSE(fs::exists(dir_ / "site"));
    }
    Result allowed = Run({"--db", main, "prop", "VX1005", "--allow-outside-includes"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_TRUE(Contains(allowed.out, "hunter2")) << allowed.out;
    Result site = Run({"--db", main, "html", (dir_ / "site").string(), "--allow-outside-includes"});
    EXPECT_EQ(site.status, 0) << site.err;
    fs::remove_all(dir_ / "site");
  }
}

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

// A code page byte without a character of its own keeps its value, which
// makes it a C1 control in the UTF-8 output (U+009D, U+009B: commands to
// many terminals); those show escaped too, printable letters stay.
TEST_F(UntrustedDatabaseTest, TextOutputShowsC1ControlsEscaped) {
  const fs::path db = CopySample("c1");
  fs::remove(db / "ChipInfo.enc.ini");
  const std::string hostile =
      "VX\x9d"
      "2x\x9c\xe9"
      "1005";
  for (const auto& entry : fs::directory_iterator(db)) {
    std::string text = tool_process::ReadFile(entry.path());
    for (size_t at = 0; (at = text.find("VX1005", at)) != std::string::npos;) {
      text.replace(at, 6, hostile);
      at += hostile.size();
    }
    tool_process::WriteFile(entry.path(), text);
  }
  const std::string main = (db / "ChipInfo.ini").string();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"show", hostile},
        std::vector<std::string>{"--encoding", "ISO-8859-1", "list"}}) {
    SCOPED_TRACE(command.back());
    std::vector<std::string> args = {"--db", main};
    args.insert(args.end(), command.begin(), command.end());
    Result result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(Contains(result.out, "\xc2\x9d")) << result.out;
    EXPECT_TRUE(Contains(result.out, "VX\\u009d2x")) << result.out;
    EXPECT_TRUE(Contains(result.out,
                         "\xc3\xa9"
                         "1005"))
        << result.out;
  }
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
