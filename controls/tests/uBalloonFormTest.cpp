#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "ControlsTestSupport.h"
#include "GuiText.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "UiWindowRgn.h"
#include "uBalloonForm.h"

using namespace dozo;

namespace {

class Balloon : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    // 8 x 8 per character, so sizes follow from the text and one line is below the minimum
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(8, 8, 2));
  }
  void TearDown() override {
    ShowBalloonHint(false, nullptr, u"", 0);
    ProcessMessages();
    SetDefaultTextMeasurer(nullptr);
  }
};

}  // namespace

TEST_F(Balloon, OneWordStillGivesTheSmallestBalloon) {
  ShowBalloonHint(true, nullptr, u"Hi", 3000);
  TBalloonForm* b = CurrentBalloon();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 82);
  EXPECT_EQ(b->Height(), 69);
  EXPECT_EQ(b->TextRect(), Rect(16, 16, 66, 26));
  EXPECT_TRUE(b->Showing());
  EXPECT_TRUE(IsTopMostWindow(*b));
  // the shape: rounded body above, the tail at the bottom right
  TRegion shape;
  ASSERT_TRUE(GetWindowRgn(*b, shape));
  EXPECT_EQ(shape, b->ShapeRegion());
  EXPECT_TRUE(shape.Contains(41, 20));      // inside the body
  EXPECT_FALSE(shape.Contains(0, 0));       // a rounded corner
  EXPECT_FALSE(shape.Contains(5, 60));      // below the body, left of the tail
  EXPECT_TRUE(shape.Contains(61, 45));      // inside the tail
  EXPECT_FALSE(shape.Contains(70, 60));     // right of the tail
  EXPECT_EQ(b->BodyRegion().BoundingRect().Bottom, 42);
}

TEST_F(Balloon, TwoLinesAreAsWideAsTheLongerOne) {
  ShowBalloonHint(true, nullptr, u"short\rmuch longer line", 3000);
  TBalloonForm* b = CurrentBalloon();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->TextRect().Width(), 16 * 8);
  EXPECT_EQ(b->Width(), 16 * 8 + 32);
  EXPECT_EQ(b->Height(), 16 + 59);
}

// The timer closes the balloon after its interval: the interval elapsing is the timer firing.
TEST_F(Balloon, HidesWhenItsIntervalElapses) {
  ShowBalloonHint(true, nullptr, u"Drag multiple items here to drill down into them.", TBalloonForm::kDefaultInterval);
  TBalloonForm* b = CurrentBalloon();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Interval(), 3000u);
  EXPECT_EQ(b->Timer().Interval(), 3000u);
  EXPECT_TRUE(b->Timer().Running());
  const int before = BalloonCount();
  b->Timer().OnTimer()(&b->Timer());  // 3000 ms later
  EXPECT_EQ(CurrentBalloon(), nullptr);
  EXPECT_FALSE(b->Showing());
  ProcessMessages();
  EXPECT_EQ(BalloonCount(), before - 1);  // freed
  // and a real short interval closes it by itself
  ShowBalloonHint(true, nullptr, u"x", 5);
  ASSERT_NE(CurrentBalloon(), nullptr);
  for (int i = 0; i < 200 && CurrentBalloon(); ++i) QTest::qWait(5);
  EXPECT_EQ(CurrentBalloon(), nullptr);
}

TEST_F(Balloon, ASecondBalloonReplacesTheFirst) {
  ShowBalloonHint(true, nullptr, u"first", 3000);
  TBalloonForm* first = CurrentBalloon();
  ShowBalloonHint(true, nullptr, u"second", 3000);
  TBalloonForm* second = CurrentBalloon();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->HintText(), u"second");
  ProcessMessages();
  EXPECT_EQ(BalloonCount(), 1);
  ShowBalloonHint(false, nullptr, u"ignored", 3000);
  EXPECT_EQ(CurrentBalloon(), nullptr);
  ProcessMessages();
  EXPECT_EQ(BalloonCount(), 0);
}

TEST_F(Balloon, ClickAndDeactivationClose) {
  ShowBalloonHint(true, nullptr, u"click", 3000);
  TBalloonForm* b = CurrentBalloon();
  b->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(10, 10));
  EXPECT_EQ(CurrentBalloon(), nullptr);
  ShowBalloonHint(true, nullptr, u"deactivate", 3000);
  b = CurrentBalloon();
  b->Perform(WM_ACTIVATE, wa::INACTIVE);
  EXPECT_EQ(CurrentBalloon(), nullptr);
  ProcessMessages();
  EXPECT_EQ(BalloonCount(), 0);
}

// The tail's tip lies 15 px right of the control's left edge, at its top; near the screen's left
// edge the balloon is kept at x = 0.
TEST_F(Balloon, PointsAtTheControlAndStaysOnScreen) {
  TCustomControl host;
  host.SetBounds(300, 300, 200, 200);
  host.Show();
  auto* target = new TCustomControl(&host);
  target->SetParent(&host);
  target->SetBounds(50, 100, 40, 20);
  ProcessMessages();
  ShowBalloonHint(true, target, u"Hi", 3000);
  TBalloonForm* b = CurrentBalloon();
  ASSERT_NE(b, nullptr);
  const TPoint at = host.ClientToScreen(TPoint{50, 100});
  EXPECT_EQ(b->Left() + b->Width() - 20, at.X + 15);
  EXPECT_EQ(b->Top() + b->Height(), at.Y);
  target->SetBounds(0, 100, 40, 20);
  host.SetBounds(0, 300, 200, 200);
  ProcessMessages();
  ShowBalloonHint(true, target, u"Hi", 3000);
  EXPECT_EQ(CurrentBalloon()->Left(), 0);
  // the control going away while the balloon shows leaves the balloon pointing at nothing
  delete target;
  EXPECT_EQ(CurrentBalloon()->Control(), nullptr);
  CurrentBalloon()->SetHint(u"still here");
  ShowBalloonHint(false, nullptr, u"", 0);
  ProcessMessages();
}

// The balloon paints its outline in black and the text on light yellow.
TEST_F(Balloon, PaintsOutlineAndText) {
  SetDefaultTextMeasurer(nullptr);  // the font's own metrics, as on screen
  ShowBalloonHint(true, nullptr, u"Hello balloon", 3000);
  TBalloonForm* b = CurrentBalloon();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(b->Widget()));
  b->Repaint();
  const QImage& img = b->ScreenImage();
  EXPECT_EQ(img.pixel(41, 0) & 0xFFFFFF, 0u);                 // top edge of the body
  EXPECT_EQ(img.pixel(41, 8) & 0xFFFFFF, 0xFFFFCCu);          // the balloon's colour
  bool ink = false;
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 120; ++x) ink |= (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFCCu;
  EXPECT_TRUE(ink);
  // as it shows over a white desktop: only the shape's pixels belong to the window
  QImage seen = img.copy();
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x)
      if (!b->ShapeRegion().Contains(x, y)) seen.setPixel(x, y, qRgb(255, 255, 255));
  const std::string diff = ctltest::CompareGolden(seen, "balloon.png");
  EXPECT_TRUE(diff.empty()) << diff;
}
