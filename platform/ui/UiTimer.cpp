#include "UiTimer.h"

#include <QTimer>

#include "UiApplication.h"

namespace dozo {

DOZO_CLASS_IMPL(TTimer) {
  p.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(1);
  p.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  EnsureUiApplication();
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (!onTimer_) return;
    try {
      // A copy: the handler may replace itself.
      auto handler = onTimer_;
      handler(this);
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  });
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(std::function<void(TObject*)> handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

bool TTimer::Running() const { return timer_->isActive(); }

void TTimer::UpdateTimer() {
  timer_->stop();
  if (enabled_ && interval_ != 0 && onTimer_) {
    timer_->setTimerType(interval_ < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer_->start(int(interval_));
  }
}

}  // namespace dozo
