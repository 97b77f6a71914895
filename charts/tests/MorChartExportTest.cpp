#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChartLayout.h"
#include "GuiCanvas.h"
#include "MorApplication.h"
#include "MorChartExport.h"
#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "UiApplication.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

TMorChartSeriesDef* Def(const char* id) {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  for (int c = 0; c < cats->Count(); ++c)
    for (int d = 0; d < cats->Items(c)->SeriesDefs()->Count(); ++d)
      if (cats->Items(c)->SeriesDefs()->Items(d)->Id() == id) return cats->Items(c)->SeriesDefs()->Items(d);
  ADD_FAILURE() << "no definition " << id;
  return nullptr;
}

QRgb Rgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

class MorChartExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupMorChart();
    StartupMorChartGallery();
    if (GetChartGallery()->IsEmpty()) {
      ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
    }
    manager.Initialize(MorApplication::GetApplication(), nullptr);
    flash.SetBounds(0, 0, 400, 300);
    chart.AddSeries(Def("FC_COLUMN_2D"));
    chart.OnCalcChartData = [this](TObject*) {
      for (auto [label, v] : {std::pair{u"A", 2.0}, std::pair{u"B", 5.0}})
        chart.GetDataGroups()->AddGroupWithValues(Variant(label), u"", u"", v, 0, 0, afSum, apNone, false);
    };
    chart.SetPreviewControl(&flash);
  }

  // The first column of the chart's data file laid out at a size, and the colour it is filled with.
  std::pair<TRect, QRgb> FirstColumn(int w, int h) {
    const chart::TDisplayList list =
        chart::LayoutChart(chart::ReadChartFile(chart.GetDataFileName()), chart::TChartKind::Column, w, h);
    EXPECT_FALSE(list.hits.empty());
    if (list.hits.empty()) return {};
    const TRect r = list.hits[0].rect;
    for (const chart::TPrim& p : list.prims)
      if (p.kind == chart::TPrimKind::Fill && p.rect == r) return {r, Rgb(p.color)};
    ADD_FAILURE() << "no fill for the first column";
    return {r, 0};
  }

  TMorChartMngr manager;
  TMorFlash flash;
  TMorFusionChart chart;
};

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TEST_F(MorChartExportTest, EveryMethodReturnsTheControlsPictureAtOnce) {
  for (TMorExportMethod method : {emPopupImage, emBrowser, emBackgroundRendering}) {
    SCOPED_TRACE(int(method));
    manager.SetExportMethod(method);
    EXPECT_EQ(flash.WMode(), u"Window");  // until the background road sets it
    TBitmap bitmap;
    chart.RenderToBitmap(&bitmap);
    EXPECT_FALSE(chart.Rendering());
    ASSERT_EQ(bitmap.Width(), 400);
    ASSERT_EQ(bitmap.Height(), 300);
    const auto [column, colour] = FirstColumn(400, 300);
    const TPoint c = Centre(column);
    EXPECT_EQ(bitmap.Image().pixel(c.X, c.Y) & 0xFFFFFF, colour & 0xFFFFFF);
    // Written as a 24-bit bitmap.
    const TBytes bmp = bitmap.SaveToBytes();
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp[28], 24);
    // The private copy played the original's file and left it where it was.
    EXPECT_TRUE(fs::exists(chart.GetDataFileName()));
    std::ifstream in(chart.GetDataFileName(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("animation=\"0\""), std::string::npos);
  }
  EXPECT_EQ(flash.WMode(), u"Transparent");  // after the background road
}

TEST_F(MorChartExportTest, RenderingEndsAlsoWhenTheCalculationFails) {
  for (TMorExportMethod method : {emBackgroundRendering, emPopupImage, emBrowser}) {
    manager.SetExportMethod(method);
    bool renderingSeen = false;
    chart.OnCalcChartData = [&](TObject*) {
      renderingSeen = chart.Rendering();
      throw Exception(u"no data");
    };
    TBitmap bitmap;
    EXPECT_THROW(chart.RenderToBitmap(&bitmap), Exception);
    EXPECT_TRUE(renderingSeen);
    EXPECT_FALSE(chart.Rendering());
  }
}

TEST_F(MorChartExportTest, NothingWithoutABitmapOrAControl) {
  chart.RenderToBitmap(nullptr);
  TMorFusionChart loose;
  TBitmap bitmap(5, 5);
  loose.RenderToBitmap(&bitmap);
  loose.DrawToCanvas(&bitmap.Canvas(), {0, 0, 5, 5}, &bitmap);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_FALSE(loose.Rendering());
}

TEST_F(MorChartExportTest, DrawnIntoALargerRectangleTheSmallPictureIsScaled) {
  chart.RefreshChart(true);
  TBitmap small(200, 150), target(400, 300);
  chart.DrawToCanvas(&target.Canvas(), {0, 0, 400, 300}, &small);
  const auto [column, colour] = FirstColumn(200, 150);
  const TPoint c = Centre(column);
  EXPECT_EQ(small.Image().pixel(c.X, c.Y) & 0xFFFFFF, colour & 0xFFFFFF);
  EXPECT_EQ(target.Image().pixel(2 * c.X, 2 * c.Y) & 0xFFFFFF, colour & 0xFFFFFF);
  // Outside the scaled column the target shows the chart's white background, not the column.
  EXPECT_NE(target.Image().pixel(2 * column.Right + 6, 2 * c.Y) & 0xFFFFFF, colour & 0xFFFFFF);
}

TEST_F(MorChartExportTest, ChartPicturesWriteAsPngBmpAndJpeg) {
  manager.SetExportMethod(emPopupImage);
  TBitmap bitmap;
  chart.RenderToBitmap(&bitmap);
  TPngImage png;
  png.SetImage(bitmap.Image());
  TJPEGImage jpeg;
  jpeg.SetImage(bitmap.Image());
  const std::pair<TBytes, const char*> files[] = {{png.SaveToBytes(), "PNG"}, {bitmap.SaveToBytes(), "BMP"}, {jpeg.SaveToBytes(), "JPG"}};
  for (const auto& [bytes, format] : files) {
    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes.data(), int(bytes.size()), format)) << format;
    EXPECT_EQ(back.size(), QSize(400, 300)) << format;
  }
}

TEST(MorChartExporters, TheirCaptionAndPrivateCopy) {
  EnsureUiApplication();
  TBMPExporter popup;
  TIEBMPExporter browser;
  EXPECT_EQ(popup.Caption(), u"Exporting chart. Please wait...");
  EXPECT_EQ(browser.Caption(), u"Exporting chart. Please wait...");
  EXPECT_EQ(popup.Chart().PreviewControl(), nullptr);
}

}  // namespace
