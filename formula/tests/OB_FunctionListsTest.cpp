// Text lists, lookups, data-value constants, multi-value counts and conversions.
#include <gtest/gtest.h>

#include "FormulaTestNodes.h"
#include "OB_FuncXML.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlNumbers.h"

namespace dozo {
namespace {
using namespace dozo::test;

TobFunctionPtr List(TDynArrString items) { return Make<TobStringsConst>(std::move(items)); }
TobFunctionPtr WList(TDynArrWideString items) { return Make<TobWideStringsConst>(std::move(items)); }

TDozoVariant MvInts(std::initializer_list<int32_t> values) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = dzMvInteger;
  TDozoMvVarArray items;
  for (int32_t x : values) {
    TDozoMvVariant item;
    item.IsNull = false;
    item.DataType = dzInteger;
    item.SetAsInteger(x);
    items.push_back(item);
  }
  v.SetItems(std::move(items));
  return v;
}

TEST(ListFunctions, ListConstants) {
  TobStringsConst a({"a", "B", "c"});
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.ItemAsString(1), "B");
  EXPECT_EQ(a.ItemAsString(3), "#VALUE!");
  EXPECT_EQ(a.ItemAsString(-1), "#VALUE!");
  EXPECT_EQ(a.FindItem("b"), 1);
  EXPECT_EQ(a.FindItem("\xe9"), -1);
  EXPECT_EQ(a.FindItemWide(u"C"), 2);
  EXPECT_EQ(Utf8(a.GetFormulaText()), "StringsConst(\"a\", \"B\", \"c\")");
  EXPECT_EQ(a.AsString(), " a, B, c");
  EXPECT_EQ(a.GetResultFieldType(), ftMemo);
  EXPECT_TRUE(a.IsConst());

  TobWideStringsConst w({u"\u00e9t\u00e9", u"x"});
  EXPECT_EQ(w.FindItemWide(u"\u00c9T\u00c9"), 0);  // Unicode case-insensitive
  EXPECT_EQ(w.FindItem("X"), 1);
  EXPECT_EQ(w.ItemAsWideString(5), u"#VALUE!");
  EXPECT_EQ(w.AsWideString(), u" \u00e9t\u00e9, x");

  // Items containing "," cannot be told apart in the list's text value; the format is kept. The
  // formula text quotes every item.
  TobStringsConst comma({"a,b", "c"});
  EXPECT_EQ(comma.AsString(), " a,b, c");
  EXPECT_EQ(Utf8(comma.GetFormulaText()), "StringsConst(\"a,b\", \"c\")");

  // Equality is case-sensitive and item by item; clones copy the items.
  EXPECT_TRUE(a.IsEqual(a.Clone().get()));
  EXPECT_FALSE(a.IsEqual(List({"a", "b", "c"}).get()));
  EXPECT_TRUE(w.IsEqual(w.Clone().get()));
}

TEST(ListFunctions, ListParameters) {
  TobStringsConst a({"x", "", "z"});
  const TobFuncParams p = a.GetParams();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].Name, u"Item2");
  TobStringsConst back;
  back.SetParams(p);
  EXPECT_EQ(back.Items, a.Items);

  // Gaps stay empty, other names are ignored, absurd indexes are refused.
  TobWideStringsConst w;
  w.SetParams({{u"Item3", u"d"}, {u"Item0", u"a"}, {u"Other", u"?"}, {u"Itemx", u"?"}, {u"Item", u"?"},
               {u"Item-1", u"?"}, {u"Item999999999", u"?"}});
  ASSERT_EQ(w.Items.size(), 4u);
  EXPECT_EQ(w.Items[0], u"a");
  EXPECT_EQ(w.Items[1], u"");
  EXPECT_EQ(w.Items[3], u"d");
}

TEST(ListFunctions, StringChoose) {
  struct Case {
    TobFunctionPtr index;
    const char* text;
    int32_t integer;
  } cases[] = {
      {I(1), "b", 1}, {I(0), "a", 0}, {I(3), "dflt", 3}, {I(-1), "dflt", 2147483647},
      {NullInt(), "dflt", 2147483647}, {NullInt(NullForm::Raise), "dflt", 2147483647},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    TobStringChoose f(c.index->Clone(), List({"a", "b", "c"}), S("dflt"));
    EXPECT_EQ(f.AsString(), c.text);
    EXPECT_EQ(Utf8(f.AsWideString()), c.text);
    EXPECT_EQ(f.AsInteger(), c.integer);
  }
  // The wide list gives its wide items.
  TobStringChoose w(I(0), WList({u"\u00e9"}), S("d"));
  EXPECT_EQ(w.AsWideString(), u"\u00e9");
  // Default argument: the empty text.
  TobStringChoose noDefault(I(7), List({"a"}));
  EXPECT_EQ(noDefault.AsString(), "");
  TobFunctionPtr def = TobStringChoose::Class().Prototype().CreateDefaultArg(2);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->AsString(), "");
  // A null default with an index outside the list has no text.
  TobStringChoose nullDefault(I(9), List({"a"}), Make<TobStringConst>(AnsiString()));
  EXPECT_EQ(nullDefault.AsString(), "");
  EXPECT_EQ(TobStringChoose::Class().Prototype().GetDisplayKind(), 2);
  EXPECT_EQ(TobStringChoose::Class().Prototype().GetCompactName(), "Choose");
  // A second argument that is no list is a parameter error.
  TobStringChoose bad(I(0), S("a"), S("b"));
  EXPECT_THROW(bad.AsString(), EIncorrectFuncParam);
}

TEST(ListFunctions, RowOfStrArray) {
  auto lists = [] {
    auto a = std::make_unique<TobStringsArray>();
    a->Args.Add(List({"a", "b"}));
    a->Args.Add(WList({u"c", u"\u00e9"}));
    return a;
  };
  struct Case {
    TobFunctionPtr term;
    int32_t row;
  } cases[] = {{S("B"), 0}, {S("c"), 1}, {WS(u"\u00c9"), 1}, {S("zz"), -1}};
  for (Case& c : cases) {
    TobRowOfStrArray f(std::move(c.term), lists());
    EXPECT_EQ(f.AsInteger(), c.row);
  }
  TobRowOfStrArray nullTerm(Make<TobStringConst>("a"), lists());
  EXPECT_EQ(nullTerm.AsInteger(), 0);
  EXPECT_EQ(TobStringsArray::Class().Prototype().GetArgCount(), AnyArgCount);
  EXPECT_EQ(TobStringsArray::Class().Prototype().GetResultFieldType(), ftArray);
}

TEST(ListFunctions, IntervalOf) {
  auto bounds = [](std::initializer_list<int32_t> b) {
    auto a = std::make_unique<TobDozoArray>();
    for (int32_t x : b) a->Args.Add(Dozo(DozoInt(x)));
    return a;
  };
  struct Case {
    TDozoVariant value;
    std::initializer_list<int32_t> bounds;
    int32_t interval;
  } cases[] = {
      {DozoInt(5), {0, 4, 5, 9}, 1}, {DozoInt(10), {0, 4, 5, 9}, -1}, {DozoInt(5), {0, 4, 5}, -1},
      {DozoInt(0), {0, 4, 5, 9}, 0}, {DozoInt(4), {0, 4, 5, 9}, 0},   {DozoNull(), {0, 4}, -1},
  };
  for (const Case& c : cases) {
    TobIntervalOf f(Dozo(c.value), bounds(c.bounds));
    EXPECT_EQ(f.AsInteger(), c.interval);
  }
  // A float value against integer bounds compares by value.
  TDozoVariant f;
  f.IsNull = false;
  f.DataType = dzFloat;
  f.SetAsDouble(4.5);
  EXPECT_EQ(TobIntervalOf(Dozo(f), bounds({0, 4, 4, 9})).AsInteger(), 1);
}

TEST(ListFunctions, IndexOfHasNoValueWithoutHandler) {
  TobIndexOf f(List({"a"}), S("a"));
  EXPECT_THROW(f.AsInteger(), EFuncIsNull);
  f.OnEvaluate = [](TobIndexOf& node, TobEvalCallback) { return node.Args.Count() * 10; };
  EXPECT_EQ(f.AsInteger(), 20);
  EXPECT_EQ(f.Clone()->AsInteger(), 20);
}

TEST(ListFunctions, IndexOfFirstTruth) {
  TobIndexOfFirstTruth f;
  f.AddCondition(B(false));
  f.AddCondition(Make<TobGreater>(I(3), I(2)));
  f.AddCondition(B(true));
  EXPECT_EQ(f.AsInteger(), 1);
  EXPECT_EQ(Utf8(f.AsWideString()), "3 > 2");
  EXPECT_EQ(f.AsString(), "3 > 2");
  TobIndexOfFirstTruth none(B(false));
  EXPECT_EQ(none.AsInteger(), -1);
  EXPECT_EQ(none.AsWideString(), u"");
  // The null of a condition passes.
  TobIndexOfFirstTruth withNull(B(false), NullBool(NullForm::Raise), B(true));
  EXPECT_THROW(withNull.AsInteger(), EFuncIsNull);
  EXPECT_EQ(f.GetDataDependency(), 1);
  EXPECT_EQ(f.GetDisplayKind(), 2);
}

TEST(ListFunctions, MvCount) {
  struct Case {
    TDozoVariant v;
    int32_t count;
  } cases[] = {{MvInts({1, 2, 3}), 3}, {DozoInt(7), 1}, {DozoText("x"), 1}, {DozoNull(), 0}, {MvInts({}), 0}};
  for (const Case& c : cases) EXPECT_EQ(TobMvCount(Dozo(c.v)).AsInteger(), c.count);
  EXPECT_TRUE(TobMvCount(Dozo(DozoInt(1))).TreatsListAsWhole());
}

TEST(ListFunctions, DozoConstValues) {
  TobDozoConst mv(MvInts({1, 2, 3}));
  ASSERT_EQ(mv.Args.Count(), 1);
  EXPECT_EQ(mv.Arg(0).GetClass().Id(), "MvInfoFunc");
  EXPECT_EQ(Utf8(mv.GetFormulaText()), "DozoConst(\"1,2,3\", 11)");
  EXPECT_EQ(mv.AsString(), "1,2,3");
  // A one-item position gives that item; past the last item there is no value.
  struct Source {
    TobMvPosition pos;
    void OnEval(TobFunction& n) { SetValuePosition(n, pos); }
  } source{{0, 1}};
  const auto cb = TobEvalCallback::Of<&Source::OnEval>(&source);
  EXPECT_EQ(mv.AsVariant(cb).AsInteger(), 2);
  source.pos = {0, 3};
  EXPECT_THROW(mv.AsVariant(cb), EFuncIsNull);
  source.pos = WholeValuePosition;
  EXPECT_TRUE(mv.AsVariant(cb).IsArray());

  TobDozoConst nullConst(DozoNull());
  EXPECT_THROW(nullConst.AsDozoValue(), EFuncIsNull);
  EXPECT_THROW(nullConst.AsVariant(), EFuncIsNull);
  EXPECT_THROW(nullConst.AsString(), EFuncIsNull);

  EXPECT_EQ(Utf8(TobDozoConst(DozoText("ab")).GetFormulaText()), "DozoConst(\"ab\", 7)");
  EXPECT_EQ(Utf8(TobDozoConst(DozoText("ab")).ValueText()), "\"ab\"");
  TDozoVariant wide;
  WideStrToDozoVariant(u"ab", wide);
  EXPECT_EQ(Utf8(TobDozoConst(wide).GetFormulaText()), "DozoConst(\"ab\", 8)");
  EXPECT_EQ(Utf8(TobDozoConst(wide).ValueText()), "ab");
  EXPECT_EQ(TobDozoConst(DozoInt(4)).AsVariant().AsInteger(), 4);
}

TEST(ListFunctions, DozoConstEquality) {
  TDozoVariant f1, f2, c1, c2;
  f1.IsNull = f2.IsNull = c1.IsNull = c2.IsNull = false;
  f1.DataType = f2.DataType = dzFloat;
  f1.SetAsDouble(1.5);
  f2.SetAsDouble(1.5);
  c1.DataType = c2.DataType = dzCurrency;
  c1.SetCurrencyCode("EUR ");
  c2.SetCurrencyCode("USD ");
  c1.SetAsCurrency(2);
  c2.SetAsCurrency(2);
  TDozoVariant bin;
  bin.IsNull = false;
  bin.DataType = dzBinary;
  struct Case {
    TDozoVariant a, b;
    bool equal;
  } cases[] = {
      {DozoInt(1), DozoInt(1), true},        {DozoInt(1), DozoInt(2), false},
      {DozoNull(), DozoNull(), true},        {DozoNull(), DozoInt(0), false},
      {DozoText("a"), DozoText("A"), false}, {DozoText("a"), DozoText("a"), true},
      {f1, f2, true},                        {c1, c2, false},
      {c1, c1, true},                        {bin, bin, false},
      {MvInts({1, 2}), MvInts({1, 2}), true}, {MvInts({1, 2}), MvInts({1, 3}), false},
      {MvInts({1, 2}), MvInts({1}), false},  {DozoInt(1), f1, false},
  };
  for (const Case& c : cases) {
    TobDozoConst a(c.a), b(c.b);
    EXPECT_EQ(a.IsEqual(&b), c.equal) << Utf8(a.GetFormulaText()) << " / " << Utf8(b.GetFormulaText());
  }
  // A clone has its own items.
  TobDozoConst mv(MvInts({1, 2}));
  TobFunctionPtr copy = mv.Clone();
  (*mv.Value.Items)[0].SetAsInteger(9);
  EXPECT_EQ(Utf8(copy->GetFormulaText()), "DozoConst(\"1,2\", 11)");
}

TEST(ListFunctions, DozoConstParameters) {
  struct Case {
    TobFuncParams params;
    bool isNull;
    uint8_t type;
    const char* text;  // the value's text after loading
  } cases[] = {
      {{{u"Value", u"1,2,3"}, {u"type", u"11"}}, false, dzMvInteger, "1,2,3"},
      {{{u"Value", u"1,x,3"}, {u"type", u"11"}}, false, dzMvInteger, "1,,3"},  // a bad item is a null item
      {{{u"Value", u"42"}, {u"type", u"0"}}, false, dzInteger, "42"},
      {{{u"Value", u"4x"}, {u"type", u"0"}}, true, dzInteger, ""},
      {{{u"Value", u"1,5"}, {u"type", u"2"}}, false, dzFloat, "1.5"},
      {{{u"Value", u"NULL_VALUE"}, {u"type", u"7"}}, true, dzString, ""},
      {{{u"Value", u""}, {u"type", u"7"}}, true, dzString, ""},
      {{{u"Value", u"ab"}, {u"type", u"7"}}, false, dzString, "ab"},
      {{{u"Value", u"00610062"}, {u"type", u"8"}}, false, dzWideString, "ab"},
      {{{u"Value", u"True"}, {u"type", u"10"}}, false, dzBoolean, "True"},
      {{{u"Value", u"1"}, {u"type", u"99"}}, false, 21, "True"},  // clamped to 21
      {{{u"Value", u"1"}, {u"type", u"zz"}}, true, 0, ""},
      {{{u"Value", u"x"}, {u"type", u"9"}}, true, dzBinary, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.params[0].Value) + " / " + Utf8(c.params[1].Value));
    TobDozoConst k;
    k.SetParams(c.params);
    EXPECT_EQ(k.Value.IsNull, c.isNull);
    EXPECT_EQ(k.Value.DataType, c.type);
    if (!c.isNull) { EXPECT_EQ(Utf8(DozoVariantToWideStr(k.Value, u",")), c.text); }
  }
  // Round trips: the multi-value of the example, a wide text, a null, a date-time.
  TDozoVariant wide;
  WideStrToDozoVariant(u"\u00e9,x", wide);
  TDozoVariant dt;
  dt.IsNull = false;
  dt.DataType = dzDateTime;
  dt.SetAsDateTime(EncodeDateTime(2024, 3, 1, 10, 30, 0, 0));
  for (const TDozoVariant& v : {MvInts({1, 2, 3}), wide, DozoNull(), dt, DozoInt(-7)}) {
    TobDozoConst a(v);
    const TobFuncParams p = a.GetParams();
    TobDozoConst b;
    b.SetParams(p);
    EXPECT_TRUE(a.IsEqual(&b)) << Utf8(p[0].Value);
  }
  const TobFuncParams p = TobDozoConst(MvInts({1, 2, 3})).GetParams();
  EXPECT_EQ(p[0].Value, u"1,2,3");
  EXPECT_EQ(p[1].Value, u"11");
  EXPECT_EQ(TobDozoConst(wide).GetParams()[0].Value, u"00E9002C0078");
  EXPECT_EQ(TobDozoConst(DozoNull()).GetParams()[0].Value, u"NULL_VALUE");

  // An item holding "," cannot be told apart from two items: the stored form is kept as it is,
  // so two items come back as three.
  TDozoVariant texts;
  texts.IsNull = false;
  texts.DataType = dzMvString;
  TDozoMvVarArray items(2);
  items[0].IsNull = items[1].IsNull = false;
  items[0].AsString = "a,b";
  items[1].AsString = "c";
  texts.SetItems(std::move(items));
  const TobFuncParams tp = TobDozoConst(texts).GetParams();
  EXPECT_EQ(tp[0].Value, u"a,b,c");
  TobDozoConst split;
  split.SetParams(tp);
  EXPECT_EQ(split.Value.ItemCount(), 3u);
}

// Through the XML form of function trees: list constants and data-value constants come back
// equal, and a multi-value constant gets its position node again.
TEST(ListFunctions, XmlRoundTrip) {
  StartupFormulaFunctions();
  auto roundTrip = [](const TobFunction& f) {
    TXmlDocument out;
    TobFuncSaver().SaveFunction(out.CreateDocumentElement(u"FORMULA"), &f);
    TXmlDocument in;
    in.LoadFromWide(out.SaveToWide());
    return TobFuncLoader().LoadFunction(in.DocumentElement());
  };
  TobRowOfStrArray row(S("b"), Make<TobStringsArray>(List({"a", "b"}), WList({u"\u00e9"})));
  TobFunctionPtr rowBack = roundTrip(row);
  EXPECT_TRUE(row.IsEqual(rowBack.get()));
  EXPECT_EQ(rowBack->AsInteger(), 0);

  TobDozoConst mv(MvInts({1, 2, 3}));
  TobFunctionPtr mvBack = roundTrip(mv);
  ASSERT_TRUE(mvBack);
  EXPECT_TRUE(mv.IsEqual(mvBack.get()));
  EXPECT_EQ(Utf8(mvBack->GetFormulaText()), "DozoConst(\"1,2,3\", 11)");
  ASSERT_EQ(mvBack->Args.Count(), 1);
  EXPECT_EQ(mvBack->Arg(0).GetClass().Id(), "MvInfoFunc");

  TDozoVariant wide;
  WideStrToDozoVariant(u"\u00e9\"x", wide);
  TobDozoConst w(wide);
  EXPECT_TRUE(w.IsEqual(roundTrip(w).get()));
}

TEST(ListFunctions, Conversions) {
  EXPECT_EQ(TobToText(F(1.5)).AsString(), FloatToStr(1.5));
  EXPECT_EQ(TobToText(F(0.1 + 0.2)).AsString(), "0.3");  // 15 significant digits
  EXPECT_EQ(TobIntToText(I(-42)).AsString(), "-42");
  EXPECT_EQ(TobIntToStr(I(7)).AsString(), "7");
  const double d = EncodeDate(2024, 3, 1);
  EXPECT_EQ(TobDateTimeToText(Make<TobDateTimeConst>(d)).AsString(), WideToAnsi(DateToStr(d)));
  EXPECT_EQ(TobDateTimeToText(Make<TobDateTimeConst>(d + 0.5)).AsString(), WideToAnsi(DateTimeToStr(d + 0.5)));
  EXPECT_THROW(TobToText(NullFloat()).AsString(), EFuncIsNull);
  EXPECT_THROW(TobIntToStr(NullInt(NullForm::Raise)).AsString(), EFuncIsNull);

  struct Case {
    const char* text;
    TobFunctionPtr def;
    std::optional<int32_t> value;
  } cases[] = {
      {"12", I(5), 12}, {"12a", I(5), 5}, {"-2147483648", I(5), INT32_MIN}, {"2147483648", I(5), 5},
      {"12a", nullptr, 0}, {"", I(5), std::nullopt}, {"x", NullInt(), std::nullopt},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    TobStrToInt f(S(c.text));
    if (c.def) f.Args.Add(std::move(c.def));
    EXPECT_EQ(EvalInt(f), c.value);
  }
  ASSERT_TRUE(TobStrToInt::Class().Prototype().CreateDefaultArg(1));
  EXPECT_EQ(TobStrToInt::Class().Prototype().CreateDefaultArg(1)->AsInteger(), 0);
  EXPECT_EQ(TobStrToInt::Class().Prototype().GetCategory(), fcText);
  EXPECT_EQ(TobIntToStr::Class().Prototype().GetDisplayName(), "IntToStr");
  EXPECT_EQ(TobIntegerReference(3).GetResultFieldType(), ftReference);
}

}  // namespace
}  // namespace dozo
