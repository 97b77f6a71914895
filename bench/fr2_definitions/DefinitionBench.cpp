// Loading a report definition of 2,000 objects (20 data bands of 99 memos each, on one page)
// beside parsing the same XML alone into the document model, which the load does first: the
// ratio is what making the objects and setting their properties adds.
#include <benchmark/benchmark.h>

#include <string>

#include "FrxXmlSerializer.h"
#include "XmlDom.h"

namespace dozo {
namespace {

const std::string& Definition() {
  static const std::string xml = [] {
    StartupFrxClasses();
    TfrxReport report;
    auto* page = new TfrxReportPage;
    page->SetParent(&report);
    page->CreateUniqueName();
    for (int b = 0; b < 20; ++b) {
      auto* band = new TfrxMasterData;
      band->SetParent(page);
      band->CreateUniqueName();
      band->Top = b * 20.0, band->Height = 18;
      for (int m = 0; m < 99; ++m) {
        auto* memo = new TfrxMemoView;
        memo->SetParent(band);
        memo->SetName("Memo" + std::to_string(b * 100 + m));
        memo->Left = m * 7.5, memo->Width = 7, memo->Height = 18;
        memo->Text = u"[Sales.\"Amount\"]";
        memo->DisplayFormat = u"%2.2f";
        memo->HAlign = TfrxHAlign::haRight;
        memo->Frame()->Typ = TSet<TfrxFrameType>{TfrxFrameType::ftLeft, TfrxFrameType::ftTop};
      }
    }
    return SaveReportToXml(report);
  }();
  return xml;
}

void BM_LoadDefinition(benchmark::State& state) {
  const std::string& xml = Definition();
  for (auto _ : state) {
    TfrxReport report;
    LoadReportFromXml(report, xml);
    benchmark::DoNotOptimize(report.Objects().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_LoadDefinition)->Unit(benchmark::kMillisecond);

void BM_ParseXmlAlone(benchmark::State& state) {
  const std::string& xml = Definition();
  for (auto _ : state) {
    TXmlDocument doc;
    doc.LoadFromUtf8(xml);
    benchmark::DoNotOptimize(doc.DocumentElement().IsNull());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseXmlAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
