#include "qelShdwPanel.h"

namespace dozo {

DOZO_CLASS_IMPL(TShadowedPanel) {}

TShadowedPanel::TShadowedPanel(TComponent* owner) : TPanel(owner) { SetVisible(false); }

TPanel* TShadowedPanel::Strip(TWinControl* parent, TAlign align, int32_t size, TColor color) {
  auto* p = new TPanel(Owner());
  p->SetBevelOuter(TBevelCut::bvNone);
  p->SetParent(parent);
  p->SetColor(color);
  if (align == alRight || align == alLeft) p->SetWidth(size);
  else if (align == alTop || align == alBottom) p->SetHeight(size);
  p->SetAlign(align);
  return p;
}

void TShadowedPanel::CreateShadow() {
  if (right_) return;
  right_ = Strip(this, alRight, kShadowSize, clBlack);
  Strip(right_, alTop, kShadowSize, clAppWorkSpace);
  Strip(right_, alClient, 0, clBlack);
  bottom_ = Strip(this, alBottom, kShadowSize, clBlack);
  Strip(bottom_, alLeft, kShadowSize, clAppWorkSpace);
  Strip(bottom_, alClient, 0, clBlack);
  right_->SetVisible(shadow_);
  bottom_->SetVisible(shadow_);
}

void TShadowedPanel::SetShadow(bool value) {
  if (value == shadow_) return;
  shadow_ = value;
  if (right_) right_->SetVisible(value);
  if (bottom_) bottom_->SetVisible(value);
}

}  // namespace dozo
