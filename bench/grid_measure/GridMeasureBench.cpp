// The best-fit width of a text column over its data rows (the column's measuring walk through
// the grid's cell text and cell font, which skips texts at most half as long as the longest
// seen) beside measuring the same display texts with QFontMetrics directly, every one; the same
// for a column of numbers.
//
// Rows from DOZO_GRIDMEASURE_BENCH_ROWS (default 10,000); measure with
// DOZO_GRIDMEASURE_BENCH_ROWS=100000.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "RtlNumbers.h"
#include "UiApplication.h"
#include "qelLocale.h"

namespace dozo {
namespace {

int Rows() {
  const char* s = std::getenv("DOZO_GRIDMEASURE_BENCH_ROWS");
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : 10000;
}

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

// Texts of 4 to 43 characters in a repeating but irregular order.
std::unique_ptr<TobRAMStorage> MakeStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftFloat);
  const AnsiString words = "quick brown fox jumps over the lazy dog and runs far away";
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    const size_t length = 4 + static_cast<size_t>((r * 7919) % 40);
    rec->Add(TobDozoCell::CreateFromString(words.substr(static_cast<size_t>(r % 13), length)));
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzFloat;
    v.SetAsDouble(((r * 7919) % 100003) / 8.0 - 900);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  return s;
}

struct TWorld {
  TWorld() {
    EnsureUiApplication();
    grid.reset(CreateGrid<TBenchGrid>(nullptr));
    storage = MakeStorage(Rows());
    col = new TobgColumn(grid.get(), ftString, 0, storage.get());
    col->SetCaption(u"Text");
    grid->Cols.Add(col);
    number = new TobgColumn(grid.get(), ftFloat, 1, storage.get());
    number->SetCaption(u"Number");
    grid->Cols.Add(number);
    grid->DataRows = &rows;
    for (int32_t r = 0; r < Rows(); ++r) rows.Add(new TobgTrueDataRow(grid.get(), r));
  }
  TobDataRows rows{true};
  std::unique_ptr<TBenchGrid> grid;
  std::unique_ptr<TobRAMStorage> storage;
  TobgColumn* col = nullptr;
  TobgColumn* number = nullptr;
};

TWorld& World() {
  static TWorld* w = new TWorld();  // lives to the end of the process
  return *w;
}

void BM_ColumnBestFit(benchmark::State& state) {
  TWorld& w = World();
  int32_t width = 0;
  for (auto _ : state) {
    w.col->InvalidateCaptionWidth();
    width = w.col->CalcBestWidth(false);
    benchmark::DoNotOptimize(width);
  }
  state.counters["width"] = width;
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

void BM_QFontMetricsEveryText(benchmark::State& state) {
  TWorld& w = World();
  const QFontMetrics metrics(w.col->GetFont().ToQFont());
  const TobLocality& locality = *w.grid->Locality;
  int32_t widest = 0;
  for (auto _ : state) {
    widest = 0;
    for (int32_t r = 0; r < Rows(); ++r) {
      const WideString text = w.storage->GetDisplayWideText(r, 0, w.col->Format, locality, w.col->MvDisplay);
      const QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
      widest = std::max(widest, static_cast<int32_t>(metrics.horizontalAdvance(q)));
    }
    benchmark::DoNotOptimize(widest);
  }
  state.counters["width"] = widest + w.grid->GetHorzCellPadding();
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

// The same for a column of numbers, whose texts are all about as long (none is skipped).
void BM_NumberColumnBestFit(benchmark::State& state) {
  TWorld& w = World();
  int32_t width = 0;
  for (auto _ : state) {
    w.number->InvalidateCaptionWidth();
    width = w.number->CalcBestWidth(false);
    benchmark::DoNotOptimize(width);
  }
  state.counters["width"] = width;
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

void BM_QFontMetricsEveryNumber(benchmark::State& state) {
  TWorld& w = World();
  const QFontMetrics metrics(w.number->GetFont().ToQFont());
  const TobLocality& locality = *w.grid->Locality;
  int32_t widest = 0;
  for (auto _ : state) {
    widest = 0;
    for (int32_t r = 0; r < Rows(); ++r) {
      const WideString text = w.storage->GetDisplayWideText(r, 1, w.number->Format, locality, w.number->MvDisplay);
      const QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
      widest = std::max(widest, static_cast<int32_t>(metrics.horizontalAdvance(q)));
    }
    benchmark::DoNotOptimize(widest);
  }
  state.counters["width"] = widest + w.grid->GetHorzCellPadding();
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()));
}

BENCHMARK(BM_ColumnBestFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QFontMetricsEveryText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberColumnBestFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QFontMetricsEveryNumber)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
