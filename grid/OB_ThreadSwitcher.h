#pragma once
// One piece of grid work handed to a worker while the user-interface thread waits for it,
// keeping the window painted but taking no input. At most one such worker exists in the process.
#include <atomic>

#include "OB_Util.h"
#include "RtlThread.h"

namespace dozo {

// What a waited worker tells the control that started it: False while the worker runs (the
// control drops input), True when it has gone.
class IobThreadSwitcher {
 public:
  virtual ~IobThreadSwitcher() = default;
  virtual void SetInputEnabled(bool value) = 0;
};

// Base of the waited workers (index rebuilds, column loading, filtering). Construct with new
// (suspended), then call WaitFor on the user-interface thread; WaitFor frees the worker.
class TobThreadToWait : public TobThread {
 public:
  // Disables the switcher's input, becomes the one waited worker and sets the waiting flag.
  explicit TobThreadToWait(IobThreadSwitcher* switcher);
  // Stops being the waited worker and enables the switcher's input again. Descendants call
  // TerminateAndWait in their own destructor.
  ~TobThreadToWait() override;

  // Resumes the worker; while the waiting flag is set sleeps 50 ms and, unless the worker was
  // asked to terminate, processes pending messages; finally frees the worker (also on an error).
  // The wait also ends when the worker's run ends without Finished (its work raised); the
  // worker's error is then raised again here. The worker must have been made with new.
  static void WaitFor(TobThreadToWait* worker);
  // Ends the wait: clears the waiting flag. Also signalled when the work returns or raises.
  void Finished();

  IobThreadSwitcher* Switcher() const { return switcher_; }
  // The thread that runs the work (0 until it starts).
  uint32_t WorkerThreadId() const { return workerThread_.load(); }

 protected:
  // The waited work.
  virtual void DoWork() = 0;

 private:
  void Execute() final;
  IobThreadSwitcher* switcher_;
  std::atomic<uint32_t> workerThread_{0};
};

namespace OB_ThreadSwitcher {
// The waited work has not finished yet.
bool IsWaiting();
// The waited worker exists and has been asked to terminate (long loops poll it).
bool IsWaitedThreadTerminated();
// Terminates the waited worker, if any, and blocks until its work has finished. Called on the
// worker's own thread (work that stops the grid's threads) it does nothing. On the main
// thread it keeps running the synchronised calls meanwhile (100 ms steps), so a worker that
// waits in Synchronize cannot deadlock it; it pumps no window messages. Returns at once without
// a worker.
void TerminateWaited();
}  // namespace OB_ThreadSwitcher

}  // namespace dozo
