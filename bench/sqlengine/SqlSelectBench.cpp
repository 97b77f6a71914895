// A SELECT over 200,000 rows of a memory dataset through the query dataset (WHERE of two
// comparisons; a hash join beside a 1,000-row table), beside SQLite running the same statements
// over the same rows, in the same run.
#include <benchmark/benchmark.h>

#include "../support/BenchSqlite.h"
#include "DbMemDataSet.h"
#include "xqExecute.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

constexpr int kRows = 200000;
constexpr int kSmall = 1000;

struct Data {
  TMemoryDataSet big, small;
  bench::TBenchDb db;
  Data() {
    big.FieldDefs().Add("k", ftInteger);
    big.FieldDefs().Add("x", ftFloat);
    big.Open();
    small.FieldDefs().Add("k", ftInteger);
    small.FieldDefs().Add("name", ftString, 20);
    small.Open();
    db.Exec("CREATE TABLE big (k INTEGER, x REAL); CREATE TABLE small (k INTEGER, name TEXT)");
    db.Exec("BEGIN");
    sqlite3_stmt* ib = db.Prepare("INSERT INTO big VALUES (?, ?)");
    for (int i = 0; i < kRows; ++i) {
      big.AppendRecord({Variant(i % 5000), Variant(i * 0.5)});
      sqlite3_bind_int(ib, 1, i % 5000);
      sqlite3_bind_double(ib, 2, i * 0.5);
      bench::SqliteCheck(sqlite3_step(ib), db.Handle());
      sqlite3_reset(ib);
    }
    sqlite3_finalize(ib);
    sqlite3_stmt* is = db.Prepare("INSERT INTO small VALUES (?, ?)");
    for (int i = 0; i < kSmall; ++i) {
      small.AppendRecord({Variant(i), Variant(AnsiString("n" + std::to_string(i)))});
      sqlite3_bind_int(is, 1, i);
      const std::string n = "n" + std::to_string(i);
      sqlite3_bind_text(is, 2, n.c_str(), -1, SQLITE_TRANSIENT);
      bench::SqliteCheck(sqlite3_step(is), db.Handle());
      sqlite3_reset(is);
    }
    sqlite3_finalize(is);
    db.Exec("COMMIT");
  }
};

Data& Shared() {
  static Data* d = new Data();
  return *d;
}

const char* kScan = "SELECT k, x FROM big WHERE k < 2500 AND x > 1000";
const char* kJoin = "SELECT big.x, small.name FROM big JOIN small ON big.k = small.k";

void Dozo(benchmark::State& state, const char* sql) {
  Data& d = Shared();
  TxQuery q;
  for (auto [ds, alias] : {std::pair<TDataSet*, const char*>{&d.big, "big"}, {&d.small, "small"}}) {
    TxDataSetItem* e = q.DataSets()->Add();
    e->SetDataSet(ds);
    e->SetAlias(alias);
  }
  q.StatementRunner = &ExecuteSelect;
  q.SQL()->SetText(sql);
  for (auto _ : state) {
    q.Close();
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void Sqlite(benchmark::State& state, const char* sql) {
  Data& d = Shared();
  sqlite3_stmt* st = d.db.Prepare(sql);
  for (auto _ : state) {
    int64_t n = 0;
    d.db.Each(st, [&](sqlite3_stmt* s) {
      n += sqlite3_column_int64(s, 0);
      benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
    });
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK_CAPTURE(Dozo, scan, kScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sqlite, scan, kScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Dozo, join, kJoin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sqlite, join, kJoin)->Unit(benchmark::kMillisecond);
