// A chart computed from a data file of N rows (Region: 12 texts, Product: 6 texts, Date over two
// years, Amount): Label Region with Value Sum of Amount; the same with a Series field and the
// dates by month; with a 3-predicate series filter; and two series over the file moving in step.
// Beside it, in the same run: the grid's totals (one TobTotal Sum per Region over the reader's
// values) and a plain loop summing the reader's Amount column into a map under the Region text.
//
// N comes from DOZO_CHART_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_CHART_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "DatafileStartup.h"
#include "MorAggregator.h"
#include "MorApplication.h"
#include "MorChart.h"
#include "MorChartDataController.h"
#include "MorChartGallery.h"
#include "MorDOZODataSet.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "MorFilters.h"
#include "OB_Total.h"
#include "RtlNumbers.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"

using namespace dozo;

namespace {

constexpr int kRegions = 12;
constexpr int kProducts = 6;

int Rows() {
  const char* s = std::getenv("DOZO_CHART_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  std::string path;
  std::unique_ptr<TDozoReader> reader;
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/chart-bench-" + std::to_string(::getpid()) + ".dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("Region", dzWideString);
      w->AddFieldDef("Product", dzWideString);
      w->AddFieldDef("Date", dzDate);
      w->AddFieldDef("Amount", dzFloat);
      w->WriteHeader();
      std::mt19937 rng(7);
      for (int r = 0; r < Rows(); ++r) {
        w->AddWideString(u"Region " + IntToStrW(static_cast<int32_t>(rng() % kRegions)));
        w->AddWideString(u"Product " + IntToStrW(static_cast<int32_t>(rng() % kProducts)));
        w->AddDate(TDateTime(39083.0 + static_cast<double>(rng() % 730)));
        w->AddFloat(static_cast<double>(rng() % 10000) / 100.0);
        w->PostRecord();
      }
      w->Close();
    }
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  }
  ~Data() {
    reader.reset();
    ::unlink(path.c_str());
  }
};
Data& TheData() {
  static Data d;
  return d;
}

void StartUp() {
  EnsureUiApplication();
  StartupMorChart();
  StartupMorChartGallery();
  StartupMorDataMngr();
  TMorApplication* app = MorApplication::GetApplication();
  if (!GetDataMngr(app)) app->RegisterManager(new TMorDataMngr(), nullptr);
  if (GetChartGallery()->IsEmpty()) GetChartGallery()->LoadFromResource(kChartGalleryResource);
}

enum Shape { kPlain, kSeriesByMonth, kFiltered, kTwoSeries };

TMorChartSeries* AddSeries(TMorChart& chart, Shape shape) {
  TMorChartSeries* s = chart.AddSeriesById("FC_COLUMN_2D");
  s->SetDataSourceName(u"Sales");
  TMorChartSource* label = s->Sources()->Find(u"Label");
  label->SetSourceName(shape == kSeriesByMonth ? u"Date" : u"Region");
  if (shape == kSeriesByMonth) {
    label->SetAggPeriod(apMonth);
    s->Sources()->Find(u"Series")->SetSourceName(u"Product");
  }
  s->Sources()->Find(u"Value")->SetSourceName(u"Amount");
  s->Sources()->Find(u"Value")->SetAggFunc(afSum);
  if (shape == kFiltered) {
    // Region <> "Region 0" and Product <> "Product 0" and Amount > 1: every predicate runs.
    TMorFilter* f = s->FindFilter(true, u"Sales");
    TMorPredicateDefs* ops = GetDataMngr()->FilterManager()->OperatorTable();
    struct P {
      const char16_t* field;
      int op;
      Variant value;
    } ps[] = {{u"Region", 4, Variant(u"Region 0")}, {u"Product", 4, Variant(u"Product 0")}, {u"Amount", 2, Variant(1.0)}};
    for (const P& q : ps) {
      TMorPredicate* p = f->Predicates()->Add();
      p->SetBoolOp(boAnd);
      p->SetPredicateDef(ops->FindByOpCode(q.op));
      static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetDataDefName(q.field);
      static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetValue(q.value);
    }
  }
  return s;
}

void BM_ChartData(benchmark::State& state) {
  Data& d = TheData();
  StartUp();
  const auto shape = static_cast<Shape>(state.range(0));
  TComponent owner;
  auto* ds = new TMorDOZODataSet(&owner);
  ds->SetName("Sales");
  ds->SetFileName(d.path);
  ds->Open();
  auto* controller = new TMorChartDataSetController(&owner);
  TMorChart chart;
  chart.SetDataController(controller);
  AddSeries(chart, shape);
  if (shape == kTwoSeries) AddSeries(chart, kPlain);
  int groups = 0;
  for (auto _ : state) {
    if (!controller->Calculate()) state.SkipWithError("no aggregation");
    groups = chart.GetDataGroups()->Count();
    benchmark::DoNotOptimize(groups);
  }
  chart.SetDataController(nullptr);
  state.counters["groups"] = groups;
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(d.reader->GetRecordCount()),
                                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChartData)->Arg(kPlain)->Arg(kSeriesByMonth)->Arg(kFiltered)->Arg(kTwoSeries)->Unit(benchmark::kMillisecond);

// The grid's grouping totals: one Sum total per Region, found by the Region text.
void BM_GridTotalsByRegion(benchmark::State& state) {
  Data& d = TheData();
  const int n = d.reader->GetRecordCount();
  for (auto _ : state) {
    std::unordered_map<WideString, std::unique_ptr<TobTotal>> sums;
    TDozoVariant key, value;
    for (int r = 0; r < n; ++r) {
      d.reader->GetValueInto(r, 0, WholeValuePosition, key);
      d.reader->GetValueInto(r, 3, WholeValuePosition, value);
      auto& t = sums[key.AsWideString];
      if (!t) t = std::make_unique<TobTotal>(dzFloat);
      t->AddValue(value);
    }
    TobTotal sum(dzFloat);
    for (auto& [k, t] : sums) {
      t->FinishDistinctCount();
      sum.AddTotal(*t, true);
    }
    benchmark::DoNotOptimize(sum.GetValue(MakeTotalRequest(obtkSum, -1)).AsDouble());
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GridTotalsByRegion)->Unit(benchmark::kMillisecond);

void BM_PlainLoopByRegion(benchmark::State& state) {
  Data& d = TheData();
  const int n = d.reader->GetRecordCount();
  for (auto _ : state) {
    std::unordered_map<WideString, double> sums;
    TDozoVariant key, value;
    for (int r = 0; r < n; ++r) {
      d.reader->GetValueInto(r, 0, WholeValuePosition, key);
      d.reader->GetValueInto(r, 3, WholeValuePosition, value);
      sums[key.AsWideString] += value.AsDouble();
    }
    benchmark::DoNotOptimize(sums.size());
  }
  state.counters["ns/row"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopByRegion)->Unit(benchmark::kMillisecond);

}  // namespace
