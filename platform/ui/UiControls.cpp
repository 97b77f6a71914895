#include "UiControls.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QImage>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

#include "UiApplication.h"
#include "UiKeys.h"
#include "UiMenus.h"
#include "UiScroll.h"

namespace dozo {

namespace {

QString ToQString(const WideString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The plain widget of a custom control: no background of its own (the screen image covers it).
class THostWidget : public QWidget {
 public:
  explicit THostWidget(QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
  }
  // Tab handling stays with the layer, which asks the control first.
  using QWidget::focusNextPrevChild;
};

constexpr const char* kControlProperty = "dozoControl";

}  // namespace

// Routes the widget's events into the control before the widget sees them.
class TControlEventFilter : public QObject {
 public:
  explicit TControlEventFilter(TWinControl* control) : control_(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_->widget_) return false;
    try {
      return control_->TranslateEvent(event);
    } catch (...) {
      HandleApplicationException(std::current_exception());
      return true;
    }
  }

 private:
  TWinControl* control_;
};

struct TWinControl::ScrollBarState {
  QScrollBar* bar = nullptr;
  TScrollInfo info{};
  bool shown = false;
  bool settingUp = false;  // our own changes of the Qt bar send no messages
};

DOZO_CLASS_IMPL(TWinControl) {}
DOZO_CLASS_IMPL(TCustomControl) {}

TWinControl::TWinControl(TComponent* owner) : TComponent(owner) { Init(nullptr); }

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TComponent(owner) { Init(widget); }

void TWinControl::Init(QWidget* widget) {
  EnsureUiApplication();
  wrapped_ = widget != nullptr;
  widget_ = widget ? widget : new THostWidget();
  widget_->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
  filter_ = std::make_unique<TControlEventFilter>(this);
  widget_->installEventFilter(filter_.get());
  handle_ = uidetail::RegisterWindow(this);
  font_.OnChange = [this] {
    if (!inDestroy_) {
      parentFont_ = false;
      Perform(CM_FONTCHANGED);
    }
  };
  for (auto& b : bars_) b = std::make_unique<ScrollBarState>();
}

namespace {
// The control whose press holds the implicit capture (main thread).
TWinControl* gPressedControl = nullptr;
bool gHintDropShadow = true;
}  // namespace

TWinControl::~TWinControl() {
  inDestroy_ = true;
  if (gPressedControl == this) gPressedControl = nullptr;
  widget_->removeEventFilter(filter_.get());
  uidetail::UnregisterWindow(handle_);
  // Child controls go with their parent, the last first.
  while (!children_.empty()) delete children_.back();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  widget_->setProperty(kControlProperty, QVariant());
  delete widget_;
}

TWinControl* TWinControl::FromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return static_cast<TWinControl*>(v.value<void*>());
  }
  return nullptr;
}

TWinControl* TWinControl::FromHandle(TWinHandle handle) { return uidetail::LookupWindow(handle); }

TWinControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return children_[size_t(index)];
}

bool TWinControl::ContainsControl(const TWinControl* control) const {
  for (const TWinControl* c = control; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent && ContainsControl(parent)) throw EInvalidOperation("A control cannot be its own parent");
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    if (align_ != alNone) parent_->Realign();
  }
  parent_ = parent;
  hostWindow_ = nullptr;
  const QRect g = widget_->geometry();
  widget_->setParent(parent ? parent->widget_ : nullptr);
  widget_->setGeometry(g);
  if (parent) {
    parent->children_.push_back(this);
    // The parent's own scroll bars stay on top of its children.
    for (auto& b : parent->bars_)
      if (b->bar) b->bar->raise();
    if (parentFont_) ParentFontChanged();
  }
  ApplyVisibility();
  if (align_ != alNone) ParentRealign();
}

void TWinControl::SetParentWindow(QWidget* host) {
  if (parent_) SetParent(nullptr);
  hostWindow_ = host;
  const QRect g = widget_->geometry();
  widget_->setParent(host);
  widget_->setGeometry(g);
  // A host window that goes first would take this control's widget with it.
  if (host) {
    QObject::connect(host, &QObject::destroyed, widget_, [this](QObject* gone) {
      if (gone != hostWindow_) return;
      hostWindow_ = nullptr;
      widget_->hide();
      widget_->setParent(nullptr);
    });
  }
  ApplyVisibility();
}

void TWinControl::BringToFront() { widget_->raise(); }

void TWinControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  ParentRealign();
}

void TWinControl::ParentRealign() {
  if (parent_ && !parent_->aligning_) parent_->Realign();
}

void TWinControl::Realign() {
  if (aligning_) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  aligning_ = true;
  try {
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (TWinControl* c : std::vector<TWinControl*>(children_)) {
        if (c->align_ != a || !c->visible_) continue;
        const int32_t w = c->Width(), h = c->Height();
        switch (a) {
          case alTop: c->SetBounds(r.Left, r.Top, r.Width(), h); r.Top = std::min(r.Bottom, r.Top + h); break;
          case alBottom: c->SetBounds(r.Left, r.Bottom - h, r.Width(), h); r.Bottom = std::max(r.Top, r.Bottom - h); break;
          case alLeft: c->SetBounds(r.Left, r.Top, w, r.Height()); r.Left = std::min(r.Right, r.Left + w); break;
          case alRight: c->SetBounds(r.Right - w, r.Top, w, r.Height()); r.Right = std::max(r.Left, r.Right - w); break;
          default: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        }
      }
    }
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

int32_t TWinControl::Left() const { return widget_->x(); }
int32_t TWinControl::Top() const { return widget_->y(); }
int32_t TWinControl::Width() const { return widget_->width(); }
int32_t TWinControl::Height() const { return widget_->height(); }

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  const QSize before = widget_->size();
  widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // A hidden widget gets its resize event only when shown; the client size must be right now.
  if (!widget_->isVisible() && widget_->size() != before) {
    LayoutScrollBars();
    ClientSizeChanged();
    Realign();
    Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
  }
  if (align_ != alNone) ParentRealign();
}

TRect TWinControl::ClientRect() const {
  int w = widget_->width(), h = widget_->height();
  if (bars_[sb::VERT]->shown) w -= GetSystemMetrics(sm::CXVSCROLL);
  if (bars_[sb::HORZ]->shown) h -= GetSystemMetrics(sm::CYHSCROLL);
  return Rect(0, 0, std::max(0, w), std::max(0, h));
}

TPoint TWinControl::ClientToScreen(TPoint p) const {
  QPoint q = widget_->mapToGlobal(QPoint(p.X, p.Y));
  return {q.x(), q.y()};
}

TPoint TWinControl::ScreenToClient(TPoint p) const {
  QPoint q = widget_->mapFromGlobal(QPoint(p.X, p.Y));
  return {q.x(), q.y()};
}

void TWinControl::ApplyVisibility() {
  // A control that loses its parent has no window to show in until it is shown on its own.
  const bool show = visible_ && (parent_ || hostWindow_);
  if (widget_->isHidden() == show) widget_->setVisible(show);
}

void TWinControl::SetVisible(bool visible) {
  if (visible == visible_ && widget_->isHidden() != visible) return;
  const bool changed = visible != visible_;
  visible_ = visible;
  if (parent_ || hostWindow_)
    ApplyVisibility();
  else
    widget_->setVisible(visible);  // a window of its own
  if (changed) {
    if (align_ != alNone) ParentRealign();
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  }
}

bool TWinControl::Showing() const { return widget_->isVisible(); }

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  widget_->setEnabled(enabled);
  Perform(CM_ENABLEDCHANGED);
}

void TWinControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value && parent_) ParentFontChanged();
}

void TWinControl::ParentFontChanged() {
  if (!parent_) return;
  auto keep = font_.OnChange;
  font_.OnChange = nullptr;
  font_.Assign(parent_->font_);
  font_.OnChange = keep;
  Perform(CM_FONTCHANGED);
}

void TWinControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Perform(CM_COLORCHANGED);
}

void TWinControl::SetText(const WideString& text) {
  if (text == text_) return;
  text_ = text;
  Perform(CM_TEXTCHANGED);
}

void TWinControl::SetTabStop(bool value) {
  tabStop_ = value;
  // Without a tab stop the control takes the focus only when asked (SetFocus).
  if (PaintsItself()) widget_->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

bool TWinControl::CanFocus() const {
  for (const TWinControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return widget_->isVisible() && widget_->isEnabled();
}

bool TWinControl::Focused() const { return widget_->hasFocus(); }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (QWidget* w = widget_->window()) w->activateWindow();
  widget_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  ShowCursorShape(cursor);
  Perform(CM_CURSORCHANGED);
}

void TWinControl::ShowCursorShape(TCursor cursor) {
  widget_->setCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShape(cursor))));
}

void TWinControl::ActivateHint(const WideString& text, TPoint screenPos) {
  if (text.empty())
    QToolTip::hideText();
  else
  {
    QToolTip::showText(QPoint(screenPos.X, screenPos.Y), ToQString(text), widget_);
    // The tip window is the toolkit's own; it loses its shadow once it exists.
    if (!gHintDropShadow)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->setWindowFlag(Qt::NoDropShadowWindowHint, true);
  }
}

// Cancelling a mouse capture; hints without a drop shadow.
bool HintDropShadow() { return gHintDropShadow; }
void SetHintDropShadow(bool value) { gHintDropShadow = value; }

TWinControl* GetCaptureControl() {
  if (QWidget* grabber = QWidget::mouseGrabber())
    if (TWinControl* c = TWinControl::FromWidget(grabber)) return c;
  TWinControl* c = gPressedControl;
  return c && c->MouseCapture() ? c : nullptr;
}

void CancelMouseCapture() {
  if (TWinControl* c = GetCaptureControl()) c->Perform(WM_CANCELMODE);
}

bool TWinControl::MouseCapture() const { return pressed_ || QWidget::mouseGrabber() == widget_; }

void TWinControl::SetMouseCapture(bool capture) {
  if (capture) {
    if (widget_->isVisible()) widget_->grabMouse();
  } else {
    if (QWidget::mouseGrabber() == widget_) widget_->releaseMouse();
    pressed_ = false;
  }
}

// ---- messages -------------------------------------------------------------------------------

intptr_t TWinControl::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  TMessage m{msg, wParam, lParam, 0, {}};
  Perform(m);
  return m.Result;
}

void TWinControl::Perform(TMessage& m) {
  // The input filter comes before any handler, the derived controls' WndProc included.
  if (inputBlocked_.load() && IsUserInputMessage(m.Msg)) return;
  WndProc(m);
}

bool TWinControl::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
  return dozo::PostMessage(handle_, msg, wParam, lParam);
}

void TWinControl::Broadcast(TMessage& message) {
  // A copy: a handler may add or remove children.
  std::vector<TWinControl*> list = children_;
  for (TWinControl* c : list) {
    if (std::find(children_.begin(), children_.end(), c) == children_.end()) continue;
    c->Perform(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::WndProc(TMessage& m) { DefaultHandler(m); }

namespace {
// Standard widgets that open a context menu of their own (cut, copy, paste, ...).
bool HasOwnContextMenu(QWidget* w) {
  if (w->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w);
}
}  // namespace

void TWinControl::DefaultHandler(TMessage& m) {
  const TPoint p = LParamPoint(m.LParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: {
      const TMouseButton b = m.Msg == WM_LBUTTONDOWN ? mbLeft : m.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      if (b == mbLeft) clicked_ = true;
      MouseDown(b, m.Shift, p.X, p.Y);
      break;
    }
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      const TMouseButton b = m.Msg == WM_LBUTTONDBLCLK ? mbLeft : m.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle;
      if (b == mbLeft) DblClick();
      TShiftState s = m.Shift;
      MouseDown(b, s.Include(ssDouble), p.X, p.Y);
      break;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const TMouseButton b = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      if (b == mbLeft && clicked_) {
        clicked_ = false;
        if (PtInRect(ClientRect(), p)) Click();
      }
      MouseUp(b, m.Shift, p.X, p.Y);
      // The window system asks for the context menu once the right button is up.
      if (b == mbRight && !inDestroy_) {
        const TPoint screen = ClientToScreen(p);
        Perform(WM_CONTEXTMENU, uintptr_t(handle_), MakeLParam(screen.X, screen.Y));
      }
      break;
    }
    case WM_CONTEXTMENU: {
      // (-1, -1): asked from the keyboard.
      TPoint screen = p, client;
      if (p.X == -1 && p.Y == -1) {
        client = KeyboardContextPoint();
        screen = ClientToScreen(client);
      } else {
        client = ScreenToClient(p);
      }
      if (TPopupMenu* menu = ContextMenuAt(client)) {
        menu->SetPopupComponent(this);
        menu->Popup(screen.X, screen.Y);
        m.Result = 1;
      } else if (parent_ && !HasOwnContextMenu(widget_)) {
        // An edit's own menu stands; anything else asks its parent.
        parent_->Perform(m);
      }
      break;
    }
    case WM_MOUSEMOVE: MouseMove(m.Shift, p.X, p.Y); break;
    // A cancelled capture forgets the press, so no click follows the release.
    case WM_CANCELMODE:
      clicked_ = false;
      SetMouseCapture(false);
      break;
    case WM_MOUSEWHEEL: {
      TMessage w{CM_MOUSEWHEEL, m.WParam, m.LParam, 0, m.Shift};
      Perform(w);
      m.Result = w.Result;
      break;
    }
    case CM_MOUSEWHEEL: {
      const int32_t delta = int16_t(HiWord(m.WParam));
      if (DoMouseWheel(m.Shift, delta, p)) {
        m.Result = 1;
      } else if (parent_) {
        parent_->Perform(m);
      }
      break;
    }
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
      uint16_t key = uint16_t(m.WParam);
      KeyDown(key, m.Shift);
      m.Result = key == 0 ? 1 : 0;  // 1: the key was taken
      // The menu key and Shift+F10 ask for the context menu when no handler took them.
      const bool shiftOnly = m.Shift.Contains(ssShift) && !m.Shift.Contains(ssCtrl) && !m.Shift.Contains(ssAlt);
      if (key == vk::APPS || (key == vk::F1 + 9 && shiftOnly)) {
        Perform(WM_CONTEXTMENU, uintptr_t(handle_), MakeLParam(-1, -1));
        m.Result = 1;
      }
      break;
    }
    case WM_KEYUP: case WM_SYSKEYUP: {
      uint16_t key = uint16_t(m.WParam);
      KeyUp(key, m.Shift);
      m.Result = key == 0 ? 1 : 0;
      break;
    }
    case WM_CHAR: case WM_SYSCHAR: {
      char16_t ch = char16_t(m.WParam);
      KeyPress(ch);
      m.Result = ch == 0 ? 1 : 0;
      break;
    }
    case WM_SETCURSOR:
      ShowCursorShape(cursor_);
      break;
    case WM_NCHITTEST: {
      const TPoint c = ScreenToClient(p);
      m.Result = PtInRect(ClientRect(), c) ? ht::CLIENT : bars_[sb::VERT]->shown && c.X >= ClientWidth() ? ht::VSCROLL
                                                                                                     : ht::HSCROLL;
      break;
    }
    case WM_SIZE: Resize(); break;
    case WM_SETFOCUS: DoEnter(); break;
    case WM_KILLFOCUS: DoExit(); break;
    case CM_MOUSEENTER: MouseEnter(); break;
    case CM_MOUSELEAVE: MouseLeave(); break;
    case CM_FONTCHANGED: {
      FontChanged();
      std::vector<TWinControl*> list = children_;
      for (TWinControl* c : list)
        if (c->parentFont_) c->ParentFontChanged();
      break;
    }
    case CM_COLORCHANGED: ColorChanged(); Invalidate(); break;
    case CM_ENABLEDCHANGED: EnabledChanged(); Invalidate(); break;
    case CM_VISIBLECHANGED: VisibleChanged(); break;
    case CM_SHOWINGCHANGED: ShowingChanged(); break;
    case CM_DIALOGKEY: Broadcast(m); break;
    case CM_HINTSHOW: break;  // the hint text stands as it is
    default: break;
  }
}

// ---- context menu ---------------------------------------------------------------------------

void TWinControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
  // A standard widget would open its own menu beside this one.
  if (wrapped_) widget_->setContextMenuPolicy(menu ? Qt::PreventContextMenu : Qt::DefaultContextMenu);
}

TPopupMenu* TWinControl::ContextMenuAt(TPoint) { return popupMenu_; }

TPoint TWinControl::KeyboardContextPoint() { return {0, 0}; }

void TWinControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

// ---- handlers -------------------------------------------------------------------------------

void TWinControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TWinControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TWinControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TWinControl::Click() {
  if (OnClick) OnClick(this);
}
void TWinControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
bool TWinControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}
void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TWinControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---- timers ---------------------------------------------------------------------------------

bool TWinControl::SetTimer(uint32_t id, uint32_t milliseconds) {
  KillTimer(id);
  const int qtId = widget_->startTimer(std::chrono::milliseconds(std::max<uint32_t>(1, milliseconds)),
                                       milliseconds < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
  if (qtId == 0) return false;
  timers_[id] = qtId;
  return true;
}

bool TWinControl::KillTimer(uint32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  widget_->killTimer(it->second);
  timers_.erase(it);
  return true;
}

// ---- scroll bars ----------------------------------------------------------------------------

void TWinControl::SetScrollBars(TScrollStyle style) {
  if (style == scrollStyle_) return;
  scrollStyle_ = style;
  UpdateScrollBarShown(sb::HORZ);
  UpdateScrollBarShown(sb::VERT);
}

QScrollBar* TWinControl::ScrollBarWidget(int bar) const {
  if (bar != sb::HORZ && bar != sb::VERT) return nullptr;
  ScrollBarState& st = *bars_[bar];
  if (!st.bar) {
    st.bar = new QScrollBar(bar == sb::HORZ ? Qt::Horizontal : Qt::Vertical, widget_);
    st.bar->hide();
    st.bar->setFocusPolicy(Qt::NoFocus);
    st.bar->setSingleStep(1);
    auto* self = const_cast<TWinControl*>(this);
    QObject::connect(st.bar, &QAbstractSlider::actionTriggered, st.bar,
                     [self, bar](int action) { CallFromQt([&] { self->OnScrollBarAction(bar, action); }); });
    QObject::connect(st.bar, &QAbstractSlider::sliderReleased, st.bar,
                     [self, bar] { CallFromQt([&] { self->OnScrollBarReleased(bar); }); });
  }
  return st.bar;
}

namespace {
int32_t MaxScrollPos(const TScrollInfo& i) {
  const int32_t page = i.nPage > 0 ? int32_t(i.nPage) - 1 : 0;
  return std::max(i.nMin, i.nMax - page);
}
}  // namespace

int32_t TWinControl::SetScrollInfo(int bar, const TScrollInfo& info, bool redraw) {
  if (bar != sb::HORZ && bar != sb::VERT) return 0;
  ScrollBarState& st = *bars_[bar];
  TScrollInfo& s = st.info;
  if (info.fMask & sif::RANGE) {
    s.nMin = info.nMin;
    s.nMax = std::max(info.nMin, info.nMax);
  }
  if (info.fMask & sif::PAGE) s.nPage = std::min<uint32_t>(info.nPage, uint32_t(s.nMax - s.nMin + 1));
  if (info.fMask & sif::POS) s.nPos = info.nPos;
  s.nPos = std::clamp(s.nPos, s.nMin, MaxScrollPos(s));
  s.fMask = (s.fMask & sif::DISABLENOSCROLL) | (info.fMask & sif::DISABLENOSCROLL);
  if ((info.fMask & sif::DISABLENOSCROLL) == 0 && (info.fMask & (sif::RANGE | sif::PAGE))) s.fMask = 0;
  QScrollBar* q = ScrollBarWidget(bar);
  st.settingUp = true;
  q->setRange(s.nMin, MaxScrollPos(s));
  q->setPageStep(std::max<int>(1, int(s.nPage)));
  if (!q->isSliderDown()) q->setValue(s.nPos);
  st.settingUp = false;
  UpdateScrollBarShown(bar);
  if (redraw) q->update();
  return s.nPos;
}

bool TWinControl::GetScrollInfo(int bar, TScrollInfo& info) const {
  if (bar != sb::HORZ && bar != sb::VERT) return false;
  const ScrollBarState& st = *bars_[bar];
  const uint32_t mask = info.fMask;
  if (mask & sif::RANGE) { info.nMin = st.info.nMin; info.nMax = st.info.nMax; }
  if (mask & sif::PAGE) info.nPage = st.info.nPage;
  if (mask & sif::POS) info.nPos = st.info.nPos;
  if (mask & sif::TRACKPOS) info.nTrackPos = st.bar && st.bar->isSliderDown() ? st.bar->sliderPosition() : st.info.nPos;
  return true;
}

int32_t TWinControl::SetScrollPos(int bar, int32_t pos, bool redraw) {
  TScrollInfo i;
  i.fMask = sif::POS;
  i.nPos = pos;
  return SetScrollInfo(bar, i, redraw);
}

int32_t TWinControl::GetScrollPos(int bar) const {
  if (bar != sb::HORZ && bar != sb::VERT) return 0;
  return bars_[bar]->info.nPos;
}

bool TWinControl::ScrollBarShown(int bar) const {
  return (bar == sb::HORZ || bar == sb::VERT) && bars_[bar]->shown;
}

void TWinControl::UpdateScrollBarShown(int bar) {
  ScrollBarState& st = *bars_[bar];
  const bool wanted = bar == sb::HORZ ? (scrollStyle_ == TScrollStyle::ssHorizontal || scrollStyle_ == TScrollStyle::ssBoth)
                                      : (scrollStyle_ == TScrollStyle::ssVertical || scrollStyle_ == TScrollStyle::ssBoth);
  const TScrollInfo& s = st.info;
  const bool scrollable = s.nMax > s.nMin && (s.nPage == 0 || uint32_t(s.nMax - s.nMin + 1) > s.nPage);
  const bool keep = (s.fMask & sif::DISABLENOSCROLL) != 0;
  const bool show = wanted && (scrollable || keep);
  if (st.bar) st.bar->setEnabled(scrollable);
  if (show == st.shown) return;
  st.shown = show;
  LayoutScrollBars();
  // The client area changed size: the control hears of it at once, as the platform did.
  ClientSizeChanged();
  Realign();
  Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
}

void TWinControl::LayoutScrollBars() {
  const int vw = GetSystemMetrics(sm::CXVSCROLL), hh = GetSystemMetrics(sm::CYHSCROLL);
  const TRect c = ClientRect();
  for (int bar : {sb::HORZ, sb::VERT}) {
    ScrollBarState& st = *bars_[bar];
    if (!st.shown) {
      if (st.bar) st.bar->hide();
      continue;
    }
    QScrollBar* q = ScrollBarWidget(bar);
    if (bar == sb::VERT)
      q->setGeometry(c.Right, 0, vw, c.Bottom);
    else
      q->setGeometry(0, c.Bottom, c.Right, hh);
    q->raise();
    q->show();
  }
}

void TWinControl::OnScrollBarAction(int bar, int action) {
  ScrollBarState& st = *bars_[bar];
  if (st.settingUp) return;
  uint32_t code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = sb::LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = sb::LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = sb::PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = sb::PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = sb::TOP; break;
    case QAbstractSlider::SliderToMaximum: code = sb::BOTTOM; break;
    case QAbstractSlider::SliderMove: code = sb::THUMBTRACK; break;
    default: return;
  }
  int32_t pos = st.info.nPos;
  if (code == sb::THUMBTRACK) {
    pos = st.bar->sliderPosition();  // the thumb follows the mouse while it is dragged
  } else {
    // The control moves the thumb itself (through SetScrollInfo) when it scrolls.
    st.settingUp = true;
    st.bar->setSliderPosition(st.info.nPos);
    st.settingUp = false;
  }
  Perform(bar == sb::HORZ ? WM_HSCROLL : WM_VSCROLL, code | (uintptr_t(uint16_t(pos)) << 16), 0);
}

void TWinControl::OnScrollBarReleased(int bar) {
  ScrollBarState& st = *bars_[bar];
  if (st.settingUp) return;
  const int32_t pos = st.bar->sliderPosition();
  const uint32_t msg = bar == sb::HORZ ? WM_HSCROLL : WM_VSCROLL;
  Perform(msg, sb::THUMBPOSITION | (uintptr_t(uint16_t(pos)) << 16), 0);
  Perform(msg, sb::ENDSCROLL, 0);
  // The thumb rests where the control put it.
  st.settingUp = true;
  st.bar->setValue(st.info.nPos);
  st.settingUp = false;
}

// ---- painting -------------------------------------------------------------------------------

void TWinControl::Invalidate() { widget_->update(); }
void TWinControl::InvalidateRect(const TRect& rect) { widget_->update(ToQRect(rect)); }
void TWinControl::Update() {
  if (widget_->isVisible()) widget_->repaint(widget_->visibleRegion().boundingRect());
}

// ---- event translation ----------------------------------------------------------------------

bool TWinControl::WidgetEvent(QEvent*) { return false; }

void TWinControl::SendMouse(uint32_t msg, TShiftState shift, TPoint client) {
  TMessage m{msg, ShiftToMouseKeys(shift), MakeLParam(client.X, client.Y), 0, shift};
  Perform(m);
}

bool TWinControl::TranslateKey(QEvent* event, bool down) {
  auto* ke = static_cast<QKeyEvent*>(event);
  const uint16_t key = VirtualKeyFromQt(ke->key(), uint32_t(ke->modifiers()));
  if (key == 0 && ke->text().isEmpty()) return false;
  TShiftState shift = ShiftStateFromQt(uint32_t(ke->modifiers()));
  if (ke->key() == Qt::Key_Backtab) shift.Include(ssShift);
  // A modifier key is held while its own press is handled, and no longer at its release.
  const TShiftStateItem own = key == vk::SHIFT ? ssShift : key == vk::CONTROL ? ssCtrl : ssAlt;
  if (key == vk::SHIFT || key == vk::CONTROL || key == vk::MENU) {
    if (down)
      shift.Include(own);
    else
      shift.Exclude(own);
  }
  const bool alt = shift.Contains(ssAlt);
  intptr_t keyData = 1;
  if (alt) keyData |= intptr_t(1) << 29;
  if (ke->isAutoRepeat()) keyData |= intptr_t(1) << 30;
  if (!down) {
    if (key == 0) return false;
    keyData |= intptr_t(3) << 30;
    TMessage m{alt ? WM_SYSKEYUP : WM_KEYUP, key, keyData, 0, shift};
    Perform(m);
    return PaintsItself() || m.Result != 0;
  }
  if (key != 0) {
    // Dialog keys: a key the control does not ask for goes to the dialog handling of the window
    // first (Ctrl+Tab of a page control, a form's Tab navigation).
    const uint32_t mask = DialogCodeMaskForKey(key);
    if (mask != 0 && !inputBlocked_.load() && (Perform(WM_GETDLGCODE) & mask) == 0) {
      TWinControl* top = this;
      while (top->parent_) top = top->parent_;
      TMessage d{CM_DIALOGKEY, key, keyData, 0, shift};
      top->Perform(d);
      if (d.Result != 0) return true;
      // Tab moves the focus as the window system does it; other keys never travel to the parent.
      if (key == vk::TAB) {
        auto* host = dynamic_cast<THostWidget*>(widget_);
        if (!host) return false;
        if (!shift.Contains(ssCtrl) && !alt) host->focusNextPrevChild(!shift.Contains(ssShift));
        return true;
      }
    }
    TMessage m{alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, keyData, 0, shift};
    Perform(m);
    if (m.Result != 0) return true;  // the handler took the key
    if (inputBlocked_.load()) return true;
  }
  bool taken = false;
  const QString text = ke->text();
  for (QChar c : text) {
    TMessage m{alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), keyData, 0, shift};
    Perform(m);
    if (m.Result != 0) taken = true;
  }
  return PaintsItself() || taken;
}

bool TWinControl::TranslateEvent(QEvent* event) {
  if (WidgetEvent(event)) return true;
  const bool own = PaintsItself();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint pos = me->position().toPoint();
      TShiftState shift = ShiftStateFromQt(uint32_t(me->modifiers()), uint32_t(me->buttons()));
      const bool dbl = event->type() == QEvent::MouseButtonDblClick;
      const bool down = event->type() != QEvent::MouseButtonRelease;
      uint32_t base;
      switch (me->button()) {
        case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
        case Qt::RightButton: base = WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
        default: return own;
      }
      if (down) {
        pressed_ = true;
        gPressedControl = this;  // the implicit capture of a press
        if (own && tabStop_ && CanFocus() && !Focused()) widget_->setFocus(Qt::MouseFocusReason);
      } else if (me->buttons() == Qt::NoButton) {
        pressed_ = false;
      }
      const uint32_t msg = dbl ? base + 2 : down ? base : base + 1;
      SendMouse(msg, shift, {pos.x(), pos.y()});
      return own;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint pos = me->position().toPoint();
      const QPoint g = me->globalPosition().toPoint();
      TShiftState shift = ShiftStateFromQt(uint32_t(me->modifiers()), uint32_t(me->buttons()));
      // The cursor is chosen at the hit point before the move is handled.
      TMessage hit{WM_NCHITTEST, 0, MakeLParam(g.x(), g.y()), 0, shift};
      Perform(hit);
      if (me->buttons() == Qt::NoButton) {
        TMessage cur{WM_SETCURSOR, uintptr_t(handle_), MakeLParam(int32_t(hit.Result), WM_MOUSEMOVE), 0, shift};
        Perform(cur);
      }
      SendMouse(WM_MOUSEMOVE, shift, {pos.x(), pos.y()});
      return own;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(event);
      const QPoint g = we->globalPosition().toPoint();
      TShiftState shift = ShiftStateFromQt(uint32_t(we->modifiers()), uint32_t(we->buttons()));
      const int delta = we->angleDelta().y();  // the vertical wheel only
      // Fine-grained wheels arrive in small steps: whole notches (120) make a message.
      wheelRest_ += delta;
      const int notches = wheelRest_ / 120;
      if (notches != 0) {
        const int32_t d = notches * 120;
        wheelRest_ -= d;
        TMessage m{WM_MOUSEWHEEL, (uintptr_t(uint16_t(int16_t(d))) << 16) | ShiftToMouseKeys(shift),
                   MakeLParam(g.x(), g.y()), 0, shift};
        Perform(m);
      }
      return own;
    }
    case QEvent::KeyPress: return TranslateKey(event, true);
    case QEvent::KeyRelease: return TranslateKey(event, false);
    case QEvent::ShortcutOverride: {
      // Keys the control wants are not taken by shortcuts of the window.
      return false;
    }
    case QEvent::FocusIn: Perform(WM_SETFOCUS); return false;
    case QEvent::FocusOut: {
      TWinControl* next = FromWidget(QApplication::focusWidget());
      Perform(WM_KILLFOCUS, next ? uintptr_t(next->handle_) : 0);
      return false;
    }
    case QEvent::Enter: Perform(CM_MOUSEENTER); return false;
    case QEvent::Leave: Perform(CM_MOUSELEAVE); return false;
    case QEvent::Resize:
      LayoutScrollBars();
      ClientSizeChanged();
      Realign();
      Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
      return false;
    case QEvent::Show:
    case QEvent::Hide:
      if (!inDestroy_) Perform(CM_SHOWINGCHANGED, event->type() == QEvent::Show ? 1 : 0);
      return false;
    case QEvent::Timer: {
      const int qtId = static_cast<QTimerEvent*>(event)->timerId();
      for (const auto& [id, q] : timers_)
        if (q == qtId) {
          Perform(WM_TIMER, id);
          return true;
        }
      return false;
    }
    case QEvent::ToolTip: {
      if (!showHint_) return own;
      auto* he = static_cast<QHelpEvent*>(event);
      THintInfo info{hint_, {he->pos().x(), he->pos().y()}, {he->globalPos().x(), he->globalPos().y()}};
      const intptr_t r = Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info));
      if (r == 0 && !info.HintStr.empty())
        QToolTip::showText(QPoint(info.HintPos.X, info.HintPos.Y), ToQString(info.HintStr), widget_);
      else
        QToolTip::hideText();
      return true;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (widget_->isWindow()) {
        // LParam: the window being activated instead (0 when it is none of ours).
        TWinControl* other = event->type() == QEvent::WindowDeactivate ? FromWidget(QApplication::activeWindow()) : nullptr;
        Perform(WM_ACTIVATE, event->type() == QEvent::WindowActivate ? wa::ACTIVE : wa::INACTIVE,
                other && other != this ? intptr_t(other->handle_) : 0);
      }
      return false;
    default: return false;
  }
}

// ---- TCustomControl -------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner, nullptr) {
  screen_ = std::make_unique<QImage>(0, 0, QImage::Format_RGB32);
  canvas_ = std::make_unique<TCanvas>(screen_.get());
  canvas_->SetFont(Font());
  ClientSizeChanged();
}

TCustomControl::~TCustomControl() {
  canvas_->ReleasePainter();
}

TCanvas& TCustomControl::Canvas() {
  // Drawing outside a paint reaches the window at the next paint event.
  if (!inPaint_ && Widget()->isVisible()) Widget()->update();
  return *canvas_;
}

const QImage& TCustomControl::ScreenImage() const {
  canvas_->ReleasePainter();
  return *screen_;
}

void TCustomControl::ClientSizeChanged() {
  const TRect c = ClientRect();
  if (screen_->width() == c.Right && screen_->height() == c.Bottom) return;
  canvas_->ReleasePainter();
  QImage next(c.Right, c.Bottom, QImage::Format_RGB32);
  next.fill(QColor(0xFF, 0xFF, 0xFF));
  const int w = std::min(screen_->width(), c.Right), h = std::min(screen_->height(), c.Bottom);
  for (int y = 0; w > 0 && y < h; ++y)  // an empty image has no lines to copy
    std::memcpy(next.scanLine(y), screen_->constScanLine(y), size_t(w) * 4);
  const TRect kept = Rect(0, 0, w, h);
  *screen_ = std::move(next);
  canvas_->SetImage(screen_.get());
  invalid_ = invalid_.Intersected(TRegion(c));
  if (redrawOnResize_) {
    InvalidateRect(c);
  } else {
    for (const TRect& r : TRegion(c).Subtracted(TRegion(kept)).Rects()) InvalidateRect(r);
  }
}

void TCustomControl::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

void TCustomControl::Invalidate() { InvalidateRect(ClientRect()); }

void TCustomControl::InvalidateRect(const TRect& rect) {
  TRect r;
  if (!IntersectRect(r, rect, ClientRect())) return;
  invalid_ = invalid_.United(TRegion(r));
  Widget()->update(ToQRect(r));
}

void TCustomControl::ScrollWindow(int32_t dx, int32_t dy, const TRect* scrollRect, const TRect* clipRect) {
  const TRect client = ClientRect();
  TRect area = scrollRect ? *scrollRect : client;
  if (clipRect) IntersectRect(area, area, *clipRect);
  if (!IntersectRect(area, area, client)) return;
  canvas_->ReleasePainter();
  TRegion uncovered = ScrollImage(*screen_, dx, dy, area);
  // Invalid parts inside the area move with their pixels.
  const TRegion areaRgn(area);
  TRegion inside = invalid_.Intersected(areaRgn);
  if (!inside.IsEmpty()) {
    invalid_ = invalid_.Subtracted(areaRgn);
    inside.Offset(dx, dy);
    invalid_ = invalid_.United(inside.Intersected(areaRgn));
  }
  invalid_ = invalid_.United(uncovered);
  Widget()->update(ToQRect(area));
}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomControl::PaintWholeImage(const QImage& image) {
  const TRect c = ClientRect();
  const bool whole = inPaint_ && image.width() == c.Right && image.height() == c.Bottom &&
                     image.format() == QImage::Format_RGB32 && TRegion(c).Subtracted(paintRegion_).IsEmpty();
  if (!whole) {
    canvas_->CopyImage(Rect(0, 0, image.width(), image.height()), image, Rect(0, 0, image.width(), image.height()),
                       SRCCOPY);
    return;
  }
  canvas_->ReleasePainter();
  *screen_ = image;
}

void TCustomControl::FontChanged() { canvas_->SetFont(Font()); }

void TCustomControl::PaintHandler() {
  if (invalid_.IsEmpty()) return;
  paintRegion_ = invalid_;
  invalid_ = TRegion();
  const int level = canvas_->SaveDC();
  canvas_->SelectClipRgn(paintRegion_);
  inPaint_ = true;
  try {
    if (Perform(WM_ERASEBKGND) == 0 && !opaque_) {
      auto* under = dynamic_cast<TCustomControl*>(Parent());
      if (transparent_ && under) {
        const QImage& back = under->ScreenImage();
        const TRect box = paintRegion_.BoundingRect();
        canvas_->CopyImage(box, back, Bounds(Left() + box.Left, Top() + box.Top, box.Width(), box.Height()), SRCCOPY);
      } else {
        canvas_->FillRectWith(paintRegion_.BoundingRect(), Color());
      }
    }
    Paint();
  } catch (...) {
    inPaint_ = false;
    canvas_->RestoreDC(level);
    paintRegion_ = TRegion();
    throw;
  }
  inPaint_ = false;
  canvas_->RestoreDC(level);
  paintRegion_ = TRegion();
}

void TCustomControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: PaintHandler(); break;
    case WM_ERASEBKGND: break;  // answered 0: the layer fills with Color unless opaque
    default: TWinControl::DefaultHandler(m); break;
  }
}

bool TCustomControl::WidgetEvent(QEvent* event) {
  if (event->type() != QEvent::Paint) return false;
  auto* pe = static_cast<QPaintEvent*>(event);
  if (!invalid_.IsEmpty()) Perform(WM_PAINT);
  canvas_->ReleasePainter();
  QPainter p(Widget());
  for (const QRect& r : pe->region()) p.drawImage(r.topLeft(), *screen_, r);
  // The box between two scroll bars belongs to neither.
  if (ScrollBarShown(sb::HORZ) && ScrollBarShown(sb::VERT)) {
    const TRect c = ClientRect();
    const TColor face = ColorToRGB(clBtnFace);
    p.fillRect(QRect(c.Right, c.Bottom, Width() - c.Right, Height() - c.Bottom),
               QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
  }
  return true;
}

}  // namespace dozo
