#include <gtest/gtest.h>

#include "ChartNumbers.h"

using namespace dozo;
using namespace dozo::chart;

TEST(ChartNumbers, NiceTicksOfValueRanges) {
  struct { double lo, hi; double lower, upper, step; } cases[] = {
      {0, 1234, 0, 1250, 250},
      {-37, 512, -100, 600, 100},
      {0.002, 0.009, 0, 0.01, 0.002},
      {42, 42, 0, 50, 10},     // one value: from zero
      {-5, -5, -5, 0, 1},      // all equal and negative
      {0, 0, 0, 1, 0.2},       // nothing but zeros
      {3, 3, 0, 3, 0.5},
      {-0.3, 7, -2, 8, 2},
  };
  for (auto& c : cases) {
    TAxisScale s = NiceScale(c.lo, c.hi);
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    EXPECT_NEAR(s.lower, c.lower, 1e-12);
    EXPECT_NEAR(s.upper, c.upper, 1e-12);
    EXPECT_NEAR(s.step, c.step, 1e-12);
    const size_t divisions = s.Ticks().size() - 1;
    EXPECT_GE(divisions, 4u);
    EXPECT_LE(divisions, 10u);
  }
  EXPECT_EQ(NiceScale(-37, 512).Ticks()[1], 0);  // zero is a tick exactly
}

TEST(ChartNumbers, FormatsWithScaleSeparatorsAndAffixes) {
  TNumberFormat f;
  struct { double v; const char16_t* text; } plain[] = {
      {0, u"0"}, {12.345, u"12.35"}, {999, u"999"}, {1500, u"1.5K"}, {2500000, u"2.5M"}, {-1234, u"-1.23K"}, {-0.001, u"0"}};
  for (auto& c : plain) EXPECT_EQ(FormatChartNumber(c.v, f), c.text) << c.v;
  // German separators, euro prefix, one decimal forced, grouping without scaling.
  TChartDoc de = ReadChartXml("<chart numberPrefix=\"&amp;#8364;\" ThousandSeparator=\".\" DecimalSeparator=\",\" decimals=\"1\" "
                              "forceDecimals=\"1\" FormatNumberScale=\"0\"/>");
  TNumberFormat g = NumberFormatOf(de, false);
  EXPECT_EQ(FormatChartNumber(1234567.26, g), u"\u20AC1.234.567,3");
  EXPECT_EQ(FormatChartNumber(-5, g), u"-\u20AC5,0");
  // The secondary axis reads the "s" variants; scale lists of our own.
  TChartDoc two = ReadChartXml("<chart sDecimals=\"0\" sNumberSuffix=\"%\" NumberScaleValue=\"1000,1000\" NumberScaleUnit=\"T,Mio\" "
                               "sFormatNumberScale=\"0\" decimals=\"0\"/>");
  EXPECT_EQ(FormatChartNumber(2000000, NumberFormatOf(two, false)), u"2Mio");
  EXPECT_EQ(FormatChartNumber(12345.6, NumberFormatOf(two, true)), u"12,346%");
  // Grouping off.
  TChartDoc nog = ReadChartXml("<chart FormatNumber=\"0\" FormatNumberScale=\"0\"/>");
  EXPECT_EQ(FormatChartNumber(1234567, NumberFormatOf(nog, false)), u"1234567");
}
