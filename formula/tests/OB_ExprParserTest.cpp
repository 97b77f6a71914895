#include "OB_ExprParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "FormulaTestFields.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionStrings.h"
#include "RtlDateTime.h"
#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlFormatSettings.h"

namespace dozo {
namespace {

using test::Dump;
using test::FieldResolver;

class ExprParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    test::RegisterTestFields();
    parser.OnIdentifier = FieldResolver();
  }

  // The tree of the text as "Id(arg, ...)", or "error: message @pos+length".
  std::string P(const std::string& text) {
    TobFunctionPtr f = parser.Parse(W(text));
    if (!f)
      return "error: " + WideToUtf8(parser.ErrorText) + " @" + std::to_string(parser.ErrorPos) + "+" +
             std::to_string(parser.ErrorLength);
    EXPECT_EQ(parser.ErrorPos, 0);
    return Dump(*f);
  }

  TobExprParser parser;
};

struct Case {
  const char* text;
  const char* expected;
};

TEST_F(ExprParserTest, TextToTree) {
  const Case cases[] = {
      {"1 + 2 * 3", "IntegerPlus(1, IntMultiply(2, 3))"},
      {"(1 + 2) * 3", "IntMultiply(IntegerPlus(1, 2), 3)"},
      {"1 - 2 - 3", "IntegerMinus(IntegerMinus(1, 2), 3)"},
      {"8 / 4 / 2", "IntDivide(IntDivide(8, 4), 2)"},
      {"2 + 3.5", "Plus(2, 3.5)"},
      {"x * 2", "Multiply(x, 2)"},
      {"7 % 2", "Remainder(7, 2)"},
      {"7 mod 2", "Remainder(7, 2)"},
      {"2 ^ 3 ^ 2", "Power(2, Power(3, 2))"},
      {"2 ^ 3 * 2", "Multiply(Power(2, 3), 2)"},
      {"+5", "5"},
      {"a = b", "Equal(a, b)"},
      {"a == b", "Equal(a, b)"},
      {"a <> b", "NotEqual(a, b)"},
      {"a != b", "NotEqual(a, b)"},
      {"a < b", "Less(a, b)"},
      {"a <= b", "LessOrEqual(a, b)"},
      {"a > b", "Greater(a, b)"},
      {"a >= b", "GreaterOrEqual(a, b)"},
      {"a + 1 > b * 2", "Greater(IntegerPlus(a, 1), IntMultiply(b, 2))"},
      {"NOT a = b", "Not(Equal(a, b))"},
      {"!a = b", "Not(Equal(a, b))"},
      {"NOT NOT p", "error: Unexpected symbol @5+3"},
      {"NOT (NOT p)", "Not(Not(p))"},
      {"p AND q OR r", "Or(And(p, q), r)"},
      {"p OR q AND r", "Or(p, And(q, r))"},
      {"p && q || r", "Or(And(p, q), r)"},
      {"p xor q", "Xor(p, q)"},
      {"p or q xor r", "Xor(Or(p, q), r)"},
      {"NOT p AND q", "And(Not(p), q)"},
      {"Order > 1", "Greater(Order, 1)"},
      {"Notes + Android", "IntegerPlus(Notes, Android)"},
      {"'my field' + 1", "IntegerPlus('my field', 1)"},
      {"TRUE", "TRUE"},
      {"true", "TRUE"},
      {"\"TRUE\"", "TRUE"},
      {"\"true\"", "TRUE"},
      {"\"False\"", "FALSE"},
      {"\"TRUEX\"", "\"TRUEX\""},
      {"\"\"", "\"\""},
      {"Max(1, 2)", "Max(1, 2)"},
      {"max(x, 2)", "Max(x, 2)"},
      {"If(p, 1, 2)", "IfInteger(p, 1, 2)"},
      {"If(p, \"a\", \"b\")", "IfStr(p, \"a\", \"b\")"},
      {"If(p, 1, \"b\")", "If(p, 1, \"b\")"},
      {"Like(s, \"a*\")", "Like(s, \"a*\", FALSE)"},
      {"Like(s, \"a*\", TRUE)", "Like(s, \"a*\", TRUE)"},
      {"Between(a, 1, 5)", "Between(a, 1, 5)"},
      {"IsBlank(s)", "IsBlank(s)"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483648.0"},
      {"1.5e3", "1500.0"},
      {"1E5", "100000.0"},
      {"2.5E-1", "0.25"},
      {"1;", "1"},
      {"1;;", "1"},
      {" \t\r\n1 +\t2 ", "IntegerPlus(1, 2)"},
      {"((((1))))", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(P(c.text), c.expected) << c.text;
}

TEST_F(ExprParserTest, TextsConcatenate) {
  EXPECT_EQ(P("\"a\" + \"b\""), "Concat(\"a\", \"b\")");
  EXPECT_EQ(P("s + \"\xC3\xBC\""), "WideConcat(s, W\"\xC3\xBC\")");
  EXPECT_EQ(P("\"a\" + \"b\" + s"), "Concat(Concat(\"a\", \"b\"), s)");
  EXPECT_EQ(P("s + 1"), "error: Operator + and operand 's' are not compatible @6+0");
}

TEST_F(ExprParserTest, UnaryMinusBindsLooserThanPower) {
  EXPECT_EQ(P("-2 ^ 2"), "UnaryMinus(Power(2, 2))");
  EXPECT_EQ(P("--x"), "UnaryMinus(UnaryMinus(x))");
  EXPECT_EQ(P("-x * 2"), "Multiply(UnaryMinus(x), 2)");
  EXPECT_EQ(P("2 ^ -x"), "Power(2, UnaryMinus(x))");
  EXPECT_EQ(P("-p"), "error: Operator - and operand 'p' are not compatible @3+0");
  EXPECT_EQ(P("-2"), "IntUnaryMinus(2)");
  EXPECT_EQ(P("2 * -3"), "IntMultiply(2, IntUnaryMinus(3))");
}

TEST_F(ExprParserTest, ErrorsWithPositions) {
  const Case cases[] = {
      {"", "error: Incomplete expression @1+0"},
      {"   ", "error: Incomplete expression @1+0"},
      {"1 +", "error: Incomplete expression @4+0"},
      {"1 + ;", "error: Incomplete expression @5+1"},
      {"a < b < c", "error: Unexpected symbol '<' @7+1"},
      {"(a < b < c)", "error: ')' is expected @8+1"},
      {"\"abc", "error: Unterminated string @2+3"},
      {"1 + 'abc", "error: Unterminated variable name @6+3"},
      {"2x", "error: Expression syntax error - unexpected character '2x' @1+2"},
      {"1 + 12abc * 3", "error: Expression syntax error - unexpected character '12abc' @5+5"},
      {"2E", "error: Expression syntax error - unexpected character '2E' @1+2"},
      {"2E+x", "error: Expression syntax error - unexpected character '2E+x' @1+4"},
      {"1 + )", "error: Unexpected symbol ')' @5+1"},
      {"(1 + 2", "error: ')' is expected @7+0"},
      {"1 2", "error: Unexpected symbol '2' @3+1"},
      {"1;2", "error: Unexpected symbol '2' @3+1"},
      {"1 TRUE", "error: Unexpected symbol @3+4"},
      {"1 TRUE 2", "error: Unexpected symbol 'T' @3+4"},
      {"1 # 2", "error: Unexpected symbol '#' @3+1"},
      {"1 & 2", "error: Unexpected symbol ' ' @4+1"},
      {"1 &", "error: Unexpected symbol '&' @3+1"},
      {"1 |", "error: Unexpected symbol '|' @3+1"},
      {"1 \xE2\x82\xAC 2", "error: Unexpected symbol '\xE2\x82\xAC' @3+1"},
      {"1 + \xF0\x9F\x98\x80", "error: Unexpected symbol '\xF0\x9F\x98\x80' @5+2"},
      {"unknown + 1", "error: Undefined identifier 'unknown' @1+7"},
      {"a\xC3\xA9", "error: Unexpected symbol '\xC3\xA9' @2+1"},
      {"a\xD0\x96" "b + 1", "error: Undefined identifier 'a\xD0\x96" "b' @1+3"},
      {"1 + * 2", "error: Unexpected symbol @5+1"},
      {"Max(, 1)", "error: Unexpected symbol @5+1"},
      {"Max 1", "error: '(' is expected @5+1"},
      {"Max()", "error: Unexpected symbol ')' @5+1"},
      {"Max(1)", "error: Not enough actual parameters @7+0"},
      {"Max(1, 2, 3)", "error: Too many actual parameters @13+0"},
      {"Max(1 2)", "error: Undefined identifier '2' @7+1"},
      {"Max(1, 2", "error: ')' is expected @9+0"},
      {"Max(1, 2 3)", "error: ')' is expected @10+1"},
      {"\"a\" + 1", "error: Operator + and operand '\"a\"' are not compatible @8+0"},
      {"p - 1", "error: Operator - and operand 'p' are not compatible @6+0"},
      {"1 AND TRUE", "error: Operator AND and operand '1' are not compatible @11+0"},
      {"Max(\"a\", 1)",
       "error: Function 'Max' and argument '\"a\"' are not compatible. Argument 1 must be a number value @12+0"},
      {"NOT 1", "error: Function 'Not (Negation)' and argument '1' are not compatible. Argument 1 must be a boolean "
                "value @6+0"},
      {"If(1, 2, 3)", "error: Function 'If' and argument '1' are not compatible. Argument 1 must be a boolean "
                      "value @12+0"},
  };
  for (const Case& c : cases) EXPECT_EQ(P(c.text), c.expected) << c.text;
}

TEST_F(ExprParserTest, ErrorFieldsResetOnSuccess) {
  EXPECT_EQ(parser.Parse(u"1 +"), nullptr);
  EXPECT_NE(parser.ErrorPos, 0);
  ASSERT_NE(parser.Parse(u"1 + 1"), nullptr);
  EXPECT_EQ(parser.ErrorPos, 0);
  EXPECT_EQ(parser.ErrorLength, 0);
  EXPECT_TRUE(parser.ErrorText.empty());
}

TEST_F(ExprParserTest, ZeroArgumentFunctionTakesNoParentheses) {
  EXPECT_EQ(P("Today"), "Today");
  EXPECT_EQ(P("Today()"), "error: Unexpected symbol '(' @6+1");
}

// A class that takes any number of arguments declares no types: its arguments go unchecked.
TEST_F(ExprParserTest, AnyNumberOfArguments) {
  EXPECT_EQ(P("TestAnyArgs(1, \"a\", p, x + 1)"), "TestAnyArgs(1, \"a\", p, Plus(x, 1))");
  EXPECT_EQ(P("TestAnyArgs(1) + 1"), "IntegerPlus(TestAnyArgs(1), 1)");
  EXPECT_EQ(P("TestAnyArgs()"), "error: Unexpected symbol ')' @13+1");
  WideString before, current, after;
  ASSERT_TRUE(parser.GetArgumentHint(u"TestAnyArgs(1, 2, ", before, current, after));
  EXPECT_EQ(WideToUtf8(before).rfind("TestAnyArgs(", 0), 0u) << WideToUtf8(before);
  EXPECT_FALSE(current.empty());
  EXPECT_EQ(WideToUtf8(after), ")");
}

TEST_F(ExprParserTest, ResultTypes) {
  parser.ResultTypes = 1u << 10;  // Boolean
  EXPECT_EQ(P("1 + 2"), "error: Incorrect expression type. Return value must be boolean @1+5");
  EXPECT_EQ(P("a > 2"), "Greater(a, 2)");
  // A Variant result has no data type and fits none.
  EXPECT_EQ(P("If(p, 1, \"b\")"), "error: Incorrect expression type. Return value must be boolean @1+13");
  parser.ResultTypes = (1u << 0) | (1u << 7);  // Integer, String
  EXPECT_EQ(P("1 + 2"), "IntegerPlus(1, 2)");
  EXPECT_EQ(P("p"), "error: Incorrect expression type. Return value must be integer or string @1+1");
  parser.ResultTypes = 1u << 9;  // a code without a field-type name
  EXPECT_EQ(P("p"), "error: Incorrect expression type @1+1");
}

TEST_F(ExprParserTest, FunctionCategoriesDecideWhatIsAFunction) {
  parser.FunctionCategories = 511 & ~(1u << fcMathFunctions);
  EXPECT_EQ(P("Max(1, 2)"), "error: Undefined identifier 'Max' @1+3");
  // Operators do not depend on the categories.
  EXPECT_EQ(P("1 + 2 > 2"), "Greater(IntegerPlus(1, 2), 2)");
  parser.FunctionCategories = 511;
  EXPECT_EQ(P("Max(1, 2)"), "Max(1, 2)");
}

TEST_F(ExprParserTest, IdentifierHook) {
  parser.OnIdentifier = [](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    if (name == u"bad") throw EConvertError("field bad is not available");
    if (name == u"none") return;
    node = std::make_unique<TobIntegerConst>(static_cast<int32_t>(name.size()));
  };
  EXPECT_EQ(P("abc + 1"), "IntegerPlus(3, 1)");
  EXPECT_EQ(P("1 + bad"), "error: field bad is not available @5+3");
  EXPECT_EQ(P("1 + none"), "error: Undefined identifier 'none' @5+4");
  parser.OnIdentifier = nullptr;
  EXPECT_EQ(P("abc"), "error: Undefined identifier 'abc' @1+3");
}

TEST_F(ExprParserTest, FunctionHook) {
  const TobFuncClass* seen = nullptr;
  parser.OnFunction = [&](TobExprParser&, const TobFuncClass& cls, WideString& error, TobFunctionPtr& node,
                          TobArgs& args) {
    seen = &cls;
    if (cls.Id() == "Max") {
      node = std::make_unique<TobIntegerConst>(args.Count());
    } else if (cls.Id() == "Min") {
      error = u"Min is not available here";
    } else if (cls.Id() == "Like") {
      throw EConvertError("no patterns");
    }
  };
  EXPECT_EQ(P("Max(1, 2) + 1"), "IntegerPlus(2, 1)");
  EXPECT_EQ(P("Min(1, 2)"), "error: Min is not available here @10+0");
  EXPECT_EQ(P("Like(s, \"a\")"), "error: no patterns @13+0");
  // The hook sees the class after overload resolution and is asked for operators too.
  EXPECT_EQ(P("1 + 2"), "IntegerPlus(1, 2)");
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->Id(), "IntegerPlus");
}

TEST_F(ExprParserTest, DecimalSeparatorOfTheLocale) {
  parser.FormatSettings = DeDeFormatSettings();
  parser.FormatSettings.DateSeparator = u'/';  // keep dates out of this test
  EXPECT_EQ(P("1,5 + 1"), "Plus(1.5, 1)");
  EXPECT_EQ(P("Max(1,5)"), "error: Not enough actual parameters @9+0");
  EXPECT_EQ(P("Max(1, 5)"), "Max(1, 5)");
  EXPECT_EQ(P("1.5"), "error: Unexpected symbol '.' @2+1");
  parser.FormatSettings = EnUsFormatSettings();
  EXPECT_EQ(P("Max(1,5)"), "Max(1, 5)");
  EXPECT_EQ(P("1.5"), "1.5");
}

TEST_F(ExprParserTest, DateAndTimeLiterals) {
  SetDefaultFormatSettings(EnUsFormatSettings());
  parser.FormatSettings = EnUsFormatSettings();
  EXPECT_EQ(P("d > 1/2/2008 "), "Greater(d, IntDivide(IntDivide(1, 2), 2008))")
      << "a literal at the very end is read as a number";
  EXPECT_EQ(P("1/2/2008 < d"), "Less(DateTimeConst(39449.000000), d)");
  EXPECT_EQ(P("d = 1/2/2008;"), "Equal(d, DateTimeConst(39449.000000))");
  EXPECT_EQ(P("12:30 < d"), "Less(DateTimeConst(0.520833), d)");
  EXPECT_EQ(P("12:30:15 < d"), "Less(DateTimeConst(0.521007), d)");
  // Not a date: the digits are a number, and the ":" that follows is no token.
  EXPECT_EQ(P("1/2/2008:10 < d"), "error: Unexpected symbol ':' @9+1");
  EXPECT_EQ(P("13/45/2008 < d"), "Less(IntDivide(IntDivide(13, 45), 2008), d)");
  // With "-" as the date separator, "1/2/2008" is no date but two divisions.
  parser.FormatSettings.DateSeparator = u'-';
  EXPECT_EQ(P("1/2/2008 < d"), "Less(IntDivide(IntDivide(1, 2), 2008), d)");
}

// Date literals are read with the parser's own separators, as numbers and times are.
TEST_F(ExprParserTest, DateLiteralsUseTheParsersSettings) {
  SetDefaultFormatSettings(EnUsFormatSettings());
  parser.FormatSettings = DeDeFormatSettings();
  TDateTime d;
  ASSERT_TRUE(TryStrToDate(u"1.2.2008", d, DeDeFormatSettings()));
  EXPECT_EQ(P("1.2.2008 < d"), "Less(DateTimeConst(" + std::to_string(d) + "), d)");
  EXPECT_EQ(P("1,5 * 2"), "Multiply(1.5, 2)");
  // Texts written under the same settings read back.
  SetDefaultFormatSettings(DeDeFormatSettings());
  TobFunctionPtr f = parser.Parse(u"1,5 * 2 > 0 AND d > 1.2.2008 AND d < 2.3.2009 10:15");
  ASSERT_NE(f, nullptr) << WideToUtf8(parser.ErrorText);
  TobFunctionPtr back = parser.Parse(f->GetFormulaText());
  ASSERT_NE(back, nullptr) << WideToUtf8(f->GetFormulaText()) << ": " << WideToUtf8(parser.ErrorText);
  EXPECT_TRUE(f->IsEqual(back.get())) << WideToUtf8(f->GetFormulaText());
  SetDefaultFormatSettings(EnUsFormatSettings());
}

// Date-time constants and the text comparisons print texts that read back as the same node.
TEST_F(ExprParserTest, DateTimesAndTextComparisonsPrintWhatParsesBack) {
  SetDefaultFormatSettings(EnUsFormatSettings());
  parser.FormatSettings = EnUsFormatSettings();
  std::vector<TobFunctionPtr> nodes;
  for (TDateTime v : {EncodeDate(2024, 3, 13) + EncodeTime(18, 30, 0, 0), TDateTime(0), EncodeTime(6, 5, 4, 0),
                      EncodeDate(2024, 3, 13), EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0),
                      EncodeDate(1800, 1, 1)}) {
    nodes.push_back(std::make_unique<TobDateTimeConst>(v));
    nodes.push_back(TobFunction::CreateWithArgs(TobLess::Class(), [&] {
      TobArgs a;
      a.Add(std::make_unique<TobDateTimeConst>(v));
      a.Add(std::make_unique<TobDateTimeConst>(v));
      return a;
    }()));
  }
  for (bool cs : {true, false}) {
    for (const TobFuncClass* cls : {&TobSameText::Class(), &TobNotSameText::Class()}) {
      TobArgs a;
      a.Add(std::make_unique<TobStringConst>("abc"));
      a.Add(std::make_unique<TobStringConst>("ABC"));
      a.Add(std::make_unique<TobBooleanConst>(cs));
      nodes.push_back(TobFunction::CreateWithArgs(*cls, std::move(a)));
    }
  }
  for (const auto& node : nodes) {
    const WideString text = node->GetFormulaText();
    TobFunctionPtr back = parser.Parse(text);
    ASSERT_NE(back, nullptr) << WideToUtf8(text) << ": " << WideToUtf8(parser.ErrorText);
    EXPECT_TRUE(node->IsEqual(back.get())) << WideToUtf8(text) << " reads back as " << Dump(*back);
    EXPECT_EQ(VarToWideStr(node->AsVariant()), VarToWideStr(back->AsVariant())) << WideToUtf8(text);
  }
}

// Printing a tree and parsing the text again gives the same tree.
TEST_F(ExprParserTest, PrintThenParseGivesTheSameTree) {
  const char* texts[] = {
      "1 + 2 * 3",
      "(1 + 2) * 3",
      "1 - (2 - 3)",
      "1 - 2 - 3",
      "a * b / c % 2",
      "2 ^ 3 ^ 2",
      "(2 ^ 3) ^ 2",
      "x + 2.5",
      "NOT a = b",
      "(NOT p) = q",
      "q = (NOT p)",
      "NOT (p AND q)",
      "p AND q OR NOT r",
      "p OR (q AND r)",
      "p XOR q",
      "a + 1 >= b * 2",
      "a <> b",
      "Max(a, Min(b, 3))",
      "If(a > 1, \"big\", \"small\")",
      "If(p, 1, 2) + If(q, x, 2.5)",
      "If(p, 1, \"b\")",
      "Like(s, \"a*\")",
      "Like(s, \"a?c\", TRUE)",
      "IsBlank(s) OR IsNotBlank(t)",
      "Order > 1 AND 'my field' < 3",
      "TRUE AND FALSE",
      "\"TRUE\"",
      "1 - 2 + 3",
  };
  std::vector<const char*> all(std::begin(texts), std::end(texts));
  all.insert(all.end(), {"-x", "-2 ^ 2", "2 * -3", "-(a + 1)", "-a - -x"});
  all.insert(all.end(), {"\"a\" + \"b\" + s", "s + \"\xC3\xBC\xE2\x82\xAC\""});
  for (const char* text : all) {
    TobFunctionPtr first = parser.Parse(W(text));
    ASSERT_NE(first, nullptr) << text << ": " << WideToUtf8(parser.ErrorText);
    const WideString printed = first->GetFormulaText();
    TobFunctionPtr second = parser.Parse(printed);
    ASSERT_NE(second, nullptr) << text << " printed as " << WideToUtf8(printed) << ": "
                               << WideToUtf8(parser.ErrorText);
    EXPECT_TRUE(first->IsEqual(second.get())) << text << " printed as " << WideToUtf8(printed) << " gives "
                                              << Dump(*second);
  }
}

// A printed float constant parses back as a float constant of the same value, so what a formula
// computes does not change when its text is parsed again.
TEST_F(ExprParserTest, PrintedFloatsParseBackAsFloats) {
  for (double v : {7.0, 0.0, 1000.0, 2147483647.0, 2147483648.0, 1e20, 2.5, 0.1 + 0.2, M_PI, 5e-324, 1e-7,
                   1e300, 123456.789, 1e15 + 0.3}) {
    const WideString text = TobFloatConst(v).GetFormulaText();
    TobFunctionPtr back = parser.Parse(text);
    ASSERT_NE(back, nullptr) << WideToUtf8(text) << ": " << WideToUtf8(parser.ErrorText);
    EXPECT_EQ(back->GetClass().ClassName(), "TobFloatConst") << WideToUtf8(text);
    EXPECT_EQ(back->AsVariant().VarType(), varDouble) << WideToUtf8(text);
    EXPECT_EQ(back->AsFloat(), v) << WideToUtf8(text);
  }
  // Formulas evaluate the same before and after a round trip of their text.
  for (const char* text : {"7.0 / 2", "1e3 / 8", "1.0 / 0", "2.0 * 3 - 1.5", "-4.0 / 8"}) {
    TobFunctionPtr first = parser.Parse(W(text));
    ASSERT_NE(first, nullptr) << text;
    const WideString printed = first->GetFormulaText();
    TobFunctionPtr second = parser.Parse(printed);
    ASSERT_NE(second, nullptr) << WideToUtf8(printed) << ": " << WideToUtf8(parser.ErrorText);
    EXPECT_EQ(Dump(*first), Dump(*second)) << text << " printed as " << WideToUtf8(printed);
    const Variant a = first->AsVariant(), b = second->AsVariant();
    EXPECT_EQ(a.VarType(), b.VarType()) << text;
    EXPECT_EQ(VarToWideStr(a), VarToWideStr(b)) << text;
  }
}

// Long chains of one level print without nested parentheses, so their text parses again.
TEST_F(ExprParserTest, LongChainsPrintTextThatParsesBack) {
  std::vector<std::string> texts;
  for (const char* op : {" + ", " - ", " * ", " / ", " OR ", " AND ", " XOR "}) {
    const bool logical = op[1] == 'O' || op[1] == 'A' || op[1] == 'X';
    std::string t = logical ? "p" : "x";
    for (int i = 0; i < 300; ++i) t += op + std::string(logical ? (i % 2 ? "q" : "a = 1") : (i % 2 ? "2" : "y"));
    texts.push_back(t);
  }
  std::string mixed = "x";
  for (int i = 0; i < 300; ++i) mixed += i % 2 ? " + 1" : " - y";
  texts.push_back(mixed);
  for (const std::string& text : texts) {
    TobFunctionPtr first = parser.Parse(W(text));
    ASSERT_NE(first, nullptr) << text.substr(0, 30) << ": " << WideToUtf8(parser.ErrorText);
    const WideString printed = first->GetFormulaText();
    TobFunctionPtr second = parser.Parse(printed);
    ASSERT_NE(second, nullptr) << WideToUtf8(printed).substr(0, 60) << ": " << WideToUtf8(parser.ErrorText);
    EXPECT_TRUE(first->IsEqual(second.get())) << text.substr(0, 30);
  }
  // The parentheses that change the tree stay.
  for (const char* text : {"a - (b - c)", "(p OR q) AND r", "a * (b + c)", "(a + b) * c", "(p OR q) = r",
                           "(a = b) = c", "(p AND q) = r", "r = (p OR q)", "a / (b * c)", "(2 ^ 3) ^ 2"}) {
    TobFunctionPtr first = parser.Parse(W(text));
    ASSERT_NE(first, nullptr) << text;
    TobFunctionPtr second = parser.Parse(first->GetFormulaText());
    ASSERT_NE(second, nullptr) << text << ": " << WideToUtf8(first->GetFormulaText());
    EXPECT_TRUE(first->IsEqual(second.get())) << text << " printed as " << WideToUtf8(first->GetFormulaText());
  }
}

TEST_F(ExprParserTest, NestingIsCappedWithASyntaxError) {
  const int deep = 100000;
  const std::string parens = std::string(deep, '(') + "1" + std::string(deep, ')');
  const std::string minus = std::string(deep, '-') + "1";
  const std::string nots = [&] {
    std::string s;
    for (int i = 0; i < deep; ++i) s += "NOT (";
    return s + "p" + std::string(deep, ')');
  }();
  std::string powers;
  for (int i = 0; i < deep; ++i) powers += "2^";
  powers += "2";
  std::string sum = "1";
  for (int i = 0; i < deep; ++i) sum += "+1";
  std::string calls;
  for (int i = 0; i < deep; ++i) calls += "Max(1, ";
  calls += "1" + std::string(deep, ')');
  for (const std::string* t : std::vector<const std::string*>{&parens, &minus, &nots, &powers, &sum, &calls}) {
    EXPECT_EQ(parser.Parse(W(*t)), nullptr);
    EXPECT_EQ(WideToUtf8(parser.ErrorText), "Expression is nested too deeply") << t->substr(0, 20);
  }
  // Within the caps, deep formulas parse.
  std::string ok = std::string(MaxFormulaNesting - 1, '(') + "1" + std::string(MaxFormulaNesting - 1, ')');
  EXPECT_NE(parser.Parse(W(ok)), nullptr) << WideToUtf8(parser.ErrorText);
  std::string longSum = "1";
  for (int i = 0; i < MaxFormulaDepth - 1; ++i) longSum += "+1";
  EXPECT_NE(parser.Parse(W(longSum)), nullptr) << WideToUtf8(parser.ErrorText);
}

TEST_F(ExprParserTest, ArgumentHint) {
  WideString before, current, after;
  struct HintCase {
    const char* text;
    bool result;
    const char* before;
    const char* current;
    const char* after;
  };
  const HintCase cases[] = {
      {"Max(", true, "Max(", "Number1", ", Number2)"},
      {"Max(1", true, "Max(", "Number1", ", Number2)"},
      {"Max(1, ", true, "Max(Number1, ", "Number2", ")"},
      {"Max(1, 2", true, "Max(Number1, ", "Number2", ")"},
      {"Max(1, 2, 3", true, "Max(Number1, Number2", "", ")"},
      {"1 + Max(1, Min(2", true, "Min(", "Number1", ", Number2)"},
      {"Max(Min(1, 2), ", true, "Max(Number1, ", "Number2", ")"},
      {"1 + 2", false, "", "", ""},
      {"Max(1, 2)", false, "", "", ""},
  };
  for (const HintCase& c : cases) {
    before = u"x";
    EXPECT_EQ(parser.GetArgumentHint(W(c.text), before, current, after), c.result) << c.text;
    EXPECT_EQ(WideToUtf8(before), c.before) << c.text;
    EXPECT_EQ(WideToUtf8(current), c.current) << c.text;
    EXPECT_EQ(WideToUtf8(after), c.after) << c.text;
    EXPECT_FALSE(parser.HintMode);
  }
  // The hint of a call with a default shows it in the caption.
  ASSERT_TRUE(parser.GetArgumentHint(u"Like(s, \"a\", ", before, current, after));
  EXPECT_EQ(WideToUtf8(current), WideToUtf8(AnsiToWide(TobLike::Class().Prototype().GetArgCaption(2))));
  EXPECT_NE(WideToUtf8(current).find("(default \"FALSE\")"), std::string::npos) << WideToUtf8(current);
  // A hint parse leaves the error fields alone.
  parser.Parse(u"1 +");
  const int32_t pos = parser.ErrorPos;
  parser.GetArgumentHint(u"Max(1", before, current, after);
  EXPECT_EQ(parser.ErrorPos, pos);
}

TEST_F(ExprParserTest, ScannerTokens) {
  struct TokenCase {
    const char* text;
    std::vector<int> kinds;
  };
  const TokenCase cases[] = {
      {"= == < > <= >= <> != + - * / % ! ^ && || ( ) , ;",
       {0, 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 27, 28}},
      {"and AND or XOR Not mod true FALSE", {13, 13, 14, 15, 11, 10, 24, 25}},
      {"android Order notes _x x1 'a b' \"s\" 12 Max", {18, 18, 18, 18, 18, 18, 23, 22, 26}},
  };
  for (const TokenCase& c : cases) {
    parser.StartScan(W(c.text));
    std::vector<int> kinds;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      parser.NextToken();
      kinds.push_back(parser.Lexeme().Kind);
    }
    EXPECT_EQ(kinds, c.kinds) << c.text;
    parser.NextToken();
    EXPECT_EQ(parser.Lexeme().Kind, lkEnd) << c.text;
    EXPECT_GT(parser.Lexeme().Pos, static_cast<int32_t>(std::string(c.text).size())) << c.text;
  }
  parser.StartScan(u"'a b' \"c d\" 12.5 ( )");
  std::vector<std::string> texts;
  for (int i = 0; i < 5; ++i) {
    parser.NextToken();
    texts.push_back(WideToUtf8(parser.Lexeme().Text));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a b", "c d", "12.5", "(", ")"}));
}

}  // namespace
}  // namespace dozo
