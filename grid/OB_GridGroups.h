#pragma once
// The group tree: every data row of a grid hangs in one tree of groupers. The root holds the
// rows when nothing is grouped, or the first-level groups; each group stands for one value of
// one grouped column and holds the groups of the next grouped column or the data rows of its
// value. Every grouper owns its summary rows (group footers; the root's are the report
// footers) and caches the totals of columns over its rows.
//
// A builder (the data grid's grouping pass, or a test) empties the levels it rebuilds with
// ClearChildren, creates one group per distinct value in display order, appends groups and rows
// with AddChild, then renumbers, recomputes group visibility and lays out.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "OB_GridColumns.h"
#include "OB_GridHeaders.h"
#include "OB_GridSummary.h"
#include "OB_Total.h"
#include "OB_UNDO.h"

namespace dozo {

class TobgGroup;

class TobgGrouper : public TobgControlRow, public IobgCellRow {
 public:
  // Starts expanded when the behaviour option "expand groups when grouping" is set.
  TobgGrouper(TobCustomDBGrid* grid, TobgCol* groupColumn);
  ~TobgGrouper() override;

  TobgCol* GroupColumn = nullptr;  // nullptr for the root
  TobTotalTree Totals;
  bool Expanded = false;
  TobSubRows Children{false};  // groups of the next level, or data rows, in display order
  int32_t Number = 0;          // 1-based rank among the visible groupers of the parent
  TobSummaries Summaries{true};

  // ---- virtual operations of groupers ----
  virtual void AddSummaryRow(TobgCol* groupCol);
  virtual void InsertSummaryRow(TobgCol* groupCol, int32_t index);
  virtual void DeleteSummaryRow(TobgCol* groupCol, int32_t index);
  // The visible row of the subtree whose extent holds y (top < y <= bottom), or nullptr.
  virtual TobgRow* RowAtY(int32_t y, bool deep);
  // The same among the children up to index last.
  TobgRow* RowAtYUpTo(int32_t y, bool deep, int32_t last);
  virtual void GetExpansionFlags(bool& allExpanded, bool& allCollapsed, bool& uniform);
  virtual void GetExpandDepth(int32_t& collapsedDepth, int32_t& expandedDepth, bool& uniform, bool includeHidden,
                              int32_t depth);
  virtual void SetExpanded(bool value) {}
  virtual void Renumber(int32_t& count);
  // Numbers again after only the order of groups changed (a sort flip or a re-sort of group
  // levels: each grouper keeps its rows, their order and what is shown): each grouper's rows
  // move by one shift instead of being numbered one by one. False when a grouper mixes rows and
  // groups (then Renumber must run).
  bool RenumberGroups(int32_t& count);
  // Added to the numbers its data rows were given by the last Renumber.
  int32_t RowNumberShift = 0;

  // ---- overrides ----
  void SetColor(TColor color) override;
  void ResetColor(bool recordUndo) override;
  bool IsIncludedIn(const TobOutputTarget& target) const override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  void Export(TobDBGridExport& exporter) override;
  void SetColorForKinds(TobRowKinds kinds, TColor color) override;
  void ResetColorForKinds(TobRowKinds kinds, bool recordUndo) override;
  void SetFontForKinds(TobRowKinds kinds, const TFont& font) override;
  void ResetFontForKinds(TobRowKinds kinds, bool recordUndo) override;
  bool Search(const TobSearchCriteria& criteria, TobgCol* col) override;
  void VisitCells(TobCellVisitor& visitor, TobgCol* col) override;
  void UpdateDefaultColor() override;
  void ApplyDistinct(TobgCol* col, bool flag, TobDistinctState& seen) override;
  void InvertSelection() override;
  TobgGrouper* AsGrouper() override { return this; }

  // ---- the tree ----
  void AddChild(TobgRow* row);
  void AddChildrenFrom(const std::vector<TobgRow*>& rows);
  // Frees every child that is not a data row and empties Children.
  void ClearChildren();
  static void ExpandAll(TobgGrouper& grouper);
  static void CollapseAll(TobgGrouper& grouper);
  static void ExpandToLevel(TobgGrouper& grouper, int32_t level, int32_t depth, bool keepCollapsed);
  bool CanExpand() const;
  bool FocusFirstOfKinds(TobRowKinds kinds);
  bool FocusLast();
  void ResetDefaultColors();
  WideString GetNumberText() const;
  int32_t GetSummaryRowCount(TobgCol* col);
  void SetSummaryRowCount(TobgCol* col, int32_t n);
  // 0-based grouping level of the grouper (the root -1).
  int32_t Level() const;
  // The key totals carry for this grouper's level: the group column's Id, -1 for the root.
  int32_t LevelKey() const { return GroupColumn ? GroupColumn->Id : -1; }

  // ---- totals ----
  // The cached total of the column; computed for the whole tree first when stale.
  TobTotal& GetTotal(TobgCol& col);
  void GetTotalValue(TobgCol& col, const TobTotalRequest& definition, Variant& value, TobgSummary* summary);
  void GetTotalDozoValue(TobgCol& col, const TobTotalRequest& definition, TDozoVariant& value, TobgSummary* summary);
  void ResetTotals();
  void FinishDistinctCounts(TobgCol& col);
  // The walks (over visible children; a child grouper's total is merged into its parent's).
  TobTotal& ComputeTotals(TobgCol& col, TobDataStorage& storage, int32_t field, const TobMvPosition& position);
  TobTotal& ComputeItemTotals(TobgCol& col, TobDataStorage& storage, int32_t field);
  TobTotal& ComputeRowCounts(TobgCol& col);
  // Through the column's own cell values (columns without a storage field).
  TobTotal& ComputeCellTotals(TobgCol& col);
  // Item mode (the grid shows multi-value items separately): every data row adds its value, or
  // each of its items, keyed by (record, item), to every total of the chain from the root down,
  // so that a row shown under several groups counts once on each path.
  TobTotal& ComputeMvTotals(TobgCol& col, TobDataStorage& storage, int32_t field, std::vector<TobMvTotal*>& chain);

 private:
  // As the last Renumber left them: the count at this grouper's start, its shown data rows.
  int32_t numberBase_ = 0;
  int32_t shownRows_ = 0;
  bool rowsOnly_ = true;
  bool mixedChildren_ = false;

 protected:
  // The total node of the column, created with the level key and reset for a new computation.
  TobTotal& FreshTotal(TobgCol& col);
  // Lays out children and summary rows from pos; adds the heights of what counts.
  int32_t LayoutChildren(int32_t pos, bool addChildren, bool useKindHeight, bool inThread);
  bool SizingStopRequested(bool inThread) const;

 private:
  template <class F>
  void ForChildrenAndSummaries(F&& f);
  std::set<int32_t> computed_;  // columns (by Id) whose total is up to date

 protected:
  bool TotalComputed(int32_t colId) const { return computed_.count(colId) != 0; }
  // The rows a group caption counts, found without the column's totals; -1 until asked, dropped
  // with the totals.
  int32_t captionRows_ = -1;
};

class TobgGroupRoot : public TobgGrouper {
 public:
  // Invisible, not focusable, always expanded; one report footer unless a cross-tab grid.
  explicit TobgGroupRoot(TobCustomDBGrid* grid, bool crossTab = false);
  ~TobgGroupRoot() override;

  int32_t LastLaidOut = -1;

  void InsertSummaryRow(TobgCol* groupCol, int32_t index) override;
  void AddSummaryRow(TobgCol* groupCol) override;
  void DeleteSummaryRow(TobgCol* groupCol, int32_t index) override;
  TobgRow* RowAtY(int32_t y, bool deep) override;
  void SetVisible(bool value) override { Visible = value; }
  bool IsOnScreen() const override { return false; }
  void CalcHeight(bool, bool) override { HeightInvalid = false; }
  void Paint(TCanvas& canvas, const TRect& clip) override;
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  int GetRowKind() const override { return rkGroupRoot; }
  void UpdateVisibility() override { UpdateGroupVisibility(); }

  void UpdateGroupVisibility();
  // Computes the column's totals for every grouper of the tree in one pass (the walk by the
  // column's kind), then finishes the distinct counts.
  void CalcColumnTotals(TobgCol& col);
  // Continues the layout from child `first` at pos (the background sizing thread); false when
  // stopped early by the thread's stop request. Sets LastLaidOut on the way.
  bool LayoutFrom(int32_t first, int32_t& pos, int32_t& extent, bool useKindHeight, bool inThread,
                  const std::function<void(int32_t index)>& onRow);
  // Places the report footers after the rows (not while they are fixed at the bottom).
  int32_t PlaceFooters(int32_t pos, bool useKindHeight, bool inThread);
};

class TobgGroup : public TobgGrouper {
 public:
  // A group of the column's value at record `record` (item `itemIndex` of a multi-value); one
  // group footer; expanded by the grid default while its level is below MaxExpandLevel.
  TobgGroup(TobCustomDBGrid* grid, int32_t itemIndex, int32_t record, TobgCol* column);

  int32_t ValueRecord = 0;
  int32_t ItemIndex = 0;
  bool HasVisibleChildren = false;

  bool GetVisible() const override;
  void SetVisible(bool value) override;
  const TFont& GetFont() const override;
  TColor GetColor() const override;
  bool IsIncluded() const override;
  int32_t GetTop() const override;
  void CalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  bool Search(const TobSearchCriteria& criteria, TobgCol* col) override;
  void InvertSelection() override;
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  int GetRowKind() const override { return rkGroup; }
  TobgRow* RowAtY(int32_t y, bool deep) override;
  void GetExpansionFlags(bool& allExpanded, bool& allCollapsed, bool& uniform) override;
  void SetExpanded(bool value) override;

  // The cell protocol of the columns.
  const TobgCol* CellGroupColumn() const override { return GroupColumn; }
  WideString CellGroupCaption() const override { return GetWideCaption(); }
  TDozoVariant CellGroupValue() const override { return GetValue(); }

  AnsiString GetCaption() const;
  WideString GetWideCaption() const;
  TDozoVariant GetValue() const;
  Variant GetVariantValue() const;
  // " (n item)" below 2, else " (n items)"; the count of the group column's values.
  WideString GetCountText();
  void PaintCaption(TCanvas& canvas, const TRect& rect, const TRect& clip);

 private:
  TobgColumn* DataColumn() const;
};

// A group's expansion or collapse. It keeps the expanded flag of every grouping node (pre-order
// from the root, which is position 0) and, once the change is made, the position of the node
// that changed; Redo toggles the node at that position, Undo gives every node its kept flag.
class TUndoExpandGroup : public TobgUndoItem {
 public:
  TUndoExpandGroup(TobgGroup& group, bool expanded);
  // After the change: the first node whose flag differs from the kept one (-1: none).
  void StoreChange();
  void Undo() override;
  void Redo() override;
  int32_t Position() const { return position_; }
  const std::vector<bool>& Flags() const { return flags_; }

 private:
  std::vector<bool> flags_;
  int32_t position_ = -1;
};

// " (1 item)", " (3 items)": the count as an integer through the locality.
WideString GroupCountText(int32_t count, const TobLocality& locality);

// Installs the grid's makers of its title panel and group root; idempotent.
void StartupGridRows();

// Command-line programs lay out every row at once (no background sizing thread); the add-in's
// window process leaves it off.
void SetGridConsoleProcess(bool value);
bool GridConsoleProcess();

}  // namespace dozo
