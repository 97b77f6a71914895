// The SQL scanner: tokens, texts and the conversions its actions make.
#include <gtest/gtest.h>

#include <memory>

#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "xqLexer.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

// Every token with its text, blanks included: "NAME:text NAME:text ...".
std::string Lex(std::string_view sql, const std::string& dateFormat = "m/d/yyyy") {
  TxqLexer lx(sql);
  lx.DateFormat = dateFormat;
  std::string out;
  for (int guard = 0; guard < 10000; ++guard) {
    const int t = lx.yylex();
    if (t == 0) break;
    if (!out.empty()) out += ' ';
    out += XqTokenName(t) + ":" + lx.yylval;
  }
  // The reader gives the last line its line end.
  const std::string lastEnd = " NEWLINE:\n";
  if (out.size() >= lastEnd.size() && out.compare(out.size() - lastEnd.size(), lastEnd.size(), lastEnd) == 0)
    out.resize(out.size() - lastEnd.size());
  return out;
}

// The same without blanks, tabs and line ends.
std::string LexNoSpace(std::string_view sql) {
  std::string all = Lex(sql), out;
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find(' ', pos);
    if (end == std::string::npos) end = all.size();
    std::string tok = all.substr(pos, end - pos);
    // A blank's own text is a blank, so "BLANK:" is followed by an empty piece.
    if (tok == "BLANK:") {
      pos = end + 2;
      continue;
    }
    if (tok.rfind("TAB:", 0) != 0 && tok.rfind("NEWLINE:", 0) != 0 && !tok.empty()) {
      if (!out.empty()) out += ' ';
      out += tok;
    }
    pos = end + 1;
  }
  return out;
}

class ClockGuard {
 public:
  explicit ClockGuard(TDateTime now) { SetClock(std::make_shared<TTestClock>(now)); }
  ~ClockGuard() { SetClock(nullptr); }
};

}  // namespace

TEST(Lexer, KeywordTable) {
  int count = 0;
  const TxqKeyword* k = XqKeywords(count);
  ASSERT_EQ(count, 101);
  EXPECT_STREQ(k[0].Name, "TOP");
  EXPECT_EQ(k[0].Token, 386);
  EXPECT_STREQ(k[100].Name, "TO");
  EXPECT_EQ(k[100].Token, 385);
  for (int i = 0; i < count; ++i) {
    EXPECT_LE(std::string(k[i].Name).size(), 10u);
    EXPECT_EQ(XqKeywordToken(k[i].Name), k[i].Token) << k[i].Name;
    EXPECT_NE(k[i].Token, 289);
  }
  EXPECT_EQ(XqKeywordToken("float"), 351);
  EXPECT_EQ(XqKeywordToken("Numeric"), 351);
  EXPECT_EQ(XqKeywordToken("selected"), 0);
}

TEST(Lexer, TokenTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"select Select selected", "SELECT:select SELECT:Select IDENTIFIER:selected"},
      {"[Order Date]", "IDENTIFIER:[Order Date]"},
      {"[a]]b]", "IDENTIFIER:[a]]b]"},
      {"[a[b]", "IDENTIFIER:[a[b]"},
      {"[a]]]", "IDENTIFIER:[a]]]"},
      {"[a] ]", "IDENTIFIER:[a] RSQUARE:]"},
      {"[", "ILLEGAL:["},
      {"[a b", "ILLEGAL:["},  // nothing closes it: the statement cannot parse
      {"[a]] b", "ILLEGAL:["},
      {"[*note*]", "COMMENT:[*note*]"},
      {"[*a**]", "IDENTIFIER:[*a**]"},
      {"[*a]b*]", "COMMENT:[*a]b*]"},
      {"/*a b*/", "COMMENT:/*a b*/"},
      {"/*a*b*/", "SLASH:/ MULT:* IDENTIFIER:a MULT:* IDENTIFIER:b MULT:* SLASH:/"},
      {"/*a", "SLASH:/ MULT:* IDENTIFIER:a"},
      {"--x--", "COMMENT:--x--"},
      {"--x-y--", "MINUS:- MINUS:- IDENTIFIER:x MINUS:- IDENTIFIER:y MINUS:- MINUS:-"},
      {"1.5 1. .5E+3", "NUMBER:1.5 NUMBER:1. NUMBER:.5E+3"},
      {"1.5E+3", "NUMBER:1.5 IDENTIFIER:E SINTEGER:+3"},
      {"-2.5 +7", "NUMBER:-2.5 SINTEGER:+7"},
      {"x-1", "IDENTIFIER:x SINTEGER:-1"},
      {"x - 1", "IDENTIFIER:x MINUS:- UINTEGER:1"},
      {"$1F", "NUMBER:31"},
      {"$7FFFFFFF", "NUMBER:2147483647"},
      {"$80000000", "ILLEGAL:$80000000"},
      {"$", "ILLEGAL:$"},
      {"'it''s'", "STRING:'it''s'"},
      {"\"a\"\"b\"", "STRING:\"a\"\"b\""},
      {"'open", "ILLEGAL:' IDENTIFIER:open"},
      {"a||b", "IDENTIFIER:a PLUS:+ IDENTIFIER:b"},
      {"|", "ILLEGAL:|"},
      {"<> >= <= < > = ^ : ; , .", "NEQ:<> GE:>= LE:<= LT:< GT:> EQ:= POWER:^ COLON:: "
                                   "SEMICOLON:; COMMA:, PERIOD:."},
      {"!?@`{~&%", "ILLEGAL:! ILLEGAL:? ILLEGAL:@ ILLEGAL:` ILLEGAL:{ ILLEGAL:~ ILLEGAL:& ILLEGAL:%"},
      {"a\rb", "IDENTIFIER:a ILLEGAL:\r IDENTIFIER:b"},
      {"Straße _x", "IDENTIFIER:Straße IDENTIFIER:_x"},
      // The column markers of rewritten statements are never made from text.
      {"\x01" "a\x02", "ILLEGAL:\x01 IDENTIFIER:a ILLEGAL:\x02"},
      {"'\x01" "a\x02'", "ILLEGAL:' ILLEGAL:\x01 IDENTIFIER:a ILLEGAL:\x02 ILLEGAL:'"},
      {"[\x01" "a]", "LSQUARE:[ ILLEGAL:\x01 IDENTIFIER:a RSQUARE:]"},
  };
  for (const auto& [sql, want] : cases) EXPECT_EQ(LexNoSpace(sql), want) << sql;
}

TEST(Lexer, UnclosedBracketsReadOnce) {
  // 200,000 unclosed brackets: one token, not a scan to the end from each of them.
  std::string text(200000, '[');
  TxqLexer lx(text);
  EXPECT_EQ(lx.yylex(), _ILLEGAL);
  EXPECT_EQ(lx.yylex(), 0);
}

TEST(Lexer, BlanksTabsAndLineEnds) {
  EXPECT_EQ(Lex("a \tb\r\nc\nd"),
            "IDENTIFIER:a BLANK:  TAB:\t IDENTIFIER:b NEWLINE:\n IDENTIFIER:c NEWLINE:\n IDENTIFIER:d");
}

TEST(Lexer, DatesAndWhere) {
  EXPECT_EQ(LexNoSpace("SELECT #12/31/2003# FROM t"), "SELECT:SELECT NUMBER:37986 FROM:FROM IDENTIFIER:t");
  EXPECT_EQ(LexNoSpace("WHERE d = #12/31/2003#"),
            "WHERE:WHERE IDENTIFIER:d EQ:= NUMBER:DummyDate(37986)");
  // The subquery's SELECT ends the WHERE state; ")" does not bring it back.
  EXPECT_EQ(LexNoSpace("WHERE x IN (SELECT y FROM u) AND d = #12/31/2003#"),
            "WHERE:WHERE IDENTIFIER:x IN:IN LPAREN:( SELECT:SELECT IDENTIFIER:y FROM:FROM "
            "IDENTIFIER:u RPAREN:) AND:AND IDENTIFIER:d EQ:= NUMBER:37986");
  // HAVING and UNION keep it, GROUP, ORDER and PIVOT clear it.
  for (const char* kw : {"HAVING", "UNION"})
    EXPECT_EQ(LexNoSpace(std::string("WHERE ") + kw + " #1/2/2003#"),
              std::string("WHERE:WHERE ") + kw + ":" + kw + " NUMBER:DummyDate(37623)");
  for (const char* kw : {"GROUP", "ORDER", "PIVOT"})
    EXPECT_EQ(LexNoSpace(std::string("WHERE ") + kw + " #1/2/2003#"),
              std::string("WHERE:WHERE ") + kw + ":" + kw + " NUMBER:37623");
  // Day first with another format.
  EXPECT_EQ(Lex("#31.12.2003#", "dd.mm.yyyy"), "NUMBER:37986");
  // Too short to read safely: no date at all.
  EXPECT_EQ(Lex("#1/1/99#"), "ILLEGAL:#1/1/99#");
  EXPECT_EQ(Lex("#1/1/2003#"), "NUMBER:37622");
  EXPECT_THROW(Lex("#13/45/2003#"), EConvertError);
  EXPECT_EQ(Lex("#"), "ILLEGAL:#");
}

TEST(Lexer, DateWithUserFormat) {
  // An empty format reads with the user's short date format (month first by default).
  EXPECT_EQ(Lex("#12/31/2003#", ""), "NUMBER:37986");
}

TEST(Lexer, NowIsTodaysDayNumber) {
  ClockGuard clock(37986.75);  // 31 December 2003, 18:00
  EXPECT_EQ(LexNoSpace("SELECT now"), "SELECT:SELECT NUMBER:37986");
  EXPECT_EQ(LexNoSpace("WHERE NOW"), "WHERE:WHERE NUMBER:DummyDate(37986)");
  EXPECT_EQ(LexNoSpace("nowhere"), "IDENTIFIER:nowhere");
}

TEST(Lexer, PositionsAndEnd) {
  TxqLexer lx("SELECT a\n  FROM t");
  EXPECT_EQ(lx.yylex(), _SELECT);
  int t;
  while ((t = lx.yylex()) != _FROM) ASSERT_NE(t, 0);
  EXPECT_EQ(lx.LineNo, 2);
  while ((t = lx.yylex()) != 0) {
  }
  EXPECT_EQ(lx.yylex(), 0);
  // A NUL before the end is a character, not the end.
  EXPECT_EQ(LexNoSpace(std::string_view("a\0b", 3)), std::string("IDENTIFIER:a ILLEGAL:") + '\0' + " IDENTIFIER:b");
}
