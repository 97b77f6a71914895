#include "OB_CrossTab.h"

#include "OB_DB_Aux.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "OBDBGrid.h"
#include "OB_CT_Func.h"
#include "OB_Evaluator.h"
#include "OB_UNDOCrossTab.h"
#include "OB_Filter.h"
#include "OB_FilterDlg.h"
#include "SRF_Reader.h"
#include "OB_Util.h"
#include "qelLocale.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"
#include "XMLToolsV3.h"

namespace dozo {

namespace {

const WideString kTotalText = u"Total";

// A single value of the item type from item i of a multi-value.
TDozoVariant ItemValue(const TDozoVariant& mv, size_t i) {
  const TDozoMvVariant& item = (*mv.Items)[i];
  TDozoVariant v;
  static_cast<TDozoValueBase&>(v) = static_cast<const TDozoValueBase&>(item);
  v.DataType = MvTypeToItemType(mv.DataType & DozoTypeMask);
  if ((mv.DataType & DozoTypeMask) == dzMvUtf8) v.AsWideString = Utf8ToWide(item.AsUtf8);
  return v;
}

// Calls f(value, item) once per path a value opens: a null or single value once with the item
// index of a single value, a multi-value once per item.
template <class F>
void ForEachPath(const TDozoVariant& value, F&& f) {
  if (value.IsNull || !IsMultiValueDozoType(value.DataType) || !value.Items) {
    f(value, MvSingleValueItem);
    return;
  }
  const size_t n = value.ItemCount();
  for (size_t i = 0; i < n; ++i) f(ItemValue(value, i), static_cast<int32_t>(i));
}

uint8_t ItemTypeOf(TobDataStorage& storage, int32_t field) {
  const uint8_t t = storage.GetDozoType(field) & DozoTypeMask;
  return IsMultiValueDozoType(t) ? MvTypeToItemType(t) : t;
}

std::vector<TColor> LevelColors(TColor start, TColor end, int32_t n) {
  std::vector<TColor> out(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) {
    auto mix = [&](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(n == 1 ? a : a + (int32_t(b) - int32_t(a)) * i / (n - 1));
    };
    out[static_cast<size_t>(i)] = RGB(mix(GetRValue(start), GetRValue(end)), mix(GetGValue(start), GetGValue(end)),
                                      mix(GetBValue(start), GetBValue(end)));
  }
  return out;
}

std::vector<AnsiString> FieldNames(const TobVariantColumns& fields) {
  std::vector<AnsiString> out;
  for (TobgVerticalBar* b : fields) out.push_back(static_cast<TobgColumn*>(b)->FieldName);
  return out;
}

// Puts the owned children in the order of the given pointers (every child is among them).
template <class T>
void OrderChildren(std::vector<std::unique_ptr<T>>& children, const std::vector<T*>& order) {
  std::unordered_map<T*, size_t> at;
  for (size_t i = 0; i < children.size(); ++i) at.emplace(children[i].get(), i);
  std::vector<std::unique_ptr<T>> sorted;
  sorted.reserve(children.size());
  for (T* p : order)
    if (auto it = at.find(p); it != at.end() && children[it->second]) sorted.push_back(std::move(children[it->second]));
  for (auto& c : children)
    if (c) sorted.push_back(std::move(c));
  children = std::move(sorted);
}

// The triples of a record at a leaf: its path and its own item. A record reaching the leaf through
// single values only is left to the filler, which adds it when the set is first read.
template <class Path>
void AddMembership(TctBaseInfoTree& tree, TctLeafFiller* filler, int32_t leaf, int32_t record, int32_t level,
                   int32_t item, const Path& path) {
  bool single = item == MvSingleValueItem;
  for (const auto& s : path) single = single && s.Item == MvSingleValueItem;
  if (single) {
    if (filler)
      filler->LeafOf[static_cast<size_t>(record)] = leaf;
    else
      tree.AddSingleValuedRecord(record, level + 1);
    return;
  }
  for (const auto& s : path) tree.AddTriple(record, s.Level, s.Item);
  tree.AddTriple(record, level, item);
}

// The bottom-up pass adds each record to one of thousands of scattered cell totals, each a few
// cache lines of Variants. A value already of the item type and carrying no texts goes instead to
// a compact slot per cell, which folds back into the total when the pass ends (or before a value
// the slot cannot take): the same operations in the same order as the total's own direct add, so
// the results are bit-identical (NaN below every number, 64-bit integer wrap). Totals collecting
// distinct values keep the general path.
struct TPlainCellSlot {
  alignas(8) uint8_t Min[16];
  uint8_t Max[16];
  double SumD;
  int64_t SumI;
  int32_t Count;       // added since the slot was loaded
  int32_t TotalCount;  // added since the slot was loaded
  uint8_t State;       // 0 not loaded, 1 loaded, 2 the general path only
  uint8_t ItemType;
  bool MinNull, MaxNull, MinChanged, MaxChanged;
};

bool LoadPlainSlot(const TobTotal& t, TPlainCellSlot& s) {
  const uint8_t type = t.ItemType;
  if (t.Accumulating || !(type == dzInteger || type == dzFloat || type == dzDate || type == dzTime || type == dzDateTime)) {
    s.State = 2;
    return false;
  }
  s.State = 1;
  s.ItemType = type;
  if (const TobTotalExtras* e = t.KeepsExtremes() ? t.Extras() : nullptr) {
    s.MinNull = e->Min.IsNull;
    s.MaxNull = e->Max.IsNull;
    std::memcpy(s.Min, e->Min.Value, sizeof s.Min);
    std::memcpy(s.Max, e->Max.Value, sizeof s.Max);
  } else {
    s.MinNull = s.MaxNull = true;
    std::memset(s.Min, 0, sizeof s.Min);
    std::memset(s.Max, 0, sizeof s.Max);
  }
  s.SumD = t.Sum.IsNull ? 0.0 : t.Sum.AsDouble();
  s.SumI = t.Sum.IsNull ? 0 : t.Sum.AsInt64();
  s.Count = s.TotalCount = 0;
  s.MinChanged = s.MaxChanged = false;
  return true;
}

void StorePlainSlot(TobTotal& t, TPlainCellSlot& s) {
  if (s.State != 1) return;
  s.State = 0;
  t.TotalCount += s.TotalCount;
  if (s.Count == 0) return;
  t.Count += s.Count;
  const auto keep = [&s](const uint8_t* raw, TDozoVariant& dest) {
    std::memcpy(dest.Value, raw, sizeof dest.Value);
    dest.DataType = s.ItemType;
    dest.IsNull = false;
    dest.Items.reset();
  };
  if ((s.MinChanged || s.MaxChanged) && t.KeepsExtremes()) {
    TobTotalExtras& e = t.MakeExtras();
    if (s.MinChanged) keep(s.Min, e.Min);
    if (s.MaxChanged) keep(s.Max, e.Max);
  }
  if (s.ItemType == dzInteger) {
    t.Sum.SetAsInt64(s.SumI);
    t.Sum.IsNull = false;
  } else if (s.ItemType == dzFloat) {
    t.Sum.SetAsDouble(s.SumD);
    t.Sum.IsNull = false;
  }
}

// False when the value is not a plain number of the slot's type (the caller flushes the slot).
// A null value adds nothing, as on the per-record path.
inline bool AddToPlainSlot(TPlainCellSlot& s, const TDozoVariant& v) {
  if (v.IsNull) return true;
  if (v.DataType != s.ItemType || !v.AsString.empty() || !v.AsWideString.empty()) return false;
  const auto keep = [&v](uint8_t* raw, bool& isNull, bool& changed) {
    std::memcpy(raw, v.Value, 16);
    isNull = false;
    changed = true;
  };
  if (s.ItemType == dzInteger) {
    const int32_t i = v.AsInteger();
    int32_t mn, mx;
    std::memcpy(&mn, s.Min, sizeof mn);
    std::memcpy(&mx, s.Max, sizeof mx);
    if (s.MinNull || i < mn) keep(s.Min, s.MinNull, s.MinChanged);
    if (s.MaxNull || i > mx) keep(s.Max, s.MaxNull, s.MaxChanged);
    s.SumI = static_cast<int64_t>(static_cast<uint64_t>(s.SumI) + static_cast<uint64_t>(static_cast<int64_t>(i)));
  } else {
    const double d = v.AsDouble();
    double mn, mx;
    std::memcpy(&mn, s.Min, sizeof mn);
    std::memcpy(&mx, s.Max, sizeof mx);
    // NaN below every number, as the general comparison takes it.
    if (s.MinNull || FloatLessNaNFirst(d, mn)) keep(s.Min, s.MinNull, s.MinChanged);
    if (s.MaxNull || FloatLessNaNFirst(mx, d)) keep(s.Max, s.MaxNull, s.MaxChanged);
    if (s.ItemType == dzFloat) s.SumD += d;
  }
  ++s.TotalCount;
  ++s.Count;
  return true;
}

// A slot that gathers the values of a run of records for several totals at once, each record reaching
// each of them once: it starts empty, and its sum, counts, minimum and maximum go into every one of
// the totals when the run ends. A total that starts empty ends bit for bit as if it had added the
// values itself; one that already holds values receives the run's sum as one term.
bool StartStreamSlot(const std::vector<TctTotal*>& totals, TPlainCellSlot& s) {
  s.State = 2;
  if (totals.empty()) return false;
  const uint8_t type = totals.front()->ItemType;
  if (!(type == dzInteger || type == dzFloat || type == dzDate || type == dzTime || type == dzDateTime)) return false;
  for (const TctTotal* t : totals)
    if (t->Accumulating || t->ItemType != type) return false;
  s.State = 1;
  s.ItemType = type;
  s.MinNull = s.MaxNull = true;
  std::memset(s.Min, 0, sizeof s.Min);
  std::memset(s.Max, 0, sizeof s.Max);
  s.SumD = 0.0;
  s.SumI = 0;
  s.Count = s.TotalCount = 0;
  s.MinChanged = s.MaxChanged = false;
  return true;
}

void MergeStreamSlot(TobTotal& t, const TPlainCellSlot& s) {
  t.TotalCount += s.TotalCount;
  if (s.Count == 0) return;
  t.Count += s.Count;
  const auto keep = [&s](const uint8_t* raw, TDozoVariant& dest) {
    std::memcpy(dest.Value, raw, sizeof dest.Value);
    dest.DataType = s.ItemType;
    dest.IsNull = false;
    dest.Items.reset();
  };
  // The run has values (Count > 0), so its extremes are not null.
  TobTotalExtras* e = t.KeepsExtremes() ? &t.MakeExtras() : nullptr;
  if (s.ItemType == dzInteger) {
    int32_t mn, mx;
    std::memcpy(&mn, s.Min, sizeof mn);
    std::memcpy(&mx, s.Max, sizeof mx);
    if (e) {
      if (e->Min.IsNull || mn < e->Min.AsInteger()) keep(s.Min, e->Min);
      if (e->Max.IsNull || mx > e->Max.AsInteger()) keep(s.Max, e->Max);
    }
    const uint64_t a = static_cast<uint64_t>(t.Sum.IsNull ? 0 : t.Sum.AsInt64());
    t.Sum.SetAsInt64(static_cast<int64_t>(a + static_cast<uint64_t>(s.SumI)));
    t.Sum.IsNull = false;
    return;
  }
  double mn, mx;
  std::memcpy(&mn, s.Min, sizeof mn);
  std::memcpy(&mx, s.Max, sizeof mx);
  if (e) {
    if (e->Min.IsNull || FloatLessNaNFirst(mn, e->Min.AsDouble())) keep(s.Min, e->Min);
    if (e->Max.IsNull || FloatLessNaNFirst(e->Max.AsDouble(), mx)) keep(s.Max, e->Max);
  }
  if (s.ItemType == dzFloat) {
    t.Sum.SetAsDouble((t.Sum.IsNull ? 0.0 : t.Sum.AsDouble()) + s.SumD);
    t.Sum.IsNull = false;
  }
}

// The node of a key in an index tree, added when missing.
template <class Node, class Tree>
Node* NodeFor(Tree& tree, const TDozoVariant& v, TctIndexNodeCache& cache) {
  bool served = false;
  if (auto* hit = cache.Find(tree, v, served)) return static_cast<Node*>(hit);
  auto* node = static_cast<Node*>(tree.Find(v));
  if (!node) node = tree.Add(v);
  if (served) cache.Put(tree, v, node);
  return node;
}

bool IsRunningMerge(TobTotalKind kind) {
  return kind == obtkRunningSum || kind == obtkRunningCount || kind == obtkPercentOf || kind == obtkRunningPercentOf;
}

// A heading's text comes from the first record that reaches it, by the field's display kind: 1 the raw
// text, 2 the shown text, else none.
void FillNodeText(WideString& text, TobgColumn& field, int32_t record, uint8_t kind) {
  if (!text.empty()) return;
  if (kind == 1) {
    AnsiString s;
    field.GetRecordRawText(record, s);
    text = AnsiToWide(s);
  } else if (kind == 2) {
    field.GetRecordText(record, text);
  }
}

}  // namespace

std::vector<TColor> TobCustomCrossTabGrid::PivotLevelColors(TColor start, TColor end, int32_t n) {
  return LevelColors(start, end, n);
}

// ---- TctRowsRoot ------------------------------------------------------------------------------------------

TctRowsRoot::TctRowsRoot(TobCustomDBGrid* grid) : TobgRow(grid) {
  Visible = false;
  Focusable = false;
}

int32_t TctRowsRoot::GetCalcHeight(bool useKindHeight, bool inThread) {
  auto& pivot = static_cast<TobCustomCrossTabGrid&>(*Grid());
  int32_t y = Top;
  for (TobgRow* row : pivot.PivotRows) {
    row->Top = y;
    if (!row->GetVisible()) continue;
    if (row->IsHeightInvalid()) row->CalcHeight(useKindHeight, inThread);
    y += row->Height;
  }
  Height = y - Top;
  HeightInvalid = false;
  return Height;
}

void TctRowsRoot::Paint(TCanvas& canvas, const TRect& clip) {
  auto& pivot = static_cast<TobCustomCrossTabGrid&>(*Grid());
  for (TobgRow* r : pivot.PivotRows) {
    if (!r->GetVisible() || r->GetBottom() <= clip.Top) continue;
    if (r->GetTop() >= clip.Bottom) break;
    r->Paint(canvas, clip);
  }
}

// ---- construction ------------------------------------------------------------------------------------------

TobCustomCrossTabGrid::TobCustomCrossTabGrid(TComponent* owner) : TobCustomDBGrid(owner) {
  StyleOrientation = 0;
  SizingMode = smBestFitColumn;
  RecordFilters.resize(1);
  DataCells.SetRecordCount(FirstGenericRecord);
  SideCells.SetRecordCount(FirstGenericRecord);
  DataRows = &PivotRows;
  GrandTotalColumn = std::make_unique<TctCrossTabTotalColumn>(this);
  RowRoot = NewNode<TctRowNode>(&NullDozoVariant);
  SubHead = std::make_unique<TctSubHead>(this);
  LightLineColor = RGB((GetRValue(GridLineColor) + 255) / 2, (GetGValue(GridLineColor) + 255) / 2,
                       (GetBValue(GridLineColor) + 255) / 2);
}

TobCustomCrossTabGrid::~TobCustomCrossTabGrid() {
  StopThreads();
  Destroying = true;
  TakeOutGridColumns();
  for (TobgVerticalBar* s : SideHeads) Cols.Remove(s);
  PivotRows.Clear();
  adoptedRows_.clear();
  GrandTotalRow.reset();
  SubHead.reset();
  Headings.Clear();
  SideHeads.Clear();
  RowRoot.reset();
  adoptedColumns_.clear();
  GrandTotalColumn.reset();
  for (int32_t r = 0; r < DataCells.GetRecordCount(); ++r) DataCells.ClearRecord(r);
  DataDefs.Clear();
  RowFields.Clear();
  ColumnFields.Clear();
  SourceColumns.Clear();
  SourceStorage.reset();
}

TobShowOptions TobCustomCrossTabGrid::DefaultShowOptions() const { return TobShowOptions::FromMask(0x403); }
TobBehaviourOptions TobCustomCrossTabGrid::DefaultBehaviourOptions() const {
  return TobBehaviourOptions::FromMask(0x2881A5);
}

void TobCustomCrossTabGrid::EnsureRowsRoot() {
  if (!dynamic_cast<TctRowsRoot*>(GroupRoot.get())) GroupRoot = std::make_unique<TctRowsRoot>(this);
}

void TobCustomCrossTabGrid::UpdateRowHeights() {
  EnsureRowsRoot();
  MarkSideHeadCells();
  // Row heights come before the width pass, and a multi-definition row is as high as its
  // column's layout: a layout the width pass is going to re-measure is measured first.
  if (DataDefs.Count() > 1 && !SizingThread && !HorzScrolling)
    for (TctGenericColumn* c : DataColumns())
      if (c->GetVisible() && c->Allocations && (WidthsDirty || c->Allocations->TotalHeight <= 0))
        c->MeasureLayout(false);
  TobCustomDBGrid::UpdateRowHeights();
}

std::vector<TobgRow*> TobCustomCrossTabGrid::HeaderRows() const {
  std::vector<TobgRow*> rows = TobCustomDBGrid::HeaderRows();
  for (TobgRow* h : Headings) rows.push_back(h);
  if (SubHead) rows.push_back(SubHead.get());
  return rows;
}

void TobCustomCrossTabGrid::TakeOutGridColumns() {
  // The grid forgets them before they may go (the current and anchor columns are plain pointers).
  if (dynamic_cast<TctGenericColumn*>(CurrentCol)) CurrentCol = nullptr;
  if (dynamic_cast<TctGenericColumn*>(AnchorCol)) AnchorCol = nullptr;
  auto& raw = Cols.Raw();
  raw.erase(std::remove_if(raw.begin(), raw.end(),
                           [](TobgVerticalBar* b) { return dynamic_cast<TctGenericColumn*>(b) != nullptr; }),
            raw.end());
}

void TobCustomCrossTabGrid::ClearColumns() {
  TakeOutGridColumns();
  for (TobgVerticalBar* s : SideHeads) Cols.Remove(s);
  TobCustomDBGrid::ClearColumns();
}

int32_t TobCustomCrossTabGrid::NewGenericRecord() {
  SideCells.AddRecord();
  return DataCells.AddRecord();
}

int32_t TobCustomCrossTabGrid::NewDataField() {
  const int32_t f = DataCells.GetFieldCount();
  DataCells.EnsureFields(f + 1);
  return f;
}

void TobCustomCrossTabGrid::ReportStep(const WideString& message) { ReportProgress(this, message); }

void TobCustomCrossTabGrid::AppendColumn(TctGenericColumn* column) {
  if (!Cols.Contains(column)) Cols.Add(column);
}

void TobCustomCrossTabGrid::AppendRow(TctGenericRow* row) {
  if (!PivotRows.Contains(row)) PivotRows.Add(row);
}

TobDataStorage* TobCustomCrossTabGrid::StorageOf(const TobgColumn& column) const {
  return column.Storage ? column.Storage : SourceStorage.get();
}

// ---- the source -----------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::SetSourceData(std::unique_ptr<TobDataStorage> storage,
                                          const std::vector<AnsiString>& names) {
  TGridUpdateBracket bracket(*this);
  StopThreads();
  UndefineAllData();
  if (RowFields.Count() || ColumnFields.Count()) {
    RowFields.Clear();
    ColumnFields.Clear();
    Rebuild(3);
  }
  SourceColumns.Clear();
  SourceStorage = std::move(storage);
  RecordFilters.clear();
  RecordFilters.resize(static_cast<size_t>(std::max(SourceStorage ? SourceStorage->GetRecordCount() : 0, 1)));
  if (!SourceStorage) return;
  for (int32_t f = 0; f < SourceStorage->GetFieldCount(); ++f) {
    const AnsiString name = f < static_cast<int32_t>(names.size()) && !names[static_cast<size_t>(f)].empty()
                                ? names[static_cast<size_t>(f)]
                                : AnsiString("F").append(std::to_string(f));
    // Of the class the field's type chooses, so that it lists its filter values; a type without
    // one gives a plain column.
    const TFieldType type = SourceStorage->GetFieldType(f);
    TobgColumn* column = nullptr;
    const TobgColumnClass* cls = nullptr;
    try {
      cls = ColumnClassForFieldType(type);
    } catch (const Exception&) {
    }
    if (cls) {
      column = cls->CreateForType(this, type, f, SourceStorage.get());
      column->FieldName = name;
      column->SetCaption(AnsiToWide(name));
    } else {
      column = TobgColumn::CreateNamed(this, false, name, type, f, SourceStorage.get());
    }
    SourceColumns.Add(column);
  }
}

// ---- the design -----------------------------------------------------------------------------------------------

TobgColumn* TobCustomCrossTabGrid::FindDataColumn(const AnsiString& name) const {
  const AnsiString upper = UpperCase(name);
  for (int32_t i = 0; i < SourceColumns.Count(); ++i)
    if (UpperCase(SourceColumns[i]->FieldName) == upper) return SourceColumns[i];
  return nullptr;
}

TobgColumn* TobCustomCrossTabGrid::FindSourceColumn(const AnsiString& name) const {
  for (int32_t i = 0; i < SourceColumns.Count(); ++i)
    if (SourceColumns[i]->FieldName == name) return SourceColumns[i];
  return nullptr;
}

TobgVerticalBar* TobCustomCrossTabGrid::FindSourceColumnByName(const WideString& name) const {
  for (int32_t i = 0; i < SourceColumns.Count(); ++i)
    if (SourceColumns[i]->GetName() == name) return SourceColumns[i];
  return nullptr;
}

bool TobCustomCrossTabGrid::SourceCaptionOf(const TobgBar& bar, WideString& caption) const {
  const TobgColumn* source = nullptr;
  if (const auto* side = dynamic_cast<const TctSideHead*>(&bar))
    source = side->SourceColumn;
  else if (const auto* heading = dynamic_cast<const TctHeading*>(&bar))
    source = heading->Column;
  if (!source) return false;
  caption = source->GetCaption();
  return true;
}

std::vector<TobgColumn*> TobCustomCrossTabGrid::LookupFields(const std::vector<AnsiString>& names) const {
  std::vector<TobgColumn*> out;
  for (const AnsiString& n : names) {
    TobgColumn* c = FindDataColumn(n);
    if (!c) throw EobCrossTabException(u"Pivot table: column \"" + AnsiToWide(n) + u"\" is not found");
    // Pictures and other binaries have no keys to group by.
    const TFieldType t = static_cast<TFieldType>(c->GetDataType());
    if (t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes)
      throw EobCrossTabException(u"Pivot table: incompatible field type: " + AnsiToWide(n));
    out.push_back(c);
  }
  return out;
}

bool TobCustomCrossTabGrid::SameFields(const TobVariantColumns& fields, const std::vector<AnsiString>* names) {
  const size_t n = names ? names->size() : 0;
  if (n != static_cast<size_t>(fields.Count())) return false;
  for (size_t i = 0; i < n; ++i)
    if (fields[static_cast<int32_t>(i)]->FieldName != (*names)[i]) return false;
  return true;
}

void TobCustomCrossTabGrid::RefillFields(TobVariantColumns& fields, const std::vector<TobgColumn*>& columns) {
  fields.Clear();
  for (TobgColumn* c : columns) fields.Add(c);
}

void TobCustomCrossTabGrid::SetRowFields(const std::vector<AnsiString>* names) { SetFormerFields(true, names); }

void TobCustomCrossTabGrid::SetColumnFields(const std::vector<AnsiString>* names) { SetFormerFields(false, names); }

// Rows and columns differ only in which list, undo caption, rebuild step and event they use; only
// columns have a limit.
void TobCustomCrossTabGrid::SetFormerFields(bool rows, const std::vector<AnsiString>* names) {
  TobVariantColumns& fields = rows ? RowFields : ColumnFields;
  const char* caption = rows ? "Set CrossTab Rows" : "Set CrossTab Columns";
  const std::vector<AnsiString> empty;
  const std::vector<AnsiString>& list = names ? *names : empty;
  if (!rows && list.size() > static_cast<size_t>(MaxColumnFields)) throw EobTooManyColumnFormers(u"Too many columns");
  // Every name is checked before anything changes.
  const std::vector<TobgColumn*> columns = LookupFields(list);
  if (SameFields(fields, &list)) return;
  // undo: the expansion and the fields as one step
  if (CanRecordUndo()) AddUndoItem(MakeFieldsUndo(*this, rows, list, caption));
  {
    TGridUpdateBracket bracket(*this);
    TGridUndoLock undoLock(*this);  // undo: the change is that one step
    RefillFields(fields, columns);
    try {
      Rebuild(rows ? 1 : 2);
    } catch (...) {
      fields.Clear();
      throw;
    }
  }
  const TGridEvent& changed = rows ? OnRowFieldsChange : OnColumnFieldsChange;
  if (changed) changed(*this);
}

void TobCustomCrossTabGrid::SetDesign(const std::vector<AnsiString>& rowNames,
                                      const std::vector<AnsiString>& columnNames) {
  if (columnNames.size() > static_cast<size_t>(MaxColumnFields)) throw EobTooManyColumnFormers(u"Too many columns");
  const std::vector<TobgColumn*> rows = LookupFields(rowNames);
  const std::vector<TobgColumn*> cols = LookupFields(columnNames);
  const bool rowsChanged = !SameFields(RowFields, &rowNames);
  const bool colsChanged = !SameFields(ColumnFields, &columnNames);
  if (!rowsChanged && !colsChanged) return;
  // undo: both sides' expansion and fields as one step
  if (CanRecordUndo()) {
    auto compound = std::make_unique<TobgCompoundUndoItem>(this);
    compound->SetCaption("CrossTab design");
    if (rowsChanged) compound->Add(MakeFieldsUndo(*this, true, rowNames, "CrossTab design"));
    if (colsChanged) compound->Add(MakeFieldsUndo(*this, false, columnNames, "CrossTab design"));
    AddUndoItem(std::move(compound));
  }
  {
    TGridUpdateBracket bracket(*this);
    TGridUndoLock undoLock(*this);  // undo: the change is that one step
    if (rowsChanged) RefillFields(RowFields, rows);
    if (colsChanged) RefillFields(ColumnFields, cols);
    try {
      Rebuild(static_cast<uint8_t>((rowsChanged ? 1 : 0) | (colsChanged ? 2 : 0)));
    } catch (...) {
      if (rowsChanged) RowFields.Clear();
      if (colsChanged) ColumnFields.Clear();
      throw;
    }
  }
  if (rowsChanged && OnRowFieldsChange) OnRowFieldsChange(*this);
  if (colsChanged && OnColumnFieldsChange) OnColumnFieldsChange(*this);
}

// ---- Rebuild ---------------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::ClearRows() {
  PivotRows.Clear();
  adoptedRows_.clear();
  GrandTotalRow.reset();
  RowRoot->Row = nullptr;
  recordRow_.clear();
  bodyRows_.clear();
  extraRecordRows_.clear();
  for (uint8_t& e : recordHasExtras_) e &= 2;
  DataCells.SetRecordCount(FirstGenericRecord);
  SideCells.SetRecordCount(FirstGenericRecord);
}

void TobCustomCrossTabGrid::RebuildSideHeads() {
  if (dynamic_cast<TctSideHead*>(CurrentCol)) CurrentCol = nullptr;
  if (dynamic_cast<TctSideHead*>(AnchorCol)) AnchorCol = nullptr;
  for (TobgVerticalBar* s : SideHeads) Cols.Remove(s);
  SideHeads.Clear();
  for (int32_t r = 0; r < SideCells.GetRecordCount(); ++r) SideCells.ClearRecord(r);
  SideCells.ResetFields();
  RowLevelColors = LevelColors(StartGroupColor, EndGroupColor, RowFields.Count());
  for (int32_t i = 0; i < RowFields.Count(); ++i) {
    auto* s = new TctSideHead(this, i, RowFields[i]);
    SideHeads.Add(s);
    Cols.Insert(i, s);
  }
  ApplySideHeadWidthLimit();
}

void TobCustomCrossTabGrid::RebuildHeadings() {
  Headings.Clear();
  for (int32_t r = 0; r <= SubHeadRecord; ++r) DataCells.ClearRecord(r);
  ColumnLevelColors = LevelColors(StartGroupColor, EndGroupColor, ColumnFields.Count());
  for (int32_t i = 0; i < ColumnFields.Count(); ++i) Headings.Add(new TctHeading(this, i, ColumnFields[i]));
}

// The index's nodes, shared by the path walk and the single-value loop.
TctBaseInfoTree& TobCustomCrossTabGrid::LeafSetOf(TctColumnNode& node) {
  if (!node.RecordTree) {
    node.RecordTree = new TctBaseInfoTree();
    node.LeafNo = LeafColumnCount++;
    node.RecordTree->DeferTo(leafFiller_, node.LeafNo);
  }
  return *node.RecordTree;
}

TctColumnTree& TobCustomCrossTabGrid::ChildColumnTree(TctColumnNode& node, int32_t level) {
  if (!node.ChildTree) {
    TobgColumn& next = *ColumnFields[level + 1];
    node.ChildTree = new TctColumnTree(ItemTypeOf(*StorageOf(next), next.FieldIndex), level + 1);
  }
  return *node.ChildTree;
}

TctBodyRow& TobCustomCrossTabGrid::BodyRowOf(TctRowNode& node, TctTotalRow* parent) {
  auto* body = static_cast<TctBodyRow*>(node.Row);
  if (!body) {
    auto row = std::make_unique<TctBodyRow>(this, parent, std::make_unique<TctBaseInfoTree>());
    body = row.get();
    body->BodyIndex = static_cast<int32_t>(bodyRows_.size());
    bodyRows_.push_back(body);
    parent->Children.push_back(std::move(row));
    node.Row = body;
    ++BodyRowCount;
    body->RecordTree->DeferTo(leafFiller_, body->BodyIndex);
  }
  return *body;
}

TctRowTree& TobCustomCrossTabGrid::ChildRowTree(TctRowNode& node, TctTotalRow* parent, int32_t level) {
  if (!node.ChildTree) {
    TobgColumn& next = *RowFields[level + 1];
    node.ChildTree = new TctRowTree(ItemTypeOf(*StorageOf(next), next.FieldIndex), level + 1);
    auto row = std::make_unique<TctTotalRow>(this, parent, level);
    node.Row = row.get();
    parent->Children.push_back(std::move(row));
  }
  return *node.ChildTree;
}

namespace {
// A value that opens one path: null, a single value, or a multi-value without items.
inline bool OpensOnePath(const TDozoVariant& v) {
  return v.IsNull || !IsMultiValueDozoType(v.DataType) || !v.Items;
}
constexpr int32_t kSingleValueLoopLevels = 32;
}  // namespace

// The path walk's steps for a record whose every level holds a single value: one node per level,
// the record's leaf kept for the leaf set's filler.
bool TobCustomCrossTabGrid::IndexSingleValuedRecordIntoColumns(int32_t record) {
  const int32_t levels = ColumnFields.Count();
  if (levels > kSingleValueLoopLevels || !leafFiller_) return false;
  const TDozoVariant* values[kSingleValueLoopLevels];
  for (int32_t l = 0; l < levels; ++l) {
    values[l] = &columnCursors_[static_cast<size_t>(l)].At(record);
    if (!OpensOnePath(*values[l])) return false;
  }
  TctColumnTree* tree = columnRoot_->ChildTree;
  for (int32_t l = 0; l < levels; ++l) {
    auto* node = NodeFor<TctColumnNode>(*tree, *values[l], nodeCache_);
    if (node->Text.empty())
      FillNodeText(node->Text, *static_cast<TobgColumn*>(ColumnFields.Bar(l)), record, columnKinds_[static_cast<size_t>(l)]);
    if (l + 1 < levels) {
      tree = &ChildColumnTree(*node, l);
      continue;
    }
    LeafSetOf(*node);
    leafFiller_->LeafOf[static_cast<size_t>(record)] = node->LeafNo;
    recordColumn_[static_cast<size_t>(record)] = node->LeafNo;
  }
  return true;
}

bool TobCustomCrossTabGrid::IndexSingleValuedRecordIntoRows(int32_t record) {
  const int32_t levels = RowFields.Count();
  if (levels > kSingleValueLoopLevels || !leafFiller_) return false;
  const TDozoVariant* values[kSingleValueLoopLevels];
  for (int32_t l = 0; l < levels; ++l) {
    values[l] = &rowCursors_[static_cast<size_t>(l)].At(record);
    if (!OpensOnePath(*values[l])) return false;
  }
  TctRowTree* tree = RowRoot->ChildTree;
  TctTotalRow* parent = GrandTotalRow.get();
  for (int32_t l = 0; l < levels; ++l) {
    auto* node = NodeFor<TctRowNode>(*tree, *values[l], nodeCache_);
    if (node->Text.empty())
      FillNodeText(node->Text, *static_cast<TobgColumn*>(RowFields.Bar(l)), record, rowKinds_[static_cast<size_t>(l)]);
    if (l + 1 < levels) {
      tree = &ChildRowTree(*node, parent, l);
      parent = static_cast<TctTotalRow*>(node->Row);
      continue;
    }
    TctBodyRow& body = BodyRowOf(*node, parent);
    leafFiller_->LeafOf[static_cast<size_t>(record)] = body.BodyIndex;
    recordRow_[static_cast<size_t>(record)] = body.BodyIndex;
  }
  return true;
}

void TobCustomCrossTabGrid::IndexRecordIntoColumns(int32_t record, TctColumnTree& tree, int32_t level,
                                                   std::vector<TPathStep>& path) {
  // The list's checked access costs a cast per call; the fields are data columns by construction.
  TobgColumn& field = *static_cast<TobgColumn*>(ColumnFields.Bar(level));
  const TDozoVariant& value = columnCursors_[static_cast<size_t>(level)].At(record);
  const bool last = level + 1 == ColumnFields.Count();
  const uint8_t kind = columnKinds_[static_cast<size_t>(level)];
  ForEachPath(value, [&](const TDozoVariant& v, int32_t item) {
    auto* node = NodeFor<TctColumnNode>(tree, v, nodeCache_);
    FillNodeText(node->Text, field, record, kind);
    if (last) {
      AddMembership(LeafSetOf(*node), leafFiller_.get(), node->LeafNo, record, level, item, path);
      int32_t& first = recordColumn_[static_cast<size_t>(record)];
      if (first < 0) {
        first = node->LeafNo;
      } else if (first != node->LeafNo) {
        auto range = extraRecordColumns_.equal_range(record);
        if (std::none_of(range.first, range.second, [&](const auto& e) { return e.second == node->LeafNo; })) {
          extraRecordColumns_.emplace(record, node->LeafNo);
          recordHasExtras_[static_cast<size_t>(record)] |= 2;
        }
      }
      return;
    }
    TctColumnTree& child = ChildColumnTree(*node, level);
    path.push_back({level, item});
    IndexRecordIntoColumns(record, child, level + 1, path);
    path.pop_back();
  });
}

void TobCustomCrossTabGrid::IndexRecordIntoRows(int32_t record, TctRowTree& tree, TctTotalRow* parent, int32_t level,
                                                std::vector<TPathStep>& path) {
  TobgColumn& field = *static_cast<TobgColumn*>(RowFields.Bar(level));
  const TDozoVariant& value = rowCursors_[static_cast<size_t>(level)].At(record);
  const bool last = level + 1 == RowFields.Count();
  const uint8_t kind = rowKinds_[static_cast<size_t>(level)];
  ForEachPath(value, [&](const TDozoVariant& v, int32_t item) {
    auto* node = NodeFor<TctRowNode>(tree, v, nodeCache_);
    FillNodeText(node->Text, field, record, kind);
    if (last) {
      TctBodyRow* body = &BodyRowOf(*node, parent);
      AddMembership(*body->RecordTree, leafFiller_.get(), body->BodyIndex, record, level, item, path);
      int32_t& first = recordRow_[static_cast<size_t>(record)];
      if (first < 0) {
        first = body->BodyIndex;
      } else if (first != body->BodyIndex) {
        auto range = extraRecordRows_.equal_range(record);
        if (std::none_of(range.first, range.second, [&](const auto& e) { return e.second == body; })) {
          extraRecordRows_.emplace(record, body);
          recordHasExtras_[static_cast<size_t>(record)] |= 1;
        }
      }
      return;
    }
    TctRowTree& child = ChildRowTree(*node, parent, level);
    path.push_back({level, item});
    IndexRecordIntoRows(record, child, static_cast<TctTotalRow*>(node->Row), level + 1, path);
    path.pop_back();
  });
}

void TobCustomCrossTabGrid::BuildColumnNode(TctColumnNode& node, TctTotalColumn* parent, int32_t) {
  const bool root = &node == columnRoot_.get();
  if (node.ChildTree) {
    TctTotalColumn* column = GrandTotalColumn.get();
    if (!root) {
      auto c = std::make_unique<TctTotalColumn>(this, parent, -1, node.ChildTree->Level - 1);
      column = c.get();
      parent->Children.push_back(std::move(c));
    }
    node.Column = column;
    const int32_t childLevel = node.ChildTree->Level;
    const uint8_t order = childLevel < Headings.Count() ? Headings[childLevel]->SortOrder : uint8_t{obsoAscending};
    if (ColumnFields.Count() > 0) column->Children.reserve(static_cast<size_t>(node.ChildTree->Count()));
    ForEachIndexNode(*node.ChildTree, order,
                     [&](TAVLNode* n) { BuildColumnNode(*static_cast<TctColumnNode*>(n), column, childLevel); });
    if (!root) {
      column->FieldIndex = NewDataField();
      Cols.Add(column);
    }
    return;
  }
  std::unique_ptr<TctBaseInfoTree> records(node.RecordTree);
  node.RecordTree = nullptr;
  auto c = std::make_unique<TctBodyColumn>(this, parent, -1, std::move(records));
  TctBodyColumn* column = c.get();
  parent->Children.push_back(std::move(c));
  node.Column = column;
  if (node.LeafNo >= 0) {
    if (static_cast<size_t>(node.LeafNo) >= leafColumns_.size()) leafColumns_.resize(static_cast<size_t>(node.LeafNo) + 1);
    leafColumns_[static_cast<size_t>(node.LeafNo)] = column;
  }
  column->FieldIndex = NewDataField();
  Cols.Add(column);
  StepProgress(pkCrossTabBuild);
}

void TobCustomCrossTabGrid::BuildColumns(TctColumnNode& root) {
  ReportStep(u"Columns building");
  BeginProgress(pkCrossTabBuild, LeafColumnCount);
  try {
    Cols.Remove(GrandTotalColumn.get());
    GrandTotalColumn->Children.clear();
    leafColumns_.assign(static_cast<size_t>(LeafColumnCount), nullptr);
    BuildColumnNode(root, nullptr, -1);
  } catch (...) {
    EndProgress(pkCrossTabBuild);
    throw;
  }
  EndProgress(pkCrossTabBuild);
}

void TobCustomCrossTabGrid::PopulateColumnNode(TctColumnNode& node, std::vector<std::unique_ptr<TctHeadCell>>& path,
                                               int32_t) {
  const bool root = &node == columnRoot_.get();
  if (!root) path.push_back(std::make_unique<TctHeadCell>(node.Key, node.Text));
  const int32_t headings = Headings.Count();
  if (node.ChildTree) {
    const int32_t childLevel = node.ChildTree->Level;
    const uint8_t order = childLevel < headings ? Headings[childLevel]->SortOrder : uint8_t{obsoAscending};
    ForEachIndexNode(*node.ChildTree, order,
                     [&](TAVLNode* n) { PopulateColumnNode(*static_cast<TctColumnNode*>(n), path, childLevel); });
    if (!root) {
      const int32_t n = childLevel - 1;
      for (int32_t i = 0; i < headings; ++i) {
        std::unique_ptr<TobDataCell> cell;
        if (i <= n)
          cell = path[static_cast<size_t>(i)]->Clone();
        else if (i == n + 1)
          cell = std::make_unique<TctHeadCell>(kTotalText);
        else
          cell = std::make_unique<TctHeadCell>(WideString());
        DataCells.AddCell(i, std::move(cell));
      }
      DataCells.AddCell(SubHeadRecord, std::make_unique<TctHeadCell>(WideString()));
    }
  } else {
    for (int32_t i = 0; i < headings && i < static_cast<int32_t>(path.size()); ++i)
      DataCells.AddCell(i, path[static_cast<size_t>(i)]->Clone());
    DataCells.AddCell(SubHeadRecord, std::make_unique<TctHeadCell>(WideString()));
    StepProgress(pkCrossTabBuild);
  }
  if (!root) path.pop_back();
}

void TobCustomCrossTabGrid::PopulateColumns(TctColumnNode& root) {
  ReportStep(u"Columns population");
  BeginProgress(pkCrossTabBuild, LeafColumnCount);
  try {
    std::vector<std::unique_ptr<TctHeadCell>> path;
    PopulateColumnNode(root, path, -1);
    for (int32_t i = 0; i < Headings.Count(); ++i)
      DataCells.AddCell(i, std::make_unique<TctHeadCell>(i == 0 ? kTotalText : WideString()));
    // Without column fields the single data column is captioned in the definition row.
    DataCells.AddCell(SubHeadRecord, std::make_unique<TctHeadCell>(Headings.Count() == 0 ? kTotalText : WideString()));
  } catch (...) {
    EndProgress(pkCrossTabBuild);
    throw;
  }
  EndProgress(pkCrossTabBuild);
}

void TobCustomCrossTabGrid::BuildRowNode(TctRowNode& node, std::vector<const TctRowNode*>& path, bool building) {
  const int32_t sideHeads = SideHeads.Count();
  const int32_t fields = DataCells.GetFieldCount();
  if (node.ChildTree) {
    auto* row = static_cast<TctTotalRow*>(node.Row);
    const int32_t n = row->Level;
    const int32_t a = node.ChildTree->Level;
    for (int32_t i = 0; i < sideHeads; ++i) {
      std::unique_ptr<TobDataCell> cell;
      if (a == 0 && i == 0)
        cell = std::make_unique<TctHeadCell>(kTotalText);
      else if (i <= n)
        cell = std::make_unique<TctHeadCell>(path[static_cast<size_t>(i)]->Key, path[static_cast<size_t>(i)]->Text);
      else if (i == a)
        cell = std::make_unique<TctHeadCell>(kTotalText);
      else
        cell = std::make_unique<TctHeadCell>(WideString());
      SideCells.AddCell(row->RecordNo, std::move(cell));
    }
    for (int32_t f = 0; f < fields; ++f) DataCells.AddCell(row->RecordNo, std::make_unique<TobTotalCell>());
    const uint8_t order = a < sideHeads ? SideHeads[a]->SortOrder : uint8_t{obsoAscending};
    std::vector<TctGenericRow*> order_;
    ForEachIndexNode(*node.ChildTree, order, [&](TAVLNode* nd) {
      auto* child = static_cast<TctRowNode*>(nd);
      path.push_back(child);
      BuildRowNode(*child, path, building);
      path.pop_back();
      order_.push_back(child->Row);
    });
    if (building) {
      OrderChildren(row->Children, order_);
      PivotRows.Add(row);
    }
    return;
  }
  auto* row = static_cast<TctBodyRow*>(node.Row);
  if (building) PivotRows.Add(row);
  for (const TctRowNode* p : path) SideCells.AddCell(row->RecordNo, std::make_unique<TctHeadCell>(p->Key, p->Text));
  for (int32_t f = 0; f < fields; ++f) DataCells.AddCell(row->RecordNo, std::make_unique<TobTotalCell>());
  StepProgress(pkCrossTabBuild);
}

void TobCustomCrossTabGrid::BuildRows(bool building) {
  ReportStep(building ? u"CrossTab rows building" : u"CrossTab rows refilling");
  BeginProgress(pkCrossTabBuild, BodyRowCount);
  try {
    if (!building)
      for (TctGenericRow* r : AllGenericRows()) {
        DataCells.ClearRecord(r->RecordNo);
        SideCells.ClearRecord(r->RecordNo);
      }
    std::vector<const TctRowNode*> path;
    BuildRowNode(*RowRoot, path, building);
  } catch (...) {
    EndProgress(pkCrossTabBuild);
    throw;
  }
  EndProgress(pkCrossTabBuild);
}

void TobCustomCrossTabGrid::ForEachTotalCell(const std::function<void(TobTotalCell&, int32_t field)>& f) {
  for (int32_t r = FirstGenericRecord; r < DataCells.GetRecordCount(); ++r)
    for (int32_t c = 0; c < DataCells.CellCount(r); ++c)
      if (auto* cell = dynamic_cast<TobTotalCell*>(DataCells.FindCell(r, c))) f(*cell, c);
}

void TobCustomCrossTabGrid::FillTotalCells() {
  const int32_t grand = GrandTotalColumn->FieldIndex;
  ForEachTotalCell([&](TobTotalCell& cell, int32_t field) {
    cell.Totals.clear();
    for (int32_t d = 0; d < DataDefs.Count(); ++d)
      cell.Totals.push_back(field == grand ? std::make_unique<TctMasterColumnTotal>(*DataDefs[d])
                                           : std::make_unique<TctTotal>(*DataDefs[d]));
  });
}

std::vector<TctGenericRow*> TobCustomCrossTabGrid::AllGenericRows() const {
  std::vector<TctGenericRow*> out;
  std::function<void(TctGenericRow*)> walk = [&](TctGenericRow* r) {
    out.push_back(r);
    if (auto* t = dynamic_cast<TctTotalRow*>(r))
      for (auto& c : t->Children) walk(c.get());
  };
  if (GrandTotalRow) walk(GrandTotalRow.get());
  return out;
}

void TobCustomCrossTabGrid::Rebuild(uint8_t flags) {
  // The first build always makes the column index (without column fields: the grand total alone).
  if (!columnsBuilt_) flags |= 2;
  if (rowIndexStale_) flags |= 1;  // a transposition took the row index
  const bool rows = flags & 1;
  const bool cols = flags & 2;
  TGridUpdateBracket bracket(*this);
  StopThreads();
  EnsureRowsRoot();
  PushState(gsCreatingDefs);
  ClearSelection();
  try {
    // 1. Rows: the old rows and the side heads.
    if (rows) {
      rowIndexStale_ = false;
      ClearRows();
      if (cols) Headings.Clear();
      RebuildSideHeads();
    }
    // 2. Columns: the column index, the headings and the data columns.
    if (cols) {
      DataCells.ResetFields();
      LeafColumnCount = 0;
      TakeOutGridColumns();
      GrandTotalColumn->Children.clear();
      adoptedColumns_.clear();
      leafColumns_.clear();
      const int32_t records = SourceStorage ? SourceStorage->GetRecordCount() : 0;
      recordColumn_.assign(static_cast<size_t>(records), -1);
      extraRecordColumns_.clear();
      recordHasExtras_.resize(static_cast<size_t>(records));
      for (uint8_t& e : recordHasExtras_) e &= 1;
      columnRoot_ = NewNode<TctColumnNode>(&NullDozoVariant);
      columnRoot_->Column = GrandTotalColumn.get();
      if (ColumnFields.Count() == 0) {
        columnRoot_->ChildTree = new TctColumnTree(dzInteger, 0);
      } else {
        TobgColumn& first = *ColumnFields[0];
        columnRoot_->ChildTree = new TctColumnTree(ItemTypeOf(*StorageOf(first), first.FieldIndex), 0);
        std::vector<TPathStep> path;
        columnCursors_.clear();
        columnKinds_.clear();
        for (TobgVerticalBar* b : ColumnFields) {
          auto* c = static_cast<TobgColumn*>(b);
          columnCursors_.emplace_back(StorageOf(*c), c->FieldIndex, c->MvDisplay);
          columnKinds_.push_back(c->GetFieldKind());
        }
        nodeCache_.Clear();
        leafFiller_ = std::make_shared<TctLeafFiller>(ColumnFields.Count(), static_cast<size_t>(records));
        for (int32_t r = 0; r < records; ++r) {
          if (IndexSingleValuedRecordIntoColumns(r)) continue;
          IndexRecordIntoColumns(r, *columnRoot_->ChildTree, 0, path);
          path.clear();
        }
        leafFiller_.reset();
        nodeCache_.Clear();
      }
      RebuildHeadings();
      BuildColumns(*columnRoot_);
      PopulateColumns(*columnRoot_);
      columnRoot_.reset();
      columnsBuilt_ = true;
    }
    // 3. The grand total column.
    if (!HasDataArea()) {
      Cols.Remove(GrandTotalColumn.get());
    } else {
      GrandTotalColumn->Visible = true;
      AppendColumn(GrandTotalColumn.get());
      // A column build appends the grand total's head cells after every other column's. Without
      // one the columns keep their fields; after a transposition those are the old rows' records,
      // not positions, so a field counted from the position would be some body column's.
      const int32_t kept = GrandTotalColumn->FieldIndex;
      bool taken = kept < 0 || kept >= DataCells.GetFieldCount();
      for (TobgVerticalBar* b : Cols)
        if (auto* g = dynamic_cast<TctGenericColumn*>(b); !taken && g && g != GrandTotalColumn.get())
          taken = g->FieldIndex == kept;
      if (cols || taken) GrandTotalColumn->FieldIndex = Cols.Count() - SideHeads.Count() - 1;
      DataCells.SetFieldType(GrandTotalColumn->FieldIndex, ftUnknown);
    }
    // 4. The row index.
    PushState(gsLoadingData);
    try {
      if (rows) {
        BodyRowCount = 0;
        if (RowRoot->ChildTree) {
          delete RowRoot->ChildTree;
          RowRoot->ChildTree = nullptr;
        }
        GrandTotalRow = std::make_unique<TctCrossTabTotalRow>(this);
        RowRoot->Row = GrandTotalRow.get();
        const int32_t records = SourceStorage ? SourceStorage->GetRecordCount() : 0;
        recordRow_.assign(static_cast<size_t>(records), -1);
        recordHasExtras_.resize(static_cast<size_t>(records));
        for (uint8_t& e : recordHasExtras_) e &= 2;
        if (RowFields.Count() > 0) {
          TobgColumn& first = *RowFields[0];
          RowRoot->ChildTree = new TctRowTree(ItemTypeOf(*StorageOf(first), first.FieldIndex), 0);
          std::vector<TPathStep> path;
          rowCursors_.clear();
          rowKinds_.clear();
          for (TobgVerticalBar* b : RowFields) {
            auto* c = static_cast<TobgColumn*>(b);
            rowCursors_.emplace_back(StorageOf(*c), c->FieldIndex, c->MvDisplay);
            rowKinds_.push_back(c->GetFieldKind());
          }
          nodeCache_.Clear();
          leafFiller_ = std::make_shared<TctLeafFiller>(RowFields.Count(), static_cast<size_t>(records));
          for (int32_t r = 0; r < records; ++r) {
            if (IndexSingleValuedRecordIntoRows(r)) continue;
            IndexRecordIntoRows(r, *RowRoot->ChildTree, GrandTotalRow.get(), 0, path);
            path.clear();
          }
          leafFiller_.reset();
          nodeCache_.Clear();
        }
      }
      // 5. Rows and cells.
      SubHead->Visible = HasDataArea();
      if (HasDataArea()) {
        BuildRows(rows);
        FillTotalCells();
      }
      // 6. Totals and widths.
      CalculateTotals(0, DataDefs.Count() - 1);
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
    // 7. Colours.
    if (ColumnFields.Count() == 0)
      GrandTotalColumn->ResetColor(false);
    else
      GrandTotalColumn->Color = FixedColor;
    if (GrandTotalRow) GrandTotalRow->Color = FixedColor;
    // 8. The current cell.
    CurrentCol = nullptr;
    for (TobgVerticalBar* b : Cols)
      if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->GetVisible()) {
        CurrentCol = g;
        break;
      }
    TobgRow* firstRow = nullptr;
    for (TobgRow* r : PivotRows)
      if (r->GetVisible()) {
        firstRow = r;
        break;
      }
    CurrentRow = firstRow;
    LayoutPending = true;
  } catch (...) {
    nodeCache_.Clear();
    leafFiller_.reset();
    columnRoot_.reset();
    PopState();
    throw;
  }
  PopState();
}

void TobCustomCrossTabGrid::RenameColumns() {
  std::unordered_map<WideString, int32_t> seen;
  for (TobgVerticalBar* b : Cols) {
    auto* g = dynamic_cast<TctGenericColumn*>(b);
    if (!g) continue;
    g->UniqueName.clear();
    const WideString base = g->BaseName();
    WideString name = base;
    // Keys that differ only in characters an identifier cannot hold would collide.
    for (int32_t n = 2; seen.count(name); ++n) name = base + u"_" + IntToStrW(n);
    seen.emplace(name, 1);
    g->UniqueName = name;
  }
}

void TobCustomCrossTabGrid::ApplySideHeadWidthLimit() {
  TGridUpdateBracket bracket(*this);
  int32_t available = MulDiv(ClientWidth(), 4, 5);
  for (int32_t i = 0; i < SideHeads.Count(); ++i)
    if (SideHeads[i]->GetVisible()) available -= SideHeads[i]->GetWidth();
  bool changed = false;
  int32_t after = 0;
  for (int32_t j = SideHeads.Count() - 1; j >= 0; --j) {
    TctSideHead& s = *SideHeads[j];
    const bool may = available < 0 && available + after <= 0;
    if (s.CanResize != may) changed = true;
    s.CanResize = may;
    if (s.GetVisible()) after += s.GetWidth();
  }
  if (changed) {
    WidthsDirty = true;
    LayoutPending = true;
  }
}

void TobCustomCrossTabGrid::SideHeadSizing() {
  ReportStep(u"Sidehead sizing");
  BeginProgress(pkSideHeadSizing, SideHeads.Count() * PivotRows.Count());
  try {
    for (int32_t i = 0; i < SideHeads.Count(); ++i) SideHeads[i]->RecomputeWidth();
  } catch (...) {
    EndProgress(pkSideHeadSizing);
    throw;
  }
  EndProgress(pkSideHeadSizing);
  ApplySideHeadWidthLimit();
}

// ---- cells -----------------------------------------------------------------------------------------------------

TobDataCell& TobCustomCrossTabGrid::GetDataCell(TobgRow& row, TobgCol& column) {
  auto* dataRow = dynamic_cast<TobgDataRow*>(&row);
  auto* col = dynamic_cast<TobgColumn*>(&column);
  TctCellStorage& storage = column.IsSideHead() ? SideCells : DataCells;
  const int32_t record = dataRow ? dataRow->RecordNo : -1;
  const int32_t field = col ? col->FieldIndex : -1;
  if (TobDataCell* cell = storage.FindCell(record, field)) return *cell;
  const WideString message = u"aRow.DataRecNo=" + IntToStrW(record) + u" DataFieldNo=" + IntToStrW(field) +
                             u" RecCount=" + IntToStrW(storage.GetRecordCount()) + u" FieldCount=" +
                             IntToStrW(storage.CellCount(record));
  ReportStep(message);
  throw EListError(message);
}

TctTotal* TobCustomCrossTabGrid::GetTotal(const TobgRow& row, const TobgCol& column, int32_t index) const {
  const auto* dataRow = dynamic_cast<const TobgDataRow*>(&row);
  const auto* col = dynamic_cast<const TobgColumn*>(&column);
  if (!dataRow || !col || dataRow->RecordNo < FirstGenericRecord) return nullptr;
  auto* cell = static_cast<TobTotalCell*>(DataCells.FindCell(dataRow->RecordNo, col->FieldIndex));
  if (!cell || index < 0 || index >= static_cast<int32_t>(cell->Totals.size())) return nullptr;
  return cell->Totals[static_cast<size_t>(index)].get();
}

uint8_t TobCustomCrossTabGrid::AcceptedTotalKind(uint8_t kind, const TobgCol& column) const {
  uint16_t allowed = column.GetAllowedTotalKinds();
  allowed &= static_cast<uint16_t>(~((1u << obtkNone) | (1u << obtkTotalCount) | 0xE000u));
  if (TotalKindInSet(allowed, kind)) return kind;
  if (TotalKindInSet(allowed, obtkSum)) return obtkSum;
  if (TotalKindInSet(allowed, obtkCount)) return obtkCount;
  for (uint8_t k = 0; k <= 12; ++k)
    if (TotalKindInSet(allowed, k)) return k;
  // Nothing allowed: no total (the kind after the last is no kind at all).
  return obtkNone;
}

// ---- data definitions ----------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::DataDefChanged(TobCrossDataDef&, bool remeasure) {
  StopThreads();
  SetModified();
  if (remeasure) {
    WidthsDirty = true;
    InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkCrossTabTotal));
  }
  UpdateLayout();
}

void TobCustomCrossTabGrid::AddDefinitionToPivot(int32_t index, bool calculate) {
  TobCrossDataDef& def = *DataDefs[index];
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->Allocations) g->Allocations->Insert(index, def);
  if (!Cols.Contains(GrandTotalColumn.get()) && GrandTotalColumn->Allocations)
    GrandTotalColumn->Allocations->Insert(index, def);
  for (TctGenericRow* r : AllGenericRows())
    if (r->Allocations) r->Allocations->Insert(index, def);
  InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkCrossTabTotal));
  if (HasDataArea()) {
    const int32_t grand = GrandTotalColumn->FieldIndex;
    ForEachTotalCell([&](TobTotalCell& cell, int32_t field) {
      std::unique_ptr<TctTotal> t = field == grand ? std::make_unique<TctMasterColumnTotal>(def)
                                                   : std::make_unique<TctTotal>(def);
      const size_t at = std::min(static_cast<size_t>(index), cell.Totals.size());
      cell.Totals.insert(cell.Totals.begin() + static_cast<std::ptrdiff_t>(at), std::move(t));
    });
    if (calculate) CalculateTotals(index, index);
    WidthsDirty = true;
    InvalidateRowHeights();
  }
  LayoutPending = true;
}

void TobCustomCrossTabGrid::RemoveDefinitionFromPivot(int32_t index) {
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->Allocations && index < g->Allocations->Count())
      g->Allocations->Delete(index);
  if (!Cols.Contains(GrandTotalColumn.get()) && GrandTotalColumn->Allocations &&
      index < GrandTotalColumn->Allocations->Count())
    GrandTotalColumn->Allocations->Delete(index);
  for (TctGenericRow* r : AllGenericRows())
    if (r->Allocations && index < r->Allocations->Count()) r->Allocations->Delete(index);
  ForEachTotalCell([&](TobTotalCell& cell, int32_t) {
    if (index < static_cast<int32_t>(cell.Totals.size())) cell.Totals.erase(cell.Totals.begin() + index);
  });
  InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkCrossTabTotal));
  if (HasDataArea()) RemeasureValueColumns();
}

void TobCustomCrossTabGrid::MoveDefinitionInPivot(int32_t from, int32_t to) {
  if (from == to) return;
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->Allocations) g->Allocations->Move(from, to);
  if (!Cols.Contains(GrandTotalColumn.get()) && GrandTotalColumn->Allocations)
    GrandTotalColumn->Allocations->Move(from, to);
  for (TctGenericRow* r : AllGenericRows())
    if (r->Allocations) r->Allocations->Move(from, to);
  ForEachTotalCell([&](TobTotalCell& cell, int32_t) {
    auto& t = cell.Totals;
    if (from >= static_cast<int32_t>(t.size()) || to >= static_cast<int32_t>(t.size())) return;
    std::unique_ptr<TctTotal> moved = std::move(t[static_cast<size_t>(from)]);
    t.erase(t.begin() + from);
    t.insert(t.begin() + to, std::move(moved));
  });
  if (HasDataArea()) RemeasureValueColumns();
}

void TobCustomCrossTabGrid::RelinkFormulas(bool createMissing) {
  DataDefs.BindReferences();
  if (createMissing) {
    // Missing references become hidden definitions over their columns.
    for (int32_t i = 0; i < DataDefs.Count(); ++i) {
      TobCrossDataDef* d = DataDefs[i];
      if (!d->Formula) continue;
      std::vector<TobCT_Cell*> missing;
      d->Formula->ForEachNode([&](TobFunction& node) {
        if (auto* ref = NodeAs<TobCT_Cell>(&node); ref && ref->DataDefIndex < 0) missing.push_back(ref);
      });
      for (TobCT_Cell* ref : missing) {
        const auto kind = static_cast<TobTotalKind>(ref->TotalType & 0xFF);
        if (kind < obtkSum || kind > obtkFormula) continue;
        if (DataDefs.FindByTypeAndName(ref->TotalType, ref->FieldName) >= 0) continue;
        TobgColumn* column = FindSourceColumn(ref->FieldName);
        if (!column) continue;
        TctSourceColumn src;
        src.Column = column;
        src.Name = column->FieldName;
        src.Caption = column->Caption;
        src.FieldType = static_cast<TFieldType>(column->GetDataType());
        src.DozoType = column->GetTypeClass();
        src.WideText = column->UseWideText || column->GetFieldKind() == 2;
        src.Numeric = IsNumericFieldType(column->GetDataType());
        src.Alignment = column->Alignment;
        src.TotalFormat = column->GetTotalFormat(kind);
        src.Storage = StorageOf(*column);
        src.FieldIndex = column->FieldIndex;
        src.Position = column->MvDisplay;
        auto hidden = std::make_unique<TobCrossDataDef>(*this, src, kind,
                                                        static_cast<TctInterLeveling>(ref->TotalType >> 8),
                                                        std::max(DataDefs.LineCount - 1, 0), DataDefs.PositionCount, false);
        const int32_t at = DataDefs.Insert(std::move(hidden));
        AddDefinitionToPivot(at, true);
        DataDefs.BindReferences();
      }
    }
  }
  // A formula shows as many decimals as the most precise value it reads.
  for (int32_t i = 0; i < DataDefs.Count(); ++i) {
    TobCrossDataDef* d = DataDefs[i];
    if (!d->Formula) continue;
    int32_t precision = -1;
    d->Formula->ForEachNode([&](TobFunction& node) {
      auto* ref = NodeAs<TobCT_Cell>(&node);
      if (!ref || ref->DataDefIndex < 0 || ref->DataDefIndex >= DataDefs.Count()) return;
      const auto kind = static_cast<TobTotalKind>(ref->TotalType & 0xFF);
      if (kind == obtkCount || kind == obtkDistinctCount || kind == obtkRunningCount || kind == obtkPercentOf ||
          kind == obtkRunningPercentOf)
        return;
      precision = std::max(precision, DataDefs[ref->DataDefIndex]->GetPrecision());
    });
    if (precision >= 0) d->Format.Precision = precision;
  }
}

int32_t TobCustomCrossTabGrid::DefineData(const AnsiString& columnName, uint8_t totalKind, uint8_t interLeveling,
                                          int32_t line, int32_t position) {
  TobgColumn* column = FindDataColumn(columnName);
  if (!column) throw EobCrossTabException(u"Pivot table: column \"" + AnsiToWide(columnName) + u"\" is not found");
  if (totalKind < obtkSum || totalKind > obtkFormula)
    throw EobCrossTabException(u"Incompatible total kind for " + AnsiToWide(column->FieldName));
  StopThreads();
  // undo: recorded once the definition exists, with its snapshot
  std::unique_ptr<TUndoCTDefineData> undo;
  if (CanRecordUndo()) undo = std::make_unique<TUndoCTDefineData>(*this);
  int32_t result = -1;
  {
    TGridUpdateBracket bracket(*this);
    TGridUndoLock undoLock(*this);  // undo
    const auto kind = static_cast<TobTotalKind>(totalKind);
    if (Suspended) {
      const int32_t existing = DataDefs.FindByTypeAndName(MakeTotalType(kind, interLeveling), column->FieldName);
      if (existing >= 0) {
        if (DataDefs[existing]->Visible) return existing;
        result = DataDefs.Show(existing);
        MoveDefinitionInPivot(existing, result);
        DataDefs.BindReferences();
      }
    }
    if (result < 0) {
      TctSourceColumn src;
      src.Column = column;
      src.Name = column->FieldName;
      src.Caption = column->Caption;
      src.FieldType = static_cast<TFieldType>(column->GetDataType());
      src.DozoType = column->GetTypeClass();
      src.WideText = column->UseWideText || column->GetFieldKind() == 2;
      src.Numeric = IsNumericFieldType(column->GetDataType());
      src.Alignment = column->Alignment;
      src.TotalFormat = column->GetTotalFormat(kind);
      src.Storage = StorageOf(*column);
      src.FieldIndex = column->FieldIndex;
      src.Position = column->MvDisplay;
      auto def = std::make_unique<TobCrossDataDef>(*this, src, kind, static_cast<TctInterLeveling>(interLeveling),
                                                   line, position, true);
      result = DataDefs.Insert(std::move(def));
      RelinkFormulas(false);
      AddDefinitionToPivot(result, true);
    }
    SetModified();
  }
  if (undo && result >= 0 && result < DataDefs.Count()) {  // undo
    undo->Capture(*DataDefs[result]);
    AddUndoItem(std::move(undo));
  }
  if (OnDataDefsChange) OnDataDefsChange(*this);
  return result;
}

int32_t TobCustomCrossTabGrid::DefineFormulaData(TobFunctionPtr formula, const WideString& caption, int32_t line,
                                                 int32_t position) {
  StopThreads();
  // undo: recorded once the definition exists, with its snapshot
  std::unique_ptr<TUndoCTDefineData> undo;
  if (CanRecordUndo()) undo = std::make_unique<TUndoCTDefineData>(*this);
  int32_t result;
  {
    TGridUpdateBracket bracket(*this);
    TGridUndoLock undoLock(*this);  // undo
    auto def = std::make_unique<TobCrossDataDef>(*this, std::move(formula), caption, line, position);
    TobCrossDataDef* raw = def.get();
    result = DataDefs.Insert(std::move(def));
    AddDefinitionToPivot(result, false);
    RelinkFormulas(true);
    result = DataDefs.IndexOf(raw);
    SetModified();
  }
  if (undo && result >= 0 && result < DataDefs.Count()) {  // undo
    undo->Capture(*DataDefs[result]);
    AddUndoItem(std::move(undo));
  }
  if (OnDataDefsChange) OnDataDefsChange(*this);
  return result;
}

void TobCustomCrossTabGrid::UndefineData(int32_t index) {
  if (index < 0 || index >= DataDefs.Count() || !DataDefs[index]->Visible) return;
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoCTUnDefineData>(*this, index));  // undo
  StopThreads();
  {
    TGridUpdateBracket bracket(*this);
    TGridUndoLock undoLock(*this);  // undo
    TobCrossDataDef* def = DataDefs[index];
    const std::vector<int32_t> refs = DataDefs.CountReferences();
    if (def->IsFormula() || refs[static_cast<size_t>(index)] == 0) {
      const bool formula = def->IsFormula();
      RemoveDefinitionFromPivot(index);
      DataDefs.Delete(index);
      DataDefs.BindReferences();
      if (formula) {
        // Hidden definitions that no formula reads any more go too.
        for (bool removed = true; removed;) {
          removed = false;
          const std::vector<int32_t> now = DataDefs.CountReferences();
          for (int32_t i = 0; i < DataDefs.Count(); ++i)
            if (!DataDefs[i]->Visible && now[static_cast<size_t>(i)] == 0) {
              RemoveDefinitionFromPivot(i);
              DataDefs.Delete(i);
              DataDefs.BindReferences();
              removed = true;
              break;
            }
        }
      }
    } else {
      const int32_t to = DataDefs.Hide(index);
      MoveDefinitionInPivot(index, to);
    }
    RelinkFormulas(false);
    SetModified();
  }
  if (OnDataDefsChange) OnDataDefsChange(*this);
}

void TobCustomCrossTabGrid::UndefineAllData() {
  const bool any = DataDefs.Count() > 0;
  {
    TGridUpdateBracket bracket(*this);
    auto saved = OnDataDefsChange;
    OnDataDefsChange = nullptr;
    try {
      while (DataDefs.Count() > 0) {
        const int32_t before = DataDefs.Count();
        UndefineData(0);
        // A hidden definition at the front is removed directly (nothing visible refers to it).
        if (DataDefs.Count() == before) {
          RemoveDefinitionFromPivot(0);
          DataDefs.Delete(0);
          DataDefs.BindReferences();
        }
      }
    } catch (...) {
      OnDataDefsChange = saved;
      throw;
    }
    OnDataDefsChange = saved;
  }
  if (any && OnDataDefsChange) OnDataDefsChange(*this);
}

void TobCustomCrossTabGrid::Clear() {
  // undo: both sides' expansion and fields as one step
  if (CanRecordUndo()) {
    auto compound = std::make_unique<TobgCompoundUndoItem>(this);
    compound->SetCaption("Clear Pivot Table");
    compound->Add(MakeFieldsUndo(*this, false, {}, "Clear Pivot Table"));
    compound->Add(MakeFieldsUndo(*this, true, {}, "Clear Pivot Table"));
    AddUndoItem(std::move(compound));
  }
  TGridUndoLock undoLock(*this);  // undo: the change is that one step
  TGridUpdateBracket bracket(*this);
  CloseOwnedForms();
  for (auto& f : RecordFilters) f.Clear();
  UndefineAllData();
  const bool hadFields = RowFields.Count() || ColumnFields.Count();
  RowFields.Clear();
  ColumnFields.Clear();
  if (hadFields) Rebuild(3);
}

// ---- rows and columns ------------------------------------------------------------------------------------------------

std::vector<TctGenericColumn*> TobCustomCrossTabGrid::DataColumns() const {
  std::vector<TctGenericColumn*> out;
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b)) out.push_back(g);
  return out;
}

int32_t TobCustomCrossTabGrid::TotalRowCount() const {
  int32_t n = 0;
  for (TctGenericRow* r : AllGenericRows()) n += r->IsBody() ? 0 : 1;
  return n;
}

int32_t TobCustomCrossTabGrid::TotalColumnCount() const {
  int32_t n = 0;
  std::function<void(const TctTotalColumn&)> walk = [&](const TctTotalColumn& c) {
    ++n;
    for (auto& ch : c.Children)
      if (auto* t = dynamic_cast<const TctTotalColumn*>(ch.get())) walk(*t);
  };
  if (GrandTotalColumn) walk(*GrandTotalColumn);
  return n;
}

void TobCustomCrossTabGrid::ReorderRows(int32_t level) {
  if (!GrandTotalRow || !HasDataArea()) return;
  TGridUpdateBracket bracket(*this);
  // The step's message.
  BeginProgress(pkCrossTabBuild, u"Rows reordering", BodyRowCount);
  PivotRows.Clear();
  GrandTotalRow->Reorder(level);
  EndProgress(pkCrossTabBuild);
  for (int32_t d = 0; d < DataDefs.Count(); ++d)
    if (IsRunningMerge(DataDefs[d]->GetTotalKind())) CalculateTotals(d, d);
  InvalidateRowHeights();
  // Back at the top.
  SetVertScrollPos(0);
}

void TobCustomCrossTabGrid::ReorderColumns(int32_t level) {
  TGridUpdateBracket bracket(*this);
  // The step's message.
  BeginProgress(pkCrossTabBuild, u"Column reordering", LeafColumnCount);
  const bool shown = Cols.Contains(GrandTotalColumn.get());
  TakeOutGridColumns();
  GrandTotalColumn->Reorder(level);
  if (!shown) Cols.Remove(GrandTotalColumn.get());
  EndProgress(pkCrossTabBuild);
  // Running values follow the column order; a percent of the enclosing total does not.
  for (int32_t d = 0; d < DataDefs.Count(); ++d) {
    const TobTotalKind k = DataDefs[d]->GetTotalKind();
    if (k == obtkRunningSum || k == obtkRunningCount || k == obtkRunningPercentOf) CalculateTotals(d, d);
  }
  WidthsDirty = true;
  // The first column current and in view.
  if (TctGenericColumn* first = FirstShownDataColumn()) {
    SetCurrentCol(first);
    ScrollColIntoView(first);
  }
}

namespace {
void ForEachTotalColumnBelow(TctTotalColumn& c, const std::function<void(TctTotalColumn&)>& f) {
  for (auto& ch : c.Children)
    if (auto* t = dynamic_cast<TctTotalColumn*>(ch.get())) {
      f(*t);
      ForEachTotalColumnBelow(*t, f);
    }
}
}  // namespace

void TobCustomCrossTabGrid::ExpandAll() {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoCTExpandAll>(*this));  // undo
  TGridUpdateBracket bracket(*this);
  for (TctGenericRow* r : AllGenericRows())
    if (auto* t = dynamic_cast<TctTotalRow*>(r)) t->Expanded = 1;
  GrandTotalColumn->Expanded = 1;
  ForEachTotalColumnBelow(*GrandTotalColumn, [](TctTotalColumn& t) { t.Expanded = 1; });
  InvalidateRowHeights();
  WidthsDirty = true;
}

void TobCustomCrossTabGrid::CollapseAll() {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoCTCollapseAll>(*this));  // undo
  TGridUpdateBracket bracket(*this);
  for (TctGenericRow* r : AllGenericRows())
    if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t != GrandTotalRow.get()) t->Expanded = 0;
  // The grand totals stay open: a collapsed table keeps its first level.
  ForEachTotalColumnBelow(*GrandTotalColumn, [](TctTotalColumn& t) { t.Expanded = 0; });
  InvalidateRowHeights();
  WidthsDirty = true;
}

// ---- filters ---------------------------------------------------------------------------------------------------------

bool TobCustomCrossTabGrid::HasIncludedRecord(const TctBaseInfoTree& baseInfo) const {
  bool found = false;
  baseInfo.ForEachTriple([&](int32_t record, int32_t, int32_t) {
    found = IsRecordIncluded(record);
    return !found;
  });
  return found;
}

void TobCustomCrossTabGrid::SetRecordRejected(int32_t record, int32_t filterId, bool rejected) {
  if (record < 0) return;
  if (record >= static_cast<int32_t>(RecordFilters.size())) RecordFilters.resize(static_cast<size_t>(record) + 1);
  TobFilterIds& f = RecordFilters[static_cast<size_t>(record)];
  if (rejected) f.Add(filterId);
  else f.Remove(filterId);
}

void TobCustomCrossTabGrid::ApplyRecordFilters(bool enabled) {
  TGridUpdateBracket bracket(*this);
  bool any = false;
  if (GrandTotalRow)
    for (auto& c : GrandTotalRow->Children) c->ApplyFilter(enabled, any);
  any = false;
  for (auto& c : GrandTotalColumn->Children) c->ApplyFilter(enabled, any);
  CalculateTotals(0, DataDefs.Count() - 1);
  InvalidateRowHeights();
  WidthsDirty = true;
}

// ---- totals ----------------------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::Recalculate() {
  TobCustomDBGrid::Recalculate();
  CalculateTotals(0, DataDefs.Count() - 1);
}

bool TobCustomCrossTabGrid::UsesItemWiseColumn(int32_t first, int32_t last) const {
  auto itemWise = [](const TobgColumn* c) { return c && c->MvDisplay.Mode != WholeValuePosition.Mode; };
  for (TobgVerticalBar* b : RowFields)
    if (itemWise(static_cast<TobgColumn*>(b))) return true;
  for (TobgVerticalBar* b : ColumnFields)
    if (itemWise(static_cast<TobgColumn*>(b))) return true;
  for (int32_t d = first; d <= last; ++d)
    if (itemWise(DataDefs[d]->SourceColumn())) return true;
  return false;
}

TctValueCursor TobCustomCrossTabGrid::DefinitionCursor(int32_t def) const {
  const TobCrossDataDef& d = *DataDefs[def];
  return TctValueCursor(d.Source->Storage, d.Source->FieldIndex, d.Source->Position);
}

void TobCustomCrossTabGrid::CalculateTotals(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, DataDefs.Count() - 1);
  if (first > last) return;
  bool any = false;
  for (int32_t d = first; d <= last; ++d) any = any || DataDefs[d]->Source.has_value();
  if (!any) return;
  ForEachTotalCell([&](TobTotalCell& cell, int32_t) { cell.ResetTotals(first, last); });
  if (HasDataArea() && GrandTotalRow) {
    ReportStep(u"Totals calculation");
    BeginProgress(pkCrossTabBuild, BodyRowCount);
    try {
      // (a multi-value row or column field read whole opens a path per item): merging the cells
      // bottom-up would count such a record once per path in every total above them.
      const bool perRecord = UsesItemWiseColumn(first, last) ||
                             std::any_of(recordHasExtras_.begin(), recordHasExtras_.end(), [](uint8_t e) { return e != 0; });
      // Definitions over the same values share one pass over the records (each total still gets
      // its records in ascending order).
      std::vector<uint8_t> done(static_cast<size_t>(last - first + 1), 0);
      for (int32_t d = first; d <= last; ++d) {
        if (done[static_cast<size_t>(d - first)] || !DataDefs[d]->Source) continue;
        const TctSourceColumn& a = *DataDefs[d]->Source;
        std::vector<int32_t> group;
        for (int32_t e = d; e <= last; ++e) {
          if (done[static_cast<size_t>(e - first)] || !DataDefs[e]->Source) continue;
          const TctSourceColumn& b = *DataDefs[e]->Source;
          if (b.Storage != a.Storage || b.FieldIndex != a.FieldIndex || b.Position.Mode != a.Position.Mode ||
              b.Position.ItemIndex != a.Position.ItemIndex)
            continue;
          group.push_back(e);
          done[static_cast<size_t>(e - first)] = 1;
        }
        if (perRecord)
          CalculatePerRecord(group);
        else
          CalculateBottomUp(group);
      }
      ++(perRecord ? PerRecordRuns : BottomUpRuns);
    } catch (...) {
      EndProgress(pkCrossTabBuild);
      throw;
    }
    EndProgress(pkCrossTabBuild);
    ForEachTotalCell([&](TobTotalCell& cell, int32_t) { cell.FinishDistinctCounts(first, last); });
    RemeasureValueColumns();
  }
  RecheckDataDefCondFormats();
}

// New totals, or definitions removed or moved, are new texts: the value columns are measured
// again from what they show now (the grand total column outlives rebuilds, and would keep the
// widths of texts long gone).
void TobCustomCrossTabGrid::RemeasureValueColumns() {
  for (TobgVerticalBar* b : Cols)
    if (auto* c = dynamic_cast<TctGenericColumn*>(b)) {
      c->InvalidateCaptionWidth();
      c->InvalidateTotalWidths();
    }
  WidthsDirty = true;
}

// The rows and columns a record falls into at the last level of each dimension.
void TobCustomCrossTabGrid::RecordPlaces(int32_t record, std::vector<TctBodyRow*>& rows,
                                         std::vector<TctGenericColumn*>& columns) const {
  rows.clear();
  columns.clear();
  if (record < static_cast<int32_t>(recordRow_.size()))
    if (const int32_t r = recordRow_[static_cast<size_t>(record)]; r >= 0) {
      rows.push_back(bodyRows_[static_cast<size_t>(r)]);
      if (static_cast<size_t>(record) < recordHasExtras_.size() && (recordHasExtras_[static_cast<size_t>(record)] & 1)) {
        auto range = extraRecordRows_.equal_range(record);
        for (auto it = range.first; it != range.second; ++it) rows.push_back(it->second);
      }
    }
  if (ColumnFields.Count() == 0) {
    columns.push_back(GrandTotalColumn.get());
    return;
  }
  auto add = [&](int32_t leaf) {
    if (leaf >= 0 && leaf < static_cast<int32_t>(leafColumns_.size()) && leafColumns_[static_cast<size_t>(leaf)])
      columns.push_back(leafColumns_[static_cast<size_t>(leaf)]);
  };
  if (record < static_cast<int32_t>(recordColumn_.size()) && recordColumn_[static_cast<size_t>(record)] >= 0) {
    add(recordColumn_[static_cast<size_t>(record)]);
    if (static_cast<size_t>(record) < recordHasExtras_.size() && (recordHasExtras_[static_cast<size_t>(record)] & 2)) {
      auto range = extraRecordColumns_.equal_range(record);
      for (auto it = range.first; it != range.second; ++it) add(it->second);
    }
  }
}

// One (record, item) key reaches every (enclosing row, enclosing column) cell once. The cells
// already reached by the key are remembered for the key only, so no per-cell set of keys is kept.
void TobCustomCrossTabGrid::AddValueAt(int32_t def, TctGenericRow& row, TctGenericColumn& column,
                                       const TDozoVariant& value, std::vector<uint64_t>& reached,
                                       std::vector<TctTotal*>* collect) {
  auto addOnce = [&](TctGenericRow& r, TctGenericColumn& c) -> TctTotal* {
    TctTotal* t = CellTotal(r, c, def);
    if (!t) return nullptr;
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(r.RecordNo)) << 32) |
                         static_cast<uint32_t>(c.FieldIndex);
    if (std::find(reached.begin(), reached.end(), key) != reached.end()) return t;
    reached.push_back(key);
    if (collect)
      collect->push_back(t);
    else
      t->AddValue(value);
    return t;
  };
  TctTotal* total = addOnce(row, column);
  if (!total) return;
  if (row.IsBody() && column.ParentTotalColumn) {
    if (TctTotal* up = CellTotal(row, *column.ParentTotalColumn, def)) total->Parent = up;
    AddValueAt(def, row, *column.ParentTotalColumn, value, reached, collect);
  }
  if (TctTotalRow* q = row.ParentTotalRow) {
    if (&column == GrandTotalColumn.get())
      if (TctTotal* up = CellTotal(*q, column, def)) total->Parent = up;
    AddValueAt(def, *q, column, value, reached, collect);
  }
}

void TobCustomCrossTabGrid::CalculatePerRecord(const std::vector<int32_t>& defs) {
  if (defs.empty()) return;
  const int32_t def0 = defs.front();
  const int32_t records = static_cast<int32_t>(recordRow_.size());
  std::vector<TctBodyRow*> rows;
  std::vector<TctGenericColumn*> columns;
  std::vector<uint64_t> reached;
  if (!DataDefs[def0]->Source->Storage) return;
  TctValueCursor cursor = DefinitionCursor(def0);
  // A record of one body row and one column reaches the same cells as every other record there:
  // their totals are listed once per (body row, leaf column) (chaining them on the way).
  const bool hasColumns = ColumnFields.Count() > 0;
  const size_t leaves = hasColumns ? leafColumns_.size() : 1;
  std::vector<std::vector<TctTotal*>> targets(bodyRows_.size() * leaves);
  std::vector<uint8_t> listed(targets.size(), 0);
  // The values of each (body row, leaf column) gather in one slot for all its totals.
  std::vector<TPlainCellSlot> streams(targets.size());
  const auto flush = [&](size_t slot) {
    TPlainCellSlot& st = streams[slot];
    if (st.State != 1) return;
    for (TctTotal* t : targets[slot]) MergeStreamSlot(*t, st);
    StartStreamSlot(targets[slot], st);
  };
  for (int32_t r = 0; r < records; ++r) {
    if (!IsRecordIncluded(r)) continue;
    const auto at = static_cast<size_t>(r);
    if (at < recordHasExtras_.size() && !recordHasExtras_[at] && recordRow_[at] >= 0 &&
        (!hasColumns || (at < recordColumn_.size() && recordColumn_[at] >= 0))) {
      const size_t leaf = hasColumns ? static_cast<size_t>(recordColumn_[at]) : 0;
      const size_t slot = static_cast<size_t>(recordRow_[at]) * leaves + leaf;
      // 1 listed, 2 a row or column that does not count (decided once per cell, not per record).
      if (listed[slot] == 0) {
        TctBodyRow* row = bodyRows_[static_cast<size_t>(recordRow_[at])];
        TctGenericColumn* column = hasColumns ? static_cast<TctGenericColumn*>(leafColumns_[leaf]) : GrandTotalColumn.get();
        if (!column || !row->Counts() || (hasColumns && !column->Counts())) {
          listed[slot] = 2;
          continue;
        }
        for (const int32_t def : defs) {
          reached.clear();
          AddValueAt(def, *row, *column, NullDozoVariant, reached, &targets[slot]);
        }
        listed[slot] = 1;
        StartStreamSlot(targets[slot], streams[slot]);
      }
      if (listed[slot] == 2) continue;
      const TDozoVariant& value = cursor.At(r);
      if (value.IsNull) continue;
      TPlainCellSlot& stream = streams[slot];
      ForEachPath(value, [&](const TDozoVariant& v, int32_t) {
        if (stream.State == 1 && AddToPlainSlot(stream, v)) return;
        // A value the slot cannot take: what it gathered goes first, to keep the order of the sums.
        flush(slot);
        for (TctTotal* t : targets[slot]) t->AddValue(v);
      });
      continue;
    }
    RecordPlaces(r, rows, columns);
    if (rows.empty() || columns.empty()) continue;
    const TDozoVariant& value = cursor.At(r);
    // A null value adds nothing.
    if (value.IsNull) continue;
    ForEachPath(value, [&](const TDozoVariant& v, int32_t) {
      for (const int32_t def : defs) {
        reached.clear();
        for (TctBodyRow* row : rows) {
          if (!row->Counts()) continue;
          for (TctGenericColumn* c : columns)
            if (c == GrandTotalColumn.get() || c->Counts()) AddValueAt(def, *row, *c, v, reached);
        }
      }
    });
  }
  for (size_t slot = 0; slot < streams.size(); ++slot)
    if (listed[slot] == 1) flush(slot);
  for (const int32_t def : defs)
    if (IsRunningMerge(DataDefs[def]->GetTotalKind())) ChainCarries(def);
  for (size_t i = 0; i < defs.size(); ++i) StepProgress(pkCrossTabBuild, BodyRowCount);
}

// The running kinds read what a group had gathered before each member (its carry) along the
// chain the bottom-up merge leaves: members of a subtotal column in each body row, then rows in
// the grand total column. Here every cell already holds its own values, each key once, so a
// member's carry is the sum of the members before it and nothing is added again.
void TobCustomCrossTabGrid::ChainCarries(int32_t def) {
  TctTotal before(*DataDefs[def]);
  const auto chain = [&](TctTotal& group, TctTotal& member) {
    before.AddTotal(member, true);
    member.Parent = &group;
  };
  std::vector<TctTotalColumn*> totalColumns;
  for (TobgVerticalBar* b : Cols)
    if (auto* t = dynamic_cast<TctTotalColumn*>(b)) totalColumns.push_back(t);
  if (!Cols.Contains(GrandTotalColumn.get())) totalColumns.push_back(GrandTotalColumn.get());
  for (TobgRow* dr : PivotRows) {
    auto* row = dynamic_cast<TctBodyRow*>(dr);
    if (!row) continue;
    for (TctTotalColumn* tc : totalColumns) {
      TctTotal* group = CellTotal(*row, *tc, def);
      if (!group) continue;
      before.Reset();
      for (auto& c : tc->Children)
        if (c->Counts())
          if (TctTotal* t = CellTotal(*row, *c, def)) chain(*group, *t);
    }
  }
  for (TobgRow* dr : PivotRows) {
    auto* q = dynamic_cast<TctTotalRow*>(dr);
    if (!q) continue;
    TctTotal* group = CellTotal(*q, *GrandTotalColumn, def);
    if (!group) continue;
    before.Reset();
    for (auto& child : q->Children)
      if (child->Counts())
        if (TctTotal* t = CellTotal(*child, *GrandTotalColumn, def)) chain(*group, *t);
  }
}

void TobCustomCrossTabGrid::CalculateBottomUp(const std::vector<int32_t>& defs) {
  if (defs.empty()) return;
  if (ColumnFields.Count() == 0) {
    if (!CalculateRowsOnly(defs))
      for (const int32_t def : defs) GrandTotalRow->ComputeRowTotal(def, IsRunningMerge(DataDefs[def]->GetTotalKind()));
    return;
  }
  // Body cells from their records: each record once per cell it falls into.
  const int32_t records = static_cast<int32_t>(recordRow_.size());
  std::vector<TctBodyRow*> rows;
  std::vector<TctGenericColumn*> columns;
  if (!DataDefs[defs.front()]->Source->Storage) return;
  TctValueCursor cursor = DefinitionCursor(defs.front());
  // The body cells' totals by (body row, leaf column) and definition, null where the row or
  // column does not count.
  const size_t leaves = leafColumns_.size();
  const size_t n = defs.size();
  std::vector<TctTotal*> cellOf(bodyRows_.size() * leaves * n, nullptr);
  for (size_t b = 0; b < bodyRows_.size(); ++b)
    if (bodyRows_[b]->Counts())
      for (size_t l = 0; l < leaves; ++l)
        if (leafColumns_[l] && leafColumns_[l]->Counts())
          for (size_t k = 0; k < n; ++k) cellOf[(b * leaves + l) * n + k] = CellTotal(*bodyRows_[b], *leafColumns_[l], defs[k]);
  // A sparse pivot (far more cells than records) keeps the general path: the slots would outweigh
  // the records' own indexes.
  const bool compact = cellOf.size() <= static_cast<size_t>(records) + 4096 &&
                       recordHasExtras_.size() >= static_cast<size_t>(records) &&
                       recordColumn_.size() >= static_cast<size_t>(records) &&
                       std::none_of(recordHasExtras_.begin(), recordHasExtras_.begin() + records, [](auto e) { return e != 0; });
  std::vector<TPlainCellSlot> cellSlots(compact ? cellOf.size() : 0);
  for (auto& s : cellSlots) s.State = 0;
  if (compact) {
    for (int32_t r = 0; r < records; ++r) {
      if (!IsRecordIncluded(r)) continue;
      const auto at = static_cast<size_t>(r);
      const int32_t row = recordRow_[at];
      const int32_t leaf = recordColumn_[at];
      if (row < 0 || leaf < 0 || static_cast<size_t>(leaf) >= leaves) continue;
      const size_t base = (static_cast<size_t>(row) * leaves + static_cast<size_t>(leaf)) * n;
      const TDozoVariant* value = nullptr;
      for (size_t k = 0; k < n; ++k)
        if (TctTotal* t = cellOf[base + k]) {
          if (!value) value = &cursor.At(r);
          if (value->IsNull) break;  // a null value adds nothing
          TPlainCellSlot& s = cellSlots[base + k];
          if (s.State == 0) LoadPlainSlot(*t, s);
          if (s.State == 1 && AddToPlainSlot(s, *value)) continue;
          StorePlainSlot(*t, s);
          t->AddValue(*value);
        }
    }
    for (size_t i = 0; i < cellSlots.size(); ++i)
      if (cellOf[i]) StorePlainSlot(*cellOf[i], cellSlots[i]);
    for (const int32_t def : defs) MergeBottomUp(def);
    return;
  }
  for (int32_t r = 0; r < records; ++r) {
    if (!IsRecordIncluded(r)) continue;
    const auto at = static_cast<size_t>(r);
    if (at < recordHasExtras_.size() && !recordHasExtras_[at] && at < recordColumn_.size()) {
      // One row and one column: no lists.
      const int32_t row = recordRow_[at];
      const int32_t leaf = recordColumn_[at];
      if (row < 0 || leaf < 0 || static_cast<size_t>(leaf) >= leaves) continue;
      TctTotal* const* cell = &cellOf[(static_cast<size_t>(row) * leaves + static_cast<size_t>(leaf)) * n];
      const TDozoVariant* value = nullptr;
      for (size_t k = 0; k < n; ++k)
        if (TctTotal* t = cell[k]) {
          if (!value) value = &cursor.At(r);
          if (value->IsNull) break;  // a null value adds nothing
          t->AddValue(*value);
        }
      continue;
    }
    RecordPlaces(r, rows, columns);
    if (rows.empty() || columns.empty()) continue;
    const TDozoVariant& value = cursor.At(r);
    if (value.IsNull) continue;
    for (const int32_t def : defs)
      for (TctBodyRow* row : rows) {
        if (!row->Counts()) continue;
        for (TctGenericColumn* c : columns)
          if (c->Counts())
            if (TctTotal* t = CellTotal(*row, *c, def)) t->AddValue(value);
      }
  }
  for (const int32_t def : defs) MergeBottomUp(def);
}

// Without column fields, when every record lies in one body row: the body rows' totals in one
// pass over the records (their values read in runs, each total still getting its records in
// ascending order), then the total rows merge their members as their own computation does.
bool TobCustomCrossTabGrid::CalculateRowsOnly(const std::vector<int32_t>& defs) {
  const auto records = static_cast<int32_t>(recordRow_.size());
  if (RowFields.Count() == 0 || bodyRows_.empty() || !DataDefs[defs.front()]->Source->Storage ||
      recordHasExtras_.size() < static_cast<size_t>(records) ||
      std::any_of(recordHasExtras_.begin(), recordHasExtras_.begin() + records, [](uint8_t e) { return e != 0; }))
    return false;
  TctValueCursor cursor = DefinitionCursor(defs.front());
  const size_t n = defs.size();
  std::vector<TctTotal*> cellOf(bodyRows_.size() * n, nullptr);
  for (size_t b = 0; b < bodyRows_.size(); ++b) {
    if (!bodyRows_[b]->Counts()) continue;
    for (size_t k = 0; k < n; ++k) cellOf[b * n + k] = CellTotal(*bodyRows_[b], *GrandTotalColumn, defs[k]);
  }
  std::vector<TPlainCellSlot> rowSlots(cellOf.size());
  for (auto& slot : rowSlots) slot.State = 0;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t row = recordRow_[static_cast<size_t>(r)];
    if (row < 0 || static_cast<size_t>(row) >= bodyRows_.size() || !IsRecordIncluded(r)) continue;
    const size_t base = static_cast<size_t>(row) * n;
    const TDozoVariant* value = nullptr;
    for (size_t k = 0; k < n; ++k)
      if (TctTotal* t = cellOf[base + k]) {
        if (!value) value = &cursor.At(r);
        if (value->IsNull) break;  // a null value adds nothing
        TPlainCellSlot& slot = rowSlots[base + k];
        if (slot.State == 0) LoadPlainSlot(*t, slot);
        if (slot.State == 1 && AddToPlainSlot(slot, *value)) continue;
        StorePlainSlot(*t, slot);
        t->AddValue(*value);
      }
  }
  for (size_t i = 0; i < rowSlots.size(); ++i)
    if (cellOf[i]) StorePlainSlot(*cellOf[i], rowSlots[i]);
  for (size_t b = 0; b < bodyRows_.size(); ++b) StepProgress(pkCrossTabBuild);
  for (const int32_t def : defs) {
    const bool merge = IsRunningMerge(DataDefs[def]->GetTotalKind());
    std::function<TctTotal*(TctTotalRow&)> total = [&](TctTotalRow& q) {
      TctTotal* own = CellTotal(q, *GrandTotalColumn, def);
      for (auto& c : q.Children) {
        auto* sub = dynamic_cast<TctTotalRow*>(c.get());
        TctTotal* t = sub ? total(*sub) : CellTotal(*c, *GrandTotalColumn, def);
        if (t && own && c->Counts()) own->AddTotal(*t, merge);
      }
      return own;
    };
    total(*GrandTotalRow);
  }
  return true;
}

// Subtotals and total rows from the body cells of one definition.
void TobCustomCrossTabGrid::MergeBottomUp(int32_t def) {
  const bool running = IsRunningMerge(DataDefs[def]->GetTotalKind());
  // Subtotal columns of every body row merge their members (the grid's columns are in post-order).
  std::vector<TctTotalColumn*> totalColumns;
  for (TobgVerticalBar* b : Cols)
    if (auto* t = dynamic_cast<TctTotalColumn*>(b)) totalColumns.push_back(t);
  if (!Cols.Contains(GrandTotalColumn.get())) totalColumns.push_back(GrandTotalColumn.get());
  for (TobgRow* dr : PivotRows) {
    auto* row = dynamic_cast<TctBodyRow*>(dr);
    if (!row) continue;
    for (TctTotalColumn* tc : totalColumns) {
      TctTotal* total = CellTotal(*row, *tc, def);
      if (!total) continue;
      for (auto& c : tc->Children)
        if (c->Counts())
          if (TctTotal* t = CellTotal(*row, *c, def)) total->AddTotal(*t, running);
    }
    StepProgress(pkCrossTabBuild);
  }
  // Total rows merge their members in every column (the rows are in post-order too).
  const std::vector<TctGenericColumn*> all = DataColumns();
  for (TobgRow* dr : PivotRows) {
    auto* q = dynamic_cast<TctTotalRow*>(dr);
    if (!q) continue;
    for (TctGenericColumn* c : all) {
      TctTotal* total = CellTotal(*q, *c, def);
      if (!total) continue;
      const bool chain = running && c == GrandTotalColumn.get();
      for (auto& child : q->Children)
        if (child->Counts())
          if (TctTotal* t = CellTotal(*child, *c, def)) total->AddTotal(*t, chain);
    }
  }
}

// ---- TobCrossTabGrid ----------------------------------------------------------------------------------------------------

void TobCrossTabGrid::PaintContent() {
  TCanvas& c = BackBuffer.Canvas();
  const TRect clip = PaintRect;
  c.FillRectWith(TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
  for (TobgRow* r : HeaderRows())
    if (r->GetVisible() && r->GetBottom() > clip.Top && r->GetTop() < clip.Bottom) r->Paint(c, clip);
  if (GroupRoot) GroupRoot->Paint(c, clip);
}

// ---- population -------------------------------------------------------------------------------------------------

namespace {

// How a source column moves into the pivot: 0 it reads the same field (formulas evaluate again),
// 1 its values go (or the shared reader's field), 2 it stays behind.
uint8_t DropModeOf(const TobgColumn& column, TobCustomDBGrid* target) {
  if (auto* c = dynamic_cast<const TobgComputableColumn*>(&column)) return c->DropDependency(target);
  return column.CanDropInto(target) ? 1 : 2;
}

std::unique_ptr<TobDataCell> CopiedCell(const TobgColumn& column, int32_t record) {
  TobDataStorage* storage = column.Storage;
  const TDozoVariant value = storage ? storage->GetValue(record, column.FieldIndex, WholeValuePosition) : TDozoVariant{};
  switch (column.GetFieldKind()) {
    case 1: {
      AnsiString raw;
      column.GetRecordRawText(record, raw);
      return std::make_unique<TobBiValueCell>(value, AnsiToWide(raw));
    }
    case 2: {
      WideString text;
      column.GetRecordText(record, text);
      return std::make_unique<TobBiValueCell>(value, text);
    }
    default:
      return std::make_unique<TobDozoCell>(value);
  }
}

bool IsSumFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftLargeint;
}

// The state pushed for a population, popped on every way out.
struct TStateScope {
  TobCustomDBGrid& grid;
  TStateScope(TobCustomDBGrid& g, TobGridState s) : grid(g) { grid.PushState(s); }
  ~TStateScope() { grid.PopState(); }
};

struct TProgressScope {
  TobCustomDBGrid& grid;
  int kind;
  TProgressScope(TobCustomDBGrid& g, int k, const WideString& message, int32_t maximum) : grid(g), kind(k) {
    grid.BeginProgress(kind, message, maximum);
  }
  ~TProgressScope() { grid.EndProgress(kind); }
};

}  // namespace

void TobCustomCrossTabGrid::ResetRecordFilters() {
  RecordFilters.clear();
  RecordFilters.resize(static_cast<size_t>(std::max(SourceStorage ? SourceStorage->GetRecordCount() : 0, 1)));
}

void TobCustomCrossTabGrid::ClearSource() {
  StopThreads();
  UndefineAllData();
  if (RowFields.Count() || ColumnFields.Count()) {
    RowFields.Clear();
    ColumnFields.Clear();
    Rebuild(3);
  }
  ClearColumns();
  SourceColumns.Clear();
}

void TobCustomCrossTabGrid::ReaderLoaded() {
  // A copy loading while this grid loads reports to the grid, not to the columns.
  if (State == gsLoadingData || State == gsColSizing) return;
  for (int32_t i = 0; i < SourceColumns.Count(); ++i) SourceColumns[i]->StorageLoaded(SourceStorage.get());
}

std::unique_ptr<TDozoReader> TobCustomCrossTabGrid::CopyReader(TDozoReader& reader) {
  auto copy = TDozoReader::CreateCopy(
      reader,
      [this](void*, const AnsiString& caption, int64_t max) {
        BeginProgress(pkDataGrid, AnsiToWide(caption), static_cast<int32_t>(std::clamp<int64_t>(max, 0, INT32_MAX)));
      },
      [this](void*, int32_t position) {
        ProgressPosition = position;
        ReportProgressPos(position);
      },
      [this](void*, int32_t) { EndProgress(pkDataGrid, false); });
  copy->OnColumnsLoaded = [this](void*) { ReaderLoaded(); };
  return copy;
}

void TobCustomCrossTabGrid::PopulateFromGrid(TobCustomDBGrid& grid, bool allRecords, bool takeDesign,
                                             const std::vector<AnsiString>* fieldNames, int32_t dataColumn,
                                             bool visibleColumnsOnly) {
  TGridUpdateBracket bracket(*this);
  if (grid.Locality && Locality) Locality->SetLCID(grid.Locality->GetLCID());
  ClearSource();
  auto* dataGrid = dynamic_cast<TobDBGrid*>(&grid);
  TDozoReader* reader = dataGrid && allRecords ? dataGrid->Reader() : nullptr;
  TobRAMStorage* ram = nullptr;
  if (reader) {
    SourceStorage = CopyReader(*reader);
  } else {
    auto r = std::make_unique<TobRAMStorage>();
    ram = r.get();
    SourceStorage = std::move(r);
  }
  std::vector<std::pair<TobgColumn*, TobgColumn*>> copied;  // (source, clone) of the copied columns
  {
    TStateScope state(*this, gsLoadingData);
    const int32_t rowCount = grid.DataRows ? grid.DataRows->Count() : 0;
    TProgressScope progress(*this, pkFilling, u"Crosstab population", rowCount);
    ClearColumns();
    // The columns in take-over order.
    std::vector<TobgColumn*> order;
    std::vector<TobgColumn*> all;
    for (TobgVerticalBar* b : grid.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b)) all.push_back(c);
    if (fieldNames) {
      for (const AnsiString& n : *fieldNames)
        for (TobgColumn* c : all)
          if (UpperCase(c->FieldName) == UpperCase(n)) {
            order.push_back(c);
            break;
          }
    } else {
      std::vector<TobgComputableColumn*> computed;
      for (TobgColumn* c : all) {
        if (auto* f = dynamic_cast<TobgComputableColumn*>(c)) computed.push_back(f);
        else order.push_back(c);
      }
      // Formulas others refer to first, so that the others find them by name.
      auto referenced = [&](const TobgComputableColumn* f) {
        for (const TobgComputableColumn* o : computed)
          if (o != f && o->DependsOn(*f)) return true;
        return false;
      };
      for (auto* f : computed)
        if (referenced(f)) order.push_back(f);
      for (auto* f : computed)
        if (!referenced(f)) order.push_back(f);
    }
    try {
      int32_t nextField = 0;
      for (TobgColumn* c : order) {
        if (visibleColumnsOnly && !c->GetVisible()) continue;
        const uint8_t mode = DropModeOf(*c, this);
        if (mode == 2) continue;
        TobgColumn* clone = nullptr;
        if (mode == 0 && dynamic_cast<TobgComputableColumn*>(c)) {
          clone = c->Clone(this, SourceStorage.get(), c->FieldIndex);
        } else if (reader && !dynamic_cast<TobgComputableColumn*>(c)) {
          clone = c->Clone(this, SourceStorage.get(), c->FieldIndex);
        } else {
          const int32_t field = nextField++;
          ram->SetFieldType(field, static_cast<TFieldType>(c->GetDataType()));
          clone = TobgColumn::CreateNamed(this, false, c->FieldName, static_cast<TFieldType>(c->GetDataType()), field,
                                          SourceStorage.get());
          c->CopyAppearanceTo(*clone);
          copied.emplace_back(c, clone);
        }
        if (clone) SourceColumns.Add(clone);
      }
    } catch (...) {
      ClearColumns();
      throw;
    }
    if (ram) {
      for (int32_t i = 0; i < rowCount; ++i) {
        TobgDataRow* row = grid.DataRows->Items(i);
        if (!allRecords && !row->GetVisible()) {
          StepProgress(pkFilling);
          continue;
        }
        auto record = std::make_unique<TobDataRecord>(static_cast<int32_t>(copied.size()));
        for (auto& [source, clone] : copied) record->Add(CopiedCell(*source, row->RecordNo));
        ram->AddRecord(std::move(record));
        StepProgress(pkFilling);
      }
    }
  }
  ResetRecordFilters();
  if (!takeDesign) return;
  TStateScope state(*this, gsCreatingDefs);
  std::vector<TobgColumn*> levels;  // the source grid's grouping columns present here
  std::vector<AnsiString> rowNames;
  if (dataGrid)
    for (TobgColumn* g : dataGrid->GetGroupColumns())
      if (FindDataColumn(g->FieldName)) {
        levels.push_back(g);
        rowNames.push_back(g->FieldName);
      }
  if (!rowNames.empty()) SetRowFields(&rowNames);
  std::vector<TobgColumn*> candidates;
  if (dataColumn >= 0) {
    if (dataColumn < grid.Cols.Count())
      if (auto* c = dynamic_cast<TobgColumn*>(grid.Cols[dataColumn])) candidates.push_back(c);
  } else {
    for (TobgVerticalBar* b : grid.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b)) candidates.push_back(c);
  }
  for (TobgColumn* c : candidates) {
    if (DataDefs.Count() > 0) break;
    if (!c->GetVisible() || c->Grouped || !FindDataColumn(c->FieldName)) continue;
    uint16_t kinds = 0;
    for (size_t l = levels.size(); l-- > 0;)
      for (int32_t s = 0; s <= 12; ++s) {
        const TobTotalKind k = c->GetTotalInfo(s, levels[l]).Kind;
        if (k >= obtkSum && k <= obtkFormula) kinds |= static_cast<uint16_t>(1u << k);
      }
    if (kinds) {
      for (uint8_t k = obtkSum; k <= obtkFormula && DataDefs.Count() == 0; ++k)
        if (kinds & (1u << k)) DefineData(c->FieldName, k, 0, 0, DataDefs.Count());
    } else {
      DefineData(c->FieldName, IsSumFieldType(static_cast<TFieldType>(c->GetDataType())) ? obtkSum : obtkCount, 0, 0,
                 0);
    }
  }
}

void TobCustomCrossTabGrid::PopulateFromCrossTab(TobCustomCrossTabGrid& other) {
  TGridUpdateBracket bracket(*this);
  if (other.Locality && Locality) Locality->SetLCID(other.Locality->GetLCID());
  ClearSource();
  auto* reader = dynamic_cast<TDozoReader*>(other.SourceStorage.get());
  TobRAMStorage* ram = nullptr;
  if (reader) {
    SourceStorage = CopyReader(*reader);
  } else {
    auto r = std::make_unique<TobRAMStorage>();
    ram = r.get();
    SourceStorage = std::move(r);
  }
  // Columns with a value storage of their own, with their new storages.
  std::vector<std::pair<TobgColumn*, TobRAMStorage*>> own;
  {
    TStateScope state(*this, gsLoadingData);
    ClearColumns();
    try {
      for (int32_t i = 0; i < other.SourceColumns.Count(); ++i) {
        TobgColumn* c = other.SourceColumns[i];
        const bool ownStorage = c->Storage && c->Storage != other.SourceStorage.get() &&
                                dynamic_cast<TobRAMStorage*>(c->Storage) != nullptr;
        TobgColumn* clone = nullptr;
        if (ownStorage) {
          auto* mine = new TobRAMStorage();
          mine->SetFieldType(c->FieldIndex, static_cast<TFieldType>(c->GetDataType()));
          clone = c->Clone(this, mine, c->FieldIndex);
          clone->OwnsStorage = true;
          own.emplace_back(c, mine);
        } else {
          clone = c->Clone(this, SourceStorage.get(), c->FieldIndex);
        }
        if (clone) SourceColumns.Add(clone);
      }
      if (ram && other.SourceStorage)
        for (int32_t f = 0; f < other.SourceStorage->GetFieldCount(); ++f)
          ram->SetFieldType(f, other.SourceStorage->GetFieldType(f));
    } catch (...) {
      ClearColumns();
      throw;
    }
  }
  // One record per source record; a column of its own storage gets a record with its cell at
  // its field index (earlier fields null).
  auto ownRecord = [](const TobgColumn& c, int32_t r) {
    auto rec = std::make_unique<TobDataRecord>(c.FieldIndex + 1);
    for (int32_t f = 0; f < c.FieldIndex; ++f) rec->Add(std::make_unique<TobDozoCell>(TDozoVariant{}));
    rec->Add(std::make_unique<TobDozoCell>(c.Storage->GetValue(r, c.FieldIndex, WholeValuePosition)));
    return rec;
  };
  if (!ram) {
    TProgressScope progress(*this, pkFilling, u"Crosstab population", static_cast<int32_t>(own.size()));
    for (auto& [c, mine] : own) {
      for (int32_t r = 0; r < c->Storage->GetRecordCount(); ++r) mine->AddRecord(ownRecord(*c, r));
      StepProgress(pkFilling);
    }
  } else if (other.SourceStorage) {
    TobDataStorage& from = *other.SourceStorage;
    const int32_t count = from.GetRecordCount();
    const int32_t fields = from.GetFieldCount();
    TProgressScope progress(*this, pkFilling, u"Crosstab population", count);
    for (int32_t r = 0; r < count; ++r) {
      auto rec = std::make_unique<TobDataRecord>(fields);
      for (int32_t f = 0; f < fields; ++f)
        rec->Add(std::make_unique<TobDozoCell>(from.GetValue(r, f, WholeValuePosition)));
      ram->AddRecord(std::move(rec));
      // A column's own values come from its own storage, the one that holds them.
      for (auto& [c, mine] : own)
        if (r < c->Storage->GetRecordCount()) mine->AddRecord(ownRecord(*c, r));
      StepProgress(pkFilling);
    }
  }
  ResetRecordFilters();
  if (OnColumnFieldsChange) OnColumnFieldsChange(*this);
}

// ---- filters of fields and source columns ---------------------------------------------------------------------------

TctHeading* TobCustomCrossTabGrid::HeadingOver(const TobgCol& column) const {
  for (int32_t i = 0; i < Headings.Count(); ++i)
    if (Headings[i]->Column == &column) return Headings[i];
  return nullptr;
}

TctSideHead* TobCustomCrossTabGrid::SideHeadOver(const TobgCol& column) const {
  for (int32_t i = 0; i < SideHeads.Count(); ++i)
    if (SideHeads[i]->SourceColumn == &column) return SideHeads[i];
  return nullptr;
}

TobgColumn* TobCustomCrossTabGrid::SourceOf(TobgCol& column) const {
  if (auto* s = dynamic_cast<TctSideHead*>(&column)) return s->SourceColumn;
  return dynamic_cast<TobgColumn*>(&column);
}

TobFilter* TobCustomCrossTabGrid::GetColumnFilter(TobgCol& column) const {
  if (Cols.Contains(&column) || dynamic_cast<TctSideHead*>(&column)) {
    auto* c = dynamic_cast<TobgColumn*>(&column);
    return c ? c->Filter.get() : nullptr;
  }
  if (TctHeading* h = HeadingOver(column)) return h->Filter.get();
  if (TctSideHead* s = SideHeadOver(column)) return s->Filter.get();
  for (int32_t i = 0; i < SourceColumns.Count(); ++i)
    if (SourceColumns[i] == &column) return SourceColumns[i]->Filter.get();
  return nullptr;
}

void TobCustomCrossTabGrid::SetColumnFilter(const AnsiString& fieldName, TobFunctionPtr function) {
  TobgColumn* column = FindDataColumn(fieldName);
  if (!column) return;
  if (TctSideHead* s = SideHeadOver(*column)) s->Filter->SetFunction(std::move(function));
  else if (TctHeading* h = HeadingOver(*column)) h->Filter->SetFunction(std::move(function));
  else if (column->Filter) column->Filter->SetFunction(std::move(function));
}

uint8_t TobCustomCrossTabGrid::GetColumnSortOrder(TobgCol& column) const {
  if (Cols.Contains(&column)) {
    if (auto* s = dynamic_cast<TctSideHead*>(&column)) return s->SortOrder;
    auto* c = dynamic_cast<TobgColumn*>(&column);
    return c ? c->SortOrder : 0;
  }
  if (TctHeading* h = HeadingOver(column)) return h->SortOrder;
  if (TctSideHead* s = SideHeadOver(column)) return s->SortOrder;
  return 0;
}

void TobCustomCrossTabGrid::ApplyFilter(TobgColumn& column, TobFilter& filter) {
  TGridUpdateBracket bracket(*this);
  // The value lists of the filter drop-downs list the records that pass (unless they list all
  // values): they are made again, after the threads that collect them stopped.
  if (!BehaviourOptions.Contains(boShowAllFilterValues)) {
    StopThreads();
    InvalidateFilterValues();
    for (int32_t i = 0; i < SourceColumns.Count(); ++i) InvalidateColumnFilterValues(SourceColumns[i]);
  }
  TobgColumn* source = SourceOf(column);
  if (!source) source = &column;
  const bool isRowField = RowFields.Contains(source);
  const bool isColumnField = ColumnFields.Contains(source);
  const bool itemWise = source->MvDisplay.Mode != WholeValuePosition.Mode && (isRowField || isColumnField);
  const int32_t id = source->Id;
  const int32_t count = SourceStorage ? SourceStorage->GetRecordCount() : 0;
  if (static_cast<int32_t>(RecordFilters.size()) < count) RecordFilters.resize(static_cast<size_t>(count));
  if (filter.IsEmpty()) {
    for (int32_t r = 0; r < count; ++r) SetRecordRejected(r, id, false);
  } else {
    // The source columns the function reads are loaded for the pass (a shared data file reads
    // them from memory then) and released after it.
    std::vector<TobgColumn*> read;
    if (filter.Func)
      for (int32_t i = 0; i < SourceColumns.Count(); ++i)
        if (FormulaReadsColumn(*filter.Func, *SourceColumns[i])) read.push_back(SourceColumns[i]);
    LoadColumnSlices(read, true);
    struct TRelease {
      TobCustomCrossTabGrid& grid;
      const std::vector<TobgColumn*>& columns;
      ~TRelease() {
        try {
          grid.LoadColumnSlices(columns, false);
        } catch (const Exception&) {
          // Releasing only frees memory; the filter's result stands.
        }
      }
    } release{*this, read};
    if (itemWise) {
      for (int32_t r = 0; r < count; ++r) SetRecordRejected(r, id, !filter.Accepts(r, EveryItemPosition));
    } else {
      // The records in runs: a batch at a time where the formula allows it.
      constexpr int32_t kRun = 1 << 16;
      std::vector<uint8_t> accepted(static_cast<size_t>(std::min(count, kRun)));
      for (int32_t first = 0; first < count; first += kRun) {
        const int32_t n = std::min(kRun, count - first);
        filter.AcceptRows(first, n, accepted.data());
        for (int32_t i = 0; i < n; ++i) SetRecordRejected(first + i, id, accepted[static_cast<size_t>(i)] == 0);
      }
    }
  }
  const bool byItems = itemWise && !filter.IsEmpty();
  if (!Headings.Empty()) {
    TProgressScope progress(*this, pkCrossTabBuild, u"Column filtering", LeafColumnCount);
    bool any = false;
    const int32_t level = ColumnFields.IndexOf(source);
    for (auto& c : GrandTotalColumn->Children) {
      if (byItems && isColumnField) c->ApplyFilterIgnoring(true, any, level, filter);
      else c->ApplyFilter(true, any);
    }
    WidthsDirty = true;
    if (TctGenericColumn* first = FirstShownDataColumn()) SetCurrentCol(first);
  }
  if (!SideHeads.Empty() && GrandTotalRow) {
    TProgressScope progress(*this, pkCrossTabBuild, u"Filtering", BodyRowCount);
    bool any = false;
    const int32_t level = RowFields.IndexOf(source);
    for (auto& c : GrandTotalRow->Children) {
      if (byItems && isRowField) c->ApplyFilterIgnoring(true, any, level, filter);
      else c->ApplyFilter(true, any);
    }
    SetVertScrollPos(0);
  }
  if (RecalcLockCount > 0) RequestRecalc();
  else CalculateTotals(0, DataDefs.Count() - 1);
  InvalidateRowHeights();
  WidthsDirty = true;
  SetModified();
  if (OnFilterApplied) OnFilterApplied(*this, filter);
}

void TobCustomCrossTabGrid::ApplyFilter(TobgColumn* column, TobFilter& filter) {
  bool ours = column && !clearingFilters_ && dynamic_cast<TctSideHead*>(column);
  for (int32_t i = 0; !ours && column && !clearingFilters_ && i < SourceColumns.Count(); ++i)
    ours = SourceColumns[i] == column;
  if (ours) ApplyFilter(*column, filter);
  UpdateLayout();
}

void TobCustomCrossTabGrid::ClearAllFilters() {
  TGridUpdateBracket bracket(*this);
  struct TQuiet {
    bool& flag;
    explicit TQuiet(bool& f) : flag(f) { flag = true; }
    ~TQuiet() { flag = false; }
  } quiet(clearingFilters_);
  for (TobgVerticalBar* b : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(b)) c->ClearFilter();
  for (int32_t i = 0; i < Headings.Count(); ++i) Headings[i]->Filter->Clear();
  for (int32_t i = 0; i < SourceColumns.Count(); ++i) SourceColumns[i]->ClearFilter();
  // Nothing rejects any record any more.
  ResetRecordFilters();
  ApplyRecordFilters(true);
  SetModified();
}

TFieldType TobCustomCrossTabGrid::GetCellDataType(TobgRow* row, TobgCol* col) {
  if (!row || !col) return ftUnknown;
  if (row == SubHead.get()) return ftWideString;
  auto* heading = dynamic_cast<TctHeading*>(row);
  if (auto* side = dynamic_cast<TctSideHead*>(col)) {
    if (heading) return ftWideString;
    if (auto* g = dynamic_cast<TctGenericRow*>(row); g && !g->IsBody()) return ftString;
    return side->SourceColumn ? static_cast<TFieldType>(side->SourceColumn->GetDataType()) : ftUnknown;
  }
  if (auto* column = dynamic_cast<TctGenericColumn*>(col)) {
    if (heading) {
      if (!column->IsBody()) return ftString;
      return heading->Column ? static_cast<TFieldType>(heading->Column->GetDataType()) : ftUnknown;
    }
    return DataDefs.Count() == 1 ? DataDefs[0]->ValueType : ftUnknown;
  }
  return TobCustomDBGrid::GetCellDataType(row, col);
}

void TobCustomCrossTabGrid::GetFileInfo(TobFileInfo& info) const {
  if (auto* reader = dynamic_cast<TDozoReader*>(SourceStorage.get())) info = reader->FileInfo();
  else info = TobFileInfo{};
}

void TobCustomCrossTabGrid::StopThreads() {
  if (threadsStopped_) return;  // a transposition stopped them and starts none
  // The base waits for workers that may take the lock themselves: only the columns' part holds it.
  TobCustomDBGrid::StopThreads();
  Lock.Enter();
  for (int32_t i = 0; i < SourceColumns.Count(); ++i) SourceColumns[i]->StopWork();
  Lock.Leave();
}

void TobCustomCrossTabGrid::Notification(TComponent* component, TOperation operation) {
  TobCustomDBGrid::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  for (int32_t i = 0; i < SourceColumns.Count(); ++i)
    if (static_cast<TComponent*>(SourceColumns[i]->FilterDialog) == component) SourceColumns[i]->FilterDialogFreed();
}

// ---- commands -----------------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::Transpose() {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoCrossTabTranspose>(*this));  // undo
  TGridUndoLock undoLock(*this);  // the design changes inside are that one step
  StopThreads();
  // Namesake columns of the other members would now stand for other things.
  LeaveSyncCluster();
  TGridUpdateBracket bracket(*this);
  // The definitions exchange their lines and positions; the pivot's totals follow the list's
  // new order one move at a time.
  std::vector<TobCrossDataDef*> before;
  for (int32_t i = 0; i < DataDefs.Count(); ++i) before.push_back(DataDefs[i]);
  const std::vector<TobCrossDataDef*> after = DataDefs.ExchangeLinesAndPositions();
  for (size_t to = 0; to < after.size(); ++to) {
    const auto at = std::find(before.begin() + static_cast<std::ptrdiff_t>(to), before.end(), after[to]);
    const int32_t from = static_cast<int32_t>(at - before.begin());
    if (from == static_cast<int32_t>(to)) continue;
    TobCrossDataDef* moved = *at;
    before.erase(at);
    before.insert(before.begin() + static_cast<std::ptrdiff_t>(to), moved);
    MoveDefinitionInPivot(from, static_cast<int32_t>(to));
  }
  // A table with both dimensions moves its cells; otherwise the fields change places and the
  // rebuild makes the one dimension there is.
  if (RowFields.Count() > 0 && ColumnFields.Count() > 0) {
    TransposeInPlace();
    return;
  }
  const std::vector<AnsiString> rows = FieldNames(ColumnFields);
  const std::vector<AnsiString> columns = FieldNames(RowFields);
  SetDesign(rows, columns);
}

void TobCustomCrossTabGrid::SetDataDefAlignment(int32_t index, uint8_t alignment) {
  TobCrossDataDef& def = *DataDefs[index];
  if (def.Alignment == alignment) return;
  TGridUpdateBracket bracket(*this);
  def.SetAlignment(alignment);
}

int32_t TobCustomCrossTabGrid::GetExpansionState() const {
  bool expanded = false, collapsed = false;
  auto note = [&](uint8_t flag) { (flag ? expanded : collapsed) = true; };
  for (TctGenericRow* r : AllGenericRows())
    if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t != GrandTotalRow.get()) note(t->Expanded);
  std::function<void(const TctTotalColumn&)> walk = [&](const TctTotalColumn& c) {
    if (&c != GrandTotalColumn.get()) note(c.Expanded);
    for (auto& ch : c.Children)
      if (auto* t = dynamic_cast<const TctTotalColumn*>(ch.get())) walk(*t);
  };
  if (GrandTotalColumn) walk(*GrandTotalColumn);
  return collapsed ? (expanded ? 2 : 1) : 0;
}

TobExpansionInfo TobCustomCrossTabGrid::GetRowExpansion() const {
  return GrandTotalRow ? SaveExpansion(*GrandTotalRow, TotalRowCount()) : TobExpansionInfo{};
}

void TobCustomCrossTabGrid::SetRowExpansion(const TobExpansionInfo& info) {
  if (!GrandTotalRow || info.BitCount() != TotalRowCount()) return;  // another design's string
  TGridUpdateBracket bracket(*this);
  RestoreExpansion(*GrandTotalRow, info);
  InvalidateRowHeights();
}

TobExpansionInfo TobCustomCrossTabGrid::GetColumnExpansion() const {
  return SaveExpansion(*GrandTotalColumn, TotalColumnCount());
}

void TobCustomCrossTabGrid::SetColumnExpansion(const TobExpansionInfo& info) {
  if (info.BitCount() != TotalColumnCount()) return;
  TGridUpdateBracket bracket(*this);
  RestoreExpansion(*GrandTotalColumn, info);
  WidthsDirty = true;
}

bool TobCustomCrossTabGrid::OffersShowAllTotals() const {
  for (int32_t i = 0; i < Headings.Count(); ++i)
    if (!Headings[i]->ShowTotals) return true;
  for (int32_t i = 0; i < SideHeads.Count(); ++i)
    if (!SideHeads[i]->ShowTotals) return true;
  return false;
}

void TobCustomCrossTabGrid::ShowHideAllTotals() {
  TGridUpdateBracket bracket(*this);
  const bool show = OffersShowAllTotals();
  ForEachTotalColumnBelow(*GrandTotalColumn, [&](TctTotalColumn& t) { t.SetVisible(show); });
  for (int32_t i = 0; i < Headings.Count(); ++i) Headings[i]->ShowTotals = show;
  for (int32_t i = 0; i < SideHeads.Count(); ++i) SideHeads[i]->ShowTotals = show;
  InvalidateRowHeights();
  WidthsDirty = true;
  SetModified();
}

void TobCustomCrossTabGrid::ToggleHeadingTotals(TctHeading& heading) {
  TGridUpdateBracket bracket(*this);
  heading.ShowTotals = !heading.ShowTotals;
  const int32_t level = Headings.IndexOf(&heading);
  ForEachTotalColumnBelow(*GrandTotalColumn, [&](TctTotalColumn& t) {
    if (t.Level == level) t.SetVisible(heading.ShowTotals);
  });
  InvalidateRowHeights();
  WidthsDirty = true;
  SetModified();
}

std::vector<uint8_t> TobCustomCrossTabGrid::GetTotalsState() const {
  std::vector<uint8_t> state;
  for (int32_t i = 0; i < Headings.Count(); ++i) state.push_back(Headings[i]->ShowTotals ? 1 : 0);
  for (int32_t i = 0; i < SideHeads.Count(); ++i) state.push_back(SideHeads[i]->ShowTotals ? 1 : 0);
  if (GrandTotalColumn)
    ForEachTotalColumnBelow(*GrandTotalColumn, [&](TctTotalColumn& t) { state.push_back(t.Visible ? 1 : 0); });
  return state;
}

void TobCustomCrossTabGrid::SetTotalsState(const std::vector<uint8_t>& state) {
  if (state.size() != GetTotalsState().size()) return;
  TGridUpdateBracket bracket(*this);
  TGridUndoLock undoLock(*this);
  size_t at = 0;
  for (int32_t i = 0; i < Headings.Count(); ++i) Headings[i]->ShowTotals = state[at++] != 0;
  for (int32_t i = 0; i < SideHeads.Count(); ++i) SideHeads[i]->ShowTotals = state[at++] != 0;
  ForEachTotalColumnBelow(*GrandTotalColumn, [&](TctTotalColumn& t) { t.SetVisible(state[at++] != 0); });
  InvalidateRowHeights();
  WidthsDirty = true;
  SetModified();
}

WideString TobCustomCrossTabGrid::TotalsItemCaption(TobgCol* column, TctHeading* heading) const {
  auto caption = [](bool shown, const WideString& name) {
    return (shown ? WideString(u"Hide \"") : WideString(u"Show \"")) + name + u"\" Total";
  };
  auto sourceCaption = [](const TobgColumn* c) { return c ? c->GetCaption() : WideString(); };
  // The last level has no subtotals of its own.
  if (heading) {
    if (heading == Headings[Headings.Count() - 1]) return {};
    return caption(heading->ShowTotals, sourceCaption(heading->Column));
  }
  if (auto* side = dynamic_cast<TctSideHead*>(column)) {
    if (side == SideHeads[SideHeads.Count() - 1]) return {};
    return caption(side->ShowTotals, sourceCaption(side->SourceColumn));
  }
  if (auto* total = dynamic_cast<TctTotalColumn*>(column); total && total != GrandTotalColumn.get()) {
    if (total->Level >= 0 && total->Level < Headings.Count() - 1) {
      const TctHeading* h = Headings[total->Level];
      return caption(h->ShowTotals, sourceCaption(h->Column));
    }
  }
  return {};
}

WideString TobCustomCrossTabGrid::AllTotalsItemCaption() const {
  for (int32_t i = 0; i + 1 < SideHeads.Count(); ++i)
    if (!SideHeads[i]->ShowTotals) return u"Show All Totals";
  for (int32_t i = 0; i + 1 < Headings.Count(); ++i)
    if (!Headings[i]->ShowTotals) return u"Show All Totals";
  return u"Hide All Totals";
}

// ---- function trees over the pivot's cells and columns ----

std::unique_ptr<TobFuncLoader> TobCustomCrossTabGrid::CreateFuncLoader() {
  return std::make_unique<TobgCrossTabFuncLoader>(*this);
}
std::unique_ptr<TobFuncSaver> TobCustomCrossTabGrid::CreateFuncSaver() { return std::make_unique<TqelFuncSaver>(); }

// ---- undo recording ----

void TobCustomCrossTabGrid::RecordDataDefUndo(TctDataDefChange change, TobCrossDataDef& def) {
  if (!CanRecordUndo() || DataDefs.IndexOf(&def) < 0) return;
  std::unique_ptr<TUndoItem> item;
  switch (change) {
    case ctdcAlignment: item = std::make_unique<TUndoCTDataDefAlignment>(*this, def); break;
    case ctdcFormat: item = std::make_unique<TUndoCTDataDefFormat>(*this, def); break;
    case ctdcPrecision: item = std::make_unique<TUndoCTDataDefPrecision>(*this, def); break;
    case ctdcColor: item = std::make_unique<TUndoCTDataDefColor>(*this, def); break;
    case ctdcDefaultColor: item = std::make_unique<TUndoCTDataDefDefaultColor>(*this, def); break;
    case ctdcFont: item = std::make_unique<TUndoCTDataDefFont>(*this, def); break;
    case ctdcDefaultFont: item = std::make_unique<TUndoCTDataDefDefaultFont>(*this, def); break;
  }
  if (item) AddUndoItem(std::move(item));
}

}  // namespace dozo
