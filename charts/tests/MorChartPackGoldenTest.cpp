// Charts of the chart component drawn with the label layout and the themes; each picture must
// match its committed golden (DOZO_UPDATE_GOLDEN=1 writes them afresh).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "MorChartPack.h"

using namespace dozo;
using namespace dozo::chart;
namespace fs = std::filesystem;

namespace {

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

void CheckGolden(const std::string& name, TChart& chart) {
  QImage img(chart.Width(), chart.Height(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    TCanvas dc(&img);
    chart.Paint(dc);
  }
  const fs::path png = fs::path(std::getenv("DOZO_TEST_DATA")) / "golden" / (name + ".png");
  if (std::getenv("DOZO_UPDATE_GOLDEN")) {
    fs::create_directories(png.parent_path());
    img.save(QString::fromStdString(png.string()));
  }
  QImage expect(QString::fromStdString(png.string()));
  ASSERT_FALSE(expect.isNull()) << png;
  EXPECT_EQ(DifferentPixels(img, expect.convertToFormat(QImage::Format_RGB32)), 0) << name;
}

class ChartPackGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    chart.SetLabelLayout(std::make_shared<TAxisLabelLayout>());
    chart.SetWidth(400);
    chart.SetHeight(300);
  }
  void Bars(int series, std::initializer_list<const char16_t*> labels) {
    for (int k = 0; k < series; ++k) {
      auto* s = chart.AddSeries<TBarSeries>();
      int i = 0;
      for (const char16_t* l : labels) s->Add(10 + ((i++ * 7 + k * 5) % 13) * 3, l);
    }
  }
  TChart chart;
};

TEST_F(ChartPackGolden, BarsUnderTheFourThemes) {
  for (const char16_t* theme : {u"STANDARD", u"CLASSIC", u"CORPORATE", u"DEFAULT"}) {
    chart.ClearSeries();
    chart.SetView3D(true);
    Bars(3, {u"North", u"South", u"East", u"West"});
    ApplyChartTheme(chart, theme, u"");
    CheckGolden("bars_" + WideToUtf8(theme), chart);
  }
}

TEST_F(ChartPackGolden, OneSeriesTakesTheThemeColoursPerPointAndFFHidesTheGrid) {
  Bars(1, {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun"});
  ApplyChartTheme(chart, u"CORPORATE", u"FF");
  CheckGolden("bars_points_ff", chart);
}

TEST_F(ChartPackGolden, TwoLevelLabels) {
  Bars(1, {u"2024\rQ1", u"2024\rQ2", u"2024\rQ3", u"2024\rQ4", u"2025\rQ1", u"2025\rQ2", u"Next year\rPlan"});
  chart.BottomAxis().SetLabelsMode(5);
  CheckGolden("labels_mode5", chart);
}

TEST_F(ChartPackGolden, RotatedLabels) {
  for (int mode : {3, 4}) {
    chart.ClearSeries();
    Bars(2, {u"Accounting", u"Sales\rEurope", u"Research", u"Marketing", u"Support", u"Logistics"});
    chart.BottomAxis().SetLabelsMode(mode);
    CheckGolden("labels_mode" + std::to_string(mode), chart);
  }
}

TEST_F(ChartPackGolden, WordsStackedAndAutoRotated) {
  Bars(1, {u"Sales  Europe", u"Sales North America", u"Research and development", u"Head office"});
  chart.BottomAxis().SetLabelsMode(2);
  CheckGolden("labels_mode2", chart);
  chart.ClearSeries();
  auto* s = chart.AddSeries<TLineSeries>();
  s->SetSeriesColor(RGB(0, 84, 166));
  for (int i = 0; i < 20; ++i) s->Add(i * i % 17, u"Category " + Utf8ToWide(std::to_string(i)));
  chart.BottomAxis().SetAutoRotate(true);
  CheckGolden("labels_autorotate", chart);
  EXPECT_GT(chart.BottomAxis().UsedMode(), 1);
}

TEST_F(ChartPackGolden, ThreeDimensionalChartWithItsWalls) {
  chart.SetView3D(true);
  chart.SetChart3DPercent(20);
  chart.BackWall().SetColor(RGB(240, 240, 220));
  chart.LeftWall().SetColor(RGB(200, 220, 240));
  chart.BottomWall().SetColor(RGB(220, 200, 240));
  auto* bars = chart.AddSeries<TBarSeries>();
  bars->SetColorEachPoint(true);
  for (int i = 0; i < 5; ++i) bars->Add(5 + i * 4, u"Item " + Utf8ToWide(std::to_string(i + 1)));
  auto* line = chart.AddSeries<TLineSeries>();
  line->SetSeriesColor(RGB(200, 0, 0));
  for (int i = 0; i < 5; ++i) line->Add(20 - i * 3);
  CheckGolden("walls_3d", chart);
}

TEST_F(ChartPackGolden, OtherSeriesKinds) {
  auto* area = chart.AddSeries<TAreaSeries>();
  area->SetSeriesColor(RGB(139, 186, 0));
  for (int i = 0; i < 6; ++i) area->Add(3 + (i * 5) % 7, u"W" + Utf8ToWide(std::to_string(i + 1)));
  auto* line = chart.AddSeries<TLineSeries>();
  line->SetSeriesColor(RGB(0, 0, 160));
  for (int i = 0; i < 6; ++i) line->Add(8 - i);
  CheckGolden("area_line", chart);

  chart.ClearSeries();
  auto* h = chart.AddSeries<THorizBarSeries>();
  h->SetColorEachPoint(true);
  for (const char16_t* l : {u"Alpha", u"Beta\rsecond line", u"Gamma"}) h->Add(h->Count() * 4 + 6, l);
  chart.LeftAxis().SetLabelsMultiLine(true);
  CheckGolden("horizbar", chart);

  chart.ClearSeries();
  auto* pie = chart.AddSeries<TPieSeries>();
  for (int i = 0; i < 5; ++i) pie->Add(i + 1);
  CheckGolden("pie", chart);

  chart.ClearSeries();
  Bars(2, {u"A", u"B", u"C"});
  chart.SetMonochrome(true);
  CheckGolden("monochrome", chart);
}

}  // namespace
