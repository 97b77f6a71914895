// Grouping with totals and a "contains" row filter, each beside a plain C++ loop and beside SQLite
// (in memory, same process, same data) doing the same work in the same run. Rows: DOZO_TOTALS_BENCH_ROWS (default 20000, so CI's short run stays
// small); the figures reported are per row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../support/BenchSqlite.h"
#include "OB_Filter.h"
#include "OB_FunctionStrings.h"
#include "OB_Storage.h"
#include "OB_Total.h"
#include "SRF_Funcs.h"
#include "SRF_Types.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_TOTALS_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

constexpr int kGroups = 1000;

struct GroupData {
  std::vector<int32_t> group, value;
  GroupData() {
    const int n = Rows();
    std::mt19937 rng(7);
    group.resize(n);
    value.resize(n);
    for (int i = 0; i < n; ++i) {
      group[i] = static_cast<int32_t>(rng() % kGroups);
      value[i] = static_cast<int32_t>(rng() % 5000);
    }
  }
};
const GroupData& Groups() {
  static GroupData d;
  return d;
}

void BM_TotalsGrouping(benchmark::State& state) {
  const GroupData& d = Groups();
  const int n = static_cast<int>(d.group.size());
  for (auto _ : state) {
    TobTotalTree tree;
    TobTotal root(dzInteger);
    root.Level = 0;
    std::vector<TobTotal*> byGroup(kGroups, nullptr);
    for (int g = 0; g < kGroups; ++g) byGroup[g] = tree.GetTotalNode(g, 1, dzInteger)->Total.get();
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    for (int i = 0; i < n; ++i) {
      v.SetAsInteger(d.value[i]);
      byGroup[d.group[i]]->AddValue(v);
    }
    for (TobTotal* t : byGroup) root.AddTotal(*t, true);
    int64_t check = 0;
    for (TobTotal* t : byGroup) {
      t->FinishDistinctCount();
      check += t->GetValue(MakeTotalRequest(obtkSum, -1)).AsInt64() + t->GetValue(MakeTotalRequest(obtkCount, -1)).AsInteger() +
               t->DistinctCount + static_cast<int64_t>(t->GetValue(MakeTotalRequest(obtkAverage, -1)).AsDouble());
    }
    benchmark::DoNotOptimize(check);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_TotalsGrouping)->Unit(benchmark::kMillisecond);

void BM_PlainGrouping(benchmark::State& state) {
  const GroupData& d = Groups();
  const int n = static_cast<int>(d.group.size());
  struct Acc {
    int64_t sum = 0;
    int32_t count = 0;
    std::unordered_set<int32_t> distinct;
  };
  for (auto _ : state) {
    std::unordered_map<int32_t, Acc> m;
    for (int i = 0; i < n; ++i) {
      Acc& a = m[d.group[i]];
      a.sum += d.value[i];
      ++a.count;
      a.distinct.insert(d.value[i]);
    }
    // The enclosing total, as the grouping merges its groups into one.
    Acc root;
    for (auto& [g, a] : m) {
      root.sum += a.sum;
      root.count += a.count;
      root.distinct.insert(a.distinct.begin(), a.distinct.end());
    }
    int64_t check = static_cast<int64_t>(root.distinct.size()) + root.sum;
    for (auto& [g, a] : m)
      check += a.sum + a.count + static_cast<int64_t>(a.distinct.size()) + static_cast<int64_t>(double(a.sum) / a.count);
    benchmark::DoNotOptimize(check);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainGrouping)->Unit(benchmark::kMillisecond);

// The same groups with Sum, Count, Average and distinct count, and the overall total.
void BM_SqliteGrouping(benchmark::State& state) {
  const GroupData& d = Groups();
  const int n = static_cast<int>(d.group.size());
  bench::TBenchDb db;
  db.Exec("CREATE TABLE g(grp INTEGER, val INTEGER)");
  db.Exec("BEGIN");
  sqlite3_stmt* ins = db.Prepare("INSERT INTO g VALUES(?,?)");
  for (int i = 0; i < n; ++i) {
    sqlite3_bind_int(ins, 1, d.group[i]);
    sqlite3_bind_int(ins, 2, d.value[i]);
    db.Each(ins, [](sqlite3_stmt*) {});
  }
  sqlite3_finalize(ins);
  db.Exec("COMMIT");
  sqlite3_stmt* byGroup =
      db.Prepare("SELECT grp, SUM(val), COUNT(val), AVG(val), COUNT(DISTINCT val) FROM g GROUP BY grp");
  sqlite3_stmt* overall = db.Prepare("SELECT SUM(val), COUNT(val), AVG(val), COUNT(DISTINCT val) FROM g");
  for (auto _ : state) {
    int64_t check = 0;
    db.Each(byGroup, [&](sqlite3_stmt* s) {
      check += sqlite3_column_int64(s, 1) + sqlite3_column_int(s, 2) + static_cast<int64_t>(sqlite3_column_double(s, 3)) +
               sqlite3_column_int(s, 4);
    });
    db.Each(overall, [&](sqlite3_stmt* s) { check += sqlite3_column_int64(s, 0) + sqlite3_column_int(s, 3); });
    benchmark::DoNotOptimize(check);
  }
  sqlite3_finalize(byGroup);
  sqlite3_finalize(overall);
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteGrouping)->Unit(benchmark::kMillisecond);

// One text field served from vectors: the storage is not what is measured.
class TTextStorage : public TobDataStorage {
 public:
  explicit TTextStorage(int nullPercent) {
    const int n = Rows();
    std::mt19937 rng(11);
    texts.resize(n);
    nulls.resize(n);
    for (int i = 0; i < n; ++i) {
      nulls[i] = static_cast<int>(rng() % 100) < nullPercent;
      if (!nulls[i]) texts[i] = "item " + std::to_string(rng() % 100000) + " of the list";
    }
  }
  std::vector<AnsiString> texts;
  std::vector<uint8_t> nulls;
  int32_t GetRecordCount() override { return static_cast<int32_t>(texts.size()); }
  int32_t GetFieldCount() override { return 1; }
  TFieldType GetFieldType(int32_t) override { return ftString; }
  void SetFieldType(int32_t, TFieldType) override {}
  bool IsNull(int32_t row, int32_t) override { return nulls[row] != 0; }
  AnsiString GetAsString(int32_t row, int32_t) override { return texts[row]; }
  Variant GetAsVariant(int32_t row, int32_t) override {
    return nulls[row] ? Variant::Null() : Variant(texts[row]);
  }
  TDozoVariant GetValue(int32_t row, int32_t, const TobMvPosition&) override {
    TDozoVariant v;
    v.DataType = dzString;
    v.IsNull = nulls[row] != 0;
    if (!v.IsNull) v.AsString = texts[row];
    return v;
  }
  AnsiString GetDisplayText(int32_t row, int32_t, const TobFormatRec&, const TobLocality&,
                            const TobMvPosition&) override {
    return texts[row];
  }
  // The batch read of an in-memory column: null flags copied, texts assigned into the batch
  // (those of null cells only when the batch's reader wants them).
  void ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) override {
    CheckCellRun(field, firstRow, count, GetRecordCount(), 1);
    out.Reset(dzString, firstRow, count);
    std::memcpy(out.Nulls.data(), nulls.data() + firstRow, static_cast<size_t>(count));
    const uint8_t* cellNulls = nulls.data() + firstRow;
    for (int32_t i = 0; i < count; ++i) {
      if (cellNulls[i] && out.SkipNullValues) continue;
      TDozoVariant& v = out.Values[static_cast<size_t>(i)];
      v.DataType = dzString;
      v.IsNull = cellNulls[i] != 0;
      if (v.IsNull) v.AsString.clear();
      else v.AsString = texts[static_cast<size_t>(firstRow + i)];
    }
  }
};

TTextStorage& Texts(int nullPercent) {
  static TTextStorage s0(0), s50(50), s100(100);
  return nullPercent == 0 ? s0 : nullPercent == 50 ? s50 : s100;
}

void BM_FilterContains(benchmark::State& state) {
  StartupFormulaFunctions();
  RegisterFieldEvaluators();
  TTextStorage& s = Texts(static_cast<int>(state.range(0)));
  const int n = s.GetRecordCount();
  TobFilter filter(nullptr);
  filter.SetFunction(std::make_unique<TobContains>(CreateFieldTerm(&s, 0), false, std::make_unique<TobWideStringConst>(u"42")));
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < n; ++i) hits += filter.Accepts(i, WholeValuePosition);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_FilterContains)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The same filter a batch of rows at a time.
void BM_FilterContainsBatch(benchmark::State& state) {
  StartupFormulaFunctions();
  RegisterFieldEvaluators();
  TTextStorage& s = Texts(static_cast<int>(state.range(0)));
  const int n = s.GetRecordCount();
  TobFilter filter(nullptr);
  filter.SetFunction(std::make_unique<TobContains>(CreateFieldTerm(&s, 0), false, std::make_unique<TobWideStringConst>(u"42")));
  std::vector<uint8_t> accepted(static_cast<size_t>(n));
  for (auto _ : state) {
    filter.AcceptRows(0, n, accepted.data());
    int hits = 0;
    for (uint8_t a : accepted) hits += a;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_FilterContainsBatch)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PlainContains(benchmark::State& state) {
  TTextStorage& s = Texts(static_cast<int>(state.range(0)));
  const int n = s.GetRecordCount();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < n; ++i) hits += !s.nulls[i] && s.texts[i].find("42") != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainContains)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// LIKE '%42%' (case-insensitive for ASCII, as the filter above) over the same texts and nulls.
void BM_SqliteContains(benchmark::State& state) {
  TTextStorage& s = Texts(static_cast<int>(state.range(0)));
  const int n = s.GetRecordCount();
  bench::TBenchDb db;
  db.Exec("CREATE TABLE s(t TEXT)");
  db.Exec("BEGIN");
  sqlite3_stmt* ins = db.Prepare("INSERT INTO s VALUES(?)");
  for (int i = 0; i < n; ++i) {
    if (s.nulls[i]) sqlite3_bind_null(ins, 1);
    else sqlite3_bind_text(ins, 1, s.texts[i].data(), static_cast<int>(s.texts[i].size()), SQLITE_STATIC);
    db.Each(ins, [](sqlite3_stmt*) {});
  }
  sqlite3_finalize(ins);
  db.Exec("COMMIT");
  sqlite3_stmt* st = db.Prepare("SELECT count(*) FROM s WHERE t LIKE '%42%'");
  for (auto _ : state) {
    int64_t hits = 0;
    db.Each(st, [&](sqlite3_stmt* q) { hits = sqlite3_column_int64(q, 0); });
    benchmark::DoNotOptimize(hits);
  }
  sqlite3_finalize(st);
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteContains)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
