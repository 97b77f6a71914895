// The aggregator's record loop through its events, beside a plain loop that sums the same
// values into an std::unordered_map under the same key texts, in one run:
// - Months: records of three series with a date each, summed by month (12 categories, the
//   series as the second level);
// - Labels/N: records of one series over N distinct text labels (1,000 and 200,000), to show
//   that the cost per record does not grow with the number of groups.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "MorAggregator.h"
#include "RtlDateTime.h"
#include "RtlNumbers.h"

using namespace dozo;

namespace {

constexpr int kMonthRecords = 1000000;
constexpr int kSeries = 3;
constexpr int kLabelRecords = 1000000;

TDateTime RecordDate(int i) { return EncodeDate(2006, 1, 1) + (i * 37) % 365 + 0.25; }
double RecordValue(int i, int s) { return static_cast<double>((i + s * 7) % 100); }

const std::vector<WideString>& SeriesNames() {
  static const std::vector<WideString> names{u"North", u"South", u"West"};
  return names;
}

void BM_Months_Aggregator(benchmark::State& state) {
  for (auto _ : state) {
    TMorDataGroupList groups;
    TMorDataAggregator agg;
    agg.SetDataGroups(&groups);
    int at = 0;
    agg.OnInitialize = [](TMorDataAggregator& a, bool& hasData) {
      a.SetSourceCount(kSeries);
      a.SetValueCount(kSeries);
      for (int s = 0; s < kSeries; ++s) {
        a.SetLevelCount(s, 2);
        a.SetSourceValueCount(s, 1);
        a.SetAggPeriod(s, 0, apMonth);
        a.SetAggFunc(s, afSum);
      }
      hasData = true;
    };
    agg.OnReadGroupValues = [&](TMorDataAggregator& a, int s, int v) {
      a.SetGroupValue(0, Variant::FromDateTime(RecordDate(at)));
      a.SetGroupValue(1, SeriesNames()[static_cast<size_t>(s)]);
      a.SetSourceValue(v, RecordValue(at, s));
    };
    agg.OnNextRecord = [&](TMorDataAggregator&, bool& hasData) { hasData = ++at < kMonthRecords; };
    agg.Execute(1);
    if (groups.Count() != 12) state.SkipWithError("expected 12 months");
    benchmark::DoNotOptimize(groups.GetItem(0)->SubGroup()->GetItem(0)->Value());
  }
  state.SetItemsProcessed(state.iterations() * kMonthRecords);
}

void BM_Months_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<WideString, double> sums;
    for (int i = 0; i < kMonthRecords; ++i) {
      const Variant month(static_cast<int32_t>(MonthOf(RecordDate(i))));
      const WideString category = MorAggregator::GroupKeyText(month, apMonth, kMorAllSources);
      for (int s = 0; s < kSeries; ++s) {
        const Variant series(SeriesNames()[static_cast<size_t>(s)]);
        sums[category + u"." + MorAggregator::GroupKeyText(series, apNone, static_cast<uint8_t>(s))] +=
            RecordValue(i, s);
      }
    }
    if (sums.size() != 12 * kSeries) state.SkipWithError("expected 36 sums");
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(state.iterations() * kMonthRecords);
}

std::vector<WideString> Labels(int n) {
  std::vector<WideString> labels;
  labels.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) labels.push_back(u"Customer " + IntToStrW(i));
  return labels;
}

void BM_Labels_Aggregator(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<WideString> labels = Labels(n);
  for (auto _ : state) {
    TMorDataGroupList groups;
    TMorDataAggregator agg;
    agg.SetDataGroups(&groups);
    int at = 0;
    agg.OnInitialize = [](TMorDataAggregator& a, bool& hasData) {
      a.SetAggFunc(0, afSum);
      hasData = true;
    };
    agg.OnReadGroupValues = [&](TMorDataAggregator& a, int, int v) {
      a.SetGroupValue(0, labels[static_cast<size_t>(at % n)]);
      a.SetSourceValue(v, RecordValue(at, 0));
    };
    agg.OnNextRecord = [&](TMorDataAggregator&, bool& hasData) { hasData = ++at < kLabelRecords; };
    agg.Execute(1);
    if (groups.Count() != n) state.SkipWithError("expected one group per label");
  }
  state.SetItemsProcessed(state.iterations() * kLabelRecords);
}

void BM_Labels_PlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<WideString> labels = Labels(n);
  for (auto _ : state) {
    std::unordered_map<WideString, double> sums;
    for (int i = 0; i < kLabelRecords; ++i)
      sums[MorAggregator::GroupKeyText(labels[static_cast<size_t>(i % n)], apNone, 0)] += RecordValue(i, 0);
    if (sums.size() != static_cast<size_t>(n)) state.SkipWithError("expected one sum per label");
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(state.iterations() * kLabelRecords);
}

}  // namespace

BENCHMARK(BM_Months_Aggregator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Months_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels_Aggregator)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels_PlainLoop)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
