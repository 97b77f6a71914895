#include "SRF_Types.h"

#include <cstdio>
#include <cstring>

#include "GuiGraphic.h"
#include "RtlClasses.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlVariant.h"
#include "SRF_Utils.h"

namespace dozo {

namespace {

constexpr std::array<std::string_view, 2> BooleanTexts{"False", "True"};
constexpr std::array<std::u16string_view, 2> BooleanWideTexts{u"False", u"True"};

// Branch-free three-way results: sorting and tree walks compare values in random order.
int Sign3(double d) { return static_cast<int>(d > 0) - static_cast<int>(d < 0); }
template <class T>
int Compare3(T a, T b) {
  return static_cast<int>(a > b) - static_cast<int>(a < b);
}

// The number a value of a numeric or date type stands for (the amount for currency).
double NumberOf(const TDozoValueBase& v, uint8_t type) {
  switch (type) {
    case dzInteger:
      return v.AsInteger();
    case dzInt64:
      return static_cast<double>(v.AsInt64());
    case dzCurrency:
      return v.AsCurrency();
    default:
      return v.AsDouble();
  }
}

int64_t IntegerOf(const TDozoValueBase& v, uint8_t type) { return type == dzInteger ? v.AsInteger() : v.AsInt64(); }

TCurrencySlot CurrencySlotOf(const TDozoValueBase& v) {
  TCurrencySlot s;
  std::memcpy(s.data(), v.Value, s.size());
  return s;
}

AnsiString Narrow(const WideString& w) { return WideToAnsi(w); }

// Reads a blank-padded number of a slot text: StrToInt semantics on the bytes.
std::string_view Chars(std::span<const uint8_t> slot, size_t at, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(slot.data()) + at, n);
}

bool AllZero(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

size_t ReadableItems(const TDozoVariant& v) { return v.ItemCount(); }

}  // namespace

// ---- Null markers -------------------------------------------------------------------------------

bool CompareBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool IsDoubleNull(std::span<const uint8_t, 8> slot) {
  return CompareBytes(slot.data(), DozoNullDoubleBytes.data(), 8);
}

bool IsDoubleNull(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits == DozoNullDoubleBits;
}

double DozoNullDouble() {
  double d;
  std::memcpy(&d, &DozoNullDoubleBits, sizeof d);
  return d;
}

bool IsCurrencyNull(std::span<const uint8_t, CurrencySlotSize> slot) {
  return CompareBytes(slot.data(), DozoNullCurrencyBytes.data(), CurrencySlotSize);
}
bool IsDateSlotNull(std::span<const uint8_t, DateSlotSize> slot) { return AllZero(slot); }
bool IsTimeSlotNull(std::span<const uint8_t, TimeSlotSize> slot) { return AllZero(slot); }
bool IsDateTimeSlotNull(std::span<const uint8_t, DateTimeSlotSize> slot) { return AllZero(slot); }

// ---- Slot texts ---------------------------------------------------------------------------------

TDateTime DateSlotToDate(std::span<const uint8_t, DateSlotSize> slot) {
  const int year = StrToInt(Chars(slot, 0, 4));
  const int month = StrToInt(Chars(slot, 4, 2));
  const int day = StrToInt(Chars(slot, 6, 2));
  return EncodeDate(year, month, day);
}

TDateTime TimeSlotToTime(std::span<const uint8_t, TimeSlotSize> slot) {
  const int hours = StrToInt(Chars(slot, 0, 2));
  const int minutes = StrToInt(Chars(slot, 2, 2));
  const int seconds = StrToIntDef(Chars(slot, 4, 2), 0);
  const int msecs = StrToIntDef(Chars(slot, 6, 3), 0);
  return EncodeTime(hours, minutes, seconds, msecs);
}

TDateTime DateTimeSlotToDateTime(std::span<const uint8_t, DateTimeSlotSize> slot) {
  const TDateTime date = DateSlotToDate(slot.first<DateSlotSize>());
  const TDateTime time = TimeSlotToTime(slot.last<TimeSlotSize>());
  // Before 1899-12-30 the time of day is subtracted from the (negative) day number.
  return ReplaceTime(date, time);
}

AnsiString DateSlotToStr(std::span<const uint8_t, DateSlotSize> slot) {
  return IsDateSlotNull(slot) ? AnsiString() : Narrow(DateToStr(DateSlotToDate(slot)));
}
AnsiString TimeSlotToStr(std::span<const uint8_t, TimeSlotSize> slot) {
  return IsTimeSlotNull(slot) ? AnsiString() : Narrow(TimeToStr(TimeSlotToTime(slot)));
}
AnsiString DateTimeSlotToStr(std::span<const uint8_t, DateTimeSlotSize> slot) {
  return IsDateTimeSlotNull(slot) ? AnsiString() : Narrow(DateTimeToStr(DateTimeSlotToDateTime(slot)));
}

AnsiString CurrencySlotToStr(std::span<const uint8_t, CurrencySlotSize> slot) {
  if (IsCurrencyNull(slot)) return {};
  double amount;
  std::memcpy(&amount, slot.data() + 4, sizeof amount);
  AnsiString text = FloatToStr(amount);
  if (AllZero(slot.first<4>())) return text;
  AnsiString code;
  for (size_t i = 0; i < 3 && slot[i] != 0; ++i) code += static_cast<char>(slot[i]);
  return code + " " + text;
}

namespace {

// A value in width digits, right-aligned and padded with pad, as "%*d" ("%0*d" with '0') writes
// it; false when it does not fit (the caller then formats it in full). Slots of every date and
// time cell are written this way, without the formatting machinery.
bool PutDigits(char* at, int value, int width, char pad) {
  static constexpr int kLimit[] = {1, 10, 100, 1000, 10000};
  if (value < 0 || width < 1 || width > 4 || value >= kLimit[width]) return false;
  for (int i = width - 1; i >= 0; --i) {
    if (value == 0 && i < width - 1) {
      at[i] = pad;
    } else {
      at[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  }
  return true;
}

}  // namespace

TDateSlot DateToDateSlot(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  char buf[16];
  if (!(PutDigits(buf, y, 4, '0') && PutDigits(buf + 4, m, 2, '0') && PutDigits(buf + 6, d, 2, '0')))
    std::snprintf(buf, sizeof buf, "%4.4d%2.2d%2.2d", y, m, d);
  TDateSlot s;
  std::memcpy(s.data(), buf, s.size());
  return s;
}

TTimeSlot TimeToTimeSlot(TDateTime time, uint8_t tzSign, uint8_t tzHours, uint8_t tzMinutes) {
  int h, n, sec, ms;
  DecodeTime(time, h, n, sec, ms);
  char buf[16];
  if (!(PutDigits(buf, h, 2, ' ') && PutDigits(buf + 2, n, 2, ' ') && PutDigits(buf + 4, sec, 2, ' ') &&
        PutDigits(buf + 6, ms, 3, ' ')))
    std::snprintf(buf, sizeof buf, "%2d%2d%2d%3d", h, n, sec, ms);
  TTimeSlot s{};
  std::memcpy(s.data(), buf, 9);
  if (tzSign != 0) {
    if (tzHours > 99 || tzMinutes > 99) throw EConvertError("Time zone out of range");
    s[9] = tzSign == 1 ? '+' : '-';
    if (!(PutDigits(buf, tzHours, 2, ' ') && PutDigits(buf + 2, tzMinutes, 2, ' ')))
      std::snprintf(buf, sizeof buf, "%2d%2d", tzHours, tzMinutes);
    std::memcpy(s.data() + 10, buf, 4);
  }
  return s;
}

TDateTimeSlot DateTimeToDateTimeSlot(TDateTime dt, uint8_t tzSign, uint8_t tzHours, uint8_t tzMinutes) {
  const TDateSlot d = DateToDateSlot(dt);
  const TTimeSlot t = TimeToTimeSlot(dt, tzSign, tzHours, tzMinutes);
  TDateTimeSlot s;
  std::memcpy(s.data(), d.data(), d.size());
  std::memcpy(s.data() + d.size(), t.data(), t.size());
  return s;
}

TCurrencySlot CurrencyToCurrencySlot(std::string_view code, double amount) {
  AnsiString c = TrimLeft(code);
  c.resize(4, ' ');
  TCurrencySlot s;
  std::memcpy(s.data(), c.data(), 4);
  std::memcpy(s.data() + 4, &amount, sizeof amount);
  return s;
}

// ---- Blob kinds ---------------------------------------------------------------------------------

TPictureFormat BlobKindPictureFormat(uint8_t kind) {
  static constexpr std::array<TPictureFormat, BlobKindCount> formats{
      TPictureFormat::pfUnknown, TPictureFormat::pfUnknown, TPictureFormat::pfBitmap, TPictureFormat::pfGif,
      TPictureFormat::pfJpeg,    TPictureFormat::pfPng,     TPictureFormat::pfIcon,   TPictureFormat::pfWmf};
  return kind < formats.size() ? formats[kind] : TPictureFormat::pfUnknown;
}

std::unique_ptr<TGraphic> CreateBlobPicture(uint8_t kind) { return CreateGraphic(BlobKindPictureFormat(kind)); }

// ---- Texts of values ----------------------------------------------------------------------------

AnsiString MvItemToStr(const TDozoMvVariant& item, uint8_t mvCode) {
  if (item.IsNull) return {};
  switch (mvCode & DozoTypeMask) {
    case dzMvInteger:
      return IntToStr(item.AsInteger());
    case dzMvInt64:
      return IntToStr(item.AsInt64());
    case dzMvFloat:
      return FloatToStr(item.AsDouble());
    case dzMvCurrency:
      return CurrencySlotToStr(CurrencySlotOf(item));
    case dzMvDate:
      return Narrow(DateToStr(item.AsDateTime()));
    case dzMvTime:
      return Narrow(TimeToStr(item.AsDateTime()));
    case dzMvDateTime:
      return Narrow(DateTimeToStr(item.AsDateTime()));
    case dzMvString:
      return item.AsString;
    case dzMvWideString:
      return Narrow(item.AsWideString);
    case dzMvUtf8:
      return item.AsUtf8;
    case dzMvBoolean:
      return AnsiString(BooleanTexts[item.AsBoolean()]);
    default:
      return {};
  }
}

WideString MvItemToWideStr(const TDozoMvVariant& item, uint8_t mvCode) {
  if (item.IsNull) return {};
  switch (mvCode & DozoTypeMask) {
    case dzMvInteger:
      return IntToStrW(item.AsInteger());
    case dzMvInt64:
      return IntToStrW(item.AsInt64());
    case dzMvFloat:
      return FloatToStrW(item.AsDouble());
    case dzMvCurrency:
      return AnsiToWide(CurrencySlotToStr(CurrencySlotOf(item)));
    case dzMvDate:
      return DateToStr(item.AsDateTime());
    case dzMvTime:
      return TimeToStr(item.AsDateTime());
    case dzMvDateTime:
      return DateTimeToStr(item.AsDateTime());
    case dzMvString:
      return AnsiToWide(item.AsString);
    case dzMvWideString:
      return item.AsWideString;
    case dzMvUtf8:
      // The 8-bit text of these items is held in the ANSI code page (the writer does the same).
      return AnsiToWide(item.AsUtf8);
    case dzMvBoolean:
      return WideString(BooleanWideTexts[item.AsBoolean()]);
    default:
      return {};
  }
}

AnsiString DozoVariantToStr(const TDozoVariant& v, std::string_view separator) {
  if (v.IsNull) return {};
  const uint8_t type = v.DataType & DozoTypeMask;
  switch (type) {
    case dzInteger:
      return IntToStr(v.AsInteger());
    case dzInt64:
      return IntToStr(v.AsInt64());
    case dzFloat:
      return FloatToStr(v.AsDouble());
    case dzCurrency:
      return CurrencySlotToStr(CurrencySlotOf(v));
    case dzDate:
      return Narrow(DateToStr(v.AsDateTime()));
    case dzTime:
      return Narrow(TimeToStr(v.AsDateTime()));
    case dzDateTime:
      return Narrow(DateTimeToStr(v.AsDateTime()));
    case dzString:
      return v.AsString;
    case dzWideString:
      return Narrow(v.AsWideString);
    case dzBinary:
      return {};
    case dzBoolean:
      return AnsiString(BooleanTexts[v.AsBoolean()]);
    default:
      break;
  }
  if (!IsMultiValueDozoType(type)) return {};
  AnsiString text;
  const size_t n = ReadableItems(v);
  for (size_t i = 0; i < n; ++i) {
    if (i) text += separator;
    text += MvItemToStr((*v.Items)[i], type);
  }
  return text;
}

WideString DozoVariantToWideStr(const TDozoVariant& v, std::u16string_view separator) {
  if (v.IsNull) return {};
  const uint8_t type = v.DataType & DozoTypeMask;
  switch (type) {
    case dzInteger:
      return IntToStrW(v.AsInteger());
    case dzInt64:
      return IntToStrW(v.AsInt64());
    case dzFloat:
      return FloatToStrW(v.AsDouble());
    case dzCurrency:
      return AnsiToWide(CurrencySlotToStr(CurrencySlotOf(v)));
    case dzDate:
      return DateToStr(v.AsDateTime());
    case dzTime:
      return TimeToStr(v.AsDateTime());
    case dzDateTime:
      return DateTimeToStr(v.AsDateTime());
    case dzString:
      return AnsiToWide(v.AsString);
    case dzWideString:
      return v.AsWideString;
    case dzBinary:
      return {};
    case dzBoolean:
      return WideString(BooleanWideTexts[v.AsBoolean()]);
    default:
      break;
  }
  if (!IsMultiValueDozoType(type)) return {};
  WideString text;
  const size_t n = ReadableItems(v);
  for (size_t i = 0; i < n; ++i) {
    if (i) text += separator;
    text += MvItemToWideStr((*v.Items)[i], type);
  }
  return text;
}

// ---- Variants -----------------------------------------------------------------------------------

Variant MvItemToVariant(const TDozoMvVariant& item, uint8_t mvCode) {
  switch (mvCode & DozoTypeMask) {
    // Numeric items give their numbers (an array of these types cannot hold Null).
    case dzMvInteger:
      return Variant(item.AsInteger());
    case dzMvInt64:
      return Variant(item.AsInt64());
    case dzMvFloat:
      return Variant(item.AsDouble());
    case dzMvCurrency:
      return Variant(item.AsCurrency());
    case dzMvDate:
    case dzMvTime:
    case dzMvDateTime:
      return Variant::FromDateTime(item.AsDateTime());
    case dzMvString:
      return Variant(item.AsString);
    case dzMvUtf8:
      return Variant(item.AsUtf8);
    case dzMvWideString:
      return Variant(item.AsWideString);
    case dzMvBoolean:
      return Variant(item.AsBoolean());
    default:
      return Variant::Null();
  }
}

Variant DozoVariantToVariant(const TDozoVariant& v) {
  if (v.IsNull) return Variant::Null();
  const uint8_t type = v.DataType & DozoTypeMask;
  switch (type) {
    case dzInteger:
      return Variant(v.AsInteger());
    case dzInt64:
      return Variant(v.AsInt64());
    case dzFloat:
      return Variant(v.AsDouble());
    case dzCurrency:
      return Variant(v.AsCurrency());
    case dzDate:
    case dzTime:
    case dzDateTime:
      return Variant::FromDateTime(v.AsDateTime());
    case dzString:
      return Variant(v.AsString);
    case dzWideString:
      return Variant(v.AsWideString);
    case dzBoolean:
      return Variant(v.AsBoolean());
    default:
      break;
  }
  if (!IsMultiValueDozoType(type)) return Variant::Null();
  TVarType element = varVariant;
  switch (type) {
    case dzMvInteger: element = varInteger; break;
    case dzMvInt64: element = varInt64; break;
    case dzMvFloat: element = varDouble; break;
    case dzMvCurrency: element = varCurrency; break;
    case dzMvDate:
    case dzMvTime:
    case dzMvDateTime: element = varDate; break;
    case dzMvString: element = varString; break;
    case dzMvBoolean: element = varBoolean; break;
    default: element = varVariant; break;  // 19, 20
  }
  const size_t n = ReadableItems(v);
  Variant result = VarArrayCreate(0, static_cast<int>(n) - 1, element);
  for (size_t i = 0; i < n; ++i) result.Put(static_cast<int>(i), MvItemToVariant((*v.Items)[i], type));
  return result;
}

void VariantToDozoVariant(const Variant& value, uint8_t code, TDozoVariant& v) {
  v.IsNull = VarIsNull(value);
  v.DataType = code;
  if (v.IsNull) return;
  switch (code & DozoTypeMask) {
    case dzInteger:
      v.SetAsInteger(value.AsInteger());
      break;
    case dzInt64:
      v.SetAsInt64(value.AsInt64());
      break;
    case dzFloat:
      v.SetAsDouble(value.AsDouble());
      break;
    case dzCurrency:
      v.SetCurrencyCode({});
      v.SetAsCurrency(value.AsDouble());
      break;
    case dzDate:
    case dzTime:
    case dzDateTime:
      v.SetAsDateTime(value.AsDouble());
      v.ClearTimeZone();
      break;
    case dzString:
      v.AsString = value.AsAnsiString();
      break;
    case dzWideString:
      v.AsWideString = value.AsWideString();
      break;
    case dzBoolean:
      v.SetAsBoolean(value.AsBoolean());
      break;
    default:
      break;
  }
}

void VariantToDozoVariantAuto(const Variant& value, TDozoVariant& v) {
  try {
    VariantToDozoVariant(value, FieldTypeToDozoType(VarTypeToDataType(VarType(value))), v);
  } catch (...) {
    v.IsNull = true;
  }
}

// ---- Parsing and copying ------------------------------------------------------------------------

void StrToDozoVariant(std::optional<std::string_view> text, uint8_t code, TDozoVariant& v) {
  v.IsNull = !text.has_value();
  v.DataType = code;
  if (v.IsNull) return;
  const std::string_view s = *text;
  try {
    switch (code & DozoTypeMask) {
      case dzInteger:
        v.SetAsInteger(StrToInt(s));
        break;
      case dzInt64:
        v.SetAsInt64(StrToInt64(s));
        break;
      case dzFloat:
        v.SetAsDouble(StrToFloat(s));
        break;
      case dzCurrency:
        v.SetAsCurrency(StrToFloat(s));
        v.SetCurrencyCode({});
        break;
      case dzDate:
      case dzTime:
      case dzDateTime:
        v.SetAsDateTime(StrToDateTime(AnsiToWide(s)));
        v.ClearTimeZone();
        break;
      case dzString:
        v.AsString = AnsiString(s);
        break;
      case dzWideString:
        v.AsWideString = AnsiToWide(s);
        break;
      case dzBoolean:
        v.SetAsBoolean(StrToBool(s));
        break;
      default:
        break;
    }
  } catch (...) {
    v.IsNull = true;
    throw;
  }
}

void AnsiStrToDozoVariant(std::string_view text, TDozoVariant& v) {
  v.IsNull = text.empty();
  v.DataType = dzString;
  v.AsString = AnsiString(text);
}

void WideStrToDozoVariant(std::u16string_view text, TDozoVariant& v) {
  v.IsNull = text.empty();
  v.DataType = dzWideString;
  v.AsWideString = WideString(text);
}

namespace {

// The value of a single-value code from source into dest (both share the value layout).
void CopySingleValue(const TDozoValueBase& source, uint8_t type, TDozoValueBase& dest) {
  switch (type) {
    case dzInteger:
      dest.SetAsInteger(source.AsInteger());
      break;
    case dzInt64:
      dest.SetAsInt64(source.AsInt64());
      break;
    case dzFloat:
      dest.SetAsDouble(source.AsDouble());
      break;
    case dzCurrency:
      std::memcpy(dest.Value, source.Value, CurrencySlotSize);
      break;
    case dzDate:
    case dzTime:
    case dzDateTime:
      dest.SetAsDateTime(source.AsDateTime());
      break;
    case dzString:
      dest.AsString = source.AsString;
      break;
    case dzWideString:
      dest.AsWideString = source.AsWideString;
      break;
    case dzBoolean:
      dest.SetAsBoolean(source.AsBoolean());
      break;
    default:
      break;
  }
}

}  // namespace

void CopyDozoValue(const TDozoVariant& source, uint8_t code, TDozoVariant& dest) {
  dest.IsNull = source.IsNull;
  dest.DataType = code;
  if (source.IsNull) return;
  const uint8_t type = code & DozoTypeMask;
  if (IsMultiValueDozoType(type)) {
    dest.SetAsInteger(source.AsInteger());
    dest.Items = source.Items;
    return;
  }
  CopySingleValue(source, type, dest);
}

void DozoVariantToMvItem(const TDozoVariant& source, uint8_t code, TDozoMvVariant& item) {
  item.IsNull = source.IsNull;
  item.DataType = code;
  if (source.IsNull) return;
  CopySingleValue(source, code & DozoTypeMask, item);
}

// ---- Comparisons --------------------------------------------------------------------------------

int CompareDozoVariants(const TDozoVariant& a, const TDozoVariant& b) {
  if (a.IsNull) return b.IsNull ? 0 : -1;
  if (b.IsNull) return 1;
  switch (a.DataType & DozoTypeMask) {
    case dzInteger:
      return Compare3(a.AsInteger(), b.AsInteger());
    case dzInt64:
      return Compare3(a.AsInt64(), b.AsInt64());
    case dzFloat:
    case dzDate:
    case dzTime:
    case dzDateTime:
      return Sign3(a.AsDouble() - b.AsDouble());
    case dzCurrency:
      return Sign3(a.AsCurrency() - b.AsCurrency());
    case dzString:
      return Compare3(AnsiCompareText(a.AsString, b.AsString), 0);
    case dzWideString:
      return Compare3(WideCompareText(a.AsWideString, b.AsWideString), 0);
    case dzBoolean:
      // True sorts before false.
      return Compare3(static_cast<int>(b.AsBoolean()), static_cast<int>(a.AsBoolean()));
    default:
      return 0;  // binaries and multi-values
  }
}

int CompareDozoVariantsMixed(const TDozoVariant& a, const TDozoVariant& b) {
  if (a.IsNull) return b.IsNull ? 0 : -1;
  if (b.IsNull) return 1;
  const uint8_t ta = a.DataType & DozoTypeMask;
  const uint8_t tb = b.DataType & DozoTypeMask;
  if (ta == tb) return CompareDozoVariants(a, b);
  const bool bInteger = tb == dzInteger || tb == dzInt64;
  const bool bNumberOrDate = tb <= dzDateTime;
  switch (ta) {
    case dzInteger:
    case dzInt64:
      if (bInteger) return Compare3(IntegerOf(a, ta), IntegerOf(b, tb));
      if (tb == dzFloat || tb == dzCurrency) return Sign3(NumberOf(a, ta) - NumberOf(b, tb));
      break;
    case dzFloat:
    case dzCurrency:
    case dzDate:
    case dzTime:
    case dzDateTime:
      if (bNumberOrDate) return Sign3(NumberOf(a, ta) - NumberOf(b, tb));
      break;
    case dzString:
      if (tb == dzWideString) return Compare3(WideCompareText(AnsiToWide(a.AsString), b.AsWideString), 0);
      return Compare3(AnsiCompareText(a.AsString, DozoVariantToStr(b, ",")), 0);
    case dzWideString:
      return Compare3(WideCompareText(a.AsWideString, DozoVariantToWideStr(b, u",")), 0);
    case dzBoolean: {
      const bool bb = StrToBool(DozoVariantToStr(b, ","));
      if (a.AsBoolean()) return bb ? 0 : -1;
      return bb ? 1 : 0;
    }
    default:
      break;
  }
  switch (VarCompareValue(DozoVariantToVariant(a), DozoVariantToVariant(b))) {
    case vrLessThan:
      return -1;
    case vrGreaterThan:
      return 1;
    default:
      return 0;
  }
}

}  // namespace dozo
