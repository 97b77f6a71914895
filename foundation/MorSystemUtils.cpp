#include "MorSystemUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "OB_Util.h"
#include "RtlCollation.h"
#include "RtlDateFormat.h"
#include "RtlFileReplace.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"

namespace dozo::MorSystemUtils {

namespace {
const std::pair<const char16_t*, const char16_t*> kEscapes[] = {
    {u"&", u"&amp;"},  {u"<", u"&lt;"},       {u">", u"&gt;"},   {u"'", u"&apos;"},  {u"\"", u"&quot;"},
    {u"%", u"&percent;"}, {u".", u"&dot;"}, {u",", u"&comma;"}, {u"+", u"&#43;"},
};
}  // namespace

WideString EscapeSpecialChars(const WideString& text) {
  WideString out = text;
  for (const auto& [ch, entity] : kEscapes) out = WideReplaceAll(out, ch, entity);
  return out;
}

WideString UnescapeSpecialChars(const WideString& text) {
  WideString out = text;
  for (size_t i = std::size(kEscapes); i-- > 0;) out = WideReplaceAll(out, kEscapes[i].second, kEscapes[i].first);
  return out;
}

int WideCompareStr(std::u16string_view a, std::u16string_view b) {
  return CollateCompareW(a, b, false, TCollationLocale::Invariant);
}
int WideCompareText(std::u16string_view a, std::u16string_view b) {
  return CollateCompareW(a, b, true, TCollationLocale::Invariant);
}
bool WideSameStr(std::u16string_view a, std::u16string_view b) { return WideCompareStr(a, b) == 0; }
bool WideSameText(std::u16string_view a, std::u16string_view b) { return WideCompareText(a, b) == 0; }

int CompareTextA(std::string_view a, std::string_view b, uint32_t flags) {
  return CollateCompareA(a, b, flags & 1, TCollationLocale::User);
}

int CompareFloats(double a, double b) {
  if (std::fabs(a - b) <= 1e-6) return 0;
  return a < b ? -1 : 1;
}

TVariantRelationship CompareResultToRelationship(int result) {
  switch (result) {
    case -1: return vrLessThan;
    case 0: return vrEqual;
    case 1: return vrGreaterThan;
    default: return vrNotEqual;
  }
}

namespace {
bool NumericOrDate(const Variant& v) { return VarIsNumeric(v) || v.VarType() == varDate; }
}  // namespace

TVariantRelationship CompareVariants(const Variant& a, const Variant& b) {
  if (!NumericOrDate(a) || !NumericOrDate(b))
    return CompareResultToRelationship(WideCompareText(VarToWideStr(a), VarToWideStr(b)));
  const double x = a.AsDouble(), y = b.AsDouble();
  if (x == std::trunc(x) && y == std::trunc(y)) return VarCompareValue(a, b);
  if (std::fabs(x - y) <= 1e-6) return vrEqual;
  return VarCompareValue(a, b);
}

double VarToFloatOrZero(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

int32_t VarToIntOrZero(const Variant& v) {
  if (!VarIsNumeric(v)) return 0;
  try {
    return v.AsInteger();
  } catch (const Exception&) {
    return 0;
  }
}

bool VarIsBlank(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

Variant StrToVariant(const WideString& text) {
  int64_t i;
  if (TryStrToInt64(text, i)) {
    if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<int32_t>(i));
    return Variant(i);
  }
  double d;
  if (TryStrToFloat(text, d)) return Variant(d);
  TDateTime dt;
  if (TryStrToDateTime(text, dt)) return Variant::FromDateTime(dt);
  return Variant(text);
}

WideString GetLocaleStringW(uint32_t item) {
  WideString s = GetLocaleInfo(LOCALE_USER_DEFAULT, item).value_or(u"");
  size_t nul = s.find(u'\0');
  return nul == WideString::npos ? s : s.substr(0, nul);
}

bool GetLocaleNumber(uint32_t item, int32_t& number) {
  auto s = GetLocaleInfo(LOCALE_USER_DEFAULT, item);
  int64_t v;
  if (!s || !TryStrToInt64(*s, v)) return false;
  number = static_cast<int32_t>(v);
  return true;
}

WideString GetLocaleCurrencySymbol() { return GetLocaleStringW(li::SCURRENCY); }

int32_t GetLocaleCurrencyFormat() {
  int32_t n;
  return GetLocaleNumber(li::ICURRENCY, n) ? n : -1;
}

WideChar GetLocaleDecimalSeparator() {
  WideString s = GetLocaleStringW(li::SDECIMAL);
  return s.empty() ? DefaultFormatSettings().DecimalSeparator : s[0];
}

WideString WideCopy(const WideString& text, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<size_t>(start) > text.size()) return {};
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

WideString WideReplaceAll(const WideString& text, const WideString& pattern, const WideString& replacement) {
  if (text.empty() || pattern.empty() || pattern == replacement) return text;
  WideString out;
  size_t from = 0;
  for (size_t p; (p = text.find(pattern, from)) != WideString::npos; from = p + pattern.size()) {
    out.append(text, from, p - from);
    out += replacement;
  }
  out.append(text, from, WideString::npos);
  return out;
}

WideString WideTrim(const WideString& text) { return Trim(text); }

WideString WideQuotedStr(const WideString& text, WideChar quote) { return dozo::WideQuotedStr(text, quote); }

WideString WideExtractQuotedStr(const WideString& text, size_t& pos, WideChar quote) {
  WideString out;
  if (pos >= text.size() || text[pos] != quote) return out;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == quote) {
      if (pos + 1 < text.size() && text[pos + 1] == quote) {
        out.push_back(quote);
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    out.push_back(text[pos++]);
  }
  return out;
}

int32_t RoundAxisScale(bool addMargin, double x) {
  double v = std::fabs(x);
  if (v < 1) return x < 0 ? -1 : 1;
  if (addMargin) v = v + v * 0.05;
  double r;
  if (v < 100) {
    double n = static_cast<double>(Round(v / 10)) * 10;
    r = n > v ? n : n + 5;
  } else if (v <= 1000) {
    r = static_cast<double>(RoundAxisScale(false, v / 10)) * 10;
  } else {
    int e = static_cast<int>(std::trunc(std::log10(v))) / 2 + 1;
    double m = std::pow(10.0, e);
    r = static_cast<double>(Round((v + 1) / m)) * m;
  }
  int64_t result = Round(r);
  return static_cast<int32_t>(x < 0 ? -result : result);
}

int FindLastText(const WideString& part, const WideString& text, int lastStart) {
  if (part.empty() || part.size() > text.size()) return 0;
  const WideString p = WideUpperCase(part), t = WideUpperCase(text);
  size_t from = lastStart < 0 ? WideString::npos : static_cast<size_t>(lastStart > 0 ? lastStart - 1 : 0);
  if (lastStart == 0) return 0;
  size_t found = t.rfind(p, from);
  return found == WideString::npos ? 0 : static_cast<int>(found + 1);
}

void BackslashesToSlashes(WideString& text) { std::replace(text.begin(), text.end(), u'\\', u'/'); }

TURLParts SplitURL(const WideString& url) {
  TURLParts r;
  WideString u = url;
  BackslashesToSlashes(u);
  size_t proto = u.find(u"://");
  if (proto != WideString::npos) {
    r.Protocol = u.substr(0, proto);
    u.erase(0, proto + 3);
    size_t slash = u.find(u'/');
    WideString hostPort = u.substr(0, slash);
    u = slash == WideString::npos ? WideString() : u.substr(slash + 1);
    size_t colon = hostPort.find(u':');
    if (colon == WideString::npos) {
      r.Host = hostPort;
    } else {
      r.Host = hostPort.substr(0, colon);
      r.Port = hostPort.substr(colon + 1);
    }
  }
  size_t last = u.rfind(u'/');
  if (last == WideString::npos) {
    r.Document = u;
  } else {
    r.Path = u.substr(0, last + 1);
    r.Document = u.substr(last + 1);
  }
  if (r.Path.empty() || r.Path[0] != u'/') r.Path = u"/" + r.Path;
  size_t hash = r.Document.find(u'#');
  if (hash != WideString::npos) {
    r.Bookmark = r.Document.substr(hash + 1);
    r.Document.erase(hash);
  }
  return r;
}

void SplitAt(WideString& text, const WideString& separator, bool remove, WideString& head) {
  size_t p = separator.empty() ? WideString::npos : text.find(separator);
  if (p == WideString::npos) {
    head = text;
    if (remove) text.clear();
    return;
  }
  head = text.substr(0, p);
  if (remove) text.erase(0, p + separator.size());
}

WideString ResolveRelativeFile(const WideString& fileName, const WideString& base) {
  if (fileName.find(u"://") != WideString::npos) return fileName;
  struct stat st;
  std::string native = WideToUtf8(fileName);
  std::replace(native.begin(), native.end(), '\\', '/');
  if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return fileName;
  if (SplitURL(fileName).Document.find(u':') != WideString::npos) return fileName;
  return base + fileName;
}

void ParseKeyValueList(const WideString& text, const WideString& separators, std::vector<WideString>& keys,
                       std::vector<WideString>& values) {
  keys.clear();
  values.clear();
  auto flush = [&](const WideString& entry) {
    if (entry.empty()) return;
    size_t eq = entry.find(u'=');
    if (eq == WideString::npos) {
      WideString t = Trim(entry);
      if (t.empty()) return;
      keys.push_back(t);
      values.push_back(t);
    } else {
      keys.push_back(Trim(entry.substr(0, eq)));
      values.push_back(Trim(entry.substr(eq + 1)));
    }
  };
  WideString cur;
  WideChar quote = 0;
  bool atStart = true;
  for (char16_t c : text) {
    if (quote) {
      cur.push_back(c);
      if (c == quote) quote = 0;
      continue;
    }
    if (separators.find(c) != WideString::npos || c == u'\r' || c == u'\n') {
      flush(cur);
      cur.clear();
      atStart = true;
      continue;
    }
    if (atStart && c == u' ') continue;
    atStart = false;
    if (c == u'"' || c == u'\'') quote = c;
    cur.push_back(c);
  }
  flush(cur);
}

WideString GetKeyValue(const WideString& text, const WideString& key, const WideString& separators) {
  std::vector<WideString> keys, values;
  ParseKeyValueList(text, separators, keys, values);
  for (size_t i = 0; i < keys.size(); ++i)
    if (WideSameText(keys[i], key)) return values[i];
  return {};
}

WideString NewGuidString() { return dozo::NewGuidString(); }

void QuickSortPointers(std::vector<void*>& items, int first, int last, const std::function<int(void*, void*)>& compare) {
  if (first >= last || last >= static_cast<int>(items.size()) || first < 0) return;
  int i = first, j = last;
  void* pivot = items[(first + last) / 2];
  while (i <= j) {
    while (compare(items[i], pivot) < 0) ++i;
    while (compare(items[j], pivot) > 0) --j;
    if (i <= j) std::swap(items[i++], items[j--]);
  }
  if (first < j) QuickSortPointers(items, first, j, compare);
  if (i < last) QuickSortPointers(items, i, last, compare);
}

bool GetProcessModules(std::vector<HMODULE>& modules, uint32_t processId) {
  if (processId != 0) return false;  // other processes' modules are not ours to list
  modules = ProcessModules();
  return true;
}

std::optional<std::string_view> FindResourceInModules(HMODULE& module, const WideString& name, const WideString& type) {
  return dozo::FindResourceInModules(module, type, name);
}

bool GetTempPathString(WideString& path) {
  path = GetTempDir();
  return !path.empty();
}

void SaveWideStringToFile(const WideString& fileName, const WideString& text) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  ReplaceFileContents(OsFileName(fileName), bytes);
}

WideString NewTempFileNameWithExt(const WideString& extension) { return GetTempFileNameWithExt(extension); }

void FillDWords(std::vector<uint32_t>& items, uint32_t value) { std::fill(items.begin(), items.end(), value); }

void FillPairs(std::vector<uint32_t>& items, uint32_t first, uint32_t second) {
  for (size_t i = 0; i < items.size(); ++i) items[i] = i % 2 == 0 ? first : second;
}

}  // namespace dozo::MorSystemUtils
