#include "Bitmaps.h"

#include <QImage>

namespace dozo {

TBitmap CopyBitmap(const TBitmap& bitmap) { return TBitmap(bitmap); }

TBitmap CreateMaskBitmap(const TBitmap& bitmap, TColor color) {
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  TBitmap mask(w, h);
  if (w == 0 || h == 0) return mask;
  const TColor rgb = ColorToRGB(color);
  const QRgb key = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) & 0xFFFFFF;
  const QImage& src = bitmap.Image();
  QImage& dst = mask.MutableImage();
  for (int32_t y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int32_t x = 0; x < w; ++x) d[x] = (s[x] & 0xFFFFFF) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  return mask;
}

void ApplyMaskBitmap(TBitmap& bitmap, const TBitmap& mask, bool invert) {
  const int32_t w = std::min(bitmap.Width(), mask.Width()), h = std::min(bitmap.Height(), mask.Height());
  const QImage& m = mask.Image();
  QImage& b = bitmap.MutableImage();
  for (int32_t y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(m.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(b.scanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const QRgb bits = invert ? ~s[x] : s[x];
      d[x] = 0xFF000000u | (d[x] & bits & 0xFFFFFF);
    }
  }
}

void DrawBitmapTransparent(const TBitmap& bitmap, const TBitmap* mask, const TRect& source, bool stretch,
                           const TRect& dest, TCanvas& canvas) {
  const TRect to = stretch ? dest : Bounds(dest.Left, dest.Top, source.Width(), source.Height());
  if (mask) {
    canvas.CopyImage(to, mask->Image(), source, SRCAND);
    canvas.CopyImage(to, bitmap.Image(), source, SRCPAINT);
  } else {
    canvas.CopyImage(to, bitmap.Image(), source, SRCCOPY);
  }
}

TSize GetBitmapSize(const TGraphic* graphic) {
  if (!graphic || graphic->Format() != TPictureFormat::pfBitmap) return {};
  return {graphic->Width(), graphic->Height()};
}

}  // namespace dozo
