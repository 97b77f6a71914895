#include <gtest/gtest.h>

#include <string>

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
  if (GetChartGallery()->IsEmpty()) ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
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

  // Every calculation starts with no working filters; clearing empties the series' own.
  c.Calculate();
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
  if (GetChartGallery()->IsEmpty()) ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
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
