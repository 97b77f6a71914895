#pragma once
// Grid columns: the column base (its place in a band, display and total formats, total
// requests per summary row, multi-value display, measuring caches, the cell protocol), the
// column bound to one storage field (sort order, sort-by, column filter with its drop-down and
// the factories of filter conditions) and the row-header column.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_Total.h"
#include "OB_GridBars.h"
#include "OB_Util.h"
#include "OB_UtilPaint.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "UiTypes.h"

namespace dozo {

class TobCustomDBGrid;
class TobLocality;
class TobDataStorage;
class TobFilter;
class TobFilterDlg;
class TobgListBand;
class TField;

// ---- rules that need no grid ----------------------------------------------------------------

// Bit k set: total kind k may be requested of a data column over a field of this type. A field
// shown as 8-bit texts (display kind 1) takes the string row, one shown as wide texts (2) the
// wide-string row, whatever its type. Formula totals and total counts are never offered.
uint16_t AllowedTotalKindsOfField(TFieldType fieldType, uint8_t displayKind);
inline bool TotalKindInSet(uint16_t set, uint8_t kind) { return kind <= 15 && (set >> kind) & 1u; }

// The relative date-group names a date filter accepts as values, in group-code order.
inline constexpr int32_t DateGroupNameCount = 11;
// The group code (0 "Later" .. 10 "Older") of a name compared ignoring case, -1 for any other.
int32_t DateGroupCodeOfName(const WideString& text);

// A format without a prefix whose format text carries its label ("Total=#,##0") keeps the part
// up to and including the first "=" as the prefix and the rest as the format text.
void SplitFormatLabel(TobFormatRec& format);

// Names of the sort orders 0 unsorted, 1 descending, 2 ascending (for the log line of a change).
WideString SortOrderName(uint8_t order);

// Type classes whose filters compare dates (dates, date-times and their multi-value forms).
inline bool IsDateFilterClass(uint8_t typeClass) {
  return typeClass == 4 || typeClass == 6 || typeClass == 15 || typeClass == 17;
}
// Type classes read through the date-time cell function.
inline bool IsDateTimeClass(uint8_t typeClass) {
  return (typeClass >= 4 && typeClass <= 6) || (typeClass >= 15 && typeClass <= 17);
}

// The condition of one filter value that names a relative date group: Equal (operators 0, 2,
// 4) or NotEqual (1, 3, 5) of DateToDateGroup(term) and the group's constant. Takes the term.
TobFunctionPtr BuildDateGroupCondition(int32_t operatorIndex, int32_t groupCode, TobFunctionPtr dateTerm);
// The message shown when a date-group name meets an ordering operator (6 and above).
WideString DateGroupOperatorMessage(int32_t operatorIndex, const WideString& text);



// ---- the rows a column reads ------------------------------------------------------------------

// What a column asks of the row of a cell. The data rows, groups and summary rows of the group
// tree implement it; a row that does not answers like a row of its kind without data.
class IobgCellRow {
 public:
  virtual ~IobgCellRow() = default;
  // Data rows and cross-tab total rows: the storage record; -1 otherwise.
  virtual int32_t CellRecord() const { return -1; }
  // A row of one multi-value item (display modes 2 and 3): the item index; -1 otherwise.
  virtual int32_t CellItemIndex() const { return -1; }
  // Group rows: the grouped column, the group's caption and value.
  virtual const TobgCol* CellGroupColumn() const { return nullptr; }
  virtual WideString CellGroupCaption() const { return {}; }
  virtual TDozoVariant CellGroupValue() const { return {}; }
  // Summary rows: the column's total text and value.
  virtual WideString CellSummaryText(const TobgCol& col) const { return {}; }
  virtual TDozoVariant CellSummaryTotal(const TobgCol& col) const { return {}; }
};

// Row kinds whose cells show the column's caption.
inline bool IsCaptionRowKind(int kind) { return kind == 1 || kind == 2 || kind == 7; }

// ---- snapshots ------------------------------------------------------------------------------

// What a column applies from a snapshot besides the vertical bar's part.
class TobColProperties : public TobVBarProperties {
 public:
  bool ColVisible = true;
  int32_t RowIndex = 0, ColIndex = 0;
  TobFormatRec Format;
  bool HideSummaryZeroes = false, WordWrap = false, UseWideText = false;
  uint8_t NumberingStyle = 0;
  TobFormatRec TotalFormats[13];
  WideString BandName;  // empty: outside bands
};

// A data column's snapshot adds the field it reads.
class TobColumnProperties : public TobColProperties {
 public:
  TFieldType FieldType = ftUnknown;
  int32_t FieldIndex = 0;
  TobDataStorage* Storage = nullptr;
  AnsiString FieldName;
  uint8_t SortOrder = 0;
};

// ---- columns --------------------------------------------------------------------------------

// The multi-value separator that makes a column multi-line.
inline const AnsiString MvLineBreak = "\r\n";

class TobgCol : public TobgVerticalBar {
 public:
  explicit TobgCol(TobCustomDBGrid* grid);
  ~TobgCol() override;

  // Fields (after those of the vertical bar, in their order of declaration).
  int32_t BandLeft = 0;  // left offset inside the band line, at 100 % zoom
  int32_t RowIndex = 0;  // band line
  int32_t ColIndex = 0;  // position on the band line
  int32_t SavedWidth = 0;
  bool WordWrap = false;
  bool ShowHyperlinks = false;
  bool Grouped = false;
  TobTotalInfoTree TotalInfos;
  TobFormatRec TotalFormats[13];
  TobgListBand* BandBeforeGrouping = nullptr;
  uint8_t NumberingStyle = 0;
  bool HideSummaryZeroes = false;
  bool HostsClearFiltersButton = false;
  std::unique_ptr<TobBitmaps> Measurer;
  std::vector<TobgRow*> SelectedCells;  // rows whose cell in this column is selected
  TRect LastPaintRect;
  bool TopNApplied = false;
  int32_t TopNBoOrTop = 0, TopNNoData = 0, TopNNoItems = 0;
  TobFormatRec Format;
  bool Sortable = false;
  bool DataWidthsInvalid = false;
  bool TotalWidthsInvalid = false;
  bool UseWideText = false;
  TobMvPosition MvDisplay;  // mode 255: the whole value
  int32_t WidestData = 0;
  int32_t WidestTotal = 0;
  int32_t LongestData = 0;
  int32_t LongestTotal = 0;
  TobgListBand* Band = nullptr;

  // ---- the column's virtual operations -------------------------------------------------------
  virtual void ColumnChanged() {}
  virtual uint8_t GetDataType() const { return 0; }  // TFieldType ordinal
  virtual uint8_t GetTypeClass() const;              // value type code
  virtual void ShowFilterDropDown() {}
  virtual bool HasData() const { return false; }
  virtual bool ShowsFilterButton() const { return false; }
  // The cell protocol (by the row's kind).
  virtual void GetCellText(TobgRow& row, AnsiString& s) const;
  virtual void GetCellWideText(TobgRow& row, WideString& w) const;
  virtual bool IsCellEmpty(TobgRow& row) const;
  // What a walk over a data row's cells reads at once: IsCellEmpty, GetFieldKind and, when
  // wantText is set, the cell is not empty, its field's kind is 0 and the column does not use
  // wide text, the text GetCellText gives (HasText; text is emptied otherwise). Base: the first two, never the text. A class that
  // overrides GetCellText, IsCellEmpty or GetFieldKind keeps this base (or overrides it too).
  struct TCellRead {
    bool Empty = true;
    uint8_t FieldKind = 0;
    bool HasText = false;
  };
  virtual TCellRead ReadCell(TobgRow& row, bool wantText, AnsiString& text) const;
  virtual void GetCellVariant(TobgRow& row, Variant& v) const { v = Variant::Null(); }
  virtual void GetCellValue(TobgRow& row, TDozoVariant& value) const { value = TDozoVariant{}; }
  virtual uint16_t GetAllowedTotalKinds() const { return 1u << obtkNone; }
  virtual void SetDisplayFormat(const WideString& formatText);
  virtual void SetWordWrap(bool value);
  virtual uint8_t GetFieldKind() const { return 0; }
  // The cell's text is wide text (a wide-text field or formula).
  bool HoldsWideText() const;
  virtual int32_t GetButtonsWidth() const { return 0; }
  virtual void FormatChanged() {}
  virtual bool IsNotRightAligned() const { return Alignment != 1; }
  virtual void CaptionClicked(int button, TShiftState shift, int32_t x, int32_t y) {}
  virtual void SetFormat(const TobFormatRec& format);
  virtual void SetMvDisplay(const TobMvPosition& value);
  virtual void SetMvSeparator(const AnsiString& s);
  void StopWork() override {}
  virtual void MoveToNewBand();
  virtual void ResetPosition(int32_t listIndex, int32_t colIndex);
  virtual bool CanDropInto(TobCustomDBGrid* grid) const { return true; }
  virtual void StorageLoaded(TobDataStorage* storage) {}
  // A column that stays first in its band (the sequence-number column).
  virtual bool KeepsFirstPlace() const { return false; }

  // ---- overrides of the bar --------------------------------------------------------------------
  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  // In an update bracket; a column outside the grid's list appends itself to it (the list owns
  // it from then on).
  void ApplyProperties(const TobObjectProperties& props) override;
  void LocaleChanged() override;
  void SetVisible(bool value) override;
  void SetColor(TColor color) override;
  void ResetColor(bool recordUndo) override;
  // Its own selected cells, or the cells of selected whole rows.
  bool HasSelectedCells() const override;
  bool CanMove() const override { return TobgVerticalBar::CanMove() && !Grouped; }
  bool CanFocus() const override { return TobgVerticalBar::CanFocus() && !Grouped; }
  bool IsActive() const override { return TobgVerticalBar::IsActive() && (CanMove() || Sortable); }
  bool PrintsOnWhite() const override { return Grouped || (PrintWhite && DefaultColor); }
  void SetCaption(const WideString& text) override;
  int32_t GetLeft() const override;
  void SetWidth(int32_t value) override;
  int32_t GetMinWidth() const override;
  // Sizing mode 3: the client width less the other columns; in a band: the band's room less the
  // band's other columns; at least GetMinWidth.
  int32_t GetMaxWidth() const override;
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  void FontChanged() override;
  // The caption's width in the caption row's font, then the inherited part.
  void MeasureCaption() override;
  // The data measurements start over (the caption's length is the longest text so far).
  void InvalidateCaptionWidth() override;
  void SetId(int32_t value) override;
  // 1 when the point is on one of the column's buttons in the row (filter, strip, clear-filters,
  // expand box, summary button), else 0.
  int HitTest(TobgRow* row, TPoint point) override;
  // The widest of caption, data and totals, plus margins and buttons.
  int32_t CalcBestWidth(bool forPrint) override;
  bool IsGrouped() const override { return Grouped; }
  // A grouped column only for a target that takes grouped columns.
  bool IsIncludedIn(const TobOutputTarget& target) const override;
  TobgVerticalBar* GetBand() const override;
  int32_t GetBandLineTop(const TobgRow& row) const override;
  bool WrapsText() const override { return IsMultiLine(); }
  // The text height of the cell (wrapped in the column's width when multi-line) plus margins.
  int32_t MeasureCellHeight(TobgRow& row, bool inThread) override;

  // ---- other operations ------------------------------------------------------------------------
  // The total request of a summary row (groupCol nullptr: the group root's); a count reads back as
  // a total count while the grid counts null values.
  TobTotalRequest GetTotalInfo(int32_t summaryIndex, const TobgCol* groupCol) const;
  // A kind above 15 or not allowed changes nothing.
  void SetTotalInfo(int32_t summaryIndex, const TobgCol* groupCol, const TobTotalRequest& info);
  void TotalsChanged();
  TobFormatRec GetTotalFormat(uint8_t kind) const;
  void SetTotalFormat(uint8_t kind, const TobFormatRec& format);
  void ResetFormats();
  void SetHideSummaryZeroes(bool value);
  void SetNumberingStyle(uint8_t value);
  void SetShowHyperlinks(bool value);
  void SetUseWideText(bool value);
  bool IsMultiLine() const;
  int32_t GetMaxTextLength() const { return std::max(LongestData, LongestTotal); }
  AnsiString GetDisplayFormat() const;
  AnsiString GetMvSeparator() const { return Format.MvSeparator; }
  int32_t GetRightInBand() const { return BandLeft + GetWidth(); }
  int32_t GetListIndex() const;
  void SetListIndex(int32_t index);
  void SetRowIndex(int32_t value);
  void SetColIndex(int32_t value);
  void InvalidateTotalWidths();
  // Measures WidestData and LongestData over the grid's data rows when they are invalid.
  void MeasureDataWidths();
  // Hands a change (0 visibility, 1 width, 2 font, 3 colour) to the synchronised cluster.
  void NotifyChanged(int kind);
  // Paints the column's cell of the row in rect (background, text by the alignment).
  virtual void PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect);
  // The text a cell shows: wide text for wide columns, else the 8-bit text.
  WideString CellDisplayText(TobgRow& row) const;

  // ---- painting and measuring of the column's cells ------------------------------------------
  // The width the cell's text may use: over empty neighbours on its line when cells span.
  int32_t GetSpanWidth(TobgRow& row);
  // The paint of this column's own cell (it may be wider than the column when its text spans);
  // False when the cell lies right of the area being painted.
  bool PaintSpan(TCanvas& canvas, TobgRow& row, const TRect& clip, int32_t& width);
  // Decorations and content of a cell by the row's kind.
  void PaintCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect);
  // The text of a data cell.
  virtual void DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect);
  // The vertical line at the right edge; rect loses the line width.
  void DrawVertGridLine(TCanvas& canvas, TobgRow& row, TRect& rect);
  // Prints the cell at x (advanced by the column's width).
  void PrintCell(TCanvas& canvas, int32_t& x, TobgRow& row, int32_t y, int32_t& width);
  // "summary menus" shown and some total kind besides none allowed.
  bool ShowsSummaryButton() const;
  TobTextFlags GetTextFlags(TobgRow& row) const;
  // The summary button's square in a summary cell's content rectangle.
  TRect SummaryButtonRect(const TRect& content) const;
  bool IsCellSelected(TobgRow& row) const;
  // Whether the cell is painted as selected.
  bool IsCellShownSelected(TobgRow& row) const;
  // Measuring walks: a text at most half as long as the longest seen is not measured (unless the
  // grid's measure event wants every text).
  virtual void MeasureCell(TobgRow& row, bool forPrint);
  void MeasureRows(TobgRow& row, bool forPrint);
  void MeasureTotals(TobgRow& grouper, int32_t& count, bool forPrint);
  // The widest of data, totals and caption (with buttons), across a synchronised cluster.
  int32_t CalcDataWidth(bool forPrint);
  // What a width change does to the neighbours, by the sizing mode.
  void AfterWidthChange();
  bool NeedsRowHeights() const;
  // Geometry: the cell's rectangle in a row (inside its band line with bands); the caption's
  // rectangle in the caption row (without the strip; Full: the whole band cell).
  TRect GetCellRect(TobgRow& row) const;
  TRect GetCaptionRect(bool full) const;
  // Heights: the wrapped text's height in the column's width less indent (times the zoom), and
  // the content height a cell needs.
  int32_t MultiLineHeight(TobgRow& row, int32_t indent, bool forPrint);
  virtual int32_t GetCellContentHeight(TobgRow& row, bool forPrint);
  // The grouping level of a grouped column (its place among the grouped columns), else -1.
  int32_t GroupingLevel() const;

 protected:
  // Copies a format record into Format, splitting a label off its text.
  void StoreFormat(const TobFormatRec& format);
  bool InBandMode() const;
  // The horizontal cell padding: the cell margins, plus 1 with vertical lines.
  int32_t HorzPadding() const;
  // The grid's set of columns has this column at index; used by the Id check.
  bool IdTaken(int32_t value) const;
  // The columns of this column's line (its band line, else Cols), in order.
  std::vector<TobgCol*> LineColumns() const;
  // Left and right edges for spanning (inside the band with bands).
  int32_t SpanLeft() const;
  int32_t SpanRight() const;
  void MeasureText(const WideString& text, TobgRow& row, bool forPrint, int32_t& widest, int32_t& longest);
  // The button's square comes from area (the cell inside its margins); rect is the text's.
  void DrawSummaryButton(TCanvas& canvas, TobgRow& row, const TRect& area, TRect& rect);
};

// Reads the cell through the column's protocol; the value callback of a data column.
using TobColumnValueReader = std::function<void(const TobgColumn& column, TobgRow& row, TDozoVariant& value)>;
// The cell functions of data columns belong to the views built on the grid; they install the
// factory (asText: the cell's text, else its typed value). Without one, no function is built.
using TobCellFunctionMaker = std::function<TobFunctionPtr(TobgColumn& column, bool asText)>;
void SetColumnCellFunctionMaker(TobCellFunctionMaker maker);

class TobgColumn : public TobgCol {
 public:
  // Over a storage field (the column's virtual constructor).
  TobgColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage);
  // Over a dataset field: its type, name, display name, alignment; a float field's precision,
  // a memo field's word wrap.
  TobgColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage);
  // Named, optionally owning the storage; the caption is the field name.
  static TobgColumn* CreateNamed(TobCustomDBGrid* grid, bool ownsStorage, const AnsiString& fieldName,
                                 TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage);
  ~TobgColumn() override;

  // Fields (after those of TobgCol, in order).
  TRect FilterRect;
  TField* Field = nullptr;
  uint8_t SortByKind = 0;
  TobgCol* SortByCol = nullptr;
  TobMvPosition SavedMvDisplay;
  bool OwnsStorage = false;
  bool IsLinkFilter = false;
  TobFilterDlg* FilterDialog = nullptr;
  TobDataStorage* Storage = nullptr;
  AnsiString FieldName;
  int32_t FieldIndex = 0;
  uint8_t SortOrder = 0;
  std::unique_ptr<TobFilter> Filter;
  TDozoVarArray FilterValues;
  bool HasEmptyValues = false;  // an empty cell was met while FilterValues were collected
  bool OffersBlankEntries = false;
  uint8_t FilterOperator = 4;
  uint16_t FilterOperators = 0x0FFF;
  // ---- grouping: the list position before the column was grouped (-1: never grouped) ----
  int32_t SavedListIndex = -1;

  // ---- the data column's slots ---------------------------------------------------------------
  virtual void SetSortOrder(uint8_t order);
  virtual bool PrefersRightAlign() const { return false; }
  virtual TobFilterDlg* CreateFilterDialog();
  virtual void CopyAppearanceTo(TobgColumn& target) const;
  virtual void CollectFilterValues() {}
  // A new column of the same class over the storage's field, with this column's appearance.
  virtual TobgColumn* Clone(TobCustomDBGrid* grid, TobDataStorage* storage, int32_t fieldIndex) const;
  virtual TobFunctionPtr CreateCellFunction(bool asText);
  // The condition of one filter value; nullptr when the text and operator do not go together.
  virtual TobFunctionPtr CreateCondition(int32_t operatorIndex, bool caseSensitive, const WideString& text);

  // ---- overrides ---------------------------------------------------------------------------------
  void ColumnChanged() override;
  uint8_t GetDataType() const override;
  uint8_t GetTypeClass() const override;
  void ShowFilterDropDown() override;
  bool HasData() const override { return true; }
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  bool IsCellEmpty(TobgRow& row) const override;
  // A data row's cell in one read of the storage (ReadDisplayText).
  TCellRead ReadCell(TobgRow& row, bool wantText, AnsiString& text) const override;
  void GetCellVariant(TobgRow& row, Variant& v) const override;
  void GetCellValue(TobgRow& row, TDozoVariant& value) const override;
  uint16_t GetAllowedTotalKinds() const override;
  void SetWordWrap(bool value) override;
  uint8_t GetFieldKind() const override;
  int32_t GetButtonsWidth() const override;
  void FormatChanged() override { FilterValues.clear(); }
  void SetMvSeparator(const AnsiString& s) override;
  void ResetPosition(int32_t listIndex, int32_t colIndex) override;
  bool CanDropInto(TobCustomDBGrid* grid) const override { return grid != Grid(); }
  WideString GetName() const override;
  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  void ApplyProperties(const TobObjectProperties& props) override;
  TobgObjectFactory Factory() const override;
  bool GetVisible() const override;
  bool IsScrollable() const override { return TobgCol::IsScrollable() && !Grouped; }
  bool IsStretchable() const override { return TobgCol::IsStretchable() && !Grouped; }
  int GetScrollKind() const override { return Grouped ? skGrouped : skScrolling; }
  bool IsDataColumn() const override { return true; }

  // ---- other operations ------------------------------------------------------------------------
  bool IsFiltered() const;
  void ClearFilter();
  bool CanSortBy(uint8_t kind, const TobgCol* col) const;
  void SetSortBy(uint8_t kind, TobgCol* col);
  void GetRawText(TobgRow& row, AnsiString& s) const;
  void GetRecordRawText(int32_t record, AnsiString& s) const;
  void GetRecordText(int32_t record, WideString& w) const;
  int32_t GetValueCount(TobgRow& row) const;
  void GetMvVariant(TobgRow& row, int32_t index, Variant& v) const;
  void SetFilterFromText(const WideString& text);
  WideString GetFilterText() const;
  WideString ValueToText(const TDozoVariant& value) const;
  void CopyFormatsTo(TobgColumn& target) const;
  // Another data column orders its groups by this one.
  bool IsReferenced() const;
  // The drop-down confirmed: its function becomes the filter.
  void ApplyFromDialog(TobFilterDlg& dialog);
  // "Last/Next N days" chosen in the drop-down: asks for N (7 by default).
  void NearestDaysChosen(TobFilterDlg& dialog, int32_t direction);
  // The grid freed the drop-down.
  void FilterDialogFreed() { FilterDialog = nullptr; }
  // The multi-value position of a data row's cell.
  TobMvPosition CellPosition(const IobgCellRow& row) const;
  // The filter strip height under the caption row the drop-down opens over.
  std::function<int32_t()> FilterStripHeight;

 protected:
  void FilterChanged();
  const TobLocality& GridLocality() const;
};

// The row-header column: fixed at the left of the table, never exported.
class TobgSideHead : public TobgCol {
 public:
  explicit TobgSideHead(TobCustomDBGrid* grid);
  bool IsIncludedIn(const TobOutputTarget& target) const override { return false; }
  int GetScrollKind() const override { return skFixedSideHead; }
  int32_t CalcBestWidth(bool forPrint) override { return Width; }
  bool IsSideHead() const override { return true; }
  // Only the separator line under the cell.
  void PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect) override;
};

}  // namespace dozo
