#include "qelUpDown.h"

#include <algorithm>

#include "GuiGraphic.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelUpDown) {}

namespace {
constexpr int32_t kGlyph = 16;

// A 16 x 16 arrow glyph pointing up or down.
TBitmap ArrowGlyph(bool up) {
  TBitmap b;
  b.SetSize(kGlyph, kGlyph);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clBtnFace);
  c.FillRect(Rect(0, 0, kGlyph, kGlyph));
  c.Pen().SetColor(clBlack);
  for (int i = 0; i < 4; ++i) {
    const int y = up ? 6 + i : 9 - i;
    c.Polyline({TPoint{7 - i, y}, TPoint{9 + i, y}});
  }
  return b;
}
}  // namespace

TqelUpDown::TqelUpDown(TComponent* owner) : TqelContainer(owner) {
  auto make = [this](bool up) {
    auto* b = new TBitBtn(this);
    b->SetParent(this);
    b->SetGlyph(ArrowGlyph(up));
    b->SetBounds(0, 0, kGlyph, kGlyph);
    b->SetShowHint(true);
    b->OnClick = [this, up](TObject*) {
      if (up ? OnUpClick : OnDownClick) (up ? OnUpClick : OnDownClick)(this);
    };
    return b;
  };
  up_ = make(true);
  down_ = make(false);
  up_->SetHint(u"Move Up");
  down_->SetHint(u"Move Down");
  down_->SetBounds(0, up_->Height() + 2, kGlyph, kGlyph);
  SetBounds(0, 0, kGlyph, 2 * kGlyph + 2);
}

int32_t TqelUpDown::MinHeight() const {
  return (up_->Visible() ? up_->Height() : 0) + (down_->Visible() ? down_->Height() : 0);
}

void TqelUpDown::SetUpVisible(bool v) {
  up_->SetVisible(v);
  Resize();
}

void TqelUpDown::SetDownVisible(bool v) {
  down_->SetVisible(v);
  Resize();
}

void TqelUpDown::Resize() {
  TqelContainer::Resize();
  if (!down_) return;
  if (Width() != FixedWidth() || Height() < MinHeight()) {
    SetBounds(Left(), Top(), FixedWidth(), std::max(Height(), MinHeight()));
    return;
  }
  const int32_t top = up_->Visible() ? std::max(up_->BoundsRect().Bottom, ClientHeight() - down_->Height()) : 0;
  down_->SetBounds(0, top, down_->Width(), down_->Height());
}

}  // namespace dozo
