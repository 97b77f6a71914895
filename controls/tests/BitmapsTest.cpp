#include <gtest/gtest.h>

#include <QImage>

#include "Bitmaps.h"
#include "ControlsTestSupport.h"
#include "GuiApplication.h"
#include "htmlengn.h"

using namespace dozo;

namespace {
// A 4 x 4 picture: a lime frame (the transparent colour at the top-left) around red.
TBitmap Framed() {
  TBitmap b(4, 4);
  b.Canvas().FillRectWith(Rect(0, 0, 4, 4), clLime);
  b.Canvas().FillRectWith(Rect(1, 1, 3, 3), clRed);
  return b;
}
uint32_t At(TBitmap& b, int x, int y) { return b.Image().pixel(x, y) & 0xFFFFFF; }
}  // namespace

TEST(Bitmaps, MaskOfAColourAndItsUse) {
  EnsureGuiApplication();
  TBitmap pic = Framed();
  TBitmap mask = CreateMaskBitmap(pic, clLime);
  EXPECT_EQ(At(mask, 0, 0), 0xFFFFFFu);  // the colour: white
  EXPECT_EQ(At(mask, 1, 1), 0u);         // the rest: black
  TBitmap sys = CreateMaskBitmap(pic, clWindow);  // a system colour is resolved (white: none here)
  EXPECT_EQ(At(sys, 0, 0), 0u);
  TBitmap cleared = CopyBitmap(pic);
  ApplyMaskBitmap(cleared, mask, true);  // the transparent pixels turn black
  EXPECT_EQ(At(cleared, 0, 0), 0u);
  EXPECT_EQ(At(cleared, 1, 1), 0xFF0000u);
  TBitmap kept = CopyBitmap(pic);
  ApplyMaskBitmap(kept, mask, false);  // only the transparent pixels stay
  EXPECT_EQ(At(kept, 0, 0), 0x00FF00u);
  EXPECT_EQ(At(kept, 1, 1), 0u);

  TBitmap target(6, 6);
  target.Canvas().FillRectWith(Rect(0, 0, 6, 6), clBlue);
  DrawBitmapTransparent(cleared, &mask, Rect(0, 0, 4, 4), false, Rect(1, 1, 100, 100), target.Canvas());
  EXPECT_EQ(At(target, 1, 1), 0x0000FFu);
  EXPECT_EQ(At(target, 2, 2), 0xFF0000u);
  EXPECT_EQ(At(target, 5, 5), 0x0000FFu);
  DrawBitmapTransparent(pic, nullptr, Rect(0, 0, 4, 4), true, Rect(0, 0, 6, 6), target.Canvas());
  EXPECT_EQ(At(target, 0, 0), 0x00FF00u);  // without a mask: a plain stretched copy
  EXPECT_EQ(GetBitmapSize(&pic), (TSize{4, 4}));
  TPngImage png;
  EXPECT_EQ(GetBitmapSize(&png), (TSize{0, 0}));
  EXPECT_EQ(GetBitmapSize(nullptr), (TSize{0, 0}));
}

// Both transparent methods of the stretched copy give the same pixels: the brush colour where
// the top-left colour was.
TEST(Bitmaps, StretchToRectModes) {
  EnsureGuiApplication();
  TBitmap pic = Framed();
  QImage results[3];
  for (int mode = 0; mode < 3; ++mode) {
    TBitmap target(8, 8);
    target.Canvas().Brush().SetColor(clYellow);
    StretchBitmapToRect(target.Canvas(), Rect(0, 0, 8, 8), pic, mode);
    results[mode] = target.Image().copy();
  }
  EXPECT_EQ(results[0].pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(results[1].pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(results[1].pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(ctltest::SamePixels(results[1], results[2]));
  TBitmap target(8, 8);
  target.Canvas().FillRectWith(Rect(0, 0, 8, 8), clBlue);
  DrawMaskedBitmap(target.Canvas(), pic, clLime, 2, 2);
  EXPECT_EQ(target.Image().pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.Image().pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
}
