// Progress steps sent through the frame's load-step handler (gauge, status bar, a pump at most
// every 50 ms or on a changed percentage) beside a plain loop calling an empty callback.
// Steps per run: DOZO_FRAME_BENCH_PROGRESS_STEPS (default 10,000; full 1,000,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include "KelvraImpl.h"
#include "OB_VNStatusBar.h"
#include "UiApplication.h"
#include "uAlert.h"

namespace dozo {
namespace {

int64_t Steps() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_PROGRESS_STEPS");
  return s && *s ? std::strtoll(s, nullptr, 10) : 10000;
}

struct TEnv {
  TEnv() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    EnsureUiApplication();
  }
};

void BM_FrameLoadSteps(benchmark::State& state) {
  static TEnv env;
  const int64_t n = Steps();
  TCommonFrame frame;
  TobVNStatusBar bar;
  bar.SetBounds(0, 0, 600, 19);
  frame.SetStatusBar(&bar);
  for (auto _ : state) {
    frame.WrapperLoadStart(u"Loading");
    for (int64_t i = 0; i < n; ++i) frame.WrapperLoadStep(int(i * 100 / n));
    frame.WrapperLoadEnd(false);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["pumps"] = frame.ProgressPumps();
}
BENCHMARK(BM_FrameLoadSteps)->Unit(benchmark::kMillisecond);

void BM_PlainCallbackLoop(benchmark::State& state) {
  const int64_t n = Steps();
  int sink = 0;
  std::function<void(int)> callback = [&sink](int v) { benchmark::DoNotOptimize(sink = v); };
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) callback(int(i * 100 / n));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainCallbackLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
