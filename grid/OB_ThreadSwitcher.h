#pragma once
// One piece of grid work handed to a worker while the user-interface thread waits for it,
// keeping the window painted but taking no input. At most one such worker exists in the process.
#include <atomic>

#include "OB_Util.h"
#include "RtlThread.h"

namespace dozo {

// What a waited worker tells the control that started it: False while the worker runs (input is
// dropped), True when it has gone.
class IobThreadSwitcher {
 public:
  virtual ~IobThreadSwitcher() = default;
  virtual void SetThreadState(bool idle) = 0;
};

// Base of the waited workers (index rebuilds, column loading, filtering). Construct with new
// (suspended), then call Wait on the user-interface thread; Wait frees the worker.
class TobThreadToWait : public TobThread {
 public:
  // Tells the switcher False, becomes the one waited worker and sets the running flag.
  explicit TobThreadToWait(IobThreadSwitcher* switcher);
  // Stops being the waited worker and tells the switcher True. Descendants call
  // TerminateAndWait in their own destructor.
  ~TobThreadToWait() override;

  // Resumes the worker; while the running flag is set sleeps 50 ms and, unless the worker was
  // asked to terminate, processes pending messages; finally frees the worker (also on an error).
  // The worker must have been made with new.
  static void Wait(TobThreadToWait* worker);
  // Called by the worker at the end of its work: clears the running flag.
  void Done();

  IobThreadSwitcher* Switcher() const { return switcher_; }

 private:
  IobThreadSwitcher* switcher_;
};

namespace OB_ThreadSwitcher {
// The running flag of the waited worker.
bool IsWorkerRunning();
// The waited worker exists and has been asked to terminate (long loops poll it).
bool IsWaitedThreadTerminated();
// Terminates the waited worker, if any, and sleeps 100 ms at a time, without processing
// messages, until the running flag is clear. Returns at once without a worker.
void StopWaitingWorker();
}  // namespace OB_ThreadSwitcher

}  // namespace dozo
