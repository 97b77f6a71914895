#pragma once
// A small concrete grid over a storage for the grid's tests: an indicator, one column per field,
// one data row per record under a flat root, and a column caption row. The columns read and
// paint their cells through the storage, as the real data columns do.
#include <memory>
#include <vector>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridBars.h"
#include "UiControls.h"
#include "qelLocale.h"

namespace dozo::gridtest {

class TTestGrid;

// A column over one field of the grid's storage (field -1: the indicator).
class TTestColumn : public TobgVerticalBar {
 public:
  TTestColumn(TobCustomDBGrid* grid, int32_t field, const WideString& caption);
  // Named after the field, as data columns are (captions change, names do not).
  WideString GetName() const override;
  void SetWidth(int32_t value) override;
  int32_t GetMinWidth() const override { return 4; }
  int32_t GetMaxWidth() const override { return 10000; }
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  void FontChanged() override;
  void SetId(int32_t value) override { Id = value; }
  int HitTest(TobgRow*, TPoint) override { return 0; }
  int32_t CalcBestWidth(bool forPrint) override;
  int32_t MeasureCellHeight(TobgRow& row, bool inThread) override;
  bool IsDataColumn() const override { return Field >= 0; }
  bool WrapsText() const override { return Wrap; }
  TobgObjectFactory Factory() const override;

  WideString CellText(TobgRow& row) const;
  int32_t Field;
  bool Wrap = false;
  int32_t BestWidth = -1;       // fixed answer of CalcBestWidth when >= 0
  int32_t CellHeightAnswer = -1;  // fixed answer of MeasureCellHeight when >= 0
  int BestWidthCalls = 0;
};

class TTestDataRow : public TobgRow {
 public:
  TTestDataRow(TobCustomDBGrid* grid, int32_t record);
  WideString GetName() const override;
  int32_t GetTop() const override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int GetRowKind() const override { return rkDataRow; }
  int32_t Record;
};

// A header row: the column caption row (kind 2) or the title panel (kind 0).
class TTestHeaderRow : public TobgRow {
 public:
  TTestHeaderRow(TobCustomDBGrid* grid, int kind, const WideString& name);
  WideString GetName() const override { return Name; }
  int32_t GetTop() const override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int GetRowKind() const override { return Kind; }
  TobgObjectFactory Factory() const override;
  int Kind;
  WideString Name;
};

// The flat root: lays out the data rows one under the other and paints those on screen.
class TTestRoot : public TobgRow {
 public:
  explicit TTestRoot(TobCustomDBGrid* grid);
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  bool IsOnScreen() const override { return false; }
  int GetRowKind() const override { return rkGroupRoot; }
  void UpdateVisibility() override { ++VisibilityUpdates; }
  int VisibilityUpdates = 0;
  int Layouts = 0;
  int MeasuredRows = 0;  // rows measured (not standard height) by the last layout
};

class TTestGrid : public TobCustomDBGrid {
 public:
  explicit TTestGrid(TComponent* owner = nullptr);
  ~TTestGrid() override;

  TobShowOptions DefaultShowOptions() const override;
  TobBehaviourOptions DefaultBehaviourOptions() const override;
  TobPrintOptions DefaultPrintOptions() const override { return {poHeader, poSummary}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return TobPrintOptions::FromMask(0x3FF); }
  void PaintContent() override;
  void ExpandAll() override { ++ExpandCalls; }
  void CollapseAll() override { ++CollapseCalls; }

  // Columns for every field and rows for every record of the storage (kept, not owned).
  void Open(TobDataStorage& storage, int32_t colWidth = 80);
  TTestColumn* Column(int i) const { return static_cast<TTestColumn*>(Cols.Bar(i)); }
  TTestDataRow* Row(int i) const { return static_cast<TTestDataRow*>(OwnedRows.Bar(i)); }
  TTestRoot& Root() const { return static_cast<TTestRoot&>(*GroupRoot); }

  TobDataStorage* Storage = nullptr;
  TobDataRows OwnedRows{true};
  std::unique_ptr<TTestHeaderRow> Captions;
  int ExpandCalls = 0, CollapseCalls = 0, PaintCalls = 0;
  TobShowOptions ShowDefaults;
  TobBehaviourOptions BehaviourDefaults;
};

// Installs the test root and title panel as the grid's row makers (idempotent).
void InstallTestRowClasses();

// A window for the grid to live in (layouts need a parent), shown off-screen.
class TTestHost {
 public:
  explicit TTestHost(int32_t width = 400, int32_t height = 300);
  ~TTestHost();
  TCustomControl& Window() { return *window_; }
  // A completed grid inside the window, filling it.
  TTestGrid& MakeGrid();
  TTestGrid& Grid() { return *grid_; }

 private:
  std::unique_ptr<TCustomControl> window_;
  TTestGrid* grid_ = nullptr;
};

// A storage of rows x 6 fields of mixed types: integer, text, float, date, boolean, text.
std::unique_ptr<TobRAMStorage> MakeMixedStorage(int32_t rows);

// Records the undo items the grid hands out and runs them.
class TUndoRecorder {
 public:
  explicit TUndoRecorder(TobCustomDBGrid& grid);
  std::vector<std::unique_ptr<TUndoItem>> Items;
  void UndoLast();
  void RedoLast();
};

}  // namespace dozo::gridtest
