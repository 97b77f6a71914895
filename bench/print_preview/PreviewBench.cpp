// The print preview over a 10,000-row grid on the recording printer: a rebuild (pagination,
// the page controls, the page rendered and laid out) and a zoom change, beside the engine's
// pagination alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "BenchPrintGrid.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridPrint.h"
#include "OB_Preview.h"
#include "OB_Print.h"
#include "PrintFake.h"
#include "UiApplication.h"

namespace dozo {
namespace {

constexpr int32_t kRows = 10000;

struct TWorld {
  TWorld() {
    MakeBenchPrintGrid(kRows, fake, grid, storage, rows, engine);
    engine.PreparePrint();
    form = std::make_unique<print::TobPreviewForm>(nullptr, engine);
    engine.PreviewForm = form.get();
    form->SetCount(1);
    form->PageNoSE->SetRange(1, std::max(1, engine.PageCount()));
    form->Show();
    QApplication::processEvents();
  }
  TRecordingPrintSystem fake;
  TobDataRows rows{true};
  std::unique_ptr<TBenchPrintGrid> grid;
  std::unique_ptr<TobRAMStorage> storage;
  print::TobgPreview engine;
  std::unique_ptr<print::TobPreviewForm> form;
};

TWorld& World() {
  static TWorld* w = new TWorld();  // lives to the end of the process
  return *w;
}

// The user's road: what an orientation change, a page setup or a dragged margin runs.
void BM_PreviewRebuild(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.form->Rebuild();
  state.counters["pages"] = w.engine.PageCount();
}

// The user's road: a new zoom, the page rendered at it and laid out.
void BM_PreviewZoomChange(benchmark::State& state) {
  TWorld& w = World();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    w.form->SetZoom(flip ? 75 : 100);
    w.form->Pages.front()->RenderPage(false);
  }
}

// The peer: the engine's pagination alone.
void BM_EnginePaginationAlone(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.engine.PreparePages();
  state.counters["pages"] = w.engine.PageCount();
}

BENCHMARK(BM_PreviewRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewZoomChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePaginationAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
