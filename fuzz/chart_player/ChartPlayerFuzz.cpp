// Chart data files may come from any writer: any bytes must read into a chart or a clean error,
// and what was read must lay out (every kind, a small and a large size), dump and answer hit
// tests without crashing or running away.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ChartLayout.h"
#include "GuiApplication.h"

using namespace dozo;
using namespace dozo::chart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureGuiApplication();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  // The first byte picks the kind, the rest is the file.
  const TChartKind kind = static_cast<TChartKind>(data[0] % (static_cast<int>(TChartKind::StackedColumn3DLineDualY) + 1));
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TChartDoc doc;
  try {
    doc = ReadChartXml(bytes);
  } catch (const EChartReadError&) {
    return 0;
  }
  for (auto [w, h] : {std::pair{120, 90}, std::pair{800, 600}}) {
    TDisplayList list = LayoutChart(doc, kind, w, h);
    (void)DumpDisplayList(list);
    // A few items' own points (each test walks every region, so not all of them).
    for (size_t i = 0; i < list.hits.size() && i < 32; ++i) {
      const THitRegion& hit = list.hits[i * (list.hits.size() / 32 + 1) % list.hits.size()];
      (void)HitTest(list, hit.point ? hit.at : hit.rect.TopLeft());
    }
    (void)HitTest(list, {w / 2, h / 2});
  }
  return 0;
}
