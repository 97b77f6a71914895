#pragma once
// The data grid of the analysis window: the grid control over a ".dozo" data file (its rows hold
// only record numbers; cells are read from the reader on demand) or over a dataset (records
// copied into an in-memory storage through a read-only data link). Its rows live in an index
// tree, one level per grouped column plus one for the sort column, from which the group tree
// is built again from the level that changed; the rebuild runs on the calling thread or, with
// the behaviour option "Allow primary thread change", on one waited worker.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DbDataSet.h"
#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaderMenu.h"
#include "OB_GridHeaders.h"
#include "OB_GridThreads.h"
#include "OB_ThreadSwitcher.h"
#include "OB_GroupingDialogs.h"
#include "OBDBGridMenus.h"
#include "OB_UNDO.h"
#include "SRF_Reader.h"

namespace dozo {

class TobDBGrid;
class TobgComputableColumn;
class TobRAMStorage;
class TUndoComplexGrouping;
struct TobDBGridKeys;
struct TobFuncDlgData;

// The row-header column: 11 pixels in the fixed colour; the current row's header carries a
// black triangle pointing right.
class TobgIndicator : public TobgSideHead {
 public:
  explicit TobgIndicator(TobCustomDBGrid* grid);
  WideString GetName() const override { return u"Indicator"; }
  int32_t GetMinWidth() const override { return 11; }
  int32_t GetMaxWidth() const override { return 11; }
  void PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect) override;
};

// The read-only link to the data source of a dataset-bound grid.
class TobGridDataLink : public TDataLink {
 public:
  TobGridDataLink() { ReadOnly = true; }
};

// Loads the rest of a dataset after the first rows are shown.
class TobgDataLoadThread : public TobgThread {
 public:
  explicit TobgDataLoadThread(TobDBGrid* grid);
  ~TobgDataLoadThread() override;

 protected:
  void Execute() override;

 private:
  TobDBGrid* grid_;
};

// One index rebuild handed to the waited worker.
class TobgUpdateIndexThread : public TobThreadToWait {
 public:
  TobgUpdateIndexThread(TobDBGrid* grid, TobGridIndexingData& data);
  ~TobgUpdateIndexThread() override;

 protected:
  void DoWork() override;

 private:
  TobDBGrid* grid_;
  TobGridIndexingData& data_;
};

// The summary-caption event: the grid, the column, the row's group column, the row's index
// among its grouper's summary rows, the row.
using TobSummaryCaptionEvent =
    std::function<void(TobDBGrid& sender, TobgCol* col, TobgCol* groupCol, int32_t index, TobgSummary* row)>;

// How the grid opens a data file (the reader class): the file name and the three progress
// handlers.
using TobReaderFactory = std::function<std::unique_ptr<TDozoReader>(
    const WideString& fileName, TDozoProgressStart start, TDozoProgressStep step, TDozoProgressEnd end)>;

// ---- grouping by periods, ranges and custom groups; formula columns ---------------------------

// ---- new views from a grouping level -------------------------------------------------------------

// How a new view is asked for. Level: the grouping level the view starts from (0 the whole data,
// the group count the data rows); Mode 0 from the row menu, 1 a saved view made again (passed
// on unchanged); AllRecords false: only the rows that are shown.
struct TobNewViewRequest {
  int32_t Level = 0;
  int32_t ExpandLevel = -1;
  int32_t Mode = 0;
  bool AllRecords = true;
};
// Supplies the grid that receives the view (left nullptr: no view); may change the request.
using TobNewViewEvent = std::function<void(TobDBGrid& sender, TobDBGrid*& target, TobNewViewRequest& request)>;

class TobDBGrid : public TobCustomDBGrid {
 public:
  explicit TobDBGrid(TComponent* owner = nullptr);
  ~TobDBGrid() override;

  // ---- fields ----------------------------------------------------------------------------------
  std::unique_ptr<TobGridDataLink> DataLink;  // only while bound to a data source
  std::unique_ptr<TobAVLNode> IndexRoot;      // its rows are the grid's data rows
  TobgSqnNoCol* SeqNoColumn = nullptr;        // owned by the column list
  std::unique_ptr<TobDataStorage> Storage;    // a reader, or the in-memory copy of a dataset
  TobReaderFactory ReaderClass;               // TDozoReader::CreateFromFile by default
  bool FromReader = true;
  int32_t LoadThreshold = 0;  // dataset records loaded before the rest goes to a thread; <= 0: all
  uint8_t SummaryClickMode = 2;
  bool RenumberPending = false;
  // What the sequence-number column was last measured for (-1: nothing yet).
  int32_t MeasuredNumberCount = -1;
  int32_t MeasuredNumberStyle = -1;
  bool HorzLayoutPending = false;
  int32_t ExpandLevel = -1;
  std::unique_ptr<TobgColCap> ColumnCaptions;  // with the band caption row it owns
  std::unique_ptr<TobgGroupingPanel> Panel;
  // Rebuilds run so far (diagnostics and tests).
  int32_t RebuildCount = 0;
  TGridNotify OnExpansionChanged;

  // ---- the data grid's own slots (in slot order) ------------------------------------------------
  // Binds the grid to a data file; the name of the open file keeps reader, column data and rows.
  virtual void SetDataFileName(const WideString& fileName);
  virtual void CreateIndicator();
  // Fills the rows from the storage and rebuilds the index once.
  virtual void LoadRows();

  // ---- overrides ---------------------------------------------------------------------------------
  TobShowOptions DefaultShowOptions() const override;
  TobBehaviourOptions DefaultBehaviourOptions() const override;
  TobPrintOptions DefaultPrintOptions() const override;
  TobPrintOptions GetAvailablePrintOptions() const override;
  void SetShowOptions(TobShowOptions options) override;
  void RequestRebuild(int32_t level, TobRebuildReason reason) override;
  TColor GetCellBackColor(TobgRow* row, TobgCol* col) override;
  // A grouped column's colour is its group row's, and white printing asks each row: the walk
  // leaves those to GetCellBackColor.
  bool CellStylesFollowColumns() const override { return true; }
  void PaintContent() override;
  void UpdateNumbering() override;
  void SetNumberingMode(uint8_t mode) override;
  void NumberingStyleChanged() override;
  void SetExpandLevel(int32_t level) override;
  void ClearCellStyles() override;
  void ClearColumns() override;
  void ExpandAll() override;
  void CollapseAll() override;
  // The control's defaults, no grouping or sorting, the columns back in storage field order
  // after the indicator and the sequence-number column.
  void ResetToDefaults() override;
  void AfterHorzSizing() override;
  TobgRow* RowAtY(int32_t y, bool deep) override;
  // A data source or a dataset field going away: the grid lets go of it.
  void Notification(TComponent* component, TOperation operation) override;

  // ---- binding -----------------------------------------------------------------------------------
  TDataSource* GetDataSource() const { return DataLink ? DataLink->DataSource() : nullptr; }
  void SetDataSource(TDataSource* source);
  // One column over a dataset field (its index: the in-memory storage's field count) or over a
  // data file's field, appended to the columns.
  TobgColumn* AddColumnForField(TField* field);
  TobgColumn* AddColumnForFieldDef(const TDozoFieldDef& def);
  // Copies the dataset's current record into the storage and appends its row; moves on.
  void LoadRecordFromDataSet();
  // The reader has loaded column slices: the columns hear of it (filtering on, not loading).
  void ColumnSlicesLoaded(TDozoReader& reader);
  TDozoReader* Reader() const;
  bool ReadsDataFile() const override { return Reader() != nullptr; }

  // ---- grouping by periods, ranges and custom groups; formula columns -------------------------
  // Header commands 4 (calendar), 5 (ranges), 6 (custom groups), 22 (clear highlights), 34 (new
  // formula column), 35 (edit its formula) and 36 (delete it) on the column; false for any other
  // command, which belongs to the grid control.
  bool ExecuteColumnCommand(int32_t command, TobgCol* column);
  // The header menu's per-column click: the commands above, else the grid control's.
  using TobCustomDBGrid::ExecuteColumnCommand;
  void ExecuteColumnCommand(TColMenuItem* item, TobgCol* column) override;
  // Groups by the list's levels in order, keeping the grouped columns that already match from
  // the top; a list equal to the current grouping changes nothing and rebuilds nothing.
  void ApplyCalendarGrouping(const TobCalendarGrouping& list);
  // text, or text + "_" + n with the first n from 1 that no data column has (case-insensitive).
  AnsiString MakeUniqueFieldName(const AnsiString& text) const;
  // Appends the column right after the anchor on the anchor's band line (and band), groups by it
  // at the deepest level when asked, and sizes it to its widest text unless suspended.
  void InsertComputedColumn(TobgComputableColumn* column, TobgColumn* anchor, bool group);
  // The first formula column that is the date part (0 .. 9) of the column; nullptr when none.
  TobgComputableColumn* FindDatePartColumn(int32_t partIndex, const TobgColumn& column) const;
  // After formula columns changed: rebuilds the groups from the level (ungrouped: the index).
  void RebuildAfterColumnChange(int32_t fromLevel);
  // Set while a grouping command runs: grouping requests no rebuild of its own.
  bool RebuildDeferred = false;
  TColEvent OnGroupByCalendar, OnNewColumn;

  // ---- new views from a grouping level -------------------------------------------------------
  // From the row (a data row, a group or its footer; nullptr: the whole data).
  void RequestNewView(bool allRecords, TobgRow* row);
  void OpenNewView(const TobNewViewRequest& request);
  // Fills the target with the data rows below the level (grouped by the deeper levels), or,
  // when the walk down the expanded groups ends on a collapsed level, with the table of that
  // level's group totals. False without a target.
  bool FillView(TobDBGrid* target, int32_t level, bool allRecords);
  TobNewViewEvent OnNewView;

  // ---- bands -------------------------------------------------------------------------------------
  // The band caption row keeps its height while hidden (layouts store it).
  void UpdateRowHeights() override;
  bool AreBandsShown() const;
  void SetShowBands(bool value);

  // ---- expansion snapshots (one bit per grouper, depth-first from the group root) ---------------
  void SaveExpansion(TobExpansionInfo& info);
  void RestoreExpansion(TobExpansionInfo& info);
  // The first grouper whose flag differs from its bit, or -1.
  int32_t FindExpansionChange(TobExpansionInfo& info);
  // Gives the grouper at the position the opposite of its bit (the root, 0, never).
  void ToggleExpansionAt(TobExpansionInfo& info, int32_t index);

  // ---- the index walk ----------------------------------------------------------------------------
  void BuildIndex(TobAVLNode& node, TobGridIndexingData& data);
  // The grouped columns in grouping order.
  std::vector<TobgColumn*> GetGroupColumns() const;
  // Groups by the columns in order (nothing: ungrouped) and rebuilds from level 0.
  void GroupBy(const std::vector<TobgColumn*>& columns);
  TobgGroupRoot* Root() const;
  // The background load of a dataset.
  void LoadRemainingRecords(TobgDataLoadThread& thread);
  void FinishBackgroundLoad(TobgDataLoadThread& thread);

  // ---- pop-up menus of rows, summaries and bands; highlight rules -------------------------------
  std::unique_ptr<TRowMenu> RowMenu;
  std::unique_ptr<TSummaryMenu> SummaryMenu;
  std::unique_ptr<TBandMenu> BandMenu;
  // The three menus, made once (their items translated); freed when the grid is suspended and
  // made again on their next use.
  void BuildPopupMenus();
  void SetSuspended(bool value) override;
  void BuildRowMenu();
  void BuildSummaryMenu();
  void BuildBandMenu();
  // The menu a right click at the client point opens, aimed at what was hit; nullptr: none (the
  // header menu is the control's, answered as headerMenu). Grids without a row menu override it.
  virtual TPopupMenu* GetPopupMenu(TPoint point, TPopupMenu* headerMenu = nullptr);
  // A right click or the menu key: GetPopupMenu with the grid's own menu or the header menu,
  // the header menu aimed at the column hit (or the selected columns).
  TPopupMenu* ContextMenuAt(TPoint client) override;
  void PopupSummaryMenu(TobgGrouper* group, TobgCol* col, TPoint screenPoint) override;
  bool IsOnBandButton(TobgListBand* band) override;
  void UpdateRowMenu();
  void UpdateColumnMenu();
  void UpdateBandMenu();
  void RowPopupClick(TMenuItem* item);
  // The summary menu's commands other than the total kinds.
  void RowMenuClick(TMenuItem* item, TobgSummary* row, TobgCol* col);
  void BandMenuClick(TMenuItem* item);
  void ApplyBandMenuItem(TMenuItem* item, TobgListBand& band);
  // A summary row for the column's level (nullptr: the report footers) at the end, at index, or
  // dropped.
  void AddSummaryBand(TobgCol* column);
  void InsertSummaryBand(TobgCol* column, int32_t index);
  void DropSummaryBand(TobgCol* column, int32_t index);
  // The header menu's states: the grid control's, then the data grid's rules for the menu's
  // columns (its "Clear" highlight entries filled, HighlightColumn set).
  void GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled, TobHeaderCommands& checked) override;
  // The data grid's rules over states already worked out for the columns; clearItem (command
  // 21, may be nullptr) gets one entry per highlight rule of a single data column.
  void AddDataGridMenuStates(const std::vector<TobgCol*>& cols, TobHeaderCommands& visible, TobHeaderCommands& enabled,
                             TobHeaderCommands& checked, TMenuItem* clearItem = nullptr);
  // The header menu's "New" highlight entries keep their comparison.
  TMenuItem* CreateHighlightEntry(int32_t index) override;
  // A "New" highlight entry: on the hot column for Tag 100, else on HighlightColumn.
  void HighlightValue(TMenuItem* item) override;
  // The highlight dialog for the comparison on the column; on OK the new rule is appended to
  // the grid's rules (one undo step). False when cancelled.
  bool HighlightColumnValue(const TobFuncClass& comparison, const WideString& comparisonCaption, TobgColumn& column);
  // Every rule but the entry's.
  void DeleteHighlight(TMenuItem* item);
  // The level a row stands for: the group count for a data row, a group's grouping level, the
  // level of a footer's group; 0 otherwise.
  int32_t RowLevel(TobgRow* row) const;
  // The table of the group totals at the deepest collected level (one row per group, one
  // column per total of that level), grouped by the other collected columns.
  bool FillTotalsView(TobDBGrid* target, std::vector<TobgColumn*> collected, bool allRecords);
  // A filled view's columns go into bands as a loaded grid's do; its first band takes this
  // grid's first band's caption.
  void PutViewColumnsInBands(TobDBGrid& target) const;
  TobgCol* HighlightColumn = nullptr;  // the header menu's column
  TGridNotify OnOpenHTML;
  TobSummaryCaptionEvent OnSummaryCaption;
  // Raised by the column editor once the user has changed the client data types of columns:
  // the grid and the changed columns (field name, new client data type). The handler may
  // regenerate the view and so free this grid: nothing of the grid is touched after it.
  using TobTypeChangeEvent = std::function<void(TobDBGrid& sender, const TobTypeChangesInfo& items)>;
  TobTypeChangeEvent OnTypeChange;
  // What the column editor calls with the changes it made (nothing happens for none).
  void ColumnTypesChanged(const TobTypeChangesInfo& items) {
    if (items.empty() || !OnTypeChange) return;
    const TobTypeChangeEvent handler = OnTypeChange;  // outlives the grid if the handler frees it
    handler(*this, items);
  }
  // ---- function trees over the grid's columns (XMLToolsV3.h) ----
  std::unique_ptr<TobFuncLoader> CreateFuncLoader() override;
  // Cell references written as references (TqelFuncSaver), so the FILTERS element reads back.
  std::unique_ptr<TobFuncSaver> CreateFuncSaver() override;
  // Every data row the grid loads is made here (grids with their own row class override it).
  virtual TobgTrueDataRow* NewDataRow(int32_t recordNo) { return new TobgTrueDataRow(this, recordNo); }

 private:
  friend class TobgDataLoadThread;
  // The frame of the three grouping commands: one undo step, one rebuild from *fromLevel.
  void RunGroupingChange(const AnsiString& caption, const std::function<bool(int32_t& fromLevel)>& change);
  void GroupByRange(TobgColumn& column);
  void CustomGroupingOf(TobgColumn& column);
  void NewFormulaColumn(TobgColumn* anchor);
  void EditFormulaColumn(TobgComputableColumn& column);
  void DeleteFormulaColumn(TobgComputableColumn& column);
  void ClearHighlightsOf(TobgColumn& column);
  // Runs the dialog until the formula parses or it is cancelled; apply makes the change with
  // recording locked and answers the change's undo item (made only when record is set).
  void RunFormulaDialog(TobFuncDlgData& data,
                        const std::function<std::unique_ptr<TUndoItem>(TobFunctionPtr, bool record)>& apply);
  // The steps of the column command that runs (nullptr: none, or nothing recorded).
  TUndoComplexGrouping* columnUndo_ = nullptr;
  // GroupBy, recorded as a step of the running column command.
  void Regroup(const std::vector<TobgColumn*>& groups);
  void RecordNewColumn(const TobgColumn& column);
  void RecordDropColumn(TobgColumn& column);
  // Best widths of columns inserted while the rebuild was deferred.
  void SizePendingColumns();
  std::vector<TobgVerticalBar*> pendingBestWidth_;
  // Appends a new formula column and (when asked) groups by it at the deepest level.
  TobgComputableColumn* AddFormulaColumn(TobFunctionPtr formula, const WideString& caption, TobgColumn* anchor,
                                         bool group);
  void Rekey(TobAVLNode& node, TobGridIndexingData& data);
  // The keys of a stored column keyed by whole values, built on first use in a rebuild;
  // nullptr for item keys and columns without a stored field.
  TobDBGridKeys* StoredKeysOf(TobgColumn* c);
  void Descend(TobAVLNode& node, TobGridIndexingData& data);
  void ResortBySummary(TobAVLNode& node, TobGridIndexingData& data);
  void AppendRows(TobgGrouper& target, TobAVLNode& node, bool reset);
  void FreeDataRows();
  void StopLoadThread();
  void LoadColumnSlices(const std::vector<TobgColumn*>& columns, bool load);
  void ForEachGrouper(const std::function<void(TobgGrouper&)>& f);
  bool Terminated() const;
  // The keys of the columns of the running rebuild (read by whichever thread builds).
  std::unordered_map<const TobgColumn*, TobDBGridKeys>* keys_ = nullptr;
  // The direction each column's level was last put in (a sort flip reverses only on a change).
  std::unordered_map<const TobgColumn*, bool> levelDescending_;
  // The column whose keys order the rows inside the deepest groups (the level below the
  // grouped columns), or nullptr when the rows there are in no column's order.
  const TobgColumn* sortLevelColumn_ = nullptr;
  bool numbered_ = false;  // UpdateNumbering ran once (the groups keep what it left)
  // The rows of the last reader load were made with the root as their parent (one pass over
  // them fewer): the next rebuild's list for the root skips setting it again.
  bool rowsParentedToRoot_ = false;
  int32_t progressStep_ = 1, progressNext_ = 0;
};

}  // namespace dozo
