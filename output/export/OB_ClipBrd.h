#pragma once
// The grid's copy command: the RTF of the copied rows on the clipboard together with the same
// cells as UTF-16 text, tabs between cells and line breaks between rows, none after the last.
#include "OB_RTF.h"

namespace dozo {

class TobGridToClipBoard : public TobGridToRTF {
 public:
  // Caption rows are copied only when they are selected.
  TobGridToClipBoard(TobCustomDBGrid& grid, bool wholeGrid);

  WideString PlainText;
  bool PendingLineEnd = false;
  bool AtLineStart = true;
  // The RTF the last Execute put on the clipboard.
  std::string Rtf;

  bool IsClipboardExport() const override { return true; }
  void BeginExport() override;
  void EndExport() override;
  void EndCaptionRow(TobgRow* row) override;
  void EndDataRow(TobgRow* row) override;
  void EndSummaryRow(TobgRow* row) override;
  void WriteGroupRow(TobgGroup* group) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;

 private:
  // The separator before a cell: the pending line break, then a tab unless the line is new.
  void Separate();
  void LineDone();
};

// Fills the grid's copy slot with this exporter.
void StartupOutputClipboard();

}  // namespace dozo
