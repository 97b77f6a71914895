// The print preview over a 10,000-row grid on the recording printer: a rebuild (pagination,
// the page controls, the page rendered, laid out and shown) and a zoom change, beside the
// engine's pagination alone and beside pagination with one page's grid content drawn.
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

void ShowPages(TWorld& w) {
  for (print::TobPreviewPage* p : w.form->Pages) p->Repaint();
}

// The user's road: what an orientation change, a page setup or a dragged margin runs, from a
// page other than the first (the rebuild goes back to it), until the page is on the screen.
void BM_PreviewRebuild(benchmark::State& state) {
  TWorld& w = World();
  int32_t rendered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.form->SetPageNo(5);
    ShowPages(w);
    state.ResumeTiming();
    const int32_t before = w.form->Pages.front()->RenderCount();
    w.form->Rebuild();
    ShowPages(w);
    rendered += w.form->Pages.front()->RenderCount() - before;
  }
  state.counters["pages"] = w.engine.PageCount();
  state.counters["renders"] = benchmark::Counter(rendered, benchmark::Counter::kAvgIterations);
}

// The user's road: a new zoom, the page rendered at it, laid out and shown.
void BM_PreviewZoomChange(benchmark::State& state) {
  TWorld& w = World();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    w.form->SetZoom(flip ? 75 : 100);
    ShowPages(w);
  }
  w.form->SetZoom(100);
}

// The peer the issue names: the engine's pagination alone.
void BM_EnginePaginationAlone(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.engine.PreparePages();
  state.counters["pages"] = w.engine.PageCount();
}

// The least a rebuild must do: paginate and draw the first page's grid content once into an
// image of the content's size.
void BM_EnginePaginationAndOnePageAlone(benchmark::State& state) {
  TWorld& w = World();
  const int32_t cw = w.engine.ContentWidth(), ch = w.engine.ContentHeight();
  TBitmap image(cw, ch);
  for (auto _ : state) {
    w.engine.PreparePages();
    TCanvas& c = image.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(TRect{0, 0, cw, ch});
    w.engine.PrintPage(1, c, true, TRect{0, 0, cw, ch}, 100);
    benchmark::DoNotOptimize(image.Image().constBits());
  }
}

BENCHMARK(BM_PreviewRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewZoomChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePaginationAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePaginationAndOnePageAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
