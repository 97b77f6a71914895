#include "qelBackGround.h"

#include <algorithm>

#include "GuiGraphic.h"
#include "RtlMath.h"

namespace dozo {

void TqelBackGround::SetStartColor(TColor c) {
  if (c == start_) return;
  start_ = c;
  Derive();
}

void TqelBackGround::SetEndColor(TColor c) {
  if (c == end_) return;
  end_ = c;
  Derive();
}

void TqelBackGround::Assign(const TqelBackGround& source) {
  start_ = source.start_;
  end_ = source.end_;
  Derive();
}

void TqelBackGround::Derive() {
  const uint32_t s = uint32_t(ColorToRGB(start_)), e = uint32_t(ColorToRGB(end_));
  r_ = int32_t(s & 0xFF), g_ = int32_t((s >> 8) & 0xFF), b_ = int32_t((s >> 16) & 0xFF);
  dr_ = int32_t(e & 0xFF) - r_, dg_ = int32_t((e >> 8) & 0xFF) - g_, db_ = int32_t((e >> 16) & 0xFF) - b_;
}

TColor TqelBackGround::ColorAt(int32_t p) const {
  const int32_t r = r_ + MulDiv(dr_, p, 100), g = g_ + MulDiv(dg_, p, 100), b = b_ + MulDiv(db_, p, 100);
  return TColor(r | (g << 8) | (b << 16));
}

void TqelBackGround::Paint(TCanvas& canvas, int32_t x, int32_t y, bool buffered, const TRect& rect,
                           const TRect& full) const {
  const int32_t width = std::max(1, full.Right - full.Left);
  auto columns = [&](TCanvas& target, int32_t dx, int32_t dy) {
    target.Brush().SetStyle(TBrushStyle::bsSolid);
    for (int32_t col = rect.Left; col <= rect.Right; ++col) {
      const int32_t p = std::clamp(MulDiv(col - full.Left, 100, width), 0, 100);
      target.Brush().SetColor(ColorAt(p));
      target.FillRect(Rect(dx, dy, dx + 1, dy + (rect.Bottom - rect.Top)));
      ++dx;
    }
  };
  if (!buffered) {
    columns(canvas, x, y);
    return;
  }
  TBitmap buffer;
  buffer.SetSize(rect.Right - rect.Left + 1, rect.Bottom - rect.Top);
  columns(buffer.Canvas(), 0, 0);
  canvas.Draw(x, y, buffer);
}

}  // namespace dozo
