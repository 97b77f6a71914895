#include "OB_DB_Aux.h"

#include <algorithm>
#include <filesystem>

#include "DbDataSet.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridRes.h"
#include "qelDictionary.h"
#include "qelLocale.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "RtlMath.h"
#include "RtlSafeSave.h"
#include "RtlServices.h"
#include "RtlStreams.h"
#include "SRF_RAM_Column.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"

namespace dozo {

namespace {

template <class C>
TobgColumn* MakeForType(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage) {
  return new C(grid, fieldType, fieldIndex, storage);
}
template <class C>
TobgColumn* MakeForField(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage) {
  return new C(grid, field, fieldIndex, storage);
}
template <class C>
constexpr TobgColumnClass ClassOf(const char* name) {
  return TobgColumnClass{name, &MakeForType<C>, &MakeForField<C>};
}

const TobgColumnClass kNumeric = ClassOf<TobgNumericColumn>("TobgNumericColumn");
const TobgColumnClass kCurrency = ClassOf<TobgCurrencyColumn>("TobgCurrencyColumn");
const TobgColumnClass kDateTime = ClassOf<TobgDateTimeColumn>("TobgDateTimeColumn");
const TobgColumnClass kString = ClassOf<TobgStringColumn>("TobgStringColumn");
const TobgColumnClass kWString = ClassOf<TobgWStringColumn>("TobgWStringColumn");
const TobgColumnClass kBinary = ClassOf<TobgBinaryColumn>("TobgBinaryColumn");
const TobgColumnClass kBoolean = ClassOf<TobgBooleanColumn>("TobgBooleanColumn");
const TobgColumnClass kVariant = ClassOf<TobgVariantColumn>("TobgVariantColumn");

}  // namespace

const TobgColumnClass* ColumnClassForDozoType(uint8_t typeCode) {
  switch (typeCode & DozoTypeMask) {
    case dzInteger:
    case dzInt64:
    case dzFloat:
    case dzMvInteger:
    case dzMvInt64:
    case dzMvFloat:
      return &kNumeric;
    // Multi-value currencies, binaries and Booleans take the column of their items' type, as
    // every other multi-value does, rather than losing the field.
    case dzCurrency:
    case dzMvCurrency:
      return &kCurrency;
    case dzDate:
    case dzTime:
    case dzDateTime:
    case dzMvDate:
    case dzMvTime:
    case dzMvDateTime:
      return &kDateTime;
    case dzString:
    case dzMvString:
    case dzMvUtf8:
      return &kString;
    case dzWideString:
    case dzMvWideString:
      return &kWString;
    case dzBinary:
      return &kBinary;
    case dzBoolean:
    case dzMvBoolean:
      return &kBoolean;
    default:
      return nullptr;
  }
}

const TobgColumnClass* ColumnClassForFieldType(TFieldType fieldType) {
  uint8_t code;
  try {
    code = FieldTypeToDozoType(fieldType);
  } catch (const ENoDozoType&) {
    return &kVariant;
  }
  const TobgColumnClass* cls = ColumnClassForDozoType(code);
  return cls ? cls : &kVariant;
}

const TobgColumnClass& VariantColumnClass() { return kVariant; }

// ---- header-menu items ----------------------------------------------------------------------------

namespace {

struct TCommandEntry {
  const char16_t* Caption;
  const char16_t* Bitmap;
};

constexpr TCommandEntry kCommands[kHeaderMenuCommandCount] = {
    {u"Ascending", u"SORTASCENDING"},
    {u"Descending", u"SORTDESCENDING"},
    {u"Sort by...", u""},
    {u"", u"GROUP"},
    {u"Group by calendar...", u"GROUPBYCALENDAR"},
    {u"Group by range", u"RANGEGROUPING"},
    {u"Custom Grouping", u""},
    {u"Numbering mode", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"Numbering style", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"Expand All", u"EXPAND_ALL"},
    {u"Collapse All", u"COLLAPSE_ALL"},
    {u"Clear All Filters", u""},
    {u"Highlight", u"HIGHLIGHT"},
    {u"New", u""},
    {u"Clear", u""},
    {u"Clear All", u""},
    {u"Font...", u"FONT"},
    {u"Default font", u""},
    {u"Color...", u""},
    {u"Default color", u""},
    {u"Alignment", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"Wrap text", u""},
    {u"Stretch", u""},
    {u"Format...", u""},
    {u"New column...", u""},
    {u"Edit...", u""},
    {u"Delete...", u""},
    {u"Column width...", u"WIDTH"},
    {u"", u"BESTFIT"},
    {u"Best fit all columns", u"BESTFITALL"},
    {u"Hide", u""},
    {u"Unhide all columns", u""},
    {u"Selection", u""},
    {u"Font...", u""},
    {u"Default font", u""},
    {u"Color...", u""},
    {u"Default color", u""},
    {u"Copy", u""},
    {u"Show Group Total", u""},
    {u"Show All Total", u""},
    {u"Column Properties", u""},
};

}  // namespace

WideString HeaderMenuCommandCaption(int32_t command) {
  return command >= 0 && command < kHeaderMenuCommandCount ? WideString(kCommands[command].Caption) : WideString();
}

WideString HeaderMenuCommandBitmap(int32_t command) {
  return command >= 0 && command < kHeaderMenuCommandCount ? WideString(kCommands[command].Bitmap) : WideString();
}

TColMenuItem::TColMenuItem(TComponent* owner, uint8_t command) : TMenuItem(owner), Command(command) {
  const WideString caption = HeaderMenuCommandCaption(command);
  if (!caption.empty()) SetCaption(Translate(this, caption));
  const WideString bitmap = HeaderMenuCommandBitmap(command);
  if (!bitmap.empty()) Bitmap() = LoadGridBitmap(bitmap);
}

namespace {
uint8_t AlignmentCommand(uint8_t a) { return a == 0 ? 28 : a == 2 ? 29 : 30; }
}  // namespace

TAlignmentMenuItem::TAlignmentMenuItem(TComponent* menu, uint8_t alignment)
    : TColMenuItem(menu, AlignmentCommand(alignment)), Alignment(alignment) {
  static const char16_t* const kCaptions[] = {u"Left", u"Right", u"Center"};
  static const char16_t* const kBitmaps[] = {u"ALIGNLEFT", u"ALIGNRIGHT", u"ALIGNCENTER"};
  if (alignment > 2) return;
  SetCaption(Translate(this, kCaptions[alignment]));
  Bitmap() = LoadGridBitmap(kBitmaps[alignment]);
}

TNumberingModeMenuItem::TNumberingModeMenuItem(TComponent* menu, uint8_t mode)
    : TColMenuItem(menu, static_cast<uint8_t>(8 + std::min<uint8_t>(mode, 2))), Mode(mode) {
  static const char16_t* const kCaptions[] = {u"Through", u"Per group", u"Multi-level"};
  if (mode <= 2) SetCaption(Translate(this, kCaptions[mode]));
}

TNumberingStyleMenuItem::TNumberingStyleMenuItem(TComponent* menu, uint8_t style)
    : TColMenuItem(menu, static_cast<uint8_t>(12 + std::min<uint8_t>(style, 3))), Style(style) {
  static const char16_t* const kCaptions[] = {u"Default", u"1,2,3...", u"I,V,X,...", u"a,b,c,..."};
  if (style <= 3) SetCaption(Translate(this, kCaptions[style]));
}

// ---- index ---------------------------------------------------------------------------------------

TobAVLNode::TobAVLNode() : Rows(std::make_unique<TobDataRows>(false)) {}
TobAVLNode::~TobAVLNode() = default;

void TobAVLNode::FreeData() {
  Children.reset();
  Rows.reset();
  Scratch.reset();
  TDozoNode::FreeData();
}

TobAVLTree::TobAVLTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TobAVLNode>()); }

std::unique_ptr<TAVLTree> TobAVLTree::CreateNew() const { return std::make_unique<TobAVLTree>(ValueType()); }

int32_t TobAVLTree::CountRows() const {
  int32_t n = 0;
  ForEach(obsoAscending, nullptr, [&n](TAVLNode* node, void*) {
    auto* a = static_cast<TobAVLNode*>(node);
    if (a->Rows) n += a->Rows->Count();
  });
  return n;
}

TobGridIndexingData::TobGridIndexingData(TobgGrouper* grouper, int32_t fromLevel, int32_t depth,
                                         std::vector<TobgColumn*> columns, TobRebuildReason reason)
    : Grouper(grouper), Depth(depth), FromLevel(fromLevel), Reason(reason), Columns(std::move(columns)) {
  Column = Depth >= 0 && Depth < static_cast<int32_t>(Columns.size()) ? Columns[static_cast<size_t>(Depth)] : nullptr;
}

std::unique_ptr<TobGridIndexingData> TobGridIndexingData::CreateNext(TobgGrouper* grouper,
                                                                     const TobGridIndexingData& parent) {
  return std::make_unique<TobGridIndexingData>(grouper, parent.FromLevel, parent.Depth + 1, parent.Columns,
                                               parent.Reason);
}

TobGroupNode::TobGroupNode() : Groups(std::make_unique<TobRows>(false)) {}

void TobGroupNode::FreeData() {
  Groups.reset();
  TDozoNode::FreeData();
}

TobGroupsTree::TobGroupsTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TobGroupNode>()); }

std::unique_ptr<TAVLTree> TobGroupsTree::CreateNew() const { return std::make_unique<TobGroupsTree>(ValueType()); }

// ---- filter values ----

namespace {

// One collection over the rows, on the main thread (progress) or on a background thread (no
// progress; a stop request raises EFilterValuesThreadTerminated).
struct TValueCollection {
  TobgVariantColumn& Col;
  TDozoTree& Tree;
  bool ShowAll;
  TThread* Thread;  // nullptr on the main thread
  bool HasEmpty = false;

  void FromRows(TobgGrouper& grouper) {
    TobCustomDBGrid& g = *Col.Grid();
    for (TobgRow* c : grouper.Children) {
      if (Thread && Thread->Terminated()) throw EFilterValuesThreadTerminated(u"Filter values thread terminated");
      if (auto* sub = c->AsGrouper()) {
        FromRows(*sub);
        continue;
      }
      auto* row = c->AsDataRow();
      if (!row) continue;
      // The column's own filter does not narrow the values it offers.
      const bool passes =
          row->RejectedBy.IsEmpty() || (row->RejectedBy.Count() == 1 && row->RejectedBy.Find(Col.Id));
      if (ShowAll || passes) {
        if (Col.IsCellEmpty(*row))
          HasEmpty = true;
        else
          Col.AddCellValue(Tree, *row);
      }
      if (!Thread) g.StepProgress(pkColumnFilters);
    }
  }

  // Every record of the column's storage that passes the grid's own filter (all of them with
  // ShowAll), read at the column's multi-value position; a stop request ends the loop.
  void FromStorage() {
    TobCustomDBGrid& g = *Col.Grid();
    TobDataStorage& s = *Col.Storage;
    const int32_t records = s.GetRecordCount();
    for (int32_t r = 0; r < records; ++r) {
      if (Thread && Thread->Terminated()) return;
      if (!Thread) g.StepProgress(pkColumnFilters);
      if (!ShowAll && !g.RecordPassesFilter(r)) continue;
      if (s.IsNull(r, Col.FieldIndex))
        HasEmpty = true;
      else
        Tree.AddValue(s.GetValue(r, Col.FieldIndex, Col.MvDisplay));
    }
  }
};

TobgGrouper* RootOf(const TobgVariantColumn& col) {
  TobCustomDBGrid* g = col.Grid();
  return g && g->GroupRoot ? g->GroupRoot->AsGrouper() : nullptr;
}

// A reader holds a field's cells in memory once its column is loaded; other storages always do.
bool FieldLoaded(TobDataStorage& storage, int32_t field) {
  if (auto* reader = dynamic_cast<TDozoReader*>(&storage)) return reader->Columns().Column(field) != nullptr;
  return true;
}

}  // namespace

TobgVariantColumn::~TobgVariantColumn() {
  if (FilterThread) {
    FilterThread->Terminate();
    delete FilterThread;  // waits for it; it lets go of this column
  }
}

uint8_t TobgVariantColumn::FilterValueType() const {
  const uint8_t kind = Storage ? Storage->GetFieldDisplayKind(FieldIndex) : 0;
  return kind == 1 ? static_cast<uint8_t>(dzString) : kind == 2 ? static_cast<uint8_t>(dzWideString) : MvTypeToItemType(GetTypeClass());
}

void TobgVariantColumn::AddCellValue(TDozoTree& tree, TobgDataRow& row) {
  TobCustomDBGrid& g = *Grid();
  const int32_t record = row.CellRecord();
  const TobMvPosition position = CellPosition(row);
  TDozoVariant value = Storage->GetValue(record, FieldIndex, position);
  const uint8_t kind = Storage->GetFieldDisplayKind(FieldIndex);
  std::unique_ptr<TobDozoCell> text;
  if (kind == 1) text = TobDozoCell::CreateFromString(Storage->GetDisplayText(record, FieldIndex, Format, *g.Locality, position));
  if (kind == 2)
    text = TobDozoCell::CreateFromWideString(Storage->GetDisplayWideText(record, FieldIndex, Format, *g.Locality, position));
  if (kind == 1 || kind == 2) {
    if (!text) return;  // shown as nothing: nothing to offer
    value = text->Value;
  }
  tree.AddValue(value);
}

void TobgVariantColumn::CollectFilterValues() {
  // The main thread never collects beside the background: it waits for the result instead.
  if (FilterThread) {
    if (FilterThread->InSync) return;
    FilterThread->WaitFor();
    delete FilterThread;
  }
  TobCustomDBGrid* g = Grid();
  if (!g || !Storage || Collecting || !FilterValues.empty()) return;
  const bool fromStorage = g->FilterValuesFromStorage(*this);
  TobgGrouper* root = fromStorage ? nullptr : RootOf(*this);
  if (!fromStorage && !root) return;
  Collecting = true;
  HasEmptyValues = false;
  const int32_t count = fromStorage ? Storage->GetRecordCount() : g->DataRows ? g->DataRows->Count() : 0;
  // The column's data stays loaded for the time of the collection.
  g->LoadColumnSlices({this}, true);
  g->BeginProgress(pkColumnFilters, GetCaption(), count > 0 ? count - 1 : 0);
  auto finish = [&] {
    g->EndProgress(pkColumnFilters);
    try {
      g->LoadColumnSlices({this}, false);
    } catch (...) {
    }
    Collecting = false;
  };
  try {
    const bool showAll = g->BehaviourOptions.Contains(boShowAllFilterValues);
    auto collect = [&](int32_t capacity) {
      TDozoTree tree(FilterValueType());
      if (capacity > 0) tree.SetCapacity(capacity);
      TValueCollection collection{*this, tree, showAll, nullptr};
      if (fromStorage)
        collection.FromStorage();
      else
        collection.FromRows(*root);
      HasEmptyValues = collection.HasEmpty;
      tree.GetKeys(FilterValues, obsoAscending);
    };
    // A data file stores the number of distinct values of a field: the tree is sized for them
    // at once. A count that proves short (the pool refuses more) makes the collection run again
    // unsized.
    const int32_t distinct = dynamic_cast<TDozoReader*>(Storage) ? Storage->GetFieldSize(FieldIndex) : 0;
    if (distinct > 0 && distinct <= std::max(count, 0)) {
      try {
        collect(distinct);
      } catch (const Exception&) {
        FilterValues.clear();
        collect(0);
      }
    } else {
      collect(0);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TobgVariantColumn::StorageLoaded(TobDataStorage* storage) {
  TobgColumn::StorageLoaded(storage);
  TobCustomDBGrid* g = Grid();
  // A grid that lists its storage's values changes its record filter on the main thread without
  // stopping column work: its values are collected only when the drop-down asks.
  // Nor while the grid rebuilds: a rebuild loads its key columns after stopping column work, and
  // a collection started then would walk the rows the rebuild frees.
  if (!storage || storage != Storage || FilterThread || Collecting || !FilterValues.empty() || !g ||
      !g->IsInteractive() || g->IsBusy() || g->FilterValuesFromStorage(*this) || !RootOf(*this) ||
      !FieldLoaded(*storage, FieldIndex))
    return;
  FilterThread = new TobColumnFilterThread(*this);
  FilterThread->Resume();
}

void TobgVariantColumn::FormatChanged() {
  StopFilterThread();
  TobgColumn::FormatChanged();
}

void TobgVariantColumn::DataChanged() {
  TobgColumn::DataChanged();
  StopFilterThread();
}

void TobgVariantColumn::StopFilterThread() {
  TobColumnFilterThread* t = FilterThread;
  if (!t) return;
  if (!t->Started()) {
    delete t;
    return;
  }
  if (Grid()) {
    Grid()->StopThread(t);  // frees it unless it is inside its main-thread step
    return;
  }
  t->Terminate();
  delete t;
}

TobColumnFilterThread::TobColumnFilterThread(TobgVariantColumn& column)
    : TobgThread(column.Grid()),
      Column(&column),
      Tree(std::make_unique<TDozoTree>(column.FilterValueType())),
      showAll_(Grid->BehaviourOptions.Contains(boShowAllFilterValues)) {}

TobColumnFilterThread::~TobColumnFilterThread() {
  TerminateAndWait();
  if (Column && Column->FilterThread == this) Column->FilterThread = nullptr;
}

void TobColumnFilterThread::Execute() {
  if (Terminated()) return;
  TobgVariantColumn& col = *Column;
  TobgGrouper* root = RootOf(col);
  if (!root) return;
  TValueCollection collection{col, *Tree, showAll_, this};
  try {
    collection.FromRows(*root);
  } catch (const EFilterValuesThreadTerminated&) {
    return;
  }
  if (Terminated()) return;
  SyncStep([&] {
    if (Terminated() || col.FilterThread != this) return;
    std::lock_guard<TCriticalSection> lock(Grid->Lock);
    col.HasEmptyValues = collection.HasEmpty;
    Tree->GetKeys(col.FilterValues, obsoAscending);
  });
}

// ---- the sequence-number column ----

TobgSqnNoCol::TobgSqnNoCol(TobCustomDBGrid* grid) : TobgCol(grid) {
  Caption = u"Seq.No.";
  Alignment = 1;
  Movable = true;
  Stretchable = true;
  Scrollable = true;
  Sortable = false;
  Width = 40;
  Visible = grid && grid->ShowOptions.Contains(soSequenceNumber);
}

bool TobgSqnNoCol::GetVisible() const {
  if (!Visible) return false;
  const TobCustomDBGrid* g = Grid();
  if (g && g->ShowBands && !Band) return false;
  return TobgCol::GetVisible();
}

void TobgSqnNoCol::SetVisible(bool value) {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  const bool was = Visible;
  TobgCol::SetVisible(value);
  if (!g || was == Visible) return;
  if (Visible) {
    if (PlaceAtStart) {
      RowIndex = 0;
      ColIndex = 0;
      // Removing the column from its band clears Band: keep the band to add it back.
      if (TobgListBand* band = Band) {
        band->RemoveColumn(this);
        band->AddColumn(this);
      }
    }
    if (g->ShowBands && !Band) MoveToNewBand();
  }
  if (Band && Band->GetColCount() == 1) Band->SetVisible(Visible);
}

void TobgSqnNoCol::MoveToNewBand() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  TGridUpdateBracket u(g);
  for (int32_t i = 0; i < g->Bands.Count(); ++i) {
    TobgListBand* band = g->Bands.Items(i);
    if (!band->GetVisible()) continue;
    if (Band == band) return;
    if (Band) Band->RemoveColumn(this);
    Band = band;
    band->AddColumn(this);
    return;
  }
  TobgCol::MoveToNewBand();
}

void TobgSqnNoCol::Detach() {
  Band = nullptr;
  PlaceAtStart = true;
}

void TobgSqnNoCol::ResetMeasures() {
  DataWidthsInvalid = true;
  InvalidateCaptionWidth();
}

AnsiString TobgSqnNoCol::NumberTextOf(TobgRow& row) const {
  const auto* d = row.AsDataRow();
  const TobCustomDBGrid* g = Grid();
  if (!d || !g || d->ShownNumber() <= 0) return {};
  const int32_t style = g->NumberingStyle;
  AnsiString text = NumberText(d->ShownNumber(), style);
  if (text.empty() || g->NumberingMode != nmMultiLevel) return text;
  // The enclosing groups (the root, which has no parent, is no group).
  for (const TobgGrouper* p = d->Parent; p && p->Parent; p = p->Parent) text = NumberText(p->Number, style) + "." + text;
  return text;
}

void TobgSqnNoCol::GetCellText(TobgRow& row, AnsiString& s) const {
  if (row.AsDataRow()) {
    s = NumberTextOf(row);
    return;
  }
  TobgCol::GetCellText(row, s);
}

void TobgSqnNoCol::GetCellWideText(TobgRow& row, WideString& w) const {
  const auto* d = row.AsDataRow();
  if (!d) {
    TobgCol::GetCellWideText(row, w);
    return;
  }
  const TobCustomDBGrid* g = Grid();
  if (g && g->Locality && d->ShownNumber() > 0 && g->NumberingStyle == nsArabic && g->NumberingMode == nmThrough) {
    w = g->Locality->FormatIntegerRec(d->ShownNumber(), Format);
    return;
  }
  const AnsiString text = NumberTextOf(row);
  w = g && g->Locality ? g->Locality->ToNativeDigits(text) : AnsiToWide(text);
}

bool TobgSqnNoCol::IsCellEmpty(TobgRow& row) const {
  if (row.AsDataRow()) return NumberTextOf(row).empty();
  return TobgCol::IsCellEmpty(row);
}

void TobgSqnNoCol::GetCellVariant(TobgRow& row, Variant& v) const {
  if (const auto* d = row.AsDataRow()) {
    v = Variant(static_cast<int32_t>(d->ShownNumber()));
  } else if (&row == Grid()->ColCaptions) {
    v = Variant(GetCaption());
  } else {
    v = Variant::Null();
  }
}

void TobgSqnNoCol::GetCellValue(TobgRow& row, TDozoVariant& value) const {
  value = TDozoVariant{};
  if (const auto* d = row.AsDataRow()) {
    value.IsNull = false;
    value.DataType = dzInteger;
    value.SetAsInteger(d->ShownNumber());
  } else if (&row == Grid()->ColCaptions) {
    value.IsNull = false;
    value.DataType = dzWideString;
    value.AsWideString = GetCaption();
  }
}

// ---- wide-text painting ----

TobgWStringColumn::TobgWStringColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex,
                                     TobDataStorage* storage)
    : TobgVariantColumn(grid, fieldType, fieldIndex, storage) {
  UseWideText = true;
}

TobgWStringColumn::TobgWStringColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage)
    : TobgVariantColumn(grid, field, fieldIndex, storage) {
  UseWideText = true;
}

bool TobgWStringColumn::PrefersRightAlign() const {
  const TobCustomDBGrid* g = Grid();
  if (!g || !g->Locality) return false;
  const uint32_t language = static_cast<uint32_t>(g->Locality->GetLCID()) & 0x3FF;
  return language == 1 || language == 13;
}

void TobgWStringColumn::DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  auto* data = row.AsDataRow();
  if (!g || !data || !Storage || row.GetRowKind() != rkDataRow) {
    TobgVariantColumn::DrawCellContent(canvas, row, rect);
    return;
  }
  if (IsCellEmpty(row)) return;
  const int32_t record = data->CellRecord();
  const TobMvPosition position = CellPosition(*data);
  const TobTextFlags flags = GetTextFlags(row);
  auto* reader = dynamic_cast<TDozoReader*>(Storage);
  const TDozoFieldDef* def = reader ? reader->GetFieldDef(FieldIndex) : nullptr;
  WideString text;
  if (def && !def->HasLinks() && position.Mode == 255) {
    // The stored text as it is, without formatting.
    const TDozoWideTextBuffer buffer = reader->GetWideTextBuffer(record, FieldIndex);
    text = buffer.IsUtf8 ? Utf8ToWide(buffer.Utf8) : buffer.Wide;
  } else if (def && !def->HasLinks() && position.Mode == 0) {
    const TDozoVariant value = Storage->GetValue(record, FieldIndex, position);
    if (value.IsNull) return;
    text = value.DataType == dzWideString ? value.AsWideString : AnsiToWide(value.AsString);
  } else if (def && !def->HasLinks() && position.Mode == 1) {
    const WideString separator = AnsiToWide(Format.MvSeparator);
    const int32_t n = Storage->GetValueCount(record, FieldIndex);
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0) text += separator;
      text += Storage->GetItemAsVariant(record, FieldIndex, i).AsWideString();
    }
  } else {
    text = Storage->GetDisplayWideText(record, FieldIndex, Format, *g->Locality, position);
  }
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  DrawWideTextBuf(canvas, rect, text.data(), static_cast<int32_t>(text.size()), Alignment, 0, flags);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- pictures ----

TobgBinaryColumn::TobgBinaryColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex,
                                   TobDataStorage* storage)
    : TobgColumn(grid, fieldType, fieldIndex, storage) {
  Sortable = false;
}

TobgBinaryColumn::TobgBinaryColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage)
    : TobgColumn(grid, field, fieldIndex, storage) {
  Sortable = false;
}

bool TobgBinaryColumn::CanDropInto(TobCustomDBGrid* grid) const {
  return grid && grid->ReadsDataFile() ? TobgColumn::CanDropInto(grid) : true;
}

TobgVariantColumn* TobVariantColumns::GetItem(int32_t index) const {
  TobgVerticalBar* b = Bar(index);
  if (!b) return nullptr;
  auto* c = dynamic_cast<TobgVariantColumn*>(b);
  if (!c) throw EInvalidCast(u"Invalid class typecast");
  return c;
}

void TobgBinaryColumn::SetStretch(bool value) {
  if (Stretch == value) return;
  Stretch = value;
  if (TobCustomDBGrid* g = Grid()) {
    TGridUpdateBracket u(g);
    DataWidthsInvalid = true;
    g->WidthsDirty = true;
    g->UpdateLayout(this);
  }
}

void TobgBinaryColumn::GetCellText(TobgRow& row, AnsiString& s) const {
  s = IsCaptionRowKind(row.GetRowKind()) ? WideToAnsi(GetCaption()) : AnsiString();
}

void TobgBinaryColumn::GetCellWideText(TobgRow& row, WideString& w) const {
  w = IsCaptionRowKind(row.GetRowKind()) ? GetCaption() : WideString();
}

namespace {
// The data file and record of a picture cell; nullptr for other rows and storages.
TDozoReader* PictureCell(const TobgColumn& col, TobgRow& row, int32_t& record) {
  auto* data = row.AsDataRow();
  auto* reader = dynamic_cast<TDozoReader*>(col.Storage);
  if (!data || !reader || row.GetRowKind() != rkDataRow) return nullptr;
  record = data->CellRecord();
  return record >= 0 ? reader : nullptr;
}
}  // namespace

void TobgBinaryColumn::DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  int32_t record = 0;
  TDozoReader* reader = g ? PictureCell(*this, row, record) : nullptr;
  if (!reader) return;
  std::lock_guard<TCriticalSection> lock(g->Lock);
  const uint8_t kind = reader->GetBlobKind(record, FieldIndex) & 0x7F;
  if (kind < bkBitmap || kind > bkMetafile) return;
  std::unique_ptr<TGraphic> picture;
  try {
    picture = reader->CreateBlobStream(record, FieldIndex);
  } catch (const EInvalidGraphic&) {
    return;  // metafiles (and unreadable pictures) are recognised but not drawn
  }
  if (!picture || picture->Empty()) return;
  const int32_t zoom = g->GetZoom();
  TRect dest = rect;
  if (!Stretch) {
    const int32_t w = MulDiv(picture->Width(), zoom, 100), h = MulDiv(picture->Height(), zoom, 100);
    int32_t left = rect.Left;
    if (Alignment == 1) left = rect.Right - w;
    if (Alignment == 2) left = rect.Left + (rect.Width() - w) / 2;
    dest = TRect{left, rect.Top, left + w, rect.Top + h};
  }
  canvas.SaveDC();
  try {
    canvas.IntersectClipRect(rect);
    if (kind == bkIcon && (Stretch || zoom != 100)) {
      // Icons are drawn at their size first, then scaled as a bitmap.
      TBitmap bitmap;
      bitmap.SetSize(picture->Width(), picture->Height());
      bitmap.Canvas().Brush().SetColor(g->GetCellBackColor(&row, this));
      bitmap.Canvas().FillRect(TRect{0, 0, picture->Width(), picture->Height()});
      bitmap.Canvas().Draw(0, 0, *picture);
      canvas.StretchDraw(dest, bitmap);
    } else if (kind == bkIcon) {
      canvas.Draw(dest.Left, dest.Top, *picture);
    } else {
      canvas.StretchDraw(dest, *picture);
    }
  } catch (...) {
    canvas.RestoreDC();
    throw;
  }
  canvas.RestoreDC();
}

int32_t TobgBinaryColumn::GetCellWidth(TobgRow& row) {
  int32_t record = 0;
  if (TDozoReader* reader = PictureCell(*this, row, record)) return reader->GetImageWidth(record, FieldIndex);
  return 0;
}

void TobgBinaryColumn::MeasureCell(TobgRow& row, bool forPrint) {
  WidestData = std::max(WidestData, GetCellWidth(row));
}

int32_t TobgBinaryColumn::GetCellContentHeight(TobgRow& row, bool forPrint) {
  int32_t record = 0;
  if (TDozoReader* reader = PictureCell(*this, row, record)) return reader->GetImageHeight(record, FieldIndex);
  return TobgColumn::GetCellContentHeight(row, forPrint);
}

int32_t TobgBinaryColumn::MeasureCellHeight(TobgRow& row, bool inThread) {
  int32_t record = 0;
  TDozoReader* reader = PictureCell(*this, row, record);
  TobCustomDBGrid* g = Grid();
  if (!reader || !g || Stretch) return TobgColumn::MeasureCellHeight(row, inThread);
  const int32_t lines = g->ShowOptions.Contains(soHorzLines) ? 1 : 0;
  const int32_t picture = MulDiv(reader->GetImageHeight(record, FieldIndex), g->GetZoom(), 100);
  return std::max(picture + g->ZoomedVertPadding + lines, TobgColumn::MeasureCellHeight(row, inThread));
}

void TobgBinaryColumn::CollectFilterValues() {
  TobCustomDBGrid* g = Grid();
  if (!g || !Storage || !g->DataRows) return;
  HasEmptyValues = false;
  const bool showAll = g->BehaviourOptions.Contains(boShowAllFilterValues);
  const TobDataRows& rows = *g->DataRows;
  for (int32_t i = 0; i < rows.Count(); ++i) {
    TobgDataRow* row = rows.Items(i);
    const bool passes = row->RejectedBy.IsEmpty() || (row->RejectedBy.Count() == 1 && row->RejectedBy.Find(Id));
    if ((showAll || passes) && IsCellEmpty(*row)) {
      HasEmptyValues = true;
      return;
    }
  }
}

void TobgBinaryColumn::CopyAppearanceTo(TobgColumn& target) const {
  TobgColumn::CopyAppearanceTo(target);
  if (auto* binary = dynamic_cast<TobgBinaryColumn*>(&target)) {
    binary->Stretch = Stretch;
    binary->WidestData = WidestData;
    binary->LongestData = LongestData;
  }
}

// ---- saving a picture ----

void TobgBinaryColumn::SaveCellToFile(TobgRow& row, const WideString& fileName, WideString& savedName,
                                      bool overwrite) {
  savedName.clear();
  auto* reader = dynamic_cast<TDozoReader*>(Storage);
  auto* data = row.AsDataRow();
  if (!reader || !data || fileName.empty()) return;
  const int32_t record = data->CellRecord();
  const uint8_t kind = reader->GetBlobKind(record, FieldIndex);
  if (kind == bkNone) return;
  namespace fs = std::filesystem;
  fs::path path = fs::path(WideToUtf8(fileName));
  const fs::path folder = path.parent_path().empty() ? fs::current_path() : path.parent_path();
  // Only into a folder the user chose: it is not created here.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw EInOutError(u"Folder \"" + Utf8ToWide(folder.string()) + u"\" does not exist");
  if (!path.has_extension() && kind < BlobKindExtensions.size()) path += std::string(BlobKindExtensions[kind]);
  path = folder / path.filename();
  if (!overwrite && fs::exists(path, ec) &&
      Dialogs().MessageBox(u"File \"" + Utf8ToWide(path.filename().string()) + u"\" already exists. Replace it?", u"",
                           mb::YesNo | mb::IconQuestion) != id::Yes)
    return;
  TMemoryStream bytes;
  reader->ReadBlobInto(record, FieldIndex, bytes);
  SaveFileAtomically(path.string(), std::string_view(static_cast<const char*>(bytes.Memory()),
                                                     static_cast<size_t>(bytes.Size())));
  savedName = Utf8ToWide(path.filename().string());
}

}  // namespace dozo
