#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "UiApplication.h"

namespace dozo::uitest {

int TProbe::Count(const std::string& what) const {
  int n = 0;
  for (const Event& e : Events) n += e.What == what;
  return n;
}

const Event* TProbe::Last(const std::string& what) const {
  for (auto it = Events.rbegin(); it != Events.rend(); ++it)
    if (it->What == what) return &*it;
  return nullptr;
}

void TProbe::WndProc(TMessage& m) {
  if (OnMessage) OnMessage(*this, m);
  switch (m.Msg) {
    case WM_GETDLGCODE:
      TCustomControl::WndProc(m);
      m.Result = DialogCode;
      return;
    case CM_DIALOGKEY:
      if (TakeDialogKeyCtrlTab && m.WParam == 9 && m.Shift.Contains(ssCtrl)) {
        Events.push_back({"dialogkey", m.Shift, 0, 0, int32_t(m.WParam)});
        m.Result = 1;
        return;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      Events.push_back({m.Msg == WM_HSCROLL ? "hscroll" : "vscroll", {}, 0, 0, LoWord(m.WParam), HiWord(m.WParam)});
      return;
    case WM_TIMER:
      Events.push_back({"timer", {}, 0, 0, int32_t(m.WParam)});
      return;
    case WM_NCHITTEST:
      HitPoint = ScreenToClient(LParamPoint(m.LParam));
      break;
    case WM_SETCURSOR:
      if (CursorLeftOfTen != crDefault && HitPoint.X < 10) {
        ShowCursorShape(CursorLeftOfTen);
        m.Result = 1;
        return;
      }
      break;
    default:
      if (m.Msg >= WM_USER && m.Msg < CM_BASE) {
        Events.push_back({"user", {}, 0, 0, int32_t(m.WParam), int32_t(m.LParam)});
        return;
      }
      break;
  }
  TCustomControl::WndProc(m);
}

void TProbe::MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  Events.push_back({"down", s, x, y, int32_t(b)});
  TCustomControl::MouseDown(b, s, x, y);
}
void TProbe::MouseMove(TShiftState s, int32_t x, int32_t y) {
  Events.push_back({"move", s, x, y});
  TCustomControl::MouseMove(s, x, y);
}
void TProbe::MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  Events.push_back({"up", s, x, y, int32_t(b)});
  TCustomControl::MouseUp(b, s, x, y);
}
void TProbe::Click() { Events.push_back({"click"}); TCustomControl::Click(); }
void TProbe::DblClick() { Events.push_back({"dblclick"}); TCustomControl::DblClick(); }
void TProbe::KeyDown(uint16_t& key, TShiftState s) {
  Events.push_back({"key", s, 0, 0, key});
  TCustomControl::KeyDown(key, s);
}
void TProbe::KeyUp(uint16_t& key, TShiftState s) {
  Events.push_back({"keyup", s, 0, 0, key});
  TCustomControl::KeyUp(key, s);
}
void TProbe::KeyPress(char16_t& key) {
  Events.push_back({"char", {}, 0, 0, int32_t(key)});
  TCustomControl::KeyPress(key);
}
bool TProbe::DoMouseWheel(TShiftState s, int32_t delta, TPoint pos) {
  Events.push_back({"wheel", s, pos.X, pos.Y, delta});
  return TCustomControl::DoMouseWheel(s, delta, pos);
}
void TProbe::Resize() {
  Events.push_back({"resize", {}, ClientWidth(), ClientHeight()});
  TCustomControl::Resize();
}
void TProbe::DoEnter() { Events.push_back({"enter"}); TCustomControl::DoEnter(); }
void TProbe::DoExit() { Events.push_back({"exit"}); TCustomControl::DoExit(); }
void TProbe::MouseEnter() { Events.push_back({"mouseenter"}); TCustomControl::MouseEnter(); }
void TProbe::MouseLeave() { Events.push_back({"mouseleave"}); TCustomControl::MouseLeave(); }
void TProbe::FontChanged() { Events.push_back({"font"}); TCustomControl::FontChanged(); }
void TProbe::ShowingChanged() { Events.push_back({"showing", {}, 0, 0, Showing() ? 1 : 0}); }
void TProbe::Paint() {
  Painted.push_back(PaintRegion().BoundingRect());
  if (PaintBody) PaintBody(*this);
}

void ShowWindow(TWinControl& c, int32_t width, int32_t height) {
  c.SetBounds(0, 0, width, height);
  c.Show();
  QWidget* w = c.Widget();
  w->activateWindow();
  (void)QTest::qWaitForWindowExposed(w);
  QCoreApplication::processEvents();
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return pred();
}

}  // namespace dozo::uitest
