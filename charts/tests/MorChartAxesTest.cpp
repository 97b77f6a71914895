#include <gtest/gtest.h>

#include <string>

#include "MorAggregator.h"
#include "MorChart.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

std::string Conditions(const TMorAdvancedColoringOptions& o) {
  std::string s;
  for (int i = 0; i < o.ColorValueConditions()->Count(); ++i) {
    const TMorColorValueCondition* c = o.ColorValueConditions()->Items(i);
    s += WideToUtf8(c->GetDisplayNameW()) + "=" + c->Color() + ";";
  }
  return s;
}

TEST(MorChartLooks, ConditionsAreOrderedByValueWithOthersLast) {
  TMorAdvancedColoringOptions o;
  EXPECT_EQ(Conditions(o), "Others=AFD8F8;");
  o.AddCondition(coLessThan, "FF0000", 10);
  o.AddCondition(coLessThanOrEqual, "00FF00", 5);
  EXPECT_EQ(Conditions(o), "Value <= 5=00FF00;Value < 10=FF0000;Others=AFD8F8;");
  struct Case {
    double x;
    const char* color;
  } cases[] = {{5, "00FF00"}, {4.5, "00FF00"}, {7, "FF0000"}, {10, "AFD8F8"}, {-1, "00FF00"}, {1e9, "AFD8F8"}};
  for (const Case& c : cases) {
    AnsiString color;
    o.ColorForValue(color, c.x);
    EXPECT_EQ(color, c.color) << c.x;
  }
  o.AddCondition(coLessThanOrEqual, "", 100);
  EXPECT_EQ(o.ColorValueConditions()->Items(2)->Color(), "AFD8F8");
  EXPECT_EQ(WideToUtf8(o.ColorValueConditions()->Items(2)->GetDisplayNameW()), "Value <= 100");
  EXPECT_EQ(o.IndexOfValue(10), 1);
  EXPECT_EQ(o.IndexOfValue(0), -1);  // the last (Others) is not looked at
  EXPECT_TRUE(o.IsValueFree(10, o.ColorValueConditions()->Items(1)));
  EXPECT_FALSE(o.IsValueFree(10, o.ColorValueConditions()->Items(0)));
  EXPECT_TRUE(o.IsValueFree(11, nullptr));
  o.ColorValueConditions()->Items(3)->SetColor("123456");
  EXPECT_EQ(o.OthersColor(), "123456");
  o.ColorValueConditions()->Delete(3);
  EXPECT_EQ(o.OthersColor(), "AFD8F8");
  o.EnsureOthers();
  EXPECT_EQ(o.ColorValueConditions()->Items(3)->Operation(), coOthers);
  o.EnsureOthers();
  EXPECT_EQ(o.ColorValueConditions()->Count(), 4);
}

TEST(MorChartLooks, LegendItemColours) {
  TMorChartLegend legend;
  AnsiString color = "x";
  legend.GetItemColor(u"East", nullptr, color, 3, 0);
  EXPECT_EQ(color, "");  // the writer's own colours
  legend.SetColorMode(lcmGrayscale);
  legend.GetItemColor(u"East", nullptr, color, 25, 0);
  EXPECT_EQ(color, "dddddd");
  legend.SetColorMode(lcmCustom);
  TMorChartColorsItem* map = legend.CustomColors()->Add();
  map->ColorMap()->Add(u"East=FF0000");
  map->ColorMap()->Add(u"a=b=00FF00");
  legend.GetItemColor(u"east", nullptr, color, 0, 0);
  EXPECT_EQ(color, "FF0000");
  legend.GetItemColor(u"a=b", nullptr, color, 0, 0);
  EXPECT_EQ(color, "00FF00");
  legend.GetItemColor(u"West", nullptr, color, 0, 0);
  EXPECT_EQ(color, "");
  legend.GetItemColor(u"East", nullptr, color, 0, 1);  // no map for that level
  EXPECT_EQ(color, "");
  // Value conditions win over maps when a group has a value.
  legend.AdvancedColoringOptions()->SetUseColorConditions(true);
  legend.AdvancedColoringOptions()->AddCondition(coLessThan, "0000FF", 10);
  TMorDataGroup group;
  group.SetValue(3);
  legend.GetItemColor(u"East", &group, color, 0, 0);
  EXPECT_EQ(color, "0000FF");
  TMorDataGroup empty;  // a null value: the map
  legend.GetItemColor(u"East", &empty, color, 0, 0);
  EXPECT_EQ(color, "FF0000");

  // Leaving custom colours drops the maps.
  legend.SetColorMode(lcmDefault);
  legend.SetColorMode(lcmCustom);
  EXPECT_EQ(legend.CustomColors()->Count(), 0);
}

TEST(MorChartLooks, CopiedLegendKeepsColouringAndNaming) {
  TMorChartLegend legend;
  legend.SetColorMode(lcmCustom);
  legend.SetPosition(lpRight);
  legend.CustomColors()->Add()->ColorMap()->Add(u"East=FF0000");
  legend.AdvancedColoringOptions()->SetUseColorConditions(true);
  legend.AdvancedColoringOptions()->AddCondition(coLessThan, "FF0000", 10);
  legend.NamingOptions()->SetSeriesNameAsPrefix(false);
  TMorChartLegend copy;
  copy.Assign(&legend);
  EXPECT_EQ(copy.ColorMode(), lcmCustom);
  EXPECT_EQ(copy.Position(), lpRight);
  EXPECT_EQ(copy.CustomColors()->Count(), 1);
  EXPECT_TRUE(copy.AdvancedColoringOptions()->UseColorConditions());
  EXPECT_EQ(Conditions(*copy.AdvancedColoringOptions()), "Value < 10=FF0000;Others=AFD8F8;");
  EXPECT_FALSE(copy.NamingOptions()->SeriesNameAsPrefix());
}

TEST(MorChartLooks, DefaultsAndTables) {
  TMorSeriesMarks marks;
  EXPECT_TRUE(marks.ShowLabel());
  EXPECT_FALSE(marks.ShowValue());
  EXPECT_FALSE(marks.UseSameScale());
  EXPECT_TRUE(marks.ShowSum());
  TMorLegendNamingOptions naming;
  EXPECT_TRUE(naming.SeriesNameAsPrefix() && naming.IncludeAggFunc() && naming.IncludeFieldName());
  TMorChartTitle title;
  EXPECT_TRUE(title.DefaultFont());
  EXPECT_TRUE(title.Visible());
  EXPECT_EQ(kDefaultChartPalette.front(), u"AFD8F8");
  EXPECT_EQ(kGrayChartPalette.size(), 23u);
  EXPECT_EQ(kCurrencyPositionTexts[cpSuffixWithSpace], u"Suffix with space");
  TMorCurrencyDescription euro(u"\u20ac", u"Euro", cpSuffixWithSpace, u"&euro;");
  TMorNumberFormatting nf;
  nf.SetCurrencyDescription(&euro);
  TMorNumberFormatting copy;
  copy.Assign(&nf);
  EXPECT_EQ(copy.CurrencyDescription()->HTMLCode(), u"&euro;");
  EXPECT_EQ(copy.CurrencyDescription()->Position(), cpSuffixWithSpace);
  // Always stored, whatever their value.
  const TPropInfo* p = TMorDataLabels::StaticClass()->FindProperty("LabelLength");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->HasDefault);
  EXPECT_FALSE(TMorSeriesMarks::StaticClass()->FindProperty("UseSameScale")->HasDefault);
  EXPECT_NE(TMorNumberFormatting::StaticClass()->FindProperty("DecimalPalces"), nullptr);
}

TEST(MorChartLooks, AxesByPosition) {
  TMorChart chart;
  chart.Axes()->Add()->SetPosition(apRight);
  chart.Axes()->Add()->SetPosition(apTop);
  EXPECT_EQ(chart.Axes()->CountByPosition(kValueAxisPositions), 2);
  std::vector<TMorChartAxis*> list;
  chart.Axes()->ListByPosition({apTop, apBottom}, list);
  EXPECT_EQ(list, (std::vector<TMorChartAxis*>{chart.Axes()->Items(0), chart.Axes()->Items(3)}));
  EXPECT_EQ(chart.Axes()->Items(2)->NumberFormatting()->DecimalPalces(), 0);
}

}  // namespace
