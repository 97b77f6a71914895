// The frame's commands end to end: a frame with its action module holding a real data-file
// document; the commands change the real grid (undoably), reach the document's search and export,
// and the module's states follow the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AUNDOLIST.h"
#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "KelvraImplActions.h"
#include "KelvraImplDocs.h"
#include "SRF_Writer.h"
#include "dlgGridOptions.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "RtlFormatSettings.h"
#include "RtlMail.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "OB_GridGroups.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabDefs.h"
#include "OB_CrossTabSheet.h"
#include "OB_WrapperCrossTab.h"
#include "QELDALIDoc.h"
#include "SRF_Reader.h"
#include "obPageControl.h"
#include "qelTaskFrame.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct TPartsLog : IFrameParts {
  std::vector<WideString> disabled;
  int updates = 0, resets = 0, viewKind = 0;
  int ActiveViewKind() const override { return viewKind; }
  void UpdateActions(IFrameDocument*, int) override { ++updates; }
  void ResetButtons() override { ++resets; }
  void DisableFeatures(const WideString& k) override { disabled.push_back(k); }
};

// The export dialog: the user picks one kind and Finish.
struct TChooseKind : IExportDialog {
  int kind = 0;
  int runs = 0;
  bool emailMode = false;
  bool Execute(bool email, bool, const TExportSetup&, const WideString&, TChoice& choice) override {
    ++runs;
    emailMode = email;
    choice.Kind = kind;
    return true;
  }
};

// Every export the document base dispatched: kind, grid and file.
struct TExportRun {
  int Kind;
  TobCustomDBGrid* Grid;
  std::string File;
};
std::vector<TExportRun> gRuns;

class TRecordingExport : public TobExport {
 public:
  explicit TRecordingExport(int kind) : kind_(kind) {}
  void SetGrid(TobCustomDBGrid* grid) override { grid_ = grid; }
  void Execute() override {
    gRuns.push_back({kind_, grid_, FileName});
    std::ofstream(FileName, std::ios::binary) << "exported";
  }

 private:
  int kind_;
  TobCustomDBGrid* grid_ = nullptr;
};

class FrameActions : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-actions"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TPartsLog parts;
  std::unique_ptr<TCommonFrame> f;
  WideString searchText;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    gRuns.clear();
    f = MakeFrame();
  }
  void TearDown() override {
    f.reset();
    ClearExporterClasses();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::unique_ptr<TCommonFrame> MakeFrame() {
    auto frame = std::make_unique<TCommonFrame>();
    frame->InstallActions();
    frame->SetParts(&parts);
    frame->Toolbar.GetSearchText = [this] { return searchText; };
    frame->Toolbar.SetSearchText = [this](const WideString& t) { searchText = t; };
    return frame;
  }
  TobaDataModule& M() const { return f->Actions()->Module(); }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  std::string WriteSales(const std::string& name, int rows) {
    const std::string path = Doc(name);
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* regions[] = {u"North", u"South", u"East"};
    for (int r = 0; r < rows; ++r) {
      w->AddWideString(regions[r % 3]);
      w->AddInteger(100 + r);
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  // Start-up on the client's key, with the history switched on or off by the frame's setting.
  void Start(bool undo) {
    {
      TRegistry w;
      ASSERT_TRUE(w.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
      w.WriteBool(u"EnableUNDO", undo);
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->Initialize(r, {});
  }
  void Open(int rows = 6) {
    f->OpenURL(u"FILE://" + Utf8ToWide(WriteSales("sales.dozo", rows)));
    f->TimerTimer();
    ASSERT_TRUE(f->Loaded());
    ASSERT_NE(FrameDocumentObject(*f), nullptr);
  }
  TobDBGrid& Grid() const { return *FrameDocumentObject(*f)->ReportWrapper->GetMainWrapper()->DBGrid(); }
  TobgColumn& Focus(const char* field) {
    TobgColumn* c = Grid().FindColumnByFieldName(field);
    EXPECT_NE(c, nullptr);
    Grid().CurrentCol = c;
    f->UpdateTitle();
    return *c;
  }
};

TEST_F(FrameActions, TheModuleIsTheFramesAndTheOwnersPartsStillHearEveryHook) {
  ASSERT_NE(f->Actions(), nullptr);
  EXPECT_EQ(DataModule(), &M());
  EXPECT_EQ(&f->InstallActions(), f->Actions());  // once only
  f->UpdateTitle();
  EXPECT_GT(parts.updates, 0);
  f->CloseDocument(true);
  EXPECT_EQ(parts.resets, 1);
  f->Actions()->DisableFeatures(u"print,chart");
  EXPECT_EQ(parts.disabled, (std::vector<WideString>{u"print,chart"}));
  EXPECT_FALSE(M().FeaturePrint);
  EXPECT_FALSE(M().FeatureChart);
  // The frame asks action states by name of the module.
  M().actSaveLayout->SetVisible(true);
  EXPECT_TRUE(f->Actions()->ActionVisible(u"actSaveLayout"));
  f->Actions()->SetActionVisible(u"actSaveLayout", false);
  EXPECT_FALSE(M().actSaveLayout->Visible());
}

TEST_F(FrameActions, UpdateActionsFollowsTheDocument) {
  f->UpdateTitle();
  EXPECT_FALSE(M().actExport->Enabled());
  EXPECT_FALSE(M().actColumns->Enabled());
  Open();
  f->UpdateTitle();
  EXPECT_TRUE(M().actExport->Enabled());
  EXPECT_TRUE(M().actColumns->Enabled());
  f->CloseDocument(true);
  EXPECT_FALSE(M().actExport->Enabled());
  EXPECT_FALSE(M().actColumns->Enabled());
}

TEST_F(FrameActions, BoldAndAlignmentChangeTheFocusedColumnAndAreUndone) {
  Start(true);
  EXPECT_TRUE(M().actEditUndo->Visible());
  Open();
  TobgColumn& amount = Focus("Amount");
  EXPECT_EQ(amount.GetFont().Style() & 1, 0);
  const uint8_t alignment = amount.Alignment;  // a number column starts right-aligned
  M().actFormatBold->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 1, 1);
  EXPECT_TRUE(M().actFormatBold->Checked());
  ASSERT_TRUE(UndoList().CanUndo());
  EXPECT_TRUE(M().actEditUndo->Enabled());
  M().actFormatCenter->Execute();
  EXPECT_EQ(amount.Alignment, 2);
  M().actEditUndo->Execute();
  EXPECT_EQ(amount.Alignment, alignment);
  EXPECT_EQ(amount.GetFont().Style() & 1, 1);
  M().actEditUndo->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 1, 0);
  EXPECT_FALSE(UndoList().CanUndo());
  EXPECT_FALSE(M().actEditUndo->Enabled());
  EXPECT_TRUE(M().actEditRedo->Enabled());
}

TEST_F(FrameActions, NumberShortcutsReachTheNumericColumnsAndAreUndone) {
  Start(true);
  Open();
  TobgColumn& amount = Focus("Amount");
  TobgColumn& region = *Grid().FindColumnByFieldName("Region");
  amount.SetDisplayFormat(u"0.00");
  const WideString regionFormat = region.Format.Format;
  UndoList().Clear();
  M().actIncrementDec->Execute();
  EXPECT_EQ(amount.Format.Format, u"0.000");
  M().actDecrementDec->Execute();
  M().actDecrementDec->Execute();
  EXPECT_EQ(amount.Format.Format, u"0.0");
  // Comma on a grid column gives the currency text with a blank.
  M().actFormatComma->Execute();
  EXPECT_EQ(amount.Format.Format.substr(0, 1), CurrencyFormatText(DefaultFormatSettings()).substr(0, 1));
  EXPECT_TRUE(M().actFormatComma->Checked());
  EXPECT_EQ(region.Format.Format, regionFormat);  // text columns are not number formats
  while (UndoList().CanUndo()) UndoList().Undo();
  EXPECT_EQ(amount.Format.Format, u"0.00");
}

TEST_F(FrameActions, FindAndClearSearchReachTheDocumentsSearch) {
  Open();
  searchText = u"South";
  f->UpdateTitle();
  M().actFindNext->SetEnabled(true);
  M().actFindNext->Execute();
  EXPECT_EQ(FrameDocumentObject(*f)->ReportWrapper->LastSearch, u"South");
  EXPECT_TRUE(M().actShowMatching->Enabled());
  M().actClearSearch->SetEnabled(true);
  M().actClearSearch->Execute();
  EXPECT_EQ(searchText, u"");
  EXPECT_TRUE(FrameDocumentObject(*f)->ReportWrapper->LastSearch.empty());
  EXPECT_FALSE(M().actShowMatching->Enabled());
  EXPECT_FALSE(M().actClearSearch->Enabled());
}

TEST_F(FrameActions, ExportGoesThroughTheDialogToTheDocumentsExportDispatch) {
  ClearExporterClasses();
  SetGridExporterClass(ekXML, [] { return std::make_unique<TRecordingExport>(ekXML); });
  TChooseKind dialog;
  dialog.kind = ekXML;
  f->Actions()->ExportDialogService = &dialog;
  Open();
  f->UpdateTitle();
  const std::string target = Doc("out.xml");
  TRecordingDialogService::Reply reply;
  reply.Text = Utf8ToWide(target);
  dialogs->QueueReply(reply);
  M().actExport->Execute();
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_FALSE(dialog.emailMode);
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].Kind, ekXML);
  EXPECT_EQ(gRuns[0].Grid, &Grid());
  EXPECT_EQ(gRuns[0].File, target);
  EXPECT_TRUE(fs::exists(target));
}

// A report engine's filter: it writes the file it was given (or the one it would ask for).
struct TEngineFilter : IReportExportFilter {
  WideString FileName;
};
// A report document: it exports through the filter of the dialog's item, as the engines do.
class TFilterDoc : public TCustomDoc {
 public:
  TFilterDoc() : TCustomDoc(nullptr, 3) {}
  std::vector<IReportExportFilter*> filters;
  void Export(uint8_t, const WideString& fileName, bool, bool, IReportExportFilter* filter, int32_t) override {
    filters.push_back(filter);
    auto* f = dynamic_cast<TEngineFilter*>(filter);
    if (!f) return;
    if (!fileName.empty()) f->FileName = fileName;
    std::ofstream(WideToUtf8(f->FileName)) << "report";
  }
  void AfterExport(uint8_t, WideString& fileName, IReportExportFilter* filter) override {
    if (auto* f = dynamic_cast<TEngineFilter*>(filter)) fileName = f->FileName;
  }
};

TEST_F(FrameActions, TheDialogsItemFilterReachesTheReportDocumentOnBothRoads) {
  auto mail = std::make_shared<TRecordingMailService>();
  SetMail(mail);
  TFilterDoc doc;
  TEngineFilter pdf;
  pdf.FileName = Utf8ToWide(Doc("asked.pdf"));  // what the engine's own dialog would answer
  IExportDialog::TChoice choice;
  choice.Kind = 5;
  choice.Filter = &pdf;
  // To a file: the engine's filter writes it; no save dialog of the frame is shown.
  EXPECT_TRUE(ExportChoiceToFile(doc, choice));
  ASSERT_EQ(doc.filters.size(), 1u);
  EXPECT_EQ(doc.filters[0], &pdf);
  EXPECT_TRUE(fs::exists(Doc("asked.pdf")));
  EXPECT_TRUE(dialogs->shown.empty());
  // By mail: the same filter writes the mail file, which is mailed.
  TDocumentActionTarget target(*f, doc);
  ASSERT_TRUE(ExportAndMail(target, 5, false, &pdf, false, true));
  ASSERT_EQ(doc.filters.size(), 2u);
  EXPECT_EQ(doc.filters[1], &pdf);
  ASSERT_EQ(mail->mails.size(), 1u);
  ASSERT_EQ(mail->mails[0].size(), 1u);
  EXPECT_EQ(mail->mails[0][0], pdf.FileName);
  EXPECT_TRUE(fs::exists(WideToUtf8(pdf.FileName)));
  // Through the dialog in e-mail mode the item's filter is the one used.
  struct TPickFilter : IExportDialog {
    IReportExportFilter* filter = nullptr;
    bool Execute(bool, bool, const TExportSetup&, const WideString&, TChoice& c) override {
      c.Kind = 5;
      c.Filter = filter;
      return true;
    }
  } dialog;
  TEngineFilter other;
  dialog.filter = &other;
  ExportDialog(target, dialog, true, false, TExportSetup{}, nullptr);
  ASSERT_EQ(doc.filters.size(), 3u);
  EXPECT_EQ(doc.filters[2], &other);
  EXPECT_EQ(mail->mails.size(), 2u);
  SetMail(nullptr);
}

TEST_F(FrameActions, WithTheHistoryOffTheCommandsStillWorkAndRecordNothing) {
  Start(false);
  EXPECT_FALSE(M().actEditUndo->Visible());
  Open();
  TobgColumn& amount = Focus("Amount");
  M().actFormatItalic->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 2, 2);
  EXPECT_FALSE(UndoList().CanUndo());
}

TEST_F(FrameActions, ButtonStatesRoundTripThroughTheFramesSettings) {
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->Initialize(r, {});
  }
  const bool chartsBar = M().actShowChartsbar->Checked();
  M().actShowChartsbar->SetChecked(!chartsBar);
  M().actAutoSummary->SetChecked(true);
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->SaveSettings(r);
  }
  f.reset();
  f = MakeFrame();
  EXPECT_EQ(M().actShowChartsbar->Checked(), chartsBar);
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  f->Initialize(r, {});
  EXPECT_EQ(M().actShowChartsbar->Checked(), !chartsBar);
  EXPECT_TRUE(M().actAutoSummary->Checked());
  EXPECT_FALSE(M().actExit->Visible());  // library mode
}

// Every grouping node of the grid is collapsed (or, with expanded, expanded).
bool AllGroups(TobDBGrid& grid, bool expanded) {
  bool all = true, any = false;
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& node) {
    for (TobgRow* r : node.Children)
      if (TobgGrouper* g = r->AsGrouper()) {
        any = true;
        all = all && g->Expanded == expanded;
        walk(*g);
      }
  };
  walk(*grid.GroupRoot->AsGrouper());
  return any && all;
}

TEST_F(FrameActions, CollapseAndExpandAllActOnTheGridInFrontAndAreUndone) {
  Start(true);
  Open(9);
  Grid().GroupByColumn(Grid().FindColumnByFieldName("Region"));
  f->UpdateTitle();
  ASSERT_TRUE(M().actFullCollapse->Enabled());  // grouped
  UndoList().Clear();
  M().actFullCollapse->Execute();
  EXPECT_TRUE(AllGroups(Grid(), false));
  EXPECT_TRUE(f->IsModified());
  M().actFullExpand->Execute();
  EXPECT_TRUE(AllGroups(Grid(), true));
  M().actEditUndo->Execute();
  EXPECT_TRUE(AllGroups(Grid(), false));
}

TEST_F(FrameActions, FooterTogglesAndGroupOnSortSetTheMainGridsOptions) {
  Open();
  f->UpdateTitle();
  TobgWrapper& main = *FrameDocumentObject(*f)->ReportWrapper->GetMainWrapper();
  // The checks start as the grid's options say.
  EXPECT_EQ(M().actShowGroupFooter->Checked(), main.GroupSummary());
  EXPECT_EQ(M().actshowColumnFooter->Checked(), main.SummaryFooter());
  struct Case {
    TAction* action;
    TobBehaviourOption option;
    bool setWhenChecked;
  };
  for (const Case& c : {Case{M().actShowGroupFooter, boNoSummariesForGroups, false},
                        Case{M().actshowColumnFooter, boColCalculations, true},
                        Case{M().actSetGrouponSort, boGroupInsteadOfSorting, true}}) {
    SCOPED_TRACE(c.action->Name());
    ASSERT_TRUE(c.action->Enabled());  // a data grid is in front
    for (int round = 0; round < 2; ++round) {
      c.action->Execute();
      EXPECT_EQ(Grid().BehaviourOptions.Contains(c.option), c.action->Checked() == c.setWhenChecked);
      f->UpdateTitle();  // the rules read the state back from the grid
      EXPECT_EQ(Grid().BehaviourOptions.Contains(c.option), c.action->Checked() == c.setWhenChecked);
    }
  }
  // Count on group headers only inverts its check (inside an update bracket of the grid).
  const bool count = M().actShowCountOnGroupHeaders->Checked();
  M().actShowCountOnGroupHeaders->Execute();
  EXPECT_EQ(M().actShowCountOnGroupHeaders->Checked(), !count);
  EXPECT_EQ(Grid().UpdateCount, 0);
}

struct THideGroupsDialog : IGridSettingsDialog {
  bool ok = true;
  int runs = 0;
  bool Execute(TobgWrapper& wrapper, TCustomDoc&, const TFont&) override {
    ++runs;
    if (ok) wrapper.SetShowGroups(false);
    return ok;
  }
};

TEST_F(FrameActions, GridSettingsRunTheDialogOnTheWrapperInFront) {
  Open();
  f->UpdateTitle();
  ASSERT_TRUE(M().actGridSettings->Enabled());
  M().actGridSettings->Execute();  // no dialog installed: nothing happens
  EXPECT_TRUE(Grid().ShowOptions.Contains(soGroupingPanel));
  THideGroupsDialog dialog;
  f->Actions()->GridSettingsDialog = &dialog;
  const int titles = parts.updates;
  M().actGridSettings->Execute();
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_FALSE(Grid().ShowOptions.Contains(soGroupingPanel));
  EXPECT_GT(parts.updates, titles);  // UpdateTitle after OK
  EXPECT_TRUE(f->IsModified());
  f->Actions()->GridSettingsDialog = nullptr;
}

// The frame's own Grid Settings dialog: the colour buttons ask the colour dialog; OK applies the
// changed colours as one step, which Undo takes back; Cancel changes nothing.
TEST_F(FrameActions, TheGridSettingsDialogSetsTheGridsColoursAsOneStep) {
  Start(true);
  Open();
  f->UpdateTitle();
  TdlgGridOptions dialog;
  f->Actions()->GridSettingsDialog = &dialog;
  const TUndoGridSettings::TColors before = TUndoGridSettings::Current(Grid());
  std::vector<TColor> shown;
  dialog.ShowDialog = [&](TdlgGridOptions& d) {
    for (int i = 0; i < TdlgGridOptions::kColorCount; ++i) shown.push_back(d.ColorAt(i));
    EXPECT_TRUE(d.Buttons[TdlgGridOptions::kGroupingPanel]->Enabled());  // a data grid
    TRecordingDialogService::Reply pick;
    pick.Color = 0x00FF00;
    dialogs->QueueReply(pick);
    d.Buttons[TdlgGridOptions::kBackground]->Click();
    TRecordingDialogService::Reply cancel;
    cancel.Ok = false;
    dialogs->QueueReply(cancel);
    d.Buttons[TdlgGridOptions::kGridLine]->Click();  // cancelled: stays
    d.SetColorAt(TdlgGridOptions::kAlternate, 0x0000FF);
    return true;
  };
  const int steps = UndoList().Count();
  M().actGridSettings->Execute();
  EXPECT_EQ(shown, (std::vector<TColor>{before.GridLine, before.BandLine, before.Alternate, before.Background,
                                        before.GroupingPanel}));
  EXPECT_EQ(Grid().Color(), TColor(0x00FF00));
  EXPECT_EQ(Grid().AlternateColor, TColor(0x0000FF));
  EXPECT_EQ(Grid().GridLineColor, before.GridLine);
  ASSERT_EQ(UndoList().Count(), steps + 1);
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Grid Settings");
  UndoList().Undo();
  EXPECT_EQ(Grid().Color(), before.Background);
  EXPECT_EQ(Grid().AlternateColor, before.Alternate);
  // Cancel: nothing changes, nothing is recorded.
  dialog.ShowDialog = [](TdlgGridOptions& d) {
    d.SetColorAt(TdlgGridOptions::kBackground, 0x123456);
    return false;
  };
  const int after = UndoList().Count();
  M().actGridSettings->Execute();
  EXPECT_EQ(Grid().Color(), before.Background);
  EXPECT_EQ(UndoList().Count(), after);
  f->Actions()->GridSettingsDialog = nullptr;
}

// A data-file document whose preview zooms and records the requests.
std::vector<TZoomRequest> gZooms;
class TZoomingGrid : public TDALIGrid, public IPreviewZoom {
 public:
  using TDALIGrid::TDALIGrid;
  bool HasZoom() override { return true; }
  void Zoom(const TZoomRequest& r) override { gZooms.push_back(r); }
};

TEST_F(FrameActions, ZoomGoesToTheDocumentsPreviewByTheActionsTag) {
  RegisterFrameDocumentClass(4, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    return std::make_unique<TFrameDocument>(
        frame, [](TComponent* o, uint8_t t, IDocumentFrame* fr) { return CreateDocument<TZoomingGrid>(o, t, fr); }, code);
  });
  gZooms.clear();
  Open();
  f->UpdateTitle();
  EXPECT_TRUE(M().actZoom->Visible());
  EXPECT_TRUE(M().actZoomPage100->Visible());
  M().actZoomWholePage->Execute();
  M().actZoomPage100->Execute();
  ASSERT_EQ(gZooms.size(), 2u);
  EXPECT_EQ(gZooms[0].Mode, 1);  // tag 1: a zoom mode of the engine 2 preview
  EXPECT_FALSE(gZooms[0].Engine3);
  EXPECT_EQ(gZooms[1].Mode, 0);  // tag 100: 100 %
  EXPECT_EQ(gZooms[1].Percent, 100);
  f->CloseDocument(true);
  StartupKelvraImpl();  // the data-file class again
}

TEST_F(FrameActions, DateAnalyticsShowsTheTaskPanesDatePage) {
  Open();
  f->UpdateTitle();
  M().actDateAnalitics->SetEnabled(true);
  M().actDateAnalitics->Execute();  // no task pane: nothing
  {
    TobTaskPane pane;
    pane.CreatePages();
    ASSERT_EQ(TaskPane(), &pane);
    M().actDateAnalitics->Execute();
    EXPECT_EQ(pane.ActivePage(), pane.Page(TobTaskPane::tpDate));
    M().actDateAnaliticsSettings->SetEnabled(true);
    M().actDateAnaliticsSettings->Execute();
    EXPECT_EQ(pane.ActivePage(), pane.Page(TobTaskPane::tpDateSettings));
  }
}

TEST_F(FrameActions, OpenDatabaseClosesTheDocumentAndKeepsTheOpenedConnection) {
  Open();
  M().actFileOpenDatabase->SetEnabled(true);
  std::vector<WideString> started;
  f->Actions()->SchemaLoaderStart = [&](int, const WideString& cs, TCommonFrame::TSchemaStep step) {
    started.push_back(cs);
    step(u"Tables", u"ignored");
    step(u"open", u"Data Source=orders.db");
  };
  M().actFileOpenDatabase->Execute();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(f->Document(), nullptr);
  EXPECT_EQ(f->Settings.ConnectionString, u"Data Source=orders.db");
}

TEST_F(FrameActions, TheHTMLViewOpensBesideTheMainGridAndClosesAgain) {
  Open();
  f->UpdateTitle();
  EXPECT_TRUE(M().actHTMLViewOpen->Visible());  // the main page is in front
  TobReportWrapper& rw = *FrameDocumentObject(*f)->ReportWrapper;
  M().actHTMLViewOpen->Execute();
  ASSERT_NE(rw.TileBrowser, nullptr);
  EXPECT_NE(rw.TileBrowser->Parent(), nullptr);
  EXPECT_TRUE(rw.TileBrowser->Visible());
  EXPECT_NE(Grid().Align(), alClient);  // the grid gives the pane room
  M().actHTMLViewClose->Execute();
  EXPECT_EQ(rw.TileBrowser->Parent(), nullptr);
  EXPECT_FALSE(rw.TileBrowser->Visible());
  EXPECT_EQ(Grid().Align(), alClient);
}

TEST_F(FrameActions, ACrossTabInFrontTakesTheNumberFormatsOnItsDefinitionsAndTransposes) {
  Open();
  TCustomControl window;
  window.SetBounds(0, 0, 600, 300);
  std::unique_ptr<TobgWrapperCrossTab> pivot(CreateWrapper<TobgWrapperCrossTab>(nullptr, true, &window));
  TobCustomCrossTabGrid& p = *pivot->CrossTab();
  p.SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(Doc("sales.dozo"))), {"Region", "Amount"});
  const std::vector<AnsiString> rows{"Region"};
  p.SetRowFields(&rows);
  p.DefineData("Amount", obtkSum, 0, 0, 0);
  p.DefineData("Amount", obtkCount, 0, 1, 0);
  ASSERT_EQ(p.DataDefs.Count(), 2);
  TobReportWrapper& rw = *FrameDocumentObject(*f)->ReportWrapper;
  TobgWrapper* before = rw.CurrentWrapper;
  rw.CurrentWrapper = pivot.get();  // the cross-tab is the grid in front
  parts.viewKind = 2;
  f->UpdateTitle();
  {
    TWrapperActionGrid adapter(*pivot);
    EXPECT_TRUE(adapter.IsCrossTab());
    EXPECT_EQ(adapter.DataDefinitionCount(), 2);
    EXPECT_EQ(adapter.FormatItemCount(), 2);  // the definitions, not the columns
  }
  EXPECT_TRUE(M().actTranspose->Enabled());  // a pivot
  // Comma on a definition without a format gives "0.00,"; a second Comma takes it off again.
  p.DataDefs[0]->SetDisplayFormat(u"");
  p.DataDefs[1]->SetDisplayFormat(u"");
  M().actFormatComma->SetEnabled(true);
  M().actFormatComma->Execute();
  EXPECT_EQ(p.DataDefs[0]->GetDisplayFormat(), u"0.00,");
  EXPECT_EQ(p.DataDefs[1]->GetDisplayFormat(), u"0.00,");
  M().actFormatComma->Execute();
  EXPECT_EQ(p.DataDefs[0]->GetDisplayFormat(), u"");
  // Transpose exchanges each definition's line and position.
  const int32_t line0 = p.DataDefs[0]->Line, position0 = p.DataDefs[0]->Position;
  const int32_t line1 = p.DataDefs[1]->Line, position1 = p.DataDefs[1]->Position;
  M().actTranspose->Execute();
  EXPECT_EQ(p.DataDefs[0]->Line, position0);
  EXPECT_EQ(p.DataDefs[0]->Position, line0);
  EXPECT_EQ(p.DataDefs[1]->Line, position1);
  EXPECT_EQ(p.DataDefs[1]->Position, line1);
  rw.CurrentWrapper = before;
  parts.viewKind = 0;
  f->UpdateTitle();
}

// A pivot page brought to front in the document's page control, as a new pivot view is: the
// wrapper in front follows the page, and the commands reach the pivot's data definitions.
TEST_F(FrameActions, APivotPageInFrontTakesCurrencyDecimalsAndAlignmentOnItsDefinitions) {
  Open();
  TobReportWrapper& rw = *FrameDocumentObject(*f)->ReportWrapper;
  TobPageControl* pages = rw.PageControl();
  auto* sheet = new TCrossTabSheet(pages);
  sheet->SetPageControl(pages);
  sheet->Construct();
  ASSERT_NE(sheet->MainWrapper, nullptr);
  auto* p = dynamic_cast<TobCustomCrossTabGrid*>(sheet->MainWrapper->Grid);
  ASSERT_NE(p, nullptr);
  p->SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(Doc("sales.dozo"))), {"Region", "Amount"});
  const std::vector<AnsiString> rows{"Region"};
  p->SetRowFields(&rows);
  p->DefineData("Amount", obtkSum, 0, 0, 0);
  p->DefineData("Amount", obtkCount, 0, 1, 0);
  ASSERT_EQ(p->DataDefs.Count(), 2);
  pages->SetActivePage(sheet);
  ASSERT_EQ(f->Actions()->ActiveWrapper(), sheet->MainWrapper);
  parts.viewKind = 2;
  f->UpdateTitle();
  const TFormatSettings& fs = DefaultFormatSettings();
  const WideString c = fs.CurrencyString + u"0." + WideString(size_t(fs.CurrencyDecimals), u'0') + u",";
  auto formats = [&] {
    return std::vector<WideString>{p->DataDefs[0]->GetDisplayFormat(), p->DataDefs[1]->GetDisplayFormat()};
  };
  // The number commands follow the first definition's type (a sum of integers).
  for (TAction* a : {M().actFormatCurrency, M().actFormatComma, M().actIncrementDec, M().actDecrementDec})
    EXPECT_TRUE(a->Enabled());
  // Currency: C on every definition; again on C takes it off.
  p->DataDefs[0]->SetDisplayFormat(u"");
  p->DataDefs[1]->SetDisplayFormat(u"0.0");
  M().actFormatCurrency->Execute();
  EXPECT_EQ(formats(), (std::vector<WideString>{c, c}));
  M().actFormatCurrency->Execute();
  EXPECT_EQ(formats(), (std::vector<WideString>{u"", u""}));
  // Decimals on each definition's own text: more, fewer, and "0" stays "0".
  p->DataDefs[0]->SetDisplayFormat(u"0.00;(0.00)");
  p->DataDefs[1]->SetDisplayFormat(u"0");
  M().actIncrementDec->Execute();
  EXPECT_EQ(formats(), (std::vector<WideString>{u"0.000;(0.000)", u"0.0"}));
  M().actDecrementDec->Execute();
  M().actDecrementDec->Execute();
  EXPECT_EQ(formats(), (std::vector<WideString>{u"0.0;(0.0)", u"0"}));
  M().actDecrementDec->Execute();
  EXPECT_EQ(formats(), (std::vector<WideString>{u"0;(0)", u"0"}));
  // The alignment commands align the first definition only.
  p->DataDefs[0]->SetAlignment(0);
  p->DataDefs[1]->SetAlignment(0);
  EXPECT_TRUE(M().actFormatRight->Enabled());
  M().actFormatRight->Execute();
  EXPECT_EQ(p->DataDefs[0]->Alignment, 1);
  EXPECT_EQ(p->DataDefs[1]->Alignment, 0);
  M().actFormatCenter->Execute();
  EXPECT_EQ(p->DataDefs[0]->Alignment, 2);
  EXPECT_EQ(p->DataDefs[1]->Alignment, 0);
  // Back to the main page: the commands reach the data grid again, not the pivot.
  pages->SetActivePage(rw.MainSheet);
  EXPECT_EQ(f->Actions()->ActiveWrapper(), rw.GetMainWrapper());
  parts.viewKind = 0;
  f->UpdateTitle();
}

// A Flash chart sheet as the chart library's sheets present themselves.
class TFlashSheet : public TobTabSheet, public IChartSheet, public IobViewSheet {
 public:
  using TobTabSheet::TobTabSheet;
  int ViewKind() const override { return 9; }
  bool IsChartSheet() const override { return true; }
  bool IsFlashChartSheet() const override { return true; }
  bool Filtered() const override { return filtered; }
  void SetFiltered(bool v) override { filtered = v; }
  void DropParentFilters() override { ++drops; }
  void ReloadChartData() override { ++reloads; }
  WideString ChartTitle() const override { return title; }
  void SetChartTitle(const WideString& t) override { title = t; }
  bool TitlesEmpty() const override { return false; }
  void SetCustomTitles(bool v) override { customTitles = v; }
  void RebuildChart() override { ++rebuilds; }
  bool filtered = false, customTitles = false;
  int drops = 0, reloads = 0, rebuilds = 0;
  WideString title = u"Sales";
};

struct TRecordingWizard : IChartWizard {
  std::vector<WideString> pages;
  bool Run(const WideString& page, bool, bool) override {
    pages.push_back(page);
    return true;
  }
};

struct TRecordingPictures : IChartPictures {
  std::vector<std::string> calls;
  WideString file;
  bool ShowExportForm(const WideString&, bool exportMode, WideString& fileName, int& format) override {
    calls.push_back(exportMode ? "export form" : "mail form");
    fileName = file;
    format = 1;
    return !file.empty();
  }
  void PaintChart(TBitmap& b) override {
    calls.push_back("paint");
    b.SetSize(4, 4);
  }
  void WritePdf(const TBitmap&, const WideString&) override { calls.push_back("pdf"); }
  void WriteBmp(const TBitmap&, const WideString& f) override {
    calls.push_back("bmp");
    std::ofstream(WideToUtf8(f)) << "bmp";
  }
  void WriteJpeg(const TBitmap&, const WideString&) override { calls.push_back("jpeg"); }
  bool PaintStillChart(int, int, TBitmap&) override {
    calls.push_back("still");
    return true;
  }
  int PrinterPageWidth() const override { return 0; }
};

TEST_F(FrameActions, ChartCommandsReachTheChartSheetInFront) {
  Open();
  TobPageControl* pages = FrameDocumentObject(*f)->ReportWrapper->PageControl();
  auto* sheet = new TFlashSheet(pages);
  sheet->SetPageControl(pages);
  pages->SetActivePage(sheet);
  ASSERT_EQ(f->Actions()->ChartSheetInFront(), sheet);
  parts.viewKind = 9;
  f->UpdateTitle();
  EXPECT_TRUE(M().actChartEditTitles->Enabled());  // a chart view is in front
  TRecordingWizard wizard;
  f->Actions()->ChartWizard = &wizard;
  M().actChartEditTitles->Execute();
  M().actChartsGallery->Execute();
  EXPECT_EQ(wizard.pages, (std::vector<WideString>{u"Chart properties", u"Chart Types"}));
  EXPECT_TRUE(sheet->customTitles);
  EXPECT_EQ(sheet->rebuilds, 2);
  // Refresh inverts the filtered flag, which the action shows and the rules read back.
  M().actChartRefresh->SetVisible(true);
  M().actChartRefresh->SetEnabled(true);
  M().actChartRefresh->Execute();
  EXPECT_TRUE(sheet->filtered);
  EXPECT_EQ(sheet->reloads, 1);
  EXPECT_EQ(sheet->title, u"Sales");  // the grid has no filtered columns
  f->UpdateTitle();
  EXPECT_TRUE(M().actChartRefresh->Checked());
  // Export with a Flash chart in front writes the chart's picture, not the grid's export.
  TRecordingPictures pictures;
  pictures.file = Utf8ToWide(Doc("chart.bmp"));
  f->Actions()->ChartPictures = &pictures;
  M().actExport->SetEnabled(true);
  M().actExport->Execute();
  EXPECT_TRUE(fs::exists(Doc("chart.bmp")));
  // "No" to the phone confirmation sends and writes nothing.
  pictures.calls.clear();
  dialogs->QueueAnswer(id::No);
  M().actSendiPhone->SetVisible(true);
  M().actSendiPhone->SetEnabled(true);
  M().actSendiPhone->Execute();
  EXPECT_EQ(pictures.calls, std::vector<std::string>{"still"});  // prepared, then refused: nothing written
  f->Actions()->ChartWizard = nullptr;
  f->Actions()->ChartPictures = nullptr;
}

}  // namespace
