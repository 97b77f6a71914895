// Constants, variables and the record number.
#include <charconv>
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

WideString FloatConstText(double value) {
  const TFormatSettings& fs = DefaultFormatSettings();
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

WideString TobFloatConst::GetFormulaText() const { return FloatConstText(Value); }
TobFuncParams TobFloatConst::GetParams() const { return ValueParam(FloatToStrFW(Value, ffFixed, 8, 4)); }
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
  const WideString text = VarToWideStr(Value);
  return Value.VarType() == varString ? u"\"" + text + u"\"" : text;
}
TobFuncParams TobVariantConst::GetParams() const {
  return ValueParam(Value.IsNull() ? WideString(u"NULL_VALUE") : VarToWideStr(Value));
}
void TobVariantConst::SetParams(const TobFuncParams& params) {
  if (const WideString* v = FindParam(params, u"Value")) {
    if (*v == u"NULL_VALUE")
      Value = Variant::Null();
    else
      Value = *v;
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
