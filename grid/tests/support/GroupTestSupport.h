#pragma once
// A grid with the real group tree for the group, summary, data-row and header tests: data
// columns over a storage, one data row per record, the column caption row, the grouping panel,
// and a small builder that groups the rows by columns in ascending value order (the data
// grid's grouping pass does this for real).
#include <memory>
#include <vector>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_Storage.h"
#include "UiControls.h"

namespace dozo::grouptest {

class TGroupGrid : public TobCustomDBGrid {
 public:
  explicit TGroupGrid(TComponent* owner = nullptr);
  ~TGroupGrid() override;

  TobShowOptions DefaultShowOptions() const override;
  TobBehaviourOptions DefaultBehaviourOptions() const override;
  TobPrintOptions DefaultPrintOptions() const override { return {poHeader, poSummary}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return TobPrintOptions::FromMask(0x3FF); }
  void PaintContent() override;
  void ExpandAll() override;
  void CollapseAll() override;
  // Whether a walk may take one style per column for plain data rows (the base grid says no).
  bool CellStylesFollowColumns() const override { return StylesFollowColumns; }
  bool StylesFollowColumns = false;

  // One column per field (captions from the list, else the field's number) and one row per record.
  void Open(TobDataStorage& storage, const std::vector<WideString>& captions, int32_t colWidth = 90);
  // Groups the rows by the columns (in this order): one group per distinct value, ascending.
  void GroupBy(const std::vector<TobgColumn*>& cols);
  TobgColumn* Column(int i) const { return static_cast<TobgColumn*>(Cols.Bar(i)); }
  TobgDataRow* Row(int i) const { return OwnedRows.Items(i); }
  TobgGroupRoot& Root() const { return static_cast<TobgGroupRoot&>(*GroupRoot); }
  TobgGroup* Group(int i) const { return dynamic_cast<TobgGroup*>(Root().Children.Bar(i)); }
  // Lays the grid out now, whatever brackets are open.
  void Relayout();

  TobDataRows OwnedRows{true};
  std::unique_ptr<TobgColCap> Captions;
  std::unique_ptr<TobgGroupingPanel> Panel;
  static TobShowOptions ShowDefaults;
  static TobBehaviourOptions BehaviourDefaults;
};

// A window for a grid, shown off-screen; the grid fills it.
class TGroupHost {
 public:
  explicit TGroupHost(int32_t width = 600, int32_t height = 400);
  ~TGroupHost();
  TGroupGrid& MakeGrid();
  TGroupGrid& Grid() { return *grid_; }
  TCustomControl& Window() { return *window_; }

 private:
  std::unique_ptr<TCustomControl> window_;
  TGroupGrid* grid_ = nullptr;
};

// rows x 3 fields: Region (text, 3 values), Product (text, 4 values), Amount (integer, some null).
std::unique_ptr<TobDataStorage> MakeSalesStorage(int32_t rows);

// Collects the undo items the grid hands out.
struct TUndoSink {
  explicit TUndoSink(TobCustomDBGrid& grid);
  std::vector<std::unique_ptr<TUndoItem>> Items;
};

// The image of the grid's client area as last painted.
QImage GridImage(TobCustomDBGrid& grid);
// Compares with tests/data/<name> (DOZO_UPDATE_GOLDEN=1 rewrites it); empty on a match.
std::string CompareGolden(const QImage& image, const std::string& name);

}  // namespace dozo::grouptest
