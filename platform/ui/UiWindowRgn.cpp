#include "UiWindowRgn.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace dozo {

void SetPopupWindow(TWinControl& control, bool topMost) {
  QWidget* w = control.Widget();
  const bool shown = w->isVisible();
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  if (topMost) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
  w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (shown) w->show();  // changing the flags hides a window
}

bool IsTopMostWindow(const TWinControl& control) {
  return control.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void BringWindowToFront(TWinControl& control) {
  // the headless platform has no stacking order
  if (control.Widget()->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
    control.Widget()->raise();
}

TRegion CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                           int32_t cornerHeight) {
  if (right <= left || bottom <= top) return TRegion();
  QPainterPath path;
  path.addRoundedRect(QRectF(left, top, right - left, bottom - top), cornerWidth / 2.0, cornerHeight / 2.0);
  return TRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill));
}

TRegion CreatePolygonRgn(std::span<const TPoint> points, bool winding) {
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  return TRegion(QRegion(poly, winding ? Qt::WindingFill : Qt::OddEvenFill));
}

void SetWindowRgn(TWinControl& control, const TRegion* region, bool redraw) {
  QWidget* w = control.Widget();
  if (region) w->setMask(region->AsQRegion());
  else w->clearMask();
  if (redraw) control.Invalidate();
}

bool GetWindowRgn(const TWinControl& control, TRegion& region) {
  const QRegion mask = control.Widget()->mask();
  if (mask.isEmpty()) return false;
  region = TRegion(mask);
  return true;
}

}  // namespace dozo
