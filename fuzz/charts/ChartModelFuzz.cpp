// Stored charts come from chart files: any text must read into a chart or a clean error, and
// what was read (parent indexes, drill levels, value-axis links, series kinds) must be walked,
// combined, calculated, copied and written without crashing or looping.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MorChart.h"
#include "MorChartGallery.h"
#include "MorSerializer.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartupMorSerializer();
    StartupMorChart();
    StartupMorChartGallery();
    return GetChartGallery()->LoadFromResource(kChartGalleryResource);
  }();
  (void)started;
  const std::string xml(reinterpret_cast<const char*>(data), size);
  TMorChart chart;
  try {
    TClassSerializer serializer;
    chart.SetSerializationFlags(kChartReading);
    const bool read = LoadObjectFromXML(serializer, xml, u"MorFusionChart", &chart);
    chart.SetSerializationFlags(0);
    if (!read) return 0;
    chart.RebuildChildLists();
    std::vector<TMorChartSeries*> list;
    chart.CollectSeries(list, false);
    chart.CollectSeries(list, true);
    for (int i = 0; i < chart.Series()->Count(); ++i) {
      TMorChartSeries* s = chart.Series()->Items(i);
      (void)s->RootSeriesName();
      (void)s->DrillSourceAt(chart.DrillDownInfo()->DrillLevel());
      std::vector<TMorChartSource*> group;
      if (s->Sources()->Count() > 0) s->Sources()->Items(0)->GetSourceGroup(group, kSourceGroupChildSeries);
    }
    try {
      chart.RefreshChart(true);
      chart.DrillDown(u"a", u"b");
    } catch (const Exception&) {
    }
    TMorChart copy;
    copy.Assign(&chart);
    TXMLWriter writer;
    writer.CreateOwnDOM();
    serializer.SerializeObject(writer, u"MorFusionChart", &copy);
  } catch (const Exception&) {
  }
  return 0;
}
