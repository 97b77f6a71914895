#include "SRF_Types.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>

#include "GuiGraphic.h"
#include "RtlDateFormat.h"
#include "RtlVariant.h"
#include "SRF_Utils.h"

namespace dozo {
namespace {

// ---- Value builders -----------------------------------------------------------------------------

TDozoVariant Of(uint8_t type) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = type;
  return v;
}
TDozoVariant Int(int32_t x) { auto v = Of(dzInteger); v.SetAsInteger(x); return v; }
TDozoVariant I64(int64_t x) { auto v = Of(dzInt64); v.SetAsInt64(x); return v; }
TDozoVariant Dbl(double x) { auto v = Of(dzFloat); v.SetAsDouble(x); return v; }
TDozoVariant Cur(std::string_view code, double amount) {
  auto v = Of(dzCurrency);
  v.SetCurrencyCode(code);
  v.SetAsCurrency(amount);
  return v;
}
TDozoVariant Dt(uint8_t type, double x) { auto v = Of(type); v.SetAsDateTime(x); return v; }
TDozoVariant Ansi(std::string s) { auto v = Of(dzString); v.AsString = std::move(s); return v; }
TDozoVariant Wide(std::u16string s) { auto v = Of(dzWideString); v.AsWideString = std::move(s); return v; }
TDozoVariant Bool(bool b) { auto v = Of(dzBoolean); v.SetAsBoolean(b); return v; }
TDozoVariant Bin() { return Of(dzBinary); }
TDozoVariant Null(uint8_t type) { TDozoVariant v; v.DataType = type; return v; }

TDozoMvVariant Item(uint8_t itemType) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.DataType = itemType;
  return i;
}
TDozoVariant MvInts(std::initializer_list<int32_t> xs) {
  auto v = Of(dzMvInteger);
  TDozoMvVarArray items;
  for (int32_t x : xs) {
    auto i = Item(dzInteger);
    i.SetAsInteger(x);
    items.push_back(i);
  }
  v.SetItems(std::move(items));
  return v;
}

template <size_t N>
std::array<uint8_t, N> Bytes(std::string_view text) {
  std::array<uint8_t, N> a{};
  for (size_t i = 0; i < N && i < text.size(); ++i) a[i] = static_cast<uint8_t>(text[i]);
  return a;
}
TTimeSlot TimeSlotText(std::string_view nine, std::string_view zone = {}) {
  TTimeSlot s{};
  std::memcpy(s.data(), nine.data(), 9);
  for (size_t i = 0; i < zone.size() && i < 5; ++i) s[9 + i] = static_cast<uint8_t>(zone[i]);
  return s;
}
TCurrencySlot CurrencySlotOf(const char code[4], double amount) {
  TCurrencySlot s;
  std::memcpy(s.data(), code, 4);
  std::memcpy(s.data() + 4, &amount, 8);
  return s;
}

// ---- Null markers -------------------------------------------------------------------------------

TEST(SRF_Types, NullPatterns) {
  EXPECT_TRUE(IsInt64Null(static_cast<int64_t>(0x8000000000000001ull)));
  EXPECT_FALSE(IsInt64Null(static_cast<int64_t>(0x8000000000000000ull)));
  EXPECT_TRUE(IsInt32Null(static_cast<int32_t>(0x80000001u)));
  EXPECT_FALSE(IsInt32Null(static_cast<int32_t>(0x80000000u)));

  const std::array<uint8_t, 8> nullDouble{0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<uint8_t, 8> allFF{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(IsDoubleNull(nullDouble));
  EXPECT_FALSE(IsDoubleNull(allFF));
  EXPECT_TRUE(IsDoubleNull(DozoNullDouble()));
  EXPECT_TRUE(std::isnan(DozoNullDouble()));
  EXPECT_FALSE(IsDoubleNull(std::nan("")));
  EXPECT_FALSE(IsDoubleNull(0.0));

  const double nd = DozoNullDouble();
  EXPECT_TRUE(IsCurrencyNull(CurrencySlotOf("\0\0\0\0", nd)));
  EXPECT_FALSE(IsCurrencyNull(CurrencySlotOf("USD ", nd)));
  EXPECT_FALSE(IsCurrencyNull(TCurrencySlot{}));

  EXPECT_TRUE(IsBooleanNull(0xFF));
  EXPECT_FALSE(IsBooleanNull(0));
  EXPECT_FALSE(IsBooleanNull(1));

  EXPECT_TRUE(IsDateSlotNull(TDateSlot{}));
  EXPECT_TRUE(IsTimeSlotNull(TTimeSlot{}));
  EXPECT_TRUE(IsDateTimeSlotNull(TDateTimeSlot{}));
  TTimeSlot oneByte{};
  oneByte[13] = 1;
  EXPECT_FALSE(IsTimeSlotNull(oneByte));
  EXPECT_TRUE(CompareBytes("abc", "abd", 2));
  EXPECT_FALSE(CompareBytes("abc", "abd", 3));
}

// ---- Slot texts ---------------------------------------------------------------------------------

TEST(SRF_Types, TimeSlotReadsBlankPaddedFields) {
  struct Case { std::string_view nine, zone; int h, n, s, ms; } cases[] = {
      {" 9 5 3  2", {}, 9, 5, 3, 2},
      {" 9 5 3  2", "+ 130", 9, 5, 3, 2},   // the zone part is ignored
      {"235959999", "- 5 0", 23, 59, 59, 999},
      {"1230xx???", {}, 12, 30, 0, 0},       // seconds and milliseconds default to 0
      {" 0 0 0  0", {}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TimeSlotToTime(TimeSlotText(c.nine, c.zone)), EncodeTime(c.h, c.n, c.s, c.ms)) << c.nine;
  }
  EXPECT_THROW(TimeSlotToTime(TimeSlotText("xx 5 3  2")), EConvertError);
  EXPECT_THROW(TimeSlotToTime(TimeSlotText("25 0 0  0")), EConvertError);
  EXPECT_EQ(TimeSlotToStr(TTimeSlot{}), "");
  EXPECT_EQ(TimeSlotToStr(TimeSlotText(" 9 5 3  2")), WideToAnsi(TimeToStr(EncodeTime(9, 5, 3, 2))));
}

TEST(SRF_Types, DateAndDateTimeSlots) {
  EXPECT_DOUBLE_EQ(DateSlotToDate(Bytes<8>("20240305")), EncodeDate(2024, 3, 5));
  EXPECT_THROW(DateSlotToDate(Bytes<8>("20241305")), EConvertError);
  EXPECT_THROW(DateSlotToDate(Bytes<8>("2024ab05")), EConvertError);
  EXPECT_EQ(DateSlotToStr(TDateSlot{}), "");
  EXPECT_EQ(DateSlotToStr(Bytes<8>("20240305")), WideToAnsi(DateToStr(EncodeDate(2024, 3, 5))));

  TDateTimeSlot dt{};
  std::memcpy(dt.data(), "20240305", 8);
  std::memcpy(dt.data() + 8, "13 5 3  2", 9);
  const TDateTime expected = EncodeDateTime(2024, 3, 5, 13, 5, 3, 2);
  EXPECT_DOUBLE_EQ(DateTimeSlotToDateTime(dt), expected);
  EXPECT_EQ(DateTimeSlotToStr(dt), WideToAnsi(DateTimeToStr(expected)));
  EXPECT_EQ(DateTimeSlotToStr(TDateTimeSlot{}), "");

  // Before 1899-12-30 the time counts away from zero: 1899-12-29 12:00 is -1.5, not -0.5.
  std::memcpy(dt.data(), "18991229", 8);
  std::memcpy(dt.data() + 8, "12 0 0  0", 9);
  EXPECT_DOUBLE_EQ(DateTimeSlotToDateTime(dt), -1.5);
  EXPECT_DOUBLE_EQ(DateTimeSlotToDateTime(dt), EncodeDateTime(1899, 12, 29, 12, 0, 0, 0));
}

TEST(SRF_Types, SlotWritersProduceTheReadersForms) {
  const TDateTime t = EncodeTime(9, 5, 3, 2);
  EXPECT_EQ(DateToDateSlot(EncodeDate(2024, 3, 5)), Bytes<8>("20240305"));
  EXPECT_EQ(DateToDateSlot(EncodeDate(987, 1, 9)), Bytes<8>("09870109"));
  EXPECT_EQ(TimeToTimeSlot(t), TimeSlotText(" 9 5 3  2"));
  EXPECT_EQ(TimeToTimeSlot(t, 1, 5, 30), TimeSlotText(" 9 5 3  2", "+ 530"));
  EXPECT_EQ(TimeToTimeSlot(t, 2, 11, 0), TimeSlotText(" 9 5 3  2", "-11 0"));
  EXPECT_THROW(TimeToTimeSlot(t, 1, 100, 0), EConvertError);

  const TDateTime when = EncodeDateTime(2031, 12, 31, 23, 59, 59, 999);
  const TDateTimeSlot s = DateTimeToDateTimeSlot(when, 1, 2, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 22), "20311231235959999+ 2 0");
  EXPECT_DOUBLE_EQ(DateTimeSlotToDateTime(s), when);
  EXPECT_DOUBLE_EQ(TimeSlotToTime(TimeToTimeSlot(t)), t);
}

// The slots hold what the printf forms write, for every day and many times of day.
TEST(SRF_Types, SlotDigitsMatchThePrintfForms) {
  char want[32];
  for (TDateTime d = EncodeDate(1, 1, 1); d <= EncodeDate(9999, 12, 31); d += 1) {
    int y, m, dd;
    DecodeDate(d, y, m, dd);
    std::snprintf(want, sizeof want, "%4.4d%2.2d%2.2d", y, m, dd);
    const TDateSlot got = DateToDateSlot(d);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 8), std::string(want, 8)) << d;
  }
  for (int ms = 0; ms < 86400000; ms += 997) {
    const TDateTime t = ms / 86400000.0;
    int h, n, sec, milli;
    DecodeTime(t, h, n, sec, milli);
    std::snprintf(want, sizeof want, "%2d%2d%2d%3d+%2d%2d", h, n, sec, milli, ms % 100, ms / 7 % 60);
    const TTimeSlot got = TimeToTimeSlot(t, 1, static_cast<uint8_t>(ms % 100), static_cast<uint8_t>(ms / 7 % 60));
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 14), std::string(want, 14)) << ms;
  }
}

TEST(SRF_Types, CurrencySlots) {
  struct Case { std::string_view code; std::string_view stored; } cases[] = {
      {"USD", "USD "}, {"  eu", "eu  "}, {"ABCDE", "ABCD"}, {"", "    "}};
  for (const auto& c : cases) {
    const TCurrencySlot s = CurrencyToCurrencySlot(c.code, 1.5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 4), c.stored) << c.code;
    double amount;
    std::memcpy(&amount, s.data() + 4, 8);
    EXPECT_EQ(amount, 1.5);
  }
  EXPECT_EQ(CurrencySlotToStr(CurrencySlotOf("USD ", 12.5)), "USD 12.5");
  EXPECT_EQ(CurrencySlotToStr(CurrencySlotOf("ABCD", -2)), "ABC -2");
  EXPECT_EQ(CurrencySlotToStr(CurrencySlotOf("\0\0\0\0", 12.5)), "12.5");
  EXPECT_EQ(CurrencySlotToStr(CurrencySlotOf("\0\0\0\0", DozoNullDouble())), "");
  EXPECT_EQ(CurrencySlotToStr(DozoNullCurrencyBytes), "");
}

// ---- Blob kinds ---------------------------------------------------------------------------------

TEST(SRF_Types, BlobKindTables) {
  struct Case { uint8_t kind; std::string_view ext; TPictureFormat format; } cases[] = {
      {0, "", TPictureFormat::pfUnknown},      {1, "", TPictureFormat::pfUnknown},
      {2, ".bmp", TPictureFormat::pfBitmap},   {3, ".gif", TPictureFormat::pfGif},
      {4, ".jpg", TPictureFormat::pfJpeg},     {5, ".png", TPictureFormat::pfPng},
      {6, ".ico", TPictureFormat::pfIcon},     {7, ".wmf", TPictureFormat::pfWmf}};
  for (const auto& c : cases) {
    EXPECT_EQ(BlobKindExtensions[c.kind], c.ext) << int(c.kind);
    EXPECT_EQ(BlobKindPictureFormat(c.kind), c.format) << int(c.kind);
    auto picture = CreateBlobPicture(c.kind);
    EXPECT_EQ(picture != nullptr, c.kind >= 2) << int(c.kind);
    if (picture) {
      EXPECT_EQ(picture->Format(), c.format) << int(c.kind);
    }
  }
  EXPECT_EQ(BlobKindPictureFormat(8), TPictureFormat::pfUnknown);
  EXPECT_EQ(CreateBlobPicture(200), nullptr);
}

// ---- Texts of values ----------------------------------------------------------------------------

TEST(SRF_Types, DozoVariantToStrByType) {
  const TDateTime d = EncodeDate(2024, 3, 5), t = EncodeTime(9, 5, 3, 0), dt = d + t;
  auto mvWide = Of(dzMvWideString);
  {
    auto a = Item(dzWideString);
    a.AsWideString = u"x";
    auto b = Item(dzWideString);
    b.AsWideString = u"\u00e9";
    mvWide.SetItems({a, b});
  }
  auto mvUtf8 = Of(dzMvUtf8);
  {
    auto a = Item(dzWideString);
    a.AsUtf8 = "\xE9t\xE9";  // held in the ANSI code page
    mvUtf8.SetItems({a});
  }
  auto mvBool = Of(dzMvBoolean);
  {
    auto a = Item(dzBoolean);
    a.SetAsBoolean(true);
    auto b = Item(dzBoolean);
    mvBool.SetItems({a, b});
  }
  struct Case { const char* what; TDozoVariant v; std::string text; } cases[] = {
      {"int32", Int(-12), "-12"},
      {"int64", I64(1099511627776LL), "1099511627776"},
      {"double", Dbl(1.5), "1.5"},
      {"currency with code", Cur("USD ", 12.5), "USD 12.5"},
      {"currency without code", Cur("", 3), "3"},
      {"date", Dt(dzDate, d), WideToAnsi(DateToStr(d))},
      {"time", Dt(dzTime, t), WideToAnsi(TimeToStr(t))},
      {"date-time", Dt(dzDateTime, dt), WideToAnsi(DateTimeToStr(dt))},
      {"ansi", Ansi("abc"), "abc"},
      {"wide", Wide(u"Gr\u00fc\u00dfe"), "Gr\xFC\xDF" "e"},
      {"binary", Bin(), ""},
      {"true", Bool(true), "True"},
      {"false", Bool(false), "False"},
      {"null", Null(dzInteger), ""},
      {"invalid code", Of(22), ""},
      {"multi ints", MvInts({1, 2, 3}), "1,2,3"},
      {"multi one", MvInts({7}), "7"},
      {"multi empty", MvInts({}), ""},
      {"multi wide", mvWide, "x,\xE9"},
      {"multi utf8", mvUtf8, "\xE9t\xE9"},
      {"multi bool", mvBool, "True,False"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DozoVariantToStr(c.v, ","), c.text) << c.what;
    EXPECT_EQ(DozoVariantToWideStr(c.v, u","), AnsiToWide(c.text)) << c.what;
  }
  EXPECT_EQ(DozoVariantToStr(MvInts({1, 2, 3}), "; "), "1; 2; 3");
  EXPECT_EQ(DozoVariantToWideStr(mvUtf8, u","), u"\u00e9t\u00e9");
  // A wide text the ANSI code page cannot hold survives in the wide form.
  EXPECT_EQ(DozoVariantToWideStr(Wide(u"\u4e2d"), u","), u"\u4e2d");
}

// ---- Comparisons --------------------------------------------------------------------------------

TEST(SRF_Types, CompareEqualTypes) {
  auto mvA = MvInts({1}), mvB = MvInts({2, 3});
  struct Case { const char* what; TDozoVariant a, b; int expected; } cases[] = {
      {"nulls", Null(0), Null(0), 0},
      {"null first", Null(0), Int(-5), -1},
      {"non-null after null", Int(-5), Null(0), 1},
      {"int32 extremes", Int(INT32_MIN), Int(INT32_MAX), -1},
      {"int32 equal", Int(7), Int(7), 0},
      {"int64 extremes", I64(INT64_MAX), I64(INT64_MIN), 1},
      {"double", Dbl(1.5), Dbl(2.5), -1},
      {"date", Dt(dzDate, 45001), Dt(dzDate, 45000), 1},
      {"time", Dt(dzTime, 0.25), Dt(dzTime, 0.25), 0},
      {"currency ignores the code", Cur("USD ", 1), Cur("EUR ", 1), 0},
      {"currency amounts", Cur("USD ", 1), Cur("USD ", 2), -1},
      {"ansi ignores case", Ansi("abc"), Ansi("ABC"), 0},
      {"ansi order", Ansi("apple"), Ansi("Banana"), -1},
      {"wide ignores case", Wide(u"\u00e9t\u00e9"), Wide(u"\u00c9T\u00c9"), 0},
      {"wide order", Wide(u"zebra"), Wide(u"Apple"), 1},
      {"true before false", Bool(true), Bool(false), -1},
      {"false after true", Bool(false), Bool(true), 1},
      {"booleans equal", Bool(false), Bool(false), 0},
      {"multi-values equal", mvA, mvB, 0},
      {"binaries equal", Bin(), Bin(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareDozoVariants(c.a, c.b), c.expected) << c.what;
}

// The mixed comparison matrix: rows are (a, b, result).
TEST(SRF_Types, CompareMixedMatrix) {
  const int64_t big = (int64_t(1) << 32) + 1;
  struct Case { const char* what; TDozoVariant a, b; int expected; } cases[] = {
      {"int32 5 vs int64 2^32+1", Int(5), I64(big), -1},
      {"int64 2^32+1 vs int32 5", I64(big), Int(5), 1},
      {"int32 vs int64 equal", Int(5), I64(5), 0},
      {"int32 vs double", Int(5), Dbl(5.5), -1},
      {"int64 vs double", I64(6), Dbl(5.5), 1},
      {"int32 vs currency amount", Int(5), Cur("USD ", 5), 0},
      {"double vs int32", Dbl(2.5), Int(2), 1},
      {"double vs currency", Dbl(2.5), Cur("", 2.75), -1},
      {"double vs date", Dbl(45000), Dt(dzDate, 45000.5), -1},
      {"currency vs double", Cur("EUR ", 10), Dbl(9.99), 1},
      {"currency vs int64", Cur("EUR ", 10), I64(10), 0},
      {"date vs int32", Dt(dzDate, 45000), Int(45000), 0},
      {"date-time vs date", Dt(dzDateTime, 45000.5), Dt(dzDate, 45000), 1},
      {"time vs currency", Dt(dzTime, 0.5), Cur("", 1), -1},
      {"int32 vs date as variants", Int(5), Dt(dzDate, 3), 1},
      {"int32 vs numeric text as variants", Int(3), Ansi("4"), -1},
      {"ansi vs wide", Ansi("abc"), Wide(u"ABD"), -1},
      {"ansi vs int32 as texts", Ansi("10"), Int(9), -1},
      {"ansi vs boolean text", Ansi("true"), Bool(true), 0},
      {"ansi vs multi-value text", Ansi("1,2"), MvInts({1, 2}), 0},
      {"wide vs int32 text", Wide(u"42"), Int(42), 0},
      {"wide vs boolean", Wide(u"TRUE"), Bool(true), 0},
      {"true vs text True", Bool(true), Ansi("True"), 0},
      {"true vs text False", Bool(true), Ansi("False"), -1},
      {"false vs text true", Bool(false), Ansi("true"), 1},
      {"false vs int32 0", Bool(false), Int(0), 0},
      {"true vs int32 5", Bool(true), Int(5), 0},
      {"null vs text", Null(dzInteger), Ansi("a"), -1},
      {"text vs null", Ansi("a"), Null(dzInteger), 1},
      {"nulls of different types", Null(dzInteger), Null(dzWideString), 0},
      {"multi-value vs scalar", MvInts({1, 2}), Int(100), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareDozoVariantsMixed(c.a, c.b), c.expected) << c.what;
  // A boolean against a text that is no boolean lets the conversion error through.
  EXPECT_THROW(CompareDozoVariantsMixed(Bool(true), Ansi("maybe")), EConvertError);
}

// ---- Parsing, copying, variants -----------------------------------------------------------------

TEST(SRF_Types, StrToDozoVariantParsesByCode) {
  TDozoVariant v;
  StrToDozoVariant("42", dzInteger, v);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.DataType, dzInteger);
  EXPECT_EQ(v.AsInteger(), 42);
  StrToDozoVariant("-9000000000", dzInt64, v);
  EXPECT_EQ(v.AsInt64(), -9000000000LL);
  StrToDozoVariant("2.5", dzFloat, v);
  EXPECT_EQ(v.AsDouble(), 2.5);
  v.SetCurrencyCode("USD ");
  StrToDozoVariant("7.25", dzCurrency, v);
  EXPECT_EQ(v.AsCurrency(), 7.25);
  EXPECT_FALSE(v.HasCurrencyCode());
  v.SetTimeZone(1, 2, 3);
  StrToDozoVariant(WideToAnsi(DateToStr(EncodeDate(2024, 3, 5))), dzDate, v);
  EXPECT_DOUBLE_EQ(v.AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(v.TzSign(), 0);
  EXPECT_EQ(v.TzHours(), 0);
  StrToDozoVariant("True", dzBoolean, v);
  EXPECT_TRUE(v.AsBoolean());
  StrToDozoVariant("abc", dzString, v);
  EXPECT_EQ(v.AsString, "abc");
  StrToDozoVariant("\xE9", dzWideString, v);
  EXPECT_EQ(v.AsWideString, u"\u00e9");

  StrToDozoVariant(std::nullopt, dzFloat, v);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzFloat);

  for (auto [text, code] : {std::pair{"x1", dzInteger}, std::pair{"9999999999", dzInteger},
                            std::pair{"1.2.3", dzFloat}, std::pair{"maybe", dzBoolean},
                            std::pair{"not a date", dzDateTime}}) {
    TDozoVariant w = Int(1);
    EXPECT_THROW(StrToDozoVariant(text, code, w), EConvertError) << text;
    EXPECT_TRUE(w.IsNull) << text;
  }

  AnsiStrToDozoVariant("", v);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzString);
  AnsiStrToDozoVariant("a", v);
  EXPECT_FALSE(v.IsNull);
  WideStrToDozoVariant(u"", v);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzWideString);
  WideStrToDozoVariant(u"w", v);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.AsWideString, u"w");
}

TEST(SRF_Types, CopyDozoValue) {
  TDozoVariant dest;
  CopyDozoValue(Cur("CHF ", 4.5), dzCurrency, dest);
  EXPECT_FALSE(dest.IsNull);
  EXPECT_EQ(std::string(dest.CurrencyCode(), 4), "CHF ");
  EXPECT_EQ(dest.AsCurrency(), 4.5);

  // Dates and times take only the double; the destination's zone bytes stay.
  auto src = Dt(dzDateTime, 45000.75);
  src.SetTimeZone(1, 3, 0);
  dest.SetTimeZone(2, 9, 9);
  CopyDozoValue(src, dzDateTime, dest);
  EXPECT_EQ(dest.AsDateTime(), 45000.75);
  EXPECT_EQ(dest.TzSign(), 2);
  EXPECT_EQ(dest.TzHours(), 9);

  // The code given decides the type; a null source copies only the flags.
  CopyDozoValue(Int(9), dzInt64, dest);
  EXPECT_EQ(dest.DataType, dzInt64);
  dest.SetAsInteger(77);
  CopyDozoValue(Null(dzInteger), dzInteger, dest);
  EXPECT_TRUE(dest.IsNull);
  EXPECT_EQ(dest.AsInteger(), 77);

  CopyDozoValue(Wide(u"text"), dzWideString, dest);
  EXPECT_EQ(dest.AsWideString, u"text");

  const auto mv = MvInts({4, 5});
  CopyDozoValue(mv, dzMvInteger, dest);
  EXPECT_EQ(dest.ItemCount(), 2u);
  EXPECT_EQ(dest.Items.get(), mv.Items.get());

  TDozoMvVariant item;
  DozoVariantToMvItem(Ansi("s"), dzString, item);
  EXPECT_FALSE(item.IsNull);
  EXPECT_EQ(item.AsString, "s");
  DozoVariantToMvItem(Int(3), dzInteger, item);
  EXPECT_EQ(item.AsInteger(), 3);
  DozoVariantToMvItem(Null(dzInteger), dzInteger, item);
  EXPECT_TRUE(item.IsNull);

  TDozoVariant n = Int(1);
  SetDozoNull(n);
  EXPECT_TRUE(n.IsNull);
}

TEST(SRF_Types, DozoVariantToVariantByType) {
  EXPECT_TRUE(VarIsNull(DozoVariantToVariant(Null(dzInteger))));
  EXPECT_TRUE(VarIsNull(DozoVariantToVariant(Bin())));
  EXPECT_TRUE(VarIsNull(DozoVariantToVariant(Of(25))));
  struct Case { TDozoVariant v; TVarType type; } cases[] = {
      {Int(5), varInteger},        {I64(5), varInt64},          {Dbl(5), varDouble},
      {Cur("USD ", 5), varDouble}, {Dt(dzDate, 5), varDate},    {Dt(dzTime, 0.5), varDate},
      {Dt(dzDateTime, 5), varDate}, {Ansi("5"), varString},     {Wide(u"5"), varOleStr},
      {Bool(true), varBoolean}};
  for (const auto& c : cases) EXPECT_EQ(VarType(DozoVariantToVariant(c.v)), c.type) << int(c.v.DataType);
  EXPECT_EQ(DozoVariantToVariant(Cur("USD ", 2.5)).AsDouble(), 2.5);
  EXPECT_TRUE(DozoVariantToVariant(Bool(true)).AsBoolean());

  const Variant ints = DozoVariantToVariant(MvInts({10, 20, 30}));
  EXPECT_EQ(VarType(ints), varArray | varInteger);
  EXPECT_EQ(VarArrayLowBound(ints), 0);
  EXPECT_EQ(VarArrayHighBound(ints), 2);
  EXPECT_EQ(ints[1].AsInteger(), 20);

  auto mvWide = Of(dzMvWideString);
  auto w = Item(dzWideString);
  w.AsWideString = u"w";
  mvWide.SetItems({w});
  const Variant wides = DozoVariantToVariant(mvWide);
  EXPECT_EQ(VarType(wides), varArray | varVariant);
  EXPECT_EQ(wides[0].AsWideString(), u"w");

  auto mvDates = Of(dzMvDate);
  auto di = Item(dzDate);
  di.SetAsDateTime(45000);
  mvDates.SetItems({di, di});
  const Variant dates = DozoVariantToVariant(mvDates);
  EXPECT_EQ(VarType(dates), varArray | varDate);
  EXPECT_EQ(dates[1].AsDateTime(), 45000);

  const Variant none = DozoVariantToVariant(MvInts({}));
  EXPECT_TRUE(VarIsArray(none));
  EXPECT_EQ(VarArrayHighBound(none), -1);
}

TEST(SRF_Types, VariantToDozoVariant) {
  TDozoVariant v;
  VariantToDozoVariant(Variant(int32_t(5)), dzInteger, v);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.AsInteger(), 5);
  VariantToDozoVariant(Variant::Null(), dzFloat, v);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzFloat);
  v.SetTimeZone(1, 1, 1);
  VariantToDozoVariant(Variant::FromDateTime(45000.5), dzDateTime, v);
  EXPECT_EQ(v.AsDateTime(), 45000.5);
  EXPECT_EQ(v.TzSign(), 0);
  VariantToDozoVariant(Variant(2.25), dzCurrency, v);
  EXPECT_EQ(v.AsCurrency(), 2.25);
  EXPECT_FALSE(v.HasCurrencyCode());
  VariantToDozoVariant(Variant(WideString(u"x")), dzWideString, v);
  EXPECT_EQ(v.AsWideString, u"x");
  VariantToDozoVariant(Variant(AnsiString("y")), dzString, v);
  EXPECT_EQ(v.AsString, "y");
  VariantToDozoVariant(Variant(true), dzBoolean, v);
  EXPECT_TRUE(v.AsBoolean());

  struct Auto { Variant value; bool isNull; int code; } autos[] = {
      {Variant(int32_t(1)), false, dzInteger},
      {Variant(int64_t(1)), false, dzInt64},
      {Variant(1.5), false, dzFloat},
      {Variant(Currency::FromDouble(1.5)), false, dzCurrency},
      {Variant::FromDateTime(45000), false, dzDateTime},
      {Variant(AnsiString("a")), false, dzString},
      {Variant(WideString(u"a")), false, dzWideString},
      {Variant(true), false, dzBoolean},
      {Variant::Null(), true, -1},
      {Variant(), true, -1},
  };
  for (const auto& a : autos) {
    TDozoVariant r = Int(1);
    EXPECT_NO_THROW(VariantToDozoVariantAuto(a.value, r));
    EXPECT_EQ(r.IsNull, a.isNull) << a.code;
    if (!a.isNull) {
      EXPECT_EQ(r.DataType, a.code);
    }
  }
  TDozoVariant c;
  VariantToDozoVariantAuto(Variant(Currency::FromDouble(1.5)), c);
  EXPECT_EQ(c.AsCurrency(), 1.5);
}

}  // namespace
}  // namespace dozo
