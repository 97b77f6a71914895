// The grid's shared drawing routines: grid lines by zoom, header buttons, sort arrows and expand
// boxes on screen, in a black-and-white preview and in print.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct PaintRoutines : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(3);
  TBitmap bmp{60, 40};
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    Clear();
  }
  void Clear() { bmp.Canvas().FillRectWith(TRect{0, 0, 60, 40}, clWhite); }
  TCanvas& C() { return bmp.Canvas(); }
  TColor At(int32_t x, int32_t y) { return C().Pixel(x, y); }
  int CountNotWhite() {
    int n = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) n += At(x, y) != clWhite;
    return n;
  }
  void WhitePreview(bool on) {
    grid->Previewing = on;
    if (on)
      grid->PrintOptions.Include(poWhiteBackground);
    else
      grid->PrintOptions.Exclude(poWhiteBackground);
    grid->RecalcZoomedMetrics();
  }
};

}  // namespace

TEST_F(PaintRoutines, GridLinesAreThreePixelsFromThreeHundredPercent) {
  struct Case { int32_t zoom; std::vector<int32_t> rows; } cases[] = {{100, {20}}, {250, {20}}, {300, {19, 20, 21}}};
  for (const Case& c : cases) {
    grid->SetScreenZoom(c.zoom);
    Clear();
    C().Pen().SetColor(clBlack);
    grid->DrawHorzLine(C(), 0, 20, 60);
    for (int32_t y = 17; y <= 23; ++y) {
      const bool inked = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
      EXPECT_EQ(At(30, y) == clBlack, inked) << c.zoom << " y " << y;
    }
  }
  grid->SetScreenZoom(300);
  EXPECT_EQ(grid->GetLineWidth(), 2);  // what measuring adds for a line
  grid->SetScreenZoom(100);
}

TEST_F(PaintRoutines, APreviewInBlackAndWhiteDrawsSortArrowsAsBlackTrianglesAndFontsBlack) {
  WhitePreview(true);
  TRect r{0, 0, 60, 40};
  grid->DrawSortArrow(C(), r, 2);
  EXPECT_EQ(r.Right, 60 - grid->ZoomedButtonWidth);
  int black = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 47; x < 60; ++x) black += At(x, y) == clBlack;
  EXPECT_GE(black, 6);
  TFont red = grid->Font(), zoomed;
  red.SetColor(0x0000FF);
  grid->AssignZoomedFont(zoomed, red);
  EXPECT_EQ(zoomed.Color(), clBlack);
  // Order 0 draws nothing and keeps the rectangle.
  Clear();
  TRect same{0, 0, 60, 40};
  grid->DrawSortArrow(C(), same, 0);
  EXPECT_EQ(same.Right, 60);
  EXPECT_EQ(CountNotWhite(), 0);
  // On screen the arrow comes from its mask and image, in grey.
  WhitePreview(false);
  grid->DrawSortArrow(C(), same, 1);
  int grey = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 47; x < 60; ++x) grey += At(x, y) == TColor(0x606060);
  EXPECT_GT(grey, 6);
}

TEST_F(PaintRoutines, PrintingWithoutButtonsDrawsNoExpandBoxes) {
  grid->Printing = true;
  grid->PrintOptions.Exclude(poButtons);
  grid->DrawExpandButton(C(), TRect{0, 0, 20, 20}, clWhite, true, nullptr, nullptr);
  EXPECT_EQ(CountNotWhite(), 0);
  grid->PrintOptions.Include(poButtons);
  grid->DrawExpandButton(C(), TRect{0, 0, 20, 20}, clWhite, true, nullptr, nullptr);
  EXPECT_GT(CountNotWhite(), 0);
  grid->Printing = false;
}

TEST_F(PaintRoutines, AnExpandBoxInALowRowIsNotInsetByTheExtraPixel) {
  grid->ButtonGlyphColor = 0x0000FF;
  // Height 14: the box starts at (left + 2, top + 1); height 15: one more on both.
  grid->DrawExpandButton(C(), TRect{0, 0, 20, 14}, clWhite, false, nullptr, nullptr);
  EXPECT_EQ(At(2, 1), TColor(0x0000FF));
  EXPECT_NE(At(1, 0), TColor(0x0000FF));
  Clear();
  grid->DrawExpandButton(C(), TRect{0, 0, 20, 15}, clWhite, false, nullptr, nullptr);
  EXPECT_EQ(At(3, 2), TColor(0x0000FF));
  EXPECT_NE(At(2, 1), TColor(0x0000FF));
  // The grey shadow runs along the right and bottom edges of the 11-pixel box.
  EXPECT_EQ(At(3 + 11, 5), TColor(0x808080));
  EXPECT_EQ(At(6, 2 + 11), TColor(0x808080));
}

TEST_F(PaintRoutines, HeaderButtonFacesByState) {
  struct Case { uint8_t flags; TColor face; } cases[] = {
      {1, 0x808080},  // pressed: the button colour
      {2, 0xFF0000},  // filtered
      {4, 0xFF0000},  // filtered through a linked view
      {8, 0xF0CAA6},  // hot only
      {0, 0x00FF00},  // the colour given
  };
  for (const Case& c : cases) {
    Clear();
    TRect r;
    grid->DrawButtonFrame(C(), 5, r, 0x00FF00, c.flags, 13, 5);
    EXPECT_EQ(r, (TRect{5, 5, 18, 18}));
    EXPECT_EQ(At(11, 11), c.face) << int(c.flags);
  }
  Clear();
  EXPECT_EQ(grid->DrawFilterButton(C(), TRect{0, 0, 60, 20}, 0x00FF00, 0), 13);
  EXPECT_EQ(At(60 - 13 + 1, 4), TColor(0x00FF00));
}

TEST_F(PaintRoutines, PrintedCaptionsWithoutButtonsAreBoldAndHaveNoFilterButton) {
  TobBehaviourOptions options = grid->BehaviourOptions;
  grid->SetBehaviourOptions(options.Include(boColFiltering));
  bool bold = false;
  TRect given;
  grid->OnCustomDrawButton = [&](TobCustomDBGrid&, TobgCol*, bool& handled, const TRect& rect, TCanvas& canvas) {
    bold = (canvas.Font().Style() & fsBold) != 0;
    given = rect;
    handled = true;
  };
  TobgColumn& col = *grid->Column(0);
  grid->PaintColumnCaption(C(), col, 0, TRect{0, 0, 60, 20}, *grid->ColCaptions);
  EXPECT_FALSE(bold);
  EXPECT_LT(given.Right, 60 - 13 + 1);  // the filter button took its room
  grid->Printing = true;
  grid->PrintOptions.Exclude(poButtons);
  grid->PaintColumnCaption(C(), col, 0, TRect{0, 0, 60, 20}, *grid->ColCaptions);
  EXPECT_TRUE(bold);
  EXPECT_EQ(given.Right, 60);
  EXPECT_EQ(C().Font().Style() & fsBold, 0);  // the style is restored
  grid->Printing = false;
}
