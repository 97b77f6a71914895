// The action module's availability rules on a grid view beside a plain loop that sets the
// enabled and visible state of the module's 116 actions. Columns of the grid:
// DOZO_FRAME_BENCH_ACTION_COLUMNS (default 500, which is also the full size); the one date column
// is the last, so the date-column search walks them all.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "UiApplication.h"
#include "obData.h"

namespace dozo {
namespace {

int Columns() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_ACTION_COLUMNS");
  return s && *s ? std::atoi(s) : 500;
}

struct TBenchGrid : IActionGrid {
  std::vector<int> types;
  int ColumnCount() const override { return int(types.size()); }
  int ColumnFieldType(int i) const override { return types[size_t(i)]; }
  bool HasFocusedColumn() const override { return true; }
  int FocusedFieldType() const override { return 6; }
  WideString FocusedDisplayFormat() const override { return u"0.00,"; }
};

struct TBenchDoc : IActionDocument {};

void BM_UpdateActions(benchmark::State& state) {
  EnsureUiApplication();
  TobaDataModule m;
  TBenchGrid g;
  g.types.assign(size_t(Columns()), 3);
  g.types.back() = 11;
  TBenchDoc d;
  TActionFrameState f;
  f.TypeCode = 1;
  f.ContainerKind = 2;
  f.PrinterIndex = 0;
  f.MainPageActive = true;
  for (auto _ : state) {
    m.UpdateActions(&d, 1, &g, f);
    benchmark::DoNotOptimize(m.actDateAnalitics->Enabled());
  }
}
BENCHMARK(BM_UpdateActions)->Unit(benchmark::kMicrosecond);

void BM_PlainActionStates(benchmark::State& state) {
  EnsureUiApplication();
  TobaDataModule m;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    for (int k = 0; k < m.Actions->ActionCount(); ++k) {
      TAction* a = m.Actions->Actions(k);
      a->SetEnabled(flip);
      a->SetVisible(!flip);
    }
    benchmark::DoNotOptimize(m.actFilters->Enabled());
  }
}
BENCHMARK(BM_PlainActionStates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dozo
