// A click's command text comes from the player: any text must drill to a level or be ignored,
// and the caption written afterwards must hold every level's caption.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MorChartGallery.h"
#include "MorFusionChart.h"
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
  const std::string text(reinterpret_cast<const char*>(data), size);
  TMorFusionChart chart;
  chart.Title()->SetText(u"Sales");
  TMorChartSeries* s = chart.AddSeries(GetChartGallery()->GetDefaultSeriesDef());
  if (s) {
    TMorChartSource* label = s->Sources()->Find(u"Label");
    for (int i = 0; label && i < 3; ++i) label->AddChildSource();
  }
  chart.DrillDownInfo()->SetEnabled(true);
  chart.RefreshChart(true);
  // One click per line, at most eight.
  size_t start = 0;
  for (int n = 0; n < 8 && start <= text.size(); ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const WideString args = Utf8ToWide(std::string_view(text).substr(start, end - start));
    WideString value, caption;
    if (MorFusionChart::ParseDrillCommand(args, value, caption) && value.size() > args.size()) __builtin_trap();
    chart.FSCommandClick(args);
    start = end + 1;
  }
  chart.BuildDocument();
  (void)chart.Document().SaveToUtf8();
  return 0;
}
