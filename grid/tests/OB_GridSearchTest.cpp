// Selection operations (kinds, ranges, groups), immediate cell repaints, the copy to the
// clipboard, row look-up by name, the search with its wildcards and stepping, and showing only
// the rows with hits.
#include <gtest/gtest.h>

#include <QImage>

#include "GroupTestSupport.h"
#include "OB_GridClipBoard.h"
#include "OB_GridExport.h"
#include "OB_GridSelection.h"
#include "OB_UNDO.h"
#include "RtlNumbers.h"
#include "UiStdCtrls.h"
#include "UiTypes.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct Selecting : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(9);
  int selectionEvents = 0;
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    TobBehaviourOptions o = grid->BehaviourOptions;
    o.Exclude(boRowSelect);
    o.Include(boRangeSelection);
    grid->BehaviourOptions = o;
    grid->Relayout();
    grid->OnSelectionChanged = [this](TobCustomDBGrid&) { ++selectionEvents; };
  }
  TobgRow* R(int i) const { return grid->Row(i); }
  TobgColumn* C(int i) const { return grid->Column(i); }
};

TEST_F(Selecting, ClearSelectionOfNothingFiresNoEvent) {
  grid->ClearSelection();
  EXPECT_EQ(selectionEvents, 0);
  EXPECT_EQ(grid->SelectionKind, 0);
  grid->SelectionKind = skCells;
  grid->AddSelection(R(1), C(0), false);
  grid->SetCurrentRow(R(1));
  grid->SetCurrentCol(C(0));
  selectionEvents = 0;
  grid->ClearSelection();
  EXPECT_GE(selectionEvents, 1);
  EXPECT_TRUE(C(0)->SelectedCells.empty());
  EXPECT_EQ(grid->CurrentRow, nullptr);
  EXPECT_EQ(grid->CurrentCol, nullptr);
}

TEST_F(Selecting, AddSelectionNeedsAKind) {
  grid->SelectionKind = 0;
  try {
    grid->AddSelection(R(0), C(0), false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Incorrect AddSelection call");
  }
}

TEST_F(Selecting, KindFollowsTheStateAndAChangeEmptiesTheSelection) {
  struct Case {
    TobGridState state;
    bool rowSelect;
    uint8_t kind;
  };
  for (const Case& c : {Case{gsNormal, false, skCells}, Case{gsNormal, true, skRows},
                        Case{gsColSelecting, false, skColumns}, Case{gsGroupedColSelecting, true, skColumns},
                        Case{gsBandSelecting, false, skBands}}) {
    grid->SelectionKind = 9;
    C(1)->SelectedCells = {R(2)};
    grid->State = c.state;
    TobBehaviourOptions o = grid->BehaviourOptions;
    if (c.rowSelect) o.Include(boRowSelect);
    else o.Exclude(boRowSelect);
    grid->BehaviourOptions = o;
    grid->SetSelectionKindFromState();
    EXPECT_EQ(grid->SelectionKind, c.kind) << int(c.state);
    EXPECT_TRUE(C(1)->SelectedCells.empty());
  }
  grid->State = gsNormal;
}

TEST_F(Selecting, RangeSelectsTheRectangleBetweenTheCurrentCellAndTheTarget) {
  grid->SelectionKind = skCells;
  grid->SetCurrentRow(R(1));
  grid->SetCurrentCol(C(0));
  grid->SelectRange(R(3), C(1));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 9; ++r)
      EXPECT_EQ(grid->IsSelected(R(r), C(c)), c <= 1 && r >= 1 && r <= 3) << r << "," << c;
  EXPECT_EQ(grid->AnchorRow, R(3));
  // A smaller range drops what left it.
  grid->SelectRange(R(2), C(0));
  EXPECT_FALSE(grid->IsSelected(R(3), C(0)));
  EXPECT_FALSE(grid->IsSelected(R(2), C(1)));
  EXPECT_TRUE(grid->IsSelected(R(2), C(0)));
}

TEST_F(Selecting, RangeBetweenAGroupedAndAnUngroupedColumnDoesNothing) {
  grid->GroupBy({C(0)});
  C(0)->Grouped = true;
  grid->Relayout();
  grid->SelectionKind = skCells;
  grid->SetCurrentRow(R(1));
  grid->SetCurrentCol(C(1));
  C(1)->SelectedCells.clear();
  grid->SelectRange(R(3), C(0));
  EXPECT_TRUE(C(0)->SelectedCells.empty());
  EXPECT_TRUE(C(1)->SelectedCells.empty());
  EXPECT_EQ(grid->AnchorRow, nullptr);
  // Without the range option nothing happens either.
  TobBehaviourOptions o = grid->BehaviourOptions;
  o.Exclude(boRangeSelection);
  grid->BehaviourOptions = o;
  grid->SelectRange(R(3), C(1));
  EXPECT_TRUE(C(1)->SelectedCells.empty());
}

TEST_F(Selecting, EntireGroupSelectionTogglesTheGroupWithItsRows) {
  grid->GroupBy({C(0)});
  grid->Relayout();
  TobBehaviourOptions o = grid->BehaviourOptions;
  o.Include(boEntireGroupSelection);
  o.Include(boRowSelect);
  grid->BehaviourOptions = o;
  grid->SelectionKind = skRows;
  TobgGroup* g = grid->Group(0);
  ASSERT_TRUE(g);
  grid->AddSelection(g, nullptr, false);
  EXPECT_TRUE(g->IsSelected());
  for (TobgRow* child : g->Children) EXPECT_TRUE(child->IsSelected());
  EXPECT_FALSE(grid->RemoveSelection(g, nullptr, false));
  EXPECT_FALSE(g->IsSelected());
  for (TobgRow* child : g->Children) EXPECT_FALSE(child->IsSelected());
}

TEST_F(Selecting, RepaintCellImmediatelyShowsTheSelectionOnScreen) {
  grid->SelectionKind = skCells;
  grid->AddSelection(R(2), C(1), false);
  grid->SetCurrentRow(R(0));
  // Paint the back buffer's cell over with a marker colour: only an immediate repaint puts the
  // cell's own pixels on screen.
  const TRect cell{C(1)->GetLeft(), R(2)->GetTop(), C(1)->GetRight(), R(2)->GetBottom()};
  const QPoint mid((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2 - 3);
  grid->Canvas().FillRectWith(cell, 0x0000FF);
  const QRgb before = grid->ScreenImage().pixel(mid);
  grid->RepaintCell(R(2), C(1), true);
  const QRgb after = grid->ScreenImage().pixel(mid);
  EXPECT_NE(before, after);
  EXPECT_EQ(after, grouptest::GridImage(*grid).pixel(mid));
}

TEST_F(Selecting, FindRowByNameFindsRecordsOutOfOrder) {
  TobDataRows reversed{false};
  for (int32_t i = grid->OwnedRows.Count() - 1; i >= 0; --i) reversed.Add(grid->Row(i));
  grid->DataRows = &reversed;
  for (int32_t rec : {0, 4, 8}) EXPECT_EQ(grid->FindRowByName(u"R" + IntToStrW(rec)), R(rec)) << rec;
  for (const char16_t* bad : {u"R", u"R9", u"Rx", u"r4", u"4"}) EXPECT_EQ(grid->FindRowByName(bad), nullptr) << WideToAnsi(bad);
  EXPECT_EQ(grid->FindRowByName(grid->GroupingPanel->GetName()), grid->GroupingPanel);
  grid->DataRows = &grid->OwnedRows;
}

TEST_F(Selecting, FindRowByNameR12) {
  TGroupHost host2;
  TGroupGrid& big = host2.MakeGrid();
  std::unique_ptr<TobDataStorage> s = grouptest::MakeSalesStorage(20);
  big.Open(*s, {u"Region", u"Product", u"Amount"});
  TobDataRows shuffled{false};
  for (int32_t i : {19, 3, 12, 0, 7, 15, 1, 2, 4, 5, 6, 8, 9, 10, 11, 13, 14, 16, 17, 18}) shuffled.Add(big.Row(i));
  big.DataRows = &shuffled;
  EXPECT_EQ(big.FindRowByName(u"R12"), big.Row(12));
  big.DataRows = &big.OwnedRows;
}

// ---- copy ----

TEST_F(Selecting, CopyOfAnEmptySelectionCopiesTheWholeGrid) {
  grid->SelectionKind = skCells;
  grid->ClearSelection();
  Clipboard().SetAsText(u"old");
  grid->Perform(WM_COPY);
  const WideString text = Clipboard().AsText();
  EXPECT_EQ(text.find(u"North\tApples\t0\r\n"), 0u) << WideToAnsi(text);
  EXPECT_NE(text.find(u"South\tPears\t\r\n"), WideString::npos);  // a null amount stays an empty cell
  EXPECT_NE(text.find(u"West\tPlums\t80"), WideString::npos);
}

TEST_F(Selecting, SelectionOnlyExportWalksTheRowsWithSelectedCells) {
  grid->SelectionKind = skCells;
  grid->AddSelection(R(1), C(1), false);
  grid->AddSelection(R(4), C(1), false);
  EXPECT_TRUE(R(1)->HasSelectedCells());
  EXPECT_FALSE(R(2)->HasSelectedCells());
  TobGridToClipBoardText exporter(*grid, false);
  exporter.Execute();
  // Only the two rows with selected cells, only their column.
  EXPECT_EQ(exporter.Text, u"Apples\r\nPears\r\n");
  EXPECT_EQ(Clipboard().AsText(), exporter.Text);
  // The copy of the selection object is the same.
  Clipboard().SetAsText(u"");
  grid->Selection->CopyToClipboard();
  EXPECT_EQ(Clipboard().AsText(), exporter.Text);
}

TEST_F(Selecting, CopyOfSelectedWholeRowsHoldsEveryVisibleColumnOfThem) {
  grid->BehaviourOptions.Include(boRowSelect);
  grid->Column(1)->SetVisible(false);
  grid->Relayout();
  grid->SelectionKind = skRows;
  grid->AddSelection(R(1), nullptr, false);
  grid->AddSelection(R(3), nullptr, false);
  ASSERT_EQ(grid->SelectedRows.size(), 2u);
  Clipboard().SetAsText(u"old");
  grid->Perform(WM_COPY);
  EXPECT_EQ(Clipboard().AsText(), u"South\t10\r\nNorth\t30\r\n");
}

// ---- focus colours ----

TEST_F(Selecting, AnInactiveGridShowsTheLightSelectionColour) {
  grid->LightHighlightColor = 0xCCEEEE;
  grid->Selection->SelectionColor = grid->HighlightColor;
  bool active = false;
  grid->ApplicationActive = [&] { return active; };
  grid->UpdateFocusColors();
  EXPECT_EQ(grid->Selection->SelectionColor, grid->LightHighlightColor);
  // Another colour set by the user stays.
  grid->Selection->SelectionColor = 0x123456;
  grid->UpdateFocusColors();
  EXPECT_EQ(grid->Selection->SelectionColor, TColor(0x123456));
  grid->Selection->SelectionColor = grid->LightHighlightColor;
  active = true;
  grid->SetFocus();
  if (grid->Focused()) {
    grid->UpdateFocusColors();
    EXPECT_EQ(grid->Selection->SelectionColor, grid->HighlightColor);
  }
}

// ---- search ----

struct Searching : Selecting {
  std::vector<std::pair<TobgRow*, TobgCol*>> Hits() const {
    std::vector<std::pair<TobgRow*, TobgCol*>> out;
    for (TobCellNode* n : grid->SearchHits.Nodes()) out.emplace_back(n->Row, n->Col);
    return out;
  }
};

TEST_F(Searching, WildcardsAndCaseSensitivity) {
  struct Case {
    const char16_t* pattern;
    bool caseSensitive;
    size_t hits;
  };
  // Regions: North South West (3 each); products: Apples Pears Plums (3 each).
  for (const Case& c : {Case{u"*th", false, 6}, Case{u"*TH", false, 6}, Case{u"*TH", true, 0},
                        Case{u"P?ars", false, 3}, Case{u"p*s", false, 6}, Case{u"West", false, 3},
                        Case{u"Wes", false, 0}}) {
    const bool found = grid->SearchText(c.pattern, c.caseSensitive, nullptr);
    EXPECT_EQ(found, c.hits > 0) << WideToAnsi(c.pattern);
    EXPECT_EQ(Hits().size(), c.hits) << WideToAnsi(c.pattern);
  }
}

TEST_F(Searching, HitCellsPaintInTheSearchColour) {
  ASSERT_TRUE(grid->SearchText(u"Pears", false, C(1)));  // rows 3 4 5
  grid->SetCurrentCol(C(2));  // the current column shows as selected
  grid->Relayout();
  const QImage image = grouptest::GridImage(*grid);
  auto at = [&](int r, int c) {
    return image.pixel(C(c)->GetRight() - 4, (R(r)->GetTop() + R(r)->GetBottom()) / 2);
  };
  const QRgb search = qRgb(0xFF, 0xDF, 0x2D);  // SearchColor $2DDFFF
  EXPECT_EQ(at(5, 1), search);
  EXPECT_NE(at(6, 1), search);
  EXPECT_NE(at(5, 0), search);
}

TEST_F(Searching, EmptyTextKeepsThePreviousHits) {
  ASSERT_TRUE(grid->SearchText(u"North", false, C(0)));
  const auto before = Hits();
  EXPECT_FALSE(grid->SearchText(u"", false, nullptr));
  EXPECT_EQ(Hits(), before);
}

TEST_F(Searching, ASearchWhileLoadingChangesNothing) {
  ASSERT_TRUE(grid->SearchText(u"North", false, C(0)));
  grid->PushState(gsLoadingData);
  EXPECT_FALSE(grid->SearchText(u"South", false, C(0)));
  grid->PopState();
  EXPECT_EQ(Hits().front().first, R(0));
}

TEST_F(Searching, FindNextHitStepsInTheOrderFoundAndStopsAtTheLast) {
  ASSERT_TRUE(grid->SearchText(u"South", false, C(0)));  // rows 1 4 7
  EXPECT_EQ(grid->CurrentRow, R(1));
  EXPECT_EQ(grid->CurrentCol, C(0));
  EXPECT_TRUE(grid->FindNextHit());
  EXPECT_EQ(grid->CurrentRow, R(4));
  EXPECT_TRUE(grid->FindNextHit());
  EXPECT_EQ(grid->CurrentRow, R(7));
  EXPECT_FALSE(grid->FindNextHit());
  EXPECT_EQ(grid->CurrentRow, R(7));
  EXPECT_FALSE(grid->FindNextHit());
  EXPECT_EQ(grid->SearchHits.Cursor->Row, R(7));
  grid->ClearSearch();
  EXPECT_FALSE(grid->FindNextHit());
}

TEST_F(Searching, ARowThatGoesAwayLeavesTheHitsAndTheSelectedCells) {
  ASSERT_TRUE(grid->SearchText(u"South", false, C(0)));  // rows 1 4 7
  grid->SelectionKind = skCells;
  grid->AddSelection(R(4), C(2), false);
  grid->ForgetRow(R(4));
  EXPECT_FALSE(grid->IsSearchHit(R(4), C(0)));
  EXPECT_EQ(Hits().size(), 2u);
  EXPECT_TRUE(C(2)->SelectedCells.empty());
  EXPECT_TRUE(grid->FindNextHit());
  EXPECT_EQ(grid->CurrentRow, R(7));
}

TEST_F(Searching, ShowMatchingOnlyHidesRowsWithoutHitsAndUndoes) {
  grouptest::TUndoSink undo(*grid);
  int modeEvents = 0;
  grid->OnSearchModeChanged = [&](TobCustomDBGrid&) { ++modeEvents; };
  ASSERT_TRUE(grid->SearchText(u"West", false, nullptr));  // rows 2 5 8
  grid->SetShowMatchingRecordsOnly(true);
  EXPECT_EQ(modeEvents, 1);
  for (int r = 0; r < 9; ++r) EXPECT_EQ(R(r)->GetVisible(), r % 3 == 2) << r;
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Show Only Matching Records");
  grid->SetShowMatchingRecordsOnly(true);  // unchanged: nothing
  EXPECT_EQ(undo.Items.size(), 1u);
  undo.Items[0]->Undo();
  EXPECT_FALSE(grid->ShowMatchingOnly);
  for (int r = 0; r < 9; ++r) EXPECT_TRUE(R(r)->GetVisible()) << r;
  EXPECT_EQ(undo.Items.back()->Caption(), u"Show All Records");
  // Without hits every row shows even in that mode.
  grid->SetShowMatchingRecordsOnly(true);
  grid->ClearSearch();
  for (int r = 0; r < 9; ++r) EXPECT_TRUE(R(r)->GetVisible()) << r;
}

}  // namespace
}  // namespace dozo
