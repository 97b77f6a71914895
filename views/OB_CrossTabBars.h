#pragma once
// The objects a pivot shows and the index trees it builds them from.
//
// The rebuild indexes every source record, level by level, into typed trees of the row-field and
// column-field values (nulls first, equal keys share one node). A leaf of the row index becomes a
// body row, an upper node a total row; the column index gives body and total columns the same
// way. Rows and columns hold only references into the pivot's cell storages and totals; a total
// owns its children, and the pivot owns the grand totals.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DozoTree.h"
#include "OBDBData.h"
#include "OB_CrossTabDefs.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "AUNDO.h"
#include "OB_GridExport.h"

namespace dozo {

class TobCustomCrossTabGrid;
class TctRowTree;
class TctColumnTree;
class TctGenericRow;
class TctTotalRow;
class TctBodyRow;
class TctColumn;
class TctGenericColumn;
class TctTotalColumn;
class TctBodyColumn;
class TctSideHead;
class TctHeading;

// ---- the cell storages ----------------------------------------------------------------------------

// Records of cells that the pivot can empty and refill one by one (a record is a grid row, a field
// a grid column). Typed readers see it through the storage interface.
class TctCellStorage : public TobDataStorage {
 public:
  int32_t GetRecordCount() override { return static_cast<int32_t>(records_.size()); }
  int32_t GetFieldCount() override { return static_cast<int32_t>(types_.size()); }
  TFieldType GetFieldType(int32_t field) override;
  void SetFieldType(int32_t field, TFieldType fieldType) override;
  int32_t GetFieldSize(int32_t field) override;
  void SetFieldSize(int32_t field, int32_t size) override;
  bool IsNull(int32_t row, int32_t field) override;
  AnsiString GetAsString(int32_t row, int32_t field) override;
  WideString GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                                const TobMvPosition& position) override;
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                            const TobMvPosition& position) override;
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override;

  // Record count, each empty.
  void SetRecordCount(int32_t count);
  int32_t AddRecord();
  void ClearRecord(int32_t row);
  void AddCell(int32_t row, std::unique_ptr<TobDataCell> cell);
  int32_t CellCount(int32_t row) const;
  // The cell or nullptr when the record or the cell does not exist.
  TobDataCell* FindCell(int32_t row, int32_t field) const;
  // Every field type ftUnknown and size 0, no fields.
  void ResetFields();
  void EnsureFields(int32_t count);
  // The cell taken out of its record (the slot stays, empty); nullptr when there is none.
  std::unique_ptr<TobDataCell> TakeCell(int32_t row, int32_t field);
  // Exchanges records, types and sizes with the other storage.
  void SwapContents(TctCellStorage& other) noexcept;

 private:
  std::vector<std::vector<std::unique_ptr<TobDataCell>>> records_;
  std::vector<TFieldType> types_;
  std::vector<int32_t> sizes_;
};

// Reads one field's values for records visited in ascending order: at the whole-value position in
// runs of rows through the storage's batch read, at any other position cell by cell.
class TctValueCursor {
 public:
  TctValueCursor() = default;
  TctValueCursor(TobDataStorage* storage, int32_t field, const TobMvPosition& position);
  // The value at the record (valid until the next call). A number inside the current run is
  // answered inline: the totals pass asks once per record.
  const TDozoVariant& At(int32_t record) {
    const int32_t i = record - first_;
    if (batched_ && i >= 0 && i < count_ && !batch_.IsNull(i)) {
      if (batch_.Kind == TobCellBatch::bkDouble) {
        scratch_.DataType = batch_.DataType;
        scratch_.IsNull = false;
        scratch_.SetAsDouble(batch_.Doubles[static_cast<size_t>(i)]);
        return scratch_;
      }
      if (batch_.Kind == TobCellBatch::bkInt32 && (batch_.DataType & DozoTypeMask) != dzBoolean) {
        scratch_.DataType = batch_.DataType;
        scratch_.IsNull = false;
        scratch_.SetAsInteger(batch_.Ints[static_cast<size_t>(i)]);
        return scratch_;
      }
    }
    return AtAny(record);
  }

 private:
  const TDozoVariant& AtAny(int32_t record);
  static constexpr int32_t kRun = 4096;
  TobDataStorage* storage_ = nullptr;
  int32_t field_ = -1;
  TobMvPosition position_;
  bool batched_ = false;
  TobCellBatch batch_;
  int32_t first_ = 0;
  int32_t count_ = 0;
  TDozoVariant scratch_;
};

// ---- index trees ------------------------------------------------------------------------------------

class TctNode : public TDozoNode {
 public:
  WideString Text;  // the display text of the key; empty: the key itself is shown
  void Initialize(const void* key) override;
};

class TctIndexTree : public TDozoTree {
 public:
  TctIndexTree(uint8_t valueType, int32_t level) : TDozoTree(valueType), Level(level) {}
  int32_t Level;
  // The nodes of small non-negative integer keys by key, while an index node cache serves the tree.
  std::vector<TDozoNode*> DenseNodes;
};

class TctRowNode : public TctNode {
 public:
  TctRowTree* ChildTree = nullptr;  // owned
  TctGenericRow* Row = nullptr;     // not owned
  void FreeData() override;
};

class TctRowTree : public TctIndexTree {
 public:
  TctRowTree(uint8_t valueType, int32_t level);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TctRowNode* Add(const TDozoVariant& value) { return static_cast<TctRowNode*>(TDozoTree::Add(value)); }
};

class TctColumnNode : public TctNode {
 public:
  TctBaseInfoTree* RecordTree = nullptr;  // owned until a body column takes it
  TctColumnTree* ChildTree = nullptr;     // owned
  int32_t LeafNo = -1;                    // the leaf's number while the columns are built
  TctGenericColumn* Column = nullptr;     // not owned
  void FreeData() override;
};

class TctColumnTree : public TctIndexTree {
 public:
  TctColumnTree(uint8_t valueType, int32_t level);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TctColumnNode* Add(const TDozoVariant& value) { return static_cast<TctColumnNode*>(TDozoTree::Add(value)); }
};

// Finds the index nodes of scalar keys by hashing instead of walking the trees while records are
// indexed. Equal hash keys are exactly the keys the tree's comparer calls equal (the tree's value
// type picks the member compared; nulls are one key; NaN, which the comparer never calls equal, goes
// to the tree). Texts are found by their exact characters: the same text always reaches the node
// the tree gave it first (texts the collation calls equal but that differ reach it through the
// tree). Valid for one indexing pass: nodes are only added then, and no tree is freed before Clear.
class TctIndexNodeCache {
 public:
  // Integer keys below this are found by index.
  static constexpr int32_t kDenseKeys = 4096;
  TDozoNode* Find(const TctIndexTree& tree, const TDozoVariant& value, bool& served) const {
    if (tree.ValueType() == dzInteger && !value.IsNull) {
      const int32_t k = value.AsInteger();
      if (k >= 0 && k < kDenseKeys) {
        served = true;
        return static_cast<size_t>(k) < tree.DenseNodes.size() ? tree.DenseNodes[static_cast<size_t>(k)] : nullptr;
      }
    }
    if (IsText(tree, value)) {
      served = true;
      return FindText(tree, value);
    }
    uint64_t key = 0;
    served = KeyOf(tree, value, key);
    if (!served || slots_.empty()) return nullptr;
    for (size_t i = Home(&tree, key);; i = (i + 1) & (slots_.size() - 1)) {
      const TSlot& s = slots_[i];
      if (!s.Node) return nullptr;
      if (s.Tree == &tree && s.Key == key) return s.Node;
    }
  }
  void Put(TctIndexTree& tree, const TDozoVariant& value, TDozoNode* node) {
    if (tree.ValueType() == dzInteger && !value.IsNull) {
      const int32_t k = value.AsInteger();
      if (k >= 0 && k < kDenseKeys) {
        if (tree.DenseNodes.empty()) dense_.push_back(&tree);
        if (static_cast<size_t>(k) >= tree.DenseNodes.size()) tree.DenseNodes.resize(static_cast<size_t>(k) + 1, nullptr);
        tree.DenseNodes[static_cast<size_t>(k)] = node;
        return;
      }
    }
    if (IsText(tree, value)) {
      if (value.DataType == dzWideString) wide_[&tree].emplace(value.AsWideString, node);
      else ansi_[&tree].emplace(value.AsString, node);
      return;
    }
    uint64_t key = 0;
    if (!KeyOf(tree, value, key)) return;
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Insert({&tree, key, node});
  }
  void Clear() {
    slots_.clear();
    size_ = 0;
    for (TctIndexTree* t : dense_) {
      t->DenseNodes.clear();
      t->DenseNodes.shrink_to_fit();
    }
    dense_.clear();
    ansi_.clear();
    wide_.clear();
  }

 private:
  struct TSlot {
    const TctIndexTree* Tree = nullptr;
    uint64_t Key = 0;
    TDozoNode* Node = nullptr;
  };
  static constexpr uint64_t kNullKey = 0x8000000000000001ULL;  // no number's bits below are this
  static bool DoubleKey(double d, uint64_t& key) {
    if (d != d) return false;
    if (d == 0) d = 0;  // -0 and 0 are one key
    std::memcpy(&key, &d, sizeof key);
    key ^= 0x5555555555555555ULL;
    return key != kNullKey;
  }
  static bool KeyOf(const TctIndexTree& tree, const TDozoVariant& v, uint64_t& key) {
    const uint8_t type = tree.ValueType();
    if (v.IsNull) {
      if (type != dzInteger && type != dzInt64 && type != dzFloat && type != dzDate && type != dzTime &&
          type != dzDateTime && type != dzCurrency && type != dzBoolean)
        return false;
      key = kNullKey;
      return true;
    }
    switch (type) {
      case dzInteger: key = static_cast<uint32_t>(v.AsInteger()); return true;
      case dzBoolean: key = v.AsBoolean() ? 1 : 0; return true;
      case dzInt64:
        key = static_cast<uint64_t>(v.AsInt64());
        // The one int64 whose bits are the null key goes to the tree.
        return key != kNullKey;
      case dzFloat:
      case dzDate:
      case dzTime:
      case dzDateTime: return DoubleKey(v.AsDouble(), key);
      case dzCurrency: return DoubleKey(v.AsCurrency(), key);
      default: return false;
    }
  }
  size_t Home(const TctIndexTree* tree, uint64_t key) const {
    uint64_t h = key ^ (reinterpret_cast<uintptr_t>(tree) * 0x9E3779B97F4A7C15ULL);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h) & (slots_.size() - 1);
  }
  void Insert(const TSlot& slot) {
    size_t i = Home(slot.Tree, slot.Key);
    while (slots_[i].Node) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
    ++size_;
  }
  void Grow() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, TSlot{});
    size_ = 0;
    for (const TSlot& s : old)
      if (s.Node) Insert(s);
  }
  // A text value of the tree's own text type.
  static bool IsText(const TctIndexTree& tree, const TDozoVariant& v) {
    const uint8_t type = tree.ValueType();
    return !v.IsNull && (type == dzString || type == dzWideString) && v.DataType == type;
  }
  TDozoNode* FindText(const TctIndexTree& tree, const TDozoVariant& v) const {
    if (v.DataType == dzWideString) {
      const auto t = wide_.find(&tree);
      if (t == wide_.end()) return nullptr;
      const auto n = t->second.find(v.AsWideString);
      return n == t->second.end() ? nullptr : n->second;
    }
    const auto t = ansi_.find(&tree);
    if (t == ansi_.end()) return nullptr;
    const auto n = t->second.find(v.AsString);
    return n == t->second.end() ? nullptr : n->second;
  }
  std::vector<TSlot> slots_;
  size_t size_ = 0;
  std::vector<TctIndexTree*> dense_;  // the trees whose DenseNodes are filled
  std::unordered_map<const TctIndexTree*, std::unordered_map<AnsiString, TDozoNode*>> ansi_;
  std::unordered_map<const TctIndexTree*, std::unordered_map<WideString, TDozoNode*>> wide_;
};

// Visits the nodes of an index tree in a sort order (0 insertion order, 1 descending, 2 ascending).
void ForEachIndexNode(const TAVLTree& tree, uint8_t order, const std::function<void(TAVLNode*)>& f);

// ---- rows ---------------------------------------------------------------------------------------------

class TctRow : public TobgDataRow {
 public:
  TctRow(TobCustomDBGrid* grid, int32_t recordNo);
  TobCustomCrossTabGrid& Pivot() const;
  // Copies the record number to the column's field index, the visibility, font and colour.
  virtual void AssignToColumn(TctColumn& column) const;
};

// The heading rows and the definition-caption row: never active, printed on white.
class TctHead : public TctRow {
 public:
  TctHead(TobCustomDBGrid* grid, int32_t recordNo);
  bool IsActive() const override { return false; }
  bool IsIncludedIn(const TobOutputTarget& target) const override;
  bool IsIncluded() const override { return GetVisible(); }
  bool GetVisible() const override { return Visible; }
  int GetRowKind() const override { return rkGroupRoot; }  // A heading row writes one line; the definition-caption row one line per layout line.
  void Export(TobDBGridExport& exporter) override;
  // A text line (one per layout line on the caption row).
  void CalcHeight(bool useKindHeight, bool inThread) override;
  // Above the data area: every visible column paints its cell.
  void Paint(TCanvas& canvas, const TRect& clip) override;
  // Printed as painted (merged runs, their lines and texts) at the walk's position.
  void PrintHeadCells(TCanvas& canvas, TobPrintWalk& walk);
};

// One heading row per column field (record = the field's level).
class TctHeading : public TctHead {
 public:
  TctHeading(TobCustomDBGrid* grid, int32_t level, TobgColumn* column);
  ~TctHeading() override;
  TobgColumn* Column;
  uint8_t SortOrder;  // 1 descending, 2 ascending
  std::unique_ptr<TobBitmaps> Bitmaps;
  // Rejects source records by the column field's values (keyed by the heading).
  std::unique_ptr<TobFilter> Filter;
  bool ShowTotals = true;  // the subtotal columns of this level are shown
  bool Created = true;
  void AssignToColumn(TctColumn& column) const override;
  // A change reverses the columns of the heading's level.
  void SetSortOrder(uint8_t order);
};

class TctSubHead : public TctHead {
 public:
  explicit TctSubHead(TobCustomDBGrid* grid);
};

class TctGenericRow : public TctRow {
 public:
  TctGenericRow(TobCustomDBGrid* grid, TctTotalRow* parent);
  uint8_t Hidden = 0;
  TctTotalRow* ParentTotalRow;
  std::unique_ptr<TobAllocations> Allocations;  // own layout when the row has its own font

  bool GetVisible() const override;
  void SetVisible(bool value) override;
  WideString GetName() const override;
  void AssignToColumn(TctColumn& column) const override;
  void FontChanged() override;
  virtual int32_t GetLevel() const = 0;
  virtual bool IsBody() const { return false; }

  // Not hidden, not rejected by a filter, and for a body row its Visible flag set. A total row
  // whose flag is off (Hide Total, the row menu's Hide) only stops showing: its members still
  // make the totals around it.
  bool Counts() const { return (Visible || !IsBody()) && !Hidden && RejectedBy.IsEmpty(); }
  // The nearest total row whose level's side head is the given one (starting at the row itself
  // for total rows, at the parent for body rows); nullptr when none.
  virtual TctTotalRow* FindTotalRowOf(const TctSideHead* sideHead);
  // The cell computations (see the pivot's totals): each merges into the cell total at
  // (this row, column) of the definition.
  virtual TctTotal* GetCellTotal(TctGenericColumn& column, int32_t def, bool merge);
  virtual TctTotal* SumRowCell(TctGenericColumn& column, int32_t def, bool merge);
  virtual TctTotal* ComputeRowCell(TctGenericColumn& column, int32_t def, bool merge) = 0;
  virtual TctTotal* ComputeRowTotal(int32_t def, bool merge) = 0;
  // Hides the row unless filtering is enabled and some record (child) stays; sets anyVisible.
  virtual void ApplyFilter(bool enabled, bool& anyVisible) = 0;
  virtual void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) = 0;
  virtual void Reorder(int32_t level) = 0;
  // The transposed element under the parent total column (appended to the grid's columns).
  virtual TctGenericColumn* ToColumn(TctTotalColumn* parent) = 0;

  // The merge passes over the row's side-head cells (run from the grand total row; seen has one
  // flag per side head, last one cell per side head): which line, text and button each shows.
  void MarkSideHeadLines(std::vector<uint8_t>& seen, std::vector<TctHeadCell*>& last);
  void MarkSideHeadButtons(std::vector<uint8_t>& seen);
  void MarkSideHeadText(std::vector<uint8_t>& seen);
  // The row's side-head cell of a level (nullptr when it is not a head cell).
  TctHeadCell* SideHeadCell(int32_t level) const;
  // One output line per layout line of the data definitions.
  void Export(TobDBGridExport& exporter) override;
};

class TctBodyRow : public TctGenericRow {
 public:
  TctBodyRow(TobCustomDBGrid* grid, TctTotalRow* parent, std::unique_ptr<TctBaseInfoTree> records);
  std::unique_ptr<TctBaseInfoTree> RecordTree;
  int32_t BodyIndex = -1;  // the row's number among the body rows the row index made
  int32_t GetLevel() const override;
  bool IsBody() const override { return true; }
  TctTotal* ComputeRowCell(TctGenericColumn& column, int32_t def, bool merge) override;
  TctTotal* ComputeRowTotal(int32_t def, bool merge) override;
  void ApplyFilter(bool enabled, bool& anyVisible) override;
  void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) override;
  void Reorder(int32_t level) override;
  TctGenericColumn* ToColumn(TctTotalColumn* parent) override;
};

class TctTotalRow : public TctGenericRow {
 public:
  TctTotalRow(TobCustomDBGrid* grid, TctTotalRow* parent, int32_t level);
  ~TctTotalRow() override;
  int32_t Level;
  uint8_t Expanded = 1;
  std::vector<std::unique_ptr<TctGenericRow>> Children;  // in key order

  bool GetVisible() const override;
  int GetRowKind() const override { return rkCrossTabTotal; }
  int32_t GetLevel() const override { return Level; }
  void AssignToColumn(TctColumn& column) const override;
  TctTotalRow* FindTotalRowOf(const TctSideHead* sideHead) override;
  TctTotal* GetCellTotal(TctGenericColumn& column, int32_t def, bool merge) override;
  TctTotal* SumRowCell(TctGenericColumn& column, int32_t def, bool merge) override;
  TctTotal* ComputeRowCell(TctGenericColumn& column, int32_t def, bool merge) override;
  TctTotal* ComputeRowTotal(int32_t def, bool merge) override;
  void ApplyFilter(bool enabled, bool& anyVisible) override;
  void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) override;
  void Reorder(int32_t level) override;
  TctGenericColumn* ToColumn(TctTotalColumn* parent) override;
  // Records "Expand Row" / "Collapse Row" when undo is recorded.
  void SetExpanded(bool value);
};

class TctCrossTabTotalRow : public TctTotalRow {
 public:
  explicit TctCrossTabTotalRow(TobCustomDBGrid* grid) : TctTotalRow(grid, nullptr, -1) {}
  WideString GetName() const override { return u"GrandTotalRow"; }
};

// ---- columns ------------------------------------------------------------------------------------------

class TctColumn : public TobgColumn {
 public:
  TctColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage);
  TobCustomCrossTabGrid& Pivot() const;
  // Copies the field index to the row's record number, the visibility, font and colour.
  virtual void AssignToRow(TctRow& row) const;
  // On a zoomed screen the texts are measured in the zoomed fonts with the zoomed padding.
  int32_t CalcBestWidth(bool forPrint) override;
  // A text's width in the zoomed font of the cell (the caption's font for a null row).
  int32_t ZoomedTextWidth(TobgRow* row, const WideString& text) const;
};

// One side-head column per row field.
class TctSideHead : public TctColumn {
 public:
  TctSideHead(TobCustomDBGrid* grid, int32_t level, TobgColumn* source);
  ~TctSideHead() override;
  TobgColumn* SourceColumn;
  // Filtering a side head filters its source column (and so every view of that column): it uses
  // the source column's filter until it is given one of its own.
  bool OwnsFilter = true;
  // Gives the side head a filter of its own, keyed by the side head.
  void CreateOwnFilter();
  bool ShowTotals = true;
  uint8_t SortOrder;  // 1 descending, 2 ascending
  bool CanResize = false;  // set by the side-head width limit
  int32_t Level;
  // A change reverses the rows of the level.
  void SetSortOrder(uint8_t order) override;
  bool IsSideHead() const override { return true; }
  bool IsDataColumn() const override { return false; }
  int GetScrollKind() const override { return skFixedSideHead; }
  WideString GetName() const override;
  // The filter drop-down lists the source column's values and applies to its filter.
  TobFilterDlg* CreateFilterDialog() override;
  void CollectFilterValues() override;
  void AssignToRow(TctRow& row) const override;
  // The widest cell text of the column over the visible rows (and its caption).
  void RecomputeWidth();  // Empty where a merged run shows its text in another row.
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  TCellRead ReadCell(TobgRow& row, bool wantText, AnsiString& text) const override {
    return TobgCol::ReadCell(row, wantText, text);
  }
  // Head rows draw the title cells; generic rows the merged runs and the expand buttons.
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  // The side head's cell of a heading row or the caption row in the given rectangle.
  void PaintHeadRowCell(TCanvas& canvas, TctHead& row, const TRect& cell);
  // The widest text (the caption row's too), plus the expand buttons of the levels above the last.
  int32_t CalcBestWidth(bool forPrint) override;
  // The side head mirrors its source column: font and alignment go to it too.
  void SetFont(const TFont& font) override;
  void ResetFont(bool recordUndo) override;
  void SetAlignment(uint8_t value) override;
  bool IsActive() const override { return false; }
  // Exported when the target takes head rows (bit 4), else as any column.
  bool IsIncludedIn(const TobOutputTarget& target) const override;
};

class TctGenericColumn : public TctColumn {
 public:
  TctGenericColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex);
  std::unique_ptr<TobAllocations> Allocations;
  uint8_t Hidden = 0;
  TctTotalColumn* ParentTotalColumn;
  // With several definitions each one is drawn in its own part of the cell, as the cell layout
  // places them, with light separators between them.
  void DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) override;
  // With several definitions the cell layout over the visible rows sets the width.
  int32_t CalcBestWidth(bool forPrint) override;
  // Measures the cell layout over the visible rows (the texts, then the places of the definitions).
  void MeasureLayout(bool forPrint);
  // With several definitions a data row is as high as the lines of its cell layout.
  int32_t GetCellContentHeight(TobgRow& row, bool forPrint) override;
  int32_t MeasureCellHeight(TobgRow& row, bool inThread) override;

  bool GetVisible() const override;
  void SetVisible(bool value) override;
  bool IsNotRightAligned() const override { return false; }
  bool IsDataColumn() const override { return true; }
  // The heading keys joined with "_" (a multi-value key with ","), else the class name without its
  // prefix, "_" and the position; as an identifier, made unique by the pivot.
  WideString GetName() const override;
  WideString BaseName() const;
  void AssignToRow(TctRow& row) const override;
  virtual int32_t GetLevel() const = 0;
  virtual bool IsBody() const { return false; }
  // Not hidden, and for a body column its Visible flag set (a total column hidden by Hide Total
  // still makes the grand total).
  bool Counts() const { return (Visible || !IsBody()) && !Hidden; }

  virtual TctTotalColumn* FindTotalColumnOf(const TctHeading* heading);
  virtual TctTotal* ComputeColumnCell(TctGenericRow& row, int32_t def, bool merge) = 0;
  virtual TctTotal* SumColumnCell(TctGenericRow& row, int32_t def, bool merge) = 0;
  virtual void ApplyFilter(bool enabled, bool& anyVisible) = 0;
  virtual void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) = 0;
  virtual void Reorder(int32_t level) = 0;
  virtual TctGenericRow* ToRow(TctTotalRow* parent) = 0;

  WideString UniqueName;  // given by the pivot after every build

  // The merge passes over the column's heading cells (run from the grand total column).
  void MarkHeadingLinesAndText(std::vector<uint8_t>& seen, std::vector<TctHeadCell*>& last);
  void MarkHeadingButtons(std::vector<uint8_t>& seen);
  TctHeadCell* HeadingCell(int32_t level) const;  // On heading rows: empty where a merged run shows its text in another column.
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  TCellRead ReadCell(TobgRow& row, bool wantText, AnsiString& text) const override {
    return TobgCol::ReadCell(row, wantText, text);
  }
  // Head rows draw the merged heading cells, their buttons and the definition captions.
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  // The column's cell of a head row in the given rectangle; leftOf gives where a column to the
  // left starts (INT32_MIN when it is not drawn beside this one), so that a run's text spans it.
  void PaintHeadRowCell(TCanvas& canvas, TctHead& row, const TRect& cell,
                        const std::function<int32_t(const TctGenericColumn&)>& leftOf);
};

class TctBodyColumn : public TctGenericColumn {
 public:
  TctBodyColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex,
                std::unique_ptr<TctBaseInfoTree> records);
  std::unique_ptr<TctBaseInfoTree> RecordTree;
  int32_t GetLevel() const override;
  bool IsBody() const override { return true; }
  TctTotal* ComputeColumnCell(TctGenericRow& row, int32_t def, bool merge) override;
  TctTotal* SumColumnCell(TctGenericRow& row, int32_t def, bool merge) override;
  void ApplyFilter(bool enabled, bool& anyVisible) override;
  void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) override;
  void Reorder(int32_t level) override;
  TctGenericRow* ToRow(TctTotalRow* parent) override;
};

class TctTotalColumn : public TctGenericColumn {
 public:
  TctTotalColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex, int32_t level);
  ~TctTotalColumn() override;
  int32_t Level;
  uint8_t Expanded = 1;
  std::vector<std::unique_ptr<TctGenericColumn>> Children;

  bool GetVisible() const override;
  int32_t GetLevel() const override { return Level; }
  void AssignToRow(TctRow& row) const override;
  TctTotalColumn* FindTotalColumnOf(const TctHeading* heading) override;
  TctTotal* ComputeColumnCell(TctGenericRow& row, int32_t def, bool merge) override;
  TctTotal* SumColumnCell(TctGenericRow& row, int32_t def, bool merge) override;
  void ApplyFilter(bool enabled, bool& anyVisible) override;
  void ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) override;
  void Reorder(int32_t level) override;
  TctGenericRow* ToRow(TctTotalRow* parent) override;
  // Records "Expand Column" / "Collapse Column" when undo is recorded.
  void SetExpanded(bool value);
};

class TctCrossTabTotalColumn : public TctTotalColumn {
 public:
  explicit TctCrossTabTotalColumn(TobCustomDBGrid* grid) : TctTotalColumn(grid, nullptr, 0, -1) {}
};

// ---- expansion states -------------------------------------------------------------------------------

// The Expanded flags of the totals of one direction, one bit per total (the bit count is the number
// of totals), grand total first, depth first through children that are totals.
TobExpansionInfo SaveExpansion(const TctTotalRow& grand, int32_t totalRows);
TobExpansionInfo SaveExpansion(const TctTotalColumn& grand, int32_t totalColumns);
// Sets each total's flag through SetExpanded in the same order; a shorter list stops early.
void RestoreExpansion(TctTotalRow& grand, const TobExpansionInfo& info);
void RestoreExpansion(TctTotalColumn& grand, const TobExpansionInfo& info);

}  // namespace dozo
