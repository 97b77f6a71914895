// Transposing a built pivot of R rows x C columns (one record per cell, one sum definition),
// beside building the transposed design from scratch and beside moving the same R x C values
// into a transposed array in a plain loop.
// Counter: time per cell.
//
// R and C from DOZO_CROSSTAB_BENCH_ROWS / DOZO_CROSSTAB_BENCH_COLUMNS (defaults 500 x 20);
// measure with DOZO_CROSSTAB_BENCH_ROWS=10000 DOZO_CROSSTAB_BENCH_COLUMNS=100.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_GridGroups.h"
#include "RtlThread.h"
#include "SRF_Types.h"
#include "UiApplication.h"
#include "UiControls.h"

namespace dozo {
namespace {

int FromEnv(const char* name, int fallback) {
  const char* s = std::getenv(name);
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : fallback;
}
int Rows() { return FromEnv("DOZO_CROSSTAB_BENCH_ROWS", 500); }
int Columns() { return FromEnv("DOZO_CROSSTAB_BENCH_COLUMNS", 20); }

struct World {
  std::unique_ptr<TCustomControl> window;
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupCTFunctions();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1024, 768);
  }
};
World& TheWorld() {
  static World w;
  return w;
}

TDozoVariant Integer(int32_t v) {
  TDozoVariant out;
  out.IsNull = false;
  out.DataType = dzInteger;
  out.SetAsInteger(v);
  return out;
}

std::unique_ptr<TobDataStorage> MakeCells(int rows, int columns) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftInteger);
  s->SetFieldType(2, ftInteger);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      auto rec = std::make_unique<TobDataRecord>(3);
      rec->Add(std::make_unique<TobDozoCell>(Integer(r)));
      rec->Add(std::make_unique<TobDozoCell>(Integer(c)));
      rec->Add(std::make_unique<TobDozoCell>(Integer(r * 7 + c)));
      s->AddRecord(std::move(rec));
    }
  return s;
}

void BM_PivotTranspose(benchmark::State& state) {
  TheWorld();
  const int rows = Rows(), columns = Columns();
  TobCrossTabGrid* g = CreateGrid<TobCrossTabGrid>(nullptr);
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld().window.get());
  g->SetSourceData(MakeCells(rows, columns), {"R", "C", "V"});
  g->SetDesign({"R"}, {"C"});
  g->DefineData("V", obtkSum, 0, 0, 0);
  for (auto _ : state) g->Transpose();
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(rows) * columns,
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  delete g;
}
BENCHMARK(BM_PivotTranspose)->Unit(benchmark::kMillisecond);

// The same transposition with the grid's best-fit column sizing off: the cost of moving the table
// without measuring the widths of the new columns afterwards.
void BM_PivotTransposeWithoutBestFit(benchmark::State& state) {
  TheWorld();
  const int rows = Rows(), columns = Columns();
  TobCrossTabGrid* g = CreateGrid<TobCrossTabGrid>(nullptr);
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld().window.get());
  g->SetSourceData(MakeCells(rows, columns), {"R", "C", "V"});
  g->SetDesign({"R"}, {"C"});
  g->DefineData("V", obtkSum, 0, 0, 0);
  g->SetSizingMode(smNone);
  for (auto _ : state) g->Transpose();
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(rows) * columns,
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  delete g;
}
BENCHMARK(BM_PivotTransposeWithoutBestFit)->Unit(benchmark::kMillisecond);

// The same exchange by a rebuild of the swapped fields (what a transposition would cost if it
// indexed and computed again).
void BM_PivotRebuildSwapped(benchmark::State& state) {
  TheWorld();
  const int rows = Rows(), columns = Columns();
  TobCrossTabGrid* g = CreateGrid<TobCrossTabGrid>(nullptr);
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld().window.get());
  g->SetSourceData(MakeCells(rows, columns), {"R", "C", "V"});
  g->SetDesign({"R"}, {"C"});
  g->DefineData("V", obtkSum, 0, 0, 0);
  bool swapped = false;
  for (auto _ : state) {
    swapped = !swapped;
    if (swapped) g->SetDesign({"C"}, {"R"});
    else g->SetDesign({"R"}, {"C"});
  }
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(rows) * columns,
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  delete g;
}
BENCHMARK(BM_PivotRebuildSwapped)->Unit(benchmark::kMillisecond);

void BM_PlainTransposeLoop(benchmark::State& state) {
  const int rows = Rows(), columns = Columns();
  std::vector<double> a(static_cast<size_t>(rows) * columns), b(a.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i % 977);
  for (auto _ : state) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        b[static_cast<size_t>(c) * rows + r] = a[static_cast<size_t>(r) * columns + c];
    a.swap(b);
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(rows) * columns,
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainTransposeLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
