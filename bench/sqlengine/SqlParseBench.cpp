// Parsing SQL statements: 10,000 texts (a grouped chart statement and a 50-column SELECT with
// joins and subqueries) read by the query engine's scanner and parser, beside SQLite's
// sqlite3_prepare_v2 of the same texts over tables of the same shape, in the same run. The
// model run also builds each statement's model (the user's road: what a query does on open).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../support/BenchSqlite.h"
#include "xqAnalyzer.h"
#include "xqParser.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

constexpr int kStatements = 10000;

std::string ChartStatement(int k) {
  return "SELECT o.region, SUM(o.amount) total, COUNT(*) n FROM orders o WHERE o.amount > " +
         std::to_string(k % 100) + " AND o.kind IN (1, 2, 3) GROUP BY o.region ORDER BY o.region";
}

std::string WideStatement(int k) {
  std::string s = "SELECT ";
  for (int c = 1; c <= 50; ++c) {
    if (c > 1) s += ", ";
    if (c % 10 == 0)
      s += "(SELECT MAX(i.qty) FROM items i WHERE i.oid = " + std::to_string(c) + ") s" + std::to_string(c);
    else if (c % 3 == 0)
      s += "o.c" + std::to_string(c) + " * 2 + cu.c" + std::to_string(c) + " AS x" + std::to_string(c);
    else
      s += "o.c" + std::to_string(c);
  }
  s += " FROM orders o JOIN customers cu ON o.cid = cu.id LEFT JOIN items it ON o.id = it.oid"
       " WHERE o.amount BETWEEN 1 AND " + std::to_string(k % 1000) +
       " AND o.name LIKE 'a%' AND o.id IN (SELECT oid FROM items WHERE qty > 2) ORDER BY o.id DESC";
  return s;
}

const std::vector<std::string>& Statements() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (int k = 0; k < kStatements; ++k) v.push_back(k % 2 ? WideStatement(k) : ChartStatement(k));
    return v;
  }();
  return all;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kStatements);
}

void BM_XqParse(benchmark::State& state) {
  const auto& sql = Statements();
  for (auto _ : state) {
    int accepted = 0;
    for (const auto& s : sql) accepted += XqCheckStatement(s);
    if (accepted != kStatements) state.SkipWithError("a statement did not parse");
    benchmark::DoNotOptimize(accepted);
  }
  Finish(state);
}
BENCHMARK(BM_XqParse)->Unit(benchmark::kMillisecond);

class BenchQuery : public IxqQuery {
 public:
  std::string sql;
  std::string SQLText() const override { return sql; }
  std::string DateFormat() const override { return "m/d/yyyy"; }
  bool DummyBooleans() const override { return false; }
  bool HasParam(const std::string&) const override { return false; }
  void AddReferencedName(const std::string&) override {}
};

void BM_XqModel(benchmark::State& state) {
  const auto& sql = Statements();
  BenchQuery query;
  for (auto _ : state) {
    int accepted = 0;
    for (const auto& s : sql) {
      query.sql = s;
      TSqlAnalizer analizer(nullptr, &query);
      accepted += analizer.Parse() == 0;
      benchmark::DoNotOptimize(analizer.ColumnList.Count());
    }
    if (accepted != kStatements) state.SkipWithError("a statement did not parse");
  }
  Finish(state);
}
BENCHMARK(BM_XqModel)->Unit(benchmark::kMillisecond);

void BM_SqlitePrepare(benchmark::State& state) {
  const auto& sql = Statements();
  bench::TBenchDb db;
  std::string cols;
  for (int c = 1; c <= 50; ++c) cols += ", c" + std::to_string(c) + " INTEGER";
  db.Exec("CREATE TABLE orders(id INTEGER, cid INTEGER, region TEXT, amount REAL, kind INTEGER, name TEXT" + cols + ")");
  db.Exec("CREATE TABLE customers(id INTEGER" + cols + ")");
  db.Exec("CREATE TABLE items(oid INTEGER, qty INTEGER)");
  for (auto _ : state) {
    for (const auto& s : sql) {
      sqlite3_stmt* st = nullptr;
      bench::SqliteCheck(sqlite3_prepare_v2(db.Handle(), s.c_str(), static_cast<int>(s.size()), &st, nullptr),
                         db.Handle());
      sqlite3_finalize(st);
    }
  }
  Finish(state);
}
BENCHMARK(BM_SqlitePrepare)->Unit(benchmark::kMillisecond);

}  // namespace
