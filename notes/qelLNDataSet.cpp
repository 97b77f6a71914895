// The view dataset: configuration, document sources, fields from descriptors and value reading.
#include "qelLNDataSet.h"

#include <algorithm>
#include <set>
#include <string>

#include "RtlStrUtils.h"
#include "qelLNFieldClasses.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelLNParams) {}
DOZO_CLASS_IMPL(TqelLNDataSet) {}

namespace {

std::string Utf8(const AnsiString& native) { return WideToUtf8(AnsiToWide(native)); }
AnsiString Utf8ToNative(const Utf8String& s) { return WideToAnsi(Utf8ToWide(s)); }

// A list the row read gives back as it is: zero-based, of Variants, each of the field's type,
// Empty or Null (what the conversion below would build anyway).
bool InFieldForm(const Variant& list, TVarType vt) {
  if (list.VarType() != (varArray | varVariant) || list.LowBound() != 0) return false;
  for (int i = 0; i <= list.HighBound(); ++i) {
    const Variant& e = list.Get(i);
    if (e.VarType() != vt && !e.IsEmpty() && !e.IsNull()) return false;
  }
  return true;
}

// Whether every element is already of the field's type (or has no value): the list then needs
// no conversion, only the field's list form.
bool HasFieldElements(const Variant& list, TVarType vt) {
  for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
    const Variant& e = list.Get(i);
    if (e.VarType() != vt && !e.IsEmpty() && !e.IsNull()) return false;
  }
  return true;
}

// Whether the list holds an empty text that a number or date field cannot take: the
// conversion below would fail on it, and a missing item reads as such a text. Knowing it
// beforehand spares raising the error for every such row.
bool NeverConverts(const Variant& list, TVarType vt) {
  if (vt != varDouble && vt != varDate) return false;
  for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
    const Variant& e = list.Get(i);
    if ((e.VarType() == varOleStr && e.RawWide().empty()) || (e.VarType() == varString && e.RawAnsi().empty()))
      return true;
  }
  return false;
}

bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The native form of a UTF-8 name: the name itself when ASCII, else converted into storage.
const AnsiString& NativeName(const Utf8String& utf8, AnsiString& storage) {
  if (IsAscii(utf8)) return utf8;
  storage = Utf8ToNative(utf8);
  return storage;
}

// Whether a UTF-8 name is the native name; ASCII reads the same in both, so it needs no conversion
// (this runs for every value read).
bool SameNativeName(const Utf8String& utf8, const AnsiString& native) {
  if (IsAscii(utf8)) return utf8 == native;
  return Utf8ToNative(utf8) == native;
}

TFieldType FieldTypeOf(TqelLNDataType t) {
  switch (t) {
    case ldNumber: return ftFloat;
    case ldTime: return ftDateTime;
    default: return ftWideString;
  }
}

bool TypeMatches(TqelLNDataType d, TFieldType f) {
  if (f == ftFloat) return d == ldNumber;
  if (f == ftDateTime) return d == ldTime;
  return d == ldUnicode;
}

// A one-element list holding the empty value of the field type.
Variant EmptyValueOf(TFieldType type) {
  switch (type) {
    case ftFloat: return MakeVarArray(varDouble, Variant(0.0));
    case ftDateTime: return MakeVarArray(varDate, Variant::FromDateTime(0));
    default: return MakeVarArray(varOleStr, Variant(WideString()));
  }
}

}  // namespace

// ---- TqelLNDataSet: configuration ------------------------------------------------------------------

TqelLNDataSet::TqelLNDataSet(TComponent* owner)
    : TLnTable(owner), dataFields_(std::make_unique<TqelLNFields>(this)) {
  SetIndexOnlyRecords(true);
  TLnTable::SetFiltered(true);
}

TqelLNDataSet::~TqelLNDataSet() {
  try {
    Close();
  } catch (...) {
  }
  SetDatabase(nullptr);
}

void TqelLNDataSet::SetDatabase(TLnDatabase* database) {
  if (database && !dynamic_cast<TqelLNDatabase*>(database))
    throw EqelLNException("LN Dataset: the database must be a TqelLNDatabase");
  TLnTable::SetDatabase(database);
}

void TqelLNDataSet::SetActive(bool value) {
  if (value && Active() && OnGetMaxRecords) {
    int32_t max = int32_t(MaxRecords());
    if (OnGetMaxRecords(max)) SetMaxRecords(uint32_t(std::max(max, 0)));
  }
  TLnTable::SetActive(value);
}

void TqelLNDataSet::Notification(TComponent* component, TOperation operation) {
  TLnTable::Notification(component, operation);
}

void TqelLNDataSet::SetDocsView(const WideString& view) {
  if (view == TableName()) return;
  SetTableName(view);
  viewColumns_.Clear();
  if (!view.empty()) {
    docsFormula_.clear();
    docsTable_ = NULLHANDLE;
  }
}

void TqelLNDataSet::SetDocsFormula(const AnsiString& formula) {
  if (formula == docsFormula_) return;
  Close();
  docsFormula_ = formula;
  if (!formula.empty()) {
    viewColumns_.Clear();
    docsTable_ = NULLHANDLE;
  }
  SetFormula(formula);  // with its marks until the parameters are applied
  if (ComponentState().Contains(TComponentStateItem::csReading)) return;
  TqelLNParams fresh;
  for (const AnsiString& name : FormulaMarkNames(formula)) fresh.CreateParam(ftUnknown, name, ptUnknown);
  fresh.AssignValues(params_);
  params_.Assign(&fresh);
  DataEvent(dePropertyChange);
}

void TqelLNDataSet::SetDataFields(const TqelLNFields& fields) {
  Close();
  dataFields_->Assign(&fields);
}

void TqelLNDataSet::SetStringSize(uint32_t v) {
  if (v < 1 || v > 8191) DatabaseError("Invalid field size", this);
  if (v == StringSize()) return;
  Close();
  TLnTable::SetStringSize(v);
}

void TqelLNDataSet::SetStringValues(uint32_t v) {
  if (v == 0) DatabaseError("MultiStrings property out of range", this);
  if (v == StringValues()) return;
  Close();
  TLnTable::SetStringValues(v);
}

void TqelLNDataSet::SetNumberValues(uint32_t v) {
  if (v == 0) DatabaseError("MultiNumbers property out of range", this);
  if (v == NumberValues()) return;
  Close();
  TLnTable::SetNumberValues(v);
}

void TqelLNDataSet::SetTimeValues(uint32_t v) {
  if (v == 0) DatabaseError("MultiTimes property out of range", this);
  if (v == TimeValues()) return;
  Close();
  TLnTable::SetTimeValues(v);
}

void TqelLNDataSet::SetInitDocuments(uint32_t v) {
  if (v == initDocuments_) return;
  Close();
  initDocuments_ = v;
}

void TqelLNDataSet::SetUseSummary(bool v) {
  if (v == useSummary_) return;
  Close();
  useSummary_ = v;
}

void TqelLNDataSet::SetCacheValues(bool v) {
  if (v == cacheValues_) return;
  Close();
  cacheValues_ = v;
}

void TqelLNDataSet::SetRawMode(bool v) {
  if (v == rawMode_) return;
  Close();
  rawMode_ = v;
}

void TqelLNDataSet::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TqelLNDataSet*>(source);
  if (!s) {
    TLnTable::Assign(source);
    return;
  }
  if (s == this) return;
  Close();
  SetMaxRecords(s->MaxRecords());
  ShowDataErrors = s->ShowDataErrors;
  FTSearchQuery = s->FTSearchQuery;
  FTSearchOptions = s->FTSearchOptions;
  FTSearchViewColl = s->FTSearchViewColl;
  FixCRLF = s->FixCRLF;
  SetDocsView(s->DocsView());
  SetDocsFormula(s->DocsFormula());
  SetDocsTable(s->DocsTable());
  SetDataFields(*s->dataFields_);
  SetStringSize(s->StringSize());
  SetNumberValues(s->NumberValues());
  SetTimeValues(s->TimeValues());
  SetStringValues(s->StringValues());
  SetInitDocuments(s->InitDocuments());
  sortKind_ = s->sortKind_;
  params_.Assign(&s->params_);
  SetDataSource(s->DataSource());
  SetMasterFields(s->MasterFields());
  SetMasterFilter(s->MasterFilter());
  SetUseSummary(s->UseSummary());
  Filter = s->Filter;
  TLnTable::SetFiltered(s->Filtered());
}

TClassRef TqelLNDataSet::GetFieldClass(TFieldType type) const {
  switch (type) {
    case ftFloat: return TqelLNNumberRangeField::StaticClass();
    case ftDateTime: return TqelLNTimeRangeField::StaticClass();
    case ftWideString: return TqelLNWideStringListField::StaticClass();
    default: return TLnTable::GetFieldClass(type);
  }
}

// ---- documents -----------------------------------------------------------------------------------------

void TqelLNDataSet::SetDocuments(std::unique_ptr<TNotesDocumentCollection> documents) {
  if (!documents) {
    DropDocuments();
    return;
  }
  TqelLNDataShare& share = Share();
  if ((documents_ && documents.get() != documents_.get()) ||
      (Sharing() && share.Documents && documents.get() != share.Documents.get()))
    throw EqelLNException("LN Dataset: Docs collection already assigned.");
  documents_ = std::shared_ptr<TNotesDocumentCollection>(std::move(documents));
  if (Sharing()) share.Documents = documents_;
}

void TqelLNDataSet::CheckDocuments() const {
  if (!documents_) throw EqelLNException("Cannot perform this operation on a closed dataset");
}

bool TqelLNDataSet::CreateDocuments() {
  if (documents_) return false;
  // Another dataset of a sharing database made them.
  if (Sharing() && Share().Documents) {
    documents_ = Share().Documents;
    return true;
  }
  try {
    if (SourceKind() == skTable) return CreateTableDocuments();
    if (SourceKind() == skFormula && params_.Count() > 0) ApplyParams();
    return TLnTable::CreateDocuments();
  } catch (...) {
    DropDocuments();
    throw;
  }
}

void TqelLNDataSet::OpenDocuments() {
  const bool tracing = gCCC() && gCCC()->FTraceOn;
  if (tracing) {
    TCoreCommonConsts::DebugTrace("Enter TqelLNDataset.CreateDocs");
    TCoreCommonConsts::DebugTrace("TqelLNDataset - DocsView: " + WideToUtf8(DocsView()) + "; DocsFormula: " +
                                  Utf8(docsFormula_) + "; Formula: " + Utf8(Formula()) +
                                  "; DocsTable: " + DocsTableToStr(docsTable_) + "; Active: " + (Active() ? "1" : "0"));
  }
  Status("Get Documents");
  struct StatusEnd {
    TqelLNDataSet* ds;
    ~StatusEnd() { ds->Status(""); }
  } end{this};
  if (documents_) {
    TLnTable::OpenDocuments();
    return;
  }
  if (!gettingFields_ && OnGetMaxRecords) {
    int32_t max = int32_t(MaxRecords());
    if (OnGetMaxRecords(max)) SetMaxRecords(uint32_t(std::max(max, 0)));
  }
  TLnTable::OpenDocuments();
  if (!documents_) throw Exception("Cannot perform this operation on a closed dataset (1)");
  const bool sharing = Sharing();
  if (!rawMode_) {
    try {
      // The other datasets of a sharing database built the document lists already.
      if (!sharing || !OthersOpen()) {
        Share().SortedDocs.clear();
        DoSortID();
        Share().UniqueDocs.clear();
        DoDocsID();
        if (!sharing) Share().SortedDocs.clear();
      }
      DoMulti();
      if (!sharing) Share().UniqueDocs.clear();
      DoCalcFields(false);
      DoFilter();
      DoSort();
    } catch (...) {
      // A failed open keeps nothing of its own: the next open builds the rows again.
      ClearRows();
      if (!OthersOpen()) {
        Share().Cache.Clear();
        Share().SortedDocs.clear();
        Share().UniqueDocs.clear();
      }
      CloseDocuments();
      throw;
    }
  }
  if (CacheValues() && documents_->Count() > 0) {
    const int columns = OthersOpen() ? std::max<int>(Share().Cache.ColCount(), dataFields_->Count()) : dataFields_->Count();
    Share().Cache.SetSize(columns, documents_->Count());
  }
  if (tracing) TCoreCommonConsts::DebugTrace("Leave TqelLNDataset.CreateDocs: Docs=" + std::to_string(documents_->Count()));
}

void TqelLNDataSet::CloseDocuments() { TLnTable::CloseDocuments(); }

void TqelLNDataSet::DropDocuments() {
  const bool last = !OthersOpen();
  TqelLNDataShare& share = Share();
  if (Sharing() && last && (!documents_ || share.Documents == documents_)) share.Documents.reset();
  documents_.reset();
}

void TqelLNDataSet::AddSummaryItems(std::vector<AnsiString>& names) {
  for (int i = 0; i < dataFields_->Count(); ++i) {
    const TqelLNField* d = dataFields_->Items(i);
    if (!d->Column().empty()) names.push_back(Utf8ToNative(d->Column()));
    if (!d->Field().empty()) names.push_back(Utf8ToNative(d->Field()));
  }
}

// ---- opening and closing -----------------------------------------------------------------------------------

void TqelLNDataSet::OpenCursor() {
  Status("Open");
  struct StatusEnd {
    TqelLNDataSet* ds;
    ~StatusEnd() { ds->Status(""); }
  } end{this};
  for (int i = 0; i < dataFields_->Count(); ++i) dataFields_->Items(i)->UpdateFromColumn();
  openedForData_ = true;
  ClearRows();
  if (!documents_ && TableName().empty() && !docsFormula_.empty()) {
    if (detailLink_.DataSet()) BindParamsToMaster();
    if (params_.Count() > 0) ApplyParams();
  }
  TLnTable::OpenCursor();
}

void TqelLNDataSet::InternalOpen() {
  openedForData_ = true;
  dataFields_->CheckNoLinks();
  TLnTable::InternalOpen();
}

void TqelLNDataSet::AddFieldDefs() {
  for (int i = 0; i < dataFields_->Count(); ++i) {
    TqelLNField* d = dataFields_->Items(i);
    if (!d->Visible()) continue;
    const TFieldType type = FieldTypeOf(d->DataType());
    TFieldDef* def = FieldDefs().Add(Utf8ToNative(d->Name()), type, int32_t(StringSize()));
    d->FieldDefLink = def;
  }
}

void TqelLNDataSet::DoCreateFields() {
  CreateFields();
  for (TField* f : Fields()) {
    TqelLNField* d = dataFields_->FindByDataSetField(f);
    if (!d) d = dataFields_->FindByName(f->FieldName);
    if (!d) throw EqelLNException("Field '" + Utf8(f->FieldName) + "' not found");
    d->FieldLink = f;
    if (dynamic_cast<TqelLNNumberRangeField*>(f) || dynamic_cast<TqelLNTimeRangeField*>(f) ||
        dynamic_cast<TqelLNWideStringListField*>(f))
      f->Assign(d);
    f->DisplayLabel.clear();
  }
  BindFields(true);
}

void TqelLNDataSet::ClearRows() {
  rowDocs_.clear();
  indexFields_.clear();
  multiIndexes_.clear();
  filterList_.clear();
  filterEmpty_ = false;
  sortOrder_.clear();
}

void TqelLNDataSet::InternalClose() {
  TLnTable::InternalClose();
  ClearRows();
  dataFields_->ClearLinks();
  if (!OthersOpen()) {
    Share().Cache.Clear();
    Share().SortedDocs.clear();
    Share().UniqueDocs.clear();
  }
  openedForData_ = false;
}

void TqelLNDataSet::CloseCursor() {
  TLnTable::CloseCursor();
  if (!rowDocs_.empty() || !sortOrder_.empty() || !filterList_.empty() || (Share().Cache.ColCount() > 0 && !OthersOpen()))
    throw EqelLNException("Invalid initialization (1).");
  dataFields_->CheckNoLinks();
  openedForData_ = false;
}

// ---- values ---------------------------------------------------------------------------------------------------

TqelLNField* TqelLNDataSet::AsDescriptor(TObject* field) const {
  // The descriptors themselves are what comes here: finding one by address spares the type
  // check that each value read would otherwise make.
  for (int i = 0; i < dataFields_->Count(); ++i)
    if (dataFields_->Items(i) == field) return dataFields_->Items(i);
  return dynamic_cast<TqelLNField*>(field);
}

TqelLNField* TqelLNDataSet::DescriptorOf(TObject* field) const {
  if (!field) return nullptr;
  for (int i = 0; i < dataFields_->Count(); ++i) {
    TqelLNField* d = dataFields_->Items(i);
    if (d == field || d->FieldLink == field) return d;
  }
  if (auto* d = dynamic_cast<TqelLNField*>(field)) return d;
  if (auto* f = dynamic_cast<TField*>(field)) return dataFields_->FindByFieldLink(f);
  return nullptr;
}

bool TqelLNDataSet::GetFieldValue(int32_t docIndex, int32_t rowKey, int32_t fieldIndex, TObject* field, int32_t& count,
                                  bool& cacheable, Variant& value, std::unique_ptr<TNotesDocument>& document,
                                  const AnsiString& fieldName, TFieldType fieldType) {
  TqelLNField* d = DescriptorOf(field);
  // A descriptor passed as itself comes with its own name and type: only a dataset field is checked.
  if (d && d != field) {
    if (!TypeMatches(d->DataType(), fieldType)) throw EqelLNException("Invalid data type (" + Utf8(fieldName) + ").");
    if (!SameNativeName(d->Name(), fieldName)) throw EqelLNException("Invalid field name (" + Utf8(fieldName) + ").");
  }
  TObject* source = d ? static_cast<TObject*>(d) : field;
  if (!CacheValues() || !d)
    return TLnTable::GetFieldValue(docIndex, rowKey, fieldIndex, source, count, cacheable, value, document, fieldName,
                                   fieldType);
  const int column = d->Index();
  if (column < 0) throw EqelLNException("Invalid field index (" + std::to_string(column) + ").");
  value = Variant();
  count = 0;
  Variant cached;
  if (Share().Cache.TryGetChecked(column, docIndex, cached)) {
    const bool result = cached.IsArray() || !cached.IsEmpty();
    value = std::move(cached);
    if (result) SelectMultiValue(docIndex, rowKey, 0, true, d, count, value);
    return result;
  }
  cacheable = true;
  bool result = true;
  if (!GetSpecialFieldValue(docIndex, fieldType, d, cacheable, value, document, fieldName))
    result = GetDocumentFieldValue(docIndex, fieldType, d, cacheable, value, document, fieldName);
  if (cacheable) Share().Cache.PutChecked(column, docIndex, result ? value : Variant());
  return FinishFieldValue(result, docIndex, rowKey, d, count, value, fieldName, fieldType);
}

void TqelLNDataSet::SelectMultiValue(int32_t docIndex, int32_t rowKey, int32_t valueIndex, bool multiple,
                                     TObject* field, int32_t& count, Variant& value) {
  auto* d = AsDescriptor(field);
  if (!d) throw EqelLNException("Invalid Object type (2).");
  switch (d->MultiType()) {
    case lmValue:
      multiple = false;
      valueIndex = int32_t(d->MultiValue());
      break;
    case lmSeparator: multiple = true; break;
    case lmIndex:
      if (rawMode_ || rowKey == -1) {
        multiple = true;
      } else {
        multiple = false;
        valueIndex = MultiValueIndex(d, rowKey);
      }
      break;
    case lmIndexValue: {
      multiple = true;
      const int32_t other = int32_t(d->MultiValue());
      if (rowKey != -1 && other >= 0 && other < dataFields_->Count() &&
          dataFields_->Items(other)->MultiType() == lmIndex) {
        multiple = false;
        valueIndex = MultiValueIndex(dataFields_->Items(other), rowKey);
      }
      break;
    }
    default: throw EqelLNException("Invalid MultiType.");
  }
  TLnTable::SelectMultiValue(docIndex, rowKey, valueIndex, multiple, d, count, value);
}

bool TqelLNDataSet::ReadSummary(int32_t docIndex, TqelLNField& d, const Utf8String& name, TFieldType fieldType,
                                Variant& value) {
  if (!useSummary_ || !documents_ || name.empty()) return false;
  int position = d.SummaryIndex;
  Variant v;
  // A known position finds the value without the name.
  const bool found =
      documents_->GetValue(docIndex, position >= 0 ? AnsiString() : Utf8ToNative(name), v, position) && position != -1;
  d.SummaryIndex = position;
  if (!found) return false;
  if (v.IsEmpty()) v = ShowDataErrors ? Variant::Null() : EmptyValueOf(fieldType);
  value = std::move(v);
  return true;
}

bool TqelLNDataSet::GetSpecialFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable,
                                         Variant& value, std::unique_ptr<TNotesDocument>& document,
                                         const AnsiString& fieldName) {
  auto* d = AsDescriptor(field);
  if (!d) throw EqelLNException("Field '" + Utf8(fieldName) + "' not found");
  if (!d->Field().empty()) {
    AnsiString converted;
    const bool result =
        TLnTable::GetSpecialFieldValue(docIndex, fieldType, d, cacheable, value, document, NativeName(d->Field(), converted));
    cacheable = !result;
    return result;
  }
  bool result = false;
  if (useSummary_ && !d->Column().empty()) {
    result = ReadSummary(docIndex, *d, d->Column(), fieldType, value);
    if (!result && !TableName().empty()) {
      // A column the summary lacks has no value; an empty list would read as zero.
      value = Variant();
      result = true;
    }
  }
  if (result) {
    cacheable = false;
    return true;
  }
  if (!document && documents_ && docIndex >= 0 && docIndex < documents_->Count())
    document = documents_->OpenDocumentAt(docIndex);
  if (!document) {
    value = EmptyValueOf(fieldType);
    return true;
  }
  if (d->Formula().empty()) {
    value = Variant();
    return false;
  }
  const int kind = fieldType == ftFloat ? vkind::Float : fieldType == ftDateTime ? vkind::DateTime : vkind::WideString;
  uint16_t notesType = 0;
  Variant v;
  EvaluateFormula(document.get(), Utf8ToWide(d->Formula()), notesType, v, FixCRLF, smode::Wide, kind);
  value = v;
  return v.IsArray();
}

bool TqelLNDataSet::GetDocumentFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable,
                                          Variant& value, std::unique_ptr<TNotesDocument>& document,
                                          const AnsiString& fieldName) {
  auto* d = AsDescriptor(field);
  if (!d) throw EqelLNException("Field '" + Utf8(fieldName) + "' not found");
  bool result = false;
  if (useSummary_) {
    if (!d->Column().empty()) result = ReadSummary(docIndex, *d, d->Column(), fieldType, value);
    if (!result) result = ReadSummary(docIndex, *d, d->Field(), fieldType, value);
    cacheable = !result;
    if (!d->Column().empty() && !result && !TableName().empty()) {
      value = Variant();
      return true;
    }
  }
  if (result) return true;
  AnsiString converted;
  return TLnTable::GetDocumentFieldValue(docIndex, fieldType, d, cacheable, value, document,
                                         NativeName(d->Field(), converted));
}

bool TqelLNDataSet::GetRowFieldValue(int32_t rowKey, TField* field, Variant& value) {
  // In raw mode a record holds its document's index and has no row.
  const int32_t docIndex = rawMode_ || rowKey < 0 ? rowKey : rowDocs_.at(size_t(rowKey));
  if (rawMode_) rowKey = -1;
  value = Variant();
  std::unique_ptr<TNotesDocument> document;
  bool result = false;
  try {
    int32_t count = 0;
    bool cacheable = false;
    const bool ok = GetFieldValue(docIndex, rowKey, field->Index(), field, count, cacheable, value, document,
                                  field->FieldName, field->DataType());
    if (ok && value.IsArray() && value.HighBound() >= value.LowBound() && !value.Get(value.LowBound()).IsEmpty()) {
      result = true;
      const TVarType vt = FieldVarType(field->DataType());
      if (vt != varEmpty && !ShowDataErrors && NeverConverts(value, vt)) {
        value = Variant();
        result = false;
      } else if (vt != varEmpty && !InFieldForm(value, vt) && HasFieldElements(value, vt)) {
        // Only the list's own form differs (a typed summary list): its elements are taken over.
        value = VarArrayAsVariants(std::move(value));
      } else if (vt != varEmpty && !InFieldForm(value, vt)) {
        Variant out = VarArrayCreate(0, value.HighBound() - value.LowBound(), varVariant);
        try {
          for (int i = value.LowBound(); i <= value.HighBound(); ++i) {
            const Variant& e = value.Get(i);
            out.Put(i - value.LowBound(), e.VarType() == vt || e.IsEmpty() || e.IsNull() ? e : e.AsType(vt));
          }
          value = std::move(out);
        } catch (const EVariantError&) {
          if (ShowDataErrors) throw;
          value = Variant();
          result = false;
        }
      }
    } else {
      value = Variant();
    }
  } catch (...) {
    ReleaseDocument(docIndex, rowKey, document);
    throw;
  }
  ReleaseDocument(docIndex, rowKey, document);
  return result;
}

void TqelLNDataSet::ReleaseDocument(int32_t docIndex, int32_t rowKey, std::unique_ptr<TNotesDocument>& document) {
  if (document && !releasing_ && CacheValues()) {
    // The values the rows and the sort need reach the cache while the document is open.
    releasing_ = true;
    const bool viewSummary = useSummary_ && documents_ && !TableName().empty();
    try {
      for (int i = 0; i < dataFields_->Count(); ++i) {
        TqelLNField* d = dataFields_->Items(i);
        if (!(d->Visible() || d->MultiType() == lmIndex || (d->SortType() != lsNone && sortKind_ != lkNone))) continue;
        // A view column's value comes from the view's summary whether or not the document is
        // open, and a summary value is never cached: reading it here would be lost work.
        if (viewSummary && !d->Column().empty()) continue;
        Variant v;
        int32_t count = 0;
        bool cacheable = false;
        try {
          GetFieldValue(docIndex, rowKey, i, d, count, cacheable, v, document, Utf8ToNative(d->Name()),
                        FieldTypeOf(d->DataType()));
        } catch (const ELnException&) {
          // A value that cannot be read here fails again, and is reported, when it is asked for.
        } catch (const EqelLNException&) {
        }
      }
    } catch (...) {
      releasing_ = false;
      document.reset();
      throw;
    }
    releasing_ = false;
  }
  TLnTable::ReleaseDocument(docIndex, rowKey, document);
}

// ---- field lists -------------------------------------------------------------------------------------------------

TViewColumnItems& TqelLNDataSet::ViewColumns() {
  if (viewColumns_.Count() == 0 && !TableName().empty()) GetDocsFields(nullptr);
  return viewColumns_;
}

void TqelLNDataSet::GetDocsFields(TqelLNFields* fields) {
  const bool opened = !documents_;
  const uint32_t oldMax = MaxRecords();
  const bool oldSummary = useSummary_;
  auto restore = [&] {
    if (!opened) return;
    CloseDocuments();
    useSummary_ = oldSummary;
    if (MaxRecords() != oldMax) TLnTable::SetMaxRecords(oldMax);
    gettingFields_ = false;
  };
  try {
    if (opened) {
      gettingFields_ = true;
      // The limit without closing: the dataset is not open for its records here.
      if (!Active()) TLnTable::SetMaxRecords(initDocuments_);
      useSummary_ = false;
      OpenDocuments();
    }
    if (fields) {
      fields->Clear();
      std::set<AnsiString> seen;
      int32_t n = int32_t(initDocuments_ == 0 ? documents_->Count() : std::min<int64_t>(initDocuments_, documents_->Count()));
      if (opened) n = std::min(n, documents_->Count());
      else n = std::min(n, GetRecordCount());
      for (int32_t r = 0; r < n; ++r) {
        int32_t rowKey = -1;
        const int32_t docIndex = opened ? r : GetDocIndex(r, rowKey);
        std::unique_ptr<TNotesDocument> doc = documents_->OpenDocumentAt(docIndex);
        if (!doc) continue;
        if (seen.empty()) {
          TqelLNField* id = fields->Add();
          id->SetName("$RecordID");
          id->SetDataType(ldNumber);
          id->SetField("$RecordID");
          seen.insert("$RECORDID");
        }
        for (int i = 0; i < doc->ItemCount(); ++i) {
          const AnsiString lmbcs = doc->ItemName(i);
          const AnsiString upper = UpperCase(WideToUtf8(LMBCSToWide(lmbcs)));
          if (!seen.insert(upper).second) continue;
          TNotesItem* item = doc->GetItemLMBCS(lmbcs);
          if (item) fields->Add()->Assign(item);
        }
      }
    }
    if (viewColumns_.Count() == 0 && !TableName().empty()) {
      TNotesDatabase* db = Database()->NotesDatabase();
      const NOTEID viewNote = TNotesView::FindViewNote(db->Handle(), TableName());
      auto* qdb = dynamic_cast<TqelLNDatabase*>(Database());
      DS_GetViewColumns(*db, viewNote, qdb ? &qdb->GetAllFields() : nullptr, true, viewColumns_);
    }
    if (documents_->Count() > 0) {
      std::unique_ptr<TNotesDocument> first = documents_->OpenDocumentAt(0);
      for (int i = 0; first && i < viewColumns_.Count(); ++i) {
        TViewColumnItem* c = viewColumns_.Items(i);
        if (c->Formula.empty()) continue;
        try {
          uint16_t type = 0;
          Variant v;
          EvaluateFormula(first.get(), Utf8ToWide(c->Formula), type, v, FixCRLF, smode::Wide, vkind::Automatic);
          if (type == ntype::Number || type == ntype::NumberRange) c->NotesType = ntype::Number;
          if (type == ntype::Time || type == ntype::TimeRange) c->NotesType = ntype::Time;
        } catch (const Exception&) {
          // A column whose formula fails keeps its type.
        }
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

TqelLNFields* TqelLNDataSet::GetDocsFieldsCached() {
  TCashedFieldsMngr& cache = CashedFieldsMngr();
  std::lock_guard<std::recursive_mutex> lock(cache.Lock());
  noFields_.Clear();
  if (!Database()) return &noFields_;
  cache.SetPrefix(DbPathKey(Database()->ServerName(), Database()->DatabaseName()));
  const TSourceKind kind = SourceKind();
  const bool view = kind == skView;
  const AnsiString tableKey = std::to_string(docsTable_);
  const int index = view                 ? cache.IndexOfView(TableName())
                    : kind == skFormula ? cache.IndexOfFormula(docsFormula_)
                                        : cache.IndexOfTable(tableKey);
  if (index >= 0) return cache.FieldsAt(index);
  auto fields = std::make_unique<TqelLNFields>();
  try {
    GetDocsFields(fields.get());
  } catch (const Exception&) {
    return &noFields_;
  }
  TqelLNFields* kept = fields.release();
  if (view)
    cache.AddView(TableName(), kept);
  else if (kind == skFormula)
    cache.AddFormula(docsFormula_, kept);
  else
    cache.AddTable(tableKey, kept);
  return kept;
}

void StartupLNDataSetClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupLnTableClasses();
  StartupLNUtils();
  for (TClassRef c : {TqelLNNumberRangeField::StaticClass(), TqelLNTimeRangeField::StaticClass(),
                      TqelLNWideStringListField::StaticClass()})
    RegisterClass(c);
}

}  // namespace dozo
