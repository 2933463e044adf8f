// `chipdb check` run as a subprocess for what only the command line shows:
// its output formats, the code page of their texts, its options, and the
// reason the query commands give when a database does not load.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program; the child is started with the
// test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The status stays -1 when the tool could not be started or did not exit normally, a value none of
// the tests expects.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a folder of its own holding the database files, and runs the real executable on
// them. The captured output lands in the same folder, so a test must not name a database file
// stdout or stderr.
class CheckCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chipdb_check_cli_XXXXXX").string();
    // mkdtemp replaces the X characters in place, hence the writable string. The fatal check keeps
    // the test body from running without a folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Minimal companions for the main file, so that the expected findings come from the main file
    // alone.
    Write("ChipSelectInfo.cfg", "[Chip_Info]\n");
    Write("ChipProperty.cfg", "");
    Write("ChipSFR.cfg", "");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The stream is a temporary that closes at the end of its statement, so the content is complete
  // before a child process reads it. An existing file of that name is replaced.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // The small database of the checker's tests; `pins` is the pin section's
  // one key line.
  std::string WriteMain(const std::string& pins, const std::string& list_type = "1, 0") {
    return Write("ChipInfo.ini",
                 "[Chip_Info]\nChipSeries1=S1\n[Chip_Item_List]\nList1=L1\n[L1]\n"
                 "SupportProjectType1=" +
                     list_type +
                     "\nChipItem1=C1\n[S1]\nBankType=0\nChipItemList1=L1\n"
                     "ProgramInfoSection=P1\n[P1]\nSpeakerType1=PWM, 0\n[C1]\n"
                     "PhysicalROMSizeInternal=0x1000\nChipItemProgramInfoSection=Pins1\n[Pins1]\n" +
                     pins + "\n");
  }

  // Runs the tool to its end and collects exit code and both streams. Sending the output to files
  // rather than pipes means that a long output cannot block the child while the parent waits.
  Outcome Chipdb(std::vector<std::string> args) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncation matters because several runs in one test reuse these two files.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), {CHIPDB_EXE, "--library", CHIPDB_LIBRARY});
    // The pointers refer to the strings in `args`, so nothing may be added to that vector from
    // here until the process has started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome run;
    const int spawned = posix_spawn(&pid, CHIPDB_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      // A non-fatal failure is used because the fatal form cannot return from a function with a
      // result.
      ADD_FAILURE() << "cannot start " << CHIPDB_EXE;
      return run;
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
  }

  // The order is fixed by the command line: the database comes before the command, the options of
  // the command after it.
  Outcome Check(const std::string& main, std::vector<std::string> options) {
    std::vector<std::string> args = {"--db", main, "check", "--partno-file",
                                     (dir_ / "ChipSelectInfo.cfg").string()};
    args.insert(args.end(), options.begin(), options.end());
    return Chipdb(args);
  }

  fs::path dir_;
};

// In the literal the hex escape ends at the t, which is no hex digit, so exactly one byte 0x80 is
// written. The misspelt key yields a single warning, hence status 1.
TEST_F(CheckCliTest, JsonIsDeterministicUtf8InTheDatabasesCodePage) {
  // 0x80 is the euro sign in Windows-1252 and U+0402 in Windows-1251.
  const std::string main = WriteMain("Inp\x80tPinCount=2");
  const Outcome first = Check(main, {"--format", "json"});
  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_EQ(Check(main, {"--format", "json"}).out, first.out);
  // With exceptions turned off, malformed output gives a discarded value that the next check can
  // report along with the text.
  const Json report = Json::parse(first.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << first.out;
  EXPECT_EQ(report["partno_file"], (dir_ / "ChipSelectInfo.cfg").string());
  EXPECT_EQ(report["errors"], 0);
  EXPECT_EQ(report["warnings"], 1);
  ASSERT_EQ(report["findings"].size(), 1u);
  const Json& finding = report["findings"][0];
  EXPECT_EQ(finding["file"], main);
  EXPECT_EQ(finding["line"], 18);
  EXPECT_EQ(finding["column"], 1);
  EXPECT_EQ(finding["severity"], "warning");
  EXPECT_EQ(finding["code"], "unknown-key");
  EXPECT_THAT(finding["message"].get<std::string>(), HasSubstr("Inp\u20ACtPinCount"));

  const Outcome cyrillic = Check(main, {"--format", "json", "--encoding", "CP1251"});
  // Searched in the raw output, so this also shows that the letter is written as UTF-8 and not as
  // a JSON escape.
  EXPECT_THAT(cyrillic.out, HasSubstr("Inp\u0402tPinCount"));
  EXPECT_EQ(Check(main, {"--encoding", "NO-SUCH-CODE-PAGE"}).status, 3);
}

TEST_F(CheckCliTest, SarifNamesRulesResultsAndRelativeLocations) {
  const std::string main = WriteMain("InputPinCount=12x");
  const Outcome run = Check(main, {"--format", "sarif"});
  EXPECT_EQ(run.status, 2) << run.err;
  const Json log = Json::parse(run.out, nullptr, false);
  ASSERT_FALSE(log.is_discarded()) << run.out;
  EXPECT_EQ(log["$schema"], "https://json.schemastore.org/sarif-2.1.0.json");
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_EQ(log["runs"].size(), 1u);
  const Json& sarif_run = log["runs"][0];
  EXPECT_EQ(sarif_run["tool"]["driver"]["name"], "chipdb");
  // One finding, one rule: the list holds just the rule that the result below refers to.
  ASSERT_EQ(sarif_run["tool"]["driver"]["rules"].size(), 1u);
  EXPECT_EQ(sarif_run["tool"]["driver"]["rules"][0]["id"], "bad-number");
  ASSERT_EQ(sarif_run["results"].size(), 1u);
  const Json& result = sarif_run["results"][0];
  EXPECT_EQ(result["ruleId"], "bad-number");
  EXPECT_EQ(result["level"], "error");
  EXPECT_THAT(result["message"]["text"].get<std::string>(), HasSubstr("'12x'"));
  const Json& location = result["locations"][0]["physicalLocation"];
  // The test's folder is not below the current one: the location is
  // relative to the database folder.
  EXPECT_EQ(location["artifactLocation"]["uri"], "ChipInfo.ini");
  EXPECT_EQ(location["artifactLocation"]["uriBaseId"], "DATABASE");
  EXPECT_EQ(location["region"]["startLine"], 18);
  // The column is that of the value, not of the key: "InputPinCount=" takes 14 characters, so 12x
  // starts at 15.
  EXPECT_EQ(location["region"]["startColumn"], 15);
  EXPECT_EQ(run.out.find(dir_.string()), std::string::npos) << "an absolute path";
}

TEST_F(CheckCliTest, IgnoreTakesACommaList) {
  // The text carries its own line breaks, so it adds an unused section after the misspelt key: two
  // warnings of different kinds.
  const std::string main = WriteMain("InputPinCnt=2\n[Orphan]\nX=1");
  EXPECT_EQ(Check(main, {}).status, 1);
  EXPECT_EQ(Check(main, {"--ignore", "unknown-key,unused-section"}).status, 0);
  EXPECT_EQ(Check(main, {"--format", "xml"}).status, 3);
  // A misspelt code is refused with status 3, as an unknown format is, instead of being silently
  // accepted.
  EXPECT_EQ(Check(main, {"--ignore", "unknown-keys"}).status, 3);
}

TEST_F(CheckCliTest, QueryCommandsSayWhyTheDatabaseDoesNotLoad) {
  const std::string main = WriteMain("InputPinCount=2", "1,");
  const Outcome run = Chipdb({"--db", main, "list"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("cannot load the chip database"));
  EXPECT_THAT(run.err, HasSubstr("ChipInfo.ini:6: SupportProjectType1 of list [L1] has an empty "
                                 "variant field"));
  EXPECT_THAT(run.err, HasSubstr("chipdb check"));

  // The library loads the main file alone: a property file that cannot be
  // read is no reason.
  fs::remove(dir_ / "ChipProperty.cfg");
  // A folder under the file's name exists but cannot be read as a file, which is a different case
  // from a missing one.
  fs::create_directory(dir_ / "ChipProperty.cfg");
  const Outcome unreadable_property = Chipdb({"--db", main, "list"});
  EXPECT_THAT(unreadable_property.err, HasSubstr("ChipInfo.ini:6: SupportProjectType1"));
  EXPECT_THAT(unreadable_property.err, Not(HasSubstr("ChipProperty.cfg")));

  // Rewrites ChipInfo.ini with the valid default list type, so that the password is the only thing
  // left to stop the load.
  const std::string plain = WriteMain("InputPinCount=2");
  const std::string locked = (dir_ / "Locked.ini").string();
  ASSERT_EQ(Chipdb({"encrypt", plain, locked, "--password", "not-the-library's"}).status, 0);
  const Outcome encrypted = Chipdb({"--db", locked, "list"});
  EXPECT_EQ(encrypted.status, 2);
  EXPECT_THAT(encrypted.err, HasSubstr("password that the library does not know"));
}

}  // namespace
