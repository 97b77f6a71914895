#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "MorChartGallery.h"
#include "MorFlash.h"
#include "MorFusionChart.h"
#include "MorSystemUtils.h"
#include "RtlFormatSettings.h"
#include "UiApplication.h"

#include "ChartTestGallery.h"

using namespace dozo;

namespace {

using charttest::Def;
using charttest::Start;

const double kEmpty = MorEmptyValue();

// One value per category, straight under the root.
void Flat(TMorDataGroupList* groups, const std::vector<std::pair<Variant, double>>& items, uint8_t source = 0) {
  for (const auto& [id, v] : items) groups->AddGroupWithValues(id, u"", u"", v, 0, source, afSum, apNone, false);
}

// Categories with one sub-group per column: (series name, source, value).
struct Column {
  WideString name;
  uint8_t source;
};
void Multi(TMorDataGroupList* groups, const std::vector<Variant>& categories, const std::vector<Column>& columns,
           const std::vector<std::vector<double>>& values) {
  groups->SetHasSubGroups(true);
  for (size_t c = 0; c < categories.size(); ++c) {
    TMorDataGroup* g = groups->AddGroupWithValues(categories[c], u"", u"", kEmpty, 0, 0, afSum, apNone, false);
    TMorDataGroupList sub;
    for (size_t p = 0; p < columns.size(); ++p)
      sub.AddGroupWithValues(Variant(columns[p].name), u"", u"", values[c][p], 0, columns[p].source, afSum, apNone, false);
    g->SetSubGroup(&sub);
  }
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(DOZO_CHARTS_FIXTURES) + "/fusion/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MorFusionChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Start();
    saved_ = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
  void TearDown() override { SetDefaultFormatSettings(saved_); }

  // The chart's document written from the groups that fill fills in.
  std::string Write(TMorFusionChart& chart, const std::function<void(TMorDataGroupList*)>& fill) {
    chart.OnCalcChartData = [&chart, fill](TObject*) { fill(chart.GetDataGroups()); };
    chart.SetOutdated(true);
    chart.RefreshChart(true);
    // As a calculation does: the movie (and with it the combination) first.
    chart.MovieName();
    chart.BuildDocument();
    return chart.Document().SaveToUtf8();
  }

  TFormatSettings saved_;
};

TEST_F(MorFusionChartTest, NumbersAreGeneralDecimalTextsWithAPoint) {
  EXPECT_EQ(MorFusionChart::NumberText(10.0 / 3), u"3.33333333333333");
  EXPECT_EQ(MorFusionChart::NumberText(1234.5), u"1234.5");
  EXPECT_EQ(MorFusionChart::NumberText(1e6), u"1000000");
  EXPECT_EQ(MorFusionChart::NumberText(-0.25), u"-0.25");
  SetDefaultFormatSettings(DeDeFormatSettings());
  EXPECT_EQ(MorFusionChart::NumberText(1234.5), u"1234.5");
}

TEST_F(MorFusionChartTest, UrlEncodingKeepsTheSafeCharactersAndWritesUtf8Bytes) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"/tmp/fcD1.tmp", u"%2Ftmp%2FfcD1.tmp"},
      {u"a b", u"a%20b"},
      {u"\u00e4", u"%C3%A4"},
      {u"\u20ac", u"%E2%82%AC"},
      {u"A-z_0.9", u"A-z_0.9"},
      {u"%&", u"%25%26"},
  };
  for (const auto& c : cases) EXPECT_EQ(MorFusionChart::UrlEncode(c.in), c.out) << WideToUtf8(c.in);
}

TEST_F(MorFusionChartTest, NiceCeilingAndTickCount) {
  EXPECT_EQ(MorFusionChart::NiceCeiling(1234), 1300);
  EXPECT_EQ(MorFusionChart::NiceCeiling(85), 85);
  EXPECT_EQ(MorFusionChart::NiceCeiling(0), 0);
  EXPECT_EQ(MorFusionChart::NiceCeiling(1201), 1300);
  struct Case {
    double upper, lower;
    int ticks;
    double upperAfter;
  } cases[] = {
      {1300, 0, 6, 1300}, {600, 0, 7, 600}, {1234, 0, 5, 1234}, {3, 0, 7, 3},  // 3 -> 30: /6 whole
      {2.5, 0, 6, 2.5},   {0, 0, 5, 1},     {7, 7, 5, 8},
  };
  for (const auto& c : cases) {
    double upper = c.upper;
    EXPECT_EQ(MorFusionChart::TickCount(upper, c.lower), c.ticks) << c.upper << " " << c.lower;
    EXPECT_EQ(upper, c.upperAfter);
  }
}

TEST_F(MorFusionChartTest, DrillTextsGiveBackValueAndCaption) {
  struct Case {
    const char16_t* args;
    bool ok;
    const char16_t* value;
    const char16_t* caption;
  } cases[] = {
      {u"6;2007&dot;52007&dot;5", true, u"2007.5", u"2007.5"},
      {u"4;20072007", true, u"2007", u"2007"},
      {u"21;(###blank@@@value&percent;&percent;&percent;)(blank)", true, kMorBlankMarker, u"(blank)"},
      {u"no separator", true, u"", u""},
      {u"x;2007", false, u"", u""},
      {u";2007", false, u"", u""},
      {u"99;ab", true, u"ab", u""},
  };
  for (const auto& c : cases) {
    WideString value, caption;
    EXPECT_EQ(MorFusionChart::ParseDrillCommand(c.args, value, caption), c.ok) << WideToUtf8(c.args);
    EXPECT_EQ(value, c.value) << WideToUtf8(c.args);
    EXPECT_EQ(caption, c.caption) << WideToUtf8(c.args);
  }
}

TEST_F(MorFusionChartTest, LineWithAnEmptyValueIsDashed) {
  TMorFusionChart chart;
  chart.Title()->SetText(u"Sales");
  chart.AddSeries(Def("FC_LINE"));
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant(u"A"), 5}, {Variant(u"B"), kEmpty}, {Variant(u"C"), 3}});
  });
  EXPECT_EQ(xml, Fixture("LineDashed.xml"));
}

TEST_F(MorFusionChartTest, TwoSeriesWriteCategoriesAndOneDataSetEach) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.AddSeries(Def("FC_COLUMN_2D"));
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Multi(g, {Variant(u"North"), Variant(u"South")}, {{u"Sales", 0}, {u"Costs", 1}}, {{10, 4}, {12.5, 6}});
  });
  EXPECT_EQ(xml, Fixture("TwoSeries.xml"));
  EXPECT_EQ(chart.MovieName(), u"FC_MS_COLUMN_2D.swf");
}

TEST_F(MorFusionChartTest, DrilledCaptionNamesEachLevel) {
  TMorFusionChart chart;
  chart.Title()->SetText(u"Sales");
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  s->Sources()->Find(u"Label")->AddChildSource();
  chart.DrillDownInfo()->SetEnabled(true);
  chart.RefreshChart(true);
  ASSERT_TRUE(chart.DrillDownInfo()->DrillDown(u"2007", u"2007"));
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant(u"Q1"), 7}, {Variant(u"Q2"), 9}});
  });
  EXPECT_EQ(xml, Fixture("Drilled.xml"));
}

TEST_F(MorFusionChartTest, KilosWithASuffixedCurrency) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  TMorNumberFormatting* f = chart.Axes()->Items(1)->NumberFormatting();
  f->SetNumberScaling(nsKilos);
  f->SetFormattingKind(nfOther);
  f->CurrencyDescription()->SetSymbol(u"EUR");
  f->CurrencyDescription()->SetPosition(cpSuffixWithSpace);
  chart.Legend()->SetVisible(false);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"A"), 1500}}); });
  EXPECT_EQ(xml, Fixture("KilosSuffix.xml"));
}

TEST_F(MorFusionChartTest, SecondAxisWritesTheSVariants) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_LINE"));
  TMorChartAxis* right = chart.Axes()->Add();
  right->SetPosition(apRight);
  chart.Axes()->Items(1)->Title()->SetText(u"Amount");
  right->Title()->SetText(u"Share");
  right->NumberFormatting()->SetDecimalPalces(2);
  right->NumberFormatting()->SetNumberScaling(nsMillions);
  right->NumberFormatting()->SetFormattingKind(nfOther);
  right->NumberFormatting()->CurrencyDescription()->SetSymbol(u"$");
  right->NumberFormatting()->CurrencyDescription()->SetPosition(cpPrefix);
  chart.DataLabels()->SetXAxesAlignment(xal45degree);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"A"), 2}}); });
  EXPECT_EQ(xml, Fixture("SecondAxis.xml"));
}

TEST_F(MorFusionChartTest, SharedScaleOfTwoAxes) {
  TMorFusionChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_LINE"));
  s->Marks()->SetUseSameScale(true);
  chart.Axes()->Add()->SetPosition(apRight);
  chart.Title()->SetVisible(false);
  chart.SubTitle()->SetVisible(false);
  chart.Axes()->Items(0)->Title()->SetVisible(false);
  chart.Axes()->Items(1)->Title()->SetVisible(false);
  chart.Axes()->Items(2)->Title()->SetVisible(false);
  chart.DataLabels()->SetXAxesAlignment(xal90degree);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant(u"A"), 120}, {Variant(u"B"), 80}, {Variant(u"C"), -30}});
  });
  EXPECT_EQ(xml, Fixture("SharedScale.xml"));
}

TEST_F(MorFusionChartTest, GaugeWithValueAndTarget) {
  TMorFusionChart chart;
  chart.Title()->SetText(u"Revenue");
  TMorChartSeries* s = chart.AddSeries(Def("FC_FI2_ANGULAR_5"));
  ASSERT_TRUE(dynamic_cast<TMorGaugeSeries*>(s));
  s->Marks()->SetShowValue(true);
  s->Sources()->Items(2)->SetSourceName(u"1000");
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"Now"), 1234}}); });
  EXPECT_EQ(xml, Fixture("Gauge.xml"));
}

TEST_F(MorFusionChartTest, BlankCategoryIsLinkedWithTheMarker) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.DrillDownInfo()->SetEnabled(true);
  chart.Legend()->SetVisible(false);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant::Null(), 4}, {Variant(2007.5), 2}});
  });
  EXPECT_EQ(xml, Fixture("BlankLink.xml"));
}

TEST_F(MorFusionChartTest, WaterfallEndsInItsTotal) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_WATERFALL"));
  chart.Legend()->SetVisible(false);
  chart.DataLabels()->SetLabelStep(2);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant(u"Start"), 10}, {Variant(u"Loss"), -4}});
  });
  EXPECT_EQ(xml, Fixture("Waterfall.xml"));
}

TEST_F(MorFusionChartTest, FunnelLabelsAreNamed) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_FUNNEL"));
  chart.Legend()->SetVisible(false);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Flat(g, {{Variant(u"Leads"), 100}, {Variant(u"Deals"), 10.0 / 3}});
  });
  EXPECT_EQ(xml, Fixture("Funnel.xml"));
}

TEST_F(MorFusionChartTest, StackedColumnsWithALineSet) {
  TMorFusionChart chart;
  TMorChartSeries* bars = chart.AddSeries(Def("FC_STACKED_COLUMN_2D"));
  TMorChartSeries* line = chart.AddSeries(Def("FC_LINE"));
  chart.Legend()->SetVisible(false);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) {
    Multi(g, {Variant(u"A"), Variant(u"B")}, {{u"Units", 0}, {u"Trend", 1}}, {{3, 1}, {5, kEmpty}});
  });
  ASSERT_TRUE(chart.Combination());
  EXPECT_EQ(chart.Combination()->Id(), "FC_MS_STACKED_COLUMN_2D_LINE_DY");
  EXPECT_EQ(xml, Fixture("StackedLineSet.xml"));
  (void)bars;
  (void)line;
}

TEST_F(MorFusionChartTest, GermanSeparatorsAreNamedNumbersStayWithAPoint) {
  SetDefaultFormatSettings(DeDeFormatSettings());
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.Legend()->SetPosition(lpRight);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"A"), 1234.5}}); });
  EXPECT_EQ(xml, Fixture("German.xml"));
}

TEST_F(MorFusionChartTest, MovieNames) {
  struct Case {
    const char* def;
    bool multi;
    const char16_t* movie;
  } cases[] = {
      {"FC_COLUMN_2D", false, u"FC_COLUMN_2D.swf"},     {"FC_COLUMN_2D", true, u"FC_MS_COLUMN_2D.swf"},
      {"FC_LINE", true, u"FC_MS_LINE_2D.swf"},          {"FC_AREA_2D", true, u"FC_MS_AREA.swf"},
      {"FC_STACKED_COLUMN_2D", false, u"FC_STACKED_COLUMN_2D.swf"},
      {"FC_PIE_2D", false, u"FC_PIE_2D.swf"},
  };
  for (const auto& c : cases) {
    TMorFusionChart chart;
    chart.AddSeries(Def(c.def));
    Write(chart, [&](TMorDataGroupList* g) {
      if (c.multi)
        Multi(g, {Variant(u"A")}, {{u"One", 0}}, {{1}});
      else
        Flat(g, {{Variant(u"A"), 1}});
    });
    EXPECT_EQ(chart.MovieName(), c.movie) << c.def << " " << c.multi;
  }
  TMorFusionChart empty;
  EXPECT_EQ(empty.MovieName(), u"");
}

TEST_F(MorFusionChartTest, GeneratedDataFileGoesWithTheChartAGivenOneStays) {
  std::string generated, given;
  {
    TMorFusionChart chart;
    generated = chart.GetDataFileName();
    ASSERT_FALSE(generated.empty());
    EXPECT_NE(generated.find("fcD"), std::string::npos);
    EXPECT_EQ(chart.GetDataFileName(), generated);
    EXPECT_TRUE(std::ifstream(generated).good());
    TMorFusionChart copy;
    copy.SetDataFileName(generated);
    EXPECT_EQ(copy.GetDataFileName(), generated);
  }
  EXPECT_FALSE(std::ifstream(generated).good());
}

TEST_F(MorFusionChartTest, StyledCaptionAxisTitleAndLegend) {
  TMorFusionChart chart;
  chart.Title()->SetText(u"Sales");
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.Title()->SetDefaultFont(false);
  chart.Title()->Font()->SetName(u"Arial");
  chart.Title()->Font()->SetSize(12);
  chart.Title()->Font()->SetColor(clRed);
  chart.Title()->Font()->SetStyle(TFontStyleSet{TFontStyleBit::Bold});
  chart.Axes()->Items(0)->Title()->SetDefaultFont(false);
  chart.Axes()->Items(0)->Title()->Font()->SetName(u"Verdana");
  chart.Axes()->Items(0)->Title()->Font()->SetSize(9);
  chart.Axes()->Items(0)->Title()->Font()->SetColor(TColor(0x332211));
  chart.Legend()->SetDefaultFont(false);
  chart.Legend()->Font()->SetName(u"Tahoma");
  chart.Legend()->Font()->SetSize(7);
  chart.Legend()->Font()->SetColor(clBlue);
  chart.Legend()->Font()->SetStyle(TFontStyleSet{TFontStyleBit::Italic, TFontStyleBit::Underline});
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"A"), 1}}); });
  EXPECT_EQ(xml, Fixture("Styled.xml"));
}

TEST_F(MorFusionChartTest, LegendColoursByMapAndByCondition) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.Legend()->SetColorMode(lcmCustom);
  chart.Legend()->CustomColors()->Add()->ColorMap()->Add(u"Sales=112233");
  auto fill = [](TMorDataGroupList* g) {
    Multi(g, {Variant(u"North")}, {{u"Sales", 0}, {u"Costs", 1}}, {{4, 10}});
  };
  std::string xml = Write(chart, fill);
  EXPECT_NE(xml.find("<dataset seriesName=\"Sales\" color=\"112233\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<dataset seriesName=\"Costs\">"), std::string::npos) << xml;
  // By condition: the sets are coloured by their values, the data sets not at all.
  chart.Legend()->AdvancedColoringOptions()->SetUseColorConditions(true);
  chart.Legend()->AdvancedColoringOptions()->AddCondition(coLessThanOrEqual, "FF0000", 5);
  xml = Write(chart, fill);
  EXPECT_NE(xml.find("<dataset seriesName=\"Sales\">\n    <set value=\"4\" color=\"FF0000\" />"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<set value=\"10\" color=\"AFD8F8\" />"), std::string::npos) << xml;
}

TEST_F(MorFusionChartTest, NumericCategoriesAreRoundedAndCut) {
  TMorFusionChart chart;
  chart.AddSeries(Def("FC_COLUMN_2D"));
  chart.Axes()->Items(0)->NumberFormatting()->SetDecimalPalces(1);
  struct Case {
    int length;
    const char* label;
  } cases[] = {{0, "label=\"2007.3\""}, {6, "label=\"2007.3\""}, {5, "label=\"2007\""}, {3, "label=\"200\""}};
  for (const auto& c : cases) {
    chart.DataLabels()->SetLabelLength(uint16_t(c.length));
    const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(2007.25), 1}}); });
    EXPECT_NE(xml.find(c.label), std::string::npos) << c.length << xml;
  }
  // A text category is cut but keeps a trailing point.
  chart.DataLabels()->SetLabelLength(3);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"ab.cd"), 1}}); });
  EXPECT_NE(xml.find("label=\"ab.\""), std::string::npos) << xml;
}

TEST_F(MorFusionChartTest, LocaleCurrencyTakesTheLocalesPlace) {
  struct Case {
    bool german;
    const char* attribute;
  } cases[] = {{false, "numberPrefix=\"$\""}, {true, "numberSuffix=\" \u20ac\""}};
  for (const auto& c : cases) {
    SetDefaultFormatSettings(c.german ? DeDeFormatSettings() : EnUsFormatSettings());
    TMorFusionChart chart;
    chart.AddSeries(Def("FC_COLUMN_2D"));
    chart.Axes()->Items(1)->NumberFormatting()->SetFormattingKind(nfDefault);
    const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"A"), 1}}); });
    EXPECT_NE(xml.find(c.attribute), std::string::npos) << xml;
  }
}

TEST_F(MorFusionChartTest, GaugeRangesFromUserBoundariesAndColours) {
  TMorFusionChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_FI2_ANGULAR_5"));
  auto* gauge = static_cast<TMorGaugeSeries*>(s);
  s->Sources()->Items(2)->SetSourceName(u"1000");
  TMorGaugeRange* r = gauge->Range();
  r->SetRanges(3);
  r->SetUseRanges(true);
  r->SetValue(0, 50);
  r->SetValueIsPercent(0, true);
  r->SetValue(1, 900);
  r->SetUseColors(true);
  r->SetColor(0, TColor(0x0000FF));
  r->SetColor(1, TColor(0x00FF00));
  r->SetColor(2, TColor(0xFF0000));
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"Now"), 1234}}); });
  // 900 of the target 1000, 50 % of that; the user's colours, not the definition's.
  EXPECT_NE(xml.find("<color minValue=\"0\" maxValue=\"450\" code=\"#FF0000\" />\n"
                     "    <color minValue=\"450\" maxValue=\"900\" code=\"#00FF00\" />\n"
                     "    <color minValue=\"900\" maxValue=\"1300\" code=\"#0000FF\" />"),
            std::string::npos)
      << xml;
  EXPECT_EQ(r->Color(0), TColor(0x0000FF));
  // Target from a second group when the third source is no fixed value.
  s->Sources()->Items(2)->SetFixedValue(false);
  const std::string two = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"Now"), 20}, {Variant(u"Goal"), 85}}); });
  EXPECT_NE(two.find("<point value=\"85\""), std::string::npos) << two;
  EXPECT_NE(two.find("upperLimit=\"85\""), std::string::npos) << two;
  EXPECT_NE(two.find("majorTMNumber=\"6\""), std::string::npos) << two;
}

TEST_F(MorFusionChartTest, GaugeTargetTextIsScaledAndPlaced) {
  TMorFusionChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_FI2_ANGULAR_5"));
  s->Sources()->Items(2)->SetSourceName(u"2500000");
  TMorNumberFormatting* f = chart.Axes()->Items(1)->NumberFormatting();
  f->SetNumberScaling(nsMillions);
  f->SetDecimalPalces(1);
  f->SetFormattingKind(nfOther);
  f->CurrencyDescription()->SetSymbol(u"\u20ac");
  f->CurrencyDescription()->SetHTMLCode(u"&#8364;");
  f->CurrencyDescription()->SetPosition(cpSuffixWithSpace);
  const std::string xml = Write(chart, [](TMorDataGroupList* g) { Flat(g, {{Variant(u"Now"), 1}}); });
  EXPECT_NE(xml.find("markerToolText=\"2.5M \u20ac\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("tickMarkDecimalPrecision=\"1\""), std::string::npos) << xml;
}

TEST_F(MorFusionChartTest, ClickTextsDrillOrAreIgnored) {
  TMorFusionChart chart;
  chart.Title()->SetText(u"Sales");
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  s->Sources()->Find(u"Label")->AddChildSource();
  s->Sources()->Find(u"Label")->AddChildSource();
  chart.DrillDownInfo()->SetEnabled(true);
  chart.RefreshChart(true);
  chart.FSCommandClick(u"x;2007");
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), -1);
  chart.FSCommandClick(u"21;(###blank@@@value&percent;&percent;&percent;)(blank)");
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), 0);
  EXPECT_EQ(chart.DrillDownInfo()->GetLevelFilter(0), kMorBlankMarker);
  chart.FSCommandClick(u"6;2007&dot;52007&dot;5");
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), 1);
  EXPECT_EQ(chart.DrillDownInfo()->GetLevelFilter(1), u"2007.5");
  chart.BuildDocument();
  EXPECT_EQ(chart.Document().DocumentElement().GetAttribute(u"caption"), u"Sales > (blank) > 2007.5");
}

TEST_F(MorFusionChartTest, CalculationWritesTheFileAndLoadsTheHost) {
  TMorFlash flash;
  flash.SetBounds(0, 0, 401, 300);
  {
    TMorFusionChart chart;
    chart.SetPreviewControl(&flash);
    chart.RefreshChart(true);
    EXPECT_EQ(flash.Movie(), u"");  // no series, no data file: nothing is loaded
  }
  TMorFusionChart chart;
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  (void)s;
  chart.OnCalcChartData = [&](TObject*) { Flat(chart.GetDataGroups(), {{Variant(u"A"), 2}}); };
  chart.SetPreviewControl(&flash);
  chart.RefreshChart(true);
  EXPECT_TRUE(std::filesystem::is_directory(chart.DataFolder()));
  EXPECT_EQ(flash.Movie(), Utf8ToWide(chart.DataFolder()) + u"FC_COLUMN_2D.swf");
  EXPECT_EQ(static_cast<chart::TChartPlayer&>(flash).FlashVars(),
            u"&dataURL=" + MorFusionChart::UrlEncode(chart.GetDataFileNameW()) + u"&chartWidth=401&chartHeight=300");
  std::ifstream in(chart.GetDataFileName(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + chart.Document().SaveToUtf8());
  // The player read it.
  EXPECT_EQ(flash.Renderer().DisplayList().hits.size(), 1u);
}

}  // namespace
