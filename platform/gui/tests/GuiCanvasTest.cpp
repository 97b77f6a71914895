#include <gtest/gtest.h>

#include <QImage>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "GuiGraphic.h"
#include "GuiTestSupport.h"

using namespace dozo;

namespace {

// Pixels of the bitmap that differ from the colour, as "x,y" set size.
int CountNot(TBitmap& b, TColor c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas().Pixel(x, y) != c) ++n;
  return n;
}
int CountIs(TBitmap& b, TColor c) { return b.Width() * b.Height() - CountNot(b, c); }
using guitest::InkBox;

}  // namespace

TEST(GuiColor, SystemColoursResolveThroughTheFixedPalette) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0x33, 0x99, 0xFF));
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // outside the palette
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFF);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(clSkyBlue, 0xF0CAA6);
}

TEST(GuiCanvas, FillRectCoversLeftTopButNotRightBottom) {
  TBitmap b(10, 10);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect(Rect(2, 3, 5, 7));
  EXPECT_EQ(CountIs(b, clRed), 3 * 4);
  EXPECT_EQ(InkBox(b, clWhite), Rect(2, 3, 5, 7));
  b.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  b.Canvas().FillRect(Rect(0, 0, 10, 10));  // a clear brush paints nothing
  EXPECT_EQ(CountIs(b, clRed), 12);
}

TEST(GuiCanvas, LineToLeavesOutItsEndPoint) {
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(clBlack);
  c.MoveTo(1, 1);
  c.LineTo(6, 1);
  EXPECT_EQ(CountIs(b, clBlack), 5);
  EXPECT_EQ(c.Pixel(5, 1), clBlack);
  EXPECT_EQ(c.Pixel(6, 1), clWhite);
  EXPECT_EQ(c.PenPos(), Point(6, 1));
  c.LineTo(6, 6);  // continues from the pen position, shares no pixel with the first segment
  EXPECT_EQ(CountIs(b, clBlack), 10);
  EXPECT_EQ(c.Pixel(6, 6), clWhite);
}

TEST(GuiCanvas, XorLinesDrawnTwiceLeaveNoTrace) {
  TBitmap b(40, 30);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(RGB(10, 200, 30));
  c.FillRect(Rect(0, 0, 20, 30));
  c.Brush().SetColor(RGB(250, 5, 120));
  c.FillRect(Rect(20, 0, 40, 30));
  QImage before = b.Image().copy();
  c.Pen().SetMode(TPenMode::pmXor);
  c.Pen().SetColor(clWhite);
  for (int pass = 0; pass < 2; ++pass) {
    c.MoveTo(0, 0);
    c.LineTo(39, 29);
    c.Polyline({Point(3, 25), Point(30, 4), Point(35, 20), Point(3, 25)});
    c.MoveTo(0, 15);
    c.LineTo(40, 15);
    if (pass == 0) {
      EXPECT_NE(b.Image(), before);
    }
  }
  EXPECT_EQ(b.Image(), before);
  // The XOR of white inverts.
  c.MoveTo(0, 5);
  c.LineTo(1, 5);
  EXPECT_EQ(c.Pixel(0, 5), RGB(255 - 10, 255 - 200, 255 - 30));
}

TEST(GuiCanvas, RectangleOutlinesWithPenAndFillsWithBrush) {
  TBitmap b(12, 12);
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(clBlue);
  c.Brush().SetColor(clYellow);
  c.Rectangle(1, 1, 6, 5);  // outline on x = 1 and 5, y = 1 and 4
  EXPECT_EQ(InkBox(b, clWhite), Rect(1, 1, 6, 5));
  EXPECT_EQ(c.Pixel(1, 1), clBlue);
  EXPECT_EQ(c.Pixel(5, 4), clBlue);
  EXPECT_EQ(c.Pixel(2, 2), clYellow);
  EXPECT_EQ(CountIs(b, clYellow), 3 * 2);
  EXPECT_EQ(CountIs(b, clBlue), 5 * 4 - 6);
  // Without a pen the fill is one pixel smaller on the right and bottom.
  TBitmap n(12, 12);
  n.Canvas().Pen().SetStyle(TPenStyle::psClear);
  n.Canvas().Brush().SetColor(clYellow);
  n.Canvas().Rectangle(1, 1, 6, 5);
  EXPECT_EQ(InkBox(n, clWhite), Rect(1, 1, 5, 4));
}

TEST(GuiCanvas, RasterOperationsOfMaskPairs) {
  // A mask drawn with SRCAND keeps the destination where the mask is white and blacks it out
  // where black; the image drawn with SRCPAINT then fills the black holes: the sort-arrow and
  // button-glyph technique.
  TBitmap mask(4, 1), image(4, 1), dest(4, 1);
  const TColor m[4] = {clWhite, clBlack, clBlack, clWhite};
  const TColor i[4] = {clBlack, clRed, RGB(1, 2, 3), clBlack};
  for (int x = 0; x < 4; ++x) {
    mask.Canvas().SetPixel(x, 0, m[x]);
    image.Canvas().SetPixel(x, 0, i[x]);
    dest.Canvas().SetPixel(x, 0, RGB(0x40, 0x80, 0xC0));
  }
  dest.Canvas().SetCopyMode(SRCAND);
  dest.Canvas().Draw(0, 0, mask);
  EXPECT_EQ(dest.Canvas().Pixel(0, 0), RGB(0x40, 0x80, 0xC0));
  EXPECT_EQ(dest.Canvas().Pixel(1, 0), clBlack);
  dest.Canvas().SetCopyMode(SRCPAINT);
  dest.Canvas().Draw(0, 0, image);
  EXPECT_EQ(dest.Canvas().Pixel(0, 0), RGB(0x40, 0x80, 0xC0));
  EXPECT_EQ(dest.Canvas().Pixel(1, 0), clRed);
  EXPECT_EQ(dest.Canvas().Pixel(2, 0), RGB(1, 2, 3));
  EXPECT_EQ(dest.Canvas().Pixel(3, 0), RGB(0x40, 0x80, 0xC0));
}

TEST(GuiCanvas, CopyModesTable) {
  const TColor S = RGB(0xF0, 0x0F, 0x55), D = RGB(0xCC, 0x33, 0xAA), P = RGB(0x12, 0x34, 0x56);
  struct Case { TCopyMode mode; uint32_t expect; } cases[] = {
      {SRCCOPY, uint32_t(S)},
      {SRCAND, uint32_t(S & D)},
      {SRCPAINT, uint32_t(S | D)},
      {SRCINVERT, uint32_t(S ^ D)},
      {SRCERASE, uint32_t(S & ~D)},
      {NOTSRCCOPY, uint32_t(~S)},
      {NOTSRCERASE, uint32_t(~(S | D))},
      {MERGEPAINT, uint32_t(~S | D)},
      {MERGECOPY, uint32_t(S & P)},
      {PATCOPY, uint32_t(P)},
      {PATINVERT, uint32_t(P ^ D)},
      {DSTINVERT, uint32_t(~D)},
      {BLACKNESS, 0u},
      {WHITENESS, 0xFFFFFFu},
      {0x00E20746, uint32_t((S & P) | (~S & D))},  // DSPDxax: the brush where the source is set
  };
  TBitmap src(1, 1);
  src.Canvas().SetPixel(0, 0, S);
  for (const auto& c : cases) {
    TBitmap dst(1, 1);
    dst.Canvas().SetPixel(0, 0, D);
    dst.Canvas().Brush().SetColor(P);
    dst.Canvas().SetCopyMode(c.mode);
    dst.Canvas().Draw(0, 0, src);
    EXPECT_EQ(uint32_t(dst.Canvas().Pixel(0, 0)), c.expect & 0xFFFFFF) << std::hex << c.mode;
  }
}

TEST(GuiCanvas, CopyRectStretchesAndCopiesOntoItself) {
  TBitmap b(8, 4);
  TCanvas& c = b.Canvas();
  c.SetPixel(0, 0, clRed);
  c.SetPixel(1, 0, clBlue);
  c.CopyRect(Rect(4, 0, 8, 2), c, Rect(0, 0, 2, 1));  // 2 x 1 stretched to 4 x 2
  EXPECT_EQ(c.Pixel(4, 0), clRed);
  EXPECT_EQ(c.Pixel(5, 1), clRed);
  EXPECT_EQ(c.Pixel(6, 0), clBlue);
  EXPECT_EQ(c.Pixel(7, 1), clBlue);
  // overlapping copy onto itself reads the source before writing
  c.CopyRect(Rect(1, 0, 3, 1), c, Rect(0, 0, 2, 1));
  EXPECT_EQ(c.Pixel(1, 0), clRed);
  EXPECT_EQ(c.Pixel(2, 0), clBlue);
}

TEST(GuiCanvas, TransparentBitmapLeavesItsColourOut) {
  TBitmap glyph(2, 1);
  glyph.Canvas().SetPixel(0, 0, clBlack);
  glyph.Canvas().SetPixel(1, 0, clGreen);
  glyph.SetTransparent(true);
  glyph.SetTransparentColor(clBlack);
  TBitmap dest(2, 1);
  dest.Canvas().Brush().SetColor(clRed);
  dest.Canvas().FillRect(Rect(0, 0, 2, 1));
  dest.Canvas().Draw(0, 0, glyph);
  EXPECT_EQ(dest.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(dest.Canvas().Pixel(1, 0), clGreen);
}

TEST(GuiCanvas, ClipRegionsIncludingRightAndBottom) {
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  EXPECT_FALSE(c.HasClip());
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 10, 10));
  // A region made to include the right and bottom edges of (2, 2, 5, 5).
  TRegion inclusive(Rect(2, 2, 5 + 1, 5 + 1));
  c.SelectClipRgn(inclusive);
  c.Brush().SetColor(clRed);
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(InkBox(b, clWhite), Rect(2, 2, 6, 6));
  EXPECT_EQ(c.Pixel(5, 5), clRed);
  EXPECT_EQ(c.Pixel(6, 5), clWhite);
  EXPECT_EQ(c.ClipRect(), Rect(2, 2, 6, 6));

  // Intersect, exclude, save and restore.
  int level = c.SaveDC();
  EXPECT_EQ(level, 1);
  c.ExcludeClipRect(Rect(3, 3, 5, 5));
  c.Brush().SetColor(clBlue);
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c.Pixel(3, 3), clRed);
  EXPECT_EQ(c.Pixel(2, 2), clBlue);
  c.Pen().SetColor(clGreen);
  c.MoveTo(0, 4);
  c.LineTo(10, 4);  // lines are clipped too
  EXPECT_EQ(c.Pixel(2, 4), clGreen);
  EXPECT_EQ(c.Pixel(4, 4), clRed);
  EXPECT_EQ(c.Pixel(1, 4), clWhite);
  EXPECT_TRUE(c.RestoreDC(level));
  EXPECT_EQ(c.Brush().Color(), clRed);
  EXPECT_EQ(c.Pen().Color(), clBlack);
  TRegion back;
  ASSERT_TRUE(c.GetClipRgn(back));
  EXPECT_EQ(back, inclusive);
  EXPECT_FALSE(c.RestoreDC(1));  // already popped

  c.SelectClipRgn(nullptr);
  EXPECT_FALSE(c.HasClip());
  c.IntersectClipRect(Rect(8, 8, 20, 20));  // without a clip the device is the base
  EXPECT_EQ(c.ClipRect(), Rect(8, 8, 10, 10));
  c.SetPixel(1, 1, clGreen);  // outside: ignored
  EXPECT_EQ(c.Pixel(1, 1), clWhite);
}

TEST(GuiCanvas, Frame3DColoursEdgesAndShrinksTheRect) {
  TBitmap b(8, 8);
  TRect r = Rect(1, 1, 7, 7);
  Frame3D(b.Canvas(), r, clRed, clBlue, 2);
  EXPECT_EQ(r, Rect(3, 3, 5, 5));
  TCanvas& c = b.Canvas();
  EXPECT_EQ(c.Pixel(1, 1), clRed);   // top-left corner: top colour
  EXPECT_EQ(c.Pixel(5, 1), clRed);   // top edge
  EXPECT_EQ(c.Pixel(6, 1), clBlue);  // top-right corner: bottom colour
  EXPECT_EQ(c.Pixel(1, 6), clBlue);  // bottom-left corner: bottom colour
  EXPECT_EQ(c.Pixel(1, 5), clRed);   // left edge
  EXPECT_EQ(c.Pixel(6, 6), clBlue);
  EXPECT_EQ(c.Pixel(2, 2), clRed);   // second ring
  EXPECT_EQ(c.Pixel(5, 5), clBlue);
  EXPECT_EQ(c.Pixel(3, 3), clWhite);  // inside untouched
  EXPECT_EQ(c.Pixel(0, 0), clWhite);
}

TEST(GuiCanvas, DrawEdgeRaisedAndSunken) {
  TBitmap b(10, 10);
  TRect r = Rect(0, 0, 10, 10);
  DrawEdge(b.Canvas(), r, bdr::EDGE_RAISED, bf::RECT | bf::ADJUST | bf::MIDDLE);
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  TCanvas& c = b.Canvas();
  EXPECT_EQ(c.Pixel(0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(c.Pixel(9, 9), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(c.Pixel(1, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c.Pixel(8, 8), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c.Pixel(5, 5), ColorToRGB(clBtnFace));
  TBitmap s(6, 6);
  TRect r2 = Rect(0, 0, 6, 6);
  DrawEdge(s.Canvas(), r2, bdr::EDGE_SUNKEN, bf::TOP);  // only the top side
  EXPECT_EQ(r2, Rect(0, 0, 6, 6));
  EXPECT_EQ(s.Canvas().Pixel(2, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(s.Canvas().Pixel(2, 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(s.Canvas().Pixel(0, 3), clWhite);
}

TEST(GuiCanvas, FocusRectAndDstInvertUndoThemselves) {
  TBitmap b(9, 7);
  b.Canvas().Brush().SetColor(RGB(30, 60, 90));
  b.Canvas().FillRect(Rect(0, 0, 5, 7));
  QImage before = b.Image().copy();
  b.Canvas().DrawFocusRect(Rect(1, 1, 8, 6));
  EXPECT_NE(b.Image(), before);
  b.Canvas().DrawFocusRect(Rect(1, 1, 8, 6));
  EXPECT_EQ(b.Image(), before);
  b.Canvas().PatBlt(Rect(0, 0, 9, 7), DSTINVERT);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), RGB(225, 195, 165));
  b.Canvas().PatBlt(Rect(0, 0, 9, 7), DSTINVERT);
  EXPECT_EQ(b.Image(), before);
}

TEST(GuiCanvas, ShapesStayInsideTheirBounds) {
  struct Case { const char* name; void (*draw)(TCanvas&); } cases[] = {
      {"ellipse", [](TCanvas& c) { c.Ellipse(2, 3, 12, 9); }},
      {"roundrect", [](TCanvas& c) { c.RoundRect(2, 3, 12, 9, 4, 4); }},
      {"polygon", [](TCanvas& c) { c.Polygon({Point(2, 3), Point(11, 3), Point(6, 8)}); }},
  };
  for (const auto& k : cases) {
    TBitmap b(16, 12);
    b.Canvas().Brush().SetColor(clRed);
    k.draw(b.Canvas());
    TRect box = InkBox(b, clWhite);
    EXPECT_GE(box.Left, 2) << k.name;
    EXPECT_GE(box.Top, 3) << k.name;
    EXPECT_LE(box.Right, 12) << k.name;
    EXPECT_LE(box.Bottom, 9) << k.name;
    EXPECT_GT(CountIs(b, clRed), 0) << k.name;
    EXPECT_GT(CountIs(b, clBlack), 0) << k.name;
  }
}

TEST(GuiCanvas, ZoomThroughMulDiv) {
  EXPECT_EQ(ZoomValue(13, 150), 20);   // 19.5 rounds away from zero
  EXPECT_EQ(ZoomValue(11, 300), 33);
  EXPECT_EQ(ZoomValue(-13, 150), -20);
  EXPECT_EQ(ZoomRect(Rect(1, 2, 3, 4), 200), Rect(2, 4, 6, 8));
}

// A printed page's canvas keeps its resolution whatever font is put on it, by every road; a
// bitmap canvas takes the font's resolution with it (controls drawn at 200 % rely on that).
TEST(GuiCanvas, AFontPutOnADeviceCanvasKeepsItsPointSize) {
  TFont screen;  // 8 pt at 96 ppi: height -11
  screen.SetStyle(fsBold);
  TFont scaled(screen);  // the same font drawn at 200 %
  scaled.SetPixelsPerInch(192);
  scaled.SetHeight(-22);
  struct Road { const char* name; void (*put)(TCanvas&, const TFont&); };
  const Road roads[] = {
      {"SetFont", [](TCanvas& c, const TFont& f) { c.SetFont(f); }},
      {"Font() =", [](TCanvas& c, const TFont& f) { c.Font() = f; }},
      {"Assign", [](TCanvas& c, const TFont& f) { c.Font().Assign(f); }},
      {"RestoreDC", [](TCanvas& c, const TFont& f) {
         c.SetFont(f);
         c.SaveDC();
         c.Font().SetHeight(-3);
         c.RestoreDC();
       }},
  };
  struct Case { const TFont* font; int32_t ppi; int32_t height; int32_t heightOnBitmap; int32_t ppiOnBitmap; };
  const Case cases[] = {
      {&screen, 600, -69, -11, 96},   // 11 px × 600 / 96 = 68.75
      {&scaled, 600, -69, -22, 192},  // 22 px × 600 / 192
      {&screen, 300, -34, -11, 96},
  };
  for (const Road& road : roads)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(road.name) + " at " + std::to_string(k.ppi) + " from " + std::to_string(k.font->PixelsPerInch()));
      TCanvas page;
      page.SetDeviceResolution(k.ppi);
      EXPECT_EQ(page.DeviceResolution(), k.ppi);
      road.put(page, *k.font);
      EXPECT_EQ(page.Font().PixelsPerInch(), k.ppi);
      EXPECT_EQ(page.Font().Height(), k.height);
      EXPECT_EQ(page.Font().Size(), 8);
      EXPECT_EQ(page.Font().Style(), fsBold) << "the other properties are copied";
      TCanvas bitmap;
      EXPECT_EQ(bitmap.DeviceResolution(), 0);
      road.put(bitmap, *k.font);
      EXPECT_EQ(bitmap.Font().PixelsPerInch(), k.ppiOnBitmap);
      EXPECT_EQ(bitmap.Font().Height(), k.heightOnBitmap);
    }
  // A font at the page's own resolution is copied as it is (its pixel height was set there).
  TCanvas page;
  page.SetDeviceResolution(600);
  TFont own(page.Font());
  own.SetHeight(-75);
  page.SetFont(own);
  EXPECT_EQ(page.Font().Height(), -75);
  // A copy of the page's font is an ordinary font, and the canvas can go back to taking the
  // resolution along.
  TFont copy;
  copy.Assign(page.Font());
  EXPECT_EQ(copy.PixelsPerInch(), 600);
  copy.Assign(screen);
  EXPECT_EQ(copy.PixelsPerInch(), 96);
  page.SetDeviceResolution(0);
  EXPECT_EQ(page.DeviceResolution(), 0);
  page.SetFont(screen);
  EXPECT_EQ(page.Font().PixelsPerInch(), 96);
  EXPECT_EQ(page.Font().Height(), -11);
}

TEST(GuiCanvas, BackgroundModeFollowsTheBrushUntilSet) {
  TCanvas c;
  EXPECT_EQ(c.BkMode(), TBkMode::bmOpaque);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  EXPECT_EQ(c.BkMode(), TBkMode::bmTransparent);
  c.Brush().SetColor(clRed);  // a colour makes a clear brush solid again
  EXPECT_EQ(c.Brush().Style(), TBrushStyle::bsSolid);
  c.SetBkMode(TBkMode::bmTransparent);
  EXPECT_EQ(c.BkMode(), TBkMode::bmTransparent);
  c.Brush().SetColor(clBlue);
  EXPECT_EQ(c.BkMode(), TBkMode::bmOpaque);
  c.Font().SetColor(clGreen);
  c.SetTextColor(clRed);
  EXPECT_EQ(c.TextColor(), clRed);
  c.Font().SetColor(clNavy);
  EXPECT_EQ(c.TextColor(), clNavy);
}

TEST(GuiCanvas, FrameControlsDrawFaceEdgesAndGlyphs) {
  struct Case { uint32_t kind, state; TColor face, corner, glyph; } cases[] = {
      {dfc::SCROLL, dfcs::SCROLLLEFT, ColorToRGB(clBtnFace), ColorToRGB(cl3DLight), clBlack},
      {dfc::SCROLL, dfcs::SCROLLRIGHT | dfcs::PUSHED, ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow), clBlack},
      {dfc::SCROLL, dfcs::SCROLLUP | dfcs::INACTIVE, ColorToRGB(clBtnFace), ColorToRGB(cl3DLight), ColorToRGB(clGrayText)},
      {dfc::SCROLL, dfcs::SCROLLDOWN | dfcs::FLAT, ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow), clBlack},
      {dfc::CAPTION, dfcs::CAPTIONCLOSE, ColorToRGB(clBtnFace), ColorToRGB(cl3DLight), clBlack},
      {dfc::BUTTON, dfcs::BUTTONCHECK | dfcs::CHECKED, clWhite, ColorToRGB(clBtnShadow), clBlack},
  };
  for (const auto& k : cases) {
    TBitmap b(18, 18);
    b.Canvas().Brush().SetColor(clRed);
    b.Canvas().FillRect(Rect(0, 0, 18, 18));
    ASSERT_TRUE(DrawFrameControl(b.Canvas(), Rect(1, 1, 17, 17), k.kind, k.state));
    EXPECT_EQ(b.Canvas().Pixel(0, 0), clRed);  // nothing outside
    EXPECT_EQ(b.Canvas().Pixel(1, 1), k.corner) << k.kind << " " << k.state;
    EXPECT_EQ(b.Canvas().Pixel(4, 13), k.face) << k.kind << " " << k.state;
    int glyph = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x) glyph += b.Canvas().Pixel(x, y) == k.glyph;
    EXPECT_GT(glyph, 2) << k.kind << " " << k.state;
  }
  TBitmap b(4, 4);
  EXPECT_FALSE(DrawFrameControl(b.Canvas(), Rect(0, 0, 4, 4), 2, 0));
}

TEST(GuiCanvas, XorRectangleDrawnTwiceLeavesNoTrace) {
  TBitmap b(12, 12);
  b.Canvas().Brush().SetColor(RGB(10, 20, 30));
  b.Canvas().FillRect(Rect(0, 0, 6, 12));
  QImage before = b.Image().copy();
  TCanvas& c = b.Canvas();
  c.Pen().SetMode(TPenMode::pmXor);
  c.Pen().SetColor(clWhite);
  c.Brush().SetColor(clWhite);
  c.Rectangle(2, 2, 10, 9);
  EXPECT_EQ(c.Pixel(5, 5), RGB(245, 235, 225));  // the inside is inverted too
  c.Rectangle(2, 2, 10, 9);
  EXPECT_EQ(b.Image(), before);
}

// Devices the canvas cannot write directly (printers, PDF, other pixel formats) go through
// QPainter; an RGB888 image takes that path and can still be read back.
TEST(GuiCanvas, PainterPathKeepsTheConventions) {
  QImage img(12, 8, QImage::Format_RGB888);
  img.fill(Qt::white);
  {
    TCanvas c(static_cast<QPaintDevice*>(&img));
    c.Brush().SetColor(clRed);
    c.FillRect(Rect(1, 1, 4, 3));
    c.Pen().SetColor(clBlue);
    c.MoveTo(0, 6);
    c.LineTo(5, 6);
    c.IntersectClipRect(Rect(8, 0, 12, 8));
    c.Brush().SetColor(clGreen);
    c.FillRect(Rect(6, 0, 12, 2));
    c.SelectClipRgn(nullptr);
    TBitmap src(2, 2);
    src.Canvas().Brush().SetColor(clYellow);
    src.Canvas().FillRect(Rect(0, 0, 2, 2));
    c.Draw(9, 5, src);
    c.ReleasePainter();
  }
  auto at = [&](int x, int y) { QRgb p = img.pixel(x, y); return RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))); };
  EXPECT_EQ(at(1, 1), clRed);
  EXPECT_EQ(at(3, 2), clRed);
  EXPECT_EQ(at(4, 2), clWhite);
  EXPECT_EQ(at(3, 3), clWhite);
  EXPECT_EQ(at(0, 6), clBlue);
  EXPECT_EQ(at(4, 6), clBlue);
  EXPECT_EQ(at(5, 6), clWhite);  // the end point stays out here too
  EXPECT_EQ(at(7, 0), clWhite);  // clipped
  EXPECT_EQ(at(8, 0), clGreen);
  EXPECT_EQ(at(9, 5), clYellow);
  EXPECT_EQ(at(10, 6), clYellow);
  EXPECT_EQ(at(11, 7), clWhite);
}

TEST(GuiCanvas, HalftoneStretchAveragesNearestPicks) {
  TBitmap src(2, 1);
  src.Canvas().SetPixel(0, 0, clBlack);
  src.Canvas().SetPixel(1, 0, clWhite);
  TBitmap nearest(8, 1), smooth(8, 1);
  nearest.Canvas().StretchDraw(Rect(0, 0, 8, 1), src);
  smooth.Canvas().SetStretchMode(TStretchMode::smHalftone);
  smooth.Canvas().StretchDraw(Rect(0, 0, 8, 1), src);
  int greys = 0;
  for (int x = 0; x < 8; ++x) {
    TColor n = nearest.Canvas().Pixel(x, 0), s = smooth.Canvas().Pixel(x, 0);
    EXPECT_TRUE(n == clBlack || n == clWhite);
    greys += s != clBlack && s != clWhite;
  }
  EXPECT_GT(greys, 0);
}
