// Fields, field definitions and parameters of the dataset layer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <typeinfo>
#include <unordered_set>

#include "DbDataSet.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TFieldDef) {}
DOZO_CLASS_IMPL(TFieldDefs) {}
DOZO_CLASS_IMPL(TField) {}
DOZO_CLASS_IMPL(TStringField) {}
DOZO_CLASS_IMPL(TWideStringField) {}
DOZO_CLASS_IMPL(TNumericField) {}
DOZO_CLASS_IMPL(TIntegerField) {}
DOZO_CLASS_IMPL(TSmallintField) {}
DOZO_CLASS_IMPL(TWordField) {}
DOZO_CLASS_IMPL(TAutoIncField) {}
DOZO_CLASS_IMPL(TLargeintField) {}
DOZO_CLASS_IMPL(TFloatField) {}
DOZO_CLASS_IMPL(TCurrencyField) {}
DOZO_CLASS_IMPL(TBooleanField) {}
DOZO_CLASS_IMPL(TDateTimeField) {}
DOZO_CLASS_IMPL(TDateField) {}
DOZO_CLASS_IMPL(TTimeField) {}
DOZO_CLASS_IMPL(TBlobField) {}
DOZO_CLASS_IMPL(TMemoField) {}
DOZO_CLASS_IMPL(TGraphicField) {}
DOZO_CLASS_IMPL(TVariantField) {}
DOZO_CLASS_IMPL(TADTField) {}
DOZO_CLASS_IMPL(TParam) {}
DOZO_CLASS_IMPL(TParams) {}

TBookmark BookmarkOfInt(int64_t value) {
  TBookmark b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

void SetBookmarkInt(TBookmark& bookmark, int64_t value) {
  bookmark.resize(sizeof value);
  std::memcpy(bookmark.data(), &value, sizeof value);
}

int64_t BookmarkToInt(const TBookmark& bookmark) {
  int64_t v = 0;
  if (bookmark.size() == sizeof v) std::memcpy(&v, bookmark.data(), sizeof v);
  return v;
}

void DatabaseError(const WideString& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(AnsiToWide(component->Name()) + u": " + message);
  throw EDatabaseError(message);
}

void DatabaseError(const char* utf8Message, const TComponent* component) {
  DatabaseError(Utf8ToWide(utf8Message), component);
}

std::vector<AnsiString> SplitFieldNames(std::string_view names) {
  std::vector<AnsiString> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    AnsiString part = Trim(names.substr(start, end - start));
    if (!part.empty()) out.push_back(std::move(part));
    start = end + 1;
  }
  return out;
}

// ---- field definitions ---------------------------------------------------------------------------

WideString TFieldDef::GetDisplayName() const { return DisplayName.empty() ? AnsiToWide(Name) : DisplayName; }

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()) {}

TFieldDef* TFieldDefs::AddFieldDef() {
  auto* d = static_cast<TFieldDef*>(TCollection::Add());
  d->FieldNo = Count();
  return d;
}

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType type, int32_t size, bool required) {
  if (name.empty()) DatabaseError("Field name missing");
  if (IndexOf(name) >= 0) DatabaseError(W("Duplicate field name '") + AnsiToWide(name) + u"'");
  TFieldDef* d = AddFieldDef();
  d->Name = name;
  d->DataType = type;
  d->Size = size;
  d->Required = required;
  return d;
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name, name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : Items(i);
}

TFieldDef* TFieldDefs::FindOrRaise(std::string_view name) const {
  TFieldDef* d = Find(name);
  if (!d) DatabaseError(W("Field '") + AnsiToWide(name) + u"' not found");
  return d;
}

// ---- TField --------------------------------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}
TField::TField(TComponent* owner, TFieldType type) : TComponent(owner), dataType_(type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint:
      Alignment = 1;
      break;
    default:
      break;
  }
}

TField::~TField() {
  if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) {
    dataSet_->CheckInactive();
    dataSet_->RemoveField(this);
  }
  if (dataSet) {
    dataSet->CheckInactive();
    dataSet->AddField(this);
  }
}

int TField::Index() const { return dataSet_ ? dataSet_->fields_.IndexOf(this) : -1; }

WideString TField::GetDisplayLabel() const { return DisplayLabel.empty() ? AnsiToWide(FieldName) : DisplayLabel; }

bool TField::IsNull() const {
  Variant v;
  return !dataSet_ || !dataSet_->GetFieldData(const_cast<TField*>(this), v) || v.IsNull() || v.IsEmpty();
}

Variant TField::Value() const {
  // One value returned in place (no copy): every cell read of a walk comes through here.
  Variant v;
  if (!dataSet_ || !dataSet_->GetFieldData(const_cast<TField*>(this), v) || v.IsEmpty()) v = Variant::Null();
  return v;
}

bool TField::ReadsStoredValue() const {
  // The platform's own field classes answer Value with the stored value; a class of its own
  // (even without a class declaration of its own) may answer otherwise.
  const std::type_info& t = typeid(*this);
  return t == typeid(TField) || t == typeid(TStringField) || t == typeid(TWideStringField) ||
         t == typeid(TIntegerField) || t == typeid(TFloatField) || t == typeid(TDateTimeField) ||
         t == typeid(TLargeintField) || t == typeid(TBooleanField) || t == typeid(TSmallintField) ||
         t == typeid(TWordField) || t == typeid(TAutoIncField) || t == typeid(TCurrencyField) ||
         t == typeid(TDateField) || t == typeid(TTimeField) || t == typeid(TBlobField) || t == typeid(TMemoField) ||
         t == typeid(TGraphicField) || t == typeid(TVariantField) || t == typeid(TADTField) ||
         t == typeid(TNumericField);
}

const Variant* TField::FieldDataRefOf(TDataSet* dataSet, const TField* field) {
  return dataSet->FieldDataRef(const_cast<TField*>(field));
}

AnsiString TField::AsString() const {
  Variant v = Value();
  if (v.IsNull()) return {};
  if (v.VarType() == varString) return v.RawAnsi();
  return WideToAnsi(ValueText(v));
}

WideString TField::AsWideString() const {
  Variant v = Value();
  if (v.IsNull()) return {};
  if (v.VarType() == varOleStr) return v.RawWide();
  if (v.VarType() == varString) return AnsiToWide(v.RawAnsi());
  return ValueText(v);
}

int32_t TField::AsInteger() const {
  Variant v = Value();
  return v.IsNull() ? 0 : v.AsInteger();
}
int64_t TField::AsLargeInt() const {
  Variant v = Value();
  return v.IsNull() ? 0 : v.AsInt64();
}
double TField::AsFloat() const {
  Variant v = Value();
  return v.IsNull() ? 0.0 : v.AsDouble();
}
Currency TField::AsCurrency() const {
  Variant v = Value();
  return v.IsNull() ? Currency{} : v.AsCurrency();
}
TDateTime TField::AsDateTime() const {
  Variant v = Value();
  return v.IsNull() ? 0.0 : v.AsDateTime();
}
bool TField::AsBoolean() const {
  Variant v = Value();
  return v.IsNull() ? false : v.AsBoolean();
}

WideString TField::DisplayText() const {
  WideString text = GetText(true);
  if (OnGetText) OnGetText(const_cast<TField*>(this), text, true);
  return text;
}

WideString TField::ValueText(const Variant& value) const { return VarToWideStr(value); }

Variant TField::Coerce(const Variant& value) const { return value; }

void TField::SetValue(const Variant& value) {
  if (!dataSet_) DatabaseError(W("Field '") + AnsiToWide(FieldName) + u"' has no dataset");
  Variant v = value.IsNull() || value.IsEmpty() ? Variant::Null() : Coerce(value);
  dataSet_->SetFieldData(this, v);
}

void TField::SetText(const WideString& text) {
  if (OnSetText)
    OnSetText(this, text);
  else
    SetAsWideString(text);
}

void TField::Assign(const TPersistent* source) {
  if (auto* f = dynamic_cast<const TField*>(source)) {
    const Variant v = f->Value();
    if (v.IsNull())
      Clear();
    else
      SetValue(v);
    return;
  }
  TComponent::Assign(source);
}

void TField::SetAsString(const AnsiString& value) {
  if (value.empty() && dataType_ != ftString && dataType_ != ftFixedChar && !IsBlob()) {
    Clear();
    return;
  }
  SetValue(Variant(value));
}

void TField::SetAsWideString(const WideString& value) {
  if (value.empty() && dataType_ != ftWideString && dataType_ != ftString && !IsBlob()) {
    Clear();
    return;
  }
  SetValue(Variant(value));
}

// ---- field classes -------------------------------------------------------------------------------

Variant TStringField::Coerce(const Variant& value) const {
  if (value.VarType() == varString) return value;
  return Variant(value.AsAnsiString());
}

Variant TWideStringField::Coerce(const Variant& value) const {
  if (value.VarType() == varOleStr) return value;
  return Variant(value.AsWideString());
}

Variant TIntegerField::Coerce(const Variant& value) const { return Variant(value.AsInteger()); }
Variant TLargeintField::Coerce(const Variant& value) const { return Variant(value.AsInt64()); }
Variant TFloatField::Coerce(const Variant& value) const { return Variant(value.AsDouble()); }
WideString TFloatField::ValueText(const Variant& value) const { return FloatToStrW(value.AsDouble()); }
WideString TNumericField::GetText(bool displayText) const {
  const WideString& format = displayText ? DisplayFormat : EditFormat;
  if (format.empty()) return AsWideString();
  const Variant v = Value();
  return v.IsNull() ? WideString() : FormatFloat(std::u16string_view(format), v.AsDouble());
}

Variant TBooleanField::Coerce(const Variant& value) const {
  if (VarIsStr(value)) {
    const WideString t = Trim(value.AsWideString());
    if (SameText(t, u"True") || t == u"1" || t == u"-1") return Variant(true);
    if (SameText(t, u"False") || t == u"0") return Variant(false);
    throw EConvertError(W("'") + t + u"' is not a valid boolean value");
  }
  return Variant(value.AsBoolean());
}
WideString TBooleanField::ValueText(const Variant& value) const { return value.AsBoolean() ? u"True" : u"False"; }

Variant TDateTimeField::Coerce(const Variant& value) const {
  if (VarIsStr(value)) return Variant::FromDateTime(StrToDateTime(value.AsWideString()));
  return Variant::FromDateTime(value.AsDateTime());
}
WideString TDateTimeField::ValueText(const Variant& value) const { return DateTimeToStr(value.AsDateTime()); }
WideString TDateTimeField::GetText(bool displayText) const {
  if (!displayText || DisplayFormat.empty()) return AsWideString();
  const Variant v = Value();
  return v.IsNull() ? WideString() : FormatDateTime(DisplayFormat, v.AsDateTime());
}
WideString TDateField::ValueText(const Variant& value) const { return DateToStr(value.AsDateTime()); }
WideString TTimeField::ValueText(const Variant& value) const { return TimeToStr(value.AsDateTime()); }

Variant TBlobField::Coerce(const Variant& value) const {
  if (value.VarType() == varString) return value;
  return Variant(value.AsAnsiString());
}

void TBlobField::LoadFromStream(TStream& stream) {
  const int64_t n = stream.Size() - stream.Position();
  AnsiString bytes(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (bytes.empty())
    Clear();
  else
    SetValue(Variant(std::move(bytes)));
}

void TBlobField::SaveToStream(TStream& stream) const {
  const AnsiString bytes = Bytes();
  stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TClassRef DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftGuid: return TStringField::StaticClass();
    case ftWideString: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftFloat:
    case ftBCD:
    case ftFMTBcd: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime:
    case ftTimeStamp: return TDateTimeField::StaticClass();
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    case ftOraBlob: return TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    case ftADT: return TADTField::StaticClass();
    default: return TField::StaticClass();
  }
}

// ---- the field list ------------------------------------------------------------------------------

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) throw EListError(W("List index out of bounds (") + IntToStrW(index) + u")");
  return list_[static_cast<size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
  for (TField* f : list_)
    if (SameText(f->FieldName, name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError(W("Field '") + AnsiToWide(name) + u"' not found");
  return f;
}

TField* TFields::FieldByNumber(int32_t fieldNo) const {
  for (TField* f : list_)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  auto it = std::find(list_.begin(), list_.end(), field);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

// ---- parameters ----------------------------------------------------------------------------------

void TParam::SetValue(const Variant& value) {
  Value = value;
  Bound = !value.IsNull() && !value.IsEmpty();
  if (DataType == ftUnknown) DataType = VarTypeToDataType(value.VarType() & varTypeMask);
}

void TParam::AssignField(const TField& field) {
  Name = field.FieldName;
  DataType = field.DataType();
  Value = field.Value();
  Bound = true;
}

void TParam::Assign(const TPersistent* source) {
  if (auto* p = dynamic_cast<const TParam*>(source)) {
    Name = p->Name;
    DataType = p->DataType;
    ParamType = p->ParamType;
    Value = p->Value;
    Bound = p->Bound;
    return;
  }
  TCollectionItem::Assign(source);
}

WideString TParam::GetDisplayName() const { return AnsiToWide(Name); }

TParams::TParams(TPersistent* owner) : TOwnedCollection(owner, TParam::StaticClass()) {}

TParam* TParams::CreateParam(TFieldType type, const AnsiString& name, TParamType paramType) {
  auto* p = static_cast<TParam*>(TCollection::Add());
  p->Name = name;
  p->DataType = type;
  p->ParamType = paramType;
  p->Value = Variant::Null();
  return p;
}

TParam* TParams::FindParam(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name, name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(std::string_view name) const {
  TParam* p = FindParam(name);
  if (!p) DatabaseError(W("Parameter '") + AnsiToWide(name) + u"' not found");
  return p;
}

Variant TParams::ParamValues(std::string_view names) const {
  const auto list = SplitFieldNames(names);
  if (list.size() == 1) return ParamByName(list[0])->Value;
  std::vector<Variant> values;
  for (const auto& n : list) values.push_back(ParamByName(n)->Value);
  return VarArrayOf(values);
}

}  // namespace dozo

namespace dozo {

void TParams::AssignValues(const TParams& source) {
  for (int j = 0; j < Count(); ++j) {
    TParam* to = Items(j);
    // Of several source parameters of the name, the first that has a value.
    const TParam* from = nullptr;
    for (int i = 0; i < source.Count(); ++i) {
      const TParam* p = source.Items(i);
      if (!SameText(to->Name, p->Name)) continue;
      if (!from || (from->IsNull() && !p->IsNull())) from = p;
    }
    if (!from) continue;
    to->DataType = from->DataType;
    to->Value = from->Value;
    to->Bound = from->Bound;
  }
}

}  // namespace dozo

namespace dozo {

std::vector<AnsiString> TParams::ParseSQL(std::string_view sql, bool doCreate) {
  std::vector<AnsiString> names;
  std::unordered_set<AnsiString> seen;
  auto nameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote stays inside the text.
      ++i;
      while (i < n) {
        if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == '[') {
      ++i;
      while (i < n) {
        if (sql[i] == ']') {
          if (i + 1 < n && sql[i + 1] == ']') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      i += 2;  // "::" is no parameter
    } else if (c == ':' && i + 1 < n && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_') &&
               (i == 0 || !nameChar(static_cast<unsigned char>(sql[i - 1])))) {
      size_t j = i + 1;
      while (j < n && nameChar(static_cast<unsigned char>(sql[j]))) ++j;
      AnsiString name(sql.substr(i + 1, j - i - 1));
      // Once each, compared as SameText compares (a..z folded).
      if (seen.insert(UpperCase(name)).second) names.push_back(std::move(name));
      i = j;
    } else {
      ++i;
    }
  }
  if (doCreate) {
    Clear();
    for (const auto& name : names) CreateParam(ftUnknown, name, ptInput);
  }
  return names;
}

}  // namespace dozo
