#pragma once
// One-argument numeric functions: rounding to integers, fraction, absolute value and unary
// minus, in a float and an integer variant. Integer results outside 32 bits raise
// EobIntOverflow; the integer negation and absolute value wrap like 32-bit machine arithmetic
// (the most negative value stays unchanged), as stored formulas expect.
#include "OB_FunctionBases.h"

namespace dozo {

// One float argument, integer result.
class TobFloatToInt : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobFloatToInt, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  // A result outside 32 bits gives "#VALUE!" here, as other numeric failures do.
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;

 protected:
  virtual int32_t Convert(double value) const = 0;
};

// One float argument, float result.
class TobFloatToFloat : public TobFloatFunc {
  DOZO_FUNC_CLASS(TobFloatToFloat, TobFloatFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsFloat(TobEvalCallback cb, double& out) override;

 protected:
  virtual double Convert(double value) const = 0;
};

// One integer argument, integer result.
class TobIntToInt : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobIntToInt, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  virtual int32_t Convert(int32_t value) const = 0;
};

class TobCeil : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobCeil, TobFloatToInt)
  AnsiString GetDisplayName() const override { return "Ceiling"; }
  AnsiString GetCompactName() const override { return "Ceil"; }
  AnsiString GetDescription() const override { return "the closest whole number greater than or equal to the given number"; }

 protected:
  int32_t Convert(double value) const override;
};
class TobFloor : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobFloor, TobFloatToInt)
  AnsiString GetDisplayName() const override { return "Floor"; }
  AnsiString GetDescription() const override { return "the closest whole number lesser than or equal to the given number"; }

 protected:
  int32_t Convert(double value) const override;
};
// Halves to the even neighbour.
class TobRound : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobRound, TobFloatToInt)
  AnsiString GetDisplayName() const override { return "Round"; }
  AnsiString GetDescription() const override { return "the rounded value of the given number"; }

 protected:
  int32_t Convert(double value) const override;
};
class TobTrunc : public TobFloatToInt {
  DOZO_FUNC_CLASS(TobTrunc, TobFloatToInt)
  AnsiString GetDisplayName() const override { return "Trunc"; }
  AnsiString GetDescription() const override {
    return "the number after eliminating all data that comes after the decimal point";
  }

 protected:
  int32_t Convert(double value) const override;
};

class TobFract : public TobFloatToFloat {
  DOZO_FUNC_CLASS(TobFract, TobFloatToFloat)
  AnsiString GetDisplayName() const override { return "Fraction"; }
  AnsiString GetCompactName() const override { return "Fract"; }
  AnsiString GetDescription() const override { return "the fraction of the given number"; }

 protected:
  double Convert(double value) const override;
};
class TobAbs : public TobFloatToFloat {
  DOZO_FUNC_CLASS(TobAbs, TobFloatToFloat)
  AnsiString GetDisplayName() const override { return "Absolute"; }
  AnsiString GetCompactName() const override { return "Abs"; }
  AnsiString GetDescription() const override { return "the absolute value of the given number"; }

 protected:
  double Convert(double value) const override;
};
class TobIntAbs : public TobIntToInt {
  DOZO_FUNC_CLASS(TobIntAbs, TobIntToInt)
  AnsiString GetDisplayName() const override { return "Abs"; }
  AnsiString GetDescription() const override { return "the absolute value of the given number"; }

 protected:
  int32_t Convert(int32_t value) const override;
};
class TobUnaryMinus : public TobFloatToFloat {
  DOZO_FUNC_CLASS(TobUnaryMinus, TobFloatToFloat)
  uint8_t GetCategory() const override { return fcMathOperators; }
  AnsiString GetDisplayName() const override { return "- (Unary minus)"; }
  AnsiString GetCompactName() const override { return "-"; }

 protected:
  double Convert(double value) const override;
};
class TobIntUnaryMinus : public TobIntToInt {
  DOZO_FUNC_CLASS(TobIntUnaryMinus, TobIntToInt)
  uint8_t GetCategory() const override { return fcMathOperators; }
  AnsiString GetDisplayName() const override { return "-"; }

 protected:
  int32_t Convert(int32_t value) const override;
};

}  // namespace dozo
