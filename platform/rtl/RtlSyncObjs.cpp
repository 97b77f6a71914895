#include "RtlSyncObjs.h"

#include <chrono>

#include "RtlExceptions.h"
#include "RtlThread.h"

namespace dozo {

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  changed_.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool TEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs == INFINITE) {
    changed_.wait(lock, [this] { return set_; });
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
    return TWaitResult::wrTimeout;
  }
  if (!manualReset_) set_ = false;
  return TWaitResult::wrSignaled;
}

bool TTryLock::TryEnter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_) return false;
  held_ = true;
  return true;
}

void TTryLock::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!held_) throw EThread("A lock was released that was not held");
  held_ = false;
}

bool TTryLock::IsHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

bool WaitForEventProcessing(TEvent& event, const std::function<bool()>& stop) {
  const bool onMain = IsMainThread();
  for (;;) {
    if (event.WaitFor(1) == TWaitResult::wrSignaled) return true;
    if (stop && stop()) return false;
    if (onMain) ProcessMessages();
  }
}

}  // namespace dozo
