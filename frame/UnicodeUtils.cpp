#include "UnicodeUtils.h"

#include "qelAlert.h"

namespace dozo {
namespace {

std::function<void(const WideString&)>& LogHook() {
  static std::function<void(const WideString&)> hook;
  return hook;
}

void LogFailure(const WideString& text) {
  if (LogHook()) {
    LogHook()(text);
    return;
  }
  Alert(Exception(text));
}

void UseUnicodeFont(TCanvas& canvas, int size) {
  canvas.Font().SetName(kUnicodeFontName);
  if (size > 0) canvas.Font().SetSize(size);
}

}  // namespace

void SetUnicodeUtilsLog(std::function<void(const WideString&)> log) { LogHook() = std::move(log); }

void TdfsUnicodeStatusPanel::SetWideText(const WideString& text) {
  try {
    if (text == wideText_) return;
    wideText_ = text;
    if (Redraw) Redraw();
    else Invalidate();
  } catch (const std::exception& e) {
    const auto* ours = dynamic_cast<const Exception*>(&e);
    LogFailure(u"#19: " + (ours ? ours->Message() : Utf8ToWide(e.what())));
  }
}

void TdfsUnicodeStatusPanel::Draw(TCanvas& canvas, const TRect& outer) {
  TdfsStatusPanel::Draw(canvas, outer);
  // A glyph panel shows its own text instead.
  if (PanelType() == sptGlyph) return;
  TRect r = outer;
  r.Left += 2, r.Top += 1, r.Right -= 1, r.Bottom -= 1;
  UseUnicodeFont(canvas, kUnicodePanelFontSize);
  canvas.Font().SetStyle(0);
  canvas.Font().SetColor(Enabled() ? TextColor : clGrayText);
  const int32_t h = canvas.TextHeight(u"Wg");
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextRect(r, r.Left, r.Top + (r.Height() - h) / 2, wideText_);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

DOZO_CLASS_IMPL(TUnicodeMenuItem) {}

TUnicodeMenuItem::TUnicodeMenuItem(TComponent* owner) : TMenuItem(owner) {
  OnMeasureItem = [this](TObject*, TCanvas& c, int32_t& w, int32_t& h) { Measure(c, w, h); };
  OnDrawItem = [this](TObject*, TCanvas& c, TRect r, bool selected) { Draw(c, r, selected); };
}

void TUnicodeMenuItem::SetWideCaption(const WideString& caption) {
  wideCaption_ = caption;
  // The plain caption keeps what an 8-bit reader of the menu sees.
  SetCaption(caption);
}

void TUnicodeMenuItem::Measure(TCanvas& canvas, int32_t& width, int32_t& height) const {
  UseUnicodeFont(canvas, 0);
  const TSize e = canvas.TextExtent(wideCaption_);
  width = e.cx + 50;
  height = e.cy + 10;
}

void TUnicodeMenuItem::Draw(TCanvas& canvas, const TRect& rect, bool selected) const {
  if (DrawBackground) {
    DrawBackground(const_cast<TUnicodeMenuItem*>(this), canvas, rect, selected);
  } else {
    canvas.FillRectWith(rect, selected ? clHighlight : clMenu);
  }
  UseUnicodeFont(canvas, 0);
  canvas.Font().SetColor(!Enabled() ? clGrayText : selected ? clHighlightText : clMenuText);
  const int32_t h = canvas.TextHeight(wideCaption_.empty() ? WideString(u" ") : wideCaption_);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextOut(rect.Left + 32, rect.Top + (rect.Height() - h) / 2, wideCaption_);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

}  // namespace dozo
