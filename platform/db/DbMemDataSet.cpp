// The in-memory dataset: records in a vector, bookmarks are record ids.
#include "DbMemDataSet.h"

#include <cstring>
#include <set>

#include "RtlNumbers.h"
#include "RtlStrUtils.h"

#include "RtlFileReplace.h"

namespace dozo {

DOZO_CLASS_IMPL(TMemoryDataSet) {}

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TMemoryDataSet(owner, std::make_shared<TStore>()) {}

TMemoryDataSet::TMemoryDataSet(TComponent* owner, std::shared_ptr<TStore> store)
    : TDataSet(owner), store_(std::move(store)), masterLink_(this) {
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterChanged(); };
}

std::unique_ptr<TDataSet> TMemoryDataSet::CloneCursor() {
  if (Active()) CheckBrowseMode();
  std::unique_ptr<TMemoryDataSet> clone(new TMemoryDataSet(nullptr, store_));
  clone->TableName = TableName;
  clone->FilterCaseInsensitive = FilterCaseInsensitive;
  clone->RecIdField = RecIdField;
  if (FieldDefs().Count() == 0) InternalInitFieldDefs();
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef* from = FieldDefs().Items(i);
    TFieldDef* to = clone->FieldDefs().AddFieldDef();
    to->Name = from->Name;
    to->DataType = from->DataType;
    to->Size = from->Size;
    to->Precision = from->Precision;
    to->Required = from->Required;
    to->FieldNo = from->FieldNo;
    to->DisplayName = from->DisplayName;
    to->Visible = from->Visible;
    to->Tag = from->Tag;
  }
  if (Active()) clone->Open();
  return clone;
}

TMemoryDataSet::~TMemoryDataSet() {
  masterLink_.SetDataSource(nullptr);
  if (Active()) {
    try {
      Close();
    } catch (...) {
    }
  }
}

void TMemoryDataSet::EmptyDataSet() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  store_->Rows.clear();
  pos_ = -1;
  if (Active()) Resync();
}

void TMemoryDataSet::SetMasterSource(TDataSource* source) {
  if (source && source->DataSet() == this) DatabaseError("Circular datalinks are not allowed", this);
  masterLink_.SetDataSource(source);
}

void TMemoryDataSet::SetMasterFields(const AnsiString& names) { masterLink_.SetFieldNames(names); }

void TMemoryDataSet::InternalInitFieldDefs() {
  // The definitions are the caller's; persistent fields without them define them.
  if (FieldDefs().Count() > 0) return;
  for (TField* f : Fields())
    if (f->FieldKind == fkData) FieldDefs().Add(f->FieldName, f->DataType(), f->Size, f->Required);
}

void TMemoryDataSet::InternalOpen() {
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  if (FieldDefs().Count() == 0) DatabaseError("Missing field definitions", this);
  if (RecIdField && FieldDefs().IndexOf("RecId") < 0) FieldDefs().Add("RecId", ftInteger);
  CreateFields();
  if (RecIdField)
    if (TField* id = FindField("RecId")) id->Visible = false;
  BindFields(true);
  const size_t n = static_cast<size_t>(StoredValueCount());
  for (auto& r : store_->Rows) r->Values.resize(n, Variant::Null());
  pos_ = -1;
  cursorOpen_ = true;
}

void TMemoryDataSet::InternalClose() { cursorOpen_ = false; }

bool TMemoryDataSet::WalkReadsStoredValues() const {
  if (State() != dsBrowse || Filtered() || masterLink_.Active() || HasDataSources()) return false;
  if (BeforeScroll || AfterScroll || OnCalcFields) return false;
  for (int i = 0; i < Fields().Count(); ++i)
    if (Fields()[i]->FieldKind != fkData) return false;
  return true;
}

bool TMemoryDataSet::Visible(const TRow& row) const {
  if (!masterLink_.Active() || masterLink_.Fields().empty()) return true;
  const auto& master = masterLink_.Fields();
  const auto detail = SplitFieldNames(DetailFields);
  if (detail.size() != master.size()) return true;
  for (size_t i = 0; i < master.size(); ++i) {
    const TFieldDef* d = FieldDefs().Find(detail[i]);
    if (!d) return true;
    const Variant want = master[i]->Value();
    if (want.IsNull()) return false;
    const size_t k = static_cast<size_t>(d->FieldNo - 1);
    if (k >= row.Values.size() || row.Values[k].IsNull() || !VarSameValue(row.Values[k], want)) return false;
  }
  return true;
}

void TMemoryDataSet::MasterChanged() {
  if (!Active()) return;
  if (State() == dsEdit || State() == dsInsert) Cancel();
  First();
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  const int32_t n = static_cast<int32_t>(store_->Rows.size());
  int32_t i = pos_;
  switch (mode) {
    case gmCurrent:
      if (i < 0 || i >= n) return i < 0 ? grBOF : grEOF;
      if (!Visible(*store_->Rows[static_cast<size_t>(i)])) return grEOF;
      break;
    case gmNext:
      for (++i; i < n && !Visible(*store_->Rows[static_cast<size_t>(i)]); ++i) {
      }
      if (i >= n) {
        pos_ = n;
        return grEOF;
      }
      break;
    case gmPrior:
      for (i = std::min(i, n) - 1; i >= 0 && !Visible(*store_->Rows[static_cast<size_t>(i)]); --i) {
      }
      if (i < 0) {
        pos_ = -1;
        return grBOF;
      }
      break;
  }
  pos_ = i;
  const TRow& r = *store_->Rows[static_cast<size_t>(i)];
  buffer.Data = r.Values;
  SetBookmarkInt(buffer.Bookmark, r.Id);
  buffer.BookmarkFlag = bfCurrent;
  buffer.RecNo = i + 1;
  buffer.Tag = i;
  return grOK;
}

int32_t TMemoryDataSet::IndexOfId(int64_t id, int64_t hint) const {
  // The buffer's last known index first: a walk then costs nothing per record.
  if (hint >= 0 && static_cast<size_t>(hint) < store_->Rows.size() && store_->Rows[static_cast<size_t>(hint)]->Id == id)
    return static_cast<int32_t>(hint);
  for (size_t i = 0; i < store_->Rows.size(); ++i)
    if (store_->Rows[i]->Id == id) return static_cast<int32_t>(i);
  return -1;
}

void TMemoryDataSet::InternalSetToRecord(const TRecordBuffer& buffer) {
  if (buffer.Bookmark.empty()) return;
  const int32_t i = IndexOfId(BookmarkToInt(buffer.Bookmark), buffer.Tag);
  if (i >= 0) pos_ = i;
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  const int32_t i = IndexOfId(BookmarkToInt(bookmark));
  if (bookmark.empty() || i < 0) DatabaseError("Record not found", this);
  pos_ = i;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  return !bookmark.empty() && IndexOfId(BookmarkToInt(bookmark)) >= 0;
}

void TMemoryDataSet::InternalInsert() {
  // A new detail record belongs to the master's current record.
  if (!masterLink_.Active()) return;
  const auto& master = masterLink_.Fields();
  const auto detail = SplitFieldNames(DetailFields);
  if (detail.size() != master.size()) return;
  TRecordBuffer& b = ActiveBuffer();
  for (size_t i = 0; i < master.size(); ++i) {
    const TFieldDef* d = FieldDefs().Find(detail[i]);
    if (d && static_cast<size_t>(d->FieldNo) <= b.Data.size()) b.Data[static_cast<size_t>(d->FieldNo - 1)] = master[i]->Value();
  }
}

void TMemoryDataSet::InternalPost() {
  TRecordBuffer& b = ActiveBuffer();
  b.Data.resize(static_cast<size_t>(StoredValueCount()), Variant::Null());
  if (State() == dsInsert) {
    auto row = std::make_unique<TRow>();
    row->Id = store_->NextId++;
    if (RecIdField)
      if (const TFieldDef* d = FieldDefs().Find("RecId"); d && static_cast<size_t>(d->FieldNo) <= b.Data.size())
        b.Data[static_cast<size_t>(d->FieldNo - 1)] = static_cast<int32_t>(row->Id);
    row->Values = b.Data;
    int32_t at = static_cast<int32_t>(store_->Rows.size());
    if (b.BookmarkFlag == bfInserted && !b.Bookmark.empty()) {
      const int32_t i = IndexOfId(BookmarkToInt(b.Bookmark));
      if (i >= 0) at = i;
    }
    b.Bookmark = BookmarkOfInt(row->Id);
    b.Tag = at;
    store_->Rows.insert(store_->Rows.begin() + at, std::move(row));
    pos_ = at;
    return;
  }
  const int32_t i = IndexOfId(BookmarkToInt(b.Bookmark), b.Tag);
  if (i < 0) DatabaseError("Record not found", this);
  store_->Rows[static_cast<size_t>(i)]->Values = b.Data;
  pos_ = i;
}

void TMemoryDataSet::InternalDelete() {
  const int32_t i = IndexOfId(BookmarkToInt(ActiveBuffer().Bookmark), ActiveBuffer().Tag);
  if (i < 0) DatabaseError("Record not found", this);
  store_->Rows.erase(store_->Rows.begin() + i);
  pos_ = i;
}

int32_t TMemoryDataSet::GetRecordCount() {
  if (!Active()) return 0;
  if (Filtered() && OnFilterRecord) return TDataSet::GetRecordCount();
  int32_t n = 0;
  for (const auto& r : store_->Rows) n += Visible(*r) ? 1 : 0;
  return n;
}

int32_t TMemoryDataSet::GetRecNo() {
  if (!Active() || IsEmpty() || State() == dsInsert || (Filtered() && OnFilterRecord)) return -1;
  const int32_t at = IndexOfId(BookmarkToInt(ActiveBuffer().Bookmark), ActiveBuffer().Tag);
  if (!masterLink_.Active()) return at + 1;
  int32_t n = 0;
  for (int32_t i = 0; i <= at; ++i) n += Visible(*store_->Rows[static_cast<size_t>(i)]) ? 1 : 0;
  return n;
}

void TMemoryDataSet::SetRecNoImpl(int32_t value) {
  CheckBrowseMode();
  if (value == GetRecNo() || value < 1) return;
  int32_t n = 0;
  for (size_t i = 0; i < store_->Rows.size(); ++i) {
    if (!Visible(*store_->Rows[i]) || ++n != value) continue;
    if (BeforeScroll) BeforeScroll(this);
    pos_ = static_cast<int32_t>(i);
    TRecordBuffer& b = ActiveBuffer();
    b.Bookmark = BookmarkOfInt(store_->Rows[i]->Id);
    b.Tag = static_cast<int64_t>(i);
    Resync();
    if (AfterScroll) AfterScroll(this);
    return;
  }
}

// The stream form.
namespace {

// Value tags of the stream form.
enum : uint8_t { tNull = 0, tBool = 1, tInt = 2, tFloat = 3, tCurrency = 4, tDate = 5, tWide = 6, tAnsi = 7 };

// Collects the bytes and hands them to the stream in large blocks: a file stream makes one
// system call per write.
class TStreamWriter {
 public:
  explicit TStreamWriter(TStream& s) : s_(s) { buf_.reserve(kBlock + 256); }
  void Bytes(const void* p, size_t n) {
    buf_.append(static_cast<const char*>(p), n);
    if (buf_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (!buf_.empty()) s_.WriteBuffer(buf_.data(), static_cast<int32_t>(buf_.size()));
    buf_.clear();
  }
  template <class T>
  void Raw(T v) { Bytes(&v, sizeof v); }
  void Ansi(const AnsiString& text) {
    Raw<uint32_t>(static_cast<uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Wide(const WideString& text) {
    Raw<uint32_t>(static_cast<uint32_t>(text.size()));
    Bytes(text.data(), text.size() * 2);
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  TStream& s_;
  std::string buf_;
};

// Reads from a buffer already held in memory; every count is checked against what is left.
class TStreamReader {
 public:
  TStreamReader(const std::string& bytes, const TComponent* owner) : b_(bytes), owner_(owner) {}
  void Bytes(void* p, size_t n) {
    if (n > b_.size() - at_) Fail("The table stream ends early");
    std::memcpy(p, b_.data() + at_, n);
    at_ += n;
  }
  template <class T>
  T Raw() {
    T v{};
    Bytes(&v, sizeof v);
    return v;
  }
  uint32_t Count(size_t unit) {
    const uint32_t n = Raw<uint32_t>();
    if (unit && n > (b_.size() - at_) / unit) Fail("The table stream holds a count larger than its data");
    return n;
  }
  AnsiString Ansi() {
    AnsiString s(Count(1), '\0');
    Bytes(s.data(), s.size());
    return s;
  }
  WideString Wide() {
    WideString s(Count(2), u'\0');
    Bytes(s.data(), s.size() * 2);
    return s;
  }
  bool AtEnd() const { return at_ == b_.size(); }
  [[noreturn]] void Fail(const char* what) const { DatabaseError(what, owner_); }

 private:
  const std::string& b_;
  size_t at_ = 0;
  const TComponent* owner_;
};

void WriteValue(TStreamWriter& w, const Variant& v) {
  switch (v.VarType() & varTypeMask) {
    case varEmpty:
    case varNull: w.Raw<uint8_t>(tNull); break;
    case varBoolean: w.Raw<uint8_t>(tBool); w.Raw<uint8_t>(v.AsBoolean() ? 1 : 0); break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      w.Raw<uint8_t>(tInt); w.Raw<int64_t>(v.AsInt64()); break;
    case varSingle: case varDouble: w.Raw<uint8_t>(tFloat); w.Raw<double>(v.AsDouble()); break;
    case varCurrency: w.Raw<uint8_t>(tCurrency); w.Raw<int64_t>(v.AsCurrency().Value); break;
    case varDate: w.Raw<uint8_t>(tDate); w.Raw<double>(v.AsDouble()); break;
    case varString: w.Raw<uint8_t>(tAnsi); w.Ansi(v.AsAnsiString()); break;
    default: w.Raw<uint8_t>(tWide); w.Wide(v.AsWideString()); break;
  }
}

Variant ReadValue(TStreamReader& r) {
  switch (r.Raw<uint8_t>()) {
    case tNull: return Variant::Null();
    case tBool: return Variant(r.Raw<uint8_t>() != 0);
    case tInt: return Variant(r.Raw<int64_t>());
    case tFloat: return Variant(r.Raw<double>());
    case tCurrency: return Variant(Currency::FromScaled(r.Raw<int64_t>()));
    case tDate: return Variant::FromDateTime(static_cast<TDateTime>(r.Raw<double>()));
    case tWide: return Variant(r.Wide());
    case tAnsi: return Variant(r.Ansi());
    default: r.Fail("The table stream holds an unknown value kind");
  }
}

}  // namespace

void TMemoryDataSet::SaveToStream(TStream& stream) {
  if (State() == dsEdit || State() == dsInsert) Post();
  TStreamWriter w(stream);
  w.Bytes("Ver", 3);
  w.Raw<double>(kStreamVersion);
  w.Ansi(TableName);
  w.Raw<uint8_t>(RecIdField ? 1 : 0);
  w.Raw<uint32_t>(static_cast<uint32_t>(FieldDefs().Count()));
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef* d = FieldDefs().Items(i);
    w.Ansi(d->Name);
    w.Raw<uint8_t>(static_cast<uint8_t>(d->DataType));
    w.Raw<int32_t>(d->Size);
  }
  const size_t n = static_cast<size_t>(FieldDefs().Count());
  w.Raw<uint32_t>(static_cast<uint32_t>(store_->Rows.size()));
  for (const auto& row : store_->Rows)
    for (size_t f = 0; f < n; ++f) WriteValue(w, f < row->Values.size() ? row->Values[f] : Variant::Null());
  w.Flush();
}

void TMemoryDataSet::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  if (size > kMaxStreamBytes) DatabaseError("The table stream is too large", this);
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  TStreamReader r(bytes, this);
  char ver[3];
  r.Bytes(ver, 3);
  if (std::memcmp(ver, "Ver", 3) != 0) DatabaseError("Not a memory table stream", this);
  const double version = r.Raw<double>();
  if (version != kStreamVersion) DatabaseError("Unsupported memory table stream version", this);
  const AnsiString name = r.Ansi();
  const uint8_t withRecId = r.Raw<uint8_t>();
  if (withRecId > 1) DatabaseError("The table stream has an invalid option", this);
  const uint32_t fieldCount = r.Count(6);
  if (fieldCount == 0 || fieldCount > static_cast<uint32_t>(kMaxStreamFields))
    DatabaseError("The table stream has an invalid field count", this);
  struct TDef {
    AnsiString Name;
    TFieldType Type;
    int32_t Size;
  };
  std::vector<TDef> defs;
  std::set<AnsiString> names;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    TDef d;
    d.Name = r.Ansi();
    const uint8_t type = r.Raw<uint8_t>();
    if (type >= FieldTypeCount) DatabaseError("The table stream has an invalid field type", this);
    d.Type = static_cast<TFieldType>(type);
    d.Size = r.Raw<int32_t>();
    if (d.Name.empty() || d.Size < 0) DatabaseError("The table stream has an invalid field definition", this);
    if (!names.insert(UpperCase(d.Name)).second) DatabaseError("The table stream names a field twice", this);
    defs.push_back(std::move(d));
  }
  // Each value takes at least its tag byte.
  const uint32_t recordCount = r.Count(fieldCount);
  std::vector<std::unique_ptr<TRow>> rows;
  rows.reserve(recordCount);
  int64_t id = 1;
  for (uint32_t i = 0; i < recordCount; ++i) {
    auto row = std::make_unique<TRow>();
    row->Id = id++;
    row->Values.reserve(fieldCount);
    for (uint32_t f = 0; f < fieldCount; ++f) row->Values.push_back(ReadValue(r));
    rows.push_back(std::move(row));
  }
  if (!r.AtEnd()) DatabaseError("The table stream has data after its last record", this);
  // Everything read: now the table changes; should opening fail, it gets back what it had.
  std::vector<TDef> oldDefs;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef* d = FieldDefs().Items(i);
    oldDefs.push_back({d->Name, d->DataType, d->Size});
  }
  // A table loaded anew stops sharing its records with its clones: they keep the old ones.
  const std::shared_ptr<TStore> sharedStore = store_.use_count() > 1 ? store_ : nullptr;
  if (sharedStore) store_ = std::make_shared<TStore>();
  auto oldRows = std::move(store_->Rows);
  const AnsiString oldName = TableName;
  const bool oldRecId = RecIdField, wasActive = Active();
  const int64_t oldNextId = store_->NextId;
  auto replace = [this](const std::vector<TDef>& with) {
    Close();
    DestroyFields();
    FieldDefs().Clear();
    for (const TDef& d : with) FieldDefs().Add(d.Name, d.Type, d.Size);
  };
  try {
    replace(defs);
    TableName = name;
    RecIdField = withRecId != 0;
    store_->Rows = std::move(rows);
    store_->NextId = id;
    Open();
  } catch (...) {
    replace(oldDefs);
    TableName = oldName;
    RecIdField = oldRecId;
    if (sharedStore) {
      store_ = sharedStore;
    } else {
      store_->Rows = std::move(oldRows);
      store_->NextId = oldNextId;
    }
    if (wasActive) Open();
    throw;
  }
}

void TMemoryDataSet::SaveToFile(const WideString& fileName) {
  TReplacingFile file(WideToUtf8(fileName));
  SaveToStream(file.Stream());
  file.Commit();
}

void TMemoryDataSet::LoadFromFile(const WideString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

}  // namespace dozo

namespace dozo {

void TMemoryDataSet::ReadColumn(int32_t fieldNo, int32_t firstRow, int32_t count,
                                std::vector<const Variant*>& out) const {
  const auto rows = static_cast<int64_t>(store_->Rows.size());
  if (fieldNo < 1 || fieldNo > StoredValueCount())
    throw ERangeError(W("Field number ") + IntToStrW(fieldNo) + u" out of range");
  if (firstRow < 0 || count < 0 || int64_t(firstRow) + count > rows)
    throw ERangeError(W("Rows ") + IntToStrW(firstRow) + u" to " + IntToStrW(int64_t(firstRow) + count - 1) +
                      u" out of range");
  static const Variant null = Variant::Null();
  out.resize(static_cast<size_t>(count));
  const size_t k = static_cast<size_t>(fieldNo - 1);
  for (int32_t i = 0; i < count; ++i) {
    const auto& values = store_->Rows[static_cast<size_t>(firstRow + i)]->Values;
    out[static_cast<size_t>(i)] = k < values.size() ? &values[k] : &null;
  }
}

}  // namespace dozo
