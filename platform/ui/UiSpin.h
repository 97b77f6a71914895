#pragma once
// A spin edit: an integer edit with up and down buttons, kept inside a value range.
#include <cstdint>

#include "UiStdCtrls.h"

namespace dozo {

class TSpinEdit : public TActionControl {
  DOZO_CLASS(TSpinEdit, TActionControl)
 public:
  explicit TSpinEdit(TComponent* owner = nullptr);
  int32_t MinValue() const { return min_; }
  int32_t MaxValue() const { return max_; }
  // A range whose maximum is below its minimum is taken as the single value of the minimum;
  // the value moves into the new range.
  void SetRange(int32_t minValue, int32_t maxValue);
  int32_t Value() const;
  // Values outside the range are taken as the nearest bound.
  void SetValue(int32_t value);
  // A scripted press of the up or down button (the value stays inside the range).
  void StepBy(int32_t steps);
  TNotifyEvent OnChange;

 private:
  int32_t min_ = 0, max_ = 100;
};

}  // namespace dozo
