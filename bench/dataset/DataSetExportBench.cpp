// Export of a dataset to a data file beside the same values pushed straight into the writer (to a
// memory stream, and to a file on disk), and a walk over the in-memory dataset's fields beside a
// plain walk over the same vectors. Counter peak_MB: the peak of resident memory during a run
// above what was resident at its start (the file cases show that the export streams).
// Rows: DOZO_DATASET_BENCH_ROWS (default 20,000 so that CI stays short).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMemory.h"

#include "DbMemDataSet.h"
#include "MorDOZODataSet.h"
#include "SRF_DB.h"
#include "RtlTempFolder.h"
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

// The values of the source pushed straight into a writer.
void WritePlain(Source& s, TDozoWriter& w) {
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

// Runs one case per iteration with the peak of resident memory above its start as a counter.
template <class F>
void Measured(benchmark::State& state, F&& run) {
  double peak = 0;
  for (auto _ : state) {
    bench::ResetPeakMemory();
    const double before = bench::CurrentMemory();
    run();
    peak = std::max(peak, bench::PeakMemory() - before);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["peak_MB"] = peak / 1e6;
}

std::string FileName(const char* name) {
  return PrivateTempFolder() + "/dataset-bench-" + std::to_string(::getpid()) + "-" + name + ".dozo";
}

void BM_ExportDataSet(benchmark::State& state) {
  Source& s = Data();
  Measured(state, [&] {
    TMemoryStream out;
    SRF_DB::ExportDataSetToStream(s.ds, out, 2);
    benchmark::DoNotOptimize(out.Size());
  });
}
BENCHMARK(BM_ExportDataSet)->Unit(benchmark::kMillisecond);

void BM_WriterPlainLoop(benchmark::State& state) {
  Source& s = Data();
  Measured(state, [&] {
    TMemoryStream out;
    {
      TDozoWriter w(&out, 2);
      WritePlain(s, w);
    }
    benchmark::DoNotOptimize(out.Size());
  });
}
BENCHMARK(BM_WriterPlainLoop)->Unit(benchmark::kMillisecond);

void BM_ExportDataSetToFile(benchmark::State& state) {
  Source& s = Data();
  const std::string file = FileName("export");
  Measured(state, [&] { SRF_DB::ExportDataSetToFile(s.ds, Utf8ToWide(file), 2); });
  std::filesystem::remove(file);
}
BENCHMARK(BM_ExportDataSetToFile)->Unit(benchmark::kMillisecond);

void BM_WriterPlainLoopToFile(benchmark::State& state) {
  Source& s = Data();
  const std::string file = FileName("plain");
  Measured(state, [&] { WritePlain(s, *TDozoWriter::CreateFile(Utf8ToWide(file), 2)); });
  std::filesystem::remove(file);
}
BENCHMARK(BM_WriterPlainLoopToFile)->Unit(benchmark::kMillisecond);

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
