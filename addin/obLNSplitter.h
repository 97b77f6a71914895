#pragma once
// The side bar's splitter: the button splitter in the add-in's colours, whose highlight is
// turned off by a 1 ms timer as soon as the cursor has left the button (the bar may not see the
// mouse leave when the cursor moves fast onto another window).
#include "UiSplitter.h"
#include "UiTimer.h"

namespace dozo {

class TobLN_Splitter : public TButtonSplitter {
  DOZO_CLASS(TobLN_Splitter, TButtonSplitter)
 public:
  explicit TobLN_Splitter(TComponent* owner = nullptr);
  TTimer* HoverTimer() const { return timer_; }
  // The timer's tick: when the cursor is no longer over the button the timer stops and the bar
  // gets a mouse-leave, which turns the highlight off.
  void HoverTick();

 private:
  TTimer* timer_;
};

}  // namespace dozo
