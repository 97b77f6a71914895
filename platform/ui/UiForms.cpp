#include "UiForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiMenus.h"
#include "UiWindowHandles.h"

namespace dozo {

DOZO_CLASS_IMPL(TForm) {}
DOZO_CLASS_IMPL(TApplicationEvents) {}

namespace {

QString Q(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

TRect FromQRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

std::vector<TApplicationEvents*>& AppEventsList() {
  static std::vector<TApplicationEvents*> list;
  return list;
}

}  // namespace

TRect ScreenRect() {
  EnsureUiApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? FromQRect(s->geometry()) : Rect(0, 0, 1024, 768);
}

TRect ScreenWorkArea() {
  EnsureUiApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? FromQRect(s->availableGeometry()) : Rect(0, 0, 1024, 768);
}

// ---- TForm -------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);  // a form shows when asked to
  SetTabStop(false);
  ApplyWindowFlags();
}

TForm::~TForm() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }
  // Pop-ups of this form become windows of their own before its widget goes.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->parentWidget() == Widget()) {
      if (auto* f = dynamic_cast<TForm*>(FromWidget(w)); f && f != this) f->SetPopupParent(nullptr);
    }
  }
}

// A form embedded into a window known only by its handle.
void TForm::SetParentWindowHandle(intptr_t hostWindow) {
  if (hostWindow == 0) {
    if (!HostWindow()) return;
    SetParentWindow(nullptr);
    ApplyWindowFlags();
    return;
  }
  QWidget* host = WidgetOfWindowHandle(hostWindow);
  if (!host) throw EInvalidOperation("No window has the handle " + std::to_string(hostWindow));
  if (host == Widget() || Widget()->isAncestorOf(host))
    throw EInvalidOperation("A form cannot be placed into a window of its own");
  if (host == HostWindow()) return;
  SetParentWindow(host);
}

intptr_t TForm::ParentWindowHandle() const { return HostWindow() ? WindowHandleOf(HostWindow()) : 0; }

void TForm::SetCaption(const WideString& caption) {
  SetText(caption);
  Widget()->setWindowTitle(Q(caption));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetToolWindow(bool value) {
  if (value == toolWindow_) return;
  toolWindow_ = value;
  ApplyWindowFlags();
}

void TForm::SetPopupParent(TForm* parent) {
  if (parent == popupParent_) return;
  if (parent == this) throw EInvalidOperation("A form cannot be its own pop-up parent");
  popupParent_ = parent;
  ApplyWindowFlags();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu_ && menu_ != menu && menu_->Bar()) menu_->Bar()->hide();
  menu_ = menu;
  if (menu_) {
    menu_->FreeNotification(this);
    menu_->BuildBar(Widget());
  }
  Realign();
}

void TForm::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == menu_) menu_ = nullptr;
}

void TForm::AdjustClientRect(TRect& rect) {
  if (menu_ && menu_->Bar() && menu_->Bar()->parentWidget() == Widget()) rect.Top += menu_->BarHeight();
}

void TForm::Resize() {
  if (menu_ && menu_->Bar()) menu_->Bar()->setGeometry(0, 0, Width(), menu_->BarHeight());
  TCustomControl::Resize();
}

void TForm::SetClientSize(int32_t width, int32_t height) {
  const TRect c = ClientRect();
  SetBounds(Left(), Top(), Width() - c.Width() + width, Height() - c.Height() + height);
}

void TForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  // A form placed into another control or a host window is a child, not a window.
  if (Parent() || (w->parentWidget() && !w->isWindow())) return;
  Qt::WindowFlags f;
  switch (borderStyle_) {
    case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool; break;
    case bsSingle:
    case bsSizeable: f = Qt::Window; break;
  }
  if (toolWindow_) f = (f & ~Qt::WindowType_Mask) | Qt::Tool;
  if (borderStyle_ == bsNone) f |= Qt::FramelessWindowHint;
  const bool visible = w->isVisible();
  const QRect g = w->geometry();
  w->setParent(popupParent_ ? popupParent_->Widget() : nullptr, f);
  w->setGeometry(g);
  if (visible) w->show();
}

QWidget* WindowUserWorksIn(QWidget* preferred, const QWidget* except) {
  auto usable = [except](QWidget* w) { return w && w != except && w->isVisible() ? w : nullptr; };
  if (QWidget* w = usable(QApplication::activeWindow())) return w;
  if (preferred)
    if (QWidget* w = usable(preferred->window())) return w;
  if (QWidget* f = QApplication::focusWidget())
    if (QWidget* w = usable(f->window())) return w;
  QWidget* best = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (!usable(w) || (type != Qt::Window && type != Qt::Dialog)) continue;
    if (!best || w->width() * w->height() > best->width() * best->height()) best = w;
  }
  return best;
}

QWidget* TForm::OwnerWindow() const {
  if (popupParent_) {
    QWidget* w = popupParent_->Widget()->window();
    return w != Widget() && w->isVisible() ? w : nullptr;
  }
  return WindowUserWorksIn(nullptr, Widget());
}

void TForm::PlaceOnShow() {
  if (position_ == TPosition::poDesigned) return;
  const TRect screen = ScreenWorkArea();
  TRect area = screen;
  if (position_ == TPosition::poOwnerFormCenter)
    if (QWidget* owner = OwnerWindow()) area = FromQRect(owner->frameGeometry());
  int32_t left = area.Left + (area.Width() - Width()) / 2;
  int32_t top = area.Top + (area.Height() - Height()) / 2;
  // Kept on the screen, its top left corner first.
  left = std::max(screen.Left, std::min(left, screen.Right - Width()));
  top = std::max(screen.Top, std::min(top, screen.Bottom - Height()));
  SetBounds(left, top, Width(), Height());
}

void TForm::ShowingChanged() {
  TCustomControl::ShowingChanged();
  if (Showing()) {
    if (!shownOnce_) {
      shownOnce_ = true;
      PlaceOnShow();
    }
    DoShow();
  } else {
    DoHide();
  }
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TForm::DoActivate() {
  if (OnActivate) OnActivate(this);
}
void TForm::DoDeactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::BringToFront() { Widget()->raise(); }

void TForm::Activate() {
  Widget()->raise();
  Widget()->activateWindow();
}

void TForm::WndProc(TMessage& m) {
  if (m.Msg == WM_ACTIVATE) {
    const bool nowActive = LoWord(m.WParam) != wa::INACTIVE;
    if (nowActive != active_) {
      active_ = nowActive;
      if (nowActive)
        DoActivate();
      else
        DoDeactivate();
    }
  }
  TCustomControl::WndProc(m);
}

bool TForm::WidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Close) {
    // The window's close box: the form decides (close query, close action) and hides itself.
    event->ignore();
    Close();
    return true;
  }
  return TCustomControl::WidgetEvent(event);
}

void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caNone: break;
    case caHide: Hide(); break;
    case caMinimize: Widget()->showMinimized(); break;
    case caFree: {
      Hide();
      // Freed after the handler that closed it has returned.
      const TWinHandle h = Handle();
      QTimer::singleShot(0, [h] { delete FromHandle(h); });
      break;
    }
  }
}

bool TForm::CloseModal() {
  if (!CloseQuery()) {
    modalResult_ = mrNone;
    return false;
  }
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) {
    modalResult_ = mrNone;
    return false;
  }
  return true;
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  modalResult_ = mrNone;
  modal_ = true;
  Widget()->setWindowModality(Qt::ApplicationModal);
  struct Restore {
    TForm* f;
    ~Restore() {
      f->Hide();
      f->modal_ = false;
      f->Widget()->setWindowModality(Qt::NonModal);
    }
  } restore{this};
  Show();
  Activate();
  for (;;) {
    if (modalResult_ != mrNone && CloseModal()) break;
    // Hidden from outside (a host closing it): as if cancelled.
    if (modalResult_ == mrNone && !Widget()->isVisible()) {
      modalResult_ = mrCancel;
      continue;
    }
    HandleMessage(20);
  }
  return modalResult_;
}

// ---- application events ------------------------------------------------------------------------

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
  EnsureUiApplication();
  AppEventsList().push_back(this);
  connection_ = std::make_unique<QObject>();
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, connection_.get(), [](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) Notify(1);
    else if (s == Qt::ApplicationInactive) Notify(0);
  });
}

TApplicationEvents::~TApplicationEvents() {
  auto& l = AppEventsList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TApplicationEvents::Notify(int what) {
  std::vector<TApplicationEvents*> list = AppEventsList();
  for (TApplicationEvents* e : list) {
    auto& l = AppEventsList();
    if (std::find(l.begin(), l.end(), e) == l.end()) continue;  // freed by an earlier handler
    TNotifyEvent& h = what == 0 ? e->OnDeactivate : what == 1 ? e->OnActivate : what == 2 ? e->OnMinimize : e->OnRestore;
    if (h) {
      TNotifyEvent copy = h;
      copy(e);
    }
  }
}

void ApplicationMinimize() {
  EnsureUiApplication();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && dynamic_cast<TForm*>(TWinControl::FromWidget(w))) w->showMinimized();
  TApplicationEvents::Notify(2);
}

void ApplicationRestore() {
  EnsureUiApplication();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isMinimized() && dynamic_cast<TForm*>(TWinControl::FromWidget(w))) w->showNormal();
  TApplicationEvents::Notify(3);
}

}  // namespace dozo
