#include "OB_CrossTabBars.h"

#include <algorithm>
#include <unordered_set>

#include "OB_CrossTab.h"
#include "OB_Filter.h"
#include "OB_FilterDlg.h"
#include "OB_UtilPaint.h"
#include "RtlMath.h"
#include "OB_UNDOCrossTab.h"
#include "RtlNumbers.h"
#include "SRF_Types.h"
#include "Util_XML.h"

namespace dozo {

// ---- TctCellStorage ------------------------------------------------------------------------------

// A column is made before its field exists (its index is given once the build places it).
TFieldType TctCellStorage::GetFieldType(int32_t field) {
  return field >= 0 && field < GetFieldCount() ? types_[static_cast<size_t>(field)] : ftUnknown;
}

void TctCellStorage::SetFieldType(int32_t field, TFieldType fieldType) {
  if (field < 0) return;
  EnsureFields(field + 1);
  types_[static_cast<size_t>(field)] = fieldType;
}

int32_t TctCellStorage::GetFieldSize(int32_t field) {
  CheckField(field);
  return sizes_[static_cast<size_t>(field)];
}

void TctCellStorage::SetFieldSize(int32_t field, int32_t size) {
  if (field < 0) return;
  EnsureFields(field + 1);
  sizes_[static_cast<size_t>(field)] = size;
}

void TctCellStorage::EnsureFields(int32_t count) {
  if (count <= GetFieldCount()) return;
  types_.resize(static_cast<size_t>(count), ftUnknown);
  sizes_.resize(static_cast<size_t>(count), 0);
}

void TctCellStorage::ResetFields() {
  types_.clear();
  sizes_.clear();
}

bool TctCellStorage::IsNull(int32_t row, int32_t field) {
  TobDataCell* c = FindCell(row, field);
  return !c || c->IsNull();
}

AnsiString TctCellStorage::GetAsString(int32_t row, int32_t field) {
  TobDataCell* c = FindCell(row, field);
  return c ? c->AsString() : AnsiString();
}

WideString TctCellStorage::GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format,
                                              const TobLocality& locality, const TobMvPosition&) {
  TobDataCell* c = FindCell(row, field);
  if (!c) return {};
  if (dynamic_cast<TobTotalCell*>(c) || format.Format.empty()) return c->AsWideString();
  return AnsiToWide(c->AsFormatted(format, locality));
}

AnsiString TctCellStorage::GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                          const TobLocality& locality, const TobMvPosition&) {
  TobDataCell* c = FindCell(row, field);
  return c ? c->AsFormatted(format, locality) : AnsiString();
}

TDozoVariant TctCellStorage::GetValue(int32_t row, int32_t field, const TobMvPosition&) {
  if (auto* c = dynamic_cast<TobDozoCell*>(FindCell(row, field))) return c->Value;
  return TDozoVariant{};
}

void TctCellStorage::SetRecordCount(int32_t count) { records_.resize(static_cast<size_t>(std::max(count, 0))); }

int32_t TctCellStorage::AddRecord() {
  records_.emplace_back();
  return GetRecordCount() - 1;
}

void TctCellStorage::ClearRecord(int32_t row) {
  if (row >= 0 && row < GetRecordCount()) records_[static_cast<size_t>(row)].clear();
}

void TctCellStorage::AddCell(int32_t row, std::unique_ptr<TobDataCell> cell) {
  CheckRow(row);
  records_[static_cast<size_t>(row)].push_back(std::move(cell));
}

int32_t TctCellStorage::CellCount(int32_t row) const {
  if (row < 0 || row >= static_cast<int32_t>(records_.size())) return 0;
  return static_cast<int32_t>(records_[static_cast<size_t>(row)].size());
}

TobDataCell* TctCellStorage::FindCell(int32_t row, int32_t field) const {
  if (row < 0 || row >= static_cast<int32_t>(records_.size())) return nullptr;
  const auto& r = records_[static_cast<size_t>(row)];
  if (field < 0 || field >= static_cast<int32_t>(r.size())) return nullptr;
  return r[static_cast<size_t>(field)].get();
}

std::unique_ptr<TobDataCell> TctCellStorage::TakeCell(int32_t row, int32_t field) {
  if (row < 0 || row >= static_cast<int32_t>(records_.size())) return nullptr;
  auto& r = records_[static_cast<size_t>(row)];
  if (field < 0 || field >= static_cast<int32_t>(r.size())) return nullptr;
  return std::move(r[static_cast<size_t>(field)]);
}

void TctCellStorage::SwapContents(TctCellStorage& other) noexcept {
  records_.swap(other.records_);
  types_.swap(other.types_);
  sizes_.swap(other.sizes_);
}

// ---- TctValueCursor -----------------------------------------------------------------------------------

TctValueCursor::TctValueCursor(TobDataStorage* storage, int32_t field, const TobMvPosition& position)
    : storage_(storage), field_(field), position_(position), batched_(position.Mode == WholeValuePosition.Mode) {
  // Only the flags of null cells are read, never their values.
  batch_.SkipNullValues = true;
}

const TDozoVariant& TctValueCursor::AtAny(int32_t record) {
  if (!batched_) {
    storage_->GetValueInto(record, field_, position_, scratch_);
    return scratch_;
  }
  if (record < first_ || record >= first_ + count_) {
    first_ = record;
    count_ = std::min(kRun, storage_->GetRecordCount() - record);
    storage_->ReadCells(field_, first_, count_, batch_);
  }
  const int32_t i = record - first_;
  if (batch_.Kind == TobCellBatch::bkValue) {
    if (!batch_.IsNull(i)) return batch_.Values[static_cast<size_t>(i)];
    scratch_ = TDozoVariant{};
    scratch_.DataType = batch_.DataType;
    return scratch_;
  }
  scratch_.DataType = batch_.DataType;
  scratch_.IsNull = batch_.IsNull(i);
  switch (batch_.Kind) {
    case TobCellBatch::bkInt32:
      if ((batch_.DataType & DozoTypeMask) == dzBoolean)
        scratch_.SetAsBoolean(batch_.Ints[static_cast<size_t>(i)] != 0);
      else
        scratch_.SetAsInteger(batch_.Ints[static_cast<size_t>(i)]);
      break;
    case TobCellBatch::bkInt64: scratch_.SetAsInt64(batch_.Int64s[static_cast<size_t>(i)]); break;
    default: scratch_.SetAsDouble(batch_.Doubles[static_cast<size_t>(i)]); break;
  }
  return scratch_;
}

// ---- index trees ---------------------------------------------------------------------------------------

void TctNode::Initialize(const void* key) {
  TDozoNode::Initialize(key);
  Text.clear();
}

void TctRowNode::FreeData() {
  delete ChildTree;
  ChildTree = nullptr;
  TctNode::FreeData();
}

TctRowTree::TctRowTree(uint8_t valueType, int32_t level) : TctIndexTree(valueType, level) {
  SetNodeClass(NodeClassOf<TctRowNode>());
}

std::unique_ptr<TAVLTree> TctRowTree::CreateNew() const { return std::make_unique<TctRowTree>(ValueType(), Level); }

void TctColumnNode::FreeData() {
  delete RecordTree;
  RecordTree = nullptr;
  delete ChildTree;
  ChildTree = nullptr;
  TctNode::FreeData();
}

TctColumnTree::TctColumnTree(uint8_t valueType, int32_t level) : TctIndexTree(valueType, level) {
  SetNodeClass(NodeClassOf<TctColumnNode>());
}

std::unique_ptr<TAVLTree> TctColumnTree::CreateNew() const {
  return std::make_unique<TctColumnTree>(ValueType(), Level);
}

void ForEachIndexNode(const TAVLTree& tree, uint8_t order, const std::function<void(TAVLNode*)>& f) {
  tree.ForEach(static_cast<TobSortOrder>(order), nullptr, [&](TAVLNode* node, void*) { f(node); });
}

// ---- rows -----------------------------------------------------------------------------------------------

TctRow::TctRow(TobCustomDBGrid* grid, int32_t recordNo) : TobgDataRow(grid, recordNo) {}

TobCustomCrossTabGrid& TctRow::Pivot() const { return static_cast<TobCustomCrossTabGrid&>(*Grid()); }

void TctRow::AssignToColumn(TctColumn& column) const {
  column.FieldIndex = RecordNo;
  column.Visible = Visible;
  if (!UsesDefaultFont && OwnFont) column.SetFont(OwnFont->GetFont());
  if (!DefaultColor) {
    column.Color = Color;
    column.DefaultColor = false;
  }
}

TctHead::TctHead(TobCustomDBGrid* grid, int32_t recordNo) : TctRow(grid, recordNo) {
  PrintWhite = true;
  Movable = false;
}

bool TctHead::IsIncludedIn(const TobOutputTarget& target) const {
  if (target.RowKinds & 4u) return true;
  return TctRow::IsIncludedIn(target);
}

TctHeading::TctHeading(TobCustomDBGrid* grid, int32_t level, TobgColumn* column)
    : TctHead(grid, level), Column(column), SortOrder(column && column->SortOrder == 1 ? 1 : 2) {
  Filter = std::make_unique<TobFilter>(this);
  // A heading's filter (its drop-down, a state read) filters the pivot's records by its field.
  Filter->OnChange = [this](TobFilter& f) {
    if (Column && Grid()) static_cast<TobCustomCrossTabGrid&>(*Grid()).ApplyFilter(Column, f);
  };
  Bitmaps = std::make_unique<TobBitmaps>(column ? column->GetFont() : grid->Font());
  auto& pivot = static_cast<TobCustomCrossTabGrid&>(*grid);
  if (column && !column->DefaultColor) {
    Color = column->Color;
    DefaultColor = false;
  } else if (level < static_cast<int32_t>(pivot.ColumnLevelColors.size())) {
    Color = pivot.ColumnLevelColors[static_cast<size_t>(level)];
  }
}

TctHeading::~TctHeading() {
  if (Grid() && !Grid()->Destroying) {
    auto& pivot = static_cast<TobCustomCrossTabGrid&>(*Grid());
    pivot.DataCells.ClearRecord(RecordNo);
    pivot.SideCells.ClearRecord(RecordNo);
  }
}

void TctHeading::AssignToColumn(TctColumn& column) const {
  TctHead::AssignToColumn(column);
  if (auto* side = dynamic_cast<TctSideHead*>(&column)) side->SortOrder = SortOrder;
}

void TctHeading::SetSortOrder(uint8_t order) {
  if (order != 1) order = 2;
  if (order == SortOrder) return;
  SortOrder = order;
  Pivot().ReorderColumns(RecordNo);
}

TctSubHead::TctSubHead(TobCustomDBGrid* grid) : TctHead(grid, SubHeadRecord) {}

// ---- generic rows --------------------------------------------------------------------------------------

TctGenericRow::TctGenericRow(TobCustomDBGrid* grid, TctTotalRow* parent)
    : TctRow(grid, static_cast<TobCustomCrossTabGrid&>(*grid).NewGenericRecord()), ParentTotalRow(parent) {}

bool TctGenericRow::GetVisible() const {
  if (Hidden) return false;
  for (const TctTotalRow* p = ParentTotalRow; p; p = p->ParentTotalRow)
    if (!p->Expanded) return false;
  return TctRow::GetVisible();
}

void TctGenericRow::SetVisible(bool value) {
  const bool changed = Visible != value;
  TctRow::SetVisible(value);
  if (changed && IsBody()) {
    TGridUpdateBracket bracket(*Grid());
    Pivot().CalculateTotals(0, Pivot().DataDefs.Count() - 1);
  }
}

WideString TctGenericRow::GetName() const { return u"CTRow" + IntToStrW(RecordNo); }

void TctGenericRow::AssignToColumn(TctColumn& column) const {
  TctRow::AssignToColumn(column);
  column.FieldIndex = RecordNo - FirstGenericRecord;
  if (auto* g = dynamic_cast<TctGenericColumn*>(&column)) g->Hidden = Hidden;
}

void TctGenericRow::FontChanged() {
  TctRow::FontChanged();
  if (!UsesDefaultFont)
    Allocations = std::make_unique<TobAllocations>(Pivot().DataDefs);
  else
    Allocations.reset();
}

TctTotalRow* TctGenericRow::FindTotalRowOf(const TctSideHead* sideHead) {
  return ParentTotalRow ? ParentTotalRow->FindTotalRowOf(sideHead) : nullptr;
}

TctTotal* TctGenericRow::GetCellTotal(TctGenericColumn& column, int32_t def, bool) {
  return Pivot().CellTotal(*this, column, def);
}

TctTotal* TctGenericRow::SumRowCell(TctGenericColumn& column, int32_t def, bool) {
  return Pivot().CellTotal(*this, column, def);
}

// ---- body rows -----------------------------------------------------------------------------------------

TctBodyRow::TctBodyRow(TobCustomDBGrid* grid, TctTotalRow* parent, std::unique_ptr<TctBaseInfoTree> records)
    : TctGenericRow(grid, parent), RecordTree(std::move(records)) {}

int32_t TctBodyRow::GetLevel() const { return Pivot().RowFields.Count() - 1; }

TctTotal* TctBodyRow::ComputeRowCell(TctGenericColumn& column, int32_t def, bool merge) {
  StepProgress(pkCrossTabBuild);
  return column.ComputeColumnCell(*this, def, merge);
}

TctTotal* TctBodyRow::ComputeRowTotal(int32_t def, bool) {
  TobCustomCrossTabGrid& p = Pivot();
  TctTotal* total = p.CellTotal(*this, *p.GrandTotalColumn, def);
  StepProgress(pkCrossTabBuild);
  if (!total || !RecordTree || !Counts()) return total;
  const int32_t last = GetLevel();
  TobCrossDataDef& d = *p.DataDefs[def];
  TDozoVariant value;
  int32_t previous = -1;
  RecordTree->ForEachTriple([&](int32_t record, int32_t level, int32_t) {
    // Items of one record under the same key count the record once.
    if (level == last && record != previous && p.IsRecordIncluded(record)) {
      d.GetValue(record, value);
      if (!value.IsNull) total->AddValue(value);  // a null value adds nothing
    }
    if (level == last) previous = record;
    return true;
  });
  return total;
}

void TctBodyRow::ApplyFilter(bool enabled, bool& anyVisible) {
  Hidden = enabled && !(RecordTree && Pivot().HasIncludedRecord(*RecordTree));
  if (!Hidden) anyVisible = true;
}

void TctBodyRow::ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) {
  Hidden = enabled && !(RecordTree && Pivot().HasIncludedRecord(*RecordTree));
  if (!Hidden && RecordTree && RecordTree->NoneAccepted(level, filter)) Hidden = 1;
  if (!Hidden) anyVisible = true;
}

void TctBodyRow::Reorder(int32_t) {
  StepProgress(pkCrossTabBuild);
  Pivot().AppendRow(this);
}

TctGenericColumn* TctBodyRow::ToColumn(TctTotalColumn* parent) {
  TobCustomCrossTabGrid& p = Pivot();
  auto column = std::make_unique<TctBodyColumn>(Grid(), parent, RecordNo - FirstGenericRecord, std::move(RecordTree));
  AssignToColumn(*column);
  TctGenericColumn* raw = column.get();
  if (parent) parent->Children.push_back(std::move(column));
  else p.AdoptColumn(std::move(column));
  p.Cols.Add(raw);  // a new column: no look-up
  return raw;
}

// ---- total rows ----------------------------------------------------------------------------------------

TctTotalRow::TctTotalRow(TobCustomDBGrid* grid, TctTotalRow* parent, int32_t level)
    : TctGenericRow(grid, parent), Level(level) {
  PrintWhite = true;
}

TctTotalRow::~TctTotalRow() {
  // Children leave the display list first, so the grid never holds a freed row.
  if (Grid() && !Grid()->Destroying)
    for (auto& c : Children) Pivot().PivotRows.Remove(c.get());
  Children.clear();
}

bool TctTotalRow::GetVisible() const {
  if (!TctGenericRow::GetVisible()) return false;
  const TobCustomCrossTabGrid& p = Pivot();
  if (p.ShowOptions.Contains(soColumnFooter)) return false;
  if (Level >= 0 && Level < p.SideHeads.Count() && !p.SideHeads[Level]->ShowTotals) return false;
  return true;
}

void TctTotalRow::AssignToColumn(TctColumn& column) const {
  TctGenericRow::AssignToColumn(column);
  if (auto* t = dynamic_cast<TctTotalColumn*>(&column)) t->Expanded = Expanded;
}

TctTotalRow* TctTotalRow::FindTotalRowOf(const TctSideHead* sideHead) {
  const TobCustomCrossTabGrid& p = Pivot();
  for (TctTotalRow* r = this; r; r = r->ParentTotalRow)
    if (r->Level >= 0 && r->Level < p.SideHeads.Count() && p.SideHeads[r->Level] == sideHead) return r;
  return nullptr;
}

TctTotal* TctTotalRow::GetCellTotal(TctGenericColumn& column, int32_t def, bool merge) {
  TctTotal* total = Pivot().CellTotal(*this, column, def);
  auto* tc = dynamic_cast<TctTotalColumn*>(&column);
  if (!(tc && tc->Level <= Level))
    for (auto& c : Children)
      if (c->Counts()) c->GetCellTotal(column, def, merge);
  return total;
}

TctTotal* TctTotalRow::SumRowCell(TctGenericColumn& column, int32_t def, bool merge) {
  TctTotal* total = Pivot().CellTotal(*this, column, def);
  auto* tc = dynamic_cast<TctTotalColumn*>(&column);
  if (!(tc && tc->Level < Level))
    for (auto& c : Children)
      if (c->Counts())
        if (TctTotal* t = c->SumRowCell(column, def, merge); t && total) total->AddTotal(*t, merge);
  return total;
}

TctTotal* TctTotalRow::ComputeRowCell(TctGenericColumn& column, int32_t def, bool merge) {
  TctTotal* total = Pivot().CellTotal(*this, column, def);
  for (auto& c : Children)
    if (c->Counts())
      if (TctTotal* t = c->ComputeRowCell(column, def, merge); t && total) total->AddTotal(*t, merge);
  return total;
}

TctTotal* TctTotalRow::ComputeRowTotal(int32_t def, bool merge) {
  TobCustomCrossTabGrid& p = Pivot();
  TctTotal* total = p.CellTotal(*this, *p.GrandTotalColumn, def);
  for (auto& c : Children)
    if (TctTotal* t = c->ComputeRowTotal(def, merge); t && total && c->Counts()) total->AddTotal(*t, merge);
  return total;
}

void TctTotalRow::ApplyFilter(bool enabled, bool& anyVisible) {
  bool any = false;
  for (auto& c : Children) c->ApplyFilter(enabled, any);
  Hidden = enabled && !any;
  if (!Hidden) anyVisible = true;
}

void TctTotalRow::ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) {
  bool any = false;
  for (auto& c : Children) c->ApplyFilterIgnoring(enabled, any, level, filter);
  Hidden = enabled && !any;
  if (!Hidden) anyVisible = true;
}

void TctTotalRow::Reorder(int32_t level) {
  if (level == Level + 1) std::reverse(Children.begin(), Children.end());
  for (auto& c : Children) c->Reorder(level);
  Pivot().AppendRow(this);
}

TctGenericColumn* TctTotalRow::ToColumn(TctTotalColumn* parent) {
  TobCustomCrossTabGrid& p = Pivot();
  std::unique_ptr<TctTotalColumn> column =
      Level < 0 ? std::make_unique<TctCrossTabTotalColumn>(Grid())
                : std::make_unique<TctTotalColumn>(Grid(), parent, RecordNo - FirstGenericRecord, Level);
  column->ParentTotalColumn = parent;
  AssignToColumn(*column);
  TctTotalColumn* raw = column.get();
  if (parent) parent->Children.push_back(std::move(column));
  else p.AdoptColumn(std::move(column));
  for (auto& c : Children) c->ToColumn(raw);
  p.Cols.Add(raw);  // a new column: no look-up
  return raw;
}

void TctTotalRow::SetExpanded(bool value) {
  if (static_cast<bool>(Expanded) == value) return;
  TobCustomCrossTabGrid& p = Pivot();
  std::unique_ptr<TUndoCTComplexVertExpansion> undo;
  if (p.CanRecordUndo()) undo = std::make_unique<TUndoCTComplexVertExpansion>(p);
  {
    TGridUpdateBracket bracket(p);
    TGridUndoLock undoLock(p);  // undo
    Expanded = value;
    p.InvalidateRowHeights();
    p.UpdateLayout();
  }
  if (undo) {
    undo->StoreNewExpansion();
    p.AddUndoItem(std::move(undo));
  }
}

// ---- columns ---------------------------------------------------------------------------------------------

TctColumn::TctColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage)
    : TobgColumn(grid, fieldType, fieldIndex, storage) {
  Sortable = false;
}

TobCustomCrossTabGrid& TctColumn::Pivot() const { return static_cast<TobCustomCrossTabGrid&>(*Grid()); }

void TctColumn::AssignToRow(TctRow& row) const {
  row.RecordNo = FieldIndex;
  row.Visible = Visible;
  if (!UsesDefaultFont) row.SetFont(GetFont());
  if (!DefaultColor) {
    row.Color = Color;
    row.DefaultColor = false;
  }
}

TctSideHead::TctSideHead(TobCustomDBGrid* grid, int32_t level, TobgColumn* source)
    : TctColumn(grid, ftUnknown, level, &static_cast<TobCustomCrossTabGrid&>(*grid).SideCells),
      SourceColumn(source),
      SortOrder(source && source->SortOrder == 1 ? 1 : 2),
      Level(level) {
  Scrollable = false;
  Movable = false;
  if (source) {
    Caption = source->Caption;
    FieldName = source->FieldName;
    if (source->Filter) {
      Filter.reset(source->Filter.get());
      OwnsFilter = false;
    }
  }
}

TctSideHead::~TctSideHead() {
  // The shared filter is the source column's to free.
  if (!OwnsFilter) (void)Filter.release();
}

void TctSideHead::CreateOwnFilter() {
  if (OwnsFilter) return;
  (void)Filter.release();
  Filter = std::make_unique<TobFilter>(this);
  Filter->OnChange = [this](TobFilter&) { FilterChanged(); };
  OwnsFilter = true;
}

TobFilterDlg* TctSideHead::CreateFilterDialog() {
  if (!SourceColumn) return TctColumn::CreateFilterDialog();
  // The side cells keep keys, not the field's type: the dialog (its kind, value list, conditions
  // and apply handler) is the source column's, so applying it filters the source column.
  return SourceColumn->CreateFilterDialog();
}

void TctSideHead::CollectFilterValues() {
  if (!SourceColumn) return;
  SourceColumn->CollectFilterValues();
  FilterValues = SourceColumn->FilterValues;
  HasEmptyValues = SourceColumn->HasEmptyValues;
}

WideString TctSideHead::GetName() const { return u"SideHead_" + AnsiToWide(MakeValidIdent(FieldName)); }

void TctSideHead::AssignToRow(TctRow& row) const {
  TctColumn::AssignToRow(row);
  if (auto* h = dynamic_cast<TctHeading*>(&row)) h->SortOrder = SortOrder;
}

void TctSideHead::SetSortOrder(uint8_t order) {
  if (order != 1) order = 2;
  if (order == SortOrder) return;
  SortOrder = order;
  Pivot().ReorderRows(Level);
}

void TctSideHead::RecomputeWidth() {
  TobCustomCrossTabGrid& p = Pivot();
  int32_t widest = WideTextWidth(Caption);
  for (TobgRow* r0 : p.PivotRows) {
    auto* r = static_cast<TobgDataRow*>(r0);
    if (!r->GetVisible()) continue;
    if (TobDataCell* c = p.SideCells.FindCell(r->RecordNo, FieldIndex)) widest = std::max(widest, WideTextWidth(c->AsWideString()));
    StepProgress(pkSideHeadSizing);
  }
  // Room for the expand buttons of the levels above the last.
  const bool last = p.SideHeads.Count() > 0 && p.SideHeads[p.SideHeads.Count() - 1] == this;
  SetWidth(widest + p.HorzMargins + 8 + (last ? 0 : 16));
}

// ---- generic columns -------------------------------------------------------------------------------------

TctGenericColumn::TctGenericColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex)
    : TctColumn(grid, ftUnknown, fieldIndex, &static_cast<TobCustomCrossTabGrid&>(*grid).DataCells),
      Allocations(std::make_unique<TobAllocations>(static_cast<TobCustomCrossTabGrid&>(*grid).DataDefs)),
      ParentTotalColumn(parent) {}

bool TctGenericColumn::GetVisible() const {
  if (Hidden) return false;
  for (const TctTotalColumn* p = ParentTotalColumn; p; p = p->ParentTotalColumn)
    if (!p->Expanded) return false;
  return TctColumn::GetVisible();
}

void TctGenericColumn::SetVisible(bool value) {
  const bool changed = Visible != value;
  TctColumn::SetVisible(value);
  if (changed && IsBody()) {
    TGridUpdateBracket bracket(*Grid());
    Pivot().CalculateTotals(0, Pivot().DataDefs.Count() - 1);
  }
}

WideString TctGenericColumn::BaseName() const {
  TobCustomCrossTabGrid& p = Pivot();
  WideString name;
  for (int32_t h = 0; h < p.ColumnFields.Count() && h < SubHeadRecord; ++h) {
    auto* cell = dynamic_cast<TobDozoCell*>(p.DataCells.FindCell(h, FieldIndex));
    if (!cell || cell->IsNull()) continue;
    if (!name.empty()) name += u"_";
    name += DozoVariantToWideStr(cell->Value, u",");
  }
  if (name.empty()) {
    WideString cls = dynamic_cast<const TctCrossTabTotalColumn*>(this) ? u"CrossTabTotalColumn"
                     : IsBody()                                       ? u"BodyColumn"
                                                                      : u"TotalColumn";
    name = cls + u"_" + IntToStrW(p.Cols.IndexOf(this));
  }
  return MakeValidIdent(name);
}

WideString TctGenericColumn::GetName() const { return UniqueName.empty() ? BaseName() : UniqueName; }

void TctGenericColumn::AssignToRow(TctRow& row) const {
  TctColumn::AssignToRow(row);
  row.RecordNo = FieldIndex + FirstGenericRecord;
  if (auto* g = dynamic_cast<TctGenericRow*>(&row)) g->Hidden = Hidden;
}

TctTotalColumn* TctGenericColumn::FindTotalColumnOf(const TctHeading* heading) {
  return ParentTotalColumn ? ParentTotalColumn->FindTotalColumnOf(heading) : nullptr;
}

// ---- body columns -----------------------------------------------------------------------------------------

TctBodyColumn::TctBodyColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex,
                             std::unique_ptr<TctBaseInfoTree> records)
    : TctGenericColumn(grid, parent, fieldIndex), RecordTree(std::move(records)) {}

int32_t TctBodyColumn::GetLevel() const { return Pivot().ColumnFields.Count() - 1; }

TctTotal* TctBodyColumn::ComputeColumnCell(TctGenericRow& row, int32_t def, bool) {
  TobCustomCrossTabGrid& p = Pivot();
  TctTotal* total = p.CellTotal(row, *this, def);
  auto* body = dynamic_cast<TctBodyRow*>(&row);
  if (!total || !body || !body->RecordTree || !RecordTree) return total;
  // Walk the smaller set, search the other; each common record counts once.
  const bool rowsSmaller = body->RecordTree->Count() <= RecordTree->Count();
  const TctBaseInfoTree& walk = rowsSmaller ? *body->RecordTree : *RecordTree;
  const TctBaseInfoTree& search = rowsSmaller ? *RecordTree : *body->RecordTree;
  const int32_t walkLevel = rowsSmaller ? body->GetLevel() : GetLevel();
  const int32_t searchLevel = rowsSmaller ? GetLevel() : body->GetLevel();
  TobCrossDataDef& d = *p.DataDefs[def];
  TDozoVariant value;
  int32_t previous = -1;
  walk.ForEachTriple([&](int32_t record, int32_t level, int32_t) {
    if (level != walkLevel || record == previous) return true;
    previous = record;
    if (search.Contains(record, searchLevel) && p.IsRecordIncluded(record)) {
      d.GetValue(record, value);
      if (!value.IsNull) total->AddValue(value);  // a null value adds nothing
    }
    return true;
  });
  return total;
}

TctTotal* TctBodyColumn::SumColumnCell(TctGenericRow& row, int32_t def, bool merge) {
  return row.GetCellTotal(*this, def, merge);
}

void TctBodyColumn::ApplyFilter(bool enabled, bool& anyVisible) {
  Hidden = enabled && !(RecordTree && Pivot().HasIncludedRecord(*RecordTree));
  if (!Hidden) anyVisible = true;
}

void TctBodyColumn::ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) {
  Hidden = enabled && !(RecordTree && Pivot().HasIncludedRecord(*RecordTree));
  if (!Hidden && RecordTree && RecordTree->NoneAccepted(level, filter)) Hidden = 1;
  if (!Hidden) anyVisible = true;
}

void TctBodyColumn::Reorder(int32_t) {
  StepProgress(pkCrossTabBuild);
  Pivot().AppendColumn(this);
}

TctGenericRow* TctBodyColumn::ToRow(TctTotalRow* parent) {
  TobCustomCrossTabGrid& p = Pivot();
  auto row = std::make_unique<TctBodyRow>(Grid(), parent, std::move(RecordTree));
  AssignToRow(*row);
  TctGenericRow* raw = row.get();
  if (parent) parent->Children.push_back(std::move(row));
  else p.AdoptRow(std::move(row));
  p.PivotRows.Add(raw);  // a new row: no look-up
  return raw;
}

// ---- total columns ----------------------------------------------------------------------------------------

TctTotalColumn::TctTotalColumn(TobCustomDBGrid* grid, TctTotalColumn* parent, int32_t fieldIndex, int32_t level)
    : TctGenericColumn(grid, parent, fieldIndex), Level(level) {
  PrintWhite = true;
}

TctTotalColumn::~TctTotalColumn() {
  if (Grid() && !Grid()->Destroying)
    for (auto& c : Children) Grid()->Cols.Remove(c.get());
  Children.clear();
}

bool TctTotalColumn::GetVisible() const { return TctGenericColumn::GetVisible(); }

void TctTotalColumn::AssignToRow(TctRow& row) const {
  TctGenericColumn::AssignToRow(row);
  if (auto* t = dynamic_cast<TctTotalRow*>(&row)) t->Expanded = Expanded;
}

TctTotalColumn* TctTotalColumn::FindTotalColumnOf(const TctHeading* heading) {
  const TobCustomCrossTabGrid& p = Pivot();
  for (TctTotalColumn* c = this; c; c = c->ParentTotalColumn)
    if (c->Level >= 0 && c->Level < p.Headings.Count() && p.Headings[c->Level] == heading) return c;
  return nullptr;
}

TctTotal* TctTotalColumn::ComputeColumnCell(TctGenericRow& row, int32_t def, bool merge) {
  TctTotal* total = Pivot().CellTotal(row, *this, def);
  for (auto& c : Children) {
    TctTotal* t = c->ComputeColumnCell(row, def, merge);
    if (t && total && c->Counts()) total->AddTotal(*t, merge);
  }
  return total;
}

TctTotal* TctTotalColumn::SumColumnCell(TctGenericRow& row, int32_t def, bool merge) {
  TctTotal* total = Pivot().CellTotal(row, *this, def);
  const bool mergeChildren = row.IsBody() || row.GetLevel() < Level;
  for (auto& c : Children) {
    TctTotal* t = c->SumColumnCell(row, def, merge);
    if (mergeChildren && t && total && c->Counts()) total->AddTotal(*t, merge);
  }
  return total;
}

void TctTotalColumn::ApplyFilter(bool enabled, bool& anyVisible) {
  bool any = false;
  for (auto& c : Children) c->ApplyFilter(enabled, any);
  Hidden = enabled && !any && Level >= 0;
  if (!Hidden) anyVisible = true;
}

void TctTotalColumn::ApplyFilterIgnoring(bool enabled, bool& anyVisible, int32_t level, TobFilter& filter) {
  bool any = false;
  for (auto& c : Children) c->ApplyFilterIgnoring(enabled, any, level, filter);
  Hidden = enabled && !any && Level >= 0;
  if (!Hidden) anyVisible = true;
}

void TctTotalColumn::Reorder(int32_t level) {
  if (level == Level + 1) std::reverse(Children.begin(), Children.end());
  for (auto& c : Children) c->Reorder(level);
  Pivot().AppendColumn(this);
}

TctGenericRow* TctTotalColumn::ToRow(TctTotalRow* parent) {
  TobCustomCrossTabGrid& p = Pivot();
  std::unique_ptr<TctTotalRow> row = Level < 0 ? std::make_unique<TctCrossTabTotalRow>(Grid())
                                               : std::make_unique<TctTotalRow>(Grid(), parent, Level);
  row->ParentTotalRow = parent;
  AssignToRow(*row);
  TctTotalRow* raw = row.get();
  if (parent) parent->Children.push_back(std::move(row));
  else p.AdoptRow(std::move(row));
  for (auto& c : Children) c->ToRow(raw);
  p.PivotRows.Add(raw);  // a new row: no look-up
  return raw;
}

void TctTotalColumn::SetExpanded(bool value) {
  TobCustomCrossTabGrid& p = Pivot();
  std::unique_ptr<TUndoCTComplexHorizExpansion> undo;
  if (p.CanRecordUndo()) undo = std::make_unique<TUndoCTComplexHorizExpansion>(p);
  if (static_cast<bool>(Expanded) != value) {
    TGridUndoLock undoLock(p);  // undo
    Expanded = value;
    p.SetModified();
    p.WidthsDirty = true;
    p.UpdateLayout();
  }
  if (undo) {
    undo->StoreNewExpansion();
    p.AddUndoItem(std::move(undo));
  }
  InvalidateCaptionWidth();
}

// ---- merged head cells ---------------------------------------------------------------------------------------
// A head cell's LineBefore is its right line and LineAfter its bottom line.

TctHeadCell* TctGenericRow::SideHeadCell(int32_t level) const {
  return dynamic_cast<TctHeadCell*>(Pivot().SideCells.FindCell(RecordNo, level));
}

TctHeadCell* TctGenericColumn::HeadingCell(int32_t level) const {
  return dynamic_cast<TctHeadCell*>(Pivot().DataCells.FindCell(level, FieldIndex));
}

namespace {
// The children of a total in pass order.
template <class Children, class F>
void Visit(Children& children, bool backwards, F&& f) {
  if (backwards)
    for (auto it = children.rbegin(); it != children.rend(); ++it) f(**it);
  else
    for (auto& c : children) f(*c);
}
}  // namespace

// Lines: a total before its members, the members last to first; a cell has no bottom line while
// the run goes on below it.
namespace {
bool HidesText(TobDataCell* cell) {
  auto* h = dynamic_cast<TctHeadCell*>(cell);
  return h && !h->ShowsText;
}
}  // namespace

void TctSideHead::GetCellText(TobgRow& row, AnsiString& s) const {
  auto* r = dynamic_cast<TctGenericRow*>(&row);
  if (r && HidesText(Pivot().SideCells.FindCell(r->RecordNo, FieldIndex))) {
    s.clear();
    return;
  }
  if (r && !r->IsBody()) {  // total rows read their own record, like data rows
    s = Storage->GetDisplayText(r->RecordNo, FieldIndex, Format, Pivot().GetLocality(), WholeValuePosition);
    return;
  }
  TctColumn::GetCellText(row, s);
}

void TctSideHead::GetCellWideText(TobgRow& row, WideString& w) const {
  auto* r = dynamic_cast<TctGenericRow*>(&row);
  if (r && HidesText(Pivot().SideCells.FindCell(r->RecordNo, FieldIndex))) {
    w.clear();
    return;
  }
  // Head rows show the fields' captions, as painted: a heading's on the last side head, the side
  // head's own on the caption row.
  TobCustomCrossTabGrid& p = Pivot();
  if (auto* heading = dynamic_cast<TctHeading*>(&row)) {
    const bool last = p.SideHeads.Count() > 0 && p.SideHeads[p.SideHeads.Count() - 1] == this;
    w = last && heading->Column ? heading->Column->GetCaption() : WideString();
    return;
  }
  if (&row == p.SubHead.get()) {
    w = GetCaption();
    return;
  }
  if (r && !r->IsBody()) {
    w = Storage->GetDisplayWideText(r->RecordNo, FieldIndex, TobFormatRec{}, p.GetLocality(), WholeValuePosition);
    return;
  }
  TctColumn::GetCellWideText(row, w);
}

// On a heading row: the key of the heading record in the heading's format ("Total" as it is).
void TctGenericColumn::GetCellText(TobgRow& row, AnsiString& s) const {
  // Body rows by their kind (best fit asks for every cell; the casts below fail for them).
  if (row.GetRowKind() == rkDataRow) {
    TctColumn::GetCellText(row, s);
    return;
  }
  // The caption row's own cell ("Total" above the data without heading rows), as painted.
  if (&row == Pivot().SubHead.get()) {
    TobDataCell* cell = Pivot().DataCells.FindCell(SubHeadRecord, FieldIndex);
    s = cell ? cell->AsString() : AnsiString();
    return;
  }
  auto* h = dynamic_cast<TctHeading*>(&row);
  if (auto* r = dynamic_cast<TctGenericRow*>(&row); r && !r->IsBody()) {
    s = Storage->GetDisplayText(r->RecordNo, FieldIndex, Format, Pivot().GetLocality(), WholeValuePosition);
    return;
  }
  if (!h) {
    TctColumn::GetCellText(row, s);
    return;
  }
  TctHeadCell* cell = HeadingCell(h->RecordNo);
  s.clear();
  if (!cell || !cell->ShowsText) return;
  if (cell->Value.IsNull && cell->DisplayKind == 0) s = cell->AsString();
  else if (h->Column) s = cell->AsFormatted(h->Column->Format, Pivot().GetLocality());
  else s = cell->AsString();
}

void TctGenericColumn::GetCellWideText(TobgRow& row, WideString& w) const {
  // Body rows by their kind.
  if (row.GetRowKind() == rkDataRow) {
    TctColumn::GetCellWideText(row, w);
    return;
  }
  if (&row == Pivot().SubHead.get()) {
    TobDataCell* cell = Pivot().DataCells.FindCell(SubHeadRecord, FieldIndex);
    w = cell ? cell->AsWideString() : WideString();
    return;
  }
  auto* h = dynamic_cast<TctHeading*>(&row);
  if (auto* r = dynamic_cast<TctGenericRow*>(&row); r && !r->IsBody()) {
    w = Storage->GetDisplayWideText(r->RecordNo, FieldIndex, Format, Pivot().GetLocality(), WholeValuePosition);
    return;
  }
  if (!h) {
    TctColumn::GetCellWideText(row, w);
    return;
  }
  TctHeadCell* cell = HeadingCell(h->RecordNo);
  w = cell ? cell->AsWideString() : WideString();
}

void TctGenericRow::MarkSideHeadLines(std::vector<uint8_t>& seen, std::vector<TctHeadCell*>& last) {
  const int32_t k = static_cast<int32_t>(seen.size());
  const bool visible = GetVisible();
  auto* total = dynamic_cast<TctTotalRow*>(this);
  const int32_t level = total ? total->Level : k - 1;
  if (total && level >= 0) seen[static_cast<size_t>(level)] = 0;
  for (int32_t i = 0; i < k; ++i) {
    TctHeadCell* cell = SideHeadCell(i);
    const auto at = static_cast<size_t>(i);
    TctHeadCell* above = last[at];
    if (cell) {
      if (!total) {
        cell->LineAfter = i == k - 1 || (above && above->LineAfter && !seen[at]);
        cell->LineBefore = true;
      } else if (i < level) {
        cell->LineAfter = above && above->LineAfter && !seen[at];
        cell->LineBefore = true;
      } else {
        cell->LineAfter = true;
        cell->LineBefore = i == k - 1;
      }
    }
    if (total && i == level) {
      last[at] = cell;
      seen[at] = visible;
    }
    seen[at] = seen[at] || visible;
  }
  if (total) Visit(total->Children, true, [&](TctGenericRow& c) { c.MarkSideHeadLines(seen, last); });
}

// Text: the members first to last, then the total; a run's text stands in its first visible row.
void TctGenericRow::MarkSideHeadText(std::vector<uint8_t>& seen) {
  const int32_t k = static_cast<int32_t>(seen.size());
  const bool visible = GetVisible();
  auto* total = dynamic_cast<TctTotalRow*>(this);
  if (total) Visit(total->Children, false, [&](TctGenericRow& c) { c.MarkSideHeadText(seen); });
  const int32_t level = total ? total->Level : k - 1;
  for (int32_t i = 0; i < k; ++i) {
    TctHeadCell* cell = SideHeadCell(i);
    const auto at = static_cast<size_t>(i);
    bool shows;
    if (!total) {
      shows = i == k - 1 || !seen[at];
      seen[at] = seen[at] || (shows && visible);
    } else if (i > level + 1) {
      shows = false;
    } else if (i == level + 1) {
      shows = true;
    } else if (i == level) {
      shows = !seen[at];
      seen[at] = 0;
    } else {
      shows = !seen[at];
      seen[at] = seen[at] || visible;
    }
    if (cell) cell->ShowsText = shows;
  }
}

namespace {

// Buttons: one per run, in its first visible member, or in the total when its members are hidden.
// Rows and columns mark theirs alike; cellAt gives the node's head cell of a level.
template <class Total, class Node, class CellAt, class Recurse>
void MarkRunButtons(Node& node, std::vector<uint8_t>& seen, CellAt cellAt, Recurse recurse) {
  const int32_t k = static_cast<int32_t>(seen.size());
  const bool visible = node.GetVisible();
  auto* total = dynamic_cast<Total*>(&node);
  const int32_t level = total ? total->Level : k - 1;
  if (total) {
    if (level >= 0) seen[static_cast<size_t>(level)] = 0;
    recurse(*total);
  }
  for (int32_t i = 0; i + 1 < k; ++i) {
    TctHeadCell* cell = cellAt(i);
    const auto at = static_cast<size_t>(i);
    const bool button = total ? i <= level && !seen[at] : !seen[at];
    if (cell) cell->HotButton = button;
    seen[at] = seen[at] || (total ? button && visible : visible);
  }
  if (k > 0)
    if (TctHeadCell* cell = cellAt(k - 1)) cell->HotButton = false;
}

}  // namespace

void TctGenericRow::MarkSideHeadButtons(std::vector<uint8_t>& seen) {
  MarkRunButtons<TctTotalRow>(*this, seen, [this](int32_t i) { return SideHeadCell(i); }, [&](TctTotalRow& t) {
    Visit(t.Children, false, [&](TctGenericRow& c) { c.MarkSideHeadButtons(seen); });
  });
}

// Lines and text of the heading cells: a total before its members, the members last to first; a
// run's text spans from its total column.
void TctGenericColumn::MarkHeadingLinesAndText(std::vector<uint8_t>& seen, std::vector<TctHeadCell*>& last) {
  const int32_t h = static_cast<int32_t>(seen.size());
  const bool visible = GetVisible();
  auto* total = dynamic_cast<TctTotalColumn*>(this);
  const int32_t level = total ? total->Level : h - 1;
  for (int32_t i = 0; i < h; ++i) {
    TctHeadCell* cell = HeadingCell(i);
    const auto at = static_cast<size_t>(i);
    TctHeadCell* from = last[at];
    if (cell) {
      if (total && i >= level) {
        cell->LineBefore = true;
        cell->LineAfter = i == h - 1;
        cell->ShowsText = i == level || i == level + 1;
      } else {
        cell->LineAfter = true;
        if (!total && i == h - 1) {
          cell->LineBefore = cell->ShowsText = true;
        } else if (seen[at]) {
          cell->LineBefore = cell->ShowsText = false;
        } else {
          cell->LineBefore = from ? from->LineBefore : true;
          cell->ShowsText = from ? from->ShowsText : true;
        }
      }
    }
    if (total && i == level) {
      last[at] = cell;
      seen[at] = visible;
    }
    seen[at] = seen[at] || visible;
  }
  if (total) Visit(total->Children, true, [&](TctGenericColumn& c) { c.MarkHeadingLinesAndText(seen, last); });
}

void TctGenericColumn::MarkHeadingButtons(std::vector<uint8_t>& seen) {
  MarkRunButtons<TctTotalColumn>(*this, seen, [this](int32_t i) { return HeadingCell(i); }, [&](TctTotalColumn& t) {
    Visit(t.Children, false, [&](TctGenericColumn& c) { c.MarkHeadingButtons(seen); });
  });
}

// ---- painting of head cells --------------------------------------------------------------------------------

namespace {

// One head cell: background, the lines its merge flags keep, the expand button, the text.
// The text of a cell in a rectangle (a run's text across its cells).
void PaintHeadText(TCanvas& canvas, TobCustomCrossTabGrid& p, TobgRow& row, TobgCol& col, const TRect& cell,
                   int32_t left, const WideString& text, int32_t alignment) {
  if (text.empty()) return;
  TFont font;
  p.AssignZoomedFont(font, p.GetCellFont(&row, &col));
  canvas.SetFont(font);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  const TRect r{left + p.ZoomedMarginLeft, cell.Top, cell.Right - p.ZoomedMarginRight, cell.Bottom - 1};
  DrawWideText(canvas, r, text, alignment, 1, 0);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

void PaintHeadCell(TCanvas& canvas, TobCustomCrossTabGrid& p, TobgRow& row, TobgCol& col, const TRect& cell,
                   int32_t textLeft, const WideString& text, int32_t alignment, const TctHeadCell* head,
                   int expanded /* -1: no button */) {
  const int32_t zoom = p.GetZoom();
  canvas.FillRectWith(cell, p.GetCellBackColor(&row, &col));
  canvas.Pen().SetColor(p.GridLineColor);
  if (p.ShowOptions.Contains(soVertLines) && (!head || head->LineBefore)) {
    canvas.MoveTo(cell.Right - 1, cell.Top);
    canvas.LineTo(cell.Right - 1, cell.Bottom);
  }
  if (p.ShowOptions.Contains(soHorzLines) && (!head || head->LineAfter)) {
    canvas.MoveTo(cell.Left, cell.Bottom - 1);
    canvas.LineTo(cell.Right, cell.Bottom - 1);
  }
  int32_t left = textLeft;
  if (expanded >= 0) {
    const int32_t w = MulDiv(16, zoom, 100);
    const TRect button{cell.Left, cell.Top, std::min(cell.Left + w, cell.Right), cell.Bottom - 1};
    const bool hot = !p.IsOutputting() && p.HotCellRow == &row && p.HotCellCol == &col;
    if (hot) canvas.FillRectWith(button, p.HotColor == clNone ? p.LightLineColor : p.HotColor);
    p.DrawExpandButton(canvas, button, p.ButtonColor, expanded != 0, &col, &row);
    left = std::max(left, button.Right);
  }
  PaintHeadText(canvas, p, row, col, cell, left, text, alignment);
}

bool Deferred(TobCustomCrossTabGrid& p) {
  return p.UpdateCount > 0 && (p.LayoutPending || p.State == gsCreatingDefs || p.State == gsLoadingData);
}

}  // namespace

void TctHead::CalcHeight(bool, bool) {
  TobCustomCrossTabGrid& p = Pivot();
  // The text line at the screen zoom, as the data rows' (the padding is zoomed too).
  const int32_t text = MulDiv(p.TextHeight, std::max(p.ScreenZoom, 1), 100);
  const int32_t line = text + p.ZoomedVertPadding + (p.ShowOptions.Contains(soHorzLines) ? 1 : 0);
  const bool captions = this == p.SubHead.get() && p.DataDefs.Count() >= 2;
  Height = line * (captions ? std::max(p.DataDefs.LineCount, 1) : 1);
  HeightInvalid = false;
}

void TctHead::Paint(TCanvas& canvas, const TRect& clip) {
  if (!GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  for (TobgVerticalBar* bar : g.Cols) {
    if (!bar->GetVisible()) continue;
    if (g.HorzScrolling && !bar->IsScrollable()) continue;
    if (!bar->PaintCell(canvas, *this, clip)) break;
  }
}

void TctHead::PrintHeadCells(TCanvas& canvas, TobPrintWalk& walk) {
  if (!GetVisible()) return;
  TobCustomCrossTabGrid& p = Pivot();
  const int32_t top = walk.Pos.Y, height = GetHeight();
  int32_t x = walk.Pos.X;
  const TFont saved = canvas.Font();
  // The side heads stand at the left of every page, then the page's columns; a merged heading
  // text spans back over the cells printed on the same page only.
  for (TobgVerticalBar* bar : p.Cols)
    if (auto* side = dynamic_cast<TctSideHead*>(bar); side && side->GetVisible() && side->IsIncluded()) {
      const int32_t w = side->GetWidth();
      side->PaintHeadRowCell(canvas, *this, TRect{x, top, x + w, top + height});
      x += w;
    }
  std::unordered_map<const TctGenericColumn*, int32_t> lefts;
  const auto leftOf = [&lefts](const TctGenericColumn& c) {
    const auto it = lefts.find(&c);
    return it == lefts.end() ? INT32_MIN : it->second;
  };
  for (int32_t i = std::max(walk.FirstCol, 0); i <= walk.LastCol && i < p.Cols.Count(); ++i) {
    auto* col = dynamic_cast<TctGenericColumn*>(p.Cols.Bar(i));
    if (!col || col->GetScrollKind() != skScrolling || !col->GetVisible() || !col->IsIncluded()) continue;
    const int32_t w = col->GetWidth();
    lefts[col] = x;
    col->PaintHeadRowCell(canvas, *this, TRect{x, top, x + w, top + height}, leftOf);
    x += w;
  }
  canvas.SetFont(saved);
  walk.Pos.Y += height;
}

void TctSideHead::SetFont(const TFont& font) {
  TGridUpdateBracket bracket(*Grid());
  TctColumn::SetFont(font);
  if (SourceColumn) SourceColumn->SetFont(font);
}

void TctSideHead::ResetFont(bool recordUndo) {
  TGridUpdateBracket bracket(*Grid());
  TctColumn::ResetFont(recordUndo);
  if (SourceColumn) SourceColumn->ResetFont(false);
}

void TctSideHead::SetAlignment(uint8_t value) {
  // Only a change of the side head's own alignment goes to its source column: setting the same
  // value again (a snapshot the undo of a design change restores) leaves the source as it is,
  // so a heading over that source keeps its alignment.
  if (value == Alignment) return;
  TGridUpdateBracket bracket(*Grid());
  TctColumn::SetAlignment(value);
  if (SourceColumn) SourceColumn->SetAlignment(value);
}

bool TctSideHead::IsIncludedIn(const TobOutputTarget& target) const {
  if (target.RowKinds & 4u) return true;
  return TctColumn::IsIncludedIn(target);
}

int32_t TctColumn::ZoomedTextWidth(TobgRow* row, const WideString& text) const {
  TobCustomCrossTabGrid& p = Pivot();
  if (!p.ZoomedMeasurer) p.ZoomedMeasurer = std::make_unique<TobBitmaps>();
  TFont font;
  p.AssignZoomedFont(font, row ? p.GetCellFont(row, const_cast<TctColumn*>(this)) : GetFont());
  p.ZoomedMeasurer->SetFontOf(font, 0);
  return p.ZoomedMeasurer->WideTextWidthOf(text, 0);
}

int32_t TctColumn::CalcBestWidth(bool forPrint) {
  TobCustomCrossTabGrid& p = Pivot();
  if (forPrint || p.ScreenZoom == 100) return TobgColumn::CalcBestWidth(forPrint);
  // The measured widths of the grid are in the unzoomed fonts; the screen shows zoomed ones.
  if (!p.ZoomedMeasurer) p.ZoomedMeasurer = std::make_unique<TobBitmaps>();
  TobBitmaps& m = *p.ZoomedMeasurer;
  const TFont* last = nullptr;
  int32_t widest = 0;
  for (TobgRow* r : p.PivotRows) {
    if (!r->GetVisible()) continue;
    WideString text;
    GetCellWideText(*r, text);
    if (text.empty()) continue;
    const TFont& f = p.GetCellFont(r, this);
    if (&f != last) {  // rows mostly share the column's font: set it once
      TFont font;
      p.AssignZoomedFont(font, f);
      m.SetFontOf(font, 0);
      last = &f;
    }
    widest = std::max(widest, m.WideTextWidthOf(text, 0));
  }
  widest = std::max(widest, ZoomedTextWidth(nullptr, GetCaption()));
  // A data column's head rows: the heading keys (and their buttons) and the caption row's text.
  if (auto* g = dynamic_cast<TctGenericColumn*>(this)) {
    for (int32_t i = 0; i < p.Headings.Count(); ++i) {
      TctHeading* h = p.Headings[i];
      if (!h->GetVisible()) continue;
      WideString text;
      GetCellWideText(*h, text);
      const TctHeadCell* cell = g->HeadingCell(h->RecordNo);
      const int32_t button = cell && cell->HotButton ? MulDiv(16, p.ScreenZoom, 100) : 0;
      if (!text.empty() || button) widest = std::max(widest, button + (text.empty() ? 0 : ZoomedTextWidth(h, text)));
    }
    if (p.SubHead && p.SubHead->GetVisible() && p.DataDefs.Count() < 2) {
      WideString text;
      GetCellWideText(*p.SubHead, text);
      if (!text.empty()) widest = std::max(widest, ZoomedTextWidth(p.SubHead.get(), text));
    }
  }
  const int32_t padding = p.ZoomedHorzPadding + (p.ShowOptions.Contains(soVertLines) ? 1 : 0);
  return std::max(padding + widest, GetMinWidth());
}

int32_t TctSideHead::CalcBestWidth(bool forPrint) {
  TobCustomCrossTabGrid& p = Pivot();
  const bool last = p.SideHeads.Count() > 0 && p.SideHeads[p.SideHeads.Count() - 1] == this;
  const int32_t zoom = forPrint ? 100 : p.ScreenZoom;
  auto width = [&](const WideString& text) {
    return zoom == 100 ? WideTextWidth(text) : ZoomedTextWidth(nullptr, text);
  };
  const int32_t padding = zoom == 100 ? HorzPadding() : p.ZoomedHorzPadding + (p.ShowOptions.Contains(soVertLines) ? 1 : 0);
  int32_t w = std::max(TctColumn::CalcBestWidth(forPrint), padding + width(GetCaption()) + MulDiv(13, zoom, 100));
  if (last)  // the last side head also names the column fields
    for (int32_t i = 0; i < p.Headings.Count(); ++i)
      if (TobgColumn* c = p.Headings[i]->Column) w = std::max(w, padding + width(c->GetCaption()));
  return w + (last ? 0 : MulDiv(16, zoom, 100));
}

void TctSideHead::PaintHeadRowCell(TCanvas& canvas, TctHead& row, const TRect& cell) {
  TobCustomCrossTabGrid& p = Pivot();
  if (auto* heading = dynamic_cast<TctHeading*>(&row)) {
    // The last side head names the heading's field.
    const bool last = p.SideHeads.Count() > 0 && p.SideHeads[p.SideHeads.Count() - 1] == this;
    const WideString text = last && heading->Column ? heading->Column->GetCaption() : WideString();
    PaintHeadCell(canvas, p, row, *this, cell, cell.Left, text, 1, nullptr, -1);
  } else {
    PaintHeadCell(canvas, p, row, *this, cell, cell.Left, GetCaption(), 0, nullptr, -1);
  }
}

bool TctSideHead::PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) {
  TobCustomCrossTabGrid& p = Pivot();
  if (!GetVisible()) return true;
  if (Deferred(p)) {
    p.LayoutPending = true;
    return true;
  }
  const TRect cell{GetLeft(), row.GetTop(), GetRight(), row.GetBottom()};
  if (cell.Left >= clip.Right) return false;
  if (auto* head = dynamic_cast<TctHead*>(&row)) {
    PaintHeadRowCell(canvas, *head, cell);
    return true;
  }
  auto* r = dynamic_cast<TctGenericRow*>(&row);
  if (!r) return TctColumn::PaintCell(canvas, row, clip);
  TctHeadCell* head = r->SideHeadCell(FieldIndex);
  int expanded = -1;
  if (head && head->HotButton)
    if (TctTotalRow* t = r->FindTotalRowOf(this)) expanded = t->Expanded ? 1 : 0;
  WideString text;
  GetCellWideText(row, text);
  PaintHeadCell(canvas, p, row, *this, cell, cell.Left, text, Alignment, head, expanded);
  return true;
}

bool TctGenericColumn::PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) {
  auto* headRow = dynamic_cast<TctHead*>(&row);
  if (!headRow) return TctColumn::PaintCell(canvas, row, clip);
  TobCustomCrossTabGrid& p = Pivot();
  if (!GetVisible()) return true;
  if (Deferred(p)) {
    p.LayoutPending = true;
    return true;
  }
  const TRect cell{GetLeft(), row.GetTop(), GetRight(), row.GetBottom()};
  if (cell.Left >= clip.Right) return false;
  PaintHeadRowCell(canvas, *headRow, cell, [](const TctGenericColumn& c) { return c.GetLeft(); });
  return true;
}

void TctGenericColumn::PaintHeadRowCell(TCanvas& canvas, TctHead& row, const TRect& cell,
                                        const std::function<int32_t(const TctGenericColumn&)>& leftOf) {
  TobCustomCrossTabGrid& p = Pivot();
  TctHead* headRow = &row;
  if (headRow == p.SubHead.get()) {
    WideString text;
    if (p.DataDefs.Count() >= 2) {
      for (int32_t d = 0; d < p.DataDefs.Count(); ++d)
        if (p.DataDefs[d]->Visible) text += (text.empty() ? u"" : u"  ") + p.DataDefs[d]->Name;
    } else if (TobDataCell* c = p.DataCells.FindCell(SubHeadRecord, FieldIndex)) {
      text = c->AsWideString();
    }
    PaintHeadCell(canvas, p, row, *this, cell, cell.Left, text, 2, nullptr, -1);
    return;
  }
  auto* heading = static_cast<TctHeading*>(headRow);
  TctHeadCell* head = HeadingCell(heading->RecordNo);
  // The text of a run spans back to the nearest column that closes the run before it.
  int32_t spanLeft = cell.Left;
  if (head && head->ShowsText && heading->RecordNo + 1 < p.Headings.Count())
    for (int32_t i = p.Cols.IndexOf(this) - 1; i >= 0; --i) {
      auto* c = dynamic_cast<TctGenericColumn*>(p.Cols.Bar(i));
      if (!c) break;
      if (!c->GetVisible()) continue;
      TctHeadCell* h = c->HeadingCell(heading->RecordNo);
      if (!h || h->LineBefore) break;
      const int32_t left = leftOf(*c);
      if (left == INT32_MIN) break;  // not on this page
      spanLeft = left;
    }
  int expanded = -1;
  if (head && head->HotButton)
    if (TctTotalColumn* t = FindTotalColumnOf(heading)) expanded = t->Expanded ? 1 : 0;
  WideString text;
  GetCellWideText(row, text);
  if (spanLeft < cell.Left) {
    // The run's own background first, then the text across it.
    PaintHeadCell(canvas, p, row, *this, cell, cell.Left, WideString(), 2, head, expanded);
    PaintHeadText(canvas, p, row, *this, TRect{spanLeft, cell.Top, cell.Right, cell.Bottom}, spanLeft, text, 2);
  } else {
    PaintHeadCell(canvas, p, row, *this, cell, cell.Left, text, 2, head, expanded);
  }
}

void TctGenericColumn::MeasureLayout(bool forPrint) {
  TobCustomCrossTabGrid& p = Pivot();
  if (!Allocations) return;
  std::vector<TobAllocations::TctShownCell> cells;
  for (TobgRow* r : p.PivotRows)
    if (auto* g = dynamic_cast<TctGenericRow*>(r); g && g->GetVisible())
      cells.push_back({dynamic_cast<TobTotalCell*>(p.DataCells.FindCell(g->RecordNo, FieldIndex)), g, this});
  Allocations->Remeasure(cells, TctCellMargins{p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom},
                         forPrint ? 1 : 0);
}

int32_t TctGenericColumn::CalcBestWidth(bool forPrint) {
  const int32_t w = TctColumn::CalcBestWidth(forPrint);
  TobCustomCrossTabGrid& p = Pivot();
  if (p.DataDefs.Count() < 2 || !Allocations) return w;
  MeasureLayout(forPrint);
  // The layout is measured unzoomed; drawing scales it by the zoom.
  const int32_t zoom = forPrint ? 100 : std::max(p.ScreenZoom, 1);
  return std::max(w, MulDiv(Allocations->TotalWidth, zoom, 100) + (p.ShowOptions.Contains(soVertLines) ? 1 : 0) + 1);
}

namespace {

// The layout a multi-definition cell of the row is drawn with; nullptr for a single definition.
const TobAllocations* LayoutInUse(const TctGenericColumn& col, TobgRow& row) {
  TobCustomCrossTabGrid& p = col.Pivot();
  auto* r = dynamic_cast<TctGenericRow*>(&row);
  if (p.DataDefs.Count() < 2 || !col.Allocations) return nullptr;
  if (!r) return &row == p.SubHead.get() ? col.Allocations.get() : nullptr;
  return col.HasDefaultFont() && r->Allocations ? r->Allocations.get() : col.Allocations.get();
}

}  // namespace

int32_t TctGenericColumn::GetCellContentHeight(TobgRow& row, bool forPrint) {
  const TobAllocations* layout = LayoutInUse(*this, row);
  if (!layout || layout->TotalHeight <= 0) return TctColumn::GetCellContentHeight(row, forPrint);
  // The layout holds each line's margins; the cell's own margin is the grid's.
  TobCustomCrossTabGrid& p = Pivot();
  const int32_t zoom = forPrint ? 100 : std::max(p.ScreenZoom, 1);
  return std::max(0, MulDiv(layout->TotalHeight, zoom, 100) - MulDiv(p.VertMargins, zoom, 100));
}

int32_t TctGenericColumn::MeasureCellHeight(TobgRow& row, bool inThread) {
  const int32_t base = TctColumn::MeasureCellHeight(row, inThread);
  const TobAllocations* layout = LayoutInUse(*this, row);
  if (!layout || layout->TotalHeight <= 0 || !dynamic_cast<TctGenericRow*>(&row)) return base;
  TobCustomCrossTabGrid& p = Pivot();
  return std::max(base, GetCellContentHeight(row, false) + p.ZoomedVertPadding +
                            (p.ShowOptions.Contains(soHorzLines) ? 1 : 0));
}

void TctGenericColumn::DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomCrossTabGrid& p = Pivot();
  auto* r = dynamic_cast<TctGenericRow*>(&row);
  if (!r || p.DataDefs.Count() < 2 || !Allocations) {
    TctColumn::DrawCellContent(canvas, row, rect);
    return;
  }
  const TobAllocations& layout = HasDefaultFont() && r->Allocations ? *r->Allocations : *Allocations;
  auto* totals = dynamic_cast<TobTotalCell*>(p.DataCells.FindCell(r->RecordNo, FieldIndex));
  const int32_t zoom = p.GetZoom();
  const int32_t horzMargin = p.ZoomedMarginLeft + p.ZoomedMarginRight;
  const int32_t vertMargin = p.ZoomedMarginTop + p.ZoomedMarginBottom;
  std::vector<int32_t> shown;
  for (int32_t d = 0; d < p.DataDefs.Count() && d < layout.Count(); ++d)
    if (p.DataDefs[d]->Visible) shown.push_back(d);
  if (shown.empty()) return;
  const int32_t lastLine = p.DataDefs[shown.back()]->Line;
  // The layout places the definitions in the whole cell, margins included.
  const TRect cell{rect.Left - p.ZoomedMarginLeft, rect.Top - p.ZoomedMarginTop, rect.Right + p.ZoomedMarginRight,
                   rect.Bottom + p.ZoomedMarginBottom};
  const TFont cellFont = canvas.Font();
  const TobTextFlags flags = GetTextFlags(row);
  for (size_t i = 0; i < shown.size(); ++i) {
    const int32_t d = shown[i];
    const TobCrossDataDef& def = *p.DataDefs[d];
    const TobAllocation& a = layout.GetItem(d);
    const bool last = i + 1 == shown.size();
    const bool lineEnds = last || p.DataDefs[shown[i + 1]]->Line > def.Line;
    TRect box{cell.Left + a.Left * zoom / 100, cell.Top + a.Top * zoom / 100, cell.Right, cell.Bottom};
    if (!lineEnds) box.Right = std::min(cell.Right, box.Left + a.Width * zoom / 100 + horzMargin);
    if (!last && def.Line != lastLine) box.Bottom = std::min(cell.Bottom, box.Top + a.Height * zoom / 100 + vertMargin);
    if (box.Left >= box.Right || box.Top >= box.Bottom) continue;
    if (!def.DefaultColor) canvas.FillRectWith(box, def.Color);
    if (!def.DefaultFont && HasDefaultFont()) {
      TFont font;
      p.AssignZoomedFont(font, def.GetFont());
      canvas.SetFont(font);
    } else {
      canvas.SetFont(cellFont);
    }
    if (totals) {
      const TobFormatRec format = def.GetCellFormat(&row, this);
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      const TRect text{box.Left + p.ZoomedMarginLeft, box.Top + p.ZoomedMarginTop, box.Right - p.ZoomedMarginRight,
                       box.Bottom - p.ZoomedMarginBottom};
      if (def.WideText) DrawWideText(canvas, text, totals->GetTotalWideText(d, format), def.Alignment, 0, flags);
      else DrawTextInRect(canvas, text, totals->GetTotalText(d, format), def.Alignment, 0, flags);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    canvas.Pen().SetColor(p.LightLineColor);
    if (!lineEnds && box.Right < cell.Right) {
      canvas.MoveTo(box.Right, box.Top);
      canvas.LineTo(box.Right, box.Bottom);
    }
    if (def.Line != lastLine && box.Bottom < cell.Bottom) {
      canvas.MoveTo(box.Left, box.Bottom);
      canvas.LineTo(box.Right, box.Bottom);
    }
  }
  canvas.SetFont(cellFont);
}

// ---- export of pivot rows ----------------------------------------------------------------------------------

namespace {

// The visible definitions of one layout line, by position.
std::vector<int32_t> DefinitionsOfLine(const TobCrossDataDefs& defs, int32_t line) {
  std::vector<int32_t> out;
  for (int32_t d = 0; d < defs.Count(); ++d)
    if (defs[d]->Visible && defs[d]->Line == line) out.push_back(d);
  std::stable_sort(out.begin(), out.end(), [&](int32_t a, int32_t b) { return defs[a]->Position < defs[b]->Position; });
  return out;
}

template <class F>
void InCell(TobDBGridExport& exporter, TobgRow& row, TobgCol& col, const TobCellStyle& style, F&& write) {
  exporter.BeginCell(&row, &col, style);
  try {
    write();
  } catch (...) {
    exporter.EndCell(&row, &col);
    throw;
  }
  exporter.EndCell(&row, &col);
}

void EmptyCell(TobDBGridExport& exporter, TobgRow& row, TobgCol& col) {
  ExportCellData(exporter, &row, &col, MakeCellStyle(col, row));
}

void TextCell(TobDBGridExport& exporter, TobgRow& row, TobgCol& col, const TobCellStyle& style, const WideString& text) {
  InCell(exporter, row, col, style, [&] { exporter.WriteCellWideText(&row, &col, style, text); });
}

// A definition's look in an exported cell.
TobCellStyle DefinitionStyle(TobgCol& col, TobgRow& row, const TobCrossDataDef& def) {
  TobCellStyle style = MakeCellStyle(col, row);
  if (!def.DefaultColor) {
    style.Color = def.Color;
    style.IsDefaultColor = false;
  }
  if (!def.DefaultFont) {
    style.Font.Assign(def.GetFont());
    style.IsDefaultFont = false;
  }
  style.Alignment = def.Alignment;
  return style;
}

template <class F>
void RowLine(TobDBGridExport& exporter, TobgRow& row, bool caption, F&& cells) {
  caption ? exporter.BeginCaptionRow(&row) : exporter.BeginDataRow(&row);
  try {
    cells();
  } catch (...) {
    caption ? exporter.EndCaptionRow(&row) : exporter.EndDataRow(&row);
    throw;
  }
  caption ? exporter.EndCaptionRow(&row) : exporter.EndDataRow(&row);
}

// The grid's columns that the export includes, side heads first (the grid's order).
std::vector<TobgCol*> ExportedColumns(TobCustomCrossTabGrid& p, TobDBGridExport& exporter) {
  std::vector<TobgCol*> out;
  for (TobgVerticalBar* b : p.Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b); c && c->IsIncludedIn(exporter)) out.push_back(c);
  return out;
}

}  // namespace

void TctHead::Export(TobDBGridExport& exporter) {
  if (!IsIncludedIn(exporter)) return;
  TobCustomCrossTabGrid& p = Pivot();
  const std::vector<TobgCol*> columns = ExportedColumns(p, exporter);
  const int32_t positions = std::max(p.DataDefs.PositionCount, 1);
  if (auto* heading = dynamic_cast<TctHeading*>(this)) {
    RowLine(exporter, *this, true, [&] {
      for (TobgCol* c : columns) {
        if (auto* side = dynamic_cast<TctSideHead*>(c)) {
          TobCellStyle style = MakeCellStyle(*c, *this);
          if (heading->Column) style.Alignment = heading->Column->Alignment;
          TobDataCell* cell = p.SideCells.FindCell(RecordNo, side->FieldIndex);
          const TDozoVariant value = cell ? p.SideCells.GetValue(RecordNo, side->FieldIndex, WholeValuePosition) : TDozoVariant{};
          if (cell && !value.IsNull)
            ExportCellValue(*c, this, exporter, 0, TobFormatRec{}, style, value);
          else if (cell && !cell->AsWideString().empty())
            TextCell(exporter, *this, *c, style, cell->AsWideString());
          else
            EmptyCell(exporter, *this, *c);
          continue;
        }
        auto* g = dynamic_cast<TctGenericColumn*>(c);
        if (!g) continue;
        TctHeadCell* cell = g->HeadingCell(RecordNo);
        int32_t written = 0;
        if (cell && cell->ShowsText) {
          const TobCellStyle style = MakeCellStyle(*c, *this);
          const TobFormatRec format = g == p.GrandTotalColumn.get() || !heading->Column ? TobFormatRec{} : heading->Column->Format;
          if (cell->Value.IsNull || cell->DisplayKind == 2)
            TextCell(exporter, *this, *c, style, cell->AsWideString());
          else if (cell->DisplayKind == 1)
            InCell(exporter, *this, *c, style, [&] { exporter.WriteCellText(this, c, style, cell->AsString()); });
          else
            ExportCellValue(*c, this, exporter, 0, format, style, cell->Value);
          written = 1;
        }
        for (; written < positions; ++written) EmptyCell(exporter, *this, *c);
      }
    });
    return;
  }
  // The definition-caption row.
  const int32_t lines = std::max(p.DataDefs.LineCount, 1);
  for (int32_t line = 0; line < lines; ++line)
    RowLine(exporter, *this, true, [&] {
      const std::vector<int32_t> defs = DefinitionsOfLine(p.DataDefs, line);
      for (TobgCol* c : columns) {
        if (auto* side = dynamic_cast<TctSideHead*>(c)) {
          if (line == 0) TextCell(exporter, *this, *c, MakeCellStyle(*c, *this), side->GetCaption());
          else EmptyCell(exporter, *this, *c);
          continue;
        }
        if (!dynamic_cast<TctGenericColumn*>(c)) continue;
        int32_t written = 0;
        if (p.DataDefs.Count() >= 2)
          for (int32_t d : defs) {
            const TobCrossDataDef& def = *p.DataDefs[d];
            TextCell(exporter, *this, *c, DefinitionStyle(*c, *this, def), def.Name);
            ++written;
          }
        for (; written < positions; ++written) {
          if (p.Headings.Empty()) TextCell(exporter, *this, *c, MakeCellStyle(*c, *this), u"Total");
          else EmptyCell(exporter, *this, *c);
        }
      }
    });
}

void TctGenericRow::Export(TobDBGridExport& exporter) {
  TobCustomCrossTabGrid& p = Pivot();
  if (IsIncludedIn(exporter)) {
    const std::vector<TobgCol*> columns = ExportedColumns(p, exporter);
    const int32_t positions = std::max(p.DataDefs.PositionCount, 1);
    const int32_t lines = std::max(p.DataDefs.LineCount, 1);
    for (int32_t line = 0; line < lines; ++line)
      RowLine(exporter, *this, false, [&] {
        const std::vector<int32_t> defs = DefinitionsOfLine(p.DataDefs, line);
        for (TobgCol* c : columns) {
          if (auto* side = dynamic_cast<TctSideHead*>(c)) {
            TctHeadCell* cell = SideHeadCell(side->FieldIndex);
            if (line == 0 && cell && cell->ShowsText) {
              TobCellStyle style = MakeCellStyle(*c, *this);
              if (cell->DisplayKind != 0 || cell->Value.IsNull)
                TextCell(exporter, *this, *c, style, cell->AsWideString());
              else
                ExportCellValue(*c, this, exporter, 0, side->Format, style, cell->Value);
            } else {
              EmptyCell(exporter, *this, *c);
            }
            continue;
          }
          auto* g = dynamic_cast<TctGenericColumn*>(c);
          if (!g) continue;
          auto* cell = dynamic_cast<TobTotalCell*>(p.DataCells.FindCell(RecordNo, g->FieldIndex));
          int32_t written = 0;
          for (int32_t d : defs) {
            const TobCrossDataDef& def = *p.DataDefs[d];
            const TobFormatRec format = def.GetCellFormat(this, c);
            const TDozoVariant value = cell ? cell->GetTotalValue(d) : TDozoVariant{};
            const bool empty = !cell || value.IsNull || cell->GetTotalWideText(d, format).empty();
            if (empty) EmptyCell(exporter, *this, *c);
            else ExportCellValue(*c, this, exporter, d, format, DefinitionStyle(*c, *this, def), value);
            ++written;
          }
          for (; written < positions; ++written) EmptyCell(exporter, *this, *c);
        }
      });
  }
  if (!p.SyncCluster) p.StepProgress(7);
}

// ---- expansion states -------------------------------------------------------------------------------------

namespace {

template <class Total>
void SaveFlags(const Total& t, TobExpansionInfo& out) {
  if (out.Position < out.BitCount()) out.SetBit(out.Position, t.Expanded != 0);
  out.Advance();
  for (const auto& c : t.Children)
    if (auto* ct = dynamic_cast<const Total*>(c.get())) SaveFlags(*ct, out);
}

template <class Total>
void RestoreFlags(Total& t, TobExpansionInfo& info) {
  if (info.Position >= info.BitCount()) return;
  t.SetExpanded(info.GetBit(info.Position));
  info.Advance();
  for (auto& c : t.Children)
    if (auto* ct = dynamic_cast<Total*>(c.get())) RestoreFlags(*ct, info);
}

template <class Total>
TobExpansionInfo Save(const Total& grand, int32_t count) {
  TobExpansionInfo info;
  info.SetBitCount(count);
  info.Rewind();
  SaveFlags(grand, info);
  info.Rewind();
  return info;
}

}  // namespace

TobExpansionInfo SaveExpansion(const TctTotalRow& grand, int32_t totalRows) { return Save(grand, totalRows); }
TobExpansionInfo SaveExpansion(const TctTotalColumn& grand, int32_t totalColumns) { return Save(grand, totalColumns); }

void RestoreExpansion(TctTotalRow& grand, const TobExpansionInfo& info) {
  TobExpansionInfo copy = info;
  copy.Rewind();
  RestoreFlags(grand, copy);
}

void RestoreExpansion(TctTotalColumn& grand, const TobExpansionInfo& info) {
  TobExpansionInfo copy = info;
  copy.Rewind();
  RestoreFlags(grand, copy);
}

}  // namespace dozo
