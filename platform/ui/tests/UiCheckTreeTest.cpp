#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "GuiCanvas.h"
#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiCheckTree.h"
#include "UiImgList.h"
#include "UiKeys.h"
#include "UiTestSupport.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct TData {
  uint8_t Kind;
  int32_t Id;
};

// A tree whose nodes carry a kind and an id; text "n<id>", image = kind.
class UiCheckTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    tree = std::make_unique<TCheckTree>();
    tree->SetNodeDataSize(sizeof(TData));
    tree->OnGetText = [](TCheckTree& t, TCheckTreeNode* n) {
      return u"n" + ToWide(std::to_string(static_cast<TData*>(t.GetNodeData(n))->Id));
    };
    tree->OnFreeNode = [this](TCheckTree& t, TCheckTreeNode* n) { freed.push_back(static_cast<TData*>(t.GetNodeData(n))->Id); };
    tree->OnChecked = [this](TCheckTree& t, TCheckTreeNode* n) { checkedEvents.push_back(static_cast<TData*>(t.GetNodeData(n))->Id); };
    tree->OnChange = [this](TCheckTree& t, TCheckTreeNode* n) {
      changes.push_back(n ? static_cast<TData*>(t.GetNodeData(n))->Id : -1);
    };
  }
  void TearDown() override { tree.reset(); }
  static WideString ToWide(const std::string& s) { return WideString(s.begin(), s.end()); }
  TCheckTreeNode* Add(TCheckTreeNode* parent, int32_t id, bool check = false) {
    TCheckTreeNode* n = tree->AddChild(parent);
    *static_cast<TData*>(tree->GetNodeData(n)) = TData{uint8_t(id % 3), id};
    if (check) tree->SetCheckType(n, TCheckType::ctCheckBox);
    return n;
  }
  TPoint Center(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  void Click(TPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(tree->Widget(), b, Qt::NoModifier, QPoint(p.X, p.Y));
  }
  std::unique_ptr<TCheckTree> tree;
  std::vector<int32_t> freed, checkedEvents, changes;
};

TEST_F(UiCheckTreeTest, NodeDataIsZeroedAndItsSizeIsFixedOnceNodesExist) {
  TCheckTreeNode* n = tree->AddChild(nullptr);
  TData zero{};
  EXPECT_EQ(std::memcmp(tree->GetNodeData(n), &zero, sizeof zero), 0);
  EXPECT_THROW(tree->SetNodeDataSize(4), EInvalidOperation);
  EXPECT_NO_THROW(tree->SetNodeDataSize(sizeof(TData)));
}

TEST_F(UiCheckTreeTest, WalksSiblingsAndDeletesSubtreesChildrenFirst) {
  TCheckTreeNode* a = Add(nullptr, 1);
  TCheckTreeNode* b = Add(nullptr, 2);
  Add(a, 10);
  TCheckTreeNode* a2 = Add(a, 11);
  Add(a2, 20);
  EXPECT_EQ(tree->TotalCount(), 5);
  EXPECT_EQ(tree->GetFirstChild(nullptr), a);
  EXPECT_EQ(tree->GetNextSibling(a), b);
  EXPECT_EQ(tree->GetPreviousSibling(b), a);
  EXPECT_EQ(tree->GetNextSibling(b), nullptr);
  EXPECT_EQ(tree->NodeParent(a2), a);
  EXPECT_EQ(tree->NodeParent(a), nullptr);
  EXPECT_EQ(tree->ChildCount(a), 2);

  tree->SetFocusedNode(a2);
  changes.clear();
  tree->DeleteNode(a);
  EXPECT_EQ(freed, (std::vector<int32_t>{10, 20, 11, 1}));
  EXPECT_EQ(tree->TotalCount(), 1);
  EXPECT_EQ(tree->GetFirstChild(nullptr), b);
  EXPECT_EQ(tree->GetPreviousSibling(b), nullptr);
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  EXPECT_EQ(changes, (std::vector<int32_t>{-1}));  // the focus went with the node
  tree->Clear();
  EXPECT_EQ(tree->TotalCount(), 0);
  EXPECT_EQ(freed.back(), 2);
}

TEST_F(UiCheckTreeTest, UserTogglesRaiseOnCheckedButDisabledNodesAndCodeDoNot) {
  uitest::ShowWindow(*tree, 200, 120);
  TCheckTreeNode* a = Add(nullptr, 1, true);
  TCheckTreeNode* b = Add(nullptr, 2, true);
  TCheckTreeNode* c = Add(nullptr, 3);  // no check box
  tree->SetChecked(a, true);
  EXPECT_TRUE(checkedEvents.empty());

  Click(Center(tree->CheckBoxRect(a)));
  EXPECT_FALSE(tree->Checked(a));
  EXPECT_EQ(checkedEvents, (std::vector<int32_t>{1}));

  tree->SetDisabled(b, true);
  Click(Center(tree->CheckBoxRect(b)));
  EXPECT_FALSE(tree->Checked(b));
  EXPECT_EQ(checkedEvents.size(), 1u);
  EXPECT_EQ(tree->CheckBoxRect(c), TRect{});

  // Space toggles the focused node.
  tree->SetFocusedNode(a);
  QTest::keyClick(tree->Widget(), Qt::Key_Space);
  EXPECT_TRUE(tree->Checked(a));
  EXPECT_EQ(checkedEvents, (std::vector<int32_t>{1, 1}));

  // Without check support nothing toggles.
  tree->SetOptions(tree->Options() & ~cto::CheckSupport);
  QTest::keyClick(tree->Widget(), Qt::Key_Space);
  EXPECT_TRUE(tree->Checked(a));
}

TEST_F(UiCheckTreeTest, HiddenAndCollapsedNodesAreNotShownNorHit) {
  uitest::ShowWindow(*tree, 200, 200);
  TCheckTreeNode* a = Add(nullptr, 1);
  TCheckTreeNode* a1 = Add(a, 10);
  TCheckTreeNode* a2 = Add(a, 11);
  TCheckTreeNode* b = Add(nullptr, 2);
  EXPECT_FALSE(tree->IsShown(a1));
  EXPECT_EQ(tree->GetNodeAt(50, tree->NodeHeight() + 2), b);
  tree->SetExpanded(a, true);
  EXPECT_EQ(tree->GetNodeAt(50, tree->NodeHeight() + 2), a1);
  tree->SetVisible(a1, false);
  EXPECT_EQ(tree->GetNodeAt(50, tree->NodeHeight() + 2), a2);
  EXPECT_EQ(tree->GetDisplayRect(a1), TRect{});
  EXPECT_EQ(tree->GetNodeAt(50, 3 * tree->NodeHeight() + 2), nullptr);
  // Hidden nodes are still walked.
  EXPECT_EQ(tree->GetFirstChild(a), a1);
  EXPECT_EQ(tree->AllNodes().size(), 4u);
}

TEST_F(UiCheckTreeTest, ButtonAndDoubleClickExpandAndCollapse) {
  uitest::ShowWindow(*tree, 200, 200);
  TCheckTreeNode* a = Add(nullptr, 1);
  Add(a, 10);
  const TRect r = tree->GetDisplayRect(a);
  TCheckTreeHitPart part;
  ASSERT_EQ(tree->GetNodeAt(6, r.Top + 5, &part), a);
  EXPECT_EQ(part, TCheckTreeHitPart::Button);
  Click(TPoint{6 + 4, r.Top + 9});
  EXPECT_TRUE(tree->Expanded(a));
  Click(TPoint{6 + 4, r.Top + 9});
  EXPECT_FALSE(tree->Expanded(a));
  QTest::mouseDClick(tree->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(80, r.Top + 9));
  EXPECT_TRUE(tree->Expanded(a));
  QTest::keyClick(tree->Widget(), Qt::Key_Left);
  EXPECT_FALSE(tree->Expanded(a));
  QTest::keyClick(tree->Widget(), Qt::Key_Right);
  EXPECT_TRUE(tree->Expanded(a));
  tree->FullCollapse();
  EXPECT_FALSE(tree->Expanded(a));
  tree->FullExpand();
  EXPECT_TRUE(tree->Expanded(a));
}

TEST_F(UiCheckTreeTest, RightClickSelectsOnlyWithTheOption) {
  uitest::ShowWindow(*tree, 200, 200);
  Add(nullptr, 1);
  TCheckTreeNode* b = Add(nullptr, 2);
  const TPoint p = Center(tree->GetDisplayRect(b));
  tree->SetOptions(tree->Options() & ~cto::RightClickSelect);
  Click(p, Qt::RightButton);
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  tree->SetOptions(tree->Options() | cto::RightClickSelect);
  Click(p, Qt::RightButton);
  EXPECT_EQ(tree->FocusedNode(), b);
  EXPECT_EQ(changes, (std::vector<int32_t>{2}));
  // Focusing the same node again raises nothing.
  Click(p);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(UiCheckTreeTest, SortUsesTheCompareHookAndKeepsSiblingLinks) {
  std::map<int32_t, TCheckTreeNode*> nodes;
  for (int32_t id : {5, 3, 9, 1}) nodes[id] = Add(nullptr, id);
  tree->OnCompareNodes = [](TCheckTree& t, TCheckTreeNode* a, TCheckTreeNode* b) {
    return static_cast<TData*>(t.GetNodeData(a))->Id - static_cast<TData*>(t.GetNodeData(b))->Id;
  };
  tree->Sort(nullptr);
  std::vector<int32_t> order;
  for (TCheckTreeNode* n = tree->GetFirstChild(nullptr); n; n = tree->GetNextSibling(n))
    order.push_back(static_cast<TData*>(tree->GetNodeData(n))->Id);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 5, 9}));
  EXPECT_EQ(tree->GetPreviousSibling(nodes[3]), nodes[1]);
}

TEST_F(UiCheckTreeTest, ScrollsToTheFocusedNodeAndTheWheelMovesRows) {
  uitest::ShowWindow(*tree, 200, 5 * 18);
  std::vector<TCheckTreeNode*> nodes;
  for (int32_t i = 0; i < 40; ++i) nodes.push_back(Add(nullptr, i));
  // The scroll range follows the rows once the queued update has run.
  EXPECT_TRUE(uitest::WaitFor([&] { return tree->ScrollBarShown(sb::VERT); }, 2000));
  TScrollInfo info;
  info.fMask = sif::RANGE | sif::PAGE;
  ASSERT_TRUE(tree->GetScrollInfo(sb::VERT, info));
  EXPECT_EQ(info.nMax, 40 * tree->NodeHeight() - 1);
  tree->FullCollapse();
  for (int32_t i = 1; i < 40; ++i) tree->SetVisible(nodes[size_t(i)], false);
  EXPECT_TRUE(uitest::WaitFor([&] { return !tree->ScrollBarShown(sb::VERT); }, 2000));
  for (int32_t i = 1; i < 40; ++i) tree->SetVisible(nodes[size_t(i)], true);
  tree->SetFocusedNode(nodes[30]);
  const TRect r = tree->GetDisplayRect(nodes[30]);
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Bottom, tree->ClientHeight());
  EXPECT_EQ(tree->GetNodeAt(20, r.Top + 2), nodes[30]);
  QTest::keyClick(tree->Widget(), Qt::Key_Home);
  EXPECT_EQ(tree->TopOffset(), 0);
  EXPECT_EQ(tree->FocusedNode(), nodes[0]);
}

TEST_F(UiCheckTreeTest, PaintsButtonsCheckBoxesImagesAndTexts) {
  TCustomImageList images(nullptr, 16, 16);
  for (TColor color : {clRed, clGreen, clBlue}) {
    TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas().Brush().SetColor(color);
    bmp.Canvas().FillRect(TRect{0, 0, 16, 16});
    images.Add(bmp);
  }
  tree->SetImages(&images);
  tree->OnGetImageIndex = [](TCheckTree& t, TCheckTreeNode* n) { return int32_t(static_cast<TData*>(t.GetNodeData(n))->Kind); };
  tree->Header().Columns.push_back({u"", 100});
  tree->Header().AutoSizeIndex = 0;
  tree->Header().Options = cho::AutoResize;
  tree->HeaderChanged();
  tree->SetIndent(15);
  uitest::ShowWindow(*tree, 160, 110);
  TCheckTreeNode* a = Add(nullptr, 1);
  Add(a, 3, true);
  TCheckTreeNode* c = Add(a, 4, true);
  TCheckTreeNode* d = Add(a, 5, true);
  tree->SetChecked(c, true);
  tree->SetChecked(d, true);
  tree->SetDisabled(d, true);
  Add(nullptr, 2);
  tree->FullExpand();
  tree->SetFocusedNode(c);
  tree->Invalidate();
  QApplication::processEvents();
  QImage image = tree->ScreenImage().copy();
  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path golden = fs::path(data) / "check-tree.png";
  if (std::getenv("DOZO_UPDATE_GOLDEN")) image.save(QString::fromStdString(golden.string()));
  QImage expect(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expect.isNull()) << golden;
  EXPECT_EQ(image, expect.convertToFormat(image.format()));
}

}  // namespace
