// The node base, the argument list, class descriptors and the value families.
#include <algorithm>
#include <cmath>
#include <limits>

#include "OB_Function.h"
#include "OB_FunctionStrings.h"
#include "RtlDateFormat.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "SRF_Utils.h"
#include "qelDictionary.h"

namespace dozo {

void RaiseFuncIsNull() { throw EFuncIsNull(WideString()); }
void RaiseIntOverflow() { throw EobIntOverflow(WideString()); }

// ---- TobArgs ----------------------------------------------------------------------------------

void TobArgs::SetItem(int32_t i, TobFunctionPtr item) {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  items_[static_cast<size_t>(i)] = std::move(item);
}

TobFunctionPtr TobArgs::Release(int32_t i) {
  if (i < 0 || i >= Count()) return nullptr;
  return std::move(items_[static_cast<size_t>(i)]);
}

// ---- TobFuncClass -----------------------------------------------------------------------------

TobFuncClass::TobFuncClass(const char* className, const TobFuncClass* parent, Factory factory)
    : className_(className), parent_(parent), factory_(factory) {}
TobFuncClass::TobFuncClass(const char* className, const char* id, const TobFuncClass* parent, Factory factory)
    : className_(className), id_(id), parent_(parent), factory_(factory) {}

bool TobFuncClass::InheritsFrom(const TobFuncClass& ancestor) const {
  for (const TobFuncClass* c = this; c; c = c->parent_)
    if (c == &ancestor) return true;
  return false;
}

TobFunctionPtr TobFuncClass::New() const {
  if (!factory_) throw EAbstractError("Abstract Error: " + std::string(className_) + " cannot be created");
  return factory_();
}

const TobFunction& TobFuncClass::Prototype() const {
  if (!factory_) throw EAbstractError("Abstract Error: " + std::string(className_) + " has no instances");
  std::call_once(once_, [this] { prototype_ = factory_(); });
  return *prototype_;
}

const TobFuncClass& TobFunction::Class() {
  static const TobFuncClass cls("TobFunction", nullptr, nullptr);
  return cls;
}

// ---- Null-folding reads -----------------------------------------------------------------------

#define DOZO_READ_IMPL(Name, Type, Getter)                               \
  bool TobFunction::Name(TobFunction& f, TobEvalCallback cb, Type& out) { \
    try {                                                                \
      return f.Getter(cb, out);                                          \
    } catch (const EFuncIsNull&) {                                       \
      return false;                                                      \
    }                                                                    \
  }
DOZO_READ_IMPL(ReadInteger, int32_t, TryAsInteger)
DOZO_READ_IMPL(ReadFloat, double, TryAsFloat)
DOZO_READ_IMPL(ReadBoolean, bool, TryAsBoolean)
DOZO_READ_IMPL(ReadDateTime, double, TryAsDateTime)
DOZO_READ_IMPL(ReadVariant, Variant, TryAsVariant)
DOZO_READ_IMPL(ReadDozoValue, TDozoVariant, TryAsDozoValue)
DOZO_READ_IMPL(ReadString, AnsiString, TryAsString)
DOZO_READ_IMPL(ReadWideString, WideString, TryAsWideString)
#undef DOZO_READ_IMPL

// ---- TobFunction: evaluation ------------------------------------------------------------------

Variant TobFunction::AsVariant(TobEvalCallback cb) {
  Variant v;
  if (!TryAsVariant(cb, v)) RaiseFuncIsNull();
  return v;
}
AnsiString TobFunction::AsString(TobEvalCallback cb) {
  AnsiString s;
  if (!TryAsString(cb, s)) RaiseFuncIsNull();
  return s;
}
WideString TobFunction::AsWideString(TobEvalCallback cb) {
  WideString s;
  if (!TryAsWideString(cb, s)) RaiseFuncIsNull();
  return s;
}

bool TobFunction::TryAsDozoValue(TobEvalCallback, TDozoVariant& out) {
  out.DataType = 0;
  out.IsNull = true;
  return true;
}

bool TobFunction::TryAsVariant(TobEvalCallback, Variant& out) {
  out = Variant::Null();
  return true;
}

bool TobFunction::TryAsString(TobEvalCallback cb, AnsiString& out) {
  Variant v;
  if (!TryAsVariant(cb, v)) return false;
  out = VarToStr(v);
  return true;
}

bool TobFunction::TryAsWideString(TobEvalCallback cb, WideString& out) {
  AnsiString s;
  if (!TryAsString(cb, s)) return false;
  out = AnsiToWide(s);
  return true;
}

namespace {
[[noreturn]] void Abstract(const TobFunction& f, const char* getter) {
  throw EAbstractError("Abstract Error: " + std::string(f.GetClass().ClassName()) + " has no " + getter);
}
}  // namespace

bool TobFunction::TryAsInteger(TobEvalCallback, int32_t&) { Abstract(*this, "AsInteger"); }
bool TobFunction::TryAsFloat(TobEvalCallback, double&) { Abstract(*this, "AsFloat"); }
bool TobFunction::TryAsBoolean(TobEvalCallback, bool&) { Abstract(*this, "AsBoolean"); }
bool TobFunction::TryAsDateTime(TobEvalCallback, double&) { Abstract(*this, "AsDateTime"); }

void TobFunction::MissingArgument(int32_t i) const {
  throw EFuncException("Missing argument " + std::to_string(i + 1) + " of function " + GetId());
}

// ---- TobFunction: text and structure ---------------------------------------------------------

namespace {
// The loop of the parser that reads an infix node: 1 OR/XOR, 2 AND, 3 + and -, 4 * / and %;
// 0 for nodes that no loop chains.
int ChainLevel(const TobFunction& f) {
  const TobFuncClass& c = f.GetClass();
  if (c.InheritsFrom(TobOr::Class()) || c.InheritsFrom(TobXor::Class())) return 1;
  if (c.InheritsFrom(TobAnd::Class())) return 2;
  if (c.InheritsFrom(TobSummation::Class()) || c.InheritsFrom(TobConcat::Class()) ||
      c.InheritsFrom(TobWideConcat::Class()))
    return 3;
  if (c.InheritsFrom(TobMultiplication::Class())) return 4;
  return 0;
}
}  // namespace

WideString TobFunction::ArgText(int32_t i, uint8_t p) const {
  const TobFunction* a = Args.GetItem(i);
  if (!a) return u"(...)";
  // AND, OR and XOR bind more loosely than comparisons and arithmetic when read: under any other
  // node they keep their parentheses.
  const int level = ChainLevel(*a);
  const bool junction = level == 1 || level == 2;
  const int parentLevel = ChainLevel(*this);
  if (a->GetPrecedence() < p && !a->ExtendsOverComparison() && (!junction || parentLevel == 1 || parentLevel == 2))
    return a->GetFormulaText();
  // The left operand of a chain of one level reads back as the same tree without parentheses,
  // so a long chain costs no nesting when it is parsed again.
  if (i == 0 && a->GetArgCount() == 2 && GetArgCount() == 2 && parentLevel != 0 && level == parentLevel)
    return a->GetFormulaText();
  return u"(" + a->GetFormulaText() + u")";
}

// True for the classes the start-up table registered (not other units' terms); in the registry.
bool IsLibraryFunctionClass(const TobFuncClass& cls);

WideString TobFunction::FormulaCallName() const {
  const AnsiString compact = GetCompactName();
  // Without a registry nothing can be checked; other units' classes keep their names too.
  // Symbols ("-") are not looked up as words. Other units' terms keep their names: their owners'
  // parsers resolve them (a cross-tab "MaxOf" of a date is built as its Last).
  const bool word = !compact.empty() && std::all_of(compact.begin(), compact.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
  });
  if (!word || !IsLibraryFunctionClass(GetClass()) || FindFunctionClass(GetClass().Id()) != &GetClass())
    return AnsiToWide(compact);
  if (ClassOfCall(compact, Args) == &GetClass()) return AnsiToWide(compact);
  return AnsiToWide(AnsiString(GetClass().Id()));
}

WideString TobFunction::GetFormulaText() const {
  const uint8_t p = GetPrecedence();
  const int32_t n = GetArgCount();
  WideString s;
  if (p == PrecFunction) {
    s = FormulaCallName();
    if (n > 0) {
      s += u"(";
      // A class with any number of arguments prints the ones it has.
      const int32_t shown = n == AnyArgCount ? Args.Count() : n;
      for (int32_t i = 0; i < shown; ++i) {
        if (i > 0) s += u", ";
        const TobFunction* a = Args.GetItem(i);
        s += a ? a->GetFormulaText() : WideString(u"(...)");
      }
      s += u")";
    }
    return s;
  }
  if (n > 0) s = ArgText(0, p) + u" ";
  s += AnsiToWide(GetCompactName());
  if (n > 1) s += u" " + ArgText(1, p);
  return s;
}

bool TobFunction::IsEqual(const TobFunction* other) const {
  if (!other) return false;
  if (GetClass().ClassName() != other->GetClass().ClassName()) return false;
  if (Args.Count() != other->Args.Count()) return false;
  for (int32_t i = 0; i < Args.Count(); ++i) {
    const TobFunction* a = Args.GetItem(i);
    const TobFunction* b = other->Args.GetItem(i);
    if (!a || !b) {
      if (a || b) return false;
      continue;
    }
    if (!a->IsEqual(b)) return false;
  }
  return IsEqualValue(*other);
}

AnsiString TobFunction::GetDisplayName() const { return GetId(); }

AnsiString TobFunction::GetCompactName() const {
  AnsiString s = GetDisplayName();
  std::erase(s, ' ');
  return s;
}

uint8_t TobFunction::GetResultDozoType() const { return FieldTypeToDozoType(GetResultFieldType()); }

TFieldType TobFunction::GetArgType(int32_t i) const {
  const auto types = GetArgTypes();
  return i >= 0 && static_cast<size_t>(i) < types.size() ? types[static_cast<size_t>(i)] : ftUnknown;
}

AnsiString TobFunction::GetArgTypeName(int32_t i) const {
  switch (GetArgType(i)) {
    case ftString:
    case ftWideString:
      return "String";
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
      return "Number";
    case ftBoolean:
      return "Boolean";
    case ftDate:
      return "Date";
    case ftTime:
      return "Time";
    case ftDateTime:
      return "DateTime";
    case ftMemo:
      return "Text";
    default:
      return "Value";
  }
}

AnsiString TobFunction::GetArgName(int32_t i) const {
  const AnsiString own = GetArgTypeName(i);
  const int32_t n = static_cast<int32_t>(GetArgTypes().size());
  int32_t same = 0, ordinal = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (GetArgTypeName(k) == own) {
      ++same;
      if (k <= i) ordinal = same;
    }
  }
  AnsiString name = WideToAnsi(TranslateText("OB_Function", AnsiToWide(own)));
  if (same > 1) name += std::to_string(ordinal);
  return name;
}

AnsiString TobFunction::GetArgCaption(int32_t i) const {
  AnsiString caption = GetArgName(i);
  const AnsiString typeName = WideToAnsi(FieldTypeName(GetArgType(i)));
  if (!typeName.empty() && caption.find(typeName) == AnsiString::npos) caption += ": " + typeName;
  if (TobFunctionPtr def = CreateDefaultArg(i)) caption += " (default " + WideToAnsi(def->GetFormulaText()) + ")";
  return caption;
}

// ---- TobFunction: tree operations -------------------------------------------------------------

int32_t TobFunction::GetValueCount(TobEvalCallback cb) {
  int32_t n = 0;
  for (int32_t i = 0; i < Args.Count(); ++i)
    if (TobFunction* a = Args.GetItem(i)) n = std::max(n, a->GetValueCount(cb));
  return n;
}

bool TobFunction::TreatsListAsWhole() const {
  for (int32_t i = 0; i < Args.Count(); ++i)
    if (const TobFunction* a = Args.GetItem(i); a && a->TreatsListAsWhole()) return true;
  return false;
}

uint8_t TobFunction::GetDataDependency() const {
  uint8_t result = 0;
  for (int32_t i = 0; i < Args.Count(); ++i) {
    const TobFunction* a = Args.GetItem(i);
    if (!a) continue;
    const uint8_t d = a->GetDataDependency();
    if (d == 2) return 2;
    if (d == 1) result = 1;
  }
  return result;
}

TobFunctionPtr TobFunction::Clone() const {
  TobFunctionPtr copy = CreateCopy(GetClass(), Args);
  copy->ValuePosition = ValuePosition;
  copy->AssignValue(*this);
  return copy;
}

uint8_t TobFunction::GetDataDependency(const TobGridMoveInfo& info) const {
  uint8_t result = mdCarried;
  for (int32_t i = 0; i < Args.Count(); ++i) {
    const TobFunction* a = Args.GetItem(i);
    if (!a) continue;
    const uint8_t d = a->GetDataDependency(info);
    if (d == mdNotCarried) return mdNotCarried;
    result = std::max(result, d);
  }
  const uint8_t own = GetDataDependency();
  if (own > TobFunction::GetDataDependency()) result = std::max(result, MoveDependencyOfDataDependency(own));
  return result;
}

TobFunctionPtr TobFunction::Clone(const TobGridMoveInfo& info) const {
  TobFunctionPtr copy = GetClass().New();
  copy->Args.Clear();
  copy->Args.Reserve(Args.Count());
  for (int32_t i = 0; i < Args.Count(); ++i) {
    const TobFunction* a = Args.GetItem(i);
    copy->Args.Add(a ? a->Clone(info) : nullptr);
  }
  copy->ValuePosition = ValuePosition;
  copy->AssignValue(*this);
  return copy;
}

TobFunctionPtr TobFunction::CreateWithArgs(const TobFuncClass& cls, TobArgs args) {
  TobFunctionPtr node = cls.New();
  node->Args = std::move(args);
  return node;
}

TobFunctionPtr TobFunction::CreateCopy(const TobFuncClass& cls, const TobArgs& args) {
  TobFunctionPtr node = cls.New();
  // A class whose constructor adds arguments of its own is given exactly the copied list.
  node->Args.Clear();
  node->Args.Reserve(args.Count());
  for (int32_t i = 0; i < args.Count(); ++i) {
    const TobFunction* a = args.GetItem(i);
    node->Args.Add(a ? a->Clone() : nullptr);
  }
  return node;
}

void TobFunction::ForEach(TForEachProc proc, void* data) {
  ForEachNode([&](TobFunction& n) { proc(n, data); });
}

TobMvPosition GetValuePosition(TobFunction& node, TobEvalCallback cb) {
  if (cb) cb(node);
  return node.ValuePosition;
}

// ---- Families ---------------------------------------------------------------------------------

DOZO_FUNC_ABSTRACT_IMPL(TobVariant, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobString, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobWideString, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobNumeric, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobInteger, TobNumeric)
DOZO_FUNC_ABSTRACT_IMPL(TobFloat, TobNumeric)
DOZO_FUNC_ABSTRACT_IMPL(TobDateTime, TobFloat)
DOZO_FUNC_ABSTRACT_IMPL(TobBoolean, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobDozoFunc, TobFunction)

namespace {

// One typed read into a data-file value whose DataType the caller has set: a false read is a
// null, and so is a raised null, which still goes on to the caller.
template <class T, class Read, class Store>
bool ReadIntoDozoValue(TDozoVariant& out, Read read, Store store) {
  T v;
  bool ok;
  try {
    ok = read(v);
  } catch (const EFuncIsNull&) {
    out.IsNull = true;
    throw;
  }
  out.IsNull = !ok;
  if (ok) store(v);
  return ok;
}

// One typed read into a Variant: an invalid operation shows as "#VALUE!" instead of failing.
template <class T, class Read, class Store>
bool ReadIntoVariant(Read read, Store store, Variant& out) {
  try {
    T v;
    if (!read(v)) return false;
    store(v);
  } catch (const EInvalidOp&) {
    out = AnsiString("#VALUE!");
  }
  return true;
}

// A text read into the data-file value's own text: a false read, a raised null (which still goes on
// to the caller) and the empty text are nulls.
template <class Read, class Text>
bool ReadTextIntoDozoValue(TDozoVariant& out, Read read, const Text& text) {
  bool ok;
  try {
    ok = read();
  } catch (const EFuncIsNull&) {
    out.IsNull = true;
    throw;
  }
  if (!ok) {
    out.IsNull = true;
    return false;
  }
  out.IsNull = text.empty();
  return true;
}

}  // namespace

// TobVariant
bool TobVariant::TryAsVariant(TobEvalCallback, Variant&) { Abstract(*this, "AsVariant"); }

bool TobVariant::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  Variant v;
  bool ok;
  try {
    ok = TryAsVariant(cb, v);
  } catch (const EFuncIsNull&) {
    out.IsNull = true;
    throw;
  }
  if (!ok) {
    out.IsNull = true;
    return false;
  }
  VariantToDozoVariantAuto(v, out);
  return true;
}

bool TobVariant::TryAsWideString(TobEvalCallback cb, WideString& out) {
  TDozoVariant v;
  if (!TryAsDozoValue(cb, v)) return false;
  out = DozoVariantToWideStr(v, u",");
  return true;
}

// TobString
bool TobString::TryAsString(TobEvalCallback, AnsiString& out) {
  out.clear();
  return true;
}

bool TobString::TryAsVariant(TobEvalCallback cb, Variant& out) {
  AnsiString s;
  if (!TryAsString(cb, s)) return false;
  out = std::move(s);
  return true;
}

bool TobString::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  out.DataType = dzString;
  return ReadTextIntoDozoValue(out, [&] { return TryAsString(cb, out.AsString); }, out.AsString);
}

// TobWideString
bool TobWideString::TryAsWideString(TobEvalCallback, WideString& out) {
  out.clear();
  return true;
}

bool TobWideString::TryAsVariant(TobEvalCallback cb, Variant& out) {
  WideString s;
  if (!TryAsWideString(cb, s)) return false;
  out = std::move(s);
  return true;
}

bool TobWideString::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString s;
  if (!TryAsWideString(cb, s)) return false;
  out = WideToAnsi(s);
  return true;
}

bool TobWideString::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  out.DataType = dzWideString;
  return ReadTextIntoDozoValue(out, [&] { return TryAsWideString(cb, out.AsWideString); }, out.AsWideString);
}

// TobNumeric
bool TobNumeric::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  return GetResultFieldType() == ftInteger ? IntegerDozoValue(cb, out) : FloatDozoValue(cb, out);
}

bool TobNumeric::TryAsVariant(TobEvalCallback cb, Variant& out) {
  return GetResultFieldType() == ftInteger ? IntegerVariant(cb, out) : FloatVariant(cb, out);
}

bool TobNumeric::IntegerDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  out.DataType = dzInteger;
  return ReadIntoDozoValue<int32_t>(
      out, [&](int32_t& v) { return TryAsInteger(cb, v); }, [&](int32_t v) { out.SetAsInteger(v); });
}

bool TobNumeric::FloatDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  out.DataType = dzFloat;
  return ReadIntoDozoValue<double>(
      out, [&](double& v) { return TryAsFloat(cb, v); }, [&](double v) { out.SetAsDouble(v); });
}

bool TobNumeric::IntegerVariant(TobEvalCallback cb, Variant& out) {
  return ReadIntoVariant<int32_t>([&](int32_t& v) { return TryAsInteger(cb, v); }, [&](int32_t v) { out = v; },
                                  out);
}

bool TobNumeric::FloatVariant(TobEvalCallback cb, Variant& out) {
  return ReadIntoVariant<double>([&](double& v) { return TryAsFloat(cb, v); }, [&](double v) { out = v; }, out);
}

// TobInteger
bool TobInteger::TryAsFloat(TobEvalCallback cb, double& out) {
  int32_t v;
  if (!TryAsInteger(cb, v)) return false;
  out = v;
  return true;
}

// TobFloat
bool TobFloat::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double v;
  if (!TryAsFloat(cb, v)) return false;
  const int64_t f = Floor(v);  // EInvalidOp for NaN and infinities
  if (f < std::numeric_limits<int32_t>::min() || f > std::numeric_limits<int32_t>::max())
    throw EInvalidOp("Invalid floating point operation");
  out = static_cast<int32_t>(f);
  return true;
}

// TobDateTime
bool TobDateTime::TryAsFloat(TobEvalCallback cb, double& out) { return TryAsDateTime(cb, out); }

bool TobDateTime::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  const TFieldType rt = GetResultFieldType();
  out.DataType = rt == ftDate ? dzDate : (rt == ftTime ? dzTime : dzDateTime);
  return ReadIntoDozoValue<double>(
      out, [&](double& v) { return TryAsDateTime(cb, v); },
      [&](double v) {
        out.SetAsDateTime(v);
        out.ClearTimeZone();
      });
}

bool TobDateTime::TryAsVariant(TobEvalCallback cb, Variant& out) {
  return ReadIntoVariant<double>([&](double& v) { return TryAsDateTime(cb, v); },
                                 [&](double v) { out = Variant::FromDateTime(v); }, out);
}

bool TobDateTime::TryAsString(TobEvalCallback cb, AnsiString& out) {
  double v;
  if (!TryAsDateTime(cb, v)) return false;
  const TFieldType rt = GetResultFieldType();
  WideString s;
  if (rt == ftDate)
    s = DateToStr(v);
  else if (rt == ftTime)
    s = TimeToStr(v);
  else if (std::trunc(v) == 0)
    s = TimeToStr(v);
  else if (v != std::trunc(v))
    s = DateTimeToStr(v);
  else
    s = DateToStr(v);
  out = WideToAnsi(s);
  return true;
}

// TobBoolean
bool TobBoolean::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  out.DataType = dzBoolean;
  return ReadIntoDozoValue<bool>(
      out, [&](bool& v) { return TryAsBoolean(cb, v); }, [&](bool v) { out.SetAsBoolean(v); });
}

bool TobBoolean::TryAsVariant(TobEvalCallback cb, Variant& out) {
  try {
    bool v;
    if (TryAsBoolean(cb, v))
      out = v;
    else
      out = Variant::Null();
  } catch (const EFuncIsNull&) {
    out = Variant::Null();
  } catch (const EVariantError&) {
    out = false;
  } catch (const EInvalidOp&) {
    out = AnsiString("#VALUE!");
  }
  return true;
}

bool TobBoolean::TryAsString(TobEvalCallback cb, AnsiString& out) {
  bool v;
  if (!TryAsBoolean(cb, v)) return false;
  out = BoolToStr(v, true);
  return true;
}

// TobDozoFunc
bool TobDozoFunc::TryAsDozoValue(TobEvalCallback, TDozoVariant&) { Abstract(*this, "AsDozoValue"); }

bool TobDozoFunc::TryAsVariant(TobEvalCallback cb, Variant& out) {
  TDozoVariant v;
  if (!TryAsDozoValue(cb, v) || v.IsNull) return false;
  out = DozoVariantToVariant(v);
  return true;
}

bool TobDozoFunc::TryAsString(TobEvalCallback cb, AnsiString& out) {
  TDozoVariant v;
  if (!TryAsDozoValue(cb, v)) return false;
  out = v.IsNull ? AnsiString() : DozoVariantToStr(v, ",");
  return true;
}

bool TobDozoFunc::TryAsWideString(TobEvalCallback cb, WideString& out) {
  TDozoVariant v;
  if (!TryAsDozoValue(cb, v)) return false;
  out = v.IsNull ? WideString() : DozoVariantToWideStr(v, u",");
  return true;
}

}  // namespace dozo
