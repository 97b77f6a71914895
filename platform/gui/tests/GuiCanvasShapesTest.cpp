#include <gtest/gtest.h>

#include <QImage>

#include "GuiCanvas.h"

using namespace dozo;

namespace {

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

}  // namespace

TEST(GuiCanvasShapes, PieFillsOnlyTheSliceBetweenTheRays) {
  QImage img = White(100, 100);
  TCanvas c(&img);
  c.Brush().SetColor(clRed);
  c.Pen().SetColor(clRed);
  // From three o'clock counter-clockwise to twelve o'clock: the upper right quarter.
  c.Pie(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(c.Pixel(75, 25), clRed);
  EXPECT_EQ(c.Pixel(25, 25), clWhite);
  EXPECT_EQ(c.Pixel(25, 75), clWhite);
  EXPECT_EQ(c.Pixel(75, 75), clWhite);
  // The rays swapped: the other three quarters.
  QImage img2 = White(100, 100);
  TCanvas c2(&img2);
  c2.Brush().SetColor(clBlue);
  c2.Pen().SetColor(clBlue);
  c2.Pie(0, 0, 100, 100, 50, 0, 100, 50);
  EXPECT_EQ(c2.Pixel(75, 25), clWhite);
  EXPECT_EQ(c2.Pixel(25, 25), clBlue);
  EXPECT_EQ(c2.Pixel(75, 75), clBlue);
}

TEST(GuiCanvasShapes, ChordCutsAlongTheSecantAndArcDrawsOnlyTheOutline) {
  QImage img = White(100, 100);
  TCanvas c(&img);
  c.Brush().SetColor(clGreen);
  c.Pen().SetColor(clGreen);
  c.Chord(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(c.Pixel(85, 15), clGreen);   // between the arc and the secant
  EXPECT_EQ(c.Pixel(60, 40), clWhite);   // inside the pie but under the secant
  QImage img2 = White(100, 100);
  TCanvas a(&img2);
  a.Pen().SetColor(clBlack);
  a.Arc(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(a.Pixel(75, 25), clWhite);   // not filled
  int ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 50; x < 100; ++x) ink += a.Pixel(x, y) == clBlack;
  EXPECT_GT(ink, 40);
  int other = 0;
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 100; ++x) other += a.Pixel(x, y) == clBlack;
  EXPECT_LE(other, 2);
}

TEST(GuiCanvasShapes, GradientRunsAlongItsAngle) {
  struct Case { double angle; TPoint start, end; } cases[] = {
      {0, {1, 50}, {98, 50}},     // left to right
      {90, {50, 98}, {50, 1}},    // bottom to top
      {180, {98, 50}, {1, 50}},
      {270, {50, 1}, {50, 98}},
  };
  for (const Case& k : cases) {
    QImage img = White(100, 100);
    TCanvas c(&img);
    c.GradientFill(Rect(0, 0, 100, 100), clBlack, clWhite, k.angle);
    TColor s = c.Pixel(k.start.X, k.start.Y), e = c.Pixel(k.end.X, k.end.Y), m = c.Pixel(50, 50);
    EXPECT_LT(GetRValue(s), 10) << k.angle;
    EXPECT_GT(GetRValue(e), 245) << k.angle;
    EXPECT_NEAR(GetRValue(m), 128, 12) << k.angle;
  }
}

TEST(GuiCanvasShapes, AlphaFillsBlendOverWhatIsThere) {
  QImage img = White(40, 40);
  TCanvas c(&img);
  c.FillRectAlpha(Rect(0, 0, 20, 20), clBlack, 128);
  EXPECT_NEAR(GetRValue(c.Pixel(10, 10)), 127, 2);
  EXPECT_EQ(c.Pixel(30, 30), clWhite);
  c.FillRectAlpha(Rect(20, 20, 40, 40), clBlack, 0);
  EXPECT_EQ(c.Pixel(30, 30), clWhite);
  const TPoint tri[] = {{20, 20}, {39, 20}, {20, 39}};
  c.FillPolygonAlpha(tri, clBlue, 255);
  EXPECT_EQ(c.Pixel(22, 22), clBlue);
  EXPECT_EQ(c.Pixel(38, 38), clWhite);
}

TEST(GuiCanvasShapes, AntialiasingSmoothsEdgesOnlyWhenAsked) {
  auto greys = [](bool aa) {
    QImage img = White(60, 60);
    TCanvas c(&img);
    c.SetAntialiasing(aa);
    const TPoint tri[] = {{0, 0}, {59, 23}, {10, 59}};
    c.FillPolygonAlpha(tri, clBlack, 255);
    c.ReleasePainter();
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        uint8_t r = GetRValue(c.Pixel(x, y));
        n += r > 0 && r < 255;
      }
    return n;
  };
  EXPECT_EQ(greys(false), 0);
  EXPECT_GT(greys(true), 10);
}
