// Chart pictures read back by independent readers: poppler's pdfinfo and pdfimages, qpdf's
// check, libjpeg's djpeg. A reader that is not installed skips its test, naming it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <regex>
#include <sstream>

#include "ExportFrameRoot.h"
#include "ExportTestGrid.h"
#include "GuiGraphic.h"
#include "UiApplication.h"
#include "uExport.h"

namespace dozo {
namespace {

using exporttest::FindTool;
using exporttest::RunCommand;

// A 400 x 300 picture with a red left half, so a scaled or shifted image would show.
TBitmap ChartBitmap() {
  TBitmap b(400, 300);
  b.Canvas().FillRectWith(Rect(0, 0, 200, 300), TColor(0x000000FF));
  b.Canvas().FillRectWith(Rect(200, 0, 400, 300), TColor(0x00FF8000));
  return b;
}

class ChartPictures : public ::testing::Test {
 protected:
  exporttest::TExportFrameRoot dirs{"dozo-chart-pictures"};
  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
  }
  void TearDown() override { dirs.Leave(); }
};

TEST_F(ChartPictures, NoBitmapOrAnEmptyOneWritesNothing) {
  const std::string pdf = dirs.Doc("c.pdf"), jpg = dirs.Doc("c.jpg");
  EXPECT_EQ(SaveBitmapAsPDF(nullptr, Utf8ToWide(pdf)), -1);
  EXPECT_EQ(SaveBitmapAsJPEG(nullptr, Utf8ToWide(jpg)), -1);
  TBitmap empty;
  EXPECT_EQ(SaveBitmapAsPDF(&empty, Utf8ToWide(pdf)), -1);
  EXPECT_EQ(SaveBitmapAsJPEG(&empty, Utf8ToWide(jpg)), -1);
  EXPECT_TRUE(std::filesystem::is_empty(dirs.Doc("")));
}

TEST_F(ChartPictures, APdfIsOnePageOfTheBitmapsSizeHoldingTheBitmap) {
  for (const char* tool : {"pdfinfo", "pdfimages", "qpdf"})
    if (FindTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
  const TBitmap bitmap = ChartBitmap();
  const std::string pdf = dirs.Doc("chart.pdf");
  ASSERT_EQ(SaveBitmapAsPDF(&bitmap, Utf8ToWide(pdf)), 0);
  int status = -1;
  const std::string info = RunCommand("pdfinfo '" + pdf + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +300 x 225 pts"))) << info;
  const std::string images = RunCommand("pdfimages -list '" + pdf + "'", &status);
  ASSERT_EQ(status, 0) << images;
  // A header of two lines, then one line per image.
  std::vector<std::string> lines;
  std::istringstream in(images);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << images;
  EXPECT_TRUE(std::regex_search(lines[2], std::regex("^ +1 +0 +\\w+ +400 +300 +rgb +3 +8 +jpeg"))) << lines[2];
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "' >/dev/null 2>&1; echo $?"), "0\n");
  // The picture fills the page: the page drawn at 96 pixels per inch is red on the left and
  // orange on the right.
  if (!FindTool("pdftoppm").empty()) {
    RunCommand("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + dirs.Doc("page") + "'", &status);
    ASSERT_EQ(status, 0);
    TPicture page;
    page.LoadFromFile(Utf8ToWide(dirs.Doc("page.png")));
    ASSERT_EQ(page.Width(), 400);
    ASSERT_EQ(page.Height(), 300);
    const QImage& image = page.Graphic()->Image();
    const QColor left = image.pixelColor(20, 150), right = image.pixelColor(380, 150);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
  }
}

TEST_F(ChartPictures, AJpegGoesUnderTheNameWithOneBeforeTheExtension) {
  if (FindTool("djpeg").empty()) GTEST_SKIP() << "djpeg is not installed";
  const TBitmap bitmap = ChartBitmap();
  ASSERT_EQ(SaveBitmapAsJPEG(&bitmap, Utf8ToWide(dirs.Doc("chart.jpg"))), 0);
  EXPECT_FALSE(std::filesystem::exists(dirs.Doc("chart.jpg")));
  const std::string written = dirs.Doc("chart1.jpg");
  ASSERT_TRUE(std::filesystem::exists(written));
  int status = -1;
  const std::string pnm = RunCommand("djpeg -pnm '" + written + "' | head -c 20", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pnm.substr(0, 11), "P6\n400 300\n") << pnm;
}

TEST_F(ChartPictures, TheFramesJpegRoadEndsUnderTheChosenName) {
  struct TPictures : TChartPictureWriters {
    bool ShowExportForm(const WideString&, bool, WideString&, int&) override { return false; }
    void PaintChart(TBitmap&) override {}
    bool PaintStillChart(int, int, TBitmap&) override { return false; }
    int PrinterPageWidth() const override { return 0; }
  } pictures;
  const TBitmap bitmap = ChartBitmap();
  const std::string target = dirs.Doc("picked.jpg");
  WriteChartPicture(pictures, bitmap, 2, Utf8ToWide(target));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dirs.Doc("picked1.jpg")));
  WriteChartPicture(pictures, bitmap, 0, Utf8ToWide(dirs.Doc("picked.pdf")));
  EXPECT_EQ(exporttest::ReadFile(dirs.Doc("picked.pdf")).substr(0, 5), "%PDF-");
  WriteChartPicture(pictures, bitmap, 1, Utf8ToWide(dirs.Doc("picked.bmp")));
  EXPECT_EQ(exporttest::ReadFile(dirs.Doc("picked.bmp")).substr(0, 2), "BM");
}

}  // namespace
}  // namespace dozo
