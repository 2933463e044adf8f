/*
 * Exercises a list of plain values, here 32-bit numbers, each stored with an identifier counted
 * from 1. Success is reported by the result, while value and identifier come back through
 * pointers, of which the identifier's may be null. The tests walk the cursor to both ends, read by
 * index and append lists.
 */
#include "common/element_list.h"

#include <gtest/gtest.h>

namespace malvirex {

namespace {

TEST(ElementList, WalksBothWaysAndStopsAtTheEnds) {
  C_CUElementList<uint32_t> list;
  uint32_t value = 99;
  uint32_t id = 99;
  list.Reset();
  EXPECT_EQ(list.GetNext(&value, &id), 0);
  // The marker 99 survives because a failed step writes nothing to its outputs.
  EXPECT_EQ(value, 99u);

  uint32_t ids[3] = {};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list.Add(100 + i, &ids[i]), 1);
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[1], 2u);
  EXPECT_EQ(ids[2], 3u);
  EXPECT_EQ(list.GetCount(), 3);

  list.Reset();
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(list.GetNext(&value, &id), 1);
    EXPECT_EQ(value, 100 + i);
    EXPECT_EQ(id, i + 1);
  }
  EXPECT_EQ(list.GetNext(&value, nullptr), 0);
  // The failed GetNext left the cursor on the last value, 102, so the step back gives 101.
  EXPECT_EQ(list.GetPrev(&value, nullptr), 1);
  EXPECT_EQ(value, 101u);

  list.ResetToEnd();
  EXPECT_EQ(list.GetPrev(&value, nullptr), 1);
  EXPECT_EQ(value, 102u);
  EXPECT_EQ(list.GetPrev(&value, nullptr), 1);
  EXPECT_EQ(list.GetPrev(&value, nullptr), 1);
  EXPECT_EQ(value, 100u);
  EXPECT_EQ(list.GetPrev(&value, nullptr), 0);
  // A value does follow here, so the 0 comes from the missing value location alone.
  EXPECT_EQ(list.GetNext(nullptr, &id), 0);  // a null value location gives 0
}

TEST(ElementList, GetAtOutsideTheListLeavesOutputsAlone) {
  C_CUElementList<uint32_t> list;
  list.Add(5, nullptr);
  // Index 1 equals the count and is the first one beyond the list.
  const int32_t bad_indexes[] = {-1, 1, INT32_MAX};
  for (const int32_t index : bad_indexes) {
    SCOPED_TRACE(index);
    uint32_t value = 77;
    uint32_t id = 88;
    EXPECT_EQ(list.GetAt(index, &value, &id), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(id, 88u);
  }
  uint32_t value = 0;
  uint32_t id = 0;
  EXPECT_EQ(list.GetAt(0, &value, &id), 1);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(list.GetAt(0, nullptr, &id), 0);
}

TEST(ElementList, AppendAddsValuesUnderNewIdentifiers) {
  C_CUElementList<uint32_t> a;
  C_CUElementList<uint32_t> b;
  a.Add(1, nullptr);
  b.Add(7, nullptr);
  b.Add(8, nullptr);
  a.Append(&b);
  a.Append(nullptr);
  a.Append(&a);  // a list appended to itself doubles once
  ASSERT_EQ(a.GetCount(), 6);
  // The values 7 and 8 had identifiers 1 and 2 in their own list and get 2 and 3 here; the
  // self-append adds 4 to 6.
  const uint32_t expected[] = {1, 7, 8, 1, 7, 8};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    uint32_t value = 0;
    uint32_t id = 0;
    ASSERT_EQ(a.GetAt(i, &value, &id), 1);
    EXPECT_EQ(value, expected[i]);
    EXPECT_EQ(id, static_cast<uint32_t>(i + 1));
  }
}

}  // namespace

}  // namespace malvirex
