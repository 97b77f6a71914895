// Expressions over the platform's datasets: names resolve to fields, values come through the
// fields from each dataset's current record.
#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "xqDataSetScope.h"
#include "xqJoin.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

struct Tables {
  TComponent owner;
  TMemoryDataSet* orders = new TMemoryDataSet(&owner);
  TMemoryDataSet* customers = new TMemoryDataSet(&owner);
  TDataSetScope scope;
  Tables() {
    orders->FieldDefs().Add("Id", ftInteger);
    orders->FieldDefs().Add("Name", ftString, 20);
    orders->FieldDefs().Add("Amount", ftFloat);
    orders->FieldDefs().Add("Paid", ftBoolean);
    orders->FieldDefs().Add("Day", ftDateTime);
    orders->FieldDefs().Add("Big", ftLargeint);
    orders->FieldDefs().Add("Gr\xf6\xdf" "e", ftInteger);  // "Größe" in the ANSI code page
    orders->FieldDefs().Add("c.Id", ftInteger);               // a field name with a point
    orders->Open();
    orders->AppendRecord({Variant(1), Variant(AnsiString("M\xfcller")), Variant(2.5), Variant(true),
                          Variant::FromDateTime(45291.5), Variant(int64_t(1) << 40), Variant(7), Variant(70)});
    orders->AppendRecord({Variant(2), Variant::Null(), Variant::Null(), Variant(false), Variant::Null(),
                          Variant::Null(), Variant::Null(), Variant::Null()});
    orders->First();
    customers->FieldDefs().Add("Id", ftInteger);
    customers->FieldDefs().Add("Name", ftString, 30);
    customers->Open();
    customers->AppendRecord({Variant(10), Variant(AnsiString("Acme"))});
    customers->First();
    scope.AddDataSet(orders, "Orders", "o");
    scope.AddDataSet(customers, "Customers", "c");
  }
};

std::string Show(const TExprValue& v) {
  if (v.null) return "NULL";
  const char* tags = "sfib";
  return exprops::ToString(v) + ":" + tags[static_cast<int>(v.type)];
}

std::string Eval(TDataSetScope& scope, const char* text) {
  TExprParser parser(&scope);
  parser.ParseExpression(text);
  return Show(parser.Expression()->Evaluate());
}

}  // namespace

TEST(DataSetScope, ValuesThroughTheFieldsOfTheCurrentRecord) {
  Tables t;
  const std::pair<const char*, const char*> first[] = {
      {"Id + 1", "2:i"},
      {"Amount * 2", "5:f"},
      {"UPPER(Name)", "MÜLLER:s"},
      {"LENGTH(name)", "6:i"},
      {"Paid AND Id = 1", "True:b"},
      {"YEAR(Day) * 100 + MONTH(Day)", "202312:i"},
      {"HOUR(Day)", "12:i"},
      {"Big + 1", "1099511627777:i"},
      {"[Größe] * 2", "14:i"},
      {"o.Id + Orders.Amount", "3.5:f"},
      {"c.Id", "10:i"},
      {"Customers.Name + '/' + Name", "Acme/Müller:s"},
      {"[c.Id]", "70:i"},
  };
  for (const auto& [text, want] : first) EXPECT_EQ(Eval(t.scope, text), want) << text;

  // The second record: null fields are NULL and stay so through the operators.
  t.orders->Next();
  const std::pair<const char*, const char*> second[] = {
      {"Id", "2:i"},          {"Name", "NULL"},        {"Amount + 1", "NULL"},
      {"ISNULL(Day, TRUE)", "True:b"}, {"Paid", "False:b"}, {"Big", "NULL"},
  };
  for (const auto& [text, want] : second) EXPECT_EQ(Eval(t.scope, text), want) << text;
}

TEST(DataSetScope, ParsedOnceReadsEachRecord) {
  Tables t;
  TExprParser parser(&t.scope);
  parser.ParseExpression("ISNULL(Amount, FALSE) AND Amount > 1");
  std::vector<bool> accepted;
  for (t.orders->First(); !t.orders->Eof(); t.orders->Next()) accepted.push_back(parser.Expression()->GetAsBoolean());
  EXPECT_EQ(accepted, (std::vector<bool>{true, false}));
}

TEST(DataSetScope, NullRowAndNames) {
  Tables t;
  TExprParser parser(&t.scope);
  parser.ParseExpression("c.Name");
  EXPECT_EQ(parser.Fields().at(0).dataset, 1);
  EXPECT_EQ(parser.Fields().at(0).maxSize, 30);
  EXPECT_FALSE(parser.Expression()->IsNull());
  t.scope.SetNullRow(1, true);  // the missing side of an outer join
  EXPECT_TRUE(parser.Expression()->IsNull());
  EXPECT_EQ(Eval(t.scope, "c.Id + Id"), "NULL");
  t.scope.SetNullRow(1, false);
  EXPECT_EQ(Eval(t.scope, "c.Id + Id"), "11:i");

  for (const char* bad : {"NoSuchField + 1", "c.Amount", "x.Id", "Name + Paid * 2"})
    EXPECT_THROW(TExprParser(&t.scope).ParseExpression(bad), ExQueryError) << bad;
}

namespace {

// The join engine over datasets: records are reached by moving each dataset's cursor.
class DataSetJoinHost : public IJoinHost {
 public:
  explicit DataSetJoinHost(TDataSetScope& s) : scope(s) {}
  TDataSetScope& scope;
  std::vector<std::string> rows;
  IExprScope& Scope() override { return scope; }
  int RecordCount(int table) override { return scope.DataSet(table)->RecordCount(); }
  void GoToRecord(int table, int record) override { scope.DataSet(table)->SetRecNo(record + 1); }
  void SetNullRow(int table, bool isNull) override { scope.SetNullRow(table, isNull); }
  bool AcceptRow() override { return true; }
  void AddThisRecord() override {
    rows.push_back(scope.DataSet(0)->FieldByName("Id")->AsString() + "/" +
                   (scope.NullRow(1) ? std::string("-") : scope.DataSet(1)->FieldByName("Name")->AsString()));
  }
};

}  // namespace

TEST(DataSetScope, JoinsMoveTheDatasetsCursors) {
  Tables t;
  t.customers->AppendRecord({Variant(1), Variant(AnsiString("Bell"))});
  t.customers->AppendRecord({Variant(1), Variant(AnsiString("Bolt"))});
  for (const int kind : {jkInner, jkLeftOuter}) {
    DataSetJoinHost host(t.scope);
    TJOINOnList joins;
    TJOINOnItem& item = joins.Add();
    item.JoinKind = kind;
    item.JoinExpr = "o.Id = c.Id";
    joins.PrepareJoins(host);
    for (int r = 0; r < host.RecordCount(0); ++r) {
      host.GoToRecord(0, r);
      joins.DoJoin(host);
    }
    const std::vector<std::string> inner{"1/Bell", "1/Bolt"}, outer{"1/Bell", "1/Bolt", "2/-"};
    EXPECT_EQ(host.rows, kind == jkInner ? inner : outer) << kind;
  }
}
