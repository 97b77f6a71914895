#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MorChart.h"
#include "MorChartGallery.h"
#include "RtlStrings.h"
#include "UiAnimate.h"

using namespace dozo;

namespace {

TMorChartGallery& Gallery() {
  StartupMorChart();
  StartupMorChartGallery();
  TMorChartGallery* g = GetChartGallery();
  if (g->IsEmpty()) {
    EXPECT_TRUE(g->LoadFromResource(kChartGalleryResource));
  }
  return *g;
}

TMorChartSeriesDef* Def(const char* id) {
  TMorSeriesCategories* cats = Gallery().SeriesCategories();
  for (int c = 0; c < cats->Count(); ++c)
    for (int d = 0; d < cats->Items(c)->SeriesDefs()->Count(); ++d)
      if (cats->Items(c)->SeriesDefs()->Items(d)->Id() == id) return cats->Items(c)->SeriesDefs()->Items(d);
  ADD_FAILURE() << "no definition " << id;
  return nullptr;
}

std::string Ids(const std::vector<TMorSeriesCombiDef*>& list) {
  std::string s;
  for (auto* c : list) s += (s.empty() ? "" : ",") + c->Id();
  return s;
}

TEST(MorChartGallery, ResourceHoldsTheCategoriesDefinitionsAndCombinations) {
  TMorChartGallery& g = Gallery();
  ASSERT_EQ(g.SeriesCategories()->Count(), 9);
  int defs = 0;
  for (int c = 0; c < 9; ++c) defs += g.SeriesCategories()->Items(c)->SeriesDefs()->Count();
  EXPECT_EQ(defs, 23);
  ASSERT_EQ(g.CombinationCategories()->Count(), 4);
  std::vector<TMorSeriesCombiDef*> all;
  g.AllCombinations(all);
  EXPECT_EQ(all.size(), 15u);
  ASSERT_NE(g.GetDefaultSeriesDef(), nullptr);
  EXPECT_EQ(g.GetDefaultSeriesDef()->Id(), "FC_COLUMN_3D");

  // The category order other units index by.
  const char* order[] = {"FGR_COLUMNS", "FGR_BARS", "FGR_PIE", "FGR_DOUGHNUT", "FGR_AREA", "FGR_LINE"};
  for (int i = gciColumn; i <= gciLine; ++i) EXPECT_EQ(g.SeriesCategories()->Items(i)->Id(), order[i]);

  TMorSeriesCategory* gauge = g.SeriesCategories()->Items(8);
  EXPECT_EQ(gauge->DesignerClass(), "TMorGaugeDesigner");
  EXPECT_EQ(gauge->BitmapRes(), "");
  EXPECT_EQ(Def("FC_AREA_2D")->Description(), "Area desc");
  AnsiString v;
  ASSERT_TRUE(Def("FC_FI2_ANGULAR_6")->GetCustomDataValue("colorStart", v));
  EXPECT_EQ(v, "E55D4B");
  EXPECT_FALSE(g.CombinationCategories()->Items(0)->Visible());
  EXPECT_TRUE(g.CombinationCategories()->Items(2)->Visible());
  // Slots are linked to their definitions.
  TMorSeriesCombiDef* stacked = g.CombinationCategories()->Items(2)->CombiDefs()->Items(2);
  EXPECT_EQ(stacked->Id(), "FC_MS_STACKED_COLUMN_2D_LINE_DY");
  ASSERT_EQ(stacked->Series()->Count(), 2);
  EXPECT_EQ(stacked->Series()->Items(0)->SeriesDef(), Def("FC_STACKED_COLUMN_2D"));
  EXPECT_EQ(stacked->Series()->Items(1)->SeriesDef(), Def("FC_LINE"));
  EXPECT_EQ(stacked->Series()->Items(1)->YAxisNo(), 2);
  EXPECT_EQ(stacked->Series()->Items(1)->CustomData(), "SetName=lineSet");
}

TEST(MorChartGallery, MatchingCombinations) {
  TMorChartGallery& g = Gallery();
  struct Case {
    std::vector<const char*> defs;
    const char* expected;
  } cases[] = {
      {{"FC_COLUMN_2D", "FC_LINE"}, "FC_MS_COMBI_2D,FC_MS_COMBI_DY_2D"},
      {{"FC_COLUMN_2D", "FC_COLUMN_2D"}, "FC_MS_COLUMN_2D,FC_MS_COMBI_2D,FC_MS_COMBI_DY_2D"},
      {{"FC_STACKED_COLUMN_3D", "FC_STACKED_COLUMN_3D", "FC_LINE"}, ""},
      {{"FC_STACKED_COLUMN_3D", "FC_LINE"}, "FC_STACKED_COLUMN_3D_LINE_DY"},
      {{"FC_LINE", "FC_LINE"}, "FC_MS_LINE_2D,FC_MS_COMBI_2D,FC_MS_COLUMN_LINE_3D,FC_MS_COMBI_DY_2D,"
                               "FC_MS_COLUMN_3D_LINE_DY,FC_MS_STACKED_COLUMN_2D_LINE_DY,FC_MULTI_AXIS_LINE"},
      {{"FC_PIE_2D", "FC_LINE"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<TMorChartSeriesDef*> defs;
    for (const char* id : c.defs) defs.push_back(Def(id));
    std::vector<TMorSeriesCombiDef*> result;
    g.FindMatchingCombinations(defs, result);
    EXPECT_EQ(Ids(result), c.expected) << (c.defs.empty() ? "(none)" : c.defs[0]);
  }
}

TEST(MorChartGallery, SeriesDefinitionsAreMatchedByClassAndFixedProperties) {
  TMorChartGallery& g = Gallery();
  TMorChart chart;
  TMorChartSeries* stacked = chart.AddSeries(Def("FC_STACKED_COLUMN_2D"));
  ASSERT_TRUE(IsStacked(stacked));
  stacked->SetSeriesDef(nullptr);
  EXPECT_EQ(g.FindSeriesDef(stacked), Def("FC_STACKED_COLUMN_2D"));
  EXPECT_FALSE(g.MatchesSeriesDef(Def("FC_COLUMN_2D"), stacked));

  TMorChartSeries* gauge = chart.AddSeries(Def("FC_FI2_ANGULAR_51"));
  EXPECT_EQ(gauge->ClassName(), "TMorGaugeSeries");
  EXPECT_EQ(gauge->SubId(), u"3");
  EXPECT_EQ(g.FindSeriesDef(gauge), Def("FC_FI2_ANGULAR_51"));
  gauge->SetSubId(u"9");
  EXPECT_EQ(g.FindSeriesDef(gauge), nullptr);

  EXPECT_EQ(g.GetSeriesClass(Def("FC_SPLINE_AREA")), TMorSplineAreaSeries::StaticClass());
  EXPECT_EQ(g.GetSeriesClass(nullptr), nullptr);
  // A definition without its "Series" element makes columns.
  TMorChartSeriesDef bare;
  EXPECT_EQ(g.GetSeriesClass(&bare), TMorBarSeries::StaticClass());
}

TEST(MorChartGallery, CombinationForSeriesSkipsOtherAxisCounts) {
  Gallery();
  TMorChart chart;  // one value axis
  std::vector<TMorChartSeries*> list{chart.AddSeries(Def("FC_LINE")), chart.AddSeries(Def("FC_LINE"))};
  TMorSeriesCombiDef* c = GetChartGallery()->FindCombinationForSeries(list);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Id(), "FC_MS_LINE_2D");
  // Series outside a chart get none.
  TMorLineSeries loose;
  EXPECT_EQ(GetChartGallery()->FindCombinationForSeries({&loose}), nullptr);
}

TEST(MorChartGallery, BadXmlLeavesTheGalleryAndAMissingResourceRaises) {
  TMorChartGallery g;
  ASSERT_TRUE(g.LoadFromXml(std::string(ChartGalleryResourceBytes())));
  EXPECT_EQ(g.SeriesCategories()->Count(), 9);
  EXPECT_FALSE(g.LoadFromXml("<MorChartGallery><SeriesCategories>"));
  EXPECT_EQ(g.SeriesCategories()->Count(), 9);
  EXPECT_TRUE(g.SeriesCategories()->Items(0)->SeriesDefs()->Items(0)->SeriesNode());
  EXPECT_THROW(g.LoadFromResource(u"NO_SUCH_GALLERY"), EResNotFound);
  EXPECT_EQ(g.SeriesCategories()->Count(), 9);
}

TEST(MorChartGallery, CopyingACombinationCategoryCopiesItsDefinitions) {
  TMorChartGallery& g = Gallery();
  TMorCombiCategories copy;
  copy.Assign(g.CombinationCategories());
  ASSERT_EQ(copy.Count(), 4);
  ASSERT_EQ(copy.Items(2)->CombiDefs()->Count(), 4);
  TMorSeriesCombiDef* d = copy.Items(2)->CombiDefs()->Items(3);
  EXPECT_EQ(d->Id(), "FC_STACKED_COLUMN_3D_LINE_DY");
  EXPECT_EQ(d->CountYAxes(), 2);
  ASSERT_EQ(d->Series()->Count(), 2);
  EXPECT_EQ(d->Series()->Items(0)->Count(), 1);
  EXPECT_EQ(d->Series()->Items(0)->SeriesDef(), Def("FC_STACKED_COLUMN_3D"));
}

TEST(MorChartGallery, ChartTemplatesMatchGoldenText) {
  Gallery();
  EXPECT_EQ(WideToUtf8(Def("FC_STACKED_COLUMN_3D")->ChartNode().OuterXml()),
            "<chart palette=\"3\" animation=\"1\" showBorder=\"1\" showCanvasBg=\"1\" bgColor=\"FBFEFF,E8F0F2\" "
            "bgAngle=\"90\" borderColor=\"9CABB5\" showSum=\"1\"/>");
  EXPECT_EQ(
      WideToUtf8(Def("FC_FI2_ANGULAR_52")->ChartNode().OuterXml()),
      "<chart origW=\"300\" origH=\"300\" chartTopMargin=\"60\" numberScaleValue=\"1000,1000,1000\" "
      "numberScaleUnit=\"K,M,B\" formatNumber=\"1\" formatNumberScale=\"1\" upperLimit=\"100\" lowerLimit=\"0\" "
      "majorTMNumber=\"7\" pivotRadius=\"5\" showHoverCap=\"1\" gaugeStartAngle=\"225\" gaugeEndAngle=\"-45\" "
      "placeValuesInside=\"1\" decimalPrecision=\"0\" tickMarkDecimalPrecision=\"0\" yAxisName=\"\" "
      "gaugeFillMix=\"{light-10},{light-70},{dark-10}\" pivotFillMix=\"{light-10},{light-30},{dark-20}\" "
      "pivotFillColor=\"f1f1f1\" pivotFillRatio=\"50,20,30\" valueBelowPivot=\"1\" useMessageLog=\"1\" "
      "gaugeVersion=\"2\"><customObjects><objectGroup xPos=\"0\" yPos=\"0\" showBelowChart=\"1\"><object xpos=\"0\" "
      "ypos=\"0\" toxpos=\"MOR_FLASH_WIDTH\" toypos=\"MOR_FLASH_HEIGHT\" type=\"rectangle\" fillAsGradient=\"1\" "
      "fillColor=\"E8F0F2,FBFEFF\" fillDegree=\"90\" showBorder=\"1\" borderColor=\"9CABB5\" borderThickness=\"2\" "
      "radius=\"0\"/></objectGroup><objectGroup xPos=\"MOR_FLASH_CENTER_X\" yPos=\"17\" showBelowChart=\"0\"><object "
      "MorObjectId=\"Title\" type=\"text\" label=\"MOR_FUSION_GAUGE_TITLE\" fontColor=\"025B6A\" xPos=\"0\" "
      "yPos=\"0\" align=\"center\" fontFace=\"Verdana\" isBold=\"1\"/></objectGroup></customObjects><styles>"
      "<definition><style type=\"shadow\" name=\"myShadow\" alpha=\"100\"/><style type=\"font\" name=\"myFont\" "
      "bold=\"1\" isHTML=\"1\"/><style type=\"font\" name=\"myValueFont\" bold=\"1\" borderColor=\"CCCCCC\" "
      "color=\"333333\"/><style type=\"animation\" name=\"animXScale\" param=\"_xscale\" duration=\"1\" start=\"0\" "
      "easing=\"Strong\"/><style type=\"animation\" name=\"animYScale\" param=\"_yscale\" duration=\"1\" "
      "start=\"0\" easing=\"Strong\"/><style type=\"animation\" name=\"animAlpha\" param=\"_alpha\" duration=\"1\" "
      "start=\"0\" easing=\"Strong\"/><style type=\"animation\" name=\"animRotation\" param=\"_rotation\" "
      "easing=\"strong\" duration=\"1\"/></definition><application><apply toObject=\"gauge\" "
      "styles=\"animXScale,animYScale\"/><apply toObject=\"pivot\" styles=\"animXScale,animYScale\"/><apply "
      "toObject=\"tickmarks\" styles=\"animAlpha\"/><apply toObject=\"value\" styles=\"myValueFont\"/><apply "
      "toObject=\"tickmarks\" styles=\"animAlpha,myShadow\"/><apply toObject=\"ChartBorder\" "
      "styles=\"animXScale,animYScale\"/></application></styles></chart>");
}

TEST(MorChartGallery, ResourcePassesXmllint) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  EXPECT_EQ(std::system("xmllint --noout " DOZO_CHART_GALLERY_XML), 0);
}

}  // namespace
