// Reading cells of a data file of N rows (an int32 field, a double field with every other row
// null, a calculated field "V * 2", three int32 fields for the filter "A + B * 2 > E") through the
// reader: in row order, in a random order, a scan of the calculated field and the filter; beside
// the filter also a batch of rows at a time; beside a plain loop over the same values in std::vector and beside SQLite (in memory, same process)
// doing the same work on the same data in the same run.
//
// N comes from DOZO_READER_BENCH_ROWS or the first argument "--rows=N" (default 20,000 so that CI
// stays short); measure with DOZO_READER_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "../support/BenchSqlite.h"
#include "DatafileStartup.h"
#include "OB_ExprParser.h"
#include "OB_Filter.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

using namespace dozo;

namespace {

int gRows = 0;

int Rows() {
  if (gRows > 0) return gRows;
  const char* s = std::getenv("DOZO_READER_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  int rows = Rows();
  std::string path;
  std::vector<int32_t> ints;
  std::vector<double> values;  // the double field; NaN marks null
  std::vector<uint8_t> isNull;
  std::vector<int32_t> order;  // a random permutation of the rows
  std::vector<int32_t> a, b, e;  // the filter's operands
  std::unique_ptr<TDozoReader> reader;
  bench::TBenchDb db;

  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/reader-bench-" + std::to_string(::getpid()) + ".dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("I", dzInteger);
      w->AddFieldDef("V", dzFloat);
      w->AddFieldDef("C", u"V * 2");
      w->AddFieldDef("A", dzInteger);
      w->AddFieldDef("B", dzInteger);
      w->AddFieldDef("E", dzInteger);
      w->WriteHeader();
      db.Exec("CREATE TABLE t(i INTEGER, v REAL, a INTEGER, b INTEGER, e INTEGER)");
      db.Exec("BEGIN");
      sqlite3_stmt* ins = db.Prepare("INSERT INTO t VALUES(?,?,?,?,?)");
      for (int r = 0; r < rows; ++r) {
        const int32_t i = r * 7 % 1000;
        ints.push_back(i);
        w->AddInteger(i);
        if (r % 2) {
          w->AddNull();
          values.push_back(0);
          isNull.push_back(1);
        } else {
          const double v = r * 0.5;
          w->AddFloat(v);
          values.push_back(v);
          isNull.push_back(0);
        }
        a.push_back(r % 997);
        b.push_back(r % 13);
        e.push_back(r % 1021);
        w->AddInteger(a.back());
        w->AddInteger(b.back());
        w->AddInteger(e.back());
        w->PostRecord();
        sqlite3_bind_int(ins, 1, i);
        if (isNull.back()) sqlite3_bind_null(ins, 2);
        else sqlite3_bind_double(ins, 2, values.back());
        sqlite3_bind_int(ins, 3, a.back());
        sqlite3_bind_int(ins, 4, b.back());
        sqlite3_bind_int(ins, 5, e.back());
        db.Each(ins, [](sqlite3_stmt*) {});
      }
      w->Close();
      sqlite3_finalize(ins);
      db.Exec("COMMIT");
    }
    order.resize(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  }
  ~Data() {
    reader.reset();
    std::filesystem::remove(path);
  }
};

Data& D() {
  static Data d;
  return d;
}

void BM_ReaderSequentialInt(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 0; r < d.rows; ++r) sum += d.reader->GetValue(r, 0, WholeValuePosition).AsInteger();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_PlainVectorSequentialInt(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 0; r < d.rows; ++r) sum += d.ints[static_cast<size_t>(r)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_ReaderRandomInt(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t r : d.order) sum += d.reader->GetValue(r, 0, WholeValuePosition).AsInteger();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_PlainVectorRandomInt(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t r : d.order) sum += d.ints[static_cast<size_t>(r)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_ReaderCalculatedScan(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    double sum = 0;
    for (int r = 0; r < d.rows; ++r) {
      const TDozoVariant v = d.reader->GetValue(r, 2, WholeValuePosition);
      if (!v.IsNull) sum += v.AsDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_PlainVectorCalculatedScan(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    double sum = 0;
    for (int r = 0; r < d.rows; ++r)
      if (!d.isNull[static_cast<size_t>(r)]) sum += d.values[static_cast<size_t>(r)] * 2;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

// The same columns read a batch of rows at a time.
constexpr int32_t kBatchRows = 4096;

void BM_ReaderBatchInt(benchmark::State& state) {
  Data& d = D();
  TobCellBatch b;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t first = 0; first < d.rows; first += kBatchRows) {
      d.reader->ReadCells(0, first, std::min(kBatchRows, d.rows - first), b);
      for (int32_t i = 0; i < b.Count; ++i) sum += b.Ints[static_cast<size_t>(i)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_ReaderBatchCalculated(benchmark::State& state) {
  Data& d = D();
  TobCellBatch b;
  for (auto _ : state) {
    double sum = 0;
    for (int32_t first = 0; first < d.rows; first += kBatchRows) {
      d.reader->ReadCells(2, first, std::min(kBatchRows, d.rows - first), b);
      for (int32_t i = 0; i < b.Count; ++i)
        if (!b.IsNull(i)) sum += b.Doubles[static_cast<size_t>(i)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_SqliteSequentialInt(benchmark::State& state) {
  Data& d = D();
  sqlite3_stmt* st = d.db.Prepare("SELECT i FROM t");
  for (auto _ : state) {
    int64_t sum = 0;
    d.db.Each(st, [&](sqlite3_stmt* s) { sum += sqlite3_column_int(s, 0); });
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_SqliteCalculatedScan(benchmark::State& state) {
  Data& d = D();
  sqlite3_stmt* st = d.db.Prepare("SELECT v * 2 FROM t");
  for (auto _ : state) {
    double sum = 0;
    d.db.Each(st, [&](sqlite3_stmt* s) {
      if (sqlite3_column_type(s, 0) != SQLITE_NULL) sum += sqlite3_column_double(s, 0);
    });
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations() * d.rows);
}

// The row filter "A + B * 2 > E" over every row, counting the rows it accepts.
void BM_ReaderFilter(benchmark::State& state) {
  Data& d = D();
  TobExprParser parser;
  parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    node = d.reader->ResolveByName(name);
  };
  TobFilter filter(nullptr);
  filter.SetFunction(parser.Parse(u"A + B * 2 > E"));
  for (auto _ : state) {
    int64_t hits = 0;
    for (int r = 0; r < d.rows; ++r) hits += filter.Accepts(r, WholeValuePosition);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

// The same filter a batch of rows at a time.
void BM_ReaderFilterBatch(benchmark::State& state) {
  Data& d = D();
  TobExprParser parser;
  parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    node = d.reader->ResolveByName(name);
  };
  TobFilter filter(nullptr);
  filter.SetFunction(parser.Parse(u"A + B * 2 > E"));
  std::vector<uint8_t> accepted(static_cast<size_t>(d.rows));
  for (auto _ : state) {
    filter.AcceptRows(0, d.rows, accepted.data());
    int64_t hits = 0;
    for (uint8_t a : accepted) hits += a;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_PlainVectorFilter(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    int64_t hits = 0;
    for (size_t r = 0; r < d.a.size(); ++r) hits += d.a[r] + d.b[r] * 2 > d.e[r];
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * d.rows);
}

void BM_SqliteFilter(benchmark::State& state) {
  Data& d = D();
  sqlite3_stmt* st = d.db.Prepare("SELECT count(*) FROM t WHERE a + b * 2 > e");
  for (auto _ : state) {
    int64_t hits = 0;
    d.db.Each(st, [&](sqlite3_stmt* s) { hits = sqlite3_column_int64(s, 0); });
    benchmark::DoNotOptimize(hits);
  }
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations() * d.rows);
}

BENCHMARK(BM_ReaderSequentialInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorSequentialInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderRandomInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorRandomInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCalculatedScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorCalculatedScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderBatchInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderBatchCalculated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSequentialInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCalculatedScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderFilterBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFilter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // "--rows=N" is ours; everything else goes to the benchmark library.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) {
      gRows = std::atoi(argv[i] + 7);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
