// Cutting a large grid into print pages (PreparePages: column slices, then the group tree's
// vertical pagination over every row) beside a plain loop that breaks the same row heights into
// pages of the same height.
//
// Rows from DOZO_GRIDPRINT_BENCH_ROWS (default 20,000); measure with
// DOZO_GRIDPRINT_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridPrint.h"
#include "UiApplication.h"

namespace dozo {
namespace {

int Rows() {
  const char* s = std::getenv("DOZO_GRIDPRINT_BENCH_ROWS");
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : 20000;
}

constexpr int32_t kPageHeight = 1000;
constexpr int32_t kPageWidth = 700;

class TBenchGrid : public TobCustomDBGrid {
 public:
  using TobCustomDBGrid::TobCustomDBGrid;
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {}
  void ExpandAll() override {}
  void CollapseAll() override {}
};

struct TWorld {
  TWorld() {
    EnsureUiApplication();
    StartupGridRows();
    grid.reset(CreateGrid<TBenchGrid>(nullptr));
    storage = std::make_unique<TobRAMStorage>();
    storage->SetFieldType(0, ftInteger);
    for (int32_t r = 0; r < Rows(); ++r) {
      auto rec = std::make_unique<TobDataRecord>(1);
      rec->Add(TobDozoCell::CreateFromString("1"));
      storage->AddRecord(std::move(rec));
    }
    for (int32_t c = 0; c < 12; ++c) {
      auto* col = new TobgColumn(grid.get(), ftInteger, 0, storage.get());
      col->Width = 90 + 10 * c;
      grid->Cols.Add(col);
    }
    grid->DataRows = &rows;
    auto& root = static_cast<TobgGroupRoot&>(*grid->GroupRoot);
    for (int32_t r = 0; r < Rows(); ++r) {
      auto* row = new TobgTrueDataRow(grid.get(), r);
      row->Height = 17 + r % 5;  // rows of a few heights, as wrapped texts give
      row->HeightInvalid = false;
      rows.Add(row);
      root.AddChild(row);
      heights.push_back(row->Height);
    }
    // As after a complete layout: every height known, nothing left to the sizing thread.
    grid->InvalidKinds = 0;
    grid->PartialHeightsInvalid = false;
    root.LastLaidOut = root.Children.Count() - 1;
  }
  TobDataRows rows{true};
  std::unique_ptr<TBenchGrid> grid;
  std::unique_ptr<TobRAMStorage> storage;
  std::vector<int32_t> heights;
};

TWorld& World() {
  static TWorld* w = new TWorld();  // lives to the end of the process
  return *w;
}

void BM_PreparePages(benchmark::State& state) {
  TWorld& w = World();
  const int32_t pageHeights[2] = {kPageHeight, kPageHeight};
  for (auto _ : state) benchmark::DoNotOptimize(w.grid->PreparePages(pageHeights, kPageWidth, true));
  state.counters["vert_pages"] = w.grid->GetVertPageCount();
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

void BM_PlainPageBreakLoop(benchmark::State& state) {
  TWorld& w = World();
  std::vector<int32_t> starts;
  int32_t used = 0;
  for (auto _ : state) {
    starts.clear();
    used = 0;
    for (size_t r = 0; r < w.heights.size(); ++r) {
      const int32_t h = w.heights[r];
      if (used + h > kPageHeight) used = 0;
      if (used == 0) starts.push_back(static_cast<int32_t>(r));
      used += h;
    }
    benchmark::DoNotOptimize(starts.data());
    benchmark::DoNotOptimize(used);
  }
  state.counters["vert_pages"] = static_cast<double>(starts.size());
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

BENCHMARK(BM_PreparePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPageBreakLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
