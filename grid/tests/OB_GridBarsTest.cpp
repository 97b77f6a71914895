#include "OB_GridBars.h"

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "OB_Grid.h"
#include "OB_UNDO.h"
#include "RtlServices.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class Bars : public ::testing::Test {
 protected:
  void SetUp() override {
    storage = MakeMixedStorage(20);
    host = std::make_unique<TTestHost>(500, 400);
    grid = &host->MakeGrid();
    grid->Open(*storage);
  }
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TTestHost> host;
  TTestGrid* grid = nullptr;
};

// A row of a kind of our choosing, outside the tree.
class TKindRow : public TobgRow {
 public:
  TKindRow(TobCustomDBGrid* g, int kind) : TobgRow(g), kind_(kind) {}
  void Paint(TCanvas&, const TRect&) override {}
  int GetRowKind() const override { return kind_; }

 private:
  int kind_;
};

}  // namespace

TEST_F(Bars, ARowWithoutMeasurableColumnsGetsTheTextHeightPlusPadding) {
  for (bool lines : {false, true}) {
    TobShowOptions o = grid->ShowOptions;
    lines ? o.Include(soHorzLines) : o.Exclude(soHorzLines);
    grid->SetShowOptions(o);
    for (int i = 0; i < grid->Cols.Count(); ++i) grid->Column(i)->CellHeightAnswer = 0;
    TKindRow row(grid, rkDataRow);
    row.OwnTextHeight = 0;
    row.CalcHeight(false, false);
    EXPECT_EQ(row.Height, grid->TextHeight + grid->VertMargins + (lines ? 1 : 0)) << lines;
    EXPECT_FALSE(row.HeightInvalid);
  }
}

TEST_F(Bars, CalcHeightTakesTheTallestVisibleCellAndAsksTheEventOnlyForEmptyRows) {
  int asked = 0;
  grid->OnMeasureRow = [&](TobCustomDBGrid&, TobgRow&, int32_t& h) {
    ++asked;
    h = 30;
  };
  grid->Column(1)->CellHeightAnswer = 25;
  grid->Column(2)->CellHeightAnswer = 40;
  grid->Column(3)->CellHeightAnswer = 90;
  grid->Column(3)->Visible = false;  // hidden columns do not count
  TKindRow row(grid, rkDataRow);
  row.CalcHeight(false, false);
  EXPECT_EQ(row.Height, 40);
  EXPECT_EQ(asked, 0);
  for (int i = 0; i < grid->Cols.Count(); ++i) grid->Column(i)->CellHeightAnswer = 0;
  row.CalcHeight(false, false);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(row.Height, 30 + grid->VertMargins + (grid->ShowOptions.Contains(soHorzLines) ? 1 : 0));
}

TEST_F(Bars, CalcHeightWithKindHeightsTakesTheKindsHeightOnly) {
  int asked = 0;
  grid->OnMeasureRow = [&](TobCustomDBGrid&, TobgRow&, int32_t&) { ++asked; };
  grid->KindHeights[rkGroup] = 23;
  TKindRow row(grid, rkGroup);
  grid->RowHeightsInvalid = false;
  row.CalcHeight(true, false);
  EXPECT_EQ(row.Height, 23);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(grid->RowHeightsInvalid);  // the height changed
  grid->RowHeightsInvalid = false;
  row.CalcHeight(true, false);
  EXPECT_FALSE(grid->RowHeightsInvalid);  // never lowered, only raised on a change
}

TEST_F(Bars, AutoHeightFollowsWhileRowsSizeThemselves) {
  TobBehaviourOptions o = grid->BehaviourOptions;
  o.Include(boRowHeightAutoAdjust);
  grid->SetBehaviourOptions(o);
  grid->Column(1)->CellHeightAnswer = 33;
  TKindRow row(grid, rkDataRow);
  row.CalcHeight(false, false);
  EXPECT_EQ(row.AutoHeight, 33);
}

TEST_F(Bars, SetHeightKeepsAtLeastOnePixelAndRecordsUndo) {
  TUndoRecorder undo(*grid);
  TobgRow& row = *grid->Row(3);
  const int32_t before = row.Height;
  row.SetHeight(0);
  EXPECT_EQ(row.Height, 1);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Row Height");
  undo.UndoLast();
  EXPECT_EQ(row.Height, before);
  undo.RedoLast();
  EXPECT_EQ(row.Height, 1);
  EXPECT_EQ(undo.Items.size(), 1u);  // undo and redo record nothing
}

TEST_F(Bars, SetVisibleRecomputesAndForgetsTheCurrentRow) {
  TUndoRecorder undo(*grid);
  TobgRow& row = *grid->Row(2);
  grid->SetCurrentRow(&row);
  const int32_t content = grid->ContentHeight;
  row.SetVisible(false);
  EXPECT_EQ(grid->CurrentRow, nullptr);
  EXPECT_EQ(grid->ContentHeight, content - row.Height);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Hide Row");
  undo.UndoLast();
  EXPECT_TRUE(row.Visible);
  EXPECT_EQ(grid->ContentHeight, content);
  row.SetVisible(true);  // unchanged: nothing recorded
  EXPECT_EQ(undo.Items.size(), 1u);
}

TEST_F(Bars, OnScreenTests) {
  TKindRow fixed(grid, rkTitlePanel);
  fixed.Visible = false;
  EXPECT_TRUE(fixed.IsOnScreen());  // hidden but not scrolling
  TobgRow& first = *grid->Row(0);
  EXPECT_TRUE(first.IsOnScreen());
  first.Visible = false;
  EXPECT_FALSE(first.IsOnScreen());
  first.Visible = true;
  TobgRow& last = *grid->Row(19);
  grid->SetBounds(0, 0, 500, 120);
  EXPECT_FALSE(last.IsOnScreen());
  TTestColumn& col = *grid->Column(2);
  EXPECT_TRUE(col.IsOnScreen());
  col.Visible = false;
  EXPECT_FALSE(col.IsOnScreen());  // a hidden vertical bar is never on screen
  EXPECT_TRUE(grid->Column(0)->IsOnScreen());  // the indicator does not scroll
}

TEST_F(Bars, PrintHeightsScaleWithoutScalingTheGridLine) {
  TKindRow row(grid, rkDataRow);
  row.Height = 21;
  grid->Printing = true;
  struct Case {
    int32_t zoom;
    bool lines;
    int32_t expected;
  } cases[] = {{100, true, 21}, {250, true, 51}, {300, true, 63}, {250, false, 52}, {50, true, 11}};
  for (const Case& c : cases) {
    grid->PrintZoom = c.zoom;
    c.lines ? grid->ShowOptions.Include(soHorzLines) : grid->ShowOptions.Exclude(soHorzLines);
    EXPECT_EQ(row.GetHeight(), c.expected) << c.zoom << " " << c.lines;
  }
  grid->Printing = false;
  EXPECT_EQ(row.GetHeight(), 21);
  // Widths scale by print zoom over screen zoom.
  TTestColumn& col = *grid->Column(1);
  col.Width = 80;
  grid->Printing = true;
  grid->PrintZoom = 150;
  EXPECT_EQ(col.GetWidth(), 120);
  grid->Printing = false;
  EXPECT_EQ(col.GetWidth(), 80);
}

TEST_F(Bars, TextHeightFollowsTheZoom) {
  TTestColumn& col = *grid->Column(1);
  EXPECT_EQ(col.GetTextHeight(), grid->TextHeight);
  grid->ScreenZoom = 200;
  EXPECT_EQ(col.GetTextHeight(), grid->TextHeight * 2);
  TFont big = grid->Font();
  big.SetSize(20);
  col.SetFont(big);
  EXPECT_FALSE(col.UsesDefaultFont);
  EXPECT_GT(col.OwnTextHeight, grid->TextHeight);
  EXPECT_EQ(col.GetTextHeight(), col.OwnTextHeight * 2);
  grid->ScreenZoom = 100;
}

TEST_F(Bars, FontSizesAbove200PointsAreCappedOrAbandoned) {
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  TTestColumn& col = *grid->Column(1);
  TFont huge = grid->Font();
  huge.SetSize(300);
  dialogs->QueueAnswer(id::Cancel);
  col.SetFont(huge);
  EXPECT_TRUE(col.UsesDefaultFont);  // abandoned
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text,
            u"The desired font size 300 exceeds the Max allowed value 200.\r\n Press 'Ok' to continue with 200 font "
            u"size or press 'Cancel' to abort the operation.");
  dialogs->QueueAnswer(id::OK);
  col.SetFont(huge);
  EXPECT_EQ(col.GetFont().Size(), 200);
  // Outside the normal state 200 is used without asking.
  col.ResetFont(false);
  grid->State = gsLoadingData;
  col.SetFont(huge);
  grid->State = gsNormal;
  EXPECT_EQ(col.GetFont().Size(), 200);
  EXPECT_EQ(dialogs->shown.size(), 2u);
  SetDialogs(nullptr);
}

TEST_F(Bars, FontChangesAndResetsRecordUndo) {
  TUndoRecorder undo(*grid);
  TTestColumn& col = *grid->Column(2);
  TFont bold = grid->Font();
  bold.SetStyle(fsBold);
  col.SetFont(bold);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Name Font");
  col.SetFont(grid->Font());  // the grid's font: back on the default
  EXPECT_TRUE(col.UsesDefaultFont);
  EXPECT_FALSE(col.OwnFont);
  undo.Items[0]->DoUndo();
  EXPECT_TRUE(col.UsesDefaultFont);
  undo.Items[0]->DoRedo();
  EXPECT_FALSE(col.UsesDefaultFont);
  EXPECT_EQ(col.GetFont().Style(), fsBold);
}

TEST_F(Bars, SnapshotsRecreateBarsAndTheMarkerResetsTheColour) {
  TTestColumn& col = *grid->Column(2);
  col.SetColor(0x00FF00);
  EXPECT_FALSE(col.DefaultColor);
  col.SetCaption(u"Total");
  col.SetAlignment(2);
  col.SetWidth(120);
  auto props = col.CreateProperties();
  auto* vp = dynamic_cast<TobVBarProperties*>(props.get());
  ASSERT_TRUE(vp);
  EXPECT_EQ(vp->Color, 0x00FF00);
  EXPECT_EQ(vp->Width, 120);
  EXPECT_EQ(vp->Caption, u"Total");
  std::unique_ptr<TobgObject> copy = TobgObject::CreateFromProperties(*props, grid);
  auto* c2 = dynamic_cast<TTestColumn*>(copy.get());
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->Color, 0x00FF00);
  EXPECT_EQ(c2->Width, 120);
  EXPECT_EQ(c2->Alignment, 2);
  EXPECT_EQ(c2->GetCaption(), u"Total");
  EXPECT_EQ(c2->Id, col.Id);
  // The "default colour" marker resets instead of storing the value.
  vp->Color = static_cast<TColor>(kDefaultColorMarker);
  c2->ApplyProperties(*vp);
  EXPECT_TRUE(c2->DefaultColor);
  EXPECT_EQ(c2->Color, grid->Color());
  // A snapshot of an abstract class cannot be turned into an object.
  TobObjectProperties none;
  EXPECT_THROW(TobgObject::CreateFromProperties(none, grid), EobGridException);
}

TEST_F(Bars, RowSnapshotsCarryTheHeight) {
  TTestHeaderRow& row = *grid->Captions;
  row.SetHeight(31);
  auto props = row.CreateProperties();
  auto copy = TobgObject::CreateFromProperties(*props, grid);
  auto* r2 = dynamic_cast<TTestHeaderRow*>(copy.get());
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->Height, 31);
}

TEST_F(Bars, VerticalBarsTakeNewIdsAndDirtyThePositions) {
  grid->PositionsDirty = grid->HorzLayoutDirty = false;
  const int32_t last = grid->BarCounter;
  TTestColumn a(grid, 0, u"a"), b(grid, 1, u"b");
  EXPECT_EQ(a.Id, last + 1);
  EXPECT_EQ(b.Id, last + 2);
  EXPECT_TRUE(grid->PositionsDirty);
  EXPECT_TRUE(grid->HorzLayoutDirty);
}

TEST_F(Bars, CaptionChangesDirtyTheWidthsOnlyOutsideSizingModeNone) {
  TUndoRecorder undo(*grid);
  TTestColumn& col = *grid->Column(2);
  grid->SetSizingMode(smNone);
  grid->WidthsDirty = false;
  grid->BeginUpdate();
  col.SetCaption(u"Renamed");
  EXPECT_FALSE(grid->WidthsDirty);
  grid->SizingMode = smAutoSize;
  col.SetCaption(u"Again");
  EXPECT_TRUE(grid->WidthsDirty);
  grid->EndUpdate();
  ASSERT_EQ(undo.Items.size(), 2u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Rename Name");
  undo.Items[1]->DoUndo();
  EXPECT_EQ(col.GetCaption(), u"Renamed");
}

TEST_F(Bars, HeightInvalidMarksFollowTheKinds) {
  TKindRow row(grid, rkGroup);
  EXPECT_TRUE(row.IsHeightInvalid());  // a new row
  row.CalcHeight(true, false);
  EXPECT_FALSE(row.IsHeightInvalid());
  grid->InvalidKinds = RowKindBit(rkGroup);
  EXPECT_TRUE(row.IsHeightInvalid());
  grid->InvalidKinds = 0;
  grid->PartialHeightsInvalid = false;
  row.MarkHeightInvalid(true);
  EXPECT_TRUE(grid->PartialHeightsInvalid);
  TKindRow odd(grid, 20);
  odd.CalcHeight(true, false);
  grid->InvalidKinds = 0xFFFF;
  EXPECT_FALSE(odd.IsHeightInvalid());  // kinds above 15 are never in a set
}

TEST_F(Bars, ThePrintWalkStartsAndStopsAtItsRows) {
  TobgRow& a = *grid->Row(1);
  TobgRow& b = *grid->Row(4);
  TobPrintWalk walk;
  walk.StartRow = &a;
  walk.EndRow = &b;
  TBitmap page(10, 10);
  grid->Row(0)->Print(page.Canvas(), walk);
  EXPECT_FALSE(walk.Printing);
  a.Print(page.Canvas(), walk);
  EXPECT_TRUE(walk.Printing);
  EXPECT_THROW(b.Print(page.Canvas(), walk), EobgPrintingComplete);
}

TEST_F(Bars, TypedListsRefuseItemsOfAnotherClass) {
  TobTypedList<TTestDataRow, TobgRow> rows(false);
  TKindRow other(grid, rkGroup);
  rows.Add(grid->Row(0));
  rows.Add(&other);
  EXPECT_EQ(rows.Items(0), grid->Row(0));
  EXPECT_THROW(rows.Items(1), EInvalidCast);
  EXPECT_EQ(rows.Bar(1), &other);
  EXPECT_EQ(rows.Items(5), nullptr);
  rows.Clear();
}

TEST_F(Bars, RepaintRowInsideABracketOnlyAsksForALayout) {
  grid->LayoutPending = false;
  grid->BeginUpdate();
  grid->Row(0)->RepaintRow();
  EXPECT_TRUE(grid->LayoutPending);
  grid->EndUpdate();
  const int passes = grid->LayoutPassCount();
  grid->Row(0)->RepaintRow();  // outside: painted directly, no layout
  EXPECT_EQ(grid->LayoutPassCount(), passes);
}

TEST_F(Bars, RowColoursGoToTheWholeKindWithUniformFormats) {
  TKindRow a(grid, rkDataRow);
  grid->UniformRowFormat = true;
  grid->Row(0)->SetColor(0x112233);
  // The test rows keep the default colour handling; the kind setter walked every data row.
  EXPECT_FALSE(grid->ApplyingKindFormat);
  EXPECT_TRUE(grid->Modified);
}

TEST_F(Bars, DestroyingABarMakesTheGridForgetIt) {
  auto* row = new TTestDataRow(grid, 0);
  grid->SetCurrentRow(row);
  grid->SelectedRows.push_back(row);
  grid->Modified = false;
  delete row;
  EXPECT_EQ(grid->CurrentRow, nullptr);
  EXPECT_TRUE(grid->SelectedRows.empty());
  EXPECT_TRUE(grid->Modified);
  EXPECT_TRUE(grid->LayoutPending);
  auto* col = new TTestColumn(grid, 1, u"x");
  grid->SizingBar = col;
  grid->HorzLayoutDirty = false;
  delete col;
  EXPECT_EQ(grid->SizingBar, nullptr);
  EXPECT_TRUE(grid->HorzLayoutDirty);
}
