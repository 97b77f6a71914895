#include "OB_ThreadSwitcher.h"

#include <chrono>
#include <thread>

namespace dozo {

namespace {
// One waited worker in the process; written by the user-interface thread and the worker's Done.
std::atomic<TobThreadToWait*> gWaited{nullptr};
std::atomic<bool> gRunning{false};
}  // namespace

TobThreadToWait::TobThreadToWait(IobThreadSwitcher* switcher) : switcher_(switcher) {
  if (switcher_) switcher_->SetThreadState(false);
  gWaited.store(this);
  gRunning.store(true);
}

TobThreadToWait::~TobThreadToWait() {
  TobThreadToWait* self = this;
  if (gWaited.compare_exchange_strong(self, nullptr) && switcher_) switcher_->SetThreadState(true);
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
  TobThreadToWait* w = gWaited.load();
  return w && w->Terminated();
}

void StopWaitingWorker() {
  if (TobThreadToWait* w = gWaited.load()) w->Terminate();
  while (gRunning.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace OB_ThreadSwitcher

}  // namespace dozo
