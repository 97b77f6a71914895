#include "UiClockTimer.h"

#include <algorithm>

#include "UiTimer.h"

namespace dozo {
namespace {
std::shared_ptr<TManualTimerClock>& ClockSlot() {
  static std::shared_ptr<TManualTimerClock> clock;
  return clock;
}
}  // namespace

DOZO_CLASS_IMPL(TClockTimer) {}

void SetTimerClock(std::shared_ptr<TManualTimerClock> clock) { ClockSlot() = std::move(clock); }
TManualTimerClock* TimerClock() { return ClockSlot().get(); }

TClockTimer::TClockTimer(TComponent* owner) : TComponent(owner) {
  if (TManualTimerClock* c = TimerClock()) c->timers_.push_back(this);
}

TClockTimer::~TClockTimer() {
  if (TManualTimerClock* c = TimerClock()) std::erase(c->timers_, this);
}

void TClockTimer::SetEnabled(bool value) {
  enabled_ = value;
  Rearm();
}

void TClockTimer::SetInterval(uint32_t ms) {
  interval_ = ms;
  Rearm();
}

void TClockTimer::Rearm() {
  if (TManualTimerClock* c = TimerClock()) {
    due_ = c->now_ + interval_;
    return;
  }
  if (!qt_) {
    qt_ = std::make_unique<TTimer>();
    qt_->SetOnTimer([this](TObject*) { Fire(); });
  }
  qt_->SetEnabled(false);
  qt_->SetInterval(interval_);
  qt_->SetEnabled(enabled_);
}

void TClockTimer::Fire() {
  if (enabled_ && OnTimer) OnTimer(this);
}

void TManualTimerClock::Advance(int64_t ms) {
  const int64_t end = now_ + ms;
  for (;;) {
    TClockTimer* next = nullptr;
    for (TClockTimer* t : timers_)
      if (t->enabled_ && t->interval_ > 0 && t->due_ <= end && (!next || t->due_ < next->due_)) next = t;
    if (!next) break;
    now_ = std::max(now_, next->due_);
    next->due_ = now_ + next->interval_;
    next->Fire();
  }
  // A handler may have advanced the clock itself (a nested pump): time never runs back.
  now_ = std::max(now_, end);
}

}  // namespace dozo
