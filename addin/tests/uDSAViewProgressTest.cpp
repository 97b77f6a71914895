#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <memory>

#include "GoldenImage.h"
#include "RecordingNotesFrame.h"
#include "RtlThread.h"
#include "UiAnimate.h"
#include "UiApplication.h"
#include "UiClockTimer.h"
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "obDSAStatusBar.h"
#include "uDSAViewProgress.h"

using namespace dozo;
using dozo::addintest::TRecordingNotesFrame;

namespace {

class ViewProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetTimerClock(clock);  // the animation stays on its frame unless a test advances it
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 700, 100);
    bar = new TobDSAStatusBar(form.get(), &frame);
    bar->SetParent(form.get());
    bar->SetBounds(0, 78, 700, 22);
    form->Show();
    progress = std::make_unique<TDSAViewProgress>(bar, [this](TObject*) { ++finished; });
  }
  void TearDown() override {
    progress.reset();
    form.reset();
    SetTimerClock(nullptr);
  }
  std::shared_ptr<TManualTimerClock> clock = std::make_shared<TManualTimerClock>();
  TRecordingNotesFrame frame;
  std::unique_ptr<TForm> form;
  TobDSAStatusBar* bar = nullptr;
  std::unique_ptr<TDSAViewProgress> progress;
  int finished = 0;
};

}  // namespace

TEST_F(ViewProgress, NothingBuiltUntilShownAndEveryCallToleratesThat) {
  EXPECT_FALSE(progress->Running);
  EXPECT_FALSE(progress->InStatusBar);
  EXPECT_EQ(progress->Panel, nullptr);
  bool cont = true;
  EXPECT_EQ(progress->DoProgress(nullptr, u"ignored", 5, cont), 0);
  EXPECT_FALSE(cont);  // before Reset
  EXPECT_EQ(bar->Panels(0).Text, u"5%");
  EXPECT_EQ(bar->Panels(1).Text, u" ");
  progress->HideAll();
  progress->Finish();
  EXPECT_EQ(finished, 1);
  progress->SetMessage(u"Connecting...");
  EXPECT_EQ(progress->Panel, nullptr);
  // No status bar at all.
  TDSAViewProgress bare(nullptr, nullptr);
  bare.Reset();
  bare.Show(false, true);
  EXPECT_EQ(bare.DoProgress(nullptr, u"", 50, cont), 0);
  EXPECT_TRUE(cont);
  bare.HideAll();
  bare.Finish();
}

TEST_F(ViewProgress, ContinueFollowsResetAndCancel) {
  bool cont = false;
  progress->Reset();
  progress->Show(false, false);
  progress->DoProgress(nullptr, u"", 10, cont);
  EXPECT_TRUE(cont);
  EXPECT_TRUE(progress->Panel->Visible());
  ASSERT_NE(progress->CancelButton, nullptr);
  EXPECT_FALSE(progress->CancelButton->Visible());  // offered to nobody
  EXPECT_EQ(progress->CancelButton->Text(), u"Cancel");
  progress->CancelButton->OnClick(progress->CancelButton);
  EXPECT_FALSE(progress->Running);
  EXPECT_FALSE(progress->Panel->Visible());
  bar->SetStatusText(u"Last Refreshed");
  progress->DoProgress(nullptr, u"", 20, cont);
  EXPECT_FALSE(cont);
  EXPECT_FALSE(progress->Panel->Visible());
  EXPECT_EQ(bar->Panels(1).Text, u" ");
  progress->Reset();  // a new run
  progress->DoProgress(nullptr, u"", 0, cont);
  EXPECT_TRUE(cont);
  EXPECT_TRUE(progress->Panel->Visible());
}

TEST_F(ViewProgress, PercentGoesToTheBarAndTheFirstStatusPanel) {
  progress->Reset();
  progress->Show(false, false);
  int hooked = 0;
  TObject* hookSender = reinterpret_cast<TObject*>(1);
  progress->OnProgress = [&](TObject* s) {
    ++hooked;
    hookSender = s;
  };
  const struct {
    int32_t percent;
    const char16_t* text;
    int32_t position;
  } cases[] = {{0, u"0%", 0}, {100, u"100%", 100}, {40, u"40%", 40}, {250, u"250%", 100}};
  for (const auto& c : cases) {
    bool cont = false;
    progress->DoProgress(nullptr, u"", c.percent, cont);
    EXPECT_EQ(bar->Panels(0).Text, c.text);
    EXPECT_EQ(progress->ProgressBar->Position(), c.position);
    EXPECT_EQ(progress->ProgressBar->Min(), 0);
  }
  EXPECT_EQ(hooked, 4);
  EXPECT_EQ(hookSender, nullptr);
  // The Notes data services' shape of the same call.
  bool cont = false;
  TDSAViewProgress::ProgressProc(progress.get(), "12/100   12% complete", 12, cont);
  EXPECT_TRUE(cont);
  EXPECT_EQ(bar->Panels(0).Text, u"12%");
}

TEST_F(ViewProgress, PanelLiesOverTheSecondStatusPanelWithBarOrAnimation) {
  ProcessMessages();
  const int32_t first = bar->Panels(0).Width, second = bar->Panels(1).Width;
  ASSERT_GT(second, 200);
  progress->Reset();
  progress->Show(false, false);
  TPanel* p = progress->Panel;
  EXPECT_TRUE(progress->InStatusBar);
  EXPECT_EQ(p->Parent(), bar);
  EXPECT_EQ(p->BoundsRect(), Bounds(first + 1, 4, second, 22 - 4));
  EXPECT_EQ(p->BevelOuter(), TBevelCut::bvNone);
  EXPECT_EQ(p->Font().Name(), u"Arial Unicode MS");
  EXPECT_EQ(p->Font().Size(), 9);
  EXPECT_TRUE(p->Font().Style() & TFontStyles(fsBold));
  EXPECT_EQ(progress->ProgressBar->BoundsRect(), Bounds(second - 100, 2, 90, 16));
  EXPECT_TRUE(progress->ProgressBar->Visible());
  ASSERT_NE(progress->Animation, nullptr);
  EXPECT_EQ(progress->Animation->Parent(), bar);
  EXPECT_FALSE(progress->Animation->Visible());
  EXPECT_FALSE(progress->Animation->Active());
  EXPECT_EQ(progress->CancelButton->Top(), 1);
  EXPECT_EQ(progress->CancelButton->Height(), 20);
  EXPECT_EQ(progress->CancelButton->Left(), second - progress->CancelButton->Width());

  // Switching to the animation: the bar goes, the clip plays at the second panel's right end.
  progress->Show(false, true);
  TAnimate* a = progress->Animation;
  EXPECT_FALSE(progress->ProgressBar->Visible());
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(a->Active());
  EXPECT_EQ(a->ResName(), u"PROGAVI");
  EXPECT_EQ(a->BoundsRect(), Bounds(first + second - 150, 4, 150, 13));
  EXPECT_EQ(a->CurrentFrame(), 1);
  clock->Advance(1000);
  EXPECT_GT(a->CurrentFrame(), 1);
  EXPECT_EQ(progress->Panel, p);  // built once

  // And back.
  progress->Show(false, false);
  EXPECT_TRUE(progress->ProgressBar->Visible());
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(a->Active());
  progress->HideAll();
  EXPECT_FALSE(p->Visible());
}

TEST_F(ViewProgress, KeepHiddenLeavesAnExistingPanelHidden) {
  progress->Show(true, false);
  EXPECT_TRUE(progress->Panel->Visible());  // new: visible whatever was asked
  progress->HideAll();
  progress->Show(true, false);
  EXPECT_FALSE(progress->Panel->Visible());
  progress->Show(false, false);
  EXPECT_TRUE(progress->Panel->Visible());
  progress->Finish();
  EXPECT_FALSE(progress->Panel->Visible());
  EXPECT_EQ(finished, 1);
}

TEST_F(ViewProgress, MessageGoesToTheLabelAndTheBarKnowsItsOverlay) {
  bar->SetStatusText(u"Last Refreshed: today");
  progress->Reset();
  progress->Show(false, false);
  progress->SetMessage(u"Generating data file...");
  EXPECT_EQ(progress->MessageLabel->Text(), u"Generating data file...");
  EXPECT_EQ(bar->Panels(1).Text, u"");
  EXPECT_EQ(bar->Overlay, progress->Panel);
  EXPECT_EQ(progress->MessageLabel->Left(), 4);
  EXPECT_EQ(progress->MessageLabel->Top(), 0);
  EXPECT_GT(progress->MessageLabel->Width(), 60);
  EXPECT_LT(progress->MessageLabel->Width(), progress->Panel->Width() - 100);
  progress.reset();
  EXPECT_EQ(bar->Overlay, nullptr);
}

TEST_F(ViewProgress, StatusBarFreedFirstLeavesNothingDangling) {
  progress->Reset();
  progress->Show(false, true);
  progress->SetMessage(u"Synchronize in Progress...");
  form.reset();  // takes the bar, the panel and the animation with it
  EXPECT_EQ(progress->StatusBar, nullptr);
  EXPECT_EQ(progress->Panel, nullptr);
  EXPECT_EQ(progress->Animation, nullptr);
  bool cont = false;
  progress->DoProgress(nullptr, u"", 60, cont);
  EXPECT_TRUE(cont);
  progress->HideAll();
  progress->Show(false, false);
  progress.reset();
}

TEST_F(ViewProgress, Golden) {
  progress->Reset();
  progress->Show(false, false);
  progress->SetMessage(u"Generating data file...");
  bool cont = false;
  progress->DoProgress(nullptr, u"", 40, cont);
  bar->Repaint();
  ProcessMessages();
  EXPECT_EQ(addintest::CompareGolden(bar->Widget()->grab().toImage(), "view_progress_bar.png"), "");
  progress->Show(false, true);
  progress->SetMessage(u"Linking views...");
  clock->Advance(60 * 3);  // a fixed frame of the clip
  bar->Repaint();
  ProcessMessages();
  EXPECT_EQ(addintest::CompareGolden(bar->Widget()->grab().toImage(), "view_progress_animation.png"), "");
}

namespace {
// Counts the bar's paints.
class TCountingStatusBar : public TobDSAStatusBar {
 public:
  using TobDSAStatusBar::TobDSAStatusBar;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TobDSAStatusBar::Paint();
  }
};
}  // namespace

TEST_F(ViewProgress, AStormOfProgressStepsPaintsTheBarOnce) {
  auto* counting = new TCountingStatusBar(form.get(), &frame);
  counting->SetParent(form.get());
  counting->SetBounds(0, 40, 700, 22);
  TDSAViewProgress p(counting, nullptr);
  p.Reset();
  p.Show(false, false);
  ProcessMessages();
  counting->Paints = 0;
  bool cont = false;
  for (int i = 0; i < 500; ++i) p.DoProgress(nullptr, u"", i / 5, cont);
  p.HideAll();
  EXPECT_EQ(counting->Paints, 0);  // marked only while the run goes on
  ProcessMessages();
  EXPECT_EQ(counting->Paints, 1);
  EXPECT_EQ(counting->Panels(0).Text, u"99%");
}
