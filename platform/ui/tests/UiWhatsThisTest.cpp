#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "UiApplication.h"
#include "UiWhatsThis.h"

using namespace dozo;

namespace {

void Later(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }

TEST(WhatsThis, EscapeEndsWithTheCursorBackAndASecondRunChangesNothing) {
  EnsureUiApplication();
  QWidget w;
  SetScreenCursor(crHourGlass);
  bool nested = true, activeInside = false;
  TWhatsThisResult inner;
  inner.Clicked = true;
  TCursor during = crDefault;
  Later([&] {
    activeInside = WhatsThisModeActive();
    during = ScreenCursor();
    nested = RunWhatsThisMode(inner);
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  TWhatsThisResult r;
  ASSERT_TRUE(RunWhatsThisMode(r));
  EXPECT_TRUE(activeInside);
  EXPECT_EQ(during, crHelp);
  EXPECT_FALSE(nested);
  EXPECT_TRUE(inner.Clicked);  // untouched
  EXPECT_FALSE(r.Clicked);
  EXPECT_FALSE(r.QuitRequested);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  EXPECT_FALSE(WhatsThisModeActive());
  SetScreenCursor(crDefault);
}

TEST(WhatsThis, LeftPressEndsWithItsScreenPointOtherButtonsAreEaten) {
  EnsureUiApplication();
  QWidget w;
  int presses = 0;
  struct Counter : QObject {
    int* n;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*n;
      return false;
    }
  } counter;
  counter.n = &presses;
  w.installEventFilter(&counter);
  Later([&] {
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(40, 50),
                                                     Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 3), QPointF(120, 80),
                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  });
  TWhatsThisResult r;
  ASSERT_TRUE(RunWhatsThisMode(r));
  EXPECT_TRUE(r.Clicked);
  EXPECT_EQ(r.ScreenPos.X, 120);
  EXPECT_EQ(r.ScreenPos.Y, 80);
  EXPECT_EQ(presses, 0);
}

TEST(WhatsThis, QuitEndsTheModeAndIsPostedAgain) {
  EnsureUiApplication();
  Later([] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
  TWhatsThisResult r;
  ASSERT_TRUE(RunWhatsThisMode(r));
  EXPECT_TRUE(r.QuitRequested);
  EXPECT_FALSE(r.Clicked);
  // Swallow the re-posted quit so the test run goes on.
  struct Eat : QObject {
    bool seen = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == qApp && e->type() == QEvent::Quit) return seen = true;
      return false;
    }
  } eat;
  qApp->installEventFilter(&eat);
  QCoreApplication::sendPostedEvents(qApp, QEvent::Quit);
  qApp->removeEventFilter(&eat);
  EXPECT_TRUE(eat.seen);
}

}  // namespace
