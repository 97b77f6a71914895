// A formula column "Amount * 1.2 + Tax" over a data file of N rows, every record read through
// the column's evaluator (the lock, the callback, the cell references and the storage reads per
// record), beside the same arithmetic in a plain loop over the two columns loaded into vectors.
// Counter: ns per row.
//
// N from DOZO_VIEWS_BENCH_ROWS (default 20,000); measure with DOZO_VIEWS_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchFolder.h"
#include "DatafileStartup.h"
#include "OB_Evaluator.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

int Rows() {
  const char* s = std::getenv("DOZO_VIEWS_BENCH_ROWS");
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : 20000;
}

struct TWorld {
  bench::TBenchFolder folder{"views-bench"};
  std::unique_ptr<TDozoReader> reader;
  int32_t rows = Rows();
  TWorld() {
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    const std::string path = folder.Path() + "/amounts.dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
    w->AddFieldDef("Amount", dzFloat);
    w->AddFieldDef("Tax", dzFloat);
    w->WriteHeader();
    for (int32_t r = 0; r < rows; ++r) {
      w->AddFloat(static_cast<double>(r % 1000) * 0.5);
      w->AddFloat(static_cast<double>(r % 37));
      w->PostRecord();
    }
    w->Close();
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  }
};

TWorld& World() {
  static TWorld* world = new TWorld();  // outlives the benchmark statics
  return *world;
}

void BM_FormulaColumn(benchmark::State& state) {
  TWorld& w = World();
  TobEvaluator ev(std::make_unique<TobPlus>(
      std::make_unique<TobMultiply>(TobCellAsFloat::CreateForField(w.reader.get(), "Amount", u"Amount", 0),
                                    std::make_unique<TobFloatConst>(1.2)),
      TobCellAsFloat::CreateForField(w.reader.get(), "Tax", u"Tax", 1)));
  ev.RecordCount = w.rows;
  for (auto _ : state) {
    double sum = 0;
    for (int32_t r = 0; r < w.rows; ++r) sum += ev.GetValue(r, 0, WholeValuePosition).AsDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(w.rows) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormulaColumn)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state) {
  TWorld& w = World();
  TobCellBatch a, t;
  w.reader->ReadCells(0, 0, w.rows, a);
  w.reader->ReadCells(1, 0, w.rows, t);
  std::vector<double> amount(static_cast<size_t>(w.rows)), tax(static_cast<size_t>(w.rows));
  for (int32_t r = 0; r < w.rows; ++r) {
    amount[static_cast<size_t>(r)] = a.Kind == TobCellBatch::bkDouble ? a.Doubles[static_cast<size_t>(r)] : 0;
    tax[static_cast<size_t>(r)] = t.Kind == TobCellBatch::bkDouble ? t.Doubles[static_cast<size_t>(r)] : 0;
  }
  for (auto _ : state) {
    double sum = 0;
    for (size_t r = 0; r < amount.size(); ++r) sum += amount[r] * 1.2 + tax[r];
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(w.rows) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

