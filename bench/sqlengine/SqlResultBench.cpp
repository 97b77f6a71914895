// Reading a query's result: 1,000,000 rows of four columns (a text, a float, an integer, a
// boolean) held in a result set and walked first to last through the query dataset's fields, as a
// chart series reads an open query; beside SQLite stepping a SELECT over a table of the same rows
// and reading the same four columns, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "../support/BenchSqlite.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

constexpr int kRows = 1000000;

std::string NameOf(int k) { return "name " + std::to_string(k % 5000); }

std::unique_ptr<TResultSet> Rows() {
  auto rs = std::make_unique<TMemResultSet>();
  TxqField* name = rs->AddField("name", "name", false, 0, 0, nullptr, 30, dtString);
  TxqField* amount = rs->AddField("amount", "amount", false, 0, 0, nullptr, 0, dtFloat);
  TxqField* qty = rs->AddField("qty", "qty", false, 0, 0, nullptr, 0, dtInteger);
  TxqField* ok = rs->AddField("ok", "ok", false, 0, 0, nullptr, 0, dtBoolean);
  for (int k = 0; k < kRows; ++k) {
    rs->Insert();
    name->SetAsString(NameOf(k));
    amount->SetAsFloat(k * 0.25);
    qty->SetAsInteger(k);
    ok->SetAsBoolean(k % 3 == 0);
  }
  return rs;
}

void Finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kRows); }

void WalkQuery(benchmark::State& state, bool blockRead) {
  TxQuery q;
  q.ResultSetSupplied = true;
  q.SetResultSet(Rows());
  q.Open();
  TField* name = q.FieldByName("name");
  TField* amount = q.FieldByName("amount");
  TField* qty = q.FieldByName("qty");
  TField* ok = q.FieldByName("ok");
  for (auto _ : state) {
    if (blockRead) q.SetBlockReadSize(1000);
    size_t chars = 0;
    double sum = 0;
    int64_t total = 0, oks = 0;
    for (q.First(); !q.Eof(); q.Next()) {
      chars += name->AsWideString().size();
      sum += amount->AsFloat();
      total += qty->AsLargeInt();
      oks += ok->AsBoolean();
    }
    if (blockRead) q.SetBlockReadSize(0);
    benchmark::DoNotOptimize(chars + total + oks);
    benchmark::DoNotOptimize(sum);
  }
  Finish(state);
}

void BM_QueryWalk(benchmark::State& state) { WalkQuery(state, false); }
BENCHMARK(BM_QueryWalk)->Unit(benchmark::kMillisecond);

void BM_QueryWalkBlockRead(benchmark::State& state) { WalkQuery(state, true); }
BENCHMARK(BM_QueryWalkBlockRead)->Unit(benchmark::kMillisecond);

void BM_SqliteStep(benchmark::State& state) {
  bench::TBenchDb db;
  db.Exec("CREATE TABLE r(name TEXT, amount REAL, qty INTEGER, ok INTEGER)");
  db.Exec("BEGIN");
  sqlite3_stmt* ins = db.Prepare("INSERT INTO r VALUES (?, ?, ?, ?)");
  for (int k = 0; k < kRows; ++k) {
    const std::string n = NameOf(k);
    sqlite3_bind_text(ins, 1, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 2, k * 0.25);
    sqlite3_bind_int64(ins, 3, k);
    sqlite3_bind_int(ins, 4, k % 3 == 0);
    bench::SqliteCheck(sqlite3_step(ins), db.Handle());
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  db.Exec("COMMIT");
  sqlite3_stmt* sel = db.Prepare("SELECT name, amount, qty, ok FROM r");
  for (auto _ : state) {
    size_t chars = 0;
    double sum = 0;
    int64_t total = 0, oks = 0;
    db.Each(sel, [&](sqlite3_stmt* st) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      chars += text ? static_cast<size_t>(sqlite3_column_bytes(st, 0)) : 0;
      sum += sqlite3_column_double(st, 1);
      total += sqlite3_column_int64(st, 2);
      oks += sqlite3_column_int(st, 3);
    });
    benchmark::DoNotOptimize(chars + total + oks);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(sel);
  Finish(state);
}
BENCHMARK(BM_SqliteStep)->Unit(benchmark::kMillisecond);

}  // namespace
