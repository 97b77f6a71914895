// The print preview over a 10,000-row grid on the recording printer: a rebuild (pagination,
// the page controls, the page rendered and laid out) and a zoom change, beside the engine's
// pagination alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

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

class TBenchGrid : public TobCustomDBGrid {
 public:
  using TobCustomDBGrid::TobCustomDBGrid;
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {}
  void ExpandAll() override {}
  void CollapseAll() override {}
};

struct TWorld {
  TWorld() {
    EnsureUiApplication();
    StartupGridRows();
    SetPrintSystem(&fake);
    grid.reset(CreateGrid<TBenchGrid>(nullptr));
    storage = std::make_unique<TobRAMStorage>();
    for (int32_t c = 0; c < 4; ++c) storage->SetFieldType(c, ftInteger);
    for (int32_t r = 0; r < kRows; ++r) {
      auto rec = std::make_unique<TobDataRecord>(4);
      for (int32_t c = 0; c < 4; ++c) rec->Add(TobDozoCell::CreateFromString(AnsiString(std::to_string(r * 7 + c))));
      storage->AddRecord(std::move(rec));
    }
    for (int32_t c = 0; c < 4; ++c) {
      auto* col = new TobgColumn(grid.get(), ftInteger, c, storage.get());
      col->Width = 120;
      grid->Cols.Add(col);
    }
    grid->DataRows = &rows;
    auto& root = static_cast<TobgGroupRoot&>(*grid->GroupRoot);
    for (int32_t r = 0; r < kRows; ++r) {
      auto* row = new TobgTrueDataRow(grid.get(), r);
      row->Height = 17;
      row->HeightInvalid = false;
      rows.Add(row);
      root.AddChild(row);
    }
    grid->InvalidKinds = 0;
    grid->PartialHeightsInvalid = false;
    root.LastLaidOut = root.Children.Count() - 1;
    engine.Grid = grid.get();
    engine.ShowProgress = false;
    engine.HeaderText(0, 0).Text = "Benchmark";
    engine.HeaderText(1, 1).Text = "[Page # of Pages #]";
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
  std::unique_ptr<TBenchGrid> grid;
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
