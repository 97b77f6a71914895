// Constants, variables and the record number.
#include <charconv>
#include <climits>
#include <cmath>

#include "OB_Function.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobIntegerConst, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobFloatConst, TobFloat)
DOZO_FUNC_CLASS_IMPL(TobStringConst, TobString)
DOZO_FUNC_CLASS_IMPL(TobWideStringConst, TobWideString)
DOZO_FUNC_CLASS_IMPL(TobBooleanConst, TobBoolean)
DOZO_FUNC_CLASS_IMPL(TobVariantConst, TobVariant)
DOZO_FUNC_CLASS_IMPL(TobIntegerVariable, TobIntegerConst)
DOZO_FUNC_CLASS_IMPL(TobFloatVariable, TobFloatConst)
DOZO_FUNC_CLASS_IMPL(TobBooleanVariable, TobBooleanConst)
DOZO_FUNC_CLASS_IMPL(TobStringVariable, TobStringConst)
DOZO_FUNC_CLASS_IMPL(TobVariantVariable, TobVariantConst)
DOZO_FUNC_CLASS_IMPL(TobWideStringVariable, TobWideStringConst)
DOZO_FUNC_CLASS_IMPL(TobRecordNumber, TobInteger)

namespace {
const WideString* FindParam(const TobFuncParams& params, std::u16string_view name) {
  for (const TobFuncParam& p : params)
    if (p.Name == name) return &p.Value;
  return nullptr;
}
TobFuncParams ValueParam(WideString value) { return TobFuncParams{{u"Value", std::move(value)}}; }
}  // namespace

bool LiteralText(const TobFunction* a, WideString& out) {
  if (!a) return false;
  if (&a->GetClass() == &TobStringConst::Class()) {
    out = AnsiToWide(static_cast<const TobStringConst*>(a)->Value);
    return true;
  }
  if (&a->GetClass() == &TobWideStringConst::Class()) {
    out = static_cast<const TobWideStringConst*>(a)->Value;
    return true;
  }
  return false;
}

bool LiteralInteger(const TobFunction* a, int32_t& out) {
  if (!a) return false;
  if (&a->GetClass() == &TobIntegerConst::Class()) {
    out = static_cast<const TobIntegerConst*>(a)->Value;
    return true;
  }
  // A negative number reads as a minus applied to the literal.
  if (a->GetClass().Id() == "IntUnaryMinus" && a->Args.Count() == 1 && LiteralInteger(a->Args.GetItem(0), out) &&
      out != INT32_MIN) {
    out = -out;
    return true;
  }
  return false;
}

// ---- Integer ----------------------------------------------------------------------------------

WideString TobIntegerConst::GetFormulaText() const { return IntToStrW(Value); }
TobFuncParams TobIntegerConst::GetParams() const { return ValueParam(IntToStrW(Value)); }
void TobIntegerConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) {
    int32_t n;
    if (TryStrToInt(std::u16string_view(*v), n)) Value = n;
  }
}
bool TobIntegerConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobIntegerConst&>(other).Value;
}
void TobIntegerConst::AssignValue(const TobFunction& source) {
  Value = static_cast<const TobIntegerConst&>(source).Value;
}

// ---- Float ------------------------------------------------------------------------------------

namespace {
thread_local const TFormatSettings* gFormulaTextSettings = nullptr;
}  // namespace

const TFormatSettings& FormulaTextSettings() {
  return gFormulaTextSettings ? *gFormulaTextSettings : DefaultFormatSettings();
}
TFormulaTextSettings::TFormulaTextSettings(const TFormatSettings& settings) : previous_(gFormulaTextSettings) {
  gFormulaTextSettings = &settings;
}
TFormulaTextSettings::~TFormulaTextSettings() { gFormulaTextSettings = previous_; }

WideString FloatConstText(double value) {
  const TFormatSettings& fs = FormulaTextSettings();
  WideString text = FormatFloat(std::u16string_view(u"#0.##"), value, fs);
  double back;
  if (!std::isfinite(value)) return text;
  if (TryStrToFloat(std::u16string_view(text), back, fs) && back == value) {
    // A whole number keeps a decimal part, or it would read back as an integer constant (and
    // 7.0 / 2 as an integer division).
    int32_t whole;
    if (TryStrToInt(std::u16string_view(text), whole)) text += WideString(1, fs.DecimalSeparator) + u"0";
    return text;
  }
  // More than two decimals: the shortest digits that read back exactly.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  WideString shortest;
  for (const char* p = buf; p < res.ptr; ++p) shortest += *p == '.' ? fs.DecimalSeparator : static_cast<char16_t>(*p);
  return shortest;
}

WideString ExactFloatText(double value, WideChar decimalSeparator) {
  if (!std::isfinite(value)) return FloatToStrFW(value, ffGeneral, 15, 0);
  // Fixed notation with the fewest digits that read back as the same double.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  WideString text;
  for (const char* p = buf; p < res.ptr; ++p) text += *p == '.' ? decimalSeparator : static_cast<char16_t>(*p);
  return text;
}

WideString TobFloatConst::GetFormulaText() const { return FloatConstText(Value); }
// The exact value, so that a saved formula computes what it did (older files hold 4 decimals).
TobFuncParams TobFloatConst::GetParams() const {
  return ValueParam(ExactFloatText(Value, DefaultFormatSettings().DecimalSeparator));
}
void TobFloatConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) {
    double d;
    if (TryStrToFloatAnySep(std::u16string_view(*v), d)) Value = d;
  }
}
bool TobFloatConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobFloatConst&>(other).Value;
}
void TobFloatConst::AssignValue(const TobFunction& source) { Value = static_cast<const TobFloatConst&>(source).Value; }

// ---- Strings ----------------------------------------------------------------------------------

WideString TobStringConst::GetFormulaText() const { return u"\"" + AnsiToWide(Value) + u"\""; }
TobFuncParams TobStringConst::GetParams() const { return ValueParam(AnsiToWide(Value)); }
void TobStringConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) Value = WideToAnsi(*v);
}
bool TobStringConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobStringConst&>(other).Value;
}
void TobStringConst::AssignValue(const TobFunction& source) { Value = static_cast<const TobStringConst&>(source).Value; }

WideString TobWideStringConst::GetFormulaText() const { return u"\"" + Value + u"\""; }
TobFuncParams TobWideStringConst::GetParams() const { return ValueParam(AnsiToWide(HexEncodeWide(Value))); }
void TobWideStringConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) Value = HexDecodeWide(WideToAnsi(*v));
}
bool TobWideStringConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobWideStringConst&>(other).Value;
}
void TobWideStringConst::AssignValue(const TobFunction& source) {
  Value = static_cast<const TobWideStringConst&>(source).Value;
}

// ---- Boolean ----------------------------------------------------------------------------------

WideString TobBooleanConst::GetFormulaText() const { return Value ? u"\"TRUE\"" : u"\"FALSE\""; }
TobFuncParams TobBooleanConst::GetParams() const { return ValueParam(Value ? u"1" : u"0"); }
void TobBooleanConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) {
    if (*v == u"1")
      Value = true;
    else if (*v == u"0")
      Value = false;
  }
}
bool TobBooleanConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobBooleanConst&>(other).Value;
}
void TobBooleanConst::AssignValue(const TobFunction& source) { Value = static_cast<const TobBooleanConst&>(source).Value; }

// ---- Variant ----------------------------------------------------------------------------------

bool TobVariantConst::TryAsVariant(TobEvalCallback, Variant& out) {
  if (Value.IsNull()) return false;
  out = Value;
  return true;
}
WideString TobVariantConst::GetFormulaText() const {
  if (&GetClass() != &TobVariantConst::Class()) {
    const WideString text = VarToWideStr(Value);
    return Value.VarType() == varString ? u"\"" + text + u"\"" : text;
  }
  if (Value.IsNull()) return u"VariantConst()";
  const TobFuncParams params = GetParams();
  return u"VariantConst(\"" + params[0].Value + u"\", " + params[1].Value + u")";
}
bool TobVariantConst::SetFromLiteralArgs(const TobArgs& args) {
  if (args.Count() == 0) {
    Value = Variant::Null();
    return true;
  }
  WideString text;
  int32_t type;
  if (args.Count() != 2 || !LiteralText(args.GetItem(0), text) || !LiteralInteger(args.GetItem(1), type)) return false;
  Value = Variant::Null();
  SetParams({{u"Value", text}, {u"VarType", IntToStrW(type)}});
  return !Value.IsNull() || text == u"NULL_VALUE";
}
// "Value" and, so that the constant reads back with its type, "VarType" (older files have none
// and read as text).
TobFuncParams TobVariantConst::GetParams() const {
  if (Value.IsNull()) return ValueParam(u"NULL_VALUE");
  const TVarType type = Value.VarType();
  WideString text;
  switch (type) {
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      text = ExactFloatText(Value.AsDouble(), u'.');
      break;
    case varBoolean:
      text = Value.AsBoolean() ? u"1" : u"0";
      break;
    default:
      text = VarToWideStr(Value);
      break;
  }
  return TobFuncParams{{u"Value", std::move(text)}, {u"VarType", IntToStrW(type)}};
}
void TobVariantConst::SetParams(const TobFuncParams& params) {
  const WideString* v = FindParam(params, u"Value");
  if (!v) return;
  if (*v == u"NULL_VALUE") {
    Value = Variant::Null();
    return;
  }
  int32_t type = -1;
  if (const WideString* t = FindParam(params, u"VarType")) {
    if (!TryStrToInt(std::u16string_view(*t), type)) type = -1;
  }
  const std::u16string_view text(*v);
  switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
      int64_t n;
      if (!TryStrToInt64(text, n)) return;
      if (type != varInt64 && n >= INT32_MIN && n <= INT32_MAX)
        Value = Variant(static_cast<int32_t>(n));
      else
        Value = Variant(n);
      return;
    }
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate: {
      double d;
      if (!TryStrToFloatAnySep(text, d)) return;
      Value = type == varDate ? Variant::FromDateTime(d) : Variant(d);
      return;
    }
    case varBoolean:
      if (*v == u"1" || *v == u"0") Value = Variant(*v == u"1");
      return;
    case varString:
      Value = Variant(WideToAnsi(*v));
      return;
    case varEmpty:
      Value = Variant();
      return;
    default:
      Value = *v;
      return;
  }
}
bool TobVariantConst::IsEqualValue(const TobFunction& other) const {
  // A text that is no number against a number is simply a different constant.
  try {
    return VariantsEqual(Value, static_cast<const TobVariantConst&>(other).Value);
  } catch (const EVariantError&) {
    return false;
  }
}
void TobVariantConst::AssignValue(const TobFunction& source) { Value = static_cast<const TobVariantConst&>(source).Value; }

// ---- Variables and the record number ----------------------------------------------------------

bool TobVariantVariable::TryAsVariant(TobEvalCallback cb, Variant& out) {
  if (cb) cb(*this);
  return TobVariantConst::TryAsVariant(cb, out);
}

bool TobWideStringVariable::TryAsWideString(TobEvalCallback cb, WideString& out) {
  if (!cb) throw EFuncException("A wide-string variable is read without an evaluation callback");
  cb(*this);
  out = Value;
  return true;
}

bool TobRecordNumber::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  if (!cb) throw EFuncException("The record number is read without an evaluation callback");
  cb(*this);
  out = Value;
  return true;
}

void TobRecordNumber::AssignValue(const TobFunction& source) { Value = static_cast<const TobRecordNumber&>(source).Value; }

}  // namespace dozo
