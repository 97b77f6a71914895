#pragma once
// The timer component: OnTimer fires every Interval milliseconds on the main thread while the
// timer is enabled, has a non-zero interval and a handler.
#include <cstdint>
#include <functional>
#include <memory>

#include "RtlClasses.h"

class QTimer;

namespace dozo {

class TTimer : public TComponent {
  DOZO_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  uint32_t Interval() const { return interval_; }
  // Restarts the count when the timer runs.
  void SetInterval(uint32_t ms);
  void SetOnTimer(std::function<void(TObject*)> handler);
  const std::function<void(TObject*)>& OnTimer() const { return onTimer_; }
  bool Running() const;

 private:
  void UpdateTimer();
  bool enabled_ = true;
  uint32_t interval_ = 1000;
  std::function<void(TObject*)> onTimer_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace dozo
