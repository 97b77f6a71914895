#include "obOvalButton.h"

#include <algorithm>

#include "obDSAImages.h"

namespace dozo {

DOZO_CLASS_IMPL(TobOvalButton) {}

TobOvalButton::TobOvalButton(TComponent* owner, bool rightCap, bool arrow, bool leftCap)
    : TobButton(owner), leftCap_(leftCap), arrow_(arrow), rightCap_(rightCap) {
  SetAutoSize(false);
  SetTransparent(true);
  SetCaptionOverGlyph(true);
  SetAlignment(TAlignment::taCenter);
  BuildGlyph(Width());
}

void TobOvalButton::BuildGlyph(int32_t sliceWidth) {
  const TCustomImageList& list = DSAImages().OvalImages;
  const int32_t w = std::max<int32_t>(1, sliceWidth), h = list.Height(), iw = list.Width();
  TBitmap strip(w * 4, h);
  strip.Canvas().FillRectWith(Rect(0, 0, w * 4, h), clFuchsia);
  for (int state = 0; state < 4; ++state) {
    const int32_t x0 = state * w, first = state * 4;
    TBitmap slice(w, h);
    TCanvas& c = slice.Canvas();
    c.FillRectWith(Rect(0, 0, w, h), clFuchsia);
    const int32_t left = leftCap_ ? iw : 0;
    // With an arrow after it, only half of the right cap's width is kept for the cap.
    const int32_t rightReserve = rightCap_ ? (arrow_ ? iw / 2 : iw) : 0;
    const int32_t arrowLeft = w - rightReserve - (arrow_ ? iw : 0);
    if (arrowLeft > left) {
      TBitmap middle(iw, h);
      list.Draw(middle.Canvas(), 0, 0, first + 1);
      c.StretchDraw(Rect(left, 0, arrowLeft, h), middle);
    }
    if (arrow_) list.Draw(c, arrowLeft, 0, first + 2);
    if (rightCap_) list.Draw(c, w - iw, 0, first + 3);
    if (leftCap_) list.Draw(c, 0, 0, first + 0);
    strip.Canvas().Draw(x0, 0, slice);
  }
  // The corners outside the oval show the parent: the colour of a cap's outer corner.
  if (leftCap_) strip.SetTransparentColor(strip.Canvas().Pixel(0, 0));
  else if (rightCap_) strip.SetTransparentColor(strip.Canvas().Pixel(w - 1, 0));
  else strip.SetTransparentColor(clNone);
  builtWidth_ = w;
  SetGlyph(&strip);
  SetOptGlyphs({obbgDisabled, obbgDown, obbgHot});
  if (iconIndex_ >= 0) DrawIcon(DSAImages().Icons, iconIndex_, 2);
}

void TobOvalButton::DrawIcon(const TCustomImageList& images, int32_t index, int placement) {
  if (!Glyph() || index < 0 || index >= images.Count()) return;
  TBitmap strip(*Glyph());
  const int32_t slice = strip.Width() / 4;
  const int32_t top = std::max(0, (strip.Height() - images.Height()) / 2);
  for (int state = 0; state < 4; ++state) {
    int32_t x = placement == 0 ? 5 : placement == 1 ? slice - 5 - images.Width() : (slice - images.Width()) / 2;
    images.Draw(strip.Canvas(), state * slice + x, top, index);
  }
  const TobButtonGlyphs opts = OptGlyphs();
  SetGlyph(&strip);
  SetOptGlyphs(opts);
}

void TobOvalButton::SetIconIndex(int32_t index) {
  if (index == iconIndex_) return;
  iconIndex_ = index;
  BuildGlyph(Width());
}

void TobOvalButton::Resize() {
  TobButton::Resize();
  if (CaptionOverGlyph() && Width() != builtWidth_) BuildGlyph(Width());
}

}  // namespace dozo
