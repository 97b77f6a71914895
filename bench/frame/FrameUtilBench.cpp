// The frame's predefined-filter collection beside a plain hash-set loop, and its numeric date
// reader beside strptime. Sizes: DOZO_FRAME_BENCH_FILTER_VALUES (default 10,000; full 100,000)
// and DOZO_FRAME_BENCH_DATES (default 10,000; full 1,000,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "KelvraImpl.h"
#include "RtlStrUtils.h"
#include "Util_DSQCommon.h"

namespace dozo {
namespace {

size_t EnvSize(const char* name, size_t def) {
  const char* s = std::getenv(name);
  return s && *s ? static_cast<size_t>(std::strtoull(s, nullptr, 10)) : def;
}

const std::vector<WideString>& FilterTexts() {
  static const std::vector<WideString> texts = [] {
    const size_t n = EnvSize("DOZO_FRAME_BENCH_FILTER_VALUES", 10000);
    std::vector<WideString> t;
    // Two parts per row, each part shared by two rows: n distinct values in all.
    for (size_t i = 0; i < n; ++i) t.push_back(W("Value " + std::to_string(i) + ", Value " + std::to_string(i + 1)));
    return t;
  }();
  return texts;
}

void BM_CollectFilterParts(benchmark::State& state) {
  const auto& texts = FilterTexts();
  for (auto _ : state) benchmark::DoNotOptimize(CollectFilterParts(texts));
  state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_PlainUnorderedSet(benchmark::State& state) {
  const auto& texts = FilterTexts();
  for (auto _ : state) {
    std::unordered_set<WideString> seen;
    for (const WideString& t : texts) {
      size_t start = 0;
      while (start <= t.size()) {
        size_t comma = t.find(u',', start);
        if (comma == WideString::npos) comma = t.size();
        WideString part = Trim(std::u16string_view(t).substr(start, comma - start));
        start = comma + 1;
        if (!part.empty()) seen.insert(std::move(part));
      }
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}

struct Dates {
  std::vector<WideString> wide;
  std::vector<std::string> narrow;
};

const Dates& DateTexts(int order) {
  static Dates d[3];
  Dates& x = d[order];
  if (x.wide.empty()) {
    const size_t n = EnvSize("DOZO_FRAME_BENCH_DATES", 10000);
    for (size_t i = 0; i < n; ++i) {
      const int y = 1950 + static_cast<int>(i % 100), m = 1 + static_cast<int>(i % 12), dd = 1 + static_cast<int>(i % 28);
      char buf[32];
      if (order == 0) std::snprintf(buf, sizeof buf, "%d/%d/%d", m, dd, y);
      else if (order == 1) std::snprintf(buf, sizeof buf, "%d.%d.%d", dd, m, y);
      else std::snprintf(buf, sizeof buf, "%d-%02d-%02d", y, m, dd);
      x.narrow.push_back(buf);
      x.wide.push_back(W(buf));
    }
  }
  return x;
}

void BM_ParseDateText(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const Dates& d = DateTexts(order);
  const TDateOrder o = order == 0 ? TDateOrder::MDY : order == 1 ? TDateOrder::DMY : TDateOrder::YMD;
  for (auto _ : state) {
    double sum = 0;
    for (const WideString& t : d.wide) {
      TDateTime v = 0;
      ParseDateText(t, o, v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.wide.size());
}

void BM_Strptime(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const Dates& d = DateTexts(order);
  const char* fmt = order == 0 ? "%m/%d/%Y" : order == 1 ? "%d.%m.%Y" : "%Y-%m-%d";
  for (auto _ : state) {
    long sum = 0;
    for (const std::string& t : d.narrow) {
      std::tm tm{};
      if (strptime(t.c_str(), fmt, &tm)) sum += tm.tm_mday + tm.tm_mon + tm.tm_year;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.narrow.size());
}

BENCHMARK(BM_CollectFilterParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUnorderedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDateText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strptime)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
