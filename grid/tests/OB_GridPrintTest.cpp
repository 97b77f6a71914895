// Print pages: the row-major page matrix, band slices (a column or a column-less band wider than
// the page is cut at the page edge), the width fitting routines, the two error texts, and golden
// images of the first two printed pages of a grouped grid (DOZO_UPDATE_GOLDEN=1 rewrites them).
#include "OB_GridPrint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <tuple>

#include "ColumnTestSupport.h"
#include "GridTestSupport.h"
#include "GroupTestSupport.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_GridSummary.h"
#include "RtlNumbers.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

QImage WhitePage(int32_t w, int32_t h) {
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::white);
  return page;
}

TColor PixelAt(const QImage& image, int32_t x, int32_t y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

// ---- the page matrix (columns, no bands) ----

struct PrintPages : ::testing::Test {
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage;
  void SetUp() override { grid = &host.MakeGrid(); }
  // The grid over a new sales storage of the rows.
  void Open(int32_t rows, int32_t colWidth = 150) {
    storage = grouptest::MakeSalesStorage(rows);
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, colWidth);
    grid->Relayout();
  }
  int32_t Prepare(int32_t height, int32_t width, bool all = true) {
    const int32_t heights[2] = {height, height};
    return grid->PreparePages(heights, width, all);
  }
};

TEST_F(PrintPages, AGridWiderAndLongerThanThePageMakesARowMajorMatrix) {
  Open(30);
  Prepare(120, 200);
  ASSERT_EQ(grid->PageStartCols.size(), 3u);  // 150-pixel columns, one per 200-pixel page
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(grid->PageStartCols[static_cast<size_t>(i)], grid->Cols.Bar(i));
  const int32_t horz = grid->GetHorzPageCount();
  const int32_t vert = grid->GetVertPageCount();
  EXPECT_EQ(horz, 3);
  ASSERT_GT(vert, 2);
  EXPECT_EQ(grid->GetPageCount(), horz * vert);
  // The first page starts with the first row and holds the header.
  EXPECT_EQ(grid->PageStartRows.front(), grid->Root().Children.Bar(0));
  for (int32_t index = 0; index < grid->GetPageCount(); ++index) {
    SCOPED_TRACE(index);
    const TobPrintPageInfo page = GetPrintPageInfo(*grid, index);
    EXPECT_EQ(page.Vert, index / horz);
    EXPECT_EQ(page.Horz, index % horz);
    EXPECT_EQ(page.StartRow, grid->PageStartRows[static_cast<size_t>(page.Vert)]);
    EXPECT_EQ(page.StopRow,
              page.Vert + 1 < vert ? grid->PageStartRows[static_cast<size_t>(page.Vert + 1)] : nullptr);
    EXPECT_EQ(page.FirstCol, page.Horz);
    EXPECT_EQ(page.LastCol, page.Horz);
    const uint8_t flags = (page.Vert == 0 ? 1 : 0) | (page.Vert == vert - 1 ? 2 : 0) | (page.Horz == 0 ? 4 : 0);
    EXPECT_EQ(page.Flags, flags);
  }
}

TEST_F(PrintPages, ColumnsThatFitShareAPage) {
  Open(30);
  Prepare(2000, 320);
  ASSERT_EQ(grid->PageStartCols.size(), 2u);
  EXPECT_EQ(grid->PageStartCols[0], grid->Cols.Bar(0));
  EXPECT_EQ(grid->PageStartCols[1], grid->Cols.Bar(2));
  EXPECT_EQ(grid->GetVertPageCount(), 1);
  const TobPrintPageInfo second = GetPrintPageInfo(*grid, 1);
  EXPECT_EQ(std::make_pair(second.FirstCol, second.LastCol), std::make_pair(2, 2));
  EXPECT_EQ(GetPrintPageInfo(*grid, 0).LastCol, 1);
}

TEST_F(PrintPages, RowsBelowTheLaidOutScreenAreSizedForThePages) {
  Open(200);
  auto& root = grid->Root();
  ASSERT_LT(root.LastLaidOut, root.Children.Count() - 1);  // one screen only
  Prepare(300, 600);
  int32_t used = grid->GetCaptionRowsHeight(), pages = 1;
  for (TobgRow* row : root.Children) {
    ASSERT_GT(row->Height, 0);
    if (used + row->Height > 300) {
      used = 0;
      ++pages;
    }
    used += row->Height;
  }
  EXPECT_EQ(grid->GetVertPageCount(), pages);
}

TEST_F(PrintPages, AnEmptyGridStillHasOneVerticalPage) {
  Open(0);
  Prepare(120, 600);
  EXPECT_TRUE(grid->PageStartRows.empty());
  EXPECT_EQ(grid->GetVertPageCount(), 1);
  EXPECT_EQ(grid->GetPageCount(), 1);
  QImage image = WhitePage(500, 200);
  TCanvas canvas(&image);
  grid->PrintPage(0, canvas, false, TRect{0, 0, 500, 200}, 100);
  EXPECT_EQ(PixelAt(image, 0, 0), grid->ShadowColor);
}

TEST_F(PrintPages, PageNumbersOutsideTheMatrixAreRefusedWithTheirNumber) {
  Open(30);
  Prepare(120, 200);
  QImage image = WhitePage(100, 100);
  TCanvas canvas(&image);
  for (const int32_t index : {grid->GetPageCount(), -1}) {
    try {
      grid->PrintPage(index, canvas, false, TRect{0, 0, 100, 100}, 100);
      ADD_FAILURE() << "no error for page " << index;
    } catch (const EobGridException& e) {
      EXPECT_EQ(e.Message(), u"Incorect page number \"" + IntToStrW(index) + u"\" to print");
    }
  }
  EXPECT_FALSE(grid->Printing);
}

TEST_F(PrintPages, WithoutPreparedPagesNothingIsPrinted) {
  Open(30);
  QImage image = WhitePage(100, 100);
  TCanvas canvas(&image);
  grid->PrintPage(5, canvas, false, TRect{0, 0, 100, 100}, 100);
  EXPECT_EQ(PixelAt(image, 0, 0), static_cast<TColor>(0xFFFFFF));
}

TEST_F(PrintPages, TooSmallPagesAreRefusedAndLeaveTheLayoutCleared) {
  Open(30);
  struct Case {
    int32_t height, width;
  };
  for (const Case c : {Case{1, 300}, Case{300, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.height * 1000 + c.width);
    try {
      Prepare(c.height, c.width);
      ADD_FAILURE() << "no error";
    } catch (const EobGridPrintPageNarrow& e) {
      EXPECT_EQ(e.Message(), u"Page width is not enough to print with current format settings");
    }
  }
  // Grouped columns repeated on every page that leave no room for any other column.
  Prepare(120, 200);
  ASSERT_GT(grid->GetPageCount(), 0);
  grid->GroupBy({grid->Column(0)});
  grid->Relayout();
  const int32_t width = grid->Column(1)->Width;
  grid->PrintOptions.Include(poGroupedColsEveryPage);
  for (TobgVerticalBar* bar : grid->Cols)
    if (bar->GetScrollKind() == skGrouped) bar->Width = 300;
  EXPECT_THROW(Prepare(120, 200), EobGridPrintPageNarrow);
  EXPECT_EQ(grid->GetPageCount(), 0);
  EXPECT_TRUE(grid->PageStartRows.empty());
  EXPECT_EQ(grid->Column(1)->Width, width);
  EXPECT_FALSE(grid->Measuring);
}

TEST_F(PrintPages, OnlyTheSelectionPrintsWhenNotPrintingAll) {
  Open(30);
  grid->Column(1)->Selected = true;
  grid->SelectedRows.push_back(grid->Row(3));
  grid->SizingMode = smBestFitGrid;
  const int32_t width = grid->Column(1)->Width;
  Prepare(2000, 200, false);
  ASSERT_EQ(grid->PageStartCols.size(), 1u);
  EXPECT_EQ(grid->PageStartCols[0], grid->Cols.Bar(1));
  EXPECT_EQ(grid->Column(1)->Width, width);  // no fitting to the page width
  EXPECT_EQ(grid->FittedLayout, nullptr);
}

TEST_F(PrintPages, FittingToThePageKeepsTheScreenLayout) {
  Open(30);
  grid->SizingMode = smBestFitGrid;
  std::vector<int32_t> screen;
  for (TobgVerticalBar* bar : grid->Cols) screen.push_back(bar->Width);
  Prepare(2000, 240);
  EXPECT_EQ(grid->GetHorzPageCount(), 1);  // fitted into one page
  ASSERT_NE(grid->FittedLayout, nullptr);
  int32_t fitted = 0;
  for (int32_t w : grid->FittedLayout->ColWidths) fitted += w;
  EXPECT_LE(fitted, 240 - 2);
  for (int32_t i = 0; i < grid->Cols.Count(); ++i) EXPECT_EQ(grid->Cols.Bar(i)->Width, screen[static_cast<size_t>(i)]);
  QImage image = WhitePage(300, 600);
  TCanvas canvas(&image);
  grid->PrintPage(0, canvas, false, TRect{0, 0, 300, 600}, 100);
  for (int32_t i = 0; i < grid->Cols.Count(); ++i) EXPECT_EQ(grid->Cols.Bar(i)->Width, screen[static_cast<size_t>(i)]);
  EXPECT_FALSE(grid->Printing);
}

TEST_F(PrintPages, TheFrameEnclosesThePrintedContentAndNothingLeavesIt) {
  Open(30);
  Prepare(120, 200);
  QImage image = WhitePage(300, 200);
  TCanvas canvas(&image);
  grid->PrintPage(1, canvas, false, TRect{10, 10, 250, 190}, 100);
  const int32_t right = 10 + 1 + grid->Column(1)->Width;  // one column on page 1
  EXPECT_EQ(PixelAt(image, 10, 10), grid->ShadowColor);
  EXPECT_EQ(PixelAt(image, right, 10), grid->ShadowColor);
  EXPECT_EQ(PixelAt(image, 10, 100), grid->ShadowColor);
  // Nothing right of the frame.
  for (int32_t x = right + 1; x < 300; ++x)
    for (int32_t y = 0; y < 200; y += 3)
      ASSERT_EQ(PixelAt(image, x, y), static_cast<TColor>(0xFFFFFF)) << x << "," << y;
}

TEST_F(PrintPages, APageAtTwiceTheZoomIsTwiceAsWide) {
  Open(30);
  Prepare(120, 200);
  QImage image = WhitePage(400, 300);
  TCanvas canvas(&image);
  grid->PrintPage(0, canvas, false, TRect{0, 0, 400, 300}, 200);
  const int32_t right = 1 + 2 * grid->Column(0)->Width;
  EXPECT_EQ(PixelAt(image, right, 0), grid->ShadowColor);
  EXPECT_EQ(PixelAt(image, right + 1, 0), static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(grid->Column(0)->GetWidth(), grid->Column(0)->Width);  // the screen widths again
}

TEST_F(PrintPages, ANarrowGridIsCentredWithCentrePlacement) {
  Open(30);
  Prepare(120, 200);
  grid->HorzPlacement = hpCenter;
  QImage image = WhitePage(400, 200);
  TCanvas canvas(&image);
  grid->PrintPage(0, canvas, false, TRect{0, 0, 400, 200}, 100);
  const int32_t w = grid->Column(0)->Width;
  const int32_t shift = (400 - 1 - (1 + w)) / 2;
  EXPECT_EQ(PixelAt(image, shift, 0), grid->ShadowColor);
  EXPECT_EQ(PixelAt(image, shift + 1 + w, 0), grid->ShadowColor);
  EXPECT_EQ(PixelAt(image, shift - 1, 0), static_cast<TColor>(0xFFFFFF));
}

TEST_F(PrintPages, AnExportCountsTheColumnsItIncludes) {
  Open(3);
  TobOutputTarget all;
  EXPECT_EQ(grid->CountExportedCols(all), 3);
  grid->Column(2)->Visible = false;
  EXPECT_EQ(grid->CountExportedCols(all), 2);
  TobOutputTarget selection;
  selection.OutputAllBars = false;
  grid->Column(0)->Selected = true;
  EXPECT_EQ(grid->CountExportedCols(selection), 1);
}

// ---- golden pages of a grouped grid ----

TEST_F(PrintPages, GoldenFirstTwoPagesOfAGroupedGrid) {
  // A window tall enough for the layout to size every row (the sizing thread does it otherwise).
  host.Window().SetHeight(1000);
  grid->SetHeight(1000);
  Open(24, 110);
  grid->GroupBy({grid->Column(0)});
  grid->Column(0)->Width = 14;  // the width the grid gives a grouped column
  grid->Captions->Visible = true;
  TobgColumn& amount = *grid->Column(2);
  for (TobgCol* key : {static_cast<TobgCol*>(grid->Column(0)), static_cast<TobgCol*>(nullptr)})
    amount.TotalInfos.Add(MakeTotalInfoKey(key ? key->Id : -1, 0))->Request = MakeTotalRequest(obtkSum, -1);
  grid->Root().ResetTotals();
  auto* title = static_cast<TobgTitlePanel*>(grid->TitlePanel.get());
  title->Visible = true;
  title->SetText(u"Sales by region");
  grid->PrintOptions = TobPrintOptions{poHeader, poHeaderEveryPage, poSummary, poTitlePanel, poGroupedCols};
  grid->Relayout();
  const int32_t heights[2] = {260, 260};
  grid->PreparePages(heights, 400, true);
  ASSERT_EQ(grid->GetHorzPageCount(), 1);
  ASSERT_GE(grid->GetPageCount(), 2);
  for (int32_t index = 0; index < 2; ++index) {
    QImage page = WhitePage(420, 280);
    TCanvas canvas(&page);
    grid->PrintPage(index, canvas, false, TRect{10, 10, 410, 270}, 100);
    canvas.ReleasePainter();
    EXPECT_EQ(grouptest::CompareGolden(page, "print_page_" + std::to_string(index + 1) + ".png"), "");
  }
}

// ---- band slices ----

class PrintBands : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<gridtest::TTestHost>(520, 260);
    grid = &host->MakeGrid();
    storage = gridtest::MakeTypedStorage(6);
    grid->BeginUpdate();
    grid->ShowBands = true;
    grid->EndUpdate();
  }
  void TearDown() override { grid->Bands.Clear(); }
  // A band with columns of the widths, all on line 0.
  TobgListBand* Band(std::vector<int32_t> widths, int32_t width = 0) {
    auto* b = new TobgListBand(grid);
    grid->Bands.Add(b);
    int32_t sum = 0, pos = 0;
    for (int32_t w : widths) {
      auto* c = TobgColumn::CreateNamed(grid, false, "Name", storage->GetFieldType(1), 1, storage.get());
      grid->Cols.Add(c);
      c->Width = w;
      c->ColIndex = pos++;
      b->AddColumn(c);
      sum += w;
    }
    b->Width = width > 0 ? width : sum;
    b->Relayout(false);
    return b;
  }
  // (first band, last band, offset, width) of every slice.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Slices() const {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    for (const auto& info : grid->BandPrintInfos)
      out.emplace_back(grid->Bands.IndexOf(info->FirstBand), grid->Bands.IndexOf(info->LastBand), info->FirstOffset,
                       info->LastWidth);
    return out;
  }
  void Prepare(int32_t width, bool all = true) {
    const int32_t heights[2] = {500, 500};
    grid->PreparePages(heights, width, all);
  }
  using S = std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  std::unique_ptr<gridtest::TTestHost> host;
  gridtest::TTestGrid* grid = nullptr;
  std::unique_ptr<TobRAMStorage> storage;
};

TEST_F(PrintBands, ABandThatDoesNotFitContinuesOnTheNextPage) {
  Band({80, 80});
  Band({80, 80});
  Prepare(300);
  EXPECT_EQ(Slices(), (S{{0, 1, 0, 80}, {1, 1, 80, 80}}));
  EXPECT_EQ(grid->GetHorzPageCount(), 2);
  EXPECT_EQ(grid->GetPageCount(), 2);
}

TEST_F(PrintBands, AColumnWiderThanThePageIsCutAtThePageEdge) {
  Band({500});
  Prepare(200);
  EXPECT_EQ(Slices(), (S{{0, 0, 0, 198}, {0, 0, 198, 198}, {0, 0, 396, 104}}));
}

TEST_F(PrintBands, APageOfACutBandIsAsWideAsItsSlice) {
  Band({500});
  Prepare(200);
  ASSERT_EQ(grid->GetPageCount(), 3);
  for (const auto& [index, width] : {std::pair{0, 198}, std::pair{1, 198}, std::pair{2, 104}}) {
    SCOPED_TRACE(index);
    const TobPrintPageInfo page = GetPrintPageInfo(*grid, index);
    EXPECT_EQ(page.BandInfo, grid->BandPrintInfos[static_cast<size_t>(index)].get());
    EXPECT_EQ(std::make_pair(page.FirstCol, page.LastCol), std::make_pair(0, 0));
    QImage image = WhitePage(300, 100);
    TCanvas canvas(&image);
    grid->PrintPage(index, canvas, false, TRect{0, 0, 300, 100}, 100);
    EXPECT_EQ(PixelAt(image, 1 + width, 0), grid->ShadowColor);
    EXPECT_EQ(PixelAt(image, 2 + width, 0), static_cast<TColor>(0xFFFFFF));
  }
}

TEST_F(PrintBands, ABandWithoutIncludedColumnsWiderThanThePageEnds) {
  // Only the second band is selected: its columns are not, so none of them is printed.
  Band({80});
  TobgListBand* wide = Band({250, 250});
  grid->Bands.Bar(0)->Selected = true;
  static_cast<TobgCol*>(grid->Bands.Items(0)->Cols.Bar(0))->Selected = true;
  wide->Selected = true;
  Prepare(200, false);
  EXPECT_EQ(Slices(), (S{{0, 0, 0, 80}, {1, 1, 0, 198}, {1, 1, 198, 198}, {1, 1, 396, 104}}));
}

TEST_F(PrintBands, GroupedColumnsFillingThePageAreRefused) {
  Band({80});
  grid->PrintOptions.Include(poGroupedColsEveryPage);
  auto* grouped = TobgColumn::CreateNamed(grid, false, "Amount", storage->GetFieldType(2), 2, storage.get());
  grid->Cols.Insert(0, grouped);
  grouped->Grouped = true;
  grouped->Width = 300;
  EXPECT_THROW(Prepare(200), EobGridPrintPageNarrow);
  EXPECT_TRUE(grid->BandPrintInfos.empty());
}

// ---- width fitting ----

struct FitCase {
  std::vector<int32_t> widths;
  int32_t target;
  std::vector<int32_t> expected;
  int32_t result;
};

class WidthFitting : public PrintBands {};

TEST_F(WidthFitting, FitWidthsScalesTheBarsToTheTarget) {
  // Sizing mode none: the bars keep their widths before scaling; minimum widths hold.
  // Shrinking takes the slack above the data widths (here none) evenly first.
  const std::vector<FitCase> cases = {
      {{100, 100, 200}, 200, {30, 30, 140}, 0},
      {{100, 100, 100}, 600, {200, 200, 200}, 0},
      {{100, 100, 100}, 301, {100, 100, 101}, 0},
      {{100, 100}, 20, {30, 30}, 40},  // the grid's MinColWidth is 30
  };
  grid->BeginUpdate();
  grid->ShowBands = false;
  grid->EndUpdate();
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<TobgVerticalBar*> bars;
    std::vector<std::unique_ptr<TobgColumn>> owned;
    for (int32_t w : c.widths) {
      owned.emplace_back(TobgColumn::CreateNamed(grid, false, "Name", storage->GetFieldType(1), 1, storage.get()));
      owned.back()->Width = w;
      owned.back()->WidestData = 0;
      owned.back()->DataWidthsInvalid = false;
      ASSERT_EQ(owned.back()->GetMinWidth(), 30);
      bars.push_back(owned.back().get());
    }
    EXPECT_EQ(grid->FitWidths(0, static_cast<int32_t>(bars.size()) - 1, bars, c.target), c.result);
    std::vector<int32_t> got;
    for (TobgVerticalBar* b : bars) got.push_back(b->Width);
    EXPECT_EQ(got, c.expected);
    for (size_t i = 1; i < bars.size(); ++i) EXPECT_EQ(bars[i]->Left, bars[i - 1]->Left + bars[i - 1]->Width);
  }
  std::vector<TobgVerticalBar*> none;
  EXPECT_EQ(grid->FitWidths(-1, 3, none, 250), -250);
}

TEST_F(WidthFitting, FitWidthsShrinksColumnsToTheirDataFirst) {
  grid->BeginUpdate();
  grid->ShowBands = false;
  grid->EndUpdate();
  std::vector<std::unique_ptr<TobgColumn>> owned;
  std::vector<TobgVerticalBar*> bars;
  for (const auto& [w, data] : {std::pair{200, 150}, std::pair{100, 40}}) {
    owned.emplace_back(TobgColumn::CreateNamed(grid, false, "Name", storage->GetFieldType(1), 1, storage.get()));
    owned.back()->Width = w;
    owned.back()->WidestData = data;
    owned.back()->DataWidthsInvalid = false;
    bars.push_back(owned.back().get());
  }
  const int32_t pad = grid->MarginLeft + grid->MarginRight + (grid->ShowOptions.Contains(soVertLines) ? 1 : 0);
  // The slack above the data widths goes first, evenly: the wide column keeps its data width.
  EXPECT_EQ(grid->FitWidths(0, 1, bars, 150 + pad + 100), 0);
  EXPECT_EQ(bars[0]->Width, 150 + pad);
  EXPECT_EQ(bars[1]->Width, 100);
}

TEST_F(WidthFitting, DistributeWidthGrowsDateTimeColumnsFirstAndShrinksThemLast) {
  grid->BeginUpdate();
  grid->ShowBands = false;
  grid->EndUpdate();
  struct Case {
    int32_t target;
    std::vector<int32_t> expected;  // text, date, text
  };
  for (const Case& c : {Case{250, {100, 100, 50}}, Case{350, {100, 150, 100}}}) {
    SCOPED_TRACE(c.target);
    std::vector<std::unique_ptr<TobgColumn>> owned;
    std::vector<TobgVerticalBar*> bars;
    for (int32_t field : {1, 3, 1}) {
      owned.emplace_back(
          TobgColumn::CreateNamed(grid, false, "Col", storage->GetFieldType(field), field, storage.get()));
      owned.back()->Width = 100;
      owned.back()->WidestData = 300;  // best widths far above the target
      owned.back()->DataWidthsInvalid = owned.back()->TotalWidthsInvalid = false;
      bars.push_back(owned.back().get());
    }
    ASSERT_EQ(storage->GetFieldType(3), ftDateTime);
    grid->DistributeWidth(0, 0, bars, c.target, 2);
    std::vector<int32_t> got;
    for (TobgVerticalBar* b : bars) got.push_back(b->Width);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(WidthFitting, BandsAreFittedAndTheirLinesDistributedToTheirWidths) {
  TobgListBand* first = Band({100, 100});
  TobgListBand* second = Band({100, 100});
  EXPECT_EQ(grid->FitWidths(0, 1, grid->Bands.Raw(), 300), 0);
  EXPECT_EQ(std::make_pair(first->Width, second->Width), std::make_pair(150, 150));
  EXPECT_EQ(second->Left, first->Left + 150);
  first->Width = second->Width = 200;
  grid->DistributeWidth(0, 0, grid->Bands.Raw(), 300, 1);
  EXPECT_EQ(std::make_pair(first->Width, second->Width), std::make_pair(200, 100));
  auto* a = static_cast<TobgCol*>(second->Cols.Bar(0));
  auto* b = static_cast<TobgCol*>(second->Cols.Bar(1));
  ASSERT_EQ(b->GetMinWidth(), 30);
  // The line's last column gives first, down to its minimum; the one before it takes the rest.
  EXPECT_EQ(std::make_pair(a->Width, b->Width), std::make_pair(70, 30));
  EXPECT_EQ(b->BandLeft, 70);
  EXPECT_EQ(static_cast<TobgCol*>(first->Cols.Bar(1))->Width, 100);
}

TEST_F(WidthFitting, RechainLeftsChainsTheVisibleBars) {
  grid->BeginUpdate();
  grid->ShowBands = false;
  grid->EndUpdate();
  std::vector<std::unique_ptr<TobgColumn>> owned;
  std::vector<TobgVerticalBar*> bars;
  for (int32_t w : {40, 50, 60, 70}) {
    owned.emplace_back(TobgColumn::CreateNamed(grid, false, "Col", storage->GetFieldType(1), 1, storage.get()));
    owned.back()->Width = w;
    bars.push_back(owned.back().get());
  }
  bars[0]->Left = 5;
  bars[1]->Visible = false;
  grid->RechainLefts(0, bars);
  EXPECT_EQ(bars[1]->Left, 45);
  EXPECT_EQ(bars[2]->Left, 45);  // after an invisible bar: where it starts
  EXPECT_EQ(bars[3]->Left, 105);
}

}  // namespace
}  // namespace dozo
