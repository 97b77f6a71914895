// Export of a dataset to a data file beside the same values pushed straight into the writer, and
// a walk over the in-memory dataset's fields beside a plain walk over the same vectors.
// Rows: DOZO_DATASET_BENCH_ROWS (default 20,000 so that CI stays short).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "DbMemDataSet.h"
#include "MorDOZODataSet.h"
#include "SRF_DB.h"
#include "SRF_Writer.h"

using namespace dozo;

namespace {

int RowsFromEnvironment() {
  const char* s = std::getenv("DOZO_DATASET_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}
const int kRows = RowsFromEnvironment();

struct Source {
  std::vector<int32_t> ints;
  std::vector<double> floats;
  std::vector<AnsiString> texts;
  std::vector<double> times;
  TMemoryDataSet ds;
  Source() {
    ds.FieldDefs().Add("I", ftInteger);
    ds.FieldDefs().Add("F", ftFloat);
    ds.FieldDefs().Add("S", ftString, 20);
    ds.FieldDefs().Add("DT", ftDateTime);
    ds.Open();
    for (int i = 0; i < kRows; ++i) {
      ints.push_back(i);
      floats.push_back(i * 0.37);
      texts.push_back("text " + std::to_string(i % 500));
      times.push_back(45000.0 + i / 1440.0);
      ds.AppendRecord({Variant(ints.back()), Variant(floats.back()), Variant(texts.back()),
                       Variant::FromDateTime(times.back())});
    }
  }
};

Source& Data() {
  static Source s;
  return s;
}

void BM_ExportDataSet(benchmark::State& state) {
  Source& s = Data();
  for (auto _ : state) {
    TMemoryStream out;
    SRF_DB::ExportDataSetToStream(s.ds, out, 2);
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportDataSet)->Unit(benchmark::kMillisecond);

void BM_WriterPlainLoop(benchmark::State& state) {
  Source& s = Data();
  for (auto _ : state) {
    TMemoryStream out;
    {
      TDozoWriter w(&out, 2);
      w.AddFieldDef("I", dzInteger);
      w.AddFieldDef("F", dzFloat);
      w.AddFieldDef("S", dzString);
      w.AddFieldDef("DT", dzDateTime);
      w.WriteHeader();
      for (int i = 0; i < kRows; ++i) {
        w.AddInteger(s.ints[i]);
        w.AddFloat(s.floats[i]);
        w.AddString(s.texts[i]);
        w.AddDateTime(s.times[i]);
        w.PostRecord();
      }
      w.Close();
    }
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriterPlainLoop)->Unit(benchmark::kMillisecond);

void BM_DataSetWalk(benchmark::State& state) {
  Source& s = Data();
  for (auto _ : state) {
    double sum = 0;
    TField* f = s.ds.FieldByName("F");
    for (s.ds.First(); !s.ds.Eof(); s.ds.Next()) sum += f->AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataSetWalk)->Unit(benchmark::kMillisecond);

void BM_VectorWalk(benchmark::State& state) {
  Source& s = Data();
  for (auto _ : state) {
    double sum = 0;
    for (double d : s.floats) sum += d;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorWalk)->Unit(benchmark::kMillisecond);

}  // namespace
