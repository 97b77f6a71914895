#include "OB_Grid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_GridColumns.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "OB_GridRes.h"
#include "OB_UNDO.h"
#include "RtlSystem.h"
#include "UiTypes.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    storage = MakeMixedStorage(20);
    host = std::make_unique<TTestHost>(500, 400);
  }
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TTestHost> host;
};

}  // namespace

TEST(GridTypes, CaptionTablesFollowTheValues) {
  EXPECT_STREQ(GridStateCaption(gsNormal), "Normal");
  EXPECT_STREQ(GridStateCaption(gsGroupedColSelecting), "GroupedColSelecting");
  EXPECT_STREQ(GridStateCaption(gsCalculations), "Calculations");
  EXPECT_STREQ(GridStateCaption(TobGridState(18)), "");
  EXPECT_STREQ(ShowOptionCaption(soVertLines), "vert lines");
  EXPECT_STREQ(ShowOptionCaption(soColumnFooter), "Column Footer");
  EXPECT_STREQ(BehaviourOptionCaption(boTabs), "tabs");
  EXPECT_STREQ(BehaviourOptionCaption(boDragBeyondGrid), "Allow draging to beyond the grid");
  EXPECT_STREQ(PrintOptionCaption(poWhiteBackground), "Black and white");
  EXPECT_STREQ(PrintOptionName(poGroupedColsEveryPage), "poGroupedColsEveryPage");
  EXPECT_STREQ(SizingModeName(smLotusNotes), "Lotus Notes");
  EXPECT_STREQ(SizingModeName(smBestFitColumn), "BestFitColumn");
  EXPECT_STREQ(RebuildReasonName(obrrMvModeChanged), "obrrMvModeChanged");
  EXPECT_STREQ(NumberingStyleCaption(nsRoman), "I,V,X,...");
  EXPECT_EQ(kAllRowKinds, 0x01FF);
  EXPECT_TRUE(IsBusyState(gsLoadingData));
  EXPECT_FALSE(IsBusyState(gsRowSizing));
  EXPECT_EQ(TobCustomDBGrid::AllowedFilterEntries(), 0x1F);
}

TEST_F(Grid, SubclassOptionDefaultsAreInPlaceAfterConstruction) {
  TTestGrid& g = host->MakeGrid();
  EXPECT_EQ(g.ShowOptions, g.ShowDefaults);
  EXPECT_EQ(g.BehaviourOptions, g.BehaviourDefaults);
  EXPECT_TRUE(g.PrintOptions.Contains(poHeader));
  EXPECT_FALSE(g.Modified);
  EXPECT_EQ(g.UndoLockCount, 0);
  // The rows the grid makes itself come from the installed makers.
  ASSERT_TRUE(g.TitlePanel);
  EXPECT_EQ(g.TitlePanel->GetRowKind(), rkTitlePanel);
  ASSERT_TRUE(g.GroupRoot);
  EXPECT_EQ(g.GroupRoot->GetRowKind(), rkGroupRoot);
}

TEST_F(Grid, ConstructorDefaults) {
  TTestGrid& g = host->MakeGrid();
  EXPECT_EQ(g.State, gsNormal);
  EXPECT_EQ(g.ScrollBarsKind, sbkBoth);
  EXPECT_EQ(g.ScreenZoom, 100);
  EXPECT_EQ(g.PrintZoom, 100);
  EXPECT_EQ(g.VertScrollUnit, 1);
  EXPECT_EQ(g.MinColWidth, 30);
  EXPECT_EQ(g.DefaultRowHeight, 17);
  EXPECT_EQ(g.MarginLeft + g.MarginTop + g.MarginRight + g.MarginBottom, 8);
  EXPECT_EQ(g.AlternateColor, 0xF9F0DD);
  EXPECT_EQ(g.SearchColor, 0x2DDFFF);
  EXPECT_EQ(g.HighlightColor, 0x88FFFF);
  // Each component of the highlight colour moved halfway to 255.
  EXPECT_EQ(g.LightHighlightColor, RGB((0xFF + 255) >> 1, (0xFF + 255) >> 1, (0x88 + 255) >> 1));
  EXPECT_EQ(g.HotColor, clNone);
  EXPECT_EQ(g.MaxExpandLevel, INT32_MAX);
  EXPECT_EQ(g.UniformExpandDepth, -1);
  EXPECT_EQ(g.NumberingMode, nmPerGroup);
  EXPECT_EQ(g.NumberingStyle, nsArabic);
  EXPECT_TRUE(g.OutputAllBars);
  EXPECT_TRUE(g.UseColors);
  EXPECT_TRUE(g.UniformRowFormat);
  EXPECT_TRUE(g.ThreadIdle);
  EXPECT_EQ(g.Color(), clWindow);
  EXPECT_EQ(g.FixedColor, clBtnFace);
  EXPECT_GT(g.TextHeight, 0);
  for (const TBitmap& b : g.Glyphs) EXPECT_FALSE(b.Empty());
  EXPECT_EQ(g.ClearFiltersImages[0].Width(), g.ClearFiltersImages[1].Width());
  EXPECT_GT(g.ClearFiltersImages[0].Width(), 0);
}

TEST_F(Grid, NoUndoIsRecordedDuringConstructionAndDestruction) {
  // The recorder is installed at once, so anything the construction or destruction hands out
  // would be seen.
  struct TRecordingGrid : TTestGrid {
    explicit TRecordingGrid(std::vector<std::unique_ptr<TUndoItem>>* sink) {
      OnAddUndoItem = [sink](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
        sink->push_back(std::move(item));
        return nullptr;
      };
      EXPECT_FALSE(CanRecordUndo());
      // Setters run while constructing record nothing.
      SetHeightOfCaptions(30);
    }
    void SetHeightOfCaptions(int32_t h) { Captions->SetHeight(h); }
  };
  std::vector<std::unique_ptr<TUndoItem>> items;
  {
    TRecordingGrid* g = CreateGrid<TRecordingGrid>(&items);
    g->SetParent(&host->Window());
    g->Open(*storage);
    EXPECT_TRUE(g->CanRecordUndo());
    delete g;
  }
  EXPECT_TRUE(items.empty());
}

TEST_F(Grid, RequestRebuildRecordsOnlyWhatNeedsARebuild) {
  TTestGrid& g = host->MakeGrid();
  struct Case {
    int32_t level;
    TobRebuildReason reason;
    bool expected;
  } cases[] = {
      {0, obrrSortOrderChanged, false}, {0, obrrSortByChanged, false}, {0, obrrColOrderChanged, false},
      {1, obrrColOrderChanged, true},   {0, obrrMvModeChanged, true},  {0, obrrIndexingReset, true},
  };
  for (const Case& c : cases) {
    g.RebuildNeeded = false;
    g.VertScrollPos = 55;
    g.RequestRebuild(c.level, c.reason);
    EXPECT_EQ(g.RebuildNeeded, c.expected) << RebuildReasonName(c.reason) << " level " << c.level;
    EXPECT_EQ(g.VertScrollPos, 0);
  }
  // A request that needs no rebuild leaves a pending one in place.
  g.RebuildNeeded = true;
  g.RequestRebuild(0, obrrSortOrderChanged);
  EXPECT_TRUE(g.RebuildNeeded);
}

TEST_F(Grid, TheNextLayoutAfterARebuildRequestMakesTheFirstRowCurrent) {
  TTestGrid& g = host->MakeGrid();
  g.Open(*storage);
  g.SetCurrentRow(g.Row(5));
  g.BeginUpdate();
  g.RequestRebuild(0, obrrMvModeChanged);
  g.InvalidateRowHeights();
  g.LayoutPending = true;
  g.EndUpdate();
  EXPECT_EQ(g.CurrentRow, g.Row(0));
  EXPECT_FALSE(g.RebuildNeeded);
}

TEST_F(Grid, ClearColumnsKeepsTheIndicatorAndRemovesDataColumns) {
  TTestGrid& g = host->MakeGrid();
  g.Open(*storage);
  ASSERT_EQ(g.Cols.Count(), 7);
  g.AutoSizeQueue.Add(g.Column(3));
  g.GroupCount = 2;
  g.ClearColumns();
  ASSERT_EQ(g.Cols.Count(), 1);
  EXPECT_EQ(g.Cols.Bar(0), g.Indicator);
  EXPECT_EQ(g.GroupCount, 0);
  EXPECT_TRUE(g.AutoSizeQueue.Empty());
  EXPECT_EQ(g.OwnedRows.Count(), 0);  // the data rows went with the cell styles
}

TEST_F(Grid, ResetToDefaultsEndsUnmodified) {
  TTestGrid& g = host->MakeGrid();
  g.Open(*storage);
  g.SetAlternateColor(0x123456);
  g.SetGridLineColor(0x654321);
  g.SetMinColWidth(50);
  g.SetHorzPlacement(hpCenter);
  g.SetDefaultRowHeight(25);
  ASSERT_TRUE(g.Modified);
  g.ResetToDefaults();
  EXPECT_FALSE(g.Modified);
  EXPECT_EQ(g.AlternateColor, 0xF9F0DD);
  EXPECT_EQ(g.GridLineColor, 0xC0C0C0);
  EXPECT_EQ(g.BandLineColor, 0xC0C0C0);
  EXPECT_EQ(g.MinColWidth, 30);
  EXPECT_EQ(g.HorzPlacement, hpLeft);
  EXPECT_EQ(g.SizingMode, smBestFitColumn);
  EXPECT_EQ(g.DefaultRowHeight, 17);
}

TEST_F(Grid, ThreadSwitcherFiresOnChangesOnly) {
  TTestGrid& g = host->MakeGrid();
  int fired = 0;
  g.OnThreadSwitch = [&](TobCustomDBGrid&) { ++fired; };
  g.SetInputEnabled(true);
  EXPECT_EQ(fired, 0);
  g.SetInputEnabled(false);
  g.SetInputEnabled(false);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(g.ThreadIdle);
  // While a worker runs the grid drops user input but answers other messages.
  int downs = 0;
  g.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++downs; };
  g.Perform(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(downs, 0);
  EXPECT_NE(g.Perform(WM_GETDLGCODE), 0);
  g.SetInputEnabled(true);
  g.Perform(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(fired, 2);
}

TEST_F(Grid, DialogCodeAsksForTabOnlyWithTheTabsOption) {
  TTestGrid& g = host->MakeGrid();
  EXPECT_EQ(g.Perform(WM_GETDLGCODE), static_cast<intptr_t>(dlgc::WANTARROWS));
  TobBehaviourOptions o = g.BehaviourOptions;
  o.Include(boTabs);
  g.SetBehaviourOptions(o);
  EXPECT_EQ(g.Perform(WM_GETDLGCODE), static_cast<intptr_t>(dlgc::WANTARROWS | dlgc::WANTTAB));
}

TEST(GridResources, EveryGlyphIsARegisteredBitmap) {
  RegisterGridResources();
  RegisterGridResources();  // idempotent
  for (const char16_t* name : {u"PLUS", u"MINUS", u"BUTTONARROW", u"BUTTONARROWFILTERED", u"ASCENDING",
                               u"ASCENDINGBACK", u"DESCENDING", u"DESCENDINGBACK", u"CLEAR_FILTERS"}) {
    HMODULE m = kMainModule;
    EXPECT_TRUE(FindResourceInModules(m, u"BITMAP", name).has_value()) << WideToAnsi(name);
    const TBitmap b = LoadGridBitmap(name);
    EXPECT_GT(b.Width(), 0);
  }
  // The plus has its vertical stroke, the minus has not.
  TBitmap plus = LoadGridBitmap(u"PLUS"), minus = LoadGridBitmap(u"MINUS");
  EXPECT_EQ(plus.Canvas().Pixel(4, 2), 0);
  EXPECT_NE(minus.Canvas().Pixel(4, 2), 0);
  EXPECT_EQ(LoadGridBitmap(u"CLEAR_FILTERS").Width() % 2, 0);
  EXPECT_TRUE(LoadGridBitmap(u"NO_SUCH").Empty());
}

TEST_F(Grid, ButtonGlyphColourRepaintsThePlusAndMinus) {
  TTestGrid& g = host->MakeGrid();
  g.SetButtonGlyphColor(0x0000FF);
  EXPECT_EQ(g.Glyphs[ggPlus].Canvas().Pixel(4, 2), 0x0000FF);
  g.SetButtonGlyphColor(0x00FF00);
  EXPECT_EQ(g.Glyphs[ggMinus].Canvas().Pixel(3, 4), 0x00FF00);
  // The frame (grey) keeps its colour.
  EXPECT_EQ(g.Glyphs[ggPlus].Canvas().Pixel(0, 0), 0x808080);
}

TEST_F(Grid, StatesArePushedPoppedAndLogged) {
  TTestGrid& g = host->MakeGrid();
  std::vector<WideString> log;
  SetReportProgressHandler([&](void*, const WideString& m) { log.push_back(m); });
  g.PushState(gsLoadingData);
  EXPECT_TRUE(g.IsBusy());
  g.PushState(gsCalculations);
  EXPECT_TRUE(g.IsBusy());  // the loading state is still on the stack
  g.PopState();
  g.PopState();
  EXPECT_FALSE(g.IsBusy());
  SetReportProgressHandler(nullptr);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], u"Grid State = LoadingData");
  EXPECT_EQ(log.back(), u"Grid State = Normal");
}

TEST_F(Grid, ClearLeavesAnEmptyGridAwaitingARebuild) {
  TTestGrid& g = host->MakeGrid();
  g.Open(*storage);
  TUndoRecorder undo(g);
  g.Captions->SetColor(0x00FF00);  // recorded
  const size_t recorded = undo.Items.size();
  g.Clear();
  EXPECT_EQ(g.Cols.Count(), 1);
  EXPECT_TRUE(g.RebuildNeeded);
  EXPECT_EQ(g.VertScrollPos, 0);
  EXPECT_EQ(undo.Items.size(), recorded);  // the resets record nothing
  EXPECT_EQ(g.ShowOptions, g.ShowDefaults);  // options are kept
}

TEST_F(Grid, SetModifiedFiresOnlyWhenTheFlagComesOn) {
  TTestGrid& g = host->MakeGrid();
  int fired = 0;
  g.OnModified = [&](TobCustomDBGrid&) { ++fired; };
  g.SetModified(true);
  g.SetModified(true);
  g.SetModified(false);
  EXPECT_EQ(fired, 1);
}

TEST_F(Grid, SelectionChangesWaitForTheirBracket) {
  TTestGrid& g = host->MakeGrid();
  std::vector<std::string> order;
  g.OnLinkSelectionChanged = [&](TobCustomDBGrid&) { order.push_back("link"); };
  g.OnSelectionChanged = [&](TobCustomDBGrid&) { order.push_back("own"); };
  g.BeginSelectionUpdate();
  g.SelectionChanged();
  g.SelectionChanged();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(g.SelectionChangePending);
  g.EndSelectionUpdate();
  EXPECT_EQ(order, (std::vector<std::string>{"link", "own"}));
  g.InMouseMove = true;
  g.SelectionChanged();
  EXPECT_EQ(order.size(), 2u);
  g.InMouseMove = false;
  g.EndSelectionUpdate();  // never below zero
  EXPECT_EQ(g.SelectionUpdateCount, 0);
}

TEST_F(Grid, ColumnsForTheFieldsOfADataFile) {
  StartupDatafileLibrary();
  const std::string path = PrivateTempFolder() + "/grid-fields-" + std::to_string(::getpid()) + ".dozo";
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("Qty", dzInteger)->DisplayName = u"Quantity";
    w->AddFieldDef("Title", dzWideString);
    w->WriteHeader();
    w->AddInteger(4);
    w->AddWideString(u"\u00e9t\u00e9");
    w->PostRecord();
    w->Close();
  }
  auto reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  TTestGrid& g = host->MakeGrid();
  std::unique_ptr<TobgColumn> qty(g.CreateColumnForField(*reader, *reader->FieldDefs()[0]));
  std::unique_ptr<TobgColumn> title(g.CreateColumnForField(*reader, *reader->FieldDefs()[1]));
  EXPECT_EQ(qty->GetCaption(), u"Quantity");
  EXPECT_EQ(qty->FieldName, "Qty");
  EXPECT_EQ(qty->FieldIndex, 0);
  EXPECT_EQ(qty->Storage, reader.get());
  EXPECT_FALSE(qty->UseWideText);
  EXPECT_EQ(title->GetCaption(), u"Title");  // no display name: the field's name
  EXPECT_EQ(title->FieldIndex, 1);
  EXPECT_EQ(g.Cols.Count(), 0);  // the caller places them
  qty.reset();
  title.reset();
  reader.reset();
  std::remove(path.c_str());
}
