#include "UiWindowHandles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <map>

#include "UiControls.h"

namespace dozo {

namespace {

constexpr const char* kHandleProperty = "dozoWindowHandle";

std::map<TWindowHandle, QPointer<QWidget>>& Registry() {
  static std::map<TWindowHandle, QPointer<QWidget>> registry;
  return registry;
}

TWindowHandle gNextHandle = 0x10000;

// Children that are windows in their parent, bottom first (Qt's stacking order).
QList<QWidget*> ChildWindows(QWidget* parent) {
  QList<QWidget*> list;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow()) list.push_back(w);
  }
  return list;
}

WideString TextOf(QWidget* w) {
  if (TWinControl* c = TWinControl::FromWidget(w); c && c->Widget() == w && !c->Text().empty()) return c->Text();
  if (!w->windowTitle().isEmpty()) return w->windowTitle().toStdU16String();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdU16String();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdU16String();
  return u"";
}

}  // namespace

TWindowHandle WindowHandleOf(QWidget* widget) {
  if (!widget) return 0;
  const QVariant known = widget->property(kHandleProperty);
  if (known.isValid()) return TWindowHandle(known.toLongLong());
  const TWindowHandle h = gNextHandle++;
  widget->setProperty(kHandleProperty, qlonglong(h));
  Registry()[h] = widget;
  QObject::connect(widget, &QObject::destroyed, [h] { Registry().erase(h); });
  return h;
}

QWidget* WidgetOfWindowHandle(TWindowHandle handle) {
  auto it = Registry().find(handle);
  return it == Registry().end() ? nullptr : it->second.data();
}

TWindowHandle GetWindow(TWindowHandle window, uint32_t command) {
  QWidget* w = WidgetOfWindowHandle(window);
  if (!w) return 0;
  if (command == GW_CHILD) {
    const QList<QWidget*> kids = ChildWindows(w);
    return kids.isEmpty() ? 0 : WindowHandleOf(kids.back());
  }
  if (command == GW_HWNDNEXT) {
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow()) return 0;
    const QList<QWidget*> kids = ChildWindows(parent);
    const qsizetype i = kids.indexOf(w);
    return i > 0 ? WindowHandleOf(kids[i - 1]) : 0;
  }
  return 0;
}

int32_t GetWindowTextA(TWindowHandle window, char* buffer, int32_t maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  QWidget* w = WidgetOfWindowHandle(window);
  if (!w) return 0;
  const AnsiString text = WideToAnsi(TextOf(w));
  const size_t n = std::min(text.size(), size_t(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int32_t(n);
}

bool SetWindowPos(TWindowHandle window, TWindowHandle insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags) {
  QWidget* w = WidgetOfWindowHandle(window);
  if (!w) return false;
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  if (!(flags & SWP_NOSIZE)) w->resize(cx, cy);
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_BOTTOM) w->lower();
    else if (insertAfter == HWND_TOP) w->raise();
  }
  if (flags & SWP_HIDEWINDOW) w->hide();
  else if (flags & SWP_SHOWWINDOW) w->show();
  return true;
}

bool IsWindowVisible(TWindowHandle window) {
  QWidget* w = WidgetOfWindowHandle(window);
  return w && w->isVisible();
}

bool GetClientRect(TWindowHandle window, TRect* rect) {
  QWidget* w = WidgetOfWindowHandle(window);
  if (!w || !rect) return false;
  *rect = TRect{0, 0, w->width(), w->height()};
  return true;
}

}  // namespace dozo
