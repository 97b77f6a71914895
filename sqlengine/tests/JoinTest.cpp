// The join engine over in-memory tables with a recording sink.
#include <gtest/gtest.h>

#include "MemScope.h"
#include "xqJoin.h"

using namespace dozo::sqlengine;
using dozo::sqlengine::test::MemScope;

namespace {

TExprValue I(int64_t v) { return TExprValue::Int(v); }
TExprValue S(const char* v) { return TExprValue::Str(v); }
TExprValue N(TExprType t = TExprType::ttInteger) { return TExprValue::Null(t); }

class RecordingHost : public IJoinHost {
 public:
  MemScope scope;
  std::string where;  // empty: none
  std::vector<std::vector<int>> rows;  // per result row: the record of each table, -1 for the null row

  IExprScope& Scope() override { return scope; }
  int RecordCount(int table) override { return static_cast<int>(scope.tables[table].rows.size()); }
  void GoToRecord(int table, int record) override { scope.tables[table].current = record; }
  void SetNullRow(int table, bool isNull) override { scope.tables[table].nullRow = isNull; }
  bool AcceptRow() override {
    if (where.empty()) return true;
    TExprParser p(&scope);
    p.ParseExpression(where);
    return p.Expression()->GetAsBoolean();
  }
  void AddThisRecord() override {
    std::vector<int> r;
    for (const auto& t : scope.tables) r.push_back(t.nullRow ? -1 : t.current);
    rows.push_back(r);
  }

  // Runs the join for every record of the first table.
  std::vector<std::vector<int>> Run(TJOINOnList& joins) {
    joins.PrepareJoins(*this);
    for (int r = 0; r < RecordCount(0); ++r) {
      GoToRecord(0, r);
      joins.DoJoin(*this);
    }
    return rows;
  }
};

void FillTables(RecordingHost& h) {
  test::MemTable o;
  o.name = "Orders";
  o.alias = "o";
  o.columns = {{"id", TExprType::ttInteger}, {"cust", TExprType::ttInteger}, {"amount", TExprType::ttInteger}};
  o.rows = {{I(1), I(10), I(5)}, {I(2), I(20), I(50)}, {I(3), I(99), I(7)}, {I(4), N(), I(1)}};
  test::MemTable c;
  c.name = "Customers";
  c.alias = "c";
  c.columns = {{"id", TExprType::ttInteger}, {"name", TExprType::ttString, 10}, {"limit", TExprType::ttInteger}};
  c.rows = {{I(10), S("Ann"), I(6)}, {I(20), S("Bob"), I(100)}, {I(10), S("Ann2"), I(1)}, {N(), S("Nobody"), I(0)}};
  test::MemTable r;
  r.name = "Regions";
  r.columns = {{"name", TExprType::ttString, 10}};
  r.rows = {{S("ANN")}, {S("bob")}};
  h.scope.tables = {o, c, r};
}

using Rows = std::vector<std::vector<int>>;

}  // namespace

TEST(Join, InnerWithDuplicateKeysAndNoMatch) {
  RecordingHost h;
  FillTables(h);
  h.scope.tables.pop_back();
  TJOINOnList joins;
  joins.Add().JoinExpr = "o.cust = c.id";
  // Order 1 matches both customers 10, order 2 one, order 3 none, order 4 (NULL key) none; the
  // NULL customer key matches nothing either.
  EXPECT_EQ(h.Run(joins), (Rows{{0, 0}, {0, 2}, {1, 1}}));
  EXPECT_EQ(joins.Items(0).LeftRefField, "o.cust");
  EXPECT_EQ(joins.Items(0).RightRefField, "c.id");
}

TEST(Join, LeftOuterGivesANullRow) {
  RecordingHost h;
  FillTables(h);
  h.scope.tables.pop_back();
  TJOINOnList joins;
  TJOINOnItem& item = joins.Add();
  item.JoinKind = jkLeftOuter;
  item.JoinExpr = "c.id = o.cust AND c.limit > 2";
  EXPECT_EQ(h.Run(joins), (Rows{{0, 0}, {1, 1}, {2, -1}, {3, -1}}));
}

TEST(Join, NonEqualFirstComparisonTestsEveryPair) {
  RecordingHost h;
  FillTables(h);
  h.scope.tables.pop_back();
  TJOINOnList joins;
  joins.Add().JoinExpr = "o.amount > c.limit";
  EXPECT_EQ(h.Run(joins), (Rows{{0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 2}, {2, 3}, {3, 3}}));
}

TEST(Join, ChainOfJoinsWithWhereTestedBeforeAppending) {
  RecordingHost h;
  FillTables(h);
  TJOINOnList joins;
  joins.Add().JoinExpr = "o.cust = c.id";
  TJOINOnItem& second = joins.Add();
  second.JoinKind = jkLeftOuter;
  second.JoinExpr = "Regions.name = c.name";  // strings match without case
  EXPECT_EQ(h.Run(joins), (Rows{{0, 0, 0}, {0, 2, -1}, {1, 1, 1}}));
  h.rows.clear();
  h.where = "o.amount < 10";
  EXPECT_EQ(h.Run(joins), (Rows{{0, 0, 0}, {0, 2, -1}}));
}

TEST(Join, RightAndFullOuterJoinsAreRefused) {
  for (int kind : {jkRightInner, jkRightOuter, jkFullOuter}) {
    RecordingHost h;
    FillTables(h);
    TJOINOnList joins;
    TJOINOnItem& item = joins.Add();
    item.JoinKind = kind;
    item.JoinExpr = "o.cust = c.id";
    try {
      h.Run(joins);
      ADD_FAILURE() << kind;
    } catch (const ExQueryError& e) {
      EXPECT_STREQ(e.what(), "RIGHT and FULL OUTER joins are not supported");
    }
    EXPECT_TRUE(h.rows.empty());
  }
}

TEST(Join, FirstComparisonMustBeBetweenFields) {
  RecordingHost h;
  FillTables(h);
  TJOINOnList joins;
  joins.Add().JoinExpr = "o.cust + 1 = c.id";
  try {
    h.Run(joins);
    FAIL();
  } catch (const ExQueryError& e) {
    EXPECT_STREQ(e.what(), "Invalid field or table name in join clause");
  }
  TJOINOnList unknown;
  unknown.Add().JoinExpr = "o.cust = c.nothing";
  EXPECT_THROW(h.Run(unknown), ExQueryError);
  TJOINOnItem copy;
  copy.Assign(joins.Items(0));
  EXPECT_EQ(copy.JoinExpr, "o.cust + 1 = c.id");
}
