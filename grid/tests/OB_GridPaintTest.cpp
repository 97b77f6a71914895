// A plain grid (caption row, 20 rows, 6 columns of mixed types) taken from the back buffer and
// compared pixel for pixel with the golden images beside this test. Set DOZO_UPDATE_GOLDEN=1 to
// rewrite them after an intended change.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "GridTestSupport.h"
#include "GroupTestSupport.h"
#include "RtlMath.h"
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
  if (std::getenv("DOZO_UPDATE_GOLDEN")) { ASSERT_TRUE(actual.save(QString::fromStdString(golden.string()), "PNG")); }
  QImage expect(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expect.isNull()) << golden;
  EXPECT_EQ(actual, expect.convertToFormat(QImage::Format_RGB32)) << golden;
}

INSTANTIATE_TEST_SUITE_P(Zooms, GridPaint, ::testing::Values(100, 200));

// The same plain grid with the grid's own column, data-row, root and caption-row classes.
namespace {

QImage RenderReal(int32_t percent) {
  using namespace dozo::grouptest;
  auto storage = MakeMixedStorage(20);
  const TobShowOptions saved = TGroupGrid::ShowDefaults;
  TGroupGrid::ShowDefaults = {soVertLines, soHorzLines, soColumnHeader};
  TGroupHost host(560 * percent / 100, 400 * percent / 100);
  TGroupGrid& g = host.MakeGrid();
  TGroupGrid::ShowDefaults = saved;
  g.Locality->SetLCID(1033);
  g.SetScrollBarsKind(sbkNone);
  if (percent != 100) {
    // A larger screen: the grid's font and the widths grow with it.
    TFont f = g.Font();
    f.SetHeight(MulDiv(f.Height(), percent, 100));
    g.SetFont(f);
  }
  g.Open(*storage, {u"Number", u"Name", u"Amount", u"Date", u"Done", u"Note"}, 85 * percent / 100);
  // The column captions are the caption row of band mode: one band holds the six columns.
  g.BeginUpdate();
  g.ShowBands = true;
  auto* band = new TobgListBand(&g);
  g.Bands.Add(band);
  int32_t width = 0;
  for (int i = 0; i < g.Cols.Count(); ++i) {
    auto* col = g.Column(i);
    col->RowIndex = 0;
    col->ColIndex = i;
    band->AddColumn(col);
    width += col->Width;
  }
  band->Width = width;
  g.Captions->Visible = true;
  g.BandCaptions = g.Captions->BandCaptions.get();
  g.BandCaptions->Visible = false;
  g.EndUpdate();
  g.Relayout();
  return GridImage(g);
}

}  // namespace

TEST_P(GridPaint, APlainGridOfTheGridsOwnClassesMatchesTheGoldenImage) {
  const int32_t percent = GetParam();
  const std::string problem =
      dozo::grouptest::CompareGolden(RenderReal(percent), "plain_grid_real_" + std::to_string(percent) + ".png");
  EXPECT_EQ(problem, "");
}
