#include "OB_ThreadSwitcher.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace dozo {

namespace {
// One waited worker in the process; written by the user-interface thread and the worker.
std::atomic<TobThreadToWait*> gWaited{nullptr};
std::atomic<bool> gWaiting{false};
// Held while the waited worker is read through gWaited or stops being it, so that a stop request
// from another thread never reaches a worker that is being freed.
std::mutex gWaitedLock;

// The waited work is over: Finished was called, or the worker's run ended without it.
bool WorkOver(const TobThreadToWait* worker) { return !gWaiting.load() || (worker && worker->HasFinished()); }
}  // namespace

TobThreadToWait::TobThreadToWait(IobThreadSwitcher* switcher) : switcher_(switcher) {
  if (switcher_) switcher_->SetInputEnabled(false);
  std::lock_guard<std::mutex> lock(gWaitedLock);
  gWaited.store(this);
  gWaiting.store(true);
}

TobThreadToWait::~TobThreadToWait() {
  TobThreadToWait* self = this;
  bool was;
  {
    std::lock_guard<std::mutex> lock(gWaitedLock);
    was = gWaited.compare_exchange_strong(self, nullptr);
    // A worker that goes away ends the wait for it, whether or not its work reached Finished.
    if (was) gWaiting.store(false);
  }
  if (was && switcher_) switcher_->SetInputEnabled(true);
}

void TobThreadToWait::Finished() { gWaiting.store(false); }

void TobThreadToWait::Execute() {
  workerThread_.store(CurrentThreadId());
  try {
    DoWork();
  } catch (...) {
    Finished();
    throw;
  }
  Finished();
}

void TobThreadToWait::WaitFor(TobThreadToWait* worker) {
  std::exception_ptr error;
  try {
    worker->Resume();
    while (!WorkOver(worker)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!worker->Terminated()) ProcessMessages();
    }
    // The run may still be on its last steps after Finished; its error counts as the work's.
    worker->TerminateAndWait();
    error = worker->FatalException();
  } catch (...) {
    error = std::current_exception();
  }
  delete worker;
  if (error) std::rethrow_exception(error);
}

namespace OB_ThreadSwitcher {

bool IsWaiting() { return gWaiting.load(); }

bool IsWaitedThreadTerminated() {
  std::lock_guard<std::mutex> lock(gWaitedLock);
  TobThreadToWait* w = gWaited.load();
  return w && w->Terminated();
}

void TerminateWaited() {
  {
    std::lock_guard<std::mutex> lock(gWaitedLock);
    TobThreadToWait* w = gWaited.load();
    if (!w || w->WorkerThreadId() == CurrentThreadId()) return;
    w->Terminate();
  }
  while (true) {
    {
      std::lock_guard<std::mutex> lock(gWaitedLock);
      if (WorkOver(gWaited.load())) return;
    }
    if (IsMainThread())
      CheckSynchronize(100);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace OB_ThreadSwitcher

}  // namespace dozo
