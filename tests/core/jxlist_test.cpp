/*
 * Holds the vector list and the linked list to one contract. The typed JxList tests run once for
 * each kind and work mainly through TJxOrderedList<int>, filling the list with Fill and comparing
 * whole walks in both directions. Plain tests cover what differs between the kinds, namely the
 * operations at the front, and a second typed suite counts shared_ptr references to see when
 * elements are released. Refusals are checked by their false result and by the number of lines a
 * TDbgCapture collects.
 */
#include "base/jxlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/debug.h"

using CV52::TDbgCapture;

namespace {

using IntIter = TJxList<int>::iterator;

// Takes the iterator by value, so the caller's own stays where it was. Only the elements still
// ahead are collected.
std::vector<int> Walk(IntIter it) {
  std::vector<int> out;
  while (it.HasNext()) out.push_back(it.GetNext());
  return out;
}

std::vector<int> Forward(TJxOrderedList<int>& l) { return Walk(l.GetIter()); }
std::vector<int> Backward(TJxOrderedList<int>& l) { return Walk(l.GetReverseIter()); }

template <class L>
class JxList : public ::testing::Test {
 protected:
  // The list under test, seen only through the interfaces callers use.
  TJxOrderedList<int>& Fill(std::initializer_list<int> values) {
    // Emptying first lets a test call Fill again for each of its cases. The returned reference is
    // to the same member each time, so one taken earlier sees the new contents.
    mList.RemoveAll();
    for (int v : values) EXPECT_TRUE(mList.Add(v));
    return mList;
  }
  L mList;
};

using ListKinds = ::testing::Types<TJxVectorList<int>, TJxLinkList<int>>;
TYPED_TEST_SUITE(JxList, ListKinds);

}  // namespace

TYPED_TEST(JxList, WalksBothWaysAndPeeks) {
  TJxOrderedList<int>& l = this->Fill({1, 2, 3});
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Backward(l), (std::vector<int>{3, 2, 1}));

  IntIter it = l.GetIter();
  EXPECT_EQ(it.Peek(), 1);
  EXPECT_EQ(it.GetNext(), 1);
  EXPECT_EQ(it.Peek(), 2);
  EXPECT_EQ(it.Peek(), 2);  // Peek does not move

  IntIter rev = l.GetReverseIter();
  EXPECT_EQ(rev.Peek(), 3);
  EXPECT_EQ(rev.GetNext(), 3);
  EXPECT_EQ(rev.Peek(), 2);

  // GetNext hands out the stored element itself.
  IntIter w = l.GetIter();
  // Assigning through the returned reference changes the list, which GetFront then shows. A copy
  // would leave the 1 in place.
  w.GetNext() = 10;
  EXPECT_EQ(l.GetFront(), 10);

  EXPECT_FALSE(l.IsEmpty());
  EXPECT_EQ(l.Size(), 3);
  // l refers to the list being refilled here, so the checks below see it empty.
  this->Fill({});
  EXPECT_FALSE(l.GetIter().HasNext());
  EXPECT_FALSE(l.GetReverseIter().HasNext());
  EXPECT_EQ(l.Size(), 0);
  EXPECT_TRUE(l.IsEmpty());
}

TYPED_TEST(JxList, IteratorCopiesAreIndependent) {
  TJxOrderedList<int>& l = this->Fill({1, 2, 3, 4});
  IntIter a = l.GetIter();
  a.GetNext();
  // From here the two move separately: b goes on past 2 and 3 while a still has 2 ahead.
  IntIter b = a;  // clone at the same position
  EXPECT_EQ(b.GetNext(), 2);
  EXPECT_EQ(b.GetNext(), 3);
  EXPECT_EQ(a.Peek(), 2);  // a did not move
  a = b;
  EXPECT_EQ(a.Peek(), 4);
  IntIter& self = a;
  // Self-assignment must keep the position. An assignment that dropped its old state before
  // cloning the source would lose it here.
  a = self;
  EXPECT_EQ(a.Peek(), 4);
  EXPECT_EQ(b.Peek(), 4);

  IntIter r = l.GetReverseIter();
  IntIter rc(r);
  r.GetNext();
  EXPECT_EQ(rc.Peek(), 4);
  EXPECT_EQ(r.Peek(), 3);
}

// Remove takes out the element Peek shows and leaves the iterator on the next one in its own
// direction. The loop therefore either removes or steps, never both, or it would skip elements. In
// the reverse "every second" case 5, 3 and 1 go while 4, 2 and 0 are stepped over, which leaves 0,
// 2, 4.
TYPED_TEST(JxList, RemoveWhileWalking) {
  struct {
    const char* name;
    bool reverse;
    bool everySecond;  // otherwise every element
    std::vector<int> visited;
    std::vector<int> left;  // in list order
  } cases[] = {
      {"forward, all", false, false, {0, 1, 2, 3, 4, 5}, {}},
      {"reverse, all", true, false, {5, 4, 3, 2, 1, 0}, {}},
      {"forward, every second", false, true, {0, 1, 2, 3, 4, 5}, {1, 3, 5}},
      {"reverse, every second", true, true, {5, 4, 3, 2, 1, 0}, {0, 2, 4}},
  };
  for (const auto& c : cases) {
    TJxOrderedList<int>& l = this->Fill({0, 1, 2, 3, 4, 5});
    IntIter it = c.reverse ? l.GetReverseIter() : l.GetIter();
    std::vector<int> visited;
    bool drop = true;
    while (it.HasNext()) {
      // Noted before the element may be removed. Each element must turn up exactly once whatever
      // happens to its neighbours.
      visited.push_back(it.Peek());
      if (drop || !c.everySecond) {
        EXPECT_TRUE(l.Remove(it)) << c.name;
      } else {
        it.GetNext();
      }
      drop = !drop;
    }
    EXPECT_EQ(visited, c.visited) << c.name;
    EXPECT_EQ(Forward(l), c.left) << c.name;
    EXPECT_EQ(l.Size(), static_cast<int>(c.left.size())) << c.name;
    EXPECT_EQ(l.IsEmpty(), c.left.empty()) << c.name;
  }
}

// An iterator is refused when it has nothing ahead or belongs to another list. Each refusal
// returns false, logs one line and leaves both lists as they were.
TYPED_TEST(JxList, RemoveRefusesFinishedAndForeignIterators) {
  TJxOrderedList<int>& l = this->Fill({1, 2});
  TDbgCapture log;
  IntIter done = l.GetIter();
  done.GetNext();
  done.GetNext();
  EXPECT_FALSE(l.Remove(done));
  IntIter revDone = l.GetReverseIter();
  revDone.GetNext();
  revDone.GetNext();
  EXPECT_FALSE(l.Remove(revDone));

  TypeParam other;
  // Equal to the first element of l, so a check by value would not tell the lists apart.
  other.Add(1);
  IntIter foreign = other.GetIter();
  EXPECT_FALSE(l.Remove(foreign));
  EXPECT_FALSE(l.AddBefore(foreign, 7));
  // An iterator of the other list kind.
  using OtherKind = std::conditional_t<std::is_same_v<TypeParam, TJxVectorList<int>>,
                                       TJxLinkList<int>, TJxVectorList<int>>;
  OtherKind otherKind;
  otherKind.Add(1);
  // Comes from the other kind of list behind the same iterator type, so Remove has to recognise a
  // position that is not its own kind.
  IntIter alien = otherKind.GetIter();
  EXPECT_FALSE(l.Remove(alien));

  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));
  EXPECT_EQ(Forward(other), (std::vector<int>{1}));
  EXPECT_EQ(log.Lines().size(), 5u);  // one line per refusal
}

TYPED_TEST(JxList, AddList) {
  TJxOrderedList<int>& l = this->Fill({1, 2});
  TJxLinkList<int> emptyLink;
  TJxVectorList<int> emptyVec;
  // Adding nothing counts as success.
  EXPECT_TRUE(l.AddList(emptyLink));
  EXPECT_TRUE(l.AddList(emptyVec));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));

  // From either kind, in order.
  TJxLinkList<int> link;
  link.Add(3);
  link.Add(4);
  TJxVectorList<int> vec;
  vec.Add(5);
  EXPECT_TRUE(l.AddList(link));
  EXPECT_TRUE(l.AddList(vec));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Forward(link), (std::vector<int>{3, 4}));

  // Appending a list to itself copies what it held once, and ends.
  this->Fill({1, 2, 3});
  // A loop that ran until the end of its source would chase its own additions forever.
  EXPECT_TRUE(l.AddList(l));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

namespace {

// A list whose Add fails from the third element on.
class TFullAfterTwo : public TJxLinkList<int> {
 public:
  // The size is tested first, so a third element never reaches the base class. The override only
  // matters if AddList adds through the virtual Add, which the next test relies on.
  bool Add(const int& v) override { return Size() < 2 && TJxLinkList<int>::Add(v); }
};

}  // namespace

// AddList stops at the first refusal and does not undo what it added: 1 and 2 stay, 3 is refused
// and the result is false.
TEST(JxListAddList, StopsAtFirstFailedAdd) {
  TJxVectorList<int> src;
  for (int v : {1, 2, 3, 4}) src.Add(v);
  TFullAfterTwo dst;
  EXPECT_FALSE(dst.AddList(src));
  EXPECT_EQ(Forward(dst), (std::vector<int>{1, 2}));
}

TYPED_TEST(JxList, FrontBackAndPop) {
  TJxOrderedList<int>& l = this->Fill({1, 2, 3});
  EXPECT_EQ(l.GetFront(), 1);
  EXPECT_EQ(l.GetBack(), 3);
  EXPECT_TRUE(l.PushBack(4));
  EXPECT_EQ(l.GetBack(), 4);
  EXPECT_TRUE(l.PopBack());
  EXPECT_TRUE(l.PopBack());
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));
  // GetBack returns a reference to the stored element, so this writes into the list.
  l.GetBack() = 20;
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 20}));

  EXPECT_TRUE(l.RemoveAll());
  EXPECT_TRUE(l.IsEmpty());
  TDbgCapture log;
  EXPECT_FALSE(l.PopBack());  // empty: refused, not undefined
  // Both kinds refuse and log here, but for different reasons: the linked list is empty, while the
  // vector list does not offer PopFront at all.
  EXPECT_FALSE(l.PopFront());
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(JxVectorList, FrontOperationsAreRefusedWithTheirLogLines) {
  TJxVectorList<int> l;
  for (int v : {1, 2, 3}) l.Add(v);
  // Called through the common interface, where a caller cannot see which kind of list it has. The
  // list is not empty, so emptiness cannot be the cause of the refusals.
  TJxOrderedList<int>& ordered = l;
  TDbgCapture log;
  EXPECT_FALSE(ordered.PushFront(0));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"PushFront not implemented for TJxVectorList."}));
  // Cleared so that the next comparison sees only the line PopFront writes.
  log.Clear();
  EXPECT_FALSE(ordered.PopFront());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"PopFront not implemented for TJxVectorList."}));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3}));
}

TEST(JxLinkList, FrontOperations) {
  TJxLinkList<int> l;
  TDbgCapture log;
  EXPECT_EQ(l.Size(), 0);
  EXPECT_TRUE(l.PushFront(2));
  EXPECT_TRUE(l.PushFront(1));
  EXPECT_TRUE(l.PushBack(3));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(l.Size(), 3);
  EXPECT_TRUE(l.PopFront());
  EXPECT_EQ(l.GetFront(), 2);
  // The linked list really supports these operations, so nothing is logged.
  EXPECT_TRUE(log.Lines().empty());
}

// Turning a walk round is not symmetrical. A forward iterator turned back leaves out the element
// it returned last: after 0, 1, 2 it gives 1, 0. A reverse iterator turned forward begins with the
// element it would have returned next: after 4 it gives 3, 4.
TYPED_TEST(JxList, GetReversed) {
  TJxOrderedList<int>& l = this->Fill({0, 1, 2, 3, 4});
  IntIter it = l.GetIter();
  EXPECT_EQ(it.GetNext(), 0);
  EXPECT_EQ(it.GetNext(), 1);
  EXPECT_EQ(it.GetNext(), 2);
  // Walks back over what came before the element returned last.
  IntIter back(it.GetData()->GetReversed());
  EXPECT_EQ(Walk(back), (std::vector<int>{1, 0}));
  EXPECT_EQ(it.Peek(), 3);  // the original did not move

  // A reverse iterator turned forward goes on with its own next element.
  IntIter rev = l.GetReverseIter();
  EXPECT_EQ(rev.GetNext(), 4);
  IntIter fwd(rev.GetData()->GetReversed());
  EXPECT_EQ(Walk(fwd), (std::vector<int>{3, 4}));

  // At the ends: a forward iterator that returned nothing has nothing behind
  // it, and a finished reverse walk turned forward is finished too.
  IntIter fresh = l.GetIter();
  EXPECT_FALSE(IntIter(fresh.GetData()->GetReversed()).HasNext());
  IntIter revDone = l.GetReverseIter();
  while (revDone.HasNext()) revDone.GetNext();
  EXPECT_FALSE(IntIter(revDone.GetData()->GetReversed()).HasNext());
  // A finished forward walk turned round starts before the last element.
  IntIter done = l.GetIter();
  while (done.HasNext()) done.GetNext();
  EXPECT_EQ(Walk(IntIter(done.GetData()->GetReversed())), (std::vector<int>{3, 2, 1, 0}));
}

// The new element goes in front of the one Peek would show, in list order and not in walking
// order. A reverse iterator at the start has 3 ahead, so 9 lands between 2 and 3. With nothing
// ahead, 9 goes to the end where the walk was heading: the back for a forward walk, the front for
// a reverse one.
TYPED_TEST(JxList, AddBefore) {
  struct {
    const char* name;
    bool reverse;
    int steps;  // GetNext calls before the insertion
    std::vector<int> after;
  } cases[] = {
      {"forward at start", false, 0, {9, 1, 2, 3}},
      {"forward in the middle", false, 1, {1, 9, 2, 3}},
      {"forward finished appends", false, 3, {1, 2, 3, 9}},
      {"reverse at start", true, 0, {1, 2, 9, 3}},
      {"reverse in the middle", true, 1, {1, 9, 2, 3}},
      {"reverse finished inserts at the front", true, 3, {9, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    TJxOrderedList<int>& l = this->Fill({1, 2, 3});
    IntIter it = c.reverse ? l.GetReverseIter() : l.GetIter();
    for (int i = 0; i < c.steps; ++i) it.GetNext();
    EXPECT_TRUE(l.AddBefore(it, 9)) << c.name;
    EXPECT_EQ(Forward(l), c.after) << c.name;
  }
}

TYPED_TEST(JxList, RemoveLeavesTheIteratorOnTheFollowingElement) {
  // The reverse iterator's stored position lies after the removed element,
  // so a forward walk started afterwards sees the list as it is.
  TJxOrderedList<int>& l = this->Fill({1, 2, 3, 4});
  IntIter rev = l.GetReverseIter();
  rev.GetNext();  // 4
  EXPECT_TRUE(l.Remove(rev));  // removes 3
  // The walk goes on downwards: with 3 gone, the element after 4 is now 2.
  EXPECT_EQ(rev.Peek(), 2);
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 4}));
  IntIter fwd = l.GetIter();
  fwd.GetNext();
  EXPECT_TRUE(l.Remove(fwd));  // removes 2
  EXPECT_EQ(fwd.Peek(), 4);
  EXPECT_EQ(Backward(l), (std::vector<int>{4, 1}));
}

namespace {

template <class L>
class JxListHandles : public ::testing::Test {};
using HandleListKinds =
    ::testing::Types<TJxVectorList<std::shared_ptr<int>>, TJxLinkList<std::shared_ptr<int>>>;
TYPED_TEST_SUITE(JxListHandles, HandleListKinds);

}  // namespace

// Each element must hold exactly one reference and give it up as soon as it is removed, not when
// the list dies or a slot is reused. The count of a goes 1, 3 with two elements, 5 while a copy of
// the list lives, back to 3, 2 after PopBack and 1 at the end.
TYPED_TEST(JxListHandles, HoldOneReferencePerElementAndReleaseAtOnce) {
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  {
    TypeParam l;
    l.Add(a);
    l.Add(b);
    l.Add(a);
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_EQ(b.use_count(), 2);
    auto it = l.GetIter();
    EXPECT_EQ(*it.GetNext(), 1);
    EXPECT_TRUE(l.Remove(it));  // b
    // The iterator is still alive here, so this also shows that it keeps no reference to what it
    // removed.
    EXPECT_EQ(b.use_count(), 1);
    {
      TypeParam copy(l);
      EXPECT_EQ(a.use_count(), 5);
    }
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_TRUE(l.PopBack());
    EXPECT_EQ(a.use_count(), 2);
  }
  EXPECT_EQ(a.use_count(), 1);
}
