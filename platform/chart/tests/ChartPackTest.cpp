// The chart component on its own: sizes lay it out again, points take their colours by the
// series' rules, the 3D canvas projects depth, and without a label layout the axes still draw
// their labels.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "ChartPack.h"
#include "GuiApplication.h"
#include "GuiText.h"

using namespace dozo;
using namespace dozo::chart;

namespace {

TEST(ChartPack, AChangeOfSizeLaysTheChartOutAgain) {
  TChart chart;
  const int before = chart.LayoutCount();
  chart.SetHeight(chart.Height());  // the same size: nothing to do
  EXPECT_EQ(chart.LayoutCount(), before);
  chart.SetHeight(chart.Height() - 1);
  chart.SetHeight(chart.Height() + 1);
  chart.SetWidth(123);
  EXPECT_EQ(chart.LayoutCount(), before + 3);
  EXPECT_EQ(chart.Width(), 123);
}

TEST(ChartPack, PointColoursFollowOwnColourThenEachPointThenTheSeries) {
  TChart chart;
  chart.SetPalette({clRed, clLime, clBlue});
  TChartSeries* s = chart.AddSeries<TBarSeries>();
  EXPECT_EQ(s->SeriesColor(), clRed);  // the palette's first colour
  EXPECT_EQ(chart.AddSeries<TLineSeries>()->SeriesColor(), clLime);
  s->SetSeriesColor(clYellow);
  for (int i = 0; i < 4; ++i) s->Add(i);
  s->SetValueColor(1, clFuchsia);
  EXPECT_EQ(s->PointColor(chart, 0), clYellow);
  EXPECT_EQ(s->PointColor(chart, 1), clFuchsia);
  s->SetColorEachPoint(true);
  EXPECT_EQ(s->PointColor(chart, 0), clRed);
  EXPECT_EQ(s->PointColor(chart, 3), clRed);  // the palette wraps
  EXPECT_EQ(s->PointColor(chart, 1), clFuchsia);
  EXPECT_TRUE(TPieSeries().ColorEachPoint());
  EXPECT_EQ(DefaultChartPackPalette().size(), 23u);
}

TEST(ChartPack, DepthMovesUpAndRightOnlyIn3D) {
  TCanvas3D c;
  EXPECT_EQ(c.Calc3DPos(10, 20, 5), (TPoint{10, 20}));
  c.Set3D(true);
  EXPECT_EQ(c.Calc3DPos(10, 20, 5), (TPoint{15, 15}));
  EXPECT_EQ(c.FontPixelsPerInch(), 96);
}

TEST(ChartPack, AxesKeepTheirSettings) {
  TChart chart;
  EXPECT_TRUE(chart.BottomAxis().Horizontal());
  EXPECT_FALSE(chart.BottomAxis().OtherSide());
  EXPECT_TRUE(chart.TopAxis().OtherSide());
  EXPECT_FALSE(chart.RightAxis().Visible());
  chart.LeftAxis().SetLabelsAngle(-45);
  EXPECT_EQ(chart.LeftAxis().LabelsAngle(), 315);
  chart.LeftAxis().SetLabelsMode(9);  // no such mode
  EXPECT_EQ(chart.LeftAxis().LabelsMode(), 0);
  EXPECT_EQ(ModeAngle(0, 90), 90);
  EXPECT_EQ(ModeAngle(3, 90), 315);
  EXPECT_EQ(ModeAngle(4, 90), 270);
  EXPECT_EQ(ModeAngle(5, 90), 0);
  // Without a layout there is nothing to choose by.
  chart.SetLabelLayout(nullptr);
  chart.BottomAxis().SetLabelsMode(2);
  EXPECT_EQ(chart.BottomAxis().ChooseMode({u"a", u"b"}, {0, 1}), 2);
}

// Records the texts the chart draws.
class TTextLog : public TCanvas3D {
 public:
  void TextOut3D(int32_t x, int32_t y, int32_t z, std::u16string_view text) override {
    texts.push_back(WideToUtf8(WideString(text)));
    TCanvas3D::TextOut3D(x, y, z, text);
  }
  std::vector<std::string> texts;
};

TEST(ChartPack, WithoutALabelLayoutTheAxesDrawPlainLabels) {
  EnsureGuiApplication();
  TChart chart;
  chart.SetLabelLayout(nullptr);
  auto log = std::make_unique<TTextLog>();
  TTextLog* texts = log.get();
  chart.SetCanvas(std::move(log));
  TChartSeries* s = chart.AddSeries<TBarSeries>();
  s->Add(4, u"one");
  s->Add(8, u"two");
  QImage img(chart.Width(), chart.Height(), QImage::Format_RGB32);
  img.fill(Qt::black);
  TCanvas dc(&img);
  chart.Paint(dc);
  dc.ReleasePainter();
  EXPECT_NE(std::find(texts->texts.begin(), texts->texts.end(), "one"), texts->texts.end());
  EXPECT_NE(std::find(texts->texts.begin(), texts->texts.end(), "two"), texts->texts.end());
  EXPECT_NE(std::find(texts->texts.begin(), texts->texts.end(), "0"), texts->texts.end());  // a value label
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // the chart's background
  // A chart too small for its axes draws only its background.
  chart.SetWidth(20);
  chart.SetHeight(20);
  texts->texts.clear();
  chart.Paint(dc);
  EXPECT_TRUE(texts->texts.empty());
}

TEST(ChartPack, MonochromeDrawsGreys) {
  EnsureGuiApplication();
  TChart chart;
  chart.SetLabelLayout(nullptr);
  chart.SetMonochrome(true);
  auto* pie = chart.AddSeries<TPieSeries>();
  pie->Add(1, u"", clRed);
  QImage img(chart.Width(), chart.Height(), QImage::Format_RGB32);
  TCanvas dc(&img);
  chart.Paint(dc);
  dc.ReleasePainter();
  const QRgb c = img.pixel(chart.Width() / 2, chart.Height() / 2);
  EXPECT_EQ(qRed(c), qGreen(c));
  EXPECT_EQ(qGreen(c), qBlue(c));
  EXPECT_NE(qRed(c), 255);
}

}  // namespace
