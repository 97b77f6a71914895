#include "OB_GridGroups.h"

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Filter.h"
#include "OB_GridTypes.h"
#include "OB_GridSummary.h"
#include "qelLocale.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct GroupsFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
  TobgColumn* Region() const { return grid->Column(0); }
};

TEST_F(GroupsFixture, MovingAChildRowMarksTheGridModifiedOnlyWhenTheOrderChanges) {
  grid->GroupBy({Region()});
  TobSubRows& groups = grid->Root().Children;
  ASSERT_EQ(groups.Count(), 3);
  TobgRow* first = groups.Bar(0);
  TobgRow* second = groups.Bar(1);
  grid->SetModified(false);
  groups.Move(1, 1);
  EXPECT_FALSE(grid->Modified);
  groups.Move(0, 1);
  EXPECT_TRUE(grid->Modified);
  EXPECT_EQ(groups.Bar(0), second);
  EXPECT_EQ(groups.Bar(1), first);
  // The rows of a group move within it the same way.
  TobSubRows& rows = grid->Group(0)->Children;
  ASSERT_GE(rows.Count(), 2);
  grid->SetModified(false);
  rows.Move(rows.Count() - 1, 0);
  EXPECT_TRUE(grid->Modified);
}

TEST(GroupCountText, OneItemAndSeveralItems) {
  TobLocality loc(1033);
  EXPECT_EQ(GroupCountText(0, loc), u" (0 item)");
  EXPECT_EQ(GroupCountText(1, loc), u" (1 item)");
  EXPECT_EQ(GroupCountText(3, loc), u" (3 items)");
}

TEST_F(GroupsFixture, HandBuiltGroupsLayOutAndRenumber) {
  grid->GroupBy({Region()});
  TobgGroupRoot& root = grid->Root();
  ASSERT_EQ(root.Children.Count(), 3);  // North, South, West
  grid->Relayout();
  // Each group: its row, its four data rows, its footer; the next group starts below.
  int32_t expectTop = root.Children.Bar(0)->Top;
  for (int i = 0; i < 3; ++i) {
    TobgGroup* g = grid->Group(i);
    EXPECT_EQ(g->Top, expectTop) << i;
    ASSERT_EQ(g->Children.Count(), 4);
    int32_t pos = g->Top + g->Height;
    for (TobgRow* row : g->Children) {
      EXPECT_EQ(row->Top, pos);
      pos += row->Height;
    }
    EXPECT_EQ(g->Summaries.Bar(0)->Top, pos);
    expectTop = pos + g->Summaries.Bar(0)->Height;
  }
  // The report footer follows the last group.
  EXPECT_EQ(root.Summaries.Bar(0)->Top, expectTop);
  EXPECT_EQ(root.LastLaidOut, 2);

  // Per group the numbers restart; "Through" continues across the groups.
  int32_t count = 0;
  grid->NumberingMode = nmPerGroup;
  root.Renumber(count);
  EXPECT_EQ(static_cast<TobgDataRow*>(grid->Group(1)->Children.Bar(0))->SeqNumber, 1);
  EXPECT_EQ(grid->Group(2)->Number, 3);
  count = 0;
  grid->NumberingMode = nmThrough;
  root.Renumber(count);
  EXPECT_EQ(static_cast<TobgDataRow*>(grid->Group(1)->Children.Bar(0))->SeqNumber, 5);
  EXPECT_EQ(static_cast<TobgDataRow*>(grid->Group(2)->Children.Bar(3))->SeqNumber, 12);
}

TEST_F(GroupsFixture, CollapsedGroupKeepsItsFooterAndHiddenGroupTakesNoHeight) {
  grid->GroupBy({Region()});
  grid->Relayout();
  TobgGroup* first = grid->Group(0);
  TobgGroup* second = grid->Group(1);
  first->SetExpanded(false);
  grid->Relayout();
  // The footer follows the group row directly; the rows keep positions but take no height.
  EXPECT_EQ(first->Summaries.Bar(0)->Top, first->Top + first->Height);
  EXPECT_EQ(first->Children.Bar(0)->Top, first->Top + first->Height);
  EXPECT_EQ(second->Top, first->Top + first->Height + first->Summaries.Bar(0)->Height);
  // Hiding every row of the second group hides it (and its footer) without moving its rows away.
  for (TobgRow* r : second->Children) static_cast<TobgDataRow*>(r)->RejectedBy.Add(7);
  grid->Root().UpdateGroupVisibility();
  grid->Relayout();
  EXPECT_FALSE(second->GetVisible());
  EXPECT_FALSE(second->Summaries.Bar(0)->GetVisible());
  EXPECT_EQ(grid->Group(2)->Top, second->Top);
}

TEST_F(GroupsFixture, CaptionShowsColumnValueAndCount) {
  grid->GroupBy({Region()});
  TobgGroup* north = grid->Group(0);
  EXPECT_EQ(north->GetWideCaption(), u"North");
  EXPECT_EQ(north->GetCountText(), u" (4 items)");
  // Two levels: every (region, product) group holds one row.
  grid->GroupBy({Region(), grid->Column(1)});
  auto* sub = dynamic_cast<TobgGroup*>(grid->Group(0)->Children.Bar(0));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetCountText(), u" (1 item)");
  EXPECT_EQ(sub->Level(), 1);
  EXPECT_EQ(grid->Group(0)->Level(), 0);
}

TEST_F(GroupsFixture, ExpansionUndoesAndRedoes) {
  grouptest::TUndoSink sink(*grid);
  grid->GroupBy({Region()});
  grid->Relayout();
  TobgGroup* south = grid->Group(1);
  ASSERT_TRUE(south->Expanded);
  south->SetExpanded(false);
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"Collapse '" + Region()->GetCaption() + u": " + south->GetWideCaption() + u"'");
  EXPECT_FALSE(south->Expanded);
  sink.Items[0]->DoUndo();
  EXPECT_TRUE(south->Expanded);
  EXPECT_EQ(sink.Items.size(), 1u);  // undo records nothing
  sink.Items[0]->DoRedo();
  EXPECT_FALSE(south->Expanded);
  // Setting the same state records nothing.
  south->SetExpanded(false);
  EXPECT_EQ(sink.Items.size(), 1u);
}

TEST_F(GroupsFixture, ExpandingFocusesFirstRowOrFallsBack) {
  grid->GroupBy({Region()});
  TobgGroup* west = grid->Group(2);
  west->SetExpanded(false);
  grid->SetCurrentRow(nullptr);
  west->SetExpanded(true);
  EXPECT_EQ(grid->CurrentRow, west->Children.Bar(0));
  // With every row hidden nothing of kind 4 is found; any kind is taken then (the group row is
  // hidden too, so its footer is not visible either: nothing).
  west->SetExpanded(false);
  grid->SetCurrentRow(nullptr);
  for (TobgRow* r : west->Children) static_cast<TobgDataRow*>(r)->RejectedBy.Add(3);
  EXPECT_FALSE(west->FocusFirstOfKinds(RowKindBit(rkDataRow)));
}

TEST_F(GroupsFixture, FocusLastTakesTheLastVisibleRowOrTheGroup) {
  grid->GroupBy({Region()});
  TobgGroup* north = grid->Group(0);
  EXPECT_TRUE(north->FocusLast());
  EXPECT_EQ(grid->CurrentRow, north->Children.Bar(3));
  north->SetExpanded(false);
  EXPECT_TRUE(north->FocusLast());
  EXPECT_EQ(grid->CurrentRow, north);
}

TEST_F(GroupsFixture, RowAtYFindsRowsGroupsAndFooters) {
  grid->GroupBy({Region()});
  grid->Relayout();
  TobgGroup* south = grid->Group(1);
  TobgRow* row = south->Children.Bar(2);
  EXPECT_EQ(grid->Root().RowAtY(row->GetTop() + 1, true), row);
  EXPECT_EQ(grid->Root().RowAtY(row->GetBottom(), true), row);  // top < y <= bottom
  EXPECT_EQ(grid->Root().RowAtY(south->GetTop() + 1, true), south);
  TobgRow* footer = south->Summaries.Bar(0);
  EXPECT_EQ(grid->Root().RowAtY(footer->GetTop() + 1, true), footer);
  TobgRow* report = grid->Root().Summaries.Bar(0);
  EXPECT_EQ(grid->Root().RowAtY(report->GetTop() + 1, true), report);
  EXPECT_EQ(grid->Root().RowAtY(report->GetBottom() + 50, true), nullptr);
}

TEST_F(GroupsFixture, ExpansionFlagsAndDepth) {
  grid->GroupBy({Region(), grid->Column(1)});
  bool allE = true, allC = true, uniform = true;
  grid->Root().GetExpansionFlags(allE, allC, uniform);
  EXPECT_TRUE(allE);
  EXPECT_FALSE(allC);
  grid->CollapseAll();
  int32_t collapsed = INT32_MAX, expanded = 0;
  uniform = true;
  grid->Root().GetExpandDepth(collapsed, expanded, uniform, true, 0);
  EXPECT_TRUE(uniform);
  EXPECT_EQ(collapsed, 1);  // the root is depth 0
  // One first-level group expanded: no longer uniform.
  grid->Group(1)->SetExpanded(true);
  collapsed = INT32_MAX, expanded = 0, uniform = true;
  grid->Root().GetExpandDepth(collapsed, expanded, uniform, true, 0);
  EXPECT_FALSE(uniform);
  TobgGrouper::ExpandToLevel(grid->Root(), 1, -1, false);
  EXPECT_TRUE(grid->Group(0)->Expanded);
  EXPECT_FALSE(dynamic_cast<TobgGroup*>(grid->Group(0)->Children.Bar(0))->Expanded);
}

TEST_F(GroupsFixture, SummaryRowsAreAddedAndRemovedPerGroupColumn) {
  grid->GroupBy({Region()});
  EXPECT_EQ(grid->Root().GetSummaryRowCount(Region()), 1);
  grid->Root().SetSummaryRowCount(Region(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->Group(i)->Summaries.Count(), 3);
  grid->Root().SetSummaryRowCount(Region(), 0);
  EXPECT_EQ(grid->Group(2)->Summaries.Count(), 0);
  // The report footers: nil column.
  grid->Root().AddSummaryRow(nullptr);
  EXPECT_EQ(grid->Root().Summaries.Count(), 2);
  grid->Root().DeleteSummaryRow(nullptr, -1);
  EXPECT_EQ(grid->Root().Summaries.Count(), 0);
}

TEST_F(GroupsFixture, ClearingCellStylesDropsTheGroupsBeforeTheRows) {
  grid->GroupBy({Region()});
  grid->ClearCellStyles();
  EXPECT_EQ(grid->Root().Children.Count(), 0);
  EXPECT_EQ(grid->OwnedRows.Count(), 0);
  grid->Relayout();
}

TEST_F(GroupsFixture, SearchMatchesCaptionsAndCellsAndExpandsTheGroup) {
  grid->GroupBy({Region()});
  TobgGroup* south = grid->Group(1);
  south->SetExpanded(false);
  auto criteria = TobSearchCriteria::Make(u"*Plums*", false);
  EXPECT_TRUE(grid->Root().Search(*criteria, nullptr));
  EXPECT_TRUE(south->Expanded);  // a match below opened it
  auto none = TobSearchCriteria::Make(u"*Kiwis*", false);
  EXPECT_FALSE(grid->Root().Search(*none, nullptr));
  auto caption = TobSearchCriteria::Make(u"West", false);
  EXPECT_TRUE(grid->Group(2)->Search(*caption, nullptr));
}

TEST_F(GroupsFixture, PrintWalkPrintsFromTheStartRowAndStopsAtTheEndRow) {
  grid->GroupBy({Region()});
  grid->Relayout();
  TBitmap page;
  page.SetSize(600, 800);
  TobPrintWalk walk;
  walk.StartRow = grid->Group(1);
  walk.EndRow = grid->Group(2);
  walk.Pos = TPoint{0, 10};
  grid->Printing = true;
  EXPECT_THROW(grid->Root().Print(page.Canvas(), walk), EobgPrintingComplete);
  grid->Printing = false;
  // The South group: its row, four rows, its footer.
  TobgGroup* south = grid->Group(1);
  int32_t expect = 10 + south->GetHeight() + south->Summaries.Bar(0)->GetHeight();
  for (TobgRow* r : south->Children) expect += r->GetHeight();
  EXPECT_EQ(walk.Pos.Y, expect);
}

}  // namespace
}  // namespace dozo
