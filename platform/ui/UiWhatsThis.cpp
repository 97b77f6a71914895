#include "UiWhatsThis.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

namespace dozo {

namespace {

bool gActive = false;

class TWhatsThisFilter : public QObject {
 public:
  explicit TWhatsThisFilter(TWhatsThisResult& r) : r_(r) {}
  bool ended = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (ended) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return true;
        const QPointF g = m->globalPosition();
        r_.Clicked = true;
        r_.ScreenPos = TPoint{int(g.x()), int(g.y())};
        r_.Control = FindControlAtScreenPoint(r_.ScreenPos);
        ended = true;
        return true;  // the press belongs to the mode, not to the control
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          ended = true;
          return true;
        }
        return false;
      case QEvent::Quit:
        if (watched == qApp) {
          r_.QuitRequested = true;
          ended = true;
          return true;  // posted again once the mode is over
        }
        return false;
      default:
        return false;
    }
  }

 private:
  TWhatsThisResult& r_;
};

}  // namespace

bool WhatsThisModeActive() { return gActive; }

bool RunWhatsThisMode(TWhatsThisResult& result) {
  if (gActive) return false;
  EnsureUiApplication();
  result = TWhatsThisResult{};
  gActive = true;
  const TCursor before = ScreenCursor();
  TWhatsThisFilter filter(result);
  qApp->installEventFilter(&filter);
  SetScreenCursor(crHelp);
  try {
    while (!filter.ended) HandleMessage(50);
  } catch (...) {
    qApp->removeEventFilter(&filter);
    SetScreenCursor(before);
    gActive = false;
    throw;
  }
  qApp->removeEventFilter(&filter);
  SetScreenCursor(before);
  gActive = false;
  if (result.QuitRequested) QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
  return true;
}

}  // namespace dozo
