// The statement model's analyzer: construction from the query, clearing, and referenced names.
#include <gtest/gtest.h>

#include "xqAnalyzer.h"

using namespace dozo::sqlengine;

namespace {
class FakeQuery : public IxqQuery {
 public:
  std::string sql = "SELECT a FROM t";
  std::string dateFormat = "d/m/yyyy";
  std::vector<std::string> names;
  std::string SQLText() const override { return sql; }
  std::string DateFormat() const override { return dateFormat; }
  bool DummyBooleans() const override { return false; }
  bool HasParam(const std::string&) const override { return false; }
  void AddReferencedName(const std::string& name) override { names.push_back(name); }
};
}  // namespace

TEST(Analyzer, ConstructionReadsTheQueryTextAndDateFormat) {
  FakeQuery q;
  TSqlAnalizer a(nullptr, &q);
  EXPECT_EQ(a.InputStream, "SELECT a FROM t");
  EXPECT_EQ(a.Lexer->DateFormat, "d/m/yyyy");
  EXPECT_EQ(a.HavingCol, -1);
  EXPECT_EQ(a.Statement, stSelect);
  EXPECT_EQ(a.Parser->yyparse(), 0) << a.Parser->ErrorMessage;
  q.sql = "changed";  // the analyzer keeps its own copy
  EXPECT_EQ(a.InputStream, "SELECT a FROM t");
}

TEST(Analyzer, ClearFreesSubqueriesAndEmptiesTheLists) {
  FakeQuery q;
  TSqlAnalizer a(nullptr, &q);
  a.ColumnList.Add().AggregateList->Add();
  a.TableList.Add();
  a.GroupByList.Add();
  auto sub = std::make_shared<TSqlAnalizer>(&a, &q);
  sub->ColumnList.Add();
  a.SubQueryList.push_back(sub);
  a.SubQueryKindList.push_back(1);
  a.ClearSQL();
  EXPECT_EQ(a.ColumnList.Count(), 0);
  EXPECT_EQ(a.TableList.Count(), 0);
  EXPECT_EQ(a.GroupByList.Count(), 0);
  EXPECT_TRUE(a.SubQueryList.empty());
  EXPECT_TRUE(a.SubQueryKindList.empty());
  EXPECT_EQ(sub->ColumnList.Count(), 0);
}

TEST(Analyzer, ReferencedNamesReachTheQueryOncePerName) {
  FakeQuery q;
  TSqlAnalizer a(nullptr, &q);
  TSqlAnalizer sub(&a, &q);
  a.AddReferencedName("Price");
  sub.AddReferencedName("PRICE");
  sub.AddReferencedName("t.*");
  a.AddReferencedName("*");
  a.AddReferencedName("*");
  EXPECT_EQ(q.names, (std::vector<std::string>{"Price", "t.*", "*"}));
}
