// The SQL language: which statements parse, and the parse tables' shape.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "xqParser.h"

using namespace dozo::sqlengine;

namespace {
struct Case {
  const char* sql;
  bool accepted;
};

std::string Nested(int depth) {
  return "SELECT " + std::string(depth, '(') + "a" + std::string(depth, ')') + " FROM t";
}
}  // namespace

TEST(Grammar, AcceptReject) {
  const Case cases[] = {
      {"SELECT * FROM t", true},
      {"select a, b AS x, c y FROM t", true},
      {"SELECT TOP 5 a FROM t", true},
      {"TOP 5 SELECT a FROM t", true},
      {"TOP 5 SELECT TOP 3 DISTINCT a FROM t", true},
      {"SELECT TOP -5 a FROM t", false},
      {"SELECT TOP 1.5 a FROM t", false},
      {"SELECT a-1 FROM t", false},  // "-1" is a signed number: two operands without operator
      {"SELECT a - 1 FROM t", true},
      {"SELECT a FROM t UNION SELECT b FROM u", true},
      {"SELECT a FROM t UNION ALL SELECT b FROM u", false},
      {"SELECT a FROM t x", true},
      {"SELECT a FROM t AS x", false},
      {"SELECT a FROM 'c:\\data\\t.dat' x", true},
      {"SELECT 1", false},
      {"SELECT a FROM t WHERE x = NULL", false},
      {"SELECT a FROM t WHERE x IS NULL AND y IS NOT NULL", true},
      {"SELECT a FROM t HAVING SUM(a) > 1", false},
      {"SELECT a, SUM(b) FROM t GROUP BY a HAVING SUM(b) > 1", true},
      {"SELECT a FROM t ORDER BY a+1", false},
      {"SELECT a FROM t ORDER BY 1 DESC, t.b ASC, c", true},
      {"SELECT a FROM t ORDER BY a INTO x FOR APPEND", true},
      {"SELECT a FROM t INTO x", false},
      {"SELECT a FROM t WITH x", false},
      {"SELECT a FROM t JOIN u ON t.a = u.a", true},
      {"SELECT a FROM t LEFT JOIN u ON t.a = u.a", true},
      {"SELECT a FROM t RIGHT JOIN u ON t.a = u.a", true},
      {"SELECT a FROM t LEFT INNER JOIN u ON t.a = u.a", true},
      {"SELECT a FROM t RIGHT INNER JOIN u ON a = b", true},
      {"SELECT a FROM t LEFT OUTER JOIN u ON a = b AND c <> d", true},
      {"SELECT a FROM t FULL OUTER JOIN u ON a = b", true},
      {"SELECT a FROM t FULL JOIN u ON a = b", false},
      {"SELECT a FROM t JOIN u ON a = 1", false},
      {"SELECT a FROM t JOIN u ON 'x' = b", false},
      {"SELECT a FROM t JOIN u ON (a = b OR c >= d) AND UPPER(e) LIKE 'x%' AND f(g) IN (1, 2)", true},
      {"SELECT a FROM t JOIN u ON a = b AND e LIKE 'x%'", false},  // a plain field is no condition
      {"SELECT a FROM t JOIN u ON a = b AND f(c) BETWEEN 1 AND 2 AND -(c = d) * (e < f)", true},
      {"SELECT a BETWEEN 1 AND 2 FROM t", false},
      {"SELECT a IN (1) FROM t", false},
      {"SELECT a LIKE 'x' FROM t", false},
      {"SELECT a IS NULL FROM t", false},
      {"SELECT NOT a FROM t", false},
      {"SELECT a FROM t WHERE SUM(a) > 1", false},
      {"SELECT a FROM t WHERE CAST(a AS INTEGER) = 1", false},
      {"SELECT CAST(a AS CHAR(10)) x, CAST(b AS FLOAT) FROM t", true},
      {"SELECT CASE WHEN a > 1 THEN 'x' ELSE 2 END FROM t", true},
      {"SELECT CASE WHEN a > 1 THEN b END FROM t", false},
      {"SELECT a FROM t WHERE SUBSTRING(a FROM 2 FOR 3) = 'x'", true},
      {"SELECT a FROM t WHERE SUBSTRING(a FROM b) = 'x'", false},
      {"SELECT a FROM t WHERE TRIM(LEADING 'x' FROM a) = 'y'", true},
      {"SELECT a FROM t WHERE TRIM('x' FROM a) = 'y'", false},
      {"SELECT a FROM t WHERE EXTRACT(YEAR FROM d) = 2003", true},
      {"SELECT a FROM t WHERE x BETWEEN 1 AND 5 AND y NOT IN (1, 2) AND z NOT LIKE 'a' ESCAPE '\\'", true},
      {"SELECT a FROM t WHERE x IN (SELECT y FROM u) AND x <> ALL (SELECT y FROM u)", true},
      {"SELECT a FROM t WHERE x = ANY (SELECT TOP 2 y FROM u UNION SELECT z FROM v)", true},
      {"SELECT (SELECT MAX(y) FROM u) m, COUNT(*), COUNT(DISTINCT b) FROM t", true},
      {"SELECT a FROM t WHERE d = #12/31/2003# AND :p = 1", true},
      {"SELECT a FROM t WHERE NOT a = b", true},
      {"SELECT a FROM t;", true},
      {"SELECT a FROM t;;", false},
      {"SELECT a FROM t SET RANGE FOR FIELDS 'a', 'b' FROM 1, 'x' TO 2, :p USING INDEX 'ix'", true},
      {"TRANSFORM SUM(a) SELECT b FROM t GROUP BY b PIVOT c IN ('x', 'y')", true},
      {"UPDATE t SET a = 1, b = NULL WHERE c = 2", true},
      {"DELETE FROM t WHERE a = 1;", true},
      {"INSERT INTO t (a, b) VALUES (1, NULL)", true},
      {"INSERT INTO 'x.dat' (*) (SELECT * FROM u)", true},
      {"INSERT INTO t (*) SELECT * FROM u", false},
      {"INSERT INTO t (a) VALUES (1) INSERT INTO t (a) VALUES (2);", true},
      {"INSERT INTO t (a) VALUES (1); INSERT INTO t (a) VALUES (2)", false},
      {"CREATE TABLE 'x' (a CHAR(10), b FLOAT(10, 2), c BLOB(3) PRIMARY KEY (a))", true},
      {"CREATE TABLE x (a INTEGER)", false},
      {"CREATE TABLE 'x' (a INTEGER) CREATE TABLE 'y' (b DATE)", true},
      {"ALTER TABLE 'x' ADD COLUMN a INTEGER, DROP b ALTER TABLE 'y' DROP COLUMN c", true},
      {"CREATE UNIQUE DESC INDEX ix ON 'x' (a, b)", true},
      {"CREATE INDEX ix ON x (a)", false},
      {"DROP TABLE 'x'", true},
      {"DROP INDEX 'x' ix", true},
      {"DROP TABLE x", false},
      {"PACK TABLE a, b", true},
      {"ZAP TABLE a", true},
      {"REINDEX TABLE a", true},
      {"", false},
      {"SELECT a FROM t WHERE a = $80000000", false},
      {"SELECT a ! FROM t", false},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(XqCheckStatement(c.sql, &message), c.accepted) << c.sql << " : " << message;
    if (!c.accepted) {
      EXPECT_EQ(message, "syntax error") << c.sql;
    }
  }
}

TEST(Grammar, DeepNesting) {
  EXPECT_TRUE(XqCheckStatement(Nested(300)));
  std::string message;
  EXPECT_FALSE(XqCheckStatement(Nested(10000), &message));
  EXPECT_EQ(message, "yyparse stack overflow");
  // Subqueries nest through the same stack: each level holds a few entries.
  std::string sub = "SELECT a FROM t WHERE a IN ";
  for (int k = 0; k < 100; ++k) sub += "(SELECT a FROM t WHERE a IN ";
  sub += "(1)" + std::string(100, ')');
  EXPECT_TRUE(XqCheckStatement(sub, &message)) << message;
  std::string deeper = "SELECT a FROM t WHERE a IN ";
  for (int k = 0; k < 300; ++k) deeper += "(SELECT a FROM t WHERE a IN ";
  deeper += "(1)" + std::string(300, ')');
  EXPECT_FALSE(XqCheckStatement(deeper, &message));
  EXPECT_EQ(message, "yyparse stack overflow");
}

TEST(Grammar, LongTexts) {
  // A 1 MB IN list and a 100 KB name are read like short ones.
  std::string in = "SELECT a FROM t WHERE a IN (1";
  while (in.size() < (1u << 20)) in += ", 12345";
  in += ")";
  std::string message;
  EXPECT_TRUE(XqCheckStatement(in, &message)) << message;
  EXPECT_TRUE(XqCheckStatement("SELECT " + std::string(100000, 'x') + " FROM t", &message)) << message;
  EXPECT_TRUE(XqCheckStatement("SELECT [" + std::string(100000, ' ') + "] FROM t", &message)) << message;
}

TEST(Grammar, TablesHoldTheRules) {
  const TParseTables& t = XqParseTables();
  ASSERT_EQ(t.ruleCount, 357);
  // bison counts the accepting state after the end of input as a state of its own.
  EXPECT_EQ(t.stateCount, 695);
  std::ifstream in(DOZO_SQL_RULE_SHAPES);
  ASSERT_TRUE(in) << DOZO_SQL_RULE_SHAPES;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    int number = 0, length = 0;
    std::string lhs;
    ss >> number >> lhs >> length;
    ASSERT_GE(number, 1);
    ASSERT_LE(number, 357);
    EXPECT_EQ(t.yyr[2 * (number - 1)], length) << number;
    const std::string text = t.ruleText[number - 1];
    EXPECT_EQ(text.substr(0, text.find(' ')), lhs) << number << ": " << text;
    ++checked;
  }
  EXPECT_EQ(checked, 357);
}
