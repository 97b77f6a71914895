#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_GridTypes.h"
#include "OB_UNDOGrouping.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// Stands where the sequence-number column stands: first in the list, never grouped.
class TFirstPlaceCol : public TobgCol {
 public:
  using TobgCol::TobgCol;
  bool KeepsFirstPlace() const override { return true; }
};

struct GroupingFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  TobgCol* seq = nullptr;
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    seq = new TFirstPlaceCol(grid);
    seq->Width = 20;
    grid->Cols.Insert(0, seq);
  }
  TobgColumn* Col(const char16_t* caption) const {
    for (TobgVerticalBar* b : grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b); c && c->GetCaption() == caption) return c;
    return nullptr;
  }
  int32_t Pos(TobgCol* c) const { return grid->Cols.IndexOf(c); }
};

TEST_F(GroupingFixture, GroupingMovesToLevelPositionsAndUngroupingRestores) {
  TobgColumn* amount = Col(u"Amount");
  TobgColumn* product = Col(u"Product");
  amount->Width = 77;
  ASSERT_TRUE(grid->InsertGroupColumn(0, amount));
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_TRUE(amount->Grouped);
  EXPECT_EQ(Pos(amount), 1);
  EXPECT_EQ(Pos(seq), 0);
  EXPECT_EQ(amount->Width, 14);
  EXPECT_EQ(amount->SavedWidth, 77);
  EXPECT_EQ(amount->SortOrder, 2);  // unsorted becomes ascending
  EXPECT_EQ(grid->GroupIndexOf(amount), 0);
  EXPECT_EQ(grid->GetGroupColumns(0), amount);

  // A new level 0 goes in front; the first grouped column moves one level down.
  ASSERT_TRUE(grid->InsertGroupColumn(0, product));
  EXPECT_EQ(Pos(product), 1);
  EXPECT_EQ(Pos(amount), 2);
  EXPECT_EQ(grid->GroupIndexOf(amount), 1);
  EXPECT_FALSE(grid->CanGroupColumn(product));
  EXPECT_FALSE(grid->InsertGroupColumn(2, product));  // already grouped: nothing

  grid->UngroupColumn(amount);
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_FALSE(amount->Grouped);
  EXPECT_EQ(Pos(amount), 3);  // its saved position
  EXPECT_EQ(grid->GroupIndexOf(amount), -1);
  EXPECT_EQ(grid->SortColumn, amount);  // it keeps its order as the sort column
  EXPECT_EQ(grid->GetColumnSortOrder(amount), 2);
  EXPECT_EQ(grid->GetColumnSortOrder(Col(u"Region")), 0);
}

TEST_F(GroupingFixture, GroupingTheSortColumnClearsIt) {
  TobgColumn* region = Col(u"Region");
  region->SortOrder = 1;
  grid->SortColumn = region;
  grid->GroupByColumn(region);
  EXPECT_EQ(grid->SortColumn, nullptr);
  EXPECT_EQ(region->SortOrder, 1);  // a sorted column keeps its order
  EXPECT_EQ(grid->GetColumnSortOrder(region), 1);
}

TEST_F(GroupingFixture, ErrorsNameTheProblemAndChangeNothing) {
  TobgColumn* region = Col(u"Region");
  region->Visible = false;
  try {
    grid->InsertGroupColumn(0, region);
    FAIL() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Unvisible columns can\"t be grouped");
  }
  EXPECT_EQ(grid->GroupCount, 0);
  EXPECT_FALSE(region->Grouped);
  region->Visible = true;
  EXPECT_THROW(grid->InsertGroupColumn(1, region), EobGridException);
  EXPECT_THROW(grid->InsertGroupColumn(-1, region), EobGridException);
  EXPECT_EQ(grid->GroupCount, 0);
  try {
    grid->GetGroupColumns(0);
    FAIL() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect group column number");
  }
  // A grouped bar that is not a data column.
  seq->Grouped = true;
  try {
    grid->GetGroupColumns(0);
    FAIL() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Incorect column typecast in GetGroupColumns");
  }
}

// An owner that keeps nothing (a suspended undo list) frees each step at once; grouping and
// ungrouping several columns, and changing the group count, must not touch a freed step.
TEST_F(GroupingFixture, AnOwnerThatKeepsNothingFreesTheCompoundStepsSafely) {
  int handed = 0;
  grid->OnAddUndoItem = [&](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
    ++handed;
    item.reset();
    return nullptr;
  };
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product")});
  EXPECT_EQ(grid->GroupCount, 2);
  grid->UngroupColumns({Col(u"Region"), Col(u"Product")}, nullptr, 0, 0);
  EXPECT_EQ(grid->GroupCount, 0);
  grid->SetGroupColCount(1);
  EXPECT_EQ(grid->GroupCount, 1);
  // One compound step per operation, each handed over complete.
  EXPECT_EQ(handed, 3);
}

TEST_F(GroupingFixture, SeveralColumnsMakeOneCompoundStepAndOneColumnAPlainOne) {
  grouptest::TUndoSink sink(*grid);
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product")});
  ASSERT_EQ(sink.Items.size(), 1u);
  auto* compound = dynamic_cast<TUndoComplexGrouping*>(sink.Items[0].get());
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->Caption(), u"Group Columns");
  EXPECT_EQ(compound->Count(), 2);
  EXPECT_EQ(grid->GroupCount, 2);
  EXPECT_EQ(Pos(Col(u"Region")), 1);
  EXPECT_EQ(Pos(Col(u"Product")), 2);
  EXPECT_FALSE(grid->GroupingChanging);

  // Undo ungroups both, redo groups them again at their levels.
  compound->Undo();
  EXPECT_EQ(grid->GroupCount, 0);
  EXPECT_FALSE(Col(u"Region")->Grouped);
  compound->Redo();
  EXPECT_EQ(grid->GroupCount, 2);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Region")), 0);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Product")), 1);

  sink.Items.clear();
  grid->GroupColumns(2, {Col(u"Amount")});
  ASSERT_EQ(sink.Items.size(), 1u);
  auto* single = dynamic_cast<TUndoGroupColumn*>(sink.Items[0].get());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->Level, 2);
  single->Undo();
  EXPECT_FALSE(Col(u"Amount")->Grouped);
  EXPECT_EQ(grid->GroupCount, 2);

  sink.Items.clear();
  grid->UngroupColumns({Col(u"Region"), Col(u"Product")}, nullptr, 0, 0);
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"UnGroup Columns");
  EXPECT_EQ(grid->GroupCount, 0);
}

TEST_F(GroupingFixture, GroupColCountGroupsInListOrderAndUngroupsFromTheDeepest) {
  grouptest::TUndoSink sink(*grid);
  grid->SetGroupColCount(2);
  EXPECT_EQ(grid->GroupCount, 2);
  EXPECT_EQ(grid->GetGroupColumns(0), Col(u"Region"));
  EXPECT_EQ(grid->GetGroupColumns(1), Col(u"Product"));
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"Group Column Count");
  std::vector<WideString> order;
  grid->OnGroupingChanged = [&](TobCustomDBGrid&, TobgCol* c) { order.push_back(c->GetCaption()); };
  grid->SetGroupColCount(0);
  EXPECT_EQ(grid->GroupCount, 0);
  EXPECT_EQ(order, (std::vector<WideString>{u"Product", u"Region"}));
}

TEST_F(GroupingFixture, GroupColCountStopsAtAnInvisibleColumnKeepingWhatWasDone) {
  Col(u"Product")->Visible = false;
  EXPECT_THROW(grid->SetGroupColCount(3), EobGridException);
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_TRUE(Col(u"Region")->Grouped);
  EXPECT_FALSE(grid->GroupingChanging);
  EXPECT_EQ(grid->UpdateCount, 0);
}

TEST_F(GroupingFixture, MoveGroupColumnChangesTheLevel) {
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product"), Col(u"Amount")});
  grid->MoveGroupColumn(Col(u"Amount"), 1);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Amount")), 0);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Region")), 1);
  grid->MoveGroupColumn(Col(u"Amount"), 99);  // clamped to the deepest level
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Amount")), 2);
  EXPECT_EQ(Pos(seq), 0);
}

TEST_F(GroupingFixture, AutoSummaryGivesOtherColumnsSumOrCount) {
  grid->AutoSummary = true;
  TobgColumn* region = Col(u"Region");
  grid->GroupByColumn(region);
  EXPECT_EQ(Col(u"Amount")->GetTotalInfo(0, region).Kind, obtkSum);
  EXPECT_EQ(Col(u"Amount")->GetTotalInfo(0, nullptr).Kind, obtkSum);
  EXPECT_EQ(Col(u"Product")->GetTotalInfo(0, region).Kind, obtkCount);
}

TEST(GroupColors, DefaultsAndSteps) {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  struct Case {
    TColor start, end;
    int32_t high;
    std::vector<TColor> expect;
  };
  const Case cases[] = {
      {0xB0B0B0, 0xE0E0E0, 0, {0xC8C8C8}},
      {0xB0B0B0, 0xE0E0E0, 1, {0xB0B0B0, 0xE0E0E0}},
      {0xB0B0B0, 0xE0E0E0, 2, {0xB0B0B0, 0xC8C8C8, 0xE0E0E0}},
      {0x000000, 0x0A0A0A, 3, {0x000000, 0x030303, 0x060606, 0x090909}},  // truncated steps
      {0x102030, 0xE0E0E0, 0, {0x102030}},                                // not the default pair
      {0xE0E0E0, 0xB0B0B0, 1, {0xE0E0E0, 0xB0B0B0}},                      // downwards
  };
  for (const Case& c : cases) {
    g.StartGroupColor = c.start;
    g.EndGroupColor = c.end;
    std::vector<TColor> colors;
    g.CalcGroupColors(colors, c.high);
    EXPECT_EQ(colors, c.expect) << std::hex << c.start << " " << c.end << " " << c.high;
  }
  std::vector<TColor> none;
  g.CalcGroupColors(none, -1);
  EXPECT_TRUE(none.empty());
}

TEST_F(GroupingFixture, GroupingChangedRecomputesColoursAndFiresEvents) {
  int changed = 0, expanded = 0;
  grid->OnGroupingChanged = [&](TobCustomDBGrid&, TobgCol*) { ++changed; };
  grid->OnGroupExpanded = [&](TobCustomDBGrid&, TobgRow* row) {
    EXPECT_EQ(row, nullptr);
    ++expanded;
  };
  grid->GroupByColumn(Col(u"Region"));
  EXPECT_EQ(grid->GroupColors, std::vector<TColor>{0xC8C8C8});
  EXPECT_EQ(grid->GetGroupColor(Col(u"Region")), TColor(0xC8C8C8));
  grid->GroupByColumn(Col(u"Product"));
  EXPECT_EQ(grid->GroupColors, (std::vector<TColor>{0xB0B0B0, 0xE0E0E0}));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(expanded, 2);
  EXPECT_TRUE(grid->GroupingChangedFlag);
  EXPECT_TRUE(grid->Modified);
}

TEST_F(GroupingFixture, ColourSettersGiveTheSameLevelColours) {
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product"), Col(u"Amount")});
  grid->SetEndGroupColor(0xF0F0F0);
  EXPECT_EQ(grid->GroupColors, (std::vector<TColor>{0xB0B0B0, 0xD0D0D0, 0xF0F0F0}));
}

TEST_F(GroupingFixture, ExpansionStateAndMaxExpandLevel) {
  EXPECT_EQ(grid->GetExpansionState(), 3);
  grid->GroupBy({Col(u"Region"), Col(u"Product")});
  grid->ExpandAll();
  EXPECT_EQ(grid->GetExpansionState(), 0);
  EXPECT_TRUE(grid->GetUniformExpandDepth(false));
  grid->SetMaxExpandLevel(1);
  EXPECT_EQ(grid->MaxExpandLevel, 1);
  for (TobgRow* r : grid->Root().Children) {
    auto* top = static_cast<TobgGroup*>(r);
    EXPECT_TRUE(top->Expanded);
    for (TobgRow* c : top->Children) EXPECT_FALSE(static_cast<TobgGroup*>(c)->Expanded);
  }
  EXPECT_EQ(grid->GetExpansionState(), 2);
  grid->SetMaxExpandLevel(0);
  EXPECT_EQ(grid->GetExpansionState(), 1);
  grid->SetMaxExpandLevel(-5);
  EXPECT_EQ(grid->MaxExpandLevel, INT32_MAX);
}

TEST_F(GroupingFixture, SummaryRowCountIsCappedAtTwelve) {
  grid->GroupBy({Col(u"Region")});
  EXPECT_EQ(grid->GetSummaryRowCount(Col(u"Region")), 1);
  grid->SetSummaryRowCount(Col(u"Region"), 20);
  EXPECT_EQ(grid->GetSummaryRowCount(Col(u"Region")), 12);
  grid->SetSummaryRowCount(Col(u"Region"), 2);
  EXPECT_EQ(grid->GetSummaryRowCount(Col(u"Region")), 2);
  EXPECT_EQ(grid->GetSummaryRowCount(Col(u"Amount")), 0);
}

TEST_F(GroupingFixture, MvTotalsFlagFollowsTheColumnsModes) {
  for (TobgVerticalBar* b : grid->Cols) static_cast<TobgCol*>(b)->MvDisplay.Mode = 255;
  grid->UpdateMvTotalsFlag();
  EXPECT_FALSE(grid->HasMvTotals);
  Col(u"Product")->MvDisplay.Mode = 2;
  grid->UpdateMvTotalsFlag();
  EXPECT_TRUE(grid->HasMvTotals);
  EXPECT_TRUE(grid->Root().Totals.MultiValue());
}

TEST_F(GroupingFixture, GroupedColumnAndDropLevelUnderThePanel) {
  grid->ShowOptions.Include(soGroupingPanel);
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product")});
  grid->Relayout();
  grid->Repaint();
  TRect first, second;
  grid->GetColRect(Col(u"Region"), true, first);
  grid->GetColRect(Col(u"Product"), true, second);
  ASSERT_LT(first.Left, first.Right);
  ASSERT_LE(first.Right, second.Left);
  const int32_t y = first.Top + 1;
  EXPECT_EQ(grid->GroupedColAt(first.Left + 1, y), Col(u"Region"));
  EXPECT_EQ(grid->GroupedColAt(first.Right, y), Col(u"Region"));  // closed at the right
  EXPECT_EQ(grid->GroupedColAt(first.Left, y), nullptr);          // open at the left
  EXPECT_EQ(grid->GroupedColAt(second.Left + 1, y), Col(u"Product"));
  EXPECT_EQ(grid->GroupPosAtX(first.Left), 0);
  EXPECT_EQ(grid->GroupPosAtX((first.Left + first.Right) / 2 + 1), 1);
  EXPECT_EQ(grid->GroupPosAtX(second.Right + 5), 2);
}

}  // namespace
}  // namespace dozo
