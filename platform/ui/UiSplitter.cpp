#include "UiSplitter.h"

#include <algorithm>

#include "GuiGraphic.h"

namespace dozo {

DOZO_CLASS_IMPL(TButtonSplitter) {}

TButtonSplitter::TButtonSplitter(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 4, 100);
  SetOpaque(true);
  SetCursor(crHSplit);
}

void TButtonSplitter::SetControl(TWinControl* control) {
  if (control_ == control) return;
  if (control_) control_->RemoveFreeNotification(this);
  control_ = control;
  if (control_) {
    control_->FreeNotification(this);
    SetAlign(control_->Align());
  }
}

void TButtonSplitter::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == control_) control_ = nullptr;
}

TRect TButtonSplitter::ButtonRect() const {
  const int32_t length = Vertical() ? Height() : Width();
  const int32_t b = std::min(ButtonWidth, length);
  const int32_t start = (length - b) / 2;
  return Vertical() ? Rect(0, start, Width(), start + b) : Rect(start, 0, start + b, Height());
}

int32_t TButtonSplitter::ControlSize() const {
  if (!control_) return 0;
  return Vertical() ? control_->Width() : control_->Height();
}

void TButtonSplitter::SetControlSize(int32_t size) {
  if (!control_) return;
  if (Vertical()) control_->SetWidth(size);
  else control_->SetHeight(size);
}

int32_t TButtonSplitter::Growth() const {
  // A control to the left (top) grows as the bar moves right (down); one to the right shrinks.
  return (Align() == alLeft || Align() == alTop) ? 1 : -1;
}

void TButtonSplitter::SetCollapsed(bool value) {
  if (value == collapsed_ || !control_) return;
  if (value) {
    restoreSize_ = ControlSize();
    SetControlSize(0);
  } else {
    SetControlSize(std::max(MinSize, restoreSize_));
  }
  collapsed_ = value;
  Invalidate();
  if (OnMoved) OnMoved(this);
}

void TButtonSplitter::SetButtonHot(bool hot) {
  if (hot == hot_) return;
  hot_ = hot;
  InvalidateRect(ButtonRect());
  if (OnHotChanged) OnHotChanged(this);
}

void TButtonSplitter::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  pressedOnButton_ = PtInRect(ButtonRect(), Point(x, y));
  if (pressedOnButton_ || !control_ || collapsed_) return;
  dragging_ = true;
  const TPoint p = ClientToScreen({x, y});
  startPos_ = Vertical() ? p.X : p.Y;
  startSize_ = ControlSize();
}

void TButtonSplitter::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  SetButtonHot(PtInRect(ButtonRect(), Point(x, y)));
  if (!dragging_ || !control_) return;
  const TPoint p = ClientToScreen({x, y});
  const int32_t delta = (Vertical() ? p.X : p.Y) - startPos_;
  SetControlSize(std::max(MinSize, startSize_ + Growth() * delta));
}

void TButtonSplitter::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != mbLeft) return;
  if (dragging_) {
    dragging_ = false;
    if (OnMoved) OnMoved(this);
  } else if (pressedOnButton_ && PtInRect(ButtonRect(), Point(x, y))) {
    SetCollapsed(!collapsed_);
  }
  pressedOnButton_ = false;
}

void TButtonSplitter::MouseLeave() {
  TCustomControl::MouseLeave();
  SetButtonHot(false);
}

void TButtonSplitter::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  const TRect r = ButtonRect();
  if (r.Width() <= 0 || r.Height() <= 0) return;
  TBitmap scratch(r.Width(), r.Height());
  PaintButton(scratch.Canvas(), Rect(0, 0, r.Width(), r.Height()), hot_);
  c.Draw(r.Left, r.Top, scratch);
}

void TButtonSplitter::PaintButton(TCanvas& c, const TRect& rect, bool hot) {
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(hot ? ButtonHighlightColor : ButtonColor);
  c.FillRect(rect);
  // Expanded, the arrow points towards the control (where it goes); collapsed, away from it.
  const bool controlAfter = Align() == alRight || Align() == alBottom;
  const bool pointsForward = controlAfter != collapsed_;
  const int32_t cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
  TPoint pts[3];
  if (Vertical()) {
    const int32_t half = std::max(1, (rect.Width() - 1) / 2), len = std::max(2, half * 2);
    const int32_t x0 = std::clamp(cx - half, rect.Left, rect.Right - 1), x1 = std::clamp(cx + half, rect.Left, rect.Right - 1);
    if (pointsForward) pts[0] = {x0, cy - len}, pts[1] = {x1, cy}, pts[2] = {x0, cy + len};
    else pts[0] = {x1, cy - len}, pts[1] = {x0, cy}, pts[2] = {x1, cy + len};
  } else {
    const int32_t half = std::max(1, (rect.Height() - 1) / 2), len = std::max(2, half * 2);
    const int32_t y0 = std::clamp(cy - half, rect.Top, rect.Bottom - 1), y1 = std::clamp(cy + half, rect.Top, rect.Bottom - 1);
    if (pointsForward) pts[0] = {cx - len, y0}, pts[1] = {cx, y1}, pts[2] = {cx + len, y0};
    else pts[0] = {cx - len, y1}, pts[1] = {cx, y0}, pts[2] = {cx + len, y1};
  }
  c.Pen().SetColor(ArrowOutlineColor);
  c.Brush().SetColor(hot ? ArrowHighlightColor : ArrowColor);
  c.Polygon({pts[0], pts[1], pts[2]});
}

}  // namespace dozo
