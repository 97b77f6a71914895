#include "MorDOZODataSet.h"

#include <cmath>

#include "RtlStrUtils.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDOZODataSet) {}

namespace {

constexpr double MsPerDay = 86400000.0;

bool Allowed(TFieldType t) {
  switch (t) {
    case ftString:
    case ftInteger:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBlob:
    case ftMemo:
    case ftWideString:
    case ftLargeint: return true;
    default: return false;
  }
}

}  // namespace

// ---- TMorDOZOCursor --------------------------------------------------------------------------------

TMorDOZOCursor::TMorDOZOCursor() = default;

TMorDOZOCursor::~TMorDOZOCursor() { Close(); }

void TMorDOZOCursor::SetFileName(const AnsiString& name) {
  if (SameText(name, fileName_)) return;
  Close();
  fileName_ = name;
  own_.reset();
  shared_ = false;
  reader_ = nullptr;
  external_ = false;
}

void TMorDOZOCursor::SetExternalReader(TDozoReader* reader) {
  Close();
  own_.reset();
  shared_ = false;
  reader_ = reader;
  external_ = true;
}

int32_t TMorDOZOCursor::GetRecordCount() { return Active() && reader_ ? reader_->GetRecordCount() : -1; }

void TMorDOZOCursor::ShareReader(const TMorDOZOCursor& other) {
  Close();
  if (other.external_) {
    SetExternalReader(other.reader_);
    return;
  }
  fileName_ = other.fileName_;
  external_ = false;
  own_ = other.own_;
  shared_ = own_ != nullptr;
}

void TMorDOZOCursor::DoOpen() {
  if (!external_) {
    if (!shared_ || !own_) own_ = TDozoReader::CreateFromFile(AnsiToWide(fileName_));
    shared_ = false;
    reader_ = own_.get();
  } else if (!reader_) {
    throw EDatabaseError("There is no external DOZO reader specified!");
  }
  locality_ = std::make_unique<TobLocality>();
}

void TMorDOZOCursor::DoClose() {
  if (!external_) {
    own_.reset();
    reader_ = nullptr;
  }
  locality_.reset();
}

TDozoVariant TMorDOZOCursor::GetValue(int32_t field, TFieldType dataSetType) {
  TDozoVariant v;
  if (!reader_ || Current() < 0 || Current() >= GetRecordCount()) return v;
  const TDozoFieldDef* def = reader_->GetFieldDef(field);
  if (def && def->Calculated() && dataSetType == ftString) {
    v.DataType = dzString;
    v.IsNull = reader_->IsNull(Current(), field);
    if (!v.IsNull) v.AsString = reader_->GetAsString(Current(), field);
    return v;
  }
  if (def && def->Calculated() && dataSetType == ftWideString) {
    v.DataType = dzWideString;
    v.IsNull = reader_->IsNull(Current(), field);
    if (!v.IsNull)
      v.AsWideString = reader_->GetDisplayWideText(Current(), field, DefaultFormatRec, *locality_, WholeValuePosition);
    return v;
  }
  return reader_->GetValue(Current(), field, WholeValuePosition);
}

// ---- TMorDOZODataSet -------------------------------------------------------------------------------

TMorDOZODataSet::TMorDOZODataSet(TComponent* owner) : TMorDataSet(owner) {}

TMorDOZODataSet::~TMorDOZODataSet() {
  if (Active()) {
    try {
      Close();
    } catch (...) {
    }
  }
}

std::unique_ptr<TMorCursor> TMorDOZODataSet::CreateCursor() { return std::make_unique<TMorDOZOCursor>(); }

TMorDOZOCursor& TMorDOZODataSet::DozoCursor() { return static_cast<TMorDOZOCursor&>(EnsureCursor()); }

AnsiString TMorDOZODataSet::FileName() { return DozoCursor().FileName(); }

std::unique_ptr<TDataSet> TMorDOZODataSet::CloneCursor() {
  auto clone = std::make_unique<TMorDOZODataSet>();
  clone->AddComputableFields = AddComputableFields;
  clone->DozoCursor().ShareReader(DozoCursor());
  if (Active()) clone->Open();
  return clone;
}

void TMorDOZODataSet::SetFileName(const AnsiString& name) {
  if (SameText(name, DozoCursor().FileName())) return;
  Close();
  DozoCursor().SetFileName(name);
  FieldDefs().Updated = false;
}

TFieldType TMorDOZODataSet::FieldTypeOf(int32_t field) {
  TDozoReader* r = DozoCursor().Reader();
  const TDozoFieldDef* def = r ? r->GetFieldDef(field) : nullptr;
  if (!def) return ftUnknown;
  if (def->Calculated() && def->DisplayKind == 1) return ftString;
  if (def->Calculated() && def->DisplayKind == 2) return ftWideString;
  return DozoTypeToFieldType(def->DataType);
}

void TMorDOZODataSet::InternalInitFieldDefs() {
  TMorDOZOCursor& c = DozoCursor();
  const bool wasOpen = c.Active();
  if (!wasOpen) OpenMorCursor();
  try {
    FieldDefs().Clear();
    TDozoReader& r = *c.Reader();
    for (int32_t i = 0; i < r.GetFieldCount(); ++i) {
      const TDozoFieldDef* def = r.GetFieldDef(i);
      if (!def || def->Name.empty()) continue;
      if (def->Calculated() && !AddComputableFields) continue;
      TFieldType t = FieldTypeOf(i);
      // The reader's largest text, calculated fields included.
      if (t == ftString && r.GetMaxDataSize(i) > MaxStringSize) t = ftMemo;
      if (!Allowed(t)) continue;
      if (FieldDefs().IndexOf(def->Name) >= 0) continue;  // a second field of one name cannot be told apart
      TFieldDef* d = FieldDefs().Add(def->Name, t, 0, false);
      d->FieldNo = i + 1;
      d->DisplayName = def->DisplayName;
    }
  } catch (...) {
    if (!wasOpen) c.Close();
    throw;
  }
  if (!wasOpen) c.Close();
}

bool TMorDOZODataSet::ToActiveRecord() {
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b || b->RecNo <= 0) return false;
  if (DozoCursor().Current() != b->RecNo - 1) DozoCursor().GotoRecord(b->RecNo - 1);
  return true;
}

bool TMorDOZODataSet::GetFieldData(TField* field, Variant& value) {
  if (field->FieldKind != fkData) return TMorDataSet::GetFieldData(field, value);
  if (!ToActiveRecord()) return false;
  const int32_t fileField = field->FieldNo() - 1;
  if (fileField < 0) return false;
  TMorDOZOCursor& c = DozoCursor();
  const TFieldType type = field->DataType();
  TDozoVariant v = c.GetValue(fileField, type);
  if (v.IsNull) return false;
  switch (type) {
    case ftString:
    case ftMemo:
      // The fresh value's text is moved, not copied: a walk reads every cell through here.
      value = v.DataType == dzWideString ? Variant(WideToAnsi(v.AsWideString)) : Variant(std::move(v.AsString));
      break;
    case ftInteger: value = Variant(v.AsInteger()); break;
    case ftBoolean: value = Variant(v.AsBoolean()); break;
    case ftFloat: value = Variant(v.AsDouble()); break;
    case ftLargeint: value = Variant(v.AsInt64()); break;
    case ftCurrency: value = Variant(v.AsCurrency()); break;
    case ftDate: value = Variant::FromDateTime(std::trunc(v.AsDateTime())); break;
    case ftTime: {
      // Milliseconds of the day.
      const double t = std::fabs(v.AsDateTime() - std::trunc(v.AsDateTime()));
      value = Variant::FromDateTime(std::round(t * MsPerDay) / MsPerDay);
      break;
    }
    case ftDateTime: {
      // The platform's time stamp held milliseconds.
      const double d = std::trunc(v.AsDateTime());
      const double ms = std::round(std::fabs(v.AsDateTime() - d) * MsPerDay);
      value = Variant::FromDateTime(d >= 0 ? d + ms / MsPerDay : d - ms / MsPerDay);
      break;
    }
    case ftWideString: {
      WideString w = v.DataType == dzString ? AnsiToWide(v.AsString) : std::move(v.AsWideString);
      const size_t zero = w.find(u'\0');
      if (zero != WideString::npos) w.resize(zero);
      if (w.size() > static_cast<size_t>(MaxStringSize)) w.resize(static_cast<size_t>(MaxStringSize));
      while (!w.empty() && w.back() == u' ') w.pop_back();
      value = Variant(std::move(w));
      break;
    }
    case ftBlob: {
      // The stored bytes, as the blob stream reads them.
      TMemoryStream mem;
      c.Reader()->ReadBlobInto(c.Current(), fileField, mem);
      value = Variant(AnsiString(static_cast<const char*>(mem.Memory()), static_cast<size_t>(mem.Size())));
      break;
    }
    default: return false;
  }
  return true;
}

std::unique_ptr<TStream> TMorDOZODataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TMorDOZOBlobStream>(field, mode);
}

TMorDOZOBlobStream::TMorDOZOBlobStream(TField* field, TBlobStreamMode mode)
    : field_(field), dataSet_(dynamic_cast<TMorDOZODataSet*>(field->DataSet())) {
  if (!dataSet_) throw EDatabaseError("A data-file blob stream needs a data-file dataset");
  TMorDOZOCursor& c = dataSet_->DozoCursor();
  const int32_t fileField = field->FieldNo() - 1;
  Variant v;
  if (field->DataType() == ftMemo) {
    if (dataSet_->GetFieldData(field, v)) {
      const AnsiString& text = v.RawAnsi();
      WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    }
  } else if (fileField >= 0 && c.Reader() && dataSet_->GetFieldData(field, v)) {
    const AnsiString& bytes = v.RawAnsi();
    WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  SetPosition(0);
}

void StartupMorDOZODataSet() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass(TMorDOZODataSet::StaticClass());
}

}  // namespace dozo
