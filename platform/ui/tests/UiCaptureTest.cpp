// Cancelling a mouse capture: the control that holds it hears WM_CANCELMODE, lets the capture
// go, and the release that follows is no click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "UiApplication.h"
#include "UiTestSupport.h"

using namespace dozo;
using uitest::TProbe;

namespace {

class UiCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    probe = std::make_unique<TProbe>();
    uitest::ShowWindow(*probe, 200, 100);
    probe->Clear();
  }
  void TearDown() override { probe.reset(); }
  std::unique_ptr<TProbe> probe;
};

TEST_F(UiCapture, APressHoldsTheCaptureUntilItIsCancelled) {
  EXPECT_EQ(GetCaptureControl(), nullptr);
  int cancels = 0;
  probe->OnMessage = [&](TProbe&, TMessage& m) { cancels += m.Msg == WM_CANCELMODE ? 1 : 0; };
  QTest::mousePress(probe->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(GetCaptureControl(), probe.get());
  CancelMouseCapture();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(probe->MouseCapture());
  EXPECT_EQ(GetCaptureControl(), nullptr);
  QTest::mouseRelease(probe->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(probe->Count("click"), 0);
  CancelMouseCapture();  // nothing holds it: nothing is sent
  EXPECT_EQ(cancels, 1);
}

TEST_F(UiCapture, AnExplicitGrabIsCancelledToo) {
  probe->SetMouseCapture(true);
  ASSERT_TRUE(probe->MouseCapture());
  EXPECT_EQ(GetCaptureControl(), probe.get());
  CancelMouseCapture();
  EXPECT_FALSE(probe->MouseCapture());
}

TEST_F(UiCapture, AControlThatGoesAwayLeavesNoCapture) {
  QTest::mousePress(probe->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
  probe.reset();
  EXPECT_EQ(GetCaptureControl(), nullptr);
  CancelMouseCapture();
}

}  // namespace
