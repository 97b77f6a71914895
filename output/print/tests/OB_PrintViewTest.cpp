// The page view over the recording printer "Laser 5": margin line positions and hits, a page
// without content, press and release, a zoom that cannot be rendered, the title band's rule, a
// repaint without change, and golden pages at 50 % and 150 %.
#include "OB_PrintView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>

#include "GroupTestSupport.h"
#include "PrintFake.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "UiSystem.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;
using print::TobView;

struct PageView : ::testing::Test {
  TRecordingPrintSystem fake;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TobDataStorage> storage;  // outlives the grid that reads it
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobgPrinter> engine;
  std::unique_ptr<TCustomControl> window;
  TobView* view = nullptr;
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-viewtest-" + std::to_string(::getpid()))).string();
  void SetUp() override {
    EnsureUiApplication();
    std::filesystem::remove_all(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    SetDialogs(dialogs);
    grid = &host.MakeGrid();
    storage = grouptest::MakeSalesStorage(120);
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, 150);
    grid->Relayout();
    engine = std::make_unique<TobgPrinter>();
    engine->Grid = grid;
    ASSERT_TRUE(engine->PreparePrint());
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1300, 1800);
    window->Show();
    view = new TobView(window.get());
    view->SetParent(window.get());
    view->Printer = engine.get();
    Fit();
    QApplication::processEvents();  // the window is exposed: paints reach the control
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
  // The view as large as the paper at its zoom.
  void Fit() {
    const int32_t w = engine->DeviceToScreenX(engine->Caps(caps::PHYSICALWIDTH)) * view->Zoom() / 100;
    const int32_t h = engine->DeviceToScreenY(engine->Caps(caps::PHYSICALHEIGHT)) * view->Zoom() / 100;
    view->SetBounds(0, 0, w, h);
  }
  QImage Shown() {
    view->Repaint();

    return view->ScreenImage().copy();
  }
  // Pixels darker than light grey inside r.
  static int Dark(const QImage& image, const TRect& r) {
    int n = 0;
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image.height()); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, image.width()); ++x)
        if (qGray(image.pixel(x, y)) < 160) ++n;
    return n;
  }
};

TEST_F(PageView, DefaultsOfANewView) {
  TobView v;
  EXPECT_EQ(v.PageNo(), 0);
  EXPECT_EQ(v.Zoom(), 100);
  EXPECT_TRUE(v.ShowMargins());
  EXPECT_TRUE(v.FocusOnClick);
  EXPECT_EQ(v.DragKind, 0);
  EXPECT_EQ(v.Printer, nullptr);
  EXPECT_EQ(v.MarginPos(1), 0);  // no engine yet
}

TEST_F(PageView, MarginPositionsAtEachZoom) {
  // Laser 5: 600 dpi, A4 4961 x 7016 device pixels; margins 300 (left, right, header, footer)
  // and 600 (top, bottom) in device pixels of this page.
  struct Case {
    int32_t zoom;
    int32_t pos[7];  // kinds 0..6
  } cases[] = {
      {100, {0, 48, 96, 745, 1026, 48, 1074}},
      {50, {0, 24, 48, 372, 513, 24, 537}},
      {150, {0, 72, 144, 1117, 1539, 72, 1611}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    view->SetZoom(c.zoom);
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(view->MarginPos(k), c.pos[k]) << k;
    EXPECT_EQ(view->MarginPos(7), 0);
  }
}

TEST_F(PageView, MarginAtPicksTheFirstLineWithinOnePixel) {
  struct Case {
    int32_t x, y;
    uint8_t kind;
  } cases[] = {
      {300, 96, 2}, {300, 97, 2},  {300, 95, 2},  {300, 98, 0},  {48, 500, 1},   {49, 500, 1},
      {50, 500, 0}, {745, 500, 3}, {744, 500, 3}, {300, 1026, 4}, {300, 48, 5},  {300, 1074, 6},
      {300, 1076, 0}, {400, 600, 0},
      {48, 96, 2},  // top is tested before left
  };
  for (const Case& c : cases) EXPECT_EQ(view->MarginAt(c.x, c.y), c.kind) << c.x << "," << c.y;
  // Where the top and the header line meet, the top margin is picked.
  engine->SetTopMargin(306);
  engine->SetHeaderMargin(300);
  ASSERT_EQ(view->MarginPos(2), view->MarginPos(5));
  EXPECT_EQ(view->MarginAt(300, view->MarginPos(5)), 2);
}

TEST_F(PageView, PageZeroShowsBandsAndLinesWithoutContent) {
  engine->HeaderText(0, 1).Text = "WWWWWWWW";
  view->InvalidateImage();
  const QImage empty = Shown();
  const TRect content{view->MarginPos(1) + 2, view->MarginPos(2) + 2, view->MarginPos(3) - 2, view->MarginPos(4) - 2};
  const TRect header{view->MarginPos(1) + 2, view->MarginPos(5) + 2, view->MarginPos(3) - 2, view->MarginPos(2) - 2};
  EXPECT_EQ(Dark(empty, content), 0);
  EXPECT_GT(Dark(empty, header), 0);
  // Margin lines: dotted, so some pixels of each line are dark.
  EXPECT_GT(Dark(empty, TRect{view->MarginPos(1), 0, view->MarginPos(1) + 1, view->Height()}), 100);
  EXPECT_GT(Dark(empty, TRect{0, view->MarginPos(6), view->Width(), view->MarginPos(6) + 1}), 100);
  view->SetPageNo(1);
  const QImage page = Shown();
  EXPECT_GT(Dark(page, content), 200);
  // Back to 0: the old content is not shown.
  view->SetPageNo(0);
  EXPECT_EQ(Dark(Shown(), content), 0);
  // Without margin lines the line's column outside the bands is white.
  view->SetShowMargins(false);
  EXPECT_EQ(Dark(Shown(), TRect{view->MarginPos(1), view->MarginPos(4) + 1, view->MarginPos(1) + 1, view->Height()}), 0);
}

TEST_F(PageView, PressAndReleaseOnALineChangeNothing) {
  view->SetPageNo(1);
  const QImage before = Shown();
  const auto margins = engine->Margins;
  const QPoint at(view->MarginPos(1) + 1, 500);
  QTest::mousePress(view->Widget(), Qt::LeftButton, {}, at);
  EXPECT_EQ(view->DragKind, 1);
  EXPECT_EQ(view->DragPos, at.x());
  EXPECT_EQ(view->Cursor(), crHSplit);
  EXPECT_NE(view->ScreenImage(), before);  // the XOR line is up
  // and on the window, through a paint event that does not compose the page again
  const int32_t composed = view->ComposeCount();
  const QImage onScreen = view->Widget()->grab().toImage();
  EXPECT_GT(Dark(onScreen, TRect{at.x(), 0, at.x() + 1, view->Height()}), 300);
  EXPECT_EQ(view->ComposeCount(), composed);
  QTest::mouseRelease(view->Widget(), Qt::LeftButton, {}, at);
  EXPECT_EQ(view->DragKind, 0);
  EXPECT_EQ(view->Cursor(), crDefault);
  EXPECT_EQ(view->ScreenImage(), before);  // and gone again
  EXPECT_EQ(engine->Margins, margins);
  // A press on a horizontal line takes its y; away from the lines nothing is dragged.
  QTest::mousePress(view->Widget(), Qt::LeftButton, {}, QPoint(300, view->MarginPos(4)));
  EXPECT_EQ(view->DragKind, 4);
  EXPECT_EQ(view->DragPos, view->MarginPos(4));
  EXPECT_EQ(view->Cursor(), crVSplit);
  QTest::mouseRelease(view->Widget(), Qt::LeftButton, {}, QPoint(300, view->MarginPos(4)));
  QTest::mousePress(view->Widget(), Qt::LeftButton, {}, QPoint(400, 600));
  EXPECT_EQ(view->DragKind, 0);
  QTest::mouseRelease(view->Widget(), Qt::LeftButton, {}, QPoint(400, 600));
  EXPECT_EQ(view->ScreenImage(), before);
  // Hovering: the split cursors over the lines, the default elsewhere.
  QTest::mouseMove(view->Widget(), QPoint(view->MarginPos(3), 700));
  EXPECT_EQ(view->Cursor(), crHSplit);
  QTest::mouseMove(view->Widget(), QPoint(300, view->MarginPos(6) - 1));
  EXPECT_EQ(view->Cursor(), crVSplit);
  QTest::mouseMove(view->Widget(), QPoint(300, 700));
  EXPECT_EQ(view->Cursor(), crDefault);
  // The right button drags nothing.
  QTest::mousePress(view->Widget(), Qt::RightButton, {}, at);
  EXPECT_EQ(view->DragKind, 0);
  QTest::mouseRelease(view->Widget(), Qt::RightButton, {}, at);
}

TEST_F(PageView, AZoomThatCannotBeRenderedKeepsTheOldOneSilently) {
  view->SetPageNo(1);
  view->SetZoom(150);
  const QImage content = view->ContentImage().Image().copy();
  view->SetZoom(40000);
  EXPECT_EQ(view->Zoom(), 150);
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(view->ContentImage().Image(), content);
  EXPECT_EQ(view->MarginPos(1), 72);
}

TEST_F(PageView, BelowOneHundredPercentTheContentIsRenderedAtOneHundred) {
  view->SetPageNo(1);
  const int32_t w = view->ContentImage().Width(), h = view->ContentImage().Height();
  EXPECT_EQ(w, engine->ContentWidth());
  EXPECT_EQ(h, engine->ContentHeight());
  view->SetZoom(50);
  EXPECT_EQ(view->ContentImage().Width(), w);
  view->SetZoom(200);
  EXPECT_EQ(view->ContentImage().Width(), w * 2);
  EXPECT_EQ(view->ContentImage().Height(), h * 2);
}

TEST_F(PageView, TheTitleBandNeedsAHeaderMarginOfThreeScreenPixels) {
  engine->Title.Text = "IIIIIIIIIIIIIIIIIIIIIIIIIIIIII";
  engine->Title.Font.SetSize(12);
  engine->Title.Font.SetStyle(fsBold);
  struct Case {
    int32_t header;  // device pixels at 600 dpi
    bool printTitle;
    bool drawn;
  } cases[] = {
      {300, true, true}, {19, true, true}, {15, true, false}, {300, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    engine->SetHeaderMargin(c.header);
    engine->PrintTitle = c.printTitle;
    view->InvalidateImage();
    const QImage image = Shown();
    const int32_t t = view->MarginPos(5);
    const int dark = Dark(image, TRect{view->MarginPos(1) + 1, 1, view->MarginPos(3) - 1, std::max(t - 1, 2)});
    if (c.drawn)
      EXPECT_GT(dark, 0) << t;
    else
      EXPECT_EQ(dark, 0) << t;
  }
}

TEST_F(PageView, ARepaintWithoutChangeOnlyCopiesThePageImage) {
  view->SetPageNo(1);
  Shown();
  const int32_t composed = view->ComposeCount();
  Shown();
  Shown();
  EXPECT_EQ(view->ComposeCount(), composed);
  view->SetShowMargins(false);
  Shown();
  EXPECT_EQ(view->ComposeCount(), composed + 1);
  view->SetBounds(0, 0, view->Width() - 10, view->Height());
  Shown();
  EXPECT_EQ(view->ComposeCount(), composed + 2);
}

// The screen shows the composed page without a copy of its own; a drag line drawn on the
// screen leaves the page image as it was, so removing the line restores the page exactly.
TEST_F(PageView, TheScreenSharesThePageImageAndADragLineLeavesItAlone) {
  view->SetPageNo(1);
  const QImage before = Shown();
  EXPECT_EQ(view->ScreenImage().constBits(), view->PageImage().Image().constBits());
  const QPoint at(view->MarginPos(1), 500);
  QTest::mousePress(view->Widget(), Qt::LeftButton, {}, at);
  ASSERT_EQ(view->DragKind, 1);
  EXPECT_NE(view->ScreenImage(), before);
  EXPECT_EQ(view->PageImage().Image(), before);
  QTest::mouseRelease(view->Widget(), Qt::LeftButton, {}, at);
  EXPECT_EQ(view->ScreenImage(), before);
  // Turning the page composes into a buffer of its own: the page shown so far is not written
  // over while it is composed.
  const QImage shown = view->ScreenImage();  // shares the pixels
  view->SetPageNo(2);
  EXPECT_NE(Shown(), before);
  EXPECT_EQ(shown, before);
}

// The content is ANDed over the page: on paper of another colour its white takes the paper's
// colour and its text stays dark.
TEST_F(PageView, TheContentIsAndedOverThePaper) {
  const TColor paper = TColor(0x80FFFF);  // light yellow
  view->Canvas().Brush().SetColor(paper);
  view->SetPageNo(1);
  const QImage page = Shown();
  const QImage& content = view->ContentImage().Image();
  const int32_t left = view->MarginPos(1), top = view->MarginPos(2);
  ASSERT_EQ(content.width(), view->MarginPos(3) - left);
  const QRgb yellow = qRgb(0xFF, 0xFF, 0x80);
  int shown = 0, wrong = 0;
  for (int32_t y = top + 1; y < view->MarginPos(4); ++y)
    for (int32_t x = left + 1; x < view->MarginPos(3); ++x) {
      const QRgb cell = content.pixel(x - left, y - top);
      if ((cell & 0xFFFFFF) == 0xFFFFFF) ++shown;
      if ((page.pixel(x, y) & 0xFFFFFF) != (cell & yellow & 0xFFFFFF)) ++wrong;
    }
  EXPECT_GT(shown, 1000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(page.pixel(view->Width() - 5, 5) & 0xFFFFFF, yellow & 0xFFFFFF);  // the paper around
}

// Showing or hiding the margin lines composes the page again from the content already drawn
// (below 100 % also from the shrunk content): the grid is not drawn again.
TEST_F(PageView, TheMarginLinesComposeAgainWithoutDrawingTheGrid) {
  view->SetPageNo(1);
  view->SetZoom(50);
  Fit();
  const QImage withLines = Shown();
  const int32_t rendered = view->RenderCount(), composed = view->ComposeCount();
  view->SetShowMargins(false);
  const QImage without = Shown();
  view->SetShowMargins(true);
  EXPECT_EQ(Shown(), withLines);
  EXPECT_NE(without, withLines);
  EXPECT_EQ(view->RenderCount(), rendered);
  EXPECT_EQ(view->ComposeCount(), composed + 2);
}

TEST_F(PageView, GoldenPagesAtFiftyAndOneHundredFiftyPercent) {
  grid->GroupBy({grid->Column(0)});
  grid->Relayout();
  engine->ResetPages();
  ASSERT_TRUE(engine->PreparePrint());
  engine->HeaderText(0, 0).Text = "Sales by region";
  engine->HeaderText(0, 2).Text = "[Total Pages] pages";
  engine->HeaderText(1, 1).Text = "[Page # of Pages #]";
  view->SetPageNo(1);
  for (int32_t zoom : {50, 150}) {
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    Fit();
    EXPECT_EQ(grouptest::CompareGolden(Shown(), "page_view_" + std::to_string(zoom) + ".png"), "");
  }
}

}  // namespace
}  // namespace dozo
