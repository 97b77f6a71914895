#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

#include "UiApplication.h"
#include "UiKeys.h"
#include "UiTestSupport.h"

using namespace dozo;
using uitest::TProbe;

namespace {

class UiInput : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    probe = std::make_unique<TProbe>();
    uitest::ShowWindow(*probe, 200, 100);
    probe->Clear();
  }
  void TearDown() override { probe.reset(); }
  QWidget* W() { return probe->Widget(); }
  std::unique_ptr<TProbe> probe;
};

void SendWheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QPointF local(20, 30);
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(UiInput, MousePressesCarryButtonShiftStateAndPosition) {
  struct Case {
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    TMouseButton expected;
    TShiftState shift;
  } cases[] = {
      {Qt::LeftButton, Qt::NoModifier, mbLeft, {ssLeft}},
      {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, mbLeft, {ssLeft, ssShift, ssCtrl}},
      {Qt::RightButton, Qt::AltModifier, mbRight, {ssRight, ssAlt}},
      {Qt::MiddleButton, Qt::ControlModifier, mbMiddle, {ssMiddle, ssCtrl}},
  };
  for (const Case& c : cases) {
    probe->Clear();
    QTest::mousePress(W(), c.button, c.mods, QPoint(31, 17));
    QTest::mouseRelease(W(), c.button, c.mods, QPoint(33, 18));
    const uitest::Event* d = probe->Last("down");
    const uitest::Event* u = probe->Last("up");
    ASSERT_TRUE(d && u);
    EXPECT_EQ(d->Value, int(c.expected));
    EXPECT_EQ(d->Shift, c.shift);
    EXPECT_EQ(d->X, 31);
    EXPECT_EQ(d->Y, 17);
    // The released button is no longer held.
    TShiftState upShift = c.shift;
    upShift.Exclude(ssLeft).Exclude(ssRight).Exclude(ssMiddle);
    EXPECT_EQ(u->Shift, upShift);
    EXPECT_EQ(u->X, 33);
    EXPECT_EQ(probe->Count("click"), c.button == Qt::LeftButton ? 1 : 0);
  }
}

// What Qt delivers for a double click: press, release, double click, release.
void SendDoubleClick(QWidget* w, QPoint p, Qt::KeyboardModifiers mods) {
  const QPointF local(p), global(w->mapToGlobal(p));
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, local, global, Qt::LeftButton, held, mods);
    QCoreApplication::sendEvent(w, &e);
  }
}

TEST_F(UiInput, DoubleClickArrivesAsDoublePressAndDoubleClickEvent) {
  SendDoubleClick(W(), QPoint(10, 10), Qt::ShiftModifier);
  std::vector<std::string> order;
  for (const auto& e : probe->Events)
    if (e.What != "move") order.push_back(e.What);
  // press, release (a click), then the double click: its event first, then the press with Double.
  EXPECT_EQ(order, (std::vector<std::string>{"down", "click", "up", "dblclick", "down", "up"}));
  const uitest::Event* d = probe->Last("down");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Shift, (TShiftState{ssLeft, ssShift, ssDouble}));
  EXPECT_EQ(probe->Count("click"), 1);  // the release after a double press is no click
}

TEST_F(UiInput, CaptureHoldsFromPressToReleaseOutsideTheControl) {
  TWinControl host;
  auto* inner = new TProbe(&host);
  auto* other = new TProbe(&host);
  inner->SetParent(&host);
  other->SetParent(&host);
  inner->SetBounds(0, 0, 50, 50);
  other->SetBounds(100, 0, 50, 50);
  uitest::ShowWindow(host, 200, 100);
  // Through the window, as the window system delivers input, so Qt's routing decides who gets it.
  QWindow* win = host.Widget()->windowHandle();
  ASSERT_TRUE(win);
  QTest::mousePress(win, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(inner->MouseCapture());
  QTest::mouseMove(win, QPoint(105, 20));
  QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(105, 20));
  EXPECT_EQ(other->Count("down") + other->Count("up"), 0);
  const uitest::Event* m = inner->Last("move");
  const uitest::Event* u = inner->Last("up");
  ASSERT_TRUE(m && u);
  EXPECT_EQ(m->X, 105);  // in the capturing control's coordinates, beyond its right edge
  EXPECT_EQ(m->Y, 20);
  EXPECT_TRUE(m->Shift.Contains(ssLeft));
  EXPECT_EQ(u->X, 105);
  EXPECT_EQ(inner->Count("click"), 0);  // released outside: no click
  EXPECT_FALSE(inner->MouseCapture());
}

TEST_F(UiInput, KeysArriveAsVirtualKeyCodesWithShiftState) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    uint16_t vk;
    TShiftState shift;
  } cases[] = {
      {Qt::Key_A, Qt::ControlModifier, 'A', {ssCtrl}},
      {Qt::Key_C, Qt::ControlModifier, 'C', {ssCtrl}},
      {Qt::Key_8, Qt::ShiftModifier, '8', {ssShift}},
      {Qt::Key_Asterisk, Qt::ShiftModifier, '8', {ssShift}},  // what Qt makes of Shift+8
      {Qt::Key_Plus, Qt::ShiftModifier, vk::OEM_PLUS, {ssShift}},
      {Qt::Key_Asterisk, Qt::KeypadModifier, vk::MULTIPLY, {}},
      {Qt::Key_Plus, Qt::KeypadModifier, vk::ADD, {}},
      {Qt::Key_Minus, Qt::KeypadModifier, vk::SUBTRACT, {}},
      {Qt::Key_Minus, Qt::NoModifier, vk::OEM_MINUS, {}},
      {Qt::Key_5, Qt::KeypadModifier, uint16_t(vk::NUMPAD0 + 5), {}},
      {Qt::Key_PageDown, Qt::ControlModifier, vk::NEXT, {ssCtrl}},
      {Qt::Key_Home, Qt::NoModifier, vk::HOME, {}},
      {Qt::Key_F5, Qt::AltModifier, uint16_t(vk::F1 + 4), {ssAlt}},
      {Qt::Key_Space, Qt::NoModifier, vk::SPACE, {}},
      {Qt::Key_Shift, Qt::ShiftModifier, vk::SHIFT, {ssShift}},
  };
  for (const Case& c : cases) {
    probe->Clear();
    QTest::keyPress(W(), c.key, c.mods);
    QTest::keyRelease(W(), c.key, c.mods);
    const uitest::Event* k = nullptr;
    for (const auto& e : probe->Events)
      if (e.What == "key" && e.Value == c.vk) k = &e;
    ASSERT_TRUE(k) << c.key;
    EXPECT_EQ(k->Value, c.vk) << c.key;
    EXPECT_EQ(k->Shift, c.shift) << c.key;
    // The modifiers come as keys of their own; the key's release is among the releases.
    int ups = 0;
    for (const auto& e : probe->Events) ups += e.What == "keyup" && e.Value == c.vk;
    EXPECT_GE(ups, 1) << c.key;
  }
}

TEST_F(UiInput, CharactersFollowTheKeyUnlessTheKeyWasTaken) {
  QTest::keyClick(W(), Qt::Key_A, Qt::NoModifier);
  ASSERT_TRUE(probe->Last("char"));
  EXPECT_EQ(probe->Last("char")->Value, u'a');
  probe->Clear();
  probe->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) { key = 0; };
  QTest::keyClick(W(), Qt::Key_B, Qt::NoModifier);
  EXPECT_EQ(probe->Count("key"), 1);
  EXPECT_EQ(probe->Count("char"), 0);
}

TEST_F(UiInput, DialogCodeDecidesWhetherTabAndArrowsReachTheControl) {
  TProbe form;
  auto* a = new TProbe(&form);
  auto* b = new TProbe(&form);
  for (TProbe* p : {a, b}) {
    p->SetParent(&form);
    p->SetTabStop(true);
  }
  a->SetBounds(0, 0, 50, 50);
  b->SetBounds(60, 0, 50, 50);
  uitest::ShowWindow(form, 200, 100);
  a->SetFocus();
  ASSERT_TRUE(uitest::WaitFor([&] { return a->Focused(); }));

  // Without WANTTAB, Tab moves the focus and never reaches the control.
  QTest::keyClick(a->Widget(), Qt::Key_Tab);
  EXPECT_EQ(a->Count("key"), 0);
  EXPECT_TRUE(uitest::WaitFor([&] { return b->Focused(); }));
  EXPECT_EQ(a->Count("exit"), 1);
  EXPECT_EQ(b->Count("enter"), 1);

  // With WANTTAB it is the control's key.
  b->DialogCode = dlgc::WANTTAB;
  QTest::keyClick(b->Widget(), Qt::Key_Tab);
  ASSERT_TRUE(b->Last("key"));
  EXPECT_EQ(b->Last("key")->Value, vk::TAB);
  EXPECT_TRUE(b->Focused());

  // Ctrl+Tab is offered to the window's dialog handling first; a control that takes it (a page
  // control) consumes it even when the focus sits elsewhere.
  b->Clear();
  a->TakeDialogKeyCtrlTab = true;
  b->DialogCode = 0;
  QTest::keyClick(b->Widget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(a->Count("dialogkey"), 1);
  for (const auto& e : b->Events) EXPECT_FALSE(e.What == "key" && e.Value == vk::TAB);

  // Arrows nobody takes as a dialog key reach the control; so do wanted ones.
  QTest::keyClick(b->Widget(), Qt::Key_Left);
  ASSERT_TRUE(b->Last("key"));
  EXPECT_EQ(b->Last("key")->Value, vk::LEFT);
  b->DialogCode = dlgc::WANTARROWS;
  QTest::keyClick(b->Widget(), Qt::Key_Down);
  EXPECT_EQ(b->Last("key")->Value, vk::DOWN);
}

TEST_F(UiInput, WheelSendsOneMessagePerWholeNotch) {
  SendWheel(W(), 120, Qt::ControlModifier);
  SendWheel(W(), 60);
  EXPECT_EQ(probe->Count("wheel"), 1);
  SendWheel(W(), 60);
  SendWheel(W(), -240);
  ASSERT_EQ(probe->Count("wheel"), 3);
  std::vector<int> deltas;
  for (const auto& e : probe->Events)
    if (e.What == "wheel") deltas.push_back(e.Value);
  EXPECT_EQ(deltas, (std::vector<int>{120, 120, -240}));
  EXPECT_TRUE(probe->Events.front().Shift.Contains(ssCtrl));
  // The mouse position comes in screen coordinates.
  const TPoint screen = probe->ClientToScreen({20, 30});
  EXPECT_EQ(probe->Events.front().X, screen.X);
  EXPECT_EQ(probe->Events.front().Y, screen.Y);
}

TEST_F(UiInput, UnhandledWheelGoesToTheParent) {
  TProbe parent;
  auto* child = new TProbe(&parent);
  child->SetParent(&parent);
  child->SetBounds(0, 0, 50, 50);
  uitest::ShowWindow(parent, 100, 100);
  SendWheel(child->Widget(), 120);
  EXPECT_EQ(child->Count("wheel"), 1);
  EXPECT_EQ(parent.Count("wheel"), 1);
  child->OnMouseWheel = [](TObject*, TShiftState, int32_t, TPoint, bool& handled) { handled = true; };
  SendWheel(child->Widget(), 120);
  EXPECT_EQ(parent.Count("wheel"), 1);
}

TEST_F(UiInput, ScrollBarActionsArriveAsScrollCodesWithPositions) {
  probe->SetScrollBars(TScrollStyle::ssVertical);
  TScrollInfo si;
  si.fMask = sif::RANGE | sif::PAGE | sif::POS;
  si.nMin = 0;
  si.nMax = 32768;
  si.nPage = 100;
  si.nPos = 40000;  // beyond the end: kept to the last page
  EXPECT_EQ(probe->SetScrollInfo(sb::VERT, si), 32669);
  EXPECT_TRUE(probe->ScrollBarShown(sb::VERT));
  EXPECT_EQ(probe->ClientWidth(), 200 - GetSystemMetrics(sm::CXVSCROLL));
  ASSERT_TRUE(probe->Last("resize"));  // the client area shrank at once
  EXPECT_EQ(probe->Last("resize")->X, probe->ClientWidth());
  probe->SetScrollPos(sb::VERT, 10);

  QScrollBar* bar = probe->ScrollBarWidget(sb::VERT);
  struct Case {
    QAbstractSlider::SliderAction action;
    uint32_t code;
  } cases[] = {{QAbstractSlider::SliderSingleStepAdd, sb::LINEDOWN},
               {QAbstractSlider::SliderSingleStepSub, sb::LINEUP},
               {QAbstractSlider::SliderPageStepAdd, sb::PAGEDOWN},
               {QAbstractSlider::SliderPageStepSub, sb::PAGEUP},
               {QAbstractSlider::SliderToMinimum, sb::TOP},
               {QAbstractSlider::SliderToMaximum, sb::BOTTOM}};
  for (const Case& c : cases) {
    probe->Clear();
    bar->triggerAction(c.action);
    ASSERT_EQ(probe->Count("vscroll"), 1);
    EXPECT_EQ(uint32_t(probe->Last("vscroll")->Value), c.code);
    // Only the control moves the thumb: this one did not.
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(probe->GetScrollPos(sb::VERT), 10);
  }

  // Dragging the thumb: tracking positions, then the final position and the end of scrolling.
  probe->Clear();
  probe->OnMessage = [](TProbe& p, TMessage& m) {
    if (m.Msg == WM_VSCROLL && LoWord(m.WParam) == sb::THUMBTRACK) p.SetScrollPos(sb::VERT, HiWord(m.WParam));
  };
  bar->setSliderDown(true);
  bar->setSliderPosition(32000);
  bar->setSliderPosition(32669);
  bar->setSliderDown(false);
  std::vector<std::pair<int, int>> got;
  for (const auto& e : probe->Events)
    if (e.What == "vscroll") got.emplace_back(e.Value, e.Value2);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{5, 32000}, {5, 32669}, {4, 32669}, {8, 0}}));
  EXPECT_EQ(probe->GetScrollPos(sb::VERT), 32669);

  // A range that fits the page hides the bar and gives the width back.
  si.fMask = sif::RANGE | sif::PAGE;
  si.nMax = 50;
  probe->SetScrollInfo(sb::VERT, si);
  EXPECT_FALSE(probe->ScrollBarShown(sb::VERT));
  EXPECT_EQ(probe->ClientWidth(), 200);
  EXPECT_EQ(probe->GetScrollPos(sb::VERT), 0);
}

TEST_F(UiInput, HorizontalBarSendsHorizontalScrollMessages) {
  probe->SetScrollBars(TScrollStyle::ssBoth);
  TScrollInfo si;
  si.fMask = sif::RANGE | sif::PAGE;
  si.nMax = 999;
  si.nPage = 100;
  probe->SetScrollInfo(sb::HORZ, si);
  EXPECT_TRUE(probe->ScrollBarShown(sb::HORZ));
  EXPECT_FALSE(probe->ScrollBarShown(sb::VERT));
  EXPECT_EQ(probe->ClientHeight(), 100 - GetSystemMetrics(sm::CYHSCROLL));
  probe->ScrollBarWidget(sb::HORZ)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_TRUE(probe->Last("hscroll"));
  EXPECT_EQ(uint32_t(probe->Last("hscroll")->Value), sb::LINERIGHT);
  EXPECT_EQ(probe->Count("vscroll"), 0);
}

TEST_F(UiInput, TimersTickByIdUntilKilled) {
  probe->SetTimer(1, 100);
  probe->SetTimer(7, 20);
  ASSERT_TRUE(uitest::WaitFor([&] {
    int ones = 0;
    for (const auto& e : probe->Events) ones += e.What == "timer" && e.Value == 1;
    return ones >= 2;
  }));
  int sevens = 0;
  for (const auto& e : probe->Events) sevens += e.What == "timer" && e.Value == 7;
  EXPECT_GE(sevens, 2);
  EXPECT_TRUE(probe->KillTimer(1));
  EXPECT_TRUE(probe->KillTimer(7));
  EXPECT_FALSE(probe->KillTimer(7));
  probe->Clear();
  QTest::qWait(250);
  EXPECT_EQ(probe->Count("timer"), 0);
}

TEST_F(UiInput, PostedMessageArrivesAfterTheCurrentHandlerReturns) {
  std::vector<std::string> order;
  probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    EXPECT_TRUE(probe->PostMessage(WM_USER + 5, 7, -9));
    order.push_back("handler done");
  };
  probe->OnMessage = [&](TProbe&, TMessage& m) {
    if (m.Msg == WM_USER + 5) order.push_back("posted");
  };
  QTest::mousePress(W(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(order, std::vector<std::string>{"handler done"});
  ASSERT_TRUE(uitest::WaitFor([&] { return order.size() == 2; }));
  EXPECT_EQ(order[1], "posted");
  ASSERT_TRUE(probe->Last("user"));
  EXPECT_EQ(probe->Last("user")->Value, 7);
  EXPECT_EQ(probe->Last("user")->Value2, -9);
  QTest::mouseRelease(W(), Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(UiInput, MessagePostedToAGoneWindowIsDropped) {
  auto other = std::make_unique<TProbe>();
  const TWinHandle h = other->Handle();
  EXPECT_EQ(TWinControl::FromHandle(h), other.get());
  EXPECT_TRUE(PostMessage(h, WM_USER + 1));
  other.reset();  // gone while its message is queued
  EXPECT_EQ(TWinControl::FromHandle(h), nullptr);
  EXPECT_FALSE(PostMessage(h, WM_USER + 2));
  ProcessMessages();  // the queued one finds no window and is dropped
  EXPECT_EQ(SendMessage(h, WM_USER + 3), 0);
}

TEST_F(UiInput, InputFilterDropsUserInputButNotPaintingOrTimers) {
  probe->SetInputBlocked(true);
  QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(W(), Qt::Key_A);
  SendWheel(W(), 120);
  probe->SetScrollBars(TScrollStyle::ssVertical);
  TScrollInfo si{sif::RANGE | sif::PAGE, 0, 1000, 10, 0, 0};
  probe->SetScrollInfo(sb::VERT, si);
  probe->ScrollBarWidget(sb::VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  probe->Invalidate();
  probe->Update();
  probe->SetTimer(1, 10);
  ASSERT_TRUE(uitest::WaitFor([&] { return probe->Count("timer") > 0; }));
  for (const char* lost : {"down", "up", "click", "key", "char", "wheel", "vscroll"})
    EXPECT_EQ(probe->Count(lost), 0) << lost;
  EXPECT_FALSE(probe->Painted.empty());
  probe->SetInputBlocked(false);
  QTest::mouseClick(W(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(probe->Count("click"), 1);
}

TEST_F(UiInput, CursorIsChosenAtTheHitPoint) {
  probe->CursorLeftOfTen = crHSplit;
  probe->SetCursor(crHandPoint);
  QTest::mouseMove(W(), QPoint(5, 20));
  EXPECT_EQ(W()->cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(W(), QPoint(50, 20));
  EXPECT_EQ(W()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(probe->HitPoint.X, 50);
}

TEST_F(UiInput, HintShowsTheHintTextOrTheHandlersAnswer) {
  probe->SetHint(u"Clear Filters");
  probe->SetShowHint(true);
  QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), W()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(W(), &e);
  EXPECT_EQ(QToolTip::text(), QString("Clear Filters"));
  probe->OnMessage = [](TProbe&, TMessage& m) {
    if (m.Msg == CM_HINTSHOW) reinterpret_cast<THintInfo*>(m.LParam)->HintStr = u"Cell text";
  };
  QCoreApplication::sendEvent(W(), &e);
  EXPECT_EQ(QToolTip::text(), QString("Cell text"));
  QToolTip::hideText();
}

TEST_F(UiInput, EnterLeaveFocusFontAndShowingReachTheHandlers) {
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(W(), &enter);
  QCoreApplication::sendEvent(W(), &leave);
  EXPECT_EQ(probe->Count("mouseenter"), 1);
  EXPECT_EQ(probe->Count("mouseleave"), 1);

  auto* child = new TProbe(probe.get());
  child->SetParent(probe.get());
  child->SetBounds(0, 0, 20, 20);
  child->Clear();
  TFont f;
  f.SetHeight(-20);
  probe->SetFont(f);
  EXPECT_EQ(probe->Count("font"), 1);
  EXPECT_EQ(child->Count("font"), 1);  // ParentFont follows the parent
  EXPECT_EQ(child->Font().Height(), -20);
  TFont g;
  g.SetHeight(-9);
  child->SetFont(g);
  EXPECT_FALSE(child->ParentFont());
  probe->SetFont(TFont());
  EXPECT_EQ(child->Font().Height(), -9);

  child->Clear();
  child->Hide();
  ASSERT_TRUE(child->Last("showing"));
  EXPECT_EQ(child->Last("showing")->Value, 0);
  child->Show();
  EXPECT_EQ(child->Last("showing")->Value, 1);
  EXPECT_TRUE(child->Showing());
}

TEST_F(UiInput, KeyTableCoversNavigationAndUnknownKeys) {
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Left, 0), vk::LEFT);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Backtab, 0), vk::TAB);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter, Qt::KeypadModifier), vk::RETURN);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Up, Qt::KeypadModifier), vk::UP);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Eacute, 0), 0);
  EXPECT_EQ(DialogCodeMaskForKey(vk::RIGHT), dlgc::WANTARROWS);
  EXPECT_EQ(DialogCodeMaskForKey(vk::ESCAPE), dlgc::WANTALLKEYS);
  EXPECT_EQ(DialogCodeMaskForKey('A'), 0u);
  EXPECT_TRUE(IsUserInputMessage(WM_MOUSEWHEEL));
  EXPECT_TRUE(IsUserInputMessage(WM_SETCURSOR));
  EXPECT_FALSE(IsUserInputMessage(WM_PAINT));
  EXPECT_FALSE(IsUserInputMessage(WM_TIMER));
  EXPECT_FALSE(IsUserInputMessage(WM_SIZE));
}

namespace {
// A standard widget wrapped by a control, as the standard controls are built.
class TWrappedEdit : public TWinControl {
 public:
  TWrappedEdit() : TWinControl(nullptr, new QLineEdit()) {}
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }
  std::vector<uint16_t> Keys;
  bool SwallowDigits = false;

 protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    Keys.push_back(key);
    if (SwallowDigits && key >= '0' && key <= '9') key = 0;
    TWinControl::KeyDown(key, shift);
  }
};
}  // namespace

TEST(UiWrapped, StandardWidgetSeesKeysAfterTheHandlersUnlessTaken) {
  EnsureUiApplication();
  TWrappedEdit edit;
  uitest::ShowWindow(edit, 120, 24);
  edit.SwallowDigits = true;
  QTest::keyClicks(edit.Widget(), "a1b2");
  EXPECT_EQ(edit.Edit()->text(), QString("ab"));
  EXPECT_EQ(edit.Keys, (std::vector<uint16_t>{'A', '1', 'B', '2'}));
  edit.SetInputBlocked(true);
  QTest::keyClicks(edit.Widget(), "c");
  EXPECT_EQ(edit.Edit()->text(), QString("ab"));
}

TEST_F(UiInput, ActivationOfTopLevelWindowsArrivesAsActivate) {
  std::vector<uintptr_t> got;
  probe->OnMessage = [&](TProbe&, TMessage& m) {
    if (m.Msg == WM_ACTIVATE) got.push_back(m.WParam);
  };
  W()->activateWindow();
  if (!QTest::qWaitForWindowActive(W())) GTEST_SKIP() << "this platform does not activate windows";
  TProbe other;
  uitest::ShowWindow(other, 50, 50);
  other.Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.Widget()));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), wa::INACTIVE);
  W()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W()));
  EXPECT_EQ(got.back(), wa::ACTIVE);
}

namespace {
constexpr uint32_t kRelease = WM_USER + 77;
class TSelfFreeing : public TCustomControl {
 public:
  void WndProc(TMessage& m) override {
    if (m.Msg == kRelease) {
      delete this;
      return;
    }
    TCustomControl::WndProc(m);
  }

 protected:
  void Click() override { PostMessage(kRelease); }
};
}  // namespace

TEST(UiPosted, AControlMayFreeItselfFromAPostedMessage) {
  // How a window closes itself from one of its own handlers: it posts itself a message and is
  // freed when that arrives, outside any of its own event handling.
  EnsureUiApplication();
  auto* form = new TSelfFreeing();
  uitest::ShowWindow(*form, 50, 50);
  const TWinHandle h = form->Handle();
  QTest::mouseClick(form->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NE(TWinControl::FromHandle(h), nullptr);  // not from inside the click
  EXPECT_TRUE(uitest::WaitFor([&] { return TWinControl::FromHandle(h) == nullptr; }));
}
