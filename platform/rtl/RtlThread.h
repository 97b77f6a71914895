#pragma once
// A worker-thread class with the platform's life cycle: created suspended, started with Resume,
// stopped cooperatively with Terminate, joined with WaitFor. Results are handed to the main
// thread with Synchronize, which queues the call and blocks until the main thread runs it from
// CheckSynchronize (the windowing layer drains the queue when the wake-up hook fires).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "RtlExceptions.h"

namespace dozo {

// The calling thread becomes the main thread: the one that runs synchronised calls.
void SetMainThread();
bool IsMainThread();

// Runs the synchronised calls queued so far; when none is queued, waits up to timeoutMs for one.
// Must be called on the main thread. Returns true when at least one call ran.
bool CheckSynchronize(int timeoutMs = 0);

// Called (on the worker) whenever a synchronised call is queued, so the windowing layer can post
// itself a message and drain the queue. Empty by default.
void SetWakeMainThread(std::function<void()> hook);

// Runs a call on the main thread and waits for it; on the main thread it runs at once. An
// exception thrown by the call is re-raised in the caller.
void SynchronizeCall(const std::function<void()>& call);

// What a modal wait on the main thread does between its steps: runs the queued synchronised
// calls, then the windowing layer's event pump (empty by default). On any other thread it does
// nothing.
void ProcessMessages();
void SetProcessMessagesHook(std::function<void()> hook);

// The operating system's id of the calling thread (trace prefixes name it).
uint32_t CurrentThreadId();
// Gives the calling thread the lowest scheduling priority (background work).
void SetCurrentThreadPriorityLowest();

class TThread {
 public:
  explicit TThread(bool createSuspended = true);
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // Terminates and waits, as the platform's destructor did. Derived classes whose Execute uses
  // their own members must call TerminateAndWait() in their destructor.
  virtual ~TThread();

  void Resume();  // starts the thread once; later calls do nothing
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // Execute has ended (named apart from the waited workers' own Finished, which ends a wait).
  bool HasFinished() const { return finished_.load(); }
  bool Started() const { return started_; }
  // Waits for Execute to end and returns ReturnValue. On the main thread it keeps running
  // synchronised calls meanwhile, so a worker blocked in Synchronize cannot deadlock it.
  int WaitFor();
  void TerminateAndWait();

  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const { return fatal_; }
  int ReturnValue = 0;
  // Runs on the main thread (through Synchronize) after Execute ends.
  std::function<void(TThread&)> OnTerminate;
  // Set before Resume: when the run ends (after OnTerminate) the object deletes itself through
  // DestroySelf, on its own thread. It must have been made with new, and nobody may touch it
  // once it has been started.
  bool FreeOnTerminate = false;

 protected:
  virtual void Execute() = 0;
  void Synchronize(const std::function<void()>& call) { SynchronizeCall(call); }
  // How a FreeOnTerminate thread goes away. Descendants that must act while the whole object
  // still exists (a callback reading fields of a further descendant) override it and call the
  // base last.
  virtual void DestroySelf() { delete this; }

 private:
  void Run();
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  bool started_ = false;
  std::exception_ptr fatal_;
  std::mutex mutex_;
  std::condition_variable done_;
};

}  // namespace dozo
