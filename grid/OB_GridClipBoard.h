#pragma once
// The grid's copy to the clipboard: the export walk's text, one line per exported row with the
// cells separated by tabs, either of the whole grid or of the selected cells only. Rows whose
// exported cells are all empty (summary rows without totals) leave no line.
#include <functional>
#include <memory>

#include "OB_GridExport.h"

namespace dozo {

// The grid's copy command makes its exporter through this slot, which the output library's
// start-up fills (RTF and text); while it is empty the copy is the tab-separated text below.
using TobGridClipboardExporterClass =
    std::function<std::unique_ptr<TobDBGridExport>(TobCustomDBGrid& grid, bool wholeGrid)>;
void SetGridClipboardExporterClass(TobGridClipboardExporterClass make);
const TobGridClipboardExporterClass& GridClipboardExporterClass();

class TobGridToClipBoardText : public TobDBGridExport {
 public:
  TobGridToClipBoardText(TobCustomDBGrid& grid, bool wholeGrid);

  bool IsClipboardExport() const override { return true; }
  void BeginExport() override;
  void EndExport() override;
  void BeginCaptionRow(TobgRow* row) override { BeginLine(); }
  void EndCaptionRow(TobgRow* row) override { EndLine(); }
  void WriteGroupRow(TobgGroup* group) override;
  void BeginSummaryRow(TobgRow* row) override { BeginLine(); }
  void EndSummaryRow(TobgRow* row) override { EndLine(); }
  void BeginDataRow(TobgRow* row) override { BeginLine(); }
  void EndDataRow(TobgRow* row) override { EndLine(); }
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;

  // The text the last Execute put on the clipboard.
  WideString Text;

 private:
  void BeginLine();
  void EndLine();
  WideString line_;
  int32_t cellsInLine_ = 0;
  bool lineHasText_ = false;
};

}  // namespace dozo
