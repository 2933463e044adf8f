// The tool's own reading of a database's layout against the core's on random
// databases: the sample's main file with every project type and group entry
// rewritten in the forms the library's conversions accept, and list names in
// other letter cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "chipdb/chip_item_list_info.h"
#include "chipdb/interchange_group.h"
#include "chipdb/key_schema.h"
#include "config/ini_file.h"
#include "layout/db_index.h"
#include "layout/property_tree.h"
#include "os/text.h"
#include "render/diff_snapshot.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using tool_process::ReadFile;
using tool_process::WriteFile;

// Runtime decimal conversion: blanks, a sign, digits, trailing rubbish.
std::string ProjectNumber(std::mt19937& random) {
  // A decimal conversion stops at the first character that is no digit, so "12x" reads as 12 and
  // "0x12" as 0, while "\t-%u" gives a negative number after a tab.
  static const char* const kForms[] = {"%u", " %u", "+%u", "-%u", "\t-%u", "%ux", "0x%u"};
  char text[32];
  std::snprintf(text, sizeof text, kForms[random() % std::size(kForms)],
                static_cast<unsigned>(random() % 20));
  return text;
}

// ParseNumber's notations.
std::string GroupNumber(std::mt19937& random) {
  // One value in four spellings: 26 comes out as "26", "0x1A", "1Ah" or "0X1a".
  static const char* const kForms[] = {"%u", "0x%X", "%Xh", "0X%x"};
  const unsigned value = static_cast<unsigned>(random() % 40);
  // About a quarter of the numbers are binary with a trailing "b". Bits go in at the front, lowest
  // first, so 10 becomes "1010b". For 0 the loop does not run and the text is a bare "b", a form
  // both readings have to take alike.
  if (random() % 4 == 0) {
    std::string binary = "b";
    for (unsigned v = value; v != 0; v /= 2) binary.insert(binary.begin(), v % 2 ? '1' : '0');
    return binary;
  }
  char text[32];
  std::snprintf(text, sizeof text, kForms[random() % std::size(kForms)], value);
  return text;
}

// Flips the case of about one letter in three. Digits, dots and slashes come through unchanged, so
// the result still equals the input when case is ignored.
std::string CaseVariant(std::string name, std::mt19937& random) {
  for (char& c : name) {
    if (random() % 3 == 0)
      c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  }
  return name;
}

// Rewrites values only: keys, sections, line order and unmatched lines stay as in the sample, so a
// difference between the two readings comes from how a value was written.
std::string RandomMainFile(const std::string& sample, std::mt19937& random) {
  std::string out;
  std::istringstream lines(sample);
  const std::regex project("^(SupportProjectType\\d+)=.*$");
  // The two fields before the second comma are the numbers to replace. The rest of the line,
  // captured as group 2, is put back as it was.
  const std::regex group("^(Group\\d+)=[^,]*,[^,]*,(.*)$");
  // The alternation inside the key is group 2 here, so the value is group 3.
  const std::regex list_name("^((List|ChipItemList)\\d+)=(.*)$");
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    const char separator = ',';
    if (std::regex_match(line, match, project)) {
      line = match[1].str() + "=" + ProjectNumber(random) + separator + ProjectNumber(random);
      // A third field after the pair, as in "SupportProjectType1=5,+3, 7", checks that both
      // readings treat surplus fields alike.
      if (random() % 5 == 0) line += ", 7";
    } else if (std::regex_match(line, match, group)) {
      line = match[1].str() + "=" + GroupNumber(random) + separator + " " + GroupNumber(random) +
             "," + match[2].str();
    } else if (std::regex_match(line, match, list_name)) {
      // Group lines keep their member names as written, so after this a group can name a list in a
      // different letter case than the list's own entry.
      line = match[1].str() + "=" + CaseVariant(match[3].str(), random);
    }
    out += line + "\n";
  }
  return out;
}

// Copies the core's list in its order, so that comparing it with a vector checks order and
// duplicates as well as content.
std::vector<std::string> Strings(const malvirex::C_CUStringList& list) {
  std::vector<std::string> strings;
  for (int32_t i = 0; i < list.Count(); ++i) strings.emplace_back(list.StringAt(i));
  return strings;
}

class LayoutReaderTest : public tool_process::ScratchTest {
 protected:
  // The base class goes first. A failed assertion here makes gtest skip the test body, so the
  // tests can rely on an open library and a non-null decoder.
  void SetUp() override {
    ScratchTest::SetUp();
    std::string error;
    ASSERT_TRUE(library_.Open(CHIPDB_LIBRARY, &error)) << error;
    decoder_ = chipdb::TextDecoder::Open(chipdb::kDefaultEncoding, &error);
    ASSERT_NE(decoder_, nullptr) << error;
  }

  chipdb::HostLibrary library_;
  std::unique_ptr<chipdb::TextDecoder> decoder_;
};

// What `list` and `show` read (the index) and what `diff` and `html` read (the
// snapshot's layout) against the lists and groups the core loads.
TEST_F(LayoutReaderTest, ListsAndGroupsReadAsTheCoreLoadsThem) {
  const std::string sample = ReadFile(fs::path(MALVIREX_SAMPLE_DB) / "ChipInfo.ini");
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(20270105);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path main = dir_ / ("ChipInfo" + std::to_string(round) + ".ini");
    WriteFile(main, RandomMainFile(sample, random));

    malvirex::C_CUIniFile file(main.string().c_str());
    ASSERT_TRUE(file.Load());
    malvirex::C_ChipItemListInfoMgr lists;
    ASSERT_EQ(lists.Load(file), 1);
    malvirex::C_InterchangeGroupMgr groups;
    ASSERT_EQ(groups.Load(file, malvirex::kInterchangeGroupSection), 1);

    chipdb::ChipDatabase database(library_);
    std::string error;
    ASSERT_TRUE(database.Load(main.string(), &error)) << error;
    const chipdb::DatabaseIndex index = chipdb::ReadDatabaseIndex(database.ini(), nullptr);
    // Without this an empty index would pass, as the loops below would have nothing to compare.
    ASSERT_FALSE(index.series.empty());
    for (const chipdb::SeriesEntry& series : index.series) {
      for (const chipdb::ChipItemList& list : series.lists) {
        SCOPED_TRACE(list.name);
        const malvirex::C_ChipItemListInfo* loaded = lists.FindByName(list.name.c_str());
        ASSERT_NE(loaded, nullptr);
        // An empty list of types stands for support of all types, so it has to agree with the
        // core's flag and not just with a count of 0.
        EXPECT_EQ(list.project_types.empty(), loaded->SupportsAllProjectTypes());
        // The count catches pairs the tool missed or added; the loop after it catches pairs it
        // read with other numbers.
        EXPECT_EQ(static_cast<int32_t>(list.project_types.size()), loaded->GetProjectTypeCount());
        for (const chipdb::ProjectType& type : list.project_types) {
          EXPECT_EQ(loaded->SupportsProjectType(type.first, type.second), 1)
              << type.first << "," << type.second;
        }
        EXPECT_EQ(list.chip_items, Strings(*loaded));
      }
    }

    chipdb::Snapshot snapshot;
    chipdb::DatabaseFiles files;
    files.main = main.string();
    ASSERT_TRUE(chipdb::TakeSnapshot(library_, files, *decoder_, &snapshot, &error)) << error;
    for (const auto& list : snapshot.layout["chip_item_lists"]) {
      const malvirex::C_ChipItemListInfo* loaded =
          lists.FindByName(list["name"].get<std::string>().c_str());
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(list["project_types"].size(), static_cast<size_t>(loaded->GetProjectTypeCount()));
      for (const auto& type : list["project_types"]) {
        EXPECT_EQ(loaded->SupportsProjectType(type[0], type[1]), 1) << list.dump();
      }
    }
    const auto& written = snapshot.layout["interchange_groups"];
    // Must stop the test on a mismatch: the loop indexes this const JSON array by the core's
    // count, and an index past its end is undefined. Groups are compared by position, so their
    // order counts too.
    ASSERT_EQ(written.size(), static_cast<size_t>(groups.Count()));
    for (int32_t i = 0; i < groups.Count(); ++i) {
      const malvirex::C_InterchangeGroup* group = groups.GetItemAt(i);
      EXPECT_EQ(written[i]["project_type"], nlohmann::json::array({group->GetProjectTypeFirst(),
                                                                   group->GetProjectTypeSecond()}));
      EXPECT_EQ(written[i]["chip_item_lists"].get<std::vector<std::string>>(),
                Strings(group->GetMemberListNames()));
    }
  }
}

// One file of a random tree of item property files: its include list and its
// sections. Files alternate between the folder and its subfolder "sub".
std::string RandomPropertyFile(int self, int files, const fs::path& folder, std::mt19937& random) {
  // Odd files live in "sub". The test writes the files by the same parity rule, and the relative
  // names below are right only while the two agree.
  auto in_sub = [](int file) { return file % 2 == 1; };
  static const char* const kSeparators[] = {",", ", ", " ", "\t", " ,\t"};
  auto separator = [&] { return std::string(kSeparators[random() % std::size(kSeparators)]); };
  std::string out;
  std::vector<std::string> names;
  // Up to three includes, drawn from all files with this one among them, so repeats, self-includes
  // and cycles occur.
  for (int n = static_cast<int>(random() % 4); n > 0; --n) {
    const int target = static_cast<int>(random() % files);
    const std::string file = "f" + std::to_string(target) + ".cfg";
    std::string name;
    switch (random() % 6) {
      case 0:  // absolute
        name = (folder / (in_sub(target) ? "sub" : "") / file).string();
        break;
      case 1:
        name = "missing.cfg";
        break;
      default:  // relative to the including file's folder
        // Relative names depend on both ends: f1 including f2 writes "..\f2.cfg", f2 including f1
        // writes "sub\f1.cfg" or "sub/f1.cfg", and two files in the same folder use the bare name
        // or ".\".
        if (in_sub(self) == in_sub(target)) {
          name = (random() % 2 ? ".\\" : "") + file;
        } else {
          name = in_sub(self) ? "..\\" + file : (random() % 2 ? "sub\\" : "sub/") + file;
        }
    }
    // Varies the whole path, the folders of an absolute one included, so both readings must
    // resolve it to the same file or both miss it.
    names.push_back(CaseVariant(name, random));
  }
  // With no names, half of the files still get the section with an empty list.
  if (!names.empty() || random() % 2 == 0) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : separator()) + name;
    out += "[ItemPropInclude]\nFileList=";
    out += random() % 8 == 0 ? list : (random() % 2 ? " {" : "{") + list + "}";
    out += "\n";
  }
  for (int item = 0; item < 5; ++item) {
    // Skipping half of the items leaves some defined in several files and others in none.
    if (random() % 2 == 0) continue;
    const std::string name = "I" + std::to_string(item);
    // Only the first letter of the varied word is used, giving "[I3]" or "[i3]". The values below
    // keep the capital form, "I3@f1".
    out += "[" + CaseVariant("ITEM", random).substr(0, 1) + name.substr(1) + "]\n";
    for (int key = 0; key < 4; ++key) {
      if (random() % 3 != 0) continue;
      out += "K" + std::to_string(key) + "=" + name + "@f" + std::to_string(self) + "\n";
    }
    if (random() % 3 == 0) {
      std::string isa;
      for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
        // Parents come from the same five items, so an item may inherit from itself or from one
        // that leads back to it. About one in six stands without brackets.
        const std::string parent = CaseVariant("i" + std::to_string(random() % 5), random);
        isa += (isa.empty() ? "" : separator()) + (random() % 6 == 0 ? parent : "[" + parent + "]");
      }
      out += "ISA=" + isa + "\n";
    }
  }
  return out;
}

// Which keys an item has and which item each comes from, as the tool reads a
// property file tree, against the values the library's item property objects
// give: each value names the section and the file it was written in. The
// include lists repeat files and come back to them; "ISA" lists name items in
// other letter cases, so that an inheritance chain may come back to an item
// on it under another spelling. Some trees are opened by a relative path,
// whose relative includes the library looks for in its own folder.
TEST_F(LayoutReaderTest, PropertyTreesReadAsTheLibrarySearchesThem) {
  struct WorkingFolder {
    explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before); }
    // Initialized before the constructor body runs, so it holds the old folder by the time the
    // body changes it. The destructor restores it even when an assertion leaves the test early.
    const fs::path before = fs::current_path();
  } working(dir_);
  std::mt19937 random(20270106);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string tree = "r" + std::to_string(round);
    const fs::path folder = dir_ / tree;
    fs::create_directories(folder / "sub");
    // Two to six files, so f0, the root, and f1 in "sub" exist in each tree.
    const int files = 2 + static_cast<int>(random() % 5);
    for (int file = 0; file < files; ++file) {
      WriteFile(folder / (file % 2 ? "sub" : "") / ("f" + std::to_string(file) + ".cfg"),
                RandomPropertyFile(file, files, folder, random));
    }
    // Rounds 3, 7, 11 and so on pass a path such as "r3/f0.cfg", which resolves because the
    // working folder is dir_.
    const std::string main = round % 4 == 3 ? tree + "/f0.cfg" : (folder / "f0.cfg").string();
    const chipdb::PropertyTree reader(library_, main, nullptr);
    for (int item = 0; item < 5; ++item) {
      const std::string name = "I" + std::to_string(item);
      SCOPED_TRACE(name);
      I_ItemProperty* property = library_.GetItemProperty(main, name);
      ASSERT_NE(property, nullptr);
      const std::vector<std::string> keys = reader.Keys(name);
      for (const std::string key : {"K0", "K1", "K2", "K3", "ISA"}) {
        SCOPED_TRACE(key);
        const char* value = property->GetValue(key.c_str());
        // Checks both directions: a key the library finds must be listed, and one it does not find
        // must be missing from the list.
        EXPECT_EQ(value != nullptr, std::find(keys.begin(), keys.end(), key) != keys.end());
        const std::string origin = reader.Origin(name, key);
        // An "ISA" value lists parents and does not say where it was written, so for it, as for an
        // absent key, the check is just whether an origin is reported.
        if (value == nullptr || key == "ISA") {
          EXPECT_EQ(origin.empty(), value == nullptr);
          continue;
        }
        // For "I2@f4" the part before '@' is the section, compared without case because its header
        // may be "[i2]".
        const std::string written(value);
        EXPECT_TRUE(malvirex::EqualsNoCase(origin, written.substr(0, written.find('@'))))
            << origin << " for " << written;
        // Asking at the origin must give the identical text, "@f4" included, which also checks the
        // file the value was taken from.
        EXPECT_EQ(reader.Value(origin, key), written);
      }
    }
  }
}

}  // namespace
