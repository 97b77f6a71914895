// The chart data XML of 1,000 categories x 5 series, in one run:
// - Chart: what a calculation writes (the document rebuilt from the chart's series, axes and
//   data groups, then its bytes);
// - Plain: the same-shaped document (root attributes, 1,000 categories, 5 data sets of 1,000
//   sets) built with plain loops over the same values and saved the same way.
// The goal is the chart within 2x of the plain loops.
#include <benchmark/benchmark.h>

#include <vector>

#include "MorChartGallery.h"
#include "MorFusionChart.h"
#include "MorSerializer.h"
#include "RtlNumbers.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

constexpr int kCategories = 1000, kSeries = 5;

double ValueAt(int c, int s) { return 10 + (c * 31 + s * 17) % 90 + 0.25 * s; }
WideString CategoryName(int c) { return u"C" + IntToStrW(c); }
WideString SeriesName(int s) { return u"Series " + IntToStrW(s); }

void Start() {
  static const bool started = [] {
    StartupMorSerializer();
    StartupMorChart();
    StartupMorChartGallery();
    return GetChartGallery()->LoadFromResource(kChartGalleryResource);
  }();
  (void)started;
}

TMorChartSeriesDef* ColumnDef() {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  for (int c = 0; c < cats->Count(); ++c)
    for (int d = 0; d < cats->Items(c)->SeriesDefs()->Count(); ++d)
      if (cats->Items(c)->SeriesDefs()->Items(d)->Id() == "FC_COLUMN_2D") return cats->Items(c)->SeriesDefs()->Items(d);
  return nullptr;
}

void BM_DataXml_Chart(benchmark::State& state) {
  Start();
  TMorFusionChart chart;
  for (int s = 0; s < kSeries; ++s) chart.AddSeries(ColumnDef());
  chart.OnCalcChartData = [&chart](TObject*) {
    TMorDataGroupList* g = chart.GetDataGroups();
    g->SetHasSubGroups(true);
    for (int c = 0; c < kCategories; ++c) {
      TMorDataGroup* cat = g->AddGroupWithValues(Variant(CategoryName(c)), u"", u"", MorEmptyValue(), 0, 0, afSum, apNone, false);
      TMorDataGroupList sub;
      for (int s = 0; s < kSeries; ++s)
        sub.AddGroupWithValues(Variant(SeriesName(s)), u"", u"", ValueAt(c, s), 0, uint8_t(s), afSum, apNone, false);
      cat->SetSubGroup(&sub);
    }
  };
  chart.RefreshChart(true);
  chart.MovieName();
  size_t bytes = 0;
  for (auto _ : state) {
    chart.BuildDocument();
    bytes = chart.DocumentBytes(nullptr).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DataXml_Chart)->Unit(benchmark::kMillisecond);

void BM_DataXml_Plain(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    TXmlDocument doc;
    doc.AppendProcessingInstruction(u"xml", u"version=\"1.0\" encoding=\"UTF-8\"");
    TXmlNode root = doc.CreateDocumentElement(u"chart");
    for (const char16_t* a : {u"palette", u"animation", u"useRoundEdges", u"showLabels", u"showValues", u"showSum",
                              u"caption", u"subCaption", u"xAxisName", u"yAxisName", u"decimals", u"FormatNumberScale",
                              u"FormatNumber", u"legendPosition", u"ThousandSeparator", u"DecimalSeparator",
                              u"forceDecimals"})
      root.SetAttribute(a, u"1");
    TXmlNode cats = root.AppendElement(u"categories");
    for (int c = 0; c < kCategories; ++c) cats.AppendElement(u"category").SetAttribute(u"label", CategoryName(c));
    for (int s = 0; s < kSeries; ++s) {
      TXmlNode ds = root.AppendElement(u"dataset");
      ds.SetAttribute(u"seriesName", SeriesName(s));
      for (int c = 0; c < kCategories; ++c)
        ds.AppendElement(u"set").SetAttribute(u"value", MorFusionChart::NumberText(ValueAt(c, s)));
    }
    bytes = doc.SaveToUtf8().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DataXml_Plain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
