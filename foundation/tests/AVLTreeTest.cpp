#include "AVLTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <set>
#include <string>

namespace dozo {
namespace {

int gFreed = 0;
int gCopies = 0;

// A node with a key, a payload and an owned string, so that copying and freeing can be seen.
struct TestNode : TAVLNode {
  int Key = 0;
  int Payload = 0;
  std::string Text;
  void Initialize(const void* key) override {
    TAVLNode::Initialize(key);
    Key = *static_cast<const int*>(key);
    Text = "node " + std::to_string(Key);
  }
  void FreeData() override {
    ++gFreed;
    TAVLNode::FreeData();
  }
  AnsiString GetKeyText() const override { return std::to_string(Key); }
};

class TestTree : public TAVLTree {
 public:
  TestTree() {
    SetNodeClass(NodeClassOf<TestNode>());
    SetCompareHandler(&CompareKeys);
    SetCopyHandler(&CopyKeys);
  }
  TAVLNode* AddNodeKey(const TAVLNode& node) override { return Add(&static_cast<const TestNode&>(node).Key); }
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TestTree>(); }

  TestNode* Put(int key) { return static_cast<TestNode*>(Add(&key)); }
  TestNode* Get(int key) const { return static_cast<TestNode*>(Find(&key)); }
  bool Drop(int key) { return Remove(&key); }

 private:
  static int8_t CompareKeys(const TAVLTree&, const void* key, const TAVLNode& node) {
    int k = *static_cast<const int*>(key), n = static_cast<const TestNode&>(node).Key;
    return k < n ? -1 : (k == n ? 0 : 1);
  }
  static void CopyKeys(const TAVLTree&, const TAVLNode& src, TAVLNode& dst) {
    ++gCopies;
    auto& s = static_cast<const TestNode&>(src);
    auto& d = static_cast<TestNode&>(dst);
    d.Key = s.Key;
    d.Payload = s.Payload;
    d.Text = s.Text;
  }
};

std::vector<int> Keys(const TAVLTree& t, TobSortOrder order) {
  std::vector<int> out;
  t.ForEach(order, &out, [](TAVLNode* n, void* data) {
    static_cast<std::vector<int>*>(data)->push_back(static_cast<TestNode*>(n)->Key);
  });
  return out;
}

// Height of a subtree, checking balance codes against heights and the search order on the way.
int CheckSubtree(const TAVLNode* n, const int* lo, const int* hi, int& count) {
  if (!n) return 0;
  int key = static_cast<const TestNode*>(n)->Key;
  if (lo) {
    EXPECT_LT(*lo, key);
  }
  if (hi) {
    EXPECT_LT(key, *hi);
  }
  ++count;
  int hl = CheckSubtree(n->Left, lo, &key, count);
  int hr = CheckSubtree(n->Right, &key, hi, count);
  int diff = hr - hl;
  EXPECT_TRUE(diff >= -1 && diff <= 1) << "unbalanced at " << key;
  EXPECT_EQ(n->Balance, diff + 1) << "balance code at " << key;
  return 1 + std::max(hl, hr);
}

// Full check: shape, balance codes, Count, and the insertion list against the model.
void FullCheck(const TestTree& t, const std::set<int>& model, const std::list<int>& order) {
  int counted = 0;
  int height = CheckSubtree(t.Root(), nullptr, nullptr, counted);
  ASSERT_EQ(counted, t.Count());
  ASSERT_EQ(static_cast<size_t>(t.Count()), model.size());
  // An AVL tree of n nodes is at most about 1.44 log2(n + 2) high.
  EXPECT_LE(height, 1.45 * std::log2(t.Count() + 2.0) + 1);
  std::vector<int> asc = Keys(t, obsoAscending);
  ASSERT_TRUE(std::equal(asc.begin(), asc.end(), model.begin(), model.end()));
  std::vector<int> desc = Keys(t, obsoDescending);
  ASSERT_TRUE(std::equal(desc.begin(), desc.end(), model.rbegin(), model.rend()));
  // The list, both directions.
  std::vector<int> fwd;
  const TAVLNode* prev = nullptr;
  for (const TAVLNode* n = t.First(); n; n = n->Next) {
    ASSERT_EQ(n->Prev, prev);
    fwd.push_back(static_cast<const TestNode*>(n)->Key);
    prev = n;
  }
  ASSERT_EQ(prev, t.Last());
  ASSERT_TRUE(std::equal(fwd.begin(), fwd.end(), order.begin(), order.end()));
}

TEST(AVLTree, RandomOperationsAgainstStdSet) {
  for (int range : {300, 60000}) {
    SCOPED_TRACE(range);
    std::mt19937 rng(range);
    TestTree t;
    std::set<int> model;
    std::list<int> order;  // keys in insertion order, as the tree's list must show them
    const int steps = range == 300 ? 30000 : 100000;
    const int fullEvery = range == 300 ? 1 : 1000;
    for (int step = 0; step < steps; ++step) {
      int key = static_cast<int>(rng() % range);
      unsigned op = rng() % 10;
      if (op < 5) {
        bool isNew = !model.count(key);
        int before = t.Count();
        TestNode* n = t.Put(key);
        ASSERT_EQ(n->Key, key);
        ASSERT_EQ(t.Count(), before + (isNew ? 1 : 0));
        if (isNew) {
          model.insert(key);
          order.push_back(key);
          ASSERT_EQ(t.Last(), n);
        }
      } else if (op < 8) {
        TestNode* n = t.Get(key);
        bool present = model.count(key) != 0;
        if (present) {
          // Two children: the node stays and takes the predecessor's key at its own place.
          bool twoChildren = n->Left && n->Right;
          auto it = model.find(key);
          int pred = twoChildren ? *std::prev(it) : 0;
          ASSERT_TRUE(t.Drop(key));
          model.erase(it);
          auto pos = std::find(order.begin(), order.end(), key);
          if (twoChildren) {
            ASSERT_EQ(t.Get(pred), n) << "node identity kept";
            order.erase(std::find(order.begin(), order.end(), pred));
            *pos = pred;
          } else {
            order.erase(pos);
          }
        } else {
          ASSERT_FALSE(t.Drop(key));
        }
      } else {
        TestNode* n = t.Get(key);
        ASSERT_EQ(n != nullptr, model.count(key) != 0);
        if (n) {
          ASSERT_EQ(n->Key, key);
        }
      }
      ASSERT_EQ(static_cast<size_t>(t.Count()), model.size());
      ASSERT_EQ(t.IsEmpty(), model.empty());
      if (step % fullEvery == 0) {
        ASSERT_NO_FATAL_FAILURE(FullCheck(t, model, order));
      }
    }
    ASSERT_NO_FATAL_FAILURE(FullCheck(t, model, order));
  }
}

TEST(AVLTree, SequentialInsertAndRemoveStayBalanced) {
  TestTree t;
  std::set<int> model;
  std::list<int> order;
  for (int i = 0; i < 2000; ++i) {
    t.Put(i);
    model.insert(i);
    order.push_back(i);
  }
  FullCheck(t, model, order);
  for (int i = 3999; i >= 2000; --i) {
    t.Put(i);
    model.insert(i);
    order.push_back(i);
  }
  FullCheck(t, model, order);
  // Removing in key order, from the bottom and from the top, keeps the tree balanced too.
  auto drop = [&](int key) {
    TestNode* n = t.Get(key);
    ASSERT_NE(n, nullptr) << key;
    const bool twoChildren = n->Left && n->Right;  // the node then takes its predecessor's key
    auto it = model.find(key);
    const int pred = twoChildren ? *std::prev(it) : 0;
    ASSERT_TRUE(t.Drop(key));
    model.erase(it);
    auto pos = std::find(order.begin(), order.end(), key);
    if (twoChildren) {
      order.erase(std::find(order.begin(), order.end(), pred));
      *pos = pred;
    } else {
      order.erase(pos);
    }
  };
  for (int i = 0; i < 1500; ++i) ASSERT_NO_FATAL_FAILURE(drop(i));
  ASSERT_NO_FATAL_FAILURE(FullCheck(t, model, order));
  for (int i = 3999; i >= 2500; --i) ASSERT_NO_FATAL_FAILURE(drop(i));
  ASSERT_NO_FATAL_FAILURE(FullCheck(t, model, order));
  EXPECT_EQ(t.Count(), 1000);
  for (int i = 1500; i < 2500; ++i) ASSERT_NO_FATAL_FAILURE(drop(i));
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.First(), nullptr);
}

TEST(AVLTree, AddingPresentKeyChangesNothing) {
  TestTree t;
  TestNode* a = t.Put(5);
  t.Put(3);
  a->Payload = 42;
  gCopies = 0;
  int five = 5;
  EXPECT_EQ(t.Put(5), a);
  EXPECT_FALSE(t.TryAdd(&five));
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(a->Payload, 42);
  EXPECT_EQ(gCopies, 0);
  EXPECT_EQ(Keys(t, obsoNone), (std::vector<int>{5, 3}));
  int seven = 7;
  EXPECT_TRUE(t.TryAdd(&seven));
}

TEST(AVLTree, RemovingAbsentKeyReturnsFalse) {
  TestTree t;
  EXPECT_FALSE(t.Drop(1));
  t.Put(1);
  t.Put(2);
  EXPECT_FALSE(t.Drop(3));
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(Keys(t, obsoNone), (std::vector<int>{1, 2}));
}

TEST(AVLTree, TwoChildRemovalKeepsNodeAndMovesPayload) {
  TestTree t;
  for (int k : {20, 10, 30, 5, 15}) t.Put(k)->Payload = k * 100;
  TestNode* ten = t.Get(10);
  ASSERT_TRUE(ten->Left && ten->Right);
  gFreed = 0;
  ASSERT_TRUE(t.Drop(10));
  EXPECT_EQ(gFreed, 1);  // the predecessor's node object
  EXPECT_EQ(t.Get(5), ten);
  EXPECT_EQ(ten->Payload, 500);
  EXPECT_EQ(ten->Text, "node 5");
  EXPECT_EQ(Keys(t, obsoNone), (std::vector<int>{20, 5, 30, 15}));
  EXPECT_EQ(Keys(t, obsoAscending), (std::vector<int>{5, 15, 20, 30}));
}

TEST(AVLTree, WalksInTheThreeOrders) {
  TestTree t;
  for (int k : {4, 9, 1, 7, 3}) t.Put(k);
  EXPECT_EQ(Keys(t, obsoNone), (std::vector<int>{4, 9, 1, 7, 3}));
  EXPECT_EQ(Keys(t, obsoAscending), (std::vector<int>{1, 3, 4, 7, 9}));
  EXPECT_EQ(Keys(t, obsoDescending), (std::vector<int>{9, 7, 4, 3, 1}));
  EXPECT_TRUE(Keys(t, static_cast<TobSortOrder>(3)).empty());
  std::vector<int> seen;
  t.ForEachProc([](TAVLNode* n, void* d) { static_cast<std::vector<int>*>(d)->push_back(static_cast<TestNode*>(n)->Key); },
                obsoAscending, &seen);
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 7, 9}));
  TestTree empty;
  EXPECT_TRUE(Keys(empty, obsoNone).empty());
  EXPECT_TRUE(Keys(empty, obsoAscending).empty());
}

TEST(AVLTree, ClearFreesEveryNodeAndTreeIsReusable) {
  TestTree t;
  for (int i = 0; i < 100; ++i) t.Put(i);
  gFreed = 0;
  t.Clear();
  EXPECT_EQ(gFreed, 100);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.First(), nullptr);
  EXPECT_EQ(t.Last(), nullptr);
  t.Put(1);
  EXPECT_EQ(t.Count(), 1);
}

TEST(AVLTree, CloneKeepsInsertionOrderAndPayload) {
  TestTree t;
  for (int k : {8, 2, 6, 4, 9, 1}) t.Put(k)->Payload = -k;
  t.Drop(6);
  auto c = t.CloneAs<TestTree>();
  EXPECT_EQ(Keys(*c, obsoNone), Keys(t, obsoNone));
  EXPECT_EQ(Keys(*c, obsoAscending), Keys(t, obsoAscending));
  EXPECT_EQ(c->Get(4)->Payload, -4);
  EXPECT_NE(c->Get(4), t.Get(4));
  // CopyTo clears the destination first.
  TestTree d;
  d.Put(100);
  t.CopyTo(d);
  EXPECT_EQ(Keys(d, obsoNone), Keys(t, obsoNone));
  t.CopyTo(t);  // copying onto itself keeps everything
  EXPECT_EQ(t.Count(), 5);
}

TEST(AVLTree, PoolCapacityRules) {
  TestTree t;
  t.SetCapacity(3);
  EXPECT_TRUE(t.HasPool());
  EXPECT_EQ(t.Capacity(), 3);
  EXPECT_EQ(t.NodeSize(), sizeof(TestNode));
  EXPECT_FALSE(t.Drop(1)) << "an empty pool tree answers false";
  TestNode* a = t.Put(1);
  TestNode* b = t.Put(2);
  TestNode* c = t.Put(3);
  // Nodes occupy consecutive slots in insertion order.
  EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), static_cast<ptrdiff_t>(sizeof(TestNode)));
  EXPECT_EQ(reinterpret_cast<char*>(c) - reinterpret_cast<char*>(b), static_cast<ptrdiff_t>(sizeof(TestNode)));
  try {
    t.Put(4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Tree count has exceeded the tree capacity");
  }
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(t.Put(2), b) << "re-adding a present key still works";
  try {
    t.Drop(2);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "TAVLTree.Remove is not supported when Tree.Capacity > 0");
  }
  EXPECT_EQ(t.Count(), 3);
  gFreed = 0;
  t.Clear();
  EXPECT_EQ(gFreed, 3);
  for (int k : {7, 8, 9}) t.Put(k);
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(Keys(t, obsoAscending), (std::vector<int>{7, 8, 9}));
  EXPECT_THROW(t.Put(10), Exception);
}

TEST(AVLTree, SetCapacityToCurrentValueKeepsRemoval) {
  TestTree t;
  t.SetCapacity(0);
  t.Put(1);
  EXPECT_TRUE(t.Drop(1));
  EXPECT_FALSE(t.HasPool());
}

TEST(AVLTree, SetCapacityOnFilledFreeTreeRaisesAndRefusesRemoval) {
  TestTree t;
  t.Put(1);
  t.Put(2);
  try {
    t.SetCapacity(10);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Could not set TAVLTree.Capacity becasue the tree already contains nodes");
  }
  EXPECT_FALSE(t.HasPool());
  EXPECT_THROW(t.Drop(1), Exception);
  EXPECT_EQ(t.Count(), 2);
}

TEST(AVLTree, PoolTreeRefusesResizeWhileFilled) {
  TestTree t;
  t.SetCapacity(4);
  t.Put(1);
  EXPECT_THROW(t.SetCapacity(8), Exception);
  EXPECT_EQ(t.Capacity(), 4);
  EXPECT_EQ(t.Get(1)->Key, 1);
  t.Clear();
  t.SetCapacity(8);
  EXPECT_EQ(t.Capacity(), 8);
}

TEST(AVLTree, LargePoolMatchesFreeMode) {
  TestTree pooled, free;
  pooled.SetCapacity(5000);
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    int k = static_cast<int>(rng() % 5000);
    pooled.Put(k);
    free.Put(k);
  }
  EXPECT_EQ(Keys(pooled, obsoNone), Keys(free, obsoNone));
  EXPECT_EQ(Keys(pooled, obsoAscending), Keys(free, obsoAscending));
}

TEST(AVLTree, BaseTreeHoldsAtMostOneNode) {
  TAVLTree t;
  int k = 1;
  EXPECT_EQ(t.Find(&k), nullptr);
  TAVLNode* n = t.Add(&k);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_THROW(t.Add(&k), Exception);
  EXPECT_THROW(n->GetKeyText(), EAbstractError);
  EXPECT_EQ(t.AddNodeKey(*n), nullptr);
}

// A failing key copy leaves the tree as it was, in both modes.
struct ThrowingNode : TestNode {
  void Initialize(const void* key) override {
    if (*static_cast<const int*>(key) < 0) throw EConvertError("bad key");
    TestNode::Initialize(key);
  }
};
class ThrowingTree : public TestTree {
 public:
  ThrowingTree() { SetNodeClass(NodeClassOf<ThrowingNode>()); }
};

TEST(AVLTree, InitializeFailureLeavesTreeUnchanged) {
  for (bool pool : {false, true}) {
    ThrowingTree t;
    if (pool) t.SetCapacity(4);
    t.Put(1);
    EXPECT_THROW(t.Put(-1), EConvertError);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(Keys(t, obsoNone), std::vector<int>{1});
    t.Put(2);
    EXPECT_EQ(Keys(t, obsoNone), (std::vector<int>{1, 2}));
  }
}

TEST(AVLTree, FreeStandingNodeDestroysItsSubtrees) {
  gFreed = 0;
  {
    int k = 1;
    TAVLNodePtr<TestNode> root = NewNode<TestNode>(&k);
    root->Left = NewNode<TestNode>(&k).release();
    root->Right = NewNode<TestNode>(&k).release();
  }
  EXPECT_EQ(gFreed, 3);
}

}  // namespace
}  // namespace dozo
