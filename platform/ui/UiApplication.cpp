#include "UiApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QStyleHints>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "GuiApplication.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiControls.h"
#include "UiKeys.h"

namespace dozo {

namespace {

struct PostedMessage {
  TWinHandle window;
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
};

// Guards the registry and the posted queue: workers post while the main thread creates and
// destroys windows.
std::mutex gMutex;
std::unordered_map<TWinHandle, TWinControl*> gWindows;
std::deque<PostedMessage> gPosted;
TWinHandle gNextHandle = 1;

std::atomic<QObject*> gDispatcher{nullptr};
std::atomic<bool> gWakePending{false};
// Raised by every thread after it has built an event for the dispatcher and before it posts it;
// the dispatcher reads it before touching the event. Qt's own queue locking is invisible to the
// thread checker, so this is what orders a worker's allocation before the main thread's use.
std::atomic<uint64_t> gDoorbell{0};
int gPostedType = 0;
int gWakeType = 0;
TCursor gScreenCursor = crDefault;
std::function<void(std::exception_ptr)> gExceptionHandler;

void DeliverOnePosted() {
  PostedMessage m;
  TWinControl* target = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gPosted.empty()) return;
    m = gPosted.front();
    gPosted.pop_front();
    auto it = gWindows.find(m.window);
    if (it != gWindows.end()) target = it->second;
  }
  if (target) target->Perform(m.msg, m.wParam, m.lParam);
}

void RunSynchronized() {
  gWakePending.store(false, std::memory_order_seq_cst);
  CheckSynchronize(0);
}

// The main thread's receiver of posted messages and wake-ups. Exceptions stop here: Qt's loop
// cannot carry them.
class TAppDispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    (void)gDoorbell.load(std::memory_order_acquire);
    const int type = static_cast<int>(e->type());
    if (type != gPostedType && type != gWakeType) return QObject::event(e);
    try {
      if (type == gPostedType)
        DeliverOnePosted();
      else
        RunSynchronized();
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
    return true;
  }
};

// An exception that a handler lets escape would unwind through Qt's own frames, which Qt does
// not allow: the application catches it where the event is delivered and shows it, as the
// class library's message loop did, and the loop goes on. The controls' event filters, timers
// and the dispatcher catch their own; this is for handlers called from Qt's signals (a typed
// key changing an edit, a list's selection) and whatever else reaches Qt.
class TUiQApplication : public QApplication {
 public:
  TUiQApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      HandleApplicationException(std::current_exception());
      return true;
    }
  }
};

}  // namespace

static void PumpQtEvents();

void EnsureUiApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(app))
      throw EInvalidOperation("Windows need a QApplication, but a Qt application without widgets exists");
  } else {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureRuntimeFolder();
    static int argc = 1;
    static char name[] = "dozo";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, like the gui application it stands in for.
    new TUiQApplication(argc, argv);
  }
  EnsureGuiApplication();
  if (gDispatcher.load()) return;
  // One look everywhere: the fixed light palette of the system colours, Qt's own style, and the
  // double-click time the controls are told of.
  auto qc = [](TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  };
  QApplication::setStyle(QStringLiteral("Fusion"));
  QPalette pal;
  pal.setColor(QPalette::Window, qc(clBtnFace));
  pal.setColor(QPalette::WindowText, qc(clWindowText));
  pal.setColor(QPalette::Base, qc(clWindow));
  pal.setColor(QPalette::AlternateBase, qc(clBtnFace));
  pal.setColor(QPalette::Text, qc(clWindowText));
  pal.setColor(QPalette::Button, qc(clBtnFace));
  pal.setColor(QPalette::ButtonText, qc(clBtnText));
  pal.setColor(QPalette::Highlight, qc(clHighlight));
  pal.setColor(QPalette::HighlightedText, qc(clHighlightText));
  pal.setColor(QPalette::ToolTipBase, qc(clInfoBk));
  pal.setColor(QPalette::ToolTipText, qc(clInfoText));
  pal.setColor(QPalette::Light, qc(clBtnHighlight));
  pal.setColor(QPalette::Midlight, qc(cl3DLight));
  pal.setColor(QPalette::Mid, qc(clBtnShadow));
  pal.setColor(QPalette::Dark, qc(clBtnShadow));
  pal.setColor(QPalette::Shadow, qc(cl3DDkShadow));
  pal.setColor(QPalette::Disabled, QPalette::Text, qc(clGrayText));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, qc(clGrayText));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, qc(clGrayText));
  QApplication::setPalette(pal);
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(int(GetDoubleClickTime()));
  gPostedType = QEvent::registerEventType();
  gWakeType = QEvent::registerEventType();
  SetMainThread();
  gDispatcher.store(new TAppDispatcher());
  SetWakeMainThread(&WakeMainThread);
  SetProcessMessagesHook(&PumpQtEvents);
  // The application becoming active or inactive is told to every window.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, gDispatcher.load(), [](Qt::ApplicationState state) {
    std::vector<TWinHandle> windows;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      for (const auto& [h, c] : gWindows) windows.push_back(h);
    }
    std::sort(windows.begin(), windows.end());
    for (TWinHandle h : windows) {
      TWinControl* c = uidetail::LookupWindow(h);  // a handler may have closed it meanwhile
      if (c && c->Widget()->isWindow()) {
        try {
          c->Perform(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0);
        } catch (...) {
          HandleApplicationException(std::current_exception());
        }
      }
    }
  });
}

void WakeMainThread() {
  QObject* target = gDispatcher.load();
  if (!target) return;
  auto* e = new QEvent(static_cast<QEvent::Type>(gWakeType));
  if (gWakePending.exchange(true)) {
    delete e;
    return;
  }
  gDoorbell.fetch_add(1, std::memory_order_acq_rel);
  QCoreApplication::postEvent(target, e);
}

// The run-time layer's ProcessMessages runs the queued synchronised calls and then this pump.
static void PumpQtEvents() {
  if (!gDispatcher.load() || !IsMainThread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  CheckSynchronize(0);
}

void HandleMessage(int timeoutMs) {
  if (!gDispatcher.load() || !IsMainThread()) return;
  // The timer bounds the wait; a worker's wake-up or any other event ends it sooner.
  QTimer bound;
  bound.setSingleShot(true);
  bound.start(std::max(0, timeoutMs));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  CheckSynchronize(0);
}

bool PostMessage(TWinHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  QObject* target = gDispatcher.load();
  if (!target) return false;
  auto* e = new QEvent(static_cast<QEvent::Type>(gPostedType));
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gWindows.count(window)) {
      delete e;
      return false;
    }
    gPosted.push_back({window, msg, wParam, lParam});
  }
  gDoorbell.fetch_add(1, std::memory_order_acq_rel);
  QCoreApplication::postEvent(target, e);
  return true;
}

intptr_t SendMessage(TWinHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  TWinControl* c = uidetail::LookupWindow(window);
  return c ? c->Perform(msg, wParam, lParam) : 0;
}

TPoint GetCursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

TShiftState GetKeyboardShiftState() {
  return ShiftStateFromQt(uint32_t(QGuiApplication::queryKeyboardModifiers()),
                          uint32_t(QGuiApplication::mouseButtons()));
}

TWinControl* FindControlAtScreenPoint(TPoint screenPos) {
  return TWinControl::FromWidget(QApplication::widgetAt(QPoint(screenPos.X, screenPos.Y)));
}

void SetScreenCursor(TCursor cursor) {
  if (cursor == gScreenCursor) return;
  if (gScreenCursor != crDefault) QApplication::restoreOverrideCursor();
  gScreenCursor = cursor;
  if (cursor != crDefault)
    QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShape(cursor))));
}

TCursor ScreenCursor() { return gScreenCursor; }

void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  gExceptionHandler = std::move(handler);
}

void HandleApplicationException(std::exception_ptr error) {
  if (!error) return;
  if (gExceptionHandler) {
    gExceptionHandler(error);
    return;
  }
  WideString text;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const Exception& e) {
    text = e.Message();
  } catch (const std::exception& e) {
    text = Utf8ToWide(e.what());
  } catch (...) {
    text = u"Unknown error";
  }
  Dialogs().MessageBox(text, u"Error", mb::OK | mb::IconError);
}

namespace uidetail {

TWinHandle RegisterWindow(TWinControl* control) {
  std::lock_guard<std::mutex> lock(gMutex);
  TWinHandle h = gNextHandle++;
  gWindows.emplace(h, control);
  return h;
}

void UnregisterWindow(TWinHandle handle) {
  std::lock_guard<std::mutex> lock(gMutex);
  gWindows.erase(handle);
}

TWinControl* LookupWindow(TWinHandle handle) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gWindows.find(handle);
  return it == gWindows.end() ? nullptr : it->second;
}

}  // namespace uidetail

}  // namespace dozo
