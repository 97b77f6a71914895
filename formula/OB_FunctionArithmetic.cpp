// Arithmetic operators, Min and Max.
#include <cmath>
#include <limits>

#include "OB_Function.h"
#include "RtlMath.h"

namespace dozo {

DOZO_FUNC_ABSTRACT_IMPL(TobNumericOf2Args, TobNumeric)
DOZO_FUNC_ABSTRACT_IMPL(TobArithmetic, TobNumericOf2Args)
DOZO_FUNC_ABSTRACT_IMPL(TobSummation, TobArithmetic)
DOZO_FUNC_ABSTRACT_IMPL(TobMultiplication, TobArithmetic)
DOZO_FUNC_CLASS_IMPL(TobPlus, TobSummation)
DOZO_FUNC_CLASS_IMPL(TobIntegerPlus, TobPlus)
DOZO_FUNC_CLASS_IMPL(TobMinus, TobSummation)
DOZO_FUNC_CLASS_IMPL(TobIntegerMinus, TobMinus)
DOZO_FUNC_CLASS_IMPL(TobMultiply, TobMultiplication)
DOZO_FUNC_CLASS_IMPL(TobIntMultiply, TobMultiply)
DOZO_FUNC_CLASS_IMPL(TobDivide, TobMultiplication)
DOZO_FUNC_CLASS_IMPL(TobIntDivide, TobDivide)
DOZO_FUNC_CLASS_IMPL(TobRemainder, TobMultiplication)
DOZO_FUNC_CLASS_IMPL(TobPower, TobArithmetic)
DOZO_FUNC_CLASS_IMPL(TobIntPower, TobPower)
DOZO_FUNC_ABSTRACT_IMPL(TobNumericFuncOf2Args, TobNumericOf2Args)
DOZO_FUNC_CLASS_IMPL(TobMin, TobNumericFuncOf2Args)
DOZO_FUNC_CLASS_IMPL(TobIntegerMin, TobMin)
DOZO_FUNC_CLASS_IMPL(TobMax, TobNumericFuncOf2Args)
DOZO_FUNC_CLASS_IMPL(TobIntegerMax, TobMax)

namespace {
constexpr TFieldType kFloatFloat[] = {ftFloat, ftFloat};
constexpr TFieldType kIntInt[] = {ftInteger, ftInteger};
constexpr TFieldType kFloatInt[] = {ftFloat, ftInteger};

// The floating-point errors the platform's FPU raised: an infinite result of finite operands
// overflows, a NaN of non-NaN operands is an invalid operation.
inline double Checked(double r, double a, double b) {
  if (std::isfinite(r)) [[likely]]
    return r;
  if (std::isnan(r)) {
    if (!std::isnan(a) && !std::isnan(b)) throw EInvalidOp("Invalid floating point operation");
  } else if (std::isfinite(a) && std::isfinite(b)) {
    throw EOverflow("Floating point overflow");
  }
  return r;
}

inline int32_t ToInt32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) RaiseIntOverflow();
  return static_cast<int32_t>(v);
}

// Toward zero; EobIntOverflow outside 32 bits, EInvalidOp for NaN.
inline int32_t TruncToInt32(double v) {
  if (std::isinf(v) || (!std::isnan(v) && std::fabs(v) >= 2147483649.0)) RaiseIntOverflow();
  return ToInt32(Trunc(v));
}

// The null rule of Plus, Minus, Min and Max: a null first operand counts as zero, a null second
// operand gives the first value, both null is null. Op is applied only when both are present.
template <class T, class Read, class Op>
inline bool NullTolerant(TobFunction& self, TobEvalCallback cb, T& out, Read read, Op op) {
  T a, b;
  const bool aNull = !read(self.Arg(0), cb, a);
  if (aNull) a = T(0);
  if (!read(self.Arg(1), cb, b)) {
    if (aNull) return false;
    out = a;
    return true;
  }
  out = op(a, b);
  return true;
}

// Min and Max leave a null operand out entirely: the other operand is the result.
template <class T, class Read, class Op>
inline bool NullSkipping(TobFunction& self, TobEvalCallback cb, T& out, Read read, Op op) {
  T a, b;
  const bool aNull = !read(self.Arg(0), cb, a);
  const bool bNull = !read(self.Arg(1), cb, b);
  if (aNull && bNull) return false;
  out = aNull ? b : (bNull ? a : op(a, b));
  return true;
}

constexpr auto kReadF = &TobFunction::ReadFloat;
constexpr auto kReadI = &TobFunction::ReadInteger;
}  // namespace

std::span<const TFieldType> TobNumericOf2Args::GetArgTypes() const { return kFloatFloat; }
std::span<const TFieldType> TobIntegerPlus::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobIntegerMinus::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobIntMultiply::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobIntDivide::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobRemainder::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobIntPower::GetArgTypes() const { return kFloatInt; }
WideString TobIntPower::GetFormulaText() const {
  auto arg = [this](int32_t i) {
    const TobFunction* a = Args.GetItem(i);
    return a ? a->GetFormulaText() : WideString(u"(...)");
  };
  return u"IntPower(" + arg(0) + u", " + arg(1) + u")";
}
std::span<const TFieldType> TobIntegerMin::GetArgTypes() const { return kIntInt; }
std::span<const TFieldType> TobIntegerMax::GetArgTypes() const { return kIntInt; }

AnsiString TobArithmetic::GetCompactName() const {
  AnsiString s = GetDisplayName();
  const size_t blank = s.find(' ');
  if (blank != AnsiString::npos) s.resize(blank);
  return s;
}

bool TobArithmetic::TryAsVariant(TobEvalCallback cb, Variant& out) {
  try {
    const TobFunction* a = Args.GetItem(0);
    const TobFunction* b = Args.GetItem(1);
    if (a && b && a->GetClass().InheritsFrom(TobInteger::Class()) && b->GetClass().InheritsFrom(TobInteger::Class())) {
      try {
        int32_t v;
        if (!TryAsInteger(cb, v)) return false;
        out = v;
        return true;
      } catch (const EFuncIsNull&) {
        throw;
      } catch (const Exception&) {
        // An integer failure (overflow above all) falls back to the double.
      }
    }
    double v;
    if (!TryAsFloat(cb, v)) return false;
    out = v;
    return true;
  } catch (const EFuncIsNull&) {
    throw;
  } catch (const Exception&) {
    out = AnsiString("#VALUE!");
    return true;
  }
}

// ---- Summation --------------------------------------------------------------------------------

bool TobPlus::TryAsFloat(TobEvalCallback cb, double& out) {
  return NullTolerant(*this, cb, out, kReadF, [](double a, double b) { return Checked(a + b, a, b); });
}
bool TobPlus::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  return NullTolerant(*this, cb, out, kReadI, [](int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) RaiseIntOverflow();
    return r;
  });
}
bool TobMinus::TryAsFloat(TobEvalCallback cb, double& out) {
  return NullTolerant(*this, cb, out, kReadF, [](double a, double b) { return Checked(a - b, a, b); });
}
bool TobMinus::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  return NullTolerant(*this, cb, out, kReadI, [](int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) RaiseIntOverflow();
    return r;
  });
}

// ---- Multiplication ---------------------------------------------------------------------------

bool TobMultiply::TryAsFloat(TobEvalCallback cb, double& out) {
  double a, b;
  if (!Arg(0).TryAsFloat(cb, a) || !Arg(1).TryAsFloat(cb, b)) return false;
  out = Checked(a * b, a, b);
  return true;
}
bool TobMultiply::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t a, b;
  if (!Arg(1).TryAsInteger(cb, b) || !Arg(0).TryAsInteger(cb, a)) return false;
  out = ToInt32(static_cast<int64_t>(a) * b);
  return true;
}

bool TobDivide::TryAsFloat(TobEvalCallback cb, double& out) {
  double a, b;
  if (!Arg(0).TryAsFloat(cb, a) || !Arg(1).TryAsFloat(cb, b)) return false;
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  out = Checked(a / b, a, b);
  return true;
}
bool TobDivide::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double v;
  if (!TryAsFloat(cb, v)) return false;
  out = TruncToInt32(v);
  return true;
}

namespace {
inline bool ReadIntPair(TobFunction& self, TobEvalCallback cb, int32_t& a, int32_t& b) {
  if (!self.Arg(0).TryAsInteger(cb, a) || !self.Arg(1).TryAsInteger(cb, b)) return false;
  if (b == 0) throw EDivByZero("Division by zero");
  // The one quotient that does not fit: -2147483648 / -1 (its remainder is refused with it).
  if (b == -1 && a == std::numeric_limits<int32_t>::min()) RaiseIntOverflow();
  return true;
}
}  // namespace

bool TobIntDivide::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t a, b;
  if (!ReadIntPair(*this, cb, a, b)) return false;
  out = a / b;
  return true;
}

bool TobRemainder::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t a, b;
  if (!ReadIntPair(*this, cb, a, b)) return false;
  out = a % b;
  return true;
}
bool TobRemainder::TryAsFloat(TobEvalCallback cb, double& out) {
  int32_t v;
  if (!TryAsInteger(cb, v)) return false;
  out = v;
  return true;
}

// ---- Power ------------------------------------------------------------------------------------

AnsiString TobPower::GetArgName(int32_t i) const {
  if (i == 0) return "Base";
  if (i == 1) return "Exponent";
  return TobArithmetic::GetArgName(i);
}
bool TobPower::TryAsFloat(TobEvalCallback cb, double& out) {
  double a, b;
  if (!Arg(0).TryAsFloat(cb, a) || !Arg(1).TryAsFloat(cb, b)) return false;
  out = Power(a, b);
  return true;
}
bool TobPower::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double v;
  if (!TryAsFloat(cb, v)) return false;
  out = TruncToInt32(v);
  return true;
}
bool TobPower::TryAsVariant(TobEvalCallback cb, Variant& out) {
  if (!TobArithmetic::TryAsVariant(cb, out)) return false;
  if (out.VarType() != varInteger) return true;
  double exact;
  try {
    if (!TryAsFloat(cb, exact)) return false;
  } catch (const EFuncIsNull&) {
    throw;
  } catch (const Exception&) {
    return true;
  }
  if (exact != static_cast<double>(out.AsInteger())) out = exact;
  return true;
}
bool TobIntPower::TryAsFloat(TobEvalCallback cb, double& out) {
  double a;
  int32_t b;
  if (!Arg(0).TryAsFloat(cb, a) || !Arg(1).TryAsInteger(cb, b)) return false;
  out = IntPower(a, b);
  return true;
}

// ---- Min and Max ------------------------------------------------------------------------------

bool TobMin::TryAsFloat(TobEvalCallback cb, double& out) {
  return NullSkipping(*this, cb, out, kReadF, [](double a, double b) { return a < b ? a : b; });
}
bool TobMin::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  return NullSkipping(*this, cb, out, kReadI, [](int32_t a, int32_t b) { return a < b ? a : b; });
}
bool TobMax::TryAsFloat(TobEvalCallback cb, double& out) {
  return NullSkipping(*this, cb, out, kReadF, [](double a, double b) { return a > b ? a : b; });
}
bool TobMax::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  return NullSkipping(*this, cb, out, kReadI, [](int32_t a, int32_t b) { return a > b ? a : b; });
}

}  // namespace dozo
