#include <gtest/gtest.h>

#include <string>

#include "MorApplication.h"
#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

TMorChartSeriesDef* Def(const char* id) {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  for (int c = 0; c < cats->Count(); ++c)
    for (int d = 0; d < cats->Items(c)->SeriesDefs()->Count(); ++d)
      if (cats->Items(c)->SeriesDefs()->Items(d)->Id() == id) return cats->Items(c)->SeriesDefs()->Items(d);
  ADD_FAILURE() << "no definition " << id;
  return nullptr;
}

std::string Xml(TXmlDocument& doc) { return WideToUtf8(doc.DocumentElement().OuterXml()); }

class MorChartMngrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupMorChart();
    StartupMorChartGallery();
    StartupMorChartMngr();
    if (GetChartGallery()->IsEmpty()) {
      ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
    }
  }
  TMorChartMngr manager;
};

// Column and line over dual value axes, a gauge, a series filter and two drill levels.
void BuildRichChart(TMorChart& chart) {
  chart.Title()->SetText(u"Sales");
  TMorChartSeries* column = chart.AddSeries(Def("FC_COLUMN_2D"));
  column->SetDataSourceName(u"Orders");
  column->Sources()->Find(u"Label")->SetSourceName(u"Region");
  column->Sources()->Find(u"Label")->AddChildSource()->SetSourceName(u"City");
  column->Sources()->Find(u"Value")->SetSourceName(u"Amount");
  TMorFilter* f = column->FindFilter(true, u"Orders");
  TMorPredicate* p = f->Predicates()->Add();
  static_cast<TMorDateExpr*>(p->Exprs()->AddOfClass(TMorDateExpr::StaticClass()))->SetValue(Variant(u"Y=2008;M=3"));
  TMorChartSeries* line = chart.AddSeries(Def("FC_LINE"));
  line->Sources()->Find(u"Value")->SetSourceName(u"Count");
  chart.AddSeries(Def("FC_FI2_ANGULAR_5"));
  chart.SetupDualYAxes();
  column->SetValueAxis(chart.Axes()->Items(1));
  line->SetValueAxis(chart.Axes()->Items(2));
  chart.DrillDownInfo()->SetEnabled(true);
}

}  // namespace

TEST_F(MorChartMngrTest, AFreshManagerWritesItsDefaults) {
  TXmlDocument doc;
  doc.LoadFromUtf8("<MorApp><Managers/></MorApp>");
  manager.SetSettings(MorApplication::GetApplication());
  manager.SaveSettings(&doc);
  TXmlNode node = doc.DocumentElement().SelectNode(u"//MorApp/Managers/TMorChartMngr");
  ASSERT_TRUE(node);
  EXPECT_EQ(node.GetAttribute(u"ExportMethod"), u"emBrowser");
  EXPECT_EQ(node.GetAttribute(u"RenderingTime"), u"4000");
  EXPECT_EQ(manager.FieldsSortOrder(), soNone);
}

TEST_F(MorChartMngrTest, FindOrAddSourceSettingsKeepsOneEntryPerName) {
  TMorChartSourceSettingsItem* a = TMorChartMngr::FindOrAddSourceSettings(manager.ChartSrcSettings(), u"Label");
  TMorChartSourceSettingsItem* b = TMorChartMngr::FindOrAddSourceSettings(manager.ChartSrcSettings(), u"label");
  EXPECT_EQ(a, b);
  EXPECT_EQ(manager.ChartSrcSettings()->Count(), 1);
  EXPECT_EQ(a->Name(), u"Label");
  // Stored as "ChartSource" elements and read back.
  a->SetSortOrder(soDesc);
  TXmlDocument doc;
  doc.LoadFromUtf8("<MorApp><Managers/></MorApp>");
  manager.SetSettings(MorApplication::GetApplication());
  manager.SaveSettings(&doc);
  EXPECT_TRUE(doc.DocumentElement().SelectNode(u"//TMorChartMngr/ChartSrcSettings/ChartSource"));
  TMorChartMngr other;
  other.SetSettings(MorApplication::GetApplication());
  other.Initialize(MorApplication::GetApplication(), &doc);
  ASSERT_EQ(other.ChartSrcSettings()->Count(), 1);
  EXPECT_EQ(other.ChartSrcSettings()->Items(0)->SortOrder(), soDesc);
}

TEST_F(MorChartMngrTest, NewSeriesTakeTheirSourcesSortOrdersFromTheManager) {
  TMorChart before;
  EXPECT_EQ(before.AddSeries(Def("FC_COLUMN_2D"))->Sources()->Find(u"Label")->SortOrder(), soNone);
  manager.Initialize(MorApplication::GetApplication(), nullptr);  // the global manager now
  ASSERT_EQ(GetChartManager(), &manager);
  TMorChartMngr::FindOrAddSourceSettings(manager.ChartSrcSettings(), u"Label")->SetSortOrder(soDesc);
  TMorChartMngr::FindOrAddSourceSettings(manager.ChartSrcSettings(), u"Series")->SetSortOrder(soAsc);
  TMorChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  EXPECT_EQ(s->Sources()->Find(u"Label")->SortOrder(), soDesc);
  EXPECT_EQ(s->Sources()->Find(u"Series")->SortOrder(), soAsc);
  EXPECT_EQ(s->Sources()->Find(u"Value")->SortOrder(), soNone);
}

TEST_F(MorChartMngrTest, ARichChartSavesLoadsAndSavesAgainByteIdentically) {
  TMorChart chart;
  BuildRichChart(chart);
  TXmlDocument first;
  manager.SaveChart(&chart, first);
  EXPECT_EQ(chart.SerializationFlags(), 0u);
  const std::string text = Xml(first);
  EXPECT_EQ(text.find("Class="), std::string::npos) << text;  // no class types
  EXPECT_EQ(text.find("PreviewControl"), std::string::npos);
  EXPECT_EQ(text.find("DataController"), std::string::npos);

  TMorChart loaded;
  manager.LoadChart(&loaded, first);
  EXPECT_EQ(loaded.SerializationFlags(), 0u);
  ASSERT_EQ(loaded.Series()->Count(), 3);
  EXPECT_EQ(loaded.Series()->Items(0)->ClassType(), chart.Series()->Items(0)->ClassType());
  EXPECT_EQ(loaded.Series()->Items(2)->ClassType(), chart.Series()->Items(2)->ClassType());
  ASSERT_EQ(loaded.Axes()->Count(), 3);
  EXPECT_EQ(loaded.Series()->Items(0)->ValueAxis(), loaded.Axes()->Items(1));
  EXPECT_EQ(loaded.Series()->Items(1)->ValueAxis(), loaded.Axes()->Items(2));
  EXPECT_EQ(loaded.Series()->Items(0)->Sources()->Find(u"Label")->SourceName(), u"Region");
  EXPECT_EQ(loaded.Title()->Text(), u"Sales");
  EXPECT_TRUE(loaded.DrillDownInfo()->Enabled());
  ASSERT_NE(loaded.Series()->Items(0)->FindFilter(false, u"Orders"), nullptr);

  TXmlDocument second;
  manager.SaveChart(&loaded, second);
  EXPECT_EQ(Xml(second), text);
}

TEST_F(MorChartMngrTest, AValueSourceWithTwoChildrenSplitsIntoChildSeries) {
  TMorChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  TMorChartSource* value = s->Sources()->Find(u"Value");
  value->SetSourceName(u"Amount");
  value->AddChildSource()->SetSourceName(u"Count");
  value->AddChildSource()->SetSourceName(u"Price");
  TXmlDocument doc;
  manager.SaveChart(&chart, doc);
  TMorChart loaded;
  manager.LoadChart(&loaded, doc);
  ASSERT_EQ(loaded.Series()->Count(), 3);
  const char16_t* fields[] = {u"Amount", u"Count", u"Price"};
  for (int i = 0; i < 3; ++i) {
    TMorChartSeries* x = loaded.Series()->Items(i);
    SCOPED_TRACE(i);
    int values = 0;
    for (int k = 0; k < x->Sources()->Count(); ++k)
      if (x->Sources()->Items(k)->ParentName() == u"Value" || x->Sources()->Items(k)->Name() == u"Value") ++values;
    EXPECT_EQ(values, 1);
    ASSERT_NE(x->Sources()->Find(u"Value"), nullptr);
    EXPECT_EQ(x->Sources()->Find(u"Value")->SourceName(), fields[i]);
    EXPECT_TRUE(x->Sources()->Find(u"Value")->ParentName().empty());
    EXPECT_EQ(x->ParentSeriesIndex(), i == 0 ? -1 : 0);
  }
}

TEST_F(MorChartMngrTest, AFailedReadRaisesClearsTheFlagsAndLeavesTheChart) {
  TMorChart chart;
  BuildRichChart(chart);
  TXmlDocument good;
  manager.SaveChart(&chart, good);
  const std::string before = Xml(good);
  const char* bad[] = {
      "<MorFusionChart Animation=\"maybe\"/>",
      "<MorFusionChart><Series><TMorLineSeries Name=\"S\" ValueAxis=\"Nowhere\"/></Series></MorFusionChart>",
  };
  for (const char* xml : bad) {
    SCOPED_TRACE(xml);
    TXmlDocument doc;
    doc.LoadFromUtf8(xml);
    EXPECT_THROW(manager.LoadChart(&chart, doc), EMorChartError);
    EXPECT_EQ(chart.SerializationFlags(), 0u);
    TXmlDocument after;
    manager.SaveChart(&chart, after);
    EXPECT_EQ(Xml(after), before);
  }
  TXmlDocument empty;
  EXPECT_THROW(manager.LoadChart(&chart, empty), EMorChartError);
}

TEST_F(MorChartMngrTest, SaveChartToNodeReplacesTheOldChart) {
  TMorChart chart;
  chart.Title()->SetText(u"One");
  TXmlDocument doc;
  doc.LoadFromUtf8("<Sheet><Other/><MorFusionChart Stale=\"1\"/></Sheet>");
  manager.WriteChartXML(&chart, doc.DocumentElement());
  auto charts = doc.DocumentElement().FindChildElements(u"MorFusionChart");
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_FALSE(charts[0].HasAttribute(u"Stale"));
  EXPECT_TRUE(doc.DocumentElement().FindChildElement(u"Other"));
  EXPECT_NE(WideToUtf8(charts[0].OuterXml()).find("One"), std::string::npos);
}

TEST_F(MorChartMngrTest, PreviewNeedsAPreviewControl) {
  TMorChart chart;
  TMorChartPreviwer* pv = manager.Previewer();
  int shown = 0, closed = 0;
  pv->OnPreview = [&](TObject*) { ++shown; };
  pv->OnClosePreview = [&](TObject*) { ++closed; };
  pv->ShowPreview(true);  // no chart
  pv->SetChart(&chart);
  pv->ShowPreview(true);  // no preview control
  EXPECT_FALSE(pv->Showing());
  pv->HidePreview();
  EXPECT_EQ(shown + closed, 0);
  TComponent control;
  chart.SetPreviewControl(&control);
  int levels = 0;
  pv->OnChangeDrillLevel = [&](TObject*) { ++levels; };
  pv->ShowPreview(false);
  EXPECT_TRUE(pv->Showing());
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(chart.OnChangeDrillLevel);
  pv->ShowPreview(false);  // already showing
  EXPECT_EQ(shown, 1);
  pv->HidePreview();
  EXPECT_FALSE(pv->Showing());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(chart.OnChangeDrillLevel);
  chart.SetPreviewControl(nullptr);
}

TEST_F(MorChartMngrTest, AHandWrittenStoredChartReadsValueByValue) {
  TXmlDocument doc;
  doc.LoadFromFile(std::string(DOZO_CHARTS_FIXTURES) + "/StoredChart.xml");
  TMorChart chart;
  manager.LoadChart(&chart, doc);
  EXPECT_FALSE(chart.Animation());
  ASSERT_EQ(chart.Axes()->Count(), 2);
  TMorChartAxis* amounts = chart.Axes()->Items(1);
  EXPECT_EQ(amounts->Name(), u"Amounts");
  EXPECT_EQ(amounts->Position(), apLeft);
  EXPECT_EQ(amounts->NumberFormatting()->DecimalPalces(), 2);
  EXPECT_EQ(amounts->NumberFormatting()->NumberScaling(), nsKilos);
  ASSERT_EQ(chart.Series()->Count(), 1);
  TMorChartSeries* s = chart.Series()->Items(0);
  EXPECT_EQ(s->ClassType(), TMorLineSeries::StaticClass());
  EXPECT_EQ(s->Name(), u"Sales");
  EXPECT_EQ(s->DataSourceName(), u"Orders");
  EXPECT_EQ(s->ValueAxis(), amounts);
  ASSERT_EQ(s->Sources()->Count(), 3);
  EXPECT_EQ(s->Sources()->Find(u"Label")->SourceName(), u"Region");
  EXPECT_EQ(s->Sources()->Find(u"Label")->SortOrder(), soDesc);
  EXPECT_TRUE(s->Sources()->Find(u"Label")->Mandatory());  // set again after reading
  EXPECT_EQ(s->Sources()->Find(u"Value")->AggFunc(), afSum);
  EXPECT_EQ(s->Sources()->Find(u"Value")->SourceName(), u"Amount");
  EXPECT_EQ(chart.Title()->Text(), u"Sales by region");
  EXPECT_EQ(chart.Legend()->Position(), lpRight);
  EXPECT_FALSE(chart.Legend()->NamingOptions()->SeriesNameAsPrefix());
  EXPECT_TRUE(chart.DrillDownInfo()->Enabled());
  EXPECT_EQ(chart.SerializationFlags(), 0u);
}
