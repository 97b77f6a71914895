// Round trip of an empty task on the client database worker in the waiting mode the add-in uses
// on its main thread (2: 1 ms steps serving synchronised calls), beside the same hand-off done
// with a bare condition variable. The worker adds its locks, two events and the polling wait.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "RtlThread.h"
#include "uCustomLNDB.h"

using namespace dozo;

namespace {

class TEmptyTaskThread : public TCustomLNDBThread {
 public:
  TEmptyTaskThread() { Resume(); }
  ~TEmptyTaskThread() override { TerminateAndWait(); }

 protected:
  bool InternalExecute(const AnsiString&) override { return true; }
};

void BM_WorkerEmptyTask(benchmark::State& state) {
  SetMainThread();
  TEmptyTaskThread t;
  for (auto _ : state) {
    if (!t.ExecuteLock(false)) state.SkipWithError("worker busy");
    bool ok = t.ExecuteTask("Empty", static_cast<uint8_t>(state.range(0)));
    t.ExecuteUnlock();
    if (!ok) state.SkipWithError("task refused");
  }
}
BENCHMARK(BM_WorkerEmptyTask)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ConditionVariableHandOff(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  bool request = false, done = false, stop = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [&] { return request || stop; });
      if (stop) return;
      request = false;
      done = true;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(m);
    request = true;
    done = false;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  }
  {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
  }
  cv.notify_all();
  worker.join();
}
BENCHMARK(BM_ConditionVariableHandOff)->Unit(benchmark::kMicrosecond);

}  // namespace
