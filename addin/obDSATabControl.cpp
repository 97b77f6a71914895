#include "obDSATabControl.h"

#include <algorithm>

#include "RtlMath.h"
#include "obDSAImages.h"

namespace dozo {

DOZO_CLASS_IMPL(TobDSATabControl) {}

TobDSATabControl::TobDSATabControl(TComponent* owner) : TCustomControl(owner) {
  SetAlign(alTop);
  SetOpaque(true);
  SetBounds(0, 0, 200, DSAImages().TabImages.Height());
}

int TobDSATabControl::AddTab(const WideString& caption) {
  auto* b = new TobButton(this);
  b->SetParent(this);
  b->SetAutoSize(false);
  b->SetCaptionOverGlyph(true);
  b->SetAlignment(TAlignment::taCenter);
  b->SetTransparent(true);
  b->SetGroupIndex(1);
  b->SetAllowAllUp(false);
  b->AutoCheck = true;
  b->SetCaption(caption);
  b->OnClick = [this](TObject*) {
    if (OnChange) OnChange(this);
  };
  buttons_.push_back(b);
  if (buttons_.size() == 1) b->SetDown(true);
  LayoutTabs();
  return int(buttons_.size()) - 1;
}

bool TobDSATabControl::TabVisible(int index) const { return Buttons(index)->Visible(); }

void TobDSATabControl::SetTabVisible(int index, bool visible) {
  Buttons(index)->SetVisible(visible);
  LayoutTabs();
}

int TobDSATabControl::ActiveTab() const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->Down()) return int(i);
  return -1;
}

void TobDSATabControl::SetActiveTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  Buttons(index)->SetDown(true);
}

void TobDSATabControl::SetProportionalWidths(bool value) {
  if (value == proportional_) return;
  proportional_ = value;
  LayoutTabs();
}

void TobDSATabControl::Resize() {
  TCustomControl::Resize();
  LayoutTabs();
}

void TobDSATabControl::FontChanged() {
  TCustomControl::FontChanged();
  LayoutTabs();
}

TBitmap TobDSATabControl::TabGlyph(int32_t width) const {
  // Two states side by side, normal and down, each with rounded ends on both sides.
  const TCustomImageList& list = DSAImages().TabImages;
  const int32_t w = std::max<int32_t>(1, width), h = list.Height(), cap = list.Width();
  TBitmap strip(2 * w, h);
  strip.Canvas().FillRectWith(Rect(0, 0, 2 * w, h), clWhite);
  for (int state = 0; state < 2; ++state) {
    const int32_t x0 = state * w, first = state * 3;
    TBitmap slice(w, h);
    TCanvas& c = slice.Canvas();
    TBitmap middle(cap, h);
    list.Draw(middle.Canvas(), 0, 0, first + 1);
    if (w > 2 * cap) c.StretchDraw(Rect(cap, 0, w - cap, h), middle);
    list.Draw(c, 0, 0, first);
    list.Draw(c, w - cap, 0, first + 2);
    strip.Canvas().Draw(x0, 0, slice);
  }
  strip.SetTransparentColor(clWhite);
  return strip;
}

void TobDSATabControl::LayoutTabs() {
  if (layingOut_) return;
  layingOut_ = true;
  std::vector<TobButton*> visible;
  for (TobButton* b : buttons_)
    if (b->Visible()) visible.push_back(b);
  const int32_t width = ClientWidth(), n = int32_t(visible.size());
  TBitmap scratch(1, 1);
  TCanvas& c = scratch.Canvas();
  TFont f;
  f.Assign(Font());
  f.SetSize(10);
  c.SetFont(f);
  auto captionWidth = [&](TobButton* b) { return c.TextWidth(b->Caption()); };
  std::vector<int32_t> widths(visible.size(), 0);
  if (n > 0) {
    if (proportional_) {
      int32_t sum = 0;
      do {
        c.Font().SetSize(c.Font().Size() - 1);
        sum = 0;
        for (TobButton* b : visible) sum += captionWidth(b);
      } while (sum >= width - 10 * n && c.Font().Size() > kMinFontSize);
      for (size_t i = 0; i < visible.size(); ++i)
        widths[i] = sum > 0 ? MulDiv(width, captionWidth(visible[i]), sum) : width / n;
    } else {
      auto widest = [&] {
        int32_t m = 0;
        for (TobButton* b : visible) m = std::max(m, captionWidth(b));
        return m;
      };
      while (n * (widest() + 4) >= width && c.Font().Size() > kMinFontSize) c.Font().SetSize(c.Font().Size() - 1);
      std::fill(widths.begin(), widths.end(), std::max<int32_t>(1, width / n));
    }
  }
  fontSize_ = c.Font().Size();
  const int32_t h = DSAImages().TabImages.Height();
  int32_t left = 0;
  for (size_t i = 0; i < visible.size(); ++i) {
    TobButton* b = visible[i];
    b->SetParentFont(false);
    b->SetFont(c.Font());
    const TBitmap glyph = TabGlyph(widths[i]);
    b->SetGlyph(&glyph);
    b->SetOptGlyphs({obbgDown});
    b->SetBounds(left, 0, std::max<int32_t>(1, widths[i]), h);
    left += widths[i];
  }
  layingOut_ = false;
  Invalidate();
}

void TobDSATabControl::Paint() {
  // The strip's background: the background tab image stretched over the control.
  const TCustomImageList& list = DSAImages().TabImages;
  TBitmap bg(list.Width(), list.Height());
  list.Draw(bg.Canvas(), 0, 0, 6);
  Canvas().StretchDraw(ClientRect(), bg);
}

}  // namespace dozo
