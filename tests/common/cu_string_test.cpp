/*
 * Exercises a string class that converts to and from plain text, accepts null as empty, and trims,
 * changes case and formats in place. Formatting goes through a buffer of fixed size, so long
 * results are cut, and loading a string resource goes through the operating system wrapper, which
 * ResourceOs replaces for the test. The last test covers the free function that formats into a
 * buffer of the caller.
 */
#include "common/cu_string.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "os/os.h"

namespace malvirex {

namespace {

TEST(CUString, ConstructsFromNullAndConvertsToText) {
  // The typed null makes sure that the const char* overloads are the ones under test.
  const char* null_text = nullptr;
  C_CUString s(null_text);
  EXPECT_TRUE(s.IsEmpty());
  s = "abc";
  const char* p = s;
  EXPECT_STREQ(p, "abc");
  s = null_text;
  EXPECT_EQ(s, "");
  EXPECT_EQ(C_CUString('x'), "x");
  EXPECT_EQ(C_CUString(std::string("q")), "q");
  EXPECT_EQ(C_CUString(null_text, 3), "");
}

TEST(CUString, ConcatenatesInEveryDirection) {
  const C_CUString s("b");
  const char* null_text = nullptr;
  EXPECT_EQ(s + "c", "bc");
  EXPECT_EQ("a" + s, "ab");
  EXPECT_EQ('a' + s + 'c', "abc");
  EXPECT_EQ(std::string("a") + s + std::string("c"), "abc");
  EXPECT_EQ(s + s, "bb");
  EXPECT_EQ(s + null_text, "b");
  // The result is a C_CUString, so its own operations apply.
  EXPECT_EQ((s + "x").MakeUpper(), "BX");
}

TEST(CUString, ComparesAndIndexes) {
  C_CUString s("Key");
  EXPECT_TRUE(s == "Key");
  EXPECT_FALSE(s == "KEY");
  EXPECT_EQ(s.CompareNoCase("kEY"), 0);
  EXPECT_TRUE(s.EqualsNoCase("KEY"));
  EXPECT_LT(s.CompareNoCase("kez"), 0);
  // Null compares like the empty text, so a caller needs no check of its own.
  EXPECT_EQ(s.CompareNoCase(nullptr), s.CompareNoCase(""));
  EXPECT_EQ(s[0], 'K');
  // Signed and unsigned subscripts must both compile, although the string also converts to const
  // char*, which has a subscript of its own.
  EXPECT_EQ(s[2u], 'y');
  std::map<C_CUString, int> by_name{{C_CUString("b"), 2}, {C_CUString("a"), 1}};
  EXPECT_EQ(by_name.begin()->second, 1);
}

TEST(CUString, CaseMappingLeavesHighBytesAlone) {
  // Case mapping covers ASCII letters only. 0xE4 and 0x81 must survive unchanged, as they need not
  // be letters by themselves.
  C_CUString s("ab\xE4\x81Z1");
  s.MakeUpper();
  EXPECT_EQ(s, "AB\xE4\x81Z1");
  s.MakeLower();
  EXPECT_EQ(s, "ab\xE4\x81z1");
}

TEST(CUString, Trims) {
  struct Case {
    const char* input;
    const char* set;  // nullptr: default set
    const char* left;
    const char* right;
  };
  // The set is a collection of characters, not a sequence: "+-" strips "-+" as well. An empty set
  // strips nothing, unlike the default set, which takes blanks, tabs and newlines.
  const Case cases[] = {
      {" \t\na b \n", nullptr, "a b \n", " \t\na b"},
      {" \t\n", nullptr, "", ""},
      {"", nullptr, "", ""},
      {"xxaxx", "x", "axx", "xxa"},
      {"-+a+-", "+-", "a+-", "-+a"},
      {"  a  ", "", "  a  ", "  a  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Trimming changes the string itself, so each side gets its own copy of the input.
    C_CUString left(c.input);
    C_CUString right(c.input);
    if (c.set == nullptr) {
      left.TrimLeft();
      right.TrimRight();
    } else {
      left.TrimLeft(c.set);
      right.TrimRight(c.set);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
  C_CUString s("..a..");
  s.TrimLeft('.').TrimRight('.');
  EXPECT_EQ(s, "a");
  C_CUString t(" a ");
  EXPECT_EQ(t.Trim(), "a");
}

TEST(CUString, FormatsThroughTheSharedBuffer) {
  C_CUString s;
  s.Format("Section Index(%d)", -3);
  EXPECT_EQ(s, "Section Index(-3)");
  // Formatting a string from its own text works: the buffer is separate.
  s.Format("[%s]", s.c_str());
  EXPECT_EQ(s, "[Section Index(-3)]");

  // The buffer also holds the terminating zero, so one character less than its size is the longest
  // text that fits uncut.
  const std::string longest(C_CUString::kFormatBufferSize - 1, 'x');
  s.Format("%s", longest.c_str());
  EXPECT_EQ(s.size(), longest.size());

  const std::string too_long(3 * C_CUString::kFormatBufferSize, 'y');
  // The first argument alone overfills the buffer, so "tail" is lost and only y characters remain.
  s.Format("%s%s", too_long.c_str(), "tail");
  EXPECT_EQ(s.size(), C_CUString::kFormatBufferSize - 1);
  EXPECT_EQ(s, std::string(C_CUString::kFormatBufferSize - 1, 'y'));

  // The next short result is not polluted by the long one.
  s.Format("%u", 7u);
  EXPECT_EQ(s, "7");
}

// Serves string resources from a map and can pretend the module is unknown.
class ResourceOs : public malvirex::OsWrapper {
 public:
  // The object's own address serves merely as a handle that is not null.
  void* OwnModule() override { return module_known ? this : nullptr; }
  bool LoadStringResource(uint32_t id, std::string* text) override {
    const auto found = resources.find(id);
    text->clear();
    if (found == resources.end() || found->second.empty()) return false;
    *text = found->second;
    return true;
  }
  bool module_known = true;
  std::map<uint32_t, std::string> resources;
};

TEST(CUString, LoadStringFromTheOwnModule) {
  ResourceOs os;
  os.resources[100] = "Chip database";
  os.resources[40960] = "";
  os.resources[7] = std::string(5000, 'r');
  // The override ends before os does, because it is declared after it; the reverse order would
  // leave it referring to a destroyed object.
  malvirex::ScopedOsOverride override_os(os);

  C_CUString s("before");
  os.module_known = false;
  // Without a module the call gives up early and keeps the old text, whereas a missing or empty
  // resource below also returns 0 but clears it.
  EXPECT_EQ(s.LoadString(100), 0);
  EXPECT_EQ(s, "before");

  os.module_known = true;
  EXPECT_EQ(s.LoadString(100), 1);
  EXPECT_EQ(s, "Chip database");
  EXPECT_EQ(s.LoadString(40960), 0);
  EXPECT_EQ(s, "");
  s = "again";
  EXPECT_EQ(s.LoadString(12345), 0);
  EXPECT_EQ(s, "");
  EXPECT_EQ(s.LoadString(7), 1);
  // The 5000 characters are cut to the resource buffer, less the terminating zero, and the load
  // still counts as a success.
  EXPECT_EQ(s.size(), C_CUString::kResourceBufferSize - 1);
}

TEST(CUString, FormatsIntoABoundedBuffer) {
  char buffer[8];
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s-%d", "ab", 42), 5);
  EXPECT_STREQ(buffer, "ab-42");
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s", "1234567"), 7);
  // Eight characters leave no room for the zero in eight bytes. The result is -1, but the buffer
  // holds the first seven, properly ended.
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s", "12345678"), -1);
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(FormatToBuffer(buffer, 4, "Load '%s' failed", "x"), -1);
  EXPECT_STREQ(buffer, "Loa");
  EXPECT_EQ(FormatToBuffer(buffer, 0, "x"), -1);
  EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, nullptr), -1);
  EXPECT_STREQ(buffer, "");
}

}  // namespace

}  // namespace malvirex
