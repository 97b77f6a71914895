#pragma once
// The balloon hint: a small top-most window shaped like a speech balloon, its tail at the bottom
// right pointing at the top-left area of a control, with a hint text on light yellow. At most one
// balloon is shown at a time; it closes itself after its interval, on a click, or when it loses
// activation.
#include <cstdint>
#include <memory>

#include "GuiRegion.h"
#include "UiControls.h"
#include "UiTimer.h"

namespace dozo {

class TBalloonForm : public TCustomControl {
 public:
  static constexpr TColor kColor = 0xCCFFFF;
  static constexpr uint32_t kDefaultInterval = 3000;

  // Hidden, without a control, interval 3000 ms, an empty hint.
  TBalloonForm();
  ~TBalloonForm() override;

  const WideString& HintText() const { return hint_; }
  virtual void SetHint(const WideString& text);
  uint32_t Interval() const { return interval_; }
  // The timer takes it when the balloon is shown.
  virtual void SetInterval(uint32_t ms);
  TWinControl* Control() const { return control_; }
  void SetControl(TWinControl* control);
  const TRect& TextRect() const { return textRect_; }
  const TRegion& BodyRegion() const { return body_; }
  const TRegion& TailRegion() const { return tail_; }
  const TRegion& ShapeRegion() const { return shape_; }
  TTimer& Timer() { return *timer_; }

  // Shows the balloon at its control, brought to the top, and starts the timer.
  void ShowBalloon();
  // Hides the balloon and frees it once the current message is done.
  void Close();
  bool Closed() const { return closed_; }

 protected:
  virtual void UpdateShape();
  virtual TRect CalcTextRect();
  virtual void DrawHintText();
  virtual void UpdatePosition();
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void WndProc(TMessage& message) override;
  // A control that goes away is no longer pointed at.
  void Notification(TComponent* component, TOperation operation) override;

 private:
  WideString hint_;
  uint32_t interval_ = kDefaultInterval;
  TRect textRect_{};
  TWinControl* control_ = nullptr;
  TRegion body_, tail_, shape_;
  std::unique_ptr<TTimer> timer_;
  bool closed_ = false;
};

// Closes the current balloon if there is one; when show is set, shows a new one at control with
// the text, closing itself after interval milliseconds.
void ShowBalloonHint(bool show, TWinControl* control, const WideString& text, uint32_t interval);
// The balloon on screen, or nullptr.
TBalloonForm* CurrentBalloon();
// How many balloons exist (shown, or closed and not yet freed).
int BalloonCount();

}  // namespace dozo
