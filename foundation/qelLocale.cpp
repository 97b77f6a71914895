#include "qelLocale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlFormat.h"
#include "RtlNumbers.h"
#include "uDate.h"

namespace dozo {

namespace {

// The platform's calls wrote into a 64-character buffer; a longer value failed like a missing one.
constexpr size_t kLocaleBufferChars = 64;

std::optional<WideString> LocaleText(LCID lcid, uint32_t item) {
  auto s = GetLocaleInfo(lcid, item);
  if (!s || s->empty() || s->size() >= kLocaleBufferChars) return std::nullopt;
  return s;
}

WideString LocaleStr(LCID lcid, uint32_t item, const WideString& def) {
  auto s = LocaleText(lcid, item);
  return s ? *s : def;
}

// The text before a ";" as a number ("3;0" gives 3); anything that is not one gives def.
uint32_t LocaleInt(LCID lcid, uint32_t item, uint32_t def) {
  auto s = LocaleText(lcid, item);
  if (!s) return def;
  WideString head = s->substr(0, s->find(u';'));
  if (head.empty() || head.size() > 9) return def;
  uint32_t v = 0;
  for (char16_t c : head) {
    if (c < u'0' || c > u'9') return def;
    v = v * 10 + static_cast<uint32_t>(c - u'0');
  }
  return v;
}

WideString CharText(WideChar c) { return WideString(1, c); }

// Digits, an optional '-' and '.', as the number-format calls want them.
const TFormatSettings& InvariantNumberSettings() {
  static const TFormatSettings fs = EnUsFormatSettings();
  return fs;
}

WideString VariantText(const Variant& v) {
  try {
    return VarToWideStr(v);
  } catch (const std::exception&) {
    return {};
  }
}


// The byte size has no text for NaN, infinities and sizes beyond 64 bits; those show as numbers.
WideString ByteSizeText(double bytes, const TFormatSettings& fs) {
  if (!std::isfinite(bytes)) return FloatToStrW(bytes, fs);
  try {
    return FormatByteSize(bytes);
  } catch (const std::exception&) {
    return FloatToStrW(bytes, fs);
  }
}

}  // namespace

LCID GetUserLCID() { return GetUserDefaultLCID(); }

WideString CurrencyCodeText(int32_t code) {
  if (code == 0) return {};
  const auto u = static_cast<uint32_t>(code);
  AnsiString s;
  for (int i = 0; i < 3; ++i) {
    const char c = static_cast<char>((u >> (8 * i)) & 0xFF);
    if (c == 0) break;
    s.push_back(c);
  }
  return AnsiToWide(s);
}

TNativeDigitInfo NativeDigitInfo(LCID lcid) {
  switch (lcid & 0xFF) {
    case 1: return {u'\u0660', u'\u066B', u'\u061B'};                  // Arabic
    case 30: return {u'\u0E50', 0, 0};                                 // Thai
    case 32: case 41: return {u'\u06F0', u'\u066B', u'\u061B'};        // Urdu, Farsi
    case 69: return {u'\u09E6', 0, 0};                                 // Bengali
    case 78: case 79: case 87: return {u'\u0966', 0, 0};               // Marathi, Sanskrit, Konkani
    default: return {};
  }
}

// ---- TobLocality ------------------------------------------------------------------------------

TobLocality::TobLocality() : TobLocality(GetUserLCID()) {}

TobLocality::TobLocality(LCID lcid) : lcid_(lcid) {
  LoadSettings();
  TobLocales::Global().Add(this);
}

TobLocality::~TobLocality() { TobLocales::Global().Remove(this); }

void TobLocality::SetLCID(LCID lcid) {
  if (lcid == lcid_) return;
  lcid_ = lcid;
  LoadSettings();
  if (OnChange) OnChange(this);
}

void TobLocality::LoadSettings() {
  fs_ = LocaleFormatSettings(lcid_);
  SetHour24(fs_, DASettings().Hour24Format());

  const TNativeDigitInfo nd = NativeDigitInfo(lcid_);
  const TFormatSettings& global = DefaultFormatSettings();
  nativeDigits_ = nd.Zero != u'0';
  digitOffset_ = static_cast<uint16_t>(nd.Zero - u'0');
  nativeDecimalSep_ = nd.DecimalSep ? nd.DecimalSep : global.DecimalSeparator;
  nativeThousandSep_ = nd.ThousandSep ? nd.ThousandSep : global.ThousandSeparator;

  const WideString decimal = LocaleStr(lcid_, li::SDECIMAL, CharText(global.DecimalSeparator));
  const WideString thousand = LocaleStr(lcid_, li::STHOUSAND, CharText(global.ThousandSeparator));
  const uint32_t leadingZero = LocaleInt(lcid_, li::ILZERO, 0);
  const uint32_t negativeOrder = LocaleInt(lcid_, li::INEGNUMBER, 0);

  integerFormat_ = NUMBERFMT{};
  integerFormat_.NumDigits = 0;
  integerFormat_.Grouping = 0;
  integerFormat_.ThousandSep.clear();
  integerFormat_.LeadingZero = leadingZero;
  integerFormat_.NegativeOrder = negativeOrder;
  integerFormat_.DecimalSep = decimal;

  floatFormat_ = NUMBERFMT{};
  floatFormat_.NumDigits = LocaleInt(lcid_, li::IDIGITS, 2);
  floatFormat_.Grouping = LocaleInt(lcid_, li::SGROUPING, 3);
  floatFormat_.ThousandSep = thousand;
  floatFormat_.LeadingZero = leadingZero;
  floatFormat_.NegativeOrder = negativeOrder;
  floatFormat_.DecimalSep = decimal;

  currencyFormat_ = CURRENCYFMT{};
  currencyFormat_.NumDigits = LocaleInt(lcid_, li::IDIGITS, 2);
  currencyFormat_.LeadingZero = leadingZero;
  currencyFormat_.Grouping = LocaleInt(lcid_, li::SMONGROUPING, 3);
  currencyFormat_.NegativeOrder = LocaleInt(lcid_, li::INEGCURR, 0);
  currencyFormat_.PositiveOrder = LocaleInt(lcid_, li::ICURRENCY, 0);
  currencyFormat_.DecimalSep = decimal;
  currencyFormat_.ThousandSep = thousand;
  currencyFormat_.CurrencySymbol = LocaleStr(lcid_, li::SCURRENCY, global.CurrencyString);
}

void TobLocality::ApplyDASettings(const TobDA_Settings& settings) { SetHour24(fs_, settings.Hour24Format()); }

bool TobLocality::IsRightToLeft() const {
  const uint32_t primary = lcid_ & 0xFF;
  return primary == 1 || primary == 13;
}

WideString TobLocality::ToNativeDigits(std::string_view text) const { return ToNativeDigitsW(AnsiToWide(text)); }

WideString TobLocality::ToNativeDigitsW(std::u16string_view text) const {
  WideString out(text);
  if (!nativeDigits_) return out;
  const TFormatSettings& global = DefaultFormatSettings();
  for (auto& c : out) {
    if (c == global.DecimalSeparator) c = nativeDecimalSep_;
    else if (c == global.ThousandSeparator) c = nativeThousandSep_;
    else if (c >= u'0' && c <= u'9') c = static_cast<WideChar>(c + digitOffset_);
  }
  return out;
}

WideString TobLocality::FormatVariant(const Variant& value, TFieldType fieldType) const {
  if (value.IsNull()) return {};
  const WideString plain = VariantText(value);
  if (plain.empty()) return {};
  if (fieldType == ftWideString) return plain;

  auto integerText = [&](int64_t v) { return GetNumberFormat(lcid_, IntToStrW(v), &integerFormat_); };
  auto floatText = [&](double v) {
    return GetNumberFormat(lcid_, FloatToStrW(v, InvariantNumberSettings()));
  };

  std::optional<WideString> text;
  try {
    switch (fieldType) {
      case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        text = integerText(value.AsInt64());
        break;
      case ftFloat: case ftBCD:
        text = floatText(value.AsDouble());
        break;
      case ftDate:
        text = GetDateFormat(lcid_, DATE_SHORTDATE, value.AsDateTime());
        break;
      case ftTime:
        text = GetTimeFormat(lcid_, 0, value.AsDateTime());
        break;
      case ftDateTime: {
        const TDateTime dt = value.AsDateTime();
        text = GetDateFormat(lcid_, DATE_SHORTDATE, std::trunc(dt));
        if (text) {
          auto time = GetTimeFormat(lcid_, 0, dt - std::trunc(dt));
          text = time ? std::optional<WideString>(*text + u" " + *time) : std::nullopt;
        }
        break;
      }
      case ftLargeint: {
        bool done = false;
        try {
          text = integerText(value.AsInt64());
          done = true;
        } catch (const std::exception&) {
        }
        if (!done) text = floatText(value.AsDouble());
        break;
      }
      default:
        text = plain;
        break;
    }
  } catch (const std::exception&) {
    text = std::nullopt;
  }
  if (!text || text->empty()) text = plain;
  return ToNativeDigitsW(*text);
}

AnsiString TobLocality::FormatVariantRec(const Variant& value, const TobFormatRec& rec, TFieldType fieldType) const {
  return WideToAnsi(FormatVariantRecW(value, rec, fieldType));
}

WideString TobLocality::FormatVariantRecW(const Variant& value, const TobFormatRec& rec, TFieldType fieldType) const {
  if (value.IsNull()) return {};
  const WideString& prefix = rec.Prefix;
  if (!rec.Format.empty()) {
    try {
      WideString text;
      switch (fieldType) {
        // Integer types format the value as it is (a double in an integer column keeps its
        // decimals); only a 64-bit integer value takes the exact integer path.
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
          const TVarType vt = value.VarType();
          if (vt == varInt64 || vt == varInteger || vt == varSmallint || vt == varShortInt ||
              vt == varByte || vt == varWord || vt == varLongWord)
            text = FormatInt64(rec.Format, value.AsInt64(), fs_);
          else
            text = FormatFloat(rec.Format, value.AsDouble(), fs_);
          break;
        }
        case ftFloat:
          text = FormatFloat(rec.Format, value.AsDouble(), fs_);
          break;
        case ftBoolean:
          text = BoolToStrW(value.AsBoolean(), true);
          break;
        case ftCurrency: case ftBCD:
          text = FormatCurr(rec.Format, RoundToCurrency(value.AsDouble()), fs_);
          break;
        case ftDate: case ftTime: case ftDateTime:
          text = FormatDateTime(rec.Format, value.AsDateTime(), fs_);
          break;
        default: {
          const WideString arg = VarToWideStr(value);
          text = Format(rec.Format, {arg}, fs_);
          break;
        }
      }
      return prefix + text;
    } catch (const std::exception&) {
      return IncorrectFormatText(rec);
    }
  }
  try {
    switch (fieldType) {
      case ftBoolean: return prefix + BoolToStrW(value.AsBoolean(), true);
      case ftFloat: return prefix + FloatToStrFW(value.AsDouble(), ffFixed, 18, rec.Precision, fs_);
      case ftDate: return prefix + DateToStr(value.AsDateTime(), fs_);
      case ftTime: return prefix + TimeToStr(value.AsDateTime(), fs_);
      case ftDateTime: return prefix + DateTimeToStr(value.AsDateTime(), fs_);
      case ftCurrency: case ftBCD:
        return prefix + CurrToStrFW(RoundToCurrency(value.AsDouble()), ffCurrency,
                                   DefaultFormatSettings().CurrencyDecimals, fs_);
      default:
        if (value.IsArray()) {
          WideString all;
          for (int i = value.LowBound(); i <= value.HighBound(); ++i) all += VarToWideStr(value.Get(i));
          return all;
        }
        return prefix + VarToWideStr(value);
    }
  } catch (const std::exception&) {
    return prefix + VariantText(value);
  }
}

WideString TobLocality::IncorrectFormatText(const TobFormatRec& rec) const {
  return Format(u"Incorrect \"%s\" format", {WideString(rec.Prefix + rec.Format)});
}

WideString TobLocality::FormatIntegerRec(int32_t value, const TobFormatRec& rec) const {
  return FormatInt64Rec(value, rec);
}

WideString TobLocality::FormatInt64Rec(int64_t value, const TobFormatRec& rec) const {
  if (rec.ByteScale) return FormatByteSizeInt(value);
  if (!rec.Format.empty()) {
    try {
      return rec.Prefix + FormatInt64(rec.Format, value, fs_);
    } catch (const std::exception&) {
      return IncorrectFormatText(rec);
    }
  }
  return rec.Prefix + IntToStrW(value);
}

WideString TobLocality::FormatFloatRec(double value, const TobFormatRec& rec) const {
  if (rec.ByteScale) return ByteSizeText(value, fs_);
  if (rec.Format.empty()) return rec.Prefix + FloatToStrFW(value, ffFixed, 18, rec.Precision, fs_);
  try {
    return rec.Prefix + FormatFloat(rec.Format, value, fs_);
  } catch (const std::exception&) {
    return IncorrectFormatText(rec);
  }
}

WideString TobLocality::FormatFloatFixed(int32_t digits, double value) const {
  return FloatToStrFW(value, ffFixed, 18, digits, fs_);
}

WideString TobLocality::FormatCurrencyRec(int32_t code, const TobFormatRec& rec, double amount) const {
  if (rec.ByteScale) return ByteSizeText(amount, fs_);
  if (rec.Format.empty()) return FormatCurrencyDefault(code, rec, amount);
  try {
    return rec.Prefix + FormatCurr(rec.Format, RoundToCurrency(amount), fs_);
  } catch (const std::exception&) {
    return IncorrectFormatText(rec);
  }
}

WideString TobLocality::FormatCurrencyDefault(int32_t code, const TobFormatRec& rec, double amount) const {
  if (rec.ByteScale) return ByteSizeText(amount, fs_);
  try {
    if (code == 0)
      return CurrToStrFW(RoundToCurrency(amount), ffCurrency, DefaultFormatSettings().CurrencyDecimals, fs_);
    // The precision comes from stored layouts: keep it within what a fixed text can show.
    const int32_t precision = std::clamp<int32_t>(rec.Precision, 0, 18);
    return CurrencyCodeText(code) + u" " + Format(u"%.*f", {precision, amount}, fs_);
  } catch (const std::exception&) {
    return u"NAN";
  }
}

WideString TobLocality::FormatDateTimeRec(const TobFormatRec& rec, TDateTime value) const {
  try {
    return rec.Prefix + FormatDateTime(rec.Format, value, fs_);
  } catch (const std::exception&) {
    return IncorrectFormatText(rec);
  }
}

WideString TobLocality::FormatDateRec(const TobFormatRec& rec, TDateTime value) const {
  if (!rec.Format.empty()) return FormatDateTimeRec(rec, value);
  try {
    return rec.Prefix + DateToStr(value, fs_);
  } catch (const std::exception&) {
    return IncorrectFormatText(rec);
  }
}

WideString TobLocality::FormatTimeRec(const TobFormatRec& rec, TDateTime value) const {
  if (!rec.Format.empty()) return FormatDateTimeRec(rec, value);
  try {
    return rec.Prefix + FormatDateTime(u"tt", value, fs_);
  } catch (const std::exception&) {
    return IncorrectFormatText(rec);
  }
}

// ---- TobLocales -------------------------------------------------------------------------------

TobLocales& TobLocales::Global() {
  // Never freed: localities of other globals may unregister during exit.
  static TobLocales* list = new TobLocales();
  return *list;
}

void TobLocales::Add(TobLocality* locality) {
  std::lock_guard lock(mutex_);
  if (std::find(items_.begin(), items_.end(), locality) == items_.end()) items_.push_back(locality);
}

void TobLocales::Remove(TobLocality* locality) {
  std::lock_guard lock(mutex_);
  items_.erase(std::remove(items_.begin(), items_.end(), locality), items_.end());
}

int32_t TobLocales::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(items_.size());
}

bool TobLocales::Contains(const TobLocality* locality) const {
  std::lock_guard lock(mutex_);
  return std::find(items_.begin(), items_.end(), locality) != items_.end();
}

void TobLocales::ApplyDASettings(const TobDA_Settings& settings) {
  std::lock_guard lock(mutex_);
  for (TobLocality* l : items_) l->ApplyDASettings(settings);
}

}  // namespace dozo
