// Stored charts read through the chart manager: any document gives a chart or a clear error, and
// on error the chart read into keeps exactly what it had.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "MorSerializer.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

std::string Saved(TMorChartMngr& m, TMorChart& chart) {
  TXmlDocument doc;
  m.SaveChart(&chart, doc);
  return WideToUtf8(doc.DocumentElement().OuterXml());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartupMorSerializer();
    StartupMorChart();
    StartupMorChartGallery();
    StartupMorChartMngr();
    return GetChartGallery()->LoadFromResource(kChartGalleryResource);
  }();
  (void)started;
  static TMorChartMngr manager;
  TXmlDocument doc;
  try {
    doc.LoadFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exception&) {
    return 0;
  }
  TMorChart chart;
  chart.Title()->SetText(u"Before");
  const std::string before = Saved(manager, chart);
  try {
    manager.LoadChart(&chart, doc);
  } catch (const EMorChartError&) {
    if (chart.SerializationFlags() != 0 || Saved(manager, chart) != before) __builtin_trap();
    return 0;
  }
  if (chart.SerializationFlags() != 0) __builtin_trap();
  (void)Saved(manager, chart);
  return 0;
}
