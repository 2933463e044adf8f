// The checker's scan against the INI engine: the same sections and keys, and
// each key on the line it was written on, for files that stress the syntax.
#include "check/check_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../support/temp_folder.h"
#include "config/ini_file.h"

using malvirex::C_CUIniFile;

namespace {

using chipdb::check::Finding;
using chipdb::check::ScanIniText;
using chipdb::check::ScannedFile;
using chipdb::check::TextStore;

struct Shape {
  const char* name;
  bool crlf;
  int long_line_one_in;  // 0: none
  int nul_one_in;
  size_t min_bytes;
};

// A random file of that shape, and for each (upper-cased section, key) of an
// ordinary key line the line that its last occurrence is on.
std::string MakeFile(const Shape& shape, uint32_t seed,
                     std::map<std::pair<std::string, std::string>, int>* lines) {
  std::mt19937 rng(seed);
  const std::string eol = shape.crlf ? "\r\n" : "\n";
  std::string text;
  int line = 0;
  std::string section;
  auto emit = [&](const std::string& content) {
    text += content;
    text += eol;
    ++line;
  };
  auto pick = [&](int one_in) { return one_in != 0 && rng() % one_in == 0; };
  while (text.size() < shape.min_bytes) {
    const unsigned kind = rng() % 16;
    if (kind == 0 || section.empty()) {
      section = "Sec" + std::to_string(rng() % 40);
      const bool upper = rng() % 3 == 0;
      std::string spelled = section;
      if (upper) {
        for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      emit((rng() % 4 == 0 ? " [[" : "[") + spelled + (rng() % 4 == 0 ? "]] ; x" : "]"));
    } else if (kind == 1) {
      emit("; comment = not a key");
    } else if (kind == 2) {
      emit(rng() % 2 == 0 ? "" : "no equals sign here");
    } else if (kind == 3 && pick(shape.long_line_one_in)) {
      // Over the piece limit: the remainder is read as a line of its own,
      // sometimes a key line of its own.
      std::string value(2080 + rng() % 3000, 'v');
      if (rng() % 2 == 0) value[2079 + rng() % (value.size() - 2079)] = '=';
      if (rng() % 3 == 0) value[rng() % value.size()] = ';';
      emit("long" + std::to_string(rng() % 5) + "=" + value);
    } else if (kind == 4 && pick(shape.nul_one_in)) {
      std::string value = "ab";
      value += '\0';
      value += "cd=ef";
      emit((rng() % 2 == 0 ? std::string(1, '\0') : std::string()) + "nul" +
           std::to_string(rng() % 5) + " = " + value);
    } else {
      const std::string key = "key" + std::to_string(rng() % 60);
      std::string content = (rng() % 3 == 0 ? "\t " : "") + key + (rng() % 2 == 0 ? " = " : "=") +
                            "value" + std::to_string(rng() % 1000);
      if (rng() % 4 == 0) content += "  ; trailing";
      if (rng() % 5 == 0) content += std::string(60 + rng() % 40, 'x');  // past one 64-byte chunk
      emit(content);
      std::string upper = section;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      (*lines)[{upper, key}] = line;
    }
  }
  return text;
}

TEST(CheckScanTest, AgreesWithTheEngineOnSectionsKeysAndLines) {
  const Shape shapes[] = {
      {"LF", false, 0, 0, 20000},
      {"CR LF", true, 0, 0, 20000},
      {"long lines", false, 3, 0, 60000},
      {"long lines, CR LF", true, 3, 0, 60000},
      {"NUL bytes", false, 0, 2, 20000},
      {"over several read blocks", true, 40, 20, size_t{700} * 1024},
  };
  malvirex::testing::TempFolder folder;
  for (const Shape& shape : shapes) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(shape.name) + ", seed " + std::to_string(seed));
      std::map<std::pair<std::string, std::string>, int> lines;
      const std::string text = MakeFile(shape, seed, &lines);
      folder.WriteFile("db.cfg", text);

      C_CUIniFile engine((folder / "db.cfg").c_str());
      ASSERT_TRUE(engine.Load());
      std::vector<Finding> findings;
      const ScannedFile scanned = ScanIniText("db.cfg", text, &findings);

      ASSERT_EQ(scanned.sections.size(), static_cast<size_t>(engine.GetSectionCount()));
      for (size_t s = 0; s < scanned.sections.size(); ++s) {
        const auto& section = scanned.sections[s];
        const char* name = engine.GetSectionName(static_cast<int32_t>(s));
        ASSERT_EQ(section.name(), name);
        ASSERT_EQ(section.keys().size(), static_cast<size_t>(engine.GetKeyCount(name)));
        for (int32_t k = 0; k < engine.GetKeyCount(name); ++k) {
          const std::string key = engine.GetKeyName(name, k);
          const auto* found = section.Find(key);
          ASSERT_NE(found, nullptr) << "[" << name << "] " << key;
          EXPECT_EQ(found->value, engine.GetString(name, key.c_str(), 0, 0));
        }
      }
      for (const auto& [where, line] : lines) {
        const auto* section = scanned.Find(where.first);
        ASSERT_NE(section, nullptr);
        const auto* key = section->Find(where.second);
        ASSERT_NE(key, nullptr) << where.second;
        EXPECT_EQ(key->line, line) << "[" << where.first << "] " << where.second;
      }
      bool long_line_found = false;
      for (const Finding& finding : findings) long_line_found |= finding.code == "line-too-long";
      EXPECT_EQ(long_line_found, shape.long_line_one_in != 0);
    }
  }
}

TEST(CheckScanTest, ReportsALongLineOnceWithItsLength) {
  // 2079 bytes is still one piece, CR or not; one byte more is not. With
  // 10450 comment lines before it, the line starts in the scanner's first
  // megabyte and ends after it.
  struct Case {
    size_t length;
    const char* eol;
    bool reported;
    int lead = 0;  // comment lines of 100 bytes before the section
  };
  const Case cases[] = {{2079, "\n", false},       {2079, "\r\n", false},      {2080, "\n", true},
                        {2080, "\r\n", true},      {5000, "\n", true},         {2080, "", true},
                        {5000, "\n", true, 10450}, {5000, "\r\n", true, 10450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.eol[0] == '\r' ? " CR LF" : " LF") + " after " +
                 std::to_string(c.lead) + " lines");
    const bool last = c.eol[0] == '\0';
    std::string text;
    for (int n = 0; n < c.lead; ++n) text += ";" + std::string(98, 'c') + "\n";
    text += "[S]\nk=" + std::string(c.length - 2, 'v') + c.eol + (last ? "" : "after=1\n");
    std::vector<Finding> findings;
    const ScannedFile scanned = ScanIniText("f", text, &findings);
    std::vector<Finding> long_lines;
    for (const Finding& finding : findings) {
      if (finding.code == "line-too-long") long_lines.push_back(finding);
    }
    ASSERT_EQ(long_lines.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(long_lines[0].line, c.lead + 2);
      EXPECT_NE(long_lines[0].message.find("line of " + std::to_string(c.length) + " bytes"),
                std::string::npos);
    }
    if (!last) {
      EXPECT_EQ(scanned.sections.at(0).Find("after")->line, c.lead + 3);
    }
  }
}

TEST(CheckScanTest, StoredTextsStayInPlaceAndTerminated) {
  // Small blocks, so that texts fill several, and some are larger than one.
  TextStore store;
  store.Expect(300);
  std::vector<std::pair<std::string, std::string_view>> added;
  for (int n = 0; n < 2000; ++n) {
    const std::string text(n % 97 == 0 ? 1000 : n % 40, static_cast<char>('a' + n % 26));
    added.emplace_back(text, store.Add(text));
  }
  // Both go on adding after a move: the store moved from starts afresh
  // instead of writing into the blocks it gave away.
  TextStore moved = std::move(store);
  for (int n = 0; n < 50; ++n) {
    const std::string text(10 + n % 7, static_cast<char>('A' + n % 26));
    added.emplace_back(text, (n % 2 == 0 ? moved : store).Add(text));
  }
  for (const auto& [text, view] : added) {
    ASSERT_EQ(view, text);
    ASSERT_EQ(view.data()[view.size()], '\0');
  }
}

TEST(CheckScanTest, SectionsAndKeysOutliveTheTextAndMoveWithTheScan) {
  // Short texts, a key that repeats, and a value that fills the first piece
  // of its line, which the reader hands over as a copy: "split=" and the
  // value are one piece, "more" the next.
  const std::string split_value(chipdb::check::kIniPieceLimit - 6, 'w');
  std::string text = "[S]\nk=v\nlong=" + std::string(20, 'x') + "\nsplit=" + split_value +
                     "more\nk=last\n[T]\na = b ; note\n";
  std::vector<Finding> findings;
  ScannedFile scanned = ScanIniText("f", text, &findings);
  std::fill(text.begin(), text.end(), '#');
  text = {};
  ScannedFile moved = std::move(scanned);
  ScannedFile target = ScanIniText("g", "[Other]\nx=1\n", &findings);
  target = std::move(moved);

  struct Expected {
    const char* section;
    const char* key;
    std::string value;
    int line;
  };
  const Expected expected[] = {{"S", "k", "last", 5},
                               {"S", "long", std::string(20, 'x'), 3},
                               {"S", "split", split_value, 4},
                               {"T", "a", "b", 7}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.section) + " " + e.key);
    const auto* section = target.Find(e.section);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->name(), e.section);
    const auto* key = section->Find(e.key);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, e.key);
    EXPECT_EQ(key->value, e.value);
    EXPECT_EQ(key->value.data()[key->value.size()], '\0');
    EXPECT_EQ(key->line, e.line);
  }
}

}  // namespace
