// Reads of item properties through a hostile include tree: a root file that
// includes one file 200 times, which includes a third file 200 times. A file
// met again is searched again and misses are not remembered, so a read that
// misses asks each of the 401 files of the tree; what such a miss costs is
// what this measures.
//
// BM_LongItemName: a fresh item object (as the property store makes one per
// file and item) for an item name of 20,000 characters, which no file has
// (no header line can be that long): its existence check and ten key reads.
// BM_TenInheritedKeys: a fresh item that inherits through two levels ("ISA")
// the ten keys it reads from the deepest file. BM_OneMissPerFile: one read
// of the long name through the tree alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/multi_ini_file.h"
#include "config/property_file_source.h"
#include "property/chip_property_store.h"
#include "property/item_property.h"

using malvirex::C_ChipPropertyStore;
using malvirex::C_CUIniFile;
using malvirex::C_CUMultiIniFile;
using malvirex::C_ItemProperty;

namespace {

constexpr int kIncludes = 200;
constexpr size_t kNameLength = 20000;
constexpr int kKeys = 10;

class StoreSource : public malvirex::PropertyFileSource {
 public:
  explicit StoreSource(C_ChipPropertyStore* store) : store_(store) {}
  I_CUIniFile* GetPropertyFile(const char* path) override { return store_->LoadIniFile(path); }

 private:
  C_ChipPropertyStore* store_;
};

std::string IncludeList(const char* name) {
  std::string list = "[ItemPropInclude]\nFileList={";
  for (int i = 0; i < kIncludes; ++i) list += std::string(i == 0 ? "" : ", ") + name;
  return list + "}\n";
}

struct Tree {
  Tree() {
    // A short path: the folder holds the tree alone.
    std::string templ = (std::filesystem::temp_directory_path() / "ptbXXXXXX").string();
    folder = mkdtemp(templ.data()) != nullptr ? templ : std::string();
    item.assign(kNameLength, 'X');
    for (size_t i = 0; i < kNameLength; i += 7) item[i] = static_cast<char>('a' + i % 26);
    std::ofstream(folder + "/R.cfg") << IncludeList("A.cfg") << "[Chip]\nISA=[Base1]\nOwn=1\n";
    std::ofstream(folder + "/A.cfg") << IncludeList("B.cfg") << "[Base1]\nISA=[Base2]\nMid=2\n";
    std::string b = "[Base2]\n";
    for (int k = 0; k < kKeys; ++k) b += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    std::ofstream(folder + "/B.cfg") << b;
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  std::string item;
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

void BM_LongItemName(benchmark::State& state) {
  Tree& tree = TheTree();
  C_ChipPropertyStore store;
  StoreSource source(&store);
  malvirex::ScopedPropertyFileSource installed(&source);
  C_CUIniFile* root = store.LoadIniFile((tree.folder + "/R.cfg").c_str());
  if (root == nullptr) {
    state.SkipWithError("tree not written");
    return;
  }
  std::string keys[kKeys];
  for (int k = 0; k < kKeys; ++k) keys[k] = "Key" + std::to_string(k);
  for (auto _ : state) {
    C_ItemProperty item(root, tree.item.c_str());
    if (item.Exists() != 0) state.SkipWithError("the long name found");
    for (const std::string& key : keys) {
      if (item.GetValue(key.c_str()) != nullptr) state.SkipWithError("a key of the long name");
    }
  }
}
BENCHMARK(BM_LongItemName)->Unit(benchmark::kMillisecond);

void BM_TenInheritedKeys(benchmark::State& state) {
  Tree& tree = TheTree();
  C_ChipPropertyStore store;
  StoreSource source(&store);
  malvirex::ScopedPropertyFileSource installed(&source);
  C_CUIniFile* root = store.LoadIniFile((tree.folder + "/R.cfg").c_str());
  if (root == nullptr) {
    state.SkipWithError("tree not written");
    return;
  }
  std::string keys[kKeys];
  for (int k = 0; k < kKeys; ++k) keys[k] = "Key" + std::to_string(k);
  for (auto _ : state) {
    C_ItemProperty item(root, "Chip");
    for (const std::string& key : keys) {
      const char* value = item.GetValue(key.c_str());
      if (value == nullptr || *value != key.back()) state.SkipWithError("wrong answer");
      benchmark::DoNotOptimize(value);
    }
  }
}
BENCHMARK(BM_TenInheritedKeys)->Unit(benchmark::kMillisecond);

void BM_OneMissPerFile(benchmark::State& state) {
  Tree& tree = TheTree();
  C_ChipPropertyStore store;
  StoreSource source(&store);
  malvirex::ScopedPropertyFileSource installed(&source);
  C_CUIniFile* root = store.LoadIniFile((tree.folder + "/R.cfg").c_str());
  if (root == nullptr) {
    state.SkipWithError("tree not written");
    return;
  }
  C_CUMultiIniFile reader;
  reader.SetIniFile(root);
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.GetString(tree.item.c_str(), "Missing"));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (2 * kIncludes + 1));
}
BENCHMARK(BM_OneMissPerFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
