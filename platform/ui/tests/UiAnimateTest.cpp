#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "UiAnimate.h"
#include "UiApplication.h"
#include "UiClockTimer.h"
#include "UiTestSupport.h"

using namespace dozo;

namespace {

class UiAnimate : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetTimerClock(clock);
  }
  void TearDown() override { SetTimerClock(nullptr); }
  // Frame i is filled with grey level 10 * i, so a drawn pixel names its frame.
  static TBitmap Strip(int32_t frames, int32_t w, int32_t h) {
    TBitmap b(frames * w, h);
    for (int32_t i = 0; i < frames; ++i) b.Canvas().FillRectWith(Rect(i * w, 0, i * w + w, h), RGB(10 * i, 10 * i, 10 * i));
    return b;
  }
  std::shared_ptr<TManualTimerClock> clock = std::make_shared<TManualTimerClock>();
};

}  // namespace

TEST_F(UiAnimate, BadStripsAreRefusedAndUnknownNamesRaise) {
  EXPECT_THROW(RegisterAnimationClip(u"EMPTY", TBitmap(), 1, 50), EInvalidOperation);
  EXPECT_THROW(RegisterAnimationClip(u"UNEVEN", Strip(3, 10, 5), 4, 50), EInvalidOperation);
  EXPECT_THROW(RegisterAnimationClip(u"NONE", Strip(3, 10, 5), 0, 50), EInvalidOperation);
  EXPECT_FALSE(AnimationClipRegistered(u"UNEVEN"));
  TAnimate a;
  EXPECT_THROW(a.SetResName(u"MISSING"), EResNotFound);
  EXPECT_EQ(a.FrameCount(), 0);
  a.SetActive(true);  // nothing to play
  EXPECT_FALSE(a.Active());
  a.NextFrame();
  EXPECT_EQ(a.CurrentFrame(), 0);
}

TEST_F(UiAnimate, PlaysItsFramesInALoopBetweenStartAndStop) {
  RegisterAnimationClip(u"GREYS", Strip(6, 12, 7), 6, 40);
  TAnimate a;
  a.StartFrame = 2;
  a.StopFrame = 4;
  a.SetResName(u"GREYS");
  EXPECT_EQ(a.FrameCount(), 6);
  EXPECT_EQ(a.BoundsRect(), Bounds(0, 0, 12, 7));  // sized to the clip
  EXPECT_EQ(a.CurrentFrame(), 2);
  a.SetActive(true);
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    clock->Advance(40);
    seen.push_back(a.CurrentFrame());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 4, 2, 3, 4}));
  a.SetActive(false);
  clock->Advance(400);
  EXPECT_EQ(a.CurrentFrame(), 4);
  uitest::ShowWindow(a, 12, 7);
  a.Repaint();
  EXPECT_EQ(a.ScreenImage().pixel(5, 3) & 0xFFFFFF, 0x1E1E1Eu);  // frame 4: grey 30
  a.StopFrame = 0;  // up to the last frame
  a.NextFrame();
  a.NextFrame();
  a.NextFrame();
  EXPECT_EQ(a.CurrentFrame(), 2);  // 5, 6, then back to the start
}
