// Printed pages of the data grid over the demo file: the pages have their own geometry, so a
// grid whose window shows a few rows prints every row, whole, on exactly one page.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_GridBands.h"
#include "OB_GridPrint.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

struct TPrintedCell {
  int32_t page;
  TobgRow* row;
  TobgCol* col;
  TRect content, visible;
};

TColor PixelAt(const QImage& image, int32_t x, int32_t y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

class DBGridPrint : public ::testing::TestWithParam<int32_t> {};

// The window is far shorter than a page; the page width is the parameter (one page wide, or
// two pages, so that a second horizontal page starts inside a band).
TEST_P(DBGridPrint, EveryRowOfAGridTallerThanItsWindowPrintsWholeOnExactlyOnePage) {
  StartupDatafileLibrary();
  dbgridtest::TDBGridHost host(640, 220);
  TobDBGrid& g = host.Grid();
  dbgridtest::OpenWithColumns(g, dbgridtest::DemoDataFile());
  TobgColumn* region = g.FindColumnByFieldName("Region");
  ASSERT_NE(region, nullptr);
  g.GroupBy({region});
  g.ExpandAll();
  g.PrintOptions = TobPrintOptions{poHeader, poHeaderEveryPage, poSummary, poGroupedCols};
  g.InvalidateRowHeights();
  g.WidthsDirty = true;
  g.UpdateLayout();
  ASSERT_TRUE(g.ShowBands);
  int32_t contentWidth = 0;
  for (TobgVerticalBar* band : g.Bands)
    if (band->GetVisible()) contentWidth += band->Width;
  const int32_t pageWidth = GetParam() == 1 ? contentWidth + 40 : contentWidth * 2 / 3;
  const int32_t pageHeight = 1100;
  const int32_t heights[2] = {pageHeight, pageHeight};
  g.PreparePages(heights, pageWidth, true);
  ASSERT_EQ(g.GetHorzPageCount() > 1, GetParam() > 1);
  ASSERT_GE(g.GetVertPageCount(), 3);

  std::vector<TPrintedCell> cells;
  int32_t page = 0;
  g.OnCustomDrawCell = [&](TobCustomDBGrid&, TobgCol* col, bool& defaultDraw, const TRect& rect, TCanvas& canvas,
                           TobgRow* row) {
    defaultDraw = true;
    cells.push_back({page, row, col, rect, canvas.ClipRect()});
  };
  const TRect frame{10, 10, 10 + pageWidth, 10 + pageHeight};
  std::vector<QImage> images;
  for (page = 0; page < g.GetPageCount(); ++page) {
    images.emplace_back(pageWidth + 20, pageHeight + 20, QImage::Format_RGB32);
    images.back().fill(Qt::white);
    TCanvas canvas(&images.back());
    g.PrintPage(page, canvas, false, frame, 100);
    canvas.ReleasePainter();
  }
  g.OnCustomDrawCell = nullptr;

  std::map<std::pair<TobgRow*, TobgCol*>, std::set<int32_t>> pagesOfCell;
  std::set<TobgCol*> printedCols;
  bool reportFooter = false;
  std::map<int32_t, int32_t> firstDataTop;
  for (const TPrintedCell& c : cells) {
    if (c.row->GetRowKind() == rkReportFooter) {
      reportFooter = true;
      EXPECT_GE(c.page, g.GetPageCount() - g.GetHorzPageCount());
    }
    if (c.row->GetRowKind() != rkDataRow || c.col->IsGrouped()) continue;
    // The cell lies on the page and the canvas lets all of it through.
    EXPECT_TRUE(c.content.Top >= frame.Top && c.content.Bottom <= frame.Bottom) << "page " << c.page;
    EXPECT_TRUE(c.visible.Left <= c.content.Left && c.visible.Right >= c.content.Right &&
                c.visible.Top <= c.content.Top && c.visible.Bottom >= c.content.Bottom)
        << "page " << c.page << ": " << c.content.Left << "," << c.content.Top << ".." << c.content.Right << ","
        << c.content.Bottom << " cut to " << c.visible.Left << "," << c.visible.Top << ".." << c.visible.Right << ","
        << c.visible.Bottom;
    pagesOfCell[{c.row, c.col}].insert(c.page);
    printedCols.insert(c.col);
    auto [it, fresh] = firstDataTop.emplace(c.page, c.content.Top);
    if (!fresh) it->second = std::min(it->second, c.content.Top);
  }
  EXPECT_TRUE(reportFooter);
  // Every visible column of every data row, on one page only.
  int32_t visibleCols = 0;
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->GetVisible() && !c->IsGrouped()) {
      ++visibleCols;
      EXPECT_TRUE(printedCols.count(c)) << WideToUtf8(c->GetCaption());
    }
  ASSERT_GT(visibleCols, 3);
  for (int32_t i = 0; i < g.DataRows->Count(); ++i)
    for (TobgCol* col : printedCols) {
      const auto& pages = pagesOfCell[{g.DataRows->Bar(i), col}];
      ASSERT_EQ(pages.size(), 1u) << "row " << i << " column " << WideToUtf8(col->GetCaption());
    }
  // The data rows start below the header of each page.
  const int32_t header = g.GetCaptionRowsHeight();
  for (auto [p, top] : firstDataTop) EXPECT_GE(top, frame.Top + 1 + header) << "page " << p;
  // The band caption row prints on every page: its line has text pixels in it.
  if (g.BandCaptions && g.BandCaptions->GetVisible())
    for (size_t p = 0; p < images.size(); ++p) {
      const int32_t h = g.BandCaptions->Height;
      int32_t dark = 0;
      for (int32_t y = frame.Top + 2; y < frame.Top + h - 1; ++y)
        for (int32_t x = frame.Left + 2; x < frame.Right - 2; ++x)
          if ((PixelAt(images[p], x, y) & 0xFF) < 0x60) ++dark;
      EXPECT_GT(dark, 10) << "band captions on page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(PageWidths, DBGridPrint, ::testing::Values(1, 2));

}  // namespace
}  // namespace dozo
