// Value operations of the expression language, shared by row and batch evaluation.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "RtlCollation.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "xqExpr.h"

namespace dozo::sqlengine::exprops {

namespace {

bool IsNumeric(const TExprValue& v) {
  return v.type == TExprType::ttInteger || v.type == TExprType::ttFloat;
}

std::u32string ToCodePoints(std::u16string_view w) {
  std::u32string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::u32string Folded(std::string_view utf8) {
  // Plain ASCII folds the same without the Unicode tables.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::u32string out(utf8.size(), U'\0');
    for (size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      out[i] = static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return out;
  }
  return ToCodePoints(WideUpperCase(Utf8ToWide(utf8)));
}

// UTF-8 characters of s as byte offsets (with the end).
std::vector<size_t> CharStarts(std::string_view s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(s.size());
  return starts;
}

std::string Substr(std::string_view s, int64_t start, int64_t count) {  // 1-based characters
  const auto starts = CharStarts(s);
  const int64_t n = static_cast<int64_t>(starts.size()) - 1;
  if (start < 1) start = 1;
  if (count <= 0 || start > n) return std::string();
  const int64_t last = std::min(n, start - 1 + count);
  return std::string(s.substr(starts[start - 1], starts[last] - starts[start - 1]));
}

int64_t CharCount(std::string_view s) { return static_cast<int64_t>(CharStarts(s).size()) - 1; }

// Day number (days since 30 December 1899, the fraction the time of day) to its parts.
void DateParts(double d, int& y, int& m, int& day, int& h, int& mi, int& sec) {
  if (!std::isfinite(d) || std::fabs(d) > 3e6) d = 0;
  const double whole = std::trunc(d);
  int64_t ms = std::llround(std::fabs(d - whole) * 86400000.0);
  if (ms >= 86400000) ms = 86399999;
  h = static_cast<int>(ms / 3600000);
  mi = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  // Civil date from days since 1970-01-01.
  int64_t z = static_cast<int64_t>(whole) - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

TExprValue Shift(int64_t a, int64_t n, bool left) {
  // As SQLite: a negative count shifts the other way; 64 or more gives 0 (or -1 for a negative
  // value shifted right).
  if (n < 0) {
    left = !left;
    n = n == std::numeric_limits<int64_t>::min() ? 64 : -n;
  }
  if (n >= 64) return TExprValue::Int(!left && a < 0 ? -1 : 0);
  if (left) return TExprValue::Int(static_cast<int64_t>(static_cast<uint64_t>(a) << n));
  return TExprValue::Int(a >> n);
}

}  // namespace

std::string ToString(const TExprValue& v) {
  if (v.null) return std::string();
  switch (v.type) {
    case TExprType::ttString: return v.s;
    case TExprType::ttInteger: return std::to_string(v.i);
    case TExprType::ttBoolean: return v.b ? "True" : "False";
    case TExprType::ttFloat: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v.f);
      return std::string(buf, r.ptr);
    }
  }
  return std::string();
}

double ToFloat(const TExprValue& v) {
  if (v.null) return 0;
  switch (v.type) {
    case TExprType::ttFloat: return v.f;
    case TExprType::ttInteger: return static_cast<double>(v.i);
    case TExprType::ttBoolean: return v.b ? 1 : 0;
    case TExprType::ttString: {
      double d = 0;
      const char* b = v.s.data();
      while (b < v.s.data() + v.s.size() && *b == ' ') ++b;
      std::from_chars(b, v.s.data() + v.s.size(), d);
      return d;
    }
  }
  return 0;
}

int64_t ToInteger(const TExprValue& v) {
  if (v.null) return 0;
  switch (v.type) {
    case TExprType::ttInteger: return v.i;
    case TExprType::ttBoolean: return v.b ? 1 : 0;
    case TExprType::ttFloat:
    case TExprType::ttString: {
      double d = ToFloat(v);
      if (!(d > -9.2233720368547758e18)) return std::isnan(d) ? 0 : std::numeric_limits<int64_t>::min();
      if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
      return static_cast<int64_t>(d);
    }
  }
  return 0;
}

bool ToBoolean(const TExprValue& v) {
  if (v.null) return false;
  switch (v.type) {
    case TExprType::ttBoolean: return v.b;
    case TExprType::ttInteger: return v.i != 0;
    case TExprType::ttFloat: return v.f != 0;
    case TExprType::ttString: return SameText(v.s, "True");
  }
  return false;
}

TExprValue Arith(TExprOp op, const TExprValue& a, const TExprValue& b) {
  if (op == TExprOp::Add && a.type == TExprType::ttString && b.type == TExprType::ttString) {
    if (a.null || b.null) return TExprValue::Null(TExprType::ttString);
    return TExprValue::Str(a.s + b.s);
  }
  const bool intResult = op == TExprOp::Mod || op == TExprOp::IDiv || op == TExprOp::Shl || op == TExprOp::Shr;
  if (a.null || b.null) {
    const bool isFloat = op == TExprOp::FDiv || op == TExprOp::Pow ||
                         (!intResult && (a.type == TExprType::ttFloat || b.type == TExprType::ttFloat));
    return TExprValue::Null(isFloat ? TExprType::ttFloat : TExprType::ttInteger);
  }
  const bool bothInt = (a.type == TExprType::ttInteger || a.type == TExprType::ttBoolean) &&
                       (b.type == TExprType::ttInteger || b.type == TExprType::ttBoolean);
  switch (op) {
    case TExprOp::Add:
    case TExprOp::Sub:
    case TExprOp::Mul: {
      if (bothInt) {
        const int64_t x = ToInteger(a), y = ToInteger(b);
        int64_t r = 0;
        bool over = op == TExprOp::Add   ? __builtin_add_overflow(x, y, &r)
                    : op == TExprOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                         : __builtin_mul_overflow(x, y, &r);
        if (!over) return TExprValue::Int(r);
      }
      // Overflowing integers continue as floats, as SQLite does.
      const double x = ToFloat(a), y = ToFloat(b);
      return TExprValue::Float(op == TExprOp::Add ? x + y : op == TExprOp::Sub ? x - y : x * y);
    }
    case TExprOp::FDiv: {
      const double y = ToFloat(b);
      if (y == 0) return TExprValue::Null(TExprType::ttFloat);
      return TExprValue::Float(ToFloat(a) / y);
    }
    case TExprOp::IDiv:
    case TExprOp::Mod: {
      const int64_t x = ToInteger(a), y = ToInteger(b);
      if (y == 0) return TExprValue::Null(TExprType::ttInteger);
      if (y == -1) return TExprValue::Int(op == TExprOp::Mod ? 0 : (x == std::numeric_limits<int64_t>::min() ? x : -x));
      return TExprValue::Int(op == TExprOp::Mod ? x % y : x / y);
    }
    case TExprOp::Shl: return Shift(ToInteger(a), ToInteger(b), true);
    case TExprOp::Shr: return Shift(ToInteger(a), ToInteger(b), false);
    case TExprOp::Pow: return TExprValue::Float(std::pow(ToFloat(a), ToFloat(b)));
    default: break;
  }
  return TExprValue::Null(TExprType::ttInteger);
}

TExprValue Compare(TExprOp op, const TExprValue& a, const TExprValue& b) {
  if (a.null || b.null) return TExprValue::Null(TExprType::ttBoolean);
  int c = 0;
  if (a.type == TExprType::ttString && b.type == TExprType::ttString) {
    c = CollateCompareW(Utf8ToWide(a.s), Utf8ToWide(b.s), true);
  } else if (a.type == TExprType::ttInteger && b.type == TExprType::ttInteger) {
    c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
  } else if (IsNumeric(a) && IsNumeric(b)) {
    const double x = ToFloat(a), y = ToFloat(b);
    c = x < y ? -1 : x > y ? 1 : 0;
  } else if (a.type == TExprType::ttBoolean && b.type == TExprType::ttBoolean) {
    c = static_cast<int>(a.b) - static_cast<int>(b.b);
  } else {
    c = CollateCompareW(Utf8ToWide(ToString(a)), Utf8ToWide(ToString(b)), true);
  }
  bool r = false;
  switch (op) {
    case TExprOp::Eq: r = c == 0; break;
    case TExprOp::Ne: r = c != 0; break;
    case TExprOp::Lt: r = c < 0; break;
    case TExprOp::Gt: r = c > 0; break;
    case TExprOp::Le: r = c <= 0; break;
    case TExprOp::Ge: r = c >= 0; break;
    default: break;
  }
  return TExprValue::Bool(r);
}

TExprValue Logic(TExprOp op, const TExprValue& a, const TExprValue& b) {
  if (op == TExprOp::And) {
    if ((!a.null && !ToBoolean(a)) || (!b.null && !ToBoolean(b))) return TExprValue::Bool(false);
    if (a.null || b.null) return TExprValue::Null(TExprType::ttBoolean);
    return TExprValue::Bool(true);
  }
  if ((!a.null && ToBoolean(a)) || (!b.null && ToBoolean(b))) return TExprValue::Bool(true);
  if (a.null || b.null) return TExprValue::Null(TExprType::ttBoolean);
  return TExprValue::Bool(false);
}

TExprValue Negate(const TExprValue& a) {
  if (a.null) return a;
  if (a.type == TExprType::ttInteger) {
    if (a.i == std::numeric_limits<int64_t>::min()) return TExprValue::Float(-static_cast<double>(a.i));
    return TExprValue::Int(-a.i);
  }
  return TExprValue::Float(-ToFloat(a));
}

TExprValue NotOf(const TExprValue& a) {
  if (a.null) return TExprValue::Null(TExprType::ttBoolean);
  return TExprValue::Bool(!ToBoolean(a));
}

TLikeMatcher::TLikeMatcher(std::string_view pattern, std::string_view escape, bool literals)
    : pattern_(Folded(pattern)) {
  const std::u32string e = Folded(escape);
  hasEscape_ = !e.empty();
  escape_ = hasEscape_ ? e[0] : 0;
  pieces_ = literals && std::all_of(pattern_.begin(), pattern_.end(), [&](char32_t c) {
    return c < 0x80 && c != U'_' && !(hasEscape_ && c == escape_);
  });
  if (!pieces_) return;
  piece_.emplace_back();
  for (char32_t c : pattern_) {
    if (c == U'%') piece_.emplace_back();
    else piece_.back().push_back(static_cast<char>(c));
  }
  for (const std::string& piece : piece_) {
    letters_.push_back(std::any_of(piece.begin(), piece.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    pieceLetters_ |= letters_.back() != 0;
  }
}

namespace {
inline char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Whether text at pos holds piece (upper case), ASCII letters without case.
bool PieceAt(std::string_view text, size_t pos, const std::string& piece) {
  for (size_t k = 0; k < piece.size(); ++k)
    if (FoldAscii(text[pos + k]) != piece[k]) return false;
  return true;
}

// The first position from `from` where text holds piece, or npos.
size_t FindPiece(std::string_view text, size_t from, const std::string& piece, bool letters) {
  if (!letters) return text.find(piece, from);  // folding leaves every other character as it is
  if (piece.size() > text.size()) return std::string_view::npos;
  for (size_t pos = from; pos + piece.size() <= text.size(); ++pos)
    if (PieceAt(text, pos, piece)) return pos;
  return std::string_view::npos;
}
}  // namespace

// An ASCII text against literals separated by "%": the first literal at the start, the last at
// the end, each one between at its first place after the previous (the leftmost place leaves the
// most room for the rest, so it finds a match whenever there is one).
bool TLikeMatcher::MatchPieces(std::string_view text) const {
  const size_t last = piece_.size() - 1;
  if (last == 0) return text.size() == piece_[0].size() && PieceAt(text, 0, piece_[0]);
  const std::string& head = piece_[0];
  const std::string& tail = piece_[last];
  if (text.size() < head.size() + tail.size()) return false;
  if (!PieceAt(text, 0, head) || !PieceAt(text, text.size() - tail.size(), tail)) return false;
  const std::string_view middle = text.substr(head.size(), text.size() - head.size() - tail.size());
  size_t pos = 0;
  for (size_t k = 1; k < last; ++k) {
    if (piece_[k].empty()) continue;
    pos = FindPiece(middle, pos, piece_[k], letters_[k] != 0);
    if (pos == std::string_view::npos) return false;
    pos += piece_[k].size();
  }
  return true;
}

namespace {
// The match over any text access: one back-track point per "%", never recursive.
template <class Text>
bool MatchLike(const Text& t, size_t tn, const std::u32string& p, bool hasEscape, char32_t escape) {
  size_t ti = 0, pi = 0, starP = std::u32string::npos, starT = 0;
  while (ti < tn) {
    if (pi < p.size()) {
      const char32_t pc = p[pi];
      if (hasEscape && pc == escape && pi + 1 < p.size()) {
        if (p[pi + 1] == t(ti)) {
          pi += 2;
          ++ti;
          continue;
        }
      } else if (pc == U'%') {
        starP = pi++;
        starT = ti;
        continue;
      } else if (pc == U'_' || pc == t(ti)) {
        ++pi;
        ++ti;
        continue;
      }
    }
    if (starP == std::u32string::npos) return false;
    pi = starP + 1;
    ti = ++starT;
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  return pi == p.size();
}
}  // namespace

bool TLikeMatcher::Match(std::string_view text) const {
  // Literals without letters match any UTF-8 text byte for byte: folding changes letters only,
  // and an ASCII byte never occurs inside another character's bytes.
  if (pieces_ && !pieceLetters_) return MatchPieces(text);
  // Plain ASCII text folds character by character as it is read: no copy.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (pieces_) return MatchPieces(text);
    auto at = [&](size_t i) {
      const char c = text[i];
      return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    };
    return MatchLike(at, text.size(), pattern_, hasEscape_, escape_);
  }
  const std::u32string t = Folded(text);
  auto at = [&](size_t i) { return t[i]; };
  return MatchLike(at, t.size(), pattern_, hasEscape_, escape_);
}

bool Like(std::string_view text, std::string_view pattern, std::string_view escape) {
  return TLikeMatcher(pattern, escape, false).Match(text);
}

TExprValue Function(TExprFunc f, const std::vector<TExprValue>& args) {
  if (f == TExprFunc::IsNull) {
    const TExprValue& v = args[0];
    const bool isNull = v.null || (v.type == TExprType::ttString && v.s.empty());
    return TExprValue::Bool(ToBoolean(args[1]) ? isNull : !isNull);
  }
  if (f == TExprFunc::Upper) {
    if (args[0].null || args[0].type != TExprType::ttString) return args[0];
    return TExprValue::Str(WideToUtf8(WideUpperCase(Utf8ToWide(args[0].s))));
  }
  for (const auto& a : args) {
    if (a.null) {
      switch (f) {
        case TExprFunc::Like:
        case TExprFunc::NotLike:
        case TExprFunc::DummyBoolean: return TExprValue::Null(TExprType::ttBoolean);
        case TExprFunc::DummyDate: return TExprValue::Null(TExprType::ttFloat);
        case TExprFunc::Trim:
        case TExprFunc::Copy:
        case TExprFunc::Left:
        case TExprFunc::Right: return TExprValue::Null(TExprType::ttString);
        default: return TExprValue::Null(TExprType::ttInteger);
      }
    }
  }
  switch (f) {
    case TExprFunc::Year:
    case TExprFunc::Month:
    case TExprFunc::Day:
    case TExprFunc::Hour:
    case TExprFunc::Minute:
    case TExprFunc::Second: {
      int y, m, d, h, mi, s;
      DateParts(ToFloat(args[0]), y, m, d, h, mi, s);
      const int parts[] = {y, m, d, h, mi, s};
      return TExprValue::Int(parts[static_cast<int>(f) - static_cast<int>(TExprFunc::Year)]);
    }
    case TExprFunc::Trim: {
      const std::string chars = args[0].s.empty() ? std::string(" ") : ToString(args[0]);
      const std::string s = ToString(args[1]);
      const int64_t pos = ToInteger(args[2]);
      size_t b = 0, e = s.size();
      if (pos == 0 || pos == 2)
        while (b < e && chars.find(s[b]) != std::string::npos) ++b;
      if (pos == 1 || pos == 2)
        while (e > b && chars.find(s[e - 1]) != std::string::npos) --e;
      return TExprValue::Str(s.substr(b, e - b));
    }
    case TExprFunc::Copy: return TExprValue::Str(Substr(ToString(args[0]), ToInteger(args[1]), ToInteger(args[2])));
    case TExprFunc::Length: return TExprValue::Int(CharCount(ToString(args[0])));
    case TExprFunc::Like:
    case TExprFunc::NotLike: {
      const bool r = Like(ToString(args[0]), ToString(args[1]), ToString(args[2]));
      return TExprValue::Bool(f == TExprFunc::Like ? r : !r);
    }
    case TExprFunc::Left: return TExprValue::Str(Substr(ToString(args[0]), 1, ToInteger(args[1])));
    case TExprFunc::Right: {
      const std::string s = ToString(args[0]);
      const int64_t n = CharCount(s), k = ToInteger(args[1]);
      if (k <= 0) return TExprValue::Str(std::string());
      return TExprValue::Str(Substr(s, n - k + 1 < 1 ? 1 : n - k + 1, k));
    }
    case TExprFunc::DummyDate: return TExprValue::Float(ToFloat(args[0]));
    case TExprFunc::DummyBoolean: return TExprValue::Bool(ToBoolean(args[0]));
    default: break;
  }
  return TExprValue::Null();
}

}  // namespace dozo::sqlengine::exprops
