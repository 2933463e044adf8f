/*
 * Exercises a list of strings in which each entry has an identifier and a cursor marks the current
 * place. Most tests build a list with ListOf, change it, and compare its contents with TextsOf, so
 * that one comparison covers order and count. Walking, insertion, removal, sorting, appending and
 * copying are covered, including what each does to the cursor or to the identifiers. Identifiers
 * set free by a removal are handed out again, which several expected numbers depend on.
 */
#include "common/cu_string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace malvirex {

namespace {

// Identifiers follow the order of the texts, 1 for the first and 2 for the second; the tests below
// count on that.
C_CUStringList ListOf(const std::vector<std::string>& texts) {
  C_CUStringList list;
  for (const std::string& text : texts) list.Add(text.c_str());
  return list;
}

// Reads a const list by index, so a check in the middle of a cursor walk leaves the cursor where
// it was.
std::vector<std::string> TextsOf(const C_CUStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.StringAt(i));
  return texts;
}

using Texts = std::vector<std::string>;

TEST(CUStringList, CursorWalksAndIndexAccess) {
  C_CUStringList list = ListOf({"a", "b", "c"});
  I_CUStringList* host_view = &list;
  EXPECT_EQ(host_view->GetCount(), 3);
  host_view->Reset();
  EXPECT_EQ(host_view->GetPrev(), nullptr);
  EXPECT_STREQ(host_view->GetNext(), "a");
  EXPECT_STREQ(host_view->GetNext(), "b");
  EXPECT_STREQ(host_view->GetNext(), "c");
  EXPECT_EQ(host_view->GetNext(), nullptr);
  // The failed GetNext left the cursor on "c", so one step back gives "b" and not "c".
  EXPECT_STREQ(host_view->GetPrev(), "b");
  host_view->ResetToEnd();
  EXPECT_STREQ(host_view->GetPrev(), "c");
  EXPECT_EQ(host_view->GetAt(-1), nullptr);
  EXPECT_EQ(host_view->GetAt(3), nullptr);
  EXPECT_STREQ(list.GetString(0), "a");
  EXPECT_EQ(list.GetString(3), nullptr);
  EXPECT_EQ(host_view->Add(nullptr), 1);  // a null text is kept as the empty text
  EXPECT_STREQ(list.GetAt(3), "");
}

TEST(CUStringList, EmptyList) {
  C_CUStringList list;
  list.Reset();
  EXPECT_EQ(list.GetNext(), nullptr);
  list.ResetToEnd();
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.Find("a", 1), -1);
  // Index 0 equals the count of an empty list, so there is nothing to remove and the result is 0.
  EXPECT_EQ(list.RemoveAt(0), 0);
  list.SortByText(1, 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(CUStringList, KeepsDuplicatesWithTheirOwnIds) {
  C_CUStringList list = ListOf({"x", "x"});
  EXPECT_EQ(list.IdAt(0), 1u);
  EXPECT_EQ(list.IdAt(1), 2u);
  // Among equal texts the lowest index is reported.
  EXPECT_EQ(list.Find("x", 1), 0);
}

TEST(CUStringList, RemoveAtGivesItsIdBackAndMovesTheCursor) {
  C_CUStringList list = ListOf({"a", "b", "c"});
  for (const int32_t bad : {-1, 3}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(list.RemoveAt(bad), 0);
  }
  EXPECT_EQ(list.RemoveAt(1), 1);
  EXPECT_EQ(TextsOf(list), (Texts{"a", "c"}));
  list.Add("d");
  EXPECT_EQ(list.IdAt(2), 2u);  // identifier 2 came back

  list.ResetToEnd();
  list.GetPrev();  // cursor on "d", index 2
  EXPECT_EQ(list.RemoveAt(2), 1);
  EXPECT_EQ(list.GetNext(), nullptr);  // after the last string now
  EXPECT_STREQ(list.GetPrev(), "c");
  // Removing "a" moves "c" from index 1 to 0 while the cursor keeps index 1. That is now the place
  // after the last string, which is why GetPrev gives "c" a second time.
  EXPECT_EQ(list.RemoveAt(0), 1);  // cursor index 1 is the new count: after the last
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_STREQ(list.GetPrev(), "c");
}

TEST(CUStringList, InsertAtEdges) {
  C_CUStringList empty;
  // An empty list takes an insertion at index 0 only; a refused one leaves it empty.
  EXPECT_EQ(empty.InsertAt(1, "x"), 0);
  EXPECT_EQ(empty.InsertAt(-1, "x"), 0);
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.InsertAt(0, "x"), 1);
  EXPECT_EQ(TextsOf(empty), (Texts{"x"}));

  C_CUStringList list = ListOf({"a", "b"});
  EXPECT_EQ(list.InsertAt(2, "z"), 0);  // the count of a non-empty list is no place
  EXPECT_EQ(list.GetCount(), 2);
  list.Reset();
  list.GetNext();
  list.GetNext();  // cursor on "b"
  // Inserting at the cursor's own index moves the cursor from 1 to 2, together with its string
  // "b".
  EXPECT_EQ(list.InsertAt(1, "m"), 1);
  EXPECT_EQ(TextsOf(list), (Texts{"a", "m", "b"}));
  // "a" and "b" hold 1 and 2, and the refused "z" used up no identifier, so "m" gets 3.
  EXPECT_EQ(list.IdAt(1), 3u);
  EXPECT_STREQ(list.GetPrev(), "m");    // the cursor stayed on "b"
  EXPECT_EQ(list.InsertAt(2, "n"), 1);  // after the cursor: it keeps its index
  EXPECT_STREQ(list.GetNext(), "n");
}

TEST(CUStringList, FindHonoursCase) {
  // A hexadecimal escape runs on as long as hexadecimal digits follow; the letter y ends it after
  // E4.
  C_CUStringList list = ListOf({"abc", "x\xE4y"});
  EXPECT_EQ(list.Find("ABC", 1), -1);
  EXPECT_EQ(list.Find("ABC", 0), 0);
  EXPECT_EQ(list.Find("X\xE4Y", 0), 1);
  EXPECT_EQ(list.Find("X\xC4Y", 0), -1);  // bytes above 0x7F are not letters here
  EXPECT_EQ(list.Find(nullptr, 0), -1);
}

TEST(CUStringList, SortsWithAndWithoutDuplicateRemoval) {
  // One sort call with its flags. Lambdas without captures convert to the plain function pointer,
  // so a single table can hold sorts with different keys, including those that need a separator.
  struct Case {
    const char* name;
    Texts input;
    void (*sort)(C_CUStringList&, int32_t, int32_t);
    int32_t ascending;
    int32_t remove_duplicates;
    Texts expected;
  };
  // Equal keys keep their input order in these rows: p_B and r_b tie on the suffix b, and p_B
  // stays first. In the number sort a text that is no number counts as 0, which puts x between
  // -1.5 and 9, while 2e1 counts as 20. Of texts equal without case the first in sorted order
  // stays, so A, a, b becomes A, b.
  const Case cases[] = {
      {"text asc dedupe",
       {"b", "A", "a"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByText(a, d); },
       1,
       1,
       {"A", "b"}},
      {"text desc",
       {"b", "A", "a"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByText(a, d); },
       0,
       0,
       {"b", "a", "A"}},
      {"nocase asc dedupe",
       {"b", "a", "B", "A"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByTextNoCase(a, d); },
       1,
       1,
       {"a", "b"}},
      {"nocase desc",
       {"a", "C", "b"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByTextNoCase(a, d); },
       0,
       0,
       {"C", "b", "a"}},
      {"number asc",
       {"10", "9", "x", "-1.5", "2e1"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByNumber(a, d); },
       1,
       0,
       {"-1.5", "x", "9", "10", "2e1"}},
      // Decimal notation only: hexadecimal and "inf" texts read as 0.
      {"number asc decimal only",
       {"5", "0x10", "inf", "-1"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByNumber(a, d); },
       1,
       0,
       {"-1", "0x10", "inf", "5"}},
      {"number desc dedupe",
       {"1", "3", "1", "nan"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortByNumber(a, d); },
       0,
       1,
       {"3", "1", "nan"}},
      {"suffix asc",
       {"x.c", "y.a", "z.b.a"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortBySuffix('.', a, d); },
       1,
       0,
       {"y.a", "z.b.a", "x.c"}},
      {"suffix nocase dedupe",
       {"p_B", "q_a", "r_b"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortBySuffixNoCase('_', a, d); },
       1,
       1,
       {"q_a", "p_B", "r_b"}},
      // Duplicates are whole texts equal ignoring case, whatever the sort key.
      {"suffix dedupe whole",
       {"A_1", "a_1", "b_1"},
       [](C_CUStringList& l, int32_t a, int32_t d) { l.SortBySuffix('_', a, d); },
       1,
       1,
       {"A_1", "b_1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_CUStringList list = ListOf(c.input);
    c.sort(list, c.ascending, c.remove_duplicates);
    EXPECT_EQ(TextsOf(list), c.expected);
  }
  C_CUStringList list = ListOf({"a.x"});
  // Besides sorting, the call leaves its separator stored in the list.
  list.SortBySuffix('.', 1, 0);
  EXPECT_EQ(list.GetSeparator(), '.');
}

TEST(CUStringList, DuplicateRemovalGivesIdsBack) {
  C_CUStringList list = ListOf({"b", "a", "B"});
  // Bytewise the order is B, a, b, so the two texts that are equal without case are not
  // neighbours. Comparing each string only with the one before it would miss the "b" at the end.
  list.SortByText(1, 1);
  EXPECT_EQ(TextsOf(list), (Texts{"B", "a"}));
  list.Add("c");
  EXPECT_EQ(list.IdAt(2), 1u);  // "b" had identifier 1
}

TEST(CUStringList, AppendWalksTheOtherList) {
  C_CUStringList list = ListOf({"a"});
  C_CUStringList other = ListOf({"b", "c"});
  // The other list is read through its own cursor, so appending moves that cursor although the
  // strings stay.
  list.Append(&other);
  list.Append(nullptr);
  EXPECT_EQ(TextsOf(list), (Texts{"a", "b", "c"}));
  EXPECT_EQ(other.GetNext(), nullptr);  // left on its last string
  EXPECT_STREQ(other.GetPrev(), "b");
  list.Append(&list);  // appending to itself doubles once and ends
  EXPECT_EQ(TextsOf(list), (Texts{"a", "b", "c", "a", "b", "c"}));
}

TEST(CUStringList, CopyAndAssignmentAreIndependent) {
  C_CUStringList original = ListOf({"a", "b"});
  C_CUStringList copy(original);
  C_CUStringList assigned = ListOf({"x", "y", "z"});
  assigned = original;
  // The original is changed only after both copies were made; if they shared its strings, the
  // checks below would see "q".
  original.RemoveAt(0);
  original.Add("q");
  EXPECT_EQ(TextsOf(copy), (Texts{"a", "b"}));
  EXPECT_EQ(TextsOf(assigned), (Texts{"a", "b"}));
  // The target held identifiers up to 3 before the assignment. "b" has 2 because the copied
  // strings are numbered afresh from 1.
  EXPECT_EQ(assigned.IdAt(1), 2u);  // identifiers restarted
  C_CUStringList& same = assigned;
  assigned = same;  // self-assignment keeps the strings
  EXPECT_EQ(TextsOf(assigned), (Texts{"a", "b"}));
}

TEST(CUStringList, RemoveAllRestartsIds) {
  C_CUStringList list = ListOf({"a", "b"});
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  list.Add("c");
  // Without the restart "c" would not get 1 for certain, since both 1 and 2 were in use before.
  EXPECT_EQ(list.IdAt(0), 1u);
}

}  // namespace

}  // namespace malvirex
