// Counts a database gives that would size memory or output: the tool, with
// the library it loads, answers them in bounded memory and bounded output,
// and check names the counts the library does not take.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using tool_process::ReadFile;
using tool_process::Result;

class BoundedOutputTest : public tool_process::ScratchTest {
 protected:
  // The tool with its address space limited to 1 GiB, far below what the
  // counts below once took; without the limit under the sanitizers, which
  // reserve terabytes of address space up front.
  Result Limited(const std::vector<std::string>& args) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return Chipdb(args);
#else
    std::vector<std::string> shell = {"-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", CHIPDB_EXE};
    shell.insert(shell.end(), args.begin(), args.end());
    return tool_process::RunProgram(dir_, "/bin/sh", shell);
#endif
  }

  // The sample with the VX2000 series' bank window one byte long and VX2040
  // at 4 GiB of internal ROM: 4,294,950,911 banks.
  fs::path ManyBanks() {
    const fs::path db = CopySample("many_banks");
    Edit(db / "ChipInfo.ini", "GeneralBankSize=4000h\nGeneralBankStartAddr=4000h",
         "GeneralBankSize=1\nGeneralBankStartAddr=4000h");
    Edit(db / "ChipInfo.ini", "[VX2040]\nChipItemID=0x2040\nPhysicalROMSizeInternal=0x20000",
         "[VX2040]\nChipItemID=0x2040\nPhysicalROMSizeInternal=0xFFFFFFFF");
    return db / "ChipInfo.ini";
  }
};

TEST_F(BoundedOutputTest, RunsOfBanksAreOneEntryEach) {
  const std::string main = ManyBanks().string();
  const Result json = Limited({"--db", main, "show", "VX2040", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json internal = Json::parse(json.out)["banks"]["internal"];
  EXPECT_EQ(internal["bank_count"], 4294950911u);
  EXPECT_EQ(internal["windows"], Json::parse(R"([{"bank": 0, "start": 0, "end": 32767},
                            {"bank": 1, "last_bank": 4294950910, "start": 16384, "end": 32767}])"));

  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"show", "VX2040"}, "bank=1  last_bank=4294950910  start=0x4000  end=0x7FFF"},
      {{"map", "VX2040"}, "  banks 1-4294950910  0x4000-0x7FFF  window\n"},
      {{"map", "VX2040", "--svg", "-"},
       "banks 1\xE2\x80\x93"
       "4294950910, 16 KB each"},
      {{"dump"}, "last_bank=4294950910"},
      {{"dump", "--json"}, "\"last_bank\": 4294950910"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args.back() : std::string()));
    std::vector<std::string> args = {"--db", main};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = Limited(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out.substr(0, 4000);
    EXPECT_LT(result.out.size(), 1u << 20);
  }

  const Result html = Limited({"--db", main, "html", (dir_ / "site").string()});
  ASSERT_EQ(html.status, 0) << html.err;
  size_t site_bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "site")) {
    if (entry.is_regular_file()) site_bytes += entry.file_size();
  }
  EXPECT_LT(site_bytes, 8u << 20);
  std::string page;
  for (const auto& entry : fs::directory_iterator(dir_ / "site" / "items")) {
    if (entry.path().filename().string().rfind("VX2040-", 0) == 0) page = ReadFile(entry.path());
  }
  EXPECT_NE(page.find("<td>1\xE2\x80\x93"
                      "4294950910</td>"),
            std::string::npos);

  const Result diff =
      Limited({"diff", (fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini").string(), main, "--json"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_NE(diff.out.find("last_bank"), std::string::npos);
  EXPECT_LT(diff.out.size(), 1u << 20);
}

TEST_F(BoundedOutputTest, HugeDebounceCountPadsNothingAndCheckNamesIt) {
  const fs::path db = CopySample("debounce");
  Edit(db / "ChipInfo.ini", "LVDDetectDebounceTimeCount=4",
       "LVDDetectDebounceTimeCount=2147483647");
  const std::string main = (db / "ChipInfo.ini").string();
  const Result show = Limited({"--db", main, "show", "VX2040", "--json"});
  ASSERT_EQ(show.status, 0) << show.err;
  const Json times = Json::parse(show.out)["program_info"]["lvd_detect_debounce"]["times"];
  EXPECT_EQ(times.size(), 4u) << times;

  const Result check = Chipdb({"--db", main, "check"});
  EXPECT_EQ(check.status, 2) << check.out;
  EXPECT_NE(check.out.find("error count-limit: LVDDetectDebounceTimeCount of [VX2000_ProgramInfo]"),
            std::string::npos)
      << check.out;
}

}  // namespace
