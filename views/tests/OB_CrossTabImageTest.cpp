// Golden images of a pivot: side heads, two column levels, subtotals, a condition format and a
// hot heading button.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GroupTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_Evaluator.h"

namespace dozo {
namespace {

using test::TCellValue;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

const Strings kFields{"Region:text", "City:text", "Product:text", "Kind:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Oslo"), std::string("Pen"), std::string("x"), 10},
    {std::string("North"), std::string("Bergen"), std::string("Ink"), std::string("y"), 20},
    {std::string("North"), std::string("Oslo"), std::string("Ink"), std::string("x"), 3},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("y"), 5},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("x"), 7},
    {std::string("South"), std::string("Bari"), std::string("Ink"), std::string("x"), 1},
    {std::string("South"), std::string("Bari"), std::string("Pad"), std::string("y"), 4},
};

TobFunctionPtr Above(const TobCrossDataDef& def, double limit) {
  auto f = std::make_unique<TobGreater>();
  f->Args.Add(TobCrossTabCellAsFloat::Create(def));
  f->Args.Add(std::make_unique<TobFloatConst>(limit));
  return f;
}

class CrossTabImageTest : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    StartupDatafileLibrary();
    StartupCTFunctions();
    StartupEvaluatorFunctions();
  }
};

TEST_P(CrossTabImageTest, APivotWithSideHeadsTwoColumnLevelsSubtotalsAConditionFormatAndAHotButton) {
  const int32_t zoom = GetParam();
  test::TPivotHost host(zoom == 100 ? 560 : 1120, zoom == 100 ? 300 : 600);
  TobCrossTabGrid& grid = host.Open(kFields, kRows);
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.SetScreenZoom(zoom);
  TobCrossDataDef& sum = *grid.DataDefs[0];
  grid.AddDataDefCondFormat(std::make_unique<TobgDataDefCondFormat>(&grid, "", nullptr, RGB(255, 200, 200),
                                                                   CondFlag(cfBackground), Above(sum, 10), &sum));
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  // The mouse over the first heading's button.
  TctGenericColumn* first = grid.DataColumns().front();
  grid.UpdateHotTracking(first->GetLeft() + 4, grid.Headings[0]->GetTop() + 4);
  grid.FullRepaint = true;
  grid.UpdateLayout();
  const std::string name = "crosstab_display_" + std::to_string(zoom) + ".png";
  const std::string diff = grouptest::CompareGolden(grouptest::GridImage(grid), name);
  EXPECT_TRUE(diff.empty()) << diff;
}

// Printed under the title panel, the head rows look as painted: merged heading runs with their
// texts across the run, the lines the merge flags keep, the side heads' titles.
TEST_F(CrossTabImageTest, HeadRowsPrintAsTheyArePainted) {
  test::TPivotHost host(560, 300);
  TobCrossTabGrid& grid = host.Open(kFields, kRows);
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  grid.FullRepaint = true;
  grid.UpdateLayout();
  const QImage screen = grouptest::GridImage(grid);
  int32_t right = 0;
  for (TobgVerticalBar* b : grid.Cols)
    if (b->GetVisible()) right = std::max(right, b->GetRight());
  const int32_t left = grid.SideHeads[0]->GetLeft(), top = grid.Headings[0]->GetTop();
  const int32_t bottom = grid.SubHead->GetTop() + grid.SubHead->GetHeight();
  ASSERT_LE(right, screen.width());
  ASSERT_LT(left, right);

  TBitmap page(screen.width(), screen.height());
  page.Canvas().FillRectWith(TRect{0, 0, screen.width(), screen.height()}, clWhite);
  TobPrintWalk walk;
  walk.Printing = true;
  walk.Pos = TPoint{left, top};
  walk.FirstCol = 0;
  walk.LastCol = grid.Cols.Count() - 1;
  grid.PrintTitlePanel(page.Canvas(), walk, 0);
  EXPECT_EQ(walk.Pos.Y, bottom);
  const QImage printed = page.Image().convertToFormat(QImage::Format_RGB32);
  int32_t differing = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (printed.pixel(x, y) != screen.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // Something was printed: the heading texts are there, not a blank band.
  int32_t inked = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (printed.pixel(x, y) != printed.pixel(left + 1, top + 1)) ++inked;
  EXPECT_GT(inked, 100);
}

INSTANTIATE_TEST_SUITE_P(Zooms, CrossTabImageTest, ::testing::Values(100, 200));

}  // namespace
}  // namespace dozo
