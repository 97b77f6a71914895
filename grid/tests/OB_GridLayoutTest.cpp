#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <numeric>

#include "GridTestSupport.h"
#include "OB_Grid.h"
#include "OB_UNDO.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class Layout : public ::testing::Test {
 protected:
  TTestGrid& Make(int32_t rows, int32_t w = 500, int32_t h = 400) {
    storage = MakeMixedStorage(rows);
    host = std::make_unique<TTestHost>(w, h);
    TTestGrid& g = host->MakeGrid();
    g.Open(*storage);
    return g;
  }
  static int32_t ScrollingWidth(TTestGrid& g) {
    int32_t w = 0;
    for (int i = 1; i < g.Cols.Count(); ++i)
      if (g.Column(i)->Visible) w += g.Column(i)->Width;
    return w;
  }
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TTestHost> host;
};

}  // namespace

TEST(ScrollUnits, SmallestPowerOfTwoKeepingTheRangeWithin32768) {
  struct Case {
    int32_t extent, unit;
  } cases[] = {{0, 1}, {32768, 1}, {32769, 2}, {65536, 2}, {65537, 2}, {65538, 4}, {100000, 4}, {2000000, 64}, {INT32_MAX, 65536}};
  for (const Case& c : cases) EXPECT_EQ(ScrollUnitFor(c.extent), c.unit) << c.extent;
}

TEST_F(Layout, NestedBracketsLayOutOnceAtTheOutermostEnd) {
  TTestGrid& g = Make(20);
  const int passes = g.LayoutPassCount();
  const int paints = g.PaintCalls;
  g.BeginUpdate();
  g.SetAlternateColor(0x102030);
  g.BeginUpdate();
  g.SetGridLineColor(0x405060);
  g.Row(3)->SetHeight(40);
  g.EndUpdate();
  EXPECT_EQ(g.LayoutPassCount(), passes);
  g.SetMinColWidth(40);
  g.EndUpdate();
  EXPECT_EQ(g.LayoutPassCount(), passes + 1);
  EXPECT_EQ(g.PaintCalls, paints + 1);
  EXPECT_FALSE(g.LayoutPending);
  // Outside a bracket every setter lays out at once.
  g.SetAlternateColor(0x112233);
  EXPECT_EQ(g.LayoutPassCount(), passes + 2);
}

TEST_F(Layout, LayoutsWaitForTheNormalState) {
  TTestGrid& g = Make(20);
  const int passes = g.LayoutPassCount();
  g.State = gsLoadingData;
  g.SetAlternateColor(0x102030);
  EXPECT_EQ(g.LayoutPassCount(), passes);
  EXPECT_TRUE(g.LayoutPending);
  g.State = gsNormal;
  g.BeginUpdate();
  g.EndUpdate();
  EXPECT_EQ(g.LayoutPassCount(), passes + 1);
}

TEST_F(Layout, AClusterLaysOutWhenItsLastMemberClosesItsBracket) {
  TTestGrid& a = Make(20);
  auto* b = CreateGrid<TTestGrid>(nullptr);
  b->SetBounds(0, 0, 200, 200);
  b->SetParent(&host->Window());
  b->Open(*storage);
  TobSyncCluster cluster;
  cluster.Add(&a);
  cluster.Add(b);
  const int pa = a.LayoutPassCount(), pb = b->LayoutPassCount();
  a.BeginUpdate();
  b->BeginUpdate();
  a.SetGridLineColor(1);
  b->SetGridLineColor(2);
  a.EndUpdate();
  EXPECT_EQ(a.LayoutPassCount(), pa);  // b is still inside its bracket
  EXPECT_EQ(b->LayoutPassCount(), pb);
  b->EndUpdate();
  EXPECT_EQ(a.LayoutPassCount(), pa + 1);
  EXPECT_EQ(b->LayoutPassCount(), pb + 1);
  cluster.Remove(b);
  cluster.Remove(&a);
  delete b;
}

TEST_F(Layout, AHundredThousandPixelsScrollInUnitsOfFour) {
  TTestGrid& g = Make(5000);
  g.BeginUpdate();
  for (int i = 0; i < g.Cols.Count(); ++i) g.Column(i)->CellHeightAnswer = 20;
  g.InvalidateKinds(kAllRowKinds);
  g.UpdateLayout();  // inside the bracket: only marked pending
  g.EndUpdate();
  EXPECT_EQ(g.KindHeights[rkDataRow], 20);
  EXPECT_EQ(g.ContentHeight, 100000);
  EXPECT_EQ(g.VertScrollUnit, 4);
  TScrollInfo info;
  info.fMask = sif::ALL;
  ASSERT_TRUE(g.GetScrollInfo(sb::VERT, info));
  EXPECT_EQ(info.nMax, 25000);
  EXPECT_EQ(static_cast<int32_t>(info.nPage), g.DataRect.Height() / 4);
}

TEST_F(Layout, StandardHeightsPerKindAndNoRowMeasured) {
  TTestGrid& g = Make(50);
  for (bool border : {false, true})
    for (bool lines : {false, true}) {
      TobShowOptions o = g.ShowOptions;
      border ? o.Include(soSummaryBorder) : o.Exclude(soSummaryBorder);
      lines ? o.Include(soHorzLines) : o.Exclude(soHorzLines);
      g.SetShowOptions(o);
      const int32_t data = g.TextHeight + g.VertMargins + (lines ? 1 : 0);
      const int32_t summary = g.SummaryTextHeight + g.VertMargins + (border ? 6 : 0) + (lines ? 1 : 0);
      EXPECT_EQ(g.KindHeights[rkDataRow], data);
      EXPECT_EQ(g.KindHeights[rkCrossTabTotal], data);
      EXPECT_EQ(g.KindHeights[rkGroupSummary], summary);
      EXPECT_EQ(g.KindHeights[rkReportFooter], summary);
      EXPECT_EQ(g.KindHeights[rkGroup], 0);
      EXPECT_EQ(g.KindHeights[rkTitlePanel], 0);
      EXPECT_EQ(g.Root().MeasuredRows, 0);
      EXPECT_EQ(g.ContentHeight, 50 * data);
    }
  // Rows that size themselves and a wrapping column: every row is measured.
  g.BeginUpdate();
  TobBehaviourOptions b = g.BehaviourOptions;
  b.Include(boRowHeightAutoAdjust);
  g.SetBehaviourOptions(b);
  g.Column(2)->Wrap = true;
  for (int i = 0; i < 50; ++i) g.Row(i)->MarkHeightInvalid(true);
  g.EndUpdate();
  EXPECT_EQ(g.Root().MeasuredRows, 50);
}

TEST_F(Layout, AMinimumKindHeightRaisesTheStandardHeight) {
  TTestGrid& g = Make(10);
  g.BeginUpdate();
  g.MinKindHeights[rkDataRow] = 30;
  g.InvalidateKinds(kAllRowKinds);
  g.UpdateLayout();
  g.EndUpdate();
  // RecomputeMinKindHeights is not run by the layout, so the raised minimum holds.
  EXPECT_EQ(g.KindHeights[rkDataRow], std::max(30, g.Row(0)->Height));
}

TEST_F(Layout, AScrollBarThatAppearsRunsASecondHorizontalPass) {
  TTestGrid& g = Make(5, 400, 300);
  g.SetSizingMode(smAutoSize);
  const int32_t wide = g.ClientWidth();
  EXPECT_FALSE(g.ScrollBarShown(sb::VERT));
  EXPECT_EQ(ScrollingWidth(g), wide - g.Column(0)->Width - 1);
  // Enough rows for a vertical scroll bar.
  auto more = MakeMixedStorage(200);
  const int horz = g.HorzPassCount();
  g.BeginUpdate();
  g.Storage = more.get();
  for (int32_t r = 5; r < 200; ++r) g.OwnedRows.Add(new TTestDataRow(&g, r));
  g.InvalidateRowHeights();
  g.WidthsDirty = true;
  g.LayoutPending = true;
  g.EndUpdate();
  EXPECT_TRUE(g.ScrollBarShown(sb::VERT));
  EXPECT_LT(g.ClientWidth(), wide);
  EXPECT_GE(g.HorzPassCount(), horz + 2);
  // The columns were fitted again to the narrower client area.
  EXPECT_EQ(ScrollingWidth(g), g.ClientWidth() - g.Column(0)->Width - 1);
  g.BeginUpdate();
  g.Storage = storage.get();
  while (g.OwnedRows.Count() > 5) g.OwnedRows.Delete(g.OwnedRows.Count() - 1);
  g.InvalidateRowHeights();
  g.LayoutPending = true;
  g.EndUpdate();
}

TEST_F(Layout, ShowOptionSettersUndoAndRedo) {
  TTestGrid& g = Make(20);
  TUndoRecorder undo(g);
  const TobShowOptions before = g.ShowOptions;
  TobShowOptions o = before;
  o.Exclude(soHorzLines);
  o.Include(soTitlePanel);
  g.SetShowOptions(o);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Hide horiz lines, Show title panel");
  EXPECT_TRUE(g.TitlePanel->Visible);
  EXPECT_TRUE(g.Modified);
  const int32_t rowHeight = g.KindHeights[rkDataRow];
  undo.UndoLast();
  EXPECT_EQ(g.ShowOptions, before);
  EXPECT_FALSE(g.TitlePanel->Visible);
  EXPECT_EQ(g.KindHeights[rkDataRow], rowHeight + 1);  // horizontal lines add a pixel again
  undo.RedoLast();
  EXPECT_EQ(g.ShowOptions, o);
  EXPECT_EQ(undo.Items.size(), 1u);
  g.SetShowOptions(o);  // unchanged: nothing recorded
  EXPECT_EQ(undo.Items.size(), 1u);
}

TEST_F(Layout, BehaviourOptionSettersUndoAndRedo) {
  TTestGrid& g = Make(20);
  TUndoRecorder undo(g);
  const TobBehaviourOptions before = g.BehaviourOptions;
  TobBehaviourOptions o = before;
  o.Include(boTabs);
  o.Exclude(boColSizing);
  o.Include(boExpandGroupsWhenGrouping);
  g.SetBehaviourOptions(o);
  EXPECT_EQ(g.ExpandCalls, 1);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Disallow col sizing, Allow tabs, Allow expand groups when grouping");
  undo.UndoLast();
  EXPECT_EQ(g.BehaviourOptions, before);
  EXPECT_EQ(g.CollapseCalls, 1);
  undo.RedoLast();
  EXPECT_EQ(g.BehaviourOptions, o);
}

TEST_F(Layout, SizeCommandUndoGivesTheWidthsBack) {
  TTestGrid& g = Make(20);
  g.SetSizingMode(smLotusNotes);
  TUndoRecorder undo(g);
  std::vector<int32_t> widths;
  for (int i = 0; i < g.Cols.Count(); ++i) {
    g.Column(i)->BestWidth = 40 + i;
    g.Column(i)->BestWidthCalls = 0;
    widths.push_back(g.Column(i)->Width);
  }
  g.ApplySizeCommand(smBestFitColumn);
  EXPECT_EQ(g.SizingMode, smLotusNotes);
  for (int i = 0; i < g.Cols.Count(); ++i) {
    EXPECT_EQ(g.Column(i)->BestWidthCalls, 1) << i;  // every column sized once
    EXPECT_EQ(g.Column(i)->Width, std::max(40 + i, g.MinColWidth));
  }
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Best Fit Columns");
  undo.UndoLast();
  for (int i = 0; i < g.Cols.Count(); ++i) EXPECT_EQ(g.Column(i)->Width, widths[static_cast<size_t>(i)]);
  undo.RedoLast();
  EXPECT_EQ(g.Column(3)->Width, 43);
}

TEST_F(Layout, SearchColourRecordsUndo) {
  TTestGrid& g = Make(5);
  TUndoRecorder undo(g);
  g.SetSearchColor(0x00FFFF);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Set Highlight Color");
  undo.UndoLast();
  EXPECT_EQ(g.SearchColor, 0x2DDFFF);
  undo.RedoLast();
  EXPECT_EQ(g.SearchColor, 0x00FFFF);
}

TEST_F(Layout, AutoSizeFitsTheScrollingColumnsToTheClientWidth) {
  TTestGrid& g = Make(20, 600, 300);
  g.SetSizingMode(smAutoSize);
  EXPECT_EQ(ScrollingWidth(g), g.ClientWidth() - g.Column(0)->Width - 1);
  EXPECT_EQ(g.ScrollWidth, ScrollingWidth(g));
  EXPECT_EQ(g.ContentWidth, g.Column(0)->Width + g.ScrollWidth + 1);
  // Consecutive positions from the fixed indicator on.
  EXPECT_EQ(g.Column(0)->Left, 0);
  for (int i = 2; i < g.Cols.Count(); ++i) EXPECT_EQ(g.Column(i)->Left, g.Column(i - 1)->GetRight());
  // A resize keeps the widths in this mode (only the positions are renewed).
  const int32_t before = ScrollingWidth(g);
  g.SetBounds(0, 0, 450, 300);
  EXPECT_EQ(ScrollingWidth(g), before);
}

TEST_F(Layout, LotusNotesModeSharesTheWidthAfterTheResizedBar) {
  TTestGrid& g = Make(20, 700, 300);
  g.SetSizingMode(smLotusNotes);
  const int32_t room = g.ClientWidth() - g.ScrollRect.Left;
  EXPECT_EQ(ScrollingWidth(g), room);
  g.BeginUpdate();
  g.Column(2)->SetWidth(200);
  g.SizingBar = g.Column(2);
  g.WidthsDirty = true;
  g.EndUpdate();
  EXPECT_EQ(g.Column(2)->Width, 200);  // the resized bar keeps its width
  EXPECT_EQ(ScrollingWidth(g), room);  // the bars after it share what is left
  EXPECT_EQ(g.SizingBar, nullptr);
  // In this mode a resize shares the new width again.
  g.SetBounds(0, 0, 500, 300);
  EXPECT_EQ(ScrollingWidth(g), g.ClientWidth() - g.ScrollRect.Left);
}

TEST_F(Layout, BestFitGridDistributesTheScrollingColumns) {
  TTestGrid& g = Make(20, 640, 300);
  for (int i = 0; i < g.Cols.Count(); ++i) g.Column(i)->BestWidth = 30 + 10 * i;
  g.SetSizingMode(smBestFitGrid);
  EXPECT_EQ(g.Column(0)->Width, 30);  // the fixed column takes its best width
  EXPECT_EQ(ScrollingWidth(g), g.ClientWidth() - 30 - 1);
}

TEST_F(Layout, PlacementOffsetsTheTable) {
  TTestGrid& g = Make(3, 600, 300);
  for (int i = 0; i < g.Cols.Count(); ++i) g.Column(i)->Width = 50;
  g.HorzLayoutDirty = true;
  g.SetHorzPlacement(hpCenter);
  EXPECT_EQ(g.ContentRect0.Left, (g.ClientWidth() - g.ContentWidth) / 2);
  EXPECT_EQ(g.Column(0)->Left, g.ContentRect0.Left);
  g.SetHorzPlacement(hpRight);
  EXPECT_EQ(g.ContentRect0.Left, g.ClientWidth() - g.ContentWidth);
  g.SetSizingMode(smAutoSize);  // placement only in modes 0 and 2
  EXPECT_EQ(g.ContentRect0.Left, 0);

  const int32_t headers = g.DataRect.Top;
  const int32_t free = g.ClientHeight() - g.ContentHeight - headers;
  g.SetVertPlacement(vpCenter);
  EXPECT_EQ(g.VertOffset, free / 2);
  EXPECT_EQ(g.DataRect.Top, headers + free / 2);
  EXPECT_EQ(g.Row(0)->GetTop(), g.DataRect.Top);
  g.SetVertPlacement(vpBottom);
  EXPECT_EQ(g.VertOffset, free - 1);
  g.SetVertPlacement(vpTop);
  EXPECT_EQ(g.VertOffset, 0);
}

TEST_F(Layout, AContentSizeHandlerThatResizesRunsTheStepsAgain) {
  TTestGrid& g = Make(20, 500, 400);
  int fired = 0;
  g.OnContentSizeChanged = [&](TobCustomDBGrid& s) {
    ++fired;
    s.SetBounds(0, 0, 300, 200);  // a resize during the layout is handled when it ends
  };
  g.SetMinColWidth(20);  // no change in content size: not fired
  g.BeginUpdate();
  g.Row(0)->SetHeight(60);
  g.EndUpdate();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(g.ResizePending);
  EXPECT_EQ(g.BackBuffer.Width(), g.ClientWidth());
  EXPECT_EQ(g.BackBuffer.Height(), g.ClientHeight());
}

TEST_F(Layout, ASuspendedGridDoesNoLayoutWork) {
  TTestGrid& g = Make(20);
  g.Suspended = true;
  const int passes = g.LayoutPassCount();
  g.BeginUpdate();
  g.InvalidateRowHeights();
  g.WidthsDirty = true;
  g.LayoutPending = true;
  g.EndUpdate();
  EXPECT_EQ(g.LayoutPassCount(), passes);
  EXPECT_FALSE(g.RowHeightsInvalid);
  EXPECT_FALSE(g.WidthsDirty);
  EXPECT_FALSE(g.LayoutPending);
}

TEST_F(Layout, PreRenderingLaysOutOneScreenWhileLoading) {
  TTestGrid& g = Make(20);
  g.State = gsLoadingData;
  g.BeginUpdate();
  ASSERT_TRUE(g.BeginPreRender());
  EXPECT_FALSE(g.BeginPreRender());  // once at a time
  const int passes = g.LayoutPassCount();
  g.InvalidateRowHeights();
  g.UpdateLayout();
  EXPECT_EQ(g.LayoutPassCount(), passes + 1);
  EXPECT_TRUE(g.LayoutPending);  // the real layout still has to come
  g.EndPreRender(gsLoadingData);
  EXPECT_EQ(g.UpdateCount, 1);
  EXPECT_EQ(g.State, gsLoadingData);
  g.State = gsNormal;
  g.EndUpdate();
  EXPECT_FALSE(g.LayoutPending);
}

TEST_F(Layout, AFailingPaintLeavesTheGridUsable) {
  struct TFailing : TTestGrid {
    bool fail = false;
    void PaintContent() override {
      if (fail) throw EobGridException(u"paint failed");
      TTestGrid::PaintContent();
    }
  };
  storage = MakeMixedStorage(5);
  host = std::make_unique<TTestHost>(300, 200);
  auto* g = CreateGrid<TFailing>();
  g->SetParent(&host->Window());
  g->Open(*storage);
  g->fail = true;
  EXPECT_THROW(g->SetGridLineColor(5), EobGridException);
  EXPECT_FALSE(g->InLayout);
  g->fail = false;
  const int passes = g->LayoutPassCount();
  g->SetGridLineColor(6);
  EXPECT_EQ(g->LayoutPassCount(), passes + 1);
  delete g;
}

TEST_F(Layout, ScrollingTheBackBufferGivesTheSamePixelsAsARepaint) {
  TTestGrid& g = Make(300, 400, 300);
  for (int32_t step : {17, 1, 40, -3, -17, 250, -250}) {
    g.ScrollVertBy(step);
    const QImage scrolled = g.BackBuffer.Image().copy();
    g.FullRepaint = true;
    g.LayoutPending = true;
    g.BeginUpdate();
    g.EndUpdate();
    const QImage full = g.BackBuffer.Image().copy();
    int diffs = 0, fx = -1, fy = -1;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if (scrolled.pixel(x, y) != full.pixel(x, y) && diffs++ == 0) fx = x, fy = y;
    EXPECT_EQ(diffs, 0) << "step " << step << " at " << g.VertScrollPos << " first " << fx << "," << fy
                        << " data " << g.DataRect.Top << "-" << g.DataRect.Bottom;
    g.FullRepaint = false;
  }
  // The window shows the back buffer.
  const QImage& screen = g.ScreenImage();
  EXPECT_EQ(screen.pixel(g.DataRect.Left + 20, g.DataRect.Top + 5),
            g.BackBuffer.Image().pixel(g.DataRect.Left + 20, g.DataRect.Top + 5));
}

TEST_F(Layout, ResizeMarksWidthsByModeAndLaysOut) {
  TTestGrid& g = Make(20);
  const int passes = g.LayoutPassCount();
  g.SetBounds(0, 0, 420, 330);
  EXPECT_GT(g.LayoutPassCount(), passes);
  EXPECT_EQ(g.BackBuffer.Width(), g.ClientWidth());
  EXPECT_EQ(g.BackBuffer.Height(), g.ClientHeight());
  EXPECT_FALSE(g.WidthsDirty);
}

TEST_F(Layout, ColourAndMetricSettersStoreLayOutAndMarkModified) {
  TTestGrid& g = Make(10);
  struct Case {
    const char* name;
    std::function<void(TColor)> set;
    std::function<TColor()> get;
  } cases[] = {
      {"alternate", [&](TColor c) { g.SetAlternateColor(c); }, [&] { return g.AlternateColor; }},
      {"grid line", [&](TColor c) { g.SetGridLineColor(c); }, [&] { return g.GridLineColor; }},
      {"band line", [&](TColor c) { g.SetBandLineColor(c); }, [&] { return g.BandLineColor; }},
      {"group caption", [&](TColor c) { g.SetGroupCaptionColor(c); }, [&] { return g.GroupCaptionColor; }},
      {"hot", [&](TColor c) { g.SetHotColor(c); }, [&] { return g.HotColor; }},
      {"button", [&](TColor c) { g.SetButtonColor(c); }, [&] { return g.ButtonColor; }},
      {"highlight font", [&](TColor c) { g.SetHighlightFontColor(c); }, [&] { return g.HighlightFontColor; }},
      {"min col width", [&](TColor c) { g.SetMinColWidth(c & 0xFF); }, [&] { return TColor(g.MinColWidth); }},
  };
  for (const Case& c : cases) {
    g.Modified = false;
    const int passes = g.LayoutPassCount();
    c.set(0x000042);
    EXPECT_EQ(c.get(), 0x42) << c.name;
    EXPECT_TRUE(g.Modified) << c.name;
    EXPECT_EQ(g.LayoutPassCount(), passes + 1) << c.name;
    g.Modified = false;
    c.set(0x000042);  // unchanged: nothing
    EXPECT_FALSE(g.Modified) << c.name;
    EXPECT_EQ(g.LayoutPassCount(), passes + 1) << c.name;
  }
  g.SetHighlightColor(0x000000);
  EXPECT_EQ(g.LightHighlightColor, RGB(127, 127, 127));
}

TEST_F(Layout, SizingModeChangesAreLoggedAndPrintOptionsStored) {
  TTestGrid& g = Make(10);
  std::vector<WideString> log;
  SetReportProgressHandler([&](void*, const WideString& m) { log.push_back(m); });
  g.SetSizingMode(smAutoSize);
  SetReportProgressHandler(nullptr);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], u"Grid sizing mode: None->Auto Size");
  EXPECT_NE(std::find(log.begin(), log.end(), u"Horiz sizing----------->"), log.end());
  EXPECT_EQ(log.back(), u"----------->Horiz sizing finished");
  g.Modified = false;
  g.SetPrintOptions({poHeader, poWhiteBackground});
  EXPECT_TRUE(g.PrintOptions.Contains(poWhiteBackground));
  EXPECT_TRUE(g.Modified);
}

TEST_F(Layout, TheHorizontalScrollBarCoversTheScrollingWidth) {
  TTestGrid& g = Make(5, 300, 200);
  for (int i = 1; i < g.Cols.Count(); ++i) g.Column(i)->Width = 100;
  g.HorzLayoutDirty = true;
  g.SetGridLineColor(7);
  EXPECT_EQ(g.ScrollWidth, 600);
  EXPECT_TRUE(g.ScrollBarShown(sb::HORZ));
  TScrollInfo info;
  info.fMask = sif::ALL;
  ASSERT_TRUE(g.GetScrollInfo(sb::HORZ, info));
  EXPECT_EQ(info.nMax, 599);
  EXPECT_EQ(static_cast<int32_t>(info.nPage), g.ScrollRect.Width());
  EXPECT_EQ(g.ScrollRect.Left, g.Column(0)->Width);
}
