#include <gtest/gtest.h>

#include <QTreeWidget>
#include <string>
#include <vector>

#include "UiApplication.h"
#include "UiTreeView.h"

using namespace dozo;

namespace {

class TreeView : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

std::vector<std::string> Texts(const std::vector<TTreeNode*>& nodes) {
  std::vector<std::string> out;
  for (const TTreeNode* n : nodes) out.push_back(WideToUtf8(n->Text()));
  return out;
}

QTreeWidget* Widget(TTreeView& t) { return static_cast<QTreeWidget*>(t.Widget()); }

}  // namespace

TEST_F(TreeView, NodesKeepTheirOrderAndParents) {
  TTreeView tree;
  TTreeNode* root = tree.AddChild(nullptr, u"root");
  TTreeNode* b = tree.AddChild(root, u"b");
  TTreeNode* a = tree.AddChildFirst(root, u"a");
  tree.AddChild(b, u"b1");
  tree.InsertChild(root, 1, u"between");
  tree.AddChild(nullptr, u"second root");
  EXPECT_EQ(Texts(tree.AllNodes()), (std::vector<std::string>{"root", "a", "between", "b", "b1", "second root"}));
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 2);
  EXPECT_EQ(tree.TopCount(), 2);
  // Qt's tree holds the same.
  ASSERT_EQ(Widget(tree)->topLevelItemCount(), 2);
  EXPECT_EQ(Widget(tree)->topLevelItem(0)->childCount(), 3);
  EXPECT_EQ(Widget(tree)->topLevelItem(0)->child(1)->text(0), QString("between"));
  b->SetText(u"B!");
  EXPECT_EQ(Widget(tree)->topLevelItem(0)->child(2)->text(0), QString("B!"));
}

TEST_F(TreeView, DeletingANodeTakesItsChildren) {
  TTreeView tree;
  TTreeNode* root = tree.AddChild(nullptr, u"root");
  TTreeNode* branch = tree.AddChild(root, u"branch");
  for (int i = 0; i < 3; ++i) tree.AddChild(branch, u"leaf");
  tree.AddChild(root, u"other");
  tree.SetSelected(branch->Item(1));
  tree.Delete(branch);
  EXPECT_EQ(Texts(tree.AllNodes()), (std::vector<std::string>{"root", "other"}));
  EXPECT_EQ(Widget(tree)->topLevelItem(0)->childCount(), 1);
  tree.Clear();
  EXPECT_EQ(tree.TopCount(), 0);
  EXPECT_EQ(Widget(tree)->topLevelItemCount(), 0);
  EXPECT_EQ(tree.Selected(), nullptr);
}

TEST_F(TreeView, SelectionExpansionAndDoubleClick) {
  TTreeView tree;
  TTreeNode* root = tree.AddChild(nullptr, u"root");
  TTreeNode* leaf = tree.AddChild(tree.AddChild(root, u"branch"), u"leaf");
  int changes = 0, doubles = 0;
  tree.OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  tree.OnDblClick = [&](TObject*) { ++doubles; };
  EXPECT_FALSE(root->Expanded());
  tree.FullExpand();
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(leaf->Parent()->Expanded());
  tree.SetSelected(leaf);
  EXPECT_EQ(tree.Selected(), leaf);
  EXPECT_GE(changes, 1);
  // A double click on an item (Qt's signal) selects it and reaches OnDblClick.
  emit Widget(tree)->itemDoubleClicked(Widget(tree)->topLevelItem(0), 0);
  EXPECT_EQ(tree.Selected(), root);
  EXPECT_EQ(doubles, 1);
  leaf->Data = &doubles;
  EXPECT_EQ(leaf->Data, &doubles);
}

TEST_F(TreeView, ImagesComeFromTheImageListAndFollowItsChanges) {
  TCustomImageList images(nullptr, 16, 16);
  TBitmap red(16, 16);
  red.Canvas().FillRectWith(Rect(0, 0, 16, 16), clRed);
  images.Add(red);
  TTreeView tree;
  tree.SetImages(&images);
  TTreeNode* n = tree.AddChild(nullptr, u"n");
  TTreeNode* none = tree.AddChild(nullptr, u"none");
  n->SetImageIndex(0);
  none->SetImageIndex(5);  // no such image
  EXPECT_FALSE(Widget(tree)->topLevelItem(0)->icon(0).isNull());
  EXPECT_TRUE(Widget(tree)->topLevelItem(1)->icon(0).isNull());
  images.Add(red);
  images.Add(red);
  images.Add(red);
  images.Add(red);
  images.Add(red);
  EXPECT_FALSE(Widget(tree)->topLevelItem(1)->icon(0).isNull());
  tree.SetImages(nullptr);
  EXPECT_TRUE(Widget(tree)->topLevelItem(0)->icon(0).isNull());
}

TEST_F(TreeView, OptionsReachTheWidget) {
  TTreeView tree;
  tree.SetRowSelect(true);
  EXPECT_EQ(Widget(tree)->selectionBehavior(), QAbstractItemView::SelectRows);
  tree.SetHotTrack(true);
  EXPECT_TRUE(tree.HotTrack());
  EXPECT_TRUE(Widget(tree)->viewport()->testAttribute(Qt::WA_Hover));
  tree.SetBorder(false);
  EXPECT_EQ(Widget(tree)->frameShape(), QFrame::NoFrame);
  tree.SetHideSelection(false);
  EXPECT_EQ(Widget(tree)->palette().color(QPalette::Inactive, QPalette::Highlight),
            Widget(tree)->palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(Widget(tree)->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(TreeView, DeletingTheSelectedBranchMovesTheSelectionAndSaysSo) {
  TTreeView tree;
  TTreeNode* root = tree.AddChild(nullptr, u"root");
  TTreeNode* branch = tree.AddChild(root, u"branch");
  TTreeNode* leaf = tree.AddChild(branch, u"leaf");
  TTreeNode* other = tree.AddChild(root, u"other");
  tree.FullExpand();
  tree.SetSelected(leaf);
  std::vector<TTreeNode*> changes;
  tree.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
  tree.Delete(other);  // not the selection: nothing to tell
  EXPECT_TRUE(changes.empty());
  tree.Delete(branch);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], tree.Selected());
  // What Qt made current is what the tree reports: never the node that went.
  const QTreeWidgetItem* current = Widget(tree)->currentItem();
  EXPECT_EQ(tree.Selected() == root, current == Widget(tree)->topLevelItem(0));
  EXPECT_EQ(tree.Selected() == nullptr, current == nullptr);
  EXPECT_EQ(Texts(tree.AllNodes()), (std::vector<std::string>{"root"}));
}

TEST_F(TreeView, TheSelectedNodeShowsItsSelectedImageOrElseItsImage) {
  TCustomImageList images(nullptr, 16, 16);
  for (TColor c : {clRed, clBlue}) {
    TBitmap cell(16, 16);
    cell.Canvas().FillRectWith(Rect(0, 0, 16, 16), c);
    images.Add(cell);
  }
  TTreeView tree;
  tree.SetImages(&images);
  TTreeNode* a = tree.AddChild(nullptr, u"a");
  TTreeNode* b = tree.AddChild(nullptr, u"b");
  a->SetImageIndex(0);
  a->SetSelectedIndex(1);
  b->SetImageIndex(0);  // no selected image of its own
  auto colour = [&](int row) {
    return Widget(tree)->topLevelItem(row)->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8);
  };
  const QColor red = colour(0);
  tree.SetSelected(a);
  EXPECT_NE(colour(0), red);
  tree.SetSelected(b);
  EXPECT_EQ(colour(0), red);
  EXPECT_EQ(colour(1), red);
  EXPECT_TRUE(b->Selected());
  EXPECT_FALSE(a->Selected());
}
