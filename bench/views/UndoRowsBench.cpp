// Hiding every second row of a data grid over N records and showing them again through the undo
// item it recorded (hide, undo, redo, undo), beside the same four visibility changes made without
// recording in the same run. The item finds its rows again by name with one walk of the row tree,
// so both stay linear in N. Counter: ns per row and change.
//
// N from DOZO_UNDO_BENCH_ROWS (default 10,000 so that CI stays short); measure with
// DOZO_UNDO_BENCH_ROWS=100000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "AUNDO.h"
#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "UiApplication.h"
#include "UiControls.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_UNDO_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 10000;
}

struct World {
  std::unique_ptr<TCustomControl> window;
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupDatafileLibrary();
    StartupGridRows();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 800, 600);
  }
};
World& TheWorld() {
  static World w;
  return w;
}

// A grid over N records of one integer field; every item it records goes to the vector.
struct Grid {
  TobDBGrid* grid;
  std::vector<std::unique_ptr<TUndoItem>> items;
  std::vector<TobgRow*> half;
  explicit Grid(bool record) {
    grid = CreateGrid<TobDBGrid>(nullptr);
    grid->SetBounds(0, 0, 800, 600);
    grid->SetParent(TheWorld().window.get());
    auto storage = std::make_unique<TobRAMStorage>();
    storage->SetFieldType(0, ftInteger);
    for (int r = 0; r < Rows(); ++r) {
      auto rec = std::make_unique<TobDataRecord>(1);
      TDozoVariant v;
      v.DataType = dzInteger;
      v.SetAsInteger(r);
      rec->Add(std::make_unique<TobDozoCell>(v));
      storage->AddRecord(std::move(rec));
    }
    grid->Storage = std::move(storage);
    grid->FromReader = true;
    TobDataStorage& s = *grid->Storage;
    const TobgColumnClass* cls = ColumnClassForDozoType(s.GetDozoType(0));
    TobgColumn* c = (cls ? *cls : VariantColumnClass()).CreateForType(grid, s.GetFieldType(0), 0, &s);
    c->FieldName = "N";
    grid->Cols.Add(c);
    grid->LoadRows();
    grid->UpdateLayout();
    if (record)
      grid->OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
        items.push_back(std::move(item));
        return nullptr;
      };
    for (int32_t i = 0; i < grid->DataRows->Count(); i += 2) half.push_back(grid->DataRows->Bar(i));
  }
  ~Grid() { delete grid; }
};

void BM_RowsVisibleWithUndo(benchmark::State& state) {
  Grid g(true);
  for (auto _ : state) {
    g.grid->SetRowsVisible(g.half, false);
    TUndoItem& item = *g.items.back();
    item.DoUndo();
    item.DoRedo();
    item.DoUndo();
    g.items.clear();
  }
  state.counters["ns/row/change"] = benchmark::Counter(
      static_cast<double>(Rows()) * 4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RowsVisibleWithUndo)->Unit(benchmark::kMillisecond);

void BM_RowsVisiblePlain(benchmark::State& state) {
  Grid g(false);
  for (auto _ : state) {
    g.grid->SetRowsVisible(g.half, false);
    g.grid->SetRowsVisible(g.half, true);
    g.grid->SetRowsVisible(g.half, false);
    g.grid->SetRowsVisible(g.half, true);
  }
  state.counters["ns/row/change"] = benchmark::Counter(
      static_cast<double>(Rows()) * 4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RowsVisiblePlain)->Unit(benchmark::kMillisecond);

}  // namespace
