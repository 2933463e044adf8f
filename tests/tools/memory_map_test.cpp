// The picture `chipdb map ITEM --svg FILE` draws, checked the way a reader
// meets it: rendered to PNG by a strict SVG renderer, and read back for the
// facts it must show (label order, boundary addresses, collapsed bank runs,
// shaded reserved ranges, escaped and decoded database texts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with its output in files of `dir`; the exit status, or -1
// when it could not start or did not exit normally.
int Spawn(const std::vector<std::string>& args, const fs::path& dir, std::string* out = nullptr) {
  fs::path out_file = dir / "stdout", err_file = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out != nullptr) *out = ReadFile(out_file) + ReadFile(err_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += 1) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

struct TextElement {
  std::string css_class;
  double y;
  std::string text;
};

// The <text> elements of the picture, in document order.
std::vector<TextElement> Texts(const std::string& svg) {
  static const std::regex kText(
      R"re(<text( class="([a-z-]+)")? x="[-0-9.]+" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
  std::vector<TextElement> texts;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText); it != std::sregex_iterator();
       ++it) {
    texts.push_back(TextElement{(*it)[2], std::stod((*it)[3]), Unescape((*it)[4])});
  }
  return texts;
}

std::vector<TextElement> OfClass(const std::vector<TextElement>& texts, const std::string& name) {
  std::vector<TextElement> out;
  for (const TextElement& text : texts) {
    if (text.css_class == name) out.push_back(text);
  }
  return out;
}

// The first hexadecimal number in a label.
unsigned long long FirstHex(const std::string& text) {
  size_t at = text.find("0x");
  return std::stoull(text.substr(at + 2), nullptr, 16);
}

// The tooltips of the shaded reserved-range rectangles.
std::multiset<std::string> ReservedShades(const std::string& svg) {
  static const std::regex kRect(R"re(<rect class="reserved"[^>]*><title>([^<]*)</title></rect>)re");
  std::multiset<std::string> titles;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kRect); it != std::sregex_iterator();
       ++it) {
    titles.insert((*it)[1]);
  }
  return titles;
}

class MemoryMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chipdb_map_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The picture of `item`, after checking that the tool wrote it and that
  // rsvg-convert, which rejects any XML or SVG it cannot read, renders it.
  std::string Map(const std::string& item, const std::vector<std::string>& extra = {}) {
    fs::path svg = dir_ / "map.svg", png = dir_ / "map.png";
    std::vector<std::string> args = {CHIPDB_EXE, "map", item, "--svg", svg.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string output;
    EXPECT_EQ(Spawn(args, dir_, &output), 0) << output;
    EXPECT_EQ(
        Spawn({"rsvg-convert", "--format=png", "-o", png.string(), svg.string()}, dir_, &output), 0)
        << "rsvg-convert (Debian librsvg2-bin) cannot render the map of " << item << ": " << output;
    EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << item;
    return ReadFile(svg);
  }

  fs::path dir_;
};

// Labels beside a bar read top to bottom in address order, one row apart, so
// that no two leader lines cross.
void ExpectMonotone(const std::vector<TextElement>& labels, const std::string& what) {
  for (size_t i = 1; i < labels.size(); ++i) {
    EXPECT_GT(labels[i].y, labels[i - 1].y) << what << ": " << labels[i].text;
  }
  // A collapsed run's label names banks, not an address.
  std::vector<const TextElement*> addressed;
  for (const TextElement& label : labels) {
    if (label.text.find("0x") != std::string::npos) addressed.push_back(&label);
  }
  for (size_t i = 1; i < addressed.size(); ++i) {
    EXPECT_GE(FirstHex(addressed[i]->text), FirstHex(addressed[i - 1]->text))
        << what << ": " << addressed[i - 1]->text << " before " << addressed[i]->text;
  }
}

TEST_F(MemoryMapTest, EachBankTypeReadsInAddressOrderWithEveryBoundary) {
  struct Case {
    std::string item;
    std::vector<std::string> boundaries;  // of the address space drawn
    std::vector<std::string> offsets;     // bank slots in the internal image, and its end
    std::vector<std::string> texts;       // shown somewhere
    // Reserved ranges and how many shaded rectangles show each: one in the
    // address space or the image, plus one per bank's copy of the common bank.
    std::vector<std::pair<std::string, size_t>> shaded;
  };
  const Case cases[] = {
      {"VX1020",
       {"0x0000", "0x3FFF"},
       {"0x0000", "0x3FFF"},
       {"internal ROM 16 KB, 1 bank, image 16 KB", "program ROM, 16 KB"},
       {{"reserved 0x0010-0x003F", 2}, {"reserved 0x3FF0-0x3FFF", 2}}},
      {"VX2040",
       {"0x0000", "0x3FFF", "0x4000", "0x7FFF"},
       {"0x0000", "0x8000", "0x30000", "0x37FFF"},
       {"banks 1\xE2\x80\x93"
        "6, 16 KB each",
        "internal ROM 128 KB, 7 banks, image 224 KB", "bank 6 0x7FC0-0x7FFF",
        "0x3E00: reserved 0x3E00-0x3FFF, all copies"},
       {{"reserved 0x3E00-0x3FFF", 1 + 7}, {"reserved 0x1FFC0-0x1FFFF", 1}}},
      {"AM3040",
       {"0x0000", "0x0FFF", "0x1000", "0x4FFF"},
       {"0x0000", "0x1000", "0xD000", "0x10FFF"},
       {"banks 0\xE2\x80\x93"
        "3, 16 KB each",
        "common bank at 0x0000, 4 KB"},
       {{"reserved 0x0E00-0x0FFF", 2}, {"reserved 0x10F00-0x10FFF", 1}}},
      {"AM5180E",
       {"0x0000", "0x1FFF", "0x8000", "0xFFFF"},
       {"0x0000", "0xA000", "0xA0000", "0xA9FFF"},
       {"banks 1\xE2\x80\x93"
        "16, 32 KB each",
        "banks 32\xE2\x80\x93"
        "34, 32 KB each",
        "external ROM 112 KB, 4 banks, image 144 KB, from bank 32", "bank 35 at 0x1E000, 24 KB",
        "bank 0 at 0x0000, 40 KB, common bank only", "bank 16 0xFF00-0xFFFF"},
       {{"reserved 0x1C00-0x1FFF", 1 + 17}, {"reserved 0x81F00-0x81FFF", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::string picture = Map(c.item);
    fs::path again = dir_ / "again.svg";
    ASSERT_EQ(Spawn({CHIPDB_EXE, "map", c.item, "--svg", again.string()}, dir_), 0);
    EXPECT_EQ(ReadFile(again), picture) << "the same map twice";

    std::vector<TextElement> texts = Texts(picture);
    std::vector<TextElement> boundaries = OfClass(texts, "addr");
    ExpectMonotone(boundaries, "address space, left");
    ExpectMonotone(OfClass(texts, "mark"), "address space, right");
    ExpectMonotone(OfClass(texts, "offset"), "image, left");
    ExpectMonotone(OfClass(texts, "slot"), "image, right");
    ExpectMonotone(OfClass(texts, "ext-offset"), "external image, left");
    ExpectMonotone(OfClass(texts, "ext-slot"), "external image, right");
    std::vector<std::string> shown;
    for (const TextElement& text : boundaries) shown.push_back(text.text);
    EXPECT_EQ(shown, c.boundaries);
    shown.clear();
    for (const TextElement& text : OfClass(texts, "offset")) shown.push_back(text.text);
    EXPECT_EQ(shown, c.offsets);
    for (const std::string& expected : c.texts) {
      bool found = false;
      for (const TextElement& text : texts)
        found = found || text.text.find(expected) != std::string::npos;
      EXPECT_TRUE(found) << expected;
    }
    std::multiset<std::string> shades = ReservedShades(picture);
    for (const auto& [range, count] : c.shaded) EXPECT_EQ(shades.count(range), count) << range;
    EXPECT_EQ(picture.find("href"), std::string::npos);
    EXPECT_EQ(picture.find(" id="), std::string::npos) << "ids clash when pages inline two maps";
  }
}

// A database written for the test: names no XML may hold unescaped, a
// Windows-1252 byte, and reserved ranges of every kind.
void WriteDatabase(const fs::path& file, int bank_type = 2) {
  std::ofstream out(file, std::ios::binary);
  out << "[Chip_Info]\nChipSeries1=T_Series\n"
         "[Chip_Item_List]\nList1=T_List\n"
         "[T_List]\nChipItem1=A<&\"'>B\n"
         "[T_Series]\nName=S\xE9rie <1> & \"2\"\x01\n"
         "BankType="
      << bank_type
      << "\nCommonBankSize=0x1000\nCommonBankStartAddr=0\nCommonBankEndAddr=0x0FFF\n"
         "GeneralBankSize=0x1000\nGeneralBankStartAddr=0x1000\nGeneralBankEndAddr=0x1FFF\n"
         "ChipItemList1=T_List\nProgramInfoSection=T_Info\n"
         "[T_Info]\nPSUsedRAM=0\n"
         "[A<&\"'>B]\nPhysicalROMSizeInternal=0x4000\n"
         "ReservedAddrRange1=0x0100, 0x01FF\n"
         "ReservedAddrRange2=0x0300\n"
         "ReservedAddrRange3=0x3F00, 0x3FFF\n"
         "ReservedAddrRange4=0x8000, 0x8FFF\n"
         "ReservedAddrRange5=0x1F00, 0x4FFF\n";
}

TEST_F(MemoryMapTest, DatabaseTextsAreEscapedAndDecoded) {
  WriteDatabase(dir_ / "ChipInfo.ini");
  std::string picture = Map("A<&\"'>B", {"--db", (dir_ / "ChipInfo.ini").string()});
  EXPECT_NE(picture.find(">A&lt;&amp;&quot;&#39;&gt;B program memory</text>"), std::string::npos)
      << picture.substr(0, 600);
  // é in UTF-8; the control character has no XML form and is replaced.
  EXPECT_NE(picture.find("series S\xC3\xA9rie &lt;1&gt; &amp; &quot;2&quot;\xEF\xBF\xBD,"),
            std::string::npos)
      << picture.substr(0, 600);
}

TEST_F(MemoryMapTest, ReservedRangesAreShadedWhereTheyFallOrNotedWithTheirMemory) {
  WriteDatabase(dir_ / "ChipInfo.ini");
  std::string picture = Map("A<&\"'>B", {"--db", (dir_ / "ChipInfo.ini").string()});
  std::vector<std::string> notes;
  for (const TextElement& text : OfClass(Texts(picture), "note")) notes.push_back(text.text);
  // 0x0100-0x01FF lies in the address space drawn and needs no note; the
  // second range carries the first one's end over.
  const std::vector<std::string> expected = {
      "reserved 0x0300-0x01FF: starts after it ends, so it reserves nothing",
      "reserved 0x3F00-0x3FFF, 256 B lies outside the address space drawn: an internal ROM "
      "offset, bank 2 0x1F00-0x1FFF; shaded in the internal ROM image",
      "reserved 0x8000-0x8FFF, 4 KB lies outside the address space drawn (0x0000-0x1FFF) and "
      "past the internal ROM (16 KB): it belongs to no memory of this chip",
      "reserved 0x1F00-0x4FFF, 0x3100 bytes runs past the end of the address space drawn "
      "(0x0000-0x1FFF) and of the internal ROM",
  };
  EXPECT_EQ(notes, expected);
  std::multiset<std::string> shades = ReservedShades(picture);
  // In the common bank: on the map, and in each of the three banks' copies.
  EXPECT_EQ(shades.count("reserved 0x0100-0x01FF"), 4u);
  EXPECT_EQ(shades.count("reserved 0x1F00-0x4FFF"), 1u);
  // Offset 0x3F00 is bank 2's window: in the image after bank 2's copy of the
  // common bank, at 2 * 0x2000 + 0x1000 + 0xF00.
  EXPECT_EQ(shades.count("reserved 0x3F00-0x3FFF"), 1u);
  EXPECT_NE(picture.find(">0x5F00: reserved 0x3F00-0x3FFF<"), std::string::npos);
  EXPECT_EQ(shades.size(), 6u);

  // A bank type without banks places a ROM offset in none.
  WriteDatabase(dir_ / "ChipInfo.ini", 5);
  picture = Map("A<&\"'>B", {"--db", (dir_ / "ChipInfo.ini").string()});
  EXPECT_NE(picture.find("reserved 0x3F00-0x3FFF, 256 B lies outside the address space drawn: an "
                         "internal ROM offset, in no bank of bank type 5;"),
            std::string::npos);
}

}  // namespace
