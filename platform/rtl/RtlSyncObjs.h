#pragma once
// Events and try-locks of the platform's threading model. A try-lock has no owner thread: the
// thread that takes it need not be the one that releases it, and a second attempt from the
// holder fails instead of deadlocking.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace dozo {

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout };

class TEvent {
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : manualReset_(manualReset), set_(initialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // An auto-reset event is reset again by the wait it ends.
  TWaitResult WaitFor(uint32_t timeoutMs = INFINITE);
  bool IsSet() const;

 private:
  const bool manualReset_;
  bool set_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
};

class TTryLock {
 public:
  TTryLock() = default;
  TTryLock(const TTryLock&) = delete;
  TTryLock& operator=(const TTryLock&) = delete;

  // Takes the lock when it is free; never waits.
  bool TryEnter();
  // Raises EThread when the lock is not held.
  void Leave();
  bool IsHeld() const;

 private:
  mutable std::mutex mutex_;
  bool held_ = false;
};

// Waits for the event in 1 ms steps; after every step that timed out, the main thread runs the
// synchronised calls queued meanwhile (ProcessMessages), so a worker that reports through
// Synchronize is served while the main thread waits for it. Returns true when the event was
// set, false as soon as stop() says so.
bool WaitForEventProcessing(TEvent& event, const std::function<bool()>& stop);

}  // namespace dozo
