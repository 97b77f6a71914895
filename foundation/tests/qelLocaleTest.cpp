#include <gtest/gtest.h>

#include <cmath>

#include "RtlDateTime.h"
#include "RtlLocale.h"
#include "OB_Util.h"
#include "RtlStrings.h"
#include "qelLocale.h"
#include "uDate.h"

using namespace dozo;

namespace {

constexpr LCID kEnUs = 0x0409, kEnGb = 0x0809, kDeDe = 0x0407, kArSa = 0x0401, kHiIn = 0x0439;

int32_t Code(const char* three) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(three[0])) |
                              static_cast<uint32_t>(static_cast<uint8_t>(three[1])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(three[2])) << 16);
}

TobFormatRec Rec(const char16_t* prefix, const char16_t* format, int32_t precision = 0, bool byteScale = false) {
  TobFormatRec r;
  r.Prefix = prefix;
  r.Format = format;
  r.Precision = precision;
  r.ByteScale = byteScale;
  return r;
}

// Every test starts from the en-US defaults and fresh date-analysis settings.
class Locality : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserDefaultLCID(kEnUs);
    SetDefaultFormatSettings(EnUsFormatSettings());
    ShutdownDateSettings();
  }
  void TearDown() override {
    SetUserDefaultLCID(kEnUs);
    SetDefaultFormatSettings(EnUsFormatSettings());
    ShutdownDateSettings();
  }
};

}  // namespace

TEST_F(Locality, NativeDigitsFollowThePrimaryLanguage) {
  struct Case {
    LCID lcid;
    bool native;
    char16_t zero, decimal, thousand;
  } cases[] = {
      {0x0401, true, u'\u0660', u'\u066B', u'\u061B'},  // Arabic (Saudi Arabia)
      {0x0C01, true, u'\u0660', u'\u066B', u'\u061B'},  // Arabic (Egypt): same primary language
      {0x041E, true, u'\u0E50', u'.', u','},            // Thai
      {0x0420, true, u'\u06F0', u'\u066B', u'\u061B'},  // Urdu
      {0x0429, true, u'\u06F0', u'\u066B', u'\u061B'},  // Farsi
      {0x0445, true, u'\u09E6', u'.', u','},            // Bengali
      {0x044E, true, u'\u0966', u'.', u','},            // Marathi
      {0x044F, true, u'\u0966', u'.', u','},            // Sanskrit
      {0x0457, true, u'\u0966', u'.', u','},            // Konkani
      {kHiIn, false, u'0', u'.', u','},                 // Hindi has none in the table
      {kEnUs, false, u'0', u'.', u','},
      {kDeDe, false, u'0', u'.', u','},
      {0x040D, false, u'0', u'.', u','},                // Hebrew
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    TobLocality l(c.lcid);
    EXPECT_EQ(l.NativeDigits(), c.native);
    EXPECT_EQ(l.DigitOffset(), static_cast<uint16_t>(c.zero - u'0'));
    if (c.native) {
      EXPECT_EQ(l.NativeDecimalSep(), c.decimal);
      EXPECT_EQ(l.NativeThousandSep(), c.thousand);
      WideString expected;
      for (char16_t d : std::u16string_view(u"0123456789")) expected.push_back(static_cast<char16_t>(d - u'0' + c.zero));
      EXPECT_EQ(l.ToNativeDigits("0123456789"), expected);
    } else {
      EXPECT_EQ(l.ToNativeDigits("12.5"), u"12.5");
    }
  }
}

TEST_F(Locality, ArabicDigitsReplaceDigitsAndTheProgramWideSeparators) {
  TobLocality ar(kArSa);
  EXPECT_EQ(ar.ToNativeDigits("12.5"), u"\u0661\u0662\u066B\u0665");
  EXPECT_EQ(ar.ToNativeDigits("1,000 x"), u"\u0661\u061B\u0660\u0660\u0660 x");
  // The separators compared are the program-wide ones, not the locale's.
  SetDefaultFormatSettings(DeDeFormatSettings());
  EXPECT_EQ(ar.ToNativeDigits("1,5"), u"\u0661\u066B\u0665");
}

TEST_F(Locality, RightToLeftForArabicAndHebrewOnly) {
  struct Case { LCID lcid; bool rtl; } cases[] = {
      {kArSa, true}, {0x0C01, true}, {0x040D, true}, {kEnUs, false}, {0x0429, false}, {kHiIn, false}};
  for (const auto& c : cases) EXPECT_EQ(TobLocality(c.lcid).IsRightToLeft(), c.rtl) << c.lcid;
}

TEST_F(Locality, NumberFormatsComeFromTheLocale) {
  TobLocality de(kDeDe);
  EXPECT_EQ(de.IntegerFormat().NumDigits, 0u);
  EXPECT_EQ(de.IntegerFormat().Grouping, 0u);
  EXPECT_EQ(de.IntegerFormat().ThousandSep, u"");
  EXPECT_EQ(de.IntegerFormat().DecimalSep, u",");
  EXPECT_EQ(de.FloatFormat().NumDigits, 2u);
  EXPECT_EQ(de.FloatFormat().Grouping, 3u);  // "3;0": the text before the ";"
  EXPECT_EQ(de.FloatFormat().ThousandSep, u".");
  EXPECT_EQ(de.FloatFormat().LeadingZero, 1u);
  EXPECT_EQ(de.FloatFormat().NegativeOrder, 1u);
  EXPECT_EQ(de.CurrencyFormat().CurrencySymbol, u"\u20AC");
  EXPECT_EQ(de.CurrencyFormat().PositiveOrder, 3u);
  EXPECT_EQ(de.CurrencyFormat().NegativeOrder, 8u);
  EXPECT_EQ(de.CurrencyFormat().DecimalSep, u",");
  EXPECT_EQ(de.CurrencyFormat().ThousandSep, u".");
  EXPECT_EQ(de.FormatSettings().DecimalSeparator, u',');

  // hi-IN groups "3;2;0": the integer field takes the text before the first ";".
  TobLocality hi(kHiIn);
  EXPECT_EQ(hi.FloatFormat().Grouping, 3u);
}

TEST_F(Locality, AnUnknownLocaleTakesTheProgramWideDefaults) {
  TFormatSettings fs = EnUsFormatSettings();
  fs.DecimalSeparator = u'#';
  fs.ThousandSeparator = u'_';
  fs.CurrencyString = u"XX";
  SetDefaultFormatSettings(fs);
  TobLocality l(0x7FFF0);  // no locale has this id
  EXPECT_EQ(l.FloatFormat().DecimalSep, u"#");
  EXPECT_EQ(l.FloatFormat().ThousandSep, u"_");
  EXPECT_EQ(l.FloatFormat().NumDigits, 2u);
  EXPECT_EQ(l.FloatFormat().Grouping, 3u);
  EXPECT_EQ(l.CurrencyFormat().CurrencySymbol, u"XX");
  EXPECT_EQ(l.CurrencyFormat().Grouping, 3u);
  EXPECT_EQ(l.CurrencyFormat().LeadingZero, 0u);
  // The number calls fail for it, so cells fall back to the Variant text.
  EXPECT_EQ(l.FormatVariant(Variant(1234.5), ftFloat), u"1234#5");
}

TEST_F(Locality, SetLcidReloadsAndNotifiesOnlyOnAChange) {
  TobLocality l(kEnUs);
  int calls = 0;
  void* sender = nullptr;
  l.OnChange = [&](void* s) { ++calls; sender = s; };
  l.SetLCID(kEnUs);
  EXPECT_EQ(calls, 0);
  l.SetLCID(kDeDe);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &l);
  EXPECT_EQ(l.GetLCID(), kDeDe);
  EXPECT_EQ(l.FormatSettings().DecimalSeparator, u',');
  EXPECT_EQ(l.FormatVariant(Variant(1234.5), ftFloat), u"1.234,50");
}

TEST_F(Locality, DefaultIdIsTheUsersAndEveryLocalityIsListed) {
  SetUserDefaultLCID(kDeDe);
  const int32_t before = TobLocales::Global().Count();
  {
    TobLocality l;
    EXPECT_EQ(l.GetLCID(), kDeDe);
    EXPECT_TRUE(TobLocales::Global().Contains(&l));
    EXPECT_EQ(TobLocales::Global().Count(), before + 1);
  }
  EXPECT_EQ(TobLocales::Global().Count(), before);
}

TEST_F(Locality, TheClockSettingReachesEveryLocality) {
  DASettings().SetHour24Format(false);
  TobLocality us(kEnUs), gb(kEnGb);
  EXPECT_EQ(us.FormatSettings().LongTimeFormat, u"h:mm:ss AMPM");  // already 12-hour
  EXPECT_EQ(gb.FormatSettings().LongTimeFormat, u"hh:mm:ss am/pm");
  DASettings().SetHour24Format(true);
  TobLocales::Global().ApplyDASettings(DASettings());
  EXPECT_EQ(us.FormatSettings().LongTimeFormat, u"h:mm:ss");
  EXPECT_EQ(gb.FormatSettings().LongTimeFormat, u"hh:mm:ss");
  EXPECT_EQ(us.FormatTimeRec(DefaultFormatRec, EncodeTime(15, 4, 5, 0)), u"15:04:05");
  // A new locality reads the flag when it loads.
  TobLocality late(kEnUs);
  EXPECT_EQ(late.FormatSettings().LongTimeFormat, u"h:mm:ss");
}

TEST_F(Locality, FormatVariantUsesTheLocaleFormats) {
  const TDateTime dt = EncodeDateTime(2008, 1, 2, 10, 30, 0, 0);
  struct Case {
    LCID lcid;
    Variant value;
    TFieldType type;
    const char16_t* expected;
  } cases[] = {
      {kEnUs, Variant::Null(), ftInteger, u""},
      {kEnUs, Variant(u""), ftString, u""},
      {kEnUs, Variant(1234567), ftInteger, u"1234567"},  // no grouping for integers
      {kEnUs, Variant(int16_t{-5}), ftSmallint, u"-5"},
      {kEnUs, Variant(1234.5), ftFloat, u"1,234.50"},
      {kEnUs, Variant(-0.125), ftBCD, u"-0.13"},
      {kDeDe, Variant(1234.5), ftFloat, u"1.234,50"},
      {kDeDe, Variant(1234567), ftAutoInc, u"1234567"},
      {kEnUs, Variant::FromDateTime(dt), ftDate, u"1/2/2008"},
      {kEnUs, Variant::FromDateTime(dt), ftTime, u"10:30:00 AM"},
      {kEnUs, Variant::FromDateTime(dt), ftDateTime, u"1/2/2008 10:30:00 AM"},
      {kDeDe, Variant::FromDateTime(dt), ftDateTime, u"02.01.2008 10:30:00"},
      {kEnGb, Variant::FromDateTime(dt), ftDateTime, u"02/01/2008 10:30:00"},
      {kEnUs, Variant(int64_t{9000000000}), ftLargeint, u"9000000000"},
      {kEnUs, Variant(1.5e3), ftLargeint, u"1500"},
      {kEnUs, Variant(1e19), ftLargeint, u"1E19"},  // beyond Int64: the float text, which has no plain digits
      {kEnUs, Variant(1e20), ftFloat, u"1E20"},  // no plain digits for the number call: the Variant text
      {kEnUs, Variant(12.5), ftCurrency, u"12.5"},
      {kEnUs, Variant(u"abc"), ftString, u"abc"},
      {kEnUs, Variant(true), ftBoolean, u"True"},
      {kArSa, Variant(u"12"), ftWideString, u"12"},  // wide texts keep their digits
      {kArSa, Variant(u"12"), ftString, u"\u0661\u0662"},
      {kArSa, Variant(1234.5), ftFloat, u"\u0661\u061B\u0662\u0663\u0664\u066B\u0665\u0660"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.expected));
    TobLocality l(c.lcid);
    EXPECT_EQ(l.FormatVariant(c.value, c.type), c.expected);
  }
}

TEST_F(Locality, FormatVariantFallsBackToTheVariantTextWhenAConversionFails) {
  TobLocality l(kEnUs);
  EXPECT_EQ(l.FormatVariant(Variant(u"not a number"), ftInteger), u"not a number");
  EXPECT_EQ(l.FormatVariant(Variant(u"x"), ftDate), u"x");
}

TEST_F(Locality, FormatVariantRecTable) {
  const TDateTime dt = EncodeDateTime(2008, 1, 2, 10, 30, 0, 0);
  struct Case {
    Variant value;
    TobFormatRec rec;
    TFieldType type;
    const char* expected;
  } cases[] = {
      {Variant::Null(), Rec(u"P", u"0"), ftInteger, ""},
      {Variant(1234.5), Rec(u"Total:", u"#,##0.00"), ftFloat, "Total:1,234.50"},
      {Variant(1234567), Rec(u"", u"#,##0"), ftInteger, "1,234,567"},
      {Variant(int64_t{1234567890123}), Rec(u"", u"#,##0"), ftLargeint, "1,234,567,890,123"},
      // Integer types format the value itself, as FormatFloat does.
      {Variant(12.7), Rec(u"", u"0.0"), ftInteger, "12.7"},
      {Variant(1e20), Rec(u"", u"#,##0"), ftInteger, "100,000,000,000,000,000,000"},
      {Variant(-2.25), Rec(u"", u"0.00"), ftSmallint, "-2.25"},
      {Variant(12.7), Rec(u"", u"0.0"), ftLargeint, "12.7"},
      {Variant(int64_t{9007199254740993}), Rec(u"", u"0"), ftLargeint, "9007199254740993"},
      {Variant(false), Rec(u"", u"0.00"), ftBoolean, "False"},
      {Variant(12.345), Rec(u"$", u"0.00"), ftCurrency, "$12.35"},
      {Variant::FromDateTime(dt), Rec(u"", u"yyyy-mm-dd hh:nn"), ftDateTime, "2008-01-02 10:30"},
      {Variant(u"abc"), Rec(u"<", u"[%s]"), ftString, "<[abc]"},
      {Variant(u"abc"), Rec(u"<", u"%d"), ftString, "Incorrect \"<%d\" format"},
      {Variant(true), Rec(u"P", u""), ftBoolean, "PTrue"},
      {Variant(2.5), Rec(u"P", u"", 3), ftFloat, "P2.500"},
      {Variant::FromDateTime(dt), Rec(u"", u""), ftDate, "1/2/2008"},
      {Variant::FromDateTime(dt), Rec(u"", u""), ftTime, "10:30:00 AM"},
      {Variant::FromDateTime(dt), Rec(u"", u""), ftDateTime, "1/2/2008 10:30:00 AM"},
      {Variant(1234.5), Rec(u"", u""), ftCurrency, "$1,234.50"},
      {Variant(u"x"), Rec(u"P", u""), ftString, "Px"},
      {VarArrayOf({Variant(1), Variant(u"b")}), Rec(u"P", u""), ftString, "1b"},  // no prefix for arrays
  };
  TobLocality l(kEnUs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(l.FormatVariantRec(c.value, c.rec, c.type), c.expected);
  }
}

TEST_F(Locality, TypedFormattersTable) {
  TobLocality l(kEnUs);
  // The byte size ignores prefix and format.
  EXPECT_EQ(l.FormatIntegerRec(1536, Rec(u"P", u"0.00", 0, true)), FormatByteSizeInt(1536));
  EXPECT_EQ(l.FormatFloatRec(1536.0, Rec(u"P", u"0.00", 0, true)), FormatByteSize(1536.0));
  // Sizes without a byte-size text show as numbers instead of raising.
  EXPECT_EQ(l.FormatFloatRec(std::nan(""), Rec(u"", u"", 0, true)), u"NAN");
  EXPECT_EQ(l.FormatCurrencyRec(0, Rec(u"", u"", 0, true), 1e300), u"1E300");
  EXPECT_EQ(l.FormatInt64Rec(INT64_MIN, Rec(u"", u"", 0, true)), FormatByteSizeInt(INT64_MIN));
  EXPECT_EQ(l.FormatIntegerRec(42, Rec(u"n=", u"000")), u"n=042");
  EXPECT_EQ(l.FormatIntegerRec(-42, Rec(u"n=", u"")), u"n=-42");
  EXPECT_EQ(l.FormatInt64Rec(INT64_MAX, Rec(u"", u"#,##0")), u"9,223,372,036,854,775,807");
  EXPECT_EQ(l.FormatFloatRec(1234.5, Rec(u"Total:", u"#,##0.00")), u"Total:1,234.50");
  EXPECT_EQ(l.FormatFloatRec(1.0 / 3, Rec(u"", u"", 4)), u"0.3333");
  EXPECT_EQ(l.FormatFloatFixed(1, 2.25), u"2.3");
  EXPECT_EQ(l.FormatCurrencyRec(0, Rec(u"P", u"#,##0.00"), 1234.5), u"P1,234.50");
  EXPECT_EQ(l.FormatCurrencyRec(0, Rec(u"P", u""), 1234.5), u"$1,234.50");  // the default form has no prefix
  EXPECT_EQ(l.FormatCurrencyDefault(Code("USD"), Rec(u"", u"", 2), 1234.5), u"USD 1234.50");
  EXPECT_EQ(l.FormatCurrencyDefault(Code("EUR"), Rec(u"", u"", 0), -2.5), u"EUR -3");
  const TDateTime dt = EncodeDateTime(2008, 1, 2, 10, 30, 0, 0);
  EXPECT_EQ(l.FormatDateTimeRec(Rec(u"at ", u"d mmm yyyy"), dt), u"at 2 Jan 2008");
  EXPECT_EQ(l.FormatDateRec(Rec(u"on ", u""), dt), u"on 1/2/2008");
  EXPECT_EQ(l.FormatTimeRec(Rec(u"", u""), dt), u"10:30:00 AM");
  EXPECT_EQ(l.FormatTimeRec(Rec(u"", u"hh"), dt), u"10");
}

TEST_F(Locality, CurrencyPrecisionFromAStoredLayoutIsKeptInRange) {
  TobLocality l(kEnUs);
  EXPECT_EQ(l.FormatCurrencyDefault(Code("USD"), Rec(u"", u"", 1000000), 1.5), u"USD 1.500000000000000000");
  EXPECT_EQ(l.FormatCurrencyDefault(Code("USD"), Rec(u"", u"", -7), 1.5), u"USD 2");
}

TEST_F(Locality, CurrencyFailuresGiveNan) {
  TobLocality l(kEnUs);
  EXPECT_EQ(l.FormatCurrencyDefault(0, DefaultFormatRec, 1e300), u"NAN");  // beyond the currency range
  EXPECT_EQ(l.FormatCurrencyRec(0, DefaultFormatRec, std::nan("")), u"NAN");
}

TEST_F(Locality, CurrencyCodesReadLowByteFirst) {
  EXPECT_EQ(CurrencyCodeText(0), u"");
  EXPECT_EQ(CurrencyCodeText(Code("EUR")), u"EUR");
  EXPECT_EQ(CurrencyCodeText(Code("USD") | (' ' << 24)), u"USD");  // the fourth character is cut
  EXPECT_EQ(CurrencyCodeText('X'), u"X");
}

TEST_F(Locality, IncorrectFormatTextNamesPrefixAndFormat) {
  TobLocality l(kEnUs);
  EXPECT_EQ(l.IncorrectFormatText(Rec(u"Sum: ", u"%q")), u"Incorrect \"Sum: %q\" format");
  // A format that printf-style code would read past its arguments with.
  const TobFormatRec bad = Rec(u"", u"%s%s%s%s%n%p%*d");
  EXPECT_EQ(l.FormatVariantRec(Variant(u"abc"), bad, ftString), "Incorrect \"%s%s%s%s%n%p%*d\" format");
}
