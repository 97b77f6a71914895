#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <memory>

#include "GoldenImage.h"
#include "RtlThread.h"
#include "UiAnimate.h"
#include "UiApplication.h"
#include "UiClockTimer.h"
#include "UiForms.h"
#include "UiWindowHandles.h"
#include "qelDictionary.h"
#include "uRudovididSplash.h"

using namespace dozo;

namespace {

const char16_t* const kFirstLaunch =
    u"Dostrel Verozavir is preparing for initial launch.\rThis may take several minutes, please continue to work "
    u"with other Notes windows until it is completed";

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetTimerClock(clock);
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 640, 480);
    other = new TCustomControl(form.get());
    other->SetParent(form.get());
    other->SetAlign(alClient);
    splash = new TfrmRudovididSplash(form.get());
    splash->SetParent(form.get());
    splash->SetVisible(false);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetDictionary(nullptr);
    SetTimerClock(nullptr);
  }
  std::shared_ptr<TManualTimerClock> clock = std::make_shared<TManualTimerClock>();
  std::unique_ptr<TForm> form;
  TCustomControl* other = nullptr;
  TfrmRudovididSplash* splash = nullptr;
};

}  // namespace

TEST_F(Splash, FillsTheFrameWhiteWithAnHourglass) {
  EXPECT_EQ(splash->Align(), alClient);
  EXPECT_EQ(splash->Color(), clWhite);
  EXPECT_EQ(splash->Cursor(), crHourGlass);
  EXPECT_EQ(splash->lblSplash->Font().Name(), u"Arial");
  EXPECT_TRUE(splash->lblSplash->Font().Style() & TFontStyles(fsBold));
  EXPECT_TRUE(splash->lblSplash->WordWrap());
  EXPECT_EQ(splash->lblSplash->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(splash->Animate1->Width(), 150);
  EXPECT_EQ(splash->Animate1->Height(), 13);
  EXPECT_EQ(splash->Animate1->StopFrame, 30);
  EXPECT_FALSE(splash->Animate1->Visible());
  EXPECT_GT(splash->Image1->Picture().Width(), 0);
}

TEST_F(Splash, ShowMessageTranslatesAndBringsTheSplashToFront) {
  auto dict = std::make_unique<TDictionary>();
  dict->Add(kFirstLaunch, u"Erster Start wird vorbereitet");
  SetDictionary(std::move(dict));
  splash->lblSplash->SetHeight(20);
  splash->ShowMessage(kFirstLaunch);
  EXPECT_EQ(splash->lblSplash->Height(), 79);
  EXPECT_EQ(splash->lblSplash->Text(), u"Erster Start wird vorbereitet");
  EXPECT_TRUE(splash->Showing());
  EXPECT_EQ(GetWindow(WindowHandleOf(form->Widget()), GW_CHILD), WindowHandleOf(splash->Widget()));
}

TEST_F(Splash, AnimationShowsAndPlaysOnlyWhenAsked) {
  splash->ShowAnimation(true);
  EXPECT_EQ(splash->Animate1->ResName(), u"PROGAVI");
  EXPECT_TRUE(splash->Animate1->Visible());
  EXPECT_TRUE(splash->Animate1->Active());
  const int32_t before = splash->Animate1->CurrentFrame();
  clock->Advance(60);
  EXPECT_EQ(splash->Animate1->CurrentFrame(), before + 1);
  splash->ShowAnimation(false);
  EXPECT_FALSE(splash->Animate1->Visible());
  EXPECT_FALSE(splash->Animate1->Active());
  const int32_t stopped = splash->Animate1->CurrentFrame();
  clock->Advance(600);
  EXPECT_EQ(splash->Animate1->CurrentFrame(), stopped);
}

TEST_F(Splash, PictureStaysCentredWithTheMessageOnItsBottomEdge) {
  splash->ShowMessage(kFirstLaunch);
  const int32_t pw = splash->Image1->Picture().Width(), ph = splash->Image1->Picture().Height();
  // Larger, smaller (clipped) and odd differences; halves round toward zero.
  const struct {
    int32_t w, h;
  } sizes[] = {{800, 600}, {pw - 100, ph - 60}, {pw + 41, ph + 7}, {pw - 41, ph - 7}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    form->SetClientSize(s.w, s.h);
    ASSERT_EQ(splash->ClientWidth(), s.w);
    const int32_t dx = (pw - s.w) / 2, dy = (ph - s.h) / 2;
    const TRect pic = Rect(-dx, -dy, s.w + dx, s.h + dy);
    EXPECT_EQ(splash->Image1->BoundsRect(), pic);
    EXPECT_EQ(splash->lblSplash->BoundsRect(), Rect(pic.Left, pic.Bottom - 79, pic.Right, pic.Bottom));
    EXPECT_EQ(splash->Animate1->BoundsRect(),
              Bounds(pic.Left + (pic.Width() - 150) / 2, pic.Bottom - 13 - 4, 150, 13));
  }
}

TEST_F(Splash, Golden) {
  form->SetClientSize(520, 360);
  splash->ShowMessage(kFirstLaunch);
  splash->ShowAnimation(true);
  clock->Advance(60 * 4);
  ProcessMessages();
  splash->Repaint();
  ProcessMessages();
  EXPECT_EQ(addintest::CompareGolden(splash->Widget()->grab().toImage(), "splash_first_launch.png"), "");
}

namespace {
class TCountingSplash : public TfrmRudovididSplash {
 public:
  using TfrmRudovididSplash::TfrmRudovididSplash;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TfrmRudovididSplash::Paint();
  }
};
}  // namespace

TEST_F(Splash, DraggingTheHostLargerPaintsOncePerPass) {
  splash->SetVisible(false);
  auto* counting = new TCountingSplash(form.get());
  counting->SetParent(form.get());
  counting->ShowMessage(kFirstLaunch);
  ProcessMessages();
  counting->Paints = 0;
  for (int w = 500; w < 700; w += 4) form->SetClientSize(w, 400);
  EXPECT_EQ(counting->Paints, 0);
  ProcessMessages();
  EXPECT_EQ(counting->Paints, 1);
  EXPECT_EQ(counting->Image1->Left(), (696 - counting->Image1->Picture().Width()) / 2);
}
