#include "RtlCollation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "RtlExceptions.h"

namespace dozo {

namespace {

// One locale's pair of collators. Never changed after construction, so it is shared freely.
struct CollatorPair {
  std::string locale;
  UCollator* sensitive = nullptr;
  UCollator* insensitive = nullptr;
  ~CollatorPair() {
    if (sensitive) ucol_close(sensitive);
    if (insensitive) ucol_close(insensitive);
  }
};

std::unique_ptr<CollatorPair> OpenPair(const std::string& locale) {
  auto pair = std::make_unique<CollatorPair>();
  pair->locale = locale;
  for (bool ignoreCase : {false, true}) {
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale.c_str(), &err);
    if (U_FAILURE(err) || !c) {
      if (c) ucol_close(c);
      throw EConvertError("No collation available for locale '" + locale + "'");
    }
    // Secondary strength tells accents apart but not case, as ignore-case comparison did.
    ucol_setStrength(c, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    (ignoreCase ? pair->insensitive : pair->sensitive) = c;
  }
  return pair;
}

std::string DefaultLocaleName() {
  std::string def = uloc_getDefault();
  // The POSIX locale collates by code point; users expect alphabetical order.
  if (def.empty() || def == "c" || def == "C" || def.rfind("en_US_POSIX", 0) == 0) return "";
  return def;
}

// Collator pairs live until the process ends: a thread may still hold one while the user
// locale changes, and there are only ever a few.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<CollatorPair>> all;
  std::atomic<const CollatorPair*> user{nullptr};
  std::atomic<const CollatorPair*> invariant{nullptr};

  const CollatorPair* Keep(std::unique_ptr<CollatorPair> p) {
    all.push_back(std::move(p));
    return all.back().get();
  }
};

Registry& Reg() {
  static Registry* r = new Registry;  // intentionally never destroyed, see above
  return *r;
}

const CollatorPair& Pair(TCollationLocale locale) {
  Registry& r = Reg();
  std::atomic<const CollatorPair*>& slot = locale == TCollationLocale::Invariant ? r.invariant : r.user;
  const CollatorPair* p = slot.load(std::memory_order_acquire);
  if (p) return *p;
  std::lock_guard<std::mutex> lock(r.mutex);
  p = slot.load(std::memory_order_relaxed);
  if (!p) {
    p = r.Keep(OpenPair(locale == TCollationLocale::Invariant ? std::string() : DefaultLocaleName()));
    slot.store(p, std::memory_order_release);
  }
  return *p;
}

const UCollator* Collator(TCollationLocale locale, bool ignoreCase) {
  const CollatorPair& p = Pair(locale);
  return ignoreCase ? p.insensitive : p.sensitive;
}

int Sign(UCollationResult r) { return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0); }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Position of the first lone surrogate, or npos.
size_t FirstLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
      ++i;
      continue;
    }
    return i;
  }
  return std::u16string_view::npos;
}

// The text with every lone surrogate replaced by U+FFFD, written to `buf` when needed.
std::u16string_view WellFormed(std::u16string_view s, std::u16string& buf) {
  size_t at = FirstLoneSurrogate(s);
  if (at == std::u16string_view::npos) return s;
  buf.assign(s);
  for (size_t i = at; i < buf.size(); ++i) {
    char16_t c = buf[i];
    if (IsHigh(c) && i + 1 < buf.size() && IsLow(buf[i + 1])) {
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      buf[i] = 0xFFFD;
    }
  }
  return buf;
}

int32_t Length(size_t n) {
  if (n > static_cast<size_t>(INT32_MAX)) throw EConvertError("Text too long to compare");
  return static_cast<int32_t>(n);
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

int CollateCompareW(std::u16string_view a, std::u16string_view b, bool ignoreCase, TCollationLocale locale) {
  if (a == b) return 0;
  std::u16string bufA, bufB;
  a = WellFormed(a, bufA);
  b = WellFormed(b, bufB);
  return Sign(ucol_strcoll(Collator(locale, ignoreCase), reinterpret_cast<const UChar*>(a.data()), Length(a.size()),
                           reinterpret_cast<const UChar*>(b.data()), Length(b.size())));
}

int CollateCompareA(std::string_view a, std::string_view b, bool ignoreCase, TCollationLocale locale) {
  if (a == b) return 0;
  if (IsAscii(a) && IsAscii(b)) {
    // ASCII is the same text in every ANSI code page and in UTF-8: no conversion needed.
    UErrorCode err = U_ZERO_ERROR;
    UCollationResult r =
        ucol_strcollUTF8(Collator(locale, ignoreCase), a.data(), Length(a.size()), b.data(), Length(b.size()), &err);
    if (U_FAILURE(err)) throw EConvertError(std::string("Text comparison failed: ") + u_errorName(err));
    return Sign(r);
  }
  return CollateCompareW(AnsiToWide(a), AnsiToWide(b), ignoreCase, locale);
}

namespace {

// The sort key of well-formed UTF-16, appended to out.
size_t AppendSortKey(std::u16string_view s, bool ignoreCase, std::vector<uint8_t>& out, TCollationLocale locale) {
  const UCollator* c = Collator(locale, ignoreCase);
  const size_t at = out.size();
  // Most keys take a few bytes per unit; one retry with the exact size covers the others.
  out.resize(at + 4 * s.size() + 16);
  int32_t n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(s.data()), Length(s.size()), out.data() + at,
                              Length(out.size() - at));
  if (n > static_cast<int32_t>(out.size() - at)) {
    out.resize(at + static_cast<size_t>(n));
    n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(s.data()), Length(s.size()), out.data() + at, n);
  }
  if (n <= 0) throw EConvertError("Text sort key failed");
  out.resize(at + static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

}  // namespace

size_t CollateSortKeyW(std::u16string_view s, bool ignoreCase, std::vector<uint8_t>& out, TCollationLocale locale) {
  std::u16string buf;
  return AppendSortKey(WellFormed(s, buf), ignoreCase, out, locale);
}

size_t CollateSortKeyA(std::string_view s, bool ignoreCase, std::vector<uint8_t>& out, TCollationLocale locale) {
  if (IsAscii(s)) {
    // ASCII is the same text in every ANSI code page; widened it needs no table, and it has no
    // surrogates to check. Short texts (most keys of a dictionary) widen on the stack.
    char16_t local[256];
    if (s.size() <= std::size(local)) {
      std::copy(s.begin(), s.end(), local);
      return AppendSortKey(std::u16string_view(local, s.size()), ignoreCase, out, locale);
    }
    const std::u16string w(s.begin(), s.end());
    return AppendSortKey(w, ignoreCase, out, locale);
  }
  return CollateSortKeyW(AnsiToWide(s), ignoreCase, out, locale);
}

void SetUserCollationLocale(std::string_view icuLocaleName) {
  Registry& r = Reg();
  std::unique_ptr<CollatorPair> fresh = OpenPair(std::string(icuLocaleName));
  std::lock_guard<std::mutex> lock(r.mutex);
  r.user.store(r.Keep(std::move(fresh)), std::memory_order_release);
}

std::string UserCollationLocale() { return Pair(TCollationLocale::User).locale; }

}  // namespace dozo
