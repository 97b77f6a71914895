#include "GuiCanvas.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GuiApplication.h"
#include "GuiGraphic.h"
#include "RtlMath.h"

namespace dozo {

// ---- helpers ---------------------------------------------------------------------------------

int32_t ZoomValue(int32_t value, int32_t percent) { return MulDiv(value, percent, 100); }

TRect ZoomRect(const TRect& r, int32_t percent) {
  return {ZoomValue(r.Left, percent), ZoomValue(r.Top, percent), ZoomValue(r.Right, percent),
          ZoomValue(r.Bottom, percent)};
}

namespace {

inline uint32_t ToPixel(TColor c) {
  TColor rgb = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(GetRValue(rgb)) << 16) | (uint32_t(GetGValue(rgb)) << 8) | GetBValue(rgb);
}
inline TColor FromPixel(uint32_t p) { return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)); }
inline QColor ToQColor(TColor c) {
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Ternary raster operation on 32-bit pixels: bit i of the code is the result for
// (P, S, D) = (bit 2, bit 1, bit 0) of i.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x44: return s & ~d;
    case 0x33: return ~s;
    case 0x11: return ~(s | d);
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xAA: return d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Binary raster operation of a pen mode: bit i of the code is the result for (P, D) = (bit 1,
// bit 0) of i.
uint8_t Rop2Code(TPenMode m) {
  switch (m) {
    case TPenMode::pmBlack: return 0x0;
    case TPenMode::pmWhite: return 0xF;
    case TPenMode::pmNop: return 0xA;
    case TPenMode::pmNot: return 0x5;
    case TPenMode::pmCopy: return 0xC;
    case TPenMode::pmNotCopy: return 0x3;
    case TPenMode::pmMergePenNot: return 0xD;
    case TPenMode::pmMaskPenNot: return 0x4;
    case TPenMode::pmMergeNotPen: return 0xB;
    case TPenMode::pmMaskNotPen: return 0x2;
    case TPenMode::pmMerge: return 0xE;
    case TPenMode::pmNotMerge: return 0x1;
    case TPenMode::pmMask: return 0x8;
    case TPenMode::pmNotMask: return 0x7;
    case TPenMode::pmXor: return 0x6;
    case TPenMode::pmNotXor: return 0x9;
  }
  return 0xC;
}
inline uint32_t Rop2(uint8_t code, uint32_t p, uint32_t d) {
  switch (code) {
    case 0xC: return p;
    case 0x6: return p ^ d;
    case 0x5: return ~d;
    case 0xA: return d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  }
  return r;
}

QPainter::CompositionMode CompositionOf(TPenMode m) {
  switch (m) {
    case TPenMode::pmBlack: return QPainter::RasterOp_ClearDestination;
    case TPenMode::pmWhite: return QPainter::RasterOp_SetDestination;
    case TPenMode::pmNot: return QPainter::RasterOp_NotDestination;
    case TPenMode::pmNotCopy: return QPainter::RasterOp_NotSource;
    case TPenMode::pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case TPenMode::pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case TPenMode::pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case TPenMode::pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case TPenMode::pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case TPenMode::pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case TPenMode::pmMask: return QPainter::RasterOp_SourceAndDestination;
    case TPenMode::pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case TBrushStyle::bsSolid: return Qt::SolidPattern;
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

// Whether the hatch of an 8 x 8 brush pattern (aligned to the device origin) covers a pixel.
inline bool HatchCovers(TBrushStyle s, int32_t x, int32_t y) {
  switch (s) {
    case TBrushStyle::bsSolid: return true;
    case TBrushStyle::bsHorizontal: return (y & 7) == 0;
    case TBrushStyle::bsVertical: return (x & 7) == 0;
    case TBrushStyle::bsFDiagonal: return ((x - y) & 7) == 0;
    case TBrushStyle::bsBDiagonal: return ((x + y) & 7) == 0;
    case TBrushStyle::bsCross: return (x & 7) == 0 || (y & 7) == 0;
    case TBrushStyle::bsDiagCross: return ((x - y) & 7) == 0 || ((x + y) & 7) == 0;
    default: return false;
  }
}

bool IsRawFormat(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Pixels of a one-pixel line from a to b without b (Bresenham), in drawing order.
template <typename F>
void WalkLine(TPoint a, TPoint b, F&& plot) {
  int32_t dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
  int32_t sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  int32_t err = dx + dy;
  int32_t x = a.X, y = a.Y;
  while (!(x == b.X && y == b.Y)) {
    plot(x, y);
    int32_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

// Ellipses and rounded rectangles: outlined with the pen (none when clear), filled with the brush.
void ApplyShapePenAndBrush(QPainter& p, const TPen& pen, const TBrush& brush) {
  p.setCompositionMode(CompositionOf(pen.Mode()));
  if (pen.Style() == TPenStyle::psClear) {
    p.setPen(Qt::NoPen);
  } else {
    QPen qp(ToQColor(pen.Color()));
    qp.setWidth(pen.Width() <= 1 ? 0 : pen.Width());
    p.setPen(qp);
  }
  if (brush.Style() == TBrushStyle::bsClear) p.setBrush(Qt::NoBrush);
  else p.setBrush(QBrush(ToQColor(brush.Color()), QtBrushStyle(brush.Style())));
}

}  // namespace

// ---- saved state -------------------------------------------------------------------------------

struct TCanvas::SavedState {
  bool hasClip;
  TRegion clip;
  TFont font;
  TPen pen;
  TBrush brush;
  TCopyMode copyMode;
  TPoint penPos;
  uint32_t textAlign;
  TStretchMode stretchMode;
  bool bkOverride;
  TBkMode bkMode;
  bool textColorOverride;
  TColor textColor;
};

// ---- construction ------------------------------------------------------------------------------

TCanvas::TCanvas() : measurer_(DefaultTextMeasurer()) { HookObjects(); }

TCanvas::TCanvas(QImage* image) : measurer_(DefaultTextMeasurer()), image_(image), device_(image) {
  HookObjects();
}

TCanvas::TCanvas(QPaintDevice* device) : measurer_(DefaultTextMeasurer()), device_(device) {
  if (device && device->devType() == QInternal::Image) image_ = static_cast<QImage*>(device);
  HookObjects();
}

TCanvas::~TCanvas() { ReleasePainter(); }

void TCanvas::HookObjects() {
  font_.ownerChange_ = [this] {
    textColorOverride_ = false;
    qfont_.reset();
  };
  brush_.ownerChange_ = [this] { bkOverride_ = false; };
}

void TCanvas::SetImage(QImage* image) {
  ReleasePainter();
  image_ = image;
  device_ = image;
}

void TCanvas::SetDevice(QPaintDevice* device) {
  ReleasePainter();
  device_ = device;
  image_ = (device && device->devType() == QInternal::Image) ? static_cast<QImage*>(device) : nullptr;
}

int32_t TCanvas::DeviceWidth() const { return device_ ? device_->width() : 0; }
int32_t TCanvas::DeviceHeight() const { return device_ ? device_->height() : 0; }

void TCanvas::ReleasePainter() const {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

QPainter* TCanvas::Painter() const {
  if (!device_ || DeviceWidth() <= 0 || DeviceHeight() <= 0) return nullptr;
  if (painter_ && image_ && !image_->isDetached()) ReleasePainter();
  if (!painter_) {
    EnsureGuiApplication();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_)) {
      painter_.reset();
      return nullptr;
    }
  }
  QPainter& p = *painter_;
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, antialias_);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1.0);
  ApplyClip(p);
  return &p;
}

void TCanvas::ApplyClip(QPainter& p) const {
  if (hasClip_) p.setClipRegion(clip_.AsQRegion());
  else p.setClipping(false);
}

// Raw pixel access goes straight into the image's memory, beside an active painter: the raster
// engine draws at once, so both see the same pixels. Only when the image's data is shared (a copy
// was taken) would writing detach it from under the painter, so the painter is ended first.
void TCanvas::PrepareDraw() const {
  if (painter_ && image_ && !image_->isDetached()) ReleasePainter();
}

TRegion TCanvas::DeviceRegion() const { return TRegion(TRect{0, 0, DeviceWidth(), DeviceHeight()}); }

std::vector<TRect> TCanvas::ClipRects(const TRect& bounds) const {
  TRect dev{0, 0, DeviceWidth(), DeviceHeight()}, b;
  if (!IntersectRect(b, bounds, dev)) return {};
  if (!hasClip_) return {b};
  return EffectiveClip(b).Rects();
}

TRegion TCanvas::EffectiveClip(const TRect& bounds) const {
  TRect dev{0, 0, DeviceWidth(), DeviceHeight()};
  TRect b;
  if (!IntersectRect(b, bounds, dev)) return TRegion();
  TRegion r(b);
  if (hasClip_) r.Combine(clip_, TRegionCombine::rcAnd);
  return r;
}

// ---- objects -----------------------------------------------------------------------------------

TBkMode TCanvas::BkMode() const {
  if (bkOverride_) return bkMode_;
  return brush_.Style() == TBrushStyle::bsSolid ? TBkMode::bmOpaque : TBkMode::bmTransparent;
}
void TCanvas::SetBkMode(TBkMode mode) {
  bkOverride_ = true;
  bkMode_ = mode;
}
void TCanvas::SetDeviceResolution(int32_t pixelsPerInch) {
  font_.deviceResolution_ = false;
  if (pixelsPerInch <= 0) return;
  font_.SetPixelsPerInch(pixelsPerInch);
  font_.deviceResolution_ = true;
}

TColor TCanvas::TextColor() const { return textColorOverride_ ? textColor_ : font_.Color(); }
void TCanvas::SetTextColor(TColor color) {
  textColorOverride_ = true;
  textColor_ = color;
}

void TCanvas::SetMeasurer(std::shared_ptr<const TTextMeasurer> measurer) {
  measurer_ = measurer ? std::move(measurer) : DefaultTextMeasurer();
}

TSize TCanvas::TextExtent(std::u16string_view text) const {
  return {measurer_->TextWidth(font_, text), measurer_->Metrics(font_).Height};
}
int32_t TCanvas::TextWidth(std::u16string_view text) const { return measurer_->TextWidth(font_, text); }
int32_t TCanvas::TextHeight(std::u16string_view text) const { return measurer_->Metrics(font_).Height; }
TTextMetric TCanvas::TextMetrics() const { return measurer_->Metrics(font_); }

// ---- clipping ------------------------------------------------------------------------------------

TRect TCanvas::ClipRect() const {
  TRect dev{0, 0, DeviceWidth(), DeviceHeight()};
  if (!hasClip_) return dev;
  TRect box = clip_.BoundingRect(), out;
  IntersectRect(out, box, dev);
  return out;
}

bool TCanvas::GetClipRgn(TRegion& out) const {
  if (!hasClip_) return false;
  out = clip_;
  return true;
}

void TCanvas::SelectClipRgn(const TRegion* region) {
  if (region) {
    clip_ = *region;
    hasClip_ = true;
  } else {
    clip_ = TRegion();
    hasClip_ = false;
  }
}

void TCanvas::ExtSelectClipRgn(const TRegion& region, TRegionCombine mode) {
  TRegion base = hasClip_ ? clip_ : DeviceRegion();
  base.Combine(region, mode);
  clip_ = std::move(base);
  hasClip_ = true;
}

void TCanvas::IntersectClipRect(const TRect& rect) { ExtSelectClipRgn(TRegion(rect), TRegionCombine::rcAnd); }
void TCanvas::ExcludeClipRect(const TRect& rect) { ExtSelectClipRgn(TRegion(rect), TRegionCombine::rcDiff); }

int32_t TCanvas::SaveDC() {
  saved_.push_back(SavedState{hasClip_, clip_, font_, pen_, brush_, copyMode_, penPos_, textAlign_, stretchMode_,
                              bkOverride_, bkMode_, textColorOverride_, textColor_});
  return static_cast<int32_t>(saved_.size());
}

bool TCanvas::RestoreDC(int32_t level) {
  if (saved_.empty()) return false;
  size_t index;
  if (level < 0) {
    if (static_cast<size_t>(-level) > saved_.size()) return false;
    index = saved_.size() - static_cast<size_t>(-level);
  } else {
    if (level == 0 || static_cast<size_t>(level) > saved_.size()) return false;
    index = static_cast<size_t>(level) - 1;
  }
  SavedState s = std::move(saved_[index]);
  saved_.resize(index);
  hasClip_ = s.hasClip;
  clip_ = std::move(s.clip);
  font_.Assign(s.font);
  pen_.Assign(s.pen);
  brush_.Assign(s.brush);
  copyMode_ = s.copyMode;
  penPos_ = s.penPos;
  textAlign_ = s.textAlign;
  stretchMode_ = s.stretchMode;
  bkOverride_ = s.bkOverride;
  bkMode_ = s.bkMode;
  textColorOverride_ = s.textColorOverride;
  textColor_ = s.textColor;
  return true;
}

// ---- pixels and raw fills ---------------------------------------------------------------------

TColor TCanvas::Pixel(int32_t x, int32_t y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return clNone;
  PrepareDraw();
  return FromPixel(image_->pixel(x, y));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
  if (hasClip_ && !clip_.Contains(x, y)) return;
  if (!IsRawFormat(image_->format())) {
    if (QPainter* p = Painter()) p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    return;
  }
  PrepareDraw();
  reinterpret_cast<uint32_t*>(image_->scanLine(y))[x] = ToPixel(color);
}

void TCanvas::FillShapeRect(const TRect& r, TColor color) {
  // A plain fill of r with one colour through the pen's raster mode.
  if (IsRectEmpty(r)) return;
  if (image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    uint8_t code = Rop2Code(pen_.Mode());
    uint32_t pv = ToPixel(color);
    for (const TRect& c : ClipRects(r)) {
      for (int32_t y = c.Top; y < c.Bottom; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
        for (int32_t x = c.Left; x < c.Right; ++x) line[x] = Rop2(code, pv, line[x]) | 0xFF000000u;
      }
    }
    return;
  }
  if (QPainter* p = Painter()) {
    p->setCompositionMode(CompositionOf(pen_.Mode()));
    p->fillRect(ToQRect(r), ToQColor(color));
  }
}

void TCanvas::FillRectWith(const TRect& r, TColor color) {
  if (IsRectEmpty(r)) return;
  if (image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    uint32_t pv = ToPixel(color);
    for (const TRect& c : ClipRects(r)) {
      for (int32_t y = c.Top; y < c.Bottom; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
        std::fill(line + c.Left, line + c.Right, pv);
      }
    }
    return;
  }
  if (QPainter* p = Painter()) p->fillRect(ToQRect(r), ToQColor(color));
}

void TCanvas::FillInside(const TRect& r) {
  // Shapes fill through the pen's raster mode, as the platform did; FillRect never does.
  if (pen_.Mode() != TPenMode::pmCopy && brush_.Style() == TBrushStyle::bsSolid) FillShapeRect(r, brush_.Color());
  else FillRect(r);
}

void TCanvas::FillRect(const TRect& r) {
  if (IsRectEmpty(r) || brush_.Style() == TBrushStyle::bsClear) return;
  if (image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    uint32_t pv = ToPixel(brush_.Color());
    TBrushStyle style = brush_.Style();
    for (const TRect& c : ClipRects(r)) {
      for (int32_t y = c.Top; y < c.Bottom; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
        if (style == TBrushStyle::bsSolid) {
          std::fill(line + c.Left, line + c.Right, pv);
        } else {
          for (int32_t x = c.Left; x < c.Right; ++x)
            if (HatchCovers(style, x, y)) line[x] = pv;
        }
      }
    }
    return;
  }
  if (QPainter* p = Painter()) p->fillRect(ToQRect(r), QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
}

void TCanvas::FrameRect(const TRect& r) {
  if (IsRectEmpty(r) || brush_.Style() == TBrushStyle::bsClear) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1});
  if (r.Bottom - r.Top > 1) FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  FillRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1});
  if (r.Right - r.Left > 1) FillRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1});
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (IsRectEmpty(r) || !image_ || !IsRawFormat(image_->format())) return;
  PrepareDraw();
  TRegion clip = EffectiveClip(r);
  auto invert = [&](int32_t x, int32_t y) {
    if (((x + y) & 1) != 0 || !clip.Contains(x, y)) return;
    uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
    line[x] = ~line[x] | 0xFF000000u;
  };
  for (int32_t x = r.Left; x < r.Right; ++x) {
    invert(x, r.Top);
    if (r.Bottom - 1 > r.Top) invert(x, r.Bottom - 1);
  }
  for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y) {
    invert(r.Left, y);
    if (r.Right - 1 > r.Left) invert(r.Right - 1, y);
  }
}

void TCanvas::PatBlt(const TRect& r, TCopyMode rop) {
  if (IsRectEmpty(r)) return;
  uint8_t code = uint8_t((rop >> 16) & 0xFF);
  if (image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    uint32_t pv = ToPixel(brush_.Color());
    for (const TRect& c : ClipRects(r)) {
      for (int32_t y = c.Top; y < c.Bottom; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
        for (int32_t x = c.Left; x < c.Right; ++x) line[x] = Rop3(code, pv, 0, line[x]) | 0xFF000000u;
      }
    }
    return;
  }
  if (QPainter* p = Painter()) {
    if (code == 0x00) p->fillRect(ToQRect(r), Qt::black);
    else if (code == 0xFF) p->fillRect(ToQRect(r), Qt::white);
    else p->fillRect(ToQRect(r), ToQColor(brush_.Color()));
  }
}

// ---- lines -------------------------------------------------------------------------------------

void TCanvas::MoveTo(int32_t x, int32_t y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int32_t x, int32_t y) {
  StrokePolyline({penPos_, TPoint{x, y}}, false);
  penPos_ = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  StrokePolyline(std::vector<TPoint>(points.begin(), points.end()), false);
}

void TCanvas::StrokePolyline(const std::vector<TPoint>& pts, bool closed) {
  if (pen_.Style() == TPenStyle::psClear || pts.size() < 2) return;
  const bool thin = pen_.Width() <= 1 &&
                    (pen_.Style() == TPenStyle::psSolid || pen_.Style() == TPenStyle::psInsideFrame);
  if (thin && image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    int32_t minX = pts[0].X, maxX = pts[0].X, minY = pts[0].Y, maxY = pts[0].Y;
    for (const TPoint& p : pts) {
      minX = std::min(minX, p.X); maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y); maxY = std::max(maxY, p.Y);
    }
    TRegion clip = EffectiveClip({minX, minY, maxX + 1, maxY + 1});
    if (clip.IsEmpty()) return;
    std::vector<TRect> rects = clip.Rects();
    const bool oneRect = rects.size() == 1;
    const TRect box = rects.front();
    uint8_t code = Rop2Code(pen_.Mode());
    uint32_t pv = ToPixel(pen_.Color());
    auto plot = [&](int32_t x, int32_t y) {
      if (oneRect ? !PtInRect(box, {x, y}) : !clip.Contains(x, y)) return;
      uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
      line[x] = Rop2(code, pv, line[x]) | 0xFF000000u;
    };
    size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) WalkLine(pts[i], pts[i + 1], plot);
    if (closed) WalkLine(pts[n - 1], pts[0], plot);
    return;
  }
  QPainter* p = Painter();
  if (!p) return;
  p->setCompositionMode(CompositionOf(pen_.Mode()));
  QPen qp(ToQColor(pen_.Color()));
  qp.setWidth(pen_.Width() <= 1 ? 0 : pen_.Width());
  switch (pen_.Style()) {
    case TPenStyle::psDash: qp.setStyle(Qt::DashLine); break;
    case TPenStyle::psDot: qp.setStyle(Qt::DotLine); break;
    case TPenStyle::psDashDot: qp.setStyle(Qt::DashDotLine); break;
    case TPenStyle::psDashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
    default: qp.setStyle(Qt::SolidLine); break;
  }
  // Wide pens end and join round, thin ones leave out the end point.
  qp.setCapStyle(pen_.Width() > 1 ? Qt::RoundCap : Qt::FlatCap);
  qp.setJoinStyle(pen_.Width() > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  p->setPen(qp);
  p->setBrush(Qt::NoBrush);
  QPolygon poly;
  for (const TPoint& pt : pts) poly << QPoint(pt.X, pt.Y);
  if (closed) p->drawPolygon(poly);
  else p->drawPolyline(poly);
}

// ---- shapes ------------------------------------------------------------------------------------

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const bool noPen = pen_.Style() == TPenStyle::psClear;
  if (noPen) {
    // Without a pen the platform filled one pixel less on the right and bottom.
    FillRect({left, top, right - 1, bottom - 1});
    return;
  }
  if (right - left < 1 || bottom - top < 1) return;
  const int32_t w = pen_.Width();
  if (w <= 1 && (pen_.Style() == TPenStyle::psSolid || pen_.Style() == TPenStyle::psInsideFrame)) {
    FillInside({left + 1, top + 1, right - 1, bottom - 1});
    StrokePolyline({{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}}, true);
    return;
  }
  TRect inner{left + w / 2 + 1, top + w / 2 + 1, right - (w + 1) / 2, bottom - (w + 1) / 2};
  if (pen_.Style() == TPenStyle::psInsideFrame) inner = {left + w, top + w, right - w, bottom - w};
  FillInside(inner);
  if (pen_.Style() == TPenStyle::psInsideFrame && w > 1) {
    FillShapeRect({left, top, right, top + w}, pen_.Color());
    FillShapeRect({left, bottom - w, right, bottom}, pen_.Color());
    FillShapeRect({left, top + w, left + w, bottom - w}, pen_.Color());
    FillShapeRect({right - w, top + w, right, bottom - w}, pen_.Color());
    return;
  }
  StrokePolyline({{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}}, true);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  std::vector<TPoint> pts(points.begin(), points.end());
  if (brush_.Style() != TBrushStyle::bsClear && points.size() >= 3) {
    if (QPainter* p = Painter()) {
      p->setCompositionMode(CompositionOf(pen_.Mode()));
      p->setPen(Qt::NoPen);
      p->setBrush(QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
      QPolygon poly;
      for (const TPoint& pt : pts) poly << QPoint(pt.X, pt.Y);
      p->drawPolygon(poly, Qt::OddEvenFill);
    }
  }
  StrokePolyline(pts, true);
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return;
  QPainter* p = Painter();
  if (!p) return;
  ApplyShapePenAndBrush(*p, pen_, brush_);
  p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

namespace {
// The angle, in Qt's sixteenths of a degree counter-clockwise from three o'clock, of the ray from
// the centre of the rectangle through a point (y grows downwards on the device).
int RayAngle16(const QRectF& r, int32_t x, int32_t y) {
  const double dx = x - r.center().x(), dy = r.center().y() - y;
  if (dx == 0 && dy == 0) return 0;
  // The ellipse is squeezed to a circle so the ray meets it where the point's direction does.
  const double sx = r.width() > 0 ? dx / r.width() : dx, sy = r.height() > 0 ? dy / r.height() : dy;
  double deg = std::atan2(sy, sx) * 180.0 / 3.14159265358979323846;
  if (deg < 0) deg += 360.0;
  return static_cast<int>(std::lround(deg * 16.0));
}
// The bounding box and the two rays as Qt's rectangle, start angle and counter-clockwise span
// (sixteenths of a degree); false when the box is too small to draw.
bool ArcBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
            QRectF& r, int& a, int& span) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 < 2 || y2 - y1 < 2) return false;
  r = QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  a = RayAngle16(r, x3, y3);
  span = (RayAngle16(r, x4, y4) - a + 5760) % 5760;
  if (span == 0) span = 5760;
  return true;
}
}  // namespace

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  QRectF r;
  int a = 0, span = 0;
  if (!ArcBox(x1, y1, x2, y2, x3, y3, x4, y4, r, a, span)) return;
  QPainter* p = Painter();
  if (!p) return;
  ApplyShapePenAndBrush(*p, pen_, brush_);
  if (pen_.Style() == TPenStyle::psClear) return;
  p->drawArc(r, a, span);
}

void TCanvas::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  QRectF r;
  int a = 0, span = 0;
  if (!ArcBox(x1, y1, x2, y2, x3, y3, x4, y4, r, a, span)) return;
  QPainter* p = Painter();
  if (!p) return;
  ApplyShapePenAndBrush(*p, pen_, brush_);
  p->drawPie(r, a, span);
}

void TCanvas::Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  QRectF r;
  int a = 0, span = 0;
  if (!ArcBox(x1, y1, x2, y2, x3, y3, x4, y4, r, a, span)) return;
  QPainter* p = Painter();
  if (!p) return;
  ApplyShapePenAndBrush(*p, pen_, brush_);
  p->drawChord(r, a, span);
}

void TCanvas::GradientFill(const TRect& r, TColor from, TColor to, double angleDegrees) {
  if (IsRectEmpty(r)) return;
  QPainter* p = Painter();
  if (!p) return;
  // The gradient line runs through the centre along the angle, long enough that its ends touch
  // the rectangle's far corners, so the first and last colour reach them.
  const double rad = angleDegrees * 3.14159265358979323846 / 180.0;
  const double ux = std::cos(rad), uy = -std::sin(rad);
  const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
  const double half = (std::abs(ux) * r.Width() + std::abs(uy) * r.Height()) / 2.0;
  QLinearGradient g(cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half);
  g.setColorAt(0, ToQColor(from));
  g.setColorAt(1, ToQColor(to));
  p->setPen(Qt::NoPen);
  p->setBrush(QBrush(g));
  p->fillRect(ToQRect(r), QBrush(g));
}

void TCanvas::FillRectAlpha(const TRect& r, TColor color, uint8_t alpha) {
  if (IsRectEmpty(r) || alpha == 0) return;
  QPainter* p = Painter();
  if (!p) return;
  QColor c = ToQColor(color);
  c.setAlpha(alpha);
  p->fillRect(ToQRect(r), c);
}

void TCanvas::FillPolygonAlpha(std::span<const TPoint> points, TColor color, uint8_t alpha) {
  if (points.size() < 3 || alpha == 0) return;
  QPainter* p = Painter();
  if (!p) return;
  QColor c = ToQColor(color);
  c.setAlpha(alpha);
  p->setPen(Qt::NoPen);
  p->setBrush(c);
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  p->drawPolygon(poly, Qt::OddEvenFill);
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                        int32_t cornerHeight) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return;
  QPainter* p = Painter();
  if (!p) return;
  ApplyShapePenAndBrush(*p, pen_, brush_);
  p->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), std::abs(cornerWidth) / 2.0,
                     std::abs(cornerHeight) / 2.0);
}

// ---- text --------------------------------------------------------------------------------------

void TCanvas::DrawTextLine(const TTextLine& line, const TRect* clipRect, bool opaque, bool rightToLeft,
                           TPoint offset) {
  if (line.Text.empty() && !opaque) return;
  TTextMetric tm = measurer_->Metrics(font_);
  const int32_t esc = font_.Escapement();
  if (opaque && esc == 0) {
    TRect cell{line.X + offset.X, line.Y + offset.Y, line.X + offset.X + line.Width, line.Y + offset.Y + tm.Height};
    if (clipRect) IntersectRect(cell, cell, *clipRect);
    FillRectWith(cell, brush_.Color());
  }
  if (line.Text.empty()) return;
  QPainter* p = Painter();
  if (!p) return;
  if (clipRect) {
    QRegion r(ToQRect(*clipRect));
    if (hasClip_) r = r.intersected(clip_.AsQRegion());
    p->setClipRegion(r);
  }
  if (!qfont_) qfont_ = std::make_unique<QFont>(font_.ToQFont());
  p->setFont(*qfont_);
  p->setPen(ToQColor(TextColor()));
  p->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  p->translate(line.X, line.Y);
  if (esc != 0) p->rotate(-esc / 10.0);
  p->translate(offset.X, offset.Y);  // in the text's own (rotated) frame
  if (opaque && esc != 0) p->fillRect(QRect(0, 0, line.Width, tm.Height), ToQColor(brush_.Color()));
  QString text = ToQ(line.Text);
  p->drawText(QPoint(0, tm.Ascent), text);
  if (line.UnderlineIndex >= 0 && line.UnderlineIndex < static_cast<int32_t>(line.Text.size())) {
    std::u16string_view s = line.Text;
    int32_t x0 = measurer_->TextWidth(font_, s.substr(0, static_cast<size_t>(line.UnderlineIndex)));
    int32_t x1 = measurer_->TextWidth(font_, s.substr(0, static_cast<size_t>(line.UnderlineIndex) + 1));
    p->setPen(QPen(ToQColor(TextColor()), 0));
    p->drawLine(x0, tm.Ascent + 1, std::max(x0, x1 - 1), tm.Ascent + 1);
  }
}

TPoint TCanvas::AlignOffset(int32_t width) const {
  TPoint o;
  switch (textAlign_ & ta::CENTER) {
    case ta::RIGHT: o.X = -width; break;
    case ta::CENTER: o.X = -width / 2; break;
    default: break;
  }
  switch (textAlign_ & ta::BASELINE) {
    case ta::BOTTOM: o.Y = -measurer_->Metrics(font_).Height; break;
    case ta::BASELINE: o.Y = -measurer_->Metrics(font_).Ascent; break;
    default: break;
  }
  return o;
}

void TCanvas::TextOut(int32_t x, int32_t y, std::u16string_view text) {
  if (textAlign_ & ta::UPDATECP) { x = penPos_.X; y = penPos_.Y; }
  TTextLine line{WideString(text), x, y, measurer_->TextWidth(font_, text), -1};
  DrawTextLine(line, nullptr, BkMode() == TBkMode::bmOpaque, false, AlignOffset(line.Width));
  const int32_t align = textAlign_ & ta::CENTER;
  if (align == ta::LEFT) penPos_ = {x + line.Width, y};
  else if (align == ta::RIGHT) penPos_ = {x - line.Width, y};
  else penPos_ = {x, y};
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, std::u16string_view text) {
  const bool opaque = BkMode() == TBkMode::bmOpaque;
  if (opaque) FillRectWith(rect, brush_.Color());
  TTextLine line{WideString(text), x, y, measurer_->TextWidth(font_, text), -1};
  DrawTextLine(line, &rect, false, false, AlignOffset(line.Width));
}

TTextLayout TCanvas::LayoutText(std::u16string_view text, const TRect& rect, uint32_t flags) const {
  return dozo::LayoutText(*measurer_, font_, text, rect, flags);
}

int32_t TCanvas::DrawText(std::u16string_view text, TRect& rect, uint32_t flags) {
  TTextLayout layout = LayoutText(text, rect, flags);
  if (flags & dt::CALCRECT) {
    rect = layout.CalcRect;
    return layout.TextHeight;
  }
  const bool opaque = BkMode() == TBkMode::bmOpaque;
  const TRect* clip = (flags & dt::NOCLIP) ? nullptr : &rect;
  for (const TTextLine& line : layout.Lines) DrawTextLine(line, clip, opaque, flags & dt::RTLREADING);
  if (!layout.Lines.empty() && (flags & dt::SINGLELINE) && (flags & (dt::VCENTER | dt::BOTTOM)))
    return layout.Lines.back().Y + layout.LineHeight - rect.Top;
  return layout.TextHeight;
}

// ---- images ------------------------------------------------------------------------------------

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  graphic.Draw(*this, dest);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (!source.image_) return;
  source.PrepareDraw();
  CopyImage(dest, *source.image_, sourceRect, copyMode_);
}

namespace {
// The part of source that sourceRect names, scaled (nearest pixel) to w x h; mirrored when the
// destination was given right-to-left or bottom-to-top. A deep copy, so source may be the
// destination itself.
QImage PrepareSource(const QImage& source, const TRect& sourceRect, int32_t w, int32_t h, bool mirrorX,
                     bool mirrorY, bool smooth) {
  QImage part = source.copy(ToQRect(sourceRect));
  if (part.width() != w || part.height() != h)
    part = part.scaled(w, h, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  return part;
}
}  // namespace

void TCanvas::CopyImage(const TRect& destIn, const QImage& source, const TRect& sourceRectIn, TCopyMode rop) {
  TRect dest = destIn;
  bool mirrorX = false, mirrorY = false;
  if (dest.Right < dest.Left) { std::swap(dest.Left, dest.Right); mirrorX = true; }
  if (dest.Bottom < dest.Top) { std::swap(dest.Top, dest.Bottom); mirrorY = true; }
  TRect sourceRect = sourceRectIn;
  if (sourceRect.Right < sourceRect.Left) { std::swap(sourceRect.Left, sourceRect.Right); mirrorX = !mirrorX; }
  if (sourceRect.Bottom < sourceRect.Top) { std::swap(sourceRect.Top, sourceRect.Bottom); mirrorY = !mirrorY; }
  if (IsRectEmpty(dest) || IsRectEmpty(sourceRect) || source.isNull()) return;
  const uint8_t code = uint8_t((rop >> 16) & 0xFF);
  // An unscaled, unmirrored copy from another 32-bit image reads the source in place: a page-sized
  // repaint was dominated by the deep copy and by choosing the operation per pixel.
  const bool direct = image_ && IsRawFormat(image_->format()) && !mirrorX && !mirrorY &&
                      sourceRect.Width() == dest.Width() && sourceRect.Height() == dest.Height() &&
                      sourceRect.Left >= 0 && sourceRect.Top >= 0 && sourceRect.Right <= source.width() &&
                      sourceRect.Bottom <= source.height() &&
                      (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32) &&
                      source.constBits() != image_->constBits();
  QImage part;
  int32_t srcLeft = 0, srcTop = 0;
  if (direct) {
    srcLeft = sourceRect.Left;
    srcTop = sourceRect.Top;
  } else {
    part = PrepareSource(source, sourceRect, dest.Width(), dest.Height(), mirrorX, mirrorY,
                         stretchMode_ == TStretchMode::smHalftone);
    if (part.format() != QImage::Format_RGB32 && part.format() != QImage::Format_ARGB32)
      part = part.convertToFormat(QImage::Format_RGB32);
  }
  const QImage& from = direct ? source : part;
  if (image_ && IsRawFormat(image_->format())) {
    PrepareDraw();
    const uint32_t pv = ToPixel(brush_.Color());
    auto each = [&](auto op) {
      for (const TRect& c : ClipRects(dest)) {
        for (int32_t y = c.Top; y < c.Bottom; ++y) {
          uint32_t* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
          const uint32_t* src = reinterpret_cast<const uint32_t*>(from.constScanLine(y - dest.Top + srcTop));
          const int32_t shift = srcLeft - dest.Left;
          for (int32_t x = c.Left; x < c.Right; ++x) line[x] = op(src[x + shift], line[x]) | 0xFF000000u;
        }
      }
    };
    switch (code) {
      case 0xCC: each([](uint32_t s, uint32_t) { return s; }); break;
      case 0x88: each([](uint32_t s, uint32_t d) { return s & d; }); break;
      case 0xEE: each([](uint32_t s, uint32_t d) { return s | d; }); break;
      case 0x66: each([](uint32_t s, uint32_t d) { return s ^ d; }); break;
      default: each([&](uint32_t s, uint32_t d) { return Rop3(code, pv, s, d); }); break;
    }
    return;
  }
  // Devices without raster operations (printers, PDF) draw every source-using mode as a copy.
  if (QPainter* p = Painter()) {
    if (code == 0x00) p->fillRect(ToQRect(dest), Qt::black);
    else if (code == 0xFF) p->fillRect(ToQRect(dest), Qt::white);
    else if (code == 0xAA) return;
    else p->drawImage(ToQRect(dest), part);
  }
}

void TCanvas::BlendImage(const TRect& destIn, const QImage& source, const TRect& sourceRectIn) {
  TRect dest = destIn;
  bool mirrorX = false, mirrorY = false;
  if (dest.Right < dest.Left) { std::swap(dest.Left, dest.Right); mirrorX = true; }
  if (dest.Bottom < dest.Top) { std::swap(dest.Top, dest.Bottom); mirrorY = true; }
  if (IsRectEmpty(dest) || IsRectEmpty(sourceRectIn) || source.isNull()) return;
  QImage part = PrepareSource(source, sourceRectIn, dest.Width(), dest.Height(), mirrorX, mirrorY,
                             stretchMode_ == TStretchMode::smHalftone);
  if (QPainter* p = Painter()) p->drawImage(QPoint(dest.Left, dest.Top), part);
}

// ---- frames ------------------------------------------------------------------------------------

namespace {
void Ring(TCanvas& c, const TRect& r, TColor tl, TColor br, uint32_t sides) {
  if (sides & bf::TOP) c.FillRectWith({r.Left, r.Top, r.Right - 1, r.Top + 1}, tl);
  if (sides & bf::LEFT) c.FillRectWith({r.Left, r.Top, r.Left + 1, r.Bottom}, tl);
  if (sides & bf::RIGHT) c.FillRectWith({r.Right - 1, r.Top, r.Right, r.Bottom}, br);
  if (sides & bf::BOTTOM) c.FillRectWith({r.Left, r.Bottom - 1, r.Right, r.Bottom}, br);
}
}  // namespace

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    if (IsRectEmpty(rect)) break;
    Ring(canvas, rect, topColor, bottomColor, bf::RECT);
    InflateRect(rect, -1, -1);
  }
}

bool DrawEdge(TCanvas& canvas, TRect& rect, uint32_t edge, uint32_t flags) {
  TRect r = rect;
  const uint32_t sides = flags & bf::RECT;
  auto shrink = [&](TRect& x) {
    if (sides & bf::LEFT) ++x.Left;
    if (sides & bf::TOP) ++x.Top;
    if (sides & bf::RIGHT) --x.Right;
    if (sides & bf::BOTTOM) --x.Bottom;
  };
  const bool flat = flags & bf::FLAT, mono = flags & bf::MONO;
  // outer ring
  if (edge & (bdr::RAISEDOUTER | bdr::SUNKENOUTER)) {
    TColor tl, br;
    if (mono) { tl = br = clWindowFrame; }
    else if (flat) { tl = br = clBtnShadow; }
    else if (edge & bdr::RAISEDOUTER) { tl = cl3DLight; br = cl3DDkShadow; }
    else { tl = clBtnShadow; br = clBtnHighlight; }
    if (!IsRectEmpty(r)) Ring(canvas, r, tl, br, sides);
    shrink(r);
  }
  if (edge & (bdr::RAISEDINNER | bdr::SUNKENINNER)) {
    TColor tl, br;
    if (mono) { tl = br = clWindow; }
    else if (flat) { tl = br = clBtnFace; }
    else if (edge & bdr::RAISEDINNER) { tl = clBtnHighlight; br = clBtnShadow; }
    else { tl = cl3DDkShadow; br = cl3DLight; }
    if (!IsRectEmpty(r)) Ring(canvas, r, tl, br, sides);
    shrink(r);
  }
  if (flags & bf::MIDDLE) canvas.FillRectWith(r, mono ? clWindow : clBtnFace);
  if (flags & bf::ADJUST) rect = r;
  return true;
}

bool DrawFrameControl(TCanvas& canvas, const TRect& rect, uint32_t kind, uint32_t state) {
  if (kind != dfc::CAPTION && kind != dfc::SCROLL && kind != dfc::BUTTON) return false;
  if (IsRectEmpty(rect)) return true;
  const bool pushed = state & dfcs::PUSHED, flat = state & (dfcs::FLAT | dfcs::MONO);
  const TColor glyph = (state & dfcs::INACTIVE) ? clGrayText : clBtnText;
  TRect r = rect;
  if (kind == dfc::BUTTON) {
    // A check box: a sunken square with the window colour and, when checked, a tick.
    if (flat) {
      Frame3D(canvas, r, clBtnShadow, clBtnShadow, 1);
    } else {
      DrawEdge(canvas, r, bdr::EDGE_SUNKEN, bf::RECT | bf::ADJUST);
    }
    canvas.FillRectWith(r, (state & dfcs::INACTIVE) ? clBtnFace : clWindow);
    if (state & dfcs::CHECKED) {
      const int32_t w = r.Width(), h = r.Height();
      const int32_t x0 = r.Left + w / 5, xm = r.Left + w * 2 / 5, x1 = r.Right - w / 5;
      const int32_t ym = r.Top + h / 2, yb = r.Bottom - h / 4, yt = r.Top + h / 4;
      for (int32_t t = 0; t < std::max(1, h / 6); ++t) {
        // two strokes: down to the bottom point, then up to the right
        for (int32_t x = x0; x <= xm; ++x) {
          int32_t y = ym + (xm > x0 ? (x - x0) * (yb - ym) / (xm - x0) : 0) + t;
          canvas.FillRectWith({x, y, x + 1, y + 1}, glyph);
        }
        for (int32_t x = xm; x < x1; ++x) {
          int32_t y = yb - (x1 > xm ? (x - xm) * (yb - yt) / (x1 - xm) : 0) + t;
          canvas.FillRectWith({x, y, x + 1, y + 1}, glyph);
        }
      }
    }
    return true;
  }
  if (flat) {
    Frame3D(canvas, r, clBtnShadow, clBtnShadow, 1);
  } else {
    DrawEdge(canvas, r, pushed ? bdr::EDGE_SUNKEN : bdr::EDGE_RAISED, bf::RECT | bf::ADJUST);
  }
  canvas.FillRectWith(r, clBtnFace);
  if (pushed) OffsetRect(r, 1, 1);
  const int32_t cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  const int32_t size = std::max(1, std::min(r.Width(), r.Height()) / 4);
  if (kind == dfc::SCROLL) {
    // A filled triangle pointing the button's way: rows (or columns) of growing length.
    const uint32_t dir = state & 0x3;
    const int32_t size = std::max(1, std::min(r.Width(), r.Height()) / 3);
    for (int32_t i = 0; i < size; ++i) {
      int32_t half = size - 1 - i;  // the tip is row 0
      switch (dir) {
        case dfcs::SCROLLUP: canvas.FillRectWith({cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}, glyph); break;
        case dfcs::SCROLLDOWN: canvas.FillRectWith({cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}, glyph); break;
        case dfcs::SCROLLLEFT: canvas.FillRectWith({cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}, glyph); break;
        default: canvas.FillRectWith({cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1}, glyph); break;
      }
    }
    return true;
  }
  // caption close: a cross of two diagonals, two pixels thick
  for (int32_t i = -size; i <= size; ++i) {
    canvas.FillRectWith({cx + i, cy + i, cx + i + 2, cy + i + 1}, glyph);
    canvas.FillRectWith({cx + i, cy - i, cx + i + 2, cy - i + 1}, glyph);
  }
  return true;
}

}  // namespace dozo
