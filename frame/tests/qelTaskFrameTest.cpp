#include <gtest/gtest.h>

#include "DatafileStartup.h"
#include "GridStyle.h"
#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "qelOpenRepFrm.h"
#include "qelTaskFrame.h"
#include "thrLoad.h"

namespace dozo {
namespace {

class PivotWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override { return CreateGrid<TobCrossTabGrid>(this); }
};

// A tab sheet: its tab's visibility and caption as the page control would give them.
class TSheet : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  bool tabVisible = true, chart = false;
  WideString caption;
};

class TDesigner : public TCustomControl, public ITaskPaneDesigner {
 public:
  TDesigner(bool chart, TSheet* sheet) : chart_(chart), sheet_(sheet) {}
  bool IsChartDesigner() const override { return chart_; }
  TWinControl* DesignerSheet() const override { return sheet_; }

 private:
  bool chart_;
  TSheet* sheet_;
};

struct TFakeFrame : ITaskPaneFrame {
  bool library = false, document = false, reportWrapper = false, checked = true;
  TWinControl* active = nullptr;
  TWinControl* main = nullptr;
  std::vector<TWinControl*> activated;
  bool LibraryMode() const override { return library; }
  bool HasDocument() const override { return document; }
  bool HasReportWrapper() const override { return reportWrapper; }
  TWinControl* ActiveSheet() const override { return active; }
  void SetActiveSheet(TWinControl* s) override {
    active = s;
    activated.push_back(s);
  }
  TWinControl* MainSheet() const override { return main; }
  bool SheetShown(TWinControl* s) const override { return s && static_cast<TSheet*>(s)->tabVisible; }
  bool SheetVisible(TWinControl* s) const override { return static_cast<TSheet*>(s)->tabVisible; }
  WideString SheetCaption(TWinControl* s) const override { return static_cast<TSheet*>(s)->caption; }
  bool IsChartSheet(TWinControl* s) const override { return s && static_cast<TSheet*>(s)->chart; }
  bool ShowPaneChecked() const override { return checked; }
  void SetShowPaneChecked(bool c) override { checked = c; }
};

// Contents that record what the pane asks of them.
struct TRecordingStyleBar : TTaskStyleBarPage {
  using TTaskStyleBarPage::TTaskStyleBarPage;
  std::vector<std::string> log;
  void UpdateStyle(const TobGridStyle& s) override { log.push_back("update " + WideToUtf8(s.Name)); }
  void AddCustomStyle(const TobGridStyle& s) override { log.push_back("add " + WideToUtf8(s.Name)); }
};
struct TRecordingEditor : TTaskStyleEditorPage {
  using TTaskStyleEditorPage::TTaskStyleEditorPage;
  WideString held;
  void SetStyle(const TobGridStyle& s) override { held = s.Name; }
  std::unique_ptr<TobGridStyle> GetStyle() override {
    auto s = std::make_unique<TobGridStyle>();
    s->Name = held + u"*";
    return s;
  }
};
struct TRecordingSideBar : TTaskDateSideBarPage {
  using TTaskDateSideBarPage::TTaskDateSideBarPage;
  std::vector<TobCustomDBGrid*> grids;
  const TDateAnalysisRequest* source = nullptr;
  void SetGrid(TobCustomDBGrid* g) override { grids.push_back(g); }
  void SetSource(const TDateAnalysisRequest* s) override { source = s; }
};
struct TContents : ITaskPaneContents {
  TRecordingStyleBar* bar = nullptr;
  TRecordingEditor* editor = nullptr;
  TRecordingSideBar* side = nullptr;
  TTaskStyleBarPage* CreateStyleBar(TComponent* o) override { return bar = new TRecordingStyleBar(o); }
  TTaskStyleEditorPage* CreateStyleEditor(TComponent* o) override { return editor = new TRecordingEditor(o); }
  TTaskDateSideBarPage* CreateDateSideBar(TComponent* o) override { return side = new TRecordingSideBar(o); }
};

class TaskPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 800, 500);
    contents = std::make_shared<TContents>();
    pane = new TobTaskPane(window.get(), &frame, contents);
    pane->SetParent(window.get());
    pane->SetBounds(560, 0, 240, 500);
    pane->CreatePages();
    window->Show();
    main.caption = u"Main";
    frame.main = &main;
  }
  void TearDown() override {
    delete grid;
    delete pivot;
    window.reset();
  }
  TobgWrapper* DataWrapper() { return grid ? grid : grid = CreateWrapper<TobgWrapper>(nullptr, true, window.get()); }
  TobgWrapper* PivotWrapperMade() {
    return pivot ? pivot : pivot = CreateWrapper<PivotWrapper>(nullptr, true, window.get());
  }
  std::string Visible() {
    std::string s;
    for (int i = 0; i < pane->PageCount(); ++i) s += pane->Pages(i)->Visible() ? '1' : '0';
    return s;
  }

  std::unique_ptr<TCustomControl> window;
  TFakeFrame frame;
  std::shared_ptr<TContents> contents;
  TobTaskPane* pane = nullptr;
  TobgWrapper* grid = nullptr;
  TobgWrapper* pivot = nullptr;
  TSheet main;
};

TEST_F(TaskPaneTest, EightPagesInOrderWhiteWithoutHeaderBar) {
  ASSERT_EQ(pane->PageCount(), 8);
  const char16_t* captions[] = {u"Date Verozavir Settings", u"Grid Styles", u"Style", u"Date Verozavir",
                                u"Column Properties", u"Pivot Table Design", u"Chart Design"};
  EXPECT_FALSE(pane->Pages(0)->Caption().empty());  // the product name
  for (int i = 1; i < 8; ++i) EXPECT_EQ(pane->Pages(i)->Caption(), captions[i - 1]);
  EXPECT_EQ(pane->Color(), clWhite);
  EXPECT_FALSE(pane->Header()->Visible());
  EXPECT_EQ(pane->Pages(0)->Control(), pane->OpenReportFrame());
  EXPECT_EQ(TaskPane(), pane);
  EXPECT_TRUE(pane->PivotSideBar()->OnlyOneExpanded());
}

TEST_F(TaskPaneTest, WithoutDocumentOnlyTheOpenReportPage) {
  pane->ShowPage(pane->Page(TobTaskPane::tpColumns));
  pane->BindWrapper(nullptr);
  EXPECT_EQ(Visible(), "10000000");
  EXPECT_TRUE(pane->Visible());
  EXPECT_TRUE(frame.checked);
  // In library mode, or with a document, not even that; the pane goes and tells the action.
  frame.library = true;
  pane->BindWrapper(nullptr);
  EXPECT_EQ(Visible(), "00000000");
  EXPECT_FALSE(pane->Visible());
  EXPECT_FALSE(frame.checked);
  EXPECT_EQ(pane->ActivePage(), nullptr);
}

TEST_F(TaskPaneTest, DataGridsHideThePaneAndPivotsShowIt) {
  frame.document = true;
  pane->BindWrapper(DataWrapper());
  EXPECT_FALSE(pane->Visible());
  EXPECT_FALSE(frame.checked);
  EXPECT_EQ(pane->BoundWrapper(), grid);
  pane->BindWrapper(PivotWrapperMade());
  EXPECT_TRUE(pane->Visible());
  EXPECT_TRUE(frame.checked);
  EXPECT_FALSE(pane->Binding());
}

TEST_F(TaskPaneTest, DesignerHeadersFollowTheirSheets) {
  frame.document = frame.reportWrapper = true;
  TSheet sheet(window.get());
  sheet.caption = u"Pivot 1";
  sheet.tabVisible = false;
  auto* designer = new TDesigner(false, &sheet);
  pane->RegisterDesigner(designer, u"Pivot");
  TqelSideBarControlHeader* h = pane->HeaderOfDesigner(designer);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->SideBar(), pane->PivotSideBar());
  EXPECT_FALSE(h->Visible());
  EXPECT_EQ(h->Height(), 0);
  EXPECT_EQ(h->Control(), designer);
  // Something that is no designer is passed over.
  TCustomControl other;
  pane->RegisterDesigner(&other, u"x");
  EXPECT_EQ(pane->PivotSideBar()->GetHeaderCount() + pane->ChartSideBar()->GetHeaderCount(), 1);

  pane->SheetChanged(&sheet);
  EXPECT_FALSE(h->Visible());
  EXPECT_FALSE(pane->Page(TobTaskPane::tpPivotDesign)->Visible());
  // Expanding the header of a hidden sheet's designer leaves the active sheet alone.
  frame.active = &main;
  h->SetExpanded(false);
  h->SetExpanded(true);
  EXPECT_EQ(frame.active, &main);

  sheet.tabVisible = true;
  pane->ShowPage(pane->Page(TobTaskPane::tpPivotDesign));
  pane->SheetChanged(&sheet);
  EXPECT_TRUE(h->Visible());
  EXPECT_EQ(h->Caption(), u"Pivot 1");
  h->SetExpanded(false);
  h->SetExpanded(true);
  EXPECT_EQ(frame.active, &sheet);

  // Binding the pivot's wrapper while its sheet is in front opens its header and design page.
  frame.active = &sheet;
  h->SetExpanded(false);
  pane->BindWrapper(PivotWrapperMade());
  EXPECT_TRUE(h->Expanded());
  EXPECT_EQ(pane->ActivePage(), pane->Page(TobTaskPane::tpPivotDesign));

  // The designer goes: so does its header.
  delete designer;
  EXPECT_EQ(pane->HeaderOfDesigner(designer), nullptr);
  EXPECT_EQ(pane->PivotSideBar()->GetHeaderCount(), 0);
}

TEST_F(TaskPaneTest, ClosingTheLastPivotViewHidesItsDesignPage) {
  auto* sheet = new TSheet(window.get());
  sheet->caption = u"Pivot";
  TDesigner designer(false, sheet);
  pane->RegisterDesigner(&designer, u"Pivot");
  pane->SheetChanged(sheet);
  pane->ShowPage(pane->Page(TobTaskPane::tpPivotDesign));
  EXPECT_TRUE(pane->Page(TobTaskPane::tpPivotDesign)->Visible());
  delete sheet;
  EXPECT_FALSE(pane->Page(TobTaskPane::tpPivotDesign)->Visible());
  EXPECT_EQ(pane->HeaderOfDesigner(&designer), nullptr);
}

TEST_F(TaskPaneTest, PageChangesMoveTheActiveSheet) {
  TSheet chartSheet(window.get());
  chartSheet.chart = true;
  chartSheet.caption = u"Chart";
  TDesigner designer(true, &chartSheet);
  pane->RegisterDesigner(&designer, u"Chart");
  pane->SheetChanged(&chartSheet);
  pane->BindWrapper(PivotWrapperMade());
  frame.activated.clear();
  // Date Verozavir on a grid that is no data grid: back to the main sheet.
  pane->ShowDateRudovidid(nullptr);
  EXPECT_EQ(pane->ActivePage(), pane->Page(TobTaskPane::tpDate));
  EXPECT_EQ(frame.activated, std::vector<TWinControl*>{&main});
  EXPECT_EQ(contents->side->grids.back(), pivot->Grid);
  // The chart design page brings its first visible header's sheet to the front.
  pane->ShowPage(pane->Page(TobTaskPane::tpChartDesign));
  EXPECT_EQ(frame.active, &chartSheet);
  // On a data grid Date Verozavir stays where it is.
  pane->BindWrapper(DataWrapper());
  frame.activated.clear();
  pane->ShowDateRudovidid(nullptr);
  EXPECT_TRUE(frame.activated.empty());
  TDateAnalysisRequest request{grid->Grid};
  pane->ShowDateRudovidid(&request);
  EXPECT_EQ(contents->side->source, &request);
  const size_t before = contents->side->grids.size();
  pane->RefreshDateRudovidid();
  EXPECT_EQ(contents->side->grids.size(), before + 1);
}

TEST_F(TaskPaneTest, StyleEditAndAdd) {
  TobGridStyle style;
  style.Name = u"Ocean";
  contents->bar->OnEditStyle(contents->bar, style);
  TqelTaskPanePage* page = pane->Page(TobTaskPane::tpStyle);
  EXPECT_EQ(pane->ActivePage(), page);
  EXPECT_EQ(page->Caption(), u"Ocean");
  EXPECT_EQ(contents->editor->ButtonCaption, u"Apply");
  contents->editor->OnApply(contents->editor);
  EXPECT_EQ(contents->bar->log, std::vector<std::string>{"update Ocean*"});
  EXPECT_EQ(pane->ActivePage(), pane->Page(TobTaskPane::tpGridStyles));
  EXPECT_FALSE(page->Visible());  // the Style page only shows while it is in front

  style.Name = u"Mine";
  contents->bar->OnAddStyle(contents->bar, style);
  EXPECT_EQ(contents->editor->ButtonCaption, u"Add to custom styles");
  EXPECT_TRUE(contents->editor->ButtonEnabled);
  contents->editor->OnApply(contents->editor);
  EXPECT_EQ(contents->bar->log, (std::vector<std::string>{"update Ocean*", "add Mine*"}));
}

TEST_F(TaskPaneTest, SchemaReportsAndTheOpenDatabaseHandlerReachTheOpenReportPage) {
  int asked = 0;
  pane->SetOpenDatabaseHandler([&](TObject* s) { asked += s == pane->OpenReportFrame(); });
  pane->OpenReportFrame()->SelectButton()->Click();
  EXPECT_EQ(asked, 1);
  TThreadLoadSchema t(0, false, u"");
  pane->SchemaLoaded(t, u"OPEN", u"");
  pane->SchemaLoaded(t, u"TABLE", u"Orders");
  EXPECT_EQ(pane->OpenReportFrame()->TablesNode()->Count(), 1);
}

TEST_F(TaskPaneTest, ChartStylesPagesShowBesideTheirChartSheetOnly) {
  TSheet chartSheet(window.get());
  chartSheet.chart = true;
  auto* props = new TCustomControl(window.get());
  struct TChartFrame : TFakeFrame {
    TWinControl* props = nullptr;
    TWinControl* ChartPropertyFrame(TWinControl*) const override { return props; }
  } chartFrame;
  chartFrame.props = props;
  chartFrame.active = &chartSheet;
  TobTaskPane other(window.get(), &chartFrame, contents);
  other.CreatePages();
  TqelTaskPanePage* q1 = other.AddPage(props);
  q1->SetCaption(u"Chart Styles");
  auto* stray = new TCustomControl(window.get());
  TqelTaskPanePage* q2 = other.AddPage(stray);
  q2->SetCaption(u"Chart Styles");
  other.BindWrapper(PivotWrapperMade());
  EXPECT_TRUE(q1->Visible());
  EXPECT_FALSE(q2->Visible());  // another sheet's frame
  other.BindWrapper(nullptr);
  EXPECT_FALSE(q1->Visible());
  // A freed property frame's page goes from the pane.
  const int count = other.PageCount();
  delete props;
  EXPECT_EQ(other.PageCount(), count - 1);
}

}  // namespace
}  // namespace dozo
