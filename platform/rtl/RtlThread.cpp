#include "RtlThread.h"
#include "RtlSyncDrain.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <deque>

namespace dozo {

namespace {

struct PendingCall {
  const std::function<void()>* call;
  std::exception_ptr error;
  bool done = false;
};

struct SyncState {
  std::mutex mutex;
  std::condition_variable queued;  // main thread waits for work
  std::condition_variable ran;     // workers wait for their call to be run
  std::deque<PendingCall*> queue;
  std::thread::id mainThread;
  bool mainThreadSet = false;
  std::function<void()> wake;
  std::function<void()> pump;
};

// Never destroyed: a self-freeing worker may still be leaving a synchronised call while the
// process runs its exit handlers.
SyncState& Sync() {
  static SyncState* state = new SyncState;
  return *state;
}

}  // namespace

void SetMainThread() {
  std::lock_guard<std::mutex> lock(Sync().mutex);
  Sync().mainThread = std::this_thread::get_id();
  Sync().mainThreadSet = true;
}

bool IsMainThread() {
  std::lock_guard<std::mutex> lock(Sync().mutex);
  return Sync().mainThreadSet && Sync().mainThread == std::this_thread::get_id();
}

void SetWakeMainThread(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(Sync().mutex);
  Sync().wake = std::move(hook);
}

namespace {
// Runs the queued calls; a failed call's exception goes back to its caller and, when `raise`,
// is raised here too (after the call is marked done: the caller may leave at once, so only our
// own copy of the exception is used from then on).
bool DrainSynchronized(int timeoutMs, bool raise) {
  std::unique_lock<std::mutex> lock(Sync().mutex);
  if (!Sync().mainThreadSet || Sync().mainThread != std::this_thread::get_id())
    throw EThread("CheckSynchronize called from a thread other than the main thread");
  if (Sync().queue.empty() && timeoutMs > 0)
    Sync().queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !Sync().queue.empty(); });
  bool ran = false;
  while (!Sync().queue.empty()) {
    PendingCall* p = Sync().queue.front();
    Sync().queue.pop_front();
    lock.unlock();
    std::exception_ptr error, own;
    try {
      (*p->call)();
    } catch (const Exception& e) {
      error = std::current_exception();
      // Raised here too, as an exception of its own: the caller handles the original at the
      // same time on its thread.
      if (raise) own = e.Recreate(e.Message());
    } catch (const std::exception& e) {
      error = std::current_exception();
      if (raise) own = std::make_exception_ptr(Exception(e.what()));
    } catch (...) {
      error = std::current_exception();
      if (raise) own = std::make_exception_ptr(Exception(u"An error occurred in a synchronised call"));
    }
    lock.lock();
    // Moved, not copied: the main thread keeps no reference to the object the caller rethrows.
    p->error = std::move(error);
    p->done = true;
    ran = true;
    Sync().ran.notify_all();
    if (own) {
      lock.unlock();
      std::rethrow_exception(own);
    }
  }
  return ran;
}
}  // namespace

bool CheckSynchronize(int timeoutMs) { return DrainSynchronized(timeoutMs, false); }

// A drain that raises a failed call's exception on the main thread too.
bool CheckSynchronizeRaising(int timeoutMs) { return DrainSynchronized(timeoutMs, true); }

void SynchronizeCall(const std::function<void()>& call) {
  std::function<void()> wake;
  PendingCall pending{&call};
  {
    std::unique_lock<std::mutex> lock(Sync().mutex);
    if (!Sync().mainThreadSet) throw EThread("No main thread has been set for synchronised calls");
    if (Sync().mainThread == std::this_thread::get_id()) {
      lock.unlock();
      call();
      return;
    }
    Sync().queue.push_back(&pending);
    wake = Sync().wake;
  }
  Sync().queued.notify_all();
  if (wake) wake();
  std::unique_lock<std::mutex> lock(Sync().mutex);
  Sync().ran.wait(lock, [&] { return pending.done; });
  if (pending.error) std::rethrow_exception(pending.error);
}

void SetProcessMessagesHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(Sync().mutex);
  Sync().pump = std::move(hook);
}

void ProcessMessages() {
  // A worker must neither run the main thread's calls nor pump its windows.
  if (!IsMainThread()) return;
  CheckSynchronize(0);
  std::function<void()> pump;
  {
    std::lock_guard<std::mutex> lock(Sync().mutex);
    pump = Sync().pump;
  }
  if (pump) pump();
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

void SetCurrentThreadPriorityLowest() {
  // Per-thread nice value on Linux; failure only leaves the thread at its normal priority.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), 19);
}

TThread::TThread(bool createSuspended) {
  if (!createSuspended) Resume();
}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  if (OnTerminate) {
    try {
      SynchronizeCall([this] { OnTerminate(*this); });
    } catch (...) {
      if (!fatal_) fatal_ = std::current_exception();
    }
  }
  bool freeSelf = false;
  {
    // Resume assigns thread_ under this lock, so it is complete before it is detached here.
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.store(true);
    freeSelf = FreeOnTerminate;
    if (freeSelf) thread_.detach();
  }
  done_.notify_all();
  if (freeSelf) {
    try {
      DestroySelf();
    } catch (...) {
      // Nobody is left to hand the error to.
    }
  }
}

int TThread::WaitFor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) return ReturnValue;
  }
  if (thread_.get_id() == std::this_thread::get_id()) throw EThread("A thread cannot wait for itself");
  if (IsMainThread()) {
    while (!finished_.load()) {
      CheckSynchronize(1);
    }
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_.load(); });
  }
  if (thread_.joinable()) thread_.join();
  return ReturnValue;
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

}  // namespace dozo
