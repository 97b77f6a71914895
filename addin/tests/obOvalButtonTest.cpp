#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "GoldenImage.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obDSAImages.h"
#include "obOvalButton.h"

using namespace dozo;

namespace {

class OvalButton : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

TColor SlicePixel(const TobOvalButton& b, int state, int32_t x, int32_t y) {
  const int32_t slice = b.Glyph()->Width() / 4;
  const QRgb p = b.Glyph()->Image().pixel(state * slice + x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace

TEST_F(OvalButton, TheGlyphIsFourSlicesAtTheButtonsWidth) {
  TobOvalButton b(nullptr, true, false, true);
  b.SetBounds(0, 0, 90, 22);
  ASSERT_NE(b.Glyph(), nullptr);
  EXPECT_EQ(b.Glyph()->Width(), 4 * 90);
  EXPECT_EQ(b.ImageCount(), 4);
  EXPECT_TRUE(b.Transparent());
  EXPECT_TRUE(b.CaptionOverGlyph());
  EXPECT_EQ(b.Alignment(), TAlignment::taCenter);
  b.SetWidth(120);
  EXPECT_EQ(b.Glyph()->Width(), 4 * 120);
}

TEST_F(OvalButton, TheTransparentColourComesFromACapsOuterCorner) {
  const TColor magenta = ColorToRGB(clFuchsia);
  struct Case {
    bool right, arrow, left;
    bool none;
  };
  for (const Case c : {Case{true, false, true, false}, Case{false, false, true, false}, Case{true, true, false, false},
                       Case{false, true, false, true}}) {
    TobOvalButton b(nullptr, c.right, c.arrow, c.left);
    b.SetBounds(0, 0, 60, 22);
    if (c.none) EXPECT_EQ(b.Glyph()->TransparentColor(), clNone);
    else EXPECT_EQ(ColorToRGB(b.Glyph()->TransparentColor()), magenta);
    // The middle is the state's fill, the same on every slice but differing between states.
    EXPECT_NE(SlicePixel(b, 0, 30, 10), SlicePixel(b, 2, 30, 10));
  }
}

TEST_F(OvalButton, IconsArePlacedLeftRightOrCentred) {
  TobOvalButton b(nullptr, true, false, true);
  b.SetBounds(0, 0, 80, 22);
  const TCustomImageList& icons = DSAImages().Icons;
  const int32_t top = (22 - icons.Height()) / 2;
  // The database icon's top row is drawn from x+2 (its ellipse); compare a pixel well inside.
  struct Case {
    int placement;
    int32_t x;
  };
  for (const Case c : {Case{0, 5}, Case{1, 80 - 5 - 16}, Case{2, (80 - 16) / 2}}) {
    TobOvalButton fresh(nullptr, true, false, true);
    fresh.SetBounds(0, 0, 80, 22);
    const TColor before = SlicePixel(fresh, 3, c.x + 8, top + 8);
    fresh.DrawIcon(icons, 0, c.placement);
    for (int state = 0; state < 4; ++state) EXPECT_NE(SlicePixel(fresh, state, c.x + 8, top + 8), before) << c.placement;
  }
  // The icon index draws centred and survives a resize.
  b.SetIconIndex(1);
  b.SetWidth(100);
  const TColor centre = SlicePixel(b, 0, 50, 11);
  b.SetIconIndex(-1);
  EXPECT_NE(SlicePixel(b, 0, 50, 11), centre);
}

TEST_F(OvalButton, GoldenFourStates) {
  TForm form;
  form.SetBounds(0, 0, 120, 40);
  form.SetColor(clWhite);
  TobOvalButton b(&form, true, true, true);
  b.SetParent(&form);
  b.SetBounds(10, 9, 100, 22);
  b.SetCaption(u"Today");
  // Focus would show the hot slice.
  b.Widget()->setFocusPolicy(Qt::NoFocus);
  form.Show();
  QImage strip(4 * 100, 22, QImage::Format_RGB32);
  strip.fill(Qt::white);
  // The four states as the button shows them: normal, disabled, down, hot.
  for (int state = 0; state < 4; ++state) {
    b.SetEnabled(state != 1);
    b.SetDown(state == 2);
    ProcessMessages();
    if (state == 3) {
      b.Perform(CM_MOUSEENTER);
      const TPoint s = b.ClientToScreen(Point(50, 11));
      b.Perform(WM_NCHITTEST, 0, MakeLParam(s.X, s.Y));
    }
    form.Repaint();
    b.Repaint();
    ASSERT_EQ(b.Hot(), state == 3);
    const QImage shot = form.Widget()->grab(QRect(b.Left(), b.Top(), b.Width(), b.Height())).toImage();
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 100; ++x) strip.setPixel(state * 100 + x, y, shot.pixel(x, y));
  }
  EXPECT_EQ(addintest::CompareGolden(strip, "oval_button_states.png"), "");
}
