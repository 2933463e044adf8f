/*
 * Pins down the text helpers: ASCII-only case mapping, three-way comparisons with and without
 * case, and searches that return an index or kTextNotFound. Bytes are handled one at a time and as
 * unsigned values, so the results do not depend on a locale or on the signedness of char.
 */
#include "os/text.h"

#include <gtest/gtest.h>

namespace malvirex {

namespace {

TEST(TextTest, CaseMappingChangesAsciiLettersOnly) {
  // Bytes from 0x80 up belong to multibyte characters and must survive.
  const std::string mixed = "abc-XYZ_09 \x80\xe9\xff\xc4\xe4";
  EXPECT_EQ(AsciiUpper(mixed), "ABC-XYZ_09 \x80\xe9\xff\xc4\xe4");
  EXPECT_EQ(AsciiLower(mixed), "abc-xyz_09 \x80\xe9\xff\xc4\xe4");
  char buffer[] = "MiXeD\xc9";
  AsciiLowerInPlace(buffer);
  EXPECT_STREQ(buffer, "mixed\xc9");
  AsciiUpperInPlace(static_cast<char*>(nullptr));  // ignored
}

TEST(TextTest, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int32_t bytes;
    int32_t no_case;
  };
  // Two rows fix the folding direction. "Z" (0x5A) sorts before "a" (0x61) as bytes but after it
  // once folded to "z" (0x7A). "[" (0x5B) stays before "a", which holds only when folding goes to
  // lower case; against "A" (0x41) it would come after.
  const Case cases[] = {
      {"abc", "abc", 0, 0},   {"abc", "ABC", 1, 0}, {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},  {"", "", 0, 0},       {"a\x80", "a\x7f", 1, 1},
      {"\xe9", "\xc9", 1, 1}, {"Z", "a", -1, 1},    {"[", "a", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareBytes(c.a, c.b), c.bytes);
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.no_case);
    // Swapping the arguments must only flip the sign, which sorting relies on.
    EXPECT_EQ(CompareNoCase(c.b, c.a), -c.no_case);
  }
  EXPECT_TRUE(EqualsNoCase("Chip.INI", "chip.ini"));
  EXPECT_FALSE(EqualsNoCase("chip", "chips"));
  EXPECT_TRUE(StartsWithNoCase("SeriesName", "series"));
  EXPECT_EQ(CompareNoCasePrefix("ABCx", "abcy", 3), 0);
  EXPECT_EQ(TextView(nullptr), "");
}

TEST(TextTest, Searches) {
  // The search starts at index 2, so the comma at 1 is skipped and the one at 3 is found.
  EXPECT_EQ(FindChar("a,b,c", ',', 2), 3u);
  EXPECT_EQ(FindLastChar("a,b,c", ','), 3u);
  EXPECT_EQ(FindFirstOf("key;a,b", ",;"), 3u);
  EXPECT_EQ(FindText("one two", "two"), 4u);
  EXPECT_EQ(FindTextNoCase("Section [MAIN]", "[main]"), 8u);
  EXPECT_EQ(FindTextNoCase("abc", ""), 0u);
  // An empty needle matches at the start position, even when that is the end of the text; a start
  // past the end finds nothing.
  EXPECT_EQ(FindTextNoCase("abc", "", 3), 3u);
  EXPECT_EQ(FindTextNoCase("abc", "x", 4), kTextNotFound);
  EXPECT_EQ(FindTextNoCase("ab", "abc"), kTextNotFound);
}

}  // namespace

}  // namespace malvirex
