// Stored charts read through the chart manager: any document gives a chart or a clear error, and
// on error the chart read into keeps exactly what it had. A chart that reads is then computed
// over a small "Sales" data set: its stored sources, filters and drill state give data groups or
// a clear error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DbMemDataSet.h"
#include "MorChartDataController.h"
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

// Region, Product, Amount and Date over a few rows, one of them blank.
TMemoryDataSet* MakeSales(TComponent* owner) {
  auto* ds = new TMemoryDataSet(owner);
  ds->SetName("Sales");
  ds->FieldDefs().Add("Region", ftWideString, 20);
  ds->FieldDefs().Add("Product", ftWideString, 20);
  ds->FieldDefs().Add("Amount", ftFloat);
  ds->FieldDefs().Add("Date", ftDateTime);
  ds->Open();
  const char16_t* regions[] = {u"East", u"West", nullptr, u"East"};
  for (int i = 0; i < 4; ++i)
    ds->AppendRecord({regions[i] ? Variant(WideString(regions[i])) : Variant::Null(), Variant(u"P"),
                      Variant(double(i) * 2.5), Variant::FromDateTime(TDateTime(39000.0 + i))});
  return ds;
}

void Compute(TMorChart& chart) {
  TComponent owner;
  MakeSales(&owner);
  auto* controller = new TMorChartDataSetController(&owner);
  chart.SetDataController(controller);
  try {
    controller->Calculate();
  } catch (const Exception&) {
    // a clear error: a missing source or field, too many series
  }
  chart.SetDataController(nullptr);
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
  Compute(chart);
  return 0;
}
