// The database checker behind `chipdb check`, called through its entry point
// on small broken databases that the tests write, on the bundled sample
// database and on broken and encrypted copies of it.
#include "check/check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_keys.h"
#include "chipdb/key_schema.h"
#include "config/encrypt.h"
#include "config/ini_file.h"

using malvirex::C_EncryptNewPC1;
using malvirex::IniFilePassword;
using malvirex::IsEncryptedConfigFile;
using malvirex::kEncryptOk;
using malvirex::KeySection;
using malvirex::KeyTable;
using malvirex::kKeySections;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Owns one new directory for the life of the object: the constructor creates it and the destructor
// deletes it with its contents, so databases written by one test never show up in the next. Files
// are written at the paths Write returns, and those same paths begin the expected finding lines.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X's in place with the name it chose, so it needs the string's own
    // writable buffer, and `pattern` has to be a local that can change.
    std::string pattern = (fs::temp_directory_path() / "chipdb_check_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // Creates or replaces the file and returns its full path, as the checker is to print it. Binary
  // mode keeps "\r\n" and "\n" exactly as given, which the line-ending tests depend on. The stream
  // is a temporary, so the file is flushed and closed before the function returns. Folders inside
  // `name` are not made: "lib/ChipSelectInfo.cfg" needs "lib" to exist already.
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  // The files a main file goes with, empty, so that only what a test writes
  // into them can be found.
  void WriteCompanions() const {
    // Without these three files each check would add missing-file warnings and give status 1
    // instead of 0. A test that wants content in one of them calls Write again afterwards, which
    // replaces it.
    Write("ChipSelectInfo.cfg", "[Chip_Info]\n");
    Write("ChipProperty.cfg", "");
    Write("ChipSFR.cfg", "");
  }

 private:
  fs::path path_;
};

// What one run of the checker gave: 0 for no problems, 1 when there are warnings only, 2 when
// there is an error or a file it had to have could not be read.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// The library is taken to lie beside the main file, so the part-number
// file read is the one there.
chipdb::CheckOptions OptionsFor(const std::string& main_file) {
  chipdb::CheckOptions options;
  options.main_file = main_file;
  // Only the folder of this path matters here; the tests that build their own database never
  // create a library file in it.
  options.library = (fs::path(main_file).parent_path() / "libMalvirex.so").string();
  return options;
}

// Runs the checker in this process with string streams in place of standard output and standard
// error, so a test can tell findings (`out`) from fatal messages (`err`).
Result Check(const chipdb::CheckOptions& options) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = chipdb::RunCheck(options, out, err);
  return Result{status, out.str(), err.str()};
}

// The short form for tests that need nothing beyond a main file: it fills in the options with
// OptionsFor and goes through the overload above.
Result Check(const std::string& main_file, bool werror = false) {
  chipdb::CheckOptions options = OptionsFor(main_file);
  options.werror = werror;
  return Check(options);
}

// The finding lines of an output, without the summary.
std::vector<std::string> Findings(const std::string& out) {
  // Keeps the printed order, which the sorting tests rely on. A line counts when the severity
  // follows a colon and a space, so a summary such as "1 error, 0 warnings" does not, while a
  // finding without a line number ("path: warning missing-file: ") does.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(": error ") != std::string::npos ||
        line.find(": warning ") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// `prefix` is "file:line: severity code: "; a finding line may also hold a
// column after the line: "file:line:column: severity code: ".
bool HasFinding(const std::string& out, const std::string& prefix) {
  const size_t split = prefix.find(": ") + 1;
  const std::string head = prefix.substr(0, split);
  const std::string tail = prefix.substr(split);
  for (const std::string& line : Findings(out)) {
    if (line.rfind(prefix, 0) == 0) return true;
    if (line.rfind(head, 0) != 0) continue;
    // The form with a column: in "a.ini:15:7: error bad-number: ..." the digits start at 9 and end
    // at 10, where a colon must stand, and the tail must follow from 11. Requiring `digits >
    // split` rejects a line with no digit there.
    const size_t digits = line.find_first_not_of("0123456789", split);
    if (digits > split && digits != std::string::npos && line[digits] == ':' &&
        line.compare(digits + 1, tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

// A small database that checks clean; the cases below break it. Lines:
//  1 [Chip_Info]           8 [S1]                     15 PhysicalROMSizeInternal=0x1000
//  2 ChipSeries1=S1        9 BankType=0               16 ChipItemProgramInfoSection=Pins1
//  3 [Chip_Item_List]     10 ChipItemList1=L1         17 ReservedAddrRange1=0x10, 0x1F
//  4 List1=L1             11 ProgramInfoSection=P1    18 [Pins1]
//  5 [L1]                 12 [P1]                     19 InputPinCount=2
//  6 SupportProjectType1=1, 0  13 SpeakerType1=PWM, 0
//  7 ChipItem1=C1         14 [C1]
const std::vector<std::string> kBaseLines = {
    "[Chip_Info]",
    "ChipSeries1=S1",
    "[Chip_Item_List]",
    "List1=L1",
    "[L1]",
    "SupportProjectType1=1, 0",
    "ChipItem1=C1",
    "[S1]",
    "BankType=0",
    "ChipItemList1=L1",
    "ProgramInfoSection=P1",
    "[P1]",
    "SpeakerType1=PWM, 0",
    "[C1]",
    "PhysicalROMSizeInternal=0x1000",
    "ChipItemProgramInfoSection=Pins1",
    "ReservedAddrRange1=0x10, 0x1F",
    "[Pins1]",
    "InputPinCount=2",
};

std::string MainText(const std::map<int, std::string>& replaced, const std::string& appended,
                     const char* line_end = "\n") {
  std::string text;
  for (size_t i = 0; i < kBaseLines.size(); ++i) {
    auto found = replaced.find(static_cast<int>(i + 1));
    std::string line = found == replaced.end() ? kBaseLines[i] : found->second;
    size_t at;
    // Splits a replacement at its own newlines so that each part ends in `line_end` as well.
    // `appended` is not converted: it keeps the endings it was written with, so a CR LF file may
    // finish with LF lines.
    while ((at = line.find('\n')) != std::string::npos) {
      text += line.substr(0, at) + line_end;
      line = line.substr(at + 1);
    }
    text += line + line_end;
  }
  return text + appended;
}

TEST(CheckTest, SmallBaseDatabaseIsClean) {
  TempFolder folder;
  folder.WriteCompanions();
  const Result result = Check(folder.Write("ChipInfo.ini", MainText({}, "")));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr("no problems found"));
}

// One row of the table below: the edits that break the base database, and the finding they must
// lead to.
struct Case {
  const char* code;
  const char* severity;
  const char* file;  // the file the finding is in
  // Counted in the file after the edits, not in kBaseLines.
  int line;
  // The status of the whole run, not of this finding alone. The bad-item-name row expects a
  // warning but status 2, since renaming the item to C-1 also leaves it without a section.
  int status;
  std::map<int, std::string> replaced;  // main file lines
  std::string appended;                 // to the main file
  // File name to content. These are written after the companion files and so replace them, or add
  // a further file such as Common.cfg.
  std::map<std::string, std::string> others;
  // The empty default is found in any output, so a row that leaves it out makes no demand on the
  // message.
  const char* message_part = "";
};

// 17 bytes and 2100 more make 2117, past the 2079 that the reader takes as one piece. The key and
// its value come before the semicolon, so only the comment is too long, and that is enough for the
// finding.
const std::string kLongComment = "InputPinCount=2 ;" + std::string(2100, 'x');

TEST(CheckTest, EachCodeAtItsLine) {
  // clang-format off
  const std::vector<Case> cases = {
      {"key-before-header", "error", "ChipInfo.ini", 1, 2, {{1, "Stray=1\n[Chip_Info]"}}, "", {}},
      {"line-too-long", "error", "ChipInfo.ini", 19, 2, {{19, kLongComment}}, "", {}},
      {"ignored-line", "warning", "ChipInfo.ini", 19, 1, {{19, "InputPinCount 2"}}, "", {}},
      {"duplicate-key", "warning", "ChipInfo.ini", 20, 1, {}, "InputPinCount=3\n", {}},
      {"duplicate-section", "warning", "ChipInfo.ini", 20, 1, {}, "[c1]\nRAMSize=1\n", {}},
      {"missing-section", "error", "ChipInfo.ini", 16, 2,
       {{16, "ChipItemProgramInfoSection=Pins2"}}, "", {}},
      {"missing-section", "error", "ChipInfo.ini", 7, 2, {{7, "ChipItem1=C2"}}, "", {}},
      {"missing-list", "error", "ChipInfo.ini", 10, 2, {{10, "ChipItemList1=L2"}}, "", {}},
      {"item-in-two-series", "error", "ChipInfo.ini", 23, 2,
       {{2, "ChipSeries1=S1\nChipSeries2=S2"}, {4, "List1=L1\nList2=L2"}},
       "[L2]\nChipItem1=C1\n[S2]\nChipItemList1=L2\nProgramInfoSection=P1\n", {}},
      {"bad-number", "error", "ChipInfo.ini", 15, 2, {{15, "PhysicalROMSizeInternal=12x"}}, "", {}},
      {"bad-number", "error", "ChipInfo.ini", 9, 2, {{9, "BankType=0x1"}}, "", {}},
      {"empty-project-type", "error", "ChipInfo.ini", 6, 2, {{6, "SupportProjectType1=1,"}}, "", {}},
      {"empty-project-type", "error", "ChipInfo.ini", 21, 2, {},
       "[Interchang_Chip_Info]\nGroup1=1,,L1\n", {}},
      {"end-before-start", "error", "ChipInfo.ini", 17, 2,
       {{17, "ReservedAddrRange1=0x20, 0x1F"}}, "", {}},
      {"no-banks", "error", "ChipInfo.ini", 15, 2, {{9, "BankType=1"}}, "", {}},
      {"no-banks", "error", "ChipInfo.ini", 9, 2, {{9, "BankType=4"}}, "", {}},
      {"bank-size-mismatch", "warning", "ChipInfo.ini", 10, 1,
       {{9, "BankType=0\nCommonBankSize=0x2000\nCommonBankStartAddr=0\nCommonBankEndAddr=0xFFF"}},
       "", {}},
      {"unknown-key", "warning", "ChipInfo.ini", 19, 1, {{19, "InputPinCnt=2"}}, "", {},
       "did you mean 'InputPinCount'?"},
      {"list-gap", "warning", "ChipInfo.ini", 17, 1, {{17, "ReservedAddrRange3=0x10, 0x1F"}}, "", {}},
      {"unused-section", "warning", "ChipInfo.ini", 20, 1, {}, "[Orphan]\nX=1\n", {}},
      {"unread-key", "warning", "ChipInfo.ini", 19, 1, {{19, "KeyMatrix1=2, 2"}}, "", {}},
      {"missing-key", "warning", "ChipInfo.ini", 14, 1, {{16, "RAMSize=1"}, {18, ""}, {19, ""}},
       "", {}},
      {"bad-item-name", "warning", "ChipInfo.ini", 7, 2, {{7, "ChipItem1=C-1"}}, "", {}},
      {"empty-field", "warning", "ChipInfo.ini", 14, 1,
       {{13, "SpeakerType1=PWM, 0\nSpeechChannel=A,,B"}}, "", {}},
      {"bad-value", "warning", "ChipInfo.ini", 19, 1,
       {{19, "KeyMatrixInputPort1=PA, 0, 2, 3, 1, SIDEWAYS, keys"}}, "", {}},
      {"ice-count", "warning", "ChipInfo.ini", 16, 1,
       {{15, "PhysicalROMSizeInternal=0x1000\nICEConfigData=3, 1, 2"}}, "", {}},
      {"count-limit", "error", "ChipInfo.ini", 14, 2,
       {{13, "SpeakerType1=PWM, 0\nLVDDetectDebounceTimeCount=2147483647"}}, "", {},
       "more than the reader takes (256)"},
      {"dangling-mapto", "error", "ChipSelectInfo.cfg", 6, 2, {}, "",
       {{"ChipSelectInfo.cfg", "[Chip_Info]\nChipSeries1=S1\n[S1]\nChipItem1=C1X\n[C1X]\nMapTo=C2\n"}}},
      {"dangling-isa", "error", "ChipProperty.cfg", 2, 2, {}, "",
       {{"ChipProperty.cfg", "[C1]\nISA=[Base]\n"}}},
      {"bad-reference", "warning", "ChipProperty.cfg", 2, 1, {}, "",
       {{"ChipProperty.cfg", "[C1]\nISA=Base\n"}}},
      {"isa-cycle", "error", "ChipProperty.cfg", 4, 2, {}, "",
       {{"ChipProperty.cfg", "[A]\nISA=[B]\n[B]\nISA=[A]\n"}}},
      {"dangling-include", "error", "ChipProperty.cfg", 2, 2, {}, "",
       {{"ChipProperty.cfg", "[ItemPropInclude]\nFileList={Missing.cfg}\n"}}},
      {"include-cycle", "warning", "Other.cfg", 2, 1, {}, "",
       {{"ChipProperty.cfg", "[ItemPropInclude]\nFileList={Other.cfg}\n"},
        {"Other.cfg", "[ItemPropInclude]\nFileList={ChipProperty.cfg}\n"}}},
      {"shadowed-key", "warning", "ChipProperty.cfg", 4, 1, {}, "",
       {{"ChipProperty.cfg", "[ItemPropInclude]\nFileList={Common.cfg}\n[C1]\nColor=red\n"},
        {"Common.cfg", "[C1]\nColor=blue\n"}}},
      {"dangling-reference", "error", "ChipProperty.cfg", 2, 2, {}, "",
       {{"ChipProperty.cfg", "[C1]\nWriter=[W]\n"}}},
      {"list-gap", "warning", "ChipSFR.cfg", 3, 1, {}, "",
       {{"ChipSFR.cfg", "[C1]\nSFR1={A, 00H}\nSFR3={B, 01H}\n"}}},
      {"bad-number", "error", "ChipSFR.cfg", 2, 2, {}, "", {{"ChipSFR.cfg", "[C1]\nSFR1={A, 0G}\n"}}},
      {"bad-value", "error", "ChipSFR.cfg", 2, 2, {}, "", {{"ChipSFR.cfg", "[C1]\nSFR1=A, 00H\n"}}},
  };
  // clang-format on
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.code) + " in " + row.file + ":" + std::to_string(row.line));
    // Both line endings must give the same line numbers, codes and status; a carriage return taken
    // as part of a value or counted as a line would show here.
    for (const char* line_end : {"\n", "\r\n"}) {
      TempFolder folder;
      folder.WriteCompanions();
      const std::string main =
          folder.Write("ChipInfo.ini", MainText(row.replaced, row.appended, line_end));
      // Has to come after WriteCompanions, which would otherwise overwrite the row's file with its
      // own stand-by content.
      for (const auto& [name, text] : row.others) folder.Write(name, text);
      const Result result = Check(main);
      const std::string prefix = (folder.path() / row.file).string() + ":" +
                                 std::to_string(row.line) + ": " + row.severity + " " + row.code +
                                 ": ";
      EXPECT_TRUE(HasFinding(result.out, prefix)) << prefix << "\n" << result.out;
      EXPECT_EQ(result.status, row.status) << result.out;
      EXPECT_THAT(result.out, HasSubstr(row.message_part));
    }
  }
}

TEST(CheckTest, WerrorTurnsWarningsIntoErrors) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string main = folder.Write("ChipInfo.ini", MainText({}, "InputPinCount=3\n"));
  EXPECT_EQ(Check(main).status, 1);
  const Result result = Check(main, true);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(HasFinding(result.out, main + ":20: error duplicate-key: ")) << result.out;
  EXPECT_THAT(result.out, HasSubstr("1 error, 0 warnings"));
}

// When the main file cannot be read, nothing goes to standard output, not even a summary; the file
// is named on standard error and the status is the one for errors.
TEST(CheckTest, UnreadableMainFileIsFatal) {
  TempFolder folder;
  const Result result = Check((folder.path() / "Missing.ini").string());
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("Missing.ini"));
  EXPECT_TRUE(result.out.empty());
}

TEST(CheckTest, FindingsAreSortedByFileThenLine) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string main = folder.Write(
      "ChipInfo.ini", MainText({{19, "InputPinCnt=2"}, {2, "ChipSeries1=S1\nChipSeries2=S9"}}, ""));
  folder.Write("ChipProperty.cfg", "[C1]\nISA=[Base]\n");
  const std::vector<std::string> lines = Findings(Check(main).out);
  // Stops the test here if the count differs, since the lines below index the vector.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], HasSubstr("ChipInfo.ini:3: error missing-section"));
  EXPECT_THAT(lines[1], HasSubstr("ChipInfo.ini:20:1: warning unknown-key"));
  EXPECT_THAT(lines[2], HasSubstr("ChipProperty.cfg:2:5: error dangling-isa"));
}

// Where several items lead to findings on one line, they come in the order
// of the items' names, not of their sections or of the lists that name
// them: each case here has them the other way round.
TEST(CheckTest, FindingsThatSeveralItemsLeadToFollowTheItemNames) {
  // One database and the complete list of findings it must give, in order.
  struct Row {
    std::map<int, std::string> replaced;  // of the main file
    std::string appended;
    const char* file;
    const char* text;
    // Written without the folder, which is put in front when the lines are compared.
    std::vector<std::string> findings;  // "file:line: severity code: message", in order
  };
  const std::vector<Row> cases = {
      // Two spellings of one chip item, in two series: by name, C1 before c1.
      {{{2, "ChipSeries1=S2\nChipSeries2=S1"}, {4, "List1=L1\nList2=L2"}, {9, "BankType=1"}},
       "[L2]\nChipItem1=c1\n[S2]\nBankType=1\nChipItemList1=L2\nProgramInfoSection=P1\n",
       "ChipProperty.cfg",
       "",
       {"ChipInfo.ini:17: error no-banks: chip item C1 of series [S1]",
        "ChipInfo.ini:17: error no-banks: chip item C1 of series [S2]"}},
      // The cycle is told from the first of its items.
      {{},
       "",
       "ChipProperty.cfg",
       "[B]\nISA=[A]\n[A]\nISA=[B]\n",
       {"ChipProperty.cfg:2: error isa-cycle: ISA of [B] is part of an inheritance cycle (A -> B "
        "-> A)",
        "ChipProperty.cfg:4: error isa-cycle: ISA of [A] is part of an inheritance cycle (A -> B "
        "-> A)"}},
      // C reads the SFR2 of its parent P before P's own table is looked at.
      {{},
       "",
       "ChipSFR.cfg",
       "[P]\nSFR2={X, 0G}\n[C]\nISA=[P]\nSFR1={A, 00H}\n",
       {"ChipSFR.cfg:2:10: error bad-number: SFR2: address '0G'",
        "ChipSFR.cfg:2: warning list-gap: SFR2 of [P]"}},
  };
  for (const Row& row : cases) {
    SCOPED_TRACE(row.findings.front());
    TempFolder folder;
    folder.WriteCompanions();
    // Replaces the empty companion file of that name. For the first case the text is empty too, so
    // only its main file has problems.
    folder.Write(row.file, row.text);
    const std::vector<std::string> lines =
        Findings(Check(folder.Write("ChipInfo.ini", MainText(row.replaced, row.appended))).out);
    // The counts must match exactly, so a finding that is missing, extra or reported twice fails
    // before the order is looked at.
    ASSERT_EQ(lines.size(), row.findings.size());
    for (size_t n = 0; n < lines.size(); ++n) {
      // The path operator is used as plain joining: the folder, a separator and the whole finding
      // text, which makes the start of the line as the checker prints it.
      EXPECT_THAT(lines[n], ::testing::StartsWith((folder.path() / row.findings[n]).string()));
    }
  }
}

// Copies the sample database into the folder.
void CopySample(const TempFolder& folder) {
  // Takes the direct entries only and expects each to be a regular file; copy_file throws on a
  // folder. It also refuses to overwrite, so the copy must be made before a test writes files with
  // the same names.
  for (const auto& entry : fs::directory_iterator(MALVIREX_SAMPLE_DB)) {
    fs::copy_file(entry.path(), folder.path() / entry.path().filename());
  }
}

// Reads the bytes unchanged, so that positions and newline counts agree with the file on disk. A
// file that cannot be opened gives an empty string, which the callers notice when their search
// finds nothing.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CheckTest, SampleDatabaseIsClean) {
  const Result result = Check(std::string(MALVIREX_SAMPLE_DB) + "/ChipInfo.ini");
  EXPECT_THAT(result.out,
              HasSubstr("part-number file: " MALVIREX_SAMPLE_DB "/ChipSelectInfo.cfg\n"));
  EXPECT_EQ(result.status, 0) << result.out;
  // The count covers more than the four files a database is looked up by: ChipProperty.cfg
  // includes ChipPropertyCommon.cfg, and that one is checked and counted as well.
  EXPECT_THAT(result.out, HasSubstr("no problems found in 5 files"));
}

// All the problems are planted in one copy and checked in a single run, so none of them may hide
// another.
TEST(CheckTest, BrokenSampleCopyFindsEveryPlantedProblem) {
  struct Plant {
    const char* file;
    // Must occur in the file as it stands once the earlier plants are in; the first occurrence is
    // the one replaced. Some texts run on into the next line just to pick the right place, as with
    // SupportProjectType2 before ChipItem1=VX2020.
    const char* original;
    // The same as `original` for [AM3000_ProgramInfo]: that section becomes unused through the
    // plant before it, which makes the series name AM3000_ProgInfo instead.
    const char* broken;
    // Must reach to the end of its line, because the search adds a newline to it. It can be longer
    // than `broken`, as for IndependentPinPort1, where the rest of the line was already in the
    // sample.
    const char* marker;  // the text of the line the finding is on
    const char* severity;
    const char* code;
  };
  const std::vector<Plant> plants = {
      {"ChipInfo.ini", "ChipItemList2=VX1000_Mask_List", "ChipItemList2=VX1000_Mask_Lst",
       "ChipItemList2=VX1000_Mask_Lst", "error", "missing-list"},
      {"ChipInfo.ini", "TestCodeSize=0x30", "TestCodeSize=0x3G", "TestCodeSize=0x3G", "error",
       "bad-number"},
      {"ChipInfo.ini", "ChipItem3=AM3040", "ChipItem3=AM3040\nChipItem4=VX1005", "ChipItem4=VX1005",
       "error", "item-in-two-series"},
      {"ChipInfo.ini", "ProgramInfoSection=AM3000_ProgramInfo",
       "ProgramInfoSection=AM3000_ProgInfo", "ProgramInfoSection=AM3000_ProgInfo", "error",
       "missing-section"},
      {"ChipInfo.ini", "[AM3000_ProgramInfo]", "[AM3000_ProgramInfo]", "[AM3000_ProgramInfo]",
       "warning", "unused-section"},
      {"ChipInfo.ini", "IndepententPinPort1=PB, 0, 1, 0x0001, 7",
       "IndependentPinPort1=PB, 0, 1, 0x0001, 7",
       "IndependentPinPort1=PB, 0, 1, 0x0001, 7, IN, Mode pin", "warning", "unknown-key"},
      {"ChipInfo.ini", "ReservedAddrRange2=0x7FF0, 0x7FFF", "ReservedAddrRange2=0x7FF0, 0x7FEF",
       "ReservedAddrRange2=0x7FF0, 0x7FEF", "error", "end-before-start"},
      {"ChipInfo.ini", "SupportProjectType2=2, 0\nChipItem1=VX2020",
       "SupportProjectType2=, 0\nChipItem1=VX2020", "SupportProjectType2=, 0", "error",
       "empty-project-type"},
      {"ChipSelectInfo.cfg", "MapTo=AM5160_EXT", "MapTo=AM5160_EXTRA", "MapTo=AM5160_EXTRA",
       "error", "dangling-mapto"},
      {"ChipProperty.cfg", "FileList={ChipPropertyCommon.cfg}",
       "FileList={ChipPropertyCommon.cfg, Gone.cfg}", "FileList={ChipPropertyCommon.cfg, Gone.cfg}",
       "error", "dangling-include"},
      {"ChipPropertyCommon.cfg", "[ChipBase]", "[ChipBase]\nISA=[AM_Family]", "ISA=[AM_Family]",
       "error", "isa-cycle"},
      {"ChipSFR.cfg", "SFR20={PD_DIR, 07H}", "SFR20={PD_DIR, 07Q}", "SFR20={PD_DIR, 07Q}", "error",
       "bad-number"},
  };
  TempFolder folder;
  CopySample(folder);
  for (const Plant& plant : plants) {
    const fs::path path = folder.path() / plant.file;
    std::string text = ReadText(path);
    const size_t at = text.find(plant.original);
    ASSERT_NE(at, std::string::npos) << plant.original;
    text.replace(at, std::string(plant.original).size(), plant.broken);
    // The file is written back after each plant and read again for the next, so several plants in
    // one file add up.
    std::ofstream(path, std::ios::binary) << text;
  }
  const Result result = Check((folder.path() / "ChipInfo.ini").string());
  EXPECT_EQ(result.status, 2);
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.broken);
    // The line is worked out only now, from the finished file, since plants that add a line move
    // everything below them.
    const std::string text = ReadText(folder.path() / plant.file);
    const size_t at = text.find(std::string(plant.marker) + "\n");
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    const std::string prefix = (folder.path() / plant.file).string() + ":" + std::to_string(line) +
                               ": " + plant.severity + " " + plant.code + ": ";
    EXPECT_TRUE(HasFinding(result.out, prefix)) << prefix << "\n" << result.out;
  }
}

TEST(CheckTest, EncryptedMainFileReportsLinesOfItsDecryptedText) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string plain =
      folder.Write("plain.ini", MainText({{15, "PhysicalROMSizeInternal=12x"}}, ""));
  const std::string main = (folder.path() / "ChipInfo.ini").string();
  C_EncryptNewPC1 cipher;
  const std::string password = IniFilePassword();
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), main.c_str(), password.c_str(), nullptr), kEncryptOk);
  // With the plain file gone, the encrypted one is the only source the finding can come from.
  fs::remove(plain);
  // Makes sure the file really is recognised as encrypted; otherwise the test could pass on
  // ordinary text.
  ASSERT_TRUE(IsEncryptedConfigFile(main.c_str()));
  const Result result = Check(main);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(HasFinding(result.out, main + ":15: error bad-number: ")) << result.out;
  // The one planted problem and nothing else, so the rest of the text came through decryption
  // intact.
  EXPECT_EQ(Findings(result.out).size(), 1u) << result.out;
}

// The finding lines as one string, for searches that the summary must not influence.
std::string FindingsText(const std::string& out) {
  std::string text;
  for (const std::string& line : Findings(out)) text += line + "\n";
  return text;
}

// A companion file that is looked for by its default name may be absent at the price of a warning,
// and the three warnings give status 1. The finding has no line number, as there is no file to
// count in.
TEST(CheckTest, MissingCompanionFilesAreWarnings) {
  TempFolder folder;
  const std::string main = folder.Write("ChipInfo.ini", MainText({}, ""));
  const Result result = Check(main);
  EXPECT_EQ(result.status, 1) << result.out;
  for (const char* name : {"ChipSelectInfo.cfg", "ChipProperty.cfg", "ChipSFR.cfg"}) {
    const std::string path = (folder.path() / name).string();
    EXPECT_TRUE(HasFinding(result.out, path + ": warning missing-file: ")) << name << result.out;
  }
  EXPECT_EQ(Findings(result.out).size(), 3u) << result.out;

  // A file the options name must be there.
  chipdb::CheckOptions options = OptionsFor(main);
  // Once named in the options, an absent file is fatal: status 2, with the name on standard error
  // instead of a finding.
  options.property_file = (folder.path() / "Other.cfg").string();
  const Result named = Check(options);
  EXPECT_EQ(named.status, 2);
  EXPECT_THAT(named.err, HasSubstr("Other.cfg"));
}

// The main file is checked and let go of before the property files are
// read; named again as one of them, it is read again with what the first
// checks learnt of its sections.
TEST(CheckTest, MainFileNamedAsPropertyAndRegisterFileIsCheckedInEveryRole) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string main =
      folder.Write("ChipInfo.ini", MainText({{17,
                                              "ReservedAddrRange1=0x10, 0x1F\nSFR1={PA, 00H}\n"
                                              "Bogus=1"}},
                                            "[Prop1]\nISA=[Nowhere]\n"));
  chipdb::CheckOptions options = OptionsFor(main);
  options.property_file = main;
  options.sfr_file = main;
  const Result result = Check(options);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(
      HasFinding(result.out, main + ":19: warning unknown-key: key 'Bogus' of chip item [C1]"))
      << result.out;
  EXPECT_TRUE(HasFinding(result.out, main + ":19: warning unknown-key: key 'Bogus' of chip item "
                                            "and register item [C1]"))
      << result.out;
  EXPECT_THAT(result.out, HasSubstr(main + ":23:5: error dangling-isa: ISA names [Nowhere]"));
  // Unused in the main file's role, whatever the other roles make of it.
  EXPECT_TRUE(HasFinding(result.out, main + ":22: warning unused-section: section [Prop1] "))
      << result.out;
}

// Two part-number files exist: a broken one beside the main file and a good one in "lib". Which of
// them is read shows both in the status and in the first line of output.
TEST(CheckTest, PartNumbersAreReadWhereTheLibraryReadsThem) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string broken = "[Chip_Info]\nChipSeries1=S1\n[S1]\nChipItem1=C1X\n[C1X]\nMapTo=C2\n";
  folder.Write("ChipSelectInfo.cfg", broken);
  const std::string main = folder.Write("ChipInfo.ini", MainText({}, ""));
  // Made here because Write does not create folders.
  fs::create_directory(folder.path() / "lib");
  const std::string library_partno = folder.Write("lib/ChipSelectInfo.cfg", "[Chip_Info]\n");

  chipdb::CheckOptions options = OptionsFor(main);
  options.library = (folder.path() / "lib" / "libMalvirex.so").string();
  const Result beside_library = Check(options);
  // Status 0 shows that the broken file beside the main file was left alone once the library lies
  // elsewhere.
  EXPECT_EQ(beside_library.status, 0) << beside_library.out;
  EXPECT_EQ(beside_library.out.rfind("part-number file: " + library_partno + "\n", 0), 0u)
      << beside_library.out;

  options.partno_file = (folder.path() / "ChipSelectInfo.cfg").string();
  const Result named = Check(options);
  EXPECT_EQ(named.status, 2);
  EXPECT_TRUE(HasFinding(named.out, options.partno_file + ":6: error dangling-mapto: "))
      << named.out;
  EXPECT_EQ(named.out.rfind("part-number file: " + options.partno_file + "\n", 0), 0u);
}

TEST(CheckTest, ByteOrderMarkIsOneErrorAtItsPlace) {
  for (const char* line_end : {"\n", "\r\n"}) {
    TempFolder folder;
    folder.WriteCompanions();
    const std::string main =
        folder.Write("ChipInfo.ini", "\xEF\xBB\xBF" + MainText({}, "", line_end));
    const Result result = Check(main);
    EXPECT_EQ(result.status, 2);
    const std::vector<std::string> lines = Findings(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_THAT(lines[0], HasSubstr(main + ":1:1: error bom: "));
    EXPECT_THAT(lines[0], HasSubstr("[Chip_Info]"));
  }
}

TEST(CheckTest, ConsequencesAreCountedOnTheirCause) {
  // A database with one cause and several effects: only the cause may be printed, ending in the
  // number of effects folded into it.
  struct Folded {
    const char* what;
    std::string appended;
    std::map<std::string, std::string> others;
    std::string finding;  // file name and line, severity and code
    const char* tail;
  };
  const std::vector<Folded> cases = {
      {"a repeated section and its repeated keys",
       "[C1]\nRAMSize=1\nRAMSize=2\nChipItemID=1\n",
       {{"x", ""}},
       "ChipInfo.ini:20: warning duplicate-section: ",
       "(and 1 consequence)"},
      {"a missing include and the items it would define",
       "",
       {{"ChipProperty.cfg",
         "[ItemPropInclude]\nFileList={Gone.cfg}\n[C1]\nISA=[Base]\nWriter=[W]\nTools={[A], "
         "[B]}\n"}},
       "ChipProperty.cfg:2:11: error dangling-include: ",
       "(and 4 consequences)"},
      {"one unlisted list named twice",
       "[Module_List]\nModule1=M1\n[M1]\nModuleName=m\nChipItemList1=L9\n",
       {{"y", ""}},
       "ChipInfo.ini:10:15: error missing-list: ",
       "(and 1 consequence)"},
  };
  for (const Folded& row : cases) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    folder.WriteCompanions();
    for (const auto& [name, text] : row.others) folder.Write(name, text);
    std::map<int, std::string> replaced;
    if (std::string(row.what) == "one unlisted list named twice") replaced[10] = "ChipItemList1=L9";
    const std::string main = folder.Write("ChipInfo.ini", MainText(replaced, row.appended));
    const Result result = Check(main);
    const std::vector<std::string> lines = Findings(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_EQ(lines[0].rfind((folder.path() / row.finding).string(), 0), 0u) << lines[0];
    EXPECT_THAT(lines[0], ::testing::EndsWith(row.tail));
  }
}

TEST(CheckTest, AnOverLongLineIsOneFindingWithItsPiecesCounted) {
  // A line of 1.2 MB in [Pins1]: its first piece the key the section needs,
  // then 300 pieces that are keys nothing reads (each a key of its own),
  // 300 that are no key line at all and a short last one. Each piece is a
  // line to the reader, and every problem it makes is a consequence of the
  // one long line.
  std::string line = "InputPinCount=2";
  // Spaces fill the first piece to exactly 2079 bytes, so the next piece starts with "Stray0=1".
  // If any piece were a byte longer or shorter, all later keys would be cut at the wrong place.
  line += std::string(2079 - line.size(), ' ');
  // Each round adds two full pieces: a key line, then 2079 bytes without an equals sign. The
  // number in the key keeps the pieces from being duplicates of each other.
  for (int n = 0; n < 300; ++n) {
    const std::string key = "Stray" + std::to_string(n) + "=1";
    line += key + std::string(2079 - key.size(), ' ');
    line += std::string(2079, 'y');
  }
  line += "tail";
  TempFolder folder;
  folder.WriteCompanions();
  const std::string main = folder.Write("ChipInfo.ini", MainText({{19, line}}, ""));
  const Result result = Check(main);
  const std::vector<std::string> lines = Findings(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out.substr(0, 2000);
  EXPECT_EQ(lines[0].rfind(main + ":19: error line-too-long: line of " +
                               std::to_string(line.size()) + " bytes: ",
                           0),
            0u)
      << lines[0];
  // 1 + 2 * 300 + 1 makes 602 pieces, and InputPinCount with the 300 Stray keys makes 301 key
  // lines. The consequences are the 300 unknown keys, the 300 pieces that are no key line and the
  // short tail: 601. The line is 601 * 2079 + 4 = 1249483 bytes long.
  EXPECT_THAT(lines[0], HasSubstr("602 pieces, 301 of them key lines"));
  EXPECT_THAT(lines[0], ::testing::EndsWith("(and 601 consequences)"));
  EXPECT_EQ(result.status, 2);
}

// Ignoring a code removes its findings from the status as well as from the output: with one of the
// two warnings ignored the status is still 1, and with both it is 0 and the summary reports no
// problems.
TEST(CheckTest, IgnoredCodesAreLeftOut) {
  TempFolder folder;
  folder.WriteCompanions();
  const std::string main =
      folder.Write("ChipInfo.ini", MainText({{19, "InputPinCnt=2"}}, "[Orphan]\nX=1\n"));
  chipdb::CheckOptions options = OptionsFor(main);
  options.ignore = {"unknown-key"};
  const Result some = Check(options);
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(FindingsText(some.out).find("unknown-key"), std::string::npos) << some.out;
  options.ignore = {"unknown-key", "unused-section"};
  const Result none = Check(options);
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_THAT(none.out, HasSubstr("no problems found"));
}

// Guards the key tables and the matching against each other: every row must be found under its own
// name, so that adding a row which another one shadows fails here.
TEST(CheckTest, EveryKeyOfTheKeyTablesIsAccepted) {
  for (KeySection section : kKeySections) {
    const KeyTable table = KeysOf(section);
    SCOPED_TRACE(table.label);
    ASSERT_GT(table.count, 0u);
    std::vector<const KeySchema*> rows;
    // Pointers to the table's own rows, since the match below is compared by address with the row
    // being tried.
    for (const KeySchema& row : table) rows.push_back(&row);
    std::set<std::string> names;
    for (const KeySchema& row : table) {
      EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
      // A numbered row is tried with a two-digit number, so reading only the first digit would
      // give 1 instead of 12.
      const std::string key = row.numbered ? std::string(row.name) + "12" : row.name;
      int number = 0;
      EXPECT_EQ(chipdb::check::MatchKey(rows, key, &number), &row) << key;
      if (row.numbered) {
        EXPECT_EQ(number, 12) << key;
      }
      // A key that is already right, number included, must be its own nearest match; the "did you
      // mean" hint is built on such suggestions.
      EXPECT_EQ(chipdb::check::NearestKey(rows, key), key);
    }
  }
}

// The check names what keeps the library from loading a database.
TEST(CheckTest, LoadFailuresAreDescribed) {
  // A main file that the library does not load, and a part of the reason that must be given for
  // it.
  struct Failure {
    const char* what;
    std::map<int, std::string> replaced;
    std::string appended;
    const char* reason;
  };
  const std::vector<Failure> cases = {
      {"an empty project type field",
       {{6, "SupportProjectType1=1,"}},
       "",
       "ChipInfo.ini:6: SupportProjectType1 of list [L1] has an empty variant field"},
      {"a group without variant",
       {},
       "[Interchang_Chip_Info]\nGroup1=1,,L1\n",
       "ChipInfo.ini:21: Group1 of [Interchang_Chip_Info] has no variant field"},
      {"a byte-order mark",
       {{1, "\xEF\xBB\xBF[Chip_Info]"}},
       "",
       "ChipInfo.ini:1: the file starts "
       "with a UTF-8 byte-order mark"},
  };
  for (const Failure& row : cases) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    chipdb::CheckOptions options;
    // Only the main file is set and no companion files are written, so a reason found here can
    // come from the main file alone.
    options.main_file = folder.Write("ChipInfo.ini", MainText(row.replaced, row.appended));
    EXPECT_THAT(chipdb::DescribeLoadFailure(options), HasSubstr(row.reason));
  }
  TempFolder folder;
  chipdb::CheckOptions options;
  options.main_file = folder.Write("ChipInfo.ini", MainText({}, ""));
  // An empty string means that nothing was found to keep the database from loading.
  EXPECT_EQ(chipdb::DescribeLoadFailure(options), "");
  // The library's Load reads no companion file: one that cannot be read is
  // no reason.
  fs::create_directory(folder.path() / "ChipProperty.cfg");
  EXPECT_EQ(chipdb::DescribeLoadFailure(options), "");
  // A main file that is absent does count as a reason, unlike the companion above.
  options.main_file = (folder.path() / "Missing.ini").string();
  EXPECT_THAT(chipdb::DescribeLoadFailure(options), HasSubstr("cannot read"));
}

}  // namespace
