#pragma once
// The export walk: every export of a grid (file formats, clipboard) walks the grid's rows, bands
// and columns and calls hooks on an export object. TobDBGridExport owns the walk's outer frame
// (state Saving, progress kind 7, export and table brackets, one table per grid of a
// synchronised cluster), gives every hook a neutral default and turns typed values into text
// for exporters that want text only. Concrete exporters override the hooks they need.
#include <cstdint>
#include <vector>

#include "GuiFont.h"
#include "GuiTypes.h"
#include "OBDBData.h"
#include "OB_CONSTS.h"
#include "OB_GridBars.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomDBGrid;
class TobgCol;
class TobgGroup;
class TobgListBand;
class TobgRow;

// How one exported cell looks.
struct TobCellStyle {
  TColor Color = clWindow;
  TFont Font;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  uint8_t TotalKind = 0;  // the total kind of a summary cell, 0 otherwise
  bool IsDefaultColor = true;
  bool IsDefaultFont = true;
  bool HideZeroes = false;
  bool WordWrap = false;
};

// The base of every exporter: what is exported (all bars or only selected ones, the row kinds
// that go out even when not selected) and the export's outer brackets.
class TobExport : public TobOutputTarget {
 public:
  TobExport() = default;
  virtual ~TobExport() = default;
  AnsiString FileName;
  bool ExportAll() const { return OutputAllBars; }
  void SetExportAll(bool value) { OutputAllBars = value; }

  virtual void BeginExport() {}
  virtual void EndExport() {}
  virtual void BeginTable(bool first) { (void)first; }
  virtual void EndTable(bool last) { (void)last; }
  virtual void Execute() {}
  virtual bool AcceptsGroupedCols() { return false; }
  bool IncludesGroupedCols() const override { return const_cast<TobExport*>(this)->AcceptsGroupedCols(); }
  // The walk failed: called before the closing hooks (EndTable, EndExport) run, so that a file
  // exporter closes without replacing its target.
  virtual void ExportFailed() {}

  // ---- what the grid wrapper's export sets ----
  WideString Title;        // the product name
  int32_t OptionFlag = 0;  // the caller's option word, passed on unread
  // The grid to export (the grid exporters take it; others ignore it).
  virtual void SetGrid(TobCustomDBGrid* grid) { (void)grid; }
  // The page argument of exporters that page their output; ignored by the others.
  virtual void SetPageArgument(int32_t value) { (void)value; }
};

// The row kinds exported even when not selected: caption rows and the group root, groups, group
// summaries and the report footer.
constexpr TobRowKinds kDefaultExportRowKinds = 0x01AC;

class TobDBGridExport : public TobExport {
 public:
  TobDBGridExport();
  TobCustomDBGrid* Grid = nullptr;
  // The band lines every exported row is split into while bands are shown (set by the walk).
  int32_t ExportLineCount = 1;
  // The grid's bands in order, taken when the walk of a grid starts.
  std::vector<TobgListBand*> ExportBands;
  // The clipboard exporter answers true: it exports its own grid only, never the cluster.
  virtual bool IsClipboardExport() const { return false; }
  void SetGrid(TobCustomDBGrid* grid) override { Grid = grid; }

  void Execute() override;

  virtual void BeginCaptionRow(TobgRow* row) { (void)row; }
  virtual void EndCaptionRow(TobgRow* row) { (void)row; }
  virtual void WriteGroupRow(TobgGroup* group) { (void)group; }
  virtual void BeginSummaryRow(TobgRow* row) { (void)row; }
  virtual void EndSummaryRow(TobgRow* row) { (void)row; }
  virtual void BeginDataRow(TobgRow* row) { (void)row; }
  virtual void EndDataRow(TobgRow* row) { (void)row; }
  virtual void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) { (void)row, (void)col, (void)style; }
  virtual void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
    (void)row, (void)col, (void)style, (void)s;
  }
  // Default: as 8-bit text to WriteCellText.
  virtual void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w);
  // Default: WriteCellData.
  virtual void WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style);
  // Default: wide text to WriteCellWideText; a total formatted for its kind, any other value
  // formatted with the format, to WriteCellText.
  // index: the data-definition index of a cross-tab cell, else 0.
  virtual void WriteCellValue(TobgRow* row, TobgCol* col, int32_t index, const TobFormatRec& format,
                              const TobCellStyle& style, const TDozoVariant& value);
  virtual void WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) { (void)row, (void)col, (void)style; }
  virtual void EndCell(TobgRow* row, TobgCol* col) { (void)row, (void)col; }
  virtual void BeginBand(TobgRow* row, TobgListBand* band) { (void)row, (void)band; }
  virtual void WriteBandCaption(TobgRow* row, TobgListBand* band) { (void)row, (void)band; }
  virtual void EndBand(TobgRow* row, TobgListBand* band) { (void)row, (void)band; }
  virtual bool AcceptsCell(TobgRow* row, TobgCol* col) { (void)row, (void)col; return true; }
  virtual bool WantsValues() { return false; }
};

// ---- the walk's shared operations --------------------------------------------------------------

// BeginCell, WriteCellData, EndCell (EndCell also when the write fails).
void ExportCellData(TobDBGridExport& exporter, TobgRow* row, TobgCol* col, const TobCellStyle& style);
void ExportCellIfAccepted(TobDBGridExport& exporter, TobgRow* row, TobgCol* col, const TobCellStyle& style);
// BeginCell; WriteCellData for a null value, else WriteCellValue; EndCell also on failure.
void ExportCellValue(TobgCol& col, TobgRow* row, TobDBGridExport& exporter, int32_t index,
                     const TobFormatRec& format, const TobCellStyle& style, const TDozoVariant& value);
// One cell of a column; a failure of its content becomes an empty cell.
void ExportCell(TobgCol& col, TobgRow& row, TobDBGridExport& exporter);
// The style of a cell as the grid shows it.
TobCellStyle MakeCellStyle(TobgCol& col, TobgRow& row);
// The grid's part of the walk: band line counts, then the rows.
void ExportGridTo(TobCustomDBGrid& grid, TobDBGridExport& exporter);
// The lines of a data or summary row (begin and end hooks chosen by the row's kind).
void ExportRowLines(TobgRow& row, TobDBGridExport& exporter);
// Line i of a row in one band, filled up to the band's ExportCellCount.
void ExportBandLine(TobgListBand& band, TobgRow& row, int32_t line, TobDBGridExport& exporter);

}  // namespace dozo
