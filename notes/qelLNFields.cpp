#include "qelLNFields.h"

#include <algorithm>

#include "Class_LotusNotes.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "qelLNUtils.h"

namespace dozo {

namespace {
std::function<bool(const TObject&)> StoredWhen(bool (*test)(const TqelLNField&)) {
  return [test](const TObject& o) { return test(static_cast<const TqelLNField&>(o)); };
}
}  // namespace

DOZO_CLASS_IMPL(TqelLNField) {
  p.Prop("Name", &TqelLNField::Name, &TqelLNField::SetName);
  p.Prop("DataType", &TqelLNField::DataType, &TqelLNField::SetDataType).Default(ldUnicode);
  p.Prop("ObjectType", &TqelLNField::ObjectType, &TqelLNField::SetObjectType)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.ObjectType().empty(); }));
  p.Prop("Visible", &TqelLNField::Visible, &TqelLNField::SetVisible).Default(true);
  p.Prop("SortType", &TqelLNField::SortType, &TqelLNField::SetSortType).Default(lsNone);
  p.Prop("SortIndex", &TqelLNField::SortIndex, &TqelLNField::SetSortIndex).Default(0);
  p.Prop("Field", &TqelLNField::Field, &TqelLNField::SetField)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.Field().empty(); }));
  p.Prop("Formula", &TqelLNField::Formula, &TqelLNField::SetFormula)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.Formula().empty(); }));
  p.Prop("Column", &TqelLNField::Column, &TqelLNField::SetColumn)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.Column().empty(); }));
  p.Prop("MultiType", &TqelLNField::MultiType, &TqelLNField::SetMultiType).Default(lmValue);
  p.Prop("MultiSeparator", &TqelLNField::MultiSeparator, &TqelLNField::SetMultiSeparator)
      .Stored(StoredWhen([](const TqelLNField& f) { return f.MultiSeparator() != ";"; }));
  p.Prop("MultiValue", &TqelLNField::MultiValue, &TqelLNField::SetMultiValue).Default(0);
  p.Prop("MultiIndex", &TqelLNField::MultiIndex, &TqelLNField::SetMultiIndex)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.MultiIndex().empty(); }));
  p.Prop("Filter", &TqelLNField::Filter, &TqelLNField::SetFilter)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.Filter().empty(); }));
  p.Prop("Filtered", &TqelLNField::Filtered, &TqelLNField::SetFiltered);
  p.Prop("UpdateColumnFormula", &TqelLNField::UpdateColumnFormula, &TqelLNField::SetUpdateColumnFormula);
  p.Prop("CalcExpression", &TqelLNField::CalcExpression, &TqelLNField::SetCalcExpression)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.CalcExpression().empty(); }));
  p.Prop("CalcExprColumn", &TqelLNField::CalcExprColumn, &TqelLNField::SetCalcExprColumn)
      .Stored(StoredWhen([](const TqelLNField& f) { return !f.CalcExprColumn().empty(); }));
  p.Prop("CalcAfterFilter", &TqelLNField::CalcAfterFilter, &TqelLNField::SetCalcAfterFilter);
}
DOZO_CLASS_IMPL(TqelLNFields) {}

namespace {

constexpr const char* kNewField = "NewField";

// Names are UTF-8; the locale's case-blind comparison works on the wide text.
bool SameName(const AnsiString& a, const AnsiString& b) {
  if (a == b) return true;
  return WideCompareText(Utf8ToWide(a), Utf8ToWide(b)) == 0;
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

}  // namespace

// ---- type tables -------------------------------------------------------------------------------

TqelLNDataType LNDataTypeOfNotesType(uint16_t notesType) {
  switch (notesType) {
    case ntype::Number:
    case ntype::NumberRange: return ldNumber;
    case ntype::Time:
    case ntype::TimeRange: return ldTime;
    default: return ldUnicode;
  }
}

AnsiString LNObjectTypeOfNotesType(uint16_t notesType) {
  if (notesType == ntype::Text) return "TfrxMemoView";
  if (notesType == ntype::Composite) return "TfrxLNRichView";
  return {};
}

TFieldType FieldTypeOfLNDataType(TqelLNDataType dataType) {
  switch (dataType) {
    case ldNumber: return ftFloat;
    case ldTime: return ftDateTime;
    case ldUnicode: return ftWideString;
  }
  return ftString;
}

TqelLNDataType LNDataTypeOfFieldType(TFieldType fieldType) {
  if (fieldType == ftFloat) return ldNumber;
  if (fieldType == ftDateTime) return ldTime;
  return ldUnicode;
}

// ---- TqelLNField -------------------------------------------------------------------------------

TqelLNField::TqelLNField() { Reset(); }

TqelLNField::~TqelLNField() = default;

TqelLNFields* TqelLNField::Fields() const { return dynamic_cast<TqelLNFields*>(Collection()); }

TDataSet* TqelLNField::OwnerDataSet() const {
  if (TqelLNFields* fields = Fields()) return fields->OwnerDataSet();
  if (auto* ds = dynamic_cast<TDataSet*>(FOwner)) return ds;
  if (auto* f = dynamic_cast<TField*>(FOwner)) return f->DataSet();
  return nullptr;
}

void TqelLNField::CloseOwner() const {
  if (TDataSet* ds = OwnerDataSet(); ds && ds->Active()) ds->Close();
}

template <class T, class V>
bool TqelLNField::SetClosing(T& member, const V& value) {
  if (value == member) return false;
  CloseOwner();
  member = value;
  return true;
}

void TqelLNField::SetCollection(TCollection* collection) {
  inherited::SetCollection(collection);
  TqelLNFields* fields = Fields();
  if (!fields) return;
  // A new definition has no name of its own yet: it is first named from its collection ID.
  if (FFresh) FName.clear();
  fields->SetItemName(*this);
  // A new definition is reset once it knows its collection, so its name is unique there.
  if (FFresh) {
    FFresh = false;
    Reset();
  }
}

void TqelLNField::Reset() {
  CloseOwner();
  SetUniqueName(kNewField);
  FDataType = ldUnicode;
  FObjectType.clear();
  FVisible = true;
  FSortType = lsNone;
  FSortIndex = 0;
  FField.clear();
  FFormula.clear();
  FColumn.clear();
  SummaryIndex = -1;
  FMultiType = lmValue;
  FMultiSeparator.assign(1, ';');
  FMultiValue = 0;
}

void TqelLNField::SetUniqueName(const AnsiString& value) {
  if (TqelLNFields* fields = Fields()) {
    const AnsiString base = IsBlank(value) ? AnsiString(kNewField) : value;
    SetName(fields->MakeUniqueName(*this, &base));
  } else {
    SetName(value);
  }
}

void TqelLNField::SetName(const AnsiString& value) {
  if (value == FName) return;
  if (TqelLNFields* fields = Fields()) {
    if (IsBlank(value)) DatabaseError("Invalid property value");
    if (!fields->IsUniqueName(value, Index()))
      DatabaseError(Format("A component named %s already exists", {value}).c_str());
  }
  CloseOwner();
  FName = value;
}

WideString TqelLNField::GetDisplayName() const { return Utf8ToWide(FName); }

void TqelLNField::SetDataType(TqelLNDataType value) { SetClosing(FDataType, value); }

void TqelLNField::SetVisible(bool value) { SetClosing(FVisible, value); }

void TqelLNField::SetSortIndex(uint32_t value) { SetClosing(FSortIndex, value); }

void TqelLNField::SetMultiValue(uint32_t value) { SetClosing(FMultiValue, value); }

void TqelLNField::SetMultiSeparator(const AnsiString& value) { SetClosing(FMultiSeparator, value); }

void TqelLNField::SetMultiIndex(const AnsiString& value) { SetClosing(FMultiIndex, value); }

void TqelLNField::SetField(const AnsiString& value) {
  if (!SetClosing(FField, value) || value.empty()) return;
  FFormula.clear();
  FCalcExpression.clear();
  FCalcExprColumn.clear();
}

void TqelLNField::SetFormula(const AnsiString& value) {
  // Formulas travel as UTF-8; only text that is not UTF-8 came from the code page.
  const Utf8String stored = IsValidUtf8(value) ? value : WideToUtf8(AnsiToWide(value));
  if (!SetClosing(FFormula, stored) || stored.empty()) return;
  FField.clear();
  FCalcExpression.clear();
  FCalcExprColumn.clear();
}

void TqelLNField::SetColumn(const Utf8String& value) {
  SetClosing(FColumn, Unwrap(value));
}

template <class F>
void TqelLNField::ChangeRebuilding(Rebuild kind, F&& set) {
  TDataSet* ds = OwnerDataSet();
  auto* view = dynamic_cast<IqelLNFieldsOwner*>(ds);
  if (!view) CloseOwner();
  set();
  if (!view || !ds->Active()) return;
  switch (kind) {
    case Rebuild::Multi: view->DoMulti(); [[fallthrough]];
    case Rebuild::Filter: view->DoFilter(); [[fallthrough]];
    case Rebuild::Sort: view->DoSort(); break;
  }
  ds->Refresh();
}

void TqelLNField::SetSortType(TqelLNSortType value) {
  if (value == FSortType) return;
  ChangeRebuilding(Rebuild::Sort, [&] { FSortType = value; });
}

void TqelLNField::SetFilter(const AnsiString& value) {
  const AnsiString trimmed = Trim(value);
  if (trimmed == FFilter) return;
  ChangeRebuilding(Rebuild::Filter, [&] { FFilter = trimmed; });
}

void TqelLNField::SetFiltered(bool value) {
  if (value == FFiltered) return;
  ChangeRebuilding(Rebuild::Filter, [&] { FFiltered = value; });
}

void TqelLNField::SetMultiType(TqelLNMultiType value) {
  if (value == FMultiType) return;
  ChangeRebuilding(Rebuild::Multi, [&] { FMultiType = value; });
}

void TqelLNField::UpdateFromColumn() {
  auto* view = dynamic_cast<IqelLNFieldsOwner*>(OwnerDataSet());
  if (!view || FColumn.empty() || !FUpdateColumnFormula) return;
  const TViewColumnItems* columns = view->ViewColumnItems();
  if (!columns) return;
  for (int i = 0; i < columns->Count(); ++i) {
    const TViewColumnItem* c = columns->Items(i);
    if (c->ItemName != FColumn) continue;
    if (c->Kind == 0)
      SetField(c->FieldName);
    else
      SetFormula(c->Formula);
  }
}

// The settings of a definition that shows a document item.
void TqelLNField::SetItemSource() {
  FVisible = true;
  FSortType = lsNone;
  FSortIndex = 0;
  FFormula.clear();
  FColumn.clear();
  SummaryIndex = -1;
  FMultiType = lmValue;
  FMultiSeparator.assign(1, ';');
  FMultiValue = 0;
}

void TqelLNField::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TqelLNField*>(source)) {
    if (s == this) return;
    Reset();
    SetUniqueName(s->FName);
    FDataType = s->FDataType;
    FObjectType = s->FObjectType;
    FVisible = s->FVisible;
    FSortType = s->FSortType;
    FSortIndex = s->FSortIndex;
    FField = s->FField;
    FFormula = s->FFormula;
    FColumn = s->FColumn;
    SummaryIndex = s->SummaryIndex;
    FMultiType = s->FMultiType;
    FMultiSeparator = s->FMultiSeparator;
    FMultiValue = s->FMultiValue;
    FFilter = s->FFilter;
    FFiltered = s->FFiltered;
    FCalcExpression = s->FCalcExpression;
    FCalcExprColumn = s->FCalcExprColumn;
    FCalcAfterFilter = s->FCalcAfterFilter;
    return;
  }
  if (auto* item = dynamic_cast<const TNotesItem*>(source)) {
    Reset();
    // Item names come as client text; inside this layer they are UTF-8.
    SetUniqueName(WideToUtf8(LMBCSToWide(item->Name())));
    FDataType = LNDataTypeOfNotesType(item->DataType());
    FObjectType = LNObjectTypeOfNotesType(item->DataType());
    SetItemSource();
    FField = item->Name();
    return;
  }
  if (auto* field = dynamic_cast<const TField*>(source)) {
    Reset();
    SetUniqueName(field->Name());
    FDataType = LNDataTypeOfFieldType(field->DataType());
    FObjectType.clear();
    SetItemSource();
    FField = field->FieldName;
    return;
  }
  if (auto* col = dynamic_cast<const TViewColumnItem*>(source)) {
    Reset();
    SetUniqueName(IsBlank(col->Title) ? col->ItemName : col->Title);
    FDataType = LNDataTypeOfNotesType(col->NotesType);
    FObjectType = LNObjectTypeOfNotesType(col->NotesType);
    FVisible = col->Visible;
    FSortType = col->Sort == 1 ? lsAsc : col->Sort == 2 ? lsDesc : lsNone;
    FSortIndex = 0;
    FField.clear();
    FFormula.clear();
    if (col->Kind == 0)
      FField = WideToLMBCS(Utf8ToWide(col->FieldName));
    else
      FFormula = col->Formula;
    FColumn = Unwrap(col->ItemName);
    SummaryIndex = -1;
    FMultiType = lmValue;
    FMultiSeparator = col->ListSeparator;
    FMultiValue = 0;
    return;
  }
  inherited::Assign(source);
}

// ---- TqelLNFields ------------------------------------------------------------------------------

TqelLNFields::TqelLNFields(TPersistent* owner, TClassRef itemClass)
    : TOwnedCollection(owner, itemClass ? itemClass : TqelLNField::StaticClass()) {}

TDataSet* TqelLNFields::OwnerDataSet() const { return dynamic_cast<TDataSet*>(GetOwner()); }

int TqelLNFields::IndexOfName(const AnsiString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameName(Items(i)->Name(), name)) return i;
  return -1;
}

TqelLNField* TqelLNFields::FindByName(const AnsiString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? nullptr : Items(i);
}

int TqelLNFields::IndexOfFieldDef(const TFieldDef* fieldDef) const {
  if (!fieldDef) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FieldDefLink == fieldDef) return i;
  return -1;
}

int TqelLNFields::IndexOfField(const TField* field) const {
  if (!field) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FieldLink == field) return i;
  return -1;
}

TqelLNField* TqelLNFields::FindByFieldLink(const TField* field) const {
  const int i = IndexOfField(field);
  return i < 0 ? nullptr : Items(i);
}

int TqelLNFields::IndexOfDataSetField(const TField* field) const {
  if (!field) return -1;
  if (field->FieldKind != fkData && field->FieldKind != fkInternalCalc && field->FieldKind != fkAggregate)
    return -1;
  TDataSet* ds = OwnerDataSet();
  if (!ds) return -1;
  const TFieldDef* def = ds->FieldDefs().Find(field->FieldName);
  if (!def)
    DatabaseError(Format("Field '%s' not found", {WideToUtf8(field->GetDisplayLabel())}).c_str());
  return IndexOfFieldDef(def);
}

TqelLNField* TqelLNFields::FindByDataSetField(const TField* field) const {
  const int i = IndexOfDataSetField(field);
  return i < 0 ? nullptr : Items(i);
}

bool TqelLNFields::IsUniqueName(const AnsiString& name, int index) const {
  if (IsBlank(name)) return false;
  for (int i = 0; i < Count(); ++i)
    if (i != index && SameName(Items(i)->Name(), name)) return false;
  TDataSet* ds = OwnerDataSet();
  if (ds && dynamic_cast<IqelLNFieldsOwner*>(ds)) {
    const WideString upper = WideUpperCase(Utf8ToWide(name));
    for (TField* f : ds->Fields())
      if (WideUpperCase(Utf8ToWide(f->Name())) == upper) return false;
  }
  return true;
}

AnsiString TqelLNFields::MakeUniqueName(const TqelLNField& item, const AnsiString* name) const {
  const AnsiString wanted = name ? *name : item.Name();
  const int index = item.Index();
  if (IsUniqueName(wanted, index)) return wanted;
  const AnsiString base = IsBlank(wanted) ? AnsiString(kNewField) : wanted;
  // IDs only grow, so counting up from the item's ID + 1 ends within Count() + 1 steps.
  for (int64_t n = int64_t(item.ID()) + 1;; ++n) {
    AnsiString candidate = base + std::to_string(n);
    if (IsUniqueName(candidate, index)) return candidate;
  }
}

void TqelLNFields::SetItemName(TqelLNField& item) { item.SetName(MakeUniqueName(item, nullptr)); }

std::vector<TqelLNField*> TqelLNFields::SortedList() {
  std::vector<TqelLNField*> list;
  list.reserve(size_t(Count()));
  for (int i = 0; i < Count(); ++i) list.push_back(Items(i));
  std::stable_sort(list.begin(), list.end(),
                   [](const TqelLNField* a, const TqelLNField* b) { return a->SortIndex() < b->SortIndex(); });
  // Renumbering keeps the order, so the dataset that sorts by it stays open.
  for (size_t i = 0; i < list.size(); ++i) list[i]->FSortIndex = uint32_t(i);
  return list;
}

void TqelLNFields::ClearLinks() {
  for (int i = 0; i < Count(); ++i) {
    Items(i)->FieldDefLink = nullptr;
    Items(i)->FieldLink = nullptr;
  }
}

void TqelLNFields::CheckNoLinks() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FieldDefLink) throw EqelLNException("Invalid initialization (2).");
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FieldLink) throw EqelLNException("Invalid initialization (3).");
}

}  // namespace dozo
