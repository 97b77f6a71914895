#include "RtlNumbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "RtlExceptions.h"
#include "RtlMath.h"
#include "RtlStrUtils.h"

namespace dozo {

using rtl_detail::TFloatRec;

namespace {

constexpr int kNoLimit = INT_MAX;
constexpr int kDoubleDigits = 15;  // meaningful decimal digits of a double
constexpr int kMaxDigits = 18;

template <class Ch>
using View = std::basic_string_view<Ch>;

// ---- Decimal records --------------------------------------------------------------------------

void StripTrailingZeros(TFloatRec& r) {
  while (!r.digits.empty() && r.digits.back() == '0') r.digits.pop_back();
  if (r.digits.empty()) {
    r.exponent = 0;
    r.negative = false;
  }
}

// Rounds half away from zero to at most sig significant digits and at most decimals digits after
// the point (kNoLimit: no limit).
void RoundRec(TFloatRec& r, int sig, int decimals) {
  if (r.special || r.digits.empty()) return;
  long long limit = sig;
  if (decimals != kNoLimit) limit = std::min<long long>(limit, static_cast<long long>(r.exponent) + decimals);
  if (limit >= static_cast<long long>(r.digits.size())) return;
  if (limit < 0) {
    r.digits.clear();
    StripTrailingZeros(r);
    return;
  }
  bool up = r.digits[static_cast<size_t>(limit)] >= '5';
  r.digits.resize(static_cast<size_t>(limit));
  if (up) {
    int i = static_cast<int>(limit) - 1;
    while (i >= 0 && r.digits[static_cast<size_t>(i)] == '9') r.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.digits[static_cast<size_t>(i)];
    } else {
      r.digits.insert(r.digits.begin(), '1');
      ++r.exponent;
    }
  }
  StripTrailingZeros(r);
}

// The double's decimal expansion to 41 significant digits (enough to round it exactly at any
// of the first 18 digits).
TFloatRec ExactDouble(double v) {
  TFloatRec r;
  if (std::isnan(v)) {
    r.special = 1;
    return r;
  }
  if (std::isinf(v)) {
    r.special = v > 0 ? 2 : 3;
    r.negative = v < 0;
    return r;
  }
  if (v == 0) return r;
  r.negative = v < 0;
  char buf[80];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 40);
  *res.ptr = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') r.digits.push_back(*p);
  int e = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
  r.exponent = e + 1;
  StripTrailingZeros(r);
  return r;
}

TFloatRec ExactUInt(uint64_t magnitude, bool negative, int scale10) {
  // value = magnitude * 10^-scale10
  TFloatRec r;
  if (magnitude == 0) return r;
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
  r.digits.assign(buf, res.ptr);
  r.exponent = static_cast<int>(r.digits.size()) - scale10;
  r.negative = negative;
  StripTrailingZeros(r);
  return r;
}

TFloatRec ExactInt64(int64_t v) {
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return ExactUInt(m, v < 0, 0);
}

int64_t CurrencyUnits(double value) {
  if (!std::isfinite(value)) throw EInvalidOp("Invalid floating point operation");
  double u = rtl_detail::RoundHalfEven(value * 10000.0);
  if (!(u >= -9223372036854775808.0 && u < 9223372036854775808.0)) throw EOverflow("Floating point overflow");
  return static_cast<int64_t>(u);
}

TFloatRec CurrencyRec(double value) {
  int64_t u = CurrencyUnits(value);
  uint64_t m = u < 0 ? 0 - static_cast<uint64_t>(u) : static_cast<uint64_t>(u);
  return ExactUInt(m, u < 0, 4);
}

// ---- Text assembly -----------------------------------------------------------------------------

void AppendAscii(WideString& out, std::string_view s) {
  for (char c : s) out.push_back(static_cast<char16_t>(c));
}

// Digit at place index i (0-based in digits), '0' beyond the end.
char DigitAt(const TFloatRec& r, long long i) {
  return (i >= 0 && i < static_cast<long long>(r.digits.size())) ? r.digits[static_cast<size_t>(i)] : '0';
}

WideString SpecialText(const TFloatRec& r) {
  if (r.special == 1) return u"NAN";
  if (r.special == 2) return u"INF";
  return u"-INF";
}

// The integer part (with thousand separators when asked) and decimals digits after the point.
WideString FixedBody(const TFloatRec& r, int decimals, bool thousands, const TFormatSettings& fs) {
  WideString out;
  int intDigits = r.exponent > 0 ? r.exponent : 0;
  if (intDigits == 0) {
    out.push_back(u'0');
  } else {
    for (int i = 0; i < intDigits; ++i) {
      out.push_back(static_cast<char16_t>(DigitAt(r, i)));
      int left = intDigits - i - 1;
      if (thousands && fs.ThousandSeparator && left > 0 && left % 3 == 0) out.push_back(fs.ThousandSeparator);
    }
  }
  if (decimals > 0) {
    out.push_back(fs.DecimalSeparator);
    for (int k = 0; k < decimals; ++k) out.push_back(static_cast<char16_t>(DigitAt(r, static_cast<long long>(r.exponent) + k)));
  }
  return out;
}

void AppendExponent(WideString& out, int exp, bool alwaysSign, int minDigits) {
  if (exp < 0) out.push_back(u'-');
  else if (alwaysSign) out.push_back(u'+');
  std::string d = std::to_string(exp < 0 ? -static_cast<long long>(exp) : exp);
  for (int i = static_cast<int>(d.size()); i < minDigits; ++i) out.push_back(u'0');
  AppendAscii(out, d);
}

// d.ddd E exp in the general style: no trailing zeros, "-" only for negative exponents.
WideString GeneralScientific(const TFloatRec& r, int minExpDigits, const TFormatSettings& fs) {
  WideString out;
  if (r.negative) out.push_back(u'-');
  out.push_back(static_cast<char16_t>(DigitAt(r, 0)));
  if (r.digits.size() > 1) {
    out.push_back(fs.DecimalSeparator);
    AppendAscii(out, std::string_view(r.digits).substr(1));
  }
  out.push_back(u'E');
  AppendExponent(out, r.digits.empty() ? 0 : r.exponent - 1, false, minExpDigits);
  return out;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// FloatToText on an exact record. precision: significant digits to keep and the limit of
// integer digits for the fixed formats; sourceDigits: digits the value is first rounded to
// (a double's 15, or more for exact values).
WideString RecToText(TFloatRec r, TFloatFormat format, int precision, int digits, int sourceDigits,
                     const TFormatSettings& fs) {
  if (r.special) return SpecialText(r);
  RoundRec(r, sourceDigits, kNoLimit);
  switch (format) {
    case ffGeneral: {
      RoundRec(r, precision, kNoLimit);
      if (r.digits.empty()) return u"0";
      if (r.exponent > precision || r.exponent < -3) return GeneralScientific(r, Clamp(digits, 0, 4), fs);
      WideString out;
      if (r.negative) out.push_back(u'-');
      int dec = static_cast<int>(r.digits.size()) - r.exponent;
      out += FixedBody(r, dec > 0 ? dec : 0, false, fs);
      return out;
    }
    case ffExponent: {
      RoundRec(r, precision, kNoLimit);
      WideString out;
      if (r.negative) out.push_back(u'-');
      out.push_back(static_cast<char16_t>(DigitAt(r, 0)));
      if (precision > 1) {
        out.push_back(fs.DecimalSeparator);
        for (int i = 1; i < precision; ++i) out.push_back(static_cast<char16_t>(DigitAt(r, i)));
      }
      out.push_back(u'E');
      AppendExponent(out, r.digits.empty() ? 0 : r.exponent - 1, true, Clamp(digits, 0, 4));
      return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      int dec = Clamp(digits, 0, kMaxDigits);
      RoundRec(r, precision, dec);
      if (r.exponent > precision) return GeneralScientific(r, 0, fs);
      WideString body = FixedBody(r, dec, format != ffFixed, fs);
      if (format == ffCurrency) return rtl_detail::CurrencyLayout(body, r.negative, fs);
      if (r.negative) body.insert(body.begin(), u'-');
      return body;
    }
  }
  return {};
}

// ---- Picture formats (FormatFloat, FormatCurr) ---------------------------------------------------

struct Section {
  std::u16string_view text;
  int intPlaces = 0;        // digit placeholders before the decimal point
  int firstZero = -1;       // index among integer placeholders of the first '0' (-1: none)
  int decPlaces = 0;        // digit placeholders after the point
  int lastZero = 0;         // number of decimal places up to and including the last '0'
  bool hasPoint = false;
  bool thousands = false;
  bool scientific = false;
  bool expPlus = false;     // "E+": sign always
  char16_t expChar = u'E';
  int expDigits = 0;
};

// Splits on ';' outside quotes.
std::vector<std::u16string_view> SplitSections(std::u16string_view f) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char16_t c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
      if (out.size() == 2) break;  // a third section runs to the end
    }
  }
  out.push_back(f.substr(start));
  return out;
}

Section Analyse(std::u16string_view t) {
  Section s;
  s.text = t;
  char16_t quote = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case u'"':
      case u'\'':
        quote = c;
        break;
      case u'0':
      case u'#':
        if (s.scientific) break;
        if (s.hasPoint) {
          ++s.decPlaces;
          if (c == u'0') s.lastZero = s.decPlaces;
        } else {
          if (c == u'0' && s.firstZero < 0) s.firstZero = s.intPlaces;
          ++s.intPlaces;
        }
        break;
      case u'.':
        if (!s.scientific) s.hasPoint = true;
        break;
      case u',':
        if (!s.scientific) s.thousands = true;
        break;
      case u'E':
      case u'e':
        if (!s.scientific && i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-')) {
          s.scientific = true;
          s.expChar = c;
          s.expPlus = t[i + 1] == u'+';
          size_t j = i + 2;
          while (j < t.size() && t[j] == u'0') {
            ++s.expDigits;
            ++j;
          }
          i = j - 1;
        }
        break;
      default:
        break;
    }
  }
  if (s.expDigits > 4) s.expDigits = 4;
  return s;
}

// Lays the rounded record out along the section's picture.
WideString Render(const Section& s, const TFloatRec& r, bool minus, const TFormatSettings& fs) {
  WideString out;
  if (minus) out.push_back(u'-');
  int exp10 = 0;  // exponent shown in scientific form
  long long intDigits;  // digits of the value before the point (places intDigits..1)
  if (s.scientific) {
    exp10 = r.digits.empty() ? 0 : r.exponent - s.intPlaces;
    intDigits = s.intPlaces;
  } else {
    intDigits = r.exponent > 0 ? r.exponent : 0;
  }
  // Index into r.digits of the digit at a place: place p >= 1 is before the point, p <= -1 after.
  long long pointIndex = s.scientific ? s.intPlaces : r.exponent;  // digits before the point
  auto digitAtPlace = [&](long long p) -> char {
    long long idx = p > 0 ? pointIndex - p : pointIndex - p - 1;
    return DigitAt(r, idx);
  };
  long long decimalsInValue = static_cast<long long>(r.digits.size()) - pointIndex;
  if (decimalsInValue < 0) decimalsInValue = 0;
  long long decShown = std::max<long long>(s.lastZero, std::min<long long>(decimalsInValue, s.decPlaces));

  auto putThousands = [&](long long place) {
    if (s.thousands && fs.ThousandSeparator && place > 1 && (place - 1) % 3 == 0) out.push_back(fs.ThousandSeparator);
  };

  int intSeen = 0, decSeen = 0;
  bool pointDone = false;
  char16_t quote = 0;
  const std::u16string_view t = s.text;
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out.push_back(c);
      continue;
    }
    switch (c) {
      case u'"':
      case u'\'':
        quote = c;
        break;
      case u'0':
      case u'#':
        if (!pointDone) {
          long long place = s.intPlaces - intSeen;  // place of this placeholder
          if (intSeen == 0) {
            // The first placeholder also takes every digit the picture has no room for.
            for (long long p = intDigits; p > place; --p) {
              out.push_back(static_cast<char16_t>(digitAtPlace(p)));
              putThousands(p);
            }
          }
          // In scientific form every integer placeholder holds a digit of a non-zero value; zero
          // shows its '0' placeholders and at least one digit.
          bool forced = (s.firstZero >= 0 && intSeen >= s.firstZero) ||
                        (s.scientific && (!r.digits.empty() || place == 1));
          bool has = s.scientific ? !r.digits.empty() : place <= intDigits;
          if (has || forced) {
            out.push_back(static_cast<char16_t>(has ? digitAtPlace(place) : '0'));
            putThousands(place);
          }
          ++intSeen;
        } else {
          ++decSeen;
          if (decSeen <= decShown) out.push_back(static_cast<char16_t>(digitAtPlace(-decSeen)));
        }
        break;
      case u'.':
        if (!pointDone) {
          if (s.intPlaces == 0 && intSeen == 0 && intDigits > 0) {
            // No integer placeholder: the integer digits still show before the point.
            for (long long p = intDigits; p >= 1; --p) {
              out.push_back(static_cast<char16_t>(digitAtPlace(p)));
              putThousands(p);
            }
          }
          pointDone = true;
          if (decShown > 0) out.push_back(fs.DecimalSeparator);
        }
        break;
      case u',':
        break;  // thousand separators are placed by the digits
      case u'E':
      case u'e':
        if (s.scientific && i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-')) {
          out.push_back(c);
          if (exp10 < 0) out.push_back(u'-');
          else if (t[i + 1] == u'+') out.push_back(u'+');
          size_t j = i + 2;
          int zeros = 0;
          while (j < t.size() && t[j] == u'0') {
            ++zeros;
            ++j;
          }
          std::string d = std::to_string(exp10 < 0 ? -static_cast<long long>(exp10) : exp10);
          for (int k = static_cast<int>(d.size()); k < std::min(zeros, 4); ++k) out.push_back(u'0');
          AppendAscii(out, d);
          i = j - 1;
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

// The picture format engine. exact: the value's exact record; sourceDigits: digits it is first
// rounded to (15 for doubles).
WideString FormatPicture(std::u16string_view format, const TFloatRec& exact, int sourceDigits,
                         const TFormatSettings& fs) {
  if (exact.special) return SpecialText(exact);
  if (format.empty()) return RecToText(exact, ffGeneral, kDoubleDigits, 0, sourceDigits, fs);
  std::vector<std::u16string_view> parts = SplitSections(format);
  bool isZero = exact.digits.empty();
  size_t index = 0;
  if (exact.negative && parts.size() >= 2 && !parts[1].empty()) index = 1;
  if (isZero && parts.size() >= 3 && !parts[2].empty()) index = 2;

  auto round = [&](const Section& s) {
    TFloatRec r = exact;
    RoundRec(r, sourceDigits, kNoLimit);
    if (s.scientific) RoundRec(r, std::max(1, std::min(s.intPlaces + s.decPlaces, kMaxDigits)), kNoLimit);
    else RoundRec(r, kNoLimit, s.decPlaces);
    return r;
  };

  Section s = Analyse(parts[index]);
  TFloatRec r = round(s);
  if (r.digits.empty() && !isZero) {
    // Rounded to zero: the zero section when there is one, else the positive one without sign.
    index = (parts.size() >= 3 && !parts[2].empty()) ? 2 : 0;
    s = Analyse(parts[index]);
    r = TFloatRec{};
  }
  bool minus = r.negative && index == 0;
  return Render(s, r, minus, fs);
}

// ---- Parsing ------------------------------------------------------------------------------------

template <class Ch>
WideString Widen(View<Ch> s) {
  if constexpr (std::is_same_v<Ch, char>) return AnsiToWide(s);
  else return WideString(s);
}

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Parses an integer of `bits` bits (32 or 64).
template <class Ch>
bool ParseInt(View<Ch> s, int bits, int64_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  uint64_t v = 0;
  const uint64_t maxBits = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  if (hex) {
    for (; i < n; ++i) {
      int h = HexValue(static_cast<char32_t>(s[i]));
      if (h < 0) return false;
      if (v > (maxBits >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(h);
    }
    // Hexadecimal gives the bits of the type.
    int64_t val = bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                             : static_cast<int64_t>(v);
    out = neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(val)) : val;
    if (bits == 32) out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(out)));
    return true;
  }
  const uint64_t limit = bits == 32 ? (neg ? 2147483648ull : 2147483647ull)
                                    : (neg ? 9223372036854775808ull : 9223372036854775807ull);
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    uint64_t d = static_cast<uint64_t>(s[i] - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

template <class Ch>
[[noreturn]] void BadInteger(View<Ch> s) {
  throw EConvertError(u"'" + Widen(s) + u"' is not a valid integer value");
}

template <class Ch>
bool ParseFloat(View<Ch> s, double& out, const TFormatSettings& fs) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  std::string canon;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') canon.push_back('-');
    ++i;
  }
  // The decimal separator is a WideChar; an 8-bit text holds it in the ANSI code page.
  char32_t dec = fs.DecimalSeparator;
  if constexpr (std::is_same_v<Ch, char>) {
    std::string a = WideToAnsi(std::u16string_view(&fs.DecimalSeparator, 1));
    // A separator the code page cannot hold ('?') falls back to '.'.
    bool lost = a.size() != 1 || (a[0] == '?' && fs.DecimalSeparator != u'?');
    dec = lost ? U'.' : static_cast<unsigned char>(a[0]);
  }
  int mantDigits = 0;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++mantDigits) canon.push_back(static_cast<char>(s[i]));
  if (i < n && static_cast<char32_t>(static_cast<std::make_unsigned_t<Ch>>(s[i])) == dec) {
    canon.push_back('.');
    ++i;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++mantDigits) canon.push_back(static_cast<char>(s[i]));
  }
  if (mantDigits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    canon.push_back('e');
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) canon.push_back(static_cast<char>(s[i++]));
    int expDigits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) canon.push_back(static_cast<char>(s[i]));
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  double v = 0;
  const char* b = canon.data();
  const char* e = canon.data() + canon.size();
  auto res = std::from_chars(b, e, v);
  if (res.ptr != e) return false;
  if (res.ec == std::errc::result_out_of_range) {
    long double x = 0;
    auto lres = std::from_chars(b, e, x);
    if (lres.ec != std::errc() || lres.ptr != e) {
      // Beyond even the wide type: tiny texts are zero, huge ones are errors.
      std::string_view cv(canon);
      size_t ep = cv.find('e');
      if (ep == std::string_view::npos || cv[ep + 1] != '-') return false;
      x = 0;
    }
    long double ax = x < 0 ? -x : x;
    if (ax < 1.0L) {
      // Underflow is zero (with its sign), as the platform's FPU gave.
      v = canon[0] == '-' ? -0.0 : 0.0;
    } else if (ax <= 1.79769313486232E308L) {
      // The 15-digit text of the largest double ("1.79769313486232E308") reads back as it.
      v = canon[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    } else {
      return false;
    }
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

template <class Ch>
[[noreturn]] void BadFloat(View<Ch> s) {
  throw EConvertError(u"'" + Widen(s) + u"' is not a valid floating point value");
}

template <class Ch>
bool ParseBool(View<Ch> s, bool& out) {
  double d;
  if (ParseFloat(s, d, DefaultFormatSettings())) {
    out = d != 0;
    return true;
  }
  WideString w = Widen(s);
  if (SameText(std::u16string_view(w), std::u16string_view(u"True"))) {
    out = true;
    return true;
  }
  if (SameText(std::u16string_view(w), std::u16string_view(u"False"))) {
    out = false;
    return true;
  }
  return false;
}

std::string HexDigits(uint64_t bits, int digits) {
  char buf[17];
  auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
  std::string s(buf, res.ptr);
  for (auto& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  if (digits > 64) digits = 64;
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

WideString AsciiToWide(std::string_view s) {
  WideString w;
  AppendAscii(w, s);
  return w;
}

}  // namespace

// ---- rtl_detail -----------------------------------------------------------------------------------

namespace rtl_detail {

TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  precision = Clamp(precision, 1, kMaxDigits);
  TFloatRec r = ExactDouble(value);
  RoundRec(r, precision > kDoubleDigits ? precision : kDoubleDigits, kNoLimit);
  RoundRec(r, precision, decimals < 0 ? kNoLimit : decimals);
  return r;
}

TFloatRec Int64ToDecimal(int64_t value, int decimals) {
  (void)decimals;  // an integer has no decimals to round away
  return ExactInt64(value);
}

WideString FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  precision = Clamp(precision, 1, kMaxDigits);
  return RecToText(ExactDouble(value), format, precision, digits, std::max(precision, kDoubleDigits), fs);
}

WideString CurrencyLayout(const WideString& n, bool negative, const TFormatSettings& fs) {
  const WideString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + u" " + n;
      case 3: return n + u" " + c;
      default: return c + n;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return u"-" + c + n;
    case 2: return c + u"-" + n;
    case 3: return c + n + u"-";
    case 4: return u"(" + n + c + u")";
    case 5: return u"-" + n + c;
    case 6: return n + u"-" + c;
    case 7: return n + c + u"-";
    case 8: return u"-" + n + u" " + c;
    case 9: return u"-" + c + u" " + n;
    case 10: return n + u" " + c + u"-";
    case 11: return c + u" " + n + u"-";
    case 12: return c + u" -" + n;
    case 13: return n + u"- " + c;
    case 14: return u"(" + c + u" " + n + u")";
    case 15: return u"(" + n + u" " + c + u")";
    default: return u"(" + c + n + u")";
  }
}

}  // namespace rtl_detail

// ---- Integers -----------------------------------------------------------------------------------

AnsiString IntToStr(int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return AnsiString(buf, res.ptr);
}
WideString IntToStrW(int64_t value) { return AsciiToWide(IntToStr(value)); }
AnsiString UIntToStr(uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return AnsiString(buf, res.ptr);
}
WideString UIntToStrW(uint64_t value) { return AsciiToWide(UIntToStr(value)); }

AnsiString IntToHexBits(uint64_t bits, int digits) { return HexDigits(bits, digits); }
WideString IntToHexBitsW(uint64_t bits, int digits) { return AsciiToWide(HexDigits(bits, digits)); }

int32_t StrToInt(std::string_view s) {
  int64_t v;
  if (!ParseInt<char>(s, 32, v)) BadInteger<char>(s);
  return static_cast<int32_t>(v);
}
int32_t StrToInt(std::u16string_view s) {
  int64_t v;
  if (!ParseInt<char16_t>(s, 32, v)) BadInteger<char16_t>(s);
  return static_cast<int32_t>(v);
}
int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!ParseInt<char>(s, 64, v)) BadInteger<char>(s);
  return v;
}
int64_t StrToInt64(std::u16string_view s) {
  int64_t v;
  if (!ParseInt<char16_t>(s, 64, v)) BadInteger<char16_t>(s);
  return v;
}
int32_t StrToIntDef(std::string_view s, int32_t d) {
  int64_t v;
  return ParseInt<char>(s, 32, v) ? static_cast<int32_t>(v) : d;
}
int32_t StrToIntDef(std::u16string_view s, int32_t d) {
  int64_t v;
  return ParseInt<char16_t>(s, 32, v) ? static_cast<int32_t>(v) : d;
}
int64_t StrToInt64Def(std::string_view s, int64_t d) {
  int64_t v;
  return ParseInt<char>(s, 64, v) ? v : d;
}
int64_t StrToInt64Def(std::u16string_view s, int64_t d) {
  int64_t v;
  return ParseInt<char16_t>(s, 64, v) ? v : d;
}
bool TryStrToInt(std::string_view s, int32_t& value) {
  int64_t v;
  if (!ParseInt<char>(s, 32, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}
bool TryStrToInt(std::u16string_view s, int32_t& value) {
  int64_t v;
  if (!ParseInt<char16_t>(s, 32, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}
bool TryStrToInt64(std::string_view s, int64_t& value) { return ParseInt<char>(s, 64, value); }
bool TryStrToInt64(std::u16string_view s, int64_t& value) { return ParseInt<char16_t>(s, 64, value); }

// ---- Floats -------------------------------------------------------------------------------------

double StrToFloat(std::string_view s) { return StrToFloat(s, DefaultFormatSettings()); }
double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  double v;
  if (!ParseFloat<char>(s, v, fs)) BadFloat<char>(s);
  return v;
}
double StrToFloat(std::u16string_view s) { return StrToFloat(s, DefaultFormatSettings()); }
double StrToFloat(std::u16string_view s, const TFormatSettings& fs) {
  double v;
  if (!ParseFloat<char16_t>(s, v, fs)) BadFloat<char16_t>(s);
  return v;
}
bool TryStrToFloat(std::string_view s, double& value) { return ParseFloat<char>(s, value, DefaultFormatSettings()); }
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs) {
  return ParseFloat<char>(s, value, fs);
}
bool TryStrToFloat(std::u16string_view s, double& value) {
  return ParseFloat<char16_t>(s, value, DefaultFormatSettings());
}
bool TryStrToFloat(std::u16string_view s, double& value, const TFormatSettings& fs) {
  return ParseFloat<char16_t>(s, value, fs);
}
double StrToFloatDef(std::string_view s, double d) { return StrToFloatDef(s, d, DefaultFormatSettings()); }
double StrToFloatDef(std::string_view s, double d, const TFormatSettings& fs) {
  double v;
  return ParseFloat<char>(s, v, fs) ? v : d;
}
double StrToFloatDef(std::u16string_view s, double d) { return StrToFloatDef(s, d, DefaultFormatSettings()); }
double StrToFloatDef(std::u16string_view s, double d, const TFormatSettings& fs) {
  double v;
  return ParseFloat<char16_t>(s, v, fs) ? v : d;
}

AnsiString FloatToStr(double value) { return WideToAnsi(FloatToStrW(value, DefaultFormatSettings())); }
AnsiString FloatToStr(double value, const TFormatSettings& fs) { return WideToAnsi(FloatToStrW(value, fs)); }
WideString FloatToStrW(double value) { return FloatToStrW(value, DefaultFormatSettings()); }
WideString FloatToStrW(double value, const TFormatSettings& fs) {
  // A whole number of at most 15 digits is its digits in the general format (no separators, no
  // exponent): spared the exact decimal expansion. Negative zero takes the general path.
  if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
    return IntToStrW(static_cast<int64_t>(value));
  return rtl_detail::FloatToText(value, ffGeneral, kDoubleDigits, 0, fs);
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return WideToAnsi(FloatToStrFW(value, format, precision, digits, DefaultFormatSettings()));
}
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  return WideToAnsi(FloatToStrFW(value, format, precision, digits, fs));
}
WideString FloatToStrFW(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrFW(value, format, precision, digits, DefaultFormatSettings());
}
WideString FloatToStrFW(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  return rtl_detail::FloatToText(value, format, precision, digits, fs);
}

AnsiString FormatFloat(std::string_view format, double value) {
  return FormatFloat(format, value, DefaultFormatSettings());
}
AnsiString FormatFloat(std::string_view format, double value, const TFormatSettings& fs) {
  return WideToAnsi(FormatPicture(AnsiToWide(format), ExactDouble(value), kDoubleDigits, fs));
}
WideString FormatFloat(std::u16string_view format, double value) {
  return FormatFloat(format, value, DefaultFormatSettings());
}
WideString FormatFloat(std::u16string_view format, double value, const TFormatSettings& fs) {
  return FormatPicture(format, ExactDouble(value), kDoubleDigits, fs);
}
AnsiString FormatInt64(std::string_view format, int64_t value) {
  return FormatInt64(format, value, DefaultFormatSettings());
}
AnsiString FormatInt64(std::string_view format, int64_t value, const TFormatSettings& fs) {
  return WideToAnsi(FormatPicture(AnsiToWide(format), ExactInt64(value), kNoLimit, fs));
}
WideString FormatInt64(std::u16string_view format, int64_t value) {
  return FormatInt64(format, value, DefaultFormatSettings());
}
WideString FormatInt64(std::u16string_view format, int64_t value, const TFormatSettings& fs) {
  return FormatPicture(format, ExactInt64(value), kNoLimit, fs);
}

// ---- Currency -----------------------------------------------------------------------------------

double RoundToCurrency(double value) { return static_cast<double>(CurrencyUnits(value)) / 10000.0; }

AnsiString FormatCurr(std::string_view format, double value) { return FormatCurr(format, value, DefaultFormatSettings()); }
AnsiString FormatCurr(std::string_view format, double value, const TFormatSettings& fs) {
  return WideToAnsi(FormatPicture(AnsiToWide(format), CurrencyRec(value), kNoLimit, fs));
}
WideString FormatCurr(std::u16string_view format, double value) {
  return FormatCurr(format, value, DefaultFormatSettings());
}
WideString FormatCurr(std::u16string_view format, double value, const TFormatSettings& fs) {
  return FormatPicture(format, CurrencyRec(value), kNoLimit, fs);
}

AnsiString CurrToStr(double value) { return WideToAnsi(CurrToStrW(value, DefaultFormatSettings())); }
AnsiString CurrToStr(double value, const TFormatSettings& fs) { return WideToAnsi(CurrToStrW(value, fs)); }
WideString CurrToStrW(double value) { return CurrToStrW(value, DefaultFormatSettings()); }
WideString CurrToStrW(double value, const TFormatSettings& fs) { return CurrToStrFW(value, ffGeneral, 0, fs); }

AnsiString CurrToStrF(double value, TFloatFormat format, int digits) {
  return WideToAnsi(CurrToStrFW(value, format, digits, DefaultFormatSettings()));
}
AnsiString CurrToStrF(double value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  return WideToAnsi(CurrToStrFW(value, format, digits, fs));
}
WideString CurrToStrFW(double value, TFloatFormat format, int digits) {
  return CurrToStrFW(value, format, digits, DefaultFormatSettings());
}
WideString CurrToStrFW(double value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  // The currency type holds up to 19 digits exactly.
  return RecToText(CurrencyRec(value), format, 19, digits, kNoLimit, fs);
}

// ---- Booleans -----------------------------------------------------------------------------------

AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}
WideString BoolToStrW(bool value, bool useBoolStrs) { return AsciiToWide(BoolToStr(value, useBoolStrs)); }

bool StrToBool(std::string_view s) {
  bool b;
  if (!ParseBool<char>(s, b)) throw EConvertError(u"'" + AnsiToWide(s) + u"' is not a valid boolean value");
  return b;
}
bool StrToBool(std::u16string_view s) {
  bool b;
  if (!ParseBool<char16_t>(s, b)) throw EConvertError(u"'" + WideString(s) + u"' is not a valid boolean value");
  return b;
}
bool StrToBoolDef(std::string_view s, bool d) {
  bool b;
  return ParseBool<char>(s, b) ? b : d;
}
bool StrToBoolDef(std::u16string_view s, bool d) {
  bool b;
  return ParseBool<char16_t>(s, b) ? b : d;
}
bool TryStrToBool(std::string_view s, bool& value) { return ParseBool<char>(s, value); }
bool TryStrToBool(std::u16string_view s, bool& value) { return ParseBool<char16_t>(s, value); }

}  // namespace dozo
