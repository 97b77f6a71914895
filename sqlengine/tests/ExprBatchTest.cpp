// Batch evaluation gives every row the value the row evaluation gives for that record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "MemScope.h"
#include "xqExprBatch.h"

using namespace dozo::sqlengine;
using dozo::sqlengine::test::MemScope;

namespace {

MemScope RandomTable(int rows, unsigned seed) {
  std::mt19937_64 rng(seed);
  MemScope s;
  test::MemTable t;
  t.name = "T";
  t.columns = {{"a", TExprType::ttInteger}, {"b", TExprType::ttInteger}, {"c", TExprType::ttFloat},
               {"s", TExprType::ttString, 8}, {"f", TExprType::ttBoolean}};
  const int64_t extremes[] = {0, 1, -1, 2, INT64_MAX, INT64_MIN, INT64_MAX / 2 + 1, 3037000500};
  const char* words[] = {"", "ab", "xABy", "straße", "Äb", "a_b", "50%", "zzz"};
  for (int r = 0; r < rows; ++r) {
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    auto intValue = [&]() {
      if (pick(8) == 0) return TExprValue::Null(TExprType::ttInteger);
      if (pick(4) == 0) return TExprValue::Int(extremes[pick(8)]);
      return TExprValue::Int(static_cast<int64_t>(rng() % 201) - 100);
    };
    std::vector<TExprValue> row;
    row.push_back(intValue());
    row.push_back(intValue());
    if (pick(8) == 0) row.push_back(TExprValue::Null(TExprType::ttFloat));
    else if (pick(6) == 0) row.push_back(TExprValue::Float(0.0));
    else row.push_back(TExprValue::Float(static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000) / 8));
    row.push_back(pick(8) == 0 ? TExprValue::Null(TExprType::ttString) : TExprValue::Str(words[pick(8)]));
    row.push_back(pick(8) == 0 ? TExprValue::Null(TExprType::ttBoolean) : TExprValue::Bool(pick(2)));
    t.rows.push_back(std::move(row));
  }
  s.tables.push_back(std::move(t));
  s.params["p"] = TExprValue::Int(3);
  return s;
}

bool Same(const TExprValue& x, const TExprValue& y) {
  if (x.null != y.null || x.type != y.type) return false;
  if (x.null) return true;
  switch (x.type) {
    case TExprType::ttInteger: return x.i == y.i;
    case TExprType::ttFloat: return (std::isnan(x.f) && std::isnan(y.f)) || std::memcmp(&x.f, &y.f, sizeof x.f) == 0;
    case TExprType::ttBoolean: return x.b == y.b;
    case TExprType::ttString: return x.s == y.s;
  }
  return false;
}

std::string Show(const TExprValue& v) {
  return v.null ? "NULL" : exprops::ToString(v) + " type " + std::to_string(static_cast<int>(v.type));
}

}  // namespace

TEST(ExprBatch, EqualsRowEvaluation) {
  const int rows = 2500;  // two full batches and a partial one
  MemScope scope = RandomTable(rows, 20261229);
  const char* exprs[] = {
      "a + b * 2 > c",
      "a + b",
      "a - b - 1",
      "a * b",
      "a * b + c",
      "a / b",
      "c / a",
      "a DIV b",
      "a MOD b",
      "a SHL 3",
      "-a",
      "-c + :p",
      "a ^ 2",
      "a > b OR c < 1",
      "a > b AND f",
      "NOT f OR a = b",
      "f AND NOT f",
      "s = 'AB'",
      "s + 'x'",
      "SQLLIKE(s, '%ab%', '')",
      "SQLNOTLIKE(s, 'a\\_b', '\\')",
      "SQLLIKE(s, s, '')",
      "SQLLIKE(s, 'AB', '')",
      "SQLLIKE(s, '%b', '')",
      "SQLLIKE(s, 'x%y', '')",
      "SQLLIKE(s, '%', '')",
      "SQLLIKE(s, '', '')",
      "SQLNOTLIKE(s, '%A%B%', '')",
      "SQLLIKE(s, '%0\\%', '\\')",
      "SQLLIKE(s, '%ß%', '')",
      "LENGTH(s) + a",
      "CASE WHEN a > 0 THEN s WHEN a < 0 THEN 'neg' END",
      "CASE WHEN f THEN a ELSE c END",
      "ISNULL(a, TRUE) OR ISNULL(s, FALSE)",
      "UPPER(s) + COPY(s, 2, 2)",
      "(a + 1) * (b - 1) >= c * 2",
  };
  // Strings as values and as views of the source's own strings.
  for (const bool views : {false, true}) {
    scope.textViews = views;
    for (const char* text : exprs) {
      TExprParser parser(&scope);
      parser.ParseExpression(text);
      const TExpression& e = *parser.Expression();
      TExprBatchProgram program(e);
      TExprColumn col;
      int mismatches = 0;
      for (int first = 0; first < rows; first += kExprBatchRows) {
        const int count = std::min(kExprBatchRows, rows - first);
        program.Run(scope, first, count, col);
        ASSERT_EQ(col.count, count);
        for (int r = 0; r < count && mismatches < 3; ++r) {
          scope.tables[0].current = first + r;
          const TExprValue want = e.Evaluate();
          const TExprValue got = col.Get(r);
          if (!Same(want, got)) {
            ++mismatches;
            ADD_FAILURE() << (views ? "text views: " : "") << text << " row " << first + r << ": row "
                          << Show(want) << ", batch " << Show(got);
          }
        }
      }
    }
  }
}

TEST(ExprBatch, OverflowAndDivisionByZeroRowsInBatch) {
  // An overflowing row continues as a float and a division by zero is NULL, in both roads.
  MemScope scope = RandomTable(0, 1);
  scope.tables[0].rows = {
      {TExprValue::Int(INT64_MAX), TExprValue::Int(1), TExprValue::Float(0), TExprValue::Str("a"), TExprValue::Bool(true)},
      {TExprValue::Int(5), TExprValue::Int(0), TExprValue::Float(2), TExprValue::Str("b"), TExprValue::Bool(false)},
  };
  TExprParser parser(&scope);
  parser.ParseExpression("a + b");
  TExprBatchProgram sum(*parser.Expression());
  TExprColumn col;
  sum.Run(scope, 0, 2, col);
  EXPECT_EQ(col.Get(0).type, TExprType::ttFloat);
  EXPECT_DOUBLE_EQ(col.Get(0).f, 9223372036854775808.0);
  EXPECT_EQ(col.Get(1).i, 5);
  TExprParser div(&scope);
  div.ParseExpression("a / b");
  TExprBatchProgram quotient(*div.Expression());
  quotient.Run(scope, 0, 2, col);
  EXPECT_FALSE(col.Get(0).null);
  EXPECT_TRUE(col.Get(1).null);
}
