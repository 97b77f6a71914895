// The expression language: precedence, types, nulls, functions, names and errors.
#include <gtest/gtest.h>

#include <random>

#include "MemScope.h"
#include "xqExpr.h"

using namespace dozo::sqlengine;
using dozo::sqlengine::test::MemScope;

namespace {

MemScope MakeScope() {
  MemScope s;
  test::MemTable t;
  t.name = "Orders";
  t.alias = "o";
  t.columns = {{"a", TExprType::ttInteger},    {"b", TExprType::ttInteger}, {"c", TExprType::ttFloat},
               {"s", TExprType::ttString, 10}, {"n", TExprType::ttInteger}, {"ns", TExprType::ttString, 5},
               {"d", TExprType::ttFloat},      {"flag", TExprType::ttBoolean}, {"Date", TExprType::ttFloat}};
  t.rows.push_back({TExprValue::Int(7), TExprValue::Int(3), TExprValue::Float(2.5), TExprValue::Str("Müller"),
                    TExprValue::Null(TExprType::ttInteger), TExprValue::Null(TExprType::ttString),
                    TExprValue::Float(45291.75), TExprValue::Bool(true), TExprValue::Float(45292)});
  s.tables.push_back(t);
  test::MemTable other;
  other.name = "Customers";
  other.columns = {{"a", TExprType::ttInteger}};
  other.rows.push_back({TExprValue::Int(100)});
  s.tables.push_back(other);
  s.params["p"] = TExprValue::Int(5);
  s.placeholders[{true, 1}] = TExprValue::Float(1.5);
  s.placeholders[{false, 2}] = TExprValue::Str("sub");
  return s;
}

// The value as text, "NULL" for a null, with a type letter: i f s b.
std::string Eval(const std::string& text) {
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  p.ParseExpression(text);
  const TExprValue v = p.Expression()->Evaluate();
  const char* letters = "sfib";
  // The value's own type (an overflowing integer continues as a float); the declared one for NULL.
  const char type = letters[static_cast<int>(v.null ? p.Expression()->GetExprType() : v.type)];
  if (v.null) return std::string("NULL:") + type;
  return exprops::ToString(v) + ":" + type;
}

std::string Error(const std::string& text) {
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  try {
    p.ParseExpression(text);
  } catch (const ExQueryError& e) {
    return e.what();
  }
  return "(parsed)";
}

}  // namespace

TEST(Expr, PrecedenceAndArithmetic) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 + 2 * 3", "7:i"},
      {"(1 + 2) * 3", "9:i"},
      {"10 - 4 - 3", "3:i"},
      {"2 ^ 3 ^ 2", "64:f"},
      {"-2 ^ 2", "-4:f"},
      {"2 * -3", "-6:i"},
      {"7 / 2", "3.5:f"},
      {"7 DIV 2", "3:i"},
      {"-7 DIV 2", "-3:i"},
      {"7 MOD 3", "1:i"},
      {"1 SHL 4", "16:i"},
      {"256 SHR 4 + 1", "17:i"},
      {"1 + 2 > 2 AND NOT 1 = 2", "True:b"},
      {"1 = 1 OR 1 = 2 AND 1 = 3", "True:b"},
      {"(1 = 1 OR 1 = 2) AND 1 = 3", "False:b"},
      {"NOT 1 < 2", "False:b"},
      {"-1", "-1:i"},
      {".5E+3", "500:f"},
      {"1.25e-2 * 4", "0.05:f"},
      {"3 + 0.5", "3.5:f"},
      {"9223372036854775807 + 1", "9223372036854775808:f"},
      {"-9223372036854775807 - 2", "-9223372036854775808:f"},
      {"4611686018427387904 * 2", "9223372036854775808:f"},
      {"1 / 0", "NULL:f"},
      {"1.5 / 0", "NULL:f"},
      {"5 MOD 0", "NULL:i"},
      {"5 DIV 0", "NULL:i"},
      {"'it''s' + \"a \"\"q\"\"\"", "it'sa \"q\":s"},
      {"'abc' = 'ABC'", "True:b"},
      {"'a' < 'B'", "True:b"},
      {"'é' = 'É'", "True:b"},
      {"TRUE = FALSE", "False:b"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;
}

TEST(Expr, NullsAndThreeValuedLogic) {
  const std::pair<const char*, const char*> cases[] = {
      {"n + 1", "NULL:i"},
      {"SQLLIKE(ns, '%', '')", "NULL:b"},
      {"SQLNOTLIKE(ns, 'a', '')", "NULL:b"},
      {"n > 1", "NULL:b"},
      {"TRUE OR n > 1", "True:b"},
      {"n > 1 OR TRUE", "True:b"},
      {"FALSE AND n > 1", "False:b"},
      {"n > 1 AND FALSE", "False:b"},
      {"n > 1 OR FALSE", "NULL:b"},
      {"n > 1 AND TRUE", "NULL:b"},
      {"NOT n > 1", "NULL:b"},
      {"ns + 'x'", "NULL:s"},
      {"ISNULL(n, TRUE)", "True:b"},
      {"ISNULL(a, TRUE)", "False:b"},
      {"ISNULL(ns, FALSE)", "False:b"},
      {"ISNULL(s, FALSE)", "True:b"},
      {"LENGTH(ns)", "NULL:i"},
      {"CASE WHEN n > 1 THEN 1 ELSE 2 END", "2:i"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;
}

TEST(Expr, Functions) {
  const std::pair<const char*, const char*> cases[] = {
      {"SQLLIKE('Hello', 'h%O', '')", "True:b"},
      {"SQLLIKE('Hello', 'h_llo', '')", "True:b"},
      {"SQLLIKE('Hello', 'h_lo', '')", "False:b"},
      {"SQLLIKE('50%', '50\\%', '\\')", "True:b"},
      {"SQLLIKE('501', '50\\%', '\\')", "False:b"},
      {"SQLLIKE('a_b', 'a\\_b', '\\')", "True:b"},
      {"SQLLIKE('axb', 'a\\_b', '\\')", "False:b"},
      {"SQLLIKE(s, 'MÜL%', '')", "True:b"},
      {"SQLLIKE('', '%', '')", "True:b"},
      {"SQLLIKE('abc', '%%c%', '')", "True:b"},
      {"SQLNOTLIKE('abc', 'a_c', '')", "False:b"},
      {"SQLTRIM(' ', '  x  ', 0) + '|'", "x  |:s"},
      {"SQLTRIM(' ', '  x  ', 1) + '|'", "  x|:s"},
      {"SQLTRIM(' ', '  x  ', 2) + '|'", "x|:s"},
      {"SQLTRIM('*', '**x*', 2)", "x:s"},
      {"COPY('abcdef', 2, 3)", "bcd:s"},
      {"COPY('abc', 2, LENGTH('abc'))", "bc:s"},
      {"COPY('abc', 0, 2)", "ab:s"},
      {"COPY('abc', 5, 2) + '|'", "|:s"},
      {"COPY(s, 2, 2)", "ül:s"},
      {"LENGTH('äbc')", "3:i"},
      {"LEFT('abcd', 2)", "ab:s"},
      {"RIGHT('abcd', 3)", "bcd:s"},
      {"RIGHT('ab', 5)", "ab:s"},
      {"UPPER('müller')", "MÜLLER:s"},
      {"UPPER(a)", "7:i"},
      {"UPPER(d)", "45291.75:f"},
      {"YEAR(DummyDate(45291.75))", "2023:i"},
      {"MONTH(d)", "12:i"},
      {"DAY(d)", "31:i"},
      {"HOUR(d)", "18:i"},
      {"MIN(DummyDate(45291.7604166667))", "15:i"},
      {"SEC(DummyDate(45291.7606018519))", "16:i"},
      {"YEAR(DummyDate(0))", "1899:i"},
      {"DAY(DummyDate(-1))", "29:i"},
      {"DummyBoolean(True)", "True:b"},
      {"DummyBoolean(FALSE)", "False:b"},
      {"CASE WHEN a > 10 THEN 'big' WHEN a > 5 THEN 'mid' ELSE 'small' END", "mid:s"},
      {"CASE WHEN a > 10 THEN 1 END", "NULL:i"},
      {"CASE WHEN a > 1 THEN 1 ELSE 2.5 END", "1:f"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;
}

TEST(Expr, LikeOfLiteralsAndPercentsEqualsThePatternWalk) {
  // Patterns of ASCII literals and "%" match by searching for the literals; the same pattern with
  // every literal escaped takes the walk over the pattern. Both must agree on every text.
  std::mt19937 rng(112);
  const char alphabet[] = "aAbB42%x";
  const char* texts[] = {"", "a", "ab", "AB", "ba", "aab", "abab", "x42x", "42", "4", "b42a%",
                         "item 4211 of the list", "ABBA", "%%", "xax", "bAx42", "ä42", "straße %4", "ıb42ß"};
  for (int k = 0; k < 3000; ++k) {
    std::string pattern, escaped;
    const int length = static_cast<int>(rng() % 6);
    for (int c = 0; c < length; ++c) {
      const char ch = alphabet[rng() % 8];
      pattern += ch;
      if (ch != '%') escaped += '!';
      escaped += ch;
    }
    const exprops::TLikeMatcher pieces(pattern, ""), walk(escaped, "!");
    for (const char* text : texts)
      ASSERT_EQ(pieces.Match(text), walk.Match(text)) << "'" << text << "' LIKE '" << pattern << "'";
  }
}

TEST(Expr, NamesThroughTheScope) {
  const std::pair<const char*, const char*> cases[] = {
      {"a + b", "10:i"},
      {"o.a", "7:i"},
      {"Orders.A", "7:i"},
      {"Customers.a", "100:i"},
      {"[Date] - 1", "45291:f"},
      {"\x01s\x02 = 'MÜLLER'", "True:b"},
      {"\x01o.a\x02 * 2", "14:i"},
      {"\x01" "Customers.[a]" "\x02", "100:i"},
      {":p * 2", "10:i"},
      {"{Aggregate 1} * 2", "3:f"},
      {"(Subquery 2)", "sub:s"},
      {"{Subquery 2} + '!'", "sub!:s"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;

  MemScope scope = MakeScope();
  TExprParser p(&scope);
  p.ParseExpression("a + Customers.a + o.b > 1");
  EXPECT_EQ(p.FieldNames(), (std::vector<std::string>{"a", "Customers.a", "o.b"}));
  EXPECT_EQ(p.ReferencedDatasets(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(p.IsSingleField());
  {
    // An attached list gathers the distinct datasets of the parses that succeed.
    TExprParser q(&scope);
    TReferencedDatasetList list;
    q.ReferencedDatasetList = &list;
    q.ParseExpression("Customers.a + 1");
    q.ParseExpression("a + Customers.a + o.b");
    EXPECT_FALSE(q.CheckExpression("a + nosuchfield"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), 1);
    EXPECT_EQ(list.Items(1), 0);
    list.Clear();
    q.ParseExpression("1 + 2");
    EXPECT_EQ(list.Count(), 0);
  }
  p.ParseExpression("[s]");
  EXPECT_TRUE(p.IsSingleField());
  EXPECT_EQ(p.Expression()->GetMaxString(), 10);
  p.ParseExpression("s + 'abc'");
  EXPECT_EQ(p.Expression()->GetMaxString(), 13);
  // An empty text keeps what was parsed.
  p.ParseExpression("");
  EXPECT_EQ(p.Expression()->GetAsString(), "Müllerabc");
  // A field on the null side of a join reads as null.
  scope.tables[0].nullRow = true;
  EXPECT_TRUE(p.Expression()->IsNull());
}

TEST(Expr, GettersConvertWithFixedFormats) {
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  p.ParseExpression("c * 2");
  EXPECT_EQ(p.Expression()->GetAsString(), "5");
  EXPECT_EQ(p.Expression()->GetAsInteger(), 5);
  p.ParseExpression("c + 0.25");
  EXPECT_EQ(p.Expression()->GetAsString(), "2.75");
  EXPECT_DOUBLE_EQ(p.Expression()->GetAsFloat(), 2.75);
  p.ParseExpression("flag");
  EXPECT_TRUE(p.Expression()->GetAsBoolean());
  EXPECT_EQ(p.Expression()->GetExprType(), TExprType::ttBoolean);
  p.ParseExpression("''");
  EXPECT_TRUE(p.Expression()->IsNull());
}

TEST(Expr, UserDefinedFunctions) {
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  p.OnUDFCheck = [](const std::string& name, const std::vector<TExprType>& args, TExprType& result, int&) {
    if (name != "TWICE" || args.size() != 1 || args[0] != TExprType::ttInteger) return false;
    result = TExprType::ttInteger;
    return true;
  };
  p.OnUDFSolve = [](const std::string&, const TParameterList& args) {
    return TExprValue::Int(2 * args[0].i);
  };
  p.ParseExpression("TWICE(a) + 1");
  EXPECT_EQ(p.Expression()->GetAsInteger(), 15);
  EXPECT_FALSE(p.CheckExpression("TWICE('x')"));
  try {
    p.ParseExpression("THRICE(a)");
    FAIL();
  } catch (const ExQueryError& e) {
    EXPECT_STREQ(e.what(), "Unknown function: THRICE");
  }
}

TEST(Expr, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"a +", " syntax error at line : 1, Column: 4, token: "},
      {"(a", " syntax error at line : 1, Column: 3, token: "},
      {"a = b = 1", " syntax error at line : 1, Column: 6, token: ="},
      {"'open", " syntax error at line : 1, Column: 0, token: '"},
      {"zz + 1", "Unknown identifier: zz"},
      {"Nowhere.a", "Unknown identifier: Nowhere.a"},
      {":q", "Unknown parameter: q"},
      {"{Aggregate 9}", "Unknown placeholder: {Aggregate 9}"},
      {"'a' + 1", "Type mismatch: string and integer in arithmetic"},
      {"a AND TRUE", "Type mismatch: AND needs boolean operands"},
      {"NOT a", "Type mismatch: NOT needs a boolean operand"},
      {"s = 1", "Type mismatch: cannot compare string with integer"},
      {"-'x'", "Type mismatch: a sign needs a number"},
      {"LENGTH(1)", "Type mismatch: argument 1 of LENGTH must be a string"},
      {"COPY('a', 1)", "Wrong number of arguments for COPY: 3 expected"},
      {"CASE WHEN 1 THEN 2 END", "Type mismatch: WHEN needs a boolean condition"},
      {"CASE WHEN TRUE THEN 2 ELSE 'x' END", "Type mismatch: CASE gives integer and string"},
      {"FOO()", "Unknown function: FOO"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Error(text), want) << text;

  // A failed parse leaves no tree behind and the parser usable.
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  EXPECT_FALSE(p.CheckExpression("1 +"));
  EXPECT_EQ(p.Expression(), nullptr);
  EXPECT_TRUE(p.CheckExpression("1 + 1"));
  EXPECT_EQ(p.Expression()->GetAsInteger(), 2);
}

TEST(Expr, LongChainsAreOneNode) {
  MemScope scope = MakeScope();
  TExprParser p(&scope);
  std::string text = "1";
  for (int i = 0; i < 200000; ++i) text += " + 1";
  p.ParseExpression(text);
  EXPECT_EQ(p.Expression()->GetAsInteger(), 200001);
  EXPECT_LT(p.Expression()->Nodes().size(), 200010u);
}
