#include "UiScroll.h"

#include <QImage>
#include <cstring>

namespace dozo {

TRegion ScrollImage(QImage& image, int32_t dx, int32_t dy, const TRect& area) {
  TRect a;
  if (!IntersectRect(a, area, Rect(0, 0, image.width(), image.height()))) return TRegion();
  TRect moved = a;
  OffsetRect(moved, dx, dy);
  TRect dst;
  if (!IntersectRect(dst, moved, a)) return TRegion(a);  // everything moved out
  if (dx != 0 || dy != 0) {
    const int bpp = image.depth() / 8;
    const size_t bytes = size_t(dst.Width()) * bpp;
    const int rows = dst.Height();
    // Copy rows in the order that never reads a row already overwritten.
    for (int i = 0; i < rows; ++i) {
      const int y = dy > 0 ? dst.Bottom - 1 - i : dst.Top + i;
      uchar* to = image.scanLine(y) + size_t(dst.Left) * bpp;
      const uchar* from = image.constScanLine(y - dy) + size_t(dst.Left - dx) * bpp;
      std::memmove(to, from, bytes);
    }
  }
  return TRegion(a).Subtracted(TRegion(dst));
}

bool ScrollDC(TCanvas& canvas, int32_t dx, int32_t dy, const TRect& scroll, const TRect& clip,
              TRegion* update, TRect* updateRect) {
  QImage* image = canvas.Image();
  if (!image) return false;
  canvas.ReleasePainter();
  TRect area;
  IntersectRect(area, scroll, clip);
  TRegion uncovered = ScrollImage(*image, dx, dy, area);
  if (update) *update = uncovered;
  if (updateRect) *updateRect = uncovered.BoundingRect();
  return true;
}

}  // namespace dozo
