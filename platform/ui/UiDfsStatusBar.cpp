// The status bar with panel objects.
#include "UiDfsStatusBar.h"

#include <algorithm>
#include <string>

#include "RtlExceptions.h"
#include "UiSystem.h"

namespace dozo {

DOZO_CLASS_IMPL(TdfsStatusBar) {}

int TdfsStatusPanel::Index() const { return bar_ ? bar_->IndexOf(this) : -1; }

void TdfsStatusPanel::Invalidate() {
  const int i = Index();
  if (i >= 0) bar_->InvalidateRect(bar_->PanelRect(i));
}

void TdfsStatusPanel::SetPanelType(TdfsStatusPanelType type) {
  if (type_ == type) return;
  type_ = type;
  Invalidate();
}

void TdfsStatusPanel::SetText(const WideString& text) {
  if (text_ == text) return;
  text_ = text;
  if (autoFit_ && bar_) bar_->FitPanels();
  Invalidate();
}

void TdfsStatusPanel::SetWidth(int32_t width) {
  width = std::max<int32_t>(0, width);
  if (width_ == width) return;
  width_ = width;
  if (bar_) bar_->Invalidate();
}

void TdfsStatusPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

void TdfsStatusPanel::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

void TdfsStatusPanel::SetAutoFit(bool on) {
  autoFit_ = on;
  if (on && bar_) bar_->FitPanels();
}

void TdfsStatusPanel::SetGaugeStyle(TdfsGaugeStyle style) {
  gauge_.Style = style;
  Invalidate();
}

void TdfsStatusPanel::SetGaugePosition(int32_t position) {
  position = std::clamp<int32_t>(position, 0, 100);
  if (gauge_.Position == position) return;
  gauge_.Position = position;
  Invalidate();
}

int32_t TdfsStatusPanel::FittedWidth(const TCanvas& canvas, const WideString& text) const {
  return canvas.TextWidth(text) + 2 * GetSystemMetrics(sm::CXEDGE) + GetSystemMetrics(sm::CXBORDER) + 4;
}

void TdfsStatusPanel::DrawFrame(TCanvas& canvas, TRect& rect) const {
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(rect);
  DrawEdge(canvas, rect, bdr::SUNKENOUTER, bf::RECT | bf::ADJUST);
}

void TdfsStatusPanel::DrawPanelText(TCanvas& canvas, const TRect& rect, const WideString& text) const {
  TFont& f = canvas.Font();
  f.SetStyle(Bold ? fsBold : TFontStyles(0));
  f.SetColor(enabled_ ? TextColor : clGrayText);
  const int32_t w = canvas.TextWidth(text), h = canvas.TextHeight(text.empty() ? WideString(u" ") : text);
  const int32_t x = alignment_ == TAlignment::taLeftJustify    ? rect.Left + 2
                    : alignment_ == TAlignment::taRightJustify ? rect.Right - w - 2
                                                               : rect.Left + (rect.Width() - w) / 2;
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextRect(rect, x, rect.Top + (rect.Height() - h) / 2, text);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

void TdfsStatusPanel::Draw(TCanvas& canvas, const TRect& outer) {
  TRect rect = outer;
  DrawFrame(canvas, rect);
  switch (type_) {
    case sptNormal:
      DrawPanelText(canvas, rect, text_);
      break;
    case sptGlyph: {
      TRect r = rect;
      if (!Glyph.Empty()) {
        canvas.Draw(r.Left + 1, r.Top + (r.Height() - Glyph.Height()) / 2, Glyph);
        r.Left += Glyph.Width() + 3;
      }
      DrawPanelText(canvas, r, text_);
      break;
    }
    case sptOwnerDraw:
      if (OnDrawPanel) OnDrawPanel(this, canvas, rect);
      break;
    case sptGauge: {
      TRect g = rect;
      g.Left += 1, g.Top += 1, g.Right -= 1, g.Bottom -= 1;
      if (gauge_.Style == gsPercent) {
        g.Right = g.Left + g.Width() * gauge_.Position / 100;
      } else {
        // A block a fifth of the panel wide that walks with the position.
        const int32_t block = std::max(1, g.Width() / 5);
        const int32_t x = g.Left + (g.Width() - block) * gauge_.Position / 100;
        g.Left = x, g.Right = x + block;
      }
      if (g.Right > g.Left) canvas.FillRectWith(g, gauge_.Color);
      DrawPanelText(canvas, rect, text_);
      break;
    }
  }
}

TdfsStatusBar::TdfsStatusBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 400, 19);
  SetOpaque(true);
  measure_.SetFont(Font());
}

TdfsStatusBar::~TdfsStatusBar() = default;

TdfsStatusPanel* TdfsStatusBar::Panels(int index) const {
  if (index < 0 || index >= PanelCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return panels_[size_t(index)].get();
}

TdfsStatusPanel* TdfsStatusBar::AddPanel(std::unique_ptr<TdfsStatusPanel> panel) {
  if (!panel) panel = std::make_unique<TdfsStatusPanel>(this);
  panels_.push_back(std::move(panel));
  Invalidate();
  return panels_.back().get();
}

int TdfsStatusBar::IndexOf(const TdfsStatusPanel* panel) const {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i].get() == panel) return int(i);
  return -1;
}

TRect TdfsStatusBar::PanelRect(int index) const {
  int32_t left = 0;
  for (int i = 0; i < index && i < PanelCount(); ++i) left += panels_[size_t(i)]->Width();
  const bool last = index == PanelCount() - 1;
  const int32_t right = last ? std::max(left + panels_[size_t(index)]->Width(), ClientWidth())
                             : left + panels_[size_t(index)]->Width();
  return Rect(left, 0, right, ClientHeight());
}

TdfsStatusPanel* TdfsStatusBar::PanelAt(int32_t x, int32_t y) const {
  if (y < 0 || y >= ClientHeight()) return nullptr;
  for (int i = 0; i < PanelCount(); ++i) {
    const TRect r = PanelRect(i);
    if (x >= r.Left && x < r.Right) return panels_[size_t(i)].get();
  }
  return nullptr;
}

TCanvas& TdfsStatusBar::MeasureCanvas() { return measure_; }

void TdfsStatusBar::FontChanged() {
  TCustomControl::FontChanged();
  measure_.SetFont(Font());
  FitPanels();
}

void TdfsStatusBar::FitPanels() {
  for (auto& p : panels_)
    if (p->AutoFit()) p->SetWidth(p->FittedWidth(measure_, p->Text()));
}

void TdfsStatusBar::DrawBar(TCanvas& canvas) {
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
  for (int i = 0; i < PanelCount(); ++i) {
    canvas.SetFont(Font());
    canvas.SetMeasurer(measure_.MeasurerPtr());
    panels_[size_t(i)]->Draw(canvas, PanelRect(i));
  }
}

void TdfsStatusBar::Paint() { DrawBar(Canvas()); }

void TdfsStatusBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  TdfsStatusPanel* p = PanelAt(x, y);
  if (p && p->Enabled() && p->OnClick) p->OnClick(p);
}

}  // namespace dozo
