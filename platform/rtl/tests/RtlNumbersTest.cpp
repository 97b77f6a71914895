#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlTestSupport.h"

using namespace dozo;

namespace {

using rtltest::De;
using rtltest::En;
using rtltest::U;

// Expects EConvertError with exactly this message.
template <class F>
void ExpectConvertError(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const EConvertError& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), message);
  }
}

}  // namespace

TEST(RtlNumbers, FormatFloatPictureTable) {
  // The columns are the values 1234, -1234, 0.5 and 0, under en-US.
  struct Case {
    const char* format;
    const char* out[4];
  } cases[] = {
      {"", {"1234", "-1234", "0.5", "0"}},
      {"0", {"1234", "-1234", "1", "0"}},
      {"0.00", {"1234.00", "-1234.00", "0.50", "0.00"}},
      {"#.##", {"1234", "-1234", ".5", ""}},
      {"#,##0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
      {"#,##0.00;(#,##0.00)", {"1,234.00", "(1,234.00)", "0.50", "0.00"}},
      {"#,##0.00;;Zero", {"1,234.00", "-1,234.00", "0.50", "Zero"}},
      {"0.000E+00", {"1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"}},
      {"#.###E-0", {"1.234E3", "-1.234E3", "5E-1", "0E0"}},
      {"000", {"1234", "-1234", "001", "000"}},
      {"0.0#", {"1234.0", "-1234.0", "0.5", "0.0"}},
      {"00-00", {"12-34", "-12-34", "00-01", "00-00"}},
      {"0.00 \"kg\"", {"1234.00 kg", "-1234.00 kg", "0.50 kg", "0.00 kg"}},
      {"'#'0", {"#1234", "-#1234", "#1", "#0"}},
      {"0;0-;\"nil\"", {"1234", "1234-", "1", "nil"}},
  };
  const double values[4] = {1234, -1234, 0.5, 0};
  for (const auto& c : cases)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(FormatFloat(c.format, values[i], En()), c.out[i]) << c.format << " with " << values[i];
}

TEST(RtlNumbers, FormatFloatRoundsHalfAwayFromZeroOnTheWrittenDigits) {
  struct Case {
    const char* format;
    double value;
    const char* out;
  } cases[] = {
      {"0.00", 0.125, "0.13"},   {"0.00", -0.125, "-0.13"},   {"0.00", 1.005, "1.01"},
      {"0.00", 2.675, "2.68"},   {"0", 2.5, "3"},             {"0", -2.5, "-3"},
      {"0", 1.4999, "1"},        {"0.00", 9.999, "10.00"},    {"#,##0", 999999.5, "1,000,000"},
      {"0.0", 0.05, "0.1"},      {"0.0", 0.04, "0.0"},        {"#,##0", 1234567890.0, "1,234,567,890"},
      {"0.000E+00", 9.9995, "1.000E+01"}, {"0.00E+00", 0.000123456, "1.23E-04"},
      // Negative values that round to zero lose their sign, or take the zero section.
      {"##0.0E+0", 12.5, "125.0E-1"},    {"##0.0E+0", 0, "0.0E+0"},    {"##0.0E+0", 1e22, "100.0E+20"},
      {"0.00", -0.001, "0.00"},  {"0.00;(0.00);\"zero\"", -0.001, "zero"},
      {"0.##", 1e-20, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value, En()), c.out) << c.format << " " << c.value;
}

TEST(RtlNumbers, FormatFloatUnderGermanSettings) {
  struct Case {
    const char* format;
    double value;
    const char* out;
  } cases[] = {
      {"#,##0.00", 1234.5, "1.234,50"},
      {"#,##0.00", -1234567.891, "-1.234.567,89"},
      {"0.###", 0.25, "0,25"},
      {"0.000E+00", 1234, "1,234E+03"},
      {"", 1.5, "1,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(U(FormatFloat(W(c.format), c.value, De())), c.out) << c.format;
}

TEST(RtlNumbers, FormatFloatOfIntegersKeepsEveryDigit) {
  EXPECT_EQ(FormatFloat("#,##0", int64_t{9007199254740993}, En()), "9,007,199,254,740,993");
  EXPECT_EQ(FormatFloat("0", std::numeric_limits<int64_t>::min(), En()), "-9223372036854775808");
  EXPECT_EQ(FormatFloat("0.00", 7, En()), "7.00");
  EXPECT_EQ(U(FormatFloat(u"#,##0", 1234567, De())), "1.234.567");
}

TEST(RtlNumbers, FormatFloatSpecialValues) {
  EXPECT_EQ(FormatFloat("0.00", std::nan(""), En()), "NAN");
  EXPECT_EQ(FormatFloat("0.00", INFINITY, En()), "INF");
  EXPECT_EQ(FormatFloat("0.00", -INFINITY, En()), "-INF");
}

TEST(RtlNumbers, FloatToStrUsesFifteenDigitsInGeneralFormat) {
  struct Case {
    double value;
    const char* out;
  } cases[] = {
      {0.1, "0.1"},
      {1e20, "1E20"},
      {1.5e-5, "1.5E-5"},
      {0.0001, "0.0001"},
      {1e-5, "1E-5"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {1e-300, "1E-300"},
      {5e-324, "4.94065645841247E-324"},
      {std::nan(""), "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, En()), c.out) << c.value;
  EXPECT_EQ(FloatToStr(-1234.5, De()), "-1234,5");
}

TEST(RtlNumbers, FloatToStrFTable) {
  struct Case {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* en;
    const char* de;
  } cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57", "1234,57"},
      {1234.5678, ffNumber, 15, 2, "1,234.57", "1.234,57"},
      {1234.5678, ffCurrency, 15, 2, "$1,234.57", "1.234,57 \xE2\x82\xAC"},
      {-1234.5678, ffCurrency, 15, 2, "($1,234.57)", "-1.234,57 \xE2\x82\xAC"},
      {1234.5, ffExponent, 4, 2, "1.235E+03", "1,235E+03"},
      {0.000123, ffExponent, 3, 0, "1.23E-4", "1,23E-4"},
      {0, ffExponent, 4, 2, "0.000E+00", "0,000E+00"},
      {1234.5, ffGeneral, 3, 0, "1.23E3", "1,23E3"},
      {1234.5, ffGeneral, 3, 2, "1.23E03", "1,23E03"},
      {0.1, ffFixed, 18, 2, "0.10", "0,10"},
      {0.1, ffFixed, 18, 18, "0.100000000000000006", "0,100000000000000006"},
      {1.0 / 3, ffFixed, 99, 40, "0.333333333333333315", "0,333333333333333315"},  // clamped to 18
      {1e20, ffFixed, 15, 2, "1E20", "1E20"},
      {-0.001, ffFixed, 15, 2, "0.00", "0,00"},
      {0.5, ffFixed, 15, 0, "1", "1"},
      {2.5, ffFixed, 15, 0, "3", "3"},
      {-1234567.5, ffNumber, 15, 0, "-1,234,568", "-1.234.568"},
      {12, ffNumber, 15, 3, "12.000", "12,000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, En()), c.en) << c.value << " " << c.format;
    EXPECT_EQ(U(FloatToStrFW(c.value, c.format, c.precision, c.digits, De())), c.de) << c.value << " " << c.format;
  }
}

TEST(RtlNumbers, CurrencyLayoutsFollowTheSettings) {
  TFormatSettings fs = En();
  const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
  for (int f = 0; f < 4; ++f) {
    fs.CurrencyFormat = f;
    EXPECT_EQ(CurrToStrF(1.5, ffCurrency, 2, fs), positive[f]) << f;
  }
  const char* negative[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                            "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
  for (int f = 0; f < 16; ++f) {
    fs.NegCurrFormat = f;
    EXPECT_EQ(CurrToStrF(-1.5, ffCurrency, 2, fs), negative[f]) << f;
  }
}

TEST(RtlNumbers, FormatCurrAndCurrToStr) {
  struct Case {
    const char* format;
    double value;
    const char* en;
    const char* de;
  } cases[] = {
      {"#,##0.00", 1234.5, "1,234.50", "1.234,50"},
      {"0.00", 0.125, "0.13", "0,13"},
      {"0.00", 2.675, "2.68", "2,68"},
      {"0.00;(0.00)", -3.5, "(3.50)", "(3,50)"},
      {"#,##0.0000", 123456789012.34, "123,456,789,012.3400", "123.456.789.012,3400"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCurr(c.format, c.value, En()), c.en) << c.format;
    EXPECT_EQ(U(FormatCurr(W(c.format), c.value, De())), c.de) << c.format;
  }
  EXPECT_EQ(CurrToStr(1234.5, En()), "1234.5");
  EXPECT_EQ(CurrToStr(-12.34, En()), "-12.34");
  EXPECT_EQ(CurrToStr(1.23456, En()), "1.2346");  // four decimals are all a currency holds
  EXPECT_EQ(CurrToStr(0.00005, En()), "0");       // 0.5 of the last unit goes to the even neighbour
  EXPECT_EQ(CurrToStr(1234.5, De()), "1234,5");
  EXPECT_EQ(CurrToStrF(1234.5, ffCurrency, 2, En()), "$1,234.50");
  EXPECT_EQ(U(CurrToStrFW(1234.5, ffCurrency, 2, De())), "1.234,50 \xE2\x82\xAC");
  EXPECT_EQ(CurrToStrF(1234.5, ffFixed, 4, En()), "1234.5000");
  EXPECT_THROW(CurrToStr(1e15, En()), EOverflow);
  EXPECT_THROW(FormatCurr("0", std::nan(""), En()), EInvalidOp);
  EXPECT_DOUBLE_EQ(RoundToCurrency(1.23456), 1.2346);
}

TEST(RtlNumbers, StrToFloatAcceptsThePlatformSyntax) {
  struct Case {
    const char* text;
    double en;  // NaN: rejected
    double de;
  } cases[] = {
      {"1.5", 1.5, NAN},      {" 1.5 ", 1.5, NAN},     {"-1.5e3", -1500, NAN}, {"1E-2", 0.01, 0.01},
      {".5", 0.5, NAN},       {"5.", 5, NAN},          {"+3", 3, 3},           {"1,5", NAN, 1.5},
      {"-1,25E2", NAN, -125}, {"1e-400", 0, 0},        {"", NAN, NAN},         {" ", NAN, NAN},
      {"1.5.2", NAN, NAN},    {"abc", NAN, NAN},       {"1e", NAN, NAN},       {"e5", NAN, NAN},
      {"1,000.5", NAN, NAN},  {"--1", NAN, NAN},       {"1e5000", NAN, NAN},   {"0x10", NAN, NAN},
      {"1 000", NAN, NAN},    {"1.5x", NAN, NAN},      {"+", NAN, NAN},        {".", NAN, NAN},
      {"INF", NAN, NAN},      {"NAN", NAN, NAN},       {"1.8E308", NAN, NAN},  {"-1e309", NAN, NAN},
  };
  for (const auto& c : cases) {
    for (int loc = 0; loc < 2; ++loc) {
      const TFormatSettings& fs = loc ? De() : En();
      double expect = loc ? c.de : c.en;
      double v = 42;
      bool ok = TryStrToFloat(c.text, v, fs);
      if (std::isnan(expect)) {
        EXPECT_FALSE(ok) << c.text << " loc " << loc;
        EXPECT_EQ(v, 42) << "unchanged on failure";
        EXPECT_EQ(StrToFloatDef(W(c.text), -7, fs), -7);
        ExpectConvertError([&] { StrToFloat(c.text, fs); },
                           std::string("'") + c.text + "' is not a valid floating point value");
      } else {
        EXPECT_TRUE(ok) << c.text << " loc " << loc;
        EXPECT_DOUBLE_EQ(v, expect) << c.text;
        EXPECT_DOUBLE_EQ(StrToFloat(W(c.text), fs), expect) << c.text;
      }
    }
  }
}

TEST(RtlNumbers, FloatTextRoundTripsThroughStrToFloat) {
  const double values[] = {0.1, 1.0 / 3, 123456.789, -1e-10, 6.02214076e23, std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
  for (double v : values) {
    double back = StrToFloat(FloatToStr(v, De()), De());
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
}

TEST(RtlNumbers, StrToIntTable) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"123", true, 123},
      {"   123", true, 123},
      {"-123", true, -123},
      {"+5", true, 5},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"0XFF", true, 255},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"007", true, 7},
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"1.5", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12a", false, 0},
      {"$100000000", false, 0},
      {"1e3", false, 0},
      {"- 5", false, 0},
      {"\t5", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(TryStrToInt(W(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    } else {
      EXPECT_EQ(v, 99) << "unchanged on failure";
      EXPECT_EQ(StrToIntDef(c.text, -3), -3) << c.text;
      ExpectConvertError([&] { StrToInt(W(c.text)); }, std::string("'") + c.text + "' is not a valid integer value");
    }
  }
}

TEST(RtlNumbers, StrToInt64Table) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64(u" 0x100000000"), int64_t{1} << 32);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(StrToInt64Def("$10000000000000000", 5), 5);
  int64_t v = 1;
  EXPECT_FALSE(TryStrToInt64("x", v));
  EXPECT_EQ(v, 1);
  EXPECT_THROW(StrToInt64("1 2"), EConvertError);
}

TEST(RtlNumbers, IntegerTexts) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(U(IntToStrW(-42)), "-42");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), "1234");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(U(IntToHexW(uint16_t{0xABC}, 8)), "00000ABC");
}

TEST(RtlNumbers, Booleans) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(U(BoolToStrW(false, true)), "False");
  struct Case {
    const char* text;
    int value;  // -1: rejected
  } cases[] = {{"True", 1}, {"true", 1}, {"FALSE", 0}, {"1", 1},    {"0", 0},  {"-1", 1},  {"2.5", 1},
               {" 0", 0},   {"yes", -1}, {"", -1},     {"Tru", -1}, {"T", -1}, {"0x1", -1}};
  for (const auto& c : cases) {
    bool b = false;
    EXPECT_EQ(TryStrToBool(c.text, b), c.value >= 0) << c.text;
    if (c.value >= 0) {
      EXPECT_EQ(b, c.value == 1) << c.text;
      EXPECT_EQ(StrToBool(W(c.text)), c.value == 1) << c.text;
    } else {
      ExpectConvertError([&] { StrToBool(c.text); }, std::string("'") + c.text + "' is not a valid boolean value");
      EXPECT_TRUE(StrToBoolDef(c.text, true));
    }
  }
}

TEST(RtlNumbers, DecimalCoreRoundsOnceAtTheRequestedPlace) {
  auto r = rtl_detail::FloatToDecimal(0.05, 15, 1);
  EXPECT_EQ(r.digits, "1");
  EXPECT_EQ(r.exponent, 0);
  r = rtl_detail::FloatToDecimal(-999.96, 15, 1);
  EXPECT_EQ(r.digits, "1");
  EXPECT_EQ(r.exponent, 4);
  EXPECT_TRUE(r.negative);
  r = rtl_detail::FloatToDecimal(-0.0004, 15, 3);
  EXPECT_TRUE(r.digits.empty());
  EXPECT_FALSE(r.negative);
}

TEST(RtlNumbers, DefaultSettingsAreUsedWithoutExplicitOnes) {
  TFormatSettings saved = DefaultFormatSettings();
  SetDefaultFormatSettings(DeDeFormatSettings());
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_DOUBLE_EQ(StrToFloat("2,25"), 2.25);
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  SetDefaultFormatSettings(saved);
  EXPECT_EQ(FloatToStr(1.5), "1.5");
}

TEST(RtlNumbers, WholeNumbersTextTheSameAsTheGeneralFormatByDigits) {
  // FloatToStr of whole numbers below 1E15 against the general format of the same precision,
  // which takes the exact decimal expansion every time; both settings.
  std::vector<double> values = {0, 1, -1, 7, -42, 999999999999999.0, -999999999999999.0, 562949953421312.0,
                                999999999999998.0, 100000000000000.0, 123456789.0, -1000000.0};
  for (double p = 1; p < 1e15; p *= 10) {
    values.push_back(p);
    values.push_back(-p - 1);
    values.push_back(p * 3 + 7 < 1e15 ? p * 3 + 7 : p);
  }
  for (double v : values) {
    EXPECT_EQ(FloatToStrW(v, En()), FloatToStrFW(v, ffGeneral, 15, 0, En())) << v;
    EXPECT_EQ(FloatToStrW(v, De()), FloatToStrFW(v, ffGeneral, 15, 0, De())) << v;
  }
  EXPECT_EQ(FloatToStrW(-0.0, En()), FloatToStrFW(-0.0, ffGeneral, 15, 0, En()));
}
