// The page view over a 10,000-row grid on the recording printer: turning the page and changing
// the zoom beside the grid's own PrintPage into an image of the same size, and a repaint without
// change beside one plain copy of an image of the view's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "BenchPrintGrid.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridPrint.h"
#include "OB_Print.h"
#include "OB_PrintView.h"
#include "PrintFake.h"
#include "UiApplication.h"

namespace dozo {
namespace {

constexpr int32_t kRows = 10000;

struct TWorld {
  TWorld() {
    MakeBenchPrintGrid(kRows, fake, grid, storage, rows, engine);
    engine.PreparePrint();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1300, 1800);
    window->Show();
    view = new print::TobView(window.get());
    view->SetParent(window.get());
    view->Printer = &engine;
    view->SetBounds(0, 0, engine.DeviceToScreenX(engine.Caps(caps::PHYSICALWIDTH)),
                    engine.DeviceToScreenY(engine.Caps(caps::PHYSICALHEIGHT)));
    QApplication::processEvents();
    view->SetPageNo(1);
  }
  TRecordingPrintSystem fake;
  TobDataRows rows{true};
  std::unique_ptr<TBenchPrintGrid> grid;
  std::unique_ptr<TobRAMStorage> storage;
  TobgPrinter engine;
  std::unique_ptr<TCustomControl> window;
  print::TobView* view = nullptr;
};

TWorld& World() {
  static TWorld* w = new TWorld();  // lives to the end of the process
  return *w;
}

// The user's road: the next page, rendered and composed.
void BM_ViewPageTurn(benchmark::State& state) {
  TWorld& w = World();
  const int32_t pages = std::max(w.engine.PageCount(), 1);
  int32_t page = 1;
  for (auto _ : state) {
    page = page % pages + 1;
    w.view->SetPageNo(page);
  }
  state.counters["pages"] = pages;
}

// The peer: the grid's page drawn alone into an image of the content's size.
void BM_GridPrintPageAlone(benchmark::State& state) {
  TWorld& w = World();
  const int32_t pages = std::max(w.engine.PageCount(), 1);
  const int32_t cw = w.engine.ContentWidth(), ch = w.engine.ContentHeight();
  TBitmap image(cw, ch);
  int32_t page = 1;
  for (auto _ : state) {
    page = page % pages + 1;
    TCanvas& c = image.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(TRect{0, 0, cw, ch});
    w.engine.PrintPage(page, c, true, TRect{0, 0, cw, ch}, 100);
    benchmark::DoNotOptimize(image.Image().constBits());
  }
}

// The user's road: zoom between 100 % and 150 % on one page (the content rendered at the zoom),
// the view taking the zoomed page's size as the preview gives it.
void BM_ViewZoomChange(benchmark::State& state) {
  TWorld& w = World();
  w.view->SetPageNo(2);
  const int32_t pw = w.engine.DeviceToScreenX(w.engine.Caps(caps::PHYSICALWIDTH));
  const int32_t ph = w.engine.DeviceToScreenY(w.engine.Caps(caps::PHYSICALHEIGHT));
  bool up = false;
  for (auto _ : state) {
    up = !up;
    const int32_t zoom = up ? 150 : 100;
    w.view->SetZoom(zoom);
    w.view->SetBounds(0, 0, pw * zoom / 100, ph * zoom / 100);
    w.view->Repaint();
  }
  state.counters["rendered"] = w.view->RenderCount();
  w.view->SetZoom(100);
  w.view->SetBounds(0, 0, pw, ph);
}

// The peer: the grid's page alone at 100 % and 150 % by turns into images of those sizes.
void BM_GridPrintPageZoomAlone(benchmark::State& state) {
  TWorld& w = World();
  const int32_t cw = w.engine.ContentWidth(), ch = w.engine.ContentHeight();
  TBitmap small(cw, ch), large(cw * 3 / 2, ch * 3 / 2);
  bool up = false;
  for (auto _ : state) {
    up = !up;
    TBitmap& image = up ? large : small;
    const TRect r{0, 0, image.Width(), image.Height()};
    image.Canvas().Brush().SetColor(clWhite);
    image.Canvas().FillRect(r);
    w.engine.PrintPage(2, image.Canvas(), true, r, up ? 150 : 100);
    benchmark::DoNotOptimize(image.Image().constBits());
  }
}

// A repaint without change: the page image shown as it is.
void BM_ViewRepaintUnchanged(benchmark::State& state) {
  TWorld& w = World();
  w.view->Repaint();
  const int32_t composed = w.view->ComposeCount();
  for (auto _ : state) w.view->Repaint();
  state.counters["composed"] = w.view->ComposeCount() - composed;
}

// The peer: a plain control of the view's size whose paint draws one bitmap.
void BM_PlainControlRepaint(benchmark::State& state) {
  TWorld& w = World();
  auto* plain = new TCustomControl(w.window.get());
  plain->SetParent(w.window.get());
  plain->SetBounds(0, 0, w.view->Width(), w.view->Height());
  TBitmap picture(w.view->Width(), w.view->Height());
  plain->OnPaint = [&](TObject*) { plain->Canvas().Draw(0, 0, picture); };
  QApplication::processEvents();
  for (auto _ : state) plain->Repaint();
  delete plain;
}

// The least a copy costs: one QImage drawn on another of the view's size.
void BM_PlainImageCopy(benchmark::State& state) {
  TWorld& w = World();
  QImage source(w.view->Width(), w.view->Height(), QImage::Format_RGB32);
  source.fill(Qt::white);
  QImage target(source.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(0, 0, source);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

BENCHMARK(BM_ViewPageTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPrintPageAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewZoomChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPrintPageZoomAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepaintUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainControlRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainImageCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
