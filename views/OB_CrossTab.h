#pragma once
// The pivot grid: the values of the row fields become rows, those of up to 16 column fields
// columns, and every cell shows one total per data definition over the source records that fall
// into its row and column. Subtotal rows and columns close every group level; a grand total row
// and column close the table.
//
// Changing the fields rebuilds (rows, columns or both); changing only the data definitions
// inserts or removes totals at one index. Totals are computed per record with de-duplication of
// (record, item) per cell when a column involved reads multi-values item by item, else bottom up
// from the body rows.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <unordered_map>
#include <vector>

#include "OB_CrossTabBars.h"
#include "OB_DB_Aux.h"
#include "OB_GridDataRows.h"
#include "OB_CrossTabDefs.h"
#include "OB_Grid.h"
#include "SRF_Reader.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EobCrossTabException, Exception);
DOZO_DECLARE_EXCEPTION(EobTooManyColumnFormers, EobCrossTabException);

inline constexpr int32_t MaxColumnFields = 16;
// DataCells: records 0..15 the headings, 16 the definition captions, 17 on the generic rows.
inline constexpr int32_t SubHeadRecord = 16;
inline constexpr int32_t FirstGenericRecord = 17;

using TctHeadings = TobTypedList<TctHeading, TobgRow>;
using TctSideHeads = TobTypedList<TctSideHead, TobgVerticalBar>;

// The rows of the pivot in display order, laid out one under the other.
class TctRowsRoot : public TobgRow {
 public:
  explicit TctRowsRoot(TobCustomDBGrid* grid);
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  bool IsOnScreen() const override { return false; }
  int GetRowKind() const override { return rkGroupRoot; }
  WideString GetName() const override { return u"CrossTabRows"; }
  // The heading rows and the caption row, then the rows (OB_CrossTabCommands.cpp).
  void Export(TobDBGridExport& exporter) override;
};

class TobCustomCrossTabGrid : public TobCustomDBGrid, public IctPivotHost {
 public:
  using TGridEvent = std::function<void(TobCustomCrossTabGrid& grid)>;
  using TDataDefEvent = std::function<void(TobCustomCrossTabGrid& grid, TobCrossDataDef& def)>;

  explicit TobCustomCrossTabGrid(TComponent* owner = nullptr);
  ~TobCustomCrossTabGrid() override;

  // ---- fields ---------------------------------------------------------------------------------
  std::unique_ptr<TobDataStorage> SourceStorage;
  // Per source record: the Ids of the column filters that reject it.
  std::vector<TobFilterIds> RecordFilters;
  TctCellStorage SideCells;
  TctCellStorage DataCells;
  TobVariantColumns RowFields{false};
  TobVariantColumns ColumnFields{false};
  TobColumns SourceColumns{true};
  TobCrossDataDefs DataDefs;
  TctHeadings Headings{true};
  TobDataRows PivotRows{false};  // the grid rows in display order
  TctSideHeads SideHeads{true};  // also in the grid's columns, which never free them
  std::unique_ptr<TctSubHead> SubHead;
  // Measures texts in the zoomed fonts for the best widths on screen (made when first needed).
  std::unique_ptr<TobBitmaps> ZoomedMeasurer;
  TDataDefEvent OnDataDefFormat;
  TGridEvent OnDataDefsChange, OnColumnFieldsChange, OnRowFieldsChange;
  int32_t LeafColumnCount = 0;
  int32_t BodyRowCount = 0;
  WideString MenuCaption;
  std::vector<TColor> RowLevelColors, ColumnLevelColors;
  TColor LightLineColor = 0;
  std::unique_ptr<TctRowNode, TAVLNodeDeleter> RowRoot;
  std::unique_ptr<TctCrossTabTotalRow> GrandTotalRow;
  std::unique_ptr<TctCrossTabTotalColumn> GrandTotalColumn;

  // ---- the source ------------------------------------------------------------------------------
  // Takes the storage and makes one source column per field (named as given, else "F<i>");
  // clears the design, the grid's columns and the record filters.
  void SetSourceData(std::unique_ptr<TobDataStorage> storage, const std::vector<AnsiString>& names);
  // Takes over the columns and records of a data grid: a copy of its reader when it reads a data
  // file and allRecords is set (no cells copied), else copies of the values (without allRecords
  // only of the visible rows). fieldNames (nullptr: every column) names the columns in order.
  // takeDesign: the grouping becomes the row fields and the first total that applies of
  // dataColumn (-1: of every column in order) the one data definition.
  void PopulateFromGrid(TobCustomDBGrid& grid, bool allRecords, bool takeDesign,
                        const std::vector<AnsiString>* fieldNames, int32_t dataColumn, bool visibleColumnsOnly);
  // Takes over the source columns and records of another pivot.
  void PopulateFromCrossTab(TobCustomCrossTabGrid& other);
  // Filters the records by the column's filter: a row or column field read item by item keeps a
  // record in the groups of its accepted items only.
  void ApplyFilter(TobgColumn& column, TobFilter& filter);
  // A column filter's change (the filter drop-down, a filter set in code): a side head's or a
  // source column's filter filters the records through the overload above; any other only lays
  // out, since the pivot's rows are not filtered through the grid's.
  void ApplyFilter(TobgColumn* column, TobFilter& filter) override;
  // The filter of a grid column, of the source column of a heading or side head, or of a source
  // column; nullptr for none.
  TobFilter* GetColumnFilter(TobgCol& column) const;
  // Sets the function on the field's side head, else heading, else source column filter.
  void SetColumnFilter(const AnsiString& fieldName, TobFunctionPtr function);
  uint8_t GetColumnSortOrder(TobgCol& column) const;
  void ClearAllFilters() override;
  // The visible heading rows and the caption row are searched too, before the grid's rows.
  bool Search(TobSearchCriteria& criteria, TobgCol* col) override;
  // The visible heading rows and the caption row.
  int32_t GetCaptionRowsHeight() const override;
  // After the grid's title panel the visible heading rows, then the caption row, one under another.
  void PrintTitlePanel(TCanvas& canvas, TobPrintWalk& walk, uint8_t flags) override;
  // Caption row wide text; side heads: heading rows wide text, total rows text, else the row
  // field's type; data columns: heading rows text in totals, else the column field's type, other
  // rows the value type of the one definition (none for several).
  TFieldType GetCellDataType(TobgRow* row, TobgCol* col) override;

  // ---- commands ----------------------------------------------------------------------------------
  // Exchanges rows and columns (and the lines and positions of the definitions).
  void Transpose();
  // 0 left, 1 right, 2 centre; a definition outside the list is an EListError.
  void SetDataDefAlignment(int32_t index, uint8_t alignment);
  // Over the total rows and columns but the grand totals: 0 all expanded (or none), 1 all
  // collapsed, 2 mixed.
  int32_t GetExpansionState() const;
  // The Expanded flags as bits in tree order from the grand total; a string of another length
  // than the totals is ignored.
  TobExpansionInfo GetRowExpansion() const;
  void SetRowExpansion(const TobExpansionInfo& info);
  TobExpansionInfo GetColumnExpansion() const;
  void SetColumnExpansion(const TobExpansionInfo& info);
  // Whether "Show All Totals" is what the menu offers: some heading or side head hides its totals.
  bool OffersShowAllTotals() const;
  // Every total column but the grand total shown or hidden, every level's flag set alike.
  void ShowHideAllTotals();
  // The subtotal columns of the heading's level shown or hidden, and its flag with them.
  void ToggleHeadingTotals(TctHeading& heading);
  // Which totals show: the headings' and side heads' ShowTotals flags, then the visibility of
  // every total column but the grand total in tree order. Setting a state of another shape (the
  // design changed since) does nothing; nothing is recorded for undo.
  std::vector<uint8_t> GetTotalsState() const;
  void SetTotalsState(const std::vector<uint8_t>& state);
  // The caption of the show/hide-total item for a heading or side head ("" for no item).
  WideString TotalsItemCaption(TobgCol* column, TctHeading* heading) const;
  WideString AllTotalsItemCaption() const;
  // The file information of a shared data file; a cleared record otherwise.
  void GetFileInfo(TobFileInfo& info) const;
  void StopThreads() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Fires at the end of ApplyFilter with the filter applied.
  std::function<void(TobCustomCrossTabGrid& grid, TobFilter& filter)> OnFilterApplied;

  // ---- design ----------------------------------------------------------------------------------
  void Rebuild(uint8_t flags);
  void SetRowFields(const std::vector<AnsiString>* names);
  void SetColumnFields(const std::vector<AnsiString>* names);
  void SetDesign(const std::vector<AnsiString>& rowNames, const std::vector<AnsiString>& columnNames);
  int32_t DefineData(const AnsiString& columnName, uint8_t totalKind, uint8_t interLeveling, int32_t line,
                     int32_t position);
  int32_t DefineFormulaData(TobFunctionPtr formula, const WideString& caption, int32_t line, int32_t position);
  void UndefineData(int32_t index);
  void UndefineAllData();
  void Clear() override;
  TobgColumn* FindDataColumn(const AnsiString& name) const;
  TobgColumn* FindSourceColumn(const AnsiString& name) const;
  // Undo items find the source columns too (by GetName, exact), and caption a side head or a
  // heading after its source column.
  TobgVerticalBar* FindSourceColumnByName(const WideString& name) const override;
  bool SourceCaptionOf(const TobgBar& bar, WideString& caption) const override;
  // The source columns list the values of the source records that pass the pivot's filters.
  bool FilterValuesFromStorage(const TobgColumn& column) const override {
    return SourceStorage && column.Storage == SourceStorage.get();
  }
  bool RecordPassesFilter(int32_t record) const override { return IsRecordIncluded(record); }
  // The cell shown at (row, column); logs and raises EListError when it does not exist.
  TobDataCell& GetDataCell(TobgRow& row, TobgCol& column);
  TctTotal* GetTotal(const TobgRow& row, const TobgCol& column, int32_t index) const;
  // The same for a generic row and column (every data cell of a generic row is a total cell).
  TctTotal* CellTotal(const TctGenericRow& row, const TctGenericColumn& column, int32_t index) const {
    auto* cell = static_cast<TobTotalCell*>(DataCells.FindCell(row.RecordNo, column.FieldIndex));
    if (!cell || index < 0 || index >= static_cast<int32_t>(cell->Totals.size())) return nullptr;
    return cell->Totals[static_cast<size_t>(index)].get();
  }
  bool HasDataArea() const { return RowFields.Count() > 0; }
  uint8_t AcceptedTotalKind(uint8_t kind, const TobgCol& column) const;
  void ApplySideHeadWidthLimit();

  // ---- totals ----------------------------------------------------------------------------------
  void CalculateTotals(int32_t first, int32_t last);
  void Recalculate() override;
  // Inline: the record loops of the totals ask once per record.
  bool IsRecordIncluded(int32_t record) const {
    if (record < 0 || record >= static_cast<int32_t>(RecordFilters.size())) return true;
    return RecordFilters[static_cast<size_t>(record)].IsEmpty();
  }
  bool HasIncludedRecord(const TctBaseInfoTree& baseInfo) const;
  // Records are rejected and accepted again by the filter Id.
  void SetRecordRejected(int32_t record, int32_t filterId, bool rejected);
  // Filters the generic rows and columns by the record filters (Hidden), then recalculates.
  void ApplyRecordFilters(bool enabled);
  // Number of CalculateTotals runs that took the per-record path (for tests).
  int32_t PerRecordRuns = 0;
  int32_t BottomUpRuns = 0;

  // ---- rows and columns -------------------------------------------------------------------------
  std::vector<TctGenericColumn*> DataColumns() const;
  int32_t TotalRowCount() const;
  int32_t TotalColumnCount() const;
  // Reverses a level's order (after a sort order change) and recalculates running definitions.
  void ReorderRows(int32_t level);
  void ReorderColumns(int32_t level);
  TctGenericColumn* FirstShownDataColumn() const;
  // The unique names of the generic columns (an identifier; a numeric suffix on a collision).
  void RenameColumns();
  // A column a transposition made joins the grid's columns.
  void AppendColumn(TctGenericColumn* column);
  void AppendRow(TctGenericRow* row);
  // Top-level elements a transposition made (their parent is the new grand total).
  void AdoptColumn(std::unique_ptr<TctGenericColumn> column) { adoptedColumns_.push_back(std::move(column)); }
  void AdoptRow(std::unique_ptr<TctGenericRow> row) { adoptedRows_.push_back(std::move(row)); }
  int32_t NewGenericRecord();
  int32_t NewDataField();
  void ReportStep(const WideString& message);

  // ---- IctPivotHost ----------------------------------------------------------------------------
  TobCustomDBGrid* GetGrid() override { return this; }
  TColor GetGridColor() const override { return const_cast<TobCustomCrossTabGrid*>(this)->Color(); }
  const TFont& GetGridFont() const override { return const_cast<TobCustomCrossTabGrid*>(this)->Font(); }
  const TobLocality& GetLocality() const override { return *Locality; }
  bool IsDefaultCellColor(TobgRow*, TobgCol*) const override { return true; }
  TColor GetCellBackColor(TobgRow*, TobgCol*) const override { return GetGridColor(); }
  bool IsDefaultCellFont(TobgRow*, TobgCol*) const override { return true; }
  const TFont& GetCellFont(TobgRow*, TobgCol*) const override { return GetGridFont(); }
  // The format text of the first attached condition format of the definition matching the cell.
  bool FindDataDefCondFormat(const TobCrossDataDef& def, TobgRow* row, TobgCol* col, WideString& text) const override;
  void RemoveDataDefCondFormats(const TobCrossDataDef& def) override;
  void RecordDataDefUndo(TctDataDefChange change, TobCrossDataDef& def) override;
  void BeginUpdate() override { TobCustomDBGrid::BeginUpdate(); }
  void EndUpdate() override { TobCustomDBGrid::EndUpdate(); }
  void DataDefChanged(TobCrossDataDef& def, bool remeasure) override;

  // ---- grid slots ------------------------------------------------------------------------------
  void UpdateRowHeights() override;
  std::vector<TobgRow*> HeaderRows() const override;
  void ClearColumns() override;
  void ExpandAll() override;
  void CollapseAll() override;
  TobShowOptions DefaultShowOptions() const override;
  TobBehaviourOptions DefaultBehaviourOptions() const override;
  TobPrintOptions DefaultPrintOptions() const override { return TobPrintOptions::FromMask(0x58); }
  TobPrintOptions GetAvailablePrintOptions() const override { return TobPrintOptions::FromMask(0x302); }

  // ---- function trees over the pivot's cells and columns (XMLToolsV3.h) ----
  std::unique_ptr<TobFuncLoader> CreateFuncLoader() override;
  // Cell references written as references (TqelFuncSaver), so the FILTERS element reads back.
  std::unique_ptr<TobFuncSaver> CreateFuncSaver() override;

 protected:
  // The source storage a design's fields read (the column's own storage, else SourceStorage).
  TobDataStorage* StorageOf(const TobgColumn& column) const;

 private:
  friend class TctGenericRow;
  friend class TctBodyRow;
  friend class TctTotalRow;
  friend class TctBodyColumn;
  friend class TctTotalColumn;

  struct TPathStep {
    int32_t Level;
    int32_t Item;
  };
  std::vector<TobgColumn*> LookupFields(const std::vector<AnsiString>& names) const;
  static bool SameFields(const TobVariantColumns& fields, const std::vector<AnsiString>* names);
  void RefillFields(TobVariantColumns& fields, const std::vector<TobgColumn*>& columns);
  void SetFormerFields(bool rows, const std::vector<AnsiString>* names);
  void EnsureRowsRoot();
  void TakeOutGridColumns();
  void ClearRows();
  void RebuildSideHeads();
  void RebuildHeadings();
  void IndexRecordIntoColumns(int32_t record, TctColumnTree& tree, int32_t level, std::vector<TPathStep>& path);
  void IndexRecordIntoRows(int32_t record, TctRowTree& tree, TctTotalRow* parent, int32_t level,
                           std::vector<TPathStep>& path);
  // False (nothing changed) when some level's value is a multi-value: the caller walks the paths.
  bool IndexSingleValuedRecordIntoColumns(int32_t record);
  bool IndexSingleValuedRecordIntoRows(int32_t record);
  TctBaseInfoTree& LeafSetOf(TctColumnNode& node);
  TctColumnTree& ChildColumnTree(TctColumnNode& node, int32_t level);
  TctBodyRow& BodyRowOf(TctRowNode& node, TctTotalRow* parent);
  TctRowTree& ChildRowTree(TctRowNode& node, TctTotalRow* parent, int32_t level);
  void BuildColumns(TctColumnNode& root);
  void BuildColumnNode(TctColumnNode& node, TctTotalColumn* parent, int32_t level);
  void PopulateColumns(TctColumnNode& root);
  void PopulateColumnNode(TctColumnNode& node, std::vector<std::unique_ptr<TctHeadCell>>& path, int32_t level);
  void BuildRows(bool building);
  void BuildRowNode(TctRowNode& node, std::vector<const TctRowNode*>& path, bool building);
  void FillTotalCells();
  void SideHeadSizing();
  void AddDefinitionToPivot(int32_t index, bool calculate);
  void RemoveDefinitionFromPivot(int32_t index);
  void RemeasureValueColumns();
  void MoveDefinitionInPivot(int32_t from, int32_t to);
  void RelinkFormulas(bool createMissing);
  void ForEachTotalCell(const std::function<void(TobTotalCell&, int32_t field)>& f);
  std::vector<TctGenericRow*> AllGenericRows() const;
  bool UsesItemWiseColumn(int32_t first, int32_t last) const;
  // One pass over the records for definitions over the same values.
  void CalculatePerRecord(const std::vector<int32_t>& defs);
  bool CalculateRowsOnly(const std::vector<int32_t>& defs);
  void CalculateBottomUp(const std::vector<int32_t>& defs);
  void MergeBottomUp(int32_t def);
  void ChainCarries(int32_t def);
  // Adds the value of one (record, item) key at (row, column) and every enclosing cell the key has
  // not reached yet; with collect, lists those cells' totals instead of adding.
  void AddValueAt(int32_t def, TctGenericRow& row, TctGenericColumn& column, const TDozoVariant& value,
                  std::vector<uint64_t>& reached, std::vector<TctTotal*>* collect = nullptr);
  void RecordPlaces(int32_t record, std::vector<TctBodyRow*>& rows, std::vector<TctGenericColumn*>& columns) const;
  TctValueCursor DefinitionCursor(int32_t def) const;

  std::unique_ptr<TctColumnNode, TAVLNodeDeleter> columnRoot_;
  std::vector<TctValueCursor> rowCursors_, columnCursors_;  // per level, while indexing
  std::vector<uint8_t> rowKinds_, columnKinds_;             // the fields' display kinds, while indexing
  TctIndexNodeCache nodeCache_;                             // while indexing
  // The dimension's leaf sets filled when first read, while indexing.
  std::shared_ptr<TctLeafFiller> leafFiller_;
  bool columnsBuilt_ = false;
  // Per source record: its leaf columns (the field indexes of the body columns it falls into).
  std::vector<int32_t> recordColumn_;
  std::unordered_multimap<int32_t, int32_t> extraRecordColumns_;
  std::vector<TctBodyColumn*> leafColumns_;  // by leaf number
  // Per source record: the BodyIndex of the first body row it falls into (-1: none); the others
  // in extraRecordRows_.
  std::vector<int32_t> recordRow_;
  std::vector<TctBodyRow*> bodyRows_;  // by BodyIndex, as the row index made them
  std::unordered_multimap<int32_t, TctBodyRow*> extraRecordRows_;
  // Per source record: bit 0 it falls into more than one body row, bit 1 into more than one column.
  std::vector<uint8_t> recordHasExtras_;
  std::vector<std::unique_ptr<TctGenericColumn>> adoptedColumns_;
  std::vector<std::unique_ptr<TctGenericRow>> adoptedRows_;
  void ResetRecordFilters();
  // Set while ClearAllFilters empties every filter: it re-evaluates the records once itself.
  bool clearingFilters_ = false;
  void ClearSource();
  void RefreshAfterFilter(TobgColumn* itemWiseColumn, TobFilter* filter);
  TobgColumn* SourceOf(TobgCol& column) const;
  TctHeading* HeadingOver(const TobgCol& column) const;
  TctSideHead* SideHeadOver(const TobgCol& column) const;
  void ReaderLoaded();
  // A copy of the reader whose progress is this grid's progress (kind pkDataGrid) and whose
  // load notification calls ReaderLoaded.
  std::unique_ptr<TDozoReader> CopyReader(TDozoReader& reader);

  // ---- in-place transposition (OB_CrossTabTranspose.cpp) ---------------------------------------
 public:
  // The headings' sort orders carried over to the side heads by the last transposition.
  std::vector<uint8_t> SavedSortOrders;

 private:
  // Moves the built table's rows, columns and cells to exchanged places; nothing is recomputed.
  void TransposeInPlace();
  // The row index went with a transposition: the next rebuild of the columns rebuilds the rows.
  bool rowIndexStale_ = false;
  // Set while a transposition runs: the threads were stopped at its start (every column it makes
  // would stop them again).
  bool threadsStopped_ = false;
  // The colours of n levels from the start to the end colour.
  static std::vector<TColor> PivotLevelColors(TColor start, TColor end, int32_t n);

  // ---- header menu, options and cell colours (OB_CrossTabCommands.cpp) ---------------------------
 public:
  // What a header-menu command acts on.
  struct TctMenuTarget {
    enum TKind : uint8_t { mtNone, mtDataDef, mtHeading, mtRow, mtColumn };
    TKind Kind = mtNone;
    TobCrossDataDef* DataDef = nullptr;
    TctHeading* Heading = nullptr;
    TctRow* Row = nullptr;
    TobgCol* Column = nullptr;  // the column under the cursor (always set with a target)
  };
  // The header menu's items by command number: shown, enabled, checked, and captions that differ
  // from the command table's.
  struct TctMenuStates {
    std::set<int32_t> Visible, Enabled, Checked;
    std::map<int32_t, WideString> Captions;
    bool IsVisible(int32_t c) const { return Visible.count(c) > 0; }
    bool IsEnabled(int32_t c) const { return Enabled.count(c) > 0; }
    bool IsChecked(int32_t c) const { return Checked.count(c) > 0; }
  };
  TctMenuTarget MenuTarget;
  // Chooses the target under the client point; false (no menu) during a mouse operation, with a
  // filter drop-down open, or with no row or column there.
  bool GetPopupMenu(int32_t x, int32_t y);
  // A right click or the menu key: the grid's own menu, else the header menu at the target
  // GetPopupMenu chose.
  TPopupMenu* ContextMenuAt(TPoint client) override;
  void SetMenuTarget(const TctMenuTarget& target) { MenuTarget = target; }
  TctMenuStates GetHeaderMenuStates();
  void ExecuteMenuCommand(int32_t command);
  // The grid's own handling of a column command; 48 on a total column of level 0 also hides it.
  void ExecuteColumnCommand(int32_t command, TobgCol* column);
  TColor GetCellBackColor(TobgRow* row, TobgCol* col) override;
  void SetShowOptions(TobShowOptions options) override;
  void SetBehaviourOptions(TobBehaviourOptions options) override;
  void ResetToDefaults() override;
  void ApplySizeCommand(uint8_t mode) override;
  void Resize() override;
  void SetGridLineColor(TColor color) override;
  void SetFixedColor(TColor color) override;
  // A side head: its place in the caption row; a heading's field: the first side head's place in
  // that heading row; otherwise (-1, -1, -1, -1).
  TRect GetColRect(TobgCol* col);
  // The merge flags of the side-head cells (lines, text, buttons) and of the heading cells (lines
  // and text, buttons): runs of equal keys are drawn as one cell.
  void MarkSideHeadCells();
  void MarkHeadingCells();
  void BeforeHorzSizing() override;
  // The head cell under the mouse whose button is hot (nullptr, nullptr: none).
  TobgRow* HotCellRow = nullptr;
  TobgCol* HotCellCol = nullptr;
  // Appends a condition format of a data definition and marks its cells.
  void AddDataDefCondFormat(std::unique_ptr<TobgConditionFormat> format);
  // Every data-definition condition format marks its cells again (after the totals change).
  void RecheckDataDefCondFormats();
  // A definition's format (attached through the list: the dialog's SetConditionFormats, the state
  // reader, undo) marks the pivot cells its condition holds for.
  void RecheckConditionFormat(TobgConditionFormat& format) override;
  // The menu's items take the states and captions of the target (the grid's own states for a
  // grid column); an owner-drawn title item ahead of "Font..." names it (MenuCaption).
  void GetHeaderMenuStates(uint64_t& visible, uint64_t& enabled, uint64_t& checked) override;
  // An item's click runs the target's command; for a grid column the menu is then set to the
  // column and the grid's own handling runs it.
  void ExecuteMenuCommand(TMenuItem* item) override;
  // The grid's own handling of one column; 48 on a total column of level 0 also hides it.
  void ExecuteColumnCommand(TColMenuItem* item, TobgCol* column) override;
  // The visible head row, else the visible pivot row, that holds y (client coordinates).
  TobgRow* RowAtY(int32_t y, bool deep) override;
  // The title item of the header menu (made with the menu's first states; nullptr before).
  TMenuItem* MenuTitleItem = nullptr;

 private:
  void ExecuteOwnColumnCommand(int32_t command, TobgCol* column);
  void ExecuteTargetCommand(int32_t command);
  // Runs a header command; Show/Hide Total and Show/Hide All Totals become one undo step (the
  // caption is the item's) whatever columns and flags they change on the way.
  void RunTotalsUndoable(int32_t command, const std::function<void()>& run);
  bool ApplyColumnTotalsCommand(int32_t command, TobgCol* column);
  void EnsureMenuTitleItem();
};

// The concrete pivot grid (painting of the heading rows lives with the display).
class TobCrossTabGrid : public TobCustomCrossTabGrid {
 public:
  using TobCustomCrossTabGrid::TobCustomCrossTabGrid;
  void PaintContent() override;
  // With "buttons highlighting": a head cell's button (or a title cell's button area) under the
  // mouse becomes the hot cell (OB_CrossTabCommands.cpp).
  void UpdateHotTracking(int32_t x, int32_t y) override;
  // The head cell whose button (or title cell whose button area) lies at the client point;
  // false when none does.
  bool HeadButtonAt(int32_t x, int32_t y, TobgRow*& row, TobgCol*& col);
  // A button of a head cell: the caption row's title cells flip their side head's sort order, a
  // heading row's title cell its heading's; a total row's button expands or collapses the total
  // row of that level, a heading cell's button the total column of its heading.
  void CellButtonClick(TobgRow* row, TobgCol* col);
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

}  // namespace dozo
