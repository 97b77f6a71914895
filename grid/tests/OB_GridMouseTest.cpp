#include <gtest/gtest.h>

#include <QImage>

#include "GroupTestSupport.h"
#include "OB_GridHeaderMenu.h"
#include "OB_GridHeaders.h"
#include "OB_GridThreads.h"
#include "OB_GridTypes.h"
#include "OB_UNDOGrouping.h"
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
    host.Window().Show();
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    for (int i = 0; i < 3; ++i) grid->Column(i)->Sortable = true;
    grid->BehaviourOptions.Include(boColSizing);
    grid->BehaviourOptions.Include(boColMoving);
    grid->BehaviourOptions.Include(boColSorting);
    grid->BehaviourOptions.Include(boRowSizing);
    grid->SetTabStop(true);
    grid->Captions->Visible = true;
    grid->Relayout();
    grid->Repaint();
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
  grid->Repaint();
  const QImage grouped = Screen();
  TRect box;
  grid->GetColRect(Col(u"Product"), true, box);
  const int32_t x = box.Right + 30;
  Press(x, PanelY());
  ASSERT_EQ(grid->State, gsGroupedColSelecting);
  Move(x + 40, PanelY());
  Move(x + 60, PanelY());
  EXPECT_NE(Screen(), grouped);
  grid->DrawRubberBand();
  EXPECT_EQ(Screen(), grouped);
  grid->DrawRubberBand();
  Release(x + 60, PanelY());
  EXPECT_EQ(Screen(), grouped);  // the release erases it
}

TEST_F(MouseFixture, TheRubberBandStartsOnlyWhenSomethingIsGrouped) {
  Press(300, PanelY());
  EXPECT_EQ(grid->State, gsNormal);
  Release(300, PanelY());
}

TEST_F(MouseFixture, RowsAreSizedByTheirBottomEdgeAndNotBelowTwoPixels) {
  TobgRow* row = grid->Row(2);
  const int32_t top = row->GetTop();
  const int32_t x = Mid(Col(u"Product"));
  Press(x, row->GetBottom());
  ASSERT_EQ(grid->State, gsRowSizing);
  Move(x, top - 10);
  EXPECT_EQ(grid->SizingPos, std::max(top + 2, top + row->AutoHeight));
  Move(x, top + 30);
  Release(x, top + 30);
  EXPECT_EQ(row->GetHeight(), 30);
  // Without row-height auto adjust the default height follows.
  EXPECT_EQ(grid->DefaultRowHeight, 30);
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
  grid->Repaint();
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
  grid->Repaint();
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
  const QImage during = Screen();
  const std::string diff = grouptest::CompareGolden(during, "column_drag.png");
  EXPECT_TRUE(diff.empty()) << diff;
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

}  // namespace
}  // namespace dozo
