#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <set>

#include "ControlsTestSupport.h"
#include "MorTreeView.h"
#include "UiApplication.h"

using namespace dozo;

namespace {
// 8-point text is 13 pixels high, as on the desktop the defaults were made for.
class TThirteen : public ctltest::TStyleMeasurer {
 public:
  TTextMetric Metrics(const TFont& font) const override {
    TTextMetric m = TStyleMeasurer::Metrics(font);
    m.Height = font.Size() + 5;
    m.Descent = 2;
    m.Ascent = m.Height - 2;
    return m;
  }
};

class TreeView : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }
};
}  // namespace

TEST_F(TreeView, ItemHeightAndRadii) {
  SetDefaultTextMeasurer(std::make_shared<TThirteen>());
  TMorTreeView t;
  EXPECT_TRUE(t.ReadOnly);
  EXPECT_TRUE(t.HotTrack());
  EXPECT_TRUE(t.ToolTips());
  EXPECT_EQ(t.ItemHeight(), 22);  // 13 + 3 + 2 + 2 + 1 = 21, made even
  EXPECT_EQ(t.Options().ItemCornerRoundingX(), 9);
  EXPECT_EQ(t.Options().ItemCornerRoundingY(), 9);
  EXPECT_TRUE(t.Options().AutoRounding());
  // An image list of height 20 for the popup buttons: 2 + 20 + 1 = 23, made even.
  TCustomImageList images(nullptr, 16, 20);
  t.Options().SetPopupButtons(&images);
  EXPECT_EQ(t.ItemHeight(), 24);
  EXPECT_EQ(t.Options().ItemCornerRoundingX(), 10);
  EXPECT_EQ(t.Options().PopupButtonWidth(), 16);
  t.Options().SetPopupButtonWidth(30);  // the list decides
  EXPECT_EQ(t.Options().PopupButtonWidth(), 16);
  // Own radii end the automatic mode; negative ones are ignored.
  t.Options().SetItemCornerRoundingX(-1);
  EXPECT_EQ(t.Options().ItemCornerRoundingX(), 10);
  EXPECT_TRUE(t.Options().AutoRounding());
  t.Options().SetItemCornerRoundingX(4);
  EXPECT_FALSE(t.Options().AutoRounding());
  t.Options().SetPopupButtons(nullptr);
  EXPECT_EQ(t.Options().ItemCornerRoundingX(), 4);  // kept through the re-layout
  // Spacing changes re-layout.
  t.Options().ItemSpacingText.SetTop(6);
  EXPECT_EQ(t.ItemHeight(), 24);  // 13 + 6 + 2 + 2 + 1
  EXPECT_TRUE(t.Options().ItemSpacingText.IsStored(1));
  EXPECT_FALSE(t.Options().ItemSpacingText.IsStored(0));
}

TEST_F(TreeView, CheckCycle) {
  struct Case {
    bool grayed;
    std::vector<int> states;
  } cases[] = {{false, {2, 1, 2, 1}}, {true, {3, 2, 1, 3}}};
  for (const auto& c : cases) {
    TMorTreeView t;
    t.SetCheckBoxes(true);
    t.AllowGrayed = c.grayed;
    TMorTreeNode* n = t.AddChild(nullptr, u"Sales");
    EXPECT_EQ(n->CheckState(), 1);
    std::vector<int> seen;
    int clicks = 0;
    t.OnCheckClick = [&](TObject* s, TMorTreeNode* node) {
      EXPECT_EQ(s, &t);
      EXPECT_EQ(node, n);
      ++clicks;
    };
    for (int i = 0; i < 4; ++i) {
      t.CheckClick(n);
      seen.push_back(n->CheckState());
    }
    EXPECT_EQ(seen, c.states);
    EXPECT_EQ(clicks, 4);
  }
  // Without check boxes nodes carry no state and a click changes nothing.
  TMorTreeView t;
  TMorTreeNode* n = t.AddChild(nullptr, u"x");
  EXPECT_EQ(n->StateIndex(), -1);
  t.CheckClick(n);
  EXPECT_EQ(n->CheckState(), 0);
  t.SetCheckBoxes(true);
  EXPECT_EQ(n->StateIndex(), 1);
  t.SetEnabled(false);
  EXPECT_EQ(n->StateIndex(), 5);
  t.SetEnabled(true);
  EXPECT_EQ(n->StateIndex(), 1);
  t.SetHotCheckNode(n);
  EXPECT_EQ(n->StateIndex(), 9);
  t.SetHotCheckNode(nullptr);
  EXPECT_EQ(n->StateIndex(), 1);
  t.SetCheckBoxes(false);
  EXPECT_EQ(n->StateIndex(), -1);
}

TEST_F(TreeView, AutoUpdateChecks) {
  TMorTreeView t;
  t.SetCheckBoxes(true);
  t.AutoUpdateChecks = true;
  TMorTreeNode* parent = t.AddChild(nullptr, u"Year");
  TMorTreeNode* a = t.AddChild(parent, u"Q1");
  TMorTreeNode* b = t.AddChild(parent, u"Q2");
  t.CheckClick(a);
  EXPECT_EQ(parent->CheckState(), 3);
  t.CheckClick(b);
  EXPECT_EQ(parent->CheckState(), 2);
  t.CheckClick(parent);  // children follow
  EXPECT_EQ(a->CheckState(), 1);
  EXPECT_EQ(b->CheckState(), 1);
}

// The hint shows only for a text wider than its rectangle; hot tracking follows the mouse.
TEST_F(TreeView, HintsOnlyForClippedTextAndHotTracking) {
  SetDefaultTextMeasurer(std::make_shared<TThirteen>());
  TMorTreeView t;
  t.SetBounds(0, 0, 160, 120);
  TMorTreeNode* shortNode = t.AddChild(nullptr, u"Sum");
  TMorTreeNode* longNode = t.AddChild(nullptr, u"A field name far too long for the tree");
  t.Show();
  QApplication::processEvents();
  const TRect r0 = t.RowRect(shortNode), r1 = t.RowRect(longNode);
  ASSERT_FALSE(r0.Right == 0);
  EXPECT_EQ(r0.Bottom - r0.Top, 22);
  const TRect item = t.ItemRectOf(r0);
  EXPECT_FALSE(t.NeedsHint(shortNode, t.TextRect(item)));
  EXPECT_TRUE(t.NeedsHint(longNode, t.TextRect(t.ItemRectOf(r1))));
  t.MouseOver({item.Left + 5, (item.Top + item.Bottom) / 2});
  EXPECT_EQ(t.HotNode(), shortNode);
  EXPECT_EQ(t.HintNode(), shortNode);
  EXPECT_TRUE(t.HintShown().empty());
  const TRect item1 = t.ItemRectOf(r1);
  t.MouseOver({item1.Left + 5, (item1.Top + item1.Bottom) / 2});
  EXPECT_EQ(t.HotNode(), longNode);
  EXPECT_EQ(t.HintShown(), longNode->Text());
  t.MouseGone();
  EXPECT_EQ(t.HotNode(), nullptr);
  EXPECT_EQ(t.HintNode(), nullptr);
  t.SetHotTrack(false);
  t.MouseOver({item.Left + 5, (item.Top + item.Bottom) / 2});
  EXPECT_EQ(t.HotNode(), nullptr);
  // Deleting a node forgets it.
  t.SetHotTrack(true);
  t.MouseOver({item.Left + 5, (item.Top + item.Bottom) / 2});
  t.DeleteNode(shortNode);
  EXPECT_EQ(t.HotNode(), nullptr);
  EXPECT_EQ(t.RootCount(), 1);
}

TEST_F(TreeView, ClicksSelectCheckAndPressThePopupButton) {
  TMorTreeView t;
  t.SetBounds(0, 0, 200, 120);
  t.SetCheckBoxes(true);
  t.Options().SetPopupButtonsVisible(true);
  TMorTreeNode* n = t.AddChild(nullptr, u"Region");
  TMorTreeNode* clicked = nullptr;
  t.Options().OnPopupButtonClick = [&](TObject*, TMorTreeNode* node) { clicked = node; };
  t.Show();
  QApplication::processEvents();
  const TRect row = t.RowRect(n);
  const int y = (row.Top + row.Bottom) / 2;
  QTest::mouseClick(t.TreeWidget()->viewport(), Qt::LeftButton, {}, QPoint(row.Left + 6, y));
  EXPECT_EQ(n->CheckState(), 2);
  const TRect item = t.ItemRectOf(row);
  QTest::mouseClick(t.TreeWidget()->viewport(), Qt::LeftButton, {}, QPoint(item.Left + 10, y));
  EXPECT_EQ(t.Selected(), n);
  EXPECT_EQ(clicked, nullptr);
  QTest::mouseClick(t.TreeWidget()->viewport(), Qt::LeftButton, {}, QPoint(t.ButtonRect(item).Left + 4, y));
  EXPECT_EQ(clicked, n);
}

TEST_F(TreeView, GradientHas256BandsAndASolidBoxWithoutOne) {
  QImage image(10, 256, QImage::Format_RGB32);
  TCanvas c(&image);
  TMorTreeView::GradientFill(c, Rect(0, 0, 10, 256), clRed, clBlue, gdVertical);
  // band k has start + k * (end - start) / 256
  EXPECT_EQ(image.pixel(5, 0) & 0xFFFFFF, 0xFF0000u - 0x010000u + 0x000001u);
  EXPECT_EQ(image.pixel(5, 255) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(5, 127) & 0xFFFFFF, 0x7F0080u);
  std::set<QRgb> bands;
  for (int y = 0; y < 256; ++y) bands.insert(image.pixel(5, y));
  EXPECT_GE(bands.size(), 250u);  // a step below one per band repeats a colour now and then
  // The same colour at both ends: one solid colour.
  TMorTreeView::GradientFill(c, Rect(0, 0, 10, 256), clLime, clLime, gdHorizontal);
  EXPECT_EQ(image.pixel(0, 0), image.pixel(9, 255));
}

// Normal, selected, hot, checked and disabled items.
TEST_F(TreeView, GoldenItems) {
  TMorTreeView t;
  t.SetBounds(0, 0, 180, 160);
  t.Options().ItemStyle.RectStyle().SetColor(TColor(0xC0C0C0));
  t.Options().ItemStyleFocused.SetBgColor(TColor(0xFFE0C0));
  t.Options().ItemStyleFocused.SetBgColorEnd(TColor(0xE08040));
  t.Options().ItemStyleFocused.RectStyle().SetColor(TColor(0xA05000));
  t.Options().ItemStyleHot.SetBgColor(TColor(0xC0F0FF));
  t.Options().ItemStyleHot.RectStyle().SetColor(TColor(0x0080C0));
  t.Options().SetPopupButtonsVisible(true);
  t.SetCheckBoxes(true);
  TMorTreeNode* n = t.AddChild(nullptr, u"Revenue by region");
  t.Show();
  QApplication::processEvents();
  const int h = t.ItemHeight();
  QImage image(t.TreeWidget()->viewport()->width(), h * 5, QImage::Format_RGB32);
  TCanvas c(&image);
  const TMorItemState states[] = {TMorItemState::isNormal, TMorItemState::isSelected, TMorItemState::isHot,
                                  TMorItemState::isNormal, TMorItemState::isNormal};
  for (int i = 0; i < 5; ++i) {
    if (i == 3) t.CheckClick(n);
    if (i == 4) t.CheckClick(n), t.AllowGrayed = true, t.CheckClick(n);
    t.DrawItem(c, n, Rect(0, i * h, 160, (i + 1) * h), states[i], i != 4);
  }
  const std::string diff = ctltest::CompareGolden(image, "tree_items.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

// The shown tree keeps each item at its level: a child's box starts right of the indentation,
// where the tree draws its expand button, not at the left edge.
TEST_F(TreeView, AShownChildIsDrawnAtItsLevel) {
  TMorTreeView t;
  t.SetBounds(0, 0, 200, 120);
  t.Options().ItemStyle.SetBgColor(TColor(0x00FF00));
  t.Options().ItemStyle.SetBgColorEnd(TColor(0x00FF00));
  TMorTreeNode* root = t.AddChild(nullptr, u"Regions");
  TMorTreeNode* child = t.AddChild(root, u"North");
  t.Expand(root);
  t.Show();
  QApplication::processEvents();
  const TRect rootRow = t.RowRect(root), childRow = t.RowRect(child);
  ASSERT_FALSE(childRow.Left == childRow.Right);
  ASSERT_GT(childRow.Left, rootRow.Left + 8);
  const QImage shot = t.TreeWidget()->viewport()->grab().toImage();
  auto green = [&](int x, const TRect& row) {
    return (shot.pixel(x, (row.Top + row.Bottom) / 2) & 0xFFFFFF) == 0x00FF00u;
  };
  // Left of the child's level nothing of its box; inside its label rectangle the box colour.
  for (int x = 0; x < childRow.Left; ++x) EXPECT_FALSE(green(x, childRow)) << "x " << x;
  auto boxNear = [&](const TRect& row) {
    for (int x = row.Left; x < row.Left + 24; ++x)
      if (green(x, row)) return true;
    return false;
  };
  EXPECT_TRUE(boxNear(childRow));
  EXPECT_TRUE(boxNear(rootRow));
}
