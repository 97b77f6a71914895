#pragma once
// Helpers of the column and band tests: rows that answer the cell protocol, a storage of typed
// values and golden-image comparison.
#include <memory>
#include <string>

#include <QImage>

#include "GridTestSupport.h"
#include "OBDBData.h"
#include "OB_GridColumns.h"

namespace dozo::gridtest {

// A data row that tells its record (and, for one-row-per-item rows, its item index).
class TCellDataRow : public TTestDataRow, public IobgCellRow {
 public:
  TCellDataRow(TobCustomDBGrid* grid, int32_t record) : TTestDataRow(grid, record) {}
  int32_t CellRecord() const override { return Record; }
  int32_t CellItemIndex() const override { return ItemIndex; }
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int32_t ItemIndex = -1;
};

// A row of any kind with a fixed group column, caption, value and summary.
class TCellRow : public TobgRow, public IobgCellRow {
 public:
  TCellRow(TobCustomDBGrid* grid, int kind) : TobgRow(grid), Kind(kind) {}
  void Paint(TCanvas&, const TRect&) override {}
  int GetRowKind() const override { return Kind; }
  const TobgCol* CellGroupColumn() const override { return GroupCol; }
  WideString CellGroupCaption() const override { return u"Group caption"; }
  TDozoVariant CellGroupValue() const override { return Value; }
  WideString CellSummaryText(const TobgCol&) const override { return u"Sum 12"; }
  TDozoVariant CellSummaryTotal(const TobgCol&) const override { return Value; }
  int Kind;
  const TobgCol* GroupCol = nullptr;
  TDozoVariant Value;
};

TDozoVariant IntegerValue(int32_t v);
// rows x 6 fields: integer (row + 1), text (tree names), float, date-time, boolean, text (empty
// every fourth row).
std::unique_ptr<TobRAMStorage> MakeTypedStorage(int32_t rows);

// Saves the image as PNG under the temp folder and compares it with tests/data/<name>
// (DOZO_UPDATE_GOLDEN=1 rewrites the golden file). Empty on a match, else what differs.
std::string CompareGoldenImage(const QImage& image, const std::string& name);

}  // namespace dozo::gridtest
