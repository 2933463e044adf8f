/*
 * Exercises the identifier generator and the list template for items that carry an identifier. A
 * list gives an item its identifier on Add or InsertAt, walks with a cursor moved by GetNext and
 * GetPrev, and destroys its items when its third template argument is 1 but not when it is 0. The
 * tests follow this through a destruction counter and through an interface type that hides the
 * item class.
 */
#include "common/cu_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/cu_item.h"

namespace malvirex {

namespace {

// Counts destructions so that tests can see which items a list destroyed.
struct Tracked : C_CUItem {
  // The counter must outlive the item. The tests declare it before the list, because the list's
  // destructor still counts at the end of the scope.
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  virtual ~Tracked() { ++*destroyed_; }
  int* destroyed_;
};

// The protected destructor keeps users of the interface from deleting an item through it;
// destruction has to go through the full item type.
class ItemFace {
 public:
  virtual int32_t Value() = 0;

 protected:
  ~ItemFace() = default;
};

// Interface and identifier base are separate parts at different addresses, so the list must
// convert the pointer properly when it hands an item out.
struct FaceItem : ItemFace, C_CUItem {
  explicit FaceItem(int32_t v) : v_(v) {}
  virtual ~FaceItem() = default;
  int32_t Value() override { return v_; }
  int32_t v_;
};

using OwningList = C_CUList<Tracked, Tracked, 1>;
using BorrowingList = C_CUList<Tracked, Tracked, 0>;

TEST(UniqueIdGenerator, HandsOutInOrderAndReusesLastFreedFirst) {
  C_UniqueIDGenerator ids;
  EXPECT_EQ(ids.Allocate(), 1u);
  EXPECT_EQ(ids.Allocate(), 2u);
  EXPECT_EQ(ids.Allocate(), 3u);
  ids.Free(1);
  ids.Free(3);
  ids.Free(3);  // already waiting: ignored
  ids.Free(7);  // never handed out: ignored
  ids.Free(0);
  // Freed identifiers come back last in, first out: after Free(1) and Free(3) the next are 3 and
  // 1, and only then the new 4.
  EXPECT_EQ(ids.Allocate(), 3u);
  EXPECT_EQ(ids.Allocate(), 1u);
  EXPECT_EQ(ids.Allocate(), 4u);
  ids.Free(2);
  // Identifier 2 is waiting here, yet 1 comes next: Reset drops the waiting identifiers along with
  // the count.
  ids.Reset();
  EXPECT_EQ(ids.Allocate(), 1u);
}

TEST(CUList, EmptyListWalksGiveNull) {
  OwningList list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetNext(), nullptr);  // a fresh list stands before the first item
  list.Reset();
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetPrev(), nullptr);
  list.ResetToEnd();
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetAt(0), nullptr);
  EXPECT_EQ(list.FindById(1), nullptr);
}

TEST(CUList, CursorStopsAtBothEnds) {
  int destroyed = 0;
  OwningList list;
  std::vector<Tracked*> items;
  for (int i = 0; i < 3; ++i) {
    items.push_back(new Tracked(&destroyed));
    list.Add(items.back());
  }
  list.Reset();
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.GetNext(), items[0]);
  EXPECT_EQ(list.GetNext(), items[1]);
  EXPECT_EQ(list.GetNext(), items[2]);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);
  // The cursor stayed on the last item, so going back gives the one before.
  EXPECT_EQ(list.GetPrev(), items[1]);
  EXPECT_EQ(list.GetPrev(), items[0]);
  EXPECT_EQ(list.GetPrev(), nullptr);
  list.ResetToEnd();
  EXPECT_EQ(list.GetPrev(), items[2]);
  EXPECT_EQ(list.GetAt(1), items[1]);
  EXPECT_EQ(list.GetPrev(), items[1]);  // GetAt does not move the cursor
}

TEST(CUList, OneItemIsReturnedOnceAfterReset) {
  int destroyed = 0;
  OwningList list;
  Tracked* item = new Tracked(&destroyed);
  list.Add(item);
  list.Reset();
  EXPECT_EQ(list.GetNext(), item);
  EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(CUList, IndexAndIdLookups) {
  int destroyed = 0;
  OwningList list;
  Tracked* a = new Tracked(&destroyed);
  Tracked* b = new Tracked(&destroyed);
  EXPECT_EQ(list.Add(a), 1u);
  EXPECT_EQ(list.Add(b), 2u);
  EXPECT_EQ(a->GetId(), 1u);
  EXPECT_EQ(b->GetId(), 2u);
  // Identifiers start at 1, which leaves 0 free to report that nothing was added.
  EXPECT_EQ(list.Add(nullptr), 0u);
  EXPECT_EQ(list.GetCount(), 2);
  const struct {
    int32_t index;
    Tracked* expected;
  } cases[] = {{-1, nullptr}, {0, a}, {1, b}, {2, nullptr}, {INT32_MIN, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(list.GetAt(c.index), c.expected);
  }
  EXPECT_EQ(list.FindById(2), b);
  EXPECT_EQ(list.FindById(3), nullptr);
  EXPECT_EQ(list.FindById(0), nullptr);
}

TEST(CUList, RemoveAllDestroysOwnedItemsAndRestartsIds) {
  int destroyed = 0;
  OwningList list;
  list.Add(new Tracked(&destroyed));
  list.Add(new Tracked(&destroyed));
  list.Reset();
  list.GetNext();
  list.RemoveAll();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(list.GetCount(), 0);
  // Index -1 is the place before the first item, so the position reached by GetNext is forgotten
  // together with the items.
  EXPECT_EQ(list.GetCursor(), -1);
  EXPECT_EQ(list.Add(new Tracked(&destroyed)), 1u);
}

TEST(CUList, BorrowingListLeavesItemsAlive) {
  int destroyed = 0;
  Tracked a(&destroyed);
  {
    // The item lives on the stack, so destroying it here would delete memory that never came from
    // new. The inner block ends the list before the check, which thus covers both RemoveAll and
    // the destructor.
    BorrowingList list;
    list.Add(&a);
    list.RemoveAll();
    list.Add(&a);
  }
  EXPECT_EQ(destroyed, 0);
}

TEST(CUList, ReleaseToZeroDestroysListAndItems) {
  int destroyed = 0;
  auto* list = new OwningList;
  list->Add(new Tracked(&destroyed));
  list->Add(new Tracked(&destroyed));
  I_CUList<Tracked>* host_view = list;
  // The creator holds the first reference. AddRef makes it 2, the first Release 1 and the last one
  // 0, at which the list deletes itself and its items; neither pointer may be used afterwards.
  host_view->AddRef();
  host_view->Release();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(list->GetRefCount(), 1);
  host_view->Release();
  EXPECT_EQ(destroyed, 2);
}

TEST(CUList, HandsItemsOutThroughTheirInterface) {
  C_CUList<FaceItem, ItemFace, 1> list;
  list.Add(new FaceItem(10));
  list.Add(new FaceItem(20));
  I_CUList<ItemFace>* host_view = &list;
  ASSERT_NE(host_view->GetAt(1), nullptr);
  EXPECT_EQ(host_view->GetAt(1)->Value(), 20);
  EXPECT_EQ(host_view->FindById(1)->Value(), 10);
  host_view->ResetToEnd();
  EXPECT_EQ(host_view->GetPrev()->Value(), 20);
}

TEST(CUList, DetachAndInsertKeepTheCursorOnItsItem) {
  int destroyed = 0;
  OwningList list;
  Tracked* items[3];
  for (auto*& item : items) {
    item = new Tracked(&destroyed);
    list.Add(item);
  }
  list.Reset();
  list.GetNext();
  list.GetNext();  // cursor on items[1]
  Tracked* extra = new Tracked(&destroyed);
  // Inserting before the cursor shifts it from index 1 to 2, so it still stands on items[1].
  EXPECT_EQ(list.InsertAt(0, extra), 1);
  EXPECT_EQ(extra->GetId(), 4u);
  EXPECT_EQ(list.GetCursor(), 2);
  EXPECT_EQ(list.GetNext(), items[2]);
  EXPECT_EQ(list.InsertAt(4, extra), 0);  // index == count of a non-empty list
  EXPECT_EQ(list.DetachAt(4), nullptr);
  // The cursor stood on index 3 of four items; with three left, the same index means the place
  // after the last.
  EXPECT_EQ(list.DetachAt(3), items[2]);
  EXPECT_EQ(list.GetCursor(), 3);  // stood beyond the new end: after the last
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetPrev(), items[1]);
  // DetachAt gave the item back undestroyed and ended the list's ownership, so the test has to
  // delete it.
  delete items[2];
}

}  // namespace

}  // namespace malvirex
