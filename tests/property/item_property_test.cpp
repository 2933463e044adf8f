/*
 * Checks C_ItemProperty, which presents one section of a property file as an object with text,
 * boolean, number, list and item values. A key missing from the section is looked for in the
 * parents named by ISA, and bracketed values lead to child items. Most tests write a small file
 * through Item(), which loads it from the installed StoreSource and makes the top-level object.
 * Answers are kept per object and key, so repeated reads return the same pointers even after the
 * file object has changed.
 */
#include "property/item_property.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/property_file_source.h"
#include "property/chip_property_store.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

using malvirex::testing::TempFolder;

// Lets a missing value be compared and printed as text, since building a std::string from null is
// undefined. An empty value stays distinct from "<null>".
std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

// Included files come from a store of the test's own, as the loader client
// would hand them out.
class StoreSource : public malvirex::PropertyFileSource {
 public:
  I_CUIniFile* GetPropertyFile(const char* path) override { return store.LoadIniFile(path); }
  C_ChipPropertyStore store;
};

class ItemPropertyTest : public ::testing::Test {
 protected:
  // Parses `content` as a new item property file and makes the top-level
  // object of `item`.
  C_ItemProperty& Item(const std::string& content, const char* item = "A") {
    // A new name for each call: the store keeps loaded files by path, so a reused name would bring
    // back the earlier content.
    const std::string name = "ChipProperty" + std::to_string(files_++) + ".cfg";
    folder_.WriteFile(name, content);
    file_ = source_.GetPropertyFile((folder_ / name).c_str());
    // An ASSERT cannot be used here because it returns without a value and this method returns a
    // reference.
    EXPECT_NE(file_, nullptr);
    // Replaces the previous object, so a reference from an earlier call must no longer be used.
    item_ = std::make_unique<C_ItemProperty>(file_, item);
    return *item_;
  }

  // The order matters: item_ comes last and is destroyed before the store that owns its file, and
  // installed_ goes before source_.
  TempFolder folder_;
  StoreSource source_;
  malvirex::ScopedPropertyFileSource installed_{&source_};
  I_CUIniFile* file_ = nullptr;
  int files_ = 0;
  std::unique_ptr<C_ItemProperty> item_;
};

TEST_F(ItemPropertyTest, InheritsThroughIsaDepthFirstInListOrder) {
  // The parents form the tree A to B and C, with D under B. Color is found in B before C is asked.
  // Depth is in neither A nor B, so D's value is taken before C's.
  C_ItemProperty& a = Item(
      "[A]\nISA=[B], [C]\nSize=3\n"
      "[B]\nISA=[D]\nColor=red\n"
      "[C]\nColor=blue\nDepth=c\nOnlyC=c\n"
      "[D]\nDepth=d\n");
  const struct {
    const char* key;
    std::string expected;
  } cases[] = {
      {"Size", "3"},  {"Color", "red"},    {"Depth", "d"},  // B's parent D before C
      {"OnlyC", "c"}, {"Shape", "<null>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Text(a.GetValue(c.key)), c.expected);
    EXPECT_EQ(Text(a.GetText(c.key)), c.expected);
  }
  // An item is also its own kind, and parents of parents count. Unlike section lookup, the names
  // are compared exactly, so "a" and "b" fail.
  const struct {
    const char* name;
    int32_t expected;
  } isa[] = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 0}, {"a", 0}, {"b", 0}, {"", 0}};
  for (const auto& c : isa) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a.IsA(c.name), c.expected);
  }
}

TEST_F(ItemPropertyTest, IsaTokensWithoutBracketsAreIgnored) {
  // B is listed first, but without brackets it is no parent, so the answer is C's blue and not
  // red.
  C_ItemProperty& a = Item("[A]\nISA=B, [C]\n[B]\nColor=red\n[C]\nColor=blue\n");
  EXPECT_EQ(Text(a.GetValue("Color")), "blue");
  EXPECT_EQ(a.IsA("B"), 0);
  EXPECT_EQ(a.IsA("C"), 1);
}

TEST_F(ItemPropertyTest, IsaCyclesEnd) {
  // In "self in another case", [a] opens the section of A again under a name that does not compare
  // equal to it. The search must still end there and go on to B.
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"two items", "[A]\nISA=[B]\nOwn=a\n[B]\nISA=[A]\nFromB=b\n"},
      {"self", "[A]\nISA=[A]\nOwn=a\n[B]\nFromB=b\n"},
      {"self in another case", "[A]\nISA=[a], [B]\nOwn=a\n[B]\nFromB=b\n"},
      {"three items", "[A]\nISA=[B]\nOwn=a\n[B]\nISA=[C]\nFromB=b\n[C]\nISA=[B], [A]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    C_ItemProperty& a = Item(c.content);
    // A key that is nowhere forces the search through the whole cycle, so returning at all is the
    // main check.
    EXPECT_EQ(a.GetValue("Missing"), nullptr);
    EXPECT_EQ(a.IsA("Missing"), 0);
    EXPECT_EQ(Text(a.GetValue("Own")), "a");
    // In the "self" row B is not among A's parents, so its key cannot be reached.
    EXPECT_EQ(Text(a.GetValue("FromB")), std::string(c.name) == "self" ? "<null>" : "b");
  }
}

TEST_F(ItemPropertyTest, AnswersAreCachedAndNotRecomputed) {
  C_ItemProperty& a = Item("[A]\nISA=[B]\nColor=red\nList={x, y}\nRef=[B]\n[B]\nShape=round\n");
  const char* color = a.GetValue("Color");
  const char* shape = a.GetValue("Shape");
  int32_t count = 0;
  const char* const* list = a.GetListValue("List", &count);
  I_ItemProperty* ref = a.GetItem("Ref");
  // Changes the loaded file after the first reads. The object must keep answering from its own
  // cache, for the inherited Shape as well.
  file_->SetString("A", "Color", "green", 1, 0, 0);
  file_->SetString("B", "Shape", "square", 1, 0, 0);
  file_->SetString("A", "List", "{z}", 1, 0, 0);
  file_->SetString("A", "Ref", "[C]", 1, 0, 0);
  EXPECT_EQ(a.GetValue("Color"), color);
  EXPECT_EQ(Text(a.GetValue("Color")), "red");
  EXPECT_EQ(Text(a.GetValue("Shape")), "round");
  EXPECT_EQ(a.GetValue("Shape"), shape);
  EXPECT_EQ(a.GetListValue("List", &count), list);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(a.GetItem("Ref"), ref);
  // Keys are cached exactly as passed; the file finds them as it does.
  EXPECT_EQ(a.GetValue("color"), nullptr);
}

TEST_F(ItemPropertyTest, Booleans) {
  // Only "0" and "false" in any case mean false. Other text is true, including "no" and "00". An
  // empty value counts as not found, just like a missing key.
  C_ItemProperty& a = Item("[A]\nF1=FALSE\nF2=false\nF3=0\nF4=no\nF5=1\nF6=\nF7=00\nF8=FaLsE\n");
  const struct {
    const char* key;
    int32_t value;
    int32_t found;
  } cases[] = {{"F1", 0, 1}, {"F2", 0, 1}, {"F3", 0, 1}, {"F4", 1, 1},     {"F5", 1, 1},
               {"F6", 0, 0}, {"F7", 1, 1}, {"F8", 0, 1}, {"Missing", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(a.GetBool(c.key), c.value);
    // Preset to a value the call never gives, so that a missing write shows.
    int32_t found = -5;
    EXPECT_EQ(a.GetBoolEx(c.key, &found), c.value);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(a.GetBoolEx(c.key, nullptr), c.value);
  }
}

TEST_F(ItemPropertyTest, Numbers) {
  // Accepts a 0x prefix, an h suffix and a b suffix: 20h is 32 and 101b is 5. "12x" gives the 12
  // read so far but is marked invalid. Empty and missing keys give 0xFFFFFFFF, so only GetNumberEx
  // tells a bad value from a real one.
  C_ItemProperty& a = Item("[A]\nHex=0x1F\nSuffix=20h\nBin=101b\nDec=42\nBad=12x\nEmpty=\nX=x\n");
  const struct {
    const char* key;
    uint32_t value;
    int32_t valid;
  } cases[] = {{"Hex", 31, 1},
               {"Suffix", 32, 1},
               {"Bin", 5, 1},
               {"Dec", 42, 1},
               {"Bad", 12, 0},
               {"X", 0, 0},
               {"Empty", 0xFFFFFFFFu, 0},
               {"Missing", 0xFFFFFFFFu, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(a.GetNumber(c.key), c.value);
    int32_t valid = -5;
    EXPECT_EQ(a.GetNumberEx(c.key, &valid), c.value);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(a.GetNumberEx(c.key, nullptr), c.value);
  }
}

TEST_F(ItemPropertyTest, TextLists) {
  // Nothing between two commas is skipped, but a field with only a space is kept as an empty text:
  // {a,,b} has two fields and {a, ,b,} has three. The trailing comma adds none. Without both
  // braces there is no list.
  C_ItemProperty& a =
      Item("[A]\nL1={a, b ,c}\nL2={a,,b}\nL3={}\nL4={ }\nL5=a,b\nL6={a, ,b,}\nL7={x\n");
  const struct {
    const char* key;
    std::vector<std::string> expected;
  } cases[] = {
      {"L1", {"a", "b", "c"}}, {"L2", {"a", "b"}}, {"L3", {}},     {"L4", {""}}, {"L5", {}},
      {"L6", {"a", "", "b"}},  {"L7", {}},         {"Missing", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int32_t count = -5;
    const char* const* texts = a.GetListValue(c.key, &count);
    ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()));
    // The pointer is null exactly when the count is 0, so callers must go by the count before
    // reading.
    EXPECT_EQ(texts == nullptr, c.expected.empty());
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(texts[i], c.expected[static_cast<size_t>(i)]);
    EXPECT_EQ(a.GetListValue(c.key, &count), texts);
  }
}

TEST_F(ItemPropertyTest, BoolAndNumberListsKeepOnlyWhatTheFieldsSay) {
  C_ItemProperty& a = Item("[A]\nBits={1, 0, FALSE, , x}\nNums={1, x, 0x10, 12x, 11b}\nNone=1,2\n");
  int32_t count = 0;
  const int32_t* bits = a.GetBoolList("Bits", &count);
  ASSERT_EQ(count, 5);
  // The blank field counts as true here, whereas an empty value read with GetBool is false.
  EXPECT_EQ(std::vector<int32_t>(bits, bits + count), (std::vector<int32_t>{1, 0, 0, 1, 1}));
  EXPECT_EQ(a.GetBoolList("Bits", &count), bits);
  const uint32_t* nums = a.GetNumberList("Nums", &count);
  ASSERT_EQ(count, 3);
  // Fields that are not wholly numbers are dropped: x and 12x go, leaving 1, 0x10 as 16 and 11b as
  // 3. Positions in the result therefore need not match those in the file.
  EXPECT_EQ(std::vector<uint32_t>(nums, nums + count), (std::vector<uint32_t>{1, 16, 3}));
  EXPECT_EQ(a.GetNumberList("Nums", &count), nums);
  EXPECT_EQ(a.GetBoolList("None", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(a.GetNumberList("Missing", &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(ItemPropertyTest, ItemListsShareChildrenByName) {
  // Y has no brackets and is left out of Parts. Other separates its names with a tab instead of a
  // comma, and both are still found.
  C_ItemProperty& a = Item(
      "[A]\nParts={[X], Y, [Z]}\nOther={[X]\t[W]}\nBad=[X], [Z]\nRef=[X]\n"
      "[X]\nColor=x\n[Z]\nColor=z\n");
  int32_t count = 0;
  I_ItemProperty* const* parts = a.GetItemList("Parts", &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(parts[0]->GetName(), "X");
  EXPECT_STREQ(parts[1]->GetName(), "Z");
  EXPECT_EQ(Text(parts[1]->GetValue("Color")), "z");
  EXPECT_EQ(a.GetItemList("Parts", &count), parts);
  I_ItemProperty* const* other = a.GetItemList("Other", &count);
  ASSERT_EQ(count, 2);
  // Both lists name X and get the same child object, so its cached values are shared too.
  EXPECT_EQ(other[0], parts[0]);
  EXPECT_STREQ(other[1]->GetName(), "W");
  // W has no section. The list still holds an object for it, so callers need Exists() to tell.
  EXPECT_EQ(other[1]->Exists(), 0);
  EXPECT_EQ(a.GetItemList("Bad", &count), nullptr);
  EXPECT_EQ(count, 0);
  // A reference always makes a child of its own, which later lists then find.
  I_ItemProperty* ref = a.GetItem("Ref");
  EXPECT_NE(ref, parts[0]);
  EXPECT_EQ(a.GetItemList("Again", &count), nullptr);
}

TEST_F(ItemPropertyTest, ItemReferencesAndTheEmptyItem) {
  C_ItemProperty& a = Item("[A]\nRef=[X]\nPlain=X\nOpen=[X\n[X]\nColor=x\nISA=[A]\n");
  I_ItemProperty* ref = a.GetItem("Ref");
  EXPECT_STREQ(ref->GetName(), "X");
  EXPECT_EQ(Text(ref->GetValue("Color")), "x");
  // Found by following X's ISA back to A, the item that refers to it.
  EXPECT_EQ(Text(ref->GetValue("Plain")), "X");  // X inherits from A
  EXPECT_EQ(ref->IsA("A"), 1);
  EXPECT_EQ(a.GetItem("Ref"), ref);

  // A value without both brackets, like a missing key, gives one shared empty item instead of
  // null, so reads can be chained without a null check. Its lists are still null with count 0.
  I_ItemProperty* empty = a.GetItem("Plain");
  EXPECT_EQ(a.GetItem("Missing"), empty);
  EXPECT_EQ(a.GetItem("Open"), empty);
  EXPECT_STREQ(empty->GetName(), "");
  EXPECT_EQ(empty->GetValue("Color"), nullptr);
  EXPECT_EQ(empty->GetNumber("Color"), 0xFFFFFFFFu);
  EXPECT_EQ(empty->GetBool("Color"), 0);
  EXPECT_EQ(empty->Exists(), 0);
  EXPECT_EQ(empty->IsA(""), 0);
  int32_t count = -1;
  EXPECT_EQ(empty->GetListValue("Color", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(empty->GetItemList("Color", &count), nullptr);
  EXPECT_NE(empty->GetItem("Color"), nullptr);
}

TEST_F(ItemPropertyTest, ExistsNeedsAKeyInTheSection) {
  // Called only to load the file; the objects under test are made directly on file_. "K=" is
  // enough for a section to exist although the value is empty, and "one" finds [One].
  Item("[Empty]\n[One]\nK=\n");
  const struct {
    const char* item;
    int32_t expected;
  } cases[] = {{"Empty", 0}, {"One", 1}, {"one", 1}, {"Nowhere", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(C_ItemProperty(file_, c.item).Exists(), c.expected);
  }
}

TEST_F(ItemPropertyTest, CloneOfAChildIsATopLevelObjectOnTheSameFile) {
  C_ItemProperty& a = Item("[A]\nRef=[X]\n[X]\nColor=x\n");
  EXPECT_EQ(a.GetIniFile(), file_);
  auto* ref = static_cast<C_ItemProperty*>(a.GetItem("Ref"));
  // A child reads from the file but does not report it; only top-level objects do.
  EXPECT_EQ(ref->GetIniFile(), nullptr);
  I_ItemProperty* clone = ref->Clone();
  // The clone of a child is top-level, so it reports the file that the child left out.
  EXPECT_EQ(static_cast<C_ItemProperty*>(clone)->GetIniFile(), file_);
  EXPECT_STREQ(clone->GetName(), "X");
  EXPECT_EQ(Text(clone->GetValue("Color")), "x");
  EXPECT_NE(clone->GetValue("Color"), ref->GetValue("Color"));  // caches of its own
  // The clone belongs to the caller and is ended through Release().
  clone->Release();
}

TEST_F(ItemPropertyTest, WithoutFileEveryReadIsMissing) {
  // A null file and a null name are both allowed: the name reads as empty and each lookup finds
  // nothing.
  C_ItemProperty none(nullptr, nullptr);
  EXPECT_STREQ(none.GetName(), "");
  EXPECT_EQ(none.GetValue("K"), nullptr);
  EXPECT_EQ(none.IsA(""), 0);
  EXPECT_EQ(none.Exists(), 0);
  EXPECT_EQ(none.GetNumber("K"), 0xFFFFFFFFu);
  // Cloning works without a file too and gives an object that is just as empty.
  I_ItemProperty* clone = none.Clone();
  EXPECT_EQ(clone->GetValue("K"), nullptr);
  clone->Release();
}

TEST_F(ItemPropertyTest, KeysComeFromIncludedFilesFirstAlsoForParents) {
  // Written before Item() loads the file that includes it. The include list gives only a bare
  // name, which is found in the folder of the including file.
  folder_.WriteFile("Base.cfg", "[A]\nColor=included\n[B]\nShape=included\nExtra=b\n");
  C_ItemProperty& a = Item(
      "[ItemPropInclude]\nFileList={Base.cfg}\n[A]\nISA=[B]\nColor=own\nSize=3\n[B]\nShape=own\n");
  EXPECT_EQ(Text(a.GetValue("Color")), "included");
  EXPECT_EQ(Text(a.GetValue("Size")), "3");
  // B's Shape comes from Base.cfg although the main file has its own, so the included file also
  // wins for inherited keys. Size appears only in the main file and is still found there.
  EXPECT_EQ(Text(a.GetValue("Shape")), "included");
  EXPECT_EQ(Text(a.GetValue("Extra")), "b");
}

}  // namespace

}  // namespace malvirex
