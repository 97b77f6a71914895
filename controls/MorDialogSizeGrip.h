#pragma once
// The size box in the bottom-right corner of a sizeable pop-up dialog: dragging it resizes the
// form it sits on.
#include "UiControls.h"

namespace dozo {

// Side of the grip's square: one fixed look for every desktop.
constexpr int32_t kSizeGripSize = 16;

class TSizeGrip : public TCustomControl {
  DOZO_CLASS(TSizeGrip, TCustomControl)
 public:
  // Parents itself to parent (which must exist) and sits in its bottom-right corner.
  TSizeGrip(TComponent* owner, TWinControl* parent);
  // Keeps the grip in the parent's corner after the parent changed size.
  void FollowParent();

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  bool dragging_ = false;
  TPoint start_{};      // screen point of the press
  TSize startSize_{};   // the parent's size at the press
};

}  // namespace dozo
