// One-argument numeric functions.
#include "OB_FunctionNumeric.h"

#include <cmath>

#include "RtlMath.h"

namespace dozo {

DOZO_FUNC_ABSTRACT_IMPL(TobFloatToInt, TobIntegerFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobFloatToFloat, TobFloatFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobIntToInt, TobIntegerFunc)
DOZO_FUNC_CLASS_IMPL(TobCeil, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobFloor, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobRound, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobTrunc, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobFract, TobFloatToFloat)
DOZO_FUNC_CLASS_IMPL(TobAbs, TobFloatToFloat)
DOZO_FUNC_CLASS_IMPL(TobIntAbs, TobIntToInt)
DOZO_FUNC_CLASS_IMPL(TobUnaryMinus, TobFloatToFloat)
DOZO_FUNC_CLASS_IMPL(TobIntUnaryMinus, TobIntToInt)

namespace {
constexpr TFieldType kFloat[] = {ftFloat};
constexpr TFieldType kInt[] = {ftInteger};

// 32-bit two's-complement negation: INT_MIN stays INT_MIN, as the original machine arithmetic did.
int32_t WrapNeg(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }
}  // namespace

std::span<const TFieldType> TobFloatToInt::GetArgTypes() const { return kFloat; }
std::span<const TFieldType> TobFloatToFloat::GetArgTypes() const { return kFloat; }
std::span<const TFieldType> TobIntToInt::GetArgTypes() const { return kInt; }

bool TobFloatToInt::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double v;
  if (!Arg(0).TryAsFloat(cb, v)) return false;
  out = Convert(v);
  return true;
}

bool TobFloatToInt::TryAsVariant(TobEvalCallback cb, Variant& out) {
  try {
    return TobIntegerFunc::TryAsVariant(cb, out);
  } catch (const EobIntOverflow&) {
    out = AnsiString("#VALUE!");
    return true;
  }
}

bool TobFloatToFloat::TryAsFloat(TobEvalCallback cb, double& out) {
  double v;
  if (!Arg(0).TryAsFloat(cb, v)) return false;
  out = Convert(v);
  return true;
}

bool TobIntToInt::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t v;
  if (!Arg(0).TryAsInteger(cb, v)) return false;
  out = Convert(v);
  return true;
}

int32_t TobCeil::Convert(double value) const { return FloatToInt32(value, &Ceil); }
int32_t TobFloor::Convert(double value) const { return FloatToInt32(value, &Floor); }
int32_t TobRound::Convert(double value) const { return FloatToInt32(value, &Round); }
int32_t TobTrunc::Convert(double value) const { return FloatToInt32(value, &Trunc); }
double TobFract::Convert(double value) const { return Frac(value); }
double TobAbs::Convert(double value) const { return std::fabs(value); }
int32_t TobIntAbs::Convert(int32_t value) const { return value < 0 ? WrapNeg(value) : value; }
double TobUnaryMinus::Convert(double value) const { return -value; }
int32_t TobIntUnaryMinus::Convert(int32_t value) const { return WrapNeg(value); }

void CollectNumericFunctions(TobFuncCatalog& catalog) {
  for (const TobFuncClass* c : {&TobCeil::Class(), &TobFloor::Class(), &TobRound::Class(), &TobTrunc::Class(),
                                &TobFract::Class(), &TobAbs::Class(), &TobIntAbs::Class(), &TobUnaryMinus::Class(),
                                &TobIntUnaryMinus::Class()})
    catalog.Add(*c);
}

}  // namespace dozo
