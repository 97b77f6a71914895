// The dataset's cursor, state machine and data events; data sources and links.
#include "DbDataSet.h"

#include <algorithm>

#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TDataSet) {}
DOZO_CLASS_IMPL(TDataSource) {}

namespace {

// A memory stream over a field's bytes that stores them back into the field when it is freed.
class TFieldBlobStream : public TMemoryStream {
 public:
  TFieldBlobStream(TField* field, TBlobStreamMode mode) : field_(field), mode_(mode) {
    if (mode != bmWrite) {
      const AnsiString bytes = field->AsString();
      if (!bytes.empty()) TMemoryStream::Write(bytes.data(), static_cast<int32_t>(bytes.size()));
      SetPosition(0);
    }
  }
  ~TFieldBlobStream() override {
    if (mode_ == bmRead || !written_) return;
    try {
      AnsiString bytes(static_cast<const char*>(Memory()), static_cast<size_t>(Size()));
      if (bytes.empty())
        field_->Clear();
      else
        field_->SetValue(Variant(std::move(bytes)));
    } catch (...) {
      // A destructor must not throw; the field keeps its previous value.
    }
  }
  int32_t Write(const void* buffer, int32_t count) override {
    if (mode_ == bmRead) return 0;
    written_ = true;
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(int64_t n) override {
    if (mode_ != bmRead) written_ = true;
    TMemoryStream::SetSize(n);
  }

 private:
  TField* field_;
  TBlobStreamMode mode_;
  bool written_ = false;
};

bool TextMatches(const WideString& have, const WideString& want, TLocateOptions options) {
  const bool partial = (options & loPartialKey) != 0;
  const bool noCase = (options & loCaseInsensitive) != 0;
  if (partial && have.size() < want.size()) return false;
  const std::u16string_view h = partial ? std::u16string_view(have).substr(0, want.size()) : std::u16string_view(have);
  return noCase ? WideSameText(h, want) : h == want;
}

}  // namespace

// ---- lifetime and state ---------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fieldDefs_(this) {}

TDataSet::~TDataSet() {
  // Descendants close in their own destructors (their cursor is gone by now); only the
  // bookkeeping is left here.
  state_ = dsInactive;
  for (TDataSource* s : std::vector<TDataSource*>(dataSources_)) s->dataSet_ = nullptr;
  dataSources_.clear();
  DestroyFields();
  for (TField* f : fields_.list_) f->dataSet_ = nullptr;
  fields_.list_.clear();
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive && state_ != dsOpening)
    DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    Fire(BeforeOpen);
    try {
      DoOpen();
    } catch (...) {
      if (IsCursorOpen()) InternalClose();
      BindFields(false);
      if (defaultFields_) DestroyFields();
      state_ = dsInactive;
      hasRecord_ = false;
      throw;
    }
    Fire(AfterOpen);
    Fire(AfterScroll);
  } else {
    if (state_ == dsEdit || state_ == dsInsert) Cancel();
    Fire(BeforeClose);
    DoClose();
    Fire(AfterClose);
  }
}

void TDataSet::OpenCursor() {
  InternalOpen();
}

void TDataSet::CloseCursor() {
  InternalClose();
}

void TDataSet::DoOpen() {
  state_ = dsOpening;
  OpenCursor();
  active_ = TRecordBuffer{};
  hasRecord_ = false;
  state_ = dsBrowse;
  InternalFirst();
  bof_ = true;
  eof_ = !GetNextRecord();
  DataEvent(deUpdateState);
}

void TDataSet::DoClose() {
  state_ = dsInactive;
  blockReadSize_ = 0;
  hasRecord_ = false;
  active_ = TRecordBuffer{};
  spare_ = TRecordBuffer{};
  bof_ = eof_ = true;
  CloseCursor();
  BindFields(false);
  if (defaultFields_) DestroyFields();
  DataEvent(deUpdateState);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (state_ == dsEdit || state_ == dsInsert) {
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// ---- fields ------------------------------------------------------------------------------------

void TDataSet::AddField(TField* field) {
  if (field->dataSet_ == this) return;
  field->dataSet_ = this;
  fields_.list_.push_back(field);
}

void TDataSet::RemoveField(TField* field) {
  auto& l = fields_.list_;
  l.erase(std::remove(l.begin(), l.end(), field), l.end());
  field->dataSet_ = nullptr;
}

void TDataSet::UpdateFieldDefs() {
  if (fieldDefs_.Updated) return;
  InternalInitFieldDefs();
  fieldDefs_.Updated = true;
}

void TDataSet::CreateFields() {
  defaultFields_ = fields_.Count() == 0;
  if (!defaultFields_) return;
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    TFieldDef* d = fieldDefs_.Items(i);
    auto* f = static_cast<TField*>(TComponent::CreateComponent(GetFieldClass(d->DataType), this));
    f->FieldName = d->Name;
    f->dataType_ = d->DataType;
    f->Size = d->Size;
    f->Required = d->Required;
    f->DisplayLabel = d->DisplayName;
    f->Visible = d->Visible;
    f->SetTag(d->Tag);
    if (auto* ff = dynamic_cast<TFloatField*>(f); ff && d->Precision > 0) ff->Precision = d->Precision;
    AddField(f);
  }
}

void TDataSet::BindFields(bool binding) {
  for (TField* f : fields_.list_) {
    f->fieldNo_ = 0;
    if (!binding || f->FieldKind != fkData) continue;
    TFieldDef* d = fieldDefs_.Find(f->FieldName);
    if (!d) DatabaseError(W("Field '") + AnsiToWide(f->FieldName) + u"' not found", this);
    f->fieldNo_ = d->FieldNo;
    if (f->dataType_ == ftUnknown) f->dataType_ = d->DataType;
  }
}

void TDataSet::DestroyFields() {
  for (TField* f : std::vector<TField*>(fields_.list_)) {
    if (f->Owner() == this) delete f;  // the destructor leaves the list
  }
  defaultFields_ = false;
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> out;
  for (const auto& n : SplitFieldNames(names)) out.push_back(FieldByName(n));
  return out;
}

Variant TDataSet::FieldValues(std::string_view names) const {
  const auto fields = GetFieldList(names);
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(f->Value());
  return VarArrayOf(values);
}

int32_t TDataSet::StoredValueCount() const {
  int32_t n = 0;
  for (int i = 0; i < fieldDefs_.Count(); ++i) n = std::max(n, fieldDefs_.Items(i)->FieldNo);
  return n;
}

// ---- record buffers and field data -------------------------------------------------------------

TRecordBuffer* TDataSet::ActiveRecordBuffer() {
  switch (state_) {
    case dsBrowse:
    case dsBlockRead: return hasRecord_ ? &active_ : nullptr;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue: return &active_;
    case dsOldValue: return state_ == dsOldValue && savedHasRecord_ ? &saved_ : &active_;
    case dsCalcFields:
    case dsInternalCalc: return calcTarget_;
    case dsFilter: return filterTarget_;
    default: return nullptr;
  }
}

const Variant* TDataSet::BufferFieldData(const TField* field) {
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b) return nullptr;
  if (field->FieldKind != fkData) {
    const int i = field->Index();
    if (i < 0 || static_cast<size_t>(i) >= b->Calc.size()) return nullptr;
    return &b->Calc[static_cast<size_t>(i)];
  }
  const int32_t n = field->FieldNo();
  if (n <= 0 || static_cast<size_t>(n) > b->Data.size()) return nullptr;
  return &b->Data[static_cast<size_t>(n - 1)];
}

bool TDataSet::GetFieldData(TField* field, Variant& value) {
  const Variant* v = BufferFieldData(field);
  if (!v) return false;
  value = *v;
  return !(value.IsNull() || value.IsEmpty());
}

void TDataSet::SetFieldData(TField* field, const Variant& value) {
  const bool calc = field->FieldKind != fkData;
  if (calc) {
    if (state_ != dsCalcFields && state_ != dsInternalCalc && state_ != dsEdit && state_ != dsInsert)
      DatabaseError(W("Field '") + AnsiToWide(field->FieldName) + u"' cannot be modified", this);
  } else {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
      DatabaseError("Dataset not in edit or insert mode", this);
    if (field->ReadOnly) DatabaseError(W("Field '") + AnsiToWide(field->FieldName) + u"' cannot be modified", this);
  }
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b) DatabaseError("No current record", this);
  if (calc) {
    const size_t i = static_cast<size_t>(field->Index());
    if (b->Calc.size() <= i) b->Calc.resize(static_cast<size_t>(fields_.Count()), Variant::Null());
    b->Calc[i] = value;
  } else {
    const size_t n = static_cast<size_t>(field->FieldNo());
    if (n == 0) DatabaseError(W("Field '") + AnsiToWide(field->FieldName) + u"' is not bound", this);
    if (b->Data.size() < n) b->Data.resize(n, Variant::Null());
    if (field->OnValidate) field->OnValidate(field);
    b->Data[n - 1] = value;
  }
  if (state_ != dsCalcFields && state_ != dsInternalCalc && state_ != dsFilter) {
    modified_ = true;
    if (!calc) CalculateFields(active_);
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
    if (field->OnChange) field->OnChange(field);
  }
}

void TDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  buffer.Data.assign(static_cast<size_t>(StoredValueCount()), Variant::Null());
  buffer.Calc.assign(static_cast<size_t>(fields_.Count()), Variant::Null());
}

void TDataSet::GetCalcFields(TRecordBuffer& buffer) { CalculateFields(buffer); }

void TDataSet::CalculateFields(TRecordBuffer& buffer) {
  bool any = false;
  for (TField* f : fields_.list_) any = any || f->FieldKind != fkData;
  if (!any) return;
  buffer.Calc.assign(static_cast<size_t>(fields_.Count()), Variant::Null());
  const TDataSetState old = state_;
  TRecordBuffer* oldTarget = calcTarget_;
  state_ = dsCalcFields;
  calcTarget_ = &buffer;
  try {
    for (TField* f : fields_.list_) {
      if (f->FieldKind != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active()) continue;
      const Variant keys = FieldValues(f->KeyFields);
      buffer.Calc[static_cast<size_t>(f->Index())] =
          f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
    }
    if (OnCalcFields) OnCalcFields(this);
  } catch (...) {
    state_ = old;
    calcTarget_ = oldTarget;
    throw;
  }
  state_ = old;
  calcTarget_ = oldTarget;
}

// ---- navigation --------------------------------------------------------------------------------

TGetResult TDataSet::FetchFiltered(TRecordBuffer& buffer, TGetMode mode) {
  for (;;) {
    buffer.Calc.clear();
    const TGetResult r = GetRecord(buffer, mode, true);
    if (r != grOK) return r;
    GetCalcFields(buffer);
    if (!filtered_ || !(OnFilterRecord || FiltersRecords())) return r;
    if (FilterPasses(buffer)) return r;
    if (mode == gmCurrent) mode = gmNext;
  }
}

bool TDataSet::FilterPasses(TRecordBuffer& buffer) {
  bool accept = true;
  const TDataSetState old = state_;
  TRecordBuffer* oldTarget = filterTarget_;
  state_ = dsFilter;
  filterTarget_ = &buffer;
  try {
    if (OnFilterRecord) OnFilterRecord(this, accept);
    if (accept) accept = FilterAccepts();
  } catch (...) {
    state_ = old;
    filterTarget_ = oldTarget;
    throw;
  }
  state_ = old;
  filterTarget_ = oldTarget;
  return accept;
}

bool TDataSet::RecordAccepted(TRecordBuffer& buffer) {
  GetCalcFields(buffer);
  if (!filtered_ || !(OnFilterRecord || FiltersRecords())) return true;
  return FilterPasses(buffer);
}

void TDataSet::SetBlockReadSize(int32_t value) {
  if (value == blockReadSize_) return;
  if (value > 0 || value < -1) {
    CheckActive();
    CheckBrowseMode();
    blockReadSize_ = value;
    SetState(dsBlockRead);
  } else {
    blockReadSize_ = 0;
    if (state_ == dsBlockRead) {
      SetState(dsBrowse);
      DataEvent(deDataSetChange);
    }
  }
}

bool TDataSet::FetchActive(TGetMode mode) {
  if (hasRecord_) InternalSetToRecord(active_);
  if (fetching_) {
    // A move from inside a fetch (a filter or calculation that walks this dataset) gets a
    // buffer of its own: the spare one is being filled.
    TRecordBuffer b;
    if (FetchFiltered(b, mode) != grOK) return false;
    active_ = std::move(b);
    hasRecord_ = true;
    return true;
  }
  // The previous record's buffer is filled again, so a walk allocates no buffer per record and
  // the stored values are assigned over the earlier ones (GetRecord sets all of them). The rest
  // starts as in a new buffer.
  spare_.Calc.clear();
  spare_.Bookmark.clear();
  spare_.BookmarkFlag = bfCurrent;
  spare_.RecNo = -1;
  spare_.Tag = 0;
  fetching_ = true;
  TGetResult r;
  try {
    r = FetchFiltered(spare_, mode);
  } catch (...) {
    fetching_ = false;
    throw;
  }
  fetching_ = false;
  if (r != grOK) return false;
  std::swap(active_, spare_);
  hasRecord_ = true;
  return true;
}

bool TDataSet::GetNextRecord() { return FetchActive(gmNext); }

bool TDataSet::GetPriorRecord() { return FetchActive(gmPrior); }

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalFirst();
  hasRecord_ = false;
  const bool got = GetNextRecord();
  bof_ = true;
  eof_ = !got;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalLast();
  hasRecord_ = false;
  const bool got = GetPriorRecord();
  eof_ = true;
  bof_ = !got;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  Fire(BeforeScroll);
  if (distance > 0) {
    bof_ = false;
    while (moved < distance) {
      if (!GetNextRecord()) {
        eof_ = true;
        break;
      }
      ++moved;
    }
  } else {
    eof_ = false;
    while (moved > distance) {
      if (!GetPriorRecord()) {
        bof_ = true;
        break;
      }
      --moved;
    }
  }
  DataEvent(deDataSetScroll, moved);
  Fire(AfterScroll);
  return moved;
}

void TDataSet::Next() {
  if (!eof_ || state_ == dsEdit || state_ == dsInsert) MoveBy(1);
}

void TDataSet::Prior() {
  if (!bof_ || state_ == dsEdit || state_ == dsInsert) MoveBy(-1);
}

void TDataSet::ResyncCore() {
  if (!hasRecord_) {
    InternalFirst();
    const bool got = GetNextRecord();
    bof_ = true;
    eof_ = !got;
    return;
  }
  InternalSetToRecord(active_);
  TRecordBuffer b;
  if (FetchFiltered(b, gmCurrent) == grOK) {
    active_ = std::move(b);
    return;
  }
  if (FetchFiltered(b, gmPrior) == grOK) {
    active_ = std::move(b);
    eof_ = false;
    return;
  }
  InternalFirst();
  hasRecord_ = false;
  const bool got = GetNextRecord();
  bof_ = true;
  eof_ = !got;
}

void TDataSet::Resync() {
  CheckActive();
  ResyncCore();
  DataEvent(deDataSetChange);
}

std::unique_ptr<TDataSet> TDataSet::CloneCursor() { DatabaseError("This dataset cannot make a clone", this); }

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  InternalRefresh();
  Resync();
  Fire(AfterRefresh);
}

int32_t TDataSet::GetRecordCount() {
  // Counted by walking: descendants that know better answer themselves.
  if (!Active()) return 0;
  const TBookmark here = hasRecord_ ? GetBookmark() : TBookmark{};
  int32_t n = 0;
  DisableControls();
  try {
    TRecordBuffer save = active_;
    const bool saveHas = hasRecord_, saveBof = bof_, saveEof = eof_;
    InternalFirst();
    TRecordBuffer b;
    while (FetchFiltered(b, gmNext) == grOK) ++n;
    active_ = std::move(save);
    hasRecord_ = saveHas;
    bof_ = saveBof;
    eof_ = saveEof;
    if (hasRecord_) InternalSetToRecord(active_);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  (void)here;
  return n;
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  filtered_ = value;
  if (Active()) {
    CheckBrowseMode();
    First();
  }
}

// ---- bookmarks ---------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  if (!BookmarksSupported() || !hasRecord_ || state_ == dsInsert) return {};
  return active_.Bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) DatabaseError("Bookmark is not available", this);
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  TRecordBuffer b;
  if (FetchFiltered(b, gmCurrent) == grOK) {
    active_ = std::move(b);
    hasRecord_ = true;
    bof_ = eof_ = false;
  } else {
    ResyncCore();
  }
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : (a.empty() ? -1 : 1);
  const int64_t x = BookmarkToInt(a), y = BookmarkToInt(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- changes -----------------------------------------------------------------------------------

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  if (!hasRecord_) {
    Append();
    return;
  }
  Fire(BeforeEdit);
  InternalEdit();
  saved_ = active_;
  savedHasRecord_ = true;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

void TDataSet::BeginInsert(bool append) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  CheckCanInsert();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  saved_ = active_;
  savedHasRecord_ = hasRecord_;
  TRecordBuffer b;
  InternalInitRecord(b);
  if (append) {
    b.BookmarkFlag = bfEOF;  // appended at the end
  } else {
    b.BookmarkFlag = bfInserted;
    b.Bookmark = hasRecord_ ? active_.Bookmark : TBookmark{};  // insert before the current record
  }
  active_ = std::move(b);
  InternalInsert();
  state_ = dsInsert;
  modified_ = false;
  DataEvent(deUpdateState);
  if (OnNewRecord) OnNewRecord(this);
  CalculateFields(active_);
  modified_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord);
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_.list_)
    if (f->Required && !f->ReadOnly && f->FieldKind == fkData && f->IsNull())
      DatabaseError(W("Field '") + f->GetDisplayLabel() + u"' must have a value", this);
}

void TDataSet::InternalPost() { DatabaseError("Dataset cannot store records", this); }

void TDataSet::InternalDelete() { DatabaseError("Dataset cannot delete records", this); }

void TDataSet::Post() {
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(BeforePost);
  CheckRequiredFields();
  InternalPost();
  hasRecord_ = true;
  active_.BookmarkFlag = bfCurrent;
  savedHasRecord_ = false;
  SetState(dsBrowse);
  ResyncCore();
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  const bool inserting = state_ == dsInsert;
  InternalCancel();
  active_ = saved_;
  hasRecord_ = savedHasRecord_;
  savedHasRecord_ = false;
  SetState(dsBrowse);
  if (inserting) ResyncCore();
  DataEvent(deDataSetChange);
  Fire(AfterCancel);
  if (inserting) Fire(AfterScroll);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (!hasRecord_) DatabaseError("Cannot perform this operation on an empty dataset", this);
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  InternalDelete();
  savedHasRecord_ = false;
  SetState(dsBrowse);
  // The cursor stands where the next record is: take it, else the one before.
  TRecordBuffer b;
  if (FetchFiltered(b, gmCurrent) == grOK) {
    active_ = std::move(b);
    hasRecord_ = true;
    bof_ = eof_ = false;
  } else if (FetchFiltered(b, gmPrior) == grOK) {
    active_ = std::move(b);
    hasRecord_ = true;
    bof_ = false;
    eof_ = true;
  } else {
    hasRecord_ = false;
    bof_ = eof_ = true;
  }
  DataEvent(deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::ClearFields() {
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  for (auto& v : active_.Data) v = Variant::Null();
  CalculateFields(active_);
  DataEvent(deRecordChange);
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  size_t i = 0;
  for (TField* f : fields_.list_) {
    if (f->FieldKind != fkData) continue;
    if (i >= values.size()) break;
    f->SetValue(values[i++]);
  }
  Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
  Insert();
  size_t i = 0;
  for (TField* f : fields_.list_) {
    if (f->FieldKind != fkData) continue;
    if (i >= values.size()) break;
    f->SetValue(values[i++]);
  }
  Post();
}

// ---- search ------------------------------------------------------------------------------------

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Variant want = fields.size() == 1 && !keyValues.IsArray()
                             ? keyValues
                             : keyValues.Get(keyValues.LowBound() + static_cast<int>(i));
    const Variant have = fields[i]->Value();
    if (want.IsNull() || want.IsEmpty()) {
      if (!have.IsNull()) return false;
      continue;
    }
    if (have.IsNull()) return false;
    if (VarIsStr(want) || VarIsStr(have)) {
      if (options != 0 || VarIsStr(have)) {
        if (!TextMatches(fields[i]->AsWideString(), want.AsWideString(), options)) return false;
        continue;
      }
    }
    if (!VarSameValue(have, want)) return false;
  }
  return true;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  const auto fields = GetFieldList(keyFields);
  if (fields.empty()) return false;
  if (fields.size() > 1 && (!keyValues.IsArray() ||
                            keyValues.HighBound() - keyValues.LowBound() + 1 != static_cast<int>(fields.size())))
    DatabaseError("Locate needs one key value per key field", this);
  TRecordBuffer save = active_;
  const bool saveHas = hasRecord_, saveBof = bof_, saveEof = eof_;
  bool found = false;
  DisableControls();
  try {
    InternalFirst();
    hasRecord_ = false;
    while (GetNextRecord()) {
      if (RecordMatches(fields, keyValues, options)) {
        found = true;
        break;
      }
    }
  } catch (...) {
    active_ = std::move(save);
    hasRecord_ = saveHas;
    bof_ = saveBof;
    eof_ = saveEof;
    if (hasRecord_) InternalSetToRecord(active_);
    EnableControls();
    throw;
  }
  if (found) {
    TRecordBuffer hit = std::move(active_);
    active_ = std::move(save);  // BeforeScroll sees the old record
    if (saveHas) InternalSetToRecord(active_);
    Fire(BeforeScroll);
    active_ = std::move(hit);
    hasRecord_ = true;
    InternalSetToRecord(active_);
    bof_ = eof_ = false;
    DataEvent(deDataSetChange);
    EnableControls();
    Fire(AfterScroll);
    return true;
  }
  active_ = std::move(save);
  hasRecord_ = saveHas;
  bof_ = saveBof;
  eof_ = saveEof;
  if (hasRecord_) InternalSetToRecord(active_);
  EnableControls();
  return false;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  CheckBrowseMode();
  const auto fields = GetFieldList(keyFields);
  const auto results = GetFieldList(resultFields);
  TRecordBuffer save = active_;
  const bool saveHas = hasRecord_, saveBof = bof_, saveEof = eof_;
  Variant result = Variant::Null();
  DisableControls();
  const bool wasPending = pendingChange_;
  try {
    InternalFirst();
    hasRecord_ = false;
    while (GetNextRecord()) {
      if (RecordMatches(fields, keyValues, 0)) {
        result = FieldValues(resultFields);
        break;
      }
    }
  } catch (...) {
    active_ = std::move(save);
    hasRecord_ = saveHas;
    bof_ = saveBof;
    eof_ = saveEof;
    if (hasRecord_) InternalSetToRecord(active_);
    pendingChange_ = wasPending;
    EnableControls();
    throw;
  }
  active_ = std::move(save);
  hasRecord_ = saveHas;
  bof_ = saveBof;
  eof_ = saveEof;
  if (hasRecord_) InternalSetToRecord(active_);
  pendingChange_ = wasPending;  // nothing moved for the controls
  EnableControls();
  (void)results;
  return result;
}

// ---- controls and events -----------------------------------------------------------------------

void TDataSet::DisableControls() {
  if (disableCount_++ == 0) {
    pendingChange_ = false;
    pendingState_ = false;
  }
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  if (pendingState_) DataEvent(deUpdateState);
  if (pendingChange_ || pendingState_) DataEvent(deDataSetChange);
  pendingChange_ = pendingState_ = false;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // A bulk reader moves the cursor unseen.
  if (state_ == dsBlockRead && event != deUpdateState) return;
  if (disableCount_ > 0) {
    if (event == deUpdateState)
      pendingState_ = true;
    else if (event != deCheckBrowseMode && event != deUpdateRecord)
      pendingChange_ = true;
    if (event != deCheckBrowseMode && event != deUpdateRecord) return;
  }
  if (dataSources_.empty()) return;
  for (TDataSource* s : std::vector<TDataSource*>(dataSources_)) s->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
    dataSources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TFieldBlobStream>(field, mode);
}

// ---- TDataSource ---------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
  if (dataSet_) dataSet_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    dataSet_->RemoveFreeNotification(this);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->AddDataSource(this);
    dataSet_->FreeNotification(this);
  }
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->UpdateState();
  lastState_ = State();
}

void TDataSource::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == dataSet_) {
    dataSet_ = nullptr;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->UpdateState();
  }
}

void TDataSource::Edit() {
  if (AutoEdit && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::NotifyLinks(TDataEvent event, intptr_t info) {
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    const TDataSetState s = State();
    if (s != lastState_) {
      lastState_ = s;
      NotifyLinks(event, info);
      if (OnStateChange) OnStateChange(this);
    }
    return;
  }
  if (!enabled_) return;
  NotifyLinks(event, info);
  if (event == deFieldChange) {
    if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
  } else if (event == deRecordChange || event == deDataSetChange || event == deDataSetScroll ||
             event == deLayoutChange) {
    if (OnDataChange) OnDataChange(this, nullptr);
  } else if (event == deUpdateRecord) {
    if (OnUpdateData) OnUpdateData(this);
  }
}

// ---- TDataLink -----------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  if (dataSource_) {
    auto& l = dataSource_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_) {
    auto& l = dataSource_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  dataSource_ = source;
  if (dataSource_) dataSource_->links_.push_back(this);
  UpdateState();
}

void TDataLink::UpdateState() {
  const bool active = dataSource_ && dataSource_->Enabled() && dataSource_->DataSet() &&
                      dataSource_->DataSet()->Active();
  if (active != active_) {
    active_ = active;
    ActiveChanged();
  }
  const bool editing = active_ && (dataSource_->State() == dsEdit || dataSource_->State() == dsInsert) && !ReadOnly;
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

bool TDataLink::Edit() {
  if (!ReadOnly && dataSource_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(info)); break;
    default: break;
  }
}

// ---- TMasterDataLink -----------------------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const AnsiString& names) {
  if (names == fieldNames_) return;
  fieldNames_ = names;
  UpdateFields();
}

void TMasterDataLink::UpdateFields() {
  fields_.clear();
  if (Active() && DataSet()) fields_ = DataSet()->GetFieldList(fieldNames_);
  if (Active() && OnMasterChange) OnMasterChange();
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    fields_ = DataSet()->GetFieldList(fieldNames_);
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { UpdateFields(); }

void TMasterDataLink::RecordChanged(TField* field) {
  if (!OnMasterChange || !DataSet() || DataSet()->State() == dsInsert) return;
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  OnMasterChange();
}

void StartupDbLibrary() {
  static bool done = false;
  if (done) return;
  done = true;
  for (TClassRef c : {TStringField::StaticClass(), TWideStringField::StaticClass(), TIntegerField::StaticClass(),
                      TSmallintField::StaticClass(), TWordField::StaticClass(), TAutoIncField::StaticClass(),
                      TLargeintField::StaticClass(), TFloatField::StaticClass(), TCurrencyField::StaticClass(),
                      TBooleanField::StaticClass(), TDateTimeField::StaticClass(), TDateField::StaticClass(),
                      TTimeField::StaticClass(), TBlobField::StaticClass(), TMemoField::StaticClass(),
                      TGraphicField::StaticClass(), TVariantField::StaticClass(), TDataSource::StaticClass()})
    RegisterClass(c);
}

}  // namespace dozo
