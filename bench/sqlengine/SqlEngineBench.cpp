// The expression engine's filters "a + b * 2 > c" and a LIKE, by batch and by row, beside SQLite's
// SELECT count(*) ... WHERE and the data files' own batch program (TobBatchProgram through
// TobFilter::AcceptRows) over the same data in the same run. Rows: DOZO_SQL_BENCH_ROWS (default
// 20000 so CI's short run stays small; the measured run uses 1000000); figures are per row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/BenchSqlite.h"
#include "OB_ExprParser.h"
#include "OB_Filter.h"
#include "OB_Storage.h"
#include "SRF_Funcs.h"
#include "SRF_Types.h"
#include "xqExpr.h"
#include "xqExprBatch.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_SQL_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

// Columns a, b (integers, 5% NULL), c (float), t (text) in vectors, served to the query engine
// as a scope and a column source and to the data-file formulas as a storage.
struct Data : public IExprScope, public IExprColumnSource, public TobDataStorage {
  std::vector<int32_t> a, b;
  std::vector<uint8_t> an, bn;
  std::vector<double> c;
  std::vector<std::string> t;
  int row = 0;
  Data() {
    const int n = Rows();
    std::mt19937 rng(5);
    a.resize(n), b.resize(n), an.resize(n), bn.resize(n), c.resize(n), t.resize(n);
    for (int i = 0; i < n; ++i) {
      a[i] = static_cast<int32_t>(rng() % 1000);
      b[i] = static_cast<int32_t>(rng() % 1000);
      an[i] = rng() % 20 == 0;
      bn[i] = rng() % 20 == 0;
      c[i] = static_cast<double>(rng() % 300000) / 100;
      t[i] = "item " + std::to_string(rng() % 100000) + " of the list";
    }
  }
  // Scope
  bool ResolveField(std::string_view, std::string_view f, TExprFieldRef& ref) override {
    const char* names[] = {"a", "b", "c", "t"};
    const TExprType types[] = {TExprType::ttInteger, TExprType::ttInteger, TExprType::ttFloat, TExprType::ttString};
    for (int k = 0; k < 4; ++k)
      if (f == names[k]) {
        ref.dataset = 0, ref.field = k, ref.type = types[k];
        return true;
      }
    return false;
  }
  TExprValue FieldValue(const TExprFieldRef& ref) override {
    switch (ref.field) {
      case 0: return an[row] ? TExprValue::Null(TExprType::ttInteger) : TExprValue::Int(a[row]);
      case 1: return bn[row] ? TExprValue::Null(TExprType::ttInteger) : TExprValue::Int(b[row]);
      case 2: return TExprValue::Float(c[row]);
      default: return TExprValue::Str(t[row]);
    }
  }
  void ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) override {
    using Kind = TExprColumn::Kind;
    if (ref.field <= 1) {
      const auto& v = ref.field == 0 ? a : b;
      const auto& nu = ref.field == 0 ? an : bn;
      out.Reset(Kind::Int, count);
      for (int r = 0; r < count; ++r) out.i[r] = v[first + r];
      std::memcpy(out.null.data(), nu.data() + first, count);
    } else if (ref.field == 2) {
      out.Reset(Kind::Float, count);
      std::memcpy(out.f.data(), c.data() + first, count * sizeof(double));
    } else {
      out.Reset(Kind::Text, count);  // views of the rows' own strings: no copy per row
      for (int r = 0; r < count; ++r) out.s[r] = t[first + r];
    }
  }
  // Storage
  int32_t GetRecordCount() override { return static_cast<int32_t>(a.size()); }
  int32_t GetFieldCount() override { return 4; }
  TFieldType GetFieldType(int32_t f) override { return f <= 1 ? ftInteger : f == 2 ? ftFloat : ftString; }
  void SetFieldType(int32_t, TFieldType) override {}
  bool IsNull(int32_t r, int32_t f) override { return f == 0 ? an[r] : f == 1 ? bn[r] : false; }
  AnsiString GetAsString(int32_t r, int32_t f) override { return f == 3 ? t[r] : std::to_string(f == 2 ? c[r] : f == 0 ? a[r] : b[r]); }
  Variant GetAsVariant(int32_t r, int32_t f) override {
    if (IsNull(r, f)) return Variant::Null();
    return f == 3 ? Variant(t[r]) : f == 2 ? Variant(c[r]) : Variant(f == 0 ? a[r] : b[r]);
  }
  TDozoVariant GetValue(int32_t r, int32_t f, const TobMvPosition&) override {
    TDozoVariant v;
    v.DataType = f <= 1 ? dzInteger : f == 2 ? dzFloat : dzString;
    v.IsNull = IsNull(r, f);
    if (f <= 1) v.SetAsInteger(f == 0 ? a[r] : b[r]);
    else if (f == 2) v.SetAsDouble(c[r]);
    else v.AsString = t[r];
    return v;
  }
  AnsiString GetDisplayText(int32_t r, int32_t f, const TobFormatRec&, const TobLocality&, const TobMvPosition&) override {
    return GetAsString(r, f);
  }
  void ReadCells(int32_t f, int32_t firstRow, int32_t count, TobCellBatch& out) override {
    CheckCellRun(f, firstRow, count, GetRecordCount(), 4);
    if (f == 3) return TobDataStorage::ReadCells(f, firstRow, count, out);
    out.Reset(f <= 1 ? dzInteger : dzFloat, firstRow, count);
    if (f <= 1) {
      std::memcpy(out.Ints.data(), (f == 0 ? a : b).data() + firstRow, count * sizeof(int32_t));
      std::memcpy(out.Nulls.data(), (f == 0 ? an : bn).data() + firstRow, count);
    } else {
      std::memcpy(out.Doubles.data(), c.data() + firstRow, count * sizeof(double));
    }
  }
};

Data& TheData() {
  static Data d;
  return d;
}

void PerRow(benchmark::State& state, int n) {
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}

const char* const kArith = "a + b * 2 > c";
const char* const kLike = "SQLLIKE(t, '%42%', '')";

void BM_ExprBatch(benchmark::State& state, const char* text) {
  Data& d = TheData();
  const int n = d.GetRecordCount();
  TExprParser parser(&d);
  parser.ParseExpression(text);
  TExprBatchProgram program(*parser.Expression());
  TExprColumn col;
  for (auto _ : state) {
    int64_t hits = 0;
    for (int first = 0; first < n; first += kExprBatchRows) {
      const int count = std::min(kExprBatchRows, n - first);
      program.Run(d, first, count, col);
      for (int r = 0; r < count; ++r) hits += !col.null[r] && col.b[r];
    }
    benchmark::DoNotOptimize(hits);
  }
  PerRow(state, n);
}
BENCHMARK_CAPTURE(BM_ExprBatch, arith, kArith)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExprBatch, like, kLike)->Unit(benchmark::kMillisecond);

void BM_ExprRow(benchmark::State& state, const char* text) {
  Data& d = TheData();
  const int n = d.GetRecordCount();
  TExprParser parser(&d);
  parser.ParseExpression(text);
  for (auto _ : state) {
    int64_t hits = 0;
    for (d.row = 0; d.row < n; ++d.row) hits += parser.Expression()->GetAsBoolean();
    benchmark::DoNotOptimize(hits);
  }
  PerRow(state, n);
}
BENCHMARK_CAPTURE(BM_ExprRow, arith, kArith)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExprRow, like, kLike)->Unit(benchmark::kMillisecond);

void BM_Sqlite(benchmark::State& state, const char* where) {
  Data& d = TheData();
  const int n = d.GetRecordCount();
  bench::TBenchDb db;
  db.Exec("CREATE TABLE s(a INTEGER, b INTEGER, c REAL, t TEXT)");
  db.Exec("BEGIN");
  sqlite3_stmt* ins = db.Prepare("INSERT INTO s VALUES(?,?,?,?)");
  for (int i = 0; i < n; ++i) {
    d.an[i] ? sqlite3_bind_null(ins, 1) : sqlite3_bind_int(ins, 1, d.a[i]);
    d.bn[i] ? sqlite3_bind_null(ins, 2) : sqlite3_bind_int(ins, 2, d.b[i]);
    sqlite3_bind_double(ins, 3, d.c[i]);
    sqlite3_bind_text(ins, 4, d.t[i].data(), static_cast<int>(d.t[i].size()), SQLITE_STATIC);
    db.Each(ins, [](sqlite3_stmt*) {});
  }
  sqlite3_finalize(ins);
  db.Exec("COMMIT");
  sqlite3_stmt* st = db.Prepare(std::string("SELECT count(*) FROM s WHERE ") + where);
  for (auto _ : state) {
    int64_t hits = 0;
    db.Each(st, [&](sqlite3_stmt* q) { hits = sqlite3_column_int64(q, 0); });
    benchmark::DoNotOptimize(hits);
  }
  sqlite3_finalize(st);
  PerRow(state, n);
}
BENCHMARK_CAPTURE(BM_Sqlite, arith, "a + b * 2 > c")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sqlite, like, "t LIKE '%42%'")->Unit(benchmark::kMillisecond);

// The data files' formula filter over the same columns, a batch at a time.
void BM_DatafileBatch(benchmark::State& state, const char16_t* text) {
  StartupFormulaFunctions();
  RegisterFieldEvaluators();
  Data& d = TheData();
  const int n = d.GetRecordCount();
  TobExprParser parser;
  parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    const int f = name == u"a" ? 0 : name == u"b" ? 1 : name == u"c" ? 2 : 3;
    node = CreateFieldTerm(&d, f);
  };
  TobFilter filter(nullptr);
  filter.SetFunction(parser.Parse(text));
  std::vector<uint8_t> accepted(static_cast<size_t>(n));
  for (auto _ : state) {
    filter.AcceptRows(0, n, accepted.data());
    int64_t hits = 0;
    for (uint8_t x : accepted) hits += x;
    benchmark::DoNotOptimize(hits);
  }
  PerRow(state, n);
}
BENCHMARK_CAPTURE(BM_DatafileBatch, arith, u"a + b * 2 > c")->Unit(benchmark::kMillisecond);

}  // namespace
