// One-argument numeric functions: rounding rules, overflow, nulls, wrapping integer negation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "FormulaTestNodes.h"
#include "OB_FunctionNumeric.h"

namespace dozo {
namespace {
using namespace dozo::test;

template <class T>
std::optional<int32_t> IntOf(TobFunctionPtr arg) {
  T f(std::move(arg));
  return EvalInt(f);
}
template <class T>
std::optional<double> FloatOf(TobFunctionPtr arg) {
  T f(std::move(arg));
  return EvalFloat(f);
}

TEST(NumericFunctions, FloatToInt) {
  struct Case {
    double x;
    int32_t ceil, floor, round, trunc;
  } cases[] = {
      {-1.5, -1, -2, -2, -1}, {1.5, 2, 1, 2, 1},   {0.5, 1, 0, 0, 0},     {2.5, 3, 2, 2, 2},
      {3.5, 4, 3, 4, 3},      {-0.5, 0, -1, 0, 0}, {7.0, 7, 7, 7, 7},     {-2.5, -2, -3, -2, -2},
      {2147483647.0, 2147483647, 2147483647, 2147483647, 2147483647},
      {-2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-2147483648.5, INT32_MIN, 0, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(IntOf<TobCeil>(F(c.x)), c.ceil);
    if (c.x != -2147483648.5) { EXPECT_EQ(IntOf<TobFloor>(F(c.x)), c.floor); }
    EXPECT_EQ(IntOf<TobRound>(F(c.x)), c.round);
    EXPECT_EQ(IntOf<TobTrunc>(F(c.x)), c.trunc);
  }
  // An integer argument is read as a float.
  EXPECT_EQ(IntOf<TobRound>(I(-9)), -9);
}

// A result that does not fit 32 bits is an overflow, not an undefined cast.
TEST(NumericFunctions, FloatToIntOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {2147483648.0, -2147483649.0, 1e300, -1e300, inf, -inf, std::nan("")}) {
    SCOPED_TRACE(x);
    EXPECT_THROW(IntOf<TobCeil>(F(x)), EobIntOverflow);
    EXPECT_THROW(IntOf<TobFloor>(F(x)), EobIntOverflow);
    EXPECT_THROW(IntOf<TobRound>(F(x)), EobIntOverflow);
    EXPECT_THROW(IntOf<TobTrunc>(F(x)), EobIntOverflow);
  }
  EXPECT_THROW(IntOf<TobFloor>(F(-2147483648.5)), EobIntOverflow);
  EXPECT_THROW(IntOf<TobCeil>(F(2147483647.5)), EobIntOverflow);
  EXPECT_THROW(IntOf<TobRound>(F(2147483647.5)), EobIntOverflow);  // halves to even: 2147483648
  EXPECT_EQ(IntOf<TobTrunc>(F(2147483647.9)), 2147483647);
  // As a Variant the overflow reads "#VALUE!" instead of raising.
  for (double x : {1e10, -1e10, inf, std::nan("")}) {
    SCOPED_TRACE(x);
    Variant v = Make<TobRound>(F(x))->AsVariant();
    EXPECT_EQ(v.VarType(), varString);
    EXPECT_EQ(v.AsAnsiString(), "#VALUE!");
  }
  EXPECT_EQ(Make<TobRound>(F(2.5))->AsVariant().AsInteger(), 2);
}

TEST(NumericFunctions, FloatToFloat) {
  struct Case {
    double x, fract, abs, neg;
  } cases[] = {{-1.25, -0.25, 1.25, 1.25}, {2.75, 0.75, 2.75, -2.75}, {0, 0, 0, 0}, {5, 0, 5, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(*FloatOf<TobFract>(F(c.x)), c.fract);
    EXPECT_DOUBLE_EQ(*FloatOf<TobAbs>(F(c.x)), c.abs);
    EXPECT_DOUBLE_EQ(*FloatOf<TobUnaryMinus>(F(c.x)), c.neg);
  }
  // Fract of a value beyond 64 bits is 0, no range limit.
  EXPECT_EQ(*FloatOf<TobFract>(F(1e300)), 0.0);
}

TEST(NumericFunctions, IntegerForms) {
  struct Case {
    int32_t x, abs, neg;
  } cases[] = {{5, 5, -5}, {-5, 5, 5}, {0, 0, 0}, {INT32_MAX, INT32_MAX, -INT32_MAX},
               // 32-bit wrap: the most negative value stays unchanged.
               {INT32_MIN, INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(IntOf<TobIntAbs>(I(c.x)), c.abs);
    EXPECT_EQ(IntOf<TobIntUnaryMinus>(I(c.x)), c.neg);
  }
}

TEST(NumericFunctions, NullsPassOn) {
  for (NullForm form : {NullForm::Return, NullForm::Raise}) {
    EXPECT_FALSE(IntOf<TobCeil>(NullFloat(form)));
    EXPECT_FALSE(IntOf<TobRound>(NullFloat(form)));
    EXPECT_FALSE(FloatOf<TobFract>(NullFloat(form)));
    EXPECT_FALSE(FloatOf<TobUnaryMinus>(NullFloat(form)));
    EXPECT_FALSE(IntOf<TobIntAbs>(NullInt(form)));
    EXPECT_FALSE(IntOf<TobIntUnaryMinus>(NullInt(form)));
  }
  TobTrunc t(NullFloat());
  EXPECT_THROW(t.AsInteger(), EFuncIsNull);
  // The data value of a null integer result is flagged null before the signal passes on.
  TobRound r(NullFloat(NullForm::Raise));
  TDozoVariant v;
  v.IsNull = false;
  EXPECT_THROW(r.AsDozoValue({}, v), EFuncIsNull);
}

TEST(NumericFunctions, ClassOperations) {
  struct Case {
    TobFunctionPtr f;
    const char* text;
    TFieldType result;
    uint8_t category;
  } cases[] = {
      {Make<TobCeil>(F(1.5)), "Ceil(1.5)", ftInteger, fcMathFunctions},
      {Make<TobFloor>(F(1.5)), "Floor(1.5)", ftInteger, fcMathFunctions},
      {Make<TobRound>(F(1.5)), "Round(1.5)", ftInteger, fcMathFunctions},
      {Make<TobTrunc>(F(1.5)), "Trunc(1.5)", ftInteger, fcMathFunctions},
      {Make<TobFract>(F(1.5)), "Fract(1.5)", ftFloat, fcMathFunctions},
      {Make<TobAbs>(F(1.5)), "Abs(1.5)", ftFloat, fcMathFunctions},
      {Make<TobIntAbs>(I(2)), "Abs(2)", ftInteger, fcMathFunctions},
      {Make<TobUnaryMinus>(F(1.5)), "-(1.5)", ftFloat, fcMathOperators},
      {Make<TobIntUnaryMinus>(I(2)), "-(2)", ftInteger, fcMathOperators},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(c.f->GetFormulaText()), c.text);
    EXPECT_EQ(c.f->GetResultFieldType(), c.result) << c.text;
    EXPECT_EQ(c.f->GetCategory(), c.category) << c.text;
    EXPECT_EQ(c.f->GetPrecedence(), PrecFunction) << c.text;
    EXPECT_EQ(c.f->Clone()->GetFormulaText(), c.f->GetFormulaText());
  }
  EXPECT_EQ(TobCeil::Class().Prototype().GetDisplayName(), "Ceiling");
  EXPECT_EQ(TobFract::Class().Prototype().GetDisplayName(), "Fraction");
  EXPECT_EQ(TobAbs::Class().Prototype().GetDescription(), "the absolute value of the given number");
  EXPECT_EQ(TobRound::Class().Prototype().GetArgType(0), ftFloat);
  EXPECT_EQ(TobIntAbs::Class().Prototype().GetArgType(0), ftInteger);
}

}  // namespace
}  // namespace dozo
