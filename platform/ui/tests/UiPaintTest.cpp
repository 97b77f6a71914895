#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>
#include <random>

#include "GuiGraphic.h"
#include "UiApplication.h"
#include "UiScroll.h"
#include "UiTestSupport.h"

using namespace dozo;
using uitest::TProbe;

namespace {

constexpr int kRow = 18;

// Rows of 18 pixels, each in its own colour with its number, starting at row `first`.
void PaintRows(TProbe& p, int first) {
  TCanvas& c = p.Canvas();
  const TRect box = p.PaintRegion().BoundingRect();
  for (int y = (box.Top / kRow) * kRow; y < box.Bottom; y += kRow) {
    const int row = first + y / kRow;
    c.FillRectWith(Rect(0, y, p.ClientWidth(), y + kRow), RGB(uint8_t(40 * row), uint8_t(255 - 17 * row), 128));
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(4, y + 2, Utf8ToWide("row " + std::to_string(row)));
    c.Pen().SetColor(clBlack);
    c.MoveTo(0, y + kRow - 1);
    c.LineTo(p.ClientWidth(), y + kRow - 1);
  }
}

class UiPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    probe = std::make_unique<TProbe>();
    probe->PaintBody = [this](TProbe& p) { PaintRows(p, firstRow); };
    uitest::ShowWindow(*probe, 160, 9 * kRow);
    probe->Update();
    probe->Clear();
  }
  QImage Shot() { return probe->ScreenImage().copy(); }
  // What the window shows: rendered through Qt's paint event.
  QImage WindowImage() { return probe->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  std::unique_ptr<TProbe> probe;
  int firstRow = 0;
};

}  // namespace

TEST_F(UiPaint, PaintRunsOnlyForInvalidatedPartsAndTheWindowShowsTheScreenImage) {
  EXPECT_EQ(WindowImage(), Shot());
  probe->InvalidateRect(Rect(10, 20, 30, 40));
  probe->InvalidateRect(Rect(100, 20, 120, 30));
  probe->Update();
  ASSERT_EQ(probe->Painted.size(), 1u);
  EXPECT_EQ(probe->Painted[0], Rect(10, 20, 120, 40));
  probe->Clear();
  probe->Update();  // nothing invalid: nothing painted
  EXPECT_TRUE(probe->Painted.empty());
  // A paint event without invalid parts only copies the image.
  (void)WindowImage();
  EXPECT_TRUE(probe->Painted.empty());
}

TEST_F(UiPaint, XorLineDrawnTwiceOnTheWindowCanvasLeavesTheImageUnchanged) {
  const QImage before = Shot();
  auto xorLine = [&] {
    TCanvas& c = probe->Canvas();
    c.Pen().SetStyle(TPenStyle::psDot);
    c.Pen().SetMode(TPenMode::pmXor);
    c.Pen().SetColor(clWhite);
    c.MoveTo(50, 0);
    c.LineTo(50, probe->ClientHeight());
    c.Pen().SetMode(TPenMode::pmCopy);
    c.Pen().SetStyle(TPenStyle::psSolid);
  };
  xorLine();
  const QImage with = Shot();
  EXPECT_NE(with, before);
  // The line reaches the window without a paint.
  EXPECT_EQ(WindowImage(), with);
  EXPECT_TRUE(probe->Painted.empty());
  xorLine();
  EXPECT_EQ(Shot(), before);
  EXPECT_EQ(WindowImage(), before);
}

TEST_F(UiPaint, AndMaskAndSavedBackgroundRestoreExactly) {
  const QImage before = Shot();
  TBitmap saved(40, 20);
  saved.Canvas().CopyRect(Rect(0, 0, 40, 20), probe->Canvas(), Bounds(30, 25, 40, 20));
  TBitmap image(40, 20);
  image.Canvas().FillRectWith(Rect(0, 0, 40, 20), RGB(0x80, 0x80, 0x80));
  probe->Canvas().SetCopyMode(SRCAND);
  probe->Canvas().CopyRect(Bounds(30, 25, 40, 20), image.Canvas(), Rect(0, 0, 40, 20));
  const QImage anded = Shot();
  const QRgb p = anded.pixel(35, 30), q = before.pixel(35, 30);
  EXPECT_EQ(qRed(p), qRed(q) & 0x80);
  EXPECT_EQ(qGreen(p), qGreen(q) & 0x80);
  probe->Canvas().SetCopyMode(SRCCOPY);
  probe->Canvas().CopyRect(Bounds(30, 25, 40, 20), saved.Canvas(), Rect(0, 0, 40, 20));
  EXPECT_EQ(Shot(), before);
}

TEST_F(UiPaint, ScrollingThreeLinesRepaintsExactlyTheUncoveredStrip) {
  const int w = probe->ClientWidth(), h = probe->ClientHeight();
  firstRow = 3;  // the content moves up by three rows
  probe->ScrollWindow(0, -3 * kRow);
  probe->Update();
  ASSERT_EQ(probe->Painted.size(), 1u);
  EXPECT_EQ(probe->Painted[0], Rect(0, h - 3 * kRow, w, h));
  EXPECT_EQ(probe->InvalidRegion().IsEmpty(), true);

  // The result is what a full paint at the new position gives.
  TProbe fresh;
  fresh.PaintBody = [](TProbe& p) { PaintRows(p, 3); };
  uitest::ShowWindow(fresh, 160, 9 * kRow);
  fresh.Update();
  EXPECT_EQ(Shot(), fresh.ScreenImage());
  EXPECT_EQ(WindowImage(), fresh.ScreenImage());

  // Back down two rows: the strip at the top.
  probe->Clear();
  firstRow = 1;
  probe->ScrollWindow(0, 2 * kRow);
  probe->Update();
  ASSERT_EQ(probe->Painted.size(), 1u);
  EXPECT_EQ(probe->Painted[0], Rect(0, 0, w, 2 * kRow));
}

TEST_F(UiPaint, ScrollInsideARectangleMovesPendingInvalidPartsAlong) {
  probe->InvalidateRect(Rect(0, 100, 20, 110));
  const TRect area = Rect(0, kRow, probe->ClientWidth(), probe->ClientHeight());
  probe->ScrollWindow(0, -kRow, &area);
  // The pending part moved up with its pixels; the strip left at the bottom is new.
  TRegion expected(Rect(0, 82, 20, 92));
  expected = expected.United(TRegion(Rect(0, probe->ClientHeight() - kRow, probe->ClientWidth(), probe->ClientHeight())));
  EXPECT_EQ(probe->InvalidRegion(), expected);
}

TEST_F(UiPaint, EraseFillsWithTheColourUnlessOpaque) {
  probe->PaintBody = nullptr;
  probe->SetColor(clRed);  // repaints everything
  probe->Update();
  EXPECT_EQ(Shot().pixel(5, 5), qRgb(255, 0, 0));
  probe->SetOpaque(true);
  probe->SetColor(clBlue);
  probe->Update();
  EXPECT_EQ(Shot().pixel(5, 5), qRgb(255, 0, 0));  // nothing erased, nothing painted
}

TEST_F(UiPaint, GrowingKeepsPixelsAndPaintsOnlyTheNewPartWithoutFullRedraw) {
  probe->SetRedrawOnResize(false);
  const QImage before = Shot();
  probe->SetBounds(0, 0, 200, 9 * kRow);
  ASSERT_TRUE(uitest::WaitFor([&] { return probe->ClientWidth() == 200; }));
  probe->Update();
  ASSERT_FALSE(probe->Painted.empty());
  for (const TRect& r : probe->Painted) EXPECT_GE(r.Left, 160);
  EXPECT_EQ(Shot().copy(0, 0, 160, 9 * kRow), before);
  probe->Clear();
  probe->SetRedrawOnResize(true);
  probe->SetBounds(0, 0, 210, 9 * kRow);
  ASSERT_TRUE(uitest::WaitFor([&] { return probe->ClientWidth() == 210; }));
  probe->Update();
  ASSERT_EQ(probe->Painted.size(), 1u);
  EXPECT_EQ(probe->Painted[0], Rect(0, 0, 210, 9 * kRow));
}

TEST(UiScrollImage, MovesPixelsLikeAPixelByPixelCopy) {
  std::mt19937 rng(7);
  QImage src(23, 17, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) src.setPixel(x, y, rng() | 0xFF000000u);
  const TRect areas[] = {Rect(0, 0, 23, 17), Rect(3, 2, 20, 15), Rect(-5, -5, 10, 40)};
  const std::pair<int, int> moves[] = {{0, -4}, {0, 5}, {3, 0}, {-2, 0}, {2, -3}, {-1, 6}, {0, 0}, {30, 0}};
  for (const TRect& area : areas)
    for (auto [dx, dy] : moves) {
      QImage img = src.copy();
      TRegion uncovered = ScrollImage(img, dx, dy, area);
      TRect a;
      IntersectRect(a, area, Rect(0, 0, 23, 17));
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
          const bool inArea = PtInRect(a, {x, y});
          const bool fromInside = PtInRect(a, {x - dx, y - dy});
          SCOPED_TRACE(testing::Message() << dx << "," << dy << " at " << x << "," << y);
          if (!inArea) {
            ASSERT_EQ(img.pixel(x, y), src.pixel(x, y));
          } else if (fromInside) {
            ASSERT_EQ(img.pixel(x, y), src.pixel(x - dx, y - dy));
            ASSERT_FALSE(uncovered.Contains(x, y));
          } else {
            ASSERT_TRUE(uncovered.Contains(x, y));
          }
        }
    }
}

TEST(UiScrollImage, ScrollDCOnABackBufferReportsTheUncoveredStrip) {
  EnsureUiApplication();
  TBitmap buffer(50, 40);
  buffer.Canvas().FillRectWith(Rect(0, 0, 50, 20), clRed);
  TRegion update;
  TRect box;
  ASSERT_TRUE(ScrollDC(buffer.Canvas(), 0, 10, Rect(0, 0, 50, 40), Rect(0, 5, 50, 40), &update, &box));
  EXPECT_EQ(box, Rect(0, 5, 50, 15));
  EXPECT_EQ(buffer.Canvas().Pixel(0, 25), clRed);
  EXPECT_EQ(buffer.Canvas().Pixel(0, 32), clWhite);
  EXPECT_EQ(buffer.Canvas().Pixel(0, 2), clRed);  // outside the clip: untouched
  TCanvas none;
  EXPECT_FALSE(ScrollDC(none, 0, 1, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), nullptr, nullptr));
}

TEST_F(UiPaint, ScrollBarsShrinkTheScreenImageAndTheBoxBetweenThemIsButtonFace) {
  probe->SetScrollBars(TScrollStyle::ssBoth);
  TScrollInfo si{sif::RANGE | sif::PAGE, 0, 1000, 100, 0, 0};
  probe->SetScrollInfo(sb::VERT, si);
  probe->SetScrollInfo(sb::HORZ, si);
  const int bw = GetSystemMetrics(sm::CXVSCROLL), bh = GetSystemMetrics(sm::CYHSCROLL);
  EXPECT_EQ(probe->ScreenImage().width(), 160 - bw);
  EXPECT_EQ(probe->ScreenImage().height(), 9 * kRow - bh);
  probe->Update();
  const QImage shown = WindowImage();
  EXPECT_EQ(shown.pixel(160 - 2, 9 * kRow - 2), qRgb(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(shown.copy(0, 0, 160 - bw, 9 * kRow - bh), probe->ScreenImage());
}

TEST_F(UiPaint, TransparentChildShowsWhatItsParentDrewUnderIt) {
  auto* child = new TProbe(probe.get());
  child->SetParent(probe.get());
  child->SetBounds(20, 30, 40, 20);
  child->SetColor(clRed);
  child->SetTransparent(true);
  child->PaintBody = [](TProbe& p) { p.Canvas().FillRectWith(Rect(0, 0, 5, 5), clBlue); };
  probe->Update();
  child->Update();
  const QImage parent = Shot(), mine = child->ScreenImage();
  EXPECT_EQ(mine.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(mine.copy(10, 0, 30, 20), parent.copy(30, 30, 30, 20));
  child->SetTransparent(false);
  child->Update();
  EXPECT_EQ(child->ScreenImage().pixel(20, 10), qRgb(255, 0, 0));
}
