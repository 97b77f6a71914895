// A plain grid (caption row, 20 rows, 6 columns of mixed types) taken from the back buffer and
// compared pixel for pixel with the golden images beside this test. Set DOZO_UPDATE_GOLDEN=1 to
// rewrite them after an intended change.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "GridTestSupport.h"
#include "OB_Grid.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

namespace fs = std::filesystem;

// Everything that has a size in pixels grows with the zoom.
void Zoom(TTestGrid& g, int32_t percent) {
  g.BeginUpdate();
  g.SetScreenZoom(percent);
  for (int i = 0; i < g.Cols.Count(); ++i) g.Column(i)->SetWidth(g.Column(i)->Width * percent / 100);
  g.EndUpdate();
}

QImage Render(int32_t percent) {
  auto storage = MakeMixedStorage(20);
  TTestHost host(560 * percent / 100, 400 * percent / 100);
  TTestGrid& g = host.MakeGrid();
  g.Locality->SetLCID(1033);
  g.SetScrollBarsKind(sbkNone);
  g.Open(*storage, 85);
  Zoom(g, percent);
  return g.BackBuffer.Image().convertToFormat(QImage::Format_RGB32);
}

class GridPaint : public ::testing::TestWithParam<int32_t> {};

}  // namespace

TEST_P(GridPaint, APlainGridMatchesTheGoldenImage) {
  const int32_t percent = GetParam();
  const QImage actual = Render(percent);
  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path golden = fs::path(data) / ("plain_grid_" + std::to_string(percent) + ".png");
  if (std::getenv("DOZO_UPDATE_GOLDEN")) ASSERT_TRUE(actual.save(QString::fromStdString(golden.string()), "PNG"));
  QImage expect(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expect.isNull()) << golden;
  EXPECT_EQ(actual, expect.convertToFormat(QImage::Format_RGB32)) << golden;
}

INSTANTIATE_TEST_SUITE_P(Zooms, GridPaint, ::testing::Values(100, 200));
