#include "ChartNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dozo::chart {

std::vector<double> TAxisScale::Ticks() const {
  std::vector<double> t;
  const double count = (upper - lower) / step;
  if (!(step > 0) || !(upper > lower) || !std::isfinite(count) || count > 1000) return {lower};
  const int n = static_cast<int>(std::llround(count));
  for (int i = 0; i <= n && i <= 1000; ++i) {
    double v = lower + step * i;
    if (std::abs(v) < step * 1e-9) v = 0;
    t.push_back(v);
  }
  return t;
}

TAxisScale NiceScale(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (lo > hi) std::swap(lo, hi);
  // Far beyond what a chart can show: kept finite so the steps stay numbers.
  lo = std::clamp(lo, -1e300, 1e300);
  hi = std::clamp(hi, -1e300, 1e300);
  lo = std::min(lo, 0.0);
  hi = std::max(hi, 0.0);
  if (hi == lo) hi = lo + 1;  // all zero: one unit up
  const double range = hi - lo;
  // The largest step giving at least five divisions (at most ten follow from the mantissas).
  static const double kMantissas[] = {5, 2.5, 2, 1};
  double p = std::pow(10.0, std::ceil(std::log10(range)));
  for (int round = 0; round < 4; ++round, p /= 10) {
    for (double m : kMantissas) {
      const double step = m * p;
      const double l = std::floor(lo / step + 1e-9) * step, u = std::ceil(hi / step - 1e-9) * step;
      const double divisions = std::llround((u - l) / step);
      if (divisions >= 5 && divisions <= 10) return {l, u, step};
    }
  }
  return {lo, hi, range / 5};
}

namespace {

std::vector<WideString> SplitList(const WideString& s) {
  std::vector<WideString> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(u',', i);
    if (j == WideString::npos) j = s.size();
    out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

WideString Group(const std::string& digits, const WideString& sep) {
  WideString out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out.push_back(static_cast<char16_t>(digits[i]));
  }
  return out;
}

}  // namespace

TNumberFormat NumberFormatOf(const TChartDoc& doc, bool secondary) {
  TNumberFormat f;
  auto name = [&](std::u16string_view plain, std::u16string_view capital) {
    return secondary ? u"s" + WideString(capital) : WideString(plain);
  };
  f.decimals = static_cast<int>(std::clamp(doc.Number(name(u"decimals", u"Decimals"), 2), 0.0, 10.0));
  f.forceDecimals = doc.Flag(u"forceDecimals", false);
  f.formatNumber = doc.Flag(name(u"formatNumber", u"FormatNumber"), true);
  f.formatNumberScale = doc.Flag(name(u"formatNumberScale", u"FormatNumberScale"), true);
  if (doc.HasAttr(u"thousandSeparator")) f.thousandSeparator = doc.Attr(u"thousandSeparator");
  if (doc.HasAttr(u"decimalSeparator")) f.decimalSeparator = doc.Attr(u"decimalSeparator");
  WideString values = doc.Attr(name(u"numberScaleValue", u"NumberScaleValue"));
  WideString units = doc.Attr(name(u"numberScaleUnit", u"NumberScaleUnit"));
  if (!values.empty() || !units.empty()) {
    f.scaleValues.clear();
    f.scaleUnits.clear();
    auto vs = SplitList(values);
    auto us = SplitList(units);
    for (size_t i = 0; i < vs.size() && i < us.size() && i < 16; ++i) {
      double v = 0;
      if (!ParseChartNumber(vs[i], v) || v <= 0) break;
      f.scaleValues.push_back(v);
      f.scaleUnits.push_back(us[i]);
    }
  }
  f.prefix = DecodeNumericReferences(doc.Attr(name(u"numberPrefix", u"NumberPrefix")));
  f.suffix = DecodeNumericReferences(doc.Attr(name(u"numberSuffix", u"NumberSuffix")));
  return f;
}

WideString FormatChartNumber(double value, const TNumberFormat& fmt) {
  if (!std::isfinite(value)) return u"";
  WideString unit;
  if (fmt.formatNumberScale) {
    double divisor = 1;
    for (size_t i = 0; i < fmt.scaleValues.size(); ++i) {
      if (std::abs(value) < divisor * fmt.scaleValues[i]) break;
      divisor *= fmt.scaleValues[i];
      unit = fmt.scaleUnits[i];
    }
    value /= divisor;
  }
  const bool negative = value < 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", fmt.decimals, std::abs(value));
  std::string s = buf;
  if (std::abs(value) >= 1e18) s = "1e18+";  // beyond what a chart can show sensibly
  std::string intPart = s, frac;
  size_t dot = s.find('.');
  if (dot != std::string::npos) { intPart = s.substr(0, dot); frac = s.substr(dot + 1); }
  if (!fmt.forceDecimals) {
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  }
  WideString out = fmt.formatNumber ? Group(intPart, fmt.thousandSeparator) : Utf8ToWide(intPart);
  if (!frac.empty()) out += fmt.decimalSeparator + Utf8ToWide(frac);
  bool zero = out.find_first_not_of(u"0,.") == WideString::npos && frac.find_first_not_of('0') == std::string::npos &&
              intPart.find_first_not_of('0') == std::string::npos;
  return (negative && !zero ? u"-" : u"") + fmt.prefix + out + unit + fmt.suffix;
}

}  // namespace dozo::chart
