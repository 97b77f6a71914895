#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "ControlsTestSupport.h"
#include "OB_Buttons.h"
#include "RtlThread.h"
#include <QCursor>
#include "UiKeys.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "qelButtons.h"

using namespace dozo;

namespace {

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 14, 3));
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }
};

// A strip of n 16 x 16 images on a magenta background, image k a square of its own colour that
// leaves a 4 px transparent margin.
TBitmap Strip(int n, int32_t h = 16) {
  const TColor colors[] = {clNavy, clGray, clGreen, clRed};
  TBitmap b(16 * n, h);
  b.Canvas().FillRectWith(Rect(0, 0, b.Width(), h), clFuchsia);
  for (int k = 0; k < n; ++k) b.Canvas().FillRectWith(Rect(16 * k + 4, 4, 16 * k + 12, h - 4), colors[k % 4]);
  return b;
}

class TestButton : public TqelButton {
 public:
  using TqelButton::TqelButton;
  using TqelButton::GetKindGlyph;
  using TqelButton::LeaveCheck;
};

void HitAt(TobButton& b, int32_t x, int32_t y) {
  const TPoint s = b.ClientToScreen(Point(x, y));
  b.Perform(WM_NCHITTEST, 0, MakeLParam(s.X, s.Y));
}

}  // namespace

TEST_F(Buttons, GlyphOptionsFollowTheStripSize) {
  struct Case { int32_t w, h; TobButtonGlyphs opts; int images; } cases[] = {
      {64, 16, {obbgDisabled, obbgDown, obbgHot}, 4}, {80, 16, {obbgDisabled, obbgDown, obbgHot}, 4},
      {48, 16, {obbgDisabled, obbgDown}, 3},          {32, 16, {obbgDisabled}, 2},
      {16, 16, {}, 1},                                 {10, 16, {}, 1}};
  for (const Case& c : cases) {
    TobButton b;
    TBitmap strip(c.w, c.h);
    b.SetGlyph(&strip);
    EXPECT_EQ(b.OptGlyphs(), c.opts) << c.w;
    EXPECT_EQ(b.ImageCount(), c.images) << c.w;
    EXPECT_EQ(b.GlyphWidth(), c.w / c.images) << c.w;
  }
  TqelButton q;
  for (int n : {1, 2, 3, 4}) {
    q.SetNumGlyphs(n);
    EXPECT_EQ(q.NumGlyphs(), n);
  }
  q.SetNumGlyphs(7);  // ignored
  EXPECT_EQ(q.NumGlyphs(), 4);
}

TEST_F(Buttons, AutoSizeLayout) {
  TobButton b;
  b.SetCaption(u"&Open");  // 4 shown characters of 7 px
  EXPECT_EQ(b.Width(), 28);
  EXPECT_EQ(b.Height(), 16);
  EXPECT_EQ(b.CaptionRect(), Rect(0, 1, 28, 15));
  EXPECT_EQ(b.GlyphRect(), Rect(0, 0, -1, -1));
  TBitmap strip = Strip(2, 18);  // 32 x 18: one image 32 wide
  b.SetGlyph(&strip);
  EXPECT_EQ(b.ImageCount(), 1);
  EXPECT_EQ(b.Height(), 18);
  EXPECT_EQ(b.CaptionRect(), Rect(33, 2, 61, 16));
  strip = Strip(2);
  b.SetGlyph(&strip);
  EXPECT_EQ(b.ContentWidth(), 28 + 16 + 1);
  EXPECT_EQ(b.Width(), 45);
  EXPECT_EQ(b.Height(), 16);
  EXPECT_EQ(b.GlyphRect(), Rect(0, 0, 16, 16));
  EXPECT_EQ(b.CaptionRect(), Rect(17, 1, 45, 15));
  b.SetCaptionOverGlyph(true);
  EXPECT_EQ(b.Width(), 28);
  b.SetAlignment(TAlignment::taCenter);
  EXPECT_EQ(b.GlyphRect(), Rect(6, 0, 22, 16));
  // Without AutoSize the size stays; right alignment puts the caption at the right.
  b.SetAutoSize(false);
  b.SetBounds(0, 0, 100, 30);
  b.SetCaptionOverGlyph(false);
  b.SetGlyph(nullptr);
  b.SetAlignment(TAlignment::taRightJustify);
  EXPECT_EQ(b.Width(), 100);
  EXPECT_EQ(b.CaptionRect(), Rect(72, 8, 100, 22));
}

TEST_F(Buttons, TransparentButtonIsHotOnlyOverVisiblePixels) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  TobButton b(&form);
  b.SetParent(&form);
  TBitmap strip = Strip(1);
  b.SetGlyph(&strip);
  b.SetCaption(u"Go");
  form.Show();
  ProcessMessages();
  b.Perform(CM_MOUSEENTER);
  EXPECT_TRUE(b.MouseInside());
  EXPECT_TRUE(b.LeaveTimerRunning());
  HitAt(b, 1, 1);  // transparent margin of the glyph
  EXPECT_FALSE(b.Hot());
  b.Perform(WM_SETCURSOR);
  HitAt(b, 8, 8);  // the square
  EXPECT_TRUE(b.Hot());
  HitAt(b, 12, 8);  // right edge of the square is excluded... the margin starts here
  EXPECT_FALSE(b.Hot());
  HitAt(b, 18, 8);  // the caption
  EXPECT_TRUE(b.Hot());
  b.Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(b.Hot());
  EXPECT_FALSE(b.LeaveTimerRunning());

  // Opaque: hot anywhere inside.
  b.SetTransparent(false);
  b.Perform(CM_MOUSEENTER);
  HitAt(b, 1, 1);
  EXPECT_TRUE(b.Hot());
  b.Perform(CM_MOUSELEAVE);
  // A disabled button does not become inside.
  b.SetEnabled(false);
  b.Perform(CM_MOUSEENTER);
  EXPECT_FALSE(b.MouseInside());
  form.Hide();
}

TEST_F(Buttons, LeaveCheckSendsALeaveOnceTheCursorIsOutside) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  TestButton b(&form);
  b.SetParent(&form);
  b.SetCaption(u"Go");
  form.Show();
  ProcessMessages();
  b.Perform(CM_MOUSEENTER);
  ASSERT_TRUE(b.MouseInside());
  const TPoint inside = b.ClientToScreen(Point(2, 2));
  QCursor::setPos(inside.X, inside.Y);
  if (GetCursorPos() == inside) {
    b.LeaveCheck();
    EXPECT_TRUE(b.MouseInside());
  }
  const TPoint outside = b.ClientToScreen(Point(-50, -50));
  QCursor::setPos(outside.X, outside.Y);
  b.LeaveCheck();
  EXPECT_FALSE(b.MouseInside());
  EXPECT_FALSE(b.LeaveTimerRunning());
  form.Hide();
}

TEST_F(Buttons, RadioGroupKeepsOneButtonDown) {
  TForm form;
  TobButton* b[3];
  for (auto*& x : b) {
    x = new TobButton(&form);
    x->SetParent(&form);
    x->SetGroupIndex(1);
    x->AutoCheck = true;
  }
  TobButton other(&form);  // another group
  other.SetParent(&form);
  other.SetGroupIndex(2);
  other.SetDown(true);
  b[0]->SetAllowAllUp(false);  // passed on to the group
  EXPECT_FALSE(b[2]->AllowAllUp());
  b[1]->Click();
  EXPECT_TRUE(b[1]->Down());
  b[2]->Click();
  EXPECT_FALSE(b[1]->Down());
  EXPECT_TRUE(b[2]->Down());
  EXPECT_TRUE(other.Down());
  b[2]->SetDown(false);  // refused: one must stay down
  EXPECT_TRUE(b[2]->Down());
  b[2]->Click();
  EXPECT_TRUE(b[2]->Down());
  b[2]->SetAllowAllUp(true);
  b[2]->SetDown(false);
  EXPECT_FALSE(b[2]->Down());
  EXPECT_FALSE(b[0]->Down() || b[1]->Down());
}

TEST_F(Buttons, ShownImageByState) {
  TobButton b;
  TBitmap two = Strip(2);
  b.SetGlyph(&two);
  EXPECT_EQ(b.ShownImage(), 0);
  b.SetEnabled(false);
  EXPECT_EQ(b.ShownImage(), 1);  // the disabled image
  TBitmap four = Strip(4);
  b.SetGlyph(&four);
  EXPECT_EQ(b.ShownImage(), 1);
  b.SetEnabled(true);
  b.SetDown(true);
  EXPECT_EQ(b.ShownImage(), 2);
  b.SetTransparent(false);
  b.Perform(CM_MOUSEENTER);
  EXPECT_EQ(b.ShownImage(), 3);
}

TEST_F(Buttons, StockKindsAndMissingResources) {
  TestButton b;
  b.SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(b.Caption(), u"OK");
  ASSERT_NE(b.Glyph(), nullptr);
  EXPECT_EQ(b.OptGlyphs(), TobButtonGlyphs{obbgDisabled});
  EXPECT_EQ(b.Glyph()->Width(), 36);
  b.SetKind(TBitBtnKind::bkHelp);
  EXPECT_EQ(b.Caption(), u"&Help");

  // While loading, a caption that is already there stays.
  TobButton loading;
  loading.SetCaption(u"Fine");
  loading.SetComponentState(TComponentStateItem::csLoading, true);
  loading.SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(loading.Caption(), u"Fine");
  EXPECT_NE(loading.Glyph(), nullptr);

  try {
    b.GetKindGlyph(TBitBtnKind::bkIgnore, u"NOSUCHGLYPH");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Resource NOSUCHGLYPH is not found!");
  }
  // Found in another module than the one set: the module variable moves there.
  const HMODULE empty = RegisterModule(u"empty-module");
  TqelButton::SetResourceModule(empty);
  b.GetKindGlyph(TBitBtnKind::bkAll, u"BBALL");
  EXPECT_EQ(TqelButton::ResourceModule(), kMainModule);
}

TEST_F(Buttons, AcceleratorAndKeysClick) {
  TForm form;
  TobButton b(&form);
  b.SetParent(&form);
  b.SetCaption(u"&Save");
  int clicks = 0;
  b.OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  ProcessMessages();
  EXPECT_EQ(b.Perform(CM_DIALOGCHAR, 's'), 1);
  EXPECT_EQ(b.Perform(CM_DIALOGCHAR, 'x'), 0);
  EXPECT_EQ(clicks, 1);
  b.SetFocus();
  b.Perform(WM_KEYDOWN, vk::SPACE);
  EXPECT_EQ(clicks, 2);
  form.Hide();
}

// Golden images of an opaque button in each state and of a transparent one on a coloured
// parent, at 100 % and 200 %.
TEST_F(Buttons, GoldenStates) {
  SetDefaultTextMeasurer(nullptr);  // real text
  for (int zoom : {100, 200}) {
    TForm form;
    form.SetBounds(0, 0, 400, 200);
    form.SetColor(RGB(0xF0, 0xF0, 0xE0));
    form.Show();
    struct State { const char* name; bool hot, down, enabled, transparent; } states[] = {
        {"normal", false, false, true, false}, {"hot", true, false, true, false},
        {"down", false, true, true, false},    {"disabled", false, false, false, false},
        {"transparent", false, false, true, true}};
    const int32_t cell = 16 * zoom / 100;
    TBitmap strip(4 * cell, cell);
    strip.Canvas().FillRectWith(Rect(0, 0, 4 * cell, cell), clFuchsia);
    const TColor colors[] = {clNavy, clGray, clGreen, clRed};
    for (int k = 0; k < 4; ++k)
      strip.Canvas().FillRectWith(Rect(k * cell + cell / 4, cell / 4, k * cell + cell * 3 / 4, cell * 3 / 4), colors[k]);
    for (const State& s : states) {
      TqelButton b(&form);
      b.SetParent(&form);
      TFont f = b.Font();
      f.SetName(u"Tahoma");
      f.SetPixelsPerInch(96 * zoom / 100);
      f.SetSize(9);
      b.SetFont(f);
      b.SetGlyph(&strip);
      b.SetCaption(u"&Apply");
      b.SetTransparent(s.transparent);
      b.SetDown(s.down);
      b.SetEnabled(s.enabled);
      if (s.hot) b.Perform(CM_MOUSEENTER);
      form.Repaint();
      b.Repaint();
      ProcessMessages();
      const QImage img = b.ScreenImage().copy(0, 0, b.Width(), b.Height());
      const std::string diff =
          ctltest::CompareGolden(img, std::string("button_") + s.name + "_" + std::to_string(zoom) + ".png");
      EXPECT_TRUE(diff.empty()) << diff;
      if (s.hot) b.Perform(CM_MOUSELEAVE);
    }
    form.Hide();
  }
}

TEST_F(Buttons, ActionSetsCaptionAndDown) {
  TAction action;
  action.SetCaption(u"Bold");
  action.SetChecked(true);
  action.SetGroupIndex(3);
  int executed = 0;
  action.OnExecute = [&](TObject*) { ++executed; };
  TobButton b;
  b.SetAction(&action);
  EXPECT_EQ(b.Caption(), u"Bold");
  EXPECT_TRUE(b.Down());
  EXPECT_EQ(b.GroupIndex(), 3);
  action.SetChecked(false);
  EXPECT_FALSE(b.Down());
  b.Click();
  EXPECT_EQ(executed, 1);
  b.SetAction(nullptr);
}
