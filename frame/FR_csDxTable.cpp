#include "FR_csDxTable.h"

#include <filesystem>
#include <unordered_set>

#include "RtlFormat.h"
#include "RtlStrUtils.h"

namespace dozo {
namespace {

// Reads the stream form with every length checked against what is left.
class TStreamReader {
 public:
  explicit TStreamReader(TStream& stream) : stream_(stream), start_(stream.Position()), size_(stream.Size()) {}
  int64_t Left() { return size_ - stream_.Position(); }
  [[noreturn]] void Fail(const WideString& what) {
    throw EReadError(Format(u"Table stream, byte %d: %s", {static_cast<int64_t>(stream_.Position() - start_), what}));
  }
  void Need(int64_t n, const char16_t* what) {
    if (n > Left())
      Fail(Format(u"%s needs %d bytes, %d left", {WideString(what), n, Left()}));
  }
  uint8_t Byte(const char16_t* what) {
    Need(1, what);
    uint8_t b = 0;
    stream_.ReadBuffer(&b, 1);
    return b;
  }
  uint16_t Word(const char16_t* what) {
    Need(2, what);
    uint8_t b[2];
    stream_.ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  bool Flag(const char16_t* what) {
    uint8_t b = Byte(what);
    if (b > 1) Fail(Format(u"%s is %d, not 0 or 1", {WideString(what), static_cast<int32_t>(b)}));
    return b == 1;
  }
  AnsiString String(const char16_t* what) {
    uint16_t len = Word(what);
    Need(int64_t{len} + 1, what);
    AnsiString s(len, '\0');
    if (len) stream_.ReadBuffer(s.data(), len);
    if (Byte(what) != 0) Fail(Format(u"%s does not end in a zero byte", {WideString(what)}));
    return s;
  }

 private:
  TStream& stream_;
  int64_t start_;
  int64_t size_;
};

void PutWord(std::string& out, uint32_t value, const char* what) {
  if (value > 0xFFFF)
    throw EWriteError(Format(u"Table stream: %s %d does not fit in 16 bits", {Utf8ToWide(what), static_cast<int64_t>(value)}));
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void PutString(std::string& out, const AnsiString& s, const char* what) {
  PutWord(out, static_cast<uint32_t>(std::min<size_t>(s.size(), 0x10000)), what);
  out.append(s);
  out.push_back('\0');
}

// The smallest field record: type, an empty name, lookup flag, size.
constexpr int64_t kMinFieldBytes = 1 + 3 + 1 + 2;

}  // namespace

TfrdxStreamData ReadfrdxTableStream(TStream& stream) {
  TStreamReader r(stream);
  TfrdxStreamData d;
  d.Filter = r.String(u"the filter");
  d.Active = r.Flag(u"the active flag");
  d.Hint = r.String(u"the data file name");
  uint16_t count = r.Word(u"the field count");
  if (count > kfrdxMaxFields || count * kMinFieldBytes > r.Left())
    r.Fail(Format(u"a field count of %d cannot be right (%d bytes left)", {static_cast<int32_t>(count), r.Left()}));
  d.Fields.reserve(count);
  std::unordered_set<AnsiString> names;
  for (uint32_t i = 0; i < count; ++i) {
    TfrdxFieldData f;
    f.DataType = r.Byte(u"a field's data type");
    if (f.DataType == ftUnknown || f.DataType >= FieldTypeCount)
      r.Fail(Format(u"field %d has the unknown data type %d", {static_cast<int32_t>(i + 1), static_cast<int32_t>(f.DataType)}));
    f.Name = r.String(u"a field's name");
    if (Trim(f.Name).empty()) r.Fail(Format(u"field %d has no name", {static_cast<int32_t>(i + 1)}));
    f.Lookup = r.Flag(u"a field's lookup flag");
    f.Size = r.Word(u"a field's size");
    if (f.Lookup) {
      f.KeyFields = r.String(u"a lookup field's key fields");
      f.LookupDataSet = r.String(u"a lookup field's dataset");
      f.LookupKeyFields = r.String(u"a lookup field's lookup keys");
      f.LookupResultField = r.String(u"a lookup field's result field");
    }
    if (!names.insert(UpperCase(f.Name)).second) r.Fail(Format(u"field '%s' is there twice", {AnsiToWide(f.Name)}));
    d.Fields.push_back(std::move(f));
  }
  return d;
}

void WritefrdxTableStream(TStream& stream, const TfrdxStreamData& d) {
  std::string out;
  PutString(out, d.Filter, "the filter's length");
  out.push_back(d.Active ? 1 : 0);
  PutString(out, d.Hint, "the data file name's length");
  PutWord(out, static_cast<uint32_t>(d.Fields.size()), "the field count");
  for (const auto& f : d.Fields) {
    out.push_back(static_cast<char>(f.DataType));
    PutString(out, f.Name, "a field name's length");
    out.push_back(f.Lookup ? 1 : 0);
    PutWord(out, f.Size, "a field's size");
    if (f.Lookup) {
      PutString(out, f.KeyFields, "a key field list's length");
      PutString(out, f.LookupDataSet, "a dataset name's length");
      PutString(out, f.LookupKeyFields, "a key field list's length");
      PutString(out, f.LookupResultField, "a result field name's length");
    }
  }
  stream.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// ---- TfrdxDataset -----------------------------------------------------------------------------

TfrdxDataset::TfrdxDataset(TComponent* owner) : owner_(owner), source_(std::make_unique<TDataSource>()) {
  Flags |= kfrdxTableFlag;
  engineDataSet_.DataSource = source_.get();
  engineDataSet_.OnOpen = [this] { LoadHintFile(); };
}

void TfrdxDataset::LoadHintFile() {
  auto* table = dynamic_cast<TMemoryDataSet*>(table_);
  if (!table || Trim(Hint).empty()) return;
  const WideString fileName = AnsiToWide(Hint);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(fileName)), ec)) return;
  // The table's reader is bounded (size, field count, values against bytes left) and changes
  // nothing until the whole file has been read.
  table->LoadFromFile(fileName);
}

TfrdxDataset::~TfrdxDataset() = default;

void TfrdxDataset::ClearFields() { ownedFields_.clear(); }

void TfrdxDataset::SetTable(TDataSet* table) {
  table_ = table;
  source_->SetDataSet(table);
}

void TfrdxDataset::SetName(const AnsiString& name) {
  TfrObject::SetName(name);
  source_->SetName("S" + name);
  engineDataSet_.Name = "_" + name;
}

std::vector<AnsiString> TfrdxDataset::PublishedProperties() const {
  return {"Active", "Fields", "FieldCount", "Filter", "EOF", "RecordCount", "IsEmpty"};
}

void TfrdxDataset::SetFilter(const AnsiString& filter) {
  table_->Filter = filter;
  if (!Trim(filter).empty()) table_->SetFiltered(true);
}

void TfrdxDataset::SetPropValue(const AnsiString& index, const Variant& value) {
  const AnsiString p = UpperCase(index);
  if (p == "NAME") SetName(VarToStr(value));
  else if (p == "ACTIVE") table_->SetActive(value.AsBoolean());
  else if (p == "FILTER") SetFilter(VarToStr(value));
  else TfrObject::SetPropValue(index, value);
}

Variant TfrdxDataset::GetPropValue(const AnsiString& index) {
  const AnsiString p = UpperCase(index);
  if (p == "ACTIVE") return table_->Active();
  if (p == "FILTER") return table_->Filter;
  if (p == "EOF") return table_->Eof();
  if (p == "RECORDCOUNT") return table_->RecordCount();
  if (p == "FIELDCOUNT") return static_cast<int32_t>(table_->Fields().Count());
  if (p == "ISEMPTY") return table_->IsEmpty();
  return TfrObject::GetPropValue(index);
}

Variant TfrdxDataset::DoMethod(const AnsiString& methodName, const std::vector<Variant>& params) {
  const AnsiString m = UpperCase(methodName);
  if (m == "GETINDEXPROPERTY" && params.size() == 2 && SameText(VarToStr(params[0]), "FIELDS"))
    return table_->FieldByName(VarToStr(params[1]))->Value();
  if (m == "OPEN") table_->Open();
  else if (m == "CLOSE") table_->Close();
  else if (m == "NEXT") table_->Next();
  else if (m == "PRIOR") table_->Prior();
  else if (m == "FIRST") table_->First();
  else if (m == "LAST") table_->Last();
  else return TfrObject::DoMethod(methodName, params);
  return Variant();
}

void TfrdxDataset::EditFields() {
  IfrEngine* engine = frEngine();
  if (!engine) throw EfrEngineNotAvailable(u"The report engine is not available.");
  const bool wasActive = table_->Active();
  table_->Close();
  try {
    engine->ShowFieldsEditor(table_);
    engine->DesignerModified();
  } catch (...) {
    table_->SetActive(wasActive);
    throw;
  }
  table_->SetActive(wasActive);
}

TfrdxStreamData TfrdxDataset::Gather() const {
  TfrdxStreamData d;
  d.Filter = table_->Filter;
  d.Active = table_->Active();
  d.Hint = Hint;
  for (int i = 0; i < table_->Fields().Count(); ++i) {
    TField* f = table_->Fields()[i];
    TfrdxFieldData fd;
    fd.DataType = static_cast<uint8_t>(f->DataType());
    fd.Name = f->FieldName;
    fd.Lookup = f->Lookup();
    if (f->Size < 0 || f->Size > 0xFFFF)
      throw EWriteError(Format(u"Table stream: the size %d of field '%s' does not fit in 16 bits",
                               {f->Size, AnsiToWide(f->FieldName)}));
    fd.Size = static_cast<uint16_t>(f->Size);
    if (fd.Lookup) {
      fd.KeyFields = f->KeyFields;
      if (TDataSet* ds = f->LookupDataSet) {
        fd.LookupDataSet = ds->Owner() == table_->Owner() || !ds->Owner() ? ds->Name() : ds->Owner()->Name() + "." + ds->Name();
      }
      fd.LookupKeyFields = f->LookupKeyFields;
      fd.LookupResultField = f->LookupResultField;
    }
    d.Fields.push_back(std::move(fd));
  }
  return d;
}

void TfrdxDataset::SaveToStream(TStream& stream) {
  TfrObject::SaveToStream(stream);
  const bool wasActive = table_->Active();
  TfrdxStreamData d = Gather();
  // The field list is written with the table closed; the active state written is the one before.
  table_->Close();
  try {
    WritefrdxTableStream(stream, d);
  } catch (...) {
    table_->SetActive(wasActive);
    throw;
  }
  table_->SetActive(wasActive);
}

void TfrdxDataset::Apply(const TfrdxStreamData& d) {
  Fixups.clear();
  table_->Close();
  ownedFields_.clear();  // each leaves the table's list
  for (int i = table_->Fields().Count() - 1; i >= 0; --i) delete table_->Fields()[i];
  table_->FieldDefs().Clear();
  table_->Filter = d.Filter;
  table_->SetFiltered(!Trim(d.Filter).empty());
  Hint = d.Hint;
  for (const auto& fd : d.Fields) {
    if (SameText(fd.Name, "RecId")) continue;  // the table's own record id
    const auto type = static_cast<TFieldType>(fd.DataType);
    table_->FieldDefs().Add(fd.Name, type, fd.Size, false);
    // Held here rather than by the table: a component owner notifies every owned component of
    // each new one, which a few thousand fields would make quadratic.
    ownedFields_.emplace_back(static_cast<TField*>(TComponent::CreateComponent(DefaultFieldClass(type), nullptr)));
    TField* f = ownedFields_.back().get();
    f->FieldName = fd.Name;
    f->Size = fd.Size;
    f->Required = false;
    if (fd.Lookup) {
      f->FieldKind = fkLookup;
      f->KeyFields = fd.KeyFields;
      f->LookupDataSet = owner_ ? dynamic_cast<TDataSet*>(owner_->FindComponent(fd.LookupDataSet)) : nullptr;
      f->LookupKeyFields = fd.LookupKeyFields;
      f->LookupResultField = fd.LookupResultField;
      Fixups.emplace_back("." + fd.Name, Variant(fd.LookupDataSet));
    }
    f->SetDataSet(table_);
  }
  Fixups.emplace_back("Active", Variant(d.Active));
  try {
    table_->SetActive(d.Active);
  } catch (const std::exception&) {
    // the lookup datasets may come later in the report: Loaded applies it again
  }
}

void TfrdxDataset::LoadFromStream(TStream& stream) {
  TfrObject::LoadFromStream(stream);
  // Everything is read and checked before the table changes.
  Apply(ReadfrdxTableStream(stream));
}

void TfrdxDataset::Loaded() {
  try {
    for (const auto& [name, value] : Fixups) {
      if (name.empty() || name[0] != '.') continue;
      if (TField* f = table_->FindField(name.substr(1)))
        f->LookupDataSet = owner_ ? dynamic_cast<TDataSet*>(owner_->FindComponent(VarToStr(value))) : nullptr;
    }
    for (const auto& [name, value] : Fixups)
      if (name == "Active") table_->SetActive(value.AsBoolean());
  } catch (const std::exception&) {
    // a report whose lookups cannot be resolved still opens
  }
}

// ---- TfrdxTable -------------------------------------------------------------------------------

TfrdxTable::TfrdxTable(TComponent* owner) : TfrdxDataset(owner), ownTable_(new TMemoryDataSet(owner)) {
  SetTable(ownTable_);
  SetName("Query");
}

TfrdxTable::~TfrdxTable() {
  SetTable(nullptr);
  ClearFields();
  delete ownTable_;
}

void RegisterfrdxTable(IfrEngine& engine) {
  engine.RegisterObject("TfrdxTable", u"Insert table", [] { return std::make_unique<TfrdxTable>(); });
}

}  // namespace dozo
