// Arithmetic, Min and Max: the null rule, integer and float forms, overflow and division errors,
// and the Variant form with its "#VALUE!".
#include <gtest/gtest.h>

#include <limits>

#include "FormulaTestNodes.h"

namespace dozo {
namespace {
using namespace dozo::test;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct NullCase {
  const char* name;
  TobFunctionPtr (*build)(NullForm form);
  std::optional<double> asFloat;
};

const NullCase kNullCases[] = {
    {"5 + null", [](NullForm f) { return Make<TobPlus>(F(5), NullFloat(f)); }, 5},
    {"null + 5", [](NullForm f) { return Make<TobPlus>(NullFloat(f), F(5)); }, 5},
    {"null + null", [](NullForm f) { return Make<TobPlus>(NullFloat(f), NullFloat(f)); }, std::nullopt},
    {"null - 5", [](NullForm f) { return Make<TobMinus>(NullFloat(f), F(5)); }, -5},
    {"5 - null", [](NullForm f) { return Make<TobMinus>(F(5), NullFloat(f)); }, 5},
    {"5 * null", [](NullForm f) { return Make<TobMultiply>(F(5), NullFloat(f)); }, std::nullopt},
    {"null * 5", [](NullForm f) { return Make<TobMultiply>(NullFloat(f), F(5)); }, std::nullopt},
    {"null / 2", [](NullForm f) { return Make<TobDivide>(NullFloat(f), F(2)); }, std::nullopt},
    {"2 ^ null", [](NullForm f) { return Make<TobPower>(F(2), NullFloat(f)); }, std::nullopt},
    // A null operand of Min and Max is left out, on either side.
    {"Min(null, 5)", [](NullForm f) { return Make<TobMin>(NullFloat(f), F(5)); }, 5},
    {"Min(5, null)", [](NullForm f) { return Make<TobMin>(F(5), NullFloat(f)); }, 5},
    {"Min(null, null)", [](NullForm f) { return Make<TobMin>(NullFloat(f), NullFloat(f)); }, std::nullopt},
    {"Max(null, -5)", [](NullForm f) { return Make<TobMax>(NullFloat(f), F(-5)); }, -5},
    {"Max(3, null)", [](NullForm f) { return Make<TobMax>(F(3), NullFloat(f)); }, 3},
    {"Min(2, 7)", [](NullForm) { return Make<TobMin>(F(2), F(7)); }, 2},
    {"Max(2, 7)", [](NullForm) { return Make<TobMax>(F(2), F(7)); }, 7},
};

TEST(FunctionArithmetic, NullRuleWithEitherNullForm) {
  for (NullForm form : {NullForm::Return, NullForm::Raise}) {
    for (const NullCase& c : kNullCases) {
      SCOPED_TRACE(c.name);
      TobFunctionPtr f = c.build(form);
      EXPECT_EQ(EvalFloat(*f), c.asFloat);
      if (!c.asFloat) {
        EXPECT_THROW(f->AsFloat(), EFuncIsNull);
      }
    }
  }
}

TEST(FunctionArithmetic, IntegerNullRule) {
  for (NullForm form : {NullForm::Return, NullForm::Raise}) {
    EXPECT_EQ(EvalInt(*Make<TobIntegerPlus>(NullInt(form), I(5))), 5);
    EXPECT_EQ(EvalInt(*Make<TobIntegerMinus>(NullInt(form), I(5))), -5);
    EXPECT_EQ(EvalInt(*Make<TobIntegerPlus>(NullInt(form), NullInt(form))), std::nullopt);
    EXPECT_EQ(EvalInt(*Make<TobIntegerMax>(NullInt(form), I(-5))), -5);
    EXPECT_EQ(EvalInt(*Make<TobIntegerMax>(I(3), NullInt(form))), 3);
    EXPECT_EQ(EvalInt(*Make<TobIntegerMin>(NullInt(form), NullInt(form))), std::nullopt);
    EXPECT_EQ(EvalInt(*Make<TobIntMultiply>(I(5), NullInt(form))), std::nullopt);
  }
}

TEST(FunctionArithmetic, IntegerAndFloatForms) {
  // 7 / 2 over integers is 3, its float form the quotient 3.5; (7 / 2) + 0.5 reads that float.
  auto div = Make<TobIntDivide>(I(7), I(2));
  EXPECT_EQ(div->AsInteger(), 3);
  EXPECT_EQ(div->AsFloat(), 3.5);
  EXPECT_EQ(Make<TobPlus>(Make<TobIntDivide>(I(7), I(2)), F(0.5))->AsFloat(), 4.0);
  EXPECT_EQ(Make<TobDivide>(F(7), I(2))->AsFloat(), 3.5);
  EXPECT_EQ(Make<TobDivide>(F(-7), I(2))->AsInteger(), -3);  // truncated toward zero
  EXPECT_EQ(Make<TobRemainder>(I(7), I(-2))->AsInteger(), 1);
  EXPECT_EQ(Make<TobRemainder>(I(-7), I(2))->AsInteger(), -1);
  EXPECT_EQ(Make<TobRemainder>(I(-7), I(2))->AsFloat(), -1.0);
  EXPECT_EQ(Make<TobIntDivide>(I(-7), I(2))->AsInteger(), -3);
  EXPECT_EQ(Make<TobPower>(I(2), I(3))->AsFloat(), 8.0);
  EXPECT_EQ(Make<TobPower>(I(2), I(30))->AsInteger(), 1073741824);
  EXPECT_EQ(Make<TobIntPower>(F(2), I(10))->AsFloat(), 1024.0);
  EXPECT_EQ(Make<TobFloatConst>(-1.5)->AsInteger(), -2);  // a float's integer is its floor
  EXPECT_EQ(Make<TobIntegerPlus>(I(kMax - 1), I(1))->AsInteger(), kMax);
  EXPECT_EQ(Make<TobIntegerMinus>(I(kMin + 1), I(1))->AsInteger(), kMin);
}

struct ErrorCase {
  const char* name;
  TobFunctionPtr (*build)();
  bool asInteger;
  enum Kind { Overflow, DivByZero, ZeroDivide, InvalidOp, FloatOverflow, FitsMin } kind;
};

const ErrorCase kErrorCases[] = {
    {"65536 * 65536", [] { return Make<TobIntMultiply>(I(65536), I(65536)); }, true, ErrorCase::Overflow},
    {"2 ^ 31", [] { return Make<TobPower>(I(2), I(31)); }, true, ErrorCase::Overflow},
    {"-2 ^ 31 fits", [] { return Make<TobPower>(I(-2), I(31)); }, true, ErrorCase::FitsMin},
    {"max + 1", [] { return Make<TobIntegerPlus>(I(kMax), I(1)); }, true, ErrorCase::Overflow},
    {"plus on floats, integer form", [] { return Make<TobPlus>(F(kMax), F(1)); }, true, ErrorCase::Overflow},
    {"min - 1", [] { return Make<TobIntegerMinus>(I(kMin), I(1)); }, true, ErrorCase::Overflow},
    {"min div -1", [] { return Make<TobIntDivide>(I(kMin), I(-1)); }, true, ErrorCase::Overflow},
    {"min mod -1", [] { return Make<TobRemainder>(I(kMin), I(-1)); }, true, ErrorCase::Overflow},
    {"1e10 / 1, integer form", [] { return Make<TobDivide>(F(1e10), F(1)); }, true, ErrorCase::Overflow},
    {"1 div 0", [] { return Make<TobIntDivide>(I(1), I(0)); }, true, ErrorCase::DivByZero},
    {"1 mod 0", [] { return Make<TobRemainder>(I(1), I(0)); }, true, ErrorCase::DivByZero},
    {"1.0 / 0.0", [] { return Make<TobDivide>(F(1), F(0)); }, false, ErrorCase::ZeroDivide},
    {"0.0 / 0.0", [] { return Make<TobDivide>(F(0), F(0)); }, false, ErrorCase::InvalidOp},
    {"1e308 * 10", [] { return Make<TobMultiply>(F(1e308), F(10)); }, false, ErrorCase::FloatOverflow},
    {"1e308 + 1e308", [] { return Make<TobPlus>(F(1e308), F(1e308)); }, false, ErrorCase::FloatOverflow},
    {"0 ^ -1", [] { return Make<TobPower>(F(0), F(-1)); }, false, ErrorCase::ZeroDivide},
};

TEST(FunctionArithmetic, OverflowAndDivisionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    TobFunctionPtr f = c.build();
    auto run = [&] {
      if (c.asInteger)
        (void)f->AsInteger();
      else
        (void)f->AsFloat();
    };
    switch (c.kind) {
      case ErrorCase::Overflow:
        try {
          run();
          ADD_FAILURE() << "no overflow";
        } catch (const EobIntOverflow& e) {
          EXPECT_TRUE(e.Message().empty());
          EXPECT_STREQ(e.ClassName(), "EobIntOverflow");
        }
        EXPECT_THROW(run(), EIntOverflow);
        break;
      case ErrorCase::DivByZero:
        EXPECT_THROW(run(), EDivByZero);
        break;
      case ErrorCase::ZeroDivide:
        EXPECT_THROW(run(), EZeroDivide);
        break;
      case ErrorCase::InvalidOp:
        EXPECT_THROW(run(), EInvalidOp);
        break;
      case ErrorCase::FloatOverflow:
        EXPECT_THROW(run(), EOverflow);
        break;
      default:
        EXPECT_EQ(f->AsInteger(), kMin);
    }
  }
}

TEST(FunctionArithmetic, VariantForm) {
  // Two integer operands give an Integer; when that overflows, the double.
  Variant v = Make<TobIntegerPlus>(I(3), I(4))->AsVariant();
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 7);
  v = Make<TobIntegerPlus>(I(kMax), I(1))->AsVariant();
  EXPECT_EQ(v.VarType(), varDouble);
  EXPECT_EQ(v.AsDouble(), 2147483648.0);
  v = Make<TobIntMultiply>(I(65536), I(65536))->AsVariant();
  EXPECT_EQ(v.AsDouble(), 4294967296.0);
  v = Make<TobIntDivide>(I(7), I(2))->AsVariant();
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 3);
  // A float operand gives the double.
  v = Make<TobPlus>(I(3), F(0.5))->AsVariant();
  EXPECT_EQ(v.VarType(), varDouble);
  EXPECT_EQ(v.AsDouble(), 3.5);
  // Failures other than null read "#VALUE!"; null passes on.
  for (auto build : {+[] { return Make<TobDivide>(F(1), F(0)); }, +[] { return Make<TobIntDivide>(I(1), I(0)); },
                     +[] { return Make<TobMultiply>(F(1e308), F(10)); }}) {
    v = build()->AsVariant();
    EXPECT_EQ(v.VarType(), varString);
    EXPECT_EQ(v.AsAnsiString(), "#VALUE!");
  }
  EXPECT_THROW(Make<TobPlus>(NullFloat(), NullFloat())->AsVariant(), EFuncIsNull);
  EXPECT_EQ(Make<TobPlus>(NullFloat(NullForm::Raise), F(2))->AsVariant().AsDouble(), 2.0);
  // A power of integers is the Integer only when exact; the Variant agrees with the data value.
  struct {
    int32_t base, exponent;
    TVarType type;
    double value;
  } powers[] = {{2, -1, varDouble, 0.5}, {2, 3, varInteger, 8}, {-2, -2, varDouble, 0.25},
                {2, 31, varDouble, 2147483648.0}, {1, -5, varInteger, 1}, {0, 0, varInteger, 1}};
  for (const auto& p : powers) {
    auto power = Make<TobPower>(I(p.base), I(p.exponent));
    v = power->AsVariant();
    EXPECT_EQ(v.VarType(), p.type) << p.base << "^" << p.exponent;
    EXPECT_EQ(v.AsDouble(), p.value) << p.base << "^" << p.exponent;
    EXPECT_EQ(power->AsDozoValue().AsDouble(), p.value) << p.base << "^" << p.exponent;
  }
  // Min and Max give their family's form.
  EXPECT_EQ(Make<TobIntegerMin>(I(3), I(4))->AsVariant().VarType(), varInteger);
  EXPECT_EQ(Make<TobMin>(I(3), I(4))->AsVariant().VarType(), varDouble);
}

TEST(FunctionArithmetic, DozoValueTypes) {
  struct {
    TobFunctionPtr f;
    uint8_t type;
  } cases[] = {{Make<TobIntegerPlus>(I(1), I(2)), dzInteger}, {Make<TobPlus>(F(1), F(2)), dzFloat},
               {Make<TobRemainder>(I(7), I(2)), dzInteger},  {Make<TobIntDivide>(I(7), I(2)), dzInteger},
               {Make<TobDivide>(F(7), F(2)), dzFloat},       {Make<TobPower>(F(2), F(2)), dzFloat}};
  for (auto& c : cases) {
    TDozoVariant v = c.f->AsDozoValue();
    EXPECT_FALSE(v.IsNull);
    EXPECT_EQ(v.DataType, c.type) << c.f->GetId();
  }
  EXPECT_EQ(Make<TobIntDivide>(I(7), I(2))->AsDozoValue().AsInteger(), 3);
  // A null result sets the flag and signals.
  auto f = Make<TobMultiply>(F(1), NullFloat());
  TDozoVariant v;
  v.IsNull = false;
  EXPECT_THROW(f->AsDozoValue({}, v), EFuncIsNull);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzFloat);
}

TEST(FunctionArithmetic, MissingArgumentIsAnError) {
  TobPlus plus;  // no arguments
  EXPECT_THROW(plus.AsFloat(), EFuncException);
  EXPECT_EQ(plus.AsVariant().AsAnsiString(), "#VALUE!");
}

}  // namespace
}  // namespace dozo
