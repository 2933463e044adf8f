#include "config/multi_ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/property_file_source.h"
#include "os/os.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "support/module_os.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

using malvirex::testing::TempFolder;

// A cache of parsed files by canonical path, recording every request, as the
// property loader client would answer.
class FileCache : public malvirex::PropertyFileSource {
 public:
  // Logs the request before looking in the cache, so the log counts repeated requests for a file
  // that is already loaded. The log keeps the path exactly as it was asked for.
  I_CUIniFile* GetPropertyFile(const char* path) override {
    requests.emplace_back(path);
    std::string key(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    // Slashes and case are evened out first, so /t/a.cfg and \T\A.cfg both become \T\A.CFG and
    // share one parsed file.
    malvirex::AsciiUpperInPlace(key);
    std::string canonical;
    malvirex::CanonicalizePath(key, &canonical);
    if (auto found = files.find(canonical); found != files.end()) return found->second.get();
    // Loads by the path as given, not by the upper-cased key, which need not name a file where the
    // file system minds case.
    auto file = std::make_unique<C_CUIniFile>(path);
    // A failed load is not remembered: null goes back, and the next request for that path tries
    // the disk again.
    if (!file->Load()) return nullptr;
    // The cache keeps ownership. Nothing is ever erased, so the returned pointer holds as long as
    // the cache does.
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
    // An empty string still writes the section with an empty FileList; only null leaves the
    // section out.
    if (includes != nullptr) text = std::string("[ItemPropInclude]\nFileList=") + includes + "\n";
    folder_.WriteFile(name, text + body);
  }
  I_CUIniFile* Root(const std::string& name) {
    return cache_.GetPropertyFile((folder_ / name).c_str());
  }
  // Compares the logged text exactly, so a request for the same file in another spelling is not
  // counted.
  size_t RequestsFor(const std::string& name) const {
    return static_cast<size_t>(
        std::count(cache_.requests.begin(), cache_.requests.end(), folder_ / name));
  }
  // Gives a null answer a printable form, since a std::string must not be built from null. No test
  // file holds the value <null>, so the two cannot be confused.
  static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

  TempFolder folder_;
  FileCache cache_;
  // Declared last and so destroyed first: the source goes before the cache it points to.
  malvirex::ScopedPropertyFileSource source_{&cache_};
};

TEST_F(MultiIniFileTest, IncludedFilesAreSearchedDepthFirstBeforeTheFileItself) {
  // The files are searched in the order C, A, B, M. InB stands in both B and M and comes from B;
  // OnlyM is reached last.
  Write("M.cfg", "{A.cfg, B.cfg}", "[ChipX]\nKey=m\nOnlyM=m\nInB=m\n");
  Write("A.cfg", "{C.cfg}", "[ChipX]\nKey=a\n");
  Write("B.cfg", nullptr, "[ChipX]\nInB=b\nInBC=b\n");
  // The section is spelled in lower case here, so the InBC case also needs section names to match
  // whatever their case.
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
  // A key that no file has forces a walk through the whole tree, so this read ends only if the
  // cycles are cut.
  EXPECT_EQ(Text(multi.GetString("ChipX", "Missing")), "<null>");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlyM")), "m");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlyA")), "a");
  EXPECT_EQ(Text(multi.GetString("ChipX", "OnlySelf")), "s");
  EXPECT_EQ(Text(multi.GetFirstKey("Nowhere", 0)), "<null>");
  // M below A and Self below Self are searched but not expanded again.
  EXPECT_EQ(RequestsFor("M.cfg"), 2u);  // the root itself and once below A
  // Asked for once by A's list and once by its own.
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
    // Each case needs a new file name, because the cache would answer a reused one with the list
    // parsed before.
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
  // Four reads have gone through the tree by now, so a name that could not be loaded is not asked
  // for again on later reads.
  EXPECT_EQ(RequestsFor("Missing.cfg"), 1u);
  EXPECT_EQ(std::count(cache_.requests.begin(), cache_.requests.end(), elsewhere / "Abs.cfg"), 1);
}

TEST_F(MultiIniFileTest, RelativelyNamedFileTakesItsIncludesFromTheLibraryFolder) {
  malvirex::testing::ModuleInFolderOs os(folder_ / "lib/libMalvirex.so");
  malvirex::ScopedOsOverride override(os);
  Write("lib/A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  C_CUIniFile* root = static_cast<C_CUIniFile*>(Root("M.cfg"));
  // With no folder left in its name, the file gives its includes nothing to be relative to. A.cfg
  // exists only in lib, the folder of the module, so the answer below can come only from there.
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
  // M has the section [Empty] but no key in it; A, searched first, supplies the name.
  EXPECT_EQ(Text(multi.GetFirstKey("Empty", 0)), "First");
  // The second argument does not pick a key: [Own] has one key, and 7 still gives it.
  EXPECT_EQ(Text(multi.GetFirstKey("Own", 7)), "K1");
  EXPECT_EQ(Text(multi.GetFirstKey("Nowhere", 0)), "<null>");
}

TEST_F(MultiIniFileTest, WithoutFileEveryReadIsNullAndALaterFileStillReadsItsList) {
  Write("M.cfg", "{A.cfg}", "[ChipX]\nOwn=m\n");
  Write("A.cfg", nullptr, "[ChipX]\nFromA=a\n");
  C_CUMultiIniFile multi;
  EXPECT_EQ(multi.GetIniFile(), nullptr);
  // These reads come before any file is set. They must not mark the include list as read, or the
  // FromA read below would find nothing.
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
  // Hides the fixture's cache from the include lookup only; the root was taken from the cache
  // directly.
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
  // M was found in the list, so it is not added a second time.
  EXPECT_EQ(visited.size(), 1u);
}

// The tree read as documented, every file asked through its interface with
// the plain reads, against which the engine's measured-once reads are held.
class ReferenceTree {
 public:
  // Every node shares one visited list, which the caller owns along with the files. One folder
  // serves the whole tree, because the random files lie side by side.
  ReferenceTree(I_CUIniFile* file, std::vector<std::string>* visited, std::string folder)
      : file_(file), visited_(visited), folder_(std::move(folder)) {}

  // Asks the includes in list order, each with its own subtree, and the file itself last. With F0
  // listing F1 and F2, F0 answers only when both subtrees give null.
  const char* GetString(const char* section, const char* key) {
    if (LoadIncludes()) {
      for (auto& include : includes_) {
        if (const char* value = include->GetString(section, key)) return value;
      }
    }
    return file_->GetString(section, key, 0, 0);
  }
  const char* GetFirstKey(const char* section) {
    if (LoadIncludes()) {
      for (auto& include : includes_) {
        if (const char* name = include->GetFirstKey(section)) return name;
      }
    }
    return file_->GetKeyName(section, 0);
  }

 private:
  // Returns whether there are includes to ask. False also covers a file already expanded elsewhere
  // and a malformed list; the file's own keys are still read then.
  bool LoadIncludes() {
    if (read_) return !includes_.empty();
    // Set before the early returns, so a node that stops at one of them is not examined again.
    read_ = true;
    std::string canonical(file_->GetFileName());
    std::replace(canonical.begin(), canonical.end(), '/', '\\');
    malvirex::AsciiUpperInPlace(canonical);
    for (const std::string& seen : *visited_) {
      if (malvirex::EqualsNoCase(seen, canonical)) return false;
    }
    // Entered before the children are made. If F0 lists F0, the child finds the name here and
    // stays a leaf, which ends the recursion.
    visited_->push_back(canonical);
    std::string list(malvirex::TextView(file_->GetString("ItemPropInclude", "FileList", 0, 0)));
    // The length test comes first, since front and back need a non-empty string. {} passes and
    // leaves an empty list, so the loop does not run.
    if (list.size() < 2 || list.front() != '{' || list.back() != '}') return false;
    list = list.substr(1, list.size() - 2);
    for (size_t at = 0; at < list.size();) {
      // For "F1.cfg, F2.cfg" the first name spans 0 to 6; the search then skips the comma and
      // blank and finds the second at 8 to 14.
      const size_t start = list.find_first_not_of(", \t", at);
      // Only separators are left, as after a trailing comma or tab.
      if (start == std::string::npos) break;
      // The last name may have no separator after it; the minimum then turns npos into the end of
      // the list.
      const size_t end = std::min(list.find_first_of(", \t", start), list.size());
      auto* source = malvirex::GetPropertyFileSource();
      if (I_CUIniFile* file =
              source->GetPropertyFile((folder_ + "/" + list.substr(start, end - start)).c_str())) {
        includes_.push_back(std::make_unique<ReferenceTree>(file, visited_, folder_));
      }
      at = end;
    }
    return !includes_.empty();
  }

  I_CUIniFile* file_;
  std::vector<std::string>* visited_;
  std::string folder_;
  bool read_ = false;
  std::vector<std::unique_ptr<ReferenceTree>> includes_;
};

TEST_F(MultiIniFileTest, RandomTreesAnswerAsThePlainReads) {
  const std::vector<std::string> names = {"F0.cfg", "F1.cfg", "F2.cfg", "F3.cfg", "Missing.cfg"};
  const std::vector<std::string> sections = {"Chip",
                                             "CHIP",
                                             "chip2",
                                             "Base",
                                             "ItemPropInclude",
                                             "",
                                             std::string(30, 'L'),
                                             std::string(20000, 'N'),
                                             "Missing"};
  const std::vector<std::string> keys = {"K0", "K1", "k1", "K2", "ISA", "", "Missing", "FileList"};
  std::mt19937 rng(5);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    FileCache cache;
    malvirex::ScopedPropertyFileSource installed(&cache);
    for (size_t f = 0; f + 1 < names.size(); ++f) {
      std::string includes = rng() % 5 == 0 ? "" : "{";
      for (unsigned n = rng() % 5; n > 0; --n) includes += pick(names) + (rng() % 2 ? ", " : "\t");
      if (!includes.empty()) includes += "}";
      std::string body;
      for (unsigned n = 1 + rng() % 4; n > 0; --n) {
        const std::string section = pick(sections);
        if (section.size() > 2000) continue;
        body += "[" + section + "]\n";
        for (unsigned k = rng() % 4; k > 0; --k) {
          body += pick(keys) + "=" + names[f] + std::to_string(rng() % 10) + "\n";
        }
      }
      Write(names[f], includes.c_str(), body);
    }
    std::vector<C_CUIniFile*> files;
    for (size_t f = 0; f + 1 < names.size(); ++f) {
      files.push_back(static_cast<C_CUIniFile*>(Root(names[f])));
    }
    auto state = [&] {
      std::string all;
      for (C_CUIniFile* file : files) {
        all += std::to_string(file->GetErrorCode()) + ":" + file->GetErrorText() + "|";
      }
      return all;
    };
    C_CUMultiIniFile multi;
    multi.SetIniFile(files[0]);
    std::vector<std::string> visited;
    ReferenceTree reference(files[0], &visited, folder_.path());
    for (int query = 0; query < 30; ++query) {
      const std::string section = pick(sections);
      const std::string key = pick(keys);
      SCOPED_TRACE("[" + section.substr(0, 40) + "] " + key);
      const std::string value = Text(multi.GetString(section.c_str(), key.c_str()));
      const std::string value_state = state();
      EXPECT_EQ(value, Text(reference.GetString(section.c_str(), key.c_str())));
      EXPECT_EQ(value_state, state());
      const std::string first = Text(multi.GetFirstKey(section.c_str(), 0));
      const std::string first_state = state();
      EXPECT_EQ(first, Text(reference.GetFirstKey(section.c_str())));
      EXPECT_EQ(first_state, state());
    }
  }
}

}  // namespace

}  // namespace malvirex
