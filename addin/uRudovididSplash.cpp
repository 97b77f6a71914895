#include "uRudovididSplash.h"

#include <algorithm>

#include "UiAnimate.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmRudovididSplash) {}

const char16_t* const kProgressClipName = u"PROGAVI";

namespace {

constexpr int32_t kClipWidth = 150, kClipHeight = 13, kClipFrames = 30, kClipStep = 5;
constexpr uint32_t kClipFrameMs = 60;

// The clip: a white track in a grey frame with blue blocks marching to the right, one block
// pitch (30 px) every 6 frames, so the 30 frames loop without a jump.
TBitmap ProgressClipStrip() {
  TBitmap strip(kClipWidth * kClipFrames, kClipHeight);
  TCanvas& c = strip.Canvas();
  for (int32_t f = 0; f < kClipFrames; ++f) {
    const int32_t x0 = f * kClipWidth;
    c.FillRectWith(Rect(x0, 0, x0 + kClipWidth, kClipHeight), RGB(0x90, 0x90, 0x90));
    c.FillRectWith(Rect(x0 + 1, 1, x0 + kClipWidth - 1, kClipHeight - 1), clWhite);
    const int32_t shift = (f * kClipStep) % 30;
    for (int32_t b = -30; b < kClipWidth; b += 30) {
      const int32_t left = std::max(x0 + 2, x0 + b + shift), right = std::min(x0 + kClipWidth - 2, x0 + b + shift + 18);
      if (right > left) c.FillRectWith(Rect(left, 3, right, kClipHeight - 3), RGB(0x2A, 0x5C, 0xAA));
    }
  }
  return strip;
}

// The splash picture: a small chart with a soft band behind it.
TBitmap SplashPicture() {
  constexpr int32_t w = 440, h = 250;
  TBitmap pic(w, h);
  TCanvas& c = pic.Canvas();
  c.FillRectWith(Rect(0, 0, w, h), clWhite);
  c.FillRectWith(Rect(20, 24, w - 20, 150), RGB(0xEE, 0xF3, 0xFA));
  const int32_t heights[] = {40, 70, 55, 95, 80, 110};
  const TColor colors[] = {RGB(0x2A, 0x5C, 0xAA), RGB(0x4F, 0x86, 0xC6), RGB(0x7F, 0xA8, 0xD8)};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t left = 88 + i * 46;
    c.FillRectWith(Rect(left, 140 - heights[i], left + 28, 140), colors[i % 3]);
  }
  c.FillRectWith(Rect(44, 140, w - 44, 142), RGB(0x60, 0x60, 0x60));
  return pic;
}

}  // namespace

void RegisterProgressClip() {
  if (AnimationClipRegistered(kProgressClipName)) return;
  RegisterAnimationClip(kProgressClipName, ProgressClipStrip(), kClipFrames, kClipFrameMs);
}

TfrmRudovididSplash::TfrmRudovididSplash(TComponent* owner) : TFrame(owner) {
  SetAlign(alClient);
  SetColor(clWhite);
  SetCursor(crHourGlass);
  Image1 = new TImage(this);
  Image1->SetParent(this);
  Image1->AutoSize = true;
  Image1->Center = true;
  Image1->Picture().SetGraphic(std::make_unique<TBitmap>(SplashPicture()));
  Image1->PictureChanged();
  lblSplash = new TLabel(this);
  lblSplash->SetParent(this);
  TFont f;
  f.SetName(u"Arial");
  f.SetSize(10);
  f.SetStyle(TFontStyles(fsBold));
  lblSplash->SetFont(f);
  lblSplash->SetWordWrap(true);
  lblSplash->SetAlignment(TAlignment::taCenter);
  lblSplash->SetHeight(kLabelHeight);
  RegisterProgressClip();
  Animate1 = new TAnimate(this);
  Animate1->SetParent(this);
  Animate1->AutoSize = false;
  Animate1->SetBounds(0, 0, 150, 13);
  Animate1->StopFrame = 30;
  Animate1->SetVisible(false);
}

TfrmRudovididSplash::~TfrmRudovididSplash() = default;

void TfrmRudovididSplash::ShowMessage(const WideString& text) {
  lblSplash->SetHeight(kLabelHeight);
  lblSplash->SetCaption(Translate(this, text));
  SetVisible(true);
  BringToFront();
}

void TfrmRudovididSplash::ShowAnimation(bool value) {
  Animate1->SetResName(kProgressClipName);
  Animate1->SetVisible(value);
  Animate1->SetActive(value);
}

void TfrmRudovididSplash::Resize() {
  TFrame::Resize();
  if (!Image1) return;
  // 1. The picture stays centred on the client area, clipped when larger.
  TRect r = ClientRect();
  InflateRect(r, (Image1->Picture().Width() - r.Width()) / 2, (Image1->Picture().Height() - r.Height()) / 2);
  Image1->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // 2. The message on the picture's bottom edge, as wide as the picture.
  lblSplash->SetBounds(r.Left, r.Bottom - lblSplash->Height(), r.Width(), lblSplash->Height());
  // 3. The animation centred, 4 pixels above the bottom edge.
  Animate1->SetBounds(r.Left + (r.Width() - Animate1->Width()) / 2, r.Bottom - Animate1->Height() - 4,
                      Animate1->Width(), Animate1->Height());
  // 4. Marked only: a window being dragged larger repaints once per pass of the loop.
  Invalidate();
}

}  // namespace dozo
