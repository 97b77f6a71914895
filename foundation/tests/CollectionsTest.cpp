#include "Collections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace dozo {
namespace {

struct Item : TObject {
  explicit Item(int v, int* destroyed = nullptr) : value(v), destroyed(destroyed) {}
  ~Item() override {
    if (destroyed) ++*destroyed;
  }
  int value;
  int* destroyed;
};

class RecordingCollection : public TSafeCollection {
 public:
  using TSafeCollection::TSafeCollection;
  ~RecordingCollection() override { FreeAll(); }
  void Notify(TObject* item, TSafeNotifyAction action) override {
    log.push_back(std::to_string(static_cast<Item*>(item)->value) + ":" + std::to_string(action));
  }
  std::vector<std::string> log;
};

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + "::" + WideToUtf8(e.Message());
  }
  return "no error";
}

std::vector<int> Values(const TSafeCollection& c) {
  std::vector<int> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(c.GetItem(i) ? static_cast<Item*>(c.GetItem(i))->value : -1);
  return out;
}

TEST(TSafeCollection, DefaultsAndGrowth) {
  TSafeCollection c;
  EXPECT_TRUE(c.HasLock());
  EXPECT_EQ(c.Capacity(), 10);
  EXPECT_EQ(c.Delta(), 5);
  EXPECT_EQ(c.Limit(), 0);
  EXPECT_EQ(c.CurrentIndex(), -1);
  EXPECT_TRUE(c.FreeOnFailedInsert());
  EXPECT_FALSE(c.StopOnReset());
  for (int i = 0; i < 10; ++i) c.Add(new Item(i));
  EXPECT_EQ(c.Capacity(), 10);
  EXPECT_EQ(c.Add(new Item(10)), 10);
  EXPECT_EQ(c.Capacity(), 15);
  EXPECT_FALSE(TSafeCollection(false).HasLock());
}

TEST(TSafeCollection, FixedSizeFreesTheItemAndRaises) {
  int destroyed = 0;
  TSafeCollection c(false, 2, 0, 0);
  c.Add(new Item(1, &destroyed));
  c.Add(new Item(2, &destroyed));
  EXPECT_EQ(MessageOf([&] { c.Add(new Item(3, &destroyed)); }), "Exception::Cannot grow collection past current size.");
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2}));
  // Without FreeOnFailedInsert the caller keeps the item.
  c.SetFreeOnFailedInsert(false);
  Item keep(4, &destroyed);
  EXPECT_THROW(c.Add(&keep), Exception);
  EXPECT_EQ(destroyed, 1);
}

TEST(TSafeCollection, LimitStopsGrowth) {
  int destroyed = 0;
  TSafeCollection c(false, 10, 5, 12);
  for (int i = 0; i < 11; ++i) c.Add(new Item(i, &destroyed));
  EXPECT_EQ(c.Capacity(), 12);
  c.Add(new Item(11, &destroyed));
  Item* thirteenth = new Item(12, &destroyed);
  EXPECT_EQ(MessageOf([&] { c.Add(thirteenth); }), "Exception::Cannot grow collection past current size.");
  // A failure of the growth itself leaves the item to the caller.
  EXPECT_EQ(destroyed, 0);
  delete thirteenth;
  EXPECT_EQ(c.Count(), 12);
}

TEST(TSafeCollection, CapacityBounds) {
  TSafeCollection c(false);
  c.Add(new Item(1));
  c.Add(new Item(2));
  EXPECT_EQ(MessageOf([&] { c.SetCapacity(1); }), "EListError::List capacity out of bounds (1)");
  EXPECT_EQ(MessageOf([&] { c.SetCapacity(TSafeCollection::MaxCapacity + 1); }),
            "EListError::List capacity out of bounds (134217728)");
  c.SetCapacity(2);
  EXPECT_EQ(c.Capacity(), 2);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2}));
}

TEST(TSafeCollection, InsertAtBounds) {
  int destroyed = 0;
  RecordingCollection c(false);
  c.Add(new Item(1));
  c.InsertAt(0, new Item(0));
  EXPECT_EQ(c.InsertAt(c.Count(), new Item(2)), 2);
  EXPECT_EQ(Values(c), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(MessageOf([&] { c.InsertAt(c.Count() + 1, new Item(9, &destroyed)); }),
            "EListError::List index out of bounds (4)");
  EXPECT_EQ(MessageOf([&] { c.InsertAt(-1, new Item(9, &destroyed)); }), "EListError::List index out of bounds (-1)");
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.log, (std::vector<std::string>{"1:0", "0:0", "2:0"}));
}

TEST(TSafeCollection, RemoveFreeAndNotifications) {
  int destroyed = 0;
  RecordingCollection c(false);
  for (int i = 0; i < 4; ++i) c.Add(new Item(i, &destroyed));
  c.log.clear();
  Item* one = static_cast<Item*>(c.GetItem(1));
  c.RemoveAt(1);
  EXPECT_EQ(destroyed, 0);
  delete one;
  c.FreeAt(0);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(c.log, (std::vector<std::string>{"1:2", "0:3"}));
  EXPECT_EQ(Values(c), (std::vector<int>{2, 3}));
  EXPECT_THROW(c.FreeAt(2), EListError);
  EXPECT_THROW(c.RemoveAt(-1), EListError);
  EXPECT_THROW(c.GetItem(5), EListError);
  c.log.clear();
  c.FreeAll();
  EXPECT_EQ(c.log, (std::vector<std::string>{"2:3", "3:3"}));
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.Capacity(), 0);
  // An empty collection with capacity 0 grows again by Delta.
  c.Add(new Item(5, &destroyed));
  EXPECT_EQ(c.Capacity(), 5);
}

TEST(TSafeCollection, RemoveAllKeepsItems) {
  RecordingCollection c(false);
  Item a(1), b(2);
  c.Add(&a);
  c.Add(nullptr);
  c.Add(&b);
  c.log.clear();
  c.RemoveAll();
  EXPECT_EQ(c.log, (std::vector<std::string>{"1:2", "2:2"}));
  EXPECT_EQ(c.Count(), 0);
}

TEST(TSafeCollection, IndexOfNilAndPack) {
  int destroyed = 0;
  TSafeCollection c(false);
  Item* a = new Item(1, &destroyed);
  c.Add(nullptr);
  c.Add(a);
  c.Add(nullptr);
  EXPECT_EQ(c.IndexOf(nullptr), -1);
  EXPECT_EQ(c.IndexOf(a), 1);
  c.Pack(false);
  EXPECT_EQ(c.Count(), 3);
  c.Pack(true);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.GetItem(0), a);
  c.FreeItemOf(nullptr);
  Item stranger(9);
  c.FreeItemOf(&stranger);
  EXPECT_EQ(c.Count(), 1);
  c.FreeItemOf(a);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(TSafeCollection, ExchangeMoveShift) {
  TSafeCollection c(false);
  for (int i = 0; i < 5; ++i) c.Add(new Item(i));
  c.Exchange(0, 4);
  EXPECT_EQ(Values(c), (std::vector<int>{4, 1, 2, 3, 0}));
  c.Exchange(2, 2);
  EXPECT_THROW(c.Exchange(0, 5), EListError);
  c.MoveItem(0, 3);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2, 3, 4, 0}));
  c.ShiftItem(4, 1);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 0, 2, 3, 4}));
  c.ShiftItem(0, 2);
  EXPECT_EQ(Values(c), (std::vector<int>{0, 2, 1, 3, 4}));
  // A bad target loses nothing.
  EXPECT_THROW(c.MoveItem(0, 5), EListError);
  EXPECT_EQ(Values(c), (std::vector<int>{0, 2, 1, 3, 4}));
}

TEST(TSafeCollection, FirstThatAndForEach) {
  TSafeCollection c;
  EXPECT_EQ(c.FirstThat([](TObject*) { return true; }), nullptr);
  for (int i = 0; i < 5; ++i) c.Add(new Item(i * 10));
  TObject* found = c.FirstThat([](TObject* o) { return static_cast<Item*>(o)->value == 30; });
  EXPECT_EQ(found, c.GetItem(3));
  EXPECT_EQ(c.CurrentIndex(), 3);
  EXPECT_EQ(c.FirstThat([](TObject*) { return false; }), nullptr);
  EXPECT_EQ(c.CurrentIndex(), -1);

  std::vector<int> seen;
  c.ForEach([&](TObject* o) {
    seen.push_back(c.CurrentIndex());
    if (static_cast<Item*>(o)->value == 20) c.SetCurrentIndex(-1);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4})) << "without StopOnReset the walk goes on";
  seen.clear();
  c.SetStopOnReset(true);
  c.ForEach([&](TObject* o) {
    seen.push_back(static_cast<Item*>(o)->value);
    if (static_cast<Item*>(o)->value == 20) c.SetCurrentIndex(-1);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 20}));
  // The lock is re-entrant: an action may call locked operations, even remove items.
  c.SetStopOnReset(false);
  c.ForEach([&](TObject*) { c.FreeAt(c.CurrentIndex()); });
  EXPECT_EQ(c.Count(), 2);
}

TEST(TSafeCollection, AddFromMovesOrCopies) {
  int destroyed = 0;
  TSafeCollection a(true, 2, 0, 0), b;
  a.Add(new Item(1, &destroyed));
  b.Add(new Item(2, &destroyed));
  b.Add(new Item(3, &destroyed));
  a.AddFrom(b, false);  // the base copies nothing
  EXPECT_EQ(Values(a), std::vector<int>{1});
  EXPECT_EQ(b.Count(), 2);
  a.AddFrom(b, true);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.Capacity(), 3);
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(destroyed, 0);
  // A limit that cannot hold both moves nothing.
  TSafeCollection small(false, 1, 1, 2), other(false);
  small.Add(new Item(7, &destroyed));
  other.Add(new Item(8, &destroyed));
  other.Add(new Item(9, &destroyed));
  EXPECT_THROW(small.AddFrom(other, true), Exception);
  EXPECT_EQ(Values(small), std::vector<int>{7});
  EXPECT_EQ(Values(other), (std::vector<int>{8, 9}));
}

TEST(TSafeCollection, DestructionFreesItems) {
  int destroyed = 0;
  {
    TSafeCollection c;
    c.Add(new Item(1, &destroyed));
    c.Add(nullptr);
    c.Add(new Item(2, &destroyed));
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(TobObjectList, SearchAndWalks) {
  int destroyed = 0;
  {
    TobObjectList<Item> l;
    EXPECT_EQ(l.FirstThatFrom([](Item*) { return true; }, 99), nullptr);
    for (int i = 0; i < 5; ++i) l.Add(new Item(i, &destroyed));
    EXPECT_EQ(l.FirstThat([](Item* it) { return it->value > 2; })->value, 3);
    EXPECT_EQ(l.FirstThat([](Item* it) { return it->value > 9; }), nullptr);
    int threshold = 1;  // the test sees the caller's locals
    EXPECT_EQ(l.FirstThatFrom([&](Item* it) { return it->value >= threshold; }, 3)->value, 3);
    EXPECT_EQ(MessageOf([&] { l.FirstThatFrom([](Item*) { return true; }, 5); }),
              "EListError::List index out of bounds (5)");
    EXPECT_EQ(MessageOf([&] { l.CheckIndex(-1); }), "EListError::List index out of bounds (-1)");
    int sum = 0;
    l.ForEach([&](Item* it) { sum += it->value; });
    EXPECT_EQ(sum, 10);
    std::vector<int> odd;
    l.ForEachThat([](Item* it) { return it->value % 2 == 1; }, [&](Item* it) { odd.push_back(it->value); });
    EXPECT_EQ(odd, (std::vector<int>{1, 3}));
  }
  EXPECT_EQ(destroyed, 5);
}

// Counts the calls that reach the two virtual primitives.
class TCountingSection : public TCriticalSection {
 public:
  void Acquire() override {
    ++acquired;
    TCriticalSection::Acquire();
  }
  void Release() override {
    ++released;
    TCriticalSection::Release();
  }
  std::atomic<int> acquired{0}, released{0};
};

TEST(TCriticalSection, ReentrantAndVirtualForms) {
  auto cs = std::make_shared<TCountingSection>();
  std::promise<void> nested, leftOnce, release1, release2;
  auto nestedDone = nested.get_future(), leftOnceDone = leftOnce.get_future();
  auto go1 = release1.get_future(), go2 = release2.get_future();
  // The owner takes the section three times over; a lost re-entrancy would hang it, which the
  // wait below reports instead of hanging the test.
  std::thread owner([&, cs] {
    cs->Enter();
    cs->Acquire();
    { std::lock_guard<TCriticalSection> g(*cs); }
    nested.set_value();
    go1.wait();
    cs->Leave();
    leftOnce.set_value();
    go2.wait();
    cs->Unlock();
  });
  if (nestedDone.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    owner.detach();
    FAIL() << "the section is not re-entrant";
  }
  std::atomic<bool> entered{false};
  std::thread contender([&, cs] {
    std::lock_guard<TCriticalSection> g(*cs);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);  // held twice by the owner
  release1.set_value();
  leftOnceDone.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);  // still held once
  release2.set_value();
  owner.join();
  contender.join();
  EXPECT_TRUE(entered);
  // Enter, Acquire, the guard and the contender's guard; Leave, Unlock and both guards' releases.
  EXPECT_EQ(cs->acquired, 4);
  EXPECT_EQ(cs->released, 4);
  TSynchroObject base;
  base.Acquire();
  base.Release();
}

}  // namespace
}  // namespace dozo
