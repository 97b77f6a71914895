#include "MorDialogSizeGrip.h"

namespace dozo {

DOZO_CLASS_IMPL(TSizeGrip) {}

TSizeGrip::TSizeGrip(TComponent* owner, TWinControl* parent) : TCustomControl(owner) {
  SetOpaque(true);
  SetCursor(crSizeNWSE);
  SetParent(parent);
  FollowParent();
}

void TSizeGrip::FollowParent() {
  if (!Parent()) return;
  const TRect r = Parent()->ClientRect();
  SetBounds(r.Right - kSizeGripSize, r.Bottom - kSizeGripSize, kSizeGripSize, kSizeGripSize);
}

void TSizeGrip::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(clBtnFace);
  c.FillRect(ClientRect());
  // Three diagonal ridges, each a highlight line above two shadow lines.
  const int32_t n = kSizeGripSize;
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t off = 4 + 4 * k;
    c.Pen().SetColor(clBtnHighlight);
    c.MoveTo(n - off - 1, n);
    c.LineTo(n, n - off - 1);
    c.Pen().SetColor(clBtnShadow);
    for (int32_t d = 0; d < 2; ++d) {
      c.MoveTo(n - off + d, n);
      c.LineTo(n, n - off + d);
    }
  }
}

void TSizeGrip::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Parent()) return;
  dragging_ = true;
  start_ = ClientToScreen(Point(x, y));
  TWinControl* window = Parent();
  startSize_ = {window->Width(), window->Height()};
}

void TSizeGrip::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!dragging_ || !Parent()) return;
  const TPoint p = ClientToScreen(Point(x, y));
  TWinControl* window = Parent();
  window->SetBounds(window->Left(), window->Top(), std::max(kSizeGripSize, startSize_.cx + p.X - start_.X),
                    std::max(kSizeGripSize, startSize_.cy + p.Y - start_.Y));
  FollowParent();
}

void TSizeGrip::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  dragging_ = false;
}

}  // namespace dozo
