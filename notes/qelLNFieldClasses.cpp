#include "qelLNFieldClasses.h"

#include <algorithm>

#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "Class_NotesRTF.h"
#include "Util_LNApi.h"
#include "qelLNTable.h"
#include "qelLNUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TNumberRangeField) {}
DOZO_CLASS_IMPL(TTimeRangeField) {}
DOZO_CLASS_IMPL(TWideStringListField) {}
DOZO_CLASS_IMPL(TqelLNNumberRangeField) {}
DOZO_CLASS_IMPL(TqelLNTimeRangeField) {}
DOZO_CLASS_IMPL(TqelLNWideStringListField) {}

namespace {

// Conversion errors pass on outside a table and with ShowDataErrors; otherwise the value is skipped.
bool RaisesDataErrors(const TField* field) {
  const auto* t = dynamic_cast<const TLnTable*>(field->DataSet());
  return !t || t->ShowDataErrors;
}

Variant ReadList(const TField* field) {
  Variant v;
  TDataSet* ds = field->DataSet();
  if (!ds || !ds->GetFieldData(const_cast<TField*>(field), v)) return Variant();
  return v;
}

bool NoValue(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

// The element at the value index, or Empty when there is none.
Variant ElementAt(const Variant& list, int32_t index) {
  const int pos = list.LowBound() + index;
  return pos >= list.LowBound() && pos <= list.HighBound() ? list.Get(pos) : Variant();
}

int32_t DataSizeOf(const TField* field) {
  const auto* t = dynamic_cast<const TLnTable*>(field->DataSet());
  if (!t) DatabaseError("Field data size is not defined.");
  return t->SlotSize(field);
}

// Splits at each occurrence of the separator; the piece after the last one is always there (an
// empty one stands for an unset last element).
std::vector<WideString> SplitList(const WideString& text, const WideString& separator) {
  std::vector<WideString> parts;
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(separator, start);
    if (p == WideString::npos) break;
    parts.push_back(text.substr(start, p - start));
    start = p + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Writes a list: cut to one element without MultipleValues, else to the table's limit.
void WriteList(TField* field, bool multiple, const Variant& value, TVarType vt) {
  TDataSet* ds = field->DataSet();
  if (!ds) DatabaseError(W("Field '") + AnsiToWide(field->FieldName) + u"' has no dataset");
  if (NoValue(value)) {
    ds->SetFieldData(field, Variant::Null());
    return;
  }
  const Variant list = value.IsArray() ? value : MakeVarArray(vt, value);
  int n = list.HighBound() - list.LowBound() + 1;
  if (!multiple && n > 1) n = 1;
  if (const auto* t = dynamic_cast<const TLnTable*>(ds)) {
    const uint32_t limit = t->ValueLimit(field->DataType());
    if (multiple && limit > 0 && uint32_t(n) > limit) n = int(limit);
  }
  Variant out = VarArrayCreate(0, n - 1, varVariant);
  for (int i = 0; i < n; ++i) {
    const Variant& e = list.Get(list.LowBound() + i);
    if (vt == varOleStr) {
      WideString w = NoValue(e) ? WideString() : e.AsWideString();
      if (field->Size > 0) CutWideText(w, size_t(field->Size));
      out.Put(i, Variant(w));
    } else {
      out.Put(i, NoValue(e) ? Variant(0.0) : Variant(e.AsDouble()));
    }
  }
  ds->SetFieldData(field, out);
}

// A list field's text: the value itself when it is no list, the element at the value index without
// MultipleValues, else every element that converts, joined by the separator. `one` converts one
// value and says whether it could.
template <class One>
WideString ListText(const Variant& v, bool multiple, int32_t index, const AnsiString& separator, One one) {
  if (NoValue(v)) return {};
  WideString text, piece;
  if (!v.IsArray()) return one(v, piece) ? piece : WideString();
  if (!multiple) {
    const Variant e = ElementAt(v, index);
    return !e.IsEmpty() && one(e, piece) ? piece : WideString();
  }
  const WideString sep = AnsiToWide(separator);
  bool first = true;
  for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
    if (!one(v.Get(i), piece)) continue;
    if (!first) text += sep;
    text += piece;
    first = false;
  }
  return text;
}

// Splits typed text into list values; an empty last piece stands for an unset last element.
template <class Convert>
Variant ParseList(const AnsiString& text, const AnsiString& separator, Convert convert) {
  const std::vector<WideString> parts = SplitList(AnsiToWide(text), AnsiToWide(separator));
  std::vector<Variant> values;
  for (size_t i = 0; i < parts.size(); ++i) {
    const WideString t = Trim(parts[i]);
    values.push_back(i + 1 == parts.size() && t.empty() ? Variant() : convert(t));
  }
  return VarArrayOf(values);
}

}  // namespace

bool ListFieldSelection(const TObject* field, bool& multiple, int32_t& valueIndex) {
  const auto* list = dynamic_cast<const TLnListFieldState*>(field);
  if (!list) return false;
  multiple = list->MultipleValues();
  valueIndex = list->GetValueIndex();
  return true;
}

// ---- numbers -------------------------------------------------------------------------------------

Variant TNumberRangeField::ListValue() const { return ReadList(this); }
bool TNumberRangeField::IsNull() const { return NoValue(ListValue()); }

Variant TNumberRangeField::Value() const {
  const Variant v = ListValue();
  if (NoValue(v)) return Variant::Null();
  if (!v.IsArray()) return v;
  if (multiple_) return Variant::Null();
  const Variant e = ElementAt(v, GetValueIndex());
  return NoValue(e) ? Variant::Null() : e;
}

double TNumberRangeField::AsFloat() const { return FloatOf(ListValue()); }

double TNumberRangeField::FloatOf(const Variant& v) const {
  if (NoValue(v)) return 0;
  try {
    if (!v.IsArray()) return v.AsDouble();
    if (multiple_) return 0;
    const Variant e = ElementAt(v, GetValueIndex());
    return NoValue(e) ? 0 : e.AsDouble();
  } catch (const EVariantError&) {
    if (RaisesDataErrors(this)) throw;
    return 0;
  }
}

WideString TNumberRangeField::GetText(bool displayText) const {
  const Variant v = ListValue();
  const WideString& format = displayText ? DisplayFormat : EditFormat;
  auto one = [&](const Variant& e, WideString& out) -> bool {
    try {
      out = format.empty() ? FloatToStrW(e.AsDouble()) : FormatFloat(std::u16string_view(format), e.AsDouble());
      return true;
    } catch (const EVariantError&) {
      if (RaisesDataErrors(this)) throw;
      return false;
    }
  };
  return ListText(v, multiple_, GetValueIndex(), separator_, one);
}

int32_t TNumberRangeField::GetDataSize() const { return DataSizeOf(this); }

void TNumberRangeField::SetAsFloat(double value) { WriteList(this, multiple_, MakeVarArray(varDouble, Variant(value)), varDouble); }

void TNumberRangeField::SetAsString(const AnsiString& text) {
  const Variant values =
      ParseList(text, separator_, [](const WideString& t) { return Variant(StrToFloat(std::u16string_view(t))); });
  WriteList(this, multiple_, values, varDouble);
}

void TNumberRangeField::SetValue(const Variant& value) { WriteList(this, multiple_, value, varDouble); }

// ---- dates -------------------------------------------------------------------------------------------

Variant TTimeRangeField::ListValue() const { return ReadList(this); }
bool TTimeRangeField::IsNull() const { return NoValue(ListValue()); }

Variant TTimeRangeField::Value() const { return ValueOf(ListValue()); }

Variant TTimeRangeField::ValueOf(const Variant& v) const {
  if (NoValue(v)) return Variant::Null();
  if (!v.IsArray()) return v;
  if (multiple_) return Variant::Null();
  const Variant e = ElementAt(v, GetValueIndex());
  if (NoValue(e)) return Variant::Null();
  try {
    return Variant::FromDateTime(e.AsDouble());
  } catch (const EVariantError&) {
    if (RaisesDataErrors(this)) throw;
    return Variant::Null();
  }
}

TDateTime TTimeRangeField::AsDateTime() const { return DateTimeOf(ListValue()); }

TDateTime TTimeRangeField::DateTimeOf(const Variant& list) const {
  const Variant v = ValueOf(list);
  try {
    return v.IsNull() ? 0.0 : v.AsDateTime();
  } catch (const EVariantError&) {
    if (RaisesDataErrors(this)) throw;
    return 0;
  }
}

WideString TTimeRangeField::GetText(bool displayText) const {
  const Variant v = ListValue();
  const WideString format = displayText && !DisplayFormat.empty() ? DisplayFormat : WideString(u"c");
  auto one = [&](const Variant& e, WideString& out) -> bool {
    try {
      out = FormatDateTime(format, e.AsDouble());
      return true;
    } catch (const EVariantError&) {
      if (RaisesDataErrors(this)) throw;
      return false;
    }
  };
  return ListText(v, multiple_, GetValueIndex(), separator_, one);
}

int32_t TTimeRangeField::GetDataSize() const { return DataSizeOf(this); }

void TTimeRangeField::SetAsDateTime(TDateTime value) {
  WriteList(this, multiple_, MakeVarArray(varDate, Variant::FromDateTime(value)), varDate);
}

void TTimeRangeField::SetAsString(const AnsiString& text) {
  const Variant values =
      ParseList(text, separator_, [](const WideString& t) { return Variant::FromDateTime(StrToDateTime(t)); });
  WriteList(this, multiple_, values, varDate);
}

void TTimeRangeField::SetValue(const Variant& value) { WriteList(this, multiple_, value, varDate); }

// ---- texts -----------------------------------------------------------------------------------------------

Variant TWideStringListField::ListValue() const { return ReadList(this); }
bool TWideStringListField::IsNull() const { return NoValue(ListValue()); }

WideString TWideStringListField::WideText() const { return WideTextOf(ListValue()); }

WideString TWideStringListField::WideTextOf(const Variant& v) const {
  auto one = [&](const Variant& e, WideString& out) -> bool {
    try {
      out = NoValue(e) ? WideString() : e.AsWideString();
      return true;
    } catch (const EVariantError&) {
      if (RaisesDataErrors(this)) throw;
      return false;
    }
  };
  return ListText(v, multiple_, GetValueIndex(), separator_, one);
}

Variant TWideStringListField::Value() const {
  const Variant v = ListValue();
  if (NoValue(v)) return Variant::Null();
  if (!v.IsArray()) return v;
  if (!multiple_) {
    const Variant e = ElementAt(v, GetValueIndex());
    if (!e.IsEmpty()) return e;
  }
  return Variant(WideText());
}

int32_t TWideStringListField::GetDataSize() const { return DataSizeOf(this); }

void TWideStringListField::SetAsWideString(const WideString& text) {
  std::vector<Variant> values;
  for (const WideString& p : SplitList(text, AnsiToWide(separator_))) values.push_back(Variant(p));
  WriteList(this, multiple_, VarArrayOf(values), varOleStr);
}

void TWideStringListField::SetValue(const Variant& value) { WriteList(this, multiple_, value, varOleStr); }

// ---- column labels from the view design -------------------------------------------------------------

void LoadFieldFromNotes(TField& field, TLnListFieldState& list) {
  if (field.ComponentState().Contains(TComponentStateItem::csLoading) ||
      field.ComponentState().Contains(TComponentStateItem::csReading))
    return;
  auto* table = dynamic_cast<TLnTable*>(field.DataSet());
  if (!table || table->TableName().empty() || !table->Database()) return;
  TLnDatabase* db = table->Database();
  if (!db->Active()) {
    try {
      db->Open();
    } catch (const std::exception&) {
      DatabaseError("Error open Database");
    }
  }
  TNotesDatabase* notes = db->NotesDatabase();
  NOTEID viewId = 0;
  if (FindViewDesignNote(notes->Handle(), WideToLMBCS(table->TableName()).c_str(), &viewId) != 0) return;
  std::unique_ptr<TNotesNote> note;
  try {
    note = TNotesNote::Open(notes, viewId);
  } catch (const ELotusNotes&) {
    return;
  }
  if (!note || note->Handle() == NULLHANDLE || !note->HasItemLMBCS("$TITLE") || !note->HasItemLMBCS("$ViewFormat"))
    return;
  const std::vector<uint8_t> bytes = note->GetItemLMBCS("$ViewFormat")->GetBuffer();
  const AnsiString wanted = UpperCase(field.FieldName);
  for (const TViewColumnLabel& c : ParseViewColumnLabels(bytes.data(), bytes.size())) {
    if (UpperCase(WideToAnsi(Utf8ToWide(c.ItemName))) != wanted) continue;
    WideString title = Utf8ToWide(c.Title);
    title.erase(std::remove(title.begin(), title.end(), u'\x05'), title.end());
    field.DisplayLabel = title;
    list.DisplayWidth = c.DisplayWidth;
    return;
  }
}

// ---- the item stream -------------------------------------------------------------------------------------

TLnBlobStream::TLnBlobStream(TLnTable* table, TBlobStreamMode mode, const AnsiString& itemName)
    : itemName_(itemName), mode_(mode), table_(table) {
  // A stream opened for writing starts empty: what it writes replaces the item, and a shorter
  // text must not keep the old one's tail.
  if (mode_ == bmWrite)
    loaded_ = true;
  else
    Load();
}

TLnBlobStream::~TLnBlobStream() {
  richText_.reset();
  document_.reset();
}

TNotesDocument* TLnBlobStream::Document() {
  if (!document_ && table_ && table_->Database()) {
    const NOTEID id = table_->CurrentNoteID();
    if (id > 0) document_ = TNotesDocument::Open(table_->Database()->NotesDatabase(), id);
  }
  return document_.get();
}

TNotesItem* TLnBlobStream::Item() {
  if (item_) return item_;
  TNotesDocument* doc = Document();
  if (!doc) return nullptr;
  const AnsiString lmbcs = NativeToLMBCS(itemName_);
  uint16_t type = 0;
  if (NSFItemInfo(doc->Handle(), lmbcs.c_str(), uint16_t(lmbcs.size()), nullptr, &type, nullptr, nullptr) == 0 &&
      type == ntype::Composite) {
    auto rich = std::make_unique<TNotesRichTextItem>(doc, lmbcs);
    rich->SetPlainMode(false);  // the content travels as RTF
    richText_ = std::move(rich);
    item_ = richText_.get();
  } else {
    item_ = doc->GetItem(itemName_);
  }
  return item_;
}

void TLnBlobStream::Load() {
  if (TNotesItem* item = Item()) {
    const AnsiString text = richText_ ? item->Lines().Text() : item->GetTextNative();
    if (!text.empty()) TMemoryStream::Write(text.data(), int32_t(text.size()));
  }
  SetPosition(0);
  loaded_ = true;
}

int32_t TLnBlobStream::Read(void* buffer, int32_t count) {
  if (!loaded_) Load();
  return TMemoryStream::Read(buffer, count);
}

int32_t TLnBlobStream::Write(const void* buffer, int32_t count) {
  const int32_t n = TMemoryStream::Write(buffer, count);
  modified_ = true;
  if (writeBack_) WriteBack();
  return n;
}

void TLnBlobStream::WriteBack() {
  if (!modified_) return;
  TNotesItem* item = Item();
  // Without a saved document (an empty table, a record being inserted) the text has nowhere to go.
  if (!item) DatabaseError("Cannot modify BLOBs without a current document");
  if (!richText_ && !document_->HasItem(itemName_)) DatabaseError("Cannot modify BLOBs other than RichText");
  const char* bytes = static_cast<const char*>(Memory());
  const size_t size = size_t(Size());
  AnsiString text(bytes, std::find(bytes, bytes + size, '\0'));
  TStringList lines;
  lines.SetText(text);
  if (richText_) {
    richText_->SetRichTextFromStrings(lines);
  } else {
    AnsiString joined = lines.Text();
    while (!joined.empty() && (joined.back() == '\n' || joined.back() == '\r')) joined.pop_back();
    item->SetText(joined);
  }
  document_->Save();
  modified_ = false;
}

// ---- the view dataset's list fields ---------------------------------------------------------------

#define DOZO_DEFINE_LN_LIST_FIELD(Cls, Base, DataTypeValue)                                          \
  Cls::Cls(TComponent* owner) : Base(owner), descriptor_(std::make_unique<TqelLNField>()) {         \
    ReadOnly = true;                                                                                 \
    descriptor_->SetDataType(DataTypeValue);                                                         \
    descriptor_->SetOwner(this);                                                                     \
    Synchronize();                                                                                   \
  }                                                                                                  \
  Cls::~Cls() { descriptor_->SetOwner(nullptr); }                                                  \
  void Cls::Synchronize() {                                                                         \
    multiple_ = descriptor_->MultiType() == lmSeparator;                                             \
    separator_ = descriptor_->MultiSeparator();                                                      \
    valueIndex_ = int32_t(descriptor_->MultiValue());                                                \
  }                                                                                                  \
  void Cls::Assign(const TPersistent* source) {                                                     \
    if (const auto* d = dynamic_cast<const TqelLNField*>(source)) {                                  \
      if (FieldTypeOfLNDataType(d->DataType()) != DataType())                                        \
        DatabaseError(W("Field '") + AnsiToWide(Name()) + u"' is of an unsupported type");           \
      /* Without its owner while it copies, so the copy closes or rebuilds nothing. */             \
      descriptor_->SetOwner(nullptr);                                                                \
      descriptor_->Assign(d);                                                                        \
      descriptor_->SetOwner(this);                                                                   \
      Synchronize();                                                                                 \
      return;                                                                                        \
    }                                                                                                \
    Base::Assign(source);                                                                            \
  }

DOZO_DEFINE_LN_LIST_FIELD(TqelLNNumberRangeField, TNumberRangeField, ldNumber)
DOZO_DEFINE_LN_LIST_FIELD(TqelLNTimeRangeField, TTimeRangeField, ldTime)
DOZO_DEFINE_LN_LIST_FIELD(TqelLNWideStringListField, TWideStringListField, ldUnicode)

}  // namespace dozo
