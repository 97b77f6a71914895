#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RtlDateFormat.h"
#include "RtlVariant.h"

using namespace dozo;

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

void ExpectVariantError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "nothing raised, expected " << message;
  } catch (const EVariantError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

class RtlVariant : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
  void TearDown() override { SetDefaultFormatSettings(saved); }
  TFormatSettings saved;
};

}  // namespace

TEST_F(RtlVariant, TypeCodesAreThePlatformsNumbers) {
  struct Case { Variant v; TVarType code; const char* name; } cases[] = {
      {Variant(), 0, "Empty"},
      {Variant::Null(), 1, "Null"},
      {Variant(int16_t{1}), 2, "Smallint"},
      {Variant(1), 3, "Integer"},
      {Variant(1.5f), 4, "Single"},
      {Variant(1.5), 5, "Double"},
      {Variant(Currency::FromScaled(15000)), 6, "Currency"},
      {Variant::FromDateTime(2.5), 7, "Date"},
      {Variant(u"w"), 8, "OleStr"},
      {Variant(true), 11, "Boolean"},
      {Variant(int8_t{-1}), 16, "ShortInt"},
      {Variant(uint8_t{1}), 17, "Byte"},
      {Variant(uint16_t{1}), 18, "Word"},
      {Variant(uint32_t{1}), 19, "LongWord"},
      {Variant(int64_t{1}), 20, "Int64"},
      {Variant("a"), 0x100, "String"},
      {VarArrayCreate(0, 1, varInteger), 0x2003, "Array Integer"},
      {VarArrayOf({1, 2}), 0x200C, "Array Variant"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarType(c.v), c.code) << c.name;
    EXPECT_EQ(U8(VarTypeAsText(VarType(c.v))), c.name);
  }
  EXPECT_TRUE(VarIsNull(Variant::Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_TRUE(VarIsClear(Variant::Null()));
  EXPECT_FALSE(VarIsNull(Variant(0)));
  EXPECT_TRUE(VarIsArray(VarArrayOf({1})));
  EXPECT_FALSE(VarIsArray(Variant(1)));
  EXPECT_TRUE(VarIsNumeric(Variant(true)));
  EXPECT_TRUE(VarIsFloat(Variant(Currency{1})));
  EXPECT_FALSE(VarIsFloat(Variant::FromDateTime(1)));
  EXPECT_TRUE(VarIsStr(Variant("x")));
  EXPECT_FALSE(VarIsNumeric(Variant(u"1")));
}

TEST_F(RtlVariant, ConversionsToNumbers) {
  struct Case { Variant v; int64_t asInt; double asDouble; bool asBool; } cases[] = {
      {Variant(), 0, 0, false},
      {Variant(true), -1, -1, true},
      {Variant(false), 0, 0, false},
      {Variant(int16_t{-7}), -7, -7, true},
      {Variant(2.5), 2, 2.5, true},      // halves to even
      {Variant(3.5), 4, 3.5, true},
      {Variant(-2.5), -2, -2.5, true},
      {Variant(Currency::FromScaled(25000)), 2, 2.5, true},
      {Variant(Currency::FromScaled(35000)), 4, 3.5, true},
      {Variant(Currency::FromScaled(-12345)), -1, -1.2345, true},
      {Variant(u"42"), 42, 42, true},
      {Variant(" 17 "), 17, 17, true},
      {Variant(u"2.5"), 2, 2.5, true},
      {Variant(u"$1F"), 31, 31, true},
      {Variant::FromDateTime(45352.75), 45353, 45352.75, true},
      {Variant(uint32_t{4000000000u}), 4000000000LL, 4e9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(VarToWideStr(c.v)));
    EXPECT_EQ(c.v.AsInt64(), c.asInt);
    EXPECT_DOUBLE_EQ(c.v.AsDouble(), c.asDouble);
    if (VarType(c.v) != varOleStr && VarType(c.v) != varString) {
      EXPECT_EQ(c.v.AsBoolean(), c.asBool);
    }
  }
  EXPECT_TRUE(Variant(u"True").AsBoolean());
  EXPECT_FALSE(Variant("false").AsBoolean());
  EXPECT_TRUE(Variant(u"1").AsBoolean());
  EXPECT_EQ(Variant(u"True").AsInteger(), -1);
  EXPECT_EQ(Variant(1.5).AsCurrency().Value, 15000);
  EXPECT_EQ(Variant(7).AsCurrency().Value, 70000);
  EXPECT_EQ(Variant(u"1.23456").AsCurrency().Value, 12346);
  EXPECT_FLOAT_EQ(Variant(0.1).AsSingle(), 0.1f);
}

TEST_F(RtlVariant, ConversionErrorsNameBothTypes) {
  ExpectVariantError([] { Variant::Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)");
  ExpectVariantError([] { Variant::Null().AsDouble(); }, "Could not convert variant of type (Null) into type (Double)");
  ExpectVariantError([] { Variant::Null().AsWideString(); }, "Could not convert variant of type (Null) into type (OleStr)");
  ExpectVariantError([] { Variant::Null().AsAnsiString(); }, "Could not convert variant of type (Null) into type (String)");
  ExpectVariantError([] { Variant::Null().AsBoolean(); }, "Could not convert variant of type (Null) into type (Boolean)");
  ExpectVariantError([] { Variant::Null().AsDateTime(); }, "Could not convert variant of type (Null) into type (Date)");
  ExpectVariantError([] { Variant(u"abc").AsInteger(); }, "Could not convert variant of type (OleStr) into type (Integer)");
  ExpectVariantError([] { Variant("abc").AsDouble(); }, "Could not convert variant of type (String) into type (Double)");
  ExpectVariantError([] { Variant(u"maybe").AsBoolean(); }, "Could not convert variant of type (OleStr) into type (Boolean)");
  ExpectVariantError([] { Variant(u"no date").AsDateTime(); }, "Could not convert variant of type (OleStr) into type (Date)");
  ExpectVariantError([] { VarArrayOf({1}).AsInteger(); }, "Could not convert variant of type (Array Variant) into type (Integer)");
  ExpectVariantError([] { Variant(u"x").AsCurrency(); }, "Could not convert variant of type (OleStr) into type (Currency)");
  ExpectVariantError([] { Variant(40000).AsSmallint(); }, "Overflow while converting variant of type (Integer) into type (Smallint)");
  ExpectVariantError([] { Variant(-1).AsByte(); }, "Overflow while converting variant of type (Integer) into type (Byte)");
  ExpectVariantError([] { Variant(3e9).AsInteger(); }, "Overflow while converting variant of type (Double) into type (Integer)");
  ExpectVariantError([] { Variant(1e300).AsInt64(); }, "Overflow while converting variant of type (Double) into type (Int64)");
  ExpectVariantError([] { Variant(1e300).AsCurrency(); }, "Overflow while converting variant of type (Double) into type (Currency)");
  ExpectVariantError([] { Variant(u"70000").AsSmallint(); }, "Overflow while converting variant of type (OleStr) into type (Smallint)");
  ExpectVariantError([] { Variant(int64_t{1} << 40).AsLongWord(); }, "Overflow while converting variant of type (Int64) into type (LongWord)");
  EXPECT_THROW(Variant(1e40).AsSingle(), EVariantError);
  // Logs name the platform's classes.
  try {
    Variant::Null().AsInteger();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.LogText(), "EVariantTypeCastError::Could not convert variant of type (Null) into type (Integer)");
  }
  EXPECT_THROW(Variant(40000).AsSmallint(), EVariantOverflowError);
  EXPECT_THROW(VarArrayOf({1}).Get(1), EVariantBadIndexError);
  EXPECT_THROW(VarArrayCreate(0, 1, varNull), EVariantBadVarTypeError);
}

TEST_F(RtlVariant, TextsOfValues) {
  struct Case { Variant v; const char* text; } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(-12), "-12"},
      {Variant(int64_t{9007199254740993}), "9007199254740993"},
      {Variant(uint32_t{4000000000u}), "4000000000"},
      {Variant(1.5), "1.5"},
      {Variant(0.1f), "0.1"},
      {Variant(Currency::FromScaled(12345000)), "1234.5"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant::FromDateTime(EncodeDate(2008, 1, 2)), "1/2/2008"},
      {Variant::FromDateTime(EncodeDateTime(2008, 1, 2, 10, 30, 0, 0)), "1/2/2008 10:30:00 AM"},
      {Variant(u"Gr\u00FC\u00DFe"), "Gr\u00FC\u00DFe"},
      {Variant(AnsiString("caf\xE9")), "caf\u00E9"},  // 8-bit text in code page 1252
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U8(VarToWideStr(c.v)), c.text);
    EXPECT_EQ(VarToStr(c.v), WideToAnsi(Utf8ToWide(c.text)));
  }
}

TEST_F(RtlVariant, TypedArraysConvertWhatIsPut) {
  Variant a = VarArrayCreate(1, 3, varInteger);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarType(a[2]), varInteger);  // zero-filled elements of the element type
  EXPECT_EQ(a[2].AsInteger(), 0);
  a.Put(1, Variant(u"12"));
  VarArrayPut(a, Variant(2.5), 2);
  EXPECT_EQ(VarType(a[1]), varInteger);
  EXPECT_EQ(a[1].AsInteger(), 12);
  EXPECT_EQ(VarArrayGet(a, 2).AsInteger(), 2);
  ExpectVariantError([&] { a.Put(3, Variant(u"x")); }, "Could not convert variant of type (OleStr) into type (Integer)");
  EXPECT_EQ(a[3].AsInteger(), 0);  // a failed put keeps the element
  ExpectVariantError([&] { a.Get(0); }, "Variant or safe array index out of bounds");
  ExpectVariantError([&] { a.Put(4, Variant(1)); }, "Variant or safe array index out of bounds");
  ExpectVariantError([] { Variant(1).LowBound(); }, "Variant is not an array");
  VarArrayRedim(a, 5);
  EXPECT_EQ(VarArrayHighBound(a), 5);
  EXPECT_EQ(a[1].AsInteger(), 12);
  EXPECT_EQ(VarType(a[5]), varInteger);
  VarArrayRedim(a, 1);
  EXPECT_EQ(VarArrayHighBound(a), 1);
  // An empty array has high bound low - 1.
  Variant empty = VarArrayCreate(0, -1, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty), -1);
  EXPECT_THROW(VarArrayCreate(0, -5, varInteger), EVariantError);
  EXPECT_THROW(VarArrayCreate(0, 1, varNull), EVariantError);
}

TEST_F(RtlVariant, VariantArraysKeepEachElementsType) {
  Variant a = VarArrayOf({Variant(1), Variant(u"two"), Variant::Null(), Variant(int64_t{4})});
  EXPECT_EQ(VarArrayLowBound(a), 0);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  EXPECT_EQ(VarType(a[1]), varOleStr);
  EXPECT_TRUE(VarIsNull(a[2]));
  EXPECT_EQ(VarType(a[3]), varInt64);
  // Copies are independent, as on the platform.
  Variant b = a;
  b.Put(0, Variant(u"changed"));
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_EQ(U8(b[0].AsWideString()), "changed");
  Variant moved = std::move(b);
  EXPECT_EQ(U8(moved[0].AsWideString()), "changed");
  // Converting a whole array.
  Variant typed = VarAsType(VarArrayOf({Variant(u"1"), Variant(2.0)}), varArray | varInteger);
  EXPECT_EQ(VarType(typed), varArray | varInteger);
  EXPECT_EQ(typed[0].AsInteger() + typed[1].AsInteger(), 3);
}

TEST_F(RtlVariant, AsTypeAndDataTypes) {
  EXPECT_EQ(VarType(VarAsType(Variant(u"5"), varSmallint)), varSmallint);
  EXPECT_EQ(VarType(VarAsType(Variant(5), varOleStr)), varOleStr);
  EXPECT_EQ(VarType(VarAsType(Variant(5), varNull)), varNull);
  EXPECT_EQ(VarType(VarAsType(Variant(5), varVariant)), varInteger);
  EXPECT_DOUBLE_EQ(VarToDateTime(Variant(u"1/2/2008")), EncodeDate(2008, 1, 2));
  EXPECT_EQ(VarType(VarFromDateTime(3)), varDate);
  EXPECT_THROW(VarAsType(Variant(1), 0x0FF0), EVariantError);
  struct Case { TVarType vt; TFieldType ft; } cases[] = {
      {varSmallint, ftSmallint}, {varByte, ftSmallint}, {varInteger, ftInteger}, {varWord, ftInteger},
      {varInt64, ftLargeint},    {varDouble, ftFloat},  {varSingle, ftFloat},    {varCurrency, ftBCD},
      {varDate, ftDateTime},     {varBoolean, ftBoolean}, {varString, ftString}, {varOleStr, ftWideString},
      {varNull, ftUnknown},      {varArray | varInteger, ftUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(VarTypeToDataType(c.vt), c.ft) << c.vt;
}

TEST_F(RtlVariant, ComparisonAndEquality) {
  struct Case { Variant a, b; TVariantRelationship rel; } cases[] = {
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant::Null(), Variant(0), vrNotEqual},
      {Variant(), Variant(0), vrEqual},
      {Variant(), Variant(u""), vrEqual},
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}), vrGreaterThan},  // exact
      {Variant(2), Variant(10), vrLessThan},
      {Variant(u"2"), Variant(10), vrLessThan},      // numeric text against a number
      {Variant(u"abc"), Variant(10), vrGreaterThan}, // as texts otherwise
      {Variant(u"10"), Variant(u"2"), vrLessThan},   // two texts as texts
      {Variant(u"a"), Variant(u"B"), vrGreaterThan}, // case-sensitive code units
      {Variant("abc"), Variant(u"abc"), vrEqual},
      {Variant(true), Variant(-1), vrEqual},
      {Variant(Currency::FromScaled(15000)), Variant(1.5), vrEqual},
      {Variant::FromDateTime(EncodeDate(2008, 1, 2)), Variant(u"1/2/2008"), vrEqual},
      {VarArrayOf({1, 2}), VarArrayOf({1, 3}), vrLessThan},
      {VarArrayOf({1, 2}), VarArrayOf({1, 2}), vrEqual},
      {VarArrayOf({1}), VarArrayOf({1, 2}), vrLessThan},
      {VarArrayOf({1}), Variant(5), vrGreaterThan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(VarTypeAsText(VarType(c.a)) + u" vs " + VarTypeAsText(VarType(c.b))));
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.rel);
    EXPECT_EQ(c.a == c.b, c.rel == vrEqual);
    EXPECT_EQ(VarSameValue(c.a, c.b), c.rel == vrEqual);
    if (c.rel == vrLessThan) {
      EXPECT_TRUE(c.a < c.b && c.b > c.a);
    }
    if (c.rel == vrGreaterThan) {
      EXPECT_TRUE(c.b < c.a);
    }
  }
  // Sorting is a total order with Null first.
  std::vector<Variant> v{Variant(3), Variant::Null(), Variant(u"1"), Variant(2.5), Variant::Null()};
  std::sort(v.begin(), v.end());
  EXPECT_TRUE(VarIsNull(v[0]) && VarIsNull(v[1]));
  EXPECT_EQ(U8(VarToWideStr(v[2]) + VarToWideStr(v[3]) + VarToWideStr(v[4])), "12.53");
}

// ---- Arithmetic ------------------------------------------------------------------------------

TEST(RtlVariantArith, ResultTypesAndValues) {
  struct Case {
    const char* name;
    Variant got;
    TVarType type;
    double value;
  };
  const Case cases[] = {
      {"int+int", Variant(int32_t{2}) + Variant(int32_t{3}), varInteger, 5},
      {"int overflow widens", Variant(INT32_MAX) + Variant(int32_t{1}), varInt64, 2147483648.0},
      {"int64*int", Variant(int64_t{1} << 40) * Variant(int32_t{2}), varInt64, 2199023255552.0},
      {"empty counts 0", Variant() + Variant(int32_t{7}), varInteger, 7},
      {"bool is -1", Variant(true) + Variant(int32_t{1}), varInteger, 0},
      {"int*double", Variant(int32_t{3}) * Variant(1.5), varDouble, 4.5},
      {"currency+int", Variant(Currency::FromDouble(1.25)) + Variant(int32_t{2}), varCurrency, 3.25},
      {"currency*currency", Variant(Currency::FromDouble(1.5)) * Variant(Currency::FromDouble(2)), varCurrency, 3},
      {"int/int is double", Variant(int32_t{7}) / Variant(int32_t{2}), varDouble, 3.5},
      {"date+1", Variant::FromDateTime(45000.5) + Variant(int32_t{1}), varDate, 45001.5},
      {"date-date", Variant::FromDateTime(45003) - Variant::FromDateTime(45000), varDouble, 3},
      {"text as number", Variant("12") * Variant(int32_t{2}), varDouble, 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.VarType(), c.type) << c.name;
    EXPECT_DOUBLE_EQ(c.got.AsDouble(), c.value) << c.name;
  }
}

TEST(RtlVariantArith, NullPropagatesAndStringsJoin) {
  EXPECT_TRUE((Variant::Null() + Variant(int32_t{1})).IsNull());
  EXPECT_TRUE((Variant(2.0) / Variant::Null()).IsNull());
  const Variant joined = Variant("ab") + Variant("cd");
  EXPECT_EQ(joined.VarType(), varString);
  EXPECT_EQ(joined.AsAnsiString(), AnsiString("abcd"));
  EXPECT_EQ((Variant(u"x") + Variant("y")).AsWideString(), WideString(u"xy"));
}

TEST(RtlVariantArith, Errors) {
  EXPECT_THROW(Variant(int32_t{1}) / Variant(int32_t{0}), EZeroDivide);
  EXPECT_THROW(Variant(0.0) / Variant(int32_t{0}), EInvalidOp);
  EXPECT_THROW(Variant(1e308) * Variant(10.0), EOverflow);
  EXPECT_THROW(Variant(INT64_MAX) + Variant(int64_t{1}), EIntOverflow);
  EXPECT_THROW(Variant("abc") * Variant(int32_t{2}), EVariantTypeCastError);
  EXPECT_THROW(VarArrayOf({Variant(int32_t{1})}) + Variant(int32_t{1}), EVariantError);
  try {
    (void)(Variant(int32_t{5}) / Variant(0.0));
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(e.Message(), WideString(u"Floating point division by zero"));
  }
}

TEST_F(RtlVariant, AssignmentOverEveryKindGivesAnEqualIndependentValue) {
  // Assignment reuses the target's memory where it can: whatever the target held before, the
  // result equals the source and shares nothing with it.
  const WideString longWide(100, u'w');
  const AnsiString longAnsi(100, 'a');
  const std::vector<Variant> values = {
      Variant(),           Variant::Null(),        Variant(7),          Variant(int64_t{1} << 40),
      Variant(2.5),        Variant::FromDateTime(45000.25), Variant(true), Variant(u"short"),
      Variant(longWide),   Variant(AnsiString("s")), Variant(longAnsi),  VarArrayOf({Variant(1), Variant(u"x")}),
  };
  for (size_t from = 0; from < values.size(); ++from) {
    for (size_t to = 0; to < values.size(); ++to) {
      Variant target = values[to];
      target = values[from];
      EXPECT_EQ(target.VarType(), values[from].VarType()) << from << " over " << to;
      if (!values[from].IsArray() && !values[from].IsNull() && !values[from].IsEmpty()) {
        EXPECT_TRUE(VarSameValue(target, values[from])) << from << " over " << to; }
      if (target.VarType() == varOleStr) { EXPECT_EQ(target.RawWide(), values[from].RawWide()); }
      if (target.VarType() == varString) { EXPECT_EQ(target.RawAnsi(), values[from].RawAnsi()); }
      if (target.IsArray()) {
        EXPECT_EQ(U8(target[1].AsWideString()), "x");
        target.Put(0, Variant(99));
        EXPECT_EQ(values[from][0].AsInteger(), 1);
      }
      // Converting the copy afterwards must not show a text left from the old value.
      if (!target.IsArray() && !target.IsNull() && !target.IsEmpty()) {
        EXPECT_EQ(U8(target.AsWideString()), U8(values[from].AsWideString())) << from << " over " << to; }
    }
  }
  Variant self(u"self");
  const Variant& alias = self;
  self = alias;
  EXPECT_EQ(U8(self.AsWideString()), "self");
}

TEST_F(RtlVariant, PuttingATemporaryConvertsLikePuttingACopy) {
  // Each case puts the same value once as a copy and once as a temporary: same element, same type.
  struct Case { TVarType element; Variant value; } cases[] = {
      {varOleStr, Variant(u"text")}, {varOleStr, Variant(AnsiString("ansi"))}, {varOleStr, Variant(12)},
      {varDouble, Variant(2.5)},     {varDouble, Variant(u"3.5")},             {varInteger, Variant(7.0)},
      {varVariant, Variant(u"kept")}, {varVariant, VarArrayOf({Variant(1)})}, {varDate, Variant(45000.5)},
  };
  for (const auto& c : cases) {
    Variant byCopy = VarArrayCreate(1, 2, c.element);
    Variant byMove = VarArrayCreate(1, 2, c.element);
    byCopy.Put(2, c.value);
    Variant temporary = c.value;
    byMove.Put(2, std::move(temporary));
    EXPECT_EQ(byMove[2].VarType(), byCopy[2].VarType()) << c.element;
    if (byCopy[2].IsArray())
      EXPECT_EQ(byMove[2][0].AsInteger(), 1);
    else
      EXPECT_TRUE(VarSameValue(byMove[2], byCopy[2])) << c.element;
  }
  // A failed conversion leaves the element as it was.
  Variant numbers = VarArrayCreate(0, 0, varDouble);
  numbers.Put(0, Variant(1.5));
  EXPECT_THROW(numbers.Put(0, Variant(u"not a number")), EVariantError);
  EXPECT_EQ(numbers[0].AsDouble(), 1.5);
  Variant scalar(1);
  EXPECT_THROW(scalar.Put(0, Variant(2)), EVariantError);
}

TEST_F(RtlVariant, ArrayAsVariantsKeepsEachElementAndItsType) {
  Variant texts = VarArrayCreate(3, 5, varOleStr);
  texts.Put(3, Variant(u"a"));
  texts.Put(5, Variant(u"c"));
  // What creating a variant array from 0 and putting each element gives.
  Variant expected = VarArrayCreate(0, 2, varVariant);
  for (int i = 3; i <= 5; ++i) expected.Put(i - 3, texts[i]);
  const Variant list = VarArrayAsVariants(Variant(texts));
  EXPECT_EQ(list.VarType(), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(list), 0);
  EXPECT_EQ(VarArrayHighBound(list), 2);
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(list[i].VarType(), expected[i].VarType()) << i;
    EXPECT_EQ(U8(list[i].AsWideString()), U8(expected[i].AsWideString())) << i;
  }
  // Elements of any type put afterwards are kept as they are.
  Variant open = VarArrayAsVariants(Variant(texts));
  open.Put(1, Variant(42));
  EXPECT_EQ(open[1].VarType(), varInteger);
  EXPECT_EQ(texts[4].VarType(), varOleStr);  // the source of the copy is untouched
  const Variant empty = VarArrayAsVariants(VarArrayCreate(0, -1, varDouble));
  EXPECT_EQ(VarArrayHighBound(empty), -1);
  EXPECT_THROW(VarArrayAsVariants(Variant(1)), EVariantError);
}
