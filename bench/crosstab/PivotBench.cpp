// A whole pivot: records indexed into 50 row keys x 20 column keys, Sum and Count of an amount in
// every cell, subtotal and grand total, on both ways of computing totals (bottom up, and per
// record with de-duplication, chosen by an item-wise amount column), beside the same aggregation
// in a plain hash-map loop in the same run. Counters: time per record and the peak of heap bytes
// in use during one run above what was in use before it.
// Size: DOZO_PIVOT_BENCH_N records (default 20000; 1000000 for the full figures).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchHeap.h"
#include "DatafileStartup.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "SRF_Types.h"
#include "UiApplication.h"

using dozo::bench::gLive;
using dozo::bench::gPeak;

using namespace dozo;

namespace {

int N() {
  const char* s = std::getenv("DOZO_PIVOT_BENCH_N");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

constexpr int kRowKeys = 50;
constexpr int kColumnKeys = 20;

// The records as plain arrays (shared by every run and by the peer loop).
struct Records {
  std::vector<int32_t> Row, Column;
  std::vector<double> Amount;
  Records() {
    std::mt19937 rng(3);
    const int n = N();
    Row.resize(static_cast<size_t>(n));
    Column.resize(static_cast<size_t>(n));
    Amount.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Row[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % kRowKeys);
      Column[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % kColumnKeys);
      Amount[static_cast<size_t>(i)] = static_cast<double>(rng() % 100000) / 100.0;
    }
  }
};
const Records& TheRecords() {
  static Records r;
  return r;
}

// The pivot's source over the arrays: row key, column key, amount.
class TArrayStorage : public TobDataStorage {
 public:
  explicit TArrayStorage(const Records& r) : r_(r) {}
  int32_t GetRecordCount() override { return static_cast<int32_t>(r_.Row.size()); }
  int32_t GetFieldCount() override { return 3; }
  TFieldType GetFieldType(int32_t field) override { return field == 2 ? ftFloat : ftInteger; }
  void SetFieldType(int32_t, TFieldType) override {}
  bool IsNull(int32_t, int32_t) override { return false; }
  AnsiString GetAsString(int32_t row, int32_t field) override { return DozoVariantToStr(GetValue(row, field, {}), ","); }
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec&, const TobLocality&,
                            const TobMvPosition&) override {
    return GetAsString(row, field);
  }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override {
    TDozoVariant v;
    GetValueInto(row, field, position, v);
    return v;
  }
  // Runs of cells straight from the arrays, as the data-file reader serves them.
  void ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) override {
    out.Reset(field == 2 ? dzFloat : dzInteger, firstRow, count);
    for (int32_t i = 0; i < count; ++i) {
      const auto at = static_cast<size_t>(firstRow + i);
      out.Nulls[static_cast<size_t>(i)] = 0;
      if (field == 2)
        out.Doubles[static_cast<size_t>(i)] = r_.Amount[at];
      else
        out.Ints[static_cast<size_t>(i)] = field == 0 ? r_.Row[at] : r_.Column[at];
    }
  }
  void GetValueInto(int32_t row, int32_t field, const TobMvPosition&, TDozoVariant& v) override {
    v.IsNull = false;
    const auto i = static_cast<size_t>(row);
    if (field == 2) {
      v.DataType = dzFloat;
      v.SetAsDouble(r_.Amount[i]);
    } else {
      v.DataType = dzInteger;
      v.SetAsInteger(field == 0 ? r_.Row[i] : r_.Column[i]);
    }
  }

 private:
  const Records& r_;
};

void Setup() {
  static bool done = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureUiApplication();
    StartupDatafileLibrary();
    StartupCTFunctions();
    return true;
  }();
  (void)done;
}

void Finish(benchmark::State& state, int64_t peak) {
  const auto n = static_cast<int64_t>(TheRecords().Row.size());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

void RunPivot(benchmark::State& state, bool itemWise) {
  Setup();
  const Records& r = TheRecords();
  int64_t peak = 0;
  double check = 0;
  for (auto _ : state) {
    const int64_t base = gLive.load();
    gPeak = base;
    {
      std::unique_ptr<TobCrossTabGrid> grid(CreateGrid<TobCrossTabGrid>(nullptr));
      grid->SetSourceData(std::make_unique<TArrayStorage>(r), {"Row", "Column", "Amount"});
      if (itemWise) grid->FindDataColumn("Amount")->MvDisplay = EveryItemPosition;
      grid->SetDesign({"Row"}, {"Column"});
      grid->DefineData("Amount", obtkSum, 0, 0, 0);
      grid->DefineData("Amount", obtkCount, 0, 0, 1);
      check += grid->GetTotal(*grid->GrandTotalRow, *grid->GrandTotalColumn, 1)->Count;
    }
    peak = std::max(peak, gPeak.load() - base);
  }
  if (check != static_cast<double>(r.Row.size()) * static_cast<double>(state.iterations()))
    state.SkipWithError("wrong grand total");
  Finish(state, peak);
}

void BM_PivotBottomUp(benchmark::State& state) { RunPivot(state, false); }
BENCHMARK(BM_PivotBottomUp)->Unit(benchmark::kMillisecond);

void BM_PivotPerRecord(benchmark::State& state) { RunPivot(state, true); }
BENCHMARK(BM_PivotPerRecord)->Unit(benchmark::kMillisecond);

// The peer: the same cells, row and column subtotals and grand total in hash maps, reading the
// same values through the same storage's runs of cells.
void BM_PivotPlainHashMap(benchmark::State& state) {
  Setup();
  const Records& r = TheRecords();
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = gLive.load();
    gPeak = base;
    {
      struct Agg {
        double Sum = 0;
        int32_t Count = 0;
      };
      TArrayStorage storage(r);
      std::unordered_map<int64_t, Agg> cells, rows, columns;
      Agg all;
      TobCellBatch rk, ck, v;
      const int32_t n = storage.GetRecordCount();
      for (int32_t first = 0; first < n; first += 4096) {
        const int32_t count = std::min(4096, n - first);
        storage.ReadCells(0, first, count, rk);
        storage.ReadCells(1, first, count, ck);
        storage.ReadCells(2, first, count, v);
        for (int32_t j = 0; j < count; ++j) {
          const auto i = static_cast<size_t>(j);
          const double a = v.Doubles[i];
          for (Agg* g : {&cells[int64_t{rk.Ints[i]} << 32 | ck.Ints[i]], &rows[rk.Ints[i]], &columns[ck.Ints[i]], &all}) {
            g->Sum += a;
            ++g->Count;
          }
        }
      }
      benchmark::DoNotOptimize(all);
      if (all.Count != n) state.SkipWithError("wrong grand total");
    }
    peak = std::max(peak, gPeak.load() - base);
  }
  Finish(state, peak);
}
BENCHMARK(BM_PivotPlainHashMap)->Unit(benchmark::kMillisecond);

}  // namespace
