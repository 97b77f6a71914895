#pragma once
// Bands and the two caption rows. A band is a vertical bar that holds an ordered list of
// columns on one or more band lines, so one record can take several lines of cells. The band
// caption row shows one cell per band; the column caption row shows the column captions on
// their band lines, with an optional strip at its bottom (a sizing handle or the place of the
// quick-filter edits).
#include <climits>
#include <cstdint>
#include <vector>

#include "AUNDO.h"
#include "GuiGraphic.h"
#include "OB_GridBars.h"
#include "OB_GridColumns.h"
#include "OB_GridHeaders.h"

namespace dozo {


// One horizontal print slice of bands.
struct TobListBandPrintInfo {
  explicit TobListBandPrintInfo(TobgListBand* band);
  TobgListBand* FirstBand = nullptr;
  TobgListBand* LastBand = nullptr;
  int32_t FirstOffset = 0;  // part of the first band printed on earlier pages, 100 % zoom
  int32_t LastWidth = 0;    // part of the last band that fits, 100 % zoom
  void SetLastBand(TobgListBand* band);
};

// A band's snapshot: the vertical bar's values and its place among the bands.
class TobListBandProperties : public TobVBarProperties {
 public:
  int32_t Index = 0;
};

class TobgListBand : public TobgVerticalBar {
 public:
  explicit TobgListBand(TobCustomDBGrid* grid);
  ~TobgListBand() override;

  TobCols Cols{false};  // ordered by RowIndex, then ColIndex
  int32_t LinesInUse = 0;  // band lines in use: largest RowIndex of a visible column + 1
  int32_t MaxLines = INT_MAX;
  int32_t MaxColsPerLine = 0;
  int32_t ExportCellCount = 0;
  // Its columns in order, taken when an export walk starts (the walk reads them for every row).
  std::vector<TobgCol*> ExportCols;
  // Whether each of ExportCols goes to the target the walk started for (ExportIncludedFor).
  std::vector<uint8_t> ExportIncluded;
  const TobOutputTarget* ExportIncludedFor = nullptr;

  WideString GetName() const override;
  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  // A band outside the grid's list is inserted at the snapshot's place (the list owns it).
  void ApplyProperties(const TobObjectProperties& props) override;
  TobgObjectFactory Factory() const override;
  bool GetVisible() const override;
  void SetVisible(bool value) override;
  bool HasSelectedCells() const override;
  bool IsIncludedIn(const TobOutputTarget& target) const override;
  void SetWidth(int32_t value) override;
  int32_t GetMinWidth() const override;
  int32_t GetMaxWidth() const override;
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  WideString GetCaption() const override;
  void MeasureCaption() override;
  void FontChanged() override;
  void SetId(int32_t value) override;
  int HitTest(TobgRow* row, TPoint point) override;
  int32_t CalcBestWidth(bool forPrint) override;
  bool IsBand() const override { return true; }
  int32_t LineCount() const override { return LinesInUse; }
  void ArrangeColumns() override { Relayout(false); }

  // Puts the column into the band at its (RowIndex, ColIndex) place, shifting the columns after
  // it on that line.
  void AddColumn(TobgCol* col);
  int32_t IndexOfOrAdd(TobgCol* col);
  // The column leaves the band; the band lays out again. The former index, -1 when absent.
  int32_t RemoveColumn(TobgCol* col);
  int32_t GetColCount() const { return Cols.Count(); }
  TobgCol* GetCol(int32_t index) const { return Cols.Items(index); }
  int32_t GetIndex() const;
  // Numbers the lines without gaps and positions the columns; with fitWidth the band takes the
  // width of its widest line.
  void Relayout(bool fitWidth);
  void FitWidthToColumns();
  void BestFit(TCompoundUndoItem* compoundUndo);
  // The visible column whose cell holds the point in the row (or the row at y).
  TobgCol* ColAt(int32_t x, int32_t y, TobgRow* row);
  // Band line and position a column dropped at (x, y) would take.
  void PositionAt(int32_t x, int32_t y, int32_t& line, int32_t& pos) const;
  void MoveColumnTo(TobgCol* col, int32_t x, TCompoundUndoItem* compoundUndo, int32_t y);
  TRect GetRect(const TobgRow& row) const;
  TRect GetCaptionRect() const;
  void PaintCaption(TCanvas& canvas, const TRect& rect, TobgRow& row);
  void PaintGridLines(TCanvas& canvas, TobgRow& row, int32_t xOffset, const TRect& rect);
  void Print(TCanvas& canvas, int32_t& x, const TobListBandPrintInfo& info, TobgRow& row, int32_t y);
  void CopyTo(TobgListBand& band) const;
  void DetachColumns();
  // The rectangle of a column's cell in a row (its band line).
  TRect CellRect(const TobgCol& col, const TobgRow& row) const;
  // Height of a band line in a row (the tallest cell on it).
  int32_t LineHeight(const TobgRow& row, int32_t line) const;

 private:
  bool ChangingWidth_ = false;
};

// The band-caption picture the grid keeps as text lines: each pixel is seven characters, the red,
// green and blue values as two hexadecimal digits each and a separator. Width (L + 1) div 7 of
// the first line's length L, one line per pixel row; short lines end their row (the rest black).
// A picture over MaxBandCaptionPictureSide pixels a side raises EobGridException naming its size.
inline constexpr int32_t MaxBandCaptionPictureSide = 4096;
TBitmap DecodeBandCaptionPicture(const std::vector<AnsiString>& lines);
std::vector<AnsiString> EncodeBandCaptionPicture(const TBitmap& picture);
// The grid's logo rebuilt from LogoHexData; an empty bitmap without a file name or a size, or
// when any line does not match the size (LogoHeight lines of LogoWidth x 7 - 1 characters,
// hex digits with one blank between pixels).
TBitmap GridLogoBitmap(const TobCustomDBGrid& grid);

// The band caption row (kind 7).
class TobgBandCap : public TobgHead {
 public:
  explicit TobgBandCap(TobCustomDBGrid* grid);
  WideString GetName() const override { return u"BandCap"; }
  bool IsOnScreen() const override { return GetVisible(); }
  void SetHeight(int32_t value) override;
  void CalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int GetRowKind() const override { return rkBandCaption; }
};

// The column caption row (kind 2) with the band caption row above it.
class TobgColCap : public TobgHead {
 public:
  explicit TobgColCap(TobCustomDBGrid* grid);
  ~TobgColCap() override;

  std::unique_ptr<TobgBandCap> BandCaptions;
  uint8_t StripMode = 2;  // 0 none, 1 sizing strip, 2 filter strip; 3 and above as 0
  TColor StripColor = static_cast<TColor>(kDefaultColorMarker);
  TColor StripBarColor = 0xC0C0C0;
  TColor StripHotBarColor = 0xC0C0C0;

  bool IsOnScreen() const override { return GetVisible(); }
  int32_t GetHeight() const override;
  void CalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  int GetRowKind() const override { return rkGroupRoot; }
  // The head's part, then every column measures its caption again.
  void FontChanged() override;

  void SetStripMode(uint8_t mode);
  void SetStripColor(TColor color);
  void SetStripBarColor(TColor color);
  int32_t GetStripHeight() const;
  bool IsInStrip(TPoint point) const;
  void PaintStrip(TCanvas& canvas, bool hot);
  void PutColumnsInBands();

 private:
  int32_t bandTop_ = 0;    // where the layout placed the pair of caption rows
  int32_t placedTop_ = -1;  // the top this row gave itself last
};

// The smallest n, from the number of bands on, for which no band is captioned "Band<n>".
WideString NextBandCaption(const TobCustomDBGrid& grid);

}  // namespace dozo
