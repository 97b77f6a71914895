// The scanner reader and the table-driven parser, through the expression grammar's tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MemScope.h"
#include "xqExpr.h"
#include "xqExprTokens.h"

using namespace dozo::sqlengine;

namespace {

std::vector<int> Chars(std::string_view text) {
  TExprLexer lx(text);
  std::vector<int> out;
  for (int i = 0; i < 64; ++i) {
    const int c = lx.GetChar();
    out.push_back(c);
    if (c == 0) break;
  }
  return out;
}

// A parser over the expression tables that only records reductions.
class RecordingParser : public TCustomParser {
 public:
  explicit RecordingParser(TCustomLexer* lx) : TCustomParser(lx, ExprParseTables()) {}
  std::vector<int> rules;

 protected:
  void yyaction(int rule, const std::string*, int) override { rules.push_back(rule); }
};

std::string ParseError(const std::string& text) {
  test::MemScope scope;
  TExprParser p(&scope);
  try {
    p.ParseExpression(text);
  } catch (const ExQueryError& e) {
    return e.what();
  }
  return "(parsed)";
}

}  // namespace

TEST(ParseRuntime, EmptyInputGivesEndAndSyntaxError) {
  TExprLexer lx("");
  EXPECT_EQ(lx.yylex(), 0);
  TExprLexer lx2("");
  RecordingParser p(&lx2);
  EXPECT_EQ(p.yyparse(), 1);
  EXPECT_EQ(p.ErrorMessage, "syntax error");
  EXPECT_EQ(p.ErrorCount, 1);
}

TEST(ParseRuntime, LinesAndCarriageReturns) {
  // A last line without LF is read and gets one; a lone CR stays a character of its line.
  EXPECT_EQ(Chars("ab"), (std::vector<int>{'a', 'b', '\n', 0}));
  EXPECT_EQ(Chars("a\rb"), (std::vector<int>{'a', '\r', 'b', '\n', 0}));
  EXPECT_EQ(Chars("a\r\nb"), (std::vector<int>{'a', '\n', 'b', '\n', 0}));
  TExprLexer lx("x\r\ny\rz\n");
  lx.GetChar();
  EXPECT_EQ(lx.LineNo, 1);
  EXPECT_EQ(lx.ColNo, 2);
  lx.GetChar();  // LF of line 1
  lx.GetChar();  // y
  EXPECT_EQ(lx.LineNo, 2);
  EXPECT_EQ(lx.GetChar(), '\r');
  EXPECT_EQ(lx.GetChar(), 'z');
  EXPECT_EQ(lx.LineNo, 2);
  lx.UnGetChar('z');
  EXPECT_EQ(lx.ColNo, 3);  // y and CR read: the next column is 3 again
  EXPECT_EQ(lx.GetChar(), 'z');
}

TEST(ParseRuntime, NulBeforeTheEndIsIllegal) {
  const std::string text("1\0 + 2", 6);
  TExprLexer lx(text);
  EXPECT_EQ(lx.yylex(), kTokInt);
  EXPECT_EQ(lx.yylex(), kTokIllegal);
  EXPECT_EQ(ParseError(text).substr(0, 14), " syntax error ");
}

TEST(ParseRuntime, ErrorPositions) {
  // Column: the characters before the offending token on its line (ColNo - length - 1).
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 + )", " syntax error at line : 1, Column: 4, token: )"},
      {"1 +\n2 * )", " syntax error at line : 2, Column: 4, token: )"},
      {"1 +\n\t\t)", " syntax error at line : 2, Column: 2, token: )"},
      {"1 +", " syntax error at line : 1, Column: 4, token: "},
      {"1 2", " syntax error at line : 1, Column: 2, token: 2"},
      {"1 ? 2", " syntax error at line : 1, Column: 2, token: ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(ParseRuntime, DeepNestingIsStackOverflowNotACrash) {
  EXPECT_EQ(ParseError(std::string(1100, '(') + "1" + std::string(1100, ')')).substr(0, 24),
            " yyparse stack overflow ");
  // Within the stacks nesting parses.
  test::MemScope scope;
  TExprParser p(&scope);
  p.ParseExpression(std::string(300, '(') + "1" + std::string(300, ')'));
  EXPECT_EQ(p.Expression()->GetAsInteger(), 1);
}

TEST(ParseRuntime, ReductionsFollowRuleNumbers) {
  TExprLexer lx("1 + 2");
  RecordingParser p(&lx);
  ASSERT_EQ(p.yyparse(), 0);
  const auto& t = p.Tables();
  std::vector<std::string> texts;
  for (int r : p.rules) texts.push_back(t.ruleText[r - 1]);
  EXPECT_EQ(texts, (std::vector<std::string>{"primary : INTNUM", "pow_e : primary", "sign_e : pow_e",
                                             "mul_e : sign_e", "add_e : mul_e", "primary : INTNUM",
                                             "pow_e : primary", "sign_e : pow_e", "mul_e : sign_e",
                                             "add_e : add_e '+' mul_e", "cmp_e : add_e", "not_e : cmp_e",
                                             "and_e : not_e", "expr : and_e", "expr_root : expr"}));
}

// The compiled tables hold the grammar's rules in its order: each rule's length and left-hand
// side match the grammar file read here independently of the converter.
TEST(ParseRuntime, TablesMatchTheGrammarRuleByRule) {
  std::ifstream in(DOZO_EXPR_GRAMMAR);
  ASSERT_TRUE(in) << DOZO_EXPR_GRAMMAR;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  const size_t a = text.find("%%\n"), b = text.rfind("%%");
  ASSERT_NE(a, std::string::npos);
  std::istringstream body(text.substr(a + 3, b - a - 3));
  std::vector<std::string> rules;
  std::vector<int> lengths;
  std::vector<std::string> lhsOf;
  std::string word, lhs, current;
  int len = 0;
  bool expectLhs = true;
  while (body >> word) {
    if (expectLhs) {
      lhs = word;
      body >> word;  // ':'
      expectLhs = false;
      current.clear();
      len = 0;
      continue;
    }
    if (word == "|" || word == ";") {
      rules.push_back(lhs + " :" + current);
      lengths.push_back(len);
      lhsOf.push_back(lhs);
      current.clear();
      len = 0;
      if (word == ";") expectLhs = true;
      continue;
    }
    current += " " + word;
    ++len;
  }
  const TParseTables& t = ExprParseTables();
  ASSERT_EQ(t.ruleCount, static_cast<int>(rules.size()));
  std::map<std::string, int> nonterminal;  // in order of first definition, from -2
  for (const auto& l : lhsOf)
    if (!nonterminal.count(l)) nonterminal[l] = -2 - static_cast<int>(nonterminal.size());
  for (int r = 0; r < t.ruleCount; ++r) {
    EXPECT_EQ(t.ruleText[r], rules[r]) << "rule " << r + 1;
    EXPECT_EQ(t.yyr[2 * r], lengths[r]) << "rule " << r + 1;
    EXPECT_EQ(t.yyr[2 * r + 1], nonterminal[lhsOf[r]]) << "rule " << r + 1;
  }
  // Every state's ranges lie inside their tables.
  for (int s = 0; s < t.stateCount; ++s) {
    EXPECT_GE(t.yyal[s], 1);
    EXPECT_LE(t.yyah[s], t.yyaCount);
    EXPECT_LE(t.yygh[s], t.yygCount);
  }
}
