// Building the older engine's report from a 500-object page layout on the recording engine
// (parse, pages, the three passes, every attribute), beside parsing the same XML alone, in the
// same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FrReport.h"
#include "QELFF2.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

constexpr int kObjects = 500;

std::string Layout() {
  std::string x = R"(<LAYOUT><REPORT><PAGELAYOUT doublepass="1" defaultprinter="Office">)";
  for (int page = 0; page < 5; ++page) {
    x += R"(<PAGE size="9" width="2100" height="2970" Orientation="0" leftmargin="10" rightmargin="10">)";
    for (int i = 0; i < kObjects / 5; ++i) {
      const std::string n = std::to_string(page * 1000 + i);
      switch (i % 4) {
        case 0:
          x += R"(<OBJECT classname="" type="2" name="Band)" + n + R"(" top=")" + std::to_string(i * 12) +
               R"(" height="12" bandtype="4" dataset="Orders" stretched="1" forcenewpage="0"/>)";
          break;
        case 3:
          x += R"(<OBJECT classname="Shape" name="Shape)" + n + R"(" left="4" top="8" shapetype="1" framecolor="#FF000000" fillcolor="#FFFFFF1F"/>)";
          break;
        default:
          x += R"(<OBJECT classname="" type="0" name="Memo)" + n + R"(" left=")" + std::to_string(i % 60 * 10) +
               R"(" top="20" width="80" height="14" memo="[Orders.&quot;Customer&quot;]" fontname="Arial" fontsize="9" )"
               R"(fontbold="1" alignment="1" framewidth="0,5" framecolor="clBlack" wordwrap="1" hidezeros="0"/>)";
      }
    }
    x += "</PAGE>";
  }
  return x + "</PAGELAYOUT></REPORT></LAYOUT>";
}

struct TSetup {
  TRecordingFrEngine* engine;
  TSetup() {
    EnsureUiApplication();
    SetDialogs(std::make_shared<TRecordingDialogService>());
    auto e = std::make_unique<TRecordingFrEngine>();
    engine = e.get();
    e->RegisterObject("TfrShape", u"Shape", [this] {
      return std::make_unique<TRecordingFrView>(&engine->log, TfrViewKind::Shape, 10);
    });
    SetFrEngine(std::move(e));
  }
};
TSetup& Setup() {
  static TSetup s;
  return s;
}

void BM_ParseLayoutOnly(benchmark::State& state) {
  const std::string xml = Layout();
  for (auto _ : state) {
    TXmlDocument model;
    model.LoadFromUtf8(xml);
    benchmark::DoNotOptimize(model.DocumentElement());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ParseLayoutOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildReport(benchmark::State& state) {
  TSetup& s = Setup();
  const std::string xml = Layout();
  auto doc = CreateDocument<TFreeformDoc2>(nullptr, uint8_t(3), nullptr);
  size_t objects = 0;
  for (auto _ : state) {
    s.engine->log.clear();
    TXmlDocument model;
    model.LoadFromUtf8(xml);
    if (!doc->BuildReport(nullptr, &model)) state.SkipWithError("the build failed");
    objects = 0;
    for (int p = 0; p < doc->Report->PageCount(); ++p) objects += doc->Report->Page(p).Objects.size();
  }
  if (objects != size_t(kObjects)) state.SkipWithError("not every object was made");
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ParseAndBuildReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
