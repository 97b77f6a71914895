#include "OB_GridCellTrees.h"

#include <gtest/gtest.h>

#include "GroupTestSupport.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct TreesFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(8);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
  TobgRow* R(int i) const { return grid->Row(i); }
  TobgCol* C(int i) const { return grid->Column(i); }
};

TEST_F(TreesFixture, CellTreeCursorWalksInInsertionOrder) {
  TobCellTree tree;
  EXPECT_EQ(tree.Cursor, nullptr);
  EXPECT_EQ(tree.First(), nullptr);
  const std::vector<std::pair<int, int>> cells = {{5, 1}, {0, 2}, {7, 0}, {0, 0}, {3, 2}};
  for (auto [r, c] : cells) tree.Add(R(r), C(c));
  EXPECT_EQ(tree.Add(R(0), C(2)), tree.Find(R(0), C(2)));  // no second node
  EXPECT_EQ(tree.Count(), 5);
  std::vector<std::pair<TobgRow*, TobgCol*>> seen;
  for (TobCellNode* n = tree.First(); n; n = tree.Next()) seen.emplace_back(n->GetRow(), n->GetCol());
  ASSERT_EQ(seen.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(seen[i].first, R(cells[i].first)) << i;
    EXPECT_EQ(seen[i].second, C(cells[i].second)) << i;
  }
  EXPECT_EQ(tree.Cursor, nullptr);
  EXPECT_EQ(tree.Next(), nullptr);  // no cursor: nothing

  // Some node of the row, whichever column.
  TobCellNode* any = tree.FindAnyInRow(R(0));
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->GetRow(), R(0));
  EXPECT_EQ(tree.FindAnyInRow(R(1)), nullptr);

  // Removing the node under the cursor leaves no dangling cursor; removing others keeps the walk.
  tree.First();
  tree.Next();  // (0, 2)
  EXPECT_TRUE(tree.Remove(R(7), C(0)));
  EXPECT_EQ(tree.Next()->GetRow(), R(0));  // (0, 0), the walk goes on
  EXPECT_TRUE(tree.Remove(R(0), C(0)));
  EXPECT_EQ(tree.Cursor, nullptr);
  EXPECT_FALSE(tree.Remove(R(0), C(0)));
  tree.First();
  tree.Clear();
  EXPECT_EQ(tree.Cursor, nullptr);
  EXPECT_TRUE(tree.Empty());
}

TEST_F(TreesFixture, RowTreeKeepsTheOrderRowsWereAdded) {
  TobRowTree tree;
  EXPECT_EQ(tree.AddRow(nullptr), nullptr);
  EXPECT_TRUE(tree.Empty());
  for (int i : {6, 2, 4, 0}) tree.AddRow(R(i));
  EXPECT_EQ(tree.AddRow(R(2)), tree.Find(R(2)));
  EXPECT_EQ(tree.Rows(), (std::vector<TobgRow*>{R(6), R(2), R(4), R(0)}));
  EXPECT_TRUE(tree.Remove(R(2)));
  EXPECT_FALSE(tree.Remove(R(2)));
  EXPECT_EQ(tree.Find(R(2)), nullptr);
  std::vector<TobgRow*> walked;
  for (TobRowNode* n = tree.GetFirst(); n; n = n->GetNext()) walked.push_back(n->GetRow());
  EXPECT_EQ(walked, (std::vector<TobgRow*>{R(6), R(4), R(0)}));
  // First and last can go too.
  tree.Remove(R(6));
  tree.Remove(R(0));
  tree.AddRow(R(1));
  EXPECT_EQ(tree.Rows(), (std::vector<TobgRow*>{R(4), R(1)}));
  tree.Clear();
  EXPECT_EQ(tree.GetFirst(), nullptr);
}

struct TMarkedNode : TobRowNode {
  using TobRowNode::TobRowNode;
  int Mark = 7;
};

TEST_F(TreesFixture, RowTreeMakesNodesOfTheGivenClass) {
  TobRowTree tree([](TobgRow* row) { return std::make_unique<TMarkedNode>(row); });
  auto* node = dynamic_cast<TMarkedNode*>(tree.AddRow(R(3)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Mark, 7);
  EXPECT_EQ(node->GetRow(), R(3));
}

TEST(MvTree, SetValueFindsOrAddsAndCopiesCarryTheValue) {
  TobMvTree tree;
  EXPECT_EQ(tree.Find(4), nullptr);
  tree.SetValue(4, 10);
  TobMvNode* n = tree.SetValue(4, 11);
  EXPECT_EQ(tree.Count(), 1);
  EXPECT_EQ(n->Value, 11);
  tree.SetValue(-2, 3);
  TobMvTree copy = tree;
  tree.SetValue(4, 99);
  ASSERT_NE(copy.Find(4), nullptr);
  EXPECT_EQ(copy.Find(4)->Value, 11);
  EXPECT_EQ(copy.Find(-2)->Value, 3);
}

}  // namespace
}  // namespace dozo
