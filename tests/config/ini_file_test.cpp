#include "config/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/encrypt.h"
#include "os/os.h"
#include "os/path_logic.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what reaches the user and lets single calls fail.
class RecordingOs : public malvirex::OsWrapper {
 public:
  int32_t ShowMessageBox(void*, const char* text, const char* title, uint32_t) override {
    boxes.push_back(std::string(title) + "|" + text);
    return malvirex::kMessageBoxResultOk;
  }
  void* OpenFile(const char* path, malvirex::FileMode mode) override {
    ++opens;
    if (fail_text_open && mode == malvirex::FileMode::kReadText) return nullptr;
    return OsWrapper::OpenFile(path, mode);
  }
  std::string TempFolder() override {
    return temp_folder.empty() ? OsWrapper::TempFolder() : temp_folder;
  }
  bool RewindForReading(void* file, malvirex::FileMode mode) override {
    return !fail_text_open && OsWrapper::RewindForReading(file, mode);
  }
  void* AllocateLargeBlock(size_t size) override {
    if (++large_block_calls == fail_large_block_call) return nullptr;
    void* block = OsWrapper::AllocateLargeBlock(size);
    if (block != nullptr) large_bytes_held += size;
    return block;
  }
  void FreeLargeBlock(void* block, size_t size) override {
    if (block != nullptr) large_bytes_held -= size;
    OsWrapper::FreeLargeBlock(block, size);
  }

  std::vector<std::string> boxes;
  int large_block_calls = 0;
  int fail_large_block_call = 0;  // the call that fails, counting from 1
  size_t large_bytes_held = 0;
  bool fail_text_open = false;
  int opens = 0;
  std::string temp_folder;
};

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ini_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path.string();
  }

  // Loads `content` as a file of its own; the object keeps the path.
  std::unique_ptr<C_CUIniFile> LoadText(const std::string& content,
                                        const std::string& name = "a.ini") {
    auto ini = std::make_unique<C_CUIniFile>(Write(name, content).c_str());
    EXPECT_TRUE(ini->Load());
    return ini;
  }

  fs::path dir_;
  RecordingOs os_;
  malvirex::ScopedOsOverride override_{os_};
};

// Every section, key and value in table order, for comparing two loads.
std::string Dump(C_CUIniFile& ini) {
  std::string dump;
  for (int32_t s = 0; s < ini.GetSectionCount(); ++s) {
    const char* name = ini.GetSectionName(s);
    dump += std::string("[") + name + "]\n";
    for (int32_t k = 0; k < ini.GetKeyCount(name); ++k) {
      const char* key = ini.GetKeyName(name, k);
      dump += std::string(key) + "=" + ini.GetString(name, key, 0, 0) + "\n";
    }
  }
  return dump;
}

std::optional<std::string> Value(C_CUIniFile& ini, const char* section, const char* key) {
  const char* value = ini.GetString(section, key, 0, 0);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST_F(IniFileTest, ParsingRules) {
  struct Expect {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  struct Row {
    const char* name;
    std::string content;
    int32_t sections;
    std::vector<Expect> expect;
  };
  const std::string nul_line = std::string("k=va\0lue\nnext=1\n", 16);
  const std::vector<Row> rows = {
      {"comment after the value, blanks before it",
       "[Chip_Info]\nChipSeries1 = ABC ; main series\nChipSeries2=DEF\nChipSeries4=GHI\n",
       1,
       {{"Chip_Info", "ChipSeries1", "ABC"}, {"CHIP_INFO", "chipseries2", std::nullopt}}},
      {"blanks and tabs around the first equals sign",
       "[S]\n   key  =  a = b   \n\tt\t=\tv\t\n=x\nempty=\nalone\nk2 ; = x\n",
       1,
       {{"S", "key", "a = b"},
        {"S", "t", "v"},
        {"S", "", "x"},
        {"S", "empty", ""},
        {"S", "alone", std::nullopt},
        {"S", "k2", std::nullopt}}},
      {"headers lose their bracket runs only",
       "[[Main]]\na=1\n[A]]B]\nb=2\n[ Main ]\nc=3\n[]\nd=4\n",
       4,
       {{"Main", "a", "1"}, {"A]]B", "b", "2"}, {" Main ", "c", "3"}, {"", "d", "4"}}},
      {"not a header",
       "[S]\n[Sec]x\n[Sec] = 1\n",
       1,
       {{"S", "[Sec]", "1"}, {"Sec", "x", std::nullopt}}},
      {"a repeated header continues its section, the last line wins",
       "[Main]\nk=1\nj=a\n[Other]\n[MAIN]\nk=2\n",
       2,
       {{"main", "k", "2"}, {"Main", "j", "a"}}},
      {"comment lines and blank lines",
       "; [Hidden]\n\n   \n[S]\n;k=1\n  ; x=1\nk=2;3\n",
       1,
       {{"S", "k", "2"}, {"Hidden", "k", std::nullopt}}},
      {"a NUL byte ends the text of its line",
       "[S]\n" + nul_line,
       1,
       {{"S", "k", "va"}, {"S", "next", "1"}}},
      {"a CR not before LF is data",
       "[S]\nk=a\rb\nj=c\r\r\n",
       1,
#if defined(_WIN32)
       // The text mode of the Windows C runtime reads CR CR LF as CR LF:
       // what reaches the engine there ends in a plain line end.
       {{"S", "k", "a\rb"}, {"S", "j", "c"}}},
#else
       {{"S", "k", "a\rb"}, {"S", "j", "c\r"}}},
#endif
      {"no line end at the end of the file", "[S]\nk=last", 1, {{"S", "k", "last"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto ini = LoadText(row.content);
    EXPECT_EQ(ini->GetSectionCount(), row.sections);
    for (const Expect& e : row.expect) {
      SCOPED_TRACE(std::string(e.section) + "/" + e.key);
      EXPECT_EQ(Value(*ini, e.section, e.key), e.value);
    }
  }
}

TEST_F(IniFileTest, SectionNamesKeepTheFirstSpellingAndIgnoreCase) {
  auto ini = LoadText("[Main]\na=1\n[MAIN]\nb=2\n");
  EXPECT_EQ(ini->GetSectionCount(), 1);
  EXPECT_STREQ(ini->GetSectionName(0), "Main");
  EXPECT_EQ(ini->GetSectionName(1), nullptr);
  EXPECT_EQ(ini->GetSectionName(-1), nullptr);
  EXPECT_EQ(ini->FindSection("mAiN"), 0);
  EXPECT_EQ(ini->GetKeyCount("main"), 2);
  EXPECT_EQ(ini->GetKeyCount("none"), -1);

  // A name the caller adds is the store's own copy; loaded names stay as the
  // file spells them when an earlier section goes.
  std::string added = "Added";
  EXPECT_EQ(ini->AddSection(added.c_str()), 1);
  added.assign("Other");
  EXPECT_STREQ(ini->GetSectionName(1), "Added");
  EXPECT_EQ(ini->FindSection("ADDED"), 1);
  auto two = LoadText("[First]\n[Second]\nk=v\n", "b.ini");
  EXPECT_EQ(two->DeleteSection("First"), 1);
  EXPECT_STREQ(two->GetSectionName(0), "Second");
  EXPECT_EQ(two->FindSection("second"), 0);
  EXPECT_EQ(Value(*two, "Second", "k"), "v");
}

// Reads of one section after another come back to the section found last
// without looking it up; once that section is deleted or the file cleared,
// a read of its name finds what the file holds now.
TEST_F(IniFileTest, ReadsAfterASectionGoesFindWhatIsThereNow) {
  auto ini = LoadText("[A]\nk=1\n[B]\nk=2\n");
  EXPECT_EQ(Value(*ini, "A", "k"), "1");
  EXPECT_EQ(Value(*ini, "a", "k"), "1");
  EXPECT_EQ(ini->DeleteSection("A"), 1);
  EXPECT_EQ(Value(*ini, "A", "k"), std::nullopt);
  EXPECT_EQ(ini->GetKeyCount("A"), -1);
  EXPECT_EQ(ini->SetString("A", "k", "again", 1, 0, 0), 1);
  EXPECT_EQ(Value(*ini, "A", "k"), "again");

  EXPECT_EQ(Value(*ini, "B", "k"), "2");
  ini->Clear();
  EXPECT_EQ(Value(*ini, "B", "k"), std::nullopt);
  ini->SetFileName(Write("later.ini", "[B]\nk=3\n").c_str());
  ASSERT_TRUE(ini->Load());
  EXPECT_EQ(Value(*ini, "B", "k"), "3");
}

TEST_F(IniFileTest, CrLfReadsLikeLf) {
  std::string lf = "[Chip]\nA = 1 ; c\n\n[Two]\nB=x=y\n  C\t=\t3  \n";
  lf += "L=" + std::string(2076, 'v') + "\n";  // 2079 bytes with the LF
  lf += "M=" + std::string(2077, 'w') + "Z=1\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto plain = LoadText(lf, "lf.ini");
  auto dos = LoadText(crlf, "crlf.ini");
  EXPECT_EQ(Dump(*plain), Dump(*dos));
  EXPECT_EQ(Value(*dos, "Two", "L"), std::string(2076, 'v'));
  EXPECT_EQ(Value(*dos, "Two", "Z"), "1");
}

TEST_F(IniFileTest, LongLinesAreSplitIntoPiecesOf2079Bytes) {
  // 3000 bytes: a piece of 2079 and one of the rest, which holds a key.
  const std::string first = "k=" + std::string(2077, 'a');
  const std::string line = first + "tail=" + std::string(3000 - 2079 - 5, 'b');
  auto ini = LoadText("[S]\n" + line + "\nexact=" + std::string(2072, 'c') + "\n");
  EXPECT_EQ(Value(*ini, "S", "k"), std::string(2077, 'a'));
  EXPECT_EQ(Value(*ini, "S", "tail"), std::string(3000 - 2079 - 5, 'b'));
  EXPECT_EQ(Value(*ini, "S", "exact"), std::string(2072, 'c'));
  EXPECT_EQ(ini->GetKeyCount("S"), 3);

  // A line of any length: 60 pieces, each one a key line of its own.
  std::string huge;
  for (int i = 0; i < 60; ++i) {
    std::string piece = "p" + std::to_string(i) + "=";
    piece += std::string(2079 - piece.size(), static_cast<char>('a' + i % 26));
    huge += piece;
  }
  auto big = LoadText("[S]\n" + huge + "\n", "huge.ini");
  EXPECT_EQ(big->GetKeyCount("S"), 60);
  EXPECT_EQ(Value(*big, "S", "p59")->size(), 2079 - 4u);
}

TEST_F(IniFileTest, FortyThousandKeysInOneSection) {
  std::string content = "[Big]\n";
  for (int i = 0; i < 40000; ++i)
    content += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  auto ini = LoadText(content);
  ASSERT_EQ(ini->GetKeyCount("Big"), 40000);
  for (int i = 0; i < 40000; i += 997) {
    EXPECT_EQ(ini->GetInt("Big", ("Key" + std::to_string(i)).c_str(), -1), i);
  }
  std::set<std::string> names;
  for (int i = 0; i < 40000; ++i) {
    const char* key = ini->GetKeyName("Big", i);
    ASSERT_NE(key, nullptr);
    names.insert(key);
  }
  EXPECT_EQ(names.size(), 40000u);
  EXPECT_EQ(ini->GetKeyName("Big", 40000), nullptr);
  EXPECT_EQ(ini->GetStringList("Big", "Key", 0, 0)->GetCount(), 39999);  // Key1 to Key39999
}

// Sections without keys among sections with some, far more than one block
// of the store holds: each is found at its index, keeps its keys, and a
// deleted one moves every later one down across the blocks.
TEST_F(IniFileTest, TenThousandSectionsWithAndWithoutKeys) {
  constexpr int kSections = 10000;
  std::string content;
  for (int i = 0; i < kSections; ++i) {
    content += "[S" + std::to_string(i) + "]\n";
    if (i % 3 == 0) content += "k=" + std::to_string(i) + "\n";
  }
  content += "[s5]\nlater=1\n";  // continues [S5], which had no key
  auto ini = LoadText(content);
  ASSERT_EQ(ini->GetSectionCount(), kSections);
  EXPECT_EQ(Value(*ini, "S5", "later"), "1");
  EXPECT_EQ(ini->DeleteSection("S1"), 1);
  EXPECT_EQ(ini->DeleteSection("S1"), 0);
  ASSERT_EQ(ini->GetSectionCount(), kSections - 1);
  for (int i = 0; i < kSections; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "S" + std::to_string(i);
    const int32_t index = ini->FindSection(name.c_str());
    if (i == 1) {
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_EQ(index, i == 0 ? 0 : i - 1);
    EXPECT_STREQ(ini->GetSectionName(index), name.c_str());
    EXPECT_EQ(ini->GetKeyCount(name.c_str()), i == 5 ? 1 : (i % 3 == 0 ? 1 : 0));
    if (i % 3 == 0) {
      EXPECT_EQ(ini->GetInt(name.c_str(), "k", -1), i);
    }
  }
  EXPECT_EQ(ini->AddSection("New"), kSections - 1);
  EXPECT_EQ(ini->FindSection("new"), kSections - 1);
}

TEST_F(IniFileTest, KeyLinesBeforeTheFirstHeaderAreDropped) {
  auto ini = LoadText("a=1\nb=2\n");
  EXPECT_EQ(ini->GetSectionCount(), 0);
  EXPECT_EQ(ini->GetErrorCode(), 1);
  EXPECT_EQ(std::string(ini->GetErrorText()),
            "Unable to locate specified section [Section Index(-1)]\nin file '" +
                std::string(ini->GetFileName()) + "'");
  auto later = LoadText("a=1\n[S]\nb=2\n", "b.ini");
  EXPECT_EQ(later->GetKeyCount("S"), 1);
  EXPECT_EQ(Value(*later, "S", "a"), std::nullopt);
}

TEST_F(IniFileTest, TypedReads) {
  auto ini = LoadText(
      "[N]\nCount=12abc\nEmpty=\nHex=0x10\nNeg=  -7\nHuge=99999999999\nF=1.5e3x\nFHex=0x1p3\n");
  struct IntRow {
    const char* key;
    int32_t expected;
  };
  for (const IntRow& row : {IntRow{"Count", 12}, IntRow{"Empty", 0}, IntRow{"Hex", 0},
                            IntRow{"Neg", -7}, IntRow{"Huge", INT32_MAX}, IntRow{"Missing", 42}}) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(ini->GetInt("N", row.key, 42), row.expected);
  }
  EXPECT_EQ(ini->GetInt("NoSection", "Count", 5), 5);
  EXPECT_DOUBLE_EQ(ini->GetDouble("N", "F", -1), 1500.0);
  EXPECT_DOUBLE_EQ(ini->GetDouble("N", "FHex", -1), 0.0);
  EXPECT_DOUBLE_EQ(ini->GetDouble("N", "Empty", -1), 0.0);
  EXPECT_DOUBLE_EQ(ini->GetDouble("N", "Missing", 2.5), 2.5);
  EXPECT_STREQ(ini->GetString("N", "Empty", 0, 0), "");
  EXPECT_EQ(ini->GetString("N", "Missing", 0, 0), nullptr);
  EXPECT_TRUE(os_.boxes.empty());
}

TEST_F(IniFileTest, ErrorCodesAndTexts) {
  C_CUIniFile ini("C:\\db\\a.cfg");
  EXPECT_STREQ(ini.GetErrorText(), "No error.");
  EXPECT_EQ(ini.FindSection("Foo"), -1);
  EXPECT_EQ(ini.GetErrorCode(), 1);
  EXPECT_STREQ(ini.GetErrorText(),
               "Unable to locate specified section [Foo]\nin file 'C:\\db\\a.cfg'");
  // AddSection starts with a failed lookup.
  EXPECT_EQ(ini.AddSection("Sec"), 0);
  EXPECT_EQ(ini.GetErrorCode(), 1);
  EXPECT_EQ(ini.FindKey(0, "Nope"), nullptr);
  EXPECT_EQ(ini.GetErrorCode(), 2);
  EXPECT_STREQ(ini.GetErrorText(),
               "Unable to locate specified label 'Nope' of section [Sec]\nin file 'C:\\db\\a.cfg'");
  EXPECT_EQ(ini.FindKey(3, "Nope"), nullptr);
  EXPECT_STREQ(ini.GetErrorText(),
               "Unable to locate specified section [Section Index(3)]\nin file 'C:\\db\\a.cfg'");
  EXPECT_EQ(ini.SetValue(0, "k", "v", 1, 0), 1);
  EXPECT_NE(ini.FindKey(0, "k"), nullptr);
  EXPECT_EQ(ini.GetErrorCode(), 0);
}

// The error state a load leaves behind is that of its last header or key
// line, as if each had been added through the operations in turn.
TEST_F(IniFileTest, ALoadLeavesTheErrorStateOfItsLastLine) {
  const struct {
    const char* text;
    int32_t code;
    const char* section;  // in the text of code 1
  } cases[] = {
      {"", 0, nullptr},
      {"[A]\nk=1\n; trailing comment\n\n", 0, nullptr},
      {"[A]\nk=1\n[B]\n", 1, "B"},
      {"[A]\nk=1\n[B]", 1, "B"},
      {"[A]\nk=1\n[B]\n[a]\n", 0, nullptr},  // the last header names a section there is
      {"[A]\n[B]\nk=1\n", 0, nullptr},
      {"k=1\n", 1, "Section Index(-1)"},
      {"k=1\n[A]\n", 1, "A"},
      {"k=1\n[A]\nj=2\n", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ini = LoadText(c.text);
    EXPECT_EQ(ini->GetErrorCode(), c.code);
    if (c.section != nullptr) {
      EXPECT_EQ(ini->GetErrorText(), "Unable to locate specified section [" +
                                         std::string(c.section) + "]\nin file '" +
                                         ini->GetFileName() + "'");
    }
  }
}

TEST_F(IniFileTest, KeysOfAReopenedSectionAndOfALaterLoadJoinInFileOrder) {
  // The keys of a section come from every header that opens it and from
  // every load, in that order, whenever the section is first read.
  auto ini = LoadText("[A]\nk=1\nn=1\n[B]\nx=1\n[a]\nk=2\nm=3\n");
  EXPECT_EQ(ini->GetKeyCount("A"), 3);
  EXPECT_STREQ(ini->GetString("A", "k", 0, 0), "2");
  ASSERT_EQ(ini->SetString("B", "x", "written", 0, 0, 0), 1);
  ini->SetFileName(Write("b.ini", "[B]\nx=2\ny=3\n[A]\nn=4\n").c_str());
  ASSERT_TRUE(ini->Load());
  // The written value of x is replaced by the later line.
  EXPECT_STREQ(ini->GetString("B", "x", 0, 0), "2");
  EXPECT_STREQ(ini->GetString("B", "y", 0, 0), "3");
  EXPECT_STREQ(ini->GetString("A", "n", 0, 0), "4");
  EXPECT_EQ(ini->GetKeyCount("A"), 3);
  EXPECT_EQ(ini->GetSectionCount(), 2);
}

TEST_F(IniFileTest, MissingLongSectionNameIsReportedAndDescribedCut) {
  // Far longer than any section: the report keeps what the message handler
  // shows, the error text what the shared formatting buffer holds.
  auto ini = LoadText("[S]\nk=1\n");
  const std::string name(20000, 'N');
  C_CUString out;
  EXPECT_EQ(ini->ReadValue(name.c_str(), "k", out, 0, 0), 0);
  EXPECT_THAT(os_.boxes, IsEmpty());
  EXPECT_EQ(ini->ReadValue(name.c_str(), "k", out, 0, 1), 0);
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_EQ(os_.boxes[0], "Error|" + ("No section [" + name).substr(0, 1023));
  const std::string described = ini->GetErrorText();
  EXPECT_EQ(described.size(), 10239u);
  EXPECT_EQ(described, ("Unable to locate specified section [" + name).substr(0, 10239));
}

TEST_F(IniFileTest, MissingSectionIsReportedInTheCallersModeOnly) {
  auto ini = LoadText("[S]\nk=1\n");
  C_CUString out = "stale";
  EXPECT_EQ(ini->ReadValue("Foo", "k", out, 0, 0), 0);
  EXPECT_EQ(out, "");
  EXPECT_THAT(os_.boxes, IsEmpty());
  EXPECT_EQ(ini->ReadValue("Foo", "k", out, 0, 1), 0);
  EXPECT_THAT(
      os_.boxes,
      ElementsAre("Error|No section [Foo] found!Src/LibProject/Common/FileIO/CUIniFile:302"));
  EXPECT_EQ(ini->GetErrorCode(), 1);
  os_.boxes.clear();
  EXPECT_EQ(ini->ReadValue("S", "missing", out, 0, 1), 0);
  EXPECT_EQ(ini->GetErrorCode(), 2);
  EXPECT_THAT(os_.boxes, IsEmpty());
  // A numbered list of a missing section stays silent whatever the mode.
  EXPECT_EQ(ini->GetStringList("Foo", "k", 0, 1)->GetCount(), 0);
  EXPECT_THAT(os_.boxes, IsEmpty());
}

std::vector<std::string> Texts(I_CUStringList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetAt(i));
  return texts;
}

TEST_F(IniFileTest, NumberedListEndsAtTheFirstMissingNumber) {
  auto ini =
      LoadText("[Chip_Info]\nChipSeries1 = ABC ; main series\nChipSeries2=DEF\nChipSeries4=GHI\n");
  EXPECT_THAT(Texts(ini->GetStringList("Chip_Info", "ChipSeries", 0, 1)),
              ElementsAre("ABC", "DEF"));
  C_CUStringList list;
  list.Add("old");
  EXPECT_EQ(ini->ReadList("Chip_Info", "Nothing", list, 0, 1), 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(IniFileTest, PathValuesFallBackToTheSecondField) {
  fs::create_directories(dir_ / "db" / "sub");
  fs::create_directories(dir_ / "abs");
  std::ofstream(dir_ / "db" / "sub" / "x.bin") << "x";
  std::ofstream(dir_ / "abs" / "y.bin") << "y";
  const std::string abs_y = (dir_ / "abs" / "y.bin").string();
  const std::string abs_missing = (dir_ / "abs" / "none.bin").string();
  const std::string content = "[P]\nBoth=sub\\x.bin," + abs_y + "\nSecond=sub\\none.bin," + abs_y +
                              "\nNeither=sub\\none.bin," + abs_missing + "\nFolder=sub," +
                              abs_missing + "\nP1=sub\\x.bin\nP2=nothing\nP3=" + abs_y + "\n";
  fs::create_directories(dir_ / "db");
  auto ini = std::make_unique<C_CUIniFile>(Write("db/a.ini", content).c_str());
  ASSERT_TRUE(ini->Load());
  std::string resolved_x;
  ASSERT_TRUE(malvirex::CombinePath((dir_ / "db").string() + "/", "sub\\x.bin", &resolved_x));
  std::string resolved_sub;
  ASSERT_TRUE(malvirex::CombinePath((dir_ / "db").string() + "/", "sub", &resolved_sub));

  EXPECT_EQ(Value(*ini, "P", "Both"), "sub\\x.bin," + abs_y);  // kind 0: as it stands
  EXPECT_STREQ(ini->GetString("P", "Both", 5, 0), resolved_x.c_str());
  EXPECT_STREQ(ini->GetString("P", "Second", 5, 0), abs_y.c_str());
  EXPECT_STREQ(ini->GetString("P", "Folder", 6, 0), resolved_sub.c_str());

  EXPECT_EQ(ini->GetString("P", "Neither", 5, 0), nullptr);
  EXPECT_EQ(ini->GetErrorCode(), 3);
  EXPECT_EQ(std::string(ini->GetErrorText()), "Key value is not an existing file: '" +
                                                  std::string(ini->GetFileName()) +
                                                  ":[P][Neither]=" + abs_missing + "'");
  EXPECT_EQ(ini->GetString("P", "Neither", 6, 0), nullptr);
  EXPECT_EQ(ini->GetErrorCode(), 4);
  EXPECT_EQ(std::string(ini->GetErrorText()), "Key value is not an existing directory: '" +
                                                  std::string(ini->GetFileName()) +
                                                  ":[P][Neither]=" + abs_missing + "'");
  // Field 1 is checked silently, field 2 in the caller's mode.
  EXPECT_EQ(ini->GetString("P", "Neither", 5, 1), nullptr);
  EXPECT_EQ(os_.boxes.size(), 1u);
  // Kind 3 only checks: a failure gives the second field, resolved.
  EXPECT_STREQ(ini->GetString("P", "Neither", 3, 0), abs_missing.c_str());
  EXPECT_EQ(ini->GetErrorCode(), 0);

  // A failing entry of a list is reported (in the caller's mode) and skipped.
  os_.boxes.clear();
  EXPECT_THAT(Texts(ini->GetStringList("P", "P", 5, 1)), ElementsAre(resolved_x, abs_y));
  // The inner reads are silent; only the list reports the entry.
  ASSERT_EQ(os_.boxes.size(), 1u);
  EXPECT_THAT(os_.boxes[0], ::testing::StartsWith("Error|Key value is not an existing file: '"));
  EXPECT_THAT(os_.boxes[0], ::testing::HasSubstr(":[P][P2]="));
  os_.boxes.clear();
  EXPECT_THAT(Texts(ini->GetStringList("P", "P", 5, 0)), ElementsAre(resolved_x, abs_y));
  EXPECT_THAT(os_.boxes, IsEmpty());
}

TEST_F(IniFileTest, SetStringWithThePathFlagStoresTheRelativeFormFirst) {
  C_CUIniFile ini("C:\\db\\a.cfg");
  EXPECT_EQ(ini.SetString("S", "In", "C:\\db\\sub\\x.bin", 1, 1, 0), 1);
  EXPECT_EQ(Value(ini, "S", "In"), "sub\\x.bin,C:\\db\\sub\\x.bin");
  EXPECT_EQ(ini.SetString("S", "Other", "D:\\x.bin", 1, 1, 0), 1);
  EXPECT_EQ(Value(ini, "S", "Other"), "D:\\x.bin,D:\\x.bin");
}

TEST_F(IniFileTest, SetOperations) {
  auto ini = LoadText("[S]\nP1=a\nP2=b\nP3=c\nP4=d\nk=1\n[T]\nx=1\n[U]\ny=2\n");
  EXPECT_EQ(ini->SetString("New", "k", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini->FindSection("New"), -1);
  EXPECT_EQ(ini->SetString("S", "nokey", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini->GetErrorCode(), 2);
  EXPECT_EQ(ini->SetString("S", "k", "2", 0, 0, 0), 1);
  EXPECT_EQ(Value(*ini, "S", "k"), "2");
  EXPECT_EQ(ini->SetString("New", "k", "v", 1, 0, 0), 1);
  EXPECT_EQ(ini->FindSection("NEW"), 3);
  EXPECT_EQ(ini->GetKeyCount("New"), 1);

  EXPECT_EQ(ini->SetInt("S", "i", -5, 1), 1);
  EXPECT_EQ(Value(*ini, "S", "i"), "-5");
  EXPECT_EQ(ini->SetDouble("S", "d", 1.5, 1), 1);
  EXPECT_EQ(Value(*ini, "S", "d"), "1.500000e+00");
  EXPECT_EQ(ini->SetInt("S", "missing", 1, 0), 0);

  C_CUStringList two;
  two.Add("x");
  two.Add("y");
  EXPECT_EQ(ini->SetStringList("S", "P", &two, 0, 0, 0), 1);
  EXPECT_THAT(Texts(ini->GetStringList("S", "P", 0, 0)), ElementsAre("x", "y", "", ""));
  EXPECT_EQ(ini->GetKeyCount("S"), 7);
  EXPECT_EQ(ini->SetStringList("S", "Q", &two, 0, 0, 0), 0);  // Q1 missing, no create

  EXPECT_EQ(ini->ClearKey("S", "k"), 1);
  EXPECT_STREQ(ini->GetString("S", "k", 0, 0), "");
  EXPECT_NE(ini->FindKey(0, "k"), nullptr);
  EXPECT_EQ(ini->FindKey(0, "k")->value, nullptr);
  EXPECT_EQ(ini->ClearKey("S", "none"), 0);
  EXPECT_EQ(ini->ClearKey("None", "k"), 0);
  EXPECT_EQ(ini->SetString("S", "k", "back", 0, 0, 0), 1);
  EXPECT_EQ(Value(*ini, "S", "k"), "back");

  EXPECT_EQ(ini->DeleteSection("t"), 1);
  EXPECT_EQ(ini->DeleteSection("T"), 0);
  EXPECT_EQ(ini->GetSectionCount(), 3);
  EXPECT_EQ(ini->FindSection("U"), 1);
  EXPECT_STREQ(ini->GetSectionName(1), "U");
  EXPECT_EQ(Value(*ini, "U", "y"), "2");
  EXPECT_EQ(ini->FindSection("New"), 2);
  EXPECT_EQ(ini->AddSection("T"), 3);
  EXPECT_EQ(ini->GetKeyCount("T"), 0);

  ini->Clear();
  EXPECT_EQ(ini->GetSectionCount(), 0);
  EXPECT_STREQ(ini->GetFileName(), "");
  EXPECT_EQ(ini->GetErrorCode(), 0);
}

TEST_F(IniFileTest, GetKeyNameWalksInTableOrder) {
  // A key of bucket 7 before one of bucket 3 in the file.
  std::string in7, in3;
  for (int i = 0; in7.empty() || in3.empty(); ++i) {
    const std::string key = "Name" + std::to_string(i);
    const uint32_t bucket = SymbolHash(key.c_str()) & 1023;
    if (bucket == 7 && in7.empty()) in7 = key;
    if (bucket == 3 && in3.empty()) in3 = key;
  }
  auto ini = LoadText("[S]\n" + in7 + "=7\n" + in3 + "=3\n");
  EXPECT_EQ(ini->GetKeyName("s", 0), in3);
  EXPECT_EQ(ini->GetKeyName("S", 1), in7);
  EXPECT_EQ(ini->GetKeyName("S", 2), nullptr);
  EXPECT_EQ(ini->GetKeyName("S", -1), nullptr);
  EXPECT_EQ(ini->GetKeyName("None", 0), nullptr);
}

TEST_F(IniFileTest, LoadAddsToWhatIsThere) {
  auto ini = LoadText("[A]\nk=1\n");
  ini->SetFileName(Write("b.ini", "[B]\nk=2\n[a]\nj=3\n").c_str());
  ASSERT_TRUE(ini->Load());
  EXPECT_EQ(ini->GetSectionCount(), 2);
  EXPECT_EQ(Value(*ini, "A", "j"), "3");
  ini->SetFileName(nullptr);
  EXPECT_STREQ(ini->GetFileName(), "");
}

std::vector<std::string> TempLeftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("DecCi", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST_F(IniFileTest, FailedLoadsLeaveNoTemporaryFile) {
  fs::create_directories(dir_ / "tmp");
  os_.temp_folder = (dir_ / "tmp").string() + "/";
  C_CUIniFile missing((dir_ / "missing.ini").string().c_str());
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.GetErrorCode(), 0);
  EXPECT_THAT(TempLeftovers(dir_ / "tmp"), IsEmpty());

  // The file can be checked but not opened as text.
  C_CUIniFile unreadable(Write("plain.ini", "[S]\nk=1\n").c_str());
  os_.fail_text_open = true;
  EXPECT_FALSE(unreadable.Load());
  EXPECT_STREQ(unreadable.GetErrorText(), "No error.");  // rebuilt from code 0
  os_.fail_text_open = false;
  EXPECT_EQ(unreadable.GetSectionCount(), 0);
}

// A file of several megabytes: its text and its key records are held in
// blocks of the system's own, each given back with its size, and a block
// the system refuses fails the load like any memory that runs out.
TEST_F(IniFileTest, LargeFileBlocksAreGivenBackAndARefusedOneFailsTheLoad) {
  std::string text;
  int sections = 0;
  for (; text.size() < (size_t{9} << 20); ++sections) {
    const int s = sections;
    text += "[Chip_" + std::to_string(s) + "]\n";
    for (int k = 0; k < 40; ++k)
      text += "Key" + std::to_string(k) + " = v" + std::to_string(s) + "\n";
  }
  const std::string path = Write("large.ini", text);
  {
    C_CUIniFile ini(path.c_str());
    ASSERT_TRUE(ini.Load());
    EXPECT_GE(os_.large_block_calls, 2);  // the text, then key records
    ASSERT_EQ(ini.GetSectionCount(), sections);
    const int32_t last = ini.GetSectionCount() - 1;
    const std::string name = ini.GetSectionName(last);
    EXPECT_EQ(Value(ini, name.c_str(), "Key39"), "v" + std::to_string(last));
    EXPECT_EQ(Value(ini, "Chip_0", "Key0"), "v0");
  }
  EXPECT_EQ(os_.large_bytes_held, 0u);
  for (const int refused : {1, 2}) {
    SCOPED_TRACE(refused);
    os_.large_block_calls = 0;
    os_.fail_large_block_call = refused;
    C_CUIniFile ini(path.c_str());
    EXPECT_FALSE(ini.Load());
  }
  os_.fail_large_block_call = 0;
  EXPECT_EQ(os_.large_bytes_held, 0u);
}

TEST_F(IniFileTest, EncryptedFileLoadsLikeItsPlainCopy) {
  fs::create_directories(dir_ / "tmp");
  os_.temp_folder = (dir_ / "tmp").string() + "/";
  const std::string text = "[Chip]\r\nA = 1 ; c\r\nB=x=y\r\n[Two]\r\nL1=p\r\nL2=q\r\n";
  const std::string plain = Write("chip.ini", text);
  const std::string encrypted = (dir_ / "chip.enc").string();
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), encrypted.c_str(), "KQZ40372", nullptr), kEncryptOk);

  C_CUIniFile from_plain(plain.c_str());
  ASSERT_TRUE(from_plain.Load());
  C_CUIniFile from_encrypted(encrypted.c_str());
  ASSERT_TRUE(from_encrypted.Load());
  EXPECT_EQ(Dump(from_encrypted), Dump(from_plain));
  EXPECT_THAT(TempLeftovers(dir_ / "tmp"), IsEmpty());

  // Wrong password: the load fails and still leaves nothing behind.
  const std::string other = (dir_ / "other.enc").string();
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), other.c_str(), "another", nullptr), kEncryptOk);
  C_CUIniFile wrong(other.c_str());
  EXPECT_FALSE(wrong.Load());
  EXPECT_THAT(TempLeftovers(dir_ / "tmp"), IsEmpty());

  // The decrypted copy cannot be read back: removed all the same.
  os_.fail_text_open = true;
  C_CUIniFile unreadable(encrypted.c_str());
  EXPECT_FALSE(unreadable.Load());
  os_.fail_text_open = false;
  EXPECT_THAT(TempLeftovers(dir_ / "tmp"), IsEmpty());
}

TEST_F(IniFileTest, ReleaseThroughTheInterface) {
  I_CUIniFile* ini = new C_CUIniFile("x.ini");
  EXPECT_STREQ(ini->GetFileName(), "x.ini");
  EXPECT_EQ(ini->SetString("S", "k", "v", 1, 0, 0), 1);
  ini->Release();
}

}  // namespace

}  // namespace malvirex
