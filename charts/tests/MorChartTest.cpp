#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorChart.h"
#include "MorChartGallery.h"
#include "RtlStrings.h"
#include "UiApplication.h"

#include "ChartTestGallery.h"

using namespace dozo;

namespace {

using charttest::Def;
using charttest::Start;

// Counts its calculations; may hold a record-position list or raise.
class TCountingController : public TMorChartDataController {
 public:
  using TMorChartDataController::TMorChartDataController;
  int Runs = 0;
  bool Raise = false;
  TCursor CursorSeen = crDefault;
  bool Calculate() override {
    ++Runs;
    CursorSeen = ScreenCursor();
    if (Raise) throw EMorChartError(u"no data");
    return true;
  }
};

class MorChartTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(MorChartTest, NewChartCalculatesOnceUntilSomethingChanges) {
  TMorChart chart;
  ASSERT_EQ(chart.Axes()->Count(), 2);
  EXPECT_EQ(chart.Axes()->Items(0)->Name(), u"X");
  EXPECT_EQ(chart.Axes()->Items(0)->Position(), apBottom);
  EXPECT_EQ(chart.Axes()->Items(1)->Name(), u"Y");
  EXPECT_EQ(chart.Axes()->Items(1)->Position(), apLeft);
  EXPECT_EQ(chart.Axes()->Items(0)->NumberFormatting()->DecimalPalces(), -1);
  EXPECT_EQ(chart.Axes()->Items(1)->NumberFormatting()->DecimalPalces(), 0);
  EXPECT_TRUE(chart.Outdated());
  EXPECT_TRUE(chart.Animation());
  EXPECT_EQ(chart.Series()->Count(), 0);

  TCountingController controller;
  chart.SetDataController(&controller);
  EXPECT_EQ(controller.Chart(), &chart);
  std::vector<std::string> events;
  chart.BeforeCalcChartData = [&](TObject*) { events.push_back("before"); };
  chart.AfterCalcChartData = [&](TObject*) { events.push_back("after"); };
  chart.RefreshChart(true);
  EXPECT_EQ(controller.Runs, 1);
  EXPECT_EQ(controller.CursorSeen, crHourGlass);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(chart.Outdated());
  EXPECT_FALSE(controller.RequireGroupSources());  // no series has a "Label" source

  chart.CalculateChartData();
  EXPECT_EQ(controller.Runs, 1);
  EXPECT_EQ(events.size(), 2u);

  // A changed series calculates again; the event replaces the controller.
  chart.AddSeries(Def("FC_LINE"));
  EXPECT_TRUE(chart.Outdated());
  int replaced = 0;
  chart.OnCalcChartData = [&](TObject*) { ++replaced; };
  chart.RefreshChart(false);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(controller.Runs, 1);
  EXPECT_TRUE(controller.RequireGroupSources());
  EXPECT_FALSE(chart.Series()->AnyModified());

  // A controller reading record positions keeps the chart outdated.
  chart.OnCalcChartData = nullptr;
  std::vector<int32_t> positions{3, 1};
  controller.SetRecordPositions(&positions);
  chart.RefreshChart(false);
  EXPECT_TRUE(chart.Outdated());
  chart.RefreshChart(false);
  EXPECT_EQ(controller.Runs, 2);
}

TEST_F(MorChartTest, RefreshRestoresTheCursorWhenTheCalculationRaises) {
  TMorChart chart;
  TCountingController controller;
  controller.Raise = true;
  chart.SetDataController(&controller);
  SetScreenCursor(crArrow);
  EXPECT_THROW(chart.RefreshChart(false), EMorChartError);
  EXPECT_EQ(controller.CursorSeen, crHourGlass);
  EXPECT_EQ(ScreenCursor(), crArrow);
  SetScreenCursor(crDefault);
}

TEST_F(MorChartTest, SeriesWithoutAMatchingDefinitionStopsBeforeAnyEvent) {
  TMorChart chart;
  auto* s = static_cast<TMorGaugeSeries*>(chart.Series()->AddOfClass(TMorGaugeSeries::StaticClass()));
  s->SetSubId(u"7");  // no gauge definition has it
  int fired = 0;
  chart.BeforeCalcChartData = [&](TObject*) { ++fired; };
  try {
    chart.CalculateChartData();
    FAIL() << "no exception";
  } catch (const EMorChartError& e) {
    EXPECT_EQ(e.Message(), u"Invalid series definition!");
  }
  EXPECT_EQ(fired, 0);
  // A series that matches gets its definition found.
  s->SetSubId(u"2");
  chart.CalculateChartData();
  EXPECT_EQ(s->SeriesDef(), Def("FC_FI2_ANGULAR_6"));
  EXPECT_EQ(fired, 1);
}

TEST_F(MorChartTest, ColumnsAndALineOnOneAxisChooseTheCombination) {
  TMorChart chart;
  TMorChartSeries* a = chart.AddSeries(Def("FC_COLUMN_2D"));
  EXPECT_EQ(chart.Combination(), nullptr);
  a->SetValueAxis(chart.Axes()->Items(1));
  chart.ChooseCombination();
  EXPECT_EQ(chart.Combination(), nullptr);  // one series: none
  EXPECT_EQ(a->ValueAxis(), chart.Axes()->Items(1));

  TMorChartSeries* b = chart.AddSeries(Def("FC_COLUMN_2D"));
  TMorChartSeries* line = chart.AddSeries(Def("FC_LINE"));
  b->SetValueAxis(chart.Axes()->Items(1));
  chart.ChooseCombination();
  ASSERT_NE(chart.Combination(), nullptr);
  EXPECT_EQ(chart.Combination()->Id(), "FC_MS_COMBI_2D");
  EXPECT_EQ(chart.Axes()->Count(), 2);
  for (TMorChartSeries* s : {a, b, line}) EXPECT_EQ(s->ValueAxis(), nullptr) << WideToUtf8(s->Name());
}

TEST_F(MorChartTest, StackedColumnAndLineGetTwoValueAxes) {
  TMorChart chart;
  TMorChartSeries* column = chart.AddSeries(Def("FC_STACKED_COLUMN_2D"));
  TMorChartSeries* line = chart.AddSeries(Def("FC_LINE"));
  chart.ChooseCombination();
  ASSERT_NE(chart.Combination(), nullptr);
  EXPECT_EQ(chart.Combination()->Id(), "FC_MS_STACKED_COLUMN_2D_LINE_DY");
  ASSERT_EQ(chart.Axes()->Count(), 3);
  EXPECT_EQ(chart.Axes()->Items(1)->Name(), u"Primary Y");
  EXPECT_EQ(chart.Axes()->Items(1)->Position(), apLeft);
  EXPECT_EQ(chart.Axes()->Items(2)->Name(), u"Secondary Y");
  EXPECT_EQ(chart.Axes()->Items(2)->Position(), apRight);
  EXPECT_EQ(column->ValueAxis(), chart.Axes()->Items(1));
  EXPECT_EQ(line->ValueAxis(), chart.Axes()->Items(2));

  // Freeing an axis clears the series that used it.
  chart.Axes()->Delete(2);
  EXPECT_EQ(line->ValueAxis(), nullptr);
  EXPECT_EQ(column->ValueAxis(), chart.Axes()->Items(1));

  // Back to one value axis: the axes above 1 go and axis 1 is "Y" again.
  chart.Axes()->Add()->SetPosition(apRight);
  chart.SetupSingleYAxis();
  ASSERT_EQ(chart.Axes()->Count(), 2);
  EXPECT_EQ(chart.Axes()->Items(1)->Name(), u"Y");
}

TEST_F(MorChartTest, AddSeriesByIdOrMultiSeriesId) {
  TMorChart chart;
  TMorChartSeries* s = chart.AddSeriesById("FC_MS_COLUMN_2D");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ClassType(), TMorBarSeries::StaticClass());
  EXPECT_EQ(s->SeriesDef(), Def("FC_COLUMN_2D"));
  EXPECT_FALSE(s->Is3D());
  TMorChartSeries* spline = chart.AddSeriesById("FC_SPLINE");
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->ClassType(), TMorSplineSeries::StaticClass());
  EXPECT_EQ(chart.AddSeriesById("fc_spline"), nullptr);  // letter case counts
  EXPECT_EQ(chart.AddSeriesById("FC_NOTHING"), nullptr);
  EXPECT_EQ(chart.Series()->Count(), 2);
}

TEST_F(MorChartTest, UnknownSeriesClassChangesNothing) {
  TMorChartGallery g;
  ASSERT_TRUE(g.LoadFromXml(
      "<MorChartGallery><SeriesCategories><TMorSeriesCategory Id=\"C\"><SeriesDefs>"
      "<TMorChartSeriesDef Id=\"X\"><Series Class=\"TMorNoSeries\"/></TMorChartSeriesDef>"
      "<TMorChartSeriesDef Id=\"Y\"><Series Class=\"TMorChartAxis\"/></TMorChartSeriesDef>"
      "</SeriesDefs></TMorSeriesCategory></SeriesCategories></MorChartGallery>"));
  TMorChart chart;
  chart.RefreshChart(false);
  ASSERT_FALSE(chart.Outdated());
  for (int i = 0; i < 2; ++i) {
    try {
      chart.AddSeries(g.SeriesCategories()->Items(0)->SeriesDefs()->Items(i));
      FAIL() << "no exception";
    } catch (const EMorChartError& e) {
      EXPECT_EQ(e.Message(), u"Unknown Series Class!");
    }
  }
  EXPECT_EQ(chart.Series()->Count(), 0);
  EXPECT_FALSE(chart.Outdated());
}

TEST_F(MorChartTest, ChangingTheKindReplacesOrKeepsTheSeries) {
  TMorChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  TMorChartSeries* line = chart.AddSeries(Def("FC_LINE"));
  chart.AddSeries(Def("FC_COLUMN_2D"));
  line->SetName(u"Sales");
  line->Sources()->Find(u"Label")->SetSourceName(u"Region");
  chart.RefreshChart(false);
  ASSERT_FALSE(chart.Outdated());

  TMorChartSeries* s = line;
  chart.ChangeSeriesDef(s, Def("FC_PIE_2D"));
  EXPECT_NE(s, line);
  EXPECT_EQ(s->ClassType(), TMorPieSeries::StaticClass());
  EXPECT_EQ(s->Name(), u"Sales");
  EXPECT_EQ(s->Index(), 1);
  EXPECT_EQ(s->SeriesDef(), Def("FC_PIE_2D"));
  EXPECT_EQ(s->Sources()->Find(u"Label")->SourceName(), u"Region");
  EXPECT_TRUE(chart.Outdated());
  EXPECT_EQ(chart.Series()->Count(), 3);

  TMorChartSeries* column = chart.Series()->Items(0);
  TMorChartSeries* c = column;
  chart.ChangeSeriesDef(c, Def("FC_STACKED_COLUMN_2D"));
  EXPECT_EQ(c, column);
  EXPECT_TRUE(IsStacked(c));
  EXPECT_TRUE(c->Sources()->Items(2)->Mandatory());
  EXPECT_EQ(c->SeriesDef(), Def("FC_STACKED_COLUMN_2D"));
}

TEST_F(MorChartTest, FreedComponentsAreForgotten) {
  TMorChart chart;
  auto* control = new TComponent;
  chart.SetPreviewControl(control);
  EXPECT_EQ(chart.PreviewControl(), control);
  delete control;
  EXPECT_EQ(chart.PreviewControl(), nullptr);
  auto* controller = new TCountingController;
  chart.SetDataController(controller);
  delete controller;
  EXPECT_EQ(chart.DataController(), nullptr);
  chart.RefreshChart(false);  // nothing to run, nothing freed touched
}

TEST_F(MorChartTest, DrillDownFollowsTheDeepestSeries) {
  TMorChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  TMorChartSource* label = s->Sources()->Find(u"Label");
  label->AddChildSource();
  label->AddChildSource();
  chart.AddSeries(Def("FC_LINE"));
  EXPECT_EQ(chart.MaxDrillLevel(), 2);
  chart.DrillDownInfo()->SetEnabled(true);
  TCountingController controller;
  chart.SetDataController(&controller);
  chart.RefreshChart(true);
  EXPECT_EQ(chart.DrillDownInfo()->LevelCount(), 2);
  int changes = 0;
  chart.OnChangeDrillLevel = [&](TObject*) { ++changes; };
  chart.DrillDown(u"East", u"Region East");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(controller.Runs, 2);
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), 0);
  // Only series with the current level take part; the line has level -1 only.
  std::vector<TMorChartSeries*> list;
  EXPECT_TRUE(chart.CollectSeries(list, true));
  EXPECT_EQ(list, std::vector<TMorChartSeries*>{s});
  chart.DrillDown(u"Boston", u"Boston");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), 1);
  chart.DrillDown(u"Main St", u"Main St");
  EXPECT_EQ(changes, 2);  // the last level: refused
  EXPECT_EQ(controller.Runs, 3);
}

TEST_F(MorChartTest, CopyKeepsLooksSeriesAndDrillState) {
  TMorChart chart;
  chart.Title()->SetText(u"Sales");
  chart.Legend()->SetColorMode(lcmCustom);
  chart.Legend()->AdvancedColoringOptions()->SetUseColorConditions(true);
  chart.Legend()->AdvancedColoringOptions()->AddCondition(coLessThan, "FF0000", 10);
  chart.Legend()->NamingOptions()->SetIncludeAggFunc(false);
  chart.AddSeries(Def("FC_LINE"))->SetValueAxis(chart.Axes()->Items(1));
  chart.DrillDownInfo()->SetEnabled(true);
  chart.CustomSortValues()->Add(u"B");
  chart.SetAnimation(false);

  TMorChart copy;
  copy.Assign(&chart);
  EXPECT_EQ(copy.Title()->Text(), u"Sales");
  EXPECT_EQ(copy.Legend()->AdvancedColoringOptions()->ColorValueConditions()->Count(), 2);
  EXPECT_TRUE(copy.Legend()->AdvancedColoringOptions()->UseColorConditions());
  EXPECT_FALSE(copy.Legend()->NamingOptions()->IncludeAggFunc());
  ASSERT_EQ(copy.Series()->Count(), 1);
  EXPECT_EQ(copy.Series()->Items(0)->ClassType(), TMorLineSeries::StaticClass());
  EXPECT_EQ(copy.Series()->Items(0)->ValueAxis(), copy.Axes()->Items(1));
  EXPECT_TRUE(copy.DrillDownInfo()->Enabled());
  EXPECT_EQ(copy.CustomSortValues()->Text(), u"B\r\n");
  EXPECT_TRUE(copy.Animation());  // not copied
}

std::string WriteChart(TMorChart& chart) {
  TXMLWriter writer;
  writer.CreateOwnDOM();
  TClassSerializer s;
  s.SerializeObject(writer, u"MorFusionChart", &chart);
  return WideToUtf8(writer.DOM()->DocumentElement().OuterXml());
}

void ReadChart(TMorChart& chart, const std::string& xml) {
  TXMLReader reader;
  reader.CreateOwnDOM();
  reader.LoadFromString(xml);
  TClassSerializer s;
  chart.SetSerializationFlags(kChartReading);
  s.DeserializeObject(reader.DocumentElement(), reader, nullptr, u"MorFusionChart", &chart);
  chart.SetSerializationFlags(0);
}

TEST_F(MorChartTest, StoredChartReadsBack) {
  TMorChart chart;
  chart.Title()->Font()->SetName(u"Arial");
  chart.Title()->Font()->SetSize(14);
  chart.Title()->Font()->SetStyle(TFontStyleSet{TFontStyleBit::Bold, TFontStyleBit::Italic});
  chart.DrillDownInfo()->SetEnabled(true);
  chart.DrillDownInfo()->SetLevelCount(3);
  chart.DrillDownInfo()->DrillDown(u"East", u"Region East");
  chart.DrillDownInfo()->DrillDown(u"Boston", u"City Boston");
  auto* gauge = static_cast<TMorGaugeSeries*>(chart.AddSeries(Def("FC_FI2_ANGULAR_51")));
  gauge->Range()->SetRanges(5);
  gauge->Range()->SetDefaultColors(false);
  gauge->Range()->SetValue(3, 80);
  chart.Legend()->NamingOptions()->SetIncludeFieldName(false);
  const std::string xml = WriteChart(chart);

  TMorChart back;
  ReadChart(back, xml);
  EXPECT_EQ(back.Title()->Font()->Name(), u"Arial");
  EXPECT_EQ(back.Title()->Font()->Size(), 14);
  EXPECT_EQ(back.Title()->Font()->Style(), (TFontStyleSet{TFontStyleBit::Bold, TFontStyleBit::Italic}));
  EXPECT_EQ(back.DrillDownInfo()->DrillLevel(), 1);
  EXPECT_EQ(back.DrillDownInfo()->GetLevelFilter(1), u"Boston");
  EXPECT_EQ(back.DrillDownInfo()->GetLevelFilterCaption(0), u"Region East");
  EXPECT_EQ(back.DrillDownInfo()->LevelFilters()->Count(), 2);
  // Stored naming options are kept as they are.
  EXPECT_TRUE(back.Legend()->NamingOptions()->SeriesNameAsPrefix());
  EXPECT_FALSE(back.Legend()->NamingOptions()->IncludeFieldName());
  ASSERT_EQ(back.Series()->Count(), 1);
  auto* g2 = dynamic_cast<TMorGaugeSeries*>(back.Series()->Items(0));
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->SubId(), u"3");
  ASSERT_EQ(g2->Range()->Ranges(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g2->Range()->Color(i), gauge->Range()->Color(i)) << i;
  EXPECT_EQ(g2->Range()->Value(3), 80);
  ASSERT_EQ(g2->Sources()->Count(), 3);
  EXPECT_EQ(g2->Sources()->Find(u"Max")->SourceName(), u"100");
}

TEST_F(MorChartTest, OlderStoredChartsAreMapped) {
  TMorChart chart;
  chart.Axes()->Add()->SetPosition(apRight);
  ReadChart(chart,
            "<MorFusionChart><NumberFormatting DecimalPalces=\"3\" NumberScaling=\"nsKilos\"/>"
            "<Legend Visible=\"False\"/></MorFusionChart>");
  EXPECT_EQ(chart.Axes()->Items(0)->NumberFormatting()->DecimalPalces(), -1);  // not a value axis
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(chart.Axes()->Items(i)->NumberFormatting()->DecimalPalces(), 3);
    EXPECT_EQ(chart.Axes()->Items(i)->NumberFormatting()->NumberScaling(), nsKilos);
  }
  EXPECT_FALSE(chart.Legend()->Visible());
  EXPECT_FALSE(chart.Legend()->NamingOptions()->SeriesNameAsPrefix());
  EXPECT_TRUE(chart.Legend()->NamingOptions()->IncludeAggFunc());
}

TEST_F(MorChartTest, OlderSourcesGiveTheirCustomSortValuesToTheChart) {
  TMorChart chart;
  chart.AddSeries(Def("FC_LINE"));
  const std::string xml = WriteChart(chart);
  // An older file kept the values under the source, not in the chart.
  std::string old = xml;
  const size_t own = old.find("<CustomSortValues Class=");
  ASSERT_NE(own, std::string::npos) << xml;
  old.erase(own, old.find("/>", own) + 2 - own);
  const size_t at = old.rfind('<', old.find("Name=\"Label\""));
  ASSERT_NE(at, std::string::npos) << xml;
  const size_t close = old.find('>', at);
  std::string head = old.substr(at, close - at);
  const bool selfClosing = head.back() == '/';
  if (selfClosing) head.pop_back();
  old.replace(at, close - at + 1,
              head + "><CustomSortValues Strings=\"C&#13;&#10;B&#13;&#10;C\"/>" + (selfClosing ? "</TMorChartSource>" : ""));
  TMorChart back;
  ReadChart(back, old);
  EXPECT_EQ(back.CustomSortValues()->Text(), u"C\r\nB\r\n") << old;
}

}  // namespace
