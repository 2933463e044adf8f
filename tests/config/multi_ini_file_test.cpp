#include "config/multi_ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/property_file_source.h"
#include "os/os.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "support/module_os.h"
#include "support/temp_folder.h"

namespace {

using malvirex::testing::TempFolder;

// A cache of parsed files by canonical path, recording every request, as the
// property loader client would answer.
class FileCache : public malvirex::PropertyFileSource {
 public:
  I_CUIniFile* GetPropertyFile(const char* path) override {
    requests.emplace_back(path);
    std::string key(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    malvirex::AsciiUpperInPlace(key);
    std::string canonical;
    malvirex::CanonicalizePath(key, &canonical);
    if (auto found = files.find(canonical); found != files.end()) return found->second.get();
    auto file = std::make_unique<C_CUIniFile>(path);
    if (!file->Load()) return nullptr;
    return files.emplace(canonical, std::move(file)).first->second.get();
  }

  std::vector<std::string> requests;
  std::map<std::string, std::unique_ptr<C_CUIniFile>> files;
};

class MultiIniFileTest : public ::testing::Test {
 protected:
  // Writes `name` into the temporary folder; `includes` (when not null)
  // becomes its FileList value.
  void Write(const std::string& name, const char* includes, const std::string& body) {
    std::string text;
    if (includes != nullptr) text = std::string("[ItemPropInclude]\nFileList=") + includes + "\n";
    folder_.WriteFile(name, text + body);
  }
  I_CUIniFile* Root(const std::string& name) {
    return cache_.GetPropertyFile((folder_ / name).c_str());
  }
  size_t RequestsFor(const std::string& name) const {
    return static_cast<size_t>(
        std::count(cache_.requests.begin(), cache_.requests.end(), folder_ / name));
  }
  static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

  TempFolder folder_;
  FileCache cache_;
  malvirex::ScopedPropertyFileSource source_{&cache_};
};

TEST_F(MultiIniFileTest, IncludedFilesAreSearchedDepthFirstBeforeTheFileItself) {
  Write("M.cfg", "{A.cfg, B.cfg}", "[ChipX]\nKey=m\nOnlyM=m\nInB=m\n");
  Write("A.cfg", "{C.cfg}", "[ChipX]\nKey=a\n");
  Write("B.cfg", nullptr, "[ChipX]\nInB=b\nInBC=b\n");
  Write("C.cfg", nullptr, "[chipx]\nInBC=c\n");
  C_CUMultiIniFile multi;
  EXPECT_EQ(multi.SetIniFile(Root("M.cfg")), 1);

  const struct {
    const char* key;
    std::string expected;
  } cases[] = {
      {"Key", "a"},         {"OnlyM", "m"},
      {"InB", "b"},         {"InBC", "c"},  // A's include C comes before B
      {"Nobody", "<null>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Text(multi.GetString("ChipX", c.key)), c.expected);
  }
  EXPECT_EQ(Text(multi.GetString("NoSection", "Key")), "<null>");
  // The include list is read once, on the first read.
  EXPECT_EQ(RequestsFor("A.cfg"), 1u);
  EXPECT_EQ(RequestsFor("C.cfg"), 1u);
}

TEST_F(MultiIniFileTest, IncludeCyclesEndAndRevisitedFilesAreStillSearched) {
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOnlyM=m\n");
  Write("A.cfg", "{M.cfg, Self.cfg}", "[ChipX]\nOnlyA=a\n");
  Write("Self.cfg", "{Self.cfg, ./A.cfg}", "[ChipX]\nOnlySelf=s\n");
  C_CUMultiIniFile multi;
  multi.SetIniFile(Root("M.cfg"));
  EXPECT_EQ(Text(multi.GetString("ChipX", "Missing")), "<null>");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlyM")), "m");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlyA")), "a");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlySelf")), "s");
  EXPECT_EQ(Text(multi.GetFirstKey("Nowhere", 0)), "<null>");
  // M below A and Self below Self are searched but not expanded again.
  EXPECT_EQ(RequestsFor("M.cfg"), 2u);  // the root itself and once below A
  EXPECT_EQ(RequestsFor("Self.cfg"), 2u);
}

TEST_F(MultiIniFileTest, FileListForms) {
  Write("A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  Write("B.cfg", nullptr, "[ChipX]\nFromB=b\n");
  const struct {
    const char* list;
    const char* from_a;
    const char* from_b;
  } cases[] = {
      {"A.cfg, B.cfg", "<null>", "<null>"},
      {"{}", "<null>", "<null>"},
      {"{ }", "<null>", "<null>"},
      {"{ A.cfg ,B.cfg }", "a", "b"},
      {"{,A.cfg\tB.cfg,}", "a", "b"},
      {"{A.cfg", "<null>", "<null>"},
      {"{Missing.cfg, B.cfg}", "<null>", "b"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string name = "M" + std::to_string(n++) + ".cfg";
    Write(name, c.list, "[ChipX]\nOwn=m\n");
    C_CUMultiIniFile multi;
    multi.SetIniFile(Root(name));
    EXPECT_EQ(Text(multi.GetString("ChipX", "FromA")), c.from_a);
    EXPECT_EQ(Text(multi.GetString("ChipX", "FromB")), c.from_b);
    EXPECT_EQ(Text(multi.GetString("ChipX", "Own")), "m");
  }
}

TEST_F(MultiIniFileTest, RelativeNamesFollowTheIncludingFileAndAbsoluteNamesStand) {
  TempFolder elsewhere;
  elsewhere.WriteFile("Abs.cfg", "[ChipX]\nFromAbs=abs\n");
  Write("sub/A.cfg", "{Deeper.cfg}", "[ChipX]\nFromA=a\n");
  Write("sub/Deeper.cfg", nullptr, "[ChipX]\nFromDeeper=d\n");
  const std::string list = "{sub\\A.cfg, Missing.cfg, " + (elsewhere / "Abs.cfg") + "}";
  Write("M.cfg", list.c_str(), "[ChipX]\nOwn=m\n");
  C_CUMultiIniFile multi;
  multi.SetIniFile(Root("M.cfg"));
  EXPECT_EQ(Text(multi.GetString("ChipX", "FromA")), "a");
  // A's own relative name is taken from A's folder, not M's.
  EXPECT_EQ(Text(multi.GetString("ChipX", "FromDeeper")), "d");
  EXPECT_EQ(Text(multi.GetString("ChipX", "FromAbs")), "abs");
  EXPECT_EQ(Text(multi.GetString("ChipX", "Own")), "m");
  EXPECT_EQ(RequestsFor("sub\\A.cfg"), 1u);
  EXPECT_EQ(RequestsFor("Missing.cfg"), 1u);
  EXPECT_EQ(std::count(cache_.requests.begin(), cache_.requests.end(), elsewhere / "Abs.cfg"), 1);
}

TEST_F(MultiIniFileTest, RelativelyNamedFileTakesItsIncludesFromTheLibraryFolder) {
  malvirex::testing::ModuleInFolderOs os(folder_ / "lib/libMalvirex.so");
  malvirex::ScopedOsOverride override(os);
  Write("lib/A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  C_CUIniFile* root = static_cast<C_CUIniFile*>(Root("M.cfg"));
  root->SetFileName("M.cfg");  // the sections stay
  C_CUMultiIniFile multi;
  multi.SetIniFile(root);
  EXPECT_EQ(Text(multi.GetString("ChipX", "FromA")), "a");
}

TEST_F(MultiIniFileTest, FirstKeyComesFromTheFirstFileWithKeysInTheSection) {
  Write("M.cfg", "{A.cfg}", "[Empty]\n[Own]\nK1=1\n");
  Write("A.cfg", nullptr, "[Empty]\nFirst=a\n");
  C_CUMultiIniFile multi;
  multi.SetIniFile(Root("M.cfg"));
  EXPECT_EQ(Text(multi.GetFirstKey("Empty", 0)), "First");
  EXPECT_EQ(Text(multi.GetFirstKey("Own", 7)), "K1");
  EXPECT_EQ(Text(multi.GetFirstKey("Nowhere", 0)), "<null>");
}

TEST_F(MultiIniFileTest, WithoutFileEveryReadIsNullAndALaterFileStillReadsItsList) {
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  Write("A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  C_CUMultiIniFile multi;
  EXPECT_EQ(multi.GetIniFile(), nullptr);
  EXPECT_EQ(multi.GetString("ChipX", "Own"), nullptr);
  EXPECT_EQ(multi.GetFirstKey("ChipX", 0), nullptr);
  I_CUIniFile* root = Root("M.cfg");
  multi.SetIniFile(root);
  EXPECT_EQ(multi.GetIniFile(), root);
  EXPECT_EQ(Text(multi.GetString("ChipX", "FromA")), "a");
}

TEST_F(MultiIniFileTest, WithoutInstalledSourceIncludesContributeNothing) {
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  Write("A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  I_CUIniFile* root = Root("M.cfg");
  malvirex::ScopedPropertyFileSource none(nullptr);
  C_CUMultiIniFile multi;
  multi.SetIniFile(root);
  EXPECT_EQ(multi.GetString("ChipX", "FromA"), nullptr);
  EXPECT_EQ(Text(multi.GetString("ChipX", "Own")), "m");
}

TEST_F(MultiIniFileTest, SharedVisitedListStopsExpansionOfFilesSeenByAnotherTree) {
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  Write("A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  // Another tree has expanded M already (names compare ignoring case).
  std::string seen = folder_ / "m.CFG";
  std::replace(seen.begin(), seen.end(), '/', '\\');
  C_CUMultiIniFile::VisitedList visited = {seen};
  C_CUMultiIniFile multi;
  EXPECT_EQ(multi.SetVisitedList(&visited), 1);
  multi.SetIniFile(Root("M.cfg"));
  EXPECT_EQ(multi.GetString("ChipX", "FromA"), nullptr);
  EXPECT_EQ(Text(multi.GetString("ChipX", "Own")), "m");
  EXPECT_EQ(visited.size(), 1u);
}

}  // namespace
