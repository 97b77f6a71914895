#include "OB_VNStatusBar.h"

#include <algorithm>
#include <cmath>

#include "UiSystem.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TobVNStatusBar) {}

namespace {
bool Blank(const WideString& s) { return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' '; }); }
}  // namespace

const WideString& TobVNStatusBar::InfoText() {
  static const WideString text = u"Click here for more information about this document.";
  return text;
}

TobVNStatusBar::TobVNStatusBar(TComponent* owner) : TdfsStatusBar(owner) {
  TdfsStatusPanel* name = AddPanel();
  name->SetWidth(300);
  TdfsStatusPanel* stop = AddPanel();
  stop->SetPanelType(sptGlyph);
  stop->SetWidth(20);
  stop->SetEnabled(false);
  message_ = static_cast<TdfsUnicodeStatusPanel*>(AddPanel(std::make_unique<TdfsUnicodeStatusPanel>(this)));
  message_->SetPanelType(sptOwnerDraw);
  message_->SetWidth(250);
  message_->OnDrawPanel = [this](TdfsStatusPanel*, TCanvas& c, const TRect& r) { DrawMessage(c, r); };
  message_->OnClick = [this](TdfsStatusPanel*) { if (OnInfoClick) OnInfoClick(); };
  TdfsStatusPanel* count = AddPanel();
  count->SetPanelType(sptOwnerDraw);
  count->SetAlignment(TAlignment::taCenter);
  count->SetWidth(50);
  count->Bold = true;
  count->OnDrawPanel = [this](TdfsStatusPanel*, TCanvas& c, const TRect& r) { DrawCount(c, r); };
  TdfsStatusPanel* version = AddPanel();
  version->SetAlignment(TAlignment::taCenter);
  version->SetWidth(20);
  version->SetAutoFit(true);
  WireStopClick();
  FitMessagePanel();
}

void TobVNStatusBar::WireStopClick() {
  StopPanel()->OnClick = [this](TdfsStatusPanel*) { if (OnStopClick) OnStopClick(); };
}

void TobVNStatusBar::SetNameText(const WideString& text) {
  NamePanel()->SetText(text);
  NamePanel()->SetWidth(NamePanel()->FittedWidth(MeasureCanvas(), text));
  FitMessagePanel();
}

void TobVNStatusBar::SetCountText(const WideString& text) {
  CountPanel()->SetText(text);
  CountPanel()->SetWidth(CountPanel()->FittedWidth(MeasureCanvas(), text));
  FitMessagePanel();
}

void TobVNStatusBar::SetVersionText(const WideString& text) {
  VersionPanel()->SetText(text);
  FitMessagePanel();
}

void TobVNStatusBar::SetMessage(const WideString& text) {
  message_->SetPanelType(sptOwnerDraw);
  message_->SetWideText(u" " + text);
  Refresh();
}

void TobVNStatusBar::SetGaugeStyle(TdfsGaugeStyle style) { message_->SetGaugeStyle(style); }

void TobVNStatusBar::SetGaugePosition(int value) {
  if (message_->GaugeAttrs().Style == gsPercent) {
    message_->SetGaugePosition(value);
  } else {
    message_->SetGaugeStyle(gsPercent);
    message_->SetGaugePosition(0);
  }
}

void TobVNStatusBar::EnableStop(bool on) {
  // ShowInfo takes the click away while a document is open; the next load needs it again.
  if (on && !StopPanel()->OnClick) WireStopClick();
  StopPanel()->SetEnabled(on);
}

void TobVNStatusBar::ShowInfo(bool on) {
  StopPanel()->SetEnabled(false);
  if (DocumentOpen && DocumentOpen()) StopPanel()->OnClick = nullptr;
  message_->SetAlignment(TAlignment::taLeftJustify);
  message_->SetGaugeStyle(gsPercent);
  message_->SetGaugePosition(0);
  infoShown_ = on;
  if (on) {
    message_->SetPanelType(sptGlyph);
    message_->Glyph = WarningGlyph;
    message_->SetAutoFit(false);
    message_->SetText(InfoText());
    message_->OnClick = [this](TdfsStatusPanel*) { if (OnInfoClick) OnInfoClick(); };
    // The count panel keeps its room too, so that the count and version stay on the bar.
    message_->SetWidth(ClientWidth() - NamePanel()->Width() - StopPanel()->Width() - CountPanel()->Width() -
                       VersionPanel()->Width());
  } else {
    message_->SetPanelType(sptNormal);
    message_->SetText(u" ");
    message_->SetWideText(u" ");
    message_->OnClick = nullptr;
  }
  Invalidate();
}

void TobVNStatusBar::FitMessagePanel() {
  const int owner = OwnerClientWidth ? OwnerClientWidth() : ClientWidth();
  const int edge = GetSystemMetrics(sm::CXEDGE);
  int w = owner - (MeasureCanvas().TextWidth(VersionPanel()->Text()) + 2 * edge + 4);
  for (int i = 0; i < PanelCount(); ++i)
    if (i != piMessage && i != piVersion) w -= Panels(i)->Width();
  message_->SetWidth(w);
}

int32_t TobVNStatusBar::CountPanelWidth(const WideString& text) {
  if (Blank(text)) return 20;
  TCanvas& c = MeasureCanvas();
  const TFontStyles old = c.Font().Style();
  c.Font().SetStyle(fsBold);
  const int32_t w = static_cast<int32_t>(std::trunc(1.1 * c.TextWidth(text)));
  c.Font().SetStyle(old);
  return w;
}

void TobVNStatusBar::Resize() {
  TdfsStatusBar::Resize();
  FitMessagePanel();
}

void TobVNStatusBar::DrawMessage(TCanvas& canvas, const TRect& rect) {
  const TdfsGaugeAttrs& g = message_->GaugeAttrs();
  TRect bar = rect;
  bar.Top += 1, bar.Bottom -= 1;
  if (g.Style == gsPercent) {
    bar.Right = bar.Left + bar.Width() * g.Position / 100;
  } else {
    const int32_t block = std::max(1, bar.Width() / 5);
    bar.Left += (bar.Width() - block) * g.Position / 100;
    bar.Right = bar.Left + block;
  }
  if (bar.Right > bar.Left && (g.Position > 0 || g.Style != gsPercent)) canvas.FillRectWith(bar, TColor(0x00F0D8B0));
}

void TobVNStatusBar::DrawCount(TCanvas& canvas, const TRect& rect) {
  TdfsStatusPanel* p = CountPanel();
  const int32_t width = CountPanelWidth(p->Text());
  canvas.Font().SetStyle(fsBold);
  canvas.Font().SetColor(clBlack);
  const int32_t w = canvas.TextWidth(p->Text()), h = canvas.TextHeight(u"Wg");
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextRect(rect, rect.Left + (rect.Width() - w) / 2, rect.Top + (rect.Height() - h) / 2, p->Text());
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  if (width != p->Width()) {
    // The new width shows at the next paint.
    p->SetWidth(width);
    FitMessagePanel();
  }
}

}  // namespace dozo
