#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GuiGraphic.h"
#include "KelvraImpl.h"
#include "OB_CONSTS.h"
#include "QELDoc.h"
#include "RtlFormatSettings.h"
#include "RtlMail.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "obData.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

TFormatSettings Dollar() {
  TFormatSettings f = EnUsFormatSettings();
  f.CurrencyString = u"$";
  f.CurrencyDecimals = 2;
  return f;
}

TEST(NumberFormats, DecimalsTable) {
  struct Case {
    const char16_t* before;
    const char16_t* increased;
  } cases[] = {
      {u"", u"0.0"},          {u"0", u"0.0"},   {u"0.00", u"0.000"}, {u"0.00,", u"0.000,"},
      {u"0,", u"0.0,"},       {u"(0)", u"(0.0)"}, {u"0.00;(0.00)", u"0.000;(0.000)"},
      {u"0.0,;(0.0,)", u"0.00,;(0.00,)"},
      {u"$0.00", u"$0.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(IncreaseDecimals(c.before), c.increased) << WideToUtf8(c.before);
  struct Dec {
    const char16_t* before;
    const char16_t* after;
  } dec[] = {
      {u"0.000", u"0.00"}, {u"0.0", u"0"},     {u"0", u"0"},     {u"0.0,", u"0,"},
      {u"0.000;(0.000)", u"0.00;(0.00)"}, {u"(0.0)", u"(0)"}, {u"", u""}, {u"#,##0", u"#,##0"},
  };
  for (const Dec& c : dec) EXPECT_EQ(DecreaseDecimals(c.before), c.after) << WideToUtf8(c.before);
  // Increasing then decreasing comes back.
  for (const char16_t* f : {u"0.00", u"0.00,", u"0.00;(0.00)"}) EXPECT_EQ(DecreaseDecimals(IncreaseDecimals(f)), f);
}

TEST(NumberFormats, CommaAndCurrencyToggles) {
  const TFormatSettings fs = Dollar();
  EXPECT_EQ(CurrencyFormatText(fs), u"$0.00,");
  // Comma twice on a definition: the thousands format, then none.
  EXPECT_EQ(FormatCommaDefinition(u""), u"0.00,");
  EXPECT_EQ(FormatCommaDefinition(u"0.00,"), u"");
  EXPECT_EQ(FormatCommaDefinition(u"0.0;(0.0)"), u"0.0,;(0.0),");
  EXPECT_EQ(FormatCommaDefinition(u"0,"), u"0,");
  // Columns: a format that has the mark becomes "$0.00", another one the currency text with a blank.
  EXPECT_EQ(FormatCommaColumn(u"0.00", fs), u"$ 0.00,");
  EXPECT_EQ(FormatCommaColumn(u"0.0,", fs), u"$0.00");
  EXPECT_EQ(FormatCommaColumn(u"0.00,", fs), u"");
  EXPECT_EQ(FormatCommaColumn(u"", fs), u"0.00,");
  // Currency on C: none; on anything else: C.
  EXPECT_EQ(FormatCurrencyColumn(u"$0.00,", fs), u"");
  EXPECT_EQ(FormatCurrencyColumn(u"0.0", fs), u"$0.00,");
  EXPECT_EQ(FormatCurrencyColumn(u"$0.00;($0.00)", fs), u"");
  EXPECT_EQ(FormatCurrencyDefinition(u"$0.00,", fs), u"");
  EXPECT_EQ(FormatCurrencyDefinition(u"0.00,", fs), u"");
  EXPECT_EQ(FormatCurrencyDefinition(u"", fs), u"$0.00,");
  TFormatSettings euro = fs;
  euro.CurrencyString = u"€";
  euro.CurrencyDecimals = 3;
  EXPECT_EQ(CurrencyFormatText(euro), u"€0.000,");
  EXPECT_EQ(FormatCommaColumn(u"0", euro), u"€ 0.000,");
}

struct TFormatGrid : INumberFormatGrid {
  bool crossTab = true;
  std::vector<WideString> formats;
  int brackets = 0, open = 0;
  bool IsCrossTab() const override { return crossTab; }
  int FormatItemCount() const override { return int(formats.size()); }
  WideString ItemFormat(int i) const override { return formats[size_t(i)]; }
  void SetItemFormat(int i, const WideString& f) override {
    EXPECT_EQ(open, 1);
    formats[size_t(i)] = f;
  }
  void BeginUpdate() override { ++open, ++brackets; }
  void EndUpdate() override { --open; }
};

TEST(NumberFormats, ShortcutsOverEveryItemInOneBracket) {
  TFormatGrid g;
  g.formats = {u"", u"0.0"};
  EXPECT_TRUE(ApplyNumberShortcut(g, TNumberShortcut::nsComma, Dollar()));
  EXPECT_EQ(g.formats, (std::vector<WideString>{u"0.00,", u"0.0,"}));
  EXPECT_EQ(g.brackets, 1);
  EXPECT_EQ(g.open, 0);
  g.formats = {u"0.00,"};
  EXPECT_FALSE(ApplyNumberShortcut(g, TNumberShortcut::nsComma, Dollar()));
  EXPECT_EQ(g.formats[0], u"");
  g.crossTab = false;
  g.formats = {u"0", u"0.00"};
  ApplyNumberShortcut(g, TNumberShortcut::nsIncrease, Dollar());
  EXPECT_EQ(g.formats, (std::vector<WideString>{u"0.0", u"0.000"}));
  ApplyNumberShortcut(g, TNumberShortcut::nsDecrease, Dollar());
  ApplyNumberShortcut(g, TNumberShortcut::nsDecrease, Dollar());
  EXPECT_EQ(g.formats, (std::vector<WideString>{u"0", u"0.0"}));
}

struct TSummaryGrid : IAutoSummaryGrid {
  std::vector<char> kinds;  // 's' sum, 'c' count, '-' neither, 'g' group column (no sum, no count)
  bool autoOn = false;
  std::vector<std::tuple<int, int, int>> totals;
  void SetAutoSummary(bool on) override { autoOn = on; }
  int ColumnCount() const override { return int(kinds.size()); }
  bool AllowsSum(int c) const override { return kinds[size_t(c)] == 's'; }
  bool AllowsCount(int c) const override { return kinds[size_t(c)] == 'c'; }
  bool IsGroupColumn(int c) const override { return kinds[size_t(c)] == 'g'; }
  void SetTotalInfo(int c, int g, int k) override { totals.emplace_back(c, g, k); }
};

TEST(FrameCommands, AutoSummaryTable) {
  TSummaryGrid g;
  g.kinds = {'s', 's', 'g', 'c', 'g', '-'};
  AutoSummary(g, true);
  EXPECT_TRUE(g.autoOn);
  using T = std::tuple<int, int, int>;
  EXPECT_EQ(g.totals, (std::vector<T>{T{1, -1, obtkSum}, T{2, -1, obtkNone}, T{2, 2, obtkNone}, T{3, -1, obtkCount},
                                      T{3, 2, obtkCount}, T{4, -1, obtkNone}, T{4, 4, obtkNone}, T{5, -1, obtkNone},
                                      T{5, 4, obtkNone}}));
  g.totals.clear();
  AutoSummary(g, false);
  for (auto& [c, level, kind] : g.totals) {
    EXPECT_NE(c, 0);
    EXPECT_EQ(kind, obtkNone);
  }
}

TEST(FrameCommands, ConditionRulesOnlyCompleteOnesInOrder) {
  struct E : IConditionFormatsEditor {
    bool ok = true;
    std::vector<bool> complete{true, false, true, true};
    std::vector<int> applied{-1};
    bool Execute() override { return ok; }
    int RuleCount() const override { return int(complete.size()); }
    bool RuleComplete(int i) const override { return complete[size_t(i)]; }
    void ApplyRules(const std::vector<int>& idx) override { applied = idx; }
  } e;
  EXPECT_TRUE(EditConditionFormats(e));
  EXPECT_EQ(e.applied, (std::vector<int>{0, 2, 3}));
  e.ok = false;
  e.applied = {-1};
  EXPECT_FALSE(EditConditionFormats(e));
  EXPECT_EQ(e.applied, (std::vector<int>{-1}));
}

TEST(FrameCommands, FontStyleAlignmentZoomAndTitles) {
  struct C : IFocusedColumn {
    bool focused = true, crossTab = true;
    uint8_t style = 2;
    int alignment = -1, defAlignment = -1;
    bool HasFocusedColumn() const override { return focused; }
    uint8_t FontStyle() const override { return style; }
    void SetFontStyle(uint8_t s) override { style = s; }
    void SetAlignment(int a) override { alignment = a; }
    bool IsCrossTab() const override { return crossTab; }
    void SetFirstDefinitionAlignment(int a) override { defAlignment = a; }
  } c;
  ToggleFontStyle(c, true, 1);
  EXPECT_EQ(c.style, 3);
  ToggleFontStyle(c, false, 2);
  EXPECT_EQ(c.style, 1);
  SetAlignment(c, 2);
  EXPECT_EQ(c.alignment, 2);
  EXPECT_EQ(c.defAlignment, 2);

  EXPECT_EQ(ZoomRequestFor(2, true).Mode, 2);
  EXPECT_DOUBLE_EQ(ZoomRequestFor(150, true).Percent, 1.5);
  EXPECT_EQ(ZoomRequestFor(100, false).Mode, 0);
  EXPECT_DOUBLE_EQ(ZoomRequestFor(100, false).Percent, 100);
  EXPECT_FALSE(ZoomRequestFor(3, false).Engine3);

  EXPECT_EQ(FilteredChartTitle(u"Sales  "), u"Sales(filtered data)");
  EXPECT_EQ(FilteredChartTitle(u"Sales(filtered data)"), u"Sales(filtered data)");
  EXPECT_EQ(GetDocumentTitle(u"Kelvra", u"FILE://C:\\Reports\\Sales.obwr"), u"Kelvra - Sales.obwr");
  EXPECT_EQ(GetDocumentTitle(u"Kelvra", u"http://host/a/b.xml"), u"Kelvra - b.xml");
}

TEST(FrameCommands, ActionOperationTable) {
  struct Case {
    TActionId id;
    TFrameOp op;
  } cases[] = {
      {TActionId::actSearch, TFrameOp::foFindText},         {TActionId::actFindNext, TFrameOp::foFindText},
      {TActionId::actFormatItalic, TFrameOp::foFontStyle},  {TActionId::actFormatRight, TFrameOp::foAlignment},
      {TActionId::actZoomTwoPages, TFrameOp::foZoom},       {TActionId::actExportChart, TFrameOp::foExportChart},
      {TActionId::actChartNew, TFrameOp::foNewView},        {TActionId::actDoughnut, TFrameOp::foQuickChart},
      {TActionId::actSendiPhone, TFrameOp::foSendToPhone},  {TActionId::actChartsGallery, TFrameOp::foChooseChartType},
      {TActionId::actWhatsThis, TFrameOp::foWhatsThis},     {TActionId::actShowSearch, TFrameOp::foToolbarEvent},
      {TActionId::actFilters, TFrameOp::foNone},            {TActionId::actColorsMore, TFrameOp::foNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameOpOf(c.id), c.op) << int(c.id);
  // Every action with a handler of its own reaches an operation, but those the module runs itself.
  const auto& defs = DataModuleActionDefs();
  for (size_t k = 0; k < defs.size(); ++k) {
    const TActionId id = TActionId(k);
    if (defs[k].Handler != hkOwn || id == TActionId::actExport || id == TActionId::actEmail ||
        id == TActionId::actFileNew || id == TActionId::actShowPane)
      continue;
    EXPECT_NE(FrameOpOf(id), TFrameOp::foNone) << WideToUtf8(defs[k].Name);
  }
}

TEST(ExportNames, SetupTableAndFileNames) {
  struct Case {
    bool engine3;
    int storage;
    bool flash, crossTab, toDozo;
    int type;
    TExportSetup expect;
  } cases[] = {
      {true, 3, true, true, true, 1, {true, true, false, false, true}},
      {true, 2, false, false, false, 6, {true, false, false, false, false}},
      {false, 2, true, false, true, 2, {false, false, true, true, true}},
      {false, 1, false, true, true, 4, {false, false, false, false, false}},
      {false, 3, false, false, false, 1, {false, true, false, true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExportDialogSetup(c.engine3, c.storage, c.flash, c.crossTab, c.toDozo, c.type), c.expect);
  EXPECT_EQ(ExportMailFileName(u"/tmp/x/obexport12.xml", u"/home/u/Sales.obwr", u".xml"), u"/tmp/x/Sales.xml");
  EXPECT_EQ(ExportMailFileName(u"/tmp/x/obexport12.xml", u"/home/u/Sales.2024.obwr", u".xml"), u"/tmp/x/Sales.xml");
  EXPECT_EQ(ExportMailFileName(u"/tmp/x/obexport12.xml", u"/home/u.d/README", u".xml"), u"/tmp/x/obexport12.xml");
  EXPECT_EQ(JpegWriterFileName(u"/a/c.jpg"), u"/a/c1.jpg");
  EXPECT_EQ(DisableChartAnimation(u"a=1&Animation=1&ANIMATION=10&animation=1"),
            u"a=1&Animation=0&ANIMATION=10&animation=0");
  EXPECT_EQ(CaptureTargetSize(320, 480, 4800), (TChartPictureSize{3648, 5472}));
  EXPECT_EQ(CaptureTargetSize(320, 240, 1000), (TChartPictureSize{760, 570}));
  EXPECT_EQ(CaptureTargetSize(0, 240, 1000), (TChartPictureSize{760, 0}));
}

struct Env {
  fs::path root = fs::temp_directory_path() / ("dozo-frame-cmd-" + std::to_string(::getpid()));
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::shared_ptr<TRecordingMailService> mail = std::make_shared<TRecordingMailService>();
  std::shared_ptr<TRecordingShellService> shell = std::make_shared<TRecordingShellService>();
  Env() {
    fs::remove_all(root);
    fs::create_directories(root / "tmp");
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    StartupKelvraImpl();
    SetDialogs(dialogs);
    SetMail(mail);
    SetShell(shell);
  }
  ~Env() {
    ShutdownKelvraImpl();
    SetDialogs(nullptr);
    SetMail(nullptr);
    SetShell(nullptr);
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
};

bool Registered(const WideString& f) {
  for (const WideString& t : FrameTempFiles())
    if (t == f) return true;
  return false;
}

struct TDocExport : IExportTarget {
  WideString local = u"/home/u/Sales.obwr";
  bool writeFile = true, writeXsl = true;
  std::vector<WideString> written;
  WideString LocalFileName() const override { return local; }
  WideString ExportExtension(int kind) const override { return kind == 2 ? u".xml" : u".csv"; }
  void ExportToFile(const WideString& f, int kind, bool, IReportExportFilter*, bool, bool) override {
    written.push_back(f);
    if (writeFile) std::ofstream(WideToUtf8(f)) << "<x/>";
    if (kind == 2 && writeXsl) std::ofstream(WideToUtf8(ChangeFileExt(f, u".xsl"))) << "<xsl/>";
  }
};

TEST(ExportMail, XmlExportTakesItsStylesheetAndFilesStay) {
  Env env;
  TDocExport doc;
  ASSERT_TRUE(ExportAndMail(doc, 2, false, nullptr, false, true));
  ASSERT_EQ(env.mail->mails.size(), 1u);
  const std::vector<WideString> files = env.mail->mails[0];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ExtractFileName(files[0]), u"Sales.xml");
  EXPECT_EQ(ExtractFileName(files[1]), u"Sales.xsl");
  // The mail program reads them later: both are still there and on the list for library end.
  EXPECT_TRUE(fs::exists(WideToUtf8(files[0])) && fs::exists(WideToUtf8(files[1])));
  EXPECT_TRUE(Registered(files[0]) && Registered(files[1]));
  // Without a stylesheet only the export; without a file no mail.
  doc.writeXsl = false;
  fs::remove(WideToUtf8(files[1]));
  ASSERT_TRUE(ExportAndMail(doc, 2, false, nullptr, false, true));
  EXPECT_EQ(env.mail->mails.back().size(), 1u);
  doc.writeFile = false;
  doc.local = u"/home/u/Other.obwr";
  EXPECT_FALSE(ExportAndMail(doc, 4, false, nullptr, false, true));
  EXPECT_EQ(env.mail->mails.size(), 2u);
  // At library end the files go.
  const WideString kept = files[0];
  ShutdownKelvraImpl();
  EXPECT_FALSE(fs::exists(WideToUtf8(kept)));
}

TEST(ExportMail, DialogInstructionAndDispatch) {
  Env env;
  TDocExport doc;
  struct D : IExportDialog {
    bool ok = true;
    WideString instruction;
    bool email = false;
    bool Execute(bool e, bool, const TExportSetup&, const WideString& i, TChoice& c) override {
      email = e;
      instruction = i;
      c.Kind = 4;
      return ok;
    }
  } dlg;
  int toFile = 0;
  ExportDialog(doc, dlg, true, true, TExportSetup{}, [&](const IExportDialog::TChoice&) { ++toFile; });
  EXPECT_EQ(dlg.instruction, u"Choose a format to email into, then click Finish.");
  EXPECT_EQ(env.mail->mails.size(), 1u);
  EXPECT_EQ(toFile, 0);
  ExportDialog(doc, dlg, false, true, TExportSetup{}, [&](const IExportDialog::TChoice& c) { toFile += c.Kind; });
  EXPECT_EQ(toFile, 4);
  EXPECT_EQ(dlg.instruction, u"");
}

struct TPictures : IChartPictures {
  bool ok = true;
  WideString file;
  int format = 2;
  int pageWidth = 0;
  std::vector<std::string> calls;
  std::vector<std::pair<int, int>> stills;
  bool ShowExportForm(const WideString& caption, bool, WideString& f, int& fmt) override {
    calls.push_back("form:" + WideToUtf8(caption));
    f = file;
    fmt = format;
    return ok;
  }
  void PaintChart(TBitmap& b) override {
    b.SetSize(200, 100);
    calls.push_back("paint");
  }
  void WritePdf(const TBitmap&, const WideString& f) override { std::ofstream(WideToUtf8(f)) << "pdf"; }
  void WriteBmp(const TBitmap& b, const WideString& f) override { b.SaveToFile(f); }
  void WriteJpeg(const TBitmap&, const WideString& f) override {
    std::ofstream(WideToUtf8(JpegWriterFileName(f))) << "jpeg";
  }
  bool PaintStillChart(int w, int h, TBitmap& b) override {
    stills.emplace_back(w, h);
    b.SetSize(w, h);
    return true;
  }
  int PrinterPageWidth() const override { return pageWidth; }
};

TEST(ChartPictures, JpegEndsUnderTheChosenName) {
  Env env;
  TPictures p;
  p.file = W((env.root / "c.jpg").string());
  ASSERT_TRUE(ExportChartImage(p));
  EXPECT_TRUE(fs::exists(env.root / "c.jpg"));
  EXPECT_FALSE(fs::exists(env.root / "c1.jpg"));
  EXPECT_EQ(p.calls, (std::vector<std::string>{"form:Export Chart", "paint"}));
  EXPECT_EQ(env.shell->opened, (std::vector<WideString>{p.file}));
  // A blank name exports nothing.
  p.file = u"  ";
  EXPECT_FALSE(ExportChartImage(p));
  EXPECT_EQ(env.shell->opened.size(), 1u);
}

TEST(ChartPictures, EmailChartAndPhone) {
  Env env;
  TPictures p;
  p.format = 1;
  ASSERT_TRUE(EmailChart(p, u"/home/u/Sales.obwr"));
  EXPECT_EQ(p.calls[0], "form:Email Chart Kelvra");
  ASSERT_EQ(env.mail->mails.size(), 1u);
  EXPECT_EQ(ExtractFileName(env.mail->mails[0][0]), u"Sales.bmp");
  EXPECT_TRUE(fs::exists(WideToUtf8(env.mail->mails[0][0])));

  // "No" writes and sends nothing.
  env.dialogs->QueueAnswer(id::No);
  EXPECT_FALSE(SendChartToPhone(p, u"/home/u/Sales.obwr", 320, 480));
  EXPECT_EQ(env.mail->mails.size(), 1u);
  ASSERT_EQ(env.dialogs->shown.size(), 1u);
  EXPECT_EQ(env.dialogs->shown[0].text, u"Confirm Send To ?");
  // "Yes" with a printer: the picture comes from the still copy at the printer-proportional size.
  p.pageWidth = 1000;
  p.stills.clear();
  env.dialogs->QueueAnswer(id::Yes);
  EXPECT_TRUE(SendChartToPhone(p, u"/home/u/Sales.obwr", 320, 480));
  EXPECT_EQ(p.stills, (std::vector<std::pair<int, int>>{{320, 480}, {760, 1140}}));
  ASSERT_EQ(env.mail->mails.size(), 2u);
  EXPECT_EQ(ExtractFileName(env.mail->mails[1][0]), u"Sales.jpg");
  EXPECT_TRUE(fs::exists(WideToUtf8(env.mail->mails[1][0])));
}

}  // namespace

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "UiHelp.h"
#include "UiWhatsThis.h"

namespace {

TEST(ContextHelp, EscapeShowsNothingAndAPressShowsThePopup) {
  EnsureUiApplication();
  auto help = std::make_shared<TRecordingHelpService>();
  SetHelp(help);
  TobaDataModule m;
  QWidget w;
  bool checkedDuring = false, second = true;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        checkedDuring = m.actWhatsThis->Checked();
        second = ContextHelpMode(m.actWhatsThis, [](TWinControl*) { return 5; }, u"k.chm", 0);
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      },
      Qt::QueuedConnection);
  EXPECT_FALSE(ContextHelpMode(m.actWhatsThis, [](TWinControl*) { return 5; }, u"k.chm", 0));
  EXPECT_TRUE(checkedDuring);
  EXPECT_FALSE(second);
  EXPECT_FALSE(m.actWhatsThis->Checked());
  EXPECT_TRUE(help->shown.empty());
  EXPECT_EQ(ScreenCursor(), crDefault);

  for (int showType : {0, 1}) {
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(30, 40),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(ContextHelpMode(m.actWhatsThis, [](TWinControl*) { return 66; }, u"k.chm", showType));
  }
  ASSERT_EQ(help->shown.size(), 2u);
  EXPECT_TRUE(help->shown[0].popup);
  EXPECT_EQ(help->shown[0].context, 66);
  EXPECT_EQ(help->shown[0].x, 30);
  EXPECT_FALSE(help->shown[1].popup);
  SetHelp(nullptr);

  EXPECT_EQ(WhatsThisContext(TWhatsThisKind::wkPrintPreviewGrid, 3, 4), 7);
  EXPECT_EQ(WhatsThisContext(TWhatsThisKind::wkLabel, 3, 4), 4);
  EXPECT_EQ(WhatsThisContext(TWhatsThisKind::wkDataGrid, 3, 4), 3);
  EXPECT_EQ(WhatsThisContext(TWhatsThisKind::wkOther, 3, 4), 0);
}

}  // namespace

namespace {

TEST(FrameCommands, FindAndClearSearch) {
  EnsureUiApplication();
  struct S : ISearchTarget {
    bool found = true, layout = false;
    std::vector<std::string> calls;
    int busy = 0;
    bool Find(const WideString& t, bool box) override {
      calls.push_back((box ? "box:" : "find:") + WideToUtf8(t));
      return found;
    }
    bool IsPageLayout() const override { return layout; }
    void ClearSearch() override { calls.push_back("clear"); }
    void ShowAllRecords() override { calls.push_back("all"); }
    void SetBusy(bool on) override { busy += on ? 1 : -1; }
  } s;
  TobaDataModule m;
  EXPECT_TRUE(FindText(s, m, u"abc", true));
  EXPECT_TRUE(m.actShowMatching->Enabled());
  s.layout = true;
  FindText(s, m, u"abc", false);
  EXPECT_FALSE(m.actShowMatching->Enabled());
  s.layout = false;
  FindText(s, m, u"", false);
  EXPECT_FALSE(m.actShowMatching->Enabled());
  s.found = false;
  EXPECT_FALSE(FindText(s, m, u"x", false));
  EXPECT_FALSE(m.actShowMatching->Enabled());
  EXPECT_EQ(s.busy, 0);
  s.calls.clear();
  int boxCleared = 0;
  m.actShowMatching->SetEnabled(true);
  ClearSearch(s, m, [&] { ++boxCleared; });
  EXPECT_EQ(boxCleared, 1);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"clear", "all"}));
  EXPECT_FALSE(m.actFindNext->Enabled() || m.actClearSearch->Enabled() || m.actShowMatching->Enabled());
  EXPECT_TRUE(m.actColorSearch->Enabled());
}

}  // namespace

namespace {

struct TSheet : IChartSheet {
  bool flash = true, filtered = false, fixed = false, titlesEmpty = false;
  WideString title = u"Sales ";
  bool custom = false;
  int rebuilt = 0, reloaded = 0, dropped = 0;
  bool IsFlashChartSheet() const override { return flash; }
  void DropParentFilters() override { ++dropped; }
  bool Filtered() const override { return filtered; }
  void SetFiltered(bool f) override { filtered = f; }
  void ReloadChartData() override { ++reloaded; }
  bool TitleFixed() const override { return fixed; }
  WideString ChartTitle() const override { return title; }
  void SetChartTitle(const WideString& t) override { title = t; }
  bool TitlesEmpty() const override { return titlesEmpty; }
  void SetCustomTitles(bool c) override { custom = c; }
  void RebuildChart() override { ++rebuilt; }
};

TEST(ChartCommands, TitlesTypesAndRefresh) {
  EnsureUiApplication();
  struct Wz : IChartWizard {
    bool ok = true;
    std::vector<std::tuple<WideString, bool, bool>> runs;
    bool Run(const WideString& p, bool preview, bool series) override {
      runs.emplace_back(p, preview, series);
      return ok;
    }
  } wz;
  TSheet sheet;
  int ui = 0;
  EXPECT_TRUE(EditChartTitles(sheet, wz, [&] { ++ui; }));
  EXPECT_TRUE(sheet.custom);
  sheet.custom = false;
  sheet.titlesEmpty = true;
  EXPECT_TRUE(EditChartTitles(sheet, wz, [&] { ++ui; }));
  EXPECT_FALSE(sheet.custom);
  EXPECT_TRUE(ChooseChartType(sheet, wz, [&] { ++ui; }));
  EXPECT_EQ(ui, 3);
  EXPECT_EQ(sheet.rebuilt, 3);
  using R = std::tuple<WideString, bool, bool>;
  EXPECT_EQ(wz.runs.back(), (R{u"Chart Types", true, false}));
  EXPECT_EQ(wz.runs.front(), (R{u"Chart properties", false, false}));
  wz.ok = false;
  EXPECT_FALSE(EditChartTitles(sheet, wz, nullptr));
  EXPECT_EQ(sheet.rebuilt, 3);
  sheet.flash = false;
  EXPECT_FALSE(ChooseChartType(sheet, wz, nullptr));

  TobaDataModule m;
  EXPECT_TRUE(ToggleChartFilter(sheet, m.actChartRefresh, true));
  EXPECT_TRUE(m.actChartRefresh->Checked() && m.actChartRefresh->Enabled());
  EXPECT_EQ(sheet.title, u"Sales(filtered data)");
  EXPECT_FALSE(ToggleChartFilter(sheet, m.actChartRefresh, true));
  EXPECT_EQ(sheet.title, u"Sales(filtered data)");  // only once
  EXPECT_FALSE(m.actChartRefresh->Checked());
  EXPECT_EQ(sheet.reloaded, 2);
  EXPECT_EQ(sheet.dropped, 2);
  sheet.fixed = true;
  sheet.title = u"Fixed";
  ToggleChartFilter(sheet, m.actChartRefresh, true);
  EXPECT_EQ(sheet.title, u"Fixed");
  ToggleChartFilter(sheet, m.actChartRefresh, false);
  EXPECT_FALSE(m.actChartRefresh->Enabled());
}

TEST(ChartCommands, ExportChartByKindOfSheet) {
  Env env;
  struct F : IChartExportForm {
    WideString caption, name;
    void Show(const WideString& c, const WideString& n, const std::function<void()>& before) override {
      caption = c;
      name = n;
      before();
    }
  } form;
  TPictures p;
  p.file = W((env.root / "x.bmp").string());
  p.format = 1;
  TSheet sheet;
  ExportChart(sheet, form, p);
  EXPECT_TRUE(fs::exists(env.root / "x.bmp"));
  EXPECT_TRUE(form.caption.empty());
  sheet.flash = false;
  ExportChart(sheet, form, p);
  EXPECT_EQ(form.caption, u"Export Chart");
  EXPECT_EQ(form.name, u"Kelvra-Chart");
  EXPECT_EQ(sheet.rebuilt, 1);
}

TEST(FrameOwnOperations, OpenDatabaseAndTitle) {
  Env env;
  struct Fr : TCommonFrame {
    using TCommonFrame::TCommonFrame;
    std::vector<bool> closed;
    void CloseDocument(bool full) override { closed.push_back(full); }
  } f;
  f.Settings.ConnectionString = u"old";
  std::vector<WideString> pane;
  int startedMode = -1;
  WideString startedWith;
  f.OpenDatabase(
      2,
      [&](int mode, const WideString& conn, TCommonFrame::TSchemaStep step) {
        startedMode = mode;
        startedWith = conn;
        step(u"connect", u"ignored");
        step(u"Open", u"Provider=new");
      },
      [&](const WideString& s) { pane.push_back(s); });
  EXPECT_EQ(f.closed, (std::vector<bool>{true}));
  EXPECT_EQ(startedMode, 2);
  EXPECT_EQ(startedWith, u"old");
  EXPECT_EQ(pane, (std::vector<WideString>{u"connect", u"Open"}));
  EXPECT_EQ(f.Settings.ConnectionString, u"Provider=new");
  EXPECT_EQ(f.GetDocumentTitle(u"FILE:///home/u/Sales.obwr"), u"Kelvra - Sales.obwr");
}

}  // namespace
