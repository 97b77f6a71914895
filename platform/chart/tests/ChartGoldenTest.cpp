// Every kind drawn at two sizes: the display list as text and the picture must match the
// committed goldens (DOZO_UPDATE_GOLDEN=1 writes them afresh).
#include <gtest/gtest.h>

#include <QImage>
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

void CheckGolden(const std::string& name, const TChartDoc& doc, TChartKind kind) {
  const fs::path data = std::getenv("DOZO_TEST_DATA");
  const bool update = std::getenv("DOZO_UPDATE_GOLDEN") != nullptr;
  for (auto [w, h] : {std::pair{400, 300}, std::pair{800, 600}}) {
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
