// The cross-tab's leaf membership sets and the formula totals of its cells, each beside a plain
// C++ peer doing the same work in the same run. Size: DOZO_CROSSTAB_BENCH_N (default 20000
// records, so CI's short run stays small); figures are per record or per cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "OB_CT_Func.h"
#include "OB_CrossTabDefs.h"
#include "qelLocale.h"

using namespace dozo;

namespace {

int N() {
  const char* s = std::getenv("DOZO_CROSSTAB_BENCH_N");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

using Triple = std::array<uint32_t, 3>;

// A row leaf's records (every 2nd) and a column leaf's records (every 3rd) over two levels.
struct Sets {
  std::vector<Triple> rows, cols;
  Sets() {
    const int n = N();
    std::mt19937 rng(11);
    for (int r = 0; r < n; ++r) {
      if (r % 2 == 0) rows.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(rng() % 2), static_cast<uint32_t>(MvSingleValueItem)});
      if (r % 3 == 0) cols.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(rng() % 2), static_cast<uint32_t>(MvSingleValueItem)});
    }
    std::shuffle(rows.begin(), rows.end(), rng);
    std::shuffle(cols.begin(), cols.end(), rng);
  }
};
const Sets& TheSets() {
  static Sets s;
  return s;
}

// Build both sets, then walk the row set and search the column set for each record and level:
// what a cell's computation does with its row's and column's members.
void BM_BaseInfoIntersect(benchmark::State& state) {
  const Sets& s = TheSets();
  for (auto _ : state) {
    TctBaseInfoTree rows, cols;
    for (const Triple& t : s.rows) rows.Add3(t[0], t[1], t[2]);
    for (const Triple& t : s.cols) cols.Add3(t[0], t[1], t[2]);
    int64_t hits = 0;
    rows.ForEachTriple([&](int32_t record, int32_t level, int32_t) {
      hits += cols.Contains(record, level) ? 1 : 0;
      return true;
    });
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.rows.size() + s.cols.size()));
}
BENCHMARK(BM_BaseInfoIntersect)->Unit(benchmark::kMillisecond);

void BM_BaseInfoIntersectStdSet(benchmark::State& state) {
  const Sets& s = TheSets();
  for (auto _ : state) {
    std::set<Triple> rows(s.rows.begin(), s.rows.end());
    std::set<Triple> cols(s.cols.begin(), s.cols.end());
    int64_t hits = 0;
    for (const Triple& t : rows) {
      auto it = cols.lower_bound(Triple{t[0], t[1], 0});
      hits += it != cols.end() && (*it)[0] == t[0] && (*it)[1] == t[1] ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.rows.size() + s.cols.size()));
}
BENCHMARK(BM_BaseInfoIntersectStdSet)->Unit(benchmark::kMillisecond);

// ---- formula totals --------------------------------------------------------------------------

class BenchHost : public IctPivotHost {
 public:
  TFont font;
  TobLocality locality{1033};
  TobCustomDBGrid* GetGrid() override { return nullptr; }
  TColor GetGridColor() const override { return 0xFFFFFF; }
  const TFont& GetGridFont() const override { return font; }
  const TobLocality& GetLocality() const override { return locality; }
  bool IsDefaultCellColor(TobgRow*, TobgCol*) const override { return true; }
  TColor GetCellBackColor(TobgRow*, TobgCol*) const override { return 0xFFFFFF; }
  bool IsDefaultCellFont(TobgRow*, TobgCol*) const override { return true; }
  const TFont& GetCellFont(TobgRow*, TobgCol*) const override { return font; }
  bool FindDataDefCondFormat(const TobCrossDataDef&, TobgRow*, TobgCol*, WideString&) const override { return false; }
  void RemoveDataDefCondFormats(const TobCrossDataDef&) override {}
  void RecordDataDefUndo(TctDataDefChange, TobCrossDataDef&) override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void DataDefChanged(TobCrossDataDef&, bool) override {}
};

struct Cells {
  BenchHost host;
  TobCrossDataDefs defs;
  std::vector<std::unique_ptr<TobTotalCell>> cells;
  std::vector<int64_t> sums;
  std::vector<int32_t> counts;
  Cells() {
    StartupCTFunctions();
    TctSourceColumn amount;
    amount.Name = "Amount";
    amount.Caption = u"Amount";
    amount.FieldType = ftInteger;
    amount.DozoType = dzInteger;
    defs.Insert(std::make_unique<TobCrossDataDef>(host, amount, obtkSum, ctilTotalData, 0, 0, true));
    defs.Insert(std::make_unique<TobCrossDataDef>(host, amount, obtkCount, ctilTotalData, 0, 1, true));
    auto mean = std::make_unique<TobDivide>(std::make_unique<TobCT_Sum>(u"Amount", "Amount"),
                                            std::make_unique<TobCT_Count>(u"Amount", "Amount"));
    defs.Insert(std::make_unique<TobCrossDataDef>(host, std::move(mean), u"Mean", 0, 2));
    defs.BindReferences();
    std::mt19937 rng(5);
    const int n = N();
    for (int c = 0; c < n; ++c) {
      auto cell = std::make_unique<TobTotalCell>();
      for (int32_t i = 0; i < defs.Count(); ++i) cell->Totals.push_back(std::make_unique<TctTotal>(*defs[i]));
      int64_t sum = 0;
      const int k = 1 + static_cast<int>(rng() % 4);
      for (int j = 0; j < k; ++j) {
        TDozoVariant v;
        v.IsNull = false;
        v.DataType = dzInteger;
        v.SetAsInteger(static_cast<int32_t>(rng() % 1000));
        sum += v.AsInteger();
        cell->Totals[0]->AddValue(v);
        cell->Totals[1]->AddValue(v);
      }
      sums.push_back(sum);
      counts.push_back(k);
      cells.push_back(std::move(cell));
    }
  }
};
Cells& TheCells() {
  static Cells c;
  return c;
}

// The formula definition's value in every cell (Sum / Count over the cell's other totals).
void BM_FormulaTotalPerCell(benchmark::State& state) {
  Cells& c = TheCells();
  for (auto _ : state) {
    double acc = 0;
    for (const auto& cell : c.cells) acc += cell->GetTotalValue(2).AsDouble();
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.cells.size()));
}
BENCHMARK(BM_FormulaTotalPerCell)->Unit(benchmark::kMillisecond);

void BM_FormulaTotalPlainLoop(benchmark::State& state) {
  Cells& c = TheCells();
  for (auto _ : state) {
    double acc = 0;
    for (size_t i = 0; i < c.sums.size(); ++i) acc += static_cast<double>(c.sums[i]) / c.counts[i];
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.cells.size()));
}
BENCHMARK(BM_FormulaTotalPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
