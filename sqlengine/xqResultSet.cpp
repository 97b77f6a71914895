#include "xqResultSet.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "xqLexer.h"

namespace dozo::sqlengine {

// ---- text and numbers ---------------------------------------------------------------------------

namespace {

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

[[noreturn]] void Raise(const char* prefix, std::string_view what) {
  throw ExQueryError(std::string(prefix) + std::string(what));
}

// At most size bytes of the text, cut before a character that would be split.
std::string_view Cut(std::string_view text, int size) {
  if (size <= 0 || text.size() <= static_cast<size_t>(size)) return text;
  size_t n = static_cast<size_t>(size);
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

bool SameLetters(std::string_view text, std::string_view word) {
  // text is a prefix of word, without case (ASCII).
  if (text.empty() || text.size() > word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

int64_t RoundHalfEven(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
    throw ExQueryError("Invalid integer value " + FloatToText(v));
  return static_cast<int64_t>(r);
}

}  // namespace

bool TextToFloat(std::string_view text, double& value) {
  std::string_view t = Trimmed(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(value);
}

bool TextToInteger(std::string_view text, int64_t& value) {
  std::string_view t = Trimmed(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

std::string FloatToText(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// ---- TxqField -----------------------------------------------------------------------------------

TResultSet& TxqField::Rows() const { return *fields_->ResultSet(); }

Variant TxqField::GetAsVariant() const { throw ExQueryError("Cannot read field as string"); }
std::string TxqField::GetAsString() const { throw ExQueryError("Cannot read field as string"); }
void TxqField::SetAsString(std::string_view) { throw ExQueryError("Cannot assign field as string"); }
double TxqField::GetAsFloat() const { throw ExQueryError("Cannot read field as float"); }
void TxqField::SetAsFloat(double) { throw ExQueryError("Cannot assign field as float"); }
int64_t TxqField::GetAsInteger() const { throw ExQueryError("Cannot read field as integer"); }
void TxqField::SetAsInteger(int64_t) { throw ExQueryError("Cannot assign field as integer"); }
bool TxqField::GetAsBoolean() const { throw ExQueryError("Cannot read field as boolean"); }
void TxqField::SetAsBoolean(bool) { throw ExQueryError("Cannot assign field as boolean"); }

bool TxqField::IsNull() const { return Rows().IsNull(*this); }
void TxqField::SetNull() { Rows().SetNull(*this); }

int TxqField::SortSize() const {
  if (!SourceField) return DataSize;
  switch (SourceField->DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: return SourceField->Size;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
    case ftTimeStamp: return 8;
    default: return SourceField->Size > 0 ? SourceField->Size : DataSize;
  }
}

// ---- text fields ----------------------------------------------------------------------------------

std::string_view TxqStringField::Text() const {
  std::string_view t;
  Rows().ReadText(*this, t);
  return t;
}

Variant TxqStringField::GetAsVariant() const {
  std::string_view t;
  if (!Rows().ReadText(*this, t)) return Variant::Null();
  return Variant(Utf8ToWide(t));
}

void TxqStringField::SetAsVariant(const Variant& value) { SetAsString(WideToUtf8(value.AsWideString())); }

std::string TxqStringField::GetAsString() const { return std::string(Text()); }

void TxqStringField::SetAsString(std::string_view value) { Rows().WriteText(*this, Cut(value, DataSize)); }

double TxqStringField::GetAsFloat() const {
  std::string_view t;
  if (!Rows().ReadText(*this, t)) return 0;
  double v = 0;
  if (!TextToFloat(t, v)) Raise("Invalid floating point value ", t);
  return v;
}

void TxqStringField::SetAsFloat(double value) { SetAsString(FloatToText(value)); }

int64_t TxqStringField::GetAsInteger() const {
  std::string_view t;
  if (!Rows().ReadText(*this, t)) return 0;
  int64_t v = 0;
  if (!TextToInteger(t, v)) Raise("Invalid integer value ", t);
  return v;
}

void TxqStringField::SetAsInteger(int64_t value) { SetAsString(std::to_string(value)); }

bool TxqStringField::GetAsBoolean() const {
  const std::string_view t = Text();
  return !t.empty() && (t[0] == 'T' || t[0] == 'Y' || t[0] == 't' || t[0] == 'y');
}

void TxqStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }

void TxqStringField::Clear() {
  SetAsString({});
  SetNull();
}

// ---- float fields ---------------------------------------------------------------------------------

Variant TxqFloatField::GetAsVariant() const {
  double v;
  if (!Rows().ReadFixed(*this, &v, 8)) return Variant::Null();
  return Variant(v);
}

void TxqFloatField::SetAsVariant(const Variant& value) { SetAsFloat(value.AsDouble()); }

std::string TxqFloatField::GetAsString() const {
  double v;
  if (!Rows().ReadFixed(*this, &v, 8)) return {};
  return FloatToText(v);
}

void TxqFloatField::SetAsString(std::string_view value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double v = 0;
  if (!TextToFloat(value, v)) Raise("Invalid floating point value ", value);
  SetAsFloat(v);
}

double TxqFloatField::GetAsFloat() const {
  double v = 0;
  return Rows().ReadFixed(*this, &v, 8) ? v : 0.0;
}

void TxqFloatField::SetAsFloat(double value) { Rows().WriteFixed(*this, &value, 8); }

int64_t TxqFloatField::GetAsInteger() const { return RoundHalfEven(GetAsFloat()); }

void TxqFloatField::SetAsInteger(int64_t value) { SetAsFloat(static_cast<double>(value)); }

void TxqFloatField::Clear() {
  SetAsFloat(0);
  SetNull();
}

// ---- integer fields -------------------------------------------------------------------------------

Variant TxqIntegerField::GetAsVariant() const {
  int64_t v;
  if (!Rows().ReadFixed(*this, &v, 8)) return Variant::Null();
  return Variant(v);
}

void TxqIntegerField::SetAsVariant(const Variant& value) { SetAsInteger(value.AsInt64()); }

std::string TxqIntegerField::GetAsString() const {
  int64_t v;
  if (!Rows().ReadFixed(*this, &v, 8)) return {};
  return std::to_string(v);
}

void TxqIntegerField::SetAsString(std::string_view value) {
  int64_t v = 0;
  if (!value.empty() && !TextToInteger(value, v)) Raise("Invalid integer value ", value);
  SetAsInteger(v);
}

double TxqIntegerField::GetAsFloat() const { return static_cast<double>(GetAsInteger()); }

void TxqIntegerField::SetAsFloat(double value) { SetAsInteger(RoundHalfEven(value)); }

int64_t TxqIntegerField::GetAsInteger() const {
  int64_t v = 0;
  return Rows().ReadFixed(*this, &v, 8) ? v : 0;
}

void TxqIntegerField::SetAsInteger(int64_t value) { Rows().WriteFixed(*this, &value, 8); }

void TxqIntegerField::Clear() {
  SetAsInteger(0);
  SetNull();
}

// ---- boolean fields -------------------------------------------------------------------------------

Variant TxqBooleanField::GetAsVariant() const {
  uint8_t v;
  if (!Rows().ReadFixed(*this, &v, 1)) return Variant::Null();
  return Variant(v != 0);
}

void TxqBooleanField::SetAsVariant(const Variant& value) { SetAsBoolean(value.AsBoolean()); }

std::string TxqBooleanField::GetAsString() const {
  uint8_t v;
  if (!Rows().ReadFixed(*this, &v, 1)) return {};
  return v ? "T" : "F";
}

void TxqBooleanField::SetAsString(std::string_view value) {
  if (value.empty() || SameLetters(value, "FALSE")) {
    SetAsBoolean(false);
    return;
  }
  if (SameLetters(value, "TRUE")) {
    SetAsBoolean(true);
    return;
  }
  Raise("Invalid boolean value ", value);
}

bool TxqBooleanField::GetAsBoolean() const {
  uint8_t v = 0;
  return Rows().ReadFixed(*this, &v, 1) && v != 0;
}

void TxqBooleanField::SetAsBoolean(bool value) {
  const uint8_t v = value ? 1 : 0;
  Rows().WriteFixed(*this, &v, 1);
}

void TxqBooleanField::Clear() {
  SetAsBoolean(false);
  SetNull();
}

// ---- TxqFields ------------------------------------------------------------------------------------

TxqField* TxqFields::Add(TxqDataType type) {
  const int no = Count() + 1;
  std::unique_ptr<TxqField> f;
  switch (type) {
    case dtString: f = std::make_unique<TxqStringField>(this, no); break;
    case dtFloat: f = std::make_unique<TxqFloatField>(this, no); break;
    case dtInteger: f = std::make_unique<TxqIntegerField>(this, no); break;
    case dtBoolean: f = std::make_unique<TxqBooleanField>(this, no); break;
    default: throw ExQueryError("Invalid field data type " + std::to_string(static_cast<int>(type)));
  }
  items_.push_back(std::move(f));
  return items_.back().get();
}

TxqField* TxqFields::FindField(std::string_view name) const {
  const WideString wanted = Utf8ToWide(name);
  for (const auto& f : items_)
    if (WideSameText(Utf8ToWide(f->FieldName), wanted) || WideSameText(Utf8ToWide(f->ColText), wanted))
      return f.get();
  return nullptr;
}

TxqField* TxqFields::FieldByName(std::string_view name) const {
  TxqField* f = FindField(name);
  if (!f) throw ExQueryError("Field " + std::string(name) + " was not found");
  return f;
}

void TxqFields::Delete(int index) {
  if (index < 0 || index >= Count()) throw ExQueryError("Field index " + std::to_string(index) + " out of range");
  items_.erase(items_.begin() + index);
}

// ---- TResultSet -----------------------------------------------------------------------------------

TxqField* TResultSet::AddField(const std::string& fieldName, const std::string& colText, bool useDisplayLabel,
                               int castLen, int castType, TField* sourceField, int dataSize, TxqDataType dataType) {
  if (GetRecordCount() > 0) throw ExQueryError("Fields cannot be added to a result set that has rows");
  switch (castType) {
    case _CHAR: dataType = dtString; break;
    case _INTEGER: dataType = dtInteger; break;
    case _BOOLEAN: dataType = dtBoolean; break;
    case _DATE: case _TIME: case _DATETIME: case _FLOAT: case _MONEY: dataType = dtFloat; break;
    default: break;
  }
  TxqField* f = fields_.Add(dataType);
  f->FieldName = fieldName;
  f->ColText = colText;
  f->UseDisplayLabel = useDisplayLabel;
  f->CastLen = castLen;
  f->CastType = castType;
  f->SourceField = sourceField;
  f->BufferOffset = recordSize_;
  int space = 0;
  switch (dataType) {
    case dtString:
      f->DataSize = dataSize;
      space = 12;
      break;
    case dtFloat:
      f->DataSize = 8;
      space = 8;
      break;
    case dtInteger:
      f->DataSize = 8;
      space = 8;
      break;
    case dtBoolean:
      f->DataSize = 2;
      space = 1;
      break;
  }
  recordSize_ += 1 + space;
  return f;
}

void TResultSet::SetRecNo(int value) {
  if (value == recNo_) return;
  if (value < 1 || value > GetRecordCount()) throw ExQueryError("Recno out of range");
  SetRecNoRaw(value);
}

void TResultSet::Clear() {
  fields_.Clear();
  ClearRows();
  recordSize_ = kHeaderSize;
}

void TResultSet::SortByList(TxqSortList& list) {
  const int n = GetRecordCount();
  std::vector<int> order;
  order.reserve(static_cast<size_t>(list.Count()));
  std::vector<char> used(static_cast<size_t>(n), 0);
  for (int p = 1; p <= list.Count(); ++p) {
    list.GoTo(p);
    const int32_t row = list.GetRecno();
    if (row < 1 || row > n || used[static_cast<size_t>(row - 1)])
      throw ExQueryError("Sort list row " + std::to_string(row) + " out of range");
    used[static_cast<size_t>(row - 1)] = 1;
    order.push_back(row - 1);
  }
  // Rows the list does not name keep their order after the named ones.
  for (int r = 0; r < n; ++r)
    if (!used[static_cast<size_t>(r)]) order.push_back(r);
  Reorder(order);
  currentValid_ = false;
  if (recNo_ > 0) RowChanged();
}

void TResultSet::SetSourceBookmark(int64_t value) {
  if (!Current()) return;
  uint8_t* r = BeginChange();
  std::memcpy(r, &value, 8);
  EndChange();
}

int64_t TResultSet::GetSourceBookmark() const {
  const uint8_t* r = Current();
  if (!r) return 0;
  int64_t v;
  std::memcpy(&v, r, 8);
  return v;
}

bool TResultSet::IsNull(const TxqField& field) const {
  const uint8_t* r = Current();
  return !r || r[field.BufferOffset] == 0;
}

void TResultSet::SetNull(const TxqField& field) {
  if (!Current()) return;
  uint8_t* r = BeginChange();
  r[field.BufferOffset] = 0;
  EndChange();
}

bool TResultSet::ReadFixed(const TxqField& field, void* value, int size) const {
  const uint8_t* r = Current();
  if (!r || r[field.BufferOffset] == 0) return false;
  std::memcpy(value, r + field.BufferOffset + 1, static_cast<size_t>(size));
  return true;
}

void TResultSet::WriteFixed(const TxqField& field, const void* value, int size) {
  if (!Current()) return;
  uint8_t* r = BeginChange();
  r[field.BufferOffset] = 1;
  std::memcpy(r + field.BufferOffset + 1, value, static_cast<size_t>(size));
  EndChange();
}

bool TResultSet::ReadText(const TxqField& field, std::string_view& text) const {
  const uint8_t* r = Current();
  if (!r || r[field.BufferOffset] == 0) return false;
  uint64_t off;
  uint32_t len;
  std::memcpy(&off, r + field.BufferOffset + 1, 8);
  std::memcpy(&len, r + field.BufferOffset + 9, 4);
  text = len ? TextAt(off, len) : std::string_view();
  return true;
}

void TResultSet::WriteText(const TxqField& field, std::string_view text) {
  if (!Current()) return;
  if (text.size() > UINT32_MAX) throw ExQueryError("Text too long for a result field");
  // A text that fits where the previous one stood takes its place.
  uint64_t off = 0;
  uint32_t oldLen = 0;
  {
    const uint8_t* r = Current();
    std::memcpy(&off, r + field.BufferOffset + 1, 8);
    std::memcpy(&oldLen, r + field.BufferOffset + 9, 4);
  }
  const auto len = static_cast<uint32_t>(text.size());
  if (len > oldLen) off = len ? StoreText(text) : 0;
  else if (len)
    std::memmove(const_cast<char*>(TextAt(off, len).data()), text.data(), len);
  uint8_t* r = BeginChange();
  r[field.BufferOffset] = 1;
  std::memcpy(r + field.BufferOffset + 1, &off, 8);
  std::memcpy(r + field.BufferOffset + 9, &len, 4);
  EndChange();
}

// ---- TMemResultSet --------------------------------------------------------------------------------

const uint8_t* TMemResultSet::LoadCurrent() const {
  const int n = GetRecNo();
  if (n < 1 || n > static_cast<int>(rows_.size())) return nullptr;
  return records_.data() + static_cast<size_t>(rows_[static_cast<size_t>(n - 1)]) * static_cast<size_t>(RecordSize());
}

uint8_t* TMemResultSet::BeginChange() { return const_cast<uint8_t*>(Current()); }

std::string_view TMemResultSet::TextAt(uint64_t offset, uint32_t length) const {
  if (offset + length > texts_.size()) throw ExQueryError("Position beyond EOF");
  return std::string_view(texts_).substr(static_cast<size_t>(offset), length);
}

uint64_t TMemResultSet::StoreText(std::string_view text) {
  const uint64_t off = texts_.size();
  texts_.append(text);
  return off;
}

int TMemResultSet::Insert() {
  const size_t size = static_cast<size_t>(RecordSize());
  const size_t records = records_.size() / size;
  if (records >= UINT32_MAX) throw ExQueryError("Too many rows in a result set");
  records_.resize(records_.size() + size, 0);
  rows_.push_back(static_cast<uint32_t>(records));
  SetRecNoRaw(static_cast<int>(rows_.size()));
  return static_cast<int>(rows_.size());
}

void TMemResultSet::Delete() {
  const int n = GetRecNo();
  if (n < 1 || n > static_cast<int>(rows_.size())) return;
  FreeSourceBookmark();
  // The record stays in the arena until the rows are cleared.
  rows_.erase(rows_.begin() + (n - 1));
  SetRecNoRaw(rows_.empty() ? -1 : std::min(n, static_cast<int>(rows_.size())));
}

void TMemResultSet::ClearRows() {
  rows_.clear();
  records_.clear();
  records_.shrink_to_fit();
  texts_.clear();
  texts_.shrink_to_fit();
  SetRecNoRaw(-1);
}

void TMemResultSet::Reorder(const std::vector<int>& order) {
  std::vector<uint32_t> rows(order.size());
  for (size_t p = 0; p < order.size(); ++p) rows[p] = rows_[static_cast<size_t>(order[p])];
  rows_ = std::move(rows);
}

// ---- TFileResultSet -------------------------------------------------------------------------------

TFileResultSet::TFileResultSet(int64_t mapSize) : mapSize_(mapSize), file_(std::make_unique<TMemMapFile>(mapSize)) {}

void TFileResultSet::RowChanged() { bufferRow_ = -1; }

const uint8_t* TFileResultSet::LoadCurrent() const {
  const int n = GetRecNo();
  if (n < 1 || n > static_cast<int>(rows_.size())) return nullptr;
  if (bufferRow_ != n - 1) {
    buffer_.resize(static_cast<size_t>(RecordSize()));
    file_->Seek(rows_[static_cast<size_t>(n - 1)]);
    bufferRow_ = -1;
    file_->Read(buffer_.data(), RecordSize());
    bufferRow_ = n - 1;
  }
  return buffer_.data();
}

uint8_t* TFileResultSet::BeginChange() { return const_cast<uint8_t*>(Current()); }

void TFileResultSet::EndChange() {
  file_->Seek(rows_[static_cast<size_t>(bufferRow_)]);
  file_->Write(buffer_.data(), RecordSize());
}

std::string_view TFileResultSet::TextAt(uint64_t offset, uint32_t length) const {
  if (static_cast<int64_t>(offset + length) > file_->EndOfData()) throw ExQueryError("Position beyond EOF");
  return std::string_view(reinterpret_cast<const char*>(file_->Memory()) + offset, length);
}

uint64_t TFileResultSet::StoreText(std::string_view text) {
  // A text read from this file (another field's value) may move with the mapping as it grows.
  const auto* base = reinterpret_cast<const char*>(file_->Memory());
  if (text.data() >= base && text.data() < base + file_->Size()) {
    const std::string copy(text);
    return StoreText(copy);
  }
  const int64_t off = file_->EndOfData();
  file_->Seek(off);
  file_->Write(text.data(), static_cast<int64_t>(text.size()));
  return static_cast<uint64_t>(off);
}

int TFileResultSet::Insert() {
  const int64_t pos = file_->EndOfData();
  buffer_.assign(static_cast<size_t>(RecordSize()), 0);
  file_->Seek(pos);
  file_->Write(buffer_.data(), RecordSize());
  rows_.push_back(pos);
  SetRecNoRaw(static_cast<int>(rows_.size()));
  bufferRow_ = static_cast<int>(rows_.size()) - 1;
  return static_cast<int>(rows_.size());
}

void TFileResultSet::Delete() {
  const int n = GetRecNo();
  if (n < 1 || n > static_cast<int>(rows_.size())) return;
  FreeSourceBookmark();
  rows_.erase(rows_.begin() + (n - 1));
  SetRecNoRaw(rows_.empty() ? -1 : std::min(n, static_cast<int>(rows_.size())));
}

void TFileResultSet::ClearRows() {
  rows_.clear();
  SetRecNoRaw(-1);
}

void TFileResultSet::Clear() {
  TResultSet::Clear();
  // A new file: the old bytes go with the old one.
  file_.reset();
  file_ = std::make_unique<TMemMapFile>(mapSize_);
}

void TFileResultSet::Reorder(const std::vector<int>& order) {
  std::vector<int64_t> rows(order.size());
  for (size_t p = 0; p < order.size(); ++p) rows[p] = rows_[static_cast<size_t>(order[p])];
  rows_ = std::move(rows);
  bufferRow_ = -1;
}

}  // namespace dozo::sqlengine
