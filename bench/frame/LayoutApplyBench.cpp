// Opening a layout with 20 drill-down views over a data file of N rows through the frame (the
// document's parser, the frame's handlers, the views made again from the parent grid), with
// the large-grid pre-rendering allowed and refused, beside parsing the same layout XML alone and
// beside opening the same 20 drill-downs straight from the grid, in the same run.
//
// N comes from DOZO_LAYOUT_BENCH_ROWS (default 5,000 so that CI stays short); measure with
// DOZO_LAYOUT_BENCH_ROWS=100000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "DatafileStartup.h"
#include "DbDataSet.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_LayoutParser.h"
#include "QELDoc.h"
#include "QELDocLayout.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "XMLToolsV3.h"
#include "obViewInfo.h"
#include "uDate.h"

using namespace dozo;
using frame::TobViewInfo;

namespace {

constexpr int kViews = 20;

int Rows() {
  const char* s = std::getenv("DOZO_LAYOUT_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 5000;
}

class TBenchDoc : public TCustomDoc {
 public:
  TBenchDoc(TComponent* owner, uint8_t type, IDocumentFrame* frame) : TCustomDoc(owner, type, frame) {
    TobReportWrapper::PageControlClass = [](TComponent* o) -> TobPageControl* {
      auto* pc = new TobPageControl(o);
      pc->SetBounds(0, 0, 1024, 768);
      return pc;
    };
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  bool IsGridDocument() override { return true; }
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override { return std::make_unique<TXMLLayoutParser>(); }
};

// The document's views with the pre-rendering refused.
class TNoPreRenderViews : public TDocLayoutViews {
 public:
  using TDocLayoutViews::TDocLayoutViews;
  bool EnterPreRender() override { return false; }
};

struct World {
  std::string data, layout;
  std::unique_ptr<TCustomControl> host;
  std::unique_ptr<TCommonFrame> frame;
  std::unique_ptr<TBenchDoc> doc;
  std::unique_ptr<TDocLayoutViews> withPreRender, withoutPreRender;
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    StartupDateSettings();
    StartupXMLToolsV3();
    StartupDocLayout();
    const std::string base = PrivateTempFolder() + "/layout-bench-" + std::to_string(::getpid());
    data = base + ".dozo";
    layout = base + ".obwl";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(data), deUtf16LE);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("City", dzWideString);
    for (int c = 0; c < 6; ++c) w->AddFieldDef("N" + std::to_string(c), dzInteger);
    w->WriteHeader();
    std::mt19937 rng(5);
    const char16_t* regions[] = {u"North", u"South", u"East", u"West"};
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima", u"Kiev", u"Bern", u"Doha"};
    for (int r = 0; r < Rows(); ++r) {
      w->AddWideString(regions[rng() % 4]);
      w->AddWideString(cities[rng() % 6]);
      for (int c = 0; c < 6; ++c) w->AddInteger(static_cast<int32_t>(rng() % 100000));
      w->PostRecord();
    }
    w->Close();
    host = std::make_unique<TCustomControl>();
    host->SetBounds(0, 0, 1024, 768);
    frame = std::make_unique<TCommonFrame>();
    frame->LayoutPause = [](int) {};
    doc = CreateDocument<TBenchDoc>(host.get(), uint8_t(1), nullptr);
    TobgWrapper* main = doc->ReportWrapper->GetMainWrapper();
    main->DBGrid()->SetDataFileName(Utf8ToWide(data));
    main->BindReader();
    withPreRender = std::make_unique<TDocLayoutViews>(*doc);
    withoutPreRender = std::make_unique<TNoPreRenderViews>(*doc);
    doc->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
      parser = frame->AttachLayoutParser();
    };
    frame->SetLayoutViews(withPreRender.get());
    // The layout: 20 drill-downs of the main grid, saved by the frame.
    for (int v = 0; v < kViews; ++v) {
      TobNewViewRequest request;
      main->DBGrid()->OpenNewView(request);
    }
    frame->SaveLayout(Utf8ToWide(layout), false);
    doc->ResetAllViews();
  }
  ~World() {
    ::unlink(data.c_str());
    ::unlink(layout.c_str());
  }
};
World& TheWorld() {
  static World w;
  return w;
}

void Apply(benchmark::State& state, bool preRender) {
  World& world = TheWorld();
  world.frame->SetLayoutViews(preRender ? world.withPreRender.get() : world.withoutPreRender.get());
  int pages = 0;
  for (auto _ : state) {
    world.frame->OpenLayoutDialog(Utf8ToWide(world.layout));
    state.PauseTiming();
    pages = world.withPreRender->PageCount();
    world.doc->ResetAllViews();
    state.ResumeTiming();
  }
  if (pages != kViews + 1) state.SkipWithError("the layout did not make every view");
  state.counters["rows"] = Rows();
  state.counters["views"] = pages - 1;
}

void BM_ApplyLayoutPreRender(benchmark::State& state) { Apply(state, true); }
void BM_ApplyLayoutNoPreRender(benchmark::State& state) { Apply(state, false); }

// The peer: the same file parsed into a model, nothing applied.
void BM_ParseLayoutOnly(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    TXmlDocument model;
    model.LoadFromFile(world.layout);
    benchmark::DoNotOptimize(model.DocumentElement());
  }
  state.counters["rows"] = Rows();
}

// The other peer: the same 20 drill-downs opened straight from the main grid, no layout.
void BM_OpenDrillDownsOnly(benchmark::State& state) {
  World& world = TheWorld();
  TobgWrapper* main = world.doc->ReportWrapper->GetMainWrapper();
  for (auto _ : state) {
    for (int v = 0; v < kViews; ++v) {
      TobNewViewRequest request;
      main->DBGrid()->OpenNewView(request);
    }
    state.PauseTiming();
    world.doc->ResetAllViews();
    state.ResumeTiming();
  }
  state.counters["rows"] = Rows();
}

}  // namespace

BENCHMARK(BM_ParseLayoutOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrillDownsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyLayoutPreRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyLayoutNoPreRender)->Unit(benchmark::kMillisecond);
