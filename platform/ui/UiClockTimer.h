#pragma once
// A timer whose clock can be replaced: on the desktop it runs on a Qt timer; tests install a
// manual clock and advance it, so no test ever sleeps.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RtlClasses.h"

namespace dozo {

class TTimer;
class TManualTimerClock;

class TClockTimer : public TComponent {
  DOZO_CLASS(TClockTimer, TComponent)
 public:
  explicit TClockTimer(TComponent* owner = nullptr);
  ~TClockTimer() override;
  bool Enabled() const { return enabled_; }
  // Enabling (again) starts the count afresh.
  void SetEnabled(bool value);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);
  std::function<void(TObject*)> OnTimer;

 private:
  friend class TManualTimerClock;
  void Rearm();
  void Fire();
  bool enabled_ = false;
  uint32_t interval_ = 1000;
  int64_t due_ = 0;  // manual clock only
  std::unique_ptr<TTimer> qt_;
};

// The test clock: timers created or re-armed while it is installed run on it.
class TManualTimerClock {
 public:
  int64_t Now() const { return now_; }
  // Moves time forward, firing every due timer in order of its due time.
  void Advance(int64_t ms);

 private:
  friend class TClockTimer;
  int64_t now_ = 0;
  std::vector<TClockTimer*> timers_;
};

// Null goes back to Qt timers.
void SetTimerClock(std::shared_ptr<TManualTimerClock> clock);
TManualTimerClock* TimerClock();

}  // namespace dozo
