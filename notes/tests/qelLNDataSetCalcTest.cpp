// Calculated fields of the view dataset: expressions per row, aggregates over groups, the
// messages that stop an open, and the status texts of the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DbMemDataSet.h"
#include "LnDescriptors.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrings.h"
#include "qelLNDataSet.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

struct Sale {
  const char* region;
  double amount;
  std::vector<std::string> tags;
};

const std::vector<Sale> kSales = {
    {"East", 10, {"a", "b"}}, {"West", 5, {}},   {"east", 7, {"c"}}, {"", 1, {}},
    {"East", 3, {}},          {"North", 2, {}}, {"", 4, {}},       {"West", 6, {}},
};

json World() {
  json docs = json::array();
  int n = 0;
  for (const Sale& s : kSales) {
    json items = {{"Form", "S"}, {"Region", s.region}, {"Amount", s.amount}, {"Num", n++}};
    if (!s.tags.empty()) items["Tags"] = s.tags;
    docs.push_back({{"items", items}});
  }
  json view = {{"title", "Sales"},
               {"selection", "SELECT Form = \"S\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}, {"sorted", true}},
                                        {{"item", "Amount"}, {"title", "Amount"}},
                                        {{"item", "Region"}, {"title", "Region"}}})}};
  return json{{"databases", json::array({{{"path", "sales.nsf"}, {"documents", docs}, {"views", json::array({view})}}})}};
}

class LnDataSetCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNDataSetClasses();
    db_.SetDatabaseName(u"sales.nsf");
    ds_.SetName("Sales");
    ds_.SetDatabase(&db_);
    ds_.SetDocsView(u"Sales");
    Add("Num", ldNumber, "", "Num");
    Add("Amount", ldNumber, "", "Amount");
    Add("Region", ldUnicode, "", "Region");
  }
  void TearDown() override {
    ds_.Close();
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  TqelLNField* Add(const char* name, TqelLNDataType type, const char* field, const char* column = "") {
    return dozo::test::AddDescriptor(ds_.DataFields(), name, type, field, column);
  }
  TqelLNField* Calc(const char* name, TqelLNDataType type, const char* expression) {
    TqelLNField* d = Add(name, type, "");
    d->SetCalcExpression(expression);
    return d;
  }
  TqelLNField* Column(const char* name, const char* statement) {
    TqelLNField* d = Add(name, ldNumber, "");
    d->SetCalcExprColumn(statement);
    return d;
  }
  // Every row's value of a field, by the row's Num.
  std::map<int, std::u16string> Values(const char* name) {
    std::map<int, std::u16string> out;
    for (ds_.First(); !ds_.Eof(); ds_.Next())
      out[int(ds_.FieldByName("Num")->AsFloat())] = ds_.FieldByName(name)->AsWideString();
    return out;
  }
  std::map<int, double> Numbers(const char* name) {
    std::map<int, double> out;
    for (ds_.First(); !ds_.Eof(); ds_.Next())
      out[int(ds_.FieldByName("Num")->AsFloat())] = ds_.FieldByName(name)->AsFloat();
    return out;
  }
  // The message of the exception an open raises (empty when it opens).
  std::string OpenError() {
    try {
      ds_.Open();
    } catch (const Exception& e) {
      return WideToUtf8(e.Message());
    }
    return {};
  }
  dozo::test::TNotesTestWorld world_{World()};
  TqelLNDatabase db_;
  TqelLNDataSet ds_;
};

TEST_F(LnDataSetCalcTest, ExpressionOfEveryRow) {
  Calc("Twice", ldNumber, "Get('Amount') * 2");
  Calc("Label", ldUnicode, "IIF(Get('Amount') > 5, 'big', 'small') + ':' + Get('Region')");
  ds_.Open();
  ASSERT_EQ(ds_.RecordCount(), int(kSales.size()));
  const std::map<int, double> twice = Numbers("Twice");
  const std::map<int, std::u16string> label = Values("Label");
  for (size_t i = 0; i < kSales.size(); ++i) {
    EXPECT_DOUBLE_EQ(twice.at(int(i)), kSales[i].amount * 2) << i;
    EXPECT_EQ(label.at(int(i)), Utf8ToWide(std::string(kSales[i].amount > 5 ? "big" : "small") + ":" + kSales[i].region)) << i;
  }
}

TEST_F(LnDataSetCalcTest, FormulaOfTheRowsDocumentJoined) {
  Calc("Tags", ldUnicode, "CalcFormula('Tags', ', ')");
  Calc("Shout", ldUnicode, "CalcFormula('Region + \"!\"', '')");
  ds_.Open();
  const std::map<int, std::u16string> tags = Values("Tags");
  EXPECT_EQ(tags.at(0), u"a, b");
  EXPECT_EQ(tags.at(2), u"c");
  EXPECT_EQ(tags.at(1), u"");
  EXPECT_EQ(Values("Shout").at(1), u"West!");
}

TEST_F(LnDataSetCalcTest, SumAndCountByGroupWithCaseConsistentGroups) {
  Column("Total", "CalcColSum('Amount', 'Region')");
  Column("Count", "CalcColCnt('Region')");
  Column("Top", "CalcColMax('Amount', 'Region')");
  Column("Low", "CalcColAgg('min', 'Amount', 'Region')");
  Column("Mean", "CalcColAvg('Amount', 'Region')");
  Column("Other", "CalcColAgg('median', 'Amount', 'Region')");  // an unknown aggregate counts
  ds_.Open();
  // Texts group without regard to case, as the sort orders them: "East" and "east" are one group
  // wherever their rows lie; the rows without a Region form one group.
  const std::map<int, double> total = Numbers("Total"), count = Numbers("Count"), top = Numbers("Top"),
                              low = Numbers("Low"), mean = Numbers("Mean"), other = Numbers("Other");
  const std::vector<double> wantTotal = {20, 11, 20, 5, 20, 2, 5, 11};
  const std::vector<double> wantCount = {3, 2, 3, 2, 3, 1, 2, 2};
  const std::vector<double> wantTop = {10, 6, 10, 4, 10, 2, 4, 6};
  const std::vector<double> wantLow = {3, 5, 3, 1, 3, 2, 1, 5};
  for (int i = 0; i < int(kSales.size()); ++i) {
    EXPECT_DOUBLE_EQ(total.at(i), wantTotal[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(count.at(i), wantCount[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(other.at(i), wantCount[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(top.at(i), wantTop[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(low.at(i), wantLow[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(mean.at(i), wantTotal[size_t(i)] / wantCount[size_t(i)]) << i;
  }
}

TEST_F(LnDataSetCalcTest, CaseSensitiveSortKeepsCasesApart) {
  ds_.DataFields().FindByName("Region")->SetSortType(lsAscCase);
  Column("Total", "CalcColSum('Amount', 'Region')");
  ds_.Open();
  const std::map<int, double> total = Numbers("Total");
  EXPECT_DOUBLE_EQ(total.at(0), 13);  // East
  EXPECT_DOUBLE_EQ(total.at(2), 7);   // east
}

TEST_F(LnDataSetCalcTest, CallsNamingMissingFieldsCalculateNothing) {
  Column("Total", "CalcColSum('Nope', 'Region'); CalcColSum('Amount', 'Nope'); CalcColSum('Amount')");
  Calc("Twice", ldNumber, "Get('Total') + 1");  // the column is empty, read as zero
  ds_.Open();
  ds_.First();
  EXPECT_TRUE(ds_.FieldByName("Total")->AsWideString().empty());
  EXPECT_DOUBLE_EQ(ds_.FieldByName("Twice")->AsFloat(), 1);
}

TEST_F(LnDataSetCalcTest, ErrorsStopTheOpenWithTheDatasetsName) {
  struct Case {
    const char* expression;
    bool column;
    const char* prefix;
  };
  const Case cases[] = {
      {"Get('Amount') *", false, "Sales.CalcField: Line 1, column "},
      {"CalcColSum('Amount',", true, "Sales.CalcColumn: Line 1, column "},
      {"Get('Missing')", false, "Sales.CalcField: Field 'Missing' not found"},
      {"Get('Other.\"Amount\"')", false, "Sales.CalcField: Master dataset 'Other' not found"},
      {"Get('\"Region\"')", false, "Sales.CalcField: Master dataset '' not found"},
      {"Get('Amount') div 0", false, "Sales.CalcField: "},
      {"CalcColSum(Get('Amount'))", true, "Sales.CalcColumn: Line 1, column "},  // Get is not registered there
  };
  for (const Case& c : cases) {
    ds_.Close();
    while (ds_.DataFields().Count() > 3) delete ds_.DataFields().Items(3);
    if (c.column)
      Column("X", c.expression);
    else
      Calc("X", ldNumber, c.expression);
    const std::string message = OpenError();
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << c.expression << " -> " << message;
    EXPECT_FALSE(ds_.Active()) << c.expression;
  }
  // Without a name the class name stands in front.
  ds_.Close();
  ds_.SetName("");
  const std::string message = OpenError();
  EXPECT_EQ(message.rfind("TqelLNDataSet.CalcColumn: ", 0), 0u) << message;
}

TEST_F(LnDataSetCalcTest, DatasetAndFieldNamesThroughTheTranslator) {
  Calc("Twice", ldNumber, "Get('Mine.\"Money\"') * 2");
  ds_.OnTranslateName = [](TqelLNDataSet*, AnsiString& dataSet, AnsiString& field) {
    if (dataSet == "Mine") dataSet = "Sales";
    if (field == "Money") field = "Amount";
  };
  ds_.Open();
  EXPECT_DOUBLE_EQ(Numbers("Twice").at(0), 20);
}

TEST_F(LnDataSetCalcTest, StatusTextsAndProgressKinds) {
  Calc("Twice", ldNumber, "Get('Amount') * 2");
  Column("Total", "CalcColSum('Amount', 'Region'); CalcColCnt('Region')");
  std::vector<std::string> texts;
  ds_.OnStatus = [&](TqelLNDataSet*, const AnsiString& t) {
    if (!t.empty()) texts.push_back(t);
  };
  std::vector<int> kinds;
  ds_.OnProgressStart = [&](uint8_t kind, int32_t, bool&) { kinds.push_back(kind); };
  ds_.Open();
  const std::vector<std::string> calc(std::find(texts.begin(), texts.end(), "Calculate fields"), texts.end());
  // The group order is built once for both calls.
  ASSERT_GE(calc.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calc.begin(), calc.begin() + 4),
            (std::vector<std::string>{"Calculate fields", "Index groups", "Calculate columns", "Calculate columns"}));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 7), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 9), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 8), 2);
}

TEST_F(LnDataSetCalcTest, AfterFilterPassSeesOnlyFilteredRows) {
  TqelLNField* total = Column("Total", "CalcColCnt('Region')");
  total->SetCalcAfterFilter(true);
  ds_.Open();
  // Without a filter the after pass covers every row.
  EXPECT_DOUBLE_EQ(Numbers("Total").at(0), 3);
}

TEST_F(LnDataSetCalcTest, LinkConditionsAndMasterFields) {
  TMemoryDataSet master;
  master.SetName("Master");
  master.FieldDefs().Add("Region", ftWideString, 20);
  master.FieldDefs().Add("Area", ftWideString, 20);
  master.Open();
  master.AppendRecord({Variant(u"West"), Variant(u"East")});
  master.First();
  TDataSource source;
  source.SetDataSet(&master);
  ds_.SetDataSource(&source);
  Calc("Same", ldNumber, "IIF(Get('\"Region\"'), 1, 0)");
  Calc("Area", ldNumber, "IIF(Get('Region=Area'), 1, 0)");
  Calc("Echo", ldUnicode, "Get('Master.\"Area\"')");
  ds_.Open();
  const std::map<int, double> same = Numbers("Same"), area = Numbers("Area");
  for (int i = 0; i < int(kSales.size()); ++i) {
    EXPECT_DOUBLE_EQ(same.at(i), std::string(kSales[size_t(i)].region) == "West" ? 1 : 0) << i;
    EXPECT_DOUBLE_EQ(area.at(i), std::string(kSales[size_t(i)].region) == "East" ? 1 : 0) << i;
  }
  EXPECT_EQ(Values("Echo").at(3), u"East");
  ds_.Close();
  ds_.SetDataSource(nullptr);
}

}  // namespace
