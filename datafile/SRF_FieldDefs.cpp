#include "SRF_FieldDefs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "OB_Locale.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {

namespace {

constexpr double MsPerDay = 86400000.0;

bool IsTextType(uint8_t t) { return t == dzString || t == dzWideString || t == dzBinary; }

std::string Q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// "%2d" fields of the zone part: blanks before the digits are accepted.
uint8_t TwoDigits(const uint8_t* p) {
  int v = 0;
  for (int i = 0; i < 2; ++i)
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
  return static_cast<uint8_t>(v);
}

void ReadZone(std::span<const uint8_t> timeSlot, TDozoValueBase& out) {
  const uint8_t sign = timeSlot[9];
  if (sign == '+' || sign == '-') {
    out.SetTimeZone(sign == '+' ? 1 : 2, TwoDigits(&timeSlot[10]), TwoDigits(&timeSlot[12]));
  } else {
    out.ClearTimeZone();
  }
}

AnsiString WideAsAnsi(const WideString& w) { return WideToAnsi(w); }

}  // namespace

// ---- construction -------------------------------------------------------------------------------

TDozoFieldDef::TDozoFieldDef(const AnsiString& name, int32_t index, uint8_t dataType)
    : Name(name), DisplayName(AnsiToWide(name)), Index(index), DataType(dataType) {
  const uint8_t t = dataType & DozoTypeMask;
  indexed_ = t >= dzMvString && t <= dzMvUtf8;
  MvMode = IsMultiValueDozoType(t) ? 1 : -1;
  if (t == dzWideString) scratch_.reserve(4096);
  ChooseReader();
}

TDozoFieldDef::~TDozoFieldDef() = default;

void TDozoFieldDef::ChooseReader() {
  ReadValueProc = (DataType & DozoTypeMask) <= dzBoolean ? &TDozoFieldDef::ReadSingle : &TDozoFieldDef::ReadMulti;
}

std::unique_ptr<TDozoFieldDef> TDozoFieldDef::Clone() const {
  auto c = std::make_unique<TDozoFieldDef>(Name, Index, DataType);
  c->hasLinks_ = hasLinks_;
  c->RecordOffset = RecordOffset;
  c->encoding_ = encoding_;
  c->SetFormulaText(FormulaText);
  if (Formula) {
    c->Formula = Formula->Clone();
    c->calculated_ = true;
    c->DisplayKind = DisplayKind;
    c->MvMode = MvMode;
  }
  c->Assign(*this);
  return c;
}

void TDozoFieldDef::Assign(const TDozoFieldDef& other) {
  DisplayName = other.DisplayName;
  ColumnFlag2 = other.ColumnFlag2;
  LinkedViewColumn = other.LinkedViewColumn;
  MvSeparator = other.MvSeparator;
  SetHasLinks(other.HasLinks());
}

void TDozoFieldDef::SetIndexed(bool value) {
  if (value == indexed_) return;
  const uint8_t t = DataType & DozoTypeMask;
  if (!value && t >= dzMvString && t <= dzMvUtf8) throw EDozoException("Field " + Q(Name) + " must be indexed");
  indexed_ = value;
}

void TDozoFieldDef::SetHasLinks(bool value) {
  if (calculated_ && value) return;
  hasLinks_ = value;
}

void TDozoFieldDef::SetFormulaText(const WideString& text) {
  FormulaText = text;
  calculated_ = !text.empty();
}

void TDozoFieldDef::SetFormula(TobFunctionPtr function) {
  if (!function) return;
  DisplayKind = function->GetDisplayKind();
  DataType = function->GetResultDozoType();
  MvMode = IsMultiValueDozoType(DataType) ? 1 : -1;
  calculated_ = true;
  Formula = std::move(function);
  ChooseReader();
}

TFieldType TDozoFieldDef::GetFieldType() const { return DozoTypeToFieldType(DataType); }

uint32_t TDozoFieldDef::GetSlotSize(uint8_t encoding) const {
  return DozoFieldSlotSize(DataType, indexed_, encoding, hasLinks_, LinksIndexed, calculated_);
}

size_t TDozoFieldDef::LinkPartOffset() const {
  return static_cast<size_t>(RecordOffset) + DozoValuePartSize(DataType, indexed_, encoding_);
}

// ---- side structures ------------------------------------------------------------------------------

namespace {
void OpenArea(TDozoSideArea& a, TStream& stream, uint64_t position, const TDozoBlockHeader& h) {
  a.DataBase = position + h.HeaderSize;
  a.DataSize = h.DataSize;
  a.Stream = &stream;
  a.Version = h.Version;
  a.EntryCount = h.EntryCount;
  a.Copy.clear();
  a.Copy.shrink_to_fit();
  a.Loaded = false;
  a.Starts.clear();
  a.StartsPrefix = 0;
}
}  // namespace

void TDozoFieldDef::OpenValueDictionary(TStream& stream, uint64_t position) {
  if (DozoSlotSize(DataType, true) == 0) {
    throw EDozoIncorrectHeader("Field " + Q(Name) + " of type " + std::to_string(DataType) +
                               " cannot have a value dictionary");
  }
  const auto h = ReadDozoBlockHeader(stream, position, TDozoBlockKind::Dictionary, Name);
  OpenArea(ValueDict, stream, position, h);
  indexed_ = true;
}

void TDozoFieldDef::OpenLinkDictionary(TStream& stream, uint64_t position) {
  const auto h = ReadDozoBlockHeader(stream, position, TDozoBlockKind::Dictionary, Name);
  OpenArea(LinkDict, stream, position, h);
  LinksIndexed = true;
}

void TDozoFieldDef::OpenMvContainer(TStream& stream, uint64_t position) {
  if (DozoMvItemSize(DataType) == 0) {
    throw EDozoIncorrectHeader("Field " + Q(Name) + " of type " + std::to_string(DataType) +
                               " cannot have a multivalue container");
  }
  const auto h = ReadDozoBlockHeader(stream, position, TDozoBlockKind::Container, Name);
  OpenArea(MvContainer, stream, position, h);
  MvSeparator = h.Separator;
  mvLoadedOffset_ = DozoNullReference;
}

void TDozoFieldDef::LoadArea(TDozoSideArea& a, std::string_view what) {
  if (a.Loaded || !a.Stream) return;
  if (a.DataSize > a.Copy.max_size()) OutOfRange(what, a.DataBase, a.DataSize);
  std::vector<uint8_t> copy(static_cast<size_t>(a.DataSize));
  const int64_t saved = a.Stream->Position();
  a.Stream->SetPosition(static_cast<int64_t>(a.DataBase));
  size_t done = 0;
  while (done < copy.size()) {
    const int32_t chunk = static_cast<int32_t>(std::min<size_t>(copy.size() - done, 1u << 30));
    a.Stream->ReadBuffer(copy.data() + done, chunk);
    done += static_cast<size_t>(chunk);
  }
  a.Stream->SetPosition(saved);
  a.Copy = std::move(copy);
  a.Loaded = true;
}

void TDozoFieldDef::LoadValueDictionary() { LoadArea(ValueDict, "value dictionary"); }
void TDozoFieldDef::LoadLinkDictionary() { LoadArea(LinkDict, "link dictionary"); }
void TDozoFieldDef::LoadMvContainer() {
  if (!calculated_) LoadArea(MvContainer, "multivalue container");
}

namespace {
void FreeArea(TDozoSideArea& a) {
  a.Copy.clear();
  a.Copy.shrink_to_fit();
  a.Loaded = false;
}
}  // namespace

void TDozoFieldDef::FreeValueDictionary() { FreeArea(ValueDict); }
void TDozoFieldDef::FreeLinkDictionary() { FreeArea(LinkDict); }
void TDozoFieldDef::FreeMvContainer() {
  FreeArea(MvContainer);
  mvLoadedOffset_ = DozoNullReference;
}

// ---- checked access ---------------------------------------------------------------------------

void TDozoFieldDef::OutOfRange(std::string_view what, uint64_t offset, uint64_t size) const {
  throw EDozoException("Field " + Q(Name) + ": " + std::string(what) + " at offset " + std::to_string(offset) +
                       " lies outside its data area of " + std::to_string(size) + " bytes");
}

std::span<const uint8_t> TDozoFieldDef::Slot(std::span<const uint8_t> row, size_t size) const {
  if (RecordOffset < 0) throw EDozoException("Field " + Q(Name) + " has no slot in the row");
  const size_t at = static_cast<size_t>(RecordOffset);
  if (at > row.size() || size > row.size() - at) {
    throw EDozoException("Field " + Q(Name) + ": slot of " + std::to_string(size) + " bytes at row offset " +
                         std::to_string(at) + " lies outside the row of " + std::to_string(row.size()) + " bytes");
  }
  return row.subspan(at, size);
}

void TDozoFieldDef::FindEntryStarts(TDozoSideArea& a, size_t prefix) {
  const uint64_t size = a.Loaded ? a.Copy.size() : a.DataSize;
  a.Starts.assign(static_cast<size_t>(size / 64 + 1), 0);
  a.StartsPrefix = prefix;
  const int64_t saved = a.Loaded ? 0 : a.Stream->Position();
  uint64_t at = 0;
  uint8_t length[2];
  while (at + prefix <= size) {
    a.Starts[static_cast<size_t>(at / 64)] |= uint64_t{1} << (at % 64);
    if (a.Loaded) {
      std::copy_n(a.Copy.begin() + static_cast<std::ptrdiff_t>(at), 2, length);
    } else {
      a.Stream->SetPosition(static_cast<int64_t>(a.DataBase + at));
      a.Stream->ReadBuffer(length, 2);
    }
    at += prefix + (size_t{length[0]} | size_t{length[1]} << 8);
  }
  if (!a.Loaded) a.Stream->SetPosition(saved);
}

std::span<const uint8_t> TDozoFieldDef::Entry(TDozoSideArea& a, uint32_t reference, size_t prefix,
                                              std::string_view what, std::vector<uint8_t>& scratch) {
  // A reference into the middle of an entry would read a part of another value as this one.
  if ((a.Loaded || a.Stream) && uint64_t{reference} + prefix <= (a.Loaded ? a.Copy.size() : a.DataSize)) {
    if (a.StartsPrefix != prefix || a.Starts.empty()) FindEntryStarts(a, prefix);
    if (!((a.Starts[reference / 64] >> (reference % 64)) & 1u))
      throw EDozoException("Field " + Q(Name) + ": " + std::string(what) + " reference " + std::to_string(reference) +
                           " does not start an entry of its dictionary");
  }
  if (a.Loaded) {
    if (uint64_t{reference} + prefix > a.Copy.size()) OutOfRange(what, reference, a.Copy.size());
    const size_t n = LoadU16(a.Copy, reference);
    if (uint64_t{reference} + prefix + n > a.Copy.size()) OutOfRange(what, reference, a.Copy.size());
    return std::span<const uint8_t>(a.Copy).subspan(reference, prefix + n);
  }
  if (!a.Stream) throw EDozoException("Field " + Q(Name) + " has no " + std::string(what));
  if (uint64_t{reference} + prefix > a.DataSize) OutOfRange(what, reference, a.DataSize);
  scratch.resize(prefix);
  a.Stream->SetPosition(static_cast<int64_t>(a.DataBase + reference));
  a.Stream->ReadBuffer(scratch.data(), static_cast<int32_t>(prefix));
  const size_t n = LoadU16(scratch, 0);
  if (uint64_t{reference} + prefix + n > a.DataSize) OutOfRange(what, reference, a.DataSize);
  scratch.resize(prefix + n);
  a.Stream->ReadBuffer(scratch.data() + prefix, static_cast<int32_t>(n));
  return scratch;
}

// ---- raw slot reads -------------------------------------------------------------------------------

int32_t TDozoFieldDef::ReadInt32(std::span<const uint8_t> row) const { return LoadI32(Slot(row, 4), 0); }
int64_t TDozoFieldDef::ReadInt64(std::span<const uint8_t> row) const { return LoadI64(Slot(row, 8), 0); }
double TDozoFieldDef::ReadDouble(std::span<const uint8_t> row) const { return LoadF64(Slot(row, 8), 0); }

TCurrencySlot TDozoFieldDef::ReadCurrencySlot(std::span<const uint8_t> row) const {
  TCurrencySlot s;
  auto b = Slot(row, s.size());
  std::copy(b.begin(), b.end(), s.begin());
  return s;
}
TDateSlot TDozoFieldDef::ReadDateSlot(std::span<const uint8_t> row) const {
  TDateSlot s;
  auto b = Slot(row, s.size());
  std::copy(b.begin(), b.end(), s.begin());
  return s;
}
TTimeSlot TDozoFieldDef::ReadTimeSlot(std::span<const uint8_t> row) const {
  TTimeSlot s;
  auto b = Slot(row, s.size());
  std::copy(b.begin(), b.end(), s.begin());
  return s;
}
TDateTimeSlot TDozoFieldDef::ReadDateTimeSlot(std::span<const uint8_t> row) const {
  TDateTimeSlot s;
  auto b = Slot(row, s.size());
  std::copy(b.begin(), b.end(), s.begin());
  return s;
}
uint8_t TDozoFieldDef::ReadBoolean(std::span<const uint8_t> row) const { return Slot(row, 1)[0]; }
uint16_t TDozoFieldDef::ReadLength(std::span<const uint8_t> row) const { return LoadU16(Slot(row, 2), 0); }
uint32_t TDozoFieldDef::ReadReference(std::span<const uint8_t> row) const { return LoadU32(Slot(row, 4), 0); }
uint8_t TDozoFieldDef::ReadWideFlag(std::span<const uint8_t> row) const { return Slot(row, 7)[DozoSlotWideFlagAt]; }

uint8_t TDozoFieldDef::ReadBlobKind(std::span<const uint8_t> row) {
  if (indexed_) {
    const uint32_t ref = ReadReference(row);
    if (ref == DozoNullReference) return bkNone;
    return Entry(ValueDict, ref, DictBinaryPrefixSize, "binary dictionary entry", scratch_)[2];
  }
  return Slot(row, 3)[DozoSlotBlobKindAt];
}

std::span<const uint8_t> TDozoFieldDef::ReadPlainData(std::span<const uint8_t> row) const {
  const uint8_t t = DataType & DozoTypeMask;
  Slot(row, DozoValuePartSize(t, false, encoding_));
  const TDozoPlainSlot s = LoadDozoPlainSlot(row, static_cast<size_t>(RecordOffset), t, encoding_);
  return DozoPlainBytes(row, s, Name);
}

std::vector<uint8_t> TDozoFieldDef::ReadBinary(std::span<const uint8_t> row) {
  if (indexed_) {
    const uint32_t ref = ReadReference(row);
    if (ref == DozoNullReference) return {};
    auto e = Entry(ValueDict, ref, DictBinaryPrefixSize, "binary dictionary entry", scratch_);
    return std::vector<uint8_t>(e.begin() + DictBinaryPrefixSize, e.end());
  }
  auto b = ReadPlainData(row);
  return std::vector<uint8_t>(b.begin(), b.end());
}

// ---- texts ----------------------------------------------------------------------------------------

AnsiString TDozoFieldDef::DictAnsiString(uint32_t reference) {
  if (reference == DozoNullReference) return {};
  auto e = Entry(ValueDict, reference, DictTextPrefixSize, "dictionary entry", scratch_);
  return AnsiString(reinterpret_cast<const char*>(e.data()) + DictTextPrefixSize, e.size() - DictTextPrefixSize);
}

Utf8String TDozoFieldDef::DictUtf8String(uint32_t reference) { return DictAnsiString(reference); }

WideString TDozoFieldDef::DictWideString(uint32_t reference) {
  if (reference == DozoNullReference) return {};
  auto e = Entry(ValueDict, reference, DictTextPrefixSize, "dictionary entry", scratch_);
  return WideFromBytes(e.subspan(DictTextPrefixSize), false);
}

AnsiString TDozoFieldDef::ReadAnsiString(std::span<const uint8_t> row) {
  if (indexed_) return DictAnsiString(ReadReference(row));
  auto b = ReadPlainData(row);
  return AnsiString(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string_view TDozoFieldDef::ReadAnsiStringView(std::span<const uint8_t> row) {
  std::span<const uint8_t> b;
  if (indexed_) {
    const uint32_t reference = ReadReference(row);
    if (reference == DozoNullReference) return {};
    b = Entry(ValueDict, reference, DictTextPrefixSize, "dictionary entry", scratch_).subspan(DictTextPrefixSize);
  } else {
    b = ReadPlainData(row);
  }
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

WideString TDozoFieldDef::ReadWideString(std::span<const uint8_t> row, uint8_t encoding) {
  if (indexed_) {
    const uint32_t ref = ReadReference(row);
    return encoding == deUtf8 ? Utf8ToWide(DictUtf8String(ref)) : DictWideString(ref);
  }
  Slot(row, DozoValuePartSize(dzWideString, false, encoding));
  const TDozoPlainSlot s = LoadDozoPlainSlot(row, static_cast<size_t>(RecordOffset), dzWideString, encoding);
  return DecodeDozoWideText(DozoPlainBytes(row, s, Name), encoding, s.Flag);
}

// ---- links ----------------------------------------------------------------------------------------

bool TDozoFieldDef::HasLinkText(std::span<const uint8_t> row) const {
  if (!hasLinks_ || calculated_) return false;
  const size_t at = LinkPartOffset();
  CheckDozoRange("link of field " + Q(Name), at, DozoLinkPartSize(DataType, LinksIndexed), row.size());
  return !LoadDozoLinkPart(row, at, DataType, LinksIndexed).IsNull();
}

AnsiString TDozoFieldDef::GetLinkText(std::span<const uint8_t> row) {
  if (!hasLinks_ || calculated_) return {};
  const size_t at = LinkPartOffset();
  CheckDozoRange("link of field " + Q(Name), at, DozoLinkPartSize(DataType, LinksIndexed), row.size());
  const TDozoLinkPart p = LoadDozoLinkPart(row, at, DataType, LinksIndexed);
  if (p.IsNull()) return {};
  if (p.Indexed) {
    auto e = Entry(LinkDict, p.Reference, DictTextPrefixSize, "link dictionary entry", scratch_);
    return AnsiString(reinterpret_cast<const char*>(e.data()) + DictTextPrefixSize, e.size() - DictTextPrefixSize);
  }
  TDozoPlainSlot text{p.Length, p.Offset, 0};
  const uint8_t t = DataType & DozoTypeMask;
  if (IsTextType(t)) {
    // The link text follows the value's own bytes in the row's variable data.
    if (indexed_) throw EDozoException("Field " + Q(Name) + ": a plain link text needs a plain value");
    const TDozoPlainSlot v = LoadDozoPlainSlot(row, static_cast<size_t>(RecordOffset), t, encoding_);
    text.Offset = v.Offset + v.Length;
  }
  auto b = DozoPlainBytes(row, text, Name);
  return AnsiString(reinterpret_cast<const char*>(b.data()), b.size());
}

// ---- values ---------------------------------------------------------------------------------------

bool TDozoFieldDef::IsNull(std::span<const uint8_t> row) {
  const uint8_t t = DataType & DozoTypeMask;
  if (IsMultiValueDozoType(t)) return GetMvCount(row) == 0;
  if (indexed_) return ReadReference(row) == DozoNullReference;
  switch (t) {
    case dzInteger:
      return IsInt32Null(ReadInt32(row));
    case dzInt64:
      return IsInt64Null(ReadInt64(row));
    case dzFloat:
      return IsDoubleNull(ReadDouble(row));
    case dzCurrency:
      return IsCurrencyNull(ReadCurrencySlot(row));
    case dzDate:
      return IsDateSlotNull(ReadDateSlot(row));
    case dzTime:
      return IsTimeSlotNull(ReadTimeSlot(row));
    case dzDateTime:
      return IsDateTimeSlotNull(ReadDateTimeSlot(row));
    case dzBoolean:
      return IsBooleanNull(ReadBoolean(row));
    case dzBinary: {
      auto s = Slot(row, 3);
      return s[DozoSlotBlobKindAt] == bkNone || LoadU16(s, 0) == 0;
    }
    case dzString:
    case dzWideString:
      return ReadLength(row) == 0;
    default:
      return true;
  }
}

AnsiString TDozoFieldDef::GetAsString(std::span<const uint8_t> row, uint8_t encoding) {
  const uint8_t t = DataType & DozoTypeMask;
  if (IsMultiValueDozoType(t)) return GetMvAsString(ReadMvOffset(row), WholeValuePosition);
  switch (t) {
    case dzInteger: {
      const int32_t v = ReadInt32(row);
      return IsInt32Null(v) ? AnsiString() : IntToStr(v);
    }
    case dzInt64: {
      const int64_t v = ReadInt64(row);
      return IsInt64Null(v) ? AnsiString() : IntToStr(v);
    }
    case dzFloat: {
      const double v = ReadDouble(row);
      return IsDoubleNull(v) ? AnsiString() : FloatToStr(v);
    }
    case dzCurrency:
      return CurrencySlotToStr(ReadCurrencySlot(row));
    case dzDate:
      return DateSlotToStr(ReadDateSlot(row));
    case dzTime:
      return TimeSlotToStr(ReadTimeSlot(row));
    case dzDateTime:
      return DateTimeSlotToStr(ReadDateTimeSlot(row));
    case dzString:
      return ReadAnsiString(row);
    case dzWideString:
      return WideAsAnsi(ReadWideString(row, encoding));
    case dzBoolean: {
      const uint8_t b = ReadBoolean(row);
      return IsBooleanNull(b) ? AnsiString() : AnsiString(b ? "True" : "False");
    }
    default:
      return {};
  }
}

Variant TDozoFieldDef::GetAsVariant(std::span<const uint8_t> row, uint8_t encoding) {
  const uint8_t t = DataType & DozoTypeMask;
  if (IsMultiValueDozoType(t)) return GetMvAsVariant(ReadMvOffset(row));
  switch (t) {
    case dzInteger: {
      const int32_t v = ReadInt32(row);
      return IsInt32Null(v) ? Variant::Null() : Variant(v);
    }
    case dzInt64: {
      const int64_t v = ReadInt64(row);
      return IsInt64Null(v) ? Variant::Null() : Variant(v);
    }
    case dzFloat: {
      const double v = ReadDouble(row);
      return IsDoubleNull(v) ? Variant::Null() : Variant(v);
    }
    case dzCurrency: {
      const auto s = ReadCurrencySlot(row);
      return IsCurrencyNull(s) ? Variant::Null() : Variant(LoadF64(s, 4));
    }
    case dzDate: {
      const auto s = ReadDateSlot(row);
      return IsDateSlotNull(s) ? Variant::Null() : Variant::FromDateTime(DateSlotToDate(s));
    }
    case dzTime: {
      const auto s = ReadTimeSlot(row);
      return IsTimeSlotNull(s) ? Variant::Null() : Variant::FromDateTime(TimeSlotToTime(s));
    }
    case dzDateTime: {
      const auto s = ReadDateTimeSlot(row);
      return IsDateTimeSlotNull(s) ? Variant::Null() : Variant::FromDateTime(DateTimeSlotToDateTime(s));
    }
    case dzString: {
      AnsiString s = ReadAnsiString(row);
      return s.empty() ? Variant::Null() : Variant(std::move(s));
    }
    case dzWideString: {
      WideString s = ReadWideString(row, encoding);
      return s.empty() ? Variant::Null() : Variant(std::move(s));
    }
    case dzBoolean: {
      const uint8_t b = ReadBoolean(row);
      return IsBooleanNull(b) ? Variant::Null() : Variant(b != 0);
    }
    default:
      return Variant::Null();
  }
}

void TDozoFieldDef::ReadValue(std::span<const uint8_t> row, const TobMvPosition& position, TDozoVariant& out,
                              uint8_t encoding) {
  (this->*ReadValueProc)(row, position, out, encoding);
}

void ResetDozoValue(TDozoVariant& out, uint8_t type) {
  out.IsNull = true;
  out.DataType = type;
  out.AsString.clear();
  out.AsWideString.clear();
  out.Items.reset();
  std::memset(out.Value, 0, sizeof out.Value);
}

void TDozoFieldDef::ReadSingle(std::span<const uint8_t> row, const TobMvPosition&, TDozoVariant& out,
                               uint8_t encoding) {
  ResetDozoValue(out, DataType);
  const uint8_t t = DataType & DozoTypeMask;
  switch (t) {
    case dzInteger: {
      const int32_t v = ReadInt32(row);
      out.IsNull = IsInt32Null(v);
      out.SetAsInteger(v);
      break;
    }
    case dzInt64: {
      const int64_t v = ReadInt64(row);
      out.IsNull = IsInt64Null(v);
      out.SetAsInt64(v);
      break;
    }
    case dzFloat: {
      const double v = ReadDouble(row);
      out.IsNull = IsDoubleNull(v);
      out.SetAsDouble(v);
      break;
    }
    case dzCurrency: {
      const auto s = ReadCurrencySlot(row);
      out.IsNull = IsCurrencyNull(s);
      std::memcpy(out.Value, s.data(), s.size());
      break;
    }
    case dzDate: {
      const auto s = ReadDateSlot(row);
      out.IsNull = IsDateSlotNull(s);
      if (!out.IsNull) out.SetAsDateTime(DateSlotToDate(s));
      break;
    }
    case dzTime: {
      const auto s = ReadTimeSlot(row);
      out.IsNull = IsTimeSlotNull(s);
      if (!out.IsNull) {
        out.SetAsDateTime(TimeSlotToTime(s));
        ReadZone(s, out);
      }
      break;
    }
    case dzDateTime: {
      const auto s = ReadDateTimeSlot(row);
      out.IsNull = IsDateTimeSlotNull(s);
      if (!out.IsNull) {
        out.SetAsDateTime(DateTimeSlotToDateTime(s));
        ReadZone(std::span<const uint8_t>(s).subspan(DateSlotSize), out);
      }
      break;
    }
    case dzString:
      out.AsString = ReadAnsiString(row);
      out.IsNull = out.AsString.empty();
      break;
    case dzWideString:
      out.AsWideString = ReadWideString(row, encoding);
      out.IsNull = out.AsWideString.empty();
      break;
    case dzBinary:
      out.IsNull = IsNull(row);
      break;
    case dzBoolean: {
      const uint8_t b = ReadBoolean(row);
      out.IsNull = IsBooleanNull(b);
      out.Value[0] = b;
      break;
    }
    default:
      out.IsNull = true;
      break;
  }
}

void TDozoFieldDef::ReadMulti(std::span<const uint8_t> row, const TobMvPosition& position, TDozoVariant& out,
                              uint8_t) {
  if (!IsMultiValueDozoType(DataType)) {
    out = TDozoVariant{};
    out.DataType = DataType;
    return;
  }
  GetMvAsDozoVariant(ReadMvOffset(row), out, position);
}

// ---- multi-values ---------------------------------------------------------------------------------

uint32_t TDozoFieldDef::ReadMvOffset(std::span<const uint8_t> row) const { return LoadU32(Slot(row, 4), 0); }

uint16_t TDozoFieldDef::GetMvCount(std::span<const uint8_t> row) { return LoadMvValue(ReadMvOffset(row)).Count; }

size_t TDozoFieldDef::MvItemOffset(uint32_t n) const { return DozoMvItemOffset(n, MvItemSize()); }

TDozoMvValue TDozoFieldDef::LoadMvValue(uint32_t offset) {
  if (offset == DozoNullReference) return {};
  const uint8_t size = MvItemSize();
  if (size == 0) throw EDozoException("Field " + Q(Name) + " has no multivalue items");
  TDozoSideArea& a = MvContainer;
  if (a.Loaded) return DozoMvValueAt(a.Copy, offset, size, Name);
  if (!a.Stream) throw EDozoException("Field " + Q(Name) + " has no multivalue container");
  if (offset == mvLoadedOffset_) return {mvLoadedCount_, mvBuffer_};
  if (uint64_t{offset} + 2 > a.DataSize) OutOfRange("multi-value", offset, a.DataSize);
  uint8_t countBytes[2];
  a.Stream->SetPosition(static_cast<int64_t>(a.DataBase + offset));
  a.Stream->ReadBuffer(countBytes, 2);
  ++mvStreamReads_;
  const uint16_t count = LoadU16(countBytes, 0);
  const size_t bytes = size_t{count} * size;
  if (uint64_t{offset} + 2 + bytes > a.DataSize) OutOfRange("multi-value", offset, a.DataSize);
  mvBuffer_.resize(bytes);  // never shrinks its capacity
  a.Stream->ReadBuffer(mvBuffer_.data(), static_cast<int32_t>(bytes));
  mvLoadedOffset_ = offset;
  mvLoadedCount_ = count;
  return {count, mvBuffer_};
}

void TDozoFieldDef::FillMvItem(const TDozoMvValue& v, uint32_t n, TDozoMvVariant& item) {
  const uint8_t size = MvItemSize();
  const auto b = v.Items.subspan(size_t{n} * size, size);
  item = TDozoMvVariant{};
  item.DataType = MvTypeToItemType(DataType);
  item.IsNull = false;
  switch (DataType & DozoTypeMask) {
    case dzMvInteger:
      item.SetAsInteger(LoadI32(b, 0));
      break;
    case dzMvInt64:
      item.SetAsInt64(LoadI64(b, 0));
      break;
    case dzMvFloat:
    case dzMvDateTime:
      item.SetAsDouble(LoadF64(b, 0));
      break;
    case dzMvDate:
      item.SetAsDateTime(static_cast<double>(LoadI32(b, 0)));
      break;
    case dzMvTime:
      item.SetAsDateTime(LoadU32(b, 0) / MsPerDay);
      break;
    case dzMvString:
      item.AsString = DictAnsiString(LoadU32(b, 0));
      break;
    case dzMvWideString:
      item.AsWideString = DictWideString(LoadU32(b, 0));
      break;
    case dzMvUtf8:
      item.AsUtf8 = DictUtf8String(LoadU32(b, 0));
      break;
    default:
      item.IsNull = true;
      break;
  }
}

AnsiString TDozoFieldDef::MvItemText(const TDozoMvValue& v, uint32_t n) {
  const uint8_t size = MvItemSize();
  const auto b = v.Items.subspan(size_t{n} * size, size);
  switch (DataType & DozoTypeMask) {
    case dzMvInteger:
      return IntToStr(LoadI32(b, 0));
    case dzMvInt64:
      return IntToStr(LoadI64(b, 0));
    case dzMvFloat:
      return FloatToStr(LoadF64(b, 0));
    case dzMvDate:
      return WideToAnsi(DateToStr(static_cast<double>(LoadI32(b, 0))));
    case dzMvTime:
      return WideToAnsi(TimeToStr(LoadU32(b, 0) / MsPerDay));
    case dzMvDateTime:
      return WideToAnsi(DateTimeToStr(LoadF64(b, 0)));
    case dzMvString:
      return DictAnsiString(LoadU32(b, 0));
    case dzMvWideString:
      return WideToAnsi(DictWideString(LoadU32(b, 0)));
    case dzMvUtf8:
      return WideToAnsi(Utf8ToWide(DictUtf8String(LoadU32(b, 0))));
    default:
      return {};
  }
}

Variant TDozoFieldDef::MvItemVariant(const TDozoMvValue& v, uint32_t n) {
  const uint8_t size = MvItemSize();
  const auto b = v.Items.subspan(size_t{n} * size, size);
  switch (DataType & DozoTypeMask) {
    case dzMvInteger:
    case dzMvDate:
      return Variant(LoadI32(b, 0));
    case dzMvInt64:
      return Variant(LoadI64(b, 0));
    case dzMvFloat:
      return Variant(LoadF64(b, 0));
    case dzMvTime:
      return Variant(LoadU32(b, 0) / MsPerDay);
    case dzMvDateTime:
      return Variant::FromDateTime(LoadF64(b, 0));
    case dzMvString: {
      const uint32_t ref = LoadU32(b, 0);
      return ref == DozoNullReference ? Variant::Null() : Variant(DictAnsiString(ref));
    }
    case dzMvWideString: {
      const uint32_t ref = LoadU32(b, 0);
      return ref == DozoNullReference ? Variant::Null() : Variant(DictWideString(ref));
    }
    case dzMvUtf8: {
      const uint32_t ref = LoadU32(b, 0);
      return ref == DozoNullReference ? Variant::Null() : Variant(Utf8ToWide(DictUtf8String(ref)));
    }
    default:
      return Variant::Null();
  }
}

WideString TDozoFieldDef::MvItemDisplay(const TDozoMvValue& v, uint32_t n, const TobLocality& locality,
                                        const TobFormatRec& format) {
  const TobLocale loc(locality);
  const uint8_t size = MvItemSize();
  const auto b = v.Items.subspan(size_t{n} * size, size);
  switch (DataType & DozoTypeMask) {
    case dzMvInteger:
      return loc.FormatIntegerValue(LoadI32(b, 0), format);
    case dzMvInt64:
      return loc.FormatInt64Value(format, LoadI64(b, 0));
    case dzMvFloat:
      return loc.FormatFloatValue(format, LoadF64(b, 0));
    case dzMvDate:
      return loc.FormatDateValue(DateToDateSlot(static_cast<double>(LoadI32(b, 0))), format);
    case dzMvTime:
      return loc.FormatTimeValue(TimeToTimeSlot(LoadU32(b, 0) / MsPerDay), format);
    case dzMvDateTime:
      return loc.FormatDateTimeValue(DateTimeToDateTimeSlot(LoadF64(b, 0)), format);
    case dzMvString:
      return loc.FormatStringValue(DictAnsiString(LoadU32(b, 0)), format);
    case dzMvWideString:
      return loc.FormatWideStringValue(DictWideString(LoadU32(b, 0)), format);
    default:
      return {};
  }
}

AnsiString TDozoFieldDef::GetMvItemAsString(std::span<const uint8_t> row, uint32_t n) {
  const TDozoMvValue v = LoadMvValue(ReadMvOffset(row));
  return n < v.Count ? MvItemText(v, n) : AnsiString();
}

Variant TDozoFieldDef::GetMvItemAsVariant(std::span<const uint8_t> row, uint32_t n) {
  const TDozoMvValue v = LoadMvValue(ReadMvOffset(row));
  return n < v.Count ? MvItemVariant(v, n) : Variant::Null();
}

AnsiString TDozoFieldDef::GetMvAsString(uint32_t offset, const TobMvPosition& position) {
  const TDozoMvValue v = LoadMvValue(offset);
  if (position.Mode == 0) {
    return position.ItemIndex >= 0 && static_cast<uint32_t>(position.ItemIndex) < v.Count
               ? MvItemText(v, static_cast<uint32_t>(position.ItemIndex))
               : AnsiString();
  }
  if (position.Mode != 1 && position.Mode != WholeValuePosition.Mode) return {};
  AnsiString s;
  for (uint32_t i = 0; i < v.Count; ++i) {
    if (i) s += MvSeparator;
    s += MvItemText(v, i);
  }
  return s;
}

void TDozoFieldDef::GetMvAsDozoVariant(uint32_t offset, TDozoVariant& out, const TobMvPosition& position) {
  out = TDozoVariant{};
  out.DataType = DataType;
  if (position.Mode == 0) {
    out.DataType = MvTypeToItemType(DataType);
    const TDozoMvValue v = LoadMvValue(offset);
    if (position.ItemIndex < 0 || static_cast<uint32_t>(position.ItemIndex) >= v.Count) return;
    TDozoMvVariant item;
    FillMvItem(v, static_cast<uint32_t>(position.ItemIndex), item);
    static_cast<TDozoValueBase&>(out) = static_cast<const TDozoValueBase&>(item);
    out.DataType = MvTypeToItemType(DataType);
    if ((DataType & DozoTypeMask) == dzMvUtf8) out.AsWideString = Utf8ToWide(item.AsUtf8);
    return;
  }
  if (position.Mode != 1 && position.Mode != WholeValuePosition.Mode) return;
  const TDozoMvValue v = LoadMvValue(offset);
  if (v.Count == 0) return;
  TDozoMvVarArray items(v.Count);
  for (uint32_t i = 0; i < v.Count; ++i) FillMvItem(v, i, items[i]);
  out.SetItems(std::move(items));
  out.IsNull = false;
}

Variant TDozoFieldDef::GetMvAsVariant(uint32_t offset) {
  const TDozoMvValue v = LoadMvValue(offset);
  if (v.Count == 0) return Variant::Null();
  std::vector<Variant> items;
  items.reserve(v.Count);
  for (uint32_t i = 0; i < v.Count; ++i) items.push_back(MvItemVariant(v, i));
  return VarArrayOf(items);
}

WideString TDozoFieldDef::GetMvDisplayText(uint32_t offset, const TobMvPosition& position,
                                           const TobLocality& locality, const TobFormatRec& format) {
  const TDozoMvValue v = LoadMvValue(offset);
  if (position.Mode == 0) {
    return position.ItemIndex >= 0 && static_cast<uint32_t>(position.ItemIndex) < v.Count
               ? MvItemDisplay(v, static_cast<uint32_t>(position.ItemIndex), locality, format)
               : WideString();
  }
  if (position.Mode != 1 && position.Mode != WholeValuePosition.Mode) return {};
  WideString s;
  const WideString sep = AnsiToWide(MvSeparator);
  for (uint32_t i = 0; i < v.Count; ++i) {
    if (i) s += sep;
    s += MvItemDisplay(v, i, locality, format);
  }
  return s;
}

WideString TDozoFieldDef::GetMvItemDisplayText(uint32_t offset, uint32_t n, const TobLocality& locality,
                                               const TobFormatRec& format) {
  if (offset == DozoNullReference) return {};
  const TDozoMvValue v = LoadMvValue(offset);
  return n < v.Count ? MvItemDisplay(v, n, locality, format) : WideString();
}

// ---- list -----------------------------------------------------------------------------------------

TDozoFieldDef* TDozoFieldDefList::Add(std::unique_ptr<TDozoFieldDef> def) {
  items_.push_back(std::move(def));
  return items_.back().get();
}

TDozoFieldDef* TDozoFieldDefList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

uint32_t TDozoFieldDefList::CalcRecordOffsets(uint8_t encoding) {
  uint32_t offset = 0;
  for (auto& f : items_) {
    f->RecordOffset = static_cast<int32_t>(offset);
    f->SetLayoutEncoding(encoding);
    offset += f->GetSlotSize(encoding);
  }
  return offset;
}

// ---- memory stream --------------------------------------------------------------------------------

TDozoMemoryStream::TDozoMemoryStream(const TDozoFieldDef& field, std::span<const uint8_t> row)
    : bytes_(field.ReadPlainData(row)) {}

int32_t TDozoMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || pos_ >= Size()) return 0;
  const int64_t n = std::min<int64_t>(count, Size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return static_cast<int32_t>(n);
}

int64_t TDozoMemoryStream::Seek(int64_t offset, int origin) {
  int64_t p = origin == soBeginning ? offset : origin == soCurrent ? pos_ + offset : Size() + offset;
  if (p < 0) throw EStreamError("Seek before the start of the stream");
  pos_ = p;
  return pos_;
}

// ---- column base ----------------------------------------------------------------------------------

void TDozoColumn::SetSource(TStream* stream, int32_t recordOffset) {
  source_ = stream;
  recordOffset_ = recordOffset;
}

void TDozoColumn::ReadToBuffer(void* buffer, int32_t count) {
  const int32_t got = source_ && count > 0 ? source_->Read(buffer, count) : 0;
  if (count > 0 && got != count) {
    throw EDozoException("Dozo reader could not read " + std::to_string(count) +
                         " bytes (see TDozoColumn.ReadToBuffer)");
  }
}

}  // namespace dozo
