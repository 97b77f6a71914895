#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <memory>

#include "UiApplication.h"
#include "UiTestSupport.h"
#include "UiTimer.h"

using namespace dozo;
using uitest::TProbe;

namespace {
class UiApp : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};
}  // namespace

TEST_F(UiApp, TimerComponentFiresWhileEnabledWithIntervalAndHandler) {
  TTimer t;
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_FALSE(t.Running());  // no handler yet
  int ticks = 0;
  TObject* sender = nullptr;
  t.SetInterval(1);
  t.SetOnTimer([&](TObject* s) {
    ++ticks;
    sender = s;
  });
  EXPECT_TRUE(t.Running());
  ASSERT_TRUE(uitest::WaitFor([&] { return ticks >= 3; }));
  EXPECT_EQ(sender, &t);
  t.SetEnabled(false);
  EXPECT_FALSE(t.Running());
  const int stopped = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, stopped);
  t.SetEnabled(true);
  t.SetInterval(0);  // no interval: does not run
  EXPECT_FALSE(t.Running());
}

TEST_F(UiApp, TimerOwnedByAComponentGoesWithIt) {
  auto owner = std::make_unique<TComponent>();
  auto* t = new TTimer(owner.get());
  int ticks = 0;
  t->SetInterval(1);
  t->SetOnTimer([&](TObject*) { ++ticks; });
  ASSERT_TRUE(uitest::WaitFor([&] { return ticks >= 1; }));
  owner.reset();
  const int before = ticks;
  QTest::qWait(20);
  EXPECT_EQ(ticks, before);
}

TEST_F(UiApp, TimerHandlerExceptionGoesToTheApplicationHandler) {
  int seen = 0;
  SetApplicationExceptionHandler([&](std::exception_ptr) { ++seen; });
  TTimer t;
  t.SetInterval(1);
  t.SetOnTimer([&](TObject*) {
    t.SetEnabled(false);
    throw EInvalidOperation("tick failed");
  });
  ASSERT_TRUE(uitest::WaitFor([&] { return seen == 1; }));
  SetApplicationExceptionHandler(nullptr);
}

TEST_F(UiApp, ApplicationActivationReachesTopLevelWindows) {
  TProbe top;
  auto* child = new TProbe(&top);
  child->SetParent(&top);
  std::vector<intptr_t> got, childGot;
  top.OnMessage = [&](TProbe&, TMessage& m) {
    if (m.Msg == WM_ACTIVATEAPP) got.push_back(intptr_t(m.WParam));
  };
  child->OnMessage = [&](TProbe&, TMessage& m) {
    if (m.Msg == WM_ACTIVATEAPP) childGot.push_back(intptr_t(m.WParam));
  };
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(got, (std::vector<intptr_t>{0, 1}));
  EXPECT_TRUE(childGot.empty());
}

TEST_F(UiApp, EmbeddedControlLivesInTheHostWindow) {
  QWidget host;
  host.resize(300, 200);
  TProbe form;
  form.SetParentWindow(&host);
  form.SetBounds(0, 0, 300, 200);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(form.Widget()->parentWidget(), &host);
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(TWinControl::FromWidget(form.Widget()), &form);
  EXPECT_EQ(TWinControl::FromWidget(&host), nullptr);
  form.Update();
  EXPECT_FALSE(form.Painted.empty());
}

TEST_F(UiApp, ScreenCursorOverridesEveryWindow) {
  SetScreenCursor(crHourGlass);
  ASSERT_TRUE(QApplication::overrideCursor());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(crSQLWait);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(UiApp, SystemMetricsAndCursorKinds) {
  struct Case {
    int index, value;
  } cases[] = {{sm::CXVSCROLL, 17}, {sm::CYHSCROLL, 17}, {sm::CXEDGE, 2}, {sm::CYEDGE, 2},
               {sm::CXBORDER, 1}, {sm::CYBORDER, 1},  {sm::CYCAPTION, 23}, {9999, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_GT(GetSystemMetrics(sm::CXSCREEN), 0);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  EXPECT_EQ(QtCursorShape(crHSplit), int(Qt::SplitHCursor));
  EXPECT_EQ(QtCursorShape(crVSplit), int(Qt::SplitVCursor));
  EXPECT_EQ(QtCursorShape(crHandPoint), int(Qt::PointingHandCursor));
  EXPECT_EQ(QtCursorShape(crAppStart), int(Qt::BusyCursor));
  EXPECT_EQ(QtCursorShape(crDefault), int(Qt::ArrowCursor));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xF0, 0xF0, 0xF0));  // the fixed light palette
}

TEST_F(UiApp, ControlTreeDestroysChildrenAndRefusesCycles) {
  auto parent = std::make_unique<TProbe>();
  auto* a = new TProbe();
  auto* b = new TProbe();
  a->SetParent(parent.get());
  b->SetParent(a);
  EXPECT_EQ(parent->ControlCount(), 1);
  EXPECT_EQ(a->Controls(0), b);
  EXPECT_TRUE(parent->ContainsControl(b));
  EXPECT_THROW(parent->SetParent(b), EInvalidOperation);
  EXPECT_THROW(parent->Controls(3), EListError);
  const TWinHandle hb = b->Handle();
  parent.reset();  // a and b go with it
  EXPECT_EQ(TWinControl::FromHandle(hb), nullptr);
}

TEST_F(UiApp, ApplicationUsesTheFixedLightPaletteAndDoubleClickTime) {
  const QPalette pal = QApplication::palette();
  EXPECT_EQ(pal.color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(pal.color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
  const TColor hl = ColorToRGB(clHighlight);
  EXPECT_EQ(pal.color(QPalette::Highlight), QColor(GetRValue(hl), GetGValue(hl), GetBValue(hl)));
  EXPECT_EQ(QGuiApplication::styleHints()->mouseDoubleClickInterval(), int(GetDoubleClickTime()));
}

TEST_F(UiApp, AlignedChildrenShareTheClientAreaInSideOrder) {
  struct TInset : TProbe {
    void AdjustClientRect(TRect& r) override { r.Top += 10; }  // a strip of its own
  } parent;
  auto make = [&](TAlign a, int w, int h) {
    auto* c = new TProbe(&parent);
    c->SetBounds(0, 0, w, h);
    c->SetParent(&parent);
    c->SetAlign(a);
    return c;
  };
  TProbe* client = make(alClient, 5, 5);
  TProbe* left = make(alLeft, 30, 5);
  TProbe* top = make(alTop, 5, 20);
  TProbe* bottom = make(alBottom, 5, 15);
  TProbe* right = make(alRight, 25, 5);
  TProbe* free = make(alNone, 7, 7);
  free->SetBounds(3, 4, 7, 7);
  uitest::ShowWindow(parent, 200, 100);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 10, 200, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 85, 200, 100));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 30, 85));
  EXPECT_EQ(right->BoundsRect(), Rect(175, 30, 200, 85));
  EXPECT_EQ(client->BoundsRect(), Rect(30, 30, 175, 85));
  EXPECT_EQ(free->BoundsRect(), Rect(3, 4, 10, 11));
  // Resizing the parent, hiding a child or a vertical scroll bar re-aligns.
  parent.SetBounds(0, 0, 300, 120);
  ASSERT_TRUE(uitest::WaitFor([&] { return client->BoundsRect() == Rect(30, 30, 275, 105); }));
  top->Hide();
  EXPECT_EQ(client->BoundsRect(), Rect(30, 10, 275, 105));
  parent.SetScrollBars(TScrollStyle::ssVertical);
  TScrollInfo si{sif::RANGE | sif::PAGE, 0, 1000, 10, 0, 0};
  parent.SetScrollInfo(sb::VERT, si);
  EXPECT_EQ(right->BoundsRect().Right, 300 - GetSystemMetrics(sm::CXVSCROLL));
}

TEST_F(UiApp, CursorPositionAndControlUnderAScreenPoint) {
  TProbe form;
  auto* inner = new TProbe(&form);
  inner->SetParent(&form);
  inner->SetBounds(20, 20, 40, 30);
  inner->SetEnabled(false);  // found all the same
  uitest::ShowWindow(form, 120, 80);
  EXPECT_EQ(FindControlAtScreenPoint(inner->ClientToScreen({5, 5})), inner);
  EXPECT_EQ(FindControlAtScreenPoint(form.ClientToScreen({100, 70})), &form);
  QCursor::setPos(form.ClientToScreen({7, 9}).X, form.ClientToScreen({7, 9}).Y);
  EXPECT_EQ(form.ScreenToClient(GetCursorPos()), (TPoint{7, 9}));
  EXPECT_FALSE(GetKeyboardShiftState().Contains(ssShift));
}

TEST_F(UiApp, TimerPropertiesAreStreamable) {
  TTimer t;
  SetPropText(t, "Interval", u"250");
  SetPropText(t, "Enabled", u"False");
  EXPECT_EQ(t.Interval(), 250u);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(GetPropText(t, "Interval"), u"250");
}
