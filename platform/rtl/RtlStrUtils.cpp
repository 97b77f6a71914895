#include "RtlStrUtils.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <climits>
#include <mutex>

#include "RtlCollation.h"
#include "RtlExceptions.h"

namespace dozo {

namespace {

// ---- Generic pieces shared by the 8-bit and the wide overloads ----------------------------

template <class Ch>
using View = std::basic_string_view<Ch>;
template <class Ch>
using Str = std::basic_string<Ch>;

int ToPos(size_t p) { return p == View<char>::npos ? 0 : static_cast<int>(p) + 1; }

int Len(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

template <class Ch>
int PosExT(View<Ch> sub, View<Ch> s, int offset) {
  if (sub.empty() || offset < 1 || offset > Len(s.size())) return 0;
  return ToPos(s.find(sub, static_cast<size_t>(offset - 1)));
}

template <class Ch>
int LastPosT(View<Ch> sub, View<Ch> s) {
  if (sub.empty()) return 0;
  return ToPos(s.rfind(sub));
}

template <class Ch>
Str<Ch> CopyT(View<Ch> s, int index, int count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  size_t start = static_cast<size_t>(index - 1);
  if (start >= s.size()) return {};
  return Str<Ch>(s.substr(start, static_cast<size_t>(count)));
}

template <class Ch>
void DeleteT(Str<Ch>& s, int index, int count) {
  if (index < 1 || index > Len(s.size()) || count <= 0) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

template <class Ch>
void InsertT(View<Ch> source, Str<Ch>& s, int index) {
  if (source.empty()) return;
  size_t at = index < 1 ? 0 : static_cast<size_t>(index - 1);
  if (at > s.size()) at = s.size();
  s.insert(at, source.data(), source.size());
}

template <class Ch>
bool IsBlank(Ch c) {
  return static_cast<std::make_unsigned_t<Ch>>(c) <= ' ';
}

template <class Ch>
Str<Ch> TrimT(View<Ch> s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && IsBlank(s[b])) ++b;
  if (right)
    while (e > b && IsBlank(s[e - 1])) --e;
  return Str<Ch>(s.substr(b, e - b));
}

template <class Ch>
Ch AsciiUpper(Ch c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Ch>(c - 32) : c;
}
template <class Ch>
Ch AsciiLower(Ch c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c + 32) : c;
}
template <class Ch>
Str<Ch> AsciiCaseT(View<Ch> s, bool upper) {
  Str<Ch> out(s);
  for (auto& c : out) c = upper ? AsciiUpper(c) : AsciiLower(c);
  return out;
}

template <class Ch>
int CompareTextT(View<Ch> a, View<Ch> b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<std::make_unsigned_t<Ch>>(AsciiUpper(a[i]));
    auto cb = static_cast<std::make_unsigned_t<Ch>>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Ch>
int CompareStrT(View<Ch> a, View<Ch> b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- Unicode case mapping, one character for one -------------------------------------------

WideString WideCaseMap(std::u16string_view s, bool upper) {
  WideString out(s);
  size_t i = 0;
  while (i < out.size()) {
    UChar32 c;
    size_t start = i;
    U16_NEXT(out.data(), i, out.size(), c);
    UChar32 m = upper ? u_toupper(c) : u_tolower(c);
    if (m == c) continue;
    // Keep the length: a mapping that needs another number of code units is left out.
    if (U16_LENGTH(m) != static_cast<int>(i - start)) continue;
    if (U16_LENGTH(m) == 1) {
      out[start] = static_cast<char16_t>(m);
    } else {
      out[start] = U16_LEAD(m);
      out[start + 1] = U16_TRAIL(m);
    }
  }
  return out;
}

// Per-byte case tables of a single-byte ANSI code page, built once per code page.
struct AnsiCaseTables {
  uint32_t codePage = 0;
  bool singleByte = false;
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
};

std::mutex gCaseMutex;

const AnsiCaseTables& CaseTablesFor(uint32_t codePage) {
  static AnsiCaseTables* cached = nullptr;  // replaced when the code page changes; old ones leak
  std::lock_guard<std::mutex> lock(gCaseMutex);
  if (cached && cached->codePage == codePage) return *cached;
  auto* t = new AnsiCaseTables;
  t->codePage = codePage;
  t->singleByte = codePage != 65001;
  for (int b = 0; b < 256 && t->singleByte; ++b) {
    std::string one(1, static_cast<char>(b));
    WideString w = CodePageToWide(one, codePage);
    if (w.size() != 1) {
      t->singleByte = false;
      break;
    }
    auto map = [&](bool up) -> unsigned char {
      WideString m = WideCaseMap(w, up);
      if (m == w) return static_cast<unsigned char>(b);
      std::string back = WideToCodePage(m, codePage);
      if (back.size() != 1 || (back[0] == '?' && m[0] != u'?')) return static_cast<unsigned char>(b);
      return static_cast<unsigned char>(back[0]);
    };
    t->upper[b] = map(true);
    t->lower[b] = map(false);
  }
  cached = t;
  return *t;
}

AnsiString AnsiCaseMap(std::string_view s, bool upper) {
  const AnsiCaseTables& t = CaseTablesFor(GetAnsiCodePage());
  if (t.singleByte) {
    AnsiString out(s);
    const auto& table = upper ? t.upper : t.lower;
    for (auto& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
  }
  return WideToAnsi(WideCaseMap(AnsiToWide(s), upper));
}

// ---- Replace, quote, delimiters, file names ------------------------------------------------

template <class Ch, class UpperFn>
Str<Ch> StringReplaceT(View<Ch> s, View<Ch> oldPattern, View<Ch> newPattern, TReplaceFlags flags, UpperFn upper) {
  if (oldPattern.empty()) return Str<Ch>(s);
  Str<Ch> searchIn, pattern;
  View<Ch> hay = s, pat = oldPattern;
  if (flags & rfIgnoreCase) {
    searchIn = upper(s);
    pattern = upper(oldPattern);
    // The case maps keep lengths, so positions in the upper-case copy are positions in s.
    if (searchIn.size() == s.size() && pattern.size() == oldPattern.size()) {
      hay = searchIn;
      pat = pattern;
    }
  }
  Str<Ch> out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(pat, from);
    if (p == View<Ch>::npos) break;
    out.append(s.substr(from, p - from));
    out.append(newPattern);
    from = p + pat.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

template <class Ch>
Str<Ch> QuotedT(View<Ch> s, Ch quote) {
  Str<Ch> out;
  out.reserve(s.size() + 2);
  out.push_back(quote);
  for (Ch c : s) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

template <class Ch>
Str<Ch> ExtractQuotedT(View<Ch>& src, Ch quote) {
  if (src.empty() || src[0] != quote) return {};
  Str<Ch> out;
  size_t i = 1;
  while (i < src.size()) {
    if (src[i] == quote) {
      if (i + 1 < src.size() && src[i + 1] == quote) {
        out.push_back(quote);
        i += 2;
        continue;
      }
      ++i;  // the closing quote
      break;
    }
    out.push_back(src[i++]);
  }
  src.remove_prefix(i);
  return out;
}

template <class Ch>
Str<Ch> DequotedT(View<Ch> s, Ch quote) {
  if (s.empty() || s[0] != quote) return Str<Ch>(s);
  View<Ch> rest = s;
  Str<Ch> out = ExtractQuotedT(rest, quote);
  // Only a text that was one quoted piece is dequoted.
  if (!rest.empty() || s.size() < 2 || s.back() != quote) return Str<Ch>(s);
  return out;
}

template <class Ch>
Str<Ch> DupeT(View<Ch> s, int count) {
  Str<Ch> out;
  if (count <= 0 || s.empty()) return out;
  out.reserve(s.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.append(s);
  return out;
}

template <class Ch>
bool IsDelimiterT(View<Ch> delimiters, View<Ch> s, int index) {
  if (index < 1 || index > Len(s.size())) return false;
  return delimiters.find(s[static_cast<size_t>(index - 1)]) != View<Ch>::npos;
}

template <class Ch>
int LastDelimiterT(View<Ch> delimiters, View<Ch> s) {
  return ToPos(s.find_last_of(delimiters));
}

template <class Ch>
View<Ch> Lit(const char* ascii) {
  // Small ASCII constants for both character types.
  static thread_local Str<Ch> buf;
  buf.clear();
  for (const char* p = ascii; *p; ++p) buf.push_back(static_cast<Ch>(*p));
  return buf;
}

template <class Ch>
bool IsPathSep(Ch c) {
  return c == '\\' || c == '/';
}

template <class Ch>
Str<Ch> ExtractFileNameT(View<Ch> path) {
  Str<Ch> delims = Str<Ch>(Lit<Ch>("\\/:"));
  return Str<Ch>(path.substr(static_cast<size_t>(LastDelimiterT<Ch>(delims, path))));
}

template <class Ch>
Str<Ch> ExtractFilePathT(View<Ch> path) {
  Str<Ch> delims = Str<Ch>(Lit<Ch>("\\/:"));
  return Str<Ch>(path.substr(0, static_cast<size_t>(LastDelimiterT<Ch>(delims, path))));
}

template <class Ch>
Str<Ch> ExtractFileDirT(View<Ch> path) {
  Str<Ch> delims = Str<Ch>(Lit<Ch>("\\/:"));
  int i = LastDelimiterT<Ch>(delims, path);
  // Keep a root ("C:\", "/", "\\") whole; otherwise drop the trailing separator.
  if (i > 1 && IsPathSep(path[static_cast<size_t>(i - 1)])) {
    Ch prev = path[static_cast<size_t>(i - 2)];
    if (!IsPathSep(prev) && prev != ':') --i;
  }
  return Str<Ch>(path.substr(0, static_cast<size_t>(i)));
}

template <class Ch>
Str<Ch> ExtractFileExtT(View<Ch> path) {
  Str<Ch> delims = Str<Ch>(Lit<Ch>(".\\/:"));
  int i = LastDelimiterT<Ch>(delims, path);
  if (i > 0 && path[static_cast<size_t>(i - 1)] == '.') return Str<Ch>(path.substr(static_cast<size_t>(i - 1)));
  return {};
}

template <class Ch>
Str<Ch> ChangeFileExtT(View<Ch> path, View<Ch> extension) {
  Str<Ch> delims = Str<Ch>(Lit<Ch>(".\\/:"));
  int i = LastDelimiterT<Ch>(delims, path);
  size_t keep = (i > 0 && path[static_cast<size_t>(i - 1)] == '.') ? static_cast<size_t>(i - 1) : path.size();
  Str<Ch> out(path.substr(0, keep));
  out.append(extension);
  return out;
}

template <class Ch>
Str<Ch> IncludeTrailingT(View<Ch> path) {
  Str<Ch> out(path);
  if (!out.empty() && IsPathSep(out.back())) return out;
  bool back = path.find(static_cast<Ch>('\\')) != View<Ch>::npos && path.find(static_cast<Ch>('/')) == View<Ch>::npos;
  out.push_back(static_cast<Ch>(back ? '\\' : '/'));
  return out;
}

template <class Ch>
Str<Ch> ExcludeTrailingT(View<Ch> path) {
  Str<Ch> out(path);
  if (!out.empty() && IsPathSep(out.back())) out.pop_back();
  return out;
}

}  // namespace

int Pos(std::string_view sub, std::string_view s) { return PosExT<char>(sub, s, 1); }
int Pos(std::u16string_view sub, std::u16string_view s) { return PosExT<char16_t>(sub, s, 1); }
int PosEx(std::string_view sub, std::string_view s, int offset) { return PosExT<char>(sub, s, offset); }
int PosEx(std::u16string_view sub, std::u16string_view s, int offset) { return PosExT<char16_t>(sub, s, offset); }
int LastPos(std::string_view sub, std::string_view s) { return LastPosT<char>(sub, s); }
int LastPos(std::u16string_view sub, std::u16string_view s) { return LastPosT<char16_t>(sub, s); }

AnsiString Copy(std::string_view s, int index, int count) { return CopyT<char>(s, index, count); }
WideString Copy(std::u16string_view s, int index, int count) { return CopyT<char16_t>(s, index, count); }
AnsiString Copy(std::string_view s, int index) { return CopyT<char>(s, index, INT_MAX); }
WideString Copy(std::u16string_view s, int index) { return CopyT<char16_t>(s, index, INT_MAX); }
void Delete(AnsiString& s, int index, int count) { DeleteT<char>(s, index, count); }
void Delete(WideString& s, int index, int count) { DeleteT<char16_t>(s, index, count); }
void Insert(std::string_view source, AnsiString& s, int index) { InsertT<char>(source, s, index); }
void Insert(std::u16string_view source, WideString& s, int index) { InsertT<char16_t>(source, s, index); }

AnsiString LeftStr(std::string_view s, int count) { return CopyT<char>(s, 1, count); }
WideString LeftStr(std::u16string_view s, int count) { return CopyT<char16_t>(s, 1, count); }
AnsiString RightStr(std::string_view s, int count) {
  if (count <= 0) return {};
  size_t n = static_cast<size_t>(count) > s.size() ? s.size() : static_cast<size_t>(count);
  return AnsiString(s.substr(s.size() - n));
}
WideString RightStr(std::u16string_view s, int count) {
  if (count <= 0) return {};
  size_t n = static_cast<size_t>(count) > s.size() ? s.size() : static_cast<size_t>(count);
  return WideString(s.substr(s.size() - n));
}

AnsiString Trim(std::string_view s) { return TrimT<char>(s, true, true); }
WideString Trim(std::u16string_view s) { return TrimT<char16_t>(s, true, true); }
AnsiString TrimLeft(std::string_view s) { return TrimT<char>(s, true, false); }
WideString TrimLeft(std::u16string_view s) { return TrimT<char16_t>(s, true, false); }
AnsiString TrimRight(std::string_view s) { return TrimT<char>(s, false, true); }
WideString TrimRight(std::u16string_view s) { return TrimT<char16_t>(s, false, true); }

AnsiString UpperCase(std::string_view s) { return AsciiCaseT<char>(s, true); }
WideString UpperCase(std::u16string_view s) { return AsciiCaseT<char16_t>(s, true); }
AnsiString LowerCase(std::string_view s) { return AsciiCaseT<char>(s, false); }
WideString LowerCase(std::u16string_view s) { return AsciiCaseT<char16_t>(s, false); }
AnsiString AnsiUpperCase(std::string_view s) { return AnsiCaseMap(s, true); }
AnsiString AnsiLowerCase(std::string_view s) { return AnsiCaseMap(s, false); }
WideString WideUpperCase(std::u16string_view s) { return WideCaseMap(s, true); }
WideString WideLowerCase(std::u16string_view s) { return WideCaseMap(s, false); }

int CompareText(std::string_view a, std::string_view b) { return CompareTextT<char>(a, b); }
int CompareText(std::u16string_view a, std::u16string_view b) { return CompareTextT<char16_t>(a, b); }
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareTextT<char>(a, b) == 0; }
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareTextT<char16_t>(a, b) == 0;
}
int CompareStr(std::string_view a, std::string_view b) { return CompareStrT<char>(a, b); }
int CompareStr(std::u16string_view a, std::u16string_view b) { return CompareStrT<char16_t>(a, b); }

int AnsiCompareText(std::string_view a, std::string_view b) { return CollateCompareA(a, b, true); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return CollateCompareA(a, b, false); }
bool AnsiSameText(std::string_view a, std::string_view b) { return CollateCompareA(a, b, true) == 0; }
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }
int WideCompareStr(std::u16string_view a, std::u16string_view b) { return CollateCompareW(a, b, false); }
int WideCompareText(std::u16string_view a, std::u16string_view b) { return CollateCompareW(a, b, true); }
bool WideSameText(std::u16string_view a, std::u16string_view b) { return CollateCompareW(a, b, true) == 0; }
bool WideSameStr(std::u16string_view a, std::u16string_view b) { return a == b; }

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
  return StringReplaceT<char>(s, oldPattern, newPattern, flags, [](std::string_view v) { return AnsiUpperCase(v); });
}
WideString StringReplace(std::u16string_view s, std::u16string_view oldPattern, std::u16string_view newPattern,
                         TReplaceFlags flags) {
  return StringReplaceT<char16_t>(s, oldPattern, newPattern, flags,
                                  [](std::u16string_view v) { return WideUpperCase(v); });
}

AnsiString QuotedStr(std::string_view s) { return QuotedT<char>(s, '\''); }
WideString QuotedStr(std::u16string_view s) { return QuotedT<char16_t>(s, u'\''); }
AnsiString AnsiQuotedStr(std::string_view s, char quote) { return QuotedT<char>(s, quote); }
WideString WideQuotedStr(std::u16string_view s, WideChar quote) { return QuotedT<char16_t>(s, quote); }
AnsiString AnsiExtractQuotedStr(std::string_view& src, char quote) { return ExtractQuotedT<char>(src, quote); }
WideString WideExtractQuotedStr(std::u16string_view& src, WideChar quote) {
  return ExtractQuotedT<char16_t>(src, quote);
}
AnsiString AnsiDequotedStr(std::string_view s, char quote) { return DequotedT<char>(s, quote); }
WideString WideDequotedStr(std::u16string_view s, WideChar quote) { return DequotedT<char16_t>(s, quote); }

AnsiString StringOfChar(char c, int count) { return count > 0 ? AnsiString(static_cast<size_t>(count), c) : AnsiString(); }
WideString StringOfChar(WideChar c, int count) {
  return count > 0 ? WideString(static_cast<size_t>(count), c) : WideString();
}
AnsiString DupeString(std::string_view s, int count) { return DupeT<char>(s, count); }
WideString DupeString(std::u16string_view s, int count) { return DupeT<char16_t>(s, count); }

bool IsDelimiter(std::string_view delimiters, std::string_view s, int index) {
  return IsDelimiterT<char>(delimiters, s, index);
}
bool IsDelimiter(std::u16string_view delimiters, std::u16string_view s, int index) {
  return IsDelimiterT<char16_t>(delimiters, s, index);
}
int LastDelimiter(std::string_view delimiters, std::string_view s) { return LastDelimiterT<char>(delimiters, s); }
int LastDelimiter(std::u16string_view delimiters, std::u16string_view s) {
  return LastDelimiterT<char16_t>(delimiters, s);
}

AnsiString ExtractFileName(std::string_view path) { return ExtractFileNameT<char>(path); }
WideString ExtractFileName(std::u16string_view path) { return ExtractFileNameT<char16_t>(path); }
AnsiString ExtractFilePath(std::string_view path) { return ExtractFilePathT<char>(path); }
WideString ExtractFilePath(std::u16string_view path) { return ExtractFilePathT<char16_t>(path); }
AnsiString ExtractFileDir(std::string_view path) { return ExtractFileDirT<char>(path); }
WideString ExtractFileDir(std::u16string_view path) { return ExtractFileDirT<char16_t>(path); }
AnsiString ExtractFileExt(std::string_view path) { return ExtractFileExtT<char>(path); }
WideString ExtractFileExt(std::u16string_view path) { return ExtractFileExtT<char16_t>(path); }
AnsiString ChangeFileExt(std::string_view path, std::string_view extension) {
  return ChangeFileExtT<char>(path, extension);
}
WideString ChangeFileExt(std::u16string_view path, std::u16string_view extension) {
  return ChangeFileExtT<char16_t>(path, extension);
}
AnsiString IncludeTrailingPathDelimiter(std::string_view path) { return IncludeTrailingT<char>(path); }
WideString IncludeTrailingPathDelimiter(std::u16string_view path) { return IncludeTrailingT<char16_t>(path); }
AnsiString ExcludeTrailingPathDelimiter(std::string_view path) { return ExcludeTrailingT<char>(path); }
WideString ExcludeTrailingPathDelimiter(std::u16string_view path) { return ExcludeTrailingT<char16_t>(path); }

// ---- Wrapping ------------------------------------------------------------------------------

AnsiString WrapText(std::string_view line, int maxCol) {
  if (maxCol < 1) return AnsiString(line);
  AnsiString out;
  out.reserve(line.size() + line.size() / size_t(maxCol) * 2 + 2);
  size_t lineStart = 0;        // where the current output line starts in out
  size_t breakAt = AnsiString::npos;  // in out: just after the last break character of the line
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' || c == '\n') {
      out += c;
      lineStart = out.size();
      breakAt = AnsiString::npos;
      continue;
    }
    out += c;
    const bool isBreak = c == ' ' || c == '-' || c == '\t';
    const size_t length = out.size() - lineStart;
    if (length > size_t(maxCol) && breakAt != AnsiString::npos) {
      out.insert(breakAt, "\r\n");
      lineStart = breakAt + 2;
      breakAt = AnsiString::npos;
    }
    if (isBreak) {
      // A break character past maxCol with no earlier one breaks right after itself.
      if (out.size() - lineStart > size_t(maxCol) && i + 1 < line.size() && line[i + 1] != '\r' &&
          line[i + 1] != '\n') {
        out += "\r\n";
        lineStart = out.size();
        breakAt = AnsiString::npos;
      } else {
        breakAt = out.size();
      }
    }
  }
  return out;
}

}  // namespace dozo
