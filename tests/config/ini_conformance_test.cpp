// Second reading of the INI engine and its key tables: the line rules at the
// piece boundary, typed reads, path checks, numbered lists, every write with
// its flags, and the table order of keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/encrypt.h"
#include "config/ini_file.h"
#include "config/lookup2_reference.h"
#include "config/symbol_table.h"
#include "os/os.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the platform's message box: each call is stored as "title|text" and answered with
// OK at once, so a reported error can be compared as a string and no test waits for a user.
class BoxOs : public malvirex::OsWrapper {
 public:
  int32_t ShowMessageBox(void*, const char* text, const char* title, uint32_t) override {
    boxes.push_back(std::string(title) + "|" + text);
    // The box is recorded before the hook runs, so a hook that changes the file still finds this
    // report in the list. The test guards against an empty hook because calling an empty
    // std::function throws.
    if (on_box) on_box();
    return malvirex::kMessageBoxResultOk;
  }
  std::vector<std::string> boxes;
  std::function<void()> on_box;  // what the host does while a box is up
};

// Gives each test an empty directory of its own and a recording message box in place of the real
// one. gtest builds a new fixture per test, so boxes and hooks do not carry over from one test to
// the next.
class IniConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps the tests of one run apart.
    dir_ = fs::temp_directory_path() /
           ("ini_conf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was aborted never reached TearDown, so leftovers under the same name go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the text to a file, loads it and hands over the engine. A second call with the default
  // name overwrites a.ini, which does not matter to tests that only look at what was loaded.
  std::unique_ptr<C_CUIniFile> LoadText(const std::string& content,
                                        const std::string& name = "a.ini") {
    const fs::path path = dir_ / name;
    // Binary mode keeps LF and CR LF exactly as the test wrote them on every platform. The stream
    // is a temporary, so it is flushed and closed at the end of this statement, before Load opens
    // the file.
    std::ofstream(path, std::ios::binary) << content;
    auto ini = std::make_unique<C_CUIniFile>(path.string().c_str());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(ini->Load());
    return ini;
  }

  fs::path dir_;
  BoxOs os_;
  // Must stay declared after os_: members are destroyed in reverse order, so the override ends
  // while the object it refers to still exists.
  malvirex::ScopedOsOverride override_{os_};
};

// Keeps a missing key apart from an empty value: null becomes nullopt, while "empty=" gives "". It
// reads with path kind 0 and no reporting, so the text comes back unresolved and no box is
// expected.
std::optional<std::string> Value(C_CUIniFile& ini, const char* section, const char* key) {
  const char* value = ini.GetString(section, key, 0, 0);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// Copies the entries into strings, so that gmock compares them by content and not by pointer.
std::vector<std::string> Texts(I_CUStringList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetAt(i));
  return texts;
}

// A physical line is cut after 2079 bytes and the rest is parsed as a new line. Each case places
// the cut differently and checks both the value found and the number of keys in [S].
TEST_F(IniConformance, PieceBoundaryAt2079Bytes) {
  struct Case {
    const char* name;
    std::string line;  // after "[S]\n"
    std::string key;
    std::optional<std::string> value;
    int32_t keys;
  };
  // With "k=" in front, 2076 bytes make a line of 2078 and 2077 bytes make one of 2079, the two
  // sides of the limit.
  const std::string v2076(2076, 'v');
  const std::string v2077(2077, 'v');
  const Case cases[] = {
      // 2078 bytes and the LF: one piece.
      {"fits", "k=" + v2076 + "\n", "k", v2076, 1},
      {"fits crlf", "k=" + v2076 + "\r\n", "k", v2076, 1},
      // 2079 bytes: the LF is left for a piece of its own (empty).
      {"full", "k=" + v2077 + "\n", "k", v2077, 1},
      {"full crlf", "k=" + v2077 + "\r\n", "k", v2077, 1},
      // The rest of a long line is a line of its own.
      {"rest is a key", "k=" + v2077 + "b = 2\n", "b", "2", 2},
      {"rest crlf", "k=" + v2077 + "b=2\r\n", "b", "2", 2},
      {"comment stays in its piece", "k=1;" + std::string(2075, 'c') + "d=4\n", "d", "4", 2},
      {"rest without =", "k=" + v2077 + "tail\n", "k", v2077, 1},
      {"rest is a header", "k=" + v2077 + "[T]\nx=1\n", "x", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header ends with its own LF, so its bytes do not count towards the length of the line
    // under test.
    auto ini = LoadText("[S]\n" + c.line);
    EXPECT_EQ(Value(*ini, "S", c.key.c_str()), c.value);
    EXPECT_EQ(ini->GetKeyCount("S"), c.keys);
  }
  // The table could only show that x is missing from [S]; this shows that the header in the rest
  // of the line really opened [T] and took x.
  auto ini = LoadText("[S]\nk=" + v2077 + "[T]\nx=1\n");
  EXPECT_EQ(Value(*ini, "T", "x"), "1");
}

// One file holds the odd line forms together, so the checks also show that a rejected line leaves
// the current section as it was. Brackets around a name are stripped from both ends, but inner
// ones and blanks stay: "[A]]B]" names "A]]B" and "[ Main ]" differs from "Main".
TEST_F(IniConformance, LineRules) {
  auto ini = LoadText(
      "k0=before\n"
      "[[Main]]\n"
      " \t key \t= \t a = b \t\n"
      "=x\n"
      "empty=\n"
      "alone\n"
      "c ; = x\n"
      "; k1=comment\n"
      "[Sec]x\n"
      "[Sec] = 1\n"
      "dup=1\n"
      "dup=2\n"
      "[A]]B]\n"
      "q=1\n"
      "[ Main ]\n"
      "r=1\n"
      "[]\n"
      "e=1\n"
      "[MAIN]\n"
      "late=1\n");
  // Six headers are accepted but only four sections result: "[[Main]]" and "[MAIN]" are the same
  // one, as names compare without case, and the first spelling is kept.
  EXPECT_EQ(ini->GetSectionCount(), 4);
  EXPECT_STREQ(ini->GetSectionName(0), "Main");
  EXPECT_STREQ(ini->GetSectionName(1), "A]]B");
  EXPECT_STREQ(ini->GetSectionName(2), " Main ");
  EXPECT_STREQ(ini->GetSectionName(3), "");
  EXPECT_EQ(ini->GetSectionName(4), nullptr);
  EXPECT_EQ(ini->GetSectionName(-1), nullptr);
  EXPECT_EQ(Value(*ini, "main", "key"), "a = b");
  EXPECT_EQ(Value(*ini, "Main", ""), "x");
  EXPECT_EQ(Value(*ini, "Main", "empty"), "");
  EXPECT_EQ(Value(*ini, "Main", "alone"), std::nullopt);
  // The comment is cut off before the "=" is looked for, so "c ; = x" is left as "c" and makes no
  // key.
  EXPECT_EQ(Value(*ini, "Main", "c"), std::nullopt);
  // A bracketed text followed by "=" is a key line, brackets included. "[Sec]x" just above it in
  // the file has no "=" and is neither header nor key.
  EXPECT_EQ(Value(*ini, "Main", "[Sec]"), "1");
  EXPECT_EQ(Value(*ini, "Main", "dup"), "2");
  EXPECT_EQ(Value(*ini, "Main", "late"), "1");
  EXPECT_EQ(Value(*ini, "A]]B", "q"), "1");
  EXPECT_EQ(Value(*ini, " main ", "r"), "1");
  EXPECT_EQ(Value(*ini, "", "e"), "1");
  // The six are key, the empty name, empty, [Sec], dup and late. The second dup line replaces the
  // value and adds no key, and k0 is lost because no section was open yet.
  EXPECT_EQ(ini->GetKeyCount("Main"), 6);
  EXPECT_EQ(ini->FindSection("Sec"), -1);
}

TEST_F(IniConformance, ErrorStateAfterLoad) {
  // A key line before any header is the last thing that happened.
  auto ini = LoadText("k=v\n");
  EXPECT_EQ(ini->GetSectionCount(), 0);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified section [Section Index(-1)]\nin file '" +
                (dir_ / "a.ini").string() + "'");
  // A new section leaves code 1 behind; a stored key clears it.
  EXPECT_EQ(LoadText("[A]\n")->GetErrorCode(), 1);
  EXPECT_EQ(LoadText("[A]\nk=v\n")->GetErrorCode(), 0);
  // A header that continues a section found before clears it too.
  EXPECT_EQ(LoadText("[A]\nk=v\n[B]\n[a]\n")->GetErrorCode(), 0);
}

// Numbers are read from the front of the text as far as they go: "12abc" gives 12, and "1.5e3x"
// gives 1 as an integer but 1500 as a double. Hex is not understood, so "0x10" stops after the 0.
TEST_F(IniConformance, TypedReadsAndDefaults) {
  auto ini = LoadText("[N]\na=12abc\nb=\nc=0x10\nd= -7\ne=+3\nf=1.5e3x\ng=abc\nh=2147483647\n");
  struct Case {
    const char* key;
    int32_t as_int;
    double as_double;
  } cases[] = {
      {"a", 12, 12.0},     {"b", 0, 0.0},    {"c", 0, 0.0}, {"d", -7, -7.0},
      {"e", 3, 3.0},       {"f", 1, 1500.0}, {"g", 0, 0.0}, {"h", 2147483647, 2147483647.0},
      {"missing", 42, 4.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini->GetInt("N", c.key, 42), c.as_int);
    EXPECT_DOUBLE_EQ(ini->GetDouble("N", c.key, 4.5), c.as_double);
  }
  EXPECT_EQ(ini->GetInt("Nowhere", "a", -1), -1);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  EXPECT_THAT(os_.boxes, IsEmpty());
}

// The steps share one engine and each looks at the state the call before it left, so their order
// matters. Code 1 stands for a missing section, and a successful lookup sets the code back to 0.
TEST_F(IniConformance, ErrorCodesSectionsAndTexts) {
  auto ini = LoadText("[Main]\nk=v\n");
  const std::string file = (dir_ / "a.ini").string();
  EXPECT_EQ(ini->FindKey(5, "k"), nullptr);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified section [Section Index(5)]\nin file '" + file + "'");
  EXPECT_EQ(ini->FindKey(0, "nokey"), nullptr);
  // FindKey gets an index and so prints the section name as stored, [Main]. ReadValue below gets a
  // name and prints it as the caller spelled it, [MAIN].
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified label 'nokey' of section [Main]\nin file '" + file + "'");
  C_CUString out;
  EXPECT_EQ(ini->ReadValue("MAIN", "nokey", out, 0, 1), 0);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified label 'nokey' of section [MAIN]\nin file '" + file + "'");
  // A missing key shows no box even with the report flag set; only its error text changes. A
  // missing section does show one, as the Foo read below checks.
  EXPECT_THAT(os_.boxes, IsEmpty());
  EXPECT_NE(ini->FindKey(0, "k"), nullptr);
  EXPECT_EQ(ini->GetErrorCode(), 0);
  EXPECT_STREQ(ini->GetErrorText(), "No error.");
  EXPECT_EQ(ini->ReadValue("Foo", "k", out, 0, 1), 0);
  EXPECT_THAT(os_.boxes, ElementsAre("Error|No section [Foo] found!"
                                     "Src/LibProject/Common/FileIO/CUIniFile:302"));
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified section [Foo]\nin file '" + file + "'");
  // AddSection goes through FindSection: a new section leaves code 1.
  EXPECT_EQ(ini->AddSection("New"), 1);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  // Adding a name that exists, in whatever case, returns the index it already has. This time the
  // lookup succeeds, so the code ends at 0.
  EXPECT_EQ(ini->AddSection("new"), 1);
  EXPECT_EQ(ini->GetErrorCode(), 0);
}

// A value may hold two paths split by a comma, and the second is tried when the first does not
// exist. Kinds 3 and 4 return the last one resolved even if it is missing too, while 5 and 6
// insist on an existing file or directory.
TEST_F(IniConformance, PathChecksOfEveryKind) {
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "x.bin") << "x";
  const std::string base = dir_.string();
  auto ini = LoadText(
      "[P]\nfile=nofile.bin,sub/x.bin\nnone=nofile.bin,alsono.bin\n"
      "dir=nodir,sub\nnodir=nodir,alsonodir\n");
  struct Case {
    const char* key;
    int32_t kind;
    int32_t result;
    std::string out;
    int32_t code;
  } cases[] = {
      {"file", 3, 1, (dir_ / "sub/x.bin").string(), 0},
      {"file", 5, 1, (dir_ / "sub/x.bin").string(), 0},
      {"none", 3, 1, (dir_ / "alsono.bin").string(), 0},
      {"none", 5, 0, "", 3},
      {"dir", 4, 1, (dir_ / "sub").string(), 0},
      {"dir", 6, 1, (dir_ / "sub").string(), 0},
      {"nodir", 4, 1, (dir_ / "alsonodir").string(), 0},
      {"nodir", 6, 0, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " kind " + std::to_string(c.kind));
    // Filled beforehand so that a failed check has to empty the output to pass, not merely leave
    // it alone.
    C_CUString out = "stale";
    EXPECT_EQ(ini->ReadValue("P", c.key, out, c.kind, 0), c.result);
    EXPECT_EQ(std::string(out.c_str()), c.out);
    EXPECT_EQ(ini->GetErrorCode(), c.code);
  }
  C_CUString out;
  ini->ReadValue("P", "none", out, 5, 0);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Key value is not an existing file: '" + (dir_ / "a.ini").string() +
                ":[P][none]=" + (dir_ / "alsono.bin").string() + "'");
  ini->ReadValue("P", "nodir", out, 6, 0);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Key value is not an existing directory: '" + (dir_ / "a.ini").string() +
                ":[P][nodir]=" + (dir_ / "alsonodir").string() + "'");
}

// Entries are read as F1, F2 and so on until a number is missing, so F5 is never reached because
// there is no F4. An entry that fails its check is left out but does not end the list.
TEST_F(IniConformance, NumberedListSkipsFailedChecksAndReportsThem) {
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "x.bin") << "x";
  auto ini = LoadText("[L]\nF1=sub/x.bin\nF2=gone.bin,gone2.bin\nF3=sub/x.bin\nF5=sub/x.bin\n");
  EXPECT_THAT(Texts(ini->GetStringList("L", "F", 5, 1)),
              ElementsAre((dir_ / "sub/x.bin").string(), (dir_ / "sub/x.bin").string()));
  // Only F2 is reported, and with its last field: the missing F4 is the normal end of the list and
  // not an error.
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0], "Error|Key value is not an existing file: '" + (dir_ / "a.ini").string() +
                              ":[L][F2]=" + (dir_ / "gone2.bin").string() + "'");
  os_.boxes.clear();
  // Kind 3 keeps the failed entry (its second field, resolved).
  EXPECT_EQ(Texts(ini->GetStringList("L", "F", 3, 1)).size(), 3u);
  // The report flag decides on the box alone; the same two entries come back without it.
  EXPECT_EQ(Texts(ini->GetStringList("L", "F", 5, 0)).size(), 2u);
  EXPECT_THAT(os_.boxes, IsEmpty());
}

// A report shows a box, and the host may change the file while it is up: the
// list goes on in the file as it is then.
TEST_F(IniConformance, NumberedListFollowsChangesMadeWhileAReportIsShown) {
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "x.bin") << "x";
  struct Case {
    const char* name;
    std::function<void(C_CUIniFile&)> change;
    size_t entries;
  };
  const Case cases[] = {
      {"many sections added",
       [](C_CUIniFile& ini) {
         for (int i = 0; i < 2000; ++i) ini.AddSection(("New" + std::to_string(i)).c_str());
       },
       2},
      {"the section deleted", [](C_CUIniFile& ini) { ini.DeleteSection("L"); }, 1},
      {"the section deleted and made again",
       [](C_CUIniFile& ini) {
         ini.DeleteSection("L");
         ini.SetString("L", "F3", "sub/x.bin", 1, 0, 0);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ini = LoadText("[L]\nF1=sub/x.bin\nF2=gone.bin\nF3=sub/x.bin\n");
    // The hook holds references to this pass's engine, so it is reset below before that engine is
    // destroyed.
    os_.on_box = [&] { c.change(*ini); };
    EXPECT_EQ(Texts(ini->GetStringList("L", "F", 5, 1)).size(), c.entries);
    os_.on_box = nullptr;
  }
  os_.boxes.clear();
}

// Builds up one file step by step, and later counts depend on earlier writes: the five keys
// expected in [W] are P1 to P4 and path.
TEST_F(IniConformance, WritesAndTheirFlags) {
  auto ini = LoadText("[W]\nP1=a\nP2=b\nP3=c\nP4=d\n");
  // Create flag 0: no new section, no new key.
  EXPECT_EQ(ini->SetString("Nope", "k", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  EXPECT_EQ(ini->GetSectionCount(), 1);
  EXPECT_EQ(ini->SetString("W", "k", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini->GetErrorCode(), 2);
  // Create flag 0 still lets an existing key be overwritten; it only stops new sections and keys.
  EXPECT_EQ(ini->SetInt("W", "P1", 7, 0), 1);
  EXPECT_EQ(Value(*ini, "W", "P1"), "7");
  EXPECT_EQ(ini->SetDouble("w", "P2", 1.5, 0), 1);
  EXPECT_EQ(Value(*ini, "W", "P2"), "1.500000e+00");
  EXPECT_EQ(ini->SetInt("New", "n", -3, 1), 1);
  EXPECT_EQ(ini->GetErrorCode(), 0);
  EXPECT_EQ(ini->FindSection("new"), 1);
  EXPECT_EQ(ini->GetInt("New", "n", 0), -3);
  // An index cannot name a section to create, so an index out of range fails even with the create
  // flag set.
  EXPECT_EQ(ini->SetValue(9, "k", "v", 1, 0), 0);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  // Path flag: relative form first, then the value as given.
  const std::string abs = (dir_ / "sub" / "x.bin").string();
  EXPECT_EQ(ini->SetString("W", "path", abs.c_str(), 1, 1, 0), 1);
  // The relative form keeps the separators of the path as written, so it is
  // the platform's own: "sub\\x.bin" on Windows, "sub/x.bin" on POSIX.
  const std::string relative = (std::filesystem::path("sub") / "x.bin").string();
  EXPECT_EQ(Value(*ini, "W", "path"), relative + "," + abs);
  // A shorter list over a longer one: leftovers lose their values only.
  C_CUStringList list;
  list.Add("x");
  list.Add("y");
  EXPECT_EQ(ini->SetStringList("W", "P", &list, 0, 0, 0), 1);
  // P3 and P4 stay as keys with empty values. An empty value does not end a numbered list, so
  // reading it back gives four entries and not two.
  EXPECT_THAT(Texts(ini->GetStringList("W", "P", 0, 0)), ElementsAre("x", "y", "", ""));
  EXPECT_EQ(ini->GetKeyCount("W"), 5);
  EXPECT_EQ(ini->SetStringList("Nope", "P", &list, 0, 0, 0), 0);
  EXPECT_EQ(ini->SetStringList("Fresh", "P", &list, 1, 0, 0), 1);
  EXPECT_THAT(Texts(ini->GetStringList("Fresh", "P", 0, 0)), ElementsAre("x", "y"));
}

// Clearing a key empties its value but keeps the key and its name. Deleting a section closes the
// gap: C moves from index 2 to 1, so an index held across a delete may name another section.
TEST_F(IniConformance, ClearKeyAndDeleteSection) {
  auto ini = LoadText("[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n");
  EXPECT_EQ(ini->ClearKey("a", "k"), 1);
  EXPECT_EQ(Value(*ini, "A", "k"), "");
  EXPECT_EQ(ini->GetKeyCount("A"), 1);
  EXPECT_STREQ(ini->GetKeyName("A", 0), "k");
  EXPECT_EQ(ini->ClearKey("A", "missing"), 0);
  EXPECT_EQ(ini->ClearKey("Z", "k"), 0);
  EXPECT_EQ(ini->DeleteSection("b"), 1);
  EXPECT_EQ(ini->DeleteSection("B"), 0);
  EXPECT_EQ(ini->GetSectionCount(), 2);
  EXPECT_EQ(ini->FindSection("C"), 1);
  EXPECT_STREQ(ini->GetSectionName(1), "C");
  EXPECT_EQ(Value(*ini, "C", "k"), "3");
  EXPECT_EQ(Value(*ini, "B", "k"), std::nullopt);
  EXPECT_EQ(ini->SetString("B", "k", "again", 1, 0, 0), 1);
  // A section made again goes to the end and does not get its old index 1 back.
  EXPECT_EQ(ini->FindSection("B"), 2);
  EXPECT_EQ(Value(*ini, "B", "k"), "again");
}

// Two keys whose buckets under `mask` are `first` and `second`.
std::pair<std::string, std::string> KeysInBuckets(uint32_t mask, uint32_t first, uint32_t second) {
  std::string a;
  std::string b;
  for (int i = 0; i < 200000 && (a.empty() || b.empty()); ++i) {
    const std::string key = "Key" + std::to_string(i);
    const uint32_t bucket = SymbolHash(key.c_str()) & mask;
    if (a.empty() && bucket == first) a = key;
    if (b.empty() && bucket == second) b = key;
  }
  return {a, b};
}

// Key names are listed by bucket and not by line: the key in bucket 7 is written first, yet the
// one in bucket 3 has index 0. The mask 1023 fits the 1024 buckets a new section table starts
// with.
TEST_F(IniConformance, GetKeyNameGoesInTableOrder) {
  const auto [seven, three] = KeysInBuckets(1023, 7, 3);
  ASSERT_FALSE(seven.empty());
  ASSERT_FALSE(three.empty());
  auto ini = LoadText("[T]\n" + seven + "=7\n" + three + "=3\n");
  EXPECT_EQ(ini->GetKeyName("t", 0), three);
  EXPECT_EQ(ini->GetKeyName("T", 1), seven);
  EXPECT_EQ(ini->GetKeyName("T", 2), nullptr);
  EXPECT_EQ(ini->GetKeyName("T", -1), nullptr);
  EXPECT_EQ(ini->GetKeyName("U", 0), nullptr);
}

// Makes a record the table can take over: the key is a separate heap copy including its
// terminator, which ReleaseSymbolRecord frees together with the record.
SymbolRecord* NewSymbol(const std::string& key) {
  auto* record = new SymbolRecord{new char[key.size() + 1], nullptr};
  std::memcpy(record->key, key.c_str(), key.size() + 1);
  return record;
}

// Starts with 2 buckets and a threshold of 2, so 12 inserts force growth. Entries must then come
// out by their bucket under the new mask, and within a bucket in the order they were inserted.
TEST(SymbolTableConformance, WalkAfterGrowthIsByNewBucketThenInsertion) {
  C_SymbolTab table(2, 1, ReleaseSymbolRecord);
  EXPECT_EQ(table.GetGrowThreshold(), 2u);
  std::vector<std::string> keys;
  for (int i = 0; i < 12; ++i) {
    keys.push_back("w" + std::to_string(i));
    ASSERT_EQ(table.Insert(NewSymbol(keys.back())), kInsertAdded);
  }
  const uint32_t mask = table.GetMask();
  // Proves that the table did grow; without that the order check below would say nothing about
  // growth.
  EXPECT_GT(mask, 1u);
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket <= mask; ++bucket) {
    for (const std::string& key : keys) {
      if ((SymbolHash(key.c_str()) & mask) == bucket) expected.push_back(key);
    }
  }
  std::vector<std::string> walked;
  for (void* e = table.GetFirst(); e != nullptr; e = table.GetNextEntry()) {
    walked.push_back(static_cast<SymbolRecord*>(e)->key);
  }
  EXPECT_EQ(walked, expected);
  // Asking again past the end keeps giving null and does not start the walk over.
  EXPECT_EQ(table.GetNextEntry(), nullptr);
}

// Compares the hash with a separate reference for lengths 0 to 40, which covers each tail length
// after lookup2's 12-byte blocks. Bytes from 0x80 up are the ones that tell signed from unsigned
// reading.
TEST(SymbolTableConformance, HashIsSignedByteLookup2) {
  for (size_t length = 0; length <= 40; ++length) {
    for (int variant = 0; variant < 3; ++variant) {
      std::string key;
      for (size_t i = 0; i < length; ++i) {
        const unsigned char byte =
            variant == 0 ? static_cast<unsigned char>('a' + i % 26)
            : variant == 1
                ? static_cast<unsigned char>(0x80 + (i * 37) % 128)
                : static_cast<unsigned char>((i * 101 + 7) % 256 == 0 ? 1 : (i * 101 + 7) % 256);
        key.push_back(static_cast<char>(byte));
      }
      SCOPED_TRACE(std::to_string(length) + "/" + std::to_string(variant));
      EXPECT_EQ(SymbolHash(key.c_str()), ReferenceLookup2(key, 0x12345678, true));
    }
  }
  EXPECT_EQ(SymbolHash(nullptr), ReferenceLookup2("", 0x12345678, true));
}

// The requested count is rounded up to a power of two, at least 2 and at most 2^30, so that count
// minus 1 works as a bit mask: 1025 gives 2048. The threshold is buckets times load factor.
TEST(SymbolTableConformance, BucketCountsAndThresholds) {
  struct Case {
    uint32_t requested;
    uint16_t load_factor;
    uint32_t buckets;
    uint32_t threshold;
  } cases[] = {{0, 2, 2, 4},
               {1, 2, 2, 4},
               {3, 1, 4, 4},
               {1000, 2, 1024, 2048},
               {1024, 2, 1024, 2048},
               {1025, 2, 2048, 4096},
               {0xFFFFFFFFu, 4, 1u << 30, 3u << 30},
               {1u << 30, 0, 1u << 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    C_SymbolTab table(c.requested, c.load_factor, nullptr);
    EXPECT_EQ(table.GetBucketCount(), c.buckets);
    EXPECT_EQ(table.GetMask(), c.buckets - 1);
    EXPECT_EQ(table.GetGrowThreshold(), c.threshold);
    EXPECT_EQ(table.GetFirst(), nullptr);
    EXPECT_EQ(table.GetNextEntry(), nullptr);
  }
  C_IniSymbolTab ini(nullptr);
  EXPECT_EQ(ini.GetBucketCount(), 1024u);
  EXPECT_EQ(ini.GetGrowThreshold(), 2048u);
}

// A null section name is treated as the empty one and finds "[]". Clear also drops the file name
// and the error code, which leaves the same state as an engine built without a name.
TEST_F(IniConformance, NullTextsAndClear) {
  auto ini = LoadText("[]\ne=1\n[S]\nv=x\r\n[H] ; note\nh=1\nlast=v\r");
  EXPECT_EQ(ini->FindSection(nullptr), 0);
  EXPECT_STREQ(ini->GetString(nullptr, "e", 0, 0), "1");
  EXPECT_EQ(Value(*ini, "H", "h"), "1");
  // The last line ends in a CR with no LF after it, so the CR stays part of the value.
  EXPECT_EQ(Value(*ini, "H", "last"), "v\r");
  ini->Clear();
  EXPECT_EQ(ini->GetSectionCount(), 0);
  EXPECT_STREQ(ini->GetFileName(), "");
  EXPECT_EQ(ini->GetErrorCode(), 0);
  ini->SetFileName(nullptr);
  EXPECT_STREQ(ini->GetFileName(), "");
  C_CUIniFile unnamed;
  EXPECT_STREQ(unnamed.GetFileName(), "");
  EXPECT_EQ(unnamed.GetSectionCount(), 0);
  EXPECT_EQ(unnamed.GetErrorCode(), 0);
}

// Runs the growth of a section's table through a whole file load. The repeated Item50 line changes
// the value only, so the count stays at 2100.
TEST_F(IniConformance, LargeSectionsGrowKeepOrderAndLastLineWins) {
  std::string text = "[Big]\n";
  std::vector<std::string> keys;
  for (int i = 0; i < 2100; ++i) {
    keys.push_back("Item" + std::to_string(i));
    text += keys.back() + "=" + std::to_string(i) + "\n";
  }
  text += "Item50=again\n";
  auto ini = LoadText(text);
  ASSERT_EQ(ini->GetKeyCount("Big"), 2100);
  EXPECT_EQ(Value(*ini, "Big", "Item50"), "again");
  EXPECT_EQ(Value(*ini, "Big", "Item2099"), "2099");
  // 2050 keys passed the threshold of 2048 once: 2048 buckets now.
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket < 2048; ++bucket) {
    for (const std::string& key : keys) {
      if ((SymbolHash(key.c_str()) & 2047u) == bucket) expected.push_back(key);
    }
  }
  std::vector<std::string> walked;
  for (int32_t i = 0; i < 2100; ++i) walked.push_back(ini->GetKeyName("Big", i));
  EXPECT_EQ(walked, expected);
}

// The same plain file is encrypted in both layouts under the password the engine uses, and Load
// has to read either one without being told which it is.
TEST_F(IniConformance, EncryptedFilesOfBothLayoutsLoad) {
  const fs::path plain = dir_ / "plain.cfg";
  std::ofstream(plain, std::ios::binary) << "[Chip]\nName=X1\n";
  struct Case {
    const char* name;
    bool legacy;
  } cases[] = {{"new.cfg", false}, {"old.wif", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_EncryptNewPC1 current;
    C_EncryptPC1& writer = c.legacy ? current.legacy() : current;
    ASSERT_EQ(writer.EncryptFile(plain.string().c_str(), (dir_ / c.name).string().c_str(),
                                 IniFilePassword(), nullptr),
              kEncryptOk);
    C_CUIniFile ini((dir_ / c.name).string().c_str());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(Value(ini, "chip", "Name"), "X1");
    EXPECT_STREQ(ini.GetFileName(), (dir_ / c.name).string().c_str());
  }
  // Under another password the load fails and changes no error state.
  C_EncryptNewPC1 other;
  ASSERT_EQ(other.EncryptFile(plain.string().c_str(), (dir_ / "locked.cfg").string().c_str(),
                              "not-the-password", nullptr),
            kEncryptOk);
  C_CUIniFile locked((dir_ / "locked.cfg").string().c_str());
  // Sets code 1 before the load. Starting from 0, a load that wrongly reset the code could not be
  // told from one that left it alone.
  locked.FindSection("x");
  EXPECT_FALSE(locked.Load());
  EXPECT_EQ(locked.GetErrorCode(), 1);
  EXPECT_EQ(locked.GetSectionCount(), 0);
}

// The table takes a plain function for releasing, which cannot capture, so the list to record into
// is passed through this pointer. Null means nothing is recorded.
std::vector<std::string>* g_released = nullptr;

void RecordRelease(void* entry) {
  auto* record = static_cast<SymbolRecord*>(entry);
  // The key has to be copied before the release below frees it.
  if (g_released != nullptr) g_released->push_back(record->key);
  ReleaseSymbolRecord(entry);
}

// The table is destroyed at the end of the inner block, while the pointer still leads to the local
// list. The key in bucket 7 goes in first but is released last.
TEST(SymbolTableConformance, DestructionReleasesInTableOrder) {
  const auto [seven, three] = KeysInBuckets(7, 7, 3);
  std::vector<std::string> released;
  g_released = &released;
  {
    C_SymbolTab table(8, 2, RecordRelease);
    ASSERT_EQ(table.Insert(NewSymbol(seven)), kInsertAdded);
    ASSERT_EQ(table.Insert(NewSymbol(three)), kInsertAdded);
    EXPECT_EQ(static_cast<SymbolRecord*>(table.GetFirst())->key, three);
  }
  g_released = nullptr;
  EXPECT_THAT(released, ElementsAre(three, seven));
}

// Lines on either side of 16, 32 and 64 bytes, with blanks, tabs, comments
// and CR LF around the text.
TEST_F(IniConformance, LineRulesHoldAtEveryShortLength) {
  for (size_t length : {1u, 14u, 15u, 16u, 17u, 31u, 32u, 33u, 60u, 61u, 62u, 63u, 64u, 65u, 70u}) {
    for (const char* ending : {"\n", "\r\n", " ;c\n", "\t\r\n"}) {
      SCOPED_TRACE(std::to_string(length) + " " + (ending[0] == '\n' ? "lf" : ending));
      const std::string value(length, 'v');
      auto ini = LoadText("[S]\n \tkey \t= " + value + ending + "\t[T] " + ending + "x=" + value +
                          "\n" + std::string(100, ' ') + "\n");
      EXPECT_EQ(Value(*ini, "S", "key"), value);
      EXPECT_EQ(Value(*ini, "T", "x"), value);
      // If the indented "[T]" were not taken as a header, x would land in [S] and this would be 2.
      EXPECT_EQ(ini->GetKeyCount("S"), 1);
    }
  }
}

}  // namespace

}  // namespace malvirex
