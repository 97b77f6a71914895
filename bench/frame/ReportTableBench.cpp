// The report table's stream part: written and read back (a 200-field table, every field
// rebuilt) beside copying the same bytes in a plain loop. Each timed step does
// DOZO_FRAME_BENCH_TABLE_ROUNDS round trips (default 100; full 10,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FR_csDxTable.h"
#include "RtlStreams.h"

namespace dozo {
namespace {

size_t EnvSize(const char* name, size_t def) {
  const char* s = std::getenv(name);
  return s && *s ? static_cast<size_t>(std::strtoull(s, nullptr, 10)) : def;
}

size_t Rounds() { return EnvSize("DOZO_FRAME_BENCH_TABLE_ROUNDS", 100); }

// 200 fields: strings, integers, floats and every tenth a lookup field.
TfrdxStreamData TableData() {
  TfrdxStreamData d;
  d.Filter = "Amount > 5";
  d.Hint = "/data/orders.obwd";
  for (int i = 0; i < 200; ++i) {
    TfrdxFieldData f;
    f.Name = "Field" + std::to_string(i);
    f.DataType = i % 3 == 0 ? ftString : i % 3 == 1 ? ftInteger : ftFloat;
    f.Size = f.DataType == ftString ? 40 : 0;
    if (i % 10 == 9) {
      f.Lookup = true;
      f.KeyFields = "Field0";
      f.LookupDataSet = "Customers";
      f.LookupKeyFields = "Id";
      f.LookupResultField = "City";
    }
    d.Fields.push_back(std::move(f));
  }
  return d;
}

void BM_TableStreamWriteRead(benchmark::State& state) {
  TComponent owner;
  TfrdxTable table(&owner);
  TMemoryStream seed;
  WritefrdxTableStream(seed, TableData());
  seed.SetPosition(0);
  table.LoadFromStream(seed);
  const size_t rounds = Rounds();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (size_t r = 0; r < rounds; ++r) {
      TMemoryStream m;
      table.SaveToStream(m);
      bytes += m.Size();
      m.SetPosition(0);
      table.LoadFromStream(m);
    }
  }
  if (table.Table()->Fields().Count() != 200) state.SkipWithError("fields lost");
  state.SetBytesProcessed(bytes);
}

void BM_PlainByteCopy(benchmark::State& state) {
  TMemoryStream seed;
  WritefrdxTableStream(seed, TableData());
  std::vector<char> src(static_cast<size_t>(seed.Size()));
  seed.SetPosition(0);
  seed.ReadBuffer(src.data(), static_cast<int32_t>(src.size()));
  const size_t rounds = Rounds();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (size_t r = 0; r < rounds; ++r) {
      std::vector<char> out(src.size());
      for (size_t i = 0; i < src.size(); ++i) out[i] = src[i];
      benchmark::DoNotOptimize(out.data());
      std::vector<char> back(out.size());
      for (size_t i = 0; i < out.size(); ++i) back[i] = out[i];
      benchmark::DoNotOptimize(back.data());
      bytes += static_cast<int64_t>(out.size());
    }
  }
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_TableStreamWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainByteCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
