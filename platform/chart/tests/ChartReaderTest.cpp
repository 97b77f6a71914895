#include <gtest/gtest.h>

#include <string>

#include "ChartData.h"

using namespace dozo;
using namespace dozo::chart;

TEST(ChartReader, LenientAboutMarkDeclarationCaseAndTrailingBlanks) {
  // Byte-order mark, declaration, CRLF; names in any case with trailing blanks, the last wins.
  TChartDoc d = ReadChartXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<chart CAPTION=\"a\" caption =\"b\" "
                             "PYAxisMaxValue =\"200\" numberPrefix=\"&amp;#36;\"><set Label=\"x\" VALUE=\"1.5e2\"/>"
                             "<unknown/><set name=\"y\" value=\" -2 \"/><set label=\"z\" value=\"1,5\"/></chart>");
  EXPECT_EQ(d.Attr(u"caption"), u"b");
  EXPECT_EQ(d.Number(u"PYAxisMaxValue", 0), 200);
  EXPECT_EQ(d.Attr(u"numberPrefix"), u"$");
  ASSERT_EQ(d.dataSets.size(), 1u);
  ASSERT_EQ(d.dataSets[0].sets.size(), 3u);
  EXPECT_FALSE(d.multiSeries);
  EXPECT_EQ(d.dataSets[0].sets[0].value, 150);
  EXPECT_EQ(d.dataSets[0].sets[1].label, u"y");
  EXPECT_EQ(d.dataSets[0].sets[1].value, -2);
  EXPECT_FALSE(d.dataSets[0].sets[2].hasValue);  // a comma is not a decimal point here
}

TEST(ChartReader, SeriesStacksLineSetsAndStyles) {
  TChartDoc d = ReadChartXml(
      "<chart><categories><category label=\"A\"/><category name=\"B\"/></categories>"
      "<dataset><dataset seriesName=\"s1\" color=\"#FF0000\"><set value=\"1\"/></dataset>"
      "<dataset seriesName=\"s2\" renderAs=\"LINE\"><set value=\"2\" dashed=\"1\" link=\"FSCommand:label=A\"/></dataset></dataset>"
      "<dataset seriesName=\"s3\" parentYAxis=\"S\"><set/></dataset>"
      "<lineSet seriesName=\"l\"><set value=\"3\"/></lineSet>"
      "<styles><definition><style name=\"T\" font=\"Serif\" size=\"14\" Color=\"00FF00\" isBold=\"1\" italic=\"1\"/></definition>"
      "<application><apply toObject=\"CAPTION\" styles=\"t,other\"/></application></styles></chart>");
  EXPECT_TRUE(d.multiSeries);
  EXPECT_EQ(d.categories, (std::vector<WideString>{u"A", u"B"}));
  ASSERT_EQ(d.dataSets.size(), 4u);
  EXPECT_EQ(d.dataSets[0].stack, 0);
  EXPECT_EQ(d.dataSets[1].stack, 0);
  EXPECT_EQ(d.dataSets[1].renderAs, u"line");
  EXPECT_TRUE(d.dataSets[1].sets[0].dashed);
  EXPECT_EQ(d.dataSets[1].sets[0].link, u"FSCommand:label=A");
  EXPECT_EQ(d.dataSets[2].stack, -1);
  EXPECT_TRUE(d.dataSets[2].secondary);
  EXPECT_TRUE(d.dataSets[3].secondary);
  EXPECT_EQ(d.dataSets[3].renderAs, u"line");
  ASSERT_EQ(d.styles.count(u"caption"), 1u);
  const TChartStyle& st = d.styles.at(u"caption");
  EXPECT_EQ(st.font, u"Serif");
  EXPECT_EQ(st.size, 14);
  EXPECT_EQ(st.color, ParseChartColor(u"00FF00"));
  EXPECT_TRUE(st.bold);
  EXPECT_TRUE(st.italic);
}

TEST(ChartReader, ColoursNumbersAndReferences) {
  EXPECT_EQ(ParseChartColor(u"AFD8F8"), 0xF8D8AF);
  EXPECT_EQ(ParseChartColor(u"#afd8f8"), 0xF8D8AF);
  EXPECT_EQ(ParseChartColor(u"FF0000,0000FF"), 0x0000FF);
  EXPECT_EQ(ParseChartColor(u"red"), -1);
  EXPECT_EQ(ParseChartColor(u"#12345"), -1);
  EXPECT_EQ(ParseChartColors(u"FF0000, zz ,#0000FF").size(), 2u);
  double v = 0;
  struct { const char16_t* text; bool ok; double value; } nums[] = {
      {u"12", true, 12}, {u"-0.5", true, -0.5}, {u"2.5E3", true, 2500}, {u" 7 ", true, 7},
      {u"", false, 0}, {u"1,5", false, 0}, {u"abc", false, 0}, {u"1e999", false, 0}, {u"nan", false, 0}};
  for (auto& n : nums) {
    EXPECT_EQ(ParseChartNumber(n.text, v), n.ok) << WideToUtf8(n.text);
    if (n.ok) {
      EXPECT_DOUBLE_EQ(v, n.value);
    }
  }
  EXPECT_EQ(DecodeNumericReferences(u"&#8364; and &#36;"), u"\u20AC and $");
  EXPECT_EQ(DecodeNumericReferences(u"&#; &#12 &#x41;"), u"&#; &#12 &#x41;");
  EXPECT_EQ(EscapeLinkText(u"2007.5, a+b"), u"2007&dot;5&comma; a&#43;b");
  EXPECT_EQ(UnescapeLinkText(u"2007&dot;5&comma; a&#43;b&amp;dot;"), u"2007.5, a+b&dot;");
}

TEST(ChartReader, BadFilesNameTheFault) {
  EXPECT_THROW(ReadChartXml("<chart><set value=\"1\"></chart>"), EChartReadError);
  EXPECT_THROW(ReadChartXml(""), EChartReadError);
  try {
    ReadChartFile("/nonexistent/dir/chart.xml");
    FAIL();
  } catch (const EChartReadError& e) {
    EXPECT_NE(WideToUtf8(e.Message()).find("/nonexistent/dir/chart.xml"), std::string::npos);
  }
}

TEST(ChartReader, CountsAreBoundedWithAnAlert) {
  std::string s = "<chart>";
  for (size_t i = 0; i < kMaxDataSets + 3; ++i) s += "<dataset seriesName=\"s\"><set value=\"1\"/></dataset>";
  s += "</chart>";
  TChartDoc d = ReadChartXml(s);
  EXPECT_EQ(d.dataSets.size(), kMaxDataSets);
  ASSERT_EQ(d.alerts.size(), 1u);
  EXPECT_NE(WideToUtf8(d.alerts[0]).find("series"), std::string::npos);
  std::string flat = "<chart>";
  for (size_t i = 0; i < kMaxSets + 1; ++i) flat += "<set value=\"1\"/>";
  flat += "</chart>";
  TChartDoc f = ReadChartXml(flat);
  EXPECT_EQ(f.dataSets[0].sets.size(), kMaxSets);
  EXPECT_EQ(f.alerts.size(), 1u);
}

TEST(ChartReader, DeeplyNestedDataSetsStopAtABound) {
  std::string s = "<chart>";
  for (int i = 0; i < 5000; ++i) s += "<dataset>";
  s += "<set value=\"1\"/>";
  for (int i = 0; i < 5000; ++i) s += "</dataset>";
  s += "</chart>";
  TChartDoc d;
  try {
    d = ReadChartXml(s);
  } catch (const EChartReadError&) {
    return;  // refused by the XML layer's own bound: as good
  }
  EXPECT_TRUE(d.dataSets.empty());
  EXPECT_EQ(d.alerts.size(), 1u);
}

TEST(ChartReader, GaugeElementsAndWaterfallTotals) {
  TChartDoc d = ReadChartXml(
      "<chart lowerLimit=\"0\"><DIALS><dial value=\"72\" BaseWidth =\"6\"/><other/><dial value=\"10\"/></DIALS>"
      "<trendpoints><point value=\"90\" markerToolText=\"Target\"/></trendpoints>"
      "<colorRange><color minValue=\"0\" maxValue=\"40\" code=\"8AB608\"/><color minValue=\"40\" maxValue=\"100\"/></colorRange>"
      "<customObjects><objectGroup xPos=\"MOR_FLASH_CENTER_X\" yPos=\"17\"><object type=\"text\" label=\"T\"/></objectGroup>"
      "<objectGroup><object type=\"rectangle\"/><object type=\"text\"/></objectGroup></customObjects>"
      "<set label=\"a\" value=\"5\"/><set label=\"Total\" isSum=\"1\" cumulative=\"0\"/><set label=\"t\" isSum=\"true\"/></chart>");
  ASSERT_EQ(d.dials.size(), 2u);
  EXPECT_EQ(NumberOf(d.dials[0], u"baseWidth", 0), 6);
  EXPECT_EQ(AttrOf(d.dials[1], u"value"), u"10");
  ASSERT_EQ(d.points.size(), 1u);
  EXPECT_EQ(AttrOf(d.points[0], u"markerToolText"), u"Target");
  ASSERT_EQ(d.colorRanges.size(), 2u);
  EXPECT_EQ(AttrOf(d.colorRanges[0], u"code"), u"8AB608");
  ASSERT_EQ(d.objectGroups.size(), 2u);
  EXPECT_EQ(AttrOf(d.objectGroups[0].attrs, u"xpos"), u"MOR_FLASH_CENTER_X");
  EXPECT_EQ(d.objectGroups[1].objects.size(), 2u);
  const auto& sets = d.dataSets.at(0).sets;
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_FALSE(sets[0].isSum);
  EXPECT_TRUE(sets[1].isSum);
  EXPECT_FALSE(sets[1].cumulative);
  EXPECT_FALSE(sets[1].hasValue);
  EXPECT_TRUE(sets[2].isSum);
  EXPECT_TRUE(sets[2].cumulative);  // from the start unless told otherwise
  EXPECT_TRUE(d.alerts.empty());
}

TEST(ChartReader, GaugeListsAreBoundedWithAnAlert) {
  std::string s = "<chart><colorRange>";
  for (size_t i = 0; i < kMaxGaugeItems + 5; ++i) s += "<color minValue=\"" + std::to_string(i) + "\"/>";
  s += "</colorRange><customObjects>";
  for (size_t i = 0; i < kMaxGaugeItems + 1; ++i) s += "<objectGroup><object/></objectGroup>";
  s += "</customObjects></chart>";
  TChartDoc d = ReadChartXml(s);
  EXPECT_EQ(d.colorRanges.size(), kMaxGaugeItems);
  EXPECT_EQ(d.objectGroups.size(), kMaxGaugeItems);
  ASSERT_EQ(d.alerts.size(), 1u);
  EXPECT_NE(d.alerts[0].find(u"gauge"), WideString::npos);
}
