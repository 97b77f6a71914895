// Synchronize of the demo world's "By Region" through the Notes-side frame (the whole road: the
// regeneration with the side bar's fields and formulas, the cache, the new data opened with the
// current layout), beside the generation tool's own call alone on that view (TDSALNDB's
// generation into a new file, as dozo-generate makes it), in the same run.
// DOZO_SYNC_BENCH_ORDERS orders (default 100,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "AddinBench.h"
#include "NetHttp.h"
#include "OBDBGrid.h"
#include "RtlThread.h"
#include "uDSAConsts.h"
#include "uDSALNDB.h"
#include "uMainLNForm.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

int Orders() { return bench::EnvCount("DOZO_SYNC_BENCH_ORDERS", 100000); }

struct World : bench::TAddinWorld {
  World() : TAddinWorld("sync", nsf::DemoWorldDescription(Orders())) { OverrideNetOnlineCheck([] { return true; }); }
};

World& TheWorld() {
  static World w;
  return w;
}

// The frame loads new data on its next tick.
void WaitLoaded(TLnObaFrame& frame) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!frame.Loaded() && std::chrono::steady_clock::now() < end) HandleMessage(1);
  if (!frame.Loaded() || frame.BusyState() != 0) std::abort();
}

void BM_SynchronizeByRegion(benchmark::State& state) {
  World& w = TheWorld();
  DSaConsts().ExternalLaunch = false;
  TfrmMainLNForm form(0, w.Services());
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  TLnObaFrame& frame = *form.Frame();
  WaitLoaded(frame);
  int rows = 0;
  double road = 0, load = 0;  // the synchronize call itself, then the new data's open and load
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame.Synchronize();
    const auto called = std::chrono::steady_clock::now();
    WaitLoaded(frame);
    road += std::chrono::duration<double, std::milli>(called - start).count();
    load += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count();
    TobDBGrid* grid = frame.MainDBGrid();
    if (!grid || !grid->DataRows) std::abort();
    rows = grid->DataRows->Count();
  }
  state.counters["rows"] = rows;
  state.counters["call_ms"] = road / double(state.iterations());
  state.counters["load_ms"] = load / double(state.iterations());
}
BENCHMARK(BM_SynchronizeByRegion)->Unit(benchmark::kMillisecond)->Iterations(3);

// What every load spends on the fields page: the view's design read on the calling thread.
void BM_RefreshFieldsExplorerByRegion(benchmark::State& state) {
  World& w = TheWorld();
  TfrmMainLNForm form(0, w.Services());
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  TLnObaFrame& frame = *form.Frame();
  WaitLoaded(frame);
  for (auto _ : state) frame.RefreshFieldsExplorer();
}
BENCHMARK(BM_RefreshFieldsExplorerByRegion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenerationToolAlone(benchmark::State& state) {
  World& w = TheWorld();
  const AnsiString output = w.temp.Path() + "/tool.dozo";
  for (auto _ : state) {
    TDSALNDB db;
    db.SetServerDB(u"", u"sales.nsf");
    TDateTime since = 0;
    if (!db.GenerateDozoFile(output, since, true, nullptr, u"By Region", 0, nullptr, nullptr, nullptr)) std::abort();
    fs::remove(output);
  }
}
BENCHMARK(BM_GenerationToolAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
