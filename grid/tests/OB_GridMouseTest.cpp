#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "GroupTestSupport.h"
#include "OB_GridHeaderMenu.h"
#include "OB_GridBands.h"
#include "OB_GridHeaders.h"
#include "OB_GridThreads.h"
#include "OB_GridTypes.h"
#include "OB_UNDOGrouping.h"
#include "OB_UNDO.h"
#include "UiTypes.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct MouseFixture : ::testing::Test {
  TGroupHost host{600, 300};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(40);
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    host.Window().Show();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    for (int i = 0; i < 3; ++i) grid->Column(i)->Sortable = true;
    grid->BehaviourOptions.Include(boColSizing);
    grid->BehaviourOptions.Include(boColMoving);
    grid->BehaviourOptions.Include(boColSorting);
    grid->BehaviourOptions.Include(boRowSizing);
    grid->SetTabStop(true);
    grid->Captions->Visible = true;
    grid->Relayout();
    ShowBackBuffer();
  }
  // The window shows the back buffer, as a paint event does.
  void ShowBackBuffer() {
    const TRect all{0, 0, grid->BackBuffer.Width(), grid->BackBuffer.Height()};
    grid->Canvas().CopyRect(all, grid->BackBuffer.Canvas(), all);
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  void Press(int32_t x, int32_t y, uint32_t keys = 0) {
    grid->Perform(WM_LBUTTONDOWN, mk::LBUTTON | keys, MakeLParam(x, y));
  }
  void Move(int32_t x, int32_t y) { grid->Perform(WM_MOUSEMOVE, mk::LBUTTON, MakeLParam(x, y)); }
  void Release(int32_t x, int32_t y) { grid->Perform(WM_LBUTTONUP, 0, MakeLParam(x, y)); }
  QImage Screen() const { return grid->ScreenImage().copy(); }
  int32_t CaptionY() const { return grid->ColCaptions->GetTop() + 4; }
  int32_t PanelY() const { return grid->GroupingPanel->GetTop() + grid->GroupingPanel->GetHeight() / 2; }
  int32_t Mid(TobgVerticalBar* c) const { return (c->GetLeft() + c->GetRight()) / 2; }
  TobgColumn* Col(const char16_t* caption) const {
    for (TobgVerticalBar* b : grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b); c && c->GetCaption() == caption) return c;
    return nullptr;
  }
};

TEST_F(MouseFixture, DraggingAColumnEdgeResizesItAndLeavesTheFittingModes) {
  TobgColumn* region = Col(u"Region");
  const int32_t left = region->GetLeft(), width = region->GetWidth();
  grid->SetSizingMode(2);
  grid->Relayout();
  const int32_t w2 = region->GetWidth();
  Press(region->GetRight(), CaptionY());
  ASSERT_EQ(grid->State, gsColSizing);
  Move(region->GetRight() + 30, CaptionY());
  EXPECT_EQ(grid->SizingPos, left + w2 + 30);
  // The line stops at the column's minimum width.
  Move(left - 50, CaptionY());
  EXPECT_EQ(grid->SizingPos, left + region->GetMinWidth());
  Move(left + w2 + 25, CaptionY());
  Release(left + w2 + 25, CaptionY());
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->SizingMode, smNone);
  EXPECT_EQ(region->GetWidth(), w2 + 25);
  (void)width;
}

TEST_F(MouseFixture, APressOnAnEdgeDoesNotFireOnMouseDown) {
  int downs = 0;
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  TobgColumn* region = Col(u"Region");
  Press(region->GetRight(), CaptionY());
  EXPECT_EQ(downs, 0);
  Release(region->GetRight(), CaptionY());
  Press(Mid(region), grid->DataRect.Top + 5);
  EXPECT_EQ(downs, 1);
  Release(Mid(region), grid->DataRect.Top + 5);
}

TEST_F(MouseFixture, SizingLinesAndTheRubberBandLeaveNoTrace) {
  const QImage before = Screen();
  TobgColumn* region = Col(u"Region");
  Press(region->GetRight(), CaptionY());
  EXPECT_NE(Screen(), before);
  Move(region->GetRight() + 20, CaptionY());
  Move(region->GetRight() + 40, CaptionY());
  EXPECT_NE(Screen(), before);
  // Drawing the current line once more takes it away: only the original pixels are left.
  grid->DrawSizingLine(gsColSizing);
  EXPECT_EQ(Screen(), before);
  grid->DrawSizingLine(gsColSizing);
  Release(region->GetRight() + 40, CaptionY());

  // The rubber band in the grouping panel of a grouped grid.
  grid->GroupColumns(0, {Col(u"Product")});
  grid->Relayout();
  ShowBackBuffer();
  const QImage grouped = Screen();
  TRect box;
  grid->GetColRect(Col(u"Product"), true, box);
  const int32_t x = box.Right + 30;
  Press(x, PanelY());
  ASSERT_EQ(grid->State, gsGroupedColSelecting);
  grid->DrawRubberBand();  // away for a moment: the screen as the press left it
  const QImage pressed = Screen();
  grid->DrawRubberBand();
  EXPECT_NE(Screen(), pressed);
  Move(x + 40, PanelY());
  Move(x + 60, PanelY());
  Move(x - 20, PanelY());
  grid->DrawRubberBand();
  EXPECT_EQ(Screen(), pressed);  // every move erased what it had drawn
  grid->DrawRubberBand();
  Release(x - 20, PanelY());
  EXPECT_EQ(Screen(), pressed);  // the release erases it
}

TEST_F(MouseFixture, TheRubberBandStartsOnlyWhenSomethingIsGrouped) {
  Press(300, PanelY());
  EXPECT_EQ(grid->State, gsNormal);
  Release(300, PanelY());
}

TEST_F(MouseFixture, RowsAreSizedByTheirBottomEdgeAndNotBelowTwoPixels) {
  grid->BehaviourOptions.Include(boRowHeightAutoAdjust);
  TobgRow* row = grid->Row(2);
  const int32_t top = row->GetTop();
  const int32_t x = Mid(Col(u"Product"));
  const int32_t defaultHeight = grid->DefaultRowHeight;
  Press(x, row->GetBottom());
  ASSERT_EQ(grid->State, gsRowSizing);
  Move(x, top - 10);
  EXPECT_EQ(grid->SizingPos, std::max(top + 2, top + row->AutoHeight));
  Move(x, top + 30);
  Release(x, top + 30);
  EXPECT_EQ(row->GetHeight(), 30);
  EXPECT_EQ(grid->DefaultRowHeight, defaultHeight);
}

TEST_F(MouseFixture, WithoutAutoAdjustSizingOneRowChangesTheDefaultHeight) {
  TobgRow* row = grid->Row(1);
  const int32_t x = Mid(Col(u"Product"));
  Press(x, row->GetBottom());
  ASSERT_EQ(grid->State, gsRowSizing);
  Move(x, row->GetTop() + 26);
  Release(x, row->GetTop() + 26);
  EXPECT_EQ(grid->DefaultRowHeight, 26);
}

TEST_F(MouseFixture, ACaptionClickSortsWithoutADragThreshold) {
  TobgColumn* amount = Col(u"Amount");
  const int32_t x = Mid(amount);
  Press(x, CaptionY());
  EXPECT_EQ(grid->State, gsColMoving);  // at once
  Release(x, CaptionY());
  EXPECT_EQ(amount->SortOrder, 2);
  Press(x, CaptionY());
  Release(x, CaptionY());
  EXPECT_EQ(amount->SortOrder, 1);
  Press(x, CaptionY());
  Release(x, CaptionY());
  EXPECT_EQ(amount->SortOrder, 2);
}

TEST_F(MouseFixture, DroppingACaptionMovesTheColumn) {
  TobgColumn* region = Col(u"Region");
  TobgColumn* amount = Col(u"Amount");
  Press(Mid(region), CaptionY());
  Move(amount->GetRight() - 5, CaptionY());
  Release(amount->GetRight() - 5, CaptionY());
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->Cols.IndexOf(region), grid->Cols.Count() - 1);
  EXPECT_EQ(region->SortOrder, 0);  // a drop is no click
  EXPECT_EQ(grid->DragImage, nullptr);
}

TEST_F(MouseFixture, DroppingOnThePanelGroupsAndDroppingBackUngroups) {
  grouptest::TUndoSink sink(*grid);
  TobgColumn* product = Col(u"Product");
  Press(Mid(product), CaptionY());
  Move(40, PanelY());
  Release(40, PanelY());
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_TRUE(product->Grouped);
  ASSERT_EQ(sink.Items.size(), 1u);
  grid->Relayout();
  ShowBackBuffer();
  // The grouped column dragged from the panel back to the captions.
  TRect box;
  grid->GetColRect(product, true, box);
  Press((box.Left + box.Right) / 2 - 5, (box.Top + box.Bottom) / 2);
  ASSERT_EQ(grid->State, gsColMoving);
  TobgColumn* amount = Col(u"Amount");
  Move(Mid(amount), CaptionY());
  Release(Mid(amount), CaptionY());
  EXPECT_EQ(grid->GroupCount, 0);
  EXPECT_FALSE(product->Grouped);
}

TEST_F(MouseFixture, ReorderingGroupLevelsIsOneUndoStep) {
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product")});
  grid->Relayout();
  ShowBackBuffer();
  grouptest::TUndoSink sink(*grid);
  TRect first, second;
  grid->GetColRect(Col(u"Region"), true, first);
  grid->GetColRect(Col(u"Product"), true, second);
  Press(second.Left + 4, (second.Top + second.Bottom) / 2);
  ASSERT_EQ(grid->State, gsColMoving);
  Move(first.Left + 2, (first.Top + first.Bottom) / 2);
  Release(first.Left + 2, (first.Top + first.Bottom) / 2);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Product")), 0);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Region")), 1);
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_NE(dynamic_cast<TUndoMoveGroupColumn*>(sink.Items[0].get()), nullptr);
  sink.Items[0]->Undo();
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Region")), 0);
}

TEST_F(MouseFixture, ADragShowsItsImageAndHidingItRestoresTheScreen) {
  const QImage before = Screen();
  TobgColumn* region = Col(u"Region");
  TobgColumn* amount = Col(u"Amount");
  Press(Mid(region), CaptionY());
  Move(Mid(amount) - 10, CaptionY() + 3);
  ASSERT_NE(grid->DragImage, nullptr);
  ASSERT_NE(grid->MarkerBitmap, nullptr);
  grid->HideDragImages();
  EXPECT_EQ(Screen(), before);
  Move(Mid(amount) - 10, CaptionY() + 3);
  Release(Mid(region), CaptionY());  // back over its own caption: a click
  EXPECT_EQ(region->SortOrder, 2);
}

TEST_F(MouseFixture, OverItsOwnPlaceTheMarkerHasNoTriangles) {
  TobgColumn* product = Col(u"Product");
  Press(Mid(product) - 5, CaptionY());
  Move(Mid(product) - 5, CaptionY());
  ASSERT_NE(grid->MarkerBitmap, nullptr);
  const QImage s = Screen();
  bool lime = false;
  for (int y = grid->MarkerPos.Y; y < grid->MarkerPos.Y + grid->MarkerBitmap->Height(); ++y)
    for (int x = grid->MarkerPos.X; x < grid->MarkerPos.X + 7; ++x)
      if (x >= 0 && y >= 0 && x < s.width() && y < s.height() && (s.pixel(x, y) & 0xFFFFFF) == 0x00FF00) lime = true;
  EXPECT_FALSE(lime);
  Release(Mid(product) - 5, CaptionY());
}

TEST_F(MouseFixture, CellSelectingScrollsOneLinePerTickAndReportsBothStateChanges) {
  TobgColumn* product = Col(u"Product");
  int changes = 0;
  grid->OnSelectionChanged = [&](TobCustomDBGrid&) { ++changes; };
  Press(Mid(product), grid->DataRect.Top + 5);
  ASSERT_EQ(grid->State, gsSelecting);
  Move(Mid(product), grid->DataRect.Bottom + 20);
  const int32_t before = grid->VertScrollPos;
  const int counted = changes;
  grid->Perform(WM_TIMER, 1);
  EXPECT_GT(grid->VertScrollPos, before);
  EXPECT_EQ(grid->State, gsSelecting);
  EXPECT_GE(changes - counted, 2);
  // Until the end of the content.
  for (int i = 0; i < 200; ++i) grid->Perform(WM_TIMER, 1);
  EXPECT_EQ(grid->VertScrollPos, grid->ContentHeight - grid->DataRect.Height());
  Release(Mid(product), grid->DataRect.Bottom + 20);
  EXPECT_EQ(grid->State, gsNormal);
}

TEST_F(MouseFixture, TheTimerDoesNotReenterItself) {
  grid->InTimer = true;
  Press(Mid(Col(u"Product")), grid->DataRect.Top + 5);
  Move(Mid(Col(u"Product")), grid->DataRect.Bottom + 20);
  const int32_t before = grid->VertScrollPos;
  grid->Perform(WM_TIMER, 1);
  EXPECT_EQ(grid->VertScrollPos, before);
  grid->InTimer = false;
  Release(Mid(Col(u"Product")), grid->DataRect.Bottom + 20);
}


TEST_F(MouseFixture, RowsMoveByTheirIndicatorAndAClickThereOnlyMakesThemCurrent) {
  grid->BehaviourOptions.Include(boRowMoving);
  grid->Indicator = Col(u"Region");  // the first column stands in for the indicator
  TobgRow* moved = grid->Row(1);
  TobgRow* target = grid->Row(5);
  const int32_t x = Mid(Col(u"Region"));
  const int32_t y = (moved->GetTop() + moved->GetBottom()) / 2;
  Press(x, y);
  ASSERT_EQ(grid->State, gsRowMoving);
  ASSERT_NE(grid->DragImage, nullptr);
  Release(x, y + 1);  // the same indicator cell
  EXPECT_EQ(grid->CurrentRow, moved);
  EXPECT_EQ(grid->Root().Children.IndexOf(moved), 1);
  // Dropped on the lower half of another row: behind it.
  Press(x, y);
  const int32_t below = target->GetBottom() - 2;
  Move(x, below);
  // The marker stays outside the dragged row and inside the data area.
  if (grid->MarkerBitmap) {
    EXPECT_TRUE(grid->MarkerPos.Y + 4 >= grid->DataRect.Top && grid->MarkerPos.Y + 4 <= grid->DataRect.Bottom);
    EXPECT_FALSE(grid->MarkerPos.Y + 4 >= moved->GetTop() && grid->MarkerPos.Y + 4 <= moved->GetBottom());
  }
  Release(x, below);
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->Root().Children.IndexOf(moved), grid->Root().Children.IndexOf(target) + 1);
  EXPECT_EQ(grid->CurrentRow, moved);
  grid->Indicator = nullptr;
}

TEST_F(MouseFixture, SelectedGroupedColumnsMoveTogetherAsOneStep) {
  grid->GroupColumns(0, {Col(u"Region"), Col(u"Product"), Col(u"Amount")});
  grid->Relayout();
  ShowBackBuffer();
  grid->SelectionKind = skColumns;
  Col(u"Product")->Selected = true;
  Col(u"Amount")->Selected = true;
  grouptest::TUndoSink sink(*grid);
  TRect region, product;
  grid->GetColRect(Col(u"Region"), true, region);
  grid->GetColRect(Col(u"Product"), true, product);
  Press(product.Left + 4, (product.Top + product.Bottom) / 2);
  ASSERT_EQ(grid->State, gsColMoving);
  Move(region.Left + 2, (region.Top + region.Bottom) / 2);
  Release(region.Left + 2, (region.Top + region.Bottom) / 2);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Product")), 0);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Amount")), 1);
  EXPECT_EQ(grid->GroupIndexOf(Col(u"Region")), 2);
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"Change Grouping Order");
}

// Two bands: Region and Product in the first, Amount in the second; band captions shown.
struct BandFixture : MouseFixture {
  TobgListBand* first = nullptr;
  TobgListBand* second = nullptr;
  void SetUp() override {
    MouseFixture::SetUp();
    grid->BehaviourOptions.Include(boBandMoving);
    grid->BeginUpdate();
    grid->ShowBands = true;
    first = new TobgListBand(grid);
    second = new TobgListBand(grid);
    grid->Bands.Add(first);
    grid->Bands.Add(second);
    int32_t pos[2] = {0, 0};
    for (int i = 0; i < grid->Cols.Count(); ++i) {
      TobgColumn* col = grid->Column(i);
      TobgListBand* band = i < 2 ? first : second;
      col->RowIndex = 0;
      col->ColIndex = pos[i < 2 ? 0 : 1]++;
      band->AddColumn(col);
    }
    first->Width = grid->Column(0)->Width + grid->Column(1)->Width;
    second->Width = grid->Column(2)->Width;
    grid->BandCaptions = grid->Captions->BandCaptions.get();
    grid->BandCaptions->Visible = true;
    grid->EndUpdate();
    grid->Relayout();
    ShowBackBuffer();
  }
  int32_t BandY() const { return grid->BandCaptions->GetTop() + grid->BandCaptions->GetHeight() / 2; }
};

TEST_F(BandFixture, GoldenColumnDragInProgress) {
  TobgColumn* region = Col(u"Region");
  TobgColumn* product = Col(u"Product");
  Press(Mid(region), CaptionY());
  ASSERT_EQ(grid->State, gsColMoving);
  Move(product->GetRight() - 8, CaptionY() + 2);
  ASSERT_NE(grid->MarkerBitmap, nullptr);
  const std::string diff = grouptest::CompareGolden(Screen(), "column_drag.png");
  EXPECT_TRUE(diff.empty()) << diff;
  Release(product->GetRight() - 8, CaptionY() + 2);
  // Dropped right of the middle of the last column of the line: behind it.
  EXPECT_EQ(region->ColIndex, 1);
  EXPECT_EQ(product->ColIndex, 0);
}

TEST_F(BandFixture, AColumnDroppedIntoAnotherBandMovesThere) {
  TobgColumn* region = Col(u"Region");
  TobgColumn* amount = Col(u"Amount");
  Press(Mid(region), CaptionY());
  Move(amount->GetLeft() + 3, CaptionY());
  Release(amount->GetLeft() + 3, CaptionY());
  EXPECT_EQ(region->GetBand(), second);
  EXPECT_EQ(first->GetColCount(), 1);
}

TEST_F(BandFixture, ABandDropRightOfTheLastBandsMiddleMovesItBehind) {
  ASSERT_EQ(grid->Bands.IndexOf(first), 0);
  Press(Mid(first), BandY());
  ASSERT_EQ(grid->State, gsBandMoving);
  ASSERT_NE(grid->DragImage, nullptr);
  Move(second->GetRight() - 5, BandY());
  Release(second->GetRight() - 5, BandY());
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->Bands.IndexOf(first), 1);
  EXPECT_EQ(grid->Bands.IndexOf(second), 0);
  // A press and release on the same band caption moves nothing.
  Press(Mid(first), BandY());
  Release(Mid(first), BandY());
  EXPECT_EQ(grid->Bands.IndexOf(first), 1);
}

TEST_F(BandFixture, BandEdgesAreDraggedLikeColumnEdges) {
  grid->BehaviourOptions.Include(boBandSizing);
  first->Stretchable = true;
  const int32_t width = first->GetWidth();
  const QImage before = Screen();
  Press(first->GetRight(), BandY());
  ASSERT_EQ(grid->State, gsBandSizing);
  Move(first->GetRight() + 12, BandY());
  grid->DrawSizingLine(gsBandSizing);
  EXPECT_EQ(Screen(), before);
  grid->DrawSizingLine(gsBandSizing);
  Release(first->GetRight() + 12, BandY());
  EXPECT_EQ(first->GetWidth(), width + 12);
}

TEST_F(BandFixture, SelectedColumnsDroppedInABandAreOneStep) {
  grid->SelectionKind = skColumns;
  Col(u"Region")->Selected = true;
  Col(u"Product")->Selected = true;
  std::vector<std::unique_ptr<TUndoItem>> items;
  grid->OnAddUndoItem = [&](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
    auto* compound = dynamic_cast<TCompoundUndoItem*>(item.get());
    items.push_back(std::move(item));
    return compound;
  };
  TobgColumn* amount = Col(u"Amount");
  Press(Mid(Col(u"Region")), CaptionY());
  Move(amount->GetRight() - 3, CaptionY());
  Release(amount->GetRight() - 3, CaptionY());
  EXPECT_EQ(Col(u"Region")->GetBand(), second);
  EXPECT_EQ(Col(u"Product")->GetBand(), second);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->Caption(), u"Columns Position");
}

}  // namespace
}  // namespace dozo
