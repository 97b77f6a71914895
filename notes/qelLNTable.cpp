#include "qelLNTable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"
#include "qelLNFieldClasses.h"

namespace dozo {

DOZO_CLASS_IMPL(TLnDatabase) {}
DOZO_CLASS_IMPL(TLnTable) {}

namespace {

std::string Utf8(const AnsiString& native) { return WideToUtf8(AnsiToWide(native)); }

bool IsListType(TFieldType t) { return t == ftFloat || t == ftDateTime || t == ftWideString; }

// Byte for byte: slots are binary.
bool SameSlot(const Variant& a, const Variant& b) {
  if (a.VarType() == varString && b.VarType() == varString) return a.AsAnsiString() == b.AsAnsiString();
  return a.VarType() == b.VarType() && (a.IsNull() || a.IsEmpty());
}

}  // namespace

uint32_t FTSearchFlags(TFTSearchOptions options) {
  static constexpr uint32_t kFlags[] = {0x20, 0x40, 0x10000, 0x200, 0x400, 0x4000};
  uint32_t flags = 0;
  for (int i = 0; i < 6; ++i)
    if (options & (1u << i)) flags |= kFlags[i];
  return flags;
}

TFieldType NotesTypeToFieldType(uint16_t t) {
  switch (t) {
    case 0x0500:
    case 0x0501: return ftWideString;
    case 0x0300:
    case 0x0301: return ftFloat;
    case 0x0400:
    case 0x0401: return ftDateTime;
    case 0x0600:
    case 0x0700:
    case 0x0002: return ftBytes;
    case 0x0000: return ftUnknown;
    case 0x0001: return ftFmtMemo;
    case 0x0003: return ftBlob;
    case 0x0004:
    case 0x0007: return ftReference;
    case 0x0008:
    case 0x0009:
    case 0x000A:
    case 0x000B: return ftVarBytes;
    default: return ftUnknown;
  }
}

TVarType FieldVarType(TFieldType type) {
  switch (type) {
    case ftFloat: return varDouble;
    case ftDateTime: return varDate;
    case ftWideString: return varOleStr;
    default: return varEmpty;
  }
}

Variant MakeVarArray(TVarType type, const Variant& value) {
  if (type == varString) type = varOleStr;
  Variant list = VarArrayCreate(0, 0, varVariant);
  list.Put(0, value.IsEmpty() || value.IsNull() ? value : value.AsType(type));
  return list;
}

AnsiString EncodeLnSlot(TFieldType type, int32_t textSize, uint32_t limit, int32_t slotSize, const Variant& list) {
  AnsiString slot(size_t(std::max(slotSize, 0)), '\0');
  if (slot.size() < 3 || list.IsNull() || list.IsEmpty() || !list.IsArray()) return slot;
  const bool text = type == ftWideString;
  size_t n = size_t(std::max(0, list.HighBound() - list.LowBound() + 1));
  if (limit > 0 && n > limit) n = limit;
  n = std::min<size_t>(n, 0xFFFF);
  size_t pos = 3, written = 0;
  auto put16 = [&](size_t at, uint16_t v) {
    slot[at] = char(v & 0xFF);
    slot[at + 1] = char(v >> 8);
  };
  for (size_t i = 0; i < n; ++i) {
    const Variant& e = list.Get(list.LowBound() + int(i));
    if (text) {
      WideString w = e.IsEmpty() || e.IsNull() ? WideString() : e.AsWideString();
      if (textSize >= 0) CutWideText(w, size_t(textSize));
      CutWideText(w, 0xFFFE);
      const size_t need = 2 + 2 * (w.size() + 1);
      if (slot.size() - pos < need) break;
      put16(pos, uint16_t(w.size() + 1));
      for (size_t k = 0; k < w.size(); ++k) put16(pos + 2 + 2 * k, uint16_t(w[k]));
      pos += need;  // the terminating zero is already there
    } else {
      const double d = e.IsEmpty() || e.IsNull() ? 0.0 : e.AsDouble();
      if (slot.size() - pos < 8) break;
      std::memcpy(&slot[pos], &d, 8);
      pos += 8;
    }
    ++written;
  }
  slot[0] = 1;
  put16(1, uint16_t(written));
  return slot;
}

bool DecodeLnSlot(std::string_view slot, TFieldType type, Variant& list) {
  list = Variant();
  if (slot.size() < 3 || slot[0] != 1) return false;
  auto get16 = [&](size_t at) { return uint16_t(uint8_t(slot[at]) | (uint8_t(slot[at + 1]) << 8)); };
  const size_t count = get16(1);
  std::vector<Variant> values;
  size_t pos = 3;
  for (size_t i = 0; i < count; ++i) {
    if (type == ftWideString) {
      if (slot.size() - pos < 2) break;
      const size_t chars = get16(pos);
      if (chars == 0 || (slot.size() - pos - 2) / 2 < chars) break;
      WideString w(chars - 1, u'\0');
      for (size_t k = 0; k + 1 < chars; ++k) w[k] = char16_t(get16(pos + 2 + 2 * k));
      values.emplace_back(std::move(w));
      pos += 2 + 2 * chars;
    } else {
      if (slot.size() - pos < 8) break;
      double d;
      std::memcpy(&d, slot.data() + pos, 8);
      values.emplace_back(d);
      pos += 8;
    }
  }
  list = VarArrayCreate(0, int(values.size()) - 1, varVariant);
  for (size_t i = 0; i < values.size(); ++i) list.Put(int(i), values[i]);
  return true;
}

// ---- TLnDatabase ---------------------------------------------------------------------------------

TLnDatabase::TLnDatabase(TComponent* owner) : TComponent(owner), database_(std::make_unique<TNotesDatabase>()) {}

TLnDatabase::~TLnDatabase() {
  try {
    SetActive(false);
  } catch (...) {
  }
  tables_.clear();
}

void TLnDatabase::SetActive(bool value) {
  if (value && database_->Path().empty()) throw ECompLnException("Database name not specified.");
  database_->SetActive(value);
  if (!value) {
    // Closing a table unregisters it: walk a copy, last registered first.
    const std::vector<TLnTable*> tables(tables_.rbegin(), tables_.rend());
    for (TLnTable* t : tables) t->Close();
    tables_.clear();
  }
}

void TLnDatabase::SetServerName(const WideString& name) {
  if (name == database_->Server()) return;
  SetActive(false);
  database_->SetServer(name);
}

void TLnDatabase::SetDatabaseName(const WideString& name) {
  if (name == database_->Path()) return;
  SetActive(false);
  database_->SetPath(name);
}

// ---- TLnTable: configuration ---------------------------------------------------------------------

TLnTable::TLnTable(TComponent* owner) : TDataSet(owner) {}

TLnTable::~TLnTable() {
  try {
    Close();
  } catch (...) {
  }
  SetDatabase(nullptr);
}

void TLnTable::SetDatabase(TLnDatabase* database) {
  if (database == database_) return;
  if (database_) {
    Close();
    auto& list = database_->tables_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    database_->RemoveFreeNotification(this);
  }
  database_ = database;
  if (database_) database_->FreeNotification(this);
}

void TLnTable::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == TOperation::opRemove && component == database_) {
    Close();
    database_ = nullptr;
  }
}

void TLnTable::SetFormula(const AnsiString& formula) {
  if (formula == formula_) return;
  Close();
  formula_ = formula;
  if (!formula.empty()) tableName_.clear();
}

void TLnTable::SetTableName(const WideString& name) {
  if (name == tableName_) return;
  Close();
  tableName_ = name;
  if (!name.empty()) formula_.clear();
}

void TLnTable::SetMaxRecords(uint32_t value) {
  if (value == maxRecords_) return;
  Close();
  maxRecords_ = value;
}

uint32_t TLnTable::ValueLimit(TFieldType type) const {
  switch (type) {
    case ftFloat: return numberValues_;
    case ftDateTime: return timeValues_;
    case ftWideString: return stringValues_;
    default: return 0;
  }
}

TClassRef TLnTable::GetFieldClass(TFieldType type) const {
  switch (type) {
    case ftFloat: return TNumberRangeField::StaticClass();
    case ftDateTime: return TTimeRangeField::StaticClass();
    case ftWideString: return TWideStringListField::StaticClass();
    default: return TDataSet::GetFieldClass(type);
  }
}

// ---- progress ----------------------------------------------------------------------------------------

void TLnTable::DoProgressStart(uint8_t kind, int32_t total) {
  if (total < 0) progressCounter_ = -1;
  if (!OnProgressStart) return;
  bool cont = true;
  OnProgressStart(kind, total, cont);
  if (!cont) throw EAbort("Operation aborted");
}

void TLnTable::DoProgress(uint8_t kind, int32_t current, int32_t total) {
  if (!OnProgress) return;
  if (current < 0 && total < 0) current = ++progressCounter_;
  bool cont = true;
  OnProgress(kind, current, total, cont);
  if (kind < 1 || kind > 13) cont = false;
  if (!cont) throw EAbort("Operation aborted");
}

void TLnTable::DoProgressEnd(uint8_t kind) {
  if (!OnProgressEnd) return;
  bool cont = true;
  OnProgressEnd(kind, cont);
  if (!cont) throw EAbort("Operation aborted");
}

TNotesCallbacks TLnTable::NotesCallbacks() {
  // The client layer answers a stop by ending its read; the same answer then ends ours.
  TNotesCallbacks c;
  if (OnProgressStart)
    c.OnStart = [this](int kind, int total, bool& cont) { OnProgressStart(uint8_t(kind), total, cont); };
  if (OnProgress)
    c.OnProgress = [this](int kind, int position, bool& cont, int total) {
      OnProgress(uint8_t(kind), position, total, cont);
    };
  if (OnProgressEnd) c.OnFinish = [this](int kind, bool& cont) { OnProgressEnd(uint8_t(kind), cont); };
  return c;
}

// ---- documents ---------------------------------------------------------------------------------------

void TLnTable::CheckSource() {
  if (!database_) throw ECompLnException("Database is not specified");
  if (tableName_.empty() && formula_.empty()) throw ECompLnException("Table name or formula is not specified");
}

bool TLnTable::InDatabaseList() const {
  const auto& list = database_->tables_;
  return std::find(list.begin(), list.end(), this) != list.end();
}

void TLnTable::OpenDocuments() {
  CheckSource();
  database_->SetActive(true);
  if (CreateDocuments() && !InDatabaseList()) database_->tables_.push_back(this);
}

void TLnTable::CloseDocuments() {
  if (database_) {
    auto& list = database_->tables_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  documents_.reset();
  SetDocuments(nullptr);
}

bool TLnTable::CreateDocuments() {
  if (GetDocuments()) return false;
  std::vector<AnsiString> names;
  AddSummaryItems(names);
  std::sort(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) { return CompareText(a, b) < 0; });
  names.erase(std::unique(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) { return SameText(a, b); }),
              names.end());
  TNotesDatabase* db = database_->NotesDatabase();
  const uint32_t flags = FTSearchFlags(FTSearchOptions);
  if (!tableName_.empty()) {
    TNotesView::OpenOptions o;
    o.Filter = SourceDocuments;
    o.RawText = FixCRLF;
    o.FullText = FTSearchViewColl;
    o.FTOptions = flags;
    o.Query = FTSearchQuery;
    o.Callbacks = NotesCallbacks();
    o.WantedNames = names;
    o.WithSummary = GetUseSummary();
    o.MaxCount = int(maxRecords_);
    std::unique_ptr<TNotesView> view = TNotesView::OpenView(db, tableName_, o);
    if (view->Aborted()) throw EAbort("Operation aborted");
    SetDocuments(std::move(view));
    return true;
  }
  uint32_t options = 0;
  CheckNotesStatus(NSFDbGetOptions(db->Handle(), &options));
  const bool fullText = !FTSearchQuery.empty() && (options & kDbOptionFTIndexed) != 0;
  const AnsiString f = Trim(formula_);
  const bool all = SameText(f, "@All") ||
                   (f.size() >= 6 && SameText(f.substr(0, 6), "Select") && SameText(f.substr(f.size() - 4), "@All"));
  std::unique_ptr<TNotesDocumentCollection> docs;
  if (fullText && all) {
    docs = db->FTSearchAll(FTSearchQuery, maxRecords_, flags);
  } else {
    docs = db->Search(AnsiToWide(formula_), maxRecords_, NotesCallbacks(), GetUseSummary());
    if (docs->Aborted()) throw EAbort("Operation aborted");
    if (fullText) db->FTSearchRefine(*docs, maxRecords_, flags, FTSearchQuery);
  }
  SetDocuments(std::move(docs));
  return true;
}

NOTEID TLnTable::CurrentNoteID() {
  TNotesDocumentCollection* docs = GetDocuments();
  if (!docs || current_ < 0 || current_ >= GetRecordCount()) return 0;
  int32_t rowKey = -1;
  const int32_t d = GetDocIndex(current_, rowKey);
  return d >= 0 && d < docs->Count() ? docs->GetNoteID(d) : 0;
}

int32_t TLnTable::GetDocIndex(int32_t index, int32_t& rowKey) {
  rowKey = -1;
  return index;
}

bool TLnTable::GetRowFieldValue(int32_t, TField*, Variant& value) {
  value = Variant();
  return false;
}

void TLnTable::ReleaseDocument(int32_t, int32_t, std::unique_ptr<TNotesDocument>& document) { document.reset(); }

// ---- field definitions ---------------------------------------------------------------------------------

void TLnTable::AddFieldDefs() {
  TFieldDefs& defs = FieldDefs();
  if (!NoteIDFieldName.empty()) defs.Add(NoteIDFieldName, ftWideString, int32_t(stringSize_));
  for (TField* f : Fields()) {
    if (f->FieldKind != fkData || defs.Find(f->FieldName)) continue;
    defs.Add(f->FieldName, f->DataType(), f->Size, SameText(f->FieldName, "Form"));
  }
  TNotesDocumentCollection* docs = GetDocuments();
  if (!docs || GetRecordCount() <= 0) return;
  int32_t rowKey = -1;
  const int32_t d = GetDocIndex(0, rowKey);
  std::unique_ptr<TNotesDocument> doc = docs->OpenDocumentAt(d);
  if (!doc) return;
  for (int i = 0; i < doc->ItemCount(); ++i) {
    const AnsiString name = LMBCSToNative(doc->ItemName(i));
    if (defs.Find(name)) continue;
    TNotesItem* item = doc->GetItem(name);
    const TFieldType type = NotesTypeToFieldType(item ? item->DataType() : 0);
    const int32_t size = type == ftBytes || type == ftVarBytes ? 255 : type == ftWideString ? int32_t(stringSize_) : 0;
    defs.Add(name, type, size, SameText(name, "Form"));
  }
}

void TLnTable::InternalInitFieldDefs() {
  FieldDefs().Clear();
  if (cursorOpen_) AddFieldDefs();
}

// ---- the value chain -----------------------------------------------------------------------------------

bool TLnTable::GetFieldValue(int32_t docIndex, int32_t rowKey, int32_t, TObject* field, int32_t& count, bool& cacheable,
                             Variant& value, std::unique_ptr<TNotesDocument>& document, const AnsiString& fieldName,
                             TFieldType fieldType) {
  value = Variant();
  count = 0;
  bool result = true;
  if (!GetSpecialFieldValue(docIndex, fieldType, field, cacheable, value, document, fieldName))
    result = GetDocumentFieldValue(docIndex, fieldType, field, cacheable, value, document, fieldName);
  return FinishFieldValue(result, docIndex, rowKey, field, count, value, fieldName, fieldType);
}

bool TLnTable::FinishFieldValue(bool result, int32_t docIndex, int32_t rowKey, TObject* field, int32_t& count,
                                Variant& value, const AnsiString& fieldName, TFieldType fieldType) {
  if (result) SelectMultiValue(docIndex, rowKey, 0, true, field, count, value);
  if (fieldType == ftFmtMemo) return result;
  // Built only for a message: this runs for every value read.
  auto args = [&] {
    return std::to_string(current_) + "; DocID: " + std::to_string(CurrentNoteID()) + "; FieldName: " +
           Utf8(fieldName) + ").";
  };
  if (result) {
    if (value.IsNull())
      throw ELnException("Not supported data type, conversion error or unknown error (or Null value) (Position: " + args());
    if (value.IsArray() && value.HighBound() >= value.LowBound() && value.Get(value.LowBound()).IsEmpty())
      throw ELnException("Null value (Position: " + args());
  } else {
    if (value.IsArray() || !value.IsEmpty()) throw ELnException("Invalid field value (" + Utf8(fieldName) + ") (1).");
    if (count != 0) throw ELnException("Invalid values count (" + Utf8(fieldName) + ").");
  }
  return result;
}

void TLnTable::SelectMultiValue(int32_t, int32_t, int32_t valueIndex, bool multiple, TObject* field, int32_t& count,
                                Variant& value) {
  if (!value.IsArray()) {
    count = 1;
    return;
  }
  if (!field) throw ELnException("Invalid Object type (1).");
  ListFieldSelection(field, multiple, valueIndex);
  if (multiple) {
    count = value.HighBound() - value.LowBound() + 1;
    return;
  }
  count = 1;
  const int pos = value.LowBound() + valueIndex;
  Variant one = VarArrayCreate(0, 0, varVariant);
  if (pos >= value.LowBound() && pos <= value.HighBound()) one.Put(0, value.Get(pos));
  value = std::move(one);
}

bool TLnTable::GetSpecialFieldValue(int32_t docIndex, TFieldType fieldType, TObject*, bool&, Variant& value,
                                    std::unique_ptr<TNotesDocument>&, const AnsiString& fieldName) {
  if (NoteIDFieldName.empty() || !SameText(fieldName, NoteIDFieldName)) return false;
  TNotesDocumentCollection* docs = GetDocuments();
  const NOTEID id = docs && docIndex >= 0 && docIndex < docs->Count() ? docs->GetNoteID(docIndex) : 0;
  switch (fieldType) {
    case ftFloat: value = MakeVarArray(varDouble, Variant(double(id))); break;
    case ftDateTime: value = MakeVarArray(varDate, Variant::FromDateTime(double(id))); break;
    case ftWideString: value = MakeVarArray(varOleStr, Variant(AnsiToWide(std::to_string(id)))); break;
    default: value = Variant::Null();
  }
  return true;
}

bool TLnTable::GetDocumentFieldValue(int32_t docIndex, TFieldType fieldType, TObject*, bool&, Variant& value,
                                     std::unique_ptr<TNotesDocument>& document, const AnsiString& fieldName) {
  TNotesDocumentCollection* docs = GetDocuments();
  if (!document && docs && docIndex >= 0 && docIndex < docs->Count()) document = docs->OpenDocumentAt(docIndex);
  if (!document || !document->HasItem(fieldName)) {
    if (ShowDataErrors) throw ECompLnException("Field '" + Utf8(fieldName) + "' not found");
    return false;
  }
  TNotesItem* item = document->GetItem(fieldName);
  item->SetMultiLine(FixCRLF);
  const uint16_t t = item->DataType();
  const TVarType vt = FieldVarType(fieldType);
  auto asNumber = [&]() -> double {
    try {
      return item->GetNumber();
    } catch (const Exception&) {
      return 0;
    }
  };
  auto asTime = [&]() -> TDateTime {
    try {
      return item->GetTime();
    } catch (const Exception&) {
      return 0;
    }
  };
  switch (fieldType) {
    case ftFloat:
    case ftDateTime:
    case ftWideString:
      if (t == 0x0301) {
        value = item->GetNumberRange();
      } else if (t == 0x0401) {
        value = item->GetTimeRange();
      } else if (fieldType == ftWideString) {
        if (t == 0x0501) {
          Variant list;
          item->GetValues(list);
          value = list;
        } else {
          value = MakeVarArray(vt, Variant(item->GetTextWide()));
        }
      } else if (t == 0x0501) {
        value = MakeVarArray(vt, fieldType == ftDateTime ? Variant::FromDateTime(0) : Variant(0.0));
      } else if (t == 0x0300) {
        const double n = item->GetNumber();
        value = MakeVarArray(vt, fieldType == ftDateTime ? Variant::FromDateTime(n) : Variant(n));
      } else if (t == 0x0400) {
        const TDateTime d = item->GetTime();
        value = MakeVarArray(vt, fieldType == ftDateTime ? Variant::FromDateTime(d) : Variant(double(d)));
      } else if (fieldType == ftFloat) {
        value = MakeVarArray(vt, Variant(asNumber()));
      } else {
        value = MakeVarArray(vt, Variant::FromDateTime(asTime()));
      }
      break;
    default: value = Variant::Null();
  }
  return true;
}

// ---- records ---------------------------------------------------------------------------------------------

int32_t TLnTable::SlotSize(const TField* field) const {
  switch (field->DataType()) {
    case ftFloat: return int32_t(numberValues_ * 8 + 3);
    case ftDateTime: return int32_t(timeValues_ * 8 + 3);
    case ftWideString: return (2 * (field->Size + 1) + 5) * int32_t(stringValues_);
    case ftVarBytes: return 0;
    default: return field->Size;
  }
}

int32_t TLnTable::GetRecordSize() const {
  if (indexOnly_) return 4;
  int32_t n = 0;
  for (TField* f : Fields())
    if (f->FieldKind == fkData) n += SlotSize(f);
  return n;
}

AnsiString TLnTable::SlotOf(const TField* field, const Variant& list) const {
  return EncodeLnSlot(field->DataType(), field->Size, ValueLimit(field->DataType()), SlotSize(field), list);
}

void TLnTable::FillRecord(TRecordBuffer& buffer) {
  int32_t rowKey = -1;
  const int32_t docIndex = GetDocIndex(current_, rowKey);
  // A record without a row of its own (no row arrays) keeps its document's index instead.
  buffer.Tag = rowKey == -1 ? docIndex : rowKey;
  buffer.Data.clear();
  if (indexOnly_) return;
  buffer.Data.assign(size_t(StoredValueCount()), Variant::Null());
  std::unique_ptr<TNotesDocument> document;
  try {
    for (TField* f : Fields()) {
      if (f->FieldKind != fkData || f->FieldNo() <= 0) continue;
      Variant value;
      int32_t count = 0;
      bool cacheable = false;
      const bool ok = GetFieldValue(docIndex, rowKey, f->Index(), f, count, cacheable, value, document, f->FieldName,
                                    f->DataType());
      const TFieldType type = f->DataType();
      if (!IsListType(type)) continue;
      const bool valid = ok && value.IsArray() && value.HighBound() >= value.LowBound() &&
                         !value.Get(value.LowBound()).IsEmpty();
      // An invalid value is one default value in a slot marked null.
      const TVarType vt = FieldVarType(type);
      auto invalid = [&] {
        AnsiString slot = SlotOf(f, MakeVarArray(vt, vt == varOleStr ? Variant(WideString()) : Variant(0.0)));
        if (!slot.empty()) slot[0] = 0;
        return slot;
      };
      AnsiString stored;
      try {
        stored = valid ? SlotOf(f, value) : invalid();
      } catch (const EVariantError&) {
        if (ShowDataErrors) throw;
        stored = invalid();
      }
      buffer.Data[size_t(f->FieldNo() - 1)] = Variant(stored);
    }
  } catch (...) {
    ReleaseDocument(docIndex, rowKey, document);
    throw;
  }
  ReleaseDocument(docIndex, rowKey, document);
}

TGetResult TLnTable::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  if (!GetDocuments()) {
    if (doCheck) DatabaseError("No Records", this);
    return grError;
  }
  const int32_t count = GetRecordCount();
  if (count == 0) return grEOF;
  switch (mode) {
    case gmCurrent:
      if (current_ < 0 || current_ >= count) return grError;
      break;
    case gmNext:
      if (current_ >= count - 1) return grEOF;
      ++current_;
      break;
    case gmPrior:
      if (current_ <= 0) return grBOF;
      --current_;
      break;
  }
  FillRecord(buffer);
  buffer.BookmarkFlag = bfCurrent;
  SetBookmarkInt(buffer.Bookmark, current_);
  buffer.RecNo = current_ + 1;
  return grOK;
}

void TLnTable::InternalLast() {
  if (GetDocuments()) current_ = GetRecordCount();
}

void TLnTable::InternalSetToRecord(const TRecordBuffer& buffer) { InternalGotoBookmark(buffer.Bookmark); }

void TLnTable::InternalGotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) DatabaseError("Bookmark is not available", this);
  current_ = int32_t(BookmarkToInt(bookmark));
}

int32_t TLnTable::GetRecordCount() {
  TNotesDocumentCollection* docs = GetDocuments();
  if (!docs) return 0;
  const int32_t n = docs->Count();
  return maxRecords_ > 0 && int64_t(maxRecords_) < n ? int32_t(maxRecords_) : n;
}

int32_t TLnTable::GetRecNo() {
  if (HasRecord()) current_ = int32_t(BookmarkToInt(ActiveBuffer().Bookmark));
  return current_ == -1 && GetRecordCount() > 0 ? 1 : current_ + 1;
}

void TLnTable::SetRecNoImpl(int32_t n) {
  if (n > 0 && n <= GetRecordCount()) {
    current_ = n - 1;
    // The cursor stands on the record: a resync reads it again.
    TRecordBuffer& b = ActiveBuffer();
    b.Bookmark = BookmarkOfInt(current_);
    Resync();
  }
}

bool TLnTable::GetFieldData(TField* field, Variant& value) {
  const bool hasDocs = GetDocuments() && GetRecordCount() > 0;
  if (!hasDocs && State() != dsInsert) return false;
  if (field->FieldKind != fkData) return TDataSet::GetFieldData(field, value);
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b) return false;
  if (indexOnly_) {
    bool ok = GetRowFieldValue(int32_t(b->Tag), field, value);
    if (ok) {
      const TVarType vt = FieldVarType(field->DataType());
      try {
        if (vt != varEmpty) {
          if (value.IsArray()) {
            for (int i = value.LowBound(); i <= value.HighBound(); ++i)
              if (value.Get(i).VarType() != vt) (void)value.Get(i).AsType(vt);
          } else if (!value.IsEmpty() && !value.IsNull()) {
            (void)value.AsType(vt);
          }
        }
      } catch (const EVariantError&) {
        if (ShowDataErrors) throw;
        ok = false;
      }
    }
    return ok;
  }
  if (!IsListType(field->DataType())) return false;
  const int32_t n = field->FieldNo();
  if (n <= 0 || size_t(n) > b->Data.size()) return false;
  const Variant& slot = b->Data[size_t(n - 1)];
  if (slot.VarType() != varString) return false;
  Variant list;
  if (!DecodeLnSlot(slot.AsAnsiString(), field->DataType(), list)) return false;
  bool multiple = true;
  int32_t index = 0;
  if (ListFieldSelection(field, multiple, index) && !multiple && list.HighBound() - list.LowBound() + 1 <= index)
    return false;
  value = std::move(list);
  return true;
}

void TLnTable::SetFieldData(TField* field, const Variant& value) {
  if (field->FieldKind != fkData) {
    TDataSet::SetFieldData(field, value);
    return;
  }
  if (SameText(field->FieldName, NoteIDFieldName) || indexOnly_ || !IsListType(field->DataType())) return;
  const bool none = value.IsNull() || value.IsEmpty();
  const Variant list = none || value.IsArray() ? value : MakeVarArray(FieldVarType(field->DataType()), value);
  TDataSet::SetFieldData(field, Variant(SlotOf(field, list)));
}

void TLnTable::InternalInitRecord(TRecordBuffer& buffer) {
  TDataSet::InternalInitRecord(buffer);
  if (indexOnly_) return;
  for (TField* f : Fields()) {
    const int32_t n = f->FieldNo();
    if (f->FieldKind != fkData || n <= 0 || size_t(n) > buffer.Data.size() || !IsListType(f->DataType())) continue;
    buffer.Data[size_t(n - 1)] = Variant(AnsiString(size_t(SlotSize(f)), '\0'));
  }
}

// ---- writing documents ---------------------------------------------------------------------------------

void TLnTable::InternalEdit() { editStart_ = ActiveBuffer().Data; }

void TLnTable::InternalPost() {
  TNotesDocumentCollection* docs = GetDocuments();
  if (!docs || !database_) DatabaseError("No Records", this);
  const bool inserting = State() == dsInsert;
  std::unique_ptr<TNotesDocument> doc;
  if (inserting) {
    doc = database_->NotesDatabase()->NewDocument();
  } else {
    int32_t rowKey = -1;
    const int32_t d = GetDocIndex(current_, rowKey);
    if (d < 0 || d >= docs->Count()) DatabaseError("No current record", this);
    doc = docs->OpenDocumentAt(d);
  }
  if (!doc || doc->Deleted()) DatabaseError("No current record", this);
  const std::vector<Variant>& now = ActiveBuffer().Data;
  for (TField* f : Fields()) {
    // Calculated values and the NoteID are no items of the document.
    if (f->FieldKind != fkData || SameText(f->FieldName, NoteIDFieldName)) continue;
    // A record holds its values cut to the field's choice and limits: writing back a field that
    // was not changed would cut the item to what the field shows.
    const size_t n = size_t(f->FieldNo());
    if (!inserting && n > 0 && n <= now.size() && n <= editStart_.size() && SameSlot(now[n - 1], editStart_[n - 1]))
      continue;
    Variant v;
    if (const auto* number = dynamic_cast<const TNumberRangeField*>(f)) {
      v = number->ListValue();  // a multi-value field's AsVariant is Null: its list is the value
    } else if (const auto* t = dynamic_cast<const TTimeRangeField*>(f)) {
      v = t->ListValue();
    } else if (const auto* w = dynamic_cast<const TWideStringListField*>(f)) {
      v = w->ListValue();
    } else {
      v = f->IsNull() ? Variant::Null() : f->AsVariant();
    }
    if (v.IsEmpty() || v.IsNull()) {
      if (!inserting && doc->HasItem(f->FieldName)) doc->DeleteItem(f->FieldName);  // cleared in this edit
      continue;
    }
    if (v.IsArray() && f->DataType() == ftDateTime) {
      Variant dates = VarArrayCreate(0, v.HighBound() - v.LowBound(), varVariant);
      for (int i = v.LowBound(); i <= v.HighBound(); ++i) dates.Put(i - v.LowBound(), v.Get(i).AsType(varDate));
      v = dates;
    }
    if (v.IsArray() && v.HighBound() == v.LowBound()) v = Variant(v.Get(v.LowBound()));
    doc->GetItem(f->FieldName)->SetValue(v);
  }
  doc->Save();
  if (inserting) {
    const int index = docs->AddNoteID(doc->NoteID());
    if (index >= 0) current_ = index;
  }
  editStart_.clear();
  // The posted record is found again by its bookmark.
  ActiveBuffer().Bookmark = BookmarkOfInt(current_);
}

void TLnTable::InternalDelete() {
  TNotesDocumentCollection* docs = GetDocuments();
  if (!Active() || !docs || !database_ || current_ < 0 || current_ >= GetRecordCount()) return;
  const NOTEID id = CurrentNoteID();
  database_->NotesDatabase()->DeleteNote(id);
  int32_t rowKey = -1;
  docs->Delete(GetDocIndex(current_, rowKey));
}

void TLnTable::InternalRefresh() {
  if (!Active()) return;
  CheckBrowseMode();
  DisableControls();
  struct Enable {
    TLnTable* t;
    ~Enable() { t->EnableControls(); }
  } enable{this};
  if (!tableName_.empty()) {
    if (auto* view = dynamic_cast<TNotesView*>(GetDocuments())) view->Refresh();
  } else {
    // A failure leaves the table closed and passes on: the caller must not take it for fresh data.
    Close();
    Open();
  }
  if (AfterScroll) AfterScroll(this);
}

// ---- search ---------------------------------------------------------------------------------------------

bool TLnTable::RecordMatchesKeys(const std::vector<TField*>& fields, const Variant& keyValues,
                                 TLocateOptions options) {
  for (size_t i = 0; i < fields.size(); ++i) {
    TField* f = fields[i];
    const Variant key = fields.size() == 1 && !keyValues.IsArray()
                            ? keyValues
                            : keyValues.Get(keyValues.LowBound() + int(i));
    if (f->DataType() != ftWideString) {
      const Variant have = f->AsVariant();
      if (key.IsNull() || key.IsEmpty() || have.IsNull() || have.IsEmpty()) {
        if ((key.IsNull() || key.IsEmpty()) != (have.IsNull() || have.IsEmpty())) return false;
        continue;
      }
      if (!VarSameValue(have, key)) return false;
      continue;
    }
    if (!dynamic_cast<TWideStringField*>(f)) throw Exception("Unknown error.");
    const WideString want = key.IsNull() || key.IsEmpty() ? WideString() : key.AsWideString();
    WideString text = f->AsWideString();
    if ((options & loPartialKey) && text.size() > want.size()) text.resize(want.size());
    const int c = (options & loCaseInsensitive) ? WideCompareText(text, want) : WideCompareStr(text, want);
    if (c != 0) return false;
  }
  return true;
}

bool TLnTable::LocateRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  if (VarArrayDimCount(keyValues) > 1) throw ELnException("KeyValues VarArray invalid DimCount");
  CheckBrowseMode();
  if (Bof() && Eof()) return false;
  const std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.empty()) return false;
  if (fields.size() > 1 && (!keyValues.IsArray() || keyValues.HighBound() - keyValues.LowBound() + 1 < int(fields.size())))
    DatabaseError("Locate needs one key value per key field", this);
  if (RecordMatchesKeys(fields, keyValues, options)) return true;
  DisableControls();
  struct Enable {
    TLnTable* t;
    ~Enable() { t->EnableControls(); }
  } enable{this};
  const TBookmark here = GetBookmark();
  for (First(); !Eof(); Next())
    if (RecordMatchesKeys(fields, keyValues, options)) return true;
  if (!here.empty()) GotoBookmark(here);
  return false;
}

bool TLnTable::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  if (BeforeScroll) BeforeScroll(this);
  const bool found = LocateRecord(keyFields, keyValues, options);
  if (found && AfterScroll) AfterScroll(this);
  return found;
}

Variant TLnTable::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  Variant result = Variant::Null();
  CheckBrowseMode();
  const TBookmark here = GetBookmark();
  try {
    if (LocateRecord(keyFields, keyValues, 0)) result = FieldValues(resultFields);
  } catch (...) {
    if (!here.empty()) GotoBookmark(here);
    throw;
  }
  if (!here.empty()) GotoBookmark(here);
  return result;
}

std::unique_ptr<TStream> TLnTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto stream = std::make_unique<TLnBlobStream>(this, mode, field->FieldName);
  stream->SetWriteBack(true);
  return stream;
}

// ---- opening and closing ---------------------------------------------------------------------------------

void TLnTable::OpenCursor() {
  OpenDocuments();
  cursorOpen_ = true;
  TDataSet::OpenCursor();
}

void TLnTable::InternalOpen() {
  try {
    FieldDefs().Updated = false;
    UpdateFieldDefs();
    current_ = -1;
    DoCreateFields();
    if (!GetDocuments()) OpenDocuments();
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TLnTable::DoCreateFields() {
  CreateFields();
  BindFields(true);
}

void TLnTable::CloseCursor() {
  TDataSet::CloseCursor();
  cursorOpen_ = false;
  CloseDocuments();
  FieldDefs().Updated = false;
}

void TLnTable::InternalClose() {
  CloseDocuments();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FieldDefs().Updated = false;
  cursorOpen_ = false;
}

void TLnTable::SetActive(bool value) {
  TDataSet::SetActive(value);
  if (!value) FieldDefs().Updated = false;
}

void TLnTable::SetFiltered(bool value) {
  if (Active() && OnFilterRecord) {
    CheckBrowseMode();
    if (value != Filtered()) {
      TDataSet::SetFiltered(value);
      First();
    }
    return;
  }
  TDataSet::SetFiltered(value);
}

void StartupLnTableClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupDbLibrary();
  for (TClassRef c : {TNumberRangeField::StaticClass(), TTimeRangeField::StaticClass(),
                      TWideStringListField::StaticClass()})
    RegisterClass(c);
}

}  // namespace dozo
