// Every registered class prints a formula text that the parser, with the same settings, reads
// back to an equal tree with the same value: one sample tree per class, in the default locale
// and in a German one (decimal comma, dotted dates).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "FormulaTestFields.h"
#include "FormulaTestNodes.h"
#include "OB_ExprParser.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionNumeric.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "uDate.h"

namespace dozo {
namespace {
using namespace dozo::test;

TobFunctionPtr Strings(std::initializer_list<const char*> items) {
  TDynArrString list;
  for (const char* s : items) list.push_back(s);
  return std::make_unique<TobStringsConst>(std::move(list));
}
TobFunctionPtr WideStrings(std::initializer_list<const char16_t*> items) {
  TDynArrWideString list;
  for (const char16_t* s : items) list.push_back(s);
  return std::make_unique<TobWideStringsConst>(std::move(list));
}
TobFunctionPtr DozoC(const TDozoVariant& v) { return std::make_unique<TobDozoConst>(v); }
TobFunctionPtr DateTime(double v) { return std::make_unique<TobDateTimeConst>(v); }
TobFunctionPtr VarConst(const Variant& v) { return std::make_unique<TobVariantConst>(v); }
TobFunctionPtr DozoParams(const char16_t* value, const char16_t* type) {
  auto c = std::make_unique<TobDozoConst>();
  c->SetParams({{u"Value", value}, {u"type", type}});
  return c;
}

// A constant of the declared argument type.
TobFunctionPtr SampleOf(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return I(3);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
      return F(2.5);
    case ftString:
      return S("Ab c");
    case ftWideString:
      return WS(u"\u00C4b \u2713");
    case ftBoolean:
      return B(true);
    case ftDate:
      return DateTime(EncodeDate(1850, 7, 1));
    case ftTime:
      return DateTime(EncodeTime(13, 28, 24, 0));
    case ftDateTime:
      return DateTime(EncodeDate(2024, 3, 13) + EncodeTime(18, 30, 0, 0));
    case ftMemo:
      return Strings({"a", "b", "c"});
    case ftVariant:
      return VarConst(Variant(int32_t(7)));
    default:
      return nullptr;
  }
}

TobFunctionPtr WithArgs(const TobFuncClass& cls, std::vector<TobFunctionPtr> items) {
  TobArgs args;
  for (auto& a : items) args.Add(std::move(a));
  return TobFunction::CreateWithArgs(cls, std::move(args));
}

// Sample trees of a class: its declared argument types filled with constants, or the cases
// below for constants and classes that take any number of arguments.
std::vector<TobFunctionPtr> Samples(const TobFuncClass& cls) {
  using Maker = std::function<std::vector<TobFunctionPtr>()>;
  auto one = [](TobFunctionPtr f) {
    std::vector<TobFunctionPtr> v;
    v.push_back(std::move(f));
    return v;
  };
  static const std::map<std::string, Maker> special = {
      {"IntegerConst", [&] { return one(I(42)); }},
      {"FloatConst",
       [&] {
         std::vector<TobFunctionPtr> v;
         for (double d : {2.5, 0.125, 7.0, 1e20, 0.1 + 0.2}) v.push_back(F(d));
         return v;
       }},
      {"StringConst", [&] { return one(S("a, b")); }},
      {"WideStringConst", [&] { return one(WS(u"\u00FC \u2713")); }},
      {"BooleanConst", [&] { return one(B(false)); }},
      {"VariantConst",
       [&] {
         std::vector<TobFunctionPtr> v;
         v.push_back(VarConst(Variant(int32_t(5))));
         v.push_back(VarConst(Variant(2.75)));
         v.push_back(VarConst(Variant(AnsiString("abc"))));
         v.push_back(VarConst(Variant(WideString(u"\u2713"))));
         v.push_back(VarConst(Variant(true)));
         v.push_back(VarConst(Variant::Null()));
         return v;
       }},
      {"DateTimeConst",
       [&] {
         std::vector<TobFunctionPtr> v;
         for (double d : {EncodeDate(2024, 3, 13) + EncodeTime(18, 30, 0, 0), EncodeDate(2024, 3, 13),
                          EncodeTime(6, 5, 4, 0), EncodeTime(6, 5, 4, 250), -1.25,
                          EncodeDate(1850, 7, 1) - EncodeTime(13, 28, 24, 0), EncodeDate(1899, 12, 30)})
           v.push_back(DateTime(d));
         return v;
       }},
      {"DozoConst",
       [&] {
         std::vector<TobFunctionPtr> v;
         v.push_back(std::make_unique<TobDozoConst>(DozoInt(12)));
         v.push_back(std::make_unique<TobDozoConst>(DozoText("x, y")));
         v.push_back(DozoParams(u"00FC2713", u"8"));
         v.push_back(DozoParams(u"1.25", u"2"));
         v.push_back(DozoParams(u"3/13/2024 6:30:00 PM", u"6"));
         v.push_back(DozoParams(u"1,2,3", u"11"));
         v.push_back(DozoParams(u"NULL_VALUE", u"1"));
         return v;
       }},
      {"StringsConst", [&] { return one(Strings({"a", "b c", ""})); }},
      {"WideStringsConst", [&] { return one(WideStrings({u"\u2713", u"b"})); }},
      {"DateGroupConst",
       [&] {
         std::vector<TobFunctionPtr> v;
         for (int32_t code : {0, 7}) {
           auto c = std::make_unique<TobDateGroupConst>();
           c->Value = code;
           v.push_back(std::move(c));
         }
         return v;
       }},
      {"StringsArray",
       [&] {
         std::vector<TobFunctionPtr> items;
         items.push_back(Strings({"a", "b"}));
         items.push_back(Strings({"c"}));
         return one(WithArgs(TobStringsArray::Class(), std::move(items)));
       }},
      {"RowOfStrArray",
       [&] {
         std::vector<TobFunctionPtr> lists;
         lists.push_back(Strings({"a", "b"}));
         lists.push_back(Strings({"c"}));
         std::vector<TobFunctionPtr> items;
         items.push_back(S("B"));
         items.push_back(WithArgs(TobStringsArray::Class(), std::move(lists)));
         return one(WithArgs(TobRowOfStrArray::Class(), std::move(items)));
       }},
      {"DozoArray",
       [&] {
         std::vector<TobFunctionPtr> items;
         items.push_back(DozoC(DozoInt(0)));
         items.push_back(DozoC(DozoInt(4)));
         return one(WithArgs(TobDozoArray::Class(), std::move(items)));
       }},
      {"IntervalOf",
       [&] {
         std::vector<TobFunctionPtr> bounds;
         for (int32_t b : {0, 4, 5, 9}) bounds.push_back(DozoC(DozoInt(b)));
         std::vector<TobFunctionPtr> items;
         items.push_back(I(5));
         items.push_back(WithArgs(TobDozoArray::Class(), std::move(bounds)));
         return one(WithArgs(TobIntervalOf::Class(), std::move(items)));
       }},
      {"IndexOfFirstTruth",
       [&] {
         std::vector<TobFunctionPtr> items;
         items.push_back(B(false));
         items.push_back(WithArgs(TobLess::Class(), [] {
           std::vector<TobFunctionPtr> a;
           a.push_back(I(1));
           a.push_back(I(2));
           return a;
         }()));
         return one(WithArgs(TobIndexOfFirstTruth::Class(), std::move(items)));
       }},
  };
  if (auto it = special.find(std::string(cls.Id())); it != special.end()) return it->second();
  // A wide function over a wide constant of ASCII text (which reads as an 8-bit literal).
  if (cls.Id() == "WideUpper") {
    std::vector<TobFunctionPtr> v;
    v.push_back(WithArgs(cls, [] {
      std::vector<TobFunctionPtr> a;
      a.push_back(WS(u"abc"));
      return a;
    }()));
    v.push_back(WithArgs(cls, [] {
      std::vector<TobFunctionPtr> a;
      a.push_back(WS(u"\u00E4bc"));
      return a;
    }()));
    return v;
  }
  std::vector<TobFunctionPtr> args;
  const TobFunction& proto = cls.Prototype();
  const int32_t n = proto.GetArgCount();
  EXPECT_NE(n, AnyArgCount) << cls.Id() << " needs a case of its own";
  for (int32_t i = 0; i < n && n != AnyArgCount; ++i) {
    TobFunctionPtr a = SampleOf(proto.GetArgType(i));
    EXPECT_TRUE(a) << cls.Id() << ": no sample of argument " << i;
    args.push_back(std::move(a));
  }
  return one(WithArgs(cls, std::move(args)));
}

// The value as text, or the failure it raises.
std::string ValueText(TobFunction& f) {
  try {
    return Utf8(VarToWideStr(f.AsVariant()));
  } catch (const EFuncIsNull&) {
    return "<null>";
  } catch (const Exception& e) {
    return "<" + std::string(e.what()) + ">";
  }
}

class FormulaTextRoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    SetClock(std::make_shared<TTestClock>(EncodeDateTime(2024, 3, 17, 12, 0, 0, 0)));
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
  void TearDown() override {
    SetClock(nullptr);
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
};

TEST_P(FormulaTextRoundTrip, EveryRegisteredClassReadsBackAsTheSameTree) {
  TobExprParser parser;
  parser.FormatSettings = std::string(GetParam()) == "de-DE" ? DeDeFormatSettings() : EnUsFormatSettings();
  std::set<std::string> seen;
  const auto order = RegisteredFunctionOrder();
  ASSERT_GE(order.size(), 115u);
  for (const TobFuncClass* cls : order) {
    if (!seen.insert(std::string(cls->Id())).second) continue;
    for (TobFunctionPtr& node : Samples(*cls)) {
      ASSERT_TRUE(node) << cls->Id();
      const WideString text = parser.GetFormulaText(*node);
      SCOPED_TRACE(std::string(cls->Id()) + ": " + Utf8(text));
      TobFunctionPtr back = parser.Parse(text);
      ASSERT_TRUE(back) << Utf8(parser.ErrorText) << " at " << parser.ErrorPos;
      EXPECT_TRUE(node->IsEqual(back.get())) << "reads back as " << Dump(*back);
      EXPECT_EQ(ValueText(*node), ValueText(*back));
      // The text is stable: printing what was read gives the same text.
      EXPECT_EQ(Utf8(parser.GetFormulaText(*back)), Utf8(text));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, FormulaTextRoundTrip, ::testing::Values("default", "de-DE"));

// The parser's own settings decide how numbers and dates print, not the process defaults.
TEST_F(FormulaTextRoundTrip, PrintsWithTheParsersSettings) {
  TobExprParser parser;
  parser.FormatSettings = DeDeFormatSettings();
  TobFunctionPtr f = parser.Parse(u"1,5 * 2");
  ASSERT_TRUE(f) << Utf8(parser.ErrorText);
  EXPECT_EQ(Utf8(parser.GetFormulaText(*f)), "1,5 * 2");
  TobFunctionPtr back = parser.Parse(parser.GetFormulaText(*f));
  ASSERT_TRUE(back);
  EXPECT_TRUE(f->IsEqual(back.get())) << Dump(*back);
  // Without a parser the process defaults print.
  EXPECT_EQ(Utf8(f->GetFormulaText()), "1.5 * 2");
}

// Named forms that did not read back before: the texts they print now.
TEST_F(FormulaTextRoundTrip, NamedFormsPrintCallsThatReadBack) {
  TobExprParser parser;
  struct Case {
    TobFunctionPtr node;
    const char* text;
  };
  std::vector<Case> cases;
  auto add = [&](const TobFuncClass& cls, std::vector<TobFunctionPtr> args, const char* text) {
    cases.push_back({WithArgs(cls, std::move(args)), text});
  };
  auto list = [](auto... items) {
    std::vector<TobFunctionPtr> v;
    (v.push_back(std::move(items)), ...);
    return v;
  };
  add(TobBetween::Class(), list(I(5), I(1), I(5)), "Between(5, 1, 5)");
  add(TobStringChoose::Class(), list(I(1), Strings({"a", "b", "c"}), S("d")),
      "StringChoose(1, StringsConst(\"a\", \"b\", \"c\"), \"d\")");
  add(FindFunctionClass("IntAbs") ? *FindFunctionClass("IntAbs") : TobAbs::Class(), list(I(2)), "IntAbs(2)");
  add(TobIntegerMin::Class(), list(I(1), I(2)), "IntegerMin(1, 2)");
  add(TobIntegerMax::Class(), list(I(1), I(2)), "IntegerMax(1, 2)");
  add(TobMin::Class(), list(F(1.5), F(2.5)), "Min(1.5, 2.5)");
  for (Case& c : cases) {
    const WideString text = parser.GetFormulaText(*c.node);
    EXPECT_EQ(Utf8(text), c.text);
    TobFunctionPtr back = parser.Parse(text);
    ASSERT_TRUE(back) << c.text << ": " << Utf8(parser.ErrorText);
    EXPECT_TRUE(c.node->IsEqual(back.get())) << c.text << " reads back as " << Dump(*back);
  }
  auto group = std::make_unique<TobDateGroupConst>();
  group->Value = 7;
  EXPECT_EQ(Utf8(group->GetFormulaText()), "DateGroupConst(\"Last Week\")");
}

// A negative constant prints as a minus over the number, which reads as a minus node: the
// value stays the same.
TEST_F(FormulaTextRoundTrip, NegativeConstantsKeepTheirValue) {
  TobExprParser parser;
  std::vector<TobFunctionPtr> nodes;
  nodes.push_back(I(-42));
  nodes.push_back(F(-0.125));
  nodes.push_back(DateTime(-1.25));
  for (TobFunctionPtr& node : nodes) {
    TobFunctionPtr back = parser.Parse(parser.GetFormulaText(*node));
    ASSERT_TRUE(back) << Utf8(parser.GetFormulaText(*node));
    EXPECT_EQ(ValueText(*node), ValueText(*back)) << Utf8(parser.GetFormulaText(*node));
  }
}

// Fractions of a second stay in a time literal.
TEST_F(FormulaTextRoundTrip, TimesKeepTheirMilliseconds) {
  TobExprParser parser;
  for (const char* settings : {"default", "de-DE"}) {
    parser.FormatSettings = std::string(settings) == "de-DE" ? DeDeFormatSettings() : EnUsFormatSettings();
    const double v = EncodeDate(1850, 7, 1) + EncodeTime(13, 28, 24, 780);
    TobDateTimeConst c(v);
    TobFunctionPtr back = parser.Parse(parser.GetFormulaText(c));
    ASSERT_TRUE(back) << Utf8(parser.GetFormulaText(c)) << ": " << Utf8(parser.ErrorText);
    EXPECT_EQ(back->AsDateTime(), v) << Utf8(parser.GetFormulaText(c));
  }
}

}  // namespace
}  // namespace dozo
