// Saving a worksheet of numbers, dates and repeating labels (10 cells a row) through the workbook
// writer, beside a minimal loop that writes the same cell records and compound file directly.
// Both report their peak heap: the writer's should not grow with the rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "Biff8_writer.h"
#include "CompoundFile.h"

using dozo::bench::gLive;
using dozo::bench::gPeak;

namespace {

constexpr int kLabels = 50;

// A scratch folder of the run, removed when the program ends.
struct TScratch {
  std::string Dir;
  TScratch() {
    char tmpl[] = "/tmp/biff8benchXXXXXX";
    Dir = ::mkdtemp(tmpl);
  }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

std::string Target() {
  static const TScratch scratch;
  return scratch.Dir + "/bench.xls";
}

std::vector<std::string> Labels() {
  std::vector<std::string> v;
  for (int i = 0; i < kLabels; ++i) v.push_back("Region " + std::to_string(100 + i));
  return v;
}

void Finish(benchmark::State& state, int64_t peak) {
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Target())) / 1e6;
}

void BM_WriterSave(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<std::string> labels = Labels();
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = gLive.load();
    gPeak = base;
    {
      dozo::TBIFF8_writer w(dozo::Utf8ToWide(Target()));
      for (int r = 0; r < rows; ++r) {
        w.AddNumber(r, 0, r * 1.25);
        w.AddDate(r, 1, 45000 + r % 1000);
        w.AddAnsiLabel(r, 2, labels[static_cast<size_t>(r % kLabels)]);
        w.AddInteger(r, 3, r);
        w.AddNumber(r, 4, r / 7.0);
        w.AddTime(r, 5, 0.25);
        w.AddAnsiLabel(r, 6, labels[static_cast<size_t>((r * 7) % kLabels)]);
        w.AddNumber(r, 7, -r * 0.5);
        w.AddDateTime(r, 8, 45000.5 + r % 300);
        w.AddAnsiLabel(r, 9, labels[static_cast<size_t>((r * 3) % kLabels)]);
      }
      w.Save();
    }
    peak = std::max(peak, gPeak.load() - base);
  }
  Finish(state, peak);
}
BENCHMARK(BM_WriterSave)->Arg(6553)->Arg(65535)->Unit(benchmark::kMillisecond);

// The peer: the same cell records straight into a buffer flushed to the compound stream, with a
// bare globals part (BOF, the labels' SST, EOF) and sheet frame.
class TPlain {
 public:
  explicit TPlain(dozo::TStream& s) : s_(s) {}
  ~TPlain() { Flush(); }
  void U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Head(uint16_t id, uint16_t len, uint16_t row, uint16_t col, uint16_t xf) {
    U16(id);
    U16(len);
    U16(row);
    U16(col);
    U16(xf);
    if (b_.size() > 60000) Flush();
  }
  void Flush() {
    s_.WriteBuffer(b_.data(), static_cast<int32_t>(b_.size()));
    b_.clear();
  }

 private:
  dozo::TStream& s_;
  std::vector<uint8_t> b_;
};

void BM_PlainLoop(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<std::string> labels = Labels();
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = gLive.load();
    gPeak = base;
    {
      dozo::TCompoundFile cf(dozo::Utf8ToWide(Target()));
      dozo::TStream& s = cf.CreateStream(u"Workbook");
      TPlain p(s);
      p.U16(0x0809);
      p.U16(16);
      for (int i = 0; i < 8; ++i) p.U16(i == 1 ? 5 : 0);
      uint16_t sstLen = 8;
      for (const auto& l : labels) sstLen = static_cast<uint16_t>(sstLen + 3 + l.size());
      p.U16(0x00FC);
      p.U16(sstLen);
      p.U32(static_cast<uint32_t>(rows * 3));
      p.U32(kLabels);
      for (const auto& l : labels) {
        p.U16(static_cast<uint16_t>(l.size()));
        p.Flush();
        s.WriteBuffer("\0", 1);
        s.WriteBuffer(l.data(), static_cast<int32_t>(l.size()));
      }
      p.U16(0x000A);
      p.U16(0);
      p.U16(0x0809);
      p.U16(16);
      for (int i = 0; i < 8; ++i) p.U16(i == 1 ? 0x10 : 0);
      for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<uint16_t>(r);
        auto number = [&](uint16_t col, uint16_t xf, double v) {
          p.Head(0x0203, 14, row, col, xf);
          p.F64(v);
        };
        auto rk = [&](uint16_t col, uint16_t xf, uint32_t v) {
          p.Head(0x027E, 10, row, col, xf);
          p.U32(v);
        };
        auto label = [&](uint16_t col, uint32_t index) {
          p.Head(0x00FD, 10, row, col, 15);
          p.U32(index);
        };
        number(0, 24, r * 1.25);
        double d = 45000 + r % 1000;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        rk(1, 21, static_cast<uint32_t>(bits >> 32));
        label(2, static_cast<uint32_t>(r % kLabels));
        rk(3, 15, (static_cast<uint32_t>(r) << 2) | 2);
        number(4, 24, r / 7.0);
        d = 0.25;
        std::memcpy(&bits, &d, 8);
        rk(5, 23, static_cast<uint32_t>(bits >> 32));
        label(6, static_cast<uint32_t>((r * 7) % kLabels));
        number(7, 24, -r * 0.5);
        number(8, 22, 45000.5 + r % 300);
        label(9, static_cast<uint32_t>((r * 3) % kLabels));
      }
      p.U16(0x000A);
      p.U16(0);
      p.Flush();
      cf.Commit();
    }
    peak = std::max(peak, gPeak.load() - base);
  }
  Finish(state, peak);
}
BENCHMARK(BM_PlainLoop)->Arg(6553)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
