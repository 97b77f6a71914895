#include "OB_CrossTabBars.h"

#include <algorithm>
#include <unordered_set>

#include "OB_CrossTab.h"
#include "OB_Filter.h"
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

// ---- TctValueCursor -----------------------------------------------------------------------------------

TctValueCursor::TctValueCursor(TobDataStorage* storage, int32_t field, const TobMvPosition& position)
    : storage_(storage), field_(field), position_(position), batched_(position.Mode == WholeValuePosition.Mode) {
  // Only the flags of null cells are read, never their values.
  batch_.SkipNullValues = true;
}

const TDozoVariant& TctValueCursor::At(int32_t record) {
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
      total->AddValue(value);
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
  p.AppendColumn(raw);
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
  p.AppendColumn(raw);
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
  }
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
  SetWidth(widest + p.HorzMargins + 8);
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
      total->AddValue(value);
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
  p.AppendRow(raw);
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
  p.AppendRow(raw);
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
