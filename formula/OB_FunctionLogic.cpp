// Comparison, pattern match, logic, blank tests, the If family and the multi-value merge.
#include "OB_Function.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_FUNC_ABSTRACT_IMPL(TobBooleanOf2Args, TobBoolean)
DOZO_FUNC_ABSTRACT_IMPL(TobBooleanOfOneArg, TobBoolean)
DOZO_FUNC_ABSTRACT_IMPL(TobComparison, TobBooleanOf2Args)
DOZO_FUNC_CLASS_IMPL(TobEqual, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobNotEqual, TobComparison)
DOZO_FUNC_ABSTRACT_IMPL(TobOrdering, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobGreater, TobOrdering)
DOZO_FUNC_CLASS_IMPL(TobGreaterOrEqual, TobOrdering)
DOZO_FUNC_CLASS_IMPL(TobLess, TobOrdering)
DOZO_FUNC_CLASS_IMPL(TobLessOrEqual, TobOrdering)
DOZO_FUNC_CLASS_IMPL(TobBetween, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobLike, TobComparison)
DOZO_FUNC_CLASS_IMPL(TobNotLike, TobLike)
DOZO_FUNC_ABSTRACT_IMPL(TobJunction, TobBooleanOf2Args)
DOZO_FUNC_CLASS_IMPL(TobAnd, TobJunction)
DOZO_FUNC_CLASS_IMPL(TobOr, TobJunction)
DOZO_FUNC_CLASS_IMPL(TobXor, TobJunction)
DOZO_FUNC_CLASS_IMPL(TobNot, TobBooleanOfOneArg)
DOZO_FUNC_ABSTRACT_IMPL(TobIsWhat, TobBooleanOfOneArg)
DOZO_FUNC_CLASS_IMPL(TobIsBlank, TobIsWhat)
DOZO_FUNC_CLASS_IMPL(TobIsNotBlank, TobIsWhat)
DOZO_FUNC_ABSTRACT_IMPL(TobBooleanOfOneDateArg, TobBooleanOfOneArg)
DOZO_FUNC_CLASS_IMPL(TobIf, TobVariant)
DOZO_FUNC_CLASS_IMPL(TobIfStr, TobString)
DOZO_FUNC_CLASS_IMPL(TobIfInteger, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobIfFloat, TobFloat)
DOZO_FUNC_CLASS_IMPL(TobIfDateTime, TobDateTime)
DOZO_FUNC_CLASS_IMPL(TobWideMvMerge, TobDozoFunc)

namespace {
constexpr TFieldType kVarVar[] = {ftVariant, ftVariant};
constexpr TFieldType kVar3[] = {ftVariant, ftVariant, ftVariant};
constexpr TFieldType kLikeArgs[] = {ftVariant, ftVariant, ftBoolean};
constexpr TFieldType kBoolBool[] = {ftBoolean, ftBoolean};
constexpr TFieldType kBool[] = {ftBoolean};
constexpr TFieldType kVar[] = {ftVariant};
constexpr TFieldType kDate[] = {ftDate};
constexpr TFieldType kIf[] = {ftBoolean, ftVariant, ftVariant};
constexpr TFieldType kIfStr[] = {ftBoolean, ftString, ftString};
constexpr TFieldType kIfInt[] = {ftBoolean, ftInteger, ftInteger};
constexpr TFieldType kIfFloat[] = {ftBoolean, ftFloat, ftFloat};
constexpr TFieldType kIfDateTime[] = {ftBoolean, ftDateTime, ftDateTime};

bool IsTextVariant(const Variant& v) { return v.VarType() == varString || v.VarType() == varOleStr; }
bool IsIntegerVariant(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean:
    case varEmpty:
      return true;
    default:
      return false;
  }
}
}  // namespace

// ---- Variant comparison -----------------------------------------------------------------------

int CompareVariants(const Variant& a, const Variant& b) {
  if (a.IsNull()) return b.IsNull() ? 0 : -1;
  if (b.IsNull()) return 1;
  if (IsTextVariant(a) && IsTextVariant(b)) {
    const WideString x = a.AsWideString();
    const WideString y = b.AsWideString();
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (IsIntegerVariant(a) && IsIntegerVariant(b)) {
    const int64_t x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Numbers by value; a text that is no number raises the conversion error.
  const double x = a.AsDouble(), y = b.AsDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool VariantsEqual(const Variant& a, const Variant& b) { return CompareVariants(a, b) == 0; }

// ---- Two- and one-argument Boolean nodes ------------------------------------------------------

AnsiString TobBooleanOf2Args::GetCompactName() const {
  AnsiString s = GetDisplayName();
  const size_t blank = s.find(' ');
  if (blank != AnsiString::npos) s.resize(blank);
  return s;
}

bool TobBooleanOf2Args::TryAsVariant(TobEvalCallback cb, Variant& out) {
  for (int32_t i = 0; i < 2; ++i) {
    Variant v;
    if (!ReadVariant(Arg(i), cb, v) || v.IsNull()) {
      out = Variant::Null();
      return true;
    }
  }
  return TobBoolean::TryAsVariant(cb, out);
}

bool TobBooleanOfOneArg::TryAsVariant(TobEvalCallback cb, Variant& out) {
  Variant v;
  if (!ReadVariant(Arg(0), cb, v) || v.IsNull()) {
    out = Variant::Null();
    return true;
  }
  return TobBoolean::TryAsVariant(cb, out);
}

// ---- Comparisons ------------------------------------------------------------------------------

std::span<const TFieldType> TobComparison::GetArgTypes() const { return kVarVar; }

bool TobEqual::TryAsBoolean(TobEvalCallback cb, bool& out) {
  Variant a, b;
  if (!Arg(0).TryAsVariant(cb, a) || !Arg(1).TryAsVariant(cb, b)) return false;
  out = VariantsEqual(a, b);
  return true;
}

bool TobNotEqual::TryAsBoolean(TobEvalCallback cb, bool& out) {
  Variant a, b;
  if (!Arg(0).TryAsVariant(cb, a) || !Arg(1).TryAsVariant(cb, b)) return false;
  out = !VariantsEqual(a, b);
  return true;
}

bool TobOrdering::TryAsBoolean(TobEvalCallback cb, bool& out) {
  TDozoVariant a, b;
  if (!Arg(1).TryAsDozoValue(cb, b) || !Arg(0).TryAsDozoValue(cb, a)) return false;
  out = Test(CompareDozoVariantsMixed(a, b));
  return true;
}

std::span<const TFieldType> TobBetween::GetArgTypes() const { return kVar3; }

AnsiString TobBetween::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Value", "Lower limit", "Higher Limit"};
  return i >= 0 && i < 3 ? kNames[i] : TobComparison::GetArgName(i);
}

bool TobBetween::TryAsBoolean(TobEvalCallback cb, bool& out) {
  Variant value, low;
  if (!Arg(0).TryAsVariant(cb, value) || !Arg(1).TryAsVariant(cb, low)) return false;
  if (CompareVariants(low, value) > 0) {
    out = false;
    return true;
  }
  Variant high;
  if (!Arg(2).TryAsVariant(cb, high)) return false;
  out = CompareVariants(value, high) <= 0;
  return true;
}

// ---- Pattern match ----------------------------------------------------------------------------

TobLike::TobLike(TobFunctionPtr text, TobFunctionPtr pattern, bool caseSensitive) {
  AddArgs(std::move(text), std::move(pattern), std::make_unique<TobBooleanConst>(caseSensitive));
}
TobLike::TobLike(TobFunctionPtr text, TobFunctionPtr pattern, TobFunctionPtr caseSensitive) {
  AddArgs(std::move(text), std::move(pattern), std::move(caseSensitive));
}

std::span<const TFieldType> TobLike::GetArgTypes() const { return kLikeArgs; }

AnsiString TobLike::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Text", "Pattern (use '*', '?' and any symbols)", "Case sensitive"};
  return i >= 0 && i < 3 ? kNames[i] : TobComparison::GetArgName(i);
}

TobFunctionPtr TobLike::CreateDefaultArg(int32_t i) const {
  if (i == 2) return std::make_unique<TobBooleanConst>(false);
  return nullptr;
}

namespace {
template <class S>
bool LikeMatchT(S t, S p) {
  using C = typename S::value_type;
  using SV = std::basic_string_view<C>;
  // '?' stands for the text's character at the same position.
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != C('?')) continue;
    if (i >= t.size()) return false;
    p[i] = t[i];
  }
  // Runs of '*' count as one.
  S q;
  q.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i)
    if (!(p[i] == C('*') && !q.empty() && q.back() == C('*'))) q += p[i];
  p = std::move(q);

  for (;;) {
    const size_t k = p.find(C('*'));
    if (k == S::npos) return t == p;
    if (t.size() < k || SV(t).substr(0, k) != SV(p).substr(0, k)) return false;
    t.erase(0, k);
    p.erase(0, k);
    if (p.size() == 1) return true;  // exactly "*"
    p.erase(0, 1);
    const size_t m = p.find(C('*'));
    if (m != S::npos) {
      const size_t found = t.find(SV(p).substr(0, m));
      if (found == S::npos) return false;
      t.erase(0, found);
      continue;
    }
    if (t.size() >= p.size() && SV(t).substr(t.size() - p.size()) == SV(p)) return true;
  }
}
}  // namespace

bool LikeMatch(std::string_view text, std::string_view pattern) {
  return LikeMatchT(AnsiString(text), AnsiString(pattern));
}
bool LikeMatch(std::u16string_view text, std::u16string_view pattern) {
  return LikeMatchT(WideString(text), WideString(pattern));
}

bool TobLike::TryAsBoolean(TobEvalCallback cb, bool& out) {
  TobFunction& textArg = Arg(0);
  TobFunction& patternArg = Arg(1);
  bool wide = false;
  AnsiString pattern;
  WideString widePattern;
  if (patternArg.GetClass().InheritsFrom(TobDozoFunc::Class())) {
    TDozoVariant v;
    if (!patternArg.TryAsDozoValue(cb, v) || v.IsNull) return false;
    if ((v.DataType & DozoTypeMask) == dzWideString) {
      wide = true;
      widePattern = v.AsWideString;
    } else {
      pattern = DozoVariantToStr(v, ",");
    }
  } else if (patternArg.GetClass().InheritsFrom(TobString::Class())) {
    if (!patternArg.TryAsString(cb, pattern)) return false;
  } else {
    Variant v;
    if (!patternArg.TryAsVariant(cb, v)) return false;
    pattern = VarToStr(v);
  }

  const bool textIsString = textArg.GetClass().InheritsFrom(TobString::Class());
  AnsiString text;
  WideString wideText;
  if (textIsString) {
    if (!textArg.TryAsString(cb, text)) return false;
    if (wide) wideText = AnsiToWide(text);
  } else {
    TDozoVariant v;
    if (!textArg.TryAsDozoValue(cb, v)) return false;
    if (wide)
      wideText = DozoVariantToWideStr(v, u",");
    else
      text = DozoVariantToStr(v, ",");
  }

  bool caseSensitive = false;
  if (TobFunction* flag = Args.GetItem(2))
    if (!flag->TryAsBoolean(cb, caseSensitive)) return false;

  if (wide) {
    if (!caseSensitive) {
      wideText = WideUpperCase(wideText);
      widePattern = WideUpperCase(widePattern);
    }
    out = LikeMatchT(std::move(wideText), std::move(widePattern));
  } else {
    if (!caseSensitive) {
      text = AnsiUpperCase(text);
      pattern = AnsiUpperCase(pattern);
    }
    out = LikeMatchT(std::move(text), std::move(pattern));
  }
  return true;
}

bool TobNotLike::TryAsBoolean(TobEvalCallback cb, bool& out) {
  if (!TobLike::TryAsBoolean(cb, out)) return false;
  out = !out;
  return true;
}

// ---- Logic ------------------------------------------------------------------------------------

std::span<const TFieldType> TobJunction::GetArgTypes() const { return kBoolBool; }

bool TobAnd::TryAsBoolean(TobEvalCallback cb, bool& out) {
  bool a;
  if (!Arg(0).TryAsBoolean(cb, a)) return false;
  if (!a) {
    out = false;
    return true;
  }
  return Arg(1).TryAsBoolean(cb, out);
}

bool TobOr::TryAsBoolean(TobEvalCallback cb, bool& out) {
  bool a;
  if (!ReadBoolean(Arg(0), cb, a)) a = false;  // a null first operand counts as false
  if (a) {
    out = true;
    return true;
  }
  return Arg(1).TryAsBoolean(cb, out);
}

bool TobXor::TryAsBoolean(TobEvalCallback cb, bool& out) {
  bool a, b;
  if (!Arg(0).TryAsBoolean(cb, a) || !Arg(1).TryAsBoolean(cb, b)) return false;
  out = a != b;
  return true;
}

std::span<const TFieldType> TobNot::GetArgTypes() const { return kBool; }

WideString TobNot::GetFormulaText() const {
  const TobFunction* a = Args.GetItem(0);
  if (!a) return u"!(...)";
  if (a->GetPrecedence() < PrecPrefix) return u"! " + a->GetFormulaText();
  return u"!(" + a->GetFormulaText() + u")";
}

bool TobNot::TryAsBoolean(TobEvalCallback cb, bool& out) {
  bool a;
  if (!Arg(0).TryAsBoolean(cb, a)) return false;
  out = !a;
  return true;
}

// ---- Blank tests ------------------------------------------------------------------------------

std::span<const TFieldType> TobIsWhat::GetArgTypes() const { return kVar; }

bool TobIsWhat::IsBlankValue(TobEvalCallback cb) {
  TDozoVariant v;
  if (!ReadDozoValue(Arg(0), cb, v) || v.IsNull) return true;
  const uint8_t t = v.DataType & DozoTypeMask;
  if (t == dzString) return v.AsString.empty();
  if (t == dzWideString) return v.AsWideString.empty();
  return false;
}

bool TobIsWhat::TryAsVariant(TobEvalCallback cb, Variant& out) {
  bool b;
  if (!TryAsBoolean(cb, b)) return false;
  out = b;
  return true;
}

bool TobIsBlank::TryAsBoolean(TobEvalCallback cb, bool& out) {
  out = IsBlankValue(cb);
  return true;
}

bool TobIsNotBlank::TryAsBoolean(TobEvalCallback cb, bool& out) {
  out = !IsBlankValue(cb);
  return true;
}

std::span<const TFieldType> TobBooleanOfOneDateArg::GetArgTypes() const { return kDate; }

// ---- If ---------------------------------------------------------------------------------------

std::span<const TFieldType> TobIf::GetArgTypes() const { return kIf; }
std::span<const TFieldType> TobIfStr::GetArgTypes() const { return kIfStr; }
std::span<const TFieldType> TobIfInteger::GetArgTypes() const { return kIfInt; }
std::span<const TFieldType> TobIfFloat::GetArgTypes() const { return kIfFloat; }
std::span<const TFieldType> TobIfDateTime::GetArgTypes() const { return kIfDateTime; }

AnsiString TobIf::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Logical test", "Value_if_TRUE", "Value_if_FALSE"};
  return i >= 0 && i < 3 ? kNames[i] : TobVariant::GetArgName(i);
}

namespace {
// The argument of the chosen branch, or null when the condition signals null.
inline TobFunction* Branch(TobFunction& self, TobEvalCallback cb) {
  bool c;
  if (!self.Arg(0).TryAsBoolean(cb, c)) return nullptr;
  return &self.Arg(c ? 1 : 2);
}
}  // namespace

bool TobIf::TryAsVariant(TobEvalCallback cb, Variant& out) {
  TobFunction* b = Branch(*this, cb);
  return b && b->TryAsVariant(cb, out);
}
bool TobIfStr::TryAsString(TobEvalCallback cb, AnsiString& out) {
  TobFunction* b = Branch(*this, cb);
  return b && b->TryAsString(cb, out);
}
bool TobIfInteger::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TobFunction* b = Branch(*this, cb);
  return b && b->TryAsInteger(cb, out);
}
bool TobIfFloat::TryAsFloat(TobEvalCallback cb, double& out) {
  TobFunction* b = Branch(*this, cb);
  return b && b->TryAsFloat(cb, out);
}
bool TobIfDateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  TobFunction* b = Branch(*this, cb);
  return b && b->TryAsDateTime(cb, out);
}

// ---- WideMvMerge ------------------------------------------------------------------------------

std::span<const TFieldType> TobWideMvMerge::GetArgTypes() const { return kVarVar; }

namespace {
void AppendWideItems(const TDozoVariant& v, TDozoMvVarArray& items) {
  auto add = [&items](WideString text) {
    TDozoMvVariant item;
    item.IsNull = false;
    item.DataType = dzWideString;
    item.AsWideString = std::move(text);
    items.push_back(std::move(item));
  };
  const uint8_t t = v.DataType & DozoTypeMask;
  if (!IsMultiValueDozoType(t)) {
    add(DozoVariantToWideStr(v, u","));
    return;
  }
  const size_t n = v.ItemCount();
  for (size_t i = 0; i < n; ++i) {
    const TDozoMvVariant& src = (*v.Items)[i];
    if (t == dzMvWideString) {
      items.push_back(src);
    } else {
      add(AnsiToWide(MvItemToStr(src, t)));
    }
  }
}
}  // namespace

TDozoVariant ToWideMvList(const TDozoVariant& v) {
  if (!v.IsNull && (v.DataType & DozoTypeMask) == dzMvWideString) return v;
  TDozoVariant r;
  TDozoMvVarArray items;
  if (!v.IsNull) AppendWideItems(v, items);
  r.IsNull = false;
  r.DataType = dzMvWideString;
  r.SetItems(std::move(items));
  return r;
}

bool TobWideMvMerge::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  TDozoVariant a;
  if (!ReadDozoValue(Arg(0), cb, a)) a.IsNull = true;
  if (a.IsNull) {
    // The second value as it stands.
    TDozoVariant b;
    if (!ReadDozoValue(Arg(1), cb, b) || b.IsNull) {
      out.IsNull = true;
      return false;
    }
    out = std::move(b);
    return true;
  }
  TDozoMvVarArray items;
  AppendWideItems(a, items);
  TDozoVariant b;
  if (ReadDozoValue(Arg(1), cb, b) && !b.IsNull) AppendWideItems(b, items);
  out = TDozoVariant();
  out.IsNull = false;
  out.DataType = dzMvWideString;
  out.SetItems(std::move(items));
  return true;
}

int32_t TobWideMvMerge::GetValueCount(TobEvalCallback cb) {
  TDozoVariant v;
  if (!ReadDozoValue(*this, cb, v) || v.IsNull) return 0;
  return IsMultiValueDozoType(v.DataType) ? static_cast<int32_t>(v.ItemCount()) : 1;
}

}  // namespace dozo
