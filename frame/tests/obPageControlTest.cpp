#include "obPageControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "AUNDOLIST.h"
#include "CUNDO.h"
#include "KelvraImpl.h"
#include "OB_GridGroups.h"
#include "obNewTabDlg.h"
#include "UiStdCtrls.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"

namespace dozo {

// Sheets standing in for the designers' cross-tab, Flash drill-down chart and chart-library
// sheets: they record what the frame asks of them.
class TTestViewSheet : public TobTabSheet, public IobViewSheet, public IobQuickChart {
  DOZO_CLASS(TTestViewSheet, TobTabSheet)
 public:
  using TobTabSheet::TobTabSheet;
  int ViewKind() const override { return 0; }
  void SetViewName(const WideString& n) override { viewName = n; }
  void BuildGrid(TobgWrapper* source, bool allRows, bool, int parentIndex, bool) override {
    if (failBuild) throw Exception("boom");
    builtFrom = source, builtAllRows = allRows, builtParentIndex = parentIndex;
  }
  void CopyParentFilters(TobgWrapper* source) override { filtersFrom = source; }
  void SetHelpContext(int c) override { helpContext = c; }
  void GrowDesignerPanel() override { ++grown; }
  IobQuickChart* QuickChart() override { return this; }
  void RebuildChart() override { calls.push_back("rebuild"); }
  void RefreshChart() override { calls.push_back("refresh"); }
  void LoadChartData(const WideString& f) override { loaded = f; }
  void ClearSeries() override { calls.push_back("clear"); }
  void SetBuiltAutomatically() override { calls.push_back("auto"); }
  void AddSeries(int t) override { calls.push_back("add " + std::to_string(t)); }
  void MarkFirstDataDefinition() override { calls.push_back("mark"); }
  static inline bool failBuild = false;
  WideString viewName, loaded;
  TobgWrapper* builtFrom = nullptr;
  TobgWrapper* filtersFrom = nullptr;
  bool builtAllRows = false;
  int builtParentIndex = -2, helpContext = 0, grown = 0;
  std::vector<std::string> calls;
};
DOZO_CLASS_IMPL(TTestViewSheet) {}

#define DOZO_TEST_SHEET(Name, Kind)                                \
  class Name : public TTestViewSheet {                             \
    DOZO_CLASS(Name, TTestViewSheet)                               \
   public:                                                         \
    using TTestViewSheet::TTestViewSheet;                          \
    int ViewKind() const override { return Kind; }                 \
  };                                                               \
  DOZO_CLASS_IMPL(Name) {}
DOZO_TEST_SHEET(TTestCrossTabSheet, 2)
DOZO_TEST_SHEET(TTestChartSheet, 3)
DOZO_TEST_SHEET(TTestChartLibSheet, 4)
DOZO_TEST_SHEET(TTestFlashChartSheet, 9)
DOZO_TEST_SHEET(TTestFlashDrillSheet, 10)

namespace {

// The view nodes as a map from sheet to (id, caption, closed), with the id counter.
class TFakeViewNodes : public IobViewNodes {
 public:
  struct Node { int id; WideString caption; bool closed = false; int kind; };
  std::map<const TqelTabSheet*, Node> nodes;
  int counter = 1;
  int NodeId(const TqelTabSheet* s) const override { auto it = nodes.find(s); return it == nodes.end() ? 0 : it->second.id; }
  WideString Caption(const TqelTabSheet* s) const override { return nodes.at(s).caption; }
  void SetCaption(const TqelTabSheet* s, const WideString& c) override { nodes.at(s).caption = c; }
  void SetClosed(const TqelTabSheet* s, bool c) override { nodes.at(s).closed = c; }
  void Remove(const TqelTabSheet* s) override { nodes.erase(s); }
  void Append(int kind, const TqelTabSheet*, TqelTabSheet* s) override { nodes[s] = {++counter, s->Text(), false, kind}; }
  int CounterValue() const override { return counter; }
  void StepCounterBack() override { --counter; }
};

class TFakeDocument : public IFrameDocument, public IobViewDocument {
 public:
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override { return true; }
  bool LoadReport() override { return true; }
  void SetModified(bool m) override { modified = m; }
  int RecordCount() const override { return records; }
  bool HasFilteredRows() const override { return filtered; }
  bool AllowsDrillDown() const override { return true; }
  TobgWrapper* MainGridWrapper() const override { return main; }
  bool CreateChartData(WideString& file, bool allRows) override {
    chartAllRows = allRows;
    if (chartFile.empty()) return false;
    std::ofstream(WideToUtf8(chartFile)) << "data";
    file = chartFile;
    return true;
  }
  bool HasWarning() override { return !warning.empty(); }
  WideString GetWarningText() override { return warning; }
  bool LayoutLoadFailed() const override { return layoutFailed; }
  void RequestCancel() override { ++cancels; }
  bool modified = false, filtered = false, chartAllRows = false, layoutFailed = false;
  int records = 10, cancels = 0;
  TobgWrapper* main = nullptr;
  WideString chartFile, warning;
};

class TTestFrame : public TCommonFrame {
 public:
  using TCommonFrame::TCommonFrame;
  TFakeDocument* Install() {
    auto d = std::make_unique<TFakeDocument>();
    TFakeDocument* raw = d.get();
    document_ = std::move(d);
    SetViewDocument(raw);
    return raw;
  }
  void SetURL(const WideString& u) { pendingURL_ = u; }
  void UpdateTitle() override { ++titles; }
  int titles = 0;
};

class TRecordingGallery : public IobChartGallery {
 public:
  int FirstTemplate(int category) override { return 100 + category; }
};

class ViewPages : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    SetDialogs(dialogs);
    UndoEnabled = true;
    TTestViewSheet::failBuild = false;
    SetViewKindSheetClass(2, TTestCrossTabSheet::StaticClass());
    SetViewKindSheetClass(3, TTestChartSheet::StaticClass());
    SetViewKindSheetClass(4, TTestChartLibSheet::StaticClass());
    SetViewKindSheetClass(9, TTestFlashChartSheet::StaticClass());
    SetViewKindSheetClass(10, TTestFlashDrillSheet::StaticClass());
    frame = std::make_unique<TTestFrame>();
    SetMainFrame(frame.get());
    doc = frame->Install();
    pc = new TobPageControl();
    pc->SetBounds(0, 0, 800, 600);
    pc->ViewNodes = &nodes;
    pc->RandomSuffix = [] { return 42; };
    frame->SetViewPageControl(pc);
    main = CreateTabSheet<TobTabSheet>(pc);
    main->SetText(u"Orders");
    main->SetTabVisible(true);
    nodes.nodes[main] = {1, u"Orders", false, 1};
    doc->main = main->MainWrapper;
    pc->Show();
    pc->SetActivePageIndex(0);
    frame->Views.ChartGallery = &gallery;
    // The frame starts the history suspended; recording begins as after a first open.
    UndoList().Clear();
    while (UndoList().IsSuspended()) UndoList().SuspendRecording(false);
  }
  void TearDown() override {
    delete pc;
    frame.reset();
    for (int k : {2, 3, 4, 9, 10}) SetViewKindSheetClass(k, nullptr);
    UndoList().Clear();
    UndoEnabled = false;
    SetDialogs(nullptr);
  }
  TTestViewSheet* Front() const { return dynamic_cast<TTestViewSheet*>(pc->ActivePage()); }

  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TTestFrame> frame;
  TFakeDocument* doc = nullptr;
  TobPageControl* pc = nullptr;
  TobTabSheet* main = nullptr;
  TFakeViewNodes nodes;
  TRecordingGallery gallery;
};

TEST_F(ViewPages, CreationSettings) {
  TobPageControl fresh;
  EXPECT_FALSE(fresh.Visible());
  EXPECT_EQ(fresh.TabHeight(), 19);
  EXPECT_EQ(fresh.TabPosition(), qeltpTop);
  EXPECT_FALSE(fresh.MultiLine());
  EXPECT_FALSE(fresh.HotTrack());
  EXPECT_EQ(fresh.PreviousIndex(), -1);
}

TEST_F(ViewPages, TheMainSheetHasNoTabMenuAndCannotClose) {
  int menus = 0;
  frame->Views.ShowTabMenu = [&](int, int) { ++menus; };
  EXPECT_FALSE(pc->CanClosePage(main));
  pc->CloseFrontView();
  EXPECT_TRUE(main->TabVisible());
  EXPECT_EQ(main->Text(), u"Orders");
  EXPECT_EQ(UndoList().Count(), 0);
  pc->RemoveFrontView(0);
  EXPECT_EQ(pc->PageCount(), 1);
}

TEST_F(ViewPages, ACrossTabWithoutCaptionIsNamedByItsVisibleTabIndex) {
  TqelTabSheet* s = frame->CreateView(2, true, -1, {}, false, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Text(), u"CrossTab-1");
  EXPECT_EQ(Front()->viewName, u"CrossTab-1");
  EXPECT_EQ(nodes.nodes.at(s).caption, u"CrossTab-1");
  EXPECT_EQ(nodes.nodes.at(s).kind, 2);
  EXPECT_EQ(Front()->helpContext, 1003);
  EXPECT_EQ(Front()->builtFrom, main->MainWrapper);
  EXPECT_EQ(frame->ViewCounter(2), 1);
  TqelTabSheet* t = frame->CreateView(2, true, -1, {}, false, true);
  EXPECT_EQ(t->Text(), u"CrossTab-2");
  EXPECT_EQ(frame->CreateView(3, true, -1, u"Mine", false, true)->Text(), u"Mine");
  EXPECT_EQ(Front()->helpContext, 1004);
  // No sheet class: nothing is made and nothing is counted.
  EXPECT_EQ(frame->CreateView(8, true, -1, {}, false, true), nullptr);
  EXPECT_EQ(frame->ViewCounter(8), 0);
}

TEST_F(ViewPages, CloseThenUndoShowsThePageWithItsNumberedCaption) {
  TqelTabSheet* s = frame->CreateView(2, true, -1, {}, false, true);
  UndoList().Clear();
  int menus = 0;
  frame->Views.ShowTabMenu = [&](int, int) { ++menus; };
  frame->CloseActivePage();
  EXPECT_FALSE(s->TabVisible());
  EXPECT_EQ(s->Text(), u"CrossTab-142");
  EXPECT_TRUE(nodes.nodes.at(s).closed);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  ASSERT_EQ(UndoList().Count(), 1);  // the close; its own page change records nothing
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Close Tab");
  UndoList().Undo();
  EXPECT_TRUE(s->TabVisible());
  EXPECT_FALSE(nodes.nodes.at(s).closed);
  EXPECT_EQ(pc->ActivePage(), s);
  EXPECT_EQ(s->Text(), u"CrossTab-142");
  UndoList().Redo();
  EXPECT_FALSE(s->TabVisible());
  EXPECT_EQ(s->Text(), u"CrossTab-142") << "a redone close keeps the number of the first";
}

TEST_F(ViewPages, UndoingACreateRemovesTheViewAndRedoGivesTheSameCaption) {
  TqelTabSheet* second = frame->CreateView(2, true, -1, u"Second", false, true);
  UndoList().Clear();
  ASSERT_EQ(pc->ActivePage(), second);
  frame->QuickView(u"pivot");
  ASSERT_EQ(pc->PageCount(), 3);
  const WideString caption = pc->ActivePage()->Text();
  EXPECT_EQ(caption, u"CrossTab-2");
  EXPECT_EQ(Front()->grown, 1);
  EXPECT_TRUE(doc->modified);
  ASSERT_EQ(UndoList().Count(), 1);
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Create Pivot Table");
  UndoList().Undo();
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), second);
  UndoList().Redo();
  ASSERT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage()->Text(), caption);
}

TEST_F(ViewPages, RemovingTheNewestNodeGivesItsIdBack) {
  struct Case { bool newest; int counterAfter; };
  for (Case c : {Case{true, 1}, Case{false, 5}}) {
    TqelTabSheet* s = frame->CreateView(2, true, -1, {}, false, true);
    ASSERT_EQ(nodes.NodeId(s), 2);
    if (!c.newest) nodes.counter = 5;  // a restored view raised the counter past this node
    pc->RemoveFrontView(0);
    EXPECT_EQ(nodes.counter, c.counterAfter) << c.newest;
    EXPECT_EQ(pc->PageCount(), 1);
    nodes.counter = 1;
  }
}

TEST_F(ViewPages, RenameAsksAgainForADuplicateOrAnEmptyName) {
  frame->CreateView(2, true, -1, u"Pivot", false, true);
  for (const char16_t* answer : {u"", u"ORDERS", u"Regions"}) {
    TRecordingDialogService::Reply r;
    r.Text = answer;
    dialogs->QueueReply(r);
  }
  frame->RenameTabsheet();
  EXPECT_EQ(pc->ActivePage()->Text(), u"Regions");
  EXPECT_EQ(nodes.nodes.at(pc->ActivePage()).caption, u"Regions");
  EXPECT_EQ(Front()->viewName, u"Regions");
  EXPECT_TRUE(main->MainWrapper->Grid->Modified);
  int inputs = 0, notes = 0;
  for (auto& s : dialogs->shown) {
    if (s.kind == TDialogKind::dkInput) {
      ++inputs;
      EXPECT_EQ(s.caption, u"Rename Tab");
      EXPECT_EQ(s.text, u"Caption");
    } else {
      ++notes;
      EXPECT_EQ(s.text, u"This name already exists, please choose a new name.");
    }
  }
  EXPECT_EQ(inputs, 3);
  EXPECT_EQ(notes, 1);
  // Cancel keeps the name; the own name is no duplicate.
  frame->RenameTabsheet();
  EXPECT_EQ(pc->ActivePage()->Text(), u"Regions");
}

TEST_F(ViewPages, PageChangesAreRecordedOnlyWhileRecording) {
  frame->CreateView(2, true, -1, {}, false, false);
  UndoList().Clear();
  pc->SetActivePageIndex(1);
  ASSERT_EQ(UndoList().Count(), 1);
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Change View");
  UndoList().Undo();
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  UndoList().Redo();
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  UndoList().Clear();
  UndoList().SuspendRecording(true);
  pc->SetActivePageIndex(0);
  UndoList().SuspendRecording(false);
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_GT(frame->titles, 0);
  // A change to no page is refused.
  pc->SetActivePage(nullptr);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(ViewPages, FreeingThePageControlClearsItsUndoItems) {
  frame->CreateView(2, true, -1, {}, false, false);
  UndoList().Clear();
  pc->SetActivePageIndex(1);
  ASSERT_EQ(UndoList().Count(), 1);
  delete pc;
  pc = nullptr;
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_EQ(frame->ViewPageControl(), nullptr);
}

TEST_F(ViewPages, QuickViewKindsAndTemplates) {
  struct Case { const char16_t* name; int kind; std::string series; };
  const Case cases[] = {{u"Column", 10, "add 100"}, {u"BAR", 10, "add 101"},     {u"pie", 10, "add 102"},
                        {u"DOUGHNUT", 10, "add 103"}, {u"Area", 10, "add 104"}, {u"LINE", 10, "add 105"},
                        {u"Radar", 10, "add -1"},    {u"PIVOT", 2, ""}};
  for (const Case& c : cases) {
    frame->QuickView(c.name);
    TTestViewSheet* s = Front();
    ASSERT_NE(s, nullptr) << WideToUtf8(c.name);
    EXPECT_EQ(s->ViewKind(), c.kind);
    if (c.kind == 10) {
      EXPECT_EQ(s->calls, (std::vector<std::string>{"clear", "auto", c.series, "mark", "rebuild"}));
      EXPECT_EQ(s->Text().substr(0, 6), u"Chart-");
    } else {
      EXPECT_TRUE(s->calls.empty());
    }
    EXPECT_TRUE(s->builtAllRows);
    pc->SetActivePageIndex(0);
  }
  EXPECT_EQ(frame->ViewCounter(10), 7);
  EXPECT_EQ(PageImageIndex(pc->Pages(1)), 1);
  EXPECT_EQ(PageImageIndex(pc->Pages(8)), 2);
  EXPECT_EQ(PageImageIndex(main), -1);
}

TEST_F(ViewPages, AQuickPieOnAFilteredGridTakesOverItsFilters) {
  doc->filtered = true;
  frame->QuickView(u"PIE");
  ASSERT_NE(Front(), nullptr);
  EXPECT_FALSE(Front()->builtAllRows);
  EXPECT_EQ(Front()->filtersFrom, main->MainWrapper);
  pc->SetActivePageIndex(0);
  doc->filtered = false;
  frame->QuickView(u"PIE");
  EXPECT_EQ(Front()->filtersFrom, nullptr);
}

TEST_F(ViewPages, AFailedViewIsReportedOnceAndLeavesNoSheet) {
  TTestViewSheet::failBuild = true;
  EXPECT_EQ(frame->CreateView(10, true, -1, {}, true, true), nullptr);
  EXPECT_EQ(pc->PageCount(), 1);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Could not create  DRILLDOWNCHART sheet.\nboom");
  EXPECT_EQ(UndoList().Count(), 0);
  frame->CreateView(2, true, -1, {}, true, true);
  EXPECT_EQ(dialogs->shown.back().text, u"Could not create CROSSTAB sheet.\nboom");
  EXPECT_FALSE(UndoList().IsSuspended());
}

TEST_F(ViewPages, ChartLibraryViewsAreNumberedByTheirOwnCounter) {
  const auto file = std::filesystem::temp_directory_path() / ("dozo-chart-" + std::to_string(::getpid()) + ".dat");
  doc->chartFile = W(file.string());
  struct Case { const char16_t* url; const char16_t* caption; };
  int n = 0;
  for (Case c : {Case{u"HTTP://host/reports/", u"Untitled-Chart1"}, Case{u"HTTP://host/a/sales.xml?x=1", u"sales.xml-Chart2"},
                 Case{u"FILE:///data/Orders.dozo", u"Orders-Chart3"}}) {
    frame->SetURL(c.url);
    pc->SetActivePageIndex(0);
    TqelTabSheet* s = frame->CreateView(4, false, -1, {}, false, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Text(), c.caption);
    EXPECT_EQ(Front()->loaded, doc->chartFile);
    EXPECT_EQ(Front()->filtersFrom, main->MainWrapper);
    EXPECT_FALSE(std::filesystem::exists(file));  // the data file goes after the load
    EXPECT_EQ(nodes.nodes.at(s).kind, 4);
    ++n;
  }
  doc->chartFile.clear();
  EXPECT_EQ(frame->CreateView(4, true, -1, {}, false, true), nullptr);
  EXPECT_EQ(pc->PageCount(), 1 + n);
}

TEST(ViewUndoRecords, MultipleCrossTabCaptionsAndStates) {
  struct TDesigner : IobCrossTabDesigner {
    bool multiple = false;
    bool Multiple() const override { return multiple; }
    void SetMultiple(bool m) override { multiple = m; }
  } d;
  TUndoMultipleCrossTab toMultiple(&d, false);
  EXPECT_EQ(toMultiple.Caption(), u"Multiple CrossTabs");
  toMultiple.DoRedo();
  EXPECT_TRUE(d.multiple);
  toMultiple.DoUndo();
  EXPECT_FALSE(d.multiple);
  TUndoMultipleCrossTab toSingle(&d, true);
  EXPECT_EQ(toSingle.Caption(), u"Single CrossTab");
  EXPECT_TRUE(toSingle.RefersTo(&d));
  TCustomDoc doc(nullptr, uint8_t(1));
  TUndoCreateView created(&doc, 2, 1, false, true, u"X", 5);
  EXPECT_EQ(created.Caption(), u"Create Tiled View");
  EXPECT_TRUE(created.RefersTo(&doc));
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

TEST_F(ViewPages, NewViewDialogCreatesTheChosenViewFromTheMainSheet) {
  TobNewTabDlg dlg;
  bool allowed = false;
  dlg.ShowDialog = [&](TobNewTabDlg& d) {
    allowed = d.chkDrillDown->Enabled();
    d.cbKind->SetItemIndex(0);
    d.chkFiltered->SetChecked(true);
    d.chkDrillDown->SetChecked(true);
    return true;
  };
  frame->Views.NewTabDialog = &dlg;
  TqelTabSheet* other = frame->CreateView(3, true, -1, {}, false, true);
  ASSERT_EQ(pc->ActivePage(), other);
  UndoList().Clear();
  frame->NewViewDialog();
  EXPECT_TRUE(allowed);
  ASSERT_EQ(pc->PageCount(), 3);
  TTestViewSheet* s = Front();
  EXPECT_EQ(s->ViewKind(), 2);
  EXPECT_FALSE(s->builtAllRows);
  EXPECT_EQ(s->filtersFrom, main->MainWrapper);  // built from page 0
  EXPECT_EQ(s->builtFrom, main->MainWrapper);
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Create Pivot Table");
  UndoList().Undo();
  EXPECT_EQ(pc->PageCount(), 2);
  // Cancel creates nothing.
  dlg.ShowDialog = [](TobNewTabDlg&) { return false; };
  frame->NewViewDialog();
  EXPECT_EQ(pc->PageCount(), 2);
}

TEST_F(ViewPages, GridEventsReachTheFrame) {
  frame->WireGridEvents(main->MainWrapper);
  frame->WireLoadProgress(main->MainWrapper);
  TobCustomDBGrid* g = main->MainWrapper->Grid;
  g->OnModified(*g);
  EXPECT_TRUE(frame->Modified());
  g->OnProgressStart(*g, u"Loading", 100, 0);
  EXPECT_EQ(frame->BusyCount(), 1);
  g->OnProgressEnd(*g, false);
  EXPECT_EQ(frame->BusyCount(), 0);
}

TEST(WarningBox, TheNoteFollowsThePoorlyFormattedFlag) {
  EnsureUiApplication();
  TWarningBox box;
  int shows = 0;
  box.ShowDialog = [&](TWarningBox&) { return ++shows > 0; };
  box.Show(true, u"Column 3 is ambiguous");
  EXPECT_EQ(box.Note(), TWarningBox::PoorlyFormattedNote());
  EXPECT_EQ(box.Details(), u"Column 3 is ambiguous");
  box.Show(false, u"Rows were cut");
  EXPECT_EQ(box.Note(), TWarningBox::DetailsNote());
  EXPECT_EQ(shows, 2);
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

TEST_F(ViewPages, ATabMenuOpensOnTheFrontTabOfAClosablePage) {
  int menus = 0;
  frame->Views.ShowTabMenu = [&](int, int) { ++menus; };
  frame->CreateView(2, true, -1, {}, false, true);
  pc->RecalcTabs();
  auto releaseOn = [&](TqelTabSheet* page, bool right) {
    const TRect r = pc->Painter().TabForPage(page)->Rect;
    const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    pc->Perform(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? mk::RBUTTON : mk::LBUTTON, MakeLParam(p.X, p.Y));
    pc->Perform(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y));
  };
  releaseOn(pc->Pages(1), false);
  EXPECT_EQ(menus, 0) << "a left click only chooses the page";
  releaseOn(pc->Pages(1), true);
  EXPECT_EQ(menus, 1);
  releaseOn(main, false);  // the click brings the main sheet to front; it has no menu
  EXPECT_EQ(pc->ActivePage(), main);
  releaseOn(main, true);
  EXPECT_EQ(menus, 1);
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

DOZO_TEST_SHEET(TTestTiledSheet, 5)

TEST_F(ViewPages, GridsCaptionsRefreshAndFreeingPages) {
  SetViewKindSheetClass(5, TTestTiledSheet::StaticClass());
  EXPECT_EQ(pc->GetActiveGrid(), main->MainWrapper->Grid);
  EXPECT_EQ(pc->GetMainSheet(), main);
  TqelTabSheet* chart = frame->CreateView(9, true, -1, {}, false, true);
  EXPECT_EQ(pc->GetActiveGrid(), dynamic_cast<TobTabSheet*>(chart)->MainWrapper->Grid);
  TqelTabSheet* tiled = frame->CreateView(5, true, -1, {}, false, true);
  EXPECT_EQ(pc->GetLastSheet(), tiled);
  EXPECT_EQ(pc->GetActiveSheet(), tiled);
  // A tiled sheet without a grid of its own gives its first wrapper's.
  EXPECT_EQ(pc->GetActiveGrid(), dynamic_cast<TobTabSheet*>(tiled)->Wrappers.Items(0)->Grid);
  pc->SetGridsModified(true);
  EXPECT_TRUE(main->MainWrapper->Grid->Modified);
  pc->SetGridsModified(false);
  EXPECT_FALSE(main->MainWrapper->Grid->Modified);
  pc->SetMainCaption(u"Customers");
  EXPECT_EQ(main->Text(), u"Customers");
  EXPECT_EQ(nodes.nodes.at(main).caption, u"Customers");
  pc->RefreshViews();
  EXPECT_EQ(pc->ActivePage(), tiled);
  // Charts re-lay out their chart; tiled sheets are left alone.
  EXPECT_EQ(dynamic_cast<TTestViewSheet*>(chart)->calls, std::vector<std::string>{"refresh"});
  EXPECT_TRUE(dynamic_cast<TTestViewSheet*>(tiled)->calls.empty());
  pc->FreePagesFrom(1);
  EXPECT_EQ(pc->PageCount(), 1);
  SetViewKindSheetClass(5, nullptr);
}

}  // namespace
// The sheet in front shows when the page control does.
TEST(PageControlVisibility, TheSheetInFrontShowsWhenTheControlBecomesVisible) {
  EnsureUiApplication();
  TForm host;
  host.SetBounds(0, 0, 300, 200);
  auto* pc = new TobPageControl(&host);
  pc->SetParent(&host);
  EXPECT_FALSE(pc->Visible());  // made hidden
  auto* first = new TobTabSheet(pc);
  auto* second = new TobTabSheet(pc);
  ASSERT_EQ(pc->ActivePage(), first);
  // A sheet hidden while the control was hidden (as a sheet made before it was shown can be).
  first->SetVisible(false);
  pc->SetVisible(true);
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(second->Visible());  // only the sheet in front
  host.Show();
  HandleMessage(5);
  EXPECT_TRUE(first->Showing());
  EXPECT_FALSE(second->Showing());
  // Showing again changes nothing; hiding the control leaves the sheets' own flags alone.
  pc->SetVisible(false);
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(first->Showing());
  host.Hide();
}

}  // namespace dozo
