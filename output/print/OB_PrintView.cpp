// The page view control.
#include "OB_PrintView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "PrintSystem.h"
#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "UiSystem.h"

namespace dozo::print {

DOZO_CLASS_IMPL(TobView) {}

namespace {
TCursor CursorOf(uint8_t kind) {
  if (kind == 1 || kind == 3) return crHSplit;
  if (kind != 0) return crVSplit;
  return crDefault;
}
}  // namespace

TobView::TobView(TComponent* owner) : TCustomControl(owner) {
  Canvas().Brush().SetColor(clWhite);
  // The page image covers every pixel.
  SetOpaque(true);
  pageImage_.SetSize(0, 0);
  contentImage_.SetSize(0, 0);
}

bool TobView::PageImageValid() const {
  return imageValid_ && pageImage_.Height() != 0 && pageImage_.Width() == ClientWidth() &&
         pageImage_.Height() == ClientHeight();
}

int32_t TobView::MarginPos(int32_t kind) const {
  if (!Printer) return 0;
  const TobgPrinter& p = *Printer;
  const int32_t pw = p.Caps(caps::PHYSICALWIDTH), ph = p.Caps(caps::PHYSICALHEIGHT);
  int32_t v = 0;
  switch (kind) {
    case 1: v = p.DeviceToScreenX(p.MarginToDevice(1)); break;
    case 2: v = p.DeviceToScreenY(p.MarginToDevice(2)); break;
    case 3: v = p.DeviceToScreenX(pw - p.MarginToDevice(3)); break;
    case 4: v = p.DeviceToScreenY(ph - p.MarginToDevice(4)); break;
    case 5: v = p.DeviceToScreenY(p.MarginToDevice(5)); break;
    case 6: v = p.DeviceToScreenY(ph - p.MarginToDevice(6)); break;
    default: return 0;
  }
  return static_cast<int32_t>(int64_t{v} * zoom_ / 100);
}

void TobView::RenderPage(bool force) {
  if (pageNo_ <= 0 || !Printer || Printer->PageCount() <= 0) return;
  int32_t w = Printer->ContentWidth(), h = Printer->ContentHeight();
  if (zoom_ >= 100) {
    w = static_cast<int32_t>(int64_t{w} * zoom_ / 100);
    h = static_cast<int32_t>(int64_t{h} * zoom_ / 100);
  }
  // Unforced, the content is drawn again only when its size changed or it was invalidated since.
  if (!force && contentImage_.Width() == w && contentImage_.Height() == h && contentCurrent_) return;
  if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxContentPixels)
    throw EOutOfMemory(u"The page cannot be shown at " + IntToStrW(zoom_) + u" %");
  // A new size takes a fresh buffer: the old pixels are drawn over anyway, so they are neither
  // kept nor filled twice.
  QImage& content = contentImage_.MutableImage();
  if (content.width() != w || content.height() != h) content = QImage(w, h, QImage::Format_RGB32);
  content.fill(0xFFFFFFFFu);
  TCanvas& c = contentImage_.Canvas();
  c.Brush().SetColor(clWhite);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  ++renderCount_;
  Printer->PrintPage(pageNo_, c, true, TRect{0, 0, w, h}, std::max(100, zoom_));
  InvalidateImage();
  contentCurrent_ = true;
  Invalidate();
}

void TobView::SetPageNo(int32_t n) {
  if (n == pageNo_) return;
  pageNo_ = n;
  InvalidateImage();
  RenderPage(true);
  Repaint();
}

void TobView::SetZoom(int32_t z) {
  if (z == zoom_) return;
  const int32_t old = zoom_;
  zoom_ = z;
  InvalidateImage();
  try {
    RenderPage(true);
  } catch (const Exception&) {
    // The page could not be drawn at that size: the view stays as it was.
    zoom_ = old;
    InvalidateImage();
    Invalidate();
  }
}

void TobView::SetShowMargins(bool b) {
  if (b == showMargins_) return;
  showMargins_ = b;
  imageValid_ = false;  // the lines change, the content does not
  Invalidate();
}

// The next paint composes the page again, and an unforced render draws the content again.
void TobView::InvalidateImage() {
  imageValid_ = false;
  contentCurrent_ = false;
}

uint8_t TobView::MarginAt(int32_t x, int32_t y) const {
  static constexpr uint8_t kOrder[6] = {2, 4, 1, 3, 5, 6};
  for (uint8_t kind : kOrder) {
    const int32_t at = kind == 1 || kind == 3 ? x : y;
    if (std::abs(at - MarginPos(kind)) <= 1) return kind;
  }
  return 0;
}

void TobView::DrawDragLine(uint8_t kind) {
  TCanvas& c = Canvas();
  TPen saved;
  saved.Assign(c.Pen());
  c.Pen().SetStyle(TPenStyle::psDot);
  c.Pen().SetMode(TPenMode::pmXor);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(clWhite);
  QRect line;
  if (kind == 1 || kind == 3) {
    c.MoveTo(DragPos, 0);
    c.LineTo(DragPos, ClientHeight());
    line = QRect(DragPos - 1, 0, 3, ClientHeight());
  } else {
    c.MoveTo(0, DragPos);
    c.LineTo(ClientWidth(), DragPos);
    line = QRect(0, DragPos - 1, ClientWidth(), 3);
  }
  c.Pen().Assign(saved);
  // Outside a paint the line goes straight to the screen image; the window shows it as it is
  // (nothing is invalidated, so the page image does not paint over it).
  if (!InPaint()) Widget()->update(line);
}

void TobView::DrawBand(TBitmap& band, const TRect& dest, int32_t height, const TobHeaderText* const* texts, int count,
                       TDateTime time) {
  if (height <= 0 || dest.Width() <= 0 || dest.Height() <= 0) return;
  int32_t w = Printer->ContentWidth();
  if (zoom_ > 100) {
    w = static_cast<int32_t>(int64_t{w} * zoom_ / 100);
    height = static_cast<int32_t>(int64_t{height} * zoom_ / 100);
  }
  if (w <= 0) return;
  band.SetSize(w, height);
  TCanvas& c = band.Canvas();
  c.Brush().SetColor(clWhite);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.FillRect(TRect{0, 0, w, height});
  for (int i = 0; i < count; ++i)
    if (!texts[i]->Text.empty())
      Printer->DrawHeaderText(*texts[i], c, time, std::max(zoom_, 100), pageNo_, TRect{0, 0, w, height});
  pageImage_.Canvas().StretchDraw(dest, band);
}

const QImage& TobView::ContentAt(int32_t w, int32_t h) {
  const QImage& content = contentImage_.Image();
  if (content.width() == w && content.height() == h) return content;
  // Shrunk once per rendering: composing again (margins shown, a resize) reuses it. Nearest
  // pixel, as a stretched copy on the page image would pick them.
  if (shrunk_.width() != w || shrunk_.height() != h || shrunkFrom_ != renderCount_) {
    shrunk_ = content.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (shrunk_.format() != QImage::Format_RGB32) shrunk_ = shrunk_.convertToFormat(QImage::Format_RGB32);
    shrunkFrom_ = renderCount_;
  }
  return shrunk_;
}

void TobView::Compose() {
  ++composeCount_;
  const TDateTime time = Now();
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  if (cw <= 0 || ch <= 0) {
    pageImage_.SetSize(0, 0);
    imageValid_ = true;
    return;
  }
  // A fresh buffer when the screen still shows the last one (it is shared, not copied), so
  // that composing never copies the old page first.
  QImage& page = pageImage_.MutableImage();
  if (page.width() != cw || page.height() != ch || !page.isDetached()) page = QImage(cw, ch, QImage::Format_RGB32);
  imageValid_ = true;
  const TColor paperColor = ColorToRGB(Canvas().Brush().Color());
  const uint32_t paper =
      0xFF000000u | (uint32_t(GetRValue(paperColor)) << 16) | (uint32_t(GetGValue(paperColor)) << 8) | GetBValue(paperColor);
  uchar* const bits = page.bits();
  const qsizetype stride = page.bytesPerLine();
  auto line = [bits, stride](int32_t y) { return reinterpret_cast<uint32_t*>(bits + stride * y); };
  auto fill = [&line](const TRect& r, uint32_t colour) {
    if (r.Right <= r.Left) return;
    for (int32_t y = r.Top; y < r.Bottom; ++y) std::fill_n(line(y) + r.Left, r.Width(), colour);
  };
  TCanvas& pc = pageImage_.Canvas();
  pc.Brush().Assign(Canvas().Brush());
  if (!Printer) {
    fill(TRect{0, 0, cw, ch}, paper);
    return;
  }
  TobgPrinter& p = *Printer;
  const int32_t m2 = p.MarginToDevice(2), m4 = p.MarginToDevice(4), m5 = p.MarginToDevice(5),
                m6 = p.MarginToDevice(6);
  const int32_t mp1 = MarginPos(1), mp2 = MarginPos(2), mp3 = MarginPos(3), mp4 = MarginPos(4), mp5 = MarginPos(5),
                mp6 = MarginPos(6);
  const int32_t headerH = p.DeviceToScreenY(m2 - m5), footerH = p.DeviceToScreenY(m4 - m6);
  const int32_t titleT = p.DeviceToScreenY(m5);
  const bool title = p.PrintTitle && titleT >= 3;
  const TRect headerR{mp1, mp5, mp3, mp2}, footerR{mp1, mp4, mp3, mp6}, titleR{mp1, 1, mp3, mp5 - 1};
  const TRect dest{mp1, mp2, mp3, mp4};
  const bool content = pageNo_ > 0 && contentImage_.Width() > 0 && contentImage_.Height() > 0;
  // The content is ANDed over the page so that its white leaves the page as it is. On white
  // paper, inside the page and clear of every band, that is a plain copy over the paper: the
  // page is then written once, the paper around the content and the content in its place.
  auto clear = [&dest](const TRect& band, int32_t height) {
    TRect both;
    return height <= 0 || !IntersectRect(both, band, dest);
  };
  const bool direct = content && !IsRectEmpty(dest) && (paper & 0xFFFFFFu) == 0xFFFFFFu && dest.Left >= 0 && dest.Top >= 0 &&
                      dest.Right <= cw && dest.Bottom <= ch && clear(headerR, headerH) && clear(footerR, footerH) &&
                      (!title || clear(titleR, titleT - 2));
  if (direct) {
    fill(TRect{0, 0, cw, dest.Top}, paper);
    fill(TRect{0, dest.Top, dest.Left, dest.Bottom}, paper);
    fill(TRect{dest.Right, dest.Top, cw, dest.Bottom}, paper);
    fill(TRect{0, dest.Bottom, cw, ch}, paper);
    const QImage& src = ContentAt(dest.Width(), dest.Height());
    const size_t bytes = size_t(dest.Width()) * 4;
    for (int32_t y = 0; y < dest.Height(); ++y) std::memcpy(line(dest.Top + y) + dest.Left, src.constScanLine(y), bytes);
  } else {
    fill(TRect{0, 0, cw, ch}, paper);
  }
  const TobHeaderText* header[3] = {&p.HeaderText(0, 0), &p.HeaderText(0, 1), &p.HeaderText(0, 2)};
  const TobHeaderText* footer[3] = {&p.HeaderText(1, 0), &p.HeaderText(1, 1), &p.HeaderText(1, 2)};
  DrawBand(bands_[0], headerR, headerH, header, 3, time);
  DrawBand(bands_[1], footerR, footerH, footer, 3, time);
  if (title) {
    const TobHeaderText* titleText[1] = {&p.Title};
    DrawBand(bands_[2], titleR, titleT - 2, titleText, 1, time);
  }
  if (content && !direct) {
    const TCopyMode saved = pc.CopyMode();
    pc.SetCopyMode(SRCAND);
    const QImage& src = ContentAt(std::abs(dest.Width()), std::abs(dest.Height()));
    pc.CopyImage(dest, src, TRect{0, 0, src.width(), src.height()}, SRCAND);
    pc.SetCopyMode(saved);
  }
  if (showMargins_) {
    TPen saved;
    saved.Assign(pc.Pen());
    pc.Pen().SetColor(clBlack);
    pc.Pen().SetStyle(TPenStyle::psDot);
    pc.Pen().SetMode(TPenMode::pmCopy);
    pc.Pen().SetWidth(1);
    for (int32_t x : {mp1, mp3}) {
      pc.MoveTo(x, 0);
      pc.LineTo(x, ch);
    }
    for (int32_t y : {mp2, mp4, mp5, mp6}) {
      pc.MoveTo(0, y);
      pc.LineTo(cw, y);
    }
    pc.Pen().Assign(saved);
  }
}

void TobView::Paint() {
  if (!PageImageValid()) Compose();
  // The screen takes the page image as it is, without a copy.
  PaintWholeImage(pageImage_.Image());
}

void TobView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (FocusOnClick && CanFocus()) SetFocus();
  if (button != TMouseButton::mbLeft) return;
  DragKind = MarginAt(x, y);
  SetCursor(CursorOf(DragKind));
  DragPos = DragKind == 1 || DragKind == 3 ? x : y;
  if (DragKind != 0) DrawDragLine(DragKind);
}

void TobView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (DragKind != 0) DrawDragLine(DragKind);
  DragKind = 0;
  SetCursor(crDefault);
}

void TobView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  // Over a line the cursor offers the split; the subclasses move the dragged line.
  if (DragKind == 0) SetCursor(CursorOf(MarginAt(x, y)));
}

}  // namespace dozo::print
