#pragma once
// A splitter bar on the same side as the control it resizes, with a button in its middle that
// collapses the control and brings it back. Dragging the bar (outside the button) resizes the
// control; the button is painted in its own colours, highlighted while the mouse is over it.
#include <cstdint>

#include "UiControls.h"

namespace dozo {

class TButtonSplitter : public TCustomControl {
  DOZO_CLASS(TButtonSplitter, TCustomControl)
 public:
  explicit TButtonSplitter(TComponent* owner = nullptr);

  // The control beside the bar; it sits on the bar's side (the bar takes its alignment).
  TWinControl* Control() const { return control_; }
  void SetControl(TWinControl* control);
  int32_t MinSize = 1;
  int32_t ButtonWidth = 68;
  TColor ButtonColor = clBtnShadow;
  TColor ButtonHighlightColor = clHighlight;
  TColor ArrowColor = clBtnFace;
  TColor ArrowHighlightColor = clWhite;
  TColor ArrowOutlineColor = clBtnShadow;

  // Vertical: the bar stands between controls side by side (resizes widths).
  bool Vertical() const { return Align() != alTop && Align() != alBottom; }
  // The button's rectangle, centred on the bar's length.
  TRect ButtonRect() const;
  bool ButtonHot() const { return hot_; }
  // Collapsing takes the control's width (height) to 0 and remembers it for the way back.
  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool value);

  TNotifyEvent OnMoved, OnHotChanged;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void Notification(TComponent* component, TOperation operation) override;
  void SetButtonHot(bool hot);
  // Draws the button into a scratch image of its size: the fill, then a triangle pointing where
  // a click sends the bar.
  virtual void PaintButton(TCanvas& canvas, const TRect& rect, bool hot);

 private:
  int32_t ControlSize() const;
  void SetControlSize(int32_t size);
  // +1 when a larger position along the bar's axis makes the control larger.
  int32_t Growth() const;

  TWinControl* control_ = nullptr;
  bool hot_ = false, collapsed_ = false, dragging_ = false, pressedOnButton_ = false;
  int32_t startPos_ = 0, startSize_ = 0, restoreSize_ = 0;
};

}  // namespace dozo
