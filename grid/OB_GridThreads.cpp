#include "OB_GridThreads.h"

#include "CFileTypes.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "RtlThread.h"
#include "SRF_Reader.h"

namespace dozo {

void TobgThread::SyncStep(const std::function<void()>& step) {
  Synchronize([&] {
    InSync = true;
    try {
      step();
    } catch (...) {
      InSync = false;
      throw;
    }
    InSync = false;
  });
}

TobgVSizingThread::TobgVSizingThread(TobCustomDBGrid* grid, bool useKindHeight, int32_t nextTop)
    : TobgThread(grid), NextTop(nextTop), Extent(grid->ContentHeight), UseKindHeight(useKindHeight) {
  FreeOnTerminate = true;
}

void TobgVSizingThread::Execute() {
  TobCustomDBGrid& g = *Grid;
  auto* root = dynamic_cast<TobgGroupRoot*>(g.GroupRoot.get());
  if (Terminated() || !root) {
    Finish();
    return;
  }
  int32_t published = 0;
  int32_t first = 0;
  SyncStep([&] {
    Extent = g.ContentHeight;
    published = g.ContentHeight;
    first = root->LastLaidOut + 1;
  });
  const bool complete = root->LayoutFrom(first, NextTop, Extent, UseKindHeight, true, [&](int32_t index) {
    if (2 * published < Extent && !Terminated()) {
      SyncStep([&] {
        if (g.SizingThread != this) return;
        root->LastLaidOut = index;
        g.ContentHeight = Extent;
        g.VertScrollUnit = ScrollUnitFor(g.ContentHeight);
        g.UpdateScrollBars();
        g.ReportProgressPos(g.ProgressPosition);
        ++PartialSteps;
      });
      published = Extent;
    }
  });
  if (complete && !Terminated()) {
    Extent += root->PlaceFooters(NextTop, UseKindHeight, true);
    SyncStep([&] {
      if (g.SizingThread != this) return;
      root->LastLaidOut = root->Children.Count() - 1;
      g.RowHeightsInvalid = false;
      g.InvalidKinds = 0;
      g.PartialHeightsInvalid = false;
      g.UnmeasuredCols.Clear();
      g.WidthsDirty = g.HorzLayoutDirty = g.PositionsDirty = true;
      g.ContentHeight = Extent;
      g.VertScrollUnit = ScrollUnitFor(g.ContentHeight);
      Terminate();
      g.UpdateLayout();
    });
  }
  Finish();
}

void TobgVSizingThread::Finish() {
  SyncStep([&] {
    TobCustomDBGrid& g = *Grid;
    g.EndProgress(pkRowHeights);
    ReportProgress(this, u"Vert sizing thread finished");
    if (g.SizingThread == this) g.SizingThread = nullptr;
  });
}

void StartSizingThread(TobCustomDBGrid& grid, bool useKindHeight, int32_t nextTop) {
  if (grid.SizingThread) return;
  grid.SizingThread = new TobgVSizingThread(&grid, useKindHeight, nextTop);
}

void ResumeSizingThread(TobCustomDBGrid& grid) {
  if (auto* t = dynamic_cast<TobgVSizingThread*>(grid.SizingThread))
    if (!t->Started()) t->Resume();
}

void StopSizingThread(TobCustomDBGrid& grid) {
  auto* t = dynamic_cast<TobgVSizingThread*>(grid.SizingThread);
  if (!t) return;
  if (!t->Started()) {
    grid.SizingThread = nullptr;
    delete t;
    return;
  }
  t->Terminate();
  if (t->InSync) return;  // it lets go of the grid when its step returns
  // Its finishing step (run here) clears the grid's reference; then it deletes itself.
  while (grid.SizingThread == t) CheckSynchronize(1);
}

// ---- waited workers of column loading and filtering ----

TobgLoadColumnSlicesThread::TobgLoadColumnSlicesThread(TobCustomDBGrid* grid, bool load, std::vector<TobgColumn*> cols)
    : TobThreadToWait(grid), Grid(grid), Load(load), Cols(std::move(cols)) {}

void TobgLoadColumnSlicesThread::DoWork() { Grid->LoadColumnSlicesNow(Cols, Load); }

TobgFilteringThread::TobgFilteringThread(TobCustomDBGrid* grid, TobgColumn* column, TobFilter* filter)
    : TobThreadToWait(grid), Grid(grid), Column(column), Filter(filter) {}

void TobgFilteringThread::DoWork() {
  std::lock_guard<TCriticalSection> guard(Grid->Lock);
  Grid->EvaluateFilterRows(Column, *Filter, false);
}
// ---- end of waited workers ----

// ---- the data-file check ----

uint8_t CheckDataFileType(const WideString& fileName) { return TDozoReader::IsDozoFile(fileName) ? 4 : 0; }

void StartupGridFileTypes() { RegisterFileTypeCheck(&CheckDataFileType); }

}  // namespace dozo
