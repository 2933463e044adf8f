/*
 * Exercises the helpers that cut configuration text into fields, join and search string lists, and
 * read numbers. Fields are numbered from 1 and separated by commas or semicolons, and an empty
 * field counts, while SplitTokens skips empty pieces. The same texts go through several functions
 * to show where they agree, such as SplitFields and the tokenizer, and where they differ, such as
 * in trimming newlines. The number tests also fix what stays in the output when a text is
 * rejected.
 */
#include "common/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace malvirex {

namespace {

TEST(SplitTokens, RunsOfSeparatorsCountOnceAndGiveNoEmptyToken) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"a.cfg, b.cfg", {"a.cfg", "b.cfg"}},
      {" \t,a ,, \tb,", {"a", "b"}},
      {"[Base1],[Base2] [Base3]", {"[Base1]", "[Base2]", "[Base3]"}},
      {"single", {"single"}},
      {", \t", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> tokens;
    // The second argument is a set of single characters, each of which separates tokens; the
    // bracketed names show that a comma and a blank work alike.
    for (std::string_view token : SplitTokens(c.text, ", \t")) tokens.emplace_back(token);
    EXPECT_EQ(tokens, c.tokens);
  }
}

TEST(GetField, TakesNumberedFieldsTrimmed) {
  struct Case {
    const char* text;
    int32_t field;
    const char* expected;
  };
  // Field numbers of 0 or below give the whole text, trimmed at its ends only. A number past the
  // last field gives the empty text, so the result cannot tell a missing field from an empty one.
  const Case cases[] = {
      {"a,b;c", 2, "b"},
      {"a,b;c", 3, "c"},
      {"a,b;c", 4, ""},
      {"a,b;c", 0, "a,b;c"},
      {" a, b ;c\n", -5, "a, b ;c"},
      {"a,,b", 2, ""},
      {"a,,b", 3, "b"},
      {" \tx \n, y", 1, "x"},
      {"one", 1, "one"},
      {"one", 2, ""},
      {"", 1, ""},
      {",", 2, ""},
      {nullptr, 1, ""},
      {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " #" +
                 std::to_string(c.field));
    EXPECT_EQ(GetField(c.text, c.field), c.expected);
  }
}

TEST(Tokenizer, GivesTheSameFieldsAsGetFieldInAnyOrder) {
  struct Case {
    const char* text;
    std::vector<const char*> fields;  // fields 1, 2, ... then one beyond
  };
  // A separator at the start or end has an empty field beside it, so ";;" has three empty fields,
  // and its fourth entry is the one beyond.
  const Case cases[] = {
      {",a", {"", "a", ""}},
      {"a,", {"a", "", ""}},
      {" x ; y\t,, z ", {"x", "y", "", "z", ""}},
      {"single", {"single", ""}},
      {";;", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    C_CUTokenizer tokenizer(c.text);
    for (size_t i = 0; i < c.fields.size(); ++i) {
      // Asking in rising order lets the tokenizer go on from its last position; the loop below
      // checks that falling order gives the same texts.
      EXPECT_STREQ(tokenizer.GetToken(static_cast<int32_t>(i + 1)), c.fields[i]) << i + 1;
    }
    // Backwards, which restarts the walk every time.
    for (size_t i = c.fields.size(); i > 0; --i) {
      EXPECT_STREQ(tokenizer.GetToken(static_cast<int32_t>(i)), c.fields[i - 1]) << i;
    }
    // Skipping ahead and the whole text.
    EXPECT_STREQ(tokenizer.GetToken(static_cast<int32_t>(c.fields.size())), "");
    EXPECT_STREQ(tokenizer.GetToken(1), c.fields[0]);
  }
  C_CUTokenizer whole(" \ta,b \t");
  EXPECT_STREQ(whole.GetToken(0), "a,b");
  EXPECT_STREQ(whole.GetToken(2), "b");
  EXPECT_STREQ(whole.GetToken(-1), "a,b");
  EXPECT_STREQ(whole.GetToken(1), "a");

  C_CUTokenizer empty(nullptr);
  EXPECT_STREQ(empty.GetToken(0), "");
  EXPECT_STREQ(empty.GetToken(1), "");
  EXPECT_STREQ(empty.GetToken(100), "");

  // The tokenizer trims blanks and tabs only; GetField also newlines.
  C_CUTokenizer newline("a\n,b");
  EXPECT_STREQ(newline.GetToken(1), "a\n");
  EXPECT_EQ(GetField("a\n,b", 1), "a");
}

TEST(Tokenizer, HandlesLongTextsWithManySeparators) {
  std::string text;
  // The text ends with a separator, so there are 3001 fields: number 2999 holds 2998 because
  // counting starts at 0, and the last one is empty.
  for (int i = 0; i < 3000; ++i) text += std::to_string(i) + (i % 2 == 0 ? "," : ";");
  C_CUTokenizer tokenizer(text.c_str());
  EXPECT_STREQ(tokenizer.GetToken(2999), "2998");
  EXPECT_STREQ(tokenizer.GetToken(3001), "");
  EXPECT_STREQ(tokenizer.GetToken(1), "0");
}

std::vector<std::string> TextsOf(C_CUStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.emplace_back(list.GetAt(i));
  return texts;
}

TEST(SplitFields, GivesTheTokenizersFields) {
  const char* const texts[] = {
      nullptr,
      "",
      " ",
      "single",
      ",a",
      "a,",
      ";;",
      " x ; y\t,, z ",
      "a\n,b",
      "\t \t",
      "P1, 0x10, 2, 10b, 3h, IN , the text, beyond",
      "P2;1;2;3;4;OUT;t;",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text != nullptr ? text : "(null)");
    std::string_view fields[9];
    // Nine slots are more than these texts have fields; the slots left over must be empty, just as
    // the tokenizer gives an empty text beyond the end.
    SplitFields(text, fields, 9);
    C_CUTokenizer tokenizer(text);
    for (int32_t n = 1; n <= 9; ++n) EXPECT_EQ(fields[n - 1], tokenizer.GetToken(n)) << n;
  }
}

TEST(SplitToList, StopsAtTheFirstEmptyField) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a,,b", {"a"}}, {"", {}}, {"A,B,,D", {"A", "B"}}, {" x ; y ", {"x", "y"}}, {",a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    C_CUStringList list;
    list.Add("old");
    // "old" must be gone afterwards even when the text is empty: the list is replaced, not
    // extended.
    SplitToList(c.text, list);
    EXPECT_EQ(TextsOf(list), c.expected);
  }
  C_CUStringList list;
  list.Add("kept");
  SplitToList(nullptr, list);
  // The cast gives the null a list type, so that the call selects a pointer overload; nothing may
  // happen then. A null text likewise leaves the list as it was.
  SplitToList("a", static_cast<C_CUStringList*>(nullptr));
  EXPECT_EQ(TextsOf(list), std::vector<std::string>{"kept"});
}

TEST(JoinList, MeasuresAndJoins) {
  C_CUStringList list;
  list.Add("a");
  list.Add("bc");
  // With no buffer the call only measures. The 5 counts the terminating zero: "a,bc" has four
  // characters.
  EXPECT_EQ(JoinList(&list, nullptr), 5);
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  EXPECT_EQ(JoinList(&list, buffer), 5);
  EXPECT_STREQ(buffer, "a,bc");
  // Nothing is written past the measured length, so a buffer of exactly that size is enough.
  EXPECT_EQ(buffer[5], '#');
  EXPECT_EQ(list.GetNext(), nullptr);  // cursor left on the last string

  C_CUStringList empty;
  char two[3] = {'#', '#', '#'};
  EXPECT_EQ(JoinList(&empty, nullptr), 0);
  // The length is 0 for an empty list, yet two zero bytes are written, so a buffer passed here
  // needs room for two even so.
  EXPECT_EQ(JoinList(&empty, two), 0);
  EXPECT_EQ(two[0], '\0');
  EXPECT_EQ(two[1], '\0');
  EXPECT_EQ(two[2], '#');
  EXPECT_EQ(JoinList(nullptr, nullptr), 0);
}

TEST(FindString, FindsWithOrWithoutCase) {
  C_CUStringList list;
  list.Add("Alpha");
  list.Add("beta");
  list.Add("alpha");
  struct Case {
    const char* text;
    int32_t case_sensitive;
    int32_t expected;
  };
  // The same text finds "alpha" at 2 with case and the earlier "Alpha" at 0 without it.
  const Case cases[] = {
      {"alpha", 1, 2},  {"alpha", 0, 0},  {"BETA", 1, -1}, {"BETA", 0, 1},
      {"gamma", 0, -1}, {nullptr, 0, -1}, {"", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    EXPECT_EQ(FindString(c.text, &list, c.case_sensitive), c.expected);
    EXPECT_EQ(ContainsString(c.text, &list, c.case_sensitive), c.expected >= 0 ? 1 : 0);
  }
  C_CUStringList empty;
  EXPECT_EQ(FindString("a", &empty, 0), -1);
  EXPECT_EQ(FindString("a", nullptr, 0), -1);
  EXPECT_EQ(ContainsString("a", nullptr, 1), 0);
}

// None of the expected outputs has this value, so finding it afterwards proves that nothing was
// written.
constexpr uint32_t kUntouched = 0xDEADBEEF;

TEST(ParseNumber, AcceptsTheThreeNotationsAndLeavesPartialValues) {
  struct Case {
    const char* text;
    int32_t accepted;
    uint32_t output;  // kUntouched: the output keeps its previous value
  };
  // Decimal, hexadecimal and binary are tried in this order, and a failed try may leave its
  // partial value. For "1021b", decimal stops at b with 1021, hexadecimal finds neither prefix nor
  // suffix, and binary overwrites the output with 2 before it stops at the digit 2. Values beyond
  // 32 bits wrap, so 4294967296 gives 0.
  const Case cases[] = {
      {"100", 1, 100},
      {"0", 1, 0},
      {"0x1F", 1, 31},
      {"0X1f", 1, 31},
      {"1Fh", 1, 31},
      {"1fH", 1, 31},
      {"FFh", 1, 255},
      {"101b", 1, 5},
      {"10b", 1, 2},
      {"1B", 1, 1},
      {"0x1b", 1, 27},
      {"0x", 1, 0},
      {"h", 1, 0},
      {"b", 1, 0},
      {"4294967295", 1, 4294967295u},
      {"4294967296", 1, 0},
      {"0xFFFFFFFF", 1, 0xFFFFFFFFu},
      {"0x100000001", 1, 1},
      {"12x", 0, 12},   // decimal stopped at x
      {"0x1G", 0, 1},   // hexadecimal stopped at G
      {"12h5", 0, 12},  // decimal stopped at h; the others never reach digits
      {"1021b", 0, 2},  // binary, the last to reach digits, stopped at 2
      {"0xh", 0, 0},    // hexadecimal (prefix wins) stopped at h
      {"-1", 0, 0},     // decimal reached its digits: the output became 0
      {" 1", 0, 0},
      {"1.5", 0, 1},
      {"", 0, kUntouched},
      {"x", 0, 0},
      {"Gh", 0, 0},  // hexadecimal stopped at G
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t value = kUntouched;
    EXPECT_EQ(ParseNumber(c.text, &value), c.accepted);
    EXPECT_EQ(value, c.output);
    // The same bytes inside a longer text, which the view must not read on.
    const std::string longer = std::string(c.text) + "7G;";
    value = kUntouched;
    // The marker is set again first, since the output still holds the result of the call before.
    EXPECT_EQ(ParseNumberView(std::string_view(longer).substr(0, longer.size() - 3), &value),
              c.accepted);
    EXPECT_EQ(value, c.output);
  }
  uint32_t value = kUntouched;
  EXPECT_EQ(ParseNumberView("1", nullptr), 0);
  EXPECT_EQ(ParseNumber(nullptr, &value), 0);
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(ParseNumber("1", nullptr), 0);
}

TEST(ParseNumber, SingleNotations) {
  struct Case {
    const char* text;
    int32_t (*parse)(const char*, uint32_t*);
    int32_t accepted;
    uint32_t output;
  };
  // Each reader insists on its own notation. "1F" lacks both prefix and suffix and "101" lacks the
  // b, so those two leave the output untouched, while "0x1b" passes for binary by its last letter,
  // stores 0 and stops at x.
  const Case cases[] = {
      {"1Fh", ParseDecimal, 0, 1},     {"", ParseDecimal, 0, kUntouched},
      {"1F", ParseHex, 0, kUntouched}, {"0x", ParseHex, 1, 0},
      {"x", ParseHex, 0, kUntouched},  {"101", ParseBinary, 0, kUntouched},
      {"101b", ParseBinary, 1, 5},     {"0x1b", ParseBinary, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t value = kUntouched;
    EXPECT_EQ(c.parse(c.text, &value), c.accepted);
    EXPECT_EQ(value, c.output);
  }
}

}  // namespace

}  // namespace malvirex
