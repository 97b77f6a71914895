// The grid the print benchmarks page through: integer columns on a RAM storage, every row laid
// out at 17 pixels, with a header and a page-number footer on the engine.
#pragma once

#include <memory>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_Print.h"
#include "PrintFake.h"
#include "UiApplication.h"

namespace dozo {

class TBenchPrintGrid : public TobCustomDBGrid {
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

// Lays out kRows rows of four integer columns into grid, rows and storage, and points engine at
// the grid with the fake printer as the print system.
inline void MakeBenchPrintGrid(int32_t kRows, TRecordingPrintSystem& fake, std::unique_ptr<TBenchPrintGrid>& grid,
                               std::unique_ptr<TobRAMStorage>& storage, TobDataRows& rows, TobgPrinter& engine) {
  EnsureUiApplication();
  StartupGridRows();
  SetPrintSystem(&fake);
  grid.reset(CreateGrid<TBenchPrintGrid>(nullptr));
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
}

}  // namespace dozo
