#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ChartPlayer.h"
#include "ChartTestSupport.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"

using namespace dozo;
using namespace dozo::chart;
namespace fs = std::filesystem;

namespace {

struct TempFile {
  fs::path path;
  explicit TempFile(const std::string& text) {
    path = fs::temp_directory_path() / ("dozo_chart_" + std::to_string(std::rand()) + "_" + std::to_string(::getpid()) + ".xml");
    Write(text);
  }
  void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
  ~TempFile() { fs::remove(path); }
  WideString Vars() const {
    // As the host writes it: the name URL-encoded between the size placeholders.
    std::string enc;
    for (unsigned char c : path.string()) {
      char buf[4];
      if (std::isalnum(c) || c == '.' || c == '_' || c == '-') enc.push_back(char(c));
      else { std::snprintf(buf, sizeof buf, "%%%02X", c); enc += buf; }
    }
    return Utf8ToWide("&dataURL=" + enc + "&chartWidth=400&chartHeight=300");
  }
};

const char* kLinked =
    "<chart caption=\"Sales\" showValues=\"0\">"
    "<set label=\"2006\" value=\"30\" link=\"FSCommand:label=2006\"/>"
    "<set label=\"2007.5\" value=\"50\" link=\"FSCommand:label=2007&amp;dot;5\"/>"
    "<set label=\"2008\" value=\"40\"/></chart>";

const THitRegion& Item(const TChartRenderer& r, size_t i) { return r.DisplayList().hits.at(i); }
TPoint Centre(const TRect& rc) { return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2}; }

}  // namespace

TEST(ChartPlayer, FlashVarsDecodeTheDataFileName) {
  EXPECT_EQ(FlashVar(u"&dataURL=C%3A%5CTemp%5Cfc%20D1.xml&chartWidth=4", u"dataurl"), u"C:\\Temp\\fc D1.xml");
  EXPECT_EQ(FlashVar(u"&dataURL=%C3%A4%E2%82%AC.xml", u"dataURL"), u"\u00E4\u20AC.xml");
  EXPECT_EQ(FlashVar(u"&a=1", u"dataURL"), u"");
  EXPECT_EQ(FlashVar(u"&dataURL=100%&b=2", u"dataURL"), u"100%");  // a lone % stays
}

TEST(ChartPlayer, DrillTextCarriesTheValueLengthValueAndCaption) {
  struct { const char16_t* link; const char16_t* label; const char16_t* text; } cases[] = {
      {u"FSCommand:label=2007&dot;5", u"2007.5", u"6;2007&dot;52007&dot;5"},
      {u"FSCommand:label=2007", u"2007", u"4;20072007"},
      {u"FSCommand:label=", u"(blank)", u"0;(blank)"},
      {u"fscommand:LABEL=a&amp;b", u"a&b", u"3;a&amp;ba&amp;b"},
      {u"http://example.org/", u"x", u""},
  };
  for (auto& c : cases) EXPECT_EQ(DrillCommandText(c.link, c.label), c.text) << WideToUtf8(c.link);
}

TEST(ChartPlayer, PressAndReleaseOnALinkedColumnClicksThenCommands) {
  EnsureGuiApplication();
  TempFile f(kLinked);
  TChartRenderer r;
  r.SetSize(400, 300);
  r.SetMovie(u"FC_Column_2D");
  r.SetFlashVars(f.Vars());
  EXPECT_FALSE(r.Playing());
  ASSERT_EQ(r.DisplayList().hits.size(), 3u);
  std::vector<std::string> events;
  r.OnClick = [&] { events.push_back("click"); };
  r.OnFSCommand = [&](const WideString& cmd, const WideString& args) { events.push_back(WideToUtf8(cmd + u" " + args)); };
  const TPoint second = Centre(Item(r, 1).rect);
  r.MouseDown(second);
  r.MouseUp(second);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "label 6;2007&dot;52007&dot;5"}));
  // Pressed on one column and released on another: nothing.
  events.clear();
  r.MouseDown(Centre(Item(r, 0).rect));
  r.MouseUp(second);
  EXPECT_TRUE(events.empty());
  // The third column has no link.
  r.MouseDown(Centre(Item(r, 2).rect));
  r.MouseUp(Centre(Item(r, 2).rect));
  EXPECT_TRUE(events.empty());
  // Outside any item.
  r.MouseDown({2, 2});
  r.MouseUp({2, 2});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(r.ToolTextAt(second), u"2007.5, 50");
  EXPECT_EQ(r.ToolTextAt({2, 2}), u"");
}

TEST(ChartPlayer, AnchorsAnswerWithinFivePixels) {
  EnsureGuiApplication();
  TempFile f("<chart><categories><category label=\"a\"/><category label=\"b\"/></categories>"
             "<dataset seriesName=\"S\"><set value=\"1\" link=\"FSCommand:label=a\"/><set value=\"2\" link=\"FSCommand:label=b\"/></dataset></chart>");
  TChartRenderer r;
  r.SetSize(400, 300);
  r.SetMovie(u"FC_MS_LINE_2D");
  r.SetFlashVars(f.Vars());
  ASSERT_EQ(r.DisplayList().hits.size(), 2u);
  const TPoint at = Item(r, 1).at;
  int commands = 0;
  r.OnFSCommand = [&](const WideString&, const WideString& args) { ++commands; EXPECT_EQ(args, u"1;bb"); };
  r.MouseDown({at.X + 3, at.Y + 4});
  r.MouseUp({at.X + 3, at.Y + 4});
  EXPECT_EQ(commands, 1);
  r.MouseDown({at.X + 4, at.Y + 4});  // 5.7 px away
  r.MouseUp({at.X + 4, at.Y + 4});
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(r.ToolTextAt(at), u"S, b, 2");
}

TEST(ChartPlayer, AnUnreadableFileKeepsTheLastPictureWithAnAlert) {
  EnsureGuiApplication();
  TempFile f(kLinked);
  TChartRenderer r;
  r.SetSize(400, 300);
  r.SetMovie(u"FC_COLUMN_2D");
  r.SetFlashVars(f.Vars());
  const std::string before = DumpDisplayList(r.DisplayList());
  ASSERT_TRUE(r.Alerts().empty());
  f.Write("<chart><set value=\"1\"></chart");
  EXPECT_FALSE(r.Reload());
  EXPECT_EQ(DumpDisplayList(r.DisplayList()), before);
  ASSERT_EQ(r.Alerts().size(), 1u);
  EXPECT_NE(WideToUtf8(r.Alerts()[0]).find("cannot be read"), std::string::npos);
  // A URL is never fetched.
  r.SetFlashVars(u"&dataURL=http%3A%2F%2Fexample.org%2Fd.xml");
  EXPECT_EQ(DumpDisplayList(r.DisplayList()), before);
  EXPECT_EQ(r.Alerts().size(), 2u);
  // A resize lays the last data out again.
  r.SetSize(800, 600);
  EXPECT_EQ(r.DisplayList().width, 800);
  EXPECT_EQ(r.DisplayList().hits.size(), 3u);
}

TEST(ChartPlayer, PixelProbesOfBarLegendSwatchAndZeroLine) {
  EnsureGuiApplication();
  TempFile f("<chart showValues=\"0\"><categories><category label=\"a\"/><category label=\"b\"/></categories>"
             "<dataset seriesName=\"Up\" color=\"3366CC\"><set value=\"-20\"/><set value=\"40\" color=\"#DC3912\"/></dataset>"
             "<dataset seriesName=\"Down\"><set value=\"10\"/><set value=\"-5\"/></dataset></chart>");
  TChartRenderer r;
  r.SetSize(400, 300);
  r.SetMovie(u"FC_MS_BAR_2D");
  r.SetFlashVars(f.Vars());
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    TCanvas c(&img);
    r.PaintTo(c);
  }
  auto rgb = [&](TPoint p) { return img.pixel(p.X, p.Y) & 0xFFFFFF; };
  const auto& hits = r.DisplayList().hits;
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(rgb(Centre(hits[0].rect)), 0x3366CCu);  // the data set's colour
  EXPECT_EQ(rgb(Centre(hits[1].rect)), 0xDC3912u);  // the set's own colour wins
  EXPECT_EQ(rgb(Centre(hits[2].rect)), 0xF6BD0Fu);  // the palette's second colour
  // The legend swatch of "Down" and the zero line between the negative and positive bars.
  const TDisplayList& l = r.DisplayList();
  bool swatch = false, zero = false;
  for (const TPrim& p : l.prims) {
    if (p.kind == TPrimKind::Fill && p.rect.Width() == 10 && p.rect.Height() == 10 && p.color == ParseChartColor(u"F6BD0F")) {
      swatch = true;
      EXPECT_EQ(rgb(Centre(p.rect)), 0xF6BD0Fu);
    }
    if (p.kind == TPrimKind::Line && p.color == ParseChartColor(u"666666")) {
      zero = true;
      EXPECT_EQ(p.points[0].X, hits[0].rect.Right);  // the negative bar ends on it
      EXPECT_EQ(rgb({p.points[0].X, (p.points[0].Y + p.points[1].Y) / 2}), 0x666666u);
    }
  }
  EXPECT_TRUE(swatch);
  EXPECT_TRUE(zero);
}

namespace {

// A pixel of the item's own colour inside its bounds: clicking there hits what is drawn there.
std::optional<TPoint> PixelOfColour(const TChartRenderer& r, const THitRegion& h, QRgb colour) {
  QImage img(r.DisplayList().width, r.DisplayList().height, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    TCanvas c(&img);
    r.PaintTo(c, {0, 0});
  }
  const int cx = (h.rect.Left + h.rect.Right) / 2, cy = (h.rect.Top + h.rect.Bottom) / 2;
  std::optional<TPoint> best;
  int bestD = 1 << 30;
  for (int y = std::max(0, h.rect.Top); y < std::min(img.height(), h.rect.Bottom); ++y)
    for (int x = std::max(0, h.rect.Left); x < std::min(img.width(), h.rect.Right); ++x) {
      if ((img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) continue;
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < bestD) { bestD = d; best = TPoint{x, y}; }
    }
  return best;
}

}  // namespace

TEST(ChartPlayer, ClicksOnSlicesFunnelSlicesAndWaterfallBarsDrill) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  struct {
    const char16_t* movie;
    const char* fixture;
    const char16_t* label;
    QRgb colour;
    const char16_t* command;
  } cases[] = {
      {u"FC_PIE_2D", "pie", u"Food", 0xAFD8F8, u"4;FoodFood"},
      {u"FC_PIE_3D", "pie", u"Food", 0xAFD8F8, u"4;FoodFood"},
      {u"FC_DOUGHNUT_3D", "doughnut", u"Food", 0xAFD8F8, u"4;FoodFood"},
      {u"FC_FUNNEL", "funnel1", u"Trials", 0x8BBA00, u"6;TrialsTrials"},
      {u"FC_FUNNEL_2", "funnel2", u"Trials", 0x8BBA00, u"6;TrialsTrials"},
      {u"FC_WATERFALL", "waterfall", u"Sales", 0x8BBA00, u"5;SalesSales"},
      {u"FC_MS_COLUMN_3D_LINE_DY", "column3d_line", u"Q1", 0xAFD8F8, u"2;Q1Q1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.movie));
    std::ifstream in(data / "fixtures" / (std::string(c.fixture) + ".xml"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TempFile f(text);
    TChartRenderer r;
    r.SetSize(400, 300);
    r.SetMovie(c.movie);
    r.SetFlashVars(f.Vars());
    const THitRegion* item = nullptr;
    for (const THitRegion& h : r.DisplayList().hits)
      if (h.label == c.label && !h.link.empty()) item = &h;
    ASSERT_NE(item, nullptr);
    const std::optional<TPoint> at = PixelOfColour(r, *item, c.colour);
    ASSERT_TRUE(at.has_value());
    std::vector<std::string> events;
    r.OnClick = [&] { events.push_back("click"); };
    r.OnFSCommand = [&](const WideString& cmd, const WideString& args) { events.push_back(WideToUtf8(cmd + u" " + args)); };
    r.MouseDown(*at);
    r.MouseUp(*at);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "label " + WideToUtf8(c.command)}));
    // Every other item answers elsewhere: a press on one and a release on another does nothing.
    events.clear();
    r.MouseDown(*at);
    r.MouseUp({2, 2});
    EXPECT_TRUE(events.empty());
  }
}

TEST(ChartPlayer, SlicesOfNoValueStayInTheLegendAndOutOfThePie) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  TChartDoc doc = ReadChartFile((data / "fixtures" / "pie_negative.xml").string());
  for (TChartKind kind : {TChartKind::Pie, TChartKind::Doughnut3D, TChartKind::Funnel}) {
    TDisplayList list = LayoutChart(doc, kind, 400, 300);
    std::vector<WideString> hit;
    for (const THitRegion& h : list.hits) hit.push_back(h.label);
    EXPECT_EQ(hit, (std::vector<WideString>{u"North", u"West", u"Central"}));
    if (kind == TChartKind::Funnel) continue;
    int legendTexts = 0;
    for (const TPrim& p : list.prims)
      if (p.kind == TPrimKind::Text && (p.text == u"South" || p.text == u"East")) ++legendTexts;
    EXPECT_EQ(legendTexts, 2);
  }
}

TEST(ChartPlayer, CrowdedSliceLabelsNeverOverlap) {
  EnsureGuiApplication();
  for (int n : {40, 500}) {
    TDisplayList list = LayoutChart(ReadChartXml(charttest::ManySlicesXml(n)), TChartKind::Pie3D, 400, 300);
    std::vector<TRect> boxes;
    TCanvas measure;
    for (const TPrim& p : list.prims) {
      if (p.kind != TPrimKind::Text || p.text.rfind(u"Item", 0) != 0 || p.rect.Top > 240) continue;  // the legend is below
      measure.Font().SetName(u"Arial");
      measure.Font().SetSize(p.font.size);
      boxes.push_back({p.rect.Left, p.rect.Top, p.rect.Left + measure.TextWidth(p.text), p.rect.Top + measure.TextHeight(p.text)});
    }
    ASSERT_GT(boxes.size(), 10u);
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        TRect x;
        EXPECT_FALSE(IntersectRect(x, boxes[i], boxes[j])) << n << ": " << i << " and " << j;
      }
  }
}

TEST(ChartPlayer, TheGaugeMarkerShowsItsToolTextAndTheNeedleItsValue) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  TChartDoc doc = ReadChartFile((data / "fixtures" / "gauge51.xml").string());
  ASSERT_EQ(doc.dials.size(), 1u);
  ASSERT_EQ(doc.colorRanges.size(), 5u);
  ASSERT_EQ(doc.objectGroups.size(), 3u);
  TDisplayList list = LayoutChart(doc, TChartKind::Gauge, 300, 300);
  const THitRegion* marker = nullptr;
  const THitRegion* needle = nullptr;
  for (const THitRegion& h : list.hits) (h.point ? marker : needle) = &h;
  ASSERT_TRUE(marker && needle);
  EXPECT_EQ(HitTest(list, {marker->at.X + 7, marker->at.Y}), marker);  // within the marker's 9 px
  EXPECT_EQ(marker->toolText, u"Target: 10500");
  EXPECT_EQ(needle->toolText, u"8K");
  // Ticks in thousands from 0 to 12K.
  std::vector<WideString> ticks;
  for (const TPrim& p : list.prims)
    if (p.kind == TPrimKind::Text && (p.text == u"0" || (p.text.back() == u'K' && p.text.size() <= 3))) ticks.push_back(p.text);
  // The ticks, then the needle's value below the pivot.
  EXPECT_EQ(ticks, (std::vector<WideString>{u"0", u"2K", u"4K", u"6K", u"8K", u"10K", u"12K", u"8K"}));
}

TEST(ChartPlayer, WaterfallTotalsStandOnZeroAndSubtotalsFloatSinceTheLastTotal) {
  EnsureGuiApplication();
  const std::string sets =
      "<set label=\"Opening\" value=\"100\"/><set label=\"Sum\" isSum=\"1\"/><set label=\"A\" value=\"50\"/>"
      "<set label=\"B\" value=\"30\"/><set label=\"Sub\" isSum=\"1\" cumulative=\"0\"/>";
  TChartDoc doc = ReadChartXml("<chart showValues=\"0\">" + sets + "<set label=\"C\" value=\"-20\"/></chart>");
  TDisplayList list = LayoutChart(doc, TChartKind::Waterfall, 400, 300);
  std::vector<std::string> texts;
  for (const THitRegion& h : list.hits) texts.push_back(WideToUtf8(h.label + u"=" + h.valueText));
  // Without "showSumAtEnd" "0" a total closes the chart.
  ASSERT_EQ(texts, (std::vector<std::string>{"Opening=100", "Sum=100", "A=50", "B=30", "Sub=80", "C=-20", "Total=160"}));
  const auto& h = list.hits;
  EXPECT_EQ(h[1].rect.Bottom, h[0].rect.Bottom);  // a total from zero
  EXPECT_EQ(h[1].rect.Top, h[0].rect.Top);
  EXPECT_EQ(h[2].rect.Bottom, h[1].rect.Top);     // the next step starts where the total ends
  EXPECT_EQ(h[4].rect.Bottom, h[2].rect.Bottom);  // the subtotal spans the steps since the last total
  EXPECT_EQ(h[4].rect.Top, h[3].rect.Top);
  EXPECT_EQ(h[5].rect.Top, h[3].rect.Top);        // a falling step hangs from the running total
  EXPECT_EQ(h[6].rect.Bottom, h[0].rect.Bottom);
  EXPECT_EQ(h[6].rect.Top, h[5].rect.Bottom);
  doc.attrs[u"showsumatend"] = u"0";
  EXPECT_EQ(LayoutChart(doc, TChartKind::Waterfall, 400, 300).hits.size(), 6u);
  // A chart that ends in a total gets no second one.
  EXPECT_EQ(LayoutChart(ReadChartXml("<chart>" + sets + "</chart>"), TChartKind::Waterfall, 400, 300).hits.size(), 5u);
}

TEST(ChartPlayer, A3DColumnAnswersOnItsTopAndSideFacesOnly) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  TChartDoc doc = ReadChartFile((data / "fixtures" / "column3d.xml").string());
  TDisplayList list = LayoutChart(doc, TChartKind::Column3D, 400, 300);
  ASSERT_EQ(list.hits.size(), 12u);
  const THitRegion& h = list.hits[3];  // North, Q4: the tallest, nothing in front of its top
  ASSERT_EQ(h.polygon.size(), 6u);
  // The outline: front bottom left, front top left, back top left, back top right, back bottom right, front bottom right.
  const TPoint frontTopLeft = h.polygon[1], backTopRight = h.polygon[3], backBottomRight = h.polygon[4];
  const TPoint top{(frontTopLeft.X + backTopRight.X) / 2, (frontTopLeft.Y + backTopRight.Y) / 2};
  const TPoint side{backTopRight.X - 1, (backTopRight.Y + backBottomRight.Y) / 2};
  EXPECT_EQ(HitTest(list, top), &h);
  EXPECT_EQ(HitTest(list, side), &h);
  // Inside the bounds, but off the faces: above the front's left edge and below the back's right corner.
  EXPECT_EQ(HitTest(list, {frontTopLeft.X + 1, backTopRight.Y + 1}), nullptr);
  EXPECT_NE(HitTest(list, {backTopRight.X - 1, h.rect.Bottom - 1}), &h);
}

TEST(ChartPlayer, TheMoviesOfSlicesGaugesAnd3DLooks) {
  const std::pair<const char16_t*, TChartKind> cases[] = {
      {u"FC_PIE_2D", TChartKind::Pie}, {u"Charts/fc_pie_3d.swf", TChartKind::Pie3D},
      {u"FC_DOUGHNUT_2D", TChartKind::Doughnut}, {u"FC_DOUGHNUT_3D", TChartKind::Doughnut3D},
      {u"FC_FUNNEL", TChartKind::Funnel}, {u"FC_FUNNEL_2.swf", TChartKind::Funnel2}, {u"FC_WATERFALL", TChartKind::Waterfall},
      {u"FC_FI2_ANGULAR_5", TChartKind::Gauge}, {u"FC_FI2_ANGULAR_6", TChartKind::Gauge},
      {u"FC_FI2_ANGULAR_51", TChartKind::Gauge}, {u"C:\\m\\FC_FI2_ANGULAR_52.swf", TChartKind::Gauge},
      {u"FC_COLUMN_3D", TChartKind::Column3D}, {u"FC_MS_COLUMN_3D", TChartKind::Column3D},
      {u"FC_STACKED_COLUMN_3D", TChartKind::StackedColumn3D}, {u"FC_STACKED_BAR_3D", TChartKind::StackedBar3D},
      {u"FC_MS_COLUMN_LINE_3D", TChartKind::Combi3D}, {u"FC_MS_COLUMN_3D_LINE_DY", TChartKind::Combi3DDualY},
      {u"FC_STACKED_COLUMN_3D_LINE_DY", TChartKind::StackedColumn3DLineDualY}, {u"FC_FI2_ANGULAR_7", TChartKind::Unknown},
  };
  for (const auto& [movie, kind] : cases) EXPECT_EQ(KindOfMovie(movie), kind) << WideToUtf8(movie);
}

TEST(ChartPlayer, StackedColumns3DWithALineOnTheSecondAxis) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  TChartDoc doc = ReadChartFile((data / "fixtures" / "dualy.xml").string());
  TDisplayList list = LayoutChart(doc, TChartKind::StackedColumn3DLineDualY, 400, 300);
  // Two stacked series of three columns with faces, then the line's three points last.
  ASSERT_EQ(list.hits.size(), 9u);
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(list.hits[c].polygon.size(), 6u);
    EXPECT_EQ(list.hits[3 + c].polygon[0].Y, list.hits[c].polygon[1].Y) << "B stands on A in category " << c;
    EXPECT_TRUE(list.hits[6 + c].point);
  }
  // The line is drawn after every face, in front of them.
  size_t lastFace = 0, line = 0;
  for (size_t i = 0; i < list.prims.size(); ++i) {
    if (list.prims[i].kind == TPrimKind::Polygon) lastFace = i;
    if (list.prims[i].kind == TPrimKind::Polyline) line = i;
  }
  EXPECT_GT(line, lastFace);
  // The share ticks on the right are the second axis' texts.
  bool percent = false;
  for (const TPrim& p : list.prims) percent = percent || (p.kind == TPrimKind::Text && p.text == u"30%");
  EXPECT_TRUE(percent);
}
