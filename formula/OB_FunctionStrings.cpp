// Text functions.
#include "OB_FunctionStrings.h"

#include <string_view>
#include <type_traits>

#include "RtlStrUtils.h"

namespace dozo {

DOZO_FUNC_ABSTRACT_IMPL(TobStringToString, TobStringFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobWideStringToWideString, TobWideStringFunction)
DOZO_FUNC_CLASS_IMPL(TobUpper, TobStringToString)
DOZO_FUNC_CLASS_IMPL(TobLower, TobStringToString)
DOZO_FUNC_CLASS_IMPL(TobTrim, TobStringToString)
DOZO_FUNC_CLASS_IMPL(TobTrimLeft, TobStringToString)
DOZO_FUNC_CLASS_IMPL(TobTrimRight, TobStringToString)
DOZO_FUNC_CLASS_IMPL(TobWideUpper, TobWideStringToWideString)
DOZO_FUNC_CLASS_IMPL(TobWideLower, TobWideStringToWideString)
DOZO_FUNC_CLASS_IMPL(TobWideTrim, TobWideStringToWideString)
DOZO_FUNC_CLASS_IMPL(TobWideTrimLeft, TobWideStringToWideString)
DOZO_FUNC_CLASS_IMPL(TobWideTrimRight, TobWideStringToWideString)
DOZO_FUNC_CLASS_IMPL(TobSubstr, TobStringFunction)
DOZO_FUNC_CLASS_IMPL(TobWideSubstr, TobWideStringFunction)
DOZO_FUNC_CLASS_IMPL(TobConcat, TobStringFunction)
DOZO_FUNC_CLASS_IMPL(TobWideConcat, TobWideStringFunction)
DOZO_FUNC_CLASS_IMPL(TobPos, TobIntegerFunc)
DOZO_FUNC_CLASS_IMPL(TobWidePos, TobPos)
DOZO_FUNC_CLASS_IMPL(TobContains, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobNotContains, TobContains)
DOZO_FUNC_ABSTRACT_IMPL(TobStringComparison, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobSameText, TobStringComparison)
DOZO_FUNC_CLASS_IMPL(TobNotSameText, TobStringComparison)

namespace {
constexpr TFieldType kStr[] = {ftString};
constexpr TFieldType kWide[] = {ftWideString};
constexpr TFieldType kStrIntInt[] = {ftString, ftInteger, ftInteger};
constexpr TFieldType kWideIntInt[] = {ftWideString, ftInteger, ftInteger};
constexpr TFieldType kStrStr[] = {ftString, ftString};
constexpr TFieldType kWideWide[] = {ftWideString, ftWideString};
constexpr TFieldType kStrStrBool[] = {ftString, ftString, ftBoolean};
constexpr TFieldType kWideWideBool[] = {ftWideString, ftWideString, ftBoolean};
constexpr TFieldType kVarVarBool[] = {ftVariant, ftVariant, ftBoolean};

AnsiString SubstrArgName(int32_t i) {
  static constexpr const char* kNames[] = {"String", "Index", "Count"};
  return i >= 0 && i < 3 ? AnsiString(kNames[i]) : AnsiString();
}

// Where upperSub (an upper-cased text) first occurs in the upper case of s (1-based, 0 for
// nowhere), for s of ASCII characters only: their upper case maps a..z alone, so s is folded as it
// is compared, without a copy.
template <class Ch>
int AsciiUpperPos(std::basic_string_view<Ch> upperSub, std::basic_string_view<Ch> s) {
  const size_t m = upperSub.size();
  if (m == 0 || m > s.size()) return 0;
  auto up = [](Ch c) { return c >= Ch('a') && c <= Ch('z') ? static_cast<Ch>(c - 32) : c; };
  const Ch first = upperSub[0];
  for (size_t i = 0; i + m <= s.size(); ++i) {
    if (up(s[i]) != first) continue;
    size_t k = 1;
    while (k < m && up(s[i + k]) == upperSub[k]) ++k;
    if (k == m) return static_cast<int>(i + 1);
  }
  return 0;
}

template <class Ch>
bool IsAscii(std::basic_string_view<Ch> s) {
  uint32_t any = 0;
  for (Ch c : s) any |= static_cast<std::make_unsigned_t<Ch>>(c);
  return any < 0x80;
}

// The position of sub in s ignoring case, as Pos of both upper-cased; the needle's upper case is
// kept in the node's cache while the needle stays the same.
int UpperPos(TobNeedleCache<WideString>& cache, WideString&& sub, std::u16string_view s) {
  const WideString& upper = cache.Upper(std::move(sub), [](const WideString& x) { return WideUpperCase(x); });
  if (IsAscii(s)) return AsciiUpperPos<char16_t>(upper, s);
  return Pos(std::u16string_view(upper), std::u16string_view(WideUpperCase(s)));
}
int UpperPos(TobNeedleCache<AnsiString>& cache, AnsiString&& sub, std::string_view s) {
  const AnsiString& upper = cache.Upper(std::move(sub), [](const AnsiString& x) { return AnsiUpperCase(x); });
  if (IsAscii(s)) return AsciiUpperPos<char>(upper, s);
  return Pos(std::string_view(upper), AnsiUpperCase(s));
}

// The case flag of a three-argument text function; a missing flag is false.
bool ReadFlag(const TobFunction& f, int32_t i, TobEvalCallback cb, bool& flag) {
  flag = false;
  TobFunction* a = f.Args.GetItem(i);
  return !a || a->TryAsBoolean(cb, flag);
}
}  // namespace

// ---- One-argument conversions ---------------------------------------------------------------

std::span<const TFieldType> TobStringToString::GetArgTypes() const { return kStr; }
std::span<const TFieldType> TobWideStringToWideString::GetArgTypes() const { return kWide; }

bool TobStringToString::TryAsString(TobEvalCallback cb, AnsiString& out) {
  AnsiString s;
  if (!Arg(0).TryAsString(cb, s)) return false;
  out = Convert(std::move(s));
  return true;
}
bool TobWideStringToWideString::TryAsWideString(TobEvalCallback cb, WideString& out) {
  WideString s;
  if (!Arg(0).TryAsWideString(cb, s)) return false;
  out = Convert(std::move(s));
  return true;
}

AnsiString TobUpper::Convert(AnsiString s) const { return UpperCase(s); }
AnsiString TobLower::Convert(AnsiString s) const { return LowerCase(s); }
AnsiString TobTrim::Convert(AnsiString s) const { return Trim(s); }
AnsiString TobTrimLeft::Convert(AnsiString s) const { return TrimLeft(s); }
AnsiString TobTrimRight::Convert(AnsiString s) const { return TrimRight(s); }
WideString TobWideUpper::Convert(WideString s) const { return WideUpperCase(s); }
WideString TobWideLower::Convert(WideString s) const { return WideLowerCase(s); }
WideString TobWideTrim::Convert(WideString s) const { return Trim(std::u16string_view(s)); }
WideString TobWideTrimLeft::Convert(WideString s) const { return TrimLeft(std::u16string_view(s)); }
WideString TobWideTrimRight::Convert(WideString s) const { return TrimRight(std::u16string_view(s)); }

// ---- Substr ---------------------------------------------------------------------------------

std::span<const TFieldType> TobSubstr::GetArgTypes() const { return kStrIntInt; }
std::span<const TFieldType> TobWideSubstr::GetArgTypes() const { return kWideIntInt; }
AnsiString TobSubstr::GetArgName(int32_t i) const { return i < 3 ? SubstrArgName(i) : TobStringFunction::GetArgName(i); }
AnsiString TobWideSubstr::GetArgName(int32_t i) const {
  return i < 3 ? SubstrArgName(i) : TobWideStringFunction::GetArgName(i);
}

bool TobSubstr::TryAsString(TobEvalCallback cb, AnsiString& out) {
  AnsiString s;
  int32_t index, count;
  if (!Arg(0).TryAsString(cb, s) || !Arg(1).TryAsInteger(cb, index) || !Arg(2).TryAsInteger(cb, count)) return false;
  out = count < 1 ? AnsiString() : Copy(s, index, count);
  return true;
}
bool TobWideSubstr::TryAsWideString(TobEvalCallback cb, WideString& out) {
  WideString s;
  int32_t index, count;
  if (!Arg(0).TryAsWideString(cb, s) || !Arg(1).TryAsInteger(cb, index) || !Arg(2).TryAsInteger(cb, count))
    return false;
  out = count < 1 ? WideString() : Copy(std::u16string_view(s), index, count);
  return true;
}

// ---- Concatenation --------------------------------------------------------------------------

std::span<const TFieldType> TobConcat::GetArgTypes() const { return kStrStr; }
std::span<const TFieldType> TobWideConcat::GetArgTypes() const { return kWideWide; }

bool TobConcat::TryAsString(TobEvalCallback cb, AnsiString& out) {
  AnsiString a, b;
  if (!ReadString(Arg(0), cb, a)) a.clear();
  if (!ReadString(Arg(1), cb, b)) b.clear();
  out = a + b;
  return true;
}
bool TobWideConcat::TryAsWideString(TobEvalCallback cb, WideString& out) {
  WideString a, b;
  if (!ReadWideString(Arg(0), cb, a)) a.clear();
  if (!ReadWideString(Arg(1), cb, b)) b.clear();
  out = a + b;
  return true;
}

// ---- Positions and containment --------------------------------------------------------------

std::span<const TFieldType> TobPos::GetArgTypes() const { return kStrStrBool; }
std::span<const TFieldType> TobWidePos::GetArgTypes() const { return kWideWideBool; }
AnsiString TobPos::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"SubString", "Original String", "Case sensitive"};
  return i >= 0 && i < 3 ? AnsiString(kNames[i]) : TobIntegerFunc::GetArgName(i);
}
bool TobPos::ReadCaseSensitive(TobEvalCallback cb, bool& caseSensitive) { return ReadFlag(*this, 2, cb, caseSensitive); }

bool TobPos::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  AnsiString sub, s;
  bool caseSensitive;
  if (!Arg(0).TryAsString(cb, sub) || !Arg(1).TryAsString(cb, s) || !ReadCaseSensitive(cb, caseSensitive)) return false;
  out = caseSensitive ? Pos(sub, s) : UpperPos(needle_, std::move(sub), s);
  return true;
}
bool TobWidePos::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  WideString sub, s;
  bool caseSensitive;
  if (!Arg(0).TryAsWideString(cb, sub) || !Arg(1).TryAsWideString(cb, s) || !ReadCaseSensitive(cb, caseSensitive))
    return false;
  out = caseSensitive ? Pos(std::u16string_view(sub), std::u16string_view(s)) : UpperPos(needle_, std::move(sub), s);
  return true;
}

TobContains::TobContains(TobFunctionPtr term, bool caseSensitive, TobFunctionPtr value) {
  AddArgs(std::move(term), std::move(value), std::make_unique<TobBooleanConst>(caseSensitive));
}
std::span<const TFieldType> TobContains::GetArgTypes() const { return kVarVarBool; }
AnsiString TobContains::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Original String", "SubString", "Case sensitive"};
  return i >= 0 && i < 3 ? AnsiString(kNames[i]) : TobComparison::GetArgName(i);
}

bool TobContains::TryAsBoolean(TobEvalCallback cb, bool& out) {
  WideString s, sub;
  bool caseSensitive;
  if (!Arg(0).TryAsWideString(cb, s) || !Arg(1).TryAsWideString(cb, sub) || !ReadFlag(*this, 2, cb, caseSensitive))
    return false;
  if (caseSensitive) {
    out = Pos(std::u16string_view(sub), std::u16string_view(s)) > 0;
    return true;
  }
  out = UpperPos(needle_, std::move(sub), s) > 0;
  return true;
}
bool TobNotContains::TryAsBoolean(TobEvalCallback cb, bool& out) {
  if (!TobContains::TryAsBoolean(cb, out)) return false;
  out = !out;
  return true;
}

// ---- Prepared needles -----------------------------------------------------------------------

TobTextNeedle::TobTextNeedle(WideString sub, bool caseSensitive)
    : sub_(caseSensitive ? std::move(sub) : WideUpperCase(sub)), caseSensitive_(caseSensitive) {
  asciiSub_ = IsAscii(std::u16string_view(sub_));
  if (asciiSub_) ascii_.assign(sub_.begin(), sub_.end());
}

bool TobTextNeedle::FoundIn(std::u16string_view s) const {
  if (caseSensitive_) return Pos(std::u16string_view(sub_), s) > 0;
  if (IsAscii(s)) return AsciiUpperPos<char16_t>(sub_, s) > 0;
  return Pos(std::u16string_view(sub_), std::u16string_view(WideUpperCase(s))) > 0;
}

bool TobTextNeedle::FoundIn(std::string_view s) const {
  if (!asciiSub_ || !IsAscii(s)) return FoundIn(std::u16string_view(AnsiToWide(s)));
  if (caseSensitive_) return Pos(std::string_view(ascii_), s) > 0;
  return AsciiUpperPos<char>(ascii_, s) > 0;
}

// ---- Text equality --------------------------------------------------------------------------

std::span<const TFieldType> TobStringComparison::GetArgTypes() const { return kStrStrBool; }
AnsiString TobStringComparison::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Text 1", "Text 2", "Case sensitive"};
  return i >= 0 && i < 3 ? AnsiString(kNames[i]) : TobComparison::GetArgName(i);
}
bool TobStringComparison::SameTexts(TobEvalCallback cb, bool& same) {
  AnsiString a, b;
  bool caseSensitive;
  if (!Arg(0).TryAsString(cb, a) || !Arg(1).TryAsString(cb, b) || !ReadFlag(*this, 2, cb, caseSensitive)) return false;
  same = caseSensitive ? a == b : SameText(a, b);
  return true;
}
bool TobNotSameText::TryAsBoolean(TobEvalCallback cb, bool& out) {
  if (!SameTexts(cb, out)) return false;
  out = !out;
  return true;
}

void CollectStringFunctions(TobFuncCatalog& catalog) {
  for (const TobFuncClass* c :
       {&TobUpper::Class(),       &TobWideUpper::Class(),    &TobLower::Class(),      &TobWideLower::Class(),
        &TobTrim::Class(),        &TobWideTrim::Class(),     &TobTrimLeft::Class(),   &TobWideTrimLeft::Class(),
        &TobTrimRight::Class(),   &TobWideTrimRight::Class(), &TobSubstr::Class(),    &TobWideSubstr::Class(),
        &TobConcat::Class(),      &TobWideConcat::Class(),   &TobPos::Class(),        &TobWidePos::Class(),
        &TobContains::Class(),    &TobNotContains::Class(),  &TobSameText::Class(),   &TobNotSameText::Class()})
    catalog.Add(*c);
}

}  // namespace dozo
