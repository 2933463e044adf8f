// The chipdb tool run as a subprocess on the sample database, as its users
// run it: exit status, standard output and standard error are all checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::string_literals;

using tool_process::ReadFile;
using tool_process::Result;

// The folder path is compiled in, and callers append the file they want, such as `SampleDb() /
// "ChipInfo.ini"`. Two tests also search the tool's output for this path, because a report may
// name the database file but not the folder it lies in.
fs::path SampleDb() { return fs::path(MALVIREX_SAMPLE_DB); }

// A fresh folder per test, removed afterwards.
class ChipdbTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the six X's in place and creates the folder, so the pattern has to be a
  // writable string rather than a literal. dir_ is set only after that succeeded. A failed ASSERT
  // here makes the framework skip the test body.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chipdb_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code, remove_all reports trouble there instead of throwing, so a failed
    // cleanup does not fail the test. If SetUp failed, dir_ is empty and nothing is removed.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the tool with the arguments; standard input is empty unless given.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    return tool_process::RunProgram(dir_, CHIPDB_EXE, args, input);
  }

  // Runs show and returns the parsed report. The checks are EXPECT because ASSERT can't be used in
  // a function that returns a value. After a failure the caller therefore goes on with whatever
  // was parsed, and its own comparisons fail too.
  Json ShowJson(const std::string& item, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"show", item, "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    Result result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    // The last argument turns exceptions off: bad input gives a discarded value, which the next
    // line reports together with the text that didn't parse.
    Json parsed = Json::parse(result.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << result.out;
    return parsed;
  }

  // Belongs to one test alone, so fixed names such as plain.ini can't collide between tests, even
  // when several run at once.
  fs::path dir_;
};

// Counts line ends, not pieces of text: "a\nb" gives 1 and "a" gives 0. A message expected to
// count 1 must therefore also end its line.
int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Well-formed XML in the small form the map writes: balanced elements, quoted
// attributes, escaped text. Returns the root element's name, or "" when
// malformed.
std::string XmlRoot(const std::string& xml) {
  // Names of the elements opened but not yet closed, innermost last. The text is well formed only
  // if this is empty at the end.
  std::vector<std::string> open;
  std::string root;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    // The tag is taken to end at the first '>', so a '>' inside an attribute value has to be
    // written escaped. A raw one would cut the tag short and usually leave an odd number of
    // quotes, which is refused below.
    size_t end = xml.find('>', at);
    if (end == std::string::npos) return "";
    std::string tag = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty()) return "";
    // The XML declaration neither opens an element nor counts as the root. Comments have no such
    // exception: "<!-- x -->" would be pushed as an element named "!--" and the text would be
    // reported as malformed.
    if (tag[0] == '?') continue;
    // A closing tag must name the innermost open element: "<a><b></a>" fails here because "b" is
    // on top, and a stray "</a>" fails because the stack is empty.
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return "";
      open.pop_back();
      continue;
    }
    size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) return "";
    bool self_closing = tag.back() == '/';
    // The name stops at the first space or slash: "svg width=.." gives "svg" and "br/" gives "br".
    // Without either, find_first_of returns npos and the whole tag is the name.
    std::string name = tag.substr(0, tag.find_first_of(" /"));
    // Only the first element sets the root. Later ones are checked for balance alone.
    if (root.empty()) root = name;
    if (!self_closing) open.push_back(name);
  }
  return open.empty() ? root : "";
}

TEST_F(ChipdbTest, ListFiltersByWildcards) {
  struct Case {
    std::string pattern;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Each row gives a wildcard pattern, texts that must appear and texts that must not. '?' stands
  // for one character and '*' for any run: "AM5?60*" takes AM5160 and AM5160_EXT but not AM5110. A
  // pattern can also match a series, as the last row does, and then its chip items are listed.
  const Case cases[] = {
      {"", {"VX1005", "VX2080", "AM5180E", "AM3040", "project types: all"}, {}},
      {"AM5?60*", {"AM5160", "AM5160_EXT", "AM5100_Series"}, {"AM5110", "VX1005", "AM3010"}},
      {"AM51?0", {"AM5110", "AM5180E"}, {"VX1005"}},  // the series name matches
      {"*_EXT", {"AM5160_EXT"}, {"AM5180E", "VX2010"}},
      {"VX2000_Series", {"VX2000A", "VX2080", "1,1  2,0  2,1"}, {"VX1005"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> args = {"list"};
    // The empty pattern means no argument at all, which lists everything. Passing "" would test
    // something else.
    if (!c.pattern.empty()) args.push_back(c.pattern);
    Result result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    for (const std::string& text : c.present) EXPECT_NE(result.out.find(text), std::string::npos);
    for (const std::string& text : c.absent) EXPECT_EQ(result.out.find(text), std::string::npos);
  }
  // No match is an answer of its own: status 1 and nothing on standard output, so a script can
  // tell it from a usage error (3) or an unreadable database (2).
  Result none = Run({"list", "NOPE*"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.out.empty());
}

// Bank counts, image sizes and windows of one item of every bank type, as the
// bank rules give them for the sizes in ChipInfo.ini.
TEST_F(ChipdbTest, ShowGivesTheBanksOfEveryBankType) {
  struct Case {
    std::string item;
    uint32_t bank_type, count, image;
    std::vector<std::vector<uint32_t>> windows;  // bank, start, end
  };
  // The image size is not the sum of the windows. For VX2010 they cover 0x8000 and 0x2000 bytes,
  // 0xA000 together, while the image takes 0xE000. For AM3020 two windows of 0x4000 bytes stand
  // against an image of 0x9000. Both figures are therefore checked separately.
  const Case cases[] = {
      {"VX1010", 0, 1, 0x2000, {{0, 0x0000, 0x1FFF}}},
      {"VX2000A", 2, 1, 0x8000, {{0, 0x0000, 0x3FFF}}},
      {"VX2010", 2, 2, 0xE000, {{0, 0x0000, 0x7FFF}, {1, 0x4000, 0x5FFF}}},
      {"AM5110", 3, 2, 0x14000, {{0, 0x0000, 0x1FFF}, {1, 0x8000, 0xFFFF}}},
      {"AM3020", 1, 2, 0x9000, {{0, 0x1000, 0x4FFF}, {1, 0x1000, 0x4FFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Json report = ShowJson(c.item);
    const Json& banks = report["banks"];
    EXPECT_EQ(banks["bank_type"], c.bank_type);
    EXPECT_EQ(banks["internal"]["bank_count"], c.count);
    EXPECT_EQ(banks["internal"]["image_size"], c.image);
    // Fatal, because the loop indexes the report's array by the expected count, and a const JSON
    // array does not check its bounds.
    ASSERT_EQ(banks["internal"]["windows"].size(), c.windows.size());
    for (size_t i = 0; i < c.windows.size(); ++i) {
      const Json& window = banks["internal"]["windows"][i];
      EXPECT_EQ(window["bank"], c.windows[i][0]);
      EXPECT_EQ(window["start"], c.windows[i][1]);
      EXPECT_EQ(window["end"], c.windows[i][2]);
    }
    // None of the items in the table has external ROM, and the report must still carry the
    // section, with a count of zero and an empty list.
    EXPECT_EQ(banks["external"]["bank_count"], 0u);
    EXPECT_TRUE(banks["external"]["windows"].empty());
  }
}

// One item whose external ROM fills all its banks and one whose last bank is only part filled.
// Between them they pin the numbering and the end address of the last window.
TEST_F(ChipdbTest, ShowGivesExternalRomBanks) {
  Json ext = ShowJson("AM5160_EXT");
  const Json& banks = ext["banks"];
  EXPECT_EQ(banks["internal"]["bank_count"], 9u);
  EXPECT_EQ(banks["external"]["rom_size"], 0x100000u);
  // 32 banks for 0x100000 bytes make 0x8000 bytes a bank. They are numbered from 32, so the last
  // is 32 + 32 - 1 = 63. The numbering does not follow on from the internal banks, of which there
  // are only 9.
  EXPECT_EQ(banks["external"]["bank_count"], 32u);
  EXPECT_EQ(banks["external"]["first_bank"], 32u);
  ASSERT_EQ(banks["external"]["windows"].size(), 32u);
  EXPECT_EQ(banks["external"]["windows"][0]["bank"], 32u);
  EXPECT_EQ(banks["external"]["windows"][31]["bank"], 63u);
  EXPECT_EQ(banks["external"]["windows"][31]["end"], 0xFFFFu);
  EXPECT_EQ(ext["program_memory"]["ext_rom_code_start"]["first_bank"], 32u);
  EXPECT_EQ(ext["program_memory"]["max_ext_rom_size"], 0x1000000u);
  EXPECT_EQ(ext["series"]["section"], "AM5100_Series");
  EXPECT_EQ(ext["debugger"]["program_memory_table_id"], 0x12u);

  Json partial = ShowJson("AM5180E");
  const Json& windows = partial["banks"]["external"]["windows"];
  // Four banks from 32 on end at 35. The last stops at 0xBFFF where a full one, as above, ends at
  // 0xFFFF. External numbering again starts at 32 although this item has 17 internal banks.
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_EQ(windows[3]["bank"], 35u);
  EXPECT_EQ(windows[3]["end"], 0xBFFFu);
  EXPECT_EQ(partial["banks"]["internal"]["bank_count"], 17u);
}

TEST_F(ChipdbTest, ShowGivesIceBytesRangesPortsAndLibraries) {
  Json am3010 = ShowJson("AM3010");
  // Json::array makes the expected value a list whatever its elements are. A bare braced list can
  // turn into an object when it looks like key and value pairs.
  EXPECT_EQ(am3010["ice"]["config_data"], Json::array({0x30, 0x10}));
  EXPECT_EQ(am3010["ice"]["mini_usb"], "");
  EXPECT_EQ(am3010["debugger"], nullptr);

  Json vx1020 = ShowJson("VX1020");
  EXPECT_EQ(vx1020["ice"]["config_data"], Json::array({0x10, 0x20, 0x00, 0x01}));
  EXPECT_EQ(vx1020["ice"]["mini_usb"], "VX10:20:OTP");
  ASSERT_EQ(vx1020["reserved_ranges"].size(), 2u);
  EXPECT_EQ(vx1020["reserved_ranges"][1]["start"], 0x3FF0u);
  EXPECT_EQ(vx1020["reserved_ranges"][1]["end"], 0x3FFFu);
  EXPECT_EQ(vx1020["ports"]["DirectTriggerPort"].size(), 2u);
  // contains() asks for the key itself. Indexing this non-const object with a missing key would
  // insert a null entry instead, so a port list that isn't filled has to be tested this way.
  EXPECT_FALSE(vx1020["ports"].contains("ADCPinPort"));

  Json vx2020 = ShowJson("VX2020");
  const Json& spi = vx2020["ports"]["SPIPinPort"];
  // Fatal for the same reason as with the bank windows: spi is a const reference and the next
  // check reads its first element.
  ASSERT_EQ(spi.size(), 1u);
  // Compared as a whole object, so a missing, extra or renamed member fails as well as a wrong
  // value. The braced pairs become an object because each begins with a string.
  EXPECT_EQ(spi[0], (Json{{"name", "PD"},
                          {"number1", 4},
                          {"number2", 4},
                          {"number3", 0xF0},
                          {"number4", 33},
                          {"direction", "OUT"},
                          {"text", "SPI flash"}}));
  EXPECT_EQ(vx2020["ports"]["UART_ReceiverPinPort"][0]["direction"], "IN");
  EXPECT_EQ(vx2020["ports"]["PWMPinPort"].size(), 2u);
  EXPECT_EQ(vx2020["pins"]["io"], 32u);
  EXPECT_EQ(vx2020["program_info"]["synthesis_libraries"],
            Json::array({"VXSpeechMelody4", "VXMidi8"}));
  // The names under program_info and this list answer different questions: the first is a plain
  // list of names, the second gives the details of each library, such as alias and RAM use.
  ASSERT_EQ(vx2020["synthesis_libraries"].size(), 2u);
  EXPECT_EQ(vx2020["synthesis_libraries"][1]["alias"], "4S8P");
  EXPECT_EQ(vx2020["synthesis_libraries"][1]["used_ram"], 0x50u);

  Json am5160 = ShowJson("AM5160");
  EXPECT_EQ(am5160["key_matrix"]["combinations"][2], Json::array({8, 16}));
  EXPECT_EQ(am5160["debounce"]["direct_trigger_times"][3],
            (Json{{"value", 512}, {"name", "512ms"}}));
  EXPECT_EQ(am5160["ports"]["IRWakeupTimerSourcePinPort"].size(), 2u);
  EXPECT_EQ(am5160["ports"]["ADCChannel"][4]["direction"], "INTERNAL");
  EXPECT_EQ(am5160["program_info"]["ir_wakeup_delay"]["default"], 250u);
  EXPECT_EQ(am5160["program_info"]["evo_channels"].size(), 4u);
}

// Two separate processes must write the same bytes. An order that depended on addresses or on
// hashing could differ from run to run and would show up here. The rest covers the text form and
// an unknown item, which gets status 1 and one line of error.
TEST_F(ChipdbTest, ShowIsDeterministicAndHasText) {
  Result first = Run({"show", "AM5160_EXT", "--json"});
  Result second = Run({"show", "AM5160_EXT", "--json"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  Result text = Run({"show", "VX2010"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("image_size: 0xE000"), std::string::npos) << text.out;
  Result missing = Run({"show", "VX9999"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(CountLines(missing.err), 1);
}

TEST_F(ChipdbTest, MapDrawsTextAndSvg) {
  Result text = Run({"map", "AM5180E"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The needles include their column spacing, so a change to the map's layout breaks them as
  // surely as a wrong address. Bank 35 is the part-filled external bank that show reports for this
  // item.
  for (const char* line :
       {"common bank     0x0000-0x1FFF", "bank   0  0x0000-0x1FFF", "bank  35  0x8000-0xBFFF",
        "0x81F00-0x81FFF", "writer code (external)   0x8000  bank 32"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line;
  }
  fs::path svg = dir_ / "map.svg";
  Result written = Run({"map", "AM5160_EXT", "--svg", svg.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  std::string xml = ReadFile(svg);
  EXPECT_EQ(XmlRoot(xml), "svg");
  // Without this namespace declaration a stand-alone file is not recognised as SVG by viewers,
  // even though its root element is named svg.
  EXPECT_NE(xml.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(xml.find("bank 63"), std::string::npos);
  EXPECT_EQ(xml.find("href"), std::string::npos);  // nothing outside the file
  // The folder "no" was never created, so the output can't be opened. That has a status of its
  // own, 4, apart from 1 for an unknown item.
  Result unwritable = Run({"map", "AM5110", "--svg", (dir_ / "no" / "map.svg").string()});
  EXPECT_EQ(unwritable.status, 4);
}

TEST_F(ChipdbTest, ModulesAndGroups) {
  Result modules = Run({"modules"});
  EXPECT_EQ(modules.status, 0);
  // The space before the closing quote belongs to the module's text in the sample. It must come
  // through untrimmed.
  EXPECT_NE(modules.out.find("EvalBoard  \"Evaluation boards \""), std::string::npos);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // The module name matches in any case, "evalboard" finding EvalBoard. A known module with
  // nothing for the project type exits with 0, an unknown one with 1. With --part-numbers the
  // group of VX1010 shrinks from six items to four, and VX1020B, which is not among them, gets
  // status 1.
  const Case cases[] = {
      {{"module", "evalboard", "--project", "2,0"}, 0, "  VX2020\n  AM5140\n"},
      {{"module", "EvalBoard", "--project", "3,0"}, 0, ""},
      {{"module", "NoSuch", "--project", "1,0"}, 1, ""},
      {{"group", "VX1020B", "--project", "1,0"},
       0,
       "VX1005\nVX1010\nVX1020\nVX1040\nVX1020B\nVX1080\n"},
      {{"group", "VX1020B", "--project", "1,0", "--part-numbers"}, 1, ""},
      {{"group", "VX1010", "--project", "1,0", "--part-numbers"},
       0,
       "VX1005\nVX1010\nVX1020\nVX1040\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // An empty expectation means that only the status is checked. The others hold whole runs of
    // lines, so they pin the order of the items and that nothing stands between them.
    if (!c.out.empty()) {
      EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    }
  }
}

TEST_F(ChipdbTest, PartNumbersRegistersAndProperties) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Production names are found in any case, but register names must match exactly: "XROM_BANK"
  // answers and "xrom_bank" gives 1. Several prop keys are answered one to a line in the order
  // asked. A name that isn't there gives 1, while a property file that can't be read gives 2.
  const Case cases[] = {
      {{"partno", "--production", "vx1010-c0"}, 0, "VX1010_COB\n"},
      {{"partno", "--production", "NONE-1"}, 1, ""},
      {{"partno", "VX1010"}, 0, "mapped to VX1010: VX1010 VX1010_COB VX1010_DIE"},
      {{"partno", "AM5160_EXT_BGA"}, 0, "base AM5160"},
      {{"partno"}, 0, "VX2008"},
      {{"sfr", "AM5160_EXT", "XROM_BANK"}, 0, "XROM_BANK 0xF202\n"},
      {{"sfr", "AM5160_EXT", "xrom_bank"}, 1, ""},
      {{"sfr", "AM5180E"}, 0, "XROM_WAIT        0xF204"},
      {{"prop", "AM5160_EXT", "Package", "HasExternalROM"},
       0,
       "Package=LQFP64\nHasExternalROM=1\n"},
      {{"prop", "AM5160_EXT", "NoSuchKey"}, 1, ""},
      {{"prop", "NoSuchItem", "Package"}, 1, ""},
      {{"prop", "AM5160_EXT", "Package", "--file", "/nonexistent/p.cfg"}, 2, ""},
  };
  for (const Case& c : cases) {
    // The bare partno row has a single argument, so args[1] may be read only after checking the
    // size.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (!c.out.empty()) {
      EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    }
  }
}

// A library folder without ChipSelectInfo.cfg: the part-number queries say
// so instead of answering "nothing".
TEST_F(ChipdbTest, PartNumbersWithoutTheFileBesideTheLibrary) {
  // The library is copied alone into the empty folder. The tool looks for ChipSelectInfo.cfg
  // beside the library it was given, so here it finds none.
  fs::path library = dir_ / "libMalvirex.so";
  fs::copy_file(fs::path(CHIPDB_LIBRARY), library);
  Result result = Run({"partno", "--library", library.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("ChipSelectInfo.cfg"), std::string::npos);
}

// Checks the dump against the sample's known totals, against show for one item, and byte for byte
// against the JSON library's own layout. Adding a series, chip item or module to the sample means
// changing the counts here.
TEST_F(ChipdbTest, DumpResolvesEveryChipItem) {
  Result json = Run({"dump", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  Json dump = Json::parse(json.out);
  ASSERT_EQ(dump["series"].size(), 4u);
  size_t items = 0;
  for (const Json& series : dump["series"]) items += series["chip_items"].size();
  EXPECT_EQ(items, 21u);
  // Both sides are compared as values, so the order of the members doesn't matter. The indexes
  // pick the fifth item of the third series and depend on the order of the sample.
  EXPECT_EQ(dump["series"][2]["chip_items"][4], ShowJson("AM5160_EXT"));
  EXPECT_EQ(dump["modules"].size(), 3u);
  // Written an item at a time, yet the very bytes of the whole document.
  EXPECT_EQ(nlohmann::ordered_json::parse(json.out).dump(2) + "\n", json.out);
  EXPECT_EQ(dump["database"], "ChipInfo.ini");
  Result text = Run({"dump"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("--- AM3040"), std::string::npos);
  // The database is named by its file name alone. A full path would make the dump differ from one
  // machine to the next.
  for (const std::string& out : {json.out, text.out}) {
    EXPECT_EQ(out.find(SampleDb().string()), std::string::npos);
  }
}

// A database of many series: the dump walks it in stretches, each through a
// manager of its own, and answers for every item as show does.
TEST_F(ChipdbTest, DumpOfManySeriesAnswersLikeShow) {
  constexpr int kSeries = 300;
  // Builds the smallest database the tool accepts at this size. Chip_Info names the series
  // sections, and Chip_Item_List names the item lists. Series S7, for example, points to list L7,
  // which holds the one chip item C7 with ID 7 and 0x1000 bytes of internal ROM.
  std::string main = "[Chip_Info]\n";
  for (int i = 1; i <= kSeries; ++i) {
    main += "ChipSeries" + std::to_string(i) + "=S" + std::to_string(i) + "\n";
  }
  main += "[Chip_Item_List]\n";
  for (int i = 1; i <= kSeries; ++i) {
    main += "List" + std::to_string(i) + "=L" + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= kSeries; ++i) {
    std::string n = std::to_string(i);
    main += "[S" + n + "]\nName=Series" + n +
            "\nBankType=0\nCommonBankSize=0\nGeneralBankSize=0\nChipItemList1=L" + n + "\n[L" + n +
            "]\nChipItem1=C" + n + "\n[C" + n + "]\nChipItemID=" + n +
            "\nPhysicalROMSizeInternal=0x1000\n";
  }
  fs::path db = dir_ / "ChipInfo.ini";
  std::ofstream(db, std::ios::binary) << main;
  Result dump = Run({"dump", "--json", "--db", db.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  Json parsed = Json::parse(dump.out);
  ASSERT_EQ(parsed["series"].size(), static_cast<size_t>(kSeries));
  // The first and last series, and numbers around multiples of 128: 128 itself, 128 + 1 and 2 *
  // 128 + 1. A series lost, repeated or shifted where one stretch hands over to the next would
  // show as a different item.
  for (int i : {1, 128, 129, 257, kSeries}) {
    SCOPED_TRACE(i);
    // Series are numbered from 1 in the database, while the JSON array counts from 0.
    const Json& series = parsed["series"][static_cast<size_t>(i - 1)];
    ASSERT_EQ(series["chip_items"].size(), 1u);
    EXPECT_EQ(series["chip_items"][0], ShowJson("C" + std::to_string(i), {"--db", db.string()}));
  }
}

TEST_F(ChipdbTest, EncryptedSampleAnswersLikeThePlainFile) {
  fs::path encrypted = SampleDb() / "ChipInfo.enc.ini";
  ASSERT_TRUE(fs::exists(encrypted));
  // Makes sure that the file really is in encrypted form. Otherwise the comparisons below would
  // only set a plain file against itself.
  EXPECT_EQ(ReadFile(encrypted).substr(0, 4), "WENC");
  for (const char* item : {"AM5160_EXT", "VX2010", "AM3020", "VX1005"}) {
    SCOPED_TRACE(item);
    // No password is given: the tool opens the file with the one the library reads databases with.
    // The reports are equal although the two files have different names.
    EXPECT_EQ(ShowJson(item, {"--db", encrypted.string()}), ShowJson(item));
  }
  fs::path plain = dir_ / "ChipInfo.ini";
  Result decrypted = Run({"decrypt", encrypted.string(), plain.string()});
  ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(plain), ReadFile(SampleDb() / "ChipInfo.ini"));
  // The committed copy is what the tool makes today.
  fs::path again = dir_ / "again.ini";
  // Encryption is repeatable: the same input gives the same bytes, and the output's own name does
  // not enter into it. After a change to ChipInfo.ini or to the format, ChipInfo.enc.ini has to be
  // made again or this comparison fails.
  ASSERT_EQ(Run({"encrypt", (SampleDb() / "ChipInfo.ini").string(), again.string()}).status, 0);
  EXPECT_EQ(ReadFile(again), ReadFile(encrypted));
}

TEST_F(ChipdbTest, CipherRoundTripsAndPasswords) {
  fs::path plain = dir_ / "plain.ini", enc = dir_ / "plain.enc.ini", back = dir_ / "back.ini";
  // The s suffix keeps the whole literal. Without it the string would stop at the embedded zero
  // byte and "tail" would be lost. Mixed line ends and the zero byte show that the cipher treats
  // the file as bytes, not as text.
  std::ofstream(plain, std::ios::binary) << "[A]\r\nKey=1\n\0tail"s;
  std::string original = ReadFile(plain);
  auto run = [&](std::vector<std::string> args, const std::string& input = "") {
    return Run(args, input);
  };
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string input = "";
  };
  // The steps run in order on the same file and build on each other. The file starts with alpha
  // alone. Adding beta fails under a wrong password, then succeeds with alpha read from standard
  // input. Beta opens the file until it is removed, after which the same decrypt gives 14 again.
  // The file's own password can't be removed (15). Reordering the rows changes the expected
  // statuses.
  const Step steps[] = {
      {{"encrypt", plain.string(), enc.string(), "--password", "alpha"}, 0},
      {{"passwd", "list", enc.string()}, 0},
      {{"decrypt", enc.string(), back.string()}, 14},  // database password is not alpha
      {{"decrypt", enc.string(), back.string(), "--password", "beta"}, 14},
      {{"passwd", "add", enc.string(), "beta", "--password", "wrong"}, 14},
      {{"passwd", "add", enc.string(), "beta", "--password-file", "-"}, 0, "alpha\n"},
      {{"decrypt", enc.string(), back.string(), "--password", "beta"}, 0},
      {{"passwd", "remove", enc.string(), "alpha", "--password", "alpha"}, 15},
      {{"passwd", "remove", enc.string(), "beta", "--password", "alpha"}, 0},
      {{"decrypt", enc.string(), back.string(), "--password", "beta"}, 14},
      {{"decrypt", plain.string(), back.string()}, 16},
      {{"decrypt", (dir_ / "none.ini").string(), back.string()}, 11},
      {{"encrypt", plain.string(), plain.string()}, 3},
      {{"encrypt", plain.string(), (dir_ / "no" / "x.ini").string()}, 12},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args[0] + " " + step.args[1] + " -> " + std::to_string(step.status));
    Result result = run(step.args, step.input);
    EXPECT_EQ(result.status, step.status) << result.err;
    // Whatever the cause of a failure, the user gets one line of error. The numbers tell the
    // causes apart: 16 for an input that is not encrypted, 11 for one that doesn't exist, 12 for
    // an output that can't be created.
    if (step.status != 0) {
      EXPECT_EQ(CountLines(result.err), 1) << result.err;
    }
  }
  // One of the steps asked to encrypt the file onto itself. It must have been refused before
  // anything was written.
  EXPECT_EQ(ReadFile(plain), original);
  Result listed = Run({"passwd", "list", enc.string()});
  // Only the file's own password is left: beta was removed, and the attempt under the wrong
  // password added nothing. Listing needs no password.
  EXPECT_EQ(listed.out, "alpha  (file password)\n");

  // The other forms: no password list, the legacy layout, the default name.
  struct Form {
    std::vector<std::string> encrypt_extra;
    std::string name;
  };
  // Every form must be readable without naming a password. The last row is the plain default, and
  // its file b.enc is used again after the loop.
  const Form forms[] = {{{"--no-password"}, "a.enc.ini"}, {{"--legacy"}, "a.wif"}, {{}, "b.enc"}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    fs::path file = dir_ / form.name;
    std::vector<std::string> args = {"encrypt", plain.string(), file.string()};
    args.insert(args.end(), form.encrypt_extra.begin(), form.encrypt_extra.end());
    ASSERT_EQ(Run(args).status, 0);
    // Removes the result of the round before, so that the bytes compared below can only come from
    // this file.
    fs::remove(back);
    Result result = Run({"decrypt", file.string(), back.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(back), original);
  }
  // Without OUT the stored name beside the input is taken, never over an
  // existing file unless forced.
  Result refused = Run({"decrypt", (dir_ / "b.enc").string()});
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(ReadFile(plain), original);
  // With the file out of the way the same command succeeds. That plain.ini comes back, and not a
  // name made from b.enc, shows that the stored name was used.
  fs::remove(plain);
  Result named = Run({"decrypt", (dir_ / "b.enc").string()});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(ReadFile(plain), original);
}

TEST_F(ChipdbTest, UsageErrorsExitWithThree) {
  // Besides missing and unknown arguments, this covers values of the wrong form: a project type
  // must be two numbers, so "1" and "x,1" both fail. --password and --no-password exclude each
  // other.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"nosuch"},
      {"show"},
      {"show", "AM5110", "--bogus"},
      {"module", "VoiceToy"},
      {"module", "VoiceToy", "--project", "1"},
      {"group", "VX1010", "--project", "x,1"},
      {"passwd"},
      {"encrypt", "a"},
      {"encrypt", "a", "b", "--password", "p", "--no-password"},
  };
  for (const auto& args : cases) {
    // The trace gives the command and the number of arguments, since several rows share a command.
    // The empty row has no args[0] to print.
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " +" + std::to_string(args.size()));
    Result result = Run(args);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_FALSE(result.err.empty());
  }
}

TEST_F(ChipdbTest, HelpOnEveryCommandAndVersion) {
  for (const char* command : {"list", "show", "map", "modules", "module", "group", "partno", "sfr",
                              "prop", "dump", "encrypt", "decrypt", "passwd"}) {
    SCOPED_TRACE(command);
    // Help must win over the missing required arguments: "show" alone is a usage error, but "show
    // --help" exits with 0.
    Result result = Run({command, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("Usage"), std::string::npos);
  }
  Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The expected text comes from the build, so the test needs no change when the version does.
  EXPECT_NE(version.out.find(CHIPDB_VERSION_TEXT), std::string::npos);
}

TEST_F(ChipdbTest, MissingDatabaseGivesOneMessage) {
  fs::path garbage = dir_ / "garbage.so";
  // Exists and can be read but is no shared object, so it fails on loading rather than on opening
  // as the missing library does.
  std::ofstream(garbage, std::ios::binary) << "not a library";
  // Encrypted under a password the library does not read with.
  fs::path foreign = dir_ / "foreign.ini";
  ASSERT_EQ(Run({"encrypt", (SampleDb() / "ChipInfo.ini").string(), foreign.string(), "--password",
                 "other"})
                .status,
            0);
  // A missing database, a folder in its place, one under another password, a missing library and
  // one that can't be loaded. All end with 2. A wrong password also gives 2 here, not the 14 of
  // decrypt, because to a query it is simply a database that can't be read.
  const std::vector<std::vector<std::string>> cases = {
      {"show", "AM5110", "--db", (dir_ / "none.ini").string()},
      {"list", "--db", dir_.string()},
      {"dump", "--json", "--db", foreign.string()},
      {"show", "AM5110", "--library", (dir_ / "libnone.so").string()},
      {"show", "AM5110", "--library", garbage.string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    Result result = Run(args);
    EXPECT_EQ(result.status, 2);
    // Even dump, which writes its document piece by piece, must not start before the database has
    // been opened. Otherwise a reader would be left with half a JSON text.
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(CountLines(result.err), 1) << result.err;
  }
}

// A copy of the sample database whose port text holds bytes of a Windows
// code page, as the real platform's files do.
TEST_F(ChipdbTest, JsonDecodesTextsFromTheCodePage) {
  fs::path db = dir_ / "db";
  // Creates db and copies the files directly inside the sample folder, so that the database keeps
  // its companion files beside it when it is changed.
  fs::copy(SampleDb(), db);
  std::string main = ReadFile(db / "ChipInfo.ini");
  size_t at = main.find("OUT, SPI flash");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of "OUT, SPI flash". The space after \x81 also ends the escape: 'f' is a
  // hexadecimal digit and would otherwise be read as part of it.
  main.replace(at, 14, "OUT, SPI \xb5\xc0\x81 flash");
  std::ofstream(db / "ChipInfo.ini", std::ios::binary | std::ios::trunc) << main;
  std::string main_file = (db / "ChipInfo.ini").string();
  struct Case {
    std::vector<std::string> extra;
    std::string text;
  };
  // The same three bytes under two code pages. 0xB5 is the micro sign in both, 0xC0 is U+00C0 by
  // default but U+0410 in CP1251, and 0x81 has a letter, U+0403, only in CP1251.
  const Case cases[] = {
      {{}, "SPI \u00b5\u00c0\u0081 flash"},  // a byte the code page lacks keeps its value
      {{"--encoding", "CP1251"}, "SPI \u00b5\u0410\u0403 flash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.empty() ? "default" : c.extra[1]);
    std::vector<std::string> args = {"--db", main_file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Json report = ShowJson("VX2020", args);
    EXPECT_EQ(report["ports"]["SPIPinPort"][0]["text"], c.text);
  }
  Result dump = Run({"dump", "--json", "--db", main_file});
  EXPECT_EQ(dump.status, 0) << dump.err;
  // Raw bytes of a code page are not valid UTF-8, and the parser refuses them. Parsing at all
  // therefore shows that every text in the dump was converted.
  EXPECT_FALSE(Json::parse(dump.out, nullptr, false).is_discarded());
  EXPECT_NE(dump.out.find("SPI \u00b5\u00c0\u0081 flash"), std::string::npos);

  // Texts that need escaping, written straight out by the dump: the same
  // bytes as the JSON library gives them, and the same value as show's.
  size_t power = main.find("OUT, SPI flash power switch");
  ASSERT_NE(power, std::string::npos);
  // Skips the five characters of "OUT, " and replaces the 22 of "SPI flash power switch", so the
  // direction stays and only the text changes. The new text mixes quotes, a backslash, a tab,
  // control characters and two bytes above 0x7F.
  main.replace(power + 5, 22, "\"q\" a\\b\tc\x01\x1f\x7f \xe9\xff");
  std::ofstream(db / "ChipInfo.ini", std::ios::binary | std::ios::trunc) << main;
  Result escaped = Run({"dump", "--json", "--db", main_file});
  ASSERT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(escaped.out).dump(2) + "\n", escaped.out);
  EXPECT_NE(escaped.out.find("\"\\\"q\\\" a\\\\b\\tc\\u0001\\u001f\x7f \u00e9\u00ff\""),
            std::string::npos);
  // item stays null if no series holds AM5160_EXT, and the comparison with show's report then
  // fails.
  Json item, parsed = Json::parse(escaped.out);
  for (const Json& series : parsed["series"]) {
    for (const Json& chip : series["chip_items"]) {
      if (chip["chip_item"] == "AM5160_EXT") item = chip;
    }
  }
  EXPECT_EQ(item, ShowJson("AM5160_EXT", {"--db", main_file}));
  EXPECT_EQ(item["ports"]["SPIFlash_VSS_Control_Port"][0]["text"],
            "\"q\" a\\b\tc\x01\x1f\x7f \u00e9\u00ff");
  Result unknown = Run({"show", "VX2020", "--json", "--encoding", "NO-SUCH-CODE-PAGE"});
  // A code page that the system doesn't know counts as a wrong argument, hence 3 and not the 2 of
  // an unreadable database. The message repeats the name given.
  EXPECT_EQ(unknown.status, 3);
  EXPECT_NE(unknown.err.find("NO-SUCH-CODE-PAGE"), std::string::npos);
}

// Files the library keeps until the process ends, large enough to be held
// in large blocks, go cleanly at its end.
TEST_F(ChipdbTest, LargeFilesKeptForTheProcessGoAtExit) {
  fs::path db = dir_ / "db";
  fs::copy(SampleDb(), db);
  // The leading newline keeps the section header off the file's last line, should that have no
  // line end of its own.
  std::string padding = "\n[Padding]\n";
  // Grows the text to at least 5 MiB (5 << 20 = 5,242,880 bytes). The running number keeps the
  // keys distinct.
  for (int i = 0; padding.size() < (size_t{5} << 20); ++i) {
    padding += "Key" + std::to_string(i) + "=a value long enough to fill the file quickly\n";
  }
  for (const char* file : {"ChipInfo.ini", "ChipProperty.cfg"}) {
    std::ofstream(db / file, std::ios::binary | std::ios::app) << padding;
  }
  const std::string main_file = (db / "ChipInfo.ini").string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "AM5160_EXT"},
                                               {"prop", "AM5160_EXT", "Package"},
                                               {"dump", "--json"}}) {
    SCOPED_TRACE(args[0]);
    // Here --db stands before the command, where other tests put it after, so both positions are
    // covered.
    std::vector<std::string> full = {"--db", main_file};
    full.insert(full.end(), args.begin(), args.end());
    Result result = Run(full);
    EXPECT_EQ(result.status, 0) << result.err;
    // Trouble during the cleanup at exit comes after the answer has been written, so the output
    // would look right. It can show only in the status or in a message on standard error.
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ChipdbTest, InternalErrorsAreReportedNotThrown) {
  // A command that exists to raise an unexpected error. It must end in a one-line style message
  // with the tool's prefix and status 2, not in an abort.
  Result result = Run({"internal-error-selftest"});
  EXPECT_EQ(result.status, 2);
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The same
  // form is used in the tests below.
  EXPECT_EQ(result.err.rfind("chipdb: internal error: ", 0), 0u) << result.err;
  // The command works but stays out of the help text.
  EXPECT_EQ(Run({"--help"}).out.find("internal-error"), std::string::npos);
}

TEST_F(ChipdbTest, UsageErrorsNameTheCommandAndTheFault) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Rows that end in a newline give the complete message. The others give only its beginning: for
  // an unknown option just the command's name is pinned, with the wording after it left open.
  const Case cases[] = {
      {{"frob"}, "chipdb: unknown command 'frob' (see chipdb --help)\n"},
      {{}, "chipdb: a command is required (see chipdb --help)\n"},
      {{"show"}, "chipdb show: ITEM is required (see chipdb show --help)\n"},
      {{"encrypt", "a"}, "chipdb encrypt: OUT is required (see chipdb encrypt --help)\n"},
      {{"show", "AM5110", "--bogus"}, "chipdb show: "},
      {{"passwd", "add", "f"}, "chipdb passwd add: NEW or --new-password-file is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Result result = Run(c.args);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    EXPECT_EQ(CountLines(result.err), 1) << result.err;
  }
}

// Did-you-mean for names that are not there, and --ignore-case on lookups.
TEST_F(ChipdbTest, NamesNearlyRightAreSuggestedOrMatchedIgnoringCase) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // A missed name gets a suggestion but still exits with 1. Only --ignore-case, or -i, lets a
  // differently cased name succeed. Suggestions cover a changed letter, a missing one and a
  // difference in case alone. A wildcard pattern that matches nothing gets status 1, and no
  // suggestion is asked for.
  const Case cases[] = {
      {{"show", "AM5160_EXX"}, 1, "", "(did you mean 'AM5160_EXT'?)"},
      {{"show", "am5160_ext"}, 1, "", "did you mean 'AM5160_EXT'"},
      {{"show", "am5160_ext", "--ignore-case"}, 0, "chip_item: AM5160_EXT", ""},
      {{"map", "am5110", "-i"}, 0, "bank   0", ""},
      {{"module", "EvalBord", "--project", "1,0"}, 1, "", "did you mean 'EvalBoard'"},
      {{"group", "VX1O10", "--project", "1,0"}, 1, "", "did you mean 'VX1010'"},
      {{"sfr", "AM5160_EXT", "xrom_bank"}, 1, "", "did you mean 'XROM_BANK'"},
      {{"sfr", "AM5160_EXT", "xrom_bank", "-i"}, 0, "XROM_BANK 0xF202\n", ""},
      {{"sfr", "AM5160_EXY"}, 1, "", "did you mean 'AM5160_EXT'"},
      {{"prop", "AM5160_EXY", "Package"}, 1, "", "did you mean 'AM5160_EXT'"},
      {{"partno", "VX1011"}, 1, "", "did you mean 'VX1010'"},
      {{"list", "am51?0"}, 1, "", ""},
      {{"list", "am51?0", "--ignore-case"}, 0, "AM5110", ""},
      {{"list", "AM5161"}, 1, "", "did you mean 'AM5160'"},
      {{"show", "QQ"}, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // An empty expectation is found in any text, so for those rows this line and the next check
    // nothing.
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  // The table can't say that a text must be absent, so it is asked here: nothing in the sample is
  // close enough to "QQ" for a suggestion.
  EXPECT_EQ(Run({"show", "QQ"}).err.find("did you mean"), std::string::npos);
}

TEST_F(ChipdbTest, QueryCommandsWriteDeterministicJson) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> pointer;  // path into the result
    Json expected;
  };
  // Each row picks one value out of a command's JSON by its path: {"chip_items", "0"} is the first
  // element of the chip_items list. Changing a member's name or nesting breaks the row, as it
  // would break scripts that read the output.
  const Case cases[] = {
      {{"list", "VX2000_Series"}, {"series", "0", "chip_items", "1", "chip_item"}, "VX2008"},
      {{"modules"}, {"modules", "0", "name"}, "VoiceToy"},
      {{"module", "EvalBoard", "--project", "2,0"}, {"chip_items", "0"}, "VX2020"},
      {{"group", "VX1010", "--project", "1,0", "--part-numbers"},
       {"chip_items"},
       Json::array({"VX1005", "VX1010", "VX1020", "VX1040"})},
      {{"partno", "VX1010"},
       {"chip_items", "0", "mapped_items"},
       Json::array({"VX1010", "VX1010_COB", "VX1010_DIE"})},
      {{"partno", "--production", "vx1010-c0"}, {"chip_item"}, "VX1010_COB"},
      {{"sfr", "AM5160_EXT", "XROM_BANK"}, {"registers", "0", "address"}, 0xF202},
      {{"prop", "AM5160_EXT", "Package"}, {"properties", "0", "value"}, "LQFP64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    Result first = Run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Run(args).out, first.out);
    // Neither the database folder nor the library's may appear, so that the output is the same
    // wherever the tool is installed.
    EXPECT_EQ(first.out.find(SampleDb().string()), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find(fs::path(CHIPDB_LIBRARY).parent_path().string()), std::string::npos);
    Json value = Json::parse(first.out);
    for (const std::string& step : c.pointer) {
      // The same kind of step serves as an index in a list and as a key in an object. JSON
      // assignment takes its argument by value, so the child is copied out before the parent that
      // holds it is replaced. A missing key yields null and fails the comparison below.
      value = value.is_array() ? value[std::stoul(step)] : value[step];
    }
    EXPECT_EQ(value, c.expected) << first.out;
  }
}

TEST_F(ChipdbTest, PropListsEveryPropertyWithItsOrigin) {
  Result text = Run({"prop", "AM5160_EXT"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Package=LQFP64\n"), std::string::npos) << text.out;
  // Package is set for the item itself and is printed bare. A value inherited from another section
  // is followed by the section it came from.
  EXPECT_NE(text.out.find("MaxCPUClock=48000000  (from AM5100_Family)\n"), std::string::npos);
  Json listed = Json::parse(Run({"prop", "AM5160_EXT", "--json"}).out);
  std::set<std::string> keys;
  for (const Json& entry : listed["properties"]) {
    const std::string key = entry["key"].get<std::string>();
    // insert().second is false when the key was already there. A key set both by the item and by a
    // section it inherits from must be listed once.
    EXPECT_TRUE(keys.insert(key).second) << "listed twice: " << key;
    // Every listed value is the one the item property answers for the key.
    Json one = Json::parse(Run({"prop", "AM5160_EXT", key, "--json"}).out);
    // Compares the whole entry, not just the value, so the origin has to agree as well.
    EXPECT_EQ(one["properties"][0], entry);
  }
  // The loop above would pass on an empty listing. These keys make sure that there was something
  // to compare.
  EXPECT_TRUE(keys.count("ISA") && keys.count("OscillatorTypes") && keys.count("HasExternalROM"));
}

// A property file named by a relative path answers as when named absolutely,
// inherited keys from its included file among them.
TEST_F(ChipdbTest, PropOfARelativeDatabaseAnswersAsOfTheAbsoluteOne) {
  const fs::path db = dir_ / "db";
  fs::create_directory(db);
  for (const auto& entry : fs::directory_iterator(MALVIREX_SAMPLE_DB)) {
    fs::copy_file(entry.path(), db / entry.path().filename());
  }
  const fs::path main = db / "ChipInfo.ini";
  // fs::relative counts from the current folder of this process, so the path holds only as long as
  // the tool is started in that folder.
  Result relative = Run({"prop", "VX1005", "--json", "--db", fs::relative(main).string()});
  Result absolute = Run({"prop", "VX1005", "--json", "--db", main.string()});
  ASSERT_EQ(relative.status, 0) << relative.err;
  ASSERT_EQ(absolute.status, 0) << absolute.err;
  const Json properties = Json::parse(absolute.out)["properties"];
  EXPECT_EQ(Json::parse(relative.out)["properties"], properties);
  // dump() without an indent puts no space after the colon, which this search text relies on. It
  // also keeps the comparison above from passing on properties that lack the inherited ones.
  EXPECT_NE(properties.dump().find("\"from\":\"VX1000_Family\""), std::string::npos)
      << absolute.out;
}

// The part-number mapping of a file read through the INI service answers
// exactly as the library's own manager does for the file beside it.
TEST_F(ChipdbTest, PartNumberFileReadsLikeTheLibrarysOwn) {
  fs::path folder = dir_ / "lib";
  fs::create_directory(folder);
  fs::copy_file(fs::path(CHIPDB_LIBRARY), folder / "libMalvirex.so");
  // A small file for the awkward cases. B is listed in two series. B and C map to A_X_Y, but only
  // C has a production name of its own. D has neither a mapping nor a production name. E, asked
  // for below, does not exist.
  const std::string kFile =
      "[Chip_Info]\nChipSeries1=S1\nChipSeries2=S2\n"
      "[S1]\nChipItem1=A_X_Y\nChipItem2=B\nChipItem3=C\n"
      "[S2]\nChipItem1=B\nChipItem2=D\n"
      "[A_X_Y]\nProductionName=pa-1\n"
      "[B]\nMapTo=A_X_Y\n"
      "[C]\nMapTo=A_X_Y\nProductionName=PC-1\n"
      "[D]\nKey=1\n";
  std::ofstream(folder / "ChipSelectInfo.cfg", std::ios::binary) << kFile;
  fs::path other = dir_ / "other.cfg";
  std::ofstream(other, std::ios::binary) << kFile;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // B stands twice in the list of items mapped to A_X_Y, once for each series. It takes the
  // production name pa-1 from the item it maps to, and its base is A_X_Y cut at the first
  // underscore. D maps to itself and shows "-" for the missing name.
  const Case cases[] = {
      {{}, 0, "D                maps to D                production name -"},
      {{"A_X_Y"}, 0, "mapped to A_X_Y: A_X_Y B C B\n"},
      {{"B"},
       0,
       "B                maps to A_X_Y            production name pa-1             base A"},
      {{"--production", "PA-1"}, 0, "A_X_Y\n"},
      {{"--production", "pc-1"}, 0, "C\n"},
      {{"--production", "none"}, 1, ""},
      {{"E"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(all)" : c.args.back());
    // The same query goes through two readers: the library's, which takes the file beside it, and
    // the tool's, which takes the file named on the command line. Only the second knows other.cfg.
    std::vector<std::string> own = {"partno", "--library", (folder / "libMalvirex.so").string()};
    std::vector<std::string> named = {"partno", "--partno-file", other.string()};
    own.insert(own.end(), c.args.begin(), c.args.end());
    named.insert(named.end(), c.args.begin(), c.args.end());
    Result by_library = Run(own), by_file = Run(named);
    EXPECT_EQ(by_library.status, c.status) << by_library.err;
    EXPECT_EQ(by_file.status, c.status) << by_file.err;
    if (c.status != 0) continue;
    EXPECT_NE(by_library.out.find(c.out), std::string::npos) << by_library.out;
    // The first line names the file read; the rest is the same.
    EXPECT_EQ(by_library.out.rfind("part numbers: ", 0), 0u);
    EXPECT_EQ(by_file.out.rfind("part numbers: " + other.string() + "\n", 0), 0u) << by_file.out;
    // Cuts both outputs at the first line end, because the first lines differ in the file they
    // name. Everything after that must match byte for byte.
    EXPECT_EQ(by_file.out.substr(by_file.out.find('\n')),
              by_library.out.substr(by_library.out.find('\n')));
  }
  // The sample's own file, both ways.
  Result sample_library = Run({"partno"});
  Result sample_file =
      Run({"partno", "--partno-file", (SampleDb() / "ChipSelectInfo.cfg").string()});
  ASSERT_EQ(sample_file.status, 0) << sample_file.err;
  EXPECT_EQ(sample_file.out.substr(sample_file.out.find('\n')),
            sample_library.out.substr(sample_library.out.find('\n')));
  EXPECT_EQ(Run({"partno", "--partno-file", (dir_ / "none.cfg").string()}).status, 2);
}

TEST_F(ChipdbTest, MapPictureToStandardOutput) {
  // "-" as the file name stands for standard output here and for the cipher commands below.
  Result svg = Run({"map", "AM5160_EXT", "--svg", "-"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(XmlRoot(svg.out), "svg");
}

TEST_F(ChipdbTest, CipherOutputsToStandardOutput) {
  fs::path plain = dir_ / "plain.ini", enc = dir_ / "plain.enc", piped = dir_ / "piped.enc";
  std::ofstream(plain, std::ios::binary) << "[A]\r\nKey=1\n\0tail"s;
  ASSERT_EQ(Run({"encrypt", plain.string(), enc.string()}).status, 0);
  Result decrypted = Run({"decrypt", enc.string(), "-"});
  ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  // Compared byte for byte, zero byte and mixed line ends included, so nothing may be translated
  // or added on the way to standard output.
  EXPECT_EQ(decrypted.out, ReadFile(plain));
  Result encrypted = Run({"encrypt", plain.string(), "-"});
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_EQ(encrypted.out, ReadFile(enc));  // the stored name is the input's either way
  Result wrong = Run({"decrypt", enc.string(), "-", "--password", "nope"});
  EXPECT_EQ(wrong.status, 14);
  // The password is checked before any output. A program reading from the pipe gets nothing rather
  // than unreadable bytes.
  EXPECT_TRUE(wrong.out.empty());
}

TEST_F(ChipdbTest, LegacyLayoutOnlyUnderItsOwnName) {
  fs::path plain = dir_ / "plain.ini";
  std::ofstream(plain, std::ios::binary) << "[A]\nKey=1\n";
  // The ending must be exactly ".wif" and come last. Upper case and a further ending after it are
  // both refused, as is the name that default encryption would take.
  for (const char* name : {"plain.enc", "plain.WIF", "plain.wif.bak"}) {
    SCOPED_TRACE(name);
    Result refused = Run({"encrypt", plain.string(), (dir_ / name).string(), "--legacy"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find(".wif"), std::string::npos) << refused.err;
    // The refusal comes before the output is created, so no empty file is left behind.
    EXPECT_FALSE(fs::exists(dir_ / name));
  }
  EXPECT_NE(Run({"encrypt", "--help"}).out.find(".wif"), std::string::npos);
}

// Outputs take the input's permission bits under the umask, as cp gives
// them; a file rewritten in place keeps its own.
TEST_F(ChipdbTest, OutputsTakeTheInputsMode) {
  struct Case {
    mode_t input, mask, expected;
  };
  // The expected mode is the input's with the mask's bits taken out: 0644 under 027 gives 0640.
  // The last row has an empty mask, so 0600 can only have come from the input.
  const Case cases[] = {{0644, 022, 0644}, {0640, 022, 0640}, {0644, 027, 0640}, {0600, 0, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.input) + " under " + std::to_string(c.mask));
    fs::path plain = dir_ / "plain.ini", enc = dir_ / "plain.enc", back = dir_ / "back.ini";
    // Files left from the round before have modes of their own, which could hide a wrong one, so
    // each round starts without them.
    for (const fs::path& path : {plain, enc, back}) fs::remove(path);
    std::ofstream(plain, std::ios::binary) << "[A]\nKey=1\n";
    // Set explicitly, because the mode of a newly created file also depends on the mask this test
    // was started with.
    chmod(plain.c_str(), c.input);
    // The mask belongs to the whole process, and the tool inherits it when started. It is put back
    // before the first ASSERT, since a failure there returns at once and would leave the mask
    // changed for later tests.
    mode_t saved = umask(c.mask);
    Result encrypted = Run({"encrypt", plain.string(), enc.string()});
    Result decrypted = Run({"decrypt", enc.string(), back.string()});
    umask(saved);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    struct stat info;
    ASSERT_EQ(stat(enc.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected);
    ASSERT_EQ(stat(back.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected);
  }
  // Works on the file from the last round. Under a mask of 077 a newly made file with mode 0644
  // would come out as 0600, so 0644 afterwards shows that the mode was carried over.
  fs::path enc = dir_ / "plain.enc";
  chmod(enc.c_str(), 0644);
  mode_t saved = umask(077);
  Result added = Run({"passwd", "add", enc.string(), "second"});
  umask(saved);
  ASSERT_EQ(added.status, 0) << added.err;
  struct stat info;
  ASSERT_EQ(stat(enc.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(ChipdbTest, PasswordsFromFilesAndMessagesNameTheFile) {
  fs::path plain = dir_ / "plain.ini", enc = dir_ / "plain.enc";
  std::ofstream(plain, std::ios::binary) << "[A]\nKey=1\n";
  ASSERT_EQ(Run({"encrypt", plain.string(), enc.string(), "--password", "alpha"}).status, 0);
  fs::path secret = dir_ / "new.txt";
  std::ofstream(secret) << "gamma\n";
  // Two passwords from two places: the new one from a file, the present one from standard input.
  // In both the line end is not part of the password, as the exact listing below shows for gamma.
  Result added = Run({"passwd", "add", enc.string(), "--new-password-file", secret.string(),
                      "--password-file", "-"},
                     "alpha\n");
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(Run({"passwd", "list", enc.string()}).out, "alpha  (file password)\ngamma\n");
  // The new password may be given as an argument or through a file, but not both. That is a usage
  // error.
  EXPECT_EQ(
      Run({"passwd", "add", enc.string(), "x", "--new-password-file", secret.string()}).status, 3);
  // The default output is taken by a folder: the message names it.
  fs::remove(plain);
  // --force gets past the check for an existing file, but a folder can't be replaced by one. The
  // output name was not typed but taken from inside the encrypted file, so the message has to
  // spell it out. An empty pair of quotes would mean that the missing argument was printed
  // instead.
  fs::create_directory(plain);
  Result blocked = Run({"decrypt", enc.string(), "--force", "--password", "alpha"});
  EXPECT_NE(blocked.status, 0);
  EXPECT_NE(blocked.err.find(plain.string()), std::string::npos) << blocked.err;
  EXPECT_EQ(blocked.err.find("''"), std::string::npos) << blocked.err;
}

// The bar is drawn on a terminal only, from the bytes done: on a 200 MB file
// the cipher's own percentages stop near 8 until the end.
TEST_F(ChipdbTest, ProgressFollowsTheBytesOnATerminalOnly) {
  fs::path big = dir_ / "big.bin", enc = dir_ / "big.enc";
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, 200u << 20);  // sparse: quick to make and to read
  // Standard error is no terminal in this run, so nothing at all may appear there. The output is
  // removed afterwards so that the second run starts the same way.
  Result piped = Run({"encrypt", big.string(), enc.string()});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.err.empty()) << piped.err;
  fs::remove(enc);

  int master = -1;
  // The child gets a new terminal as its standard input, output and error, and the parent reads
  // from the other end all that is shown on it.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(CHIPDB_EXE, CHIPDB_EXE, "encrypt", big.c_str(), enc.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the test program's own cleanup
    // in the child, and 127 then fails the status check below.
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  // Reading has to come before waitpid: a terminal buffers little, and a child blocked on a full
  // one would never end. The loop stops on zero or an error, and on Linux an error is how the
  // closing of the child's end shows.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, n);
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  std::vector<int> percents;
  // Collects the whole number before each percent sign by stepping back over its digits, so "42%"
  // gives 42. A percent sign without digits before it is passed over.
  for (size_t at = 0; (at = screen.find("%", at)) != std::string::npos; ++at) {
    size_t begin = at;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(screen[begin - 1]))) --begin;
    if (begin < at) percents.push_back(std::stoi(screen.substr(begin, at - begin)));
  }
  ASSERT_FALSE(percents.empty()) << screen;
  EXPECT_EQ(percents.back(), 100);
  // The bar must not go backwards, although equal values may repeat. Together with the check for
  // 100 as the last value this covers its start and end.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << screen;
  // A value strictly between 8 and 100 is what the cipher's own figures would not give here, so it
  // shows that the bar follows the bytes done.
  EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 8 && p < 100; }))
      << screen;
  EXPECT_NE(screen.find("/s"), std::string::npos) << screen;
}

}  // namespace
