#include "OB_ThreadSwitcher.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace dozo {

namespace {
// One waited worker in the process; written by the user-interface thread and the worker's Done.
std::atomic<TobThreadToWait*> gWaited{nullptr};
std::atomic<bool> gRunning{false};
// Held while the waited worker is read through gWaited or stops being it, so that a stop request
// from another thread never reaches a worker that is being freed.
std::mutex gWaitedLock;
}  // namespace

TobThreadToWait::TobThreadToWait(IobThreadSwitcher* switcher) : switcher_(switcher) {
  if (switcher_) switcher_->SetThreadState(false);
  std::lock_guard<std::mutex> lock(gWaitedLock);
  gWaited.store(this);
  gRunning.store(true);
}

TobThreadToWait::~TobThreadToWait() {
  TobThreadToWait* self = this;
  bool was;
  {
    std::lock_guard<std::mutex> lock(gWaitedLock);
    was = gWaited.compare_exchange_strong(self, nullptr);
  }
  if (was && switcher_) switcher_->SetThreadState(true);
}

void TobThreadToWait::Done() { gRunning.store(false); }

void TobThreadToWait::Wait(TobThreadToWait* worker) {
  try {
    worker->Resume();
    while (gRunning.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!worker->Terminated()) ProcessMessages();
    }
  } catch (...) {
    delete worker;
    throw;
  }
  delete worker;
}

namespace OB_ThreadSwitcher {

bool IsWorkerRunning() { return gRunning.load(); }

bool IsWaitedThreadTerminated() {
  std::lock_guard<std::mutex> lock(gWaitedLock);
  TobThreadToWait* w = gWaited.load();
  return w && w->Terminated();
}

void StopWaitingWorker() {
  {
    std::lock_guard<std::mutex> lock(gWaitedLock);
    if (TobThreadToWait* w = gWaited.load()) w->Terminate();
  }
  while (gRunning.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace OB_ThreadSwitcher

}  // namespace dozo
