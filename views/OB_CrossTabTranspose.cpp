// The in-place transposition of a built pivot: rows become columns and columns rows, and every
// cell moves to the exchanged place. Nothing is indexed or computed again, so the cost is that of
// moving the cells once.
#include <algorithm>
#include <functional>
#include <unordered_map>

#include "OB_CrossTab.h"
#include "OB_Filter.h"

namespace dozo {

namespace {

// The old and the new element of every place, walking both trees in child order.
void PairRows(TctTotalRow& old, TctTotalColumn& made,
              const std::function<void(TctGenericRow&, TctGenericColumn&)>& f) {
  f(old, made);
  for (size_t i = 0; i < old.Children.size() && i < made.Children.size(); ++i) {
    TctGenericRow& o = *old.Children[i];
    TctGenericColumn& m = *made.Children[i];
    if (auto* t = dynamic_cast<TctTotalRow*>(&o)) {
      if (auto* mt = dynamic_cast<TctTotalColumn*>(&m)) PairRows(*t, *mt, f);
    } else {
      f(o, m);
    }
  }
}

void PairColumns(TctTotalColumn& old, TctTotalRow& made,
                 const std::function<void(TctGenericColumn&, TctGenericRow&)>& f) {
  f(old, made);
  for (size_t i = 0; i < old.Children.size() && i < made.Children.size(); ++i) {
    TctGenericColumn& o = *old.Children[i];
    TctGenericRow& m = *made.Children[i];
    if (auto* t = dynamic_cast<TctTotalColumn*>(&o)) {
      if (auto* mt = dynamic_cast<TctTotalRow*>(&m)) PairColumns(*t, *mt, f);
    } else {
      f(o, m);
    }
  }
}

void SwapFields(TobVariantColumns& a, TobVariantColumns& b) {
  std::vector<TobgVerticalBar*> x, y;
  for (TobgVerticalBar* c : a) x.push_back(c);
  for (TobgVerticalBar* c : b) y.push_back(c);
  a.Clear();
  b.Clear();
  for (TobgVerticalBar* c : y) a.Add(c);
  for (TobgVerticalBar* c : x) b.Add(c);
}

}  // namespace

void TobCustomCrossTabGrid::TransposeInPlace() {
  StopThreads();
  struct TStopped {
    bool& flag;
    explicit TStopped(bool& f) : flag(f) { flag = true; }
    ~TStopped() { flag = false; }
  } stopped(threadsStopped_);
  PushState(gsCreatingDefs);
  ClearSelection();
  try {
    // 1. Every row and column leaves its list (none is freed yet); the fields and counts swap.
    TakeOutGridColumns();
    if (dynamic_cast<TctSideHead*>(CurrentCol)) CurrentCol = nullptr;
    if (dynamic_cast<TctSideHead*>(AnchorCol)) AnchorCol = nullptr;
    for (TobgVerticalBar* s : SideHeads) Cols.Remove(s);
    PivotRows.Clear();
    CurrentRow = nullptr;
    AnchorRow = nullptr;
    SwapFields(RowFields, ColumnFields);
    std::swap(LeafColumnCount, BodyRowCount);
    const int32_t oldRecords = DataCells.GetRecordCount();
    const int32_t oldFields = DataCells.GetFieldCount();
    const int32_t oldSideHeads = SideHeads.Count();
    const int32_t oldHeadings = Headings.Count();

    // 2. Fresh storages; the old cells stay in these until they are moved.
    TctCellStorage oldData, oldSide;
    DataCells.SwapContents(oldData);
    SideCells.SwapContents(oldSide);
    DataCells.SetRecordCount(FirstGenericRecord);
    SideCells.SetRecordCount(FirstGenericRecord);

    // 3. A side head per heading, with the heading's look, sort order, totals flag and filter.
    RowLevelColors = PivotLevelColors(StartGroupColor, EndGroupColor, RowFields.Count());
    SavedSortOrders.clear();
    std::vector<TctSideHead*> sideHeads;
    for (int32_t i = 0; i < Headings.Count(); ++i) {
      TctHeading& h = *Headings[i];
      auto* s = new TctSideHead(this, i, h.Column);
      h.AssignToColumn(*s);
      s->ShowTotals = h.ShowTotals;
      if (h.Filter && s->Filter) s->Filter->Func = std::move(h.Filter->Func);
      SavedSortOrders.push_back(h.SortOrder);
      sideHeads.push_back(s);
    }

    // 4. The row tree becomes the column tree (post-order, like a build's columns).
    std::unique_ptr<TctCrossTabTotalRow> oldGrandRow = std::move(GrandTotalRow);
    std::unique_ptr<TctCrossTabTotalColumn> oldGrandColumn = std::move(GrandTotalColumn);
    const int32_t oldGrandField = oldGrandColumn->FieldIndex;
    std::unique_ptr<TctCrossTabTotalColumn> newGrandColumn;
    {
      ReportStep(u"Transpose rows to columns");
      BeginProgress(pkCrossTabBuild, u"Transpose rows to columns", LeafColumnCount);
      struct TEnd {
        TobCustomCrossTabGrid& g;
        ~TEnd() { g.EndProgress(pkCrossTabBuild); }
      } end{*this};
      oldGrandRow->ToColumn(nullptr);
      newGrandColumn.reset(static_cast<TctCrossTabTotalColumn*>(adoptedColumns_.back().release()));
      adoptedColumns_.pop_back();
    }
    // The new leaf columns by the old body rows' numbers; the extra rows of a record become its
    // extra leaf columns.
    std::vector<TctBodyColumn*> leaves(bodyRows_.size(), nullptr);
    PairRows(*oldGrandRow, *newGrandColumn, [&](TctGenericRow& o, TctGenericColumn& m) {
      if (auto* b = dynamic_cast<TctBodyRow*>(&o); b && b->BodyIndex >= 0 && static_cast<size_t>(b->BodyIndex) < leaves.size())
        leaves[static_cast<size_t>(b->BodyIndex)] = static_cast<TctBodyColumn*>(&m);
    });
    std::unordered_multimap<int32_t, int32_t> extraColumns;
    for (const auto& [record, row] : extraRecordRows_) extraColumns.emplace(record, row->BodyIndex);

    // 5. A heading per old side head, with the side head's look, sort order, flag and filter.
    std::unordered_map<const TctBodyColumn*, int32_t> leafNumbers;
    for (size_t i = 0; i < leafColumns_.size(); ++i)
      if (leafColumns_[i]) leafNumbers.emplace(leafColumns_[i], static_cast<int32_t>(i));
    Headings.Clear();
    ColumnLevelColors = PivotLevelColors(StartGroupColor, EndGroupColor, ColumnFields.Count());
    for (int32_t i = 0; i < SideHeads.Count(); ++i) {
      TctSideHead& s = *SideHeads[i];
      auto* h = new TctHeading(this, i, s.SourceColumn);
      s.AssignToRow(*h);
      h->ShowTotals = s.ShowTotals;
      if (s.Filter && h->Filter) h->Filter->Func = std::move(s.Filter->Func);
      Headings.Add(h);
    }

    // 6. The new side heads stand first; the new grand total column closes the columns.
    SideHeads.Clear();
    for (size_t i = 0; i < sideHeads.size(); ++i) {
      SideHeads.Add(sideHeads[i]);
      Cols.Insert(static_cast<int32_t>(i), sideHeads[i]);
    }
    if (!Cols.Contains(newGrandColumn.get())) Cols.Add(newGrandColumn.get());
    newGrandColumn->Color = FixedColor;

    // 7. The column tree becomes the row tree.
    PushState(gsLoadingData);
    try {
      ReportStep(u"Transpose columns to rows");
      BeginProgress(pkCrossTabBuild, u"Transpose columns to rows", BodyRowCount);
      struct TEnd {
        TobCustomCrossTabGrid& g;
        ~TEnd() { g.EndProgress(pkCrossTabBuild); }
      } end{*this};
      oldGrandColumn->ToRow(nullptr);
      GrandTotalRow.reset(static_cast<TctCrossTabTotalRow*>(adoptedRows_.back().release()));
      adoptedRows_.pop_back();
    } catch (...) {
      PopState();
      throw;
    }
    PopState();
    GrandTotalColumn = std::move(newGrandColumn);
    GrandTotalColumn->Visible = true;
    GrandTotalRow->Color = FixedColor;
    std::vector<TctBodyRow*> bodies(leafColumns_.size(), nullptr);
    PairColumns(*oldGrandColumn, *GrandTotalRow, [&](TctGenericColumn& o, TctGenericRow& m) {
      auto* b = dynamic_cast<TctBodyColumn*>(&o);
      if (!b) return;
      if (auto it = leafNumbers.find(b); it != leafNumbers.end()) {
        auto& row = static_cast<TctBodyRow&>(m);
        row.BodyIndex = it->second;
        bodies[static_cast<size_t>(it->second)] = &row;
      }
    });
    std::unordered_multimap<int32_t, TctBodyRow*> extraRows;
    for (const auto& [record, leaf] : extraRecordColumns_)
      if (leaf >= 0 && static_cast<size_t>(leaf) < bodies.size() && bodies[static_cast<size_t>(leaf)])
        extraRows.emplace(record, bodies[static_cast<size_t>(leaf)]);

    // The record index swaps with the elements: a record's body row is now its leaf column.
    recordRow_.swap(recordColumn_);
    bodyRows_ = std::move(bodies);
    leafColumns_ = std::move(leaves);
    extraRecordRows_ = std::move(extraRows);
    extraRecordColumns_ = std::move(extraColumns);
    for (uint8_t& e : recordHasExtras_) e = static_cast<uint8_t>(((e & 1) << 1) | ((e & 2) >> 1));

    // 8. The cells move. Old heading record h, field f -> side cell h of the row of field f; old
    // side cell s of record r -> heading record s, field r; old data (r, f) -> (f, r).
    const int32_t newFields = oldRecords - FirstGenericRecord;
    const int32_t newRecords = FirstGenericRecord + oldFields;
    DataCells.SetRecordCount(std::max(DataCells.GetRecordCount(), newRecords));
    SideCells.SetRecordCount(std::max(SideCells.GetRecordCount(), newRecords));
    DataCells.EnsureFields(newFields);
    SideCells.EnsureFields(oldHeadings);
    auto orEmpty = [](std::unique_ptr<TobDataCell> c) -> std::unique_ptr<TobDataCell> {
      return c ? std::move(c) : std::make_unique<TctHeadCell>(WideString());
    };
    for (int32_t f = 0; f < oldFields; ++f) {
      const int32_t record = FirstGenericRecord + f;
      for (int32_t h = 0; h < oldHeadings; ++h) SideCells.AddCell(record, orEmpty(oldData.TakeCell(h, f)));
      for (int32_t r = FirstGenericRecord; r < oldRecords; ++r) {
        std::unique_ptr<TobDataCell> cell = oldData.TakeCell(r, f);
        DataCells.AddCell(record, cell ? std::move(cell) : std::make_unique<TobTotalCell>());
      }
    }
    for (int32_t s = 0; s < oldSideHeads; ++s)
      for (int32_t r = FirstGenericRecord; r < oldRecords; ++r) DataCells.AddCell(s, orEmpty(oldSide.TakeCell(r, s)));
    // The caption row: one empty cell per data column.
    DataCells.ClearRecord(SubHeadRecord);
    for (int32_t f = 0; f < newFields; ++f) DataCells.AddCell(SubHeadRecord, std::make_unique<TctHeadCell>(WideString()));
    // The grand total column's totals are the master totals of the running and percent values.
    // Only two lines of cells change: the old grand total column's (now one record) and the new
    // grand total column's; every other total was made outside the grand total column.
    const int32_t grand = GrandTotalColumn->FieldIndex;
    auto markMaster = [&](int32_t r, int32_t c) {
      if (auto* cell = dynamic_cast<TobTotalCell*>(DataCells.FindCell(r, c)))
        for (auto& t : cell->Totals) t->MasterColumn = c == grand;
    };
    for (int32_t r = FirstGenericRecord; r < DataCells.GetRecordCount(); ++r) markMaster(r, grand);
    const int32_t oldGrandRecord = FirstGenericRecord + oldGrandField;
    if (oldGrandRecord < DataCells.GetRecordCount())
      for (int32_t c = 0; c < DataCells.CellCount(oldGrandRecord); ++c) markMaster(oldGrandRecord, c);

    // The old elements go (their cells have moved; their record sets went with them). A freed row
    // is forgotten by every grid column, and a freed column clears the selection and unlinks
    // itself from every grid column, which costs rows x columns either way; the selection was
    // cleared, so no column holds one of them, and the columns stand aside while the old go.
    {
      std::vector<TobgVerticalBar*> columns;
      columns.swap(Cols.Raw());
      struct TBack {
        std::vector<TobgVerticalBar*>& saved;
        TobCols& cols;
        ~TBack() { saved.swap(cols.Raw()); }
      } back{columns, Cols};
      oldGrandRow.reset();
      oldGrandColumn.reset();
    }
    if (RowRoot->ChildTree) {
      delete RowRoot->ChildTree;
      RowRoot->ChildTree = nullptr;
    }
    RowRoot->Row = GrandTotalRow.get();
    rowIndexStale_ = true;

    // 9. Caption row, widths and heights.
    SubHead->Visible = HasDataArea();
    SideHeadSizing();
    RenameColumns();
    WidthsDirty = true;
    InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkCrossTabTotal) | RowKindBit(rkGroupRoot));
    InvalidateRowHeights();
  } catch (...) {
    PopState();
    throw;
  }
  PopState();
  // 10. The first visible cell becomes current.
  CurrentCol = nullptr;
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->GetVisible()) {
      CurrentCol = g;
      break;
    }
  CurrentRow = nullptr;
  for (TobgRow* r : PivotRows)
    if (r->GetVisible()) {
      CurrentRow = r;
      break;
    }
  LayoutPending = true;
  if (OnRowFieldsChange) OnRowFieldsChange(*this);
  if (OnColumnFieldsChange) OnColumnFieldsChange(*this);
}

}  // namespace dozo
