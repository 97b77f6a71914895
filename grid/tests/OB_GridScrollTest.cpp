// Scroll-bar messages, the wheel, the input filter while a worker owns the grid, thumb positions,
// the look-ups by position and by name, the click test and cell clipping.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_FilterDlg.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "UiKeys.h"
#include "UiTypes.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

uintptr_t ScrollParam(uint32_t code, int32_t pos = 0) { return (uintptr_t(uint16_t(pos)) << 16) | code; }

struct ScrollFixture : ::testing::Test {
  TGroupHost host{600, 400};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(200);
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, 400);
    grid->BehaviourOptions.Exclude(boRowSelect);
    grid->ColCaptions->Visible = true;
    grid->Relayout();
    ASSERT_GT(grid->ContentHeight, grid->DataRect.Height());
    ASSERT_GT(grid->ScrollWidth, grid->ScrollRect.Width());
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  intptr_t VScroll(uint32_t code, int32_t pos = 0) { return grid->Perform(WM_VSCROLL, ScrollParam(code, pos)); }
  intptr_t HScroll(uint32_t code, int32_t pos = 0) { return grid->Perform(WM_HSCROLL, ScrollParam(code, pos)); }
  void Wheel(int32_t delta) {
    TMessage m{WM_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(delta))) << 16, MakeLParam(10, 10), 0, {}};
    grid->Perform(m);
  }
  TobgRow* FirstVisibleRow() { return grid->RowAtY(grid->DataRect.Top + 1, true); }
};

TEST_F(ScrollFixture, LineCodesMoveOneRowAndAnswerZero) {
  TobgRow* first = FirstVisibleRow();
  ASSERT_NE(first, nullptr);
  TobgRow* below = grid->RowAtY(grid->DataRect.Bottom + 1, true);
  ASSERT_NE(below, nullptr);
  const int32_t hidden = below->GetBottom() - grid->DataRect.Bottom;
  EXPECT_EQ(VScroll(sb::LINEDOWN), 0);
  EXPECT_EQ(grid->VertScrollPos, hidden);  // the row just below the data area is now the last one
  EXPECT_EQ(below->GetBottom(), grid->DataRect.Bottom);
  EXPECT_EQ(VScroll(sb::LINEUP), 0);
  EXPECT_EQ(grid->VertScrollPos, 0);
  EXPECT_EQ(VScroll(sb::LINEUP), 0);  // nothing above the first row
  EXPECT_EQ(grid->VertScrollPos, 0);
}

TEST_F(ScrollFixture, ThumbTrackSetsThePositionAndThumbPositionLeavesIt) {
  const int32_t maxPos = grid->ContentHeight - grid->DataRect.Height();
  VScroll(sb::THUMBTRACK, 30);
  EXPECT_EQ(grid->VertScrollPos, std::min(maxPos, 30 * grid->VertScrollUnit));
  const int32_t pos = grid->VertScrollPos;
  VScroll(sb::THUMBPOSITION, 2);  // the release applies nothing more
  EXPECT_EQ(grid->VertScrollPos, pos);
  VScroll(sb::THUMBTRACK, 60000);  // beyond the end: the last page
  EXPECT_EQ(grid->VertScrollPos, maxPos);
  VScroll(sb::ENDSCROLL);
  EXPECT_EQ(grid->VertScrollPos, maxPos);
}

TEST_F(ScrollFixture, TopAndBottomCodesMoveTheCurrentRow) {
  VScroll(sb::BOTTOM);
  EXPECT_EQ(grid->CurrentRow, grid->Row(199));
  EXPECT_EQ(grid->VertScrollPos, grid->ContentHeight - grid->DataRect.Height());
  VScroll(sb::TOP);
  EXPECT_EQ(grid->CurrentRow, grid->Row(0));
  EXPECT_EQ(grid->VertScrollPos, 0);
}

TEST_F(ScrollFixture, PageCodesMoveAboutAPage) {
  VScroll(sb::PAGEDOWN);
  const int32_t page = grid->DataRect.Height() - 16;
  EXPECT_GE(grid->VertScrollPos, page);
  EXPECT_LE(grid->VertScrollPos, page + grid->Row(0)->Height + 16);
  VScroll(sb::PAGEUP);
  EXPECT_LT(grid->VertScrollPos, grid->Row(0)->Height + 16);
}

TEST_F(ScrollFixture, ScrollMessagesAreIgnoredWhileScrollingLayingOutOrBusy) {
  struct Case {
    const char* name;
    std::function<void(TobCustomDBGrid&)> set, reset;
  };
  const std::vector<Case> cases = {
      {"vertical scrolling", [](TobCustomDBGrid& g) { g.VertScrolling = true; },
       [](TobCustomDBGrid& g) { g.VertScrolling = false; }},
      {"horizontal scrolling", [](TobCustomDBGrid& g) { g.HorzScrolling = true; },
       [](TobCustomDBGrid& g) { g.HorzScrolling = false; }},
      {"layout", [](TobCustomDBGrid& g) { g.InLayout = true; }, [](TobCustomDBGrid& g) { g.InLayout = false; }},
      {"busy state", [](TobCustomDBGrid& g) { g.State = gsLoadingData; },
       [](TobCustomDBGrid& g) { g.State = gsNormal; }},
      {"busy state saved on the stack",
       [](TobCustomDBGrid& g) {
         g.StateStack = {gsIndexing};
         g.State = gsColMoving;
       },
       [](TobCustomDBGrid& g) {
         g.StateStack.clear();
         g.State = gsNormal;
       }},
  };
  for (const Case& c : cases) {
    c.set(*grid);
    EXPECT_EQ(VScroll(sb::LINEDOWN), 0) << c.name;
    EXPECT_EQ(HScroll(sb::LINERIGHT), 0) << c.name;
    EXPECT_EQ(VScroll(sb::THUMBTRACK, 50), 0) << c.name;
    c.reset(*grid);
    EXPECT_EQ(grid->VertScrollPos, 0) << c.name;
    EXPECT_EQ(grid->HorzScrollPos, 0) << c.name;
  }
}

TEST_F(ScrollFixture, HorizontalCodesScrollByATenthAPageAndTheThumb) {
  const int32_t width = grid->ScrollRect.Width();
  const int32_t last = grid->ScrollWidth - width;
  ASSERT_GT(last, width);
  HScroll(sb::LINERIGHT);
  EXPECT_EQ(grid->HorzScrollPos, width / 10);
  HScroll(sb::PAGERIGHT);
  EXPECT_EQ(grid->HorzScrollPos, std::min(last, width / 10 + width - 16));
  HScroll(sb::PAGERIGHT);  // limited by the end
  EXPECT_EQ(grid->HorzScrollPos, last);
  HScroll(sb::LINELEFT);
  EXPECT_EQ(grid->HorzScrollPos, last - width / 10);
  HScroll(sb::PAGELEFT);
  HScroll(sb::PAGELEFT);
  EXPECT_EQ(grid->HorzScrollPos, 0);
  HScroll(sb::PAGELEFT);  // limited by the start
  EXPECT_EQ(grid->HorzScrollPos, 0);
  HScroll(sb::THUMBTRACK, 100);
  EXPECT_EQ(grid->HorzScrollPos, 100 * grid->HorzScrollUnit);
  EXPECT_EQ(grid->Column(0)->GetLeft(), grid->ScrollRect.Left - 100 * grid->HorzScrollUnit);
  HScroll(sb::THUMBTRACK, 30000);  // limited by the end
  EXPECT_EQ(grid->HorzScrollPos, grid->ScrollWidth - grid->ScrollRect.Width());
  HScroll(sb::LEFT);
  EXPECT_EQ(grid->CurrentCol, grid->Column(0));
  EXPECT_EQ(grid->HorzScrollPos, 0);
  HScroll(sb::RIGHT);
  EXPECT_EQ(grid->CurrentCol, grid->Column(2));
}

TEST_F(ScrollFixture, TheThumbFollowsTheContent) {
  VScroll(sb::THUMBTRACK, 40);
  EXPECT_EQ(grid->GetScrollPos(sb::VERT), grid->VertScrollPos / grid->VertScrollUnit);
  HScroll(sb::THUMBTRACK, 120);
  grid->UpdateHorzScrollPos();
  EXPECT_EQ(grid->GetScrollPos(sb::HORZ), 120);
}

TEST_F(ScrollFixture, WithBandsTheThumbIsMeasuredAgainstTheFirstBandVisibleOrNot) {
  TobgListBand* first = grid->AddBand();
  TobgListBand* second = grid->AddBand();
  grid->ShowBands = true;
  first->Visible = false;
  first->Left = grid->ScrollRect.Left - 40;
  second->Left = grid->ScrollRect.Left - 90;
  grid->UpdateHorzScrollPos();
  EXPECT_EQ(grid->GetScrollPos(sb::HORZ), 40 / grid->HorzScrollUnit);
  grid->ShowBands = false;
}

TEST_F(ScrollFixture, AWheelMessageScrollsOneLineWhateverItsDelta) {
  TobgRow* below = grid->RowAtY(grid->DataRect.Bottom + 1, true);
  const int32_t line = below->GetBottom() - grid->DataRect.Bottom;
  int wheelEvents = 0;
  grid->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool&) { ++wheelEvents; };
  Wheel(-240);
  EXPECT_EQ(grid->VertScrollPos, line);
  EXPECT_EQ(wheelEvents, 1);  // the control's own event first
  Wheel(240);
  EXPECT_EQ(grid->VertScrollPos, 0);
  // With a filter drop-down open the wheel scrolls nothing.
  TobFilterDlg* dlg = grid->Column(0)->CreateFilterDialog();
  grid->Column(0)->FilterDialog = dlg;
  Wheel(-120);
  EXPECT_EQ(grid->VertScrollPos, 0);
  grid->Column(0)->FilterDialog = nullptr;
  delete dlg;
}

TEST_F(ScrollFixture, WhileAWorkerOwnsTheGridInputIsDroppedAndOtherMessagesPass) {
  int downs = 0, keys = 0;
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  grid->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
  grid->SetInputEnabled(false);
  grid->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(20, 60));
  grid->Perform(WM_LBUTTONUP, 0, MakeLParam(20, 60));
  grid->Perform(WM_KEYDOWN, vk::DOWN);
  VScroll(sb::LINEDOWN);
  HScroll(sb::LINERIGHT);
  Wheel(-120);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(grid->VertScrollPos, 0);
  EXPECT_EQ(grid->HorzScrollPos, 0);
  EXPECT_EQ(grid->CurrentRow, nullptr);
  // Messages that are no user input still reach the grid.
  EXPECT_NE(grid->Perform(WM_GETDLGCODE) & dlgc::WANTARROWS, 0);
  const int passes = grid->LayoutPassCount();
  grid->Perform(WM_SIZE);
  EXPECT_GT(grid->LayoutPassCount(), passes);
  // Nothing was queued: switching back does not replay the lost input.
  grid->SetInputEnabled(true);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(grid->VertScrollPos, 0);
  grid->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(20, 60));
  EXPECT_EQ(downs, 1);
}

TEST_F(ScrollFixture, PositionLookupsAreOpenAtTheStartAndClosedAtTheEnd) {
  TobgVerticalBar* a = grid->Column(0);
  TobgVerticalBar* b = grid->Column(1);
  EXPECT_EQ(grid->ColAtX(a->GetRight()), a);      // the right edge belongs to the column
  EXPECT_EQ(grid->ColAtX(b->GetLeft()), a);       // the left edge to the column on its left
  EXPECT_EQ(grid->ColAtX(b->GetLeft() + 1), b);
  EXPECT_EQ(grid->ColAtX(a->GetLeft()), nullptr);  // nothing left of the first column
  TobgRow* r = grid->Row(3);
  EXPECT_EQ(grid->RowAtY(r->GetTop() + 1, true), r);
  EXPECT_EQ(grid->RowAtY(r->GetBottom(), true), r);
  EXPECT_EQ(grid->RowAtY(r->GetTop(), true), grid->Row(2));
  // A hidden column is not found.
  b->Visible = false;
  EXPECT_EQ(grid->ColAtX(b->GetLeft() + 1), nullptr);
  b->Visible = true;
}

TEST_F(ScrollFixture, FooterRowsAreFoundOnlyWithTheColumnFooter) {
  TobgRow* footer = grid->Root().Summaries.Bar(0);
  ASSERT_NE(footer, nullptr);
  grid->ShowOptions.Exclude(soColumnFooter);
  grid->Relayout();
  EXPECT_EQ(grid->FooterRowAtY(grid->ClientHeight() - 2), nullptr);
  EXPECT_NE(grid->HitRowAtY(grid->ClientHeight() - 2), nullptr);  // an ordinary row there
  grid->ShowOptions.Include(soColumnFooter);
  grid->Relayout();
  EXPECT_EQ(grid->FooterRowAtY(footer->GetBottom()), footer);
  EXPECT_EQ(grid->HitRowAtY(footer->GetBottom()), footer);
  EXPECT_EQ(grid->FooterRowAtY(footer->GetTop()), nullptr);
}

TEST_F(ScrollFixture, CaptionRowsAndTheirHeight) {
  EXPECT_TRUE(grid->IsCaptionRow(grid->ColCaptions));
  EXPECT_FALSE(grid->IsCaptionRow(grid->Row(0)));
  EXPECT_FALSE(grid->IsCaptionRow(nullptr));
  EXPECT_EQ(grid->GetCaptionRowsHeight(), grid->ColCaptions->GetHeight());
  EXPECT_EQ(grid->HitRowAtY(grid->ColCaptions->GetBottom()), grid->ColCaptions);
  TRect r;
  grid->GetColRect(grid->Column(0), true, r);
  EXPECT_EQ(r, (TRect{grid->Column(0)->GetLeft(), grid->ColCaptions->GetTop(), grid->Column(0)->GetRight(),
                      grid->ColCaptions->GetBottom()}));
}

TEST_F(ScrollFixture, LookupsByCaptionFieldNameNameAndId) {
  grid->Column(1)->SetCaption(u"Pr\u00f6duct");
  EXPECT_EQ(grid->FindColByCaption(u"PR\u00f6DUCT"), grid->Column(1));  // ASCII letters fold only
  EXPECT_EQ(grid->FindColByCaption(u"pr\u00d6duct"), nullptr);
  EXPECT_EQ(grid->FindColByCaption(u"nothing"), nullptr);
  EXPECT_EQ(grid->FindColumnByFieldName("aMOUNT"), grid->Column(2));
  EXPECT_EQ(grid->FindColumnByFieldName("Amoun"), nullptr);
  const WideString name = grid->Column(2)->GetName();
  EXPECT_EQ(grid->FindColByName(name), grid->Column(2));
  EXPECT_EQ(grid->FindColByName(UpperCase(name) == name ? LowerCase(name) : UpperCase(name)), nullptr);
  TobgListBand* band = grid->AddBand();
  band->SetCaption(u"");
  EXPECT_EQ(grid->FindBandById(band->Id), band);
  EXPECT_EQ(grid->FindBandById(-5), nullptr);
  EXPECT_EQ(grid->FindBandByName(u""), nullptr);  // even with a band of an empty name
  EXPECT_EQ(grid->FindBandByName(band->GetName()), band->GetName().empty() ? nullptr : band);
}

TEST_F(ScrollFixture, AClickCountsOnlyWhenPressAndReleaseAreInside) {
  const TRect r{10, 10, 20, 20};
  struct Case {
    TPoint down, up;
    bool inside;
  };
  const Case cases[] = {
      {{10, 10}, {20, 20}, true},   // edges count on all four sides
      {{15, 15}, {15, 15}, true},
      {{15, 15}, {21, 15}, false},  // dragged out
      {{9, 15}, {15, 15}, false},
      {{15, 15}, {15, 21}, false},
  };
  for (const Case& c : cases) {
    grid->MouseDownPoint = c.down;
    grid->MouseUpPoint = c.up;
    EXPECT_EQ(grid->IsClickInRect(r), c.inside) << c.down.X << "," << c.up.X << "," << c.up.Y;
  }
}

TEST_F(ScrollFixture, CellRectanglesAreClippedToTheScrollingAreas) {
  HScroll(sb::THUMBTRACK, 100);
  TobgVerticalBar* col = grid->Column(0);
  TobgRow* row = grid->Row(0);
  const TRect cell{col->GetLeft(), grid->DataRect.Top - 5, col->GetRight(), grid->DataRect.Top + 10};
  TRect clipped;
  grid->ClipCellRect(cell, row, col, clipped);
  EXPECT_EQ(clipped, (TRect{grid->ScrollRect.Left, grid->DataRect.Top, col->GetRight(), grid->DataRect.Top + 10}));
  // Fixed rows and bars are not clipped.
  grid->ClipCellRect(cell, grid->ColCaptions, nullptr, clipped);
  EXPECT_EQ(clipped, cell);
  // Recording cell rectangles (drag images) keeps the full cell.
  grid->RecordCellRects = true;
  grid->ClipCellRect(cell, row, col, clipped);
  EXPECT_EQ(clipped, cell);
  grid->RecordCellRects = false;
}

// An unparented grid lays nothing out, so the thumb arithmetic shows by itself.
TEST(GridThumb, DraggingToTheEndOfAHundredThousandPixelsStopsAtTheLastPage) {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  g.SetParent(nullptr);
  g.ContentHeight = 100000;
  g.VertScrollUnit = 4;
  g.DataRect = TRect{0, 0, 300, 400};
  g.Perform(WM_VSCROLL, ScrollParam(sb::THUMBTRACK, 25000));
  EXPECT_EQ(g.VertScrollPos, 99600);
  g.Perform(WM_VSCROLL, ScrollParam(sb::THUMBTRACK, 24000));
  EXPECT_EQ(g.VertScrollPos, 96000);
  g.Perform(WM_VSCROLL, ScrollParam(sb::THUMBPOSITION, 25000));
  EXPECT_EQ(g.VertScrollPos, 96000);
}

}  // namespace
}  // namespace dozo
