#include "OB_GridHeaders.h"

#include <gtest/gtest.h>

#include <QImage>

#include "GroupTestSupport.h"
#include "OB_GridGroups.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct HeadersFixture : ::testing::Test {
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
  TobgGroupingPanel& Panel() const { return *grid->Panel; }
};

TEST_F(HeadersFixture, EmptyGroupingPanelShowsTheHintAndIsAtLeast30) {
  TobgGroupingPanel& panel = Panel();
  EXPECT_TRUE(panel.IsEmpty());
  EXPECT_EQ(panel.Text, u"Drag a column header here to group by that column");
  EXPECT_EQ(panel.GetName(), u"GroupingPanel");
  EXPECT_EQ(panel.GetRowKind(), rkGroupingPanel);
  EXPECT_FALSE(panel.CanFocus());
  panel.CalcHeight(false, false);
  EXPECT_GE(panel.Height, 30);
  EXPECT_EQ(panel.ContentWidth, 0);
}

TEST_F(HeadersFixture, HighStepsGrowByOneStepPerGroupedColumnAndHaveNoScrollButtons) {
  TobgGroupingPanel& panel = Panel();
  panel.SetLayout(2);
  EXPECT_FALSE(panel.HasScrollButtons());
  EXPECT_EQ(panel.HitScrollButton(5), 0);
  grid->GroupBy({grid->Column(0)});
  grid->Relayout();
  panel.CalcHeight(false, false);
  const int32_t one = panel.Height;
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  grid->Relayout();
  panel.CalcHeight(false, false);
  const int32_t two = panel.Height;
  EXPECT_GT(two, one);
  // Low steps offer scroll buttons: 1 within 13 pixels of the left edge, 2 near the right.
  panel.SetLayout(1);
  EXPECT_TRUE(panel.HasScrollButtons());
  EXPECT_EQ(panel.HitScrollButton(13), 1);
  EXPECT_EQ(panel.HitScrollButton(grid->ClientWidth() - 2), 2);
  EXPECT_EQ(panel.HitScrollButton(100), 0);
}

TEST_F(HeadersFixture, ScrollingRightWhenEverythingFitsNeverShiftsBelowZero) {
  grid->GroupBy({grid->Column(0)});
  grid->Relayout();
  TobgGroupingPanel& panel = Panel();
  const QImage before = grouptest::GridImage(*grid);
  panel.SetScrollButton(2);
  for (int i = 0; i < 5; ++i) panel.ScrollStep();
  EXPECT_LE(panel.ScrollOffset, 0);  // min(offset + 4, negative range)
  grid->Relayout();
  EXPECT_TRUE(grouptest::GridImage(*grid) == before);  // the painted shift is max(0, ...): nothing moved
}

TEST_F(HeadersFixture, TitlePanelHeightAndHeadBackground) {
  TobgTitlePanel* title = dynamic_cast<TobgTitlePanel*>(grid->TitlePanel.get());
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->Text.empty());
  title->CalcHeight(false, false);
  EXPECT_EQ(title->Height, title->GetTextHeight() + grid->ZoomedVertPadding + 2);
  EXPECT_EQ(title->GetRowKind(), rkTitlePanel);
  // Setting the current height again redraws nothing.
  title->SetHeight(title->Height);
  const int32_t updates = title->BackgroundUpdates();
  title->SetHeight(title->GetHeight());
  EXPECT_EQ(title->BackgroundUpdates(), updates);
  title->SetHeight(title->GetHeight() + 5);
  EXPECT_EQ(title->BackgroundUpdates(), updates + 1);
  // A gradient fills the strip from the colour at the top to the gradient colour at the bottom.
  title->SetColor(clWhite);
  title->SetGradientColor(clBlack);
  const QImage& strip = title->Background.Image();
  EXPECT_GT(QColor(strip.pixel(0, 0)).red(), 200);
  EXPECT_LT(QColor(strip.pixel(0, strip.height() - 1)).red(), 40);
}

TEST_F(HeadersFixture, ControlRowColourResetsToFixedColour) {
  TobgGroupingPanel& panel = Panel();
  grid->UniformRowFormat = false;
  panel.SetColor(0x123456);
  EXPECT_EQ(panel.GetColor(), static_cast<TColor>(0x123456));
  EXPECT_FALSE(panel.DefaultColor);
  panel.ResetColor(false);
  EXPECT_TRUE(panel.DefaultColor);
  EXPECT_EQ(panel.GetColor(), grid->FixedColor);
}

TEST_F(HeadersFixture, GoldenTwoLevelGroupingWithSummariesAndPanel) {
  TobgColumn& amount = *grid->Column(2);
  for (int i = 0; i < 3; ++i) grid->Column(i)->Width = 150;
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  for (TobgCol* key : {static_cast<TobgCol*>(grid->Column(0)), static_cast<TobgCol*>(grid->Column(1)),
                       static_cast<TobgCol*>(nullptr)})
    amount.TotalInfos.Add(MakeTotalInfoKey(key ? key->Id : -1, 0))->Request = MakeTotalRequest(obtkSum, -1);
  grid->Root().ResetTotals();
  grid->Group(2)->SetExpanded(false);  // West collapsed: its footer still shows
  grid->Relayout();
  EXPECT_EQ(grouptest::CompareGolden(grouptest::GridImage(*grid), "grid_grouped_two_levels.png"), "");
  EXPECT_EQ(Panel().ButtonRects.size(), 2u);
}

TEST_F(HeadersFixture, GoldenGroupingPanelLayouts) {
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  grid->Panel->SetLayout(0);
  grid->Relayout();
  EXPECT_EQ(grouptest::CompareGolden(grouptest::GridImage(*grid).copy(0, 0, 520, 80), "grid_panel_horizontal.png"), "");
  grid->Panel->SetLayout(2);
  grid->Relayout();
  EXPECT_EQ(grouptest::CompareGolden(grouptest::GridImage(*grid).copy(0, 0, 520, 100), "grid_panel_high_steps.png"), "");
}

}  // namespace
}  // namespace dozo
