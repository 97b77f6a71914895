#include <gtest/gtest.h>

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
    if (n.ok) EXPECT_DOUBLE_EQ(v, n.value);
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
