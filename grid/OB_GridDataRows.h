#pragma once
// Data rows: the grid's view of one record of its storage, with its sequence number, colour and
// font, the filters that reject it, its Top-N flag and, with multi-values shown one per row, its
// clone rows. Also the tree of value combinations with which rows are made distinct.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "DozoTree.h"
#include "OB_CONSTS.h"
#include "OB_GridBars.h"
#include "OB_GridColumns.h"
#include "TypedTrees.h"

namespace dozo {

class TTreeVarTree;

// A value of one level of a distinct walk, with the values of the next column seen after it.
class TTreeVarNode : public TDozoNode {
 public:
  std::unique_ptr<TTreeVarTree> Next;
  void FreeData() override;
};

// One level of a tree of value combinations: one node per value of its column, each with the
// tree of the next column's values.
class TTreeVarTree : public TDozoTree {
 public:
  explicit TTreeVarTree(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TTreeVarNode* Add(const TDozoVariant& value) { return static_cast<TTreeVarNode*>(TDozoTree::Add(value)); }

  // Walks the levels with one value per column (types[i] is the value type of column i, the
  // type of the next level's tree) and adds what is missing; true when the combination is new.
  bool AddCombination(std::span<const TDozoVariant> values, std::span<const uint8_t> types);
};

// What a distinct walk carries: the columns whose value combinations must be new, and the
// combinations seen so far (emptied at every group of a grouped column among them).
struct TobDistinctState {
  std::vector<TobgCol*> Cols;
  std::unique_ptr<TTreeVarTree> Seen;
  // A fresh tree for the first column's values.
  void Reset();
};

// The ids of the filters that reject a row. Most rows are rejected by none or by one filter: no
// id costs nothing, one id is held in place (a filter that rejects a million rows makes no
// allocation per row), more go to a sorted list.
class TobFilterIds {
 public:
  TobFilterIds() = default;
  TobFilterIds(const TobFilterIds&) = delete;
  TobFilterIds& operator=(const TobFilterIds&) = delete;
  TobFilterIds(TobFilterIds&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TobFilterIds& operator=(TobFilterIds&& other) noexcept {
    if (this != &other) {
      Clear();
      bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
  }
  ~TobFilterIds() { Clear(); }
  bool IsEmpty() const { return bits_ == 0; }
  int32_t Count() const { return bits_ == 0 ? 0 : IsSingle() ? 1 : static_cast<int32_t>(List().size()); }
  bool Find(int32_t id) const;
  // False when the id was there already.
  bool Add(int32_t id);
  bool Remove(int32_t id);
  void Clear();
  // The ids in ascending order.
  template <class F>
  void ForEach(F&& f) const {
    if (bits_ == 0) return;
    if (IsSingle()) {
      f(SingleId());
      return;
    }
    for (int32_t id : List()) f(id);
  }
  void CopyFrom(const TobFilterIds& other);
  // The smallest id; none when empty.
  std::optional<int32_t> First() const {
    if (bits_ == 0) return std::nullopt;
    return IsSingle() ? SingleId() : List().front();
  }

 private:
  // 0: none; odd: one id in the upper 32 bits; else a std::vector<int32_t>* of two or more.
  uintptr_t bits_ = 0;
  bool IsSingle() const { return (bits_ & 1u) != 0; }
  int32_t SingleId() const { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(bits_) >> 32)); }
  static uintptr_t Single(int32_t id) { return static_cast<uintptr_t>(uint64_t{static_cast<uint32_t>(id)} << 32 | 1u); }
  std::vector<int32_t>& List() const { return *reinterpret_cast<std::vector<int32_t>*>(bits_); }
};
static_assert(sizeof(uintptr_t) == 8, "the single filter id is held in the upper half of a pointer-sized word");

// A map made on its first insertion: rows without multi-values (nearly all) carry a pointer
// instead of an empty map. Iteration, look-up and erasure read like std::map's.
template <class K, class V>
class TobLazyMap {
  using Map = std::map<K, V>;

 public:
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  TobLazyMap() = default;
  TobLazyMap(const TobLazyMap& other) { *this = other; }
  TobLazyMap& operator=(const TobLazyMap& other) {
    if (this != &other) map_ = other.empty() ? nullptr : std::make_unique<Map>(*other.map_);
    return *this;
  }
  TobLazyMap(TobLazyMap&&) noexcept = default;
  TobLazyMap& operator=(TobLazyMap&&) noexcept = default;

  bool empty() const { return !map_ || map_->empty(); }
  size_t size() const { return map_ ? map_->size() : 0; }
  size_t count(const K& key) const { return map_ ? map_->count(key) : 0; }
  V& operator[](const K& key) {
    if (!map_) map_ = std::make_unique<Map>();
    return (*map_)[key];
  }
  iterator begin() { return map_ ? map_->begin() : None().begin(); }
  iterator end() { return map_ ? map_->end() : None().end(); }
  const_iterator begin() const { return map_ ? map_->cbegin() : None().cbegin(); }
  const_iterator end() const { return map_ ? map_->cend() : None().cend(); }
  iterator find(const K& key) { return map_ ? map_->find(key) : None().end(); }
  const_iterator find(const K& key) const { return map_ ? map_->find(key) : None().cend(); }
  iterator erase(iterator it) { return map_->erase(it); }
  size_t erase(const K& key) { return map_ ? map_->erase(key) : 0; }
  void clear() { map_.reset(); }

 private:
  // The iterators of a map that does not exist yet: those of one empty map nobody inserts into.
  static Map& None() {
    static Map none;
    return none;
  }
  std::unique_ptr<Map> map_;
};

class TobgMvDataRow;
class TobgTrueDataRow;
class TobFilter;
class TobDataRecord;
class TobRAMStorage;

class TobgDataRow : public TobgRow, public IobgCellRow {
 public:
  // A row over an existing record of the grid's storage.
  TobgDataRow(TobCustomDBGrid* grid, int32_t recordNo);
  // Appends the record to the in-memory storage and makes a row over it.
  static std::unique_ptr<TobgTrueDataRow> CreateForRecord(TobCustomDBGrid* grid, std::unique_ptr<TobDataRecord> record,
                                                          TobRAMStorage& storage);
  ~TobgDataRow() override;

  // Rows come by the million and mostly go together: they are carved from large blocks (one
  // allocation per block instead of one per row); a block is freed with its last row.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  // Gives the blocks kept for later rows back to the system (memory pressure; cold measurements).
  static void ReleaseSpareBlocks();
  // After a large tree of groups or rows was freed: gives the heap's free pages back to the
  // system. Freed memory stays with the heap arena of the thread that allocated it, so a tree
  // built on a worker next to one freed on the main thread would otherwise hold both.
  static void ReturnFreedHeap();

  int32_t SeqNumber = 0;
  TobFilterIds RejectedBy;  // Ids of the filters that reject the row
  // Per expanded multi-value column (by Id): the clone rows showing its further items.
  TobLazyMap<int32_t, std::vector<std::unique_ptr<TobgMvDataRow>>> MvClones;
  // Per column Id: the item this row shows (absent: item 0).
  TobLazyMap<int32_t, int32_t> MvPositions;
  bool UsesDefaultFont = true;
  bool HiddenByTopN = false;
  int32_t RecordNo = 0;

  WideString GetName() const override;
  bool GetVisible() const override;
  void SetVisible(bool value) override;
  const TFont& GetFont() const override;
  void SetFont(const TFont& font) override;
  bool HasDefaultFont() const override { return UsesDefaultFont; }
  TColor GetColor() const override { return Color; }
  void SetColor(TColor color) override;
  void ResetFont(bool recordUndo) override;
  void ResetColor(bool recordUndo) override;
  int32_t GetTextHeight() const override;
  int32_t GetTop() const override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  void Export(TobDBGridExport& exporter) override;
  bool Search(const TobSearchCriteria& criteria, TobgCol* col) override;
  // Some column's selected cells hold the row (the export walk asks for selection-only output).
  bool HasSelectedCells() const override;
  void VisitCells(TobCellVisitor& visitor, TobgCol* col) override;
  void UpdateDefaultColor() override;
  void ApplyDistinct(TobgCol* col, bool flag, TobDistinctState& seen) override;
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  int GetRowKind() const override { return rkDataRow; }
  TobgDataRow* AsDataRow() override { return this; }
  // A clone row showing a further item of a multi-value cell.
  virtual bool IsMvClone() const { return false; }

  // The cell protocol of the columns.
  int32_t CellRecord() const override { return RecordNo; }
  int32_t CellItemIndex() const override;

  virtual void FontChanged();
  virtual void DrawGridLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2);
  // Visible as if the given filter were off.
  virtual bool IsVisibleIgnoring(int32_t filterId) const;
  // The clone row class (the virtual constructor of clones).
  virtual std::unique_ptr<TobgMvDataRow> CreateClone();

  // A filter's verdict on the row's record as a whole value: accepted removes the Id from the
  // row and its clones, rejected adds it to the row; then each clone judges itself.
  void ApplyFilterResult(TobFilter& filter, int32_t filterId);
  // The filter's answer for the record, already decided (the whole-value position): the row and
  // its multi-value clones take it.
  void ApplyFilterDecision(bool accepted, int32_t filterId);
  // The same at the cell's position for the column, so that each clone is judged by its item.
  void ApplyColumnFilterResult(TobFilter& filter, int32_t filterId, TobgColumn& column);
  bool IsFilteredOut() const { return !RejectedBy.IsEmpty(); }
  // The item index the row shows for the column (its Id, or for position mode 3 the Id the
  // column follows); 0 when none.
  int32_t ItemIndexOf(const TobgCol& column) const;
  bool HasItemIndex(int32_t columnId) const { return MvPositions.count(columnId) != 0; }
  // One row per item: clones for items 1..n-1 of the column's cell (and every combination with
  // the columns already expanded); the number of clones created.
  int32_t ExpandMultiValue(TobgColumn& column);
  void DeactivateMvClones(int32_t columnId);
  void RemoveMvClones(int32_t columnId);
  bool IsEvenRow() const { return ShownNumber() % 2 == 0; }
  // The number the row shows: SeqNumber as the last full numbering gave it, moved with its
  // group when only the order of groups changed since (0 or less: not numbered).
  int32_t ShownNumber() const;
  void BeginExport(TobDBGridExport& exporter);
  void EndExport(TobDBGridExport& exporter);
  // Every clone row, depth first.
  void CollectClones(std::vector<TobgDataRow*>& out, bool activeOnly) const;

 private:
  // Accepted removes the Id from the row and its clones; rejected adds it to the row alone.
  void MarkFilterVerdict(bool accepted, int32_t filterId);
  // The width a cell's text takes over the empty cells that follow it ("cells spanning").
  int32_t SpanWidth(TobgCol& col);
};

class TobgTrueDataRow : public TobgDataRow {
 public:
  using TobgDataRow::TobgDataRow;
};

class TobgMvDataRow : public TobgDataRow {
 public:
  using TobgDataRow::TobgDataRow;
  bool Active = false;  // the clone belongs to the current multi-value expansion
  bool IsMvClone() const override { return true; }
};

}  // namespace dozo
