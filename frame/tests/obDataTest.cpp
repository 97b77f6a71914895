#include <gtest/gtest.h>
#include <QImage>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "KelvraImpl.h"
#include "OB_Util.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "UiImgList.h"
#include "UiStdCtrls.h"
#include "obData.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct Env {
  fs::path root = fs::temp_directory_path() / ("dozo-obdata-" + std::to_string(::getpid()));
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  Env() {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    OverrideSettingsFolder((root / "settings").string());
    EnsureUiApplication();
    SetDialogs(dialogs);
  }
  ~Env() {
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    fs::remove_all(root);
  }
};

struct TClient : IDataModuleClient {
  std::vector<TActionId> executed;
  std::vector<bool> pane;
  void ActionExecuted(TActionId id, TAction&) override { executed.push_back(id); }
  void ShowTaskPane(bool v) override { pane.push_back(v); }
};

struct TGrid : IActionGrid {
  bool crossTab = false;
  int groups = 0;
  std::vector<int> types{1, 3};
  int filters = 0;
  bool matching = false, focusedColumn = true;
  int focusedType = 6;
  WideString displayFormat;
  int wrapperUpdates = 0;
  bool IsCrossTab() const override { return crossTab; }
  int GroupColumnCount() const override { return groups; }
  int ColumnCount() const override { return int(types.size()); }
  int ColumnFieldType(int i) const override { return types[size_t(i)]; }
  int PredefinedFilterCount() const override { return filters; }
  bool ShowsMatchingOnly() const override { return matching; }
  bool HasFocusedColumn() const override { return focusedColumn; }
  int FocusedFieldType() const override { return focusedType; }
  WideString FocusedDisplayFormat() const override { return displayFormat; }
  int DataDefinitionCount() const override { return crossTab ? 1 : 0; }
  int FirstDefinitionFieldType() const override { return 6; }
  void UpdateWrapperActions() override { ++wrapperUpdates; }
};

struct TDoc : IActionDocument {
  bool engine3 = false, first = true, last = false, zoom = false;
  bool IsReportEngine3() const override { return engine3; }
  bool PreviewOnFirstPage() const override { return first; }
  bool PreviewOnLastPage() const override { return last; }
  bool HasZoom() const override { return zoom; }
};

TActionFrameState Printer(int typeCode = 1, int container = 1) {
  TActionFrameState f;
  f.TypeCode = typeCode;
  f.ContainerKind = container;
  f.PrinterIndex = 0;
  f.MainPageActive = true;
  return f;
}

TEST(DataModuleTable, HoldsEveryActionInCreationOrderWithItsSpelling) {
  Env env;
  TobaDataModule m;
  ASSERT_EQ(m.Actions->ActionCount(), 116);
  EXPECT_EQ(m.Actions->Actions(0), m.actFilters);
  EXPECT_EQ(m.Actions->Actions(8), m.actPredefinedFilters);  // created right after actShowButtons
  EXPECT_EQ(m.Actions->Actions(115), m.actReferFriend);
  for (int k = 0; k < 116; ++k) EXPECT_EQ(m.Action(TActionId(k)), m.Actions->Actions(k)) << k;
  EXPECT_EQ(m.actSaveAs->Hint(), u"Save As|Save curent file under a new file name");
  EXPECT_EQ(m.actshowColumnFooter->Caption(), u"Show Column Footer");
  EXPECT_EQ(m.actDateAnalitics->ShortCut(), TextToShortCut(u"F7"));
  EXPECT_EQ(m.actPrint->ShortCut(), TextToShortCut(u"Ctrl+P"));
  EXPECT_EQ(m.actExit->ShortCut(), TextToShortCut(u"Alt+F4"));
  EXPECT_EQ(m.actColumns->HelpContext(), 17);
  EXPECT_EQ(m.actColumns->ImageIndex(), 2);
  EXPECT_EQ(m.actZoomPage100->Tag(), 100);
  EXPECT_EQ(m.actZoomPage100->GroupIndex(), 22);
  EXPECT_TRUE(m.actZoomPage100->Checked());
  EXPECT_TRUE(m.actShowButtons->Checked() && m.actShowButtons->AutoCheck());
  EXPECT_FALSE(m.actFilters->Visible());
  EXPECT_FALSE(m.actEditCut->Enabled());
  EXPECT_FALSE(m.actSendiPhone->Enabled() || m.actSendiPhone->Visible());
  EXPECT_FALSE(m.actColorsMore->Enabled());  // no handler
  EXPECT_EQ(FindActionId(u"actDateRudovidid"), TActionId::actDateRudovidid);
  EXPECT_EQ(FindActionId(u"actdaterudovidid"), TActionId::Count);
  EXPECT_EQ(DataModule(), &m);
}

TEST(DataModuleFeatures, KeywordListsAndSeparators) {
  struct Case {
    const char16_t* list;
    std::vector<bool> expect;  // print, chart, export
  } cases[] = {
      {u"print,chart", {false, false, true}}, {u"PRINT;;EXPORT", {false, true, false}},
      {u"Print", {false, true, true}},        {u"printer", {true, true, true}},
      {u"print|chart", {false, false, true}}, {u"print,chart;export", {true, true, false}},
      {u"", {true, true, true}},
  };
  Env env;
  for (const Case& c : cases) {
    TobaDataModule m;
    m.DisableFeatures(c.list);
    EXPECT_EQ((std::vector<bool>{m.FeaturePrint, m.FeatureChart, m.FeatureExport}), c.expect) << WideToUtf8(c.list);
  }
  EXPECT_EQ(SplitFeatureList(u"a;;b;"), (std::vector<WideString>{u"A", u"B"}));
}

TEST(DataModuleSettings, LibraryModeAndRoundTrip) {
  Env env;
  TClient client;
  TobaDataModule m;
  m.SetClient(&client);
  m.UndoSwitch = false;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
    r.WriteBool(u"ViewChartbar", true);
    r.WriteBool(u"ViewSearch", false);
    r.WriteBool(u"ReOpen", true);
    r.WriteString(u"AutoSummary", u"not a boolean");
  }
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  const WideString before = r.CurrentPath();
  m.LoadSettings(r);
  EXPECT_EQ(r.CurrentPath(), before);
  EXPECT_FALSE(m.actExit->Visible());
  EXPECT_FALSE(m.actFileClose->Visible());
  EXPECT_FALSE(m.actShowButtons->Visible());
  EXPECT_TRUE(m.actOCXTools->Visible());
  for (TAction* a : {m.actSave, m.actColumns, m.actFindNext, m.actOpenData, m.actOpenLayout, m.actViewNewTab,
                     m.actHelpUsing, m.actExit})
    EXPECT_EQ(a->ShortCut(), scNone) << a->Name();
  EXPECT_NE(m.actPrint->ShortCut(), scNone);
  EXPECT_TRUE(m.actShowChartsbar->Checked());
  EXPECT_FALSE(m.actShowSearch->Checked());
  EXPECT_FALSE(m.actAutoSummary->Checked());
  EXPECT_TRUE(m.actReopen->Visible());
  EXPECT_FALSE(m.actEditUndo->Visible());
  EXPECT_EQ(m.actHelpAbout->Caption(), u"&About Kelvra");
  EXPECT_EQ(m.actHelpAbout->Hint(), u"About|About Kelvra");
  EXPECT_EQ(m.actHelpUsing->Hint(), u"Using Kelvra");
  EXPECT_EQ(m.actSaveLayoutLocalAs->Caption(), u"Save Layout to Server As");
  EXPECT_EQ(m.actSaveLayoutLocal->Hint(), u"Save Layout to Server");
  // The four toolbar handlers ran once so that the toolbars follow the loaded states.
  EXPECT_EQ(client.executed, (std::vector<TActionId>{TActionId::actShowButtons, TActionId::actShowSearch,
                                                     TActionId::actShowChartsbar, TActionId::actShowFR3Tools}));

  // Every one of the ten values comes back as it was written.
  TAction* ten[] = {m.actShowSearch, m.actShowButtons, m.actShowChartsbar, m.actShowFR3Tools, m.actSetGrouponSort,
                    m.actAutoSummary, m.actShowCountOnGroupHeaders, m.actAutoSynchronize, m.actShowGroupFooter,
                    m.actshowColumnFooter};
  for (int k = 0; k < 10; ++k) ten[k]->SetChecked(k % 3 == 1);
  m.SaveSettings(r);
  TobaDataModule back;
  for (TAction* a : {back.actShowButtons, back.actShowSearch}) a->SetChecked(true);
  back.LoadSettings(r);
  TAction* backTen[] = {back.actShowSearch, back.actShowButtons, back.actShowChartsbar, back.actShowFR3Tools,
                        back.actSetGrouponSort, back.actAutoSummary, back.actShowCountOnGroupHeaders,
                        back.actAutoSynchronize, back.actShowGroupFooter, back.actshowColumnFooter};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(backTen[k]->Checked(), k % 3 == 1) << k;
}

TEST(DataModuleSettings, ButtonSettingsAndReset) {
  Env env;
  TobaDataModule m;
  std::map<WideString, WideString> attrs{{u"savebutton", u"1"}, {u"printbutton", u"0"}, {u"mailbutton", u"false"}};
  auto attribute = [&](const WideString& n, WideString& v) {
    auto it = attrs.find(n);
    if (it == attrs.end()) return false;
    v = it->second;
    return true;
  };
  m.ApplyButtonSettings(attribute);
  EXPECT_FALSE(m.actSave->Visible());  // library mode
  EXPECT_TRUE(m.actSaveAs->Visible());
  EXPECT_FALSE(m.actPrint->Visible() || m.actPageSetup->Visible() || m.actPrintPreview->Visible());
  EXPECT_FALSE(m.actEmail->Visible());
  EXPECT_TRUE(m.actOpenData->Visible());  // missing: true
  EXPECT_FALSE(m.ColumnsHidden);
  m.ResetButtons();
  EXPECT_TRUE(m.actPrint->Visible() && m.actEmail->Visible() && m.actPageSetup->Visible());
  EXPECT_FALSE(m.actSave->Visible());
}

TEST(DataModuleImages, MissingFileChangesNothingAndStripLoads) {
  Env env;
  TobaDataModule m;
  TBitmap one(16, 16);
  m.Images()->Add(one);
  m.LoadActionImages(u"");
  m.LoadActionImages(W((env.root / "none.bmp").string()));
  EXPECT_EQ(m.Images()->Count(), 1);
  TBitmap strip(48, 16);
  strip.MutableImage().setPixel(17, 3, qRgb(255, 0, 255));  // fuchsia in the second image
  const WideString file = W((env.root / "strip.bmp").string());
  strip.SaveToFile(file);
  m.LoadActionImages(file);
  ASSERT_EQ(m.Images()->Count(), 3);
  const QImage* second = m.Images()->List().ImageAt(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(qAlpha(second->pixel(1, 3)), 0);
  EXPECT_EQ(qAlpha(second->pixel(2, 3)), 255);
}

TEST(DataModuleHook, UserActionLineComesBeforeTheHandler) {
  Env env;
  std::vector<std::string> order;
  SetReportProgressHandler([&](void*, const WideString& text) { order.push_back(WideToUtf8(text)); });
  struct C : IDataModuleClient {
    std::vector<std::string>* order;
    void ActionExecuted(TActionId, TAction&) override { order->push_back("handler"); }
  } client;
  client.order = &order;
  TobaDataModule m;
  m.SetClient(&client);
  EXPECT_TRUE(m.actAutoSize->Execute());
  SetReportProgressHandler(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"User action actAutoSize \"A&uto Size\"", "handler"}));
}

TEST(DataModuleHandlers, FileNewInLibraryModeStartsNothingAndExportDispatch) {
  Env env;
  TClient client;
  TobaDataModule m;
  m.SetClient(&client);
  m.actFileNew->Execute();
  EXPECT_TRUE(client.executed.empty());
  ASSERT_EQ(env.dialogs->shown.size(), 1u);
  EXPECT_EQ(env.dialogs->shown[0].flags & 0xF0, mb::IconInformation);

  std::vector<std::string> calls;
  bool chart = false;
  m.ChartSheetInFront = [&] { return chart; };
  m.ExportDialog = [&](bool email) {
    calls.push_back(email ? "dialog-mail" : "dialog");
    if (email) throw Exception("disk full");
  };
  m.ExportChartImage = [&] { calls.push_back("chart-image"); };
  m.EmailChart = [&] { calls.push_back("chart-mail"); };
  m.actExport->Execute();
  m.actEmail->Execute();
  chart = true;
  m.actExport->Execute();
  m.actEmail->Execute();
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "dialog-mail", "chart-image", "chart-mail"}));
  ASSERT_EQ(env.dialogs->shown.size(), 2u);
  EXPECT_EQ(env.dialogs->shown[1].text, u"disk full");
  EXPECT_EQ(env.dialogs->shown[1].caption, u"Kelvra");
}

TEST(DataModuleUpdate, NoDocument) {
  Env env;
  TobaDataModule m;
  m.UpdateActions(nullptr, 0, nullptr, TActionFrameState{});
  EXPECT_FALSE(m.actFileClose->Enabled());
  EXPECT_TRUE(m.actOpenData->Enabled());
  EXPECT_TRUE(m.actOpen->Enabled());
  EXPECT_FALSE(m.actOpenLayout->Enabled() || m.actSaveAs->Enabled() || m.actSave->Enabled());
  EXPECT_FALSE(m.actExport->Enabled() || m.actEmail->Enabled() || m.actPrint->Enabled());
  EXPECT_FALSE(m.actFindNext->Enabled() || m.actSearch->Enabled() || m.actEdit->Enabled());
  EXPECT_FALSE(m.actShowFR3Tools->Enabled() || m.actShowFR3Tools->Checked());
  EXPECT_TRUE(m.actHelpAbout->Visible() && m.actHelpAbout->Enabled());
  m.DisableFeatures(u"OPENFILE");
  m.UpdateActions(nullptr, 0, nullptr, TActionFrameState{});
  EXPECT_FALSE(m.actOpen->Enabled());
}

TEST(DataModuleUpdate, OpeningStopsAfterTheFirstStep) {
  Env env;
  TobaDataModule m;
  TDoc d;
  TActionFrameState f = Printer(1);
  f.Opening = true;
  m.actExport->SetEnabled(false);
  m.UpdateActions(&d, 1, nullptr, f);
  EXPECT_TRUE(m.actFileClose->Enabled());
  EXPECT_TRUE(m.actRevertOptions->Enabled());
  EXPECT_FALSE(m.actExport->Enabled());
}

TEST(DataModuleUpdate, ReportPageLayoutHidesGridCommands) {
  Env env;
  TobaDataModule m;
  TDoc d;
  TGrid g;
  m.UpdateActions(&d, 1, &g, Printer(2, 3));
  for (TAction* a : {m.actViewNewTab, m.actChartNew, m.actAutoSize, m.actBestFitAll, m.actGridSettings,
                     m.actRevertOptions, m.actDateAnalitics, m.actFullCollapse, m.actFullExpand, m.actDefFont,
                     m.actColumns, m.actConditionalFormat})
    EXPECT_FALSE(a->Visible()) << a->Name();
  EXPECT_FALSE(m.actOpenLayout->Enabled() || m.actSaveLayout->Enabled());
  // Not a report-engine preview: the navigation is on for the page layout.
  EXPECT_TRUE(m.actFR3FirstPage->Enabled() && m.actFR3LastPage->Enabled());
  // The report-engine preview on its first page.
  d.engine3 = true;
  m.UpdateActions(&d, 6, nullptr, Printer(6, 3));
  EXPECT_TRUE(m.actFR3Outline->Visible());
  EXPECT_FALSE(m.actFR3FirstPage->Enabled() || m.actFR3PriorPage->Enabled());
  EXPECT_TRUE(m.actFR3NextPage->Enabled() && m.actFR3LastPage->Enabled());
  EXPECT_TRUE(m.actShowFR3Tools->Enabled() && m.actShowFR3Tools->Checked());
  d.first = false;
  d.last = true;
  m.UpdateActions(&d, 6, nullptr, Printer(6, 3));
  EXPECT_TRUE(m.actFR3FirstPage->Enabled() && m.actFR3PriorPage->Enabled());
  EXPECT_FALSE(m.actFR3NextPage->Enabled() || m.actFR3LastPage->Enabled());
  // Another view: no report tools.
  m.UpdateActions(&d, 1, &g, Printer(1, 1));
  EXPECT_FALSE(m.actFR3Outline->Visible());
  EXPECT_FALSE(m.actFR3FirstPage->Enabled());
}

TEST(DataModuleUpdate, PrinterRules) {
  Env env;
  TobaDataModule m;
  TDoc d;
  TGrid g;
  TActionFrameState f = Printer();
  f.PrinterIndex = -1;
  m.UpdatePrintActions(&d, -1);
  EXPECT_FALSE(m.actPrint->Enabled() || m.actPrintPreview->Enabled() || m.actPageSetup->Enabled());
  m.UpdateActions(&d, 1, &g, f);
  EXPECT_FALSE(m.actPrint->Enabled());
  EXPECT_TRUE(m.actPageSetup->Enabled() && m.actPrintPreview->Enabled() && m.actPrintPreview->Visible());
  m.UpdateActions(&d, 3, nullptr, f);
  EXPECT_FALSE(m.actPageSetup->Enabled() || m.actPrintPreview->Enabled() || m.actPrintPreview->Visible());
  // With a printer and printing switched off.
  m.DisableFeatures(u"print");
  m.UpdatePrintActions(&d, 0);
  EXPECT_FALSE(m.actPrint->Enabled() || m.actPageSetup->Enabled());
  // A document with zoom shows the zoom actions instead of the preview.
  d.zoom = true;
  TobaDataModule z;
  z.UpdateActions(&d, 1, &g, Printer());
  EXPECT_TRUE(z.actZoom->Visible() && z.actZoomPage100->Visible() && z.actZoomTwoPages->Visible());
}

TEST(DataModuleUpdate, PasteNeedsTextOnTheClipboardAndAnEditBox) {
  Env env;
  TobaDataModule m;
  TDoc d;
  TGrid g;
  g.focusedColumn = false;  // a focused column enables Copy by itself
  Clipboard().SetAsText(u"abc");
  TActionFrameState f = Printer();
  f.ReadFocusAndClipboard();
  EXPECT_TRUE(f.ClipboardHasText);
  EXPECT_FALSE(f.FocusIsEdit);
  m.UpdateActions(&d, 1, &g, f);
  EXPECT_FALSE(m.actEditPaste->Enabled());
  EXPECT_FALSE(m.actEditCopy->Enabled());
  f.FocusIsEdit = true;
  m.UpdateActions(&d, 1, &g, f);
  EXPECT_TRUE(m.actEditPaste->Enabled() && m.actEditCopy->Enabled());
  Clipboard().Clear();
}

TEST(DataModuleUpdate, UndoSwitchAndEditMenu) {
  Env env;
  TobaDataModule m;
  TDoc d;
  m.UndoSwitch = false;
  m.UpdateActions(nullptr, 0, nullptr, TActionFrameState{});
  EXPECT_FALSE(m.actEdit->Enabled());
  m.UpdateActions(&d, 3, nullptr, Printer());
  EXPECT_FALSE(m.actEdit->Enabled());  // a chart
  TGrid g;
  m.UpdateActions(&d, 1, &g, Printer());
  EXPECT_TRUE(m.actEdit->Enabled());
  m.UndoSwitch = true;
  m.UpdateActions(nullptr, 0, nullptr, TActionFrameState{});
  EXPECT_TRUE(m.actEdit->Enabled());
  m.UpdateUndoActions(true, false, u"Undo Sort", u"Can't Redo");
  EXPECT_TRUE(m.actEditUndo->Enabled());
  EXPECT_FALSE(m.actEditRedo->Enabled());
  EXPECT_EQ(m.actEditUndo->Caption(), u"Undo Sort");
  EXPECT_EQ(m.actEditRedo->Caption(), u"Can't Redo");
}

TEST(DataModuleUpdate, DateAnalyticsOnlyForDataGridsWithDateColumns) {
  Env env;
  TDoc d;
  struct Case {
    int kind;
    bool crossTab;
    std::vector<int> types;
    bool expect;
  } cases[] = {
      {1, false, {1, 9}, true},  {1, false, {1, 10}, true}, {1, false, {11}, true}, {1, false, {1, 3, 6}, false},
      {2, true, {9}, false},     {1, false, {}, false},     {3, false, {9}, false},
  };
  for (const Case& c : cases) {
    TobaDataModule m;
    TGrid g;
    g.crossTab = c.crossTab;
    g.types = c.types;
    m.UpdateActions(&d, c.kind, c.kind == 3 ? nullptr : &g, Printer());
    EXPECT_EQ(m.actDateAnalitics->Enabled(), c.expect) << c.kind;
    EXPECT_EQ(m.actDateRudovidid->Enabled(), c.kind == 1);
  }
}

TEST(DataModuleUpdate, TiledViewAndPivot) {
  Env env;
  TDoc d;
  TGrid g;
  TobaDataModule m;
  TActionFrameState f = Printer();
  f.TiledMainIsDataGrid = true;
  m.UpdateActions(&d, 5, &g, f);
  EXPECT_TRUE(m.actSwapTiles->Visible());
  EXPECT_TRUE(m.actTranspose->Enabled());  // the pivot side
  EXPECT_FALSE(m.actChartExport->Enabled());
  f.TiledMainIsDataGrid = false;
  m.UpdateActions(&d, 5, &g, f);
  EXPECT_TRUE(m.actChartExport->Enabled() && m.actExportChart->Visible());
  EXPECT_FALSE(m.actAutoSize->Enabled());
  EXPECT_FALSE(m.actSearch->Enabled());
  m.UpdateActions(&d, 1, &g, Printer());
  EXPECT_FALSE(m.actSwapTiles->Visible());
  EXPECT_FALSE(m.actTranspose->Visible());
  EXPECT_FALSE(m.actFullCollapse->Enabled());
  g.groups = 1;
  m.UpdateActions(&d, 1, &g, Printer());
  EXPECT_TRUE(m.actFullCollapse->Enabled() && m.actFullExpand->Enabled());
}

TEST(DataModuleUpdate, FormatActionsFollowTheFocusedColumn) {
  Env env;
  TDoc d;
  TGrid g;
  TobaDataModule m;
  g.displayFormat = u"$#,##0.00";
  m.UpdateActions(&d, 1, &g, Printer());
  EXPECT_TRUE(m.actFormatCurrency->Enabled() && m.actFormatCurrency->Checked() && m.actFormatComma->Checked());
  EXPECT_TRUE(m.actFormatBold->Enabled());
  EXPECT_EQ(g.wrapperUpdates, 1);
  g.focusedType = 1;  // a string column
  m.UpdateFormatActions(g);
  EXPECT_FALSE(m.actFormatCurrency->Enabled() || m.actIncrementDec->Enabled());
  g.crossTab = true;
  m.UpdateFormatActions(g);
  EXPECT_TRUE(m.actFormatCurrency->Enabled());
  g.focusedColumn = false;
  m.UpdateFormatActions(g);
  EXPECT_FALSE(m.actFormatBold->Enabled() || m.actFormatCurrency->Enabled());
  // Matching caption.
  g.matching = true;
  m.UpdateMatchingCaption(g);
  EXPECT_EQ(m.actShowMatching->Caption(), u"&Show All Records");
  g.matching = false;
  m.UpdateMatchingCaption(g);
  EXPECT_EQ(m.actShowMatching->Caption(), u"&Show Only Matching Records");
}

}  // namespace
