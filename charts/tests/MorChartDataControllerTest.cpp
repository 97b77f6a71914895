#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "DbMemDataSet.h"
#include "MorChart.h"
#include "MorChartDataController.h"
#include "MorChartGallery.h"
#include "MorFilters.h"
#include "UiApplication.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

TEST(MorDrillDownInfo, LevelsGoDownAndBack) {
  TMorDrillDownInfo d;
  EXPECT_EQ(d.DrillLevel(), -1);
  EXPECT_FALSE(d.CanDrillDown());
  EXPECT_FALSE(d.DrillDown(u"East", u"Region East"));  // not enabled
  d.SetEnabled(true);
  EXPECT_FALSE(d.CanDrillDown());  // no levels yet
  d.SetLevelCount(2);
  EXPECT_TRUE(d.DrillDown(u"East", u"Region East"));
  EXPECT_TRUE(d.DrillDown(u"Boston", u"City Boston"));
  EXPECT_EQ(d.DrillLevel(), 1);
  EXPECT_FALSE(d.DrillDown(u"Main St", u"Street"));
  EXPECT_EQ(d.LevelFilters()->Count(), 2);
  EXPECT_EQ(d.GetLevelFilter(1), u"Boston");
  EXPECT_EQ(d.GetLevelFilterCaption(0), u"Region East");
  EXPECT_EQ(d.GetLevelFilter(2), u"");
  EXPECT_EQ(d.GetLevelFilter(-1), u"");

  EXPECT_FALSE(d.GoToLevel(1));  // not above the current level
  EXPECT_FALSE(d.GoToLevel(-2));
  EXPECT_TRUE(d.GoToLevel(0));
  EXPECT_EQ(d.DrillLevel(), 0);
  EXPECT_EQ(d.LevelFilters()->Text(), u"East\r\n");
  EXPECT_EQ(d.LevelFilterCaptions()->Text(), u"Region East\r\n");
  EXPECT_TRUE(d.GoToLevel(-1));
  EXPECT_EQ(d.LevelFilters()->Count(), 0);

  d.DrillDown(u"East", u"E");
  d.DrillDown(u"Boston", u"B");
  d.SetLevelCount(1);  // clamps the level, keeps the lists
  EXPECT_EQ(d.DrillLevel(), 0);
  EXPECT_EQ(d.LevelFilters()->Count(), 2);

  // From level 1 straight to the top: both lists empty.
  TMorDrillDownInfo deep;
  deep.SetEnabled(true);
  deep.SetLevelCount(3);
  deep.DrillDown(u"East", u"E");
  deep.DrillDown(u"Boston", u"B");
  ASSERT_EQ(deep.DrillLevel(), 1);
  EXPECT_TRUE(deep.GoToLevel(-1));
  EXPECT_EQ(deep.DrillLevel(), -1);
  EXPECT_EQ(deep.LevelFilters()->Count(), 0);
  EXPECT_EQ(deep.LevelFilterCaptions()->Count(), 0);

  TMorDrillDownInfo copy;
  copy.Assign(&d);
  EXPECT_TRUE(copy.Enabled());
  EXPECT_EQ(copy.DrillLevel(), 0);
  EXPECT_EQ(copy.LevelCount(), 1);
  EXPECT_EQ(copy.LevelFilterCaptions()->Text(), u"E\r\nB\r\n");
}

TEST(MorDrillDownInfo, StoredStateReadsBackAndBadLevelsAreTop) {
  StartupMorSerializer();
  StartupMorChartDataController();
  TMorDrillDownInfo d;
  d.SetEnabled(true);
  d.SetLevelCount(5);
  d.DrillDown(u"A & B", u"<first>");
  d.DrillDown(u"2008", u"Year 2008");
  TXMLWriter writer;
  writer.CreateOwnDOM();
  TClassSerializer s;
  s.SerializeObject(writer, u"DrillDownInfo", &d);
  const std::string xml = WideToUtf8(writer.DOM()->DocumentElement().OuterXml());
  EXPECT_NE(xml.find("DrillLevel=\"1\""), std::string::npos) << xml;

  struct Case {
    std::string xml;
    int level;
    const char16_t* filters;
  } cases[] = {
      {xml, 1, u"A & B\r\n2008\r\n"},
      {"<DrillDownInfo DrillLevel=\"x\" LevelFilters=\"a\"/>", -1, u"a\r\n"},
      {"<DrillDownInfo/>", -1, u""},
  };
  for (const Case& c : cases) {
    TXMLReader reader;
    reader.CreateOwnDOM();
    reader.LoadFromString(c.xml);
    TMorDrillDownInfo back;
    TClassSerializer r;
    r.DeserializeObject(reader.DocumentElement(), reader, nullptr, u"DrillDownInfo", &back);
    EXPECT_EQ(back.DrillLevel(), c.level) << c.xml;
    EXPECT_EQ(back.LevelFilters()->Text(), c.filters) << c.xml;
  }
  TXMLReader reader;
  reader.CreateOwnDOM();
  reader.LoadFromString(xml);
  TMorDrillDownInfo back;
  TClassSerializer r;
  r.DeserializeObject(reader.DocumentElement(), reader, nullptr, u"DrillDownInfo", &back);
  EXPECT_TRUE(back.Enabled());
  EXPECT_EQ(back.GetLevelFilterCaption(0), u"<first>");
}

}  // namespace

TEST(MorChartDataController, SeriesFiltersAndWorkingFiltersPerDataSet) {
  EnsureUiApplication();
  StartupMorChart();
  StartupMorChartGallery();
  if (GetChartGallery()->IsEmpty()) {
    ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
  }
  TMorChart chart;
  TMorChartSeries* s = chart.AddSeriesById("FC_COLUMN_2D");
  TMorChartSeries* other = chart.AddSeriesById("FC_LINE");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(other, nullptr);
  s->SetDataSourceName(u"Orders");
  TMorFilter* customers = s->FindFilter(true, u"Customers");
  TMorFilter* orders = s->FindFilter(true, u"Orders");
  TMorChartDataController c;
  chart.SetDataController(&c);

  // A series' own filters, by data set name; its own data set falls back on its first filter.
  EXPECT_EQ(c.GetFilter(s, u"orders"), orders);
  EXPECT_EQ(c.GetFilter(s, u"CUSTOMERS"), customers);
  EXPECT_EQ(c.GetFilter(s, u"Elsewhere"), nullptr);
  EXPECT_EQ(c.GetFilter(other, u"Orders"), nullptr);
  EXPECT_EQ(c.GetFilter(orders, u"X"), orders);  // a filter stands for itself
  EXPECT_EQ(c.GetSourceFilter(s, u"Customers", 0), customers);
  other->SetDataSourceName(u"Sales");
  TMorFilter* unnamed = other->FindFilter(true, u"Archive");
  EXPECT_EQ(c.GetFilter(other, u"sales"), unnamed);

  // Working filters of the opened data sets, one per data set and series.
  TMemoryDataSet ds;
  TMorChartFilterItem* item = c.ChartFilters()->AddItem(u"Orders", &ds, s);
  EXPECT_EQ(c.GetSourceFilter(s, u"", 1), item->Filter());  // the series' data set
  EXPECT_EQ(c.GetSourceFilter(s, u"ORDERS", 1), item->Filter());
  EXPECT_EQ(c.GetSourceFilter(other, u"Orders", 1), nullptr);
  EXPECT_EQ(c.ChartFilters()->FindDataSet(u"orders", s), &ds);
  EXPECT_EQ(c.ChartFilters()->FindDataSet(u"orders", other), nullptr);
  EXPECT_EQ(c.ChartFilters()->FindFilter(&ds, s), item->Filter());
  EXPECT_EQ(c.ChartFilters()->FirstDataSetFilter(), item->Filter());
  TMorMetaData meta;
  TMorDataSetDef* def = meta.DataSets()->Add();
  c.ChartFilters()->SetDataSetDef(u"Orders", s, def);
  EXPECT_EQ(item->DataSetDef(), def);

  // Every calculation starts with no working filters; clearing empties the series' own. The
  // series name no label field.
  EXPECT_THROW(c.Calculate(), EMorChartDataError);
  EXPECT_EQ(c.ChartFilters()->Count(), 0);
  c.ClearFilters();
  EXPECT_EQ(s->Filters()->Count(), 0);
  chart.SetDataController(nullptr);
}

namespace {

TEST(MorChartDataSetController, DescribesDataSetsAndReadsTwoSeriesOverOneThroughItsOwnCopy) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->SetName("Sales");
  ds->FieldDefs().Add("Region", ftWideString, 20);
  ds->FieldDefs().Add("Amount", ftInteger);
  ds->Open();
  for (int i = 1; i <= 3; ++i) ds->AppendRecord({Variant(u"R" + AnsiToWide(IntToStr(i))), Variant(i)});
  auto* c = new TMorChartDataSetController(&owner);
  ASSERT_NE(c->Connector(), nullptr);
  EXPECT_EQ(c->FindDataSetDef(u"sales")->Fields()->Count(), 2);

  ds->First();
  TDataSet* copy = c->CloneDataSet(ds);
  EXPECT_EQ(copy->Owner(), c);
  ASSERT_TRUE(copy->Active());
  // Each moves on its own: a round of the first leaves the copy where it was.
  std::vector<int> first, second;
  for (copy->First(); !ds->Eof(); ds->Next(), copy->Next()) {
    first.push_back(ds->FieldByName("Amount")->AsInteger());
    second.push_back(copy->FieldByName("Amount")->AsInteger());
  }
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(second, first);
  EXPECT_TRUE(copy->Eof());
  copy->First();
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(copy->RecNo(), 1);
}

}  // namespace

namespace {

class NoCopiesController : public TMorChartDataSetController {
 public:
  using TMorChartDataSetController::TMorChartDataSetController;
  bool UseDataSetCopies() override { return false; }
};

TEST(MorChartDataSetController, OpensADataSetOncePerSeriesAndACopyForAnotherSeries) {
  EnsureUiApplication();
  StartupMorChart();
  StartupMorChartGallery();
  if (GetChartGallery()->IsEmpty()) {
    ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
  }
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->SetName("Sales");
  ds->FieldDefs().Add("Amount", ftInteger);
  for (int i = 1; i <= 4; ++i) {
    if (!ds->Active()) ds->Open();
    ds->AppendRecord({Variant(i * 10)});
  }
  ds->Close();
  TMorChart chart;
  TMorChartSeries* s1 = chart.AddSeriesById("FC_COLUMN_2D");
  TMorChartSeries* s2 = chart.AddSeriesById("FC_LINE");
  ASSERT_TRUE(s1 && s2 && s1->Sources()->Count() > 0 && s2->Sources()->Count() > 0);
  s1->SetDataSourceName(u"Sales");
  s2->SetDataSourceName(u"sales");
  auto* src1 = static_cast<TMorChartSource*>(s1->Sources()->Items(0));
  auto* src2 = static_cast<TMorChartSource*>(s2->Sources()->Items(0));

  auto* c = new TMorChartDataSetController(&owner);
  TDataSet* first = c->OpenDataSet(src1);
  EXPECT_EQ(first, ds);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(c->OpenDataSet(src1), ds);  // the same series: the same one
  ds->Next();
  TDataSet* second = c->OpenDataSet(src2);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, ds);
  EXPECT_EQ(second->Owner(), c);
  EXPECT_EQ(second->FieldByName("Amount")->AsInteger(), 10);
  EXPECT_EQ(ds->FieldByName("Amount")->AsInteger(), 20);
  ASSERT_EQ(c->OpenedDataSets().size(), 2u);
  EXPECT_EQ(c->OpenedSeries(0), s1);
  EXPECT_EQ(c->OpenedSeries(1), s2);
  EXPECT_EQ(c->ChartFilters()->FindDataSet(u"SALES", s2), second);
  EXPECT_EQ(c->OpenDataSet(src2), second);
  s1->SetDataSourceName(u"Nowhere");
  auto* c2 = new TMorChartDataSetController(&owner);
  EXPECT_EQ(c2->OpenDataSet(src1), nullptr);

  // Without copies the second series opens the same one again, unregistered; record positions
  // place it at the first.
  s1->SetDataSourceName(u"Sales");
  std::vector<int32_t> positions{3, 1};
  auto* plain = new NoCopiesController(&owner);
  plain->SetRecordPositions(&positions);
  EXPECT_EQ(plain->OpenDataSet(src1), ds);
  EXPECT_EQ(ds->FieldByName("Amount")->AsInteger(), 30);
  EXPECT_EQ(plain->OpenDataSet(src2), ds);
  EXPECT_EQ(plain->OpenedDataSets().size(), 1u);
  EXPECT_EQ(plain->ChartFilters()->Count(), 1);
  plain->SetRecordPositions(nullptr);

  // A data set that cannot open is not kept among the opened ones.
  auto* broken = new TMemoryDataSet(&owner);
  broken->SetName("Broken");
  s1->SetDataSourceName(u"Broken");
  auto* c3 = new TMorChartDataSetController(&owner);
  EXPECT_THROW(c3->OpenDataSet(src1), EDatabaseError);
  EXPECT_TRUE(c3->OpenedDataSets().empty());
  EXPECT_EQ(c3->ChartFilters()->Count(), 0);
}

}  // namespace

// ---- the calculation, as tree dumps --------------------------------------------------------

#include "MorAggregator.h"
#include "MorApplication.h"
#include "MorDataMngr.h"
#include "MorDOZODataSet.h"
#include "MorFilterManager.h"
#include "SRF_DB.h"

namespace {

// One line per group: indentation by level, the label, "=" and the value (or "empty").
void DumpInto(const TMorDataGroupList* list, int depth, std::string& out) {
  for (int i = 0; i < list->Count(); ++i) {
    const TMorDataGroup* g = list->GetItem(i);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + WideToUtf8(g->Id()) + "=";
    out += g->IsNull() ? std::string("empty") : WideToUtf8(FloatToStrW(g->Value()));
    out += "\n";
    if (g->SubGroup()) DumpInto(g->SubGroup(), depth + 1, out);
  }
}

std::string Dump(const TMorChart& chart) {
  std::string out;
  DumpInto(chart.GetDataGroups(), 0, out);
  return out;
}

struct Row {
  const char16_t* region;  // nullptr: Null
  const char16_t* product;
  double amount;
};

const Row kSales[] = {
    {u"East", u"A", 10}, {u"West", u"B", 20}, {u"East", u"B", 5},  {u"North", u"A", 7},
    {u"South", u"A", 1}, {nullptr, u"A", 3},  {u"Central", u"B", 30},
};

TMemoryDataSet* MakeSales(TComponent* owner, const char* name, std::span<const Row> rows,
                          const char* amount = "Amount") {
  auto* ds = new TMemoryDataSet(owner);
  ds->SetName(name);
  ds->FieldDefs().Add("Region", ftWideString, 20);
  ds->FieldDefs().Add("Product", ftWideString, 20);
  ds->FieldDefs().Add(amount, ftFloat);
  ds->FieldDefs().Add("Date", ftDateTime);
  ds->Open();
  int day = 0;
  for (const Row& r : rows)
    ds->AppendRecord({r.region ? Variant(WideString(r.region)) : Variant::Null(), Variant(WideString(r.product)),
                      Variant(r.amount), Variant::FromDateTime(TDateTime(38722.0 + (day++ % 3)))});
  return ds;
}

// A chart over data sets of one owner, its series filled in by the tests.
struct ChartOverSales : ::testing::Test {
  void SetUp() override {
    EnsureUiApplication();
    StartupMorChart();
    StartupMorChartGallery();
    StartupMorDataMngr();
    TMorApplication* app = MorApplication::GetApplication();
    if (!GetDataMngr(app)) app->RegisterManager(new TMorDataMngr(), nullptr);
    if (GetChartGallery()->IsEmpty()) {
    ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
  }
    sales = MakeSales(&owner, "Sales", kSales);
    controller = new TMorChartDataSetController(&owner);
    chart = std::make_unique<TMorChart>();
    chart->SetDataController(controller);
    TMorLegendNamingOptions* naming = chart->Legend()->NamingOptions();
    naming->SetSeriesNameAsPrefix(false);
    naming->SetIncludeAggFunc(false);
    naming->SetIncludeFieldName(true);
  }
  void TearDown() override {
    if (chart) chart->SetDataController(nullptr);
    chart.reset();
  }
  // A column series: Label over the label field, Value the function of the value field.
  TMorChartSeries* AddSeries(const char* id, const WideString& dataSet, const WideString& label,
                             const WideString& value, TMorAggFunc func) {
    TMorChartSeries* s = chart->AddSeriesById(id);
    EXPECT_NE(s, nullptr);
    s->SetDataSourceName(dataSet);
    s->Sources()->Find(u"Label")->SetSourceName(label);
    s->Sources()->Find(u"Value")->SetSourceName(value);
    s->Sources()->Find(u"Value")->SetAggFunc(func);
    return s;
  }
  std::string Calculate() {
    EXPECT_TRUE(controller->Calculate());
    return Dump(*chart);
  }

  TComponent owner;
  TMemoryDataSet* sales = nullptr;
  TMorChartDataSetController* controller = nullptr;
  std::unique_ptr<TMorChart> chart;
};

TEST_F(ChartOverSales, OneSeriesGivesAFlatListInFirstAppearanceOrder) {
  AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  EXPECT_EQ(Calculate(), "East=15\nWest=20\nNorth=7\nSouth=1\n(blank)=3\nCentral=30\n");
  ASSERT_EQ(controller->LegendNames()->Count(), 1);
  EXPECT_EQ(controller->LegendNames()->Get(0), u"Amount");
  ASSERT_EQ(controller->ValueFields().size(), 1u);
  EXPECT_EQ(controller->MaxLevels(), 1);
  EXPECT_EQ(controller->OpenedDataSets().size(), 1u);
}

TEST_F(ChartOverSales, TwoSeriesOverOneDataSetMoveInStepUnderTheirLegendNames) {
  AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  AddSeries("FC_LINE", u"Sales", u"Region", u"Amount", afMax);
  // Categories carry the total of their series.
  EXPECT_EQ(Calculate(),
            "East=25\n  Amount=15\n  Amount (2)=10\n"
            "West=40\n  Amount=20\n  Amount (2)=20\n"
            "North=14\n  Amount=7\n  Amount (2)=7\n"
            "South=2\n  Amount=1\n  Amount (2)=1\n"
            "(blank)=6\n  Amount=3\n  Amount (2)=3\n"
            "Central=60\n  Amount=30\n  Amount (2)=30\n");
  // The second series reads its own cursor over the same records.
  ASSERT_EQ(controller->OpenedDataSets().size(), 2u);
  EXPECT_NE(controller->OpenedDataSets()[1], sales);
  EXPECT_EQ(controller->GroupFields().size(), 4u);
}

TEST_F(ChartOverSales, LegendNamesFollowTheNamingOptions) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  s->SetName(u"Sales");
  TMorLegendNamingOptions* naming = chart->Legend()->NamingOptions();
  struct Case {
    bool prefix, func, field;
    const char16_t* name;
  } cases[] = {
      {true, true, true, u"Sales - Sum of Amount"},
      {true, false, false, u"Sales"},
      {false, true, true, u"Sum of Amount"},
      {false, true, false, u""},
  };
  for (const Case& c : cases) {
    naming->SetSeriesNameAsPrefix(c.prefix);
    naming->SetIncludeAggFunc(c.func);
    naming->SetIncludeFieldName(c.field);
    controller->Calculate();
    ASSERT_EQ(controller->LegendNames()->Count(), 1);
    EXPECT_EQ(controller->LegendNames()->Get(0), c.name);
  }
}

TEST_F(ChartOverSales, AValueSourceNamingNoFieldCountsUnderTheSeriesName) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Product", u"", afSum);
  s->SetName(u"Orders");
  EXPECT_EQ(Calculate(), "A=4\nB=3\n");
  EXPECT_EQ(s->Sources()->Find(u"Value")->AggFunc(), afCount);
  EXPECT_EQ(controller->LegendNames()->Get(0), u"Orders");
}

TEST_F(ChartOverSales, TopNCutsByValueOnlyWithoutACategoryOrder) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  TMorChartSource* value = s->Sources()->Find(u"Value");
  value->SetTopNValues(5);
  value->SetSortOrder(soDesc);
  EXPECT_EQ(Calculate(), "Central=30\nWest=20\nEast=15\nNorth=7\n(blank)=3\n");
  value->SetSortOrder(soAsc);
  value->SetTopNValues(5);
  EXPECT_EQ(Calculate(), "(blank)=3\nNorth=7\nEast=15\nWest=20\nCentral=30\n");
  // A category order keeps every category.
  s->Sources()->Find(u"Label")->SetSortOrder(soAsc);
  EXPECT_EQ(Calculate(), "(blank)=3\nCentral=30\nEast=15\nNorth=7\nSouth=1\nWest=20\n");
}

TEST_F(ChartOverSales, DrillingFiltersTheNextLevelAndGoingUpEmptiesTheLists) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  TMorChartSource* product = s->Sources()->Find(u"Label")->AddChildSource();
  product->SetSourceName(u"Product");
  chart->DrillDownInfo()->SetEnabled(true);
  chart->RefreshChart(true);
  EXPECT_EQ(chart->DrillDownInfo()->LevelCount(), 1);
  EXPECT_EQ(Dump(*chart), "East=15\nWest=20\nNorth=7\nSouth=1\n(blank)=3\nCentral=30\n");

  chart->DrillDown(u"East", u"Region East");
  EXPECT_EQ(Dump(*chart), "A=10\nB=5\n");
  TMorFilter* working = controller->ChartFilters()->FindFilter(sales, s);
  ASSERT_NE(working, nullptr);
  ASSERT_EQ(working->Predicates()->Count(), 1);
  EXPECT_EQ(working->Predicates()->Items(0)->OpCode(), 1);

  ASSERT_TRUE(chart->DrillDownInfo()->GoToLevel(-1));
  EXPECT_EQ(chart->DrillDownInfo()->LevelFilters()->Count(), 0);
  EXPECT_EQ(chart->DrillDownInfo()->LevelFilterCaptions()->Count(), 0);
  chart->SetOutdated(true);
  chart->RefreshChart(false);
  EXPECT_EQ(Dump(*chart), "East=15\nWest=20\nNorth=7\nSouth=1\n(blank)=3\nCentral=30\n");

  // The blank marker is compared with the "blank" operator.
  chart->DrillDown(u"(###blank@@@value%%%)", u"(blank)");
  EXPECT_EQ(Dump(*chart), "A=3\n");
  working = controller->ChartFilters()->FindFilter(sales, s);
  ASSERT_NE(working, nullptr);
  ASSERT_EQ(working->Predicates()->Count(), 1);
  TMorPredicate* blank = working->Predicates()->Items(0);
  ASSERT_NE(blank->PredicateDef(), nullptr);
  EXPECT_EQ(blank->PredicateDef()->ScriptText(), "blank");
  EXPECT_EQ(blank->Exprs()->Items(0)->GetText(), u"blank");
}

TEST_F(ChartOverSales, ADataSetThatEndsFirstAddsNothingMore) {
  const Row few[] = {{u"West", u"A", 100}};
  MakeSales(&owner, "Few", few, "amount");
  AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  AddSeries("FC_LINE", u"Few", u"Region", u"amount", afSum);
  // Legend names are unique ignoring case.
  EXPECT_EQ(Calculate(),
            "East=15\n  Amount=15\n  amount (2)=empty\n"
            "West=120\n  Amount=20\n  amount (2)=100\n"
            "North=7\n  Amount=7\n  amount (2)=empty\n"
            "South=1\n  Amount=1\n  amount (2)=empty\n"
            "(blank)=3\n  Amount=3\n  amount (2)=empty\n"
            "Central=30\n  Amount=30\n  amount (2)=empty\n");
}

TEST_F(ChartOverSales, MissingSourcesAreNamedInTheMessage) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"", u"Amount", afSum);
  s->SetName(u"Turnover");
  try {
    controller->Calculate();
    ADD_FAILURE() << "no exception";
  } catch (const EMorChartDataError& e) {
    EXPECT_EQ(WideString(e.Message()), u"Missing mandatory Label source detected in chart series \"Turnover\"");
  }
  s->Sources()->Find(u"Label")->SetSourceName(u"Territory");
  try {
    controller->Calculate();
    ADD_FAILURE() << "no exception";
  } catch (const EMorChartDataError& e) {
    EXPECT_EQ(WideString(e.Message()), u"Missing chart source \"Territory\" detected in chart series \"Turnover\"");
  }
  EXPECT_EQ(chart->GetDataGroups()->Count(), 0);
  // A data set that is not there leaves the chart empty without an error.
  s->Sources()->Find(u"Label")->SetSourceName(u"Region");
  s->SetDataSourceName(u"Elsewhere");
  EXPECT_FALSE(controller->Calculate());
  EXPECT_EQ(chart->GetDataGroups()->Count(), 0);
}

TEST_F(ChartOverSales, RecordPositionsAreReadInOrderAndConsumed) {
  AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  std::vector<int32_t> positions{7, 2, 3};
  controller->SetReadByPosition(true);
  controller->SetRecordPositions(&positions);
  chart->RefreshChart(true);
  EXPECT_EQ(Dump(*chart), "Central=30\nWest=20\nEast=5\n");
  EXPECT_TRUE(positions.empty());
  // While the controller holds a list the chart stays outdated.
  EXPECT_TRUE(chart->Outdated());
  controller->SetRecordPositions(nullptr);
  chart->RefreshChart(true);
  EXPECT_FALSE(chart->Outdated());
  EXPECT_EQ(Dump(*chart), "East=15\nWest=20\nNorth=7\nSouth=1\n(blank)=3\nCentral=30\n");
}

TEST_F(ChartOverSales, ListedRecordsOfADrilledLevelAreThoseOfItsGroup) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  s->Sources()->Find(u"Label")->AddChildSource()->SetSourceName(u"Product");
  chart->DrillDownInfo()->SetEnabled(true);
  chart->RefreshChart(true);
  ASSERT_TRUE(chart->DrillDownInfo()->DrillDown(u"East", u"East"));
  // Records 1 (East A), 2 (West B), 3 (East B) and 7 (Central B) listed: East's are 1 and 3.
  controller->SetReadByPosition(true);
  for (const auto& list : {std::vector<int32_t>{1, 2, 3, 7}, std::vector<int32_t>{2, 7, 1, 3}}) {
    std::vector<int32_t> positions = list;
    controller->SetRecordPositions(&positions);
    chart->SetOutdated(true);
    chart->RefreshChart(false);
    EXPECT_EQ(Dump(*chart), "A=10\nB=5\n");
  }
  // None of the listed records is in the group: nothing is read.
  std::vector<int32_t> west{2, 7};
  controller->SetRecordPositions(&west);
  chart->SetOutdated(true);
  chart->RefreshChart(false);
  EXPECT_EQ(Dump(*chart), "");
  controller->SetRecordPositions(nullptr);
}

TEST_F(ChartOverSales, ASeriesFilterSelectsTheRecordsRead) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  TMorFilter* f = s->FindFilter(true, u"Sales");
  TMorPredicate* p = f->Predicates()->Add();
  p->SetPredicateDef(GetDataMngr()->FilterManager()->OperatorTable()->FindByOpCode(1));
  static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetDataDefName(u"Product");
  static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetValue(Variant(u"B"));
  EXPECT_EQ(Calculate(), "West=20\nEast=5\nCentral=30\n");
  ASSERT_EQ(controller->DataSetFilters().size(), 1u);
  EXPECT_NE(controller->DataSetFilters()[0], nullptr);
}

TEST_F(ChartOverSales, TwoSeriesOverADataFileMoveInStepThroughClones) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("chart-sales-" + std::to_string(::getpid()) + ".dozo");
  SRF_DB::ExportDataSetToFile(*sales, Utf8ToWide(file.string()), 2);
  sales->SetName("Memory");
  auto* fileSales = new TMorDOZODataSet(&owner);
  fileSales->SetName("Sales");
  fileSales->SetFileName(file.string());
  AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  AddSeries("FC_LINE", u"Sales", u"Product", u"Amount", afCount);
  EXPECT_EQ(Calculate(),
            "East=15\n  Amount=15\n  Amount (2)=empty\n"
            "A=4\n  Amount=empty\n  Amount (2)=4\n"
            "West=20\n  Amount=20\n  Amount (2)=empty\n"
            "B=3\n  Amount=empty\n  Amount (2)=3\n"
            "North=7\n  Amount=7\n  Amount (2)=empty\n"
            "South=1\n  Amount=1\n  Amount (2)=empty\n"
            "(blank)=3\n  Amount=3\n  Amount (2)=empty\n"
            "Central=30\n  Amount=30\n  Amount (2)=empty\n");
  ASSERT_EQ(controller->OpenedDataSets().size(), 2u);
  EXPECT_EQ(controller->OpenedDataSets()[0], fileSales);
  EXPECT_NE(dynamic_cast<TMorDOZODataSet*>(controller->OpenedDataSets()[1]), nullptr);
  chart->SetDataController(nullptr);
  fileSales->Close();
  controller->OpenedDataSets()[1]->Close();
  std::filesystem::remove(file);
}

TEST_F(ChartOverSales, DrillingIntoADateComparesDatesAndAnUnreadableOneAsText) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Date", u"Amount", afSum);
  s->Sources()->Find(u"Label")->AddChildSource()->SetSourceName(u"Product");
  chart->DrillDownInfo()->SetEnabled(true);
  chart->RefreshChart(true);
  ASSERT_EQ(chart->GetDataGroups()->Count(), 3);
  // The second day: rows 2 and 5 (West B 20, South A 1).
  chart->DrillDown(chart->GetDataGroups()->GetItem(1)->Id(), u"day");
  EXPECT_EQ(Dump(*chart), "B=20\nA=1\n");
  ASSERT_TRUE(chart->DrillDownInfo()->GoToLevel(-1));
  chart->DrillDown(u"31.31.31", u"?");
  EXPECT_EQ(Dump(*chart), "");
}

TEST_F(ChartOverSales, LegendNamesAreNumberedUpTo1000ThenMarkedAsErrors) {
  TMorChartSeries* s = AddSeries("FC_COLUMN_2D", u"Sales", u"Region", u"Amount", afSum);
  TMorChartSource* value = s->Sources()->Find(u"Value");
  for (int i = 0; i < 1001; ++i) {
    TMorChartSource* more = value->AddChildSource();
    more->SetKind(scskValue);
    more->SetSourceName(u"Amount");
    more->SetAggFunc(afSum);
  }
  controller->Calculate();
  TWideStringList* names = controller->LegendNames();
  ASSERT_EQ(names->Count(), 1002);
  EXPECT_EQ(names->Get(0), u"Amount");
  EXPECT_EQ(names->Get(1), u"Amount (2)");
  EXPECT_EQ(names->Get(999), u"Amount (1000)");
  EXPECT_EQ(names->Get(1000), u"Amount (error)");
  EXPECT_EQ(names->Get(1001), u"Amount (error)");
}

}  // namespace
