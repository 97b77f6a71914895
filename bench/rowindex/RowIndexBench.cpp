// Opening a chained (version 1) data file of N rows whose "RowCount" entry says 0, so that the
// row arrays grow while the chain is walked; beside the same file with the right count (arrays
// sized at once) and a plain loop that appends N positions and sizes to two std::vectors.
//
// N comes from DOZO_ROWINDEX_BENCH_ROWS (default 50,000 so that CI stays short); measure with
// DOZO_ROWINDEX_BENCH_ROWS=4000000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "DatafileStartup.h"
#include "RtlStreams.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_ROWINDEX_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 50000;
}

struct Files {
  int rows = Rows();
  std::vector<uint8_t> counted, understated;

  Files() {
    StartupDatafileLibrary();
    TMemoryStream m;
    {
      TDozoWriter w(&m, deUtf16LE);
      w.SetIndexed(false);
      w.AddFieldDef("I", dzInteger);
      w.WriteHeader();
      for (int r = 0; r < rows; ++r) {
        w.AddInteger(r);
        w.PostRecord();
      }
    }
    const auto* p = static_cast<const uint8_t*>(m.Memory());
    counted.assign(p, p + m.Size());
    understated = counted;
    // The value of "RowCount" follows its key (a length byte and the name).
    const std::string_view key("\x08RowCount", 9);
    const std::string_view all(reinterpret_cast<const char*>(understated.data()), understated.size());
    const size_t at = all.find(key);
    if (at != std::string_view::npos) std::memset(understated.data() + at + key.size(), 0, 4);
  }
};

Files& Data() {
  static Files f;
  return f;
}

void Open(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    m.SetPosition(0);
    TDozoReader r(&m);
    benchmark::DoNotOptimize(r.GetRecordCount());
  }
  state.SetItemsProcessed(state.iterations() * Data().rows);
}

void BM_OpenUnderstatedRowCount(benchmark::State& state) { Open(state, Data().understated); }
void BM_OpenCountedRows(benchmark::State& state) { Open(state, Data().counted); }

// The peer: the bare appends of the row arrays, plus the copy of the file into memory.
void BM_PlainAppendLoop(benchmark::State& state) {
  const int rows = Data().rows;
  const std::vector<uint8_t>& bytes = Data().understated;
  for (auto _ : state) {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::vector<uint32_t> positions, sizes;
    for (int r = 0; r < rows; ++r) {
      positions.push_back(static_cast<uint32_t>(r) * 8);
      sizes.push_back(4);
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(sizes.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_OpenUnderstatedRowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCountedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAppendLoop)->Unit(benchmark::kMillisecond);

}  // namespace
