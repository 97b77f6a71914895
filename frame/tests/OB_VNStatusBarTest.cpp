#include "OB_VNStatusBar.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ControlsTestSupport.h"
#include "FR_HTML.h"
#include "KelvraImpl.h"
#include "OB_Util.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiRichLabel.h"

namespace dozo {
namespace {

class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    bar = std::make_unique<TobVNStatusBar>();
    bar->SetBounds(0, 0, 600, 19);
  }
  // Widths that tell the texts apart: every character 8 pixels, 10 in bold.
  void UseStyleMeasurer() {
    bar->MeasureCanvas().Font().SetSize(8);
    bar->MeasureCanvas().SetMeasurer(std::make_shared<ctltest::TStyleMeasurer>());
  }
  std::unique_ptr<TobVNStatusBar> bar;
};

TEST_F(StatusBar, PanelsAndTheirStartingState) {
  ASSERT_EQ(bar->PanelCount(), 5);
  EXPECT_EQ(bar->StopPanel()->PanelType(), sptGlyph);
  EXPECT_FALSE(bar->StopPanel()->Enabled());
  EXPECT_EQ(bar->MessagePanel()->PanelType(), sptOwnerDraw);
  EXPECT_EQ(bar->CountPanel()->Alignment(), TAlignment::taCenter);
  EXPECT_TRUE(bar->CountPanel()->Bold);
  EXPECT_TRUE(bar->VersionPanel()->AutoFit());
  EXPECT_EQ(bar->StopPanel()->Width(), 20);
}

TEST_F(StatusBar, WidthFormulas) {
  UseStyleMeasurer();
  bar->OwnerClientWidth = [] { return 800; };
  // Fitted: text + 2 x SM_CXEDGE (2) + SM_CXBORDER (1) + 4.
  bar->SetNameText(u"Kelvra");  // 6 x 8
  EXPECT_EQ(bar->NamePanel()->Width(), 48 + 9);
  bar->SetCountText(u"12 records");  // 10 x 8
  EXPECT_EQ(bar->CountPanel()->Width(), 80 + 9);
  bar->SetVersionText(u" V1");  // 3 x 8
  EXPECT_EQ(bar->VersionPanel()->Width(), 24 + 9);
  // The message panel: the owner's width less the version text + 2 x edge + 4 and the others.
  EXPECT_EQ(bar->MessagePanel()->Width(), 800 - (24 + 8) - 57 - 20 - 89);
  // Drawn, the count panel takes trunc(1.1 x its bold text), 20 when blank.
  struct Case { const char16_t* text; int width; };
  for (Case c : {Case{u"123", 33}, Case{u"12 records", 110}, Case{u"", 20}, Case{u"   ", 20}})
    EXPECT_EQ(bar->CountPanelWidth(c.text), c.width) << WideToUtf8(c.text);
  bar->SetCountText(u"");
  QImage image(600, 19, QImage::Format_RGB32);
  TCanvas canvas(&image);
  bar->DrawBar(canvas);
  EXPECT_EQ(bar->CountPanel()->Width(), 20);
  EXPECT_EQ(bar->MessagePanel()->Width(), 800 - (24 + 8) - 57 - 20 - 20);
}

TEST_F(StatusBar, AGaugeInAnotherStyleIsResetToPercentAtZero) {
  bar->SetGaugePosition(40);
  EXPECT_EQ(bar->GaugePosition(), 40);
  bar->SetGaugeStyle(gsIndeterminate);
  bar->SetGaugePosition(70);
  EXPECT_EQ(bar->GaugeStyle(), gsPercent);
  EXPECT_EQ(bar->GaugePosition(), 0);
  bar->SetGaugePosition(70);
  EXPECT_EQ(bar->GaugePosition(), 70);
}

TEST_F(StatusBar, ShowInfoOnAndOff) {
  int infos = 0, stops = 0;
  bar->OnInfoClick = [&] { ++infos; };
  bar->OnStopClick = [&] { ++stops; };
  bool open = true;
  bar->DocumentOpen = [&] { return open; };
  bar->EnableStop(true);
  bar->SetGaugePosition(30);
  bar->ShowInfo(true);
  TdfsUnicodeStatusPanel* m = bar->MessagePanel();
  EXPECT_EQ(m->PanelType(), sptGlyph);
  EXPECT_EQ(m->Text(), u"Click here for more information about this document.");
  EXPECT_FALSE(m->AutoFit());
  EXPECT_EQ(bar->GaugePosition(), 0);
  EXPECT_EQ(m->Width(), 600 - bar->NamePanel()->Width() - 20 - bar->CountPanel()->Width() - bar->VersionPanel()->Width());
  EXPECT_FALSE(bar->StopPanel()->Enabled());
  EXPECT_EQ(bar->StopPanel()->OnClick, nullptr);
  ASSERT_TRUE(m->OnClick);
  m->OnClick(m);
  EXPECT_EQ(infos, 1);
  bar->ShowInfo(false);
  EXPECT_EQ(m->PanelType(), sptNormal);
  EXPECT_EQ(m->Text(), u" ");
  EXPECT_EQ(m->WideText(), u" ");
  EXPECT_EQ(m->OnClick, nullptr);
  // The next load's stop panel stops again.
  bar->EnableStop(true);
  ASSERT_TRUE(bar->StopPanel()->OnClick);
  bar->StopPanel()->OnClick(bar->StopPanel());
  EXPECT_EQ(stops, 1);
}

TEST_F(StatusBar, AFailedWideTextIsLoggedAndSwallowed) {
  std::vector<WideString> log;
  SetUnicodeUtilsLog([&](const WideString& t) { log.push_back(t); });
  TdfsUnicodeStatusPanel* m = bar->MessagePanel();
  m->Redraw = [] { throw Exception("no window"); };
  EXPECT_NO_THROW(bar->SetMessage(u"Loading"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], u"#19: no window");
  m->Redraw = nullptr;
  // The same text is no change: nothing is redrawn, nothing logged.
  m->Redraw = [] { throw Exception("again"); };
  bar->SetMessage(u"Loading");
  EXPECT_EQ(log.size(), 1u);
  SetUnicodeUtilsLog(nullptr);
}

TEST_F(StatusBar, GoldenDuringALoadAndWithTheInformationPanel) {
  bar->SetNameText(u"Dostrel Parvoline");
  bar->SetVersionText(u" Version 4.2");
  bar->SetCountText(u"1234 records");
  bar->SetMessage(u"Loading Orders.dozo");
  bar->SetGaugePosition(40);
  QImage load(600, 19, QImage::Format_RGB32);
  {
    TCanvas c(&load);
    bar->DrawBar(c);
    bar->DrawBar(c);  // the count panel's drawn width settles
  }
  std::string diff = ctltest::CompareGolden(load, "statusbar_loading.png");
  EXPECT_TRUE(diff.empty()) << diff;
  bar->WarningGlyph = TBitmap(12, 12);
  bar->WarningGlyph.Canvas().FillRectWith(Rect(0, 0, 12, 12), TColor(0x0000C0FF));
  bar->ShowInfo(true);
  QImage info(600, 19, QImage::Format_RGB32);
  {
    TCanvas c(&info);
    bar->DrawBar(c);
  }
  diff = ctltest::CompareGolden(info, "statusbar_info.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST(UnicodeMenuItem, MeasuresFiftyWiderAndTenHigherThanItsCaption) {
  EnsureUiApplication();
  TUnicodeMenuItem item;
  item.SetWideCaption(u"Größe – Ωμέγα – Привет");
  TCanvas canvas;
  canvas.SetMeasurer(std::make_shared<ctltest::TStyleMeasurer>());
  canvas.Font().SetSize(8);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(item.OnMeasureItem);
  item.OnMeasureItem(&item, canvas, w, h);
  EXPECT_EQ(w, 22 * 8 + 50);
  EXPECT_EQ(h, 16 + 10);
  EXPECT_EQ(canvas.Font().Name(), u"Arial Unicode MS");
  // Where that family is not installed, a family with wide coverage draws it.
  if (SubstituteFontName(kUnicodeFontName) != kUnicodeFontName) {
    EXPECT_EQ(SubstituteFontName(kUnicodeFontName), u"DejaVu Sans"); }
}

TEST(UnicodeMenuItem, Golden) {
  EnsureUiApplication();
  TUnicodeMenuItem item;
  item.SetWideCaption(u"Größe – Ωμέγα – Привет");
  QImage image(260, 48, QImage::Format_RGB32);
  TCanvas c(&image);
  c.Font().SetSize(9);
  int32_t w = 0, h = 0;
  item.Measure(c, w, h);
  int styled = 0;
  item.DrawBackground = [&](TObject*, TCanvas& canvas, TRect r, bool selected) {
    ++styled;
    canvas.FillRectWith(r, selected ? TColor(0x00F0C8A0) : TColor(0x00F8F8F8));
    canvas.FillRectWith(Rect(r.Left, r.Top, r.Left + 24, r.Bottom), TColor(0x00E0E0E0));
  };
  item.Draw(c, Rect(0, 0, 260, 24), false);
  item.Draw(c, Rect(0, 24, 260, 48), true);
  EXPECT_EQ(styled, 2);
  EXPECT_LT(w, 260);
  const std::string diff = ctltest::CompareGolden(image, "unicode_menu_item.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

// ---- the frame's status, progress and link operations -----------------------------------

class TInfoDocument : public IFrameDocument, public IobViewDocument {
 public:
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override { return true; }
  bool LoadReport() override { return true; }
  int RecordCount() const override { return records; }
  bool HasWarning() override { return !warning.empty(); }
  WideString GetWarningText() override { return warning; }
  bool LayoutLoadFailed() const override { return layoutFailed; }
  void RequestCancel() override { ++cancels; }
  WideString warning;
  bool layoutFailed = false;
  int cancels = 0, records = 3;
};

class TStatusFrame : public TCommonFrame {
 public:
  TInfoDocument* Install() {
    auto d = std::make_unique<TInfoDocument>();
    TInfoDocument* raw = d.get();
    document_ = std::move(d);
    SetViewDocument(raw);
    return raw;
  }
};

class TRecordingWarningBox : public IobWarningBox {
 public:
  void Show(bool poorly, const WideString& details) override { shown.push_back({poorly, details}); }
  std::vector<std::pair<bool, WideString>> shown;
};

class FrameStatus : public StatusBar {
 protected:
  void SetUp() override {
    StatusBar::SetUp();
    SetDialogs(dialogs);
    frame.SetStatusBar(bar.get());
    doc = frame.Install();
    frame.Views.WarningBox = &box;
    frame.ProgressClock = [this] { return now; };
    frame.ProgressSleep = [this](int ms) { slept += ms; };
    SetReportProgressHandler([this](void*, const WideString& m) { reports.push_back(m); });
  }
  void TearDown() override {
    SetReportProgressHandler(nullptr);
    SetProcessMessagesHook(nullptr);
    SetDialogs(nullptr);
  }
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TStatusFrame frame;
  TInfoDocument* doc = nullptr;
  TRecordingWarningBox box;
  uint64_t now = 1000;
  int slept = 0;
  std::vector<WideString> reports;
};

// HTML report views show their loading on the message panel.
TEST_F(FrameStatus, HTMLViewsLoadingShowsTheGauge) {
  const TfrHTMLProgressHook& hook = frHTMLProgressHook();
  ASSERT_TRUE(hook);
  hook(true, u"Generating HTML");
  EXPECT_EQ(bar->MessagePanel()->PanelType(), sptGauge);
  EXPECT_EQ(bar->MessagePanel()->Text(), u"Generating HTML");
  EXPECT_EQ(bar->GaugePosition(), 0);
  hook(false, u"");
  EXPECT_EQ(bar->MessagePanel()->PanelType(), sptNormal);
  {
    TStatusFrame other;
    other.SetStatusBar(bar.get());
  }
  EXPECT_FALSE(frHTMLProgressHook());  // gone with the frame it pointed into
}

TEST_F(FrameStatus, InformationText) {
  struct Case { const char16_t* warning; bool layoutFailed; const char16_t* text; bool poorly; };
  const Case cases[] = {
      {u"Column 3 is ambiguous", false, u"Column 3 is ambiguous", true},
      {u"", true, u"The layout file specified could not be loaded", false},
      {u"Rows were cut", true, u"Rows were cut\r\n\r\nThe layout file specified could not be loaded", false},
  };
  for (const Case& c : cases) {
    box.shown.clear();
    doc->warning = c.warning;
    doc->layoutFailed = c.layoutFailed;
    frame.RefreshInfoPanel();
    EXPECT_TRUE(bar->InfoShown());
    bar->MessagePanel()->OnClick(bar->MessagePanel());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].first, c.poorly);
    EXPECT_EQ(box.shown[0].second, c.text);
  }
  doc->warning.clear();
  doc->layoutFailed = false;
  frame.RefreshInfoPanel();
  EXPECT_FALSE(bar->InfoShown());
  box.shown.clear();
  frame.StatusBarPanels2Click();
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(FrameStatus, TheStopPanelCancelsTheDocumentOnlyWhenEnabled) {
  bar->StopPanel()->OnClick(bar->StopPanel());
  EXPECT_EQ(doc->cancels, 1);
  frame.StatusBarPanels1Click();
  EXPECT_EQ(doc->cancels, 2);
}

TEST_F(FrameStatus, ProgressHandlerTable) {
  frame.WrapperLoadStart(u"Loading rows");
  EXPECT_EQ(bar->GaugePosition(), 0);
  EXPECT_EQ(bar->MessagePanel()->WideText(), u" Loading rows");
  EXPECT_EQ(frame.BusyCount(), 1);
  frame.WrapperLoadStep(9);
  EXPECT_EQ(bar->GaugePosition(), 10);
  frame.WrapperLoadEnd(true);
  EXPECT_EQ(frame.BusyCount(), 0);
  frame.WrapperLoadStart(u"Again");
  frame.WrapperLoadEnd(false);
  EXPECT_EQ(reports, (std::vector<WideString>{u"---Stop progress(Prolonged In Background)", u"---Stop progress"}));

  frame.LayoutLoadStep(0);
  EXPECT_EQ(bar->GaugePosition(), 0);
  EXPECT_EQ(bar->Hint(), u"Processing data... ");
  EXPECT_EQ(bar->MessagePanel()->WideText(), u" Processing data... ");
  EXPECT_TRUE(bar->StopPanel()->Enabled());
  frame.LayoutLoadStep(55);
  EXPECT_EQ(bar->GaugePosition(), 55);
  doc->layoutFailed = true;
  frame.LayoutLoadEnd();
  EXPECT_EQ(slept, 50);
  EXPECT_TRUE(bar->InfoShown());

  frame.Terminating = true;
  EXPECT_THROW(frame.LayoutLoadStep(60), EAbort);
  EXPECT_THROW(frame.LayoutLoadStep(0), EAbort);
  // An abort leaves the handler usable.
  frame.Terminating = false;
  EXPECT_NO_THROW(frame.LayoutLoadStep(70));
  EXPECT_EQ(bar->GaugePosition(), 70);
}

TEST_F(FrameStatus, StepsRepaintOnAChangedPercentOrEvery50msAndNeverNest) {
  int nested = 0;
  SetProcessMessagesHook([&] {
    ++nested;
    frame.WrapperLoadStep(99);  // an event that reports again finds the handler busy
  });
  frame.WrapperLoadStart(u"x");
  const int before = frame.ProgressPumps();
  frame.WrapperLoadStep(0);  // percent 1: changed
  frame.WrapperLoadStep(0);  // same percent, same time: no pump
  now += 49;
  frame.WrapperLoadStep(0);
  now += 1;
  frame.WrapperLoadStep(0);  // 50 ms since the last pump
  frame.WrapperLoadStep(1);  // changed
  EXPECT_EQ(frame.ProgressPumps() - before, 3);
  EXPECT_EQ(nested, 3);
  EXPECT_EQ(bar->GaugePosition(), 2);  // the nested report changed nothing
  frame.WrapperLoadEnd(false);
}

TEST_F(FrameStatus, LinkLinesAreExactAndDocumentTextStaysText) {
  TRichTextLabel links;
  links.SetBounds(0, 0, 400, 20);
  frame.SetLinksPanel(&links);
  frame.BeginLinks();
  frame.AddLinkTitle(u"Related:");
  EXPECT_FALSE(frame.HasLinks());
  frame.AddLink(u"http://h/a?x=1&y=\"2\"", u"<b>Sales</b> & more");
  EXPECT_TRUE(frame.HasLinks());
  bar->SetHint(u"Ready");
  frame.FinishLinkLines(u"3");
  const std::vector<WideString> want = {
      u"<FONT face=\"Tahoma\"><P align=\"left\">",
      u"<B>Related:</B>   ",
      u"<A HREF=\"http://h/a?x=1&amp;y=&quot;2&quot;\">&lt;b&gt;Sales&lt;/b&gt; &amp; more</A>   ",
      u"</P></FONT>",
  };
  EXPECT_EQ(frame.LinkLines(), want);
  EXPECT_EQ(bar->MessagePanel()->WideText(), u" Ready 3");
  EXPECT_NE(links.PlainText().find(u"<b>Sales</b> & more"), WideString::npos);
  ASSERT_TRUE(links.OnAnchorClick);
  frame.ShowLinks();
  EXPECT_TRUE(links.Visible());
  EXPECT_FALSE(links.AutoSizing());
  EXPECT_TRUE(dialogs->shown.empty());
  doc->records = 0;
  frame.ShowLinks();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"There are no records available.");
}

}  // namespace
}  // namespace dozo
