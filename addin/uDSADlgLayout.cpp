#include "uDSADlgLayout.h"

#include "qelDictionary.h"

namespace dozo {

void TDSADlgLayout::Place(TWinControl* control, int x, int y, int w, int h) const {
  control->SetParent(&form_);
  control->SetBounds(x, y, w, h);
}

TLabel* TDSADlgLayout::Label(const char16_t* caption, int x, int y, int w) const {
  auto* l = new TLabel(&form_);
  l->SetCaption(Translate(nullptr, caption));
  Place(l, x, y, w, 16);
  return l;
}

TButton* TDSADlgLayout::Button(const char16_t* caption, int x, int y, int w) const {
  auto* b = new TButton(&form_);
  b->SetCaption(Translate(nullptr, caption));
  Place(b, x, y, w, 25);
  return b;
}

}  // namespace dozo
