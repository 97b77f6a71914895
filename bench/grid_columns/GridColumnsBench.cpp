// Reading cells through a data column's cell protocol (the row kind, the row's record through
// the cell-row interface, the multi-value position, the grid's locality and the column's format)
// beside the plain loop that asks the storage directly for the same display texts and values.
// Also laying out a band of C columns on L lines (insertion at each column's place and the
// renumbering), beside sorting the same (line, position) pairs with std::sort.
//
// Rows from DOZO_GRIDCOL_BENCH_ROWS (default 20,000), band columns from DOZO_GRIDCOL_BENCH_COLS
// (default 60); measure with DOZO_GRIDCOL_BENCH_ROWS=1000000 DOZO_GRIDCOL_BENCH_COLS=400.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "RtlNumbers.h"
#include "UiApplication.h"
#include "qelLocale.h"

namespace dozo {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* s = std::getenv(name);
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : fallback;
}
int Rows() { return EnvInt("DOZO_GRIDCOL_BENCH_ROWS", 20000); }
int BandCols() { return EnvInt("DOZO_GRIDCOL_BENCH_COLS", 60); }

class TBenchGrid : public TobCustomDBGrid {
 public:
  using TobCustomDBGrid::TobCustomDBGrid;
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines, soColumnHeader}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {}
  void ExpandAll() override {}
  void CollapseAll() override {}
};

class TBenchRow : public TobgRow, public IobgCellRow {
 public:
  TBenchRow(TobCustomDBGrid* g, int32_t record) : TobgRow(g), Record(record) {}
  void Paint(TCanvas&, const TRect&) override {}
  int GetRowKind() const override { return rkDataRow; }
  int32_t CellRecord() const override { return Record; }
  int32_t Record;
};

std::unique_ptr<TobRAMStorage> MakeStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftString);
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzInteger;
    v.SetAsInteger(r * 7);
    rec->Add(std::make_unique<TobDozoCell>(v));
    rec->Add(TobDozoCell::CreateFromString("name " + IntToStr(r % 97)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

struct TWorld {
  TWorld() {
    EnsureUiApplication();
    grid.reset(CreateGrid<TBenchGrid>(nullptr));
    storage = MakeStorage(Rows());
    for (int32_t f = 0; f < 2; ++f) {
      auto* c = new TobgColumn(grid.get(), storage->GetFieldType(f), f, storage.get());
      grid->Cols.Add(c);
      cols.push_back(c);
    }
    for (int32_t r = 0; r < Rows(); ++r) rows.push_back(std::make_unique<TBenchRow>(grid.get(), r));
  }
  ~TWorld() {
    rows.clear();
    grid.reset();
  }
  std::unique_ptr<TBenchGrid> grid;
  std::unique_ptr<TobRAMStorage> storage;
  std::vector<TobgColumn*> cols;
  std::vector<std::unique_ptr<TBenchRow>> rows;
};

TWorld& World() {
  static TWorld* w = new TWorld();  // lives to the end of the process
  return *w;
}

void BM_CellProtocol(benchmark::State& state) {
  TWorld& w = World();
  size_t total = 0;
  for (auto _ : state) {
    for (auto& row : w.rows)
      for (TobgColumn* c : w.cols) {
        WideString text;
        TDozoVariant value;
        c->GetCellWideText(*row, text);
        c->GetCellValue(*row, value);
        total += text.size() + static_cast<size_t>(value.DataType);
      }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * int64_t(w.rows.size() * w.cols.size()));
}

void BM_StorageDirect(benchmark::State& state) {
  TWorld& w = World();
  const TobLocality& locality = *w.grid->Locality;
  size_t total = 0;
  for (auto _ : state) {
    for (auto& row : w.rows)
      for (TobgColumn* c : w.cols) {
        const WideString text = w.storage->GetDisplayWideText(row->Record, c->FieldIndex, c->Format, locality, c->MvDisplay);
        const TDozoVariant value = w.storage->GetValue(row->Record, c->FieldIndex, c->MvDisplay);
        total += text.size() + static_cast<size_t>(value.DataType);
      }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * int64_t(w.rows.size() * w.cols.size()));
}

// A band of C columns on 4 lines, added in reverse order (every insertion lands at the front);
// the band lays itself out after each one (the grid is in its Normal state).
void BM_BandLayout(benchmark::State& state) {
  TWorld& w = World();
  const int32_t n = BandCols();
  w.grid->ShowBands = true;
  for (auto _ : state) {
    state.PauseTiming();
    w.grid->BeginUpdate();
    std::vector<TobgColumn*> cols;
    for (int32_t i = 0; i < n; ++i) {
      auto* c = new TobgColumn(w.grid.get(), ftInteger, 0, w.storage.get());
      c->Width = 40;
      c->RowIndex = (n - 1 - i) % 4;
      c->ColIndex = (n - 1 - i) / 4;
      w.grid->Cols.Add(c);
      cols.push_back(c);
    }
    auto* band = new TobgListBand(w.grid.get());
    w.grid->Bands.Add(band);
    state.ResumeTiming();
    for (TobgColumn* c : cols) band->AddColumn(c);
    state.PauseTiming();
    w.grid->Bands.Delete(w.grid->Bands.IndexOf(band));
    for (TobgColumn* c : cols) delete c;
    w.grid->EndUpdate();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SortPairs(benchmark::State& state) {
  const int32_t n = BandCols();
  for (auto _ : state) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < n; ++i) {
      pairs.emplace_back((n - 1 - i) % 4, (n - 1 - i) / 4);
      std::sort(pairs.begin(), pairs.end());  // kept ordered after every insertion, like the band
    }
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_CellProtocol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPairs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
