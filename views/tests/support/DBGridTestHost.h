#pragma once
// A window with one data grid for the data grid's tests, and the small storages they bind.
#include <memory>
#include <string>
#include <vector>

#include "OBDBGrid.h"
#include "UiControls.h"

namespace dozo::dbgridtest {

class TDBGridHost {
 public:
  // shown: the window is shown (off-screen); the thread tests keep it hidden, so that the
  // messages pumped during a wait paint nothing through the toolkit's own worker threads.
  explicit TDBGridHost(int32_t width = 640, int32_t height = 400, bool shown = true);
  ~TDBGridHost();
  TobDBGrid& Grid() { return *grid_; }

 private:
  std::unique_ptr<TCustomControl> window_;
  TobDBGrid* grid_ = nullptr;
};

// Binds the grid to the storage as a data file would be (rows hold record numbers), one column
// per field captioned from the list, and loads the rows.
void BindStorage(TobDBGrid& grid, std::unique_ptr<TobDataStorage> storage, const std::vector<WideString>& captions);
TobgColumn* ColumnByCaption(TobDBGrid& grid, const WideString& caption);

// rows x 3 fields: Region (text: North, South, West), Product (text: 4 values), Amount
// (integer, null in every fifth row).
std::unique_ptr<TobDataStorage> MakeSales(int32_t rows);

// The group captions of the grouper's children, in order ("North", "South", ...).
std::vector<WideString> GroupKeys(TobgGrouper& grouper);

// The data file opened in the grid, one column per field at its place on the band line (as the
// wrapper sets them up), its rows loaded.
void OpenWithColumns(TobDBGrid& grid, const std::string& file);

// The demo sales database's generated data file (the orders view "All").
std::string DemoDataFile();

}  // namespace dozo::dbgridtest
