// A data file of N rows (an int32 group column G with 1,000 values, an int32 value column V)
// grouped by G in a grid with one Sum summary of V per group, up to the first screen shown
// (groups built, the first screen laid out and painted with its captions' counts and its
// summaries, which computes both columns' totals over the whole tree), beside the same grouping
// done with TobTotal alone in the same run: rows bucketed by G, V and G added to one total per
// group, the groups merged into a grand total.
//
// N comes from DOZO_GRID_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_GRID_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DatafileStartup.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_Total.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

using namespace dozo;

namespace {

constexpr int kGroups = 1000;

int Rows() {
  const char* s = std::getenv("DOZO_GRID_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  std::string path;
  std::unique_ptr<TDozoReader> reader;
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/grid-bench-" + std::to_string(::getpid()) + ".dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("G", dzInteger);
      w->AddFieldDef("V", dzInteger);
      w->WriteHeader();
      std::mt19937 rng(11);
      for (int r = 0; r < Rows(); ++r) {
        w->AddInteger(static_cast<int32_t>(rng() % kGroups));
        w->AddInteger(static_cast<int32_t>(rng() % 5000));
        w->PostRecord();
      }
      w->Close();
    }
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  }
  ~Data() {
    reader.reset();
    ::unlink(path.c_str());
  }
};
Data& TheData() {
  static Data d;
  return d;
}

class TBenchGrid : public TobCustomDBGrid {
 public:
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines, soGroupingPanel}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {boColCalculations, boExpandGroupsWhenGrouping}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {
    for (TobgRow* r : HeaderRows())
      if (r->GetVisible()) r->Paint(BackBuffer.Canvas(), PaintRect);
    if (GroupRoot) GroupRoot->Paint(BackBuffer.Canvas(), PaintRect);
  }
  void ExpandAll() override {}
  void CollapseAll() override {}
  ~TBenchGrid() override {
    StopThreads();
    if (GroupRoot) static_cast<TobgGroupRoot&>(*GroupRoot).ClearChildren();
    DataRows = nullptr;
    Owned.Clear();
  }
  TobDataRows Owned{true};
};

void BM_GridGroupingFirstScreen(benchmark::State& state) {
  Data& d = TheData();
  EnsureUiApplication();
  StartupGridRows();
  TCustomControl window;
  window.SetBounds(0, 0, 800, 600);
  window.Show();
  const int n = d.reader->GetRecordCount();
  for (auto _ : state) {
    auto* grid = CreateGrid<TBenchGrid>();
    grid->SetBounds(0, 0, 800, 600);
    grid->SetParent(&window);
    grid->BeginUpdate();
    grid->PushState(gsLoadingData);
    auto* g = new TobgColumn(grid, ftInteger, 0, d.reader.get());
    g->SetCaption(u"G");
    auto* v = new TobgColumn(grid, ftInteger, 1, d.reader.get());
    v->SetCaption(u"V");
    grid->Cols.Add(g);
    grid->Cols.Add(v);
    grid->DataRows = &grid->Owned;
    grid->Owned.SetCapacity(n);
    for (int r = 0; r < n; ++r) grid->Owned.Add(new TobgTrueDataRow(grid, r));
    // The builder: one group per value of G in value order, its rows in record order.
    g->Grouped = true;
    grid->GroupCount = 1;
    std::vector<std::vector<TobgRow*>> buckets(kGroups);
    TDozoVariant key;
    for (int r = 0; r < n; ++r) {
      d.reader->GetValueInto(r, 0, WholeValuePosition, key);
      buckets[static_cast<size_t>(key.AsInteger())].push_back(grid->Owned.Bar(r));
    }
    auto& root = static_cast<TobgGroupRoot&>(*grid->GroupRoot);
    root.Children.SetCapacity(kGroups);
    for (auto& b : buckets) {
      if (b.empty()) continue;
      auto* group = new TobgGroup(grid, 0, static_cast<TobgDataRow*>(b.front())->RecordNo, g);
      root.AddChild(group);
      group->AddChildrenFrom(b);
    }
    v->TotalInfos.Add(MakeTotalInfoKey(g->Id, 0))->Request = MakeTotalRequest(obtkSum, -1);
    int32_t count = 0;
    root.Renumber(count);
    root.UpdateGroupVisibility();
    grid->PopState();
    grid->InvalidateRowHeights();
    grid->EndUpdate();  // lays out and paints the first screen
    benchmark::DoNotOptimize(root.LastLaidOut);
    state.PauseTiming();
    delete grid;
    state.ResumeTiming();
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GridGroupingFirstScreen)->Unit(benchmark::kMillisecond);

void BM_TotalsAloneGrouping(benchmark::State& state) {
  Data& d = TheData();
  const int n = d.reader->GetRecordCount();
  for (auto _ : state) {
    std::vector<std::unique_ptr<TobTotal>> sums(kGroups), counts(kGroups);
    for (int i = 0; i < kGroups; ++i) {
      sums[static_cast<size_t>(i)] = std::make_unique<TobTotal>(dzInteger);
      counts[static_cast<size_t>(i)] = std::make_unique<TobTotal>(dzInteger);
    }
    TDozoVariant key, value;
    for (int r = 0; r < n; ++r) {
      d.reader->GetValueInto(r, 0, WholeValuePosition, key);
      d.reader->GetValueInto(r, 1, WholeValuePosition, value);
      const auto k = static_cast<size_t>(key.AsInteger());
      sums[k]->AddValue(value);
      counts[k]->AddValue(key);
    }
    TobTotal sum(dzInteger), cnt(dzInteger);
    for (int i = 0; i < kGroups; ++i) {
      sums[static_cast<size_t>(i)]->FinishDistinctCount();
      counts[static_cast<size_t>(i)]->FinishDistinctCount();
      sum.AddTotal(*sums[static_cast<size_t>(i)], true);
      cnt.AddTotal(*counts[static_cast<size_t>(i)], true);
    }
    benchmark::DoNotOptimize(sum.GetValue(MakeTotalRequest(obtkSum, -1)).AsInt64() + cnt.Count);
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TotalsAloneGrouping)->Unit(benchmark::kMillisecond);

}  // namespace

