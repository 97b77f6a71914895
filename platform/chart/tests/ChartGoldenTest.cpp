// Every kind drawn at two sizes: the display list as text and the picture must match the
// committed goldens (DOZO_UPDATE_GOLDEN=1 writes them afresh).
#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChartLayout.h"
#include "ChartTestSupport.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"

using namespace dozo;
using namespace dozo::chart;
namespace fs = std::filesystem;

namespace {

struct Case {
  const char* name;
  const char* movie;
};

const Case kCases[] = {
    {"column1", "FC_COLUMN_2D"},          {"column3", "FC_MS_COLUMN_2D"},
    {"stacked", "FC_MS_STACKED_COLUMN_2D"}, {"bar", "FC_BAR_2D"},
    {"stackedbar", "FC_STACKED_BAR_2D"},  {"line_dashed", "FC_LINE"},
    {"line_break", "FC_LINE"},            {"spline", "FC_SPLINE"},
    {"area", "FC_AREA_2D"},               {"stackedarea", "FC_STACKED_AREA_2D"},
    {"splinearea", "FC_MS_SPLINE_AREA"},  {"combi", "FC_MS_COMBI_2D"},
    {"dualy", "FC_MS_STACKED_COLUMN_2D_LINE_DY"}, {"multiaxis", "FC_MULTI_AXIS_LINE"},
    {"negative", "FC_MS_COLUMN_2D"},      {"onepoint", "FC_LINE"},
    {"nodata", "FC_COLUMN_2D"},           {"longlabels", "FC_COLUMN_2D"},
    {"dede", "FC_COLUMN_2D"},             {"limits", "FC_COLUMN_2D"},
    {"styled", "FC_COLUMN_2D"},           {"gradient", "FC_COLUMN_2D"},
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void CheckGolden(const std::string& name, const TChartDoc& doc, TChartKind kind,
                 std::initializer_list<std::pair<int, int>> sizes = {{400, 300}, {800, 600}}) {
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  const bool update = std::getenv("DOZO_UPDATE_GOLDEN") != nullptr;
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(name + " " + std::to_string(w));
    TDisplayList list = LayoutChart(doc, kind, w, h);
    QImage img = charttest::Render(list);
    const std::string base = name + "_" + std::to_string(w) + "x" + std::to_string(h);
    const fs::path png = data / "golden" / (base + ".png"), txt = data / "golden" / (base + ".txt");
    const std::string dump = DumpDisplayList(list);
    if (update) {
      img.save(QString::fromStdString(png.string()));
      std::ofstream(txt, std::ios::binary) << dump;
    }
    EXPECT_EQ(dump, Slurp(txt));
    QImage expect(QString::fromStdString(png.string()));
    ASSERT_FALSE(expect.isNull()) << png;
    EXPECT_EQ(charttest::DifferentPixels(img, expect.convertToFormat(QImage::Format_RGB32)), 0);
  }
}

}  // namespace

TEST(ChartGolden, EveryKindAtTwoSizes) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  for (const Case& c : kCases) {
    TChartDoc doc = ReadChartFile((data / "fixtures" / (std::string(c.name) + ".xml")).string());
    CheckGolden(c.name, doc, KindOfMovie(Utf8ToWide(c.movie)));
  }
}

TEST(ChartGolden, GeneratedDataSets) {
  EnsureGuiApplication();
  CheckGolden("many_points", ReadChartXml(charttest::ManyPointsXml(10000)), TChartKind::Line);
  CheckGolden("legend_bottom", ReadChartXml(charttest::ManySeriesXml(30, "")), TChartKind::Column);
  CheckGolden("legend_right", ReadChartXml(charttest::ManySeriesXml(30, "RIGHT")), TChartKind::Column);
  CheckGolden("labels_rotated", ReadChartXml(charttest::ManyLabelsXml(20, "labelDisplay=\"Rotate\" labelStep=\"2\"")), TChartKind::Column);
  CheckGolden("labels_slanted", ReadChartXml(charttest::ManyLabelsXml(20, "labelDisplay=\"Rotate\" slantLabels=\"1\" labelStep=\"3\"")), TChartKind::Column);
  CheckGolden("labels_auto", ReadChartXml(charttest::ManyLabelsXml(60, "")), TChartKind::Column);
}

TEST(ChartGolden, SlicesFunnelsWaterfallsAnd3D) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  const Case cases[] = {
      {"pie", "FC_PIE_2D"}, {"pie", "FC_PIE_3D"}, {"doughnut", "FC_DOUGHNUT_2D"}, {"doughnut", "FC_DOUGHNUT_3D"},
      {"pie_one", "FC_PIE_2D"}, {"pie_one", "FC_DOUGHNUT_3D"}, {"pie_negative", "FC_PIE_2D"},
      {"funnel1", "FC_FUNNEL"}, {"funnel2", "FC_FUNNEL_2"}, {"waterfall", "FC_WATERFALL"},
      {"column3d", "FC_MS_COLUMN_3D"}, {"stacked3d", "FC_STACKED_COLUMN_3D"}, {"stacked3d", "FC_STACKED_BAR_3D"},
      {"column3d_line", "FC_MS_COLUMN_3D_LINE_DY"},
  };
  for (const Case& c : cases) {
    TChartDoc doc = ReadChartFile((data / "fixtures" / (std::string(c.name) + ".xml")).string());
    std::string movie = c.movie;
    for (auto& ch : movie) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    CheckGolden(std::string(c.name) + "_" + movie.substr(3), doc, KindOfMovie(Utf8ToWide(c.movie)));
  }
  CheckGolden("pie_crowded", ReadChartXml(charttest::ManySlicesXml(40)), TChartKind::Pie);
  CheckGolden("doughnut_legend_right", ReadChartXml("<chart legendPosition=\"RIGHT\"" + charttest::ManySlicesXml(40).substr(6)),
              TChartKind::Doughnut);
}

TEST(ChartGolden, GaugesAtTheirDesignSizeAndWider) {
  EnsureGuiApplication();
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  const Case cases[] = {{"gauge5", "FC_FI2_ANGULAR_5"}, {"gauge6", "FC_FI2_ANGULAR_6"},
                        {"gauge51", "FC_FI2_ANGULAR_51"}, {"gauge52", "FC_FI2_ANGULAR_52"}};
  for (const Case& c : cases) {
    TChartDoc doc = ReadChartFile((data / "fixtures" / (std::string(c.name) + ".xml")).string());
    CheckGolden(c.name, doc, KindOfMovie(Utf8ToWide(c.movie)), {{300, 300}, {600, 400}});
  }
}
