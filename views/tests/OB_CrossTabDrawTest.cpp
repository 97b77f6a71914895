// Merged head cells of a pivot: which cell of a run of equal keys shows its text, its lines and
// its button.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "GroupTestSupport.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_Evaluator.h"
#include "OB_GridExport.h"
#include "OB_Util.h"

namespace dozo {
namespace {

using test::TCellValue;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

const Strings kFields{"Region:text", "City:text", "Product:text", "Kind:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Oslo"), std::string("Pen"), std::string("x"), 10},
    {std::string("North"), std::string("Bergen"), std::string("Ink"), std::string("y"), 20},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("y"), 5},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("x"), 7},
    {std::string("South"), std::string("Bari"), std::string("Ink"), std::string("x"), 1},
};

// Every exported line as its kind ("C" caption, "D" data) and its cells' texts joined by "|".
class TLinesExport : public TobDBGridExport {
 public:
  std::vector<std::string> lines;
  void BeginCaptionRow(TobgRow*) override { lines.push_back("C"); }
  void BeginDataRow(TobgRow*) override { lines.push_back("D"); }
  void BeginCell(TobgRow*, TobgCol*, const TobCellStyle&) override { lines.back() += "|"; }
  void WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) override { lines.back() += s; }
};

class CrossTabDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    StartupEvaluatorFunctions();
    host.Open(kFields, kRows);
    grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
    grid.DefineData("Amount", obtkSum, 0, 0, 0);
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  // One letter per row (display order) of a side head's flag: T set, F clear.
  std::string SideFlags(int32_t level, bool TctHeadCell::*flag) {
    std::string out;
    for (TobgRow* r : grid.PivotRows) {
      auto* cell = static_cast<TctGenericRow*>(r)->SideHeadCell(level);
      out += cell ? (cell->*flag ? 'T' : 'F') : '-';
    }
    return out;
  }
  std::string HeadingFlags(int32_t level, bool TctHeadCell::*flag) {
    std::string out;
    for (TctGenericColumn* c : grid.DataColumns()) {
      auto* cell = c->HeadingCell(level);
      out += cell ? (cell->*flag ? 'T' : 'F') : '-';
    }
    return out;
  }
  TctGenericRow* RowNamed(const std::string& caption) {
    const Strings rows = test::RowCaptions(grid);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == caption) return static_cast<TctGenericRow*>(grid.PivotRows.Bar(static_cast<int32_t>(i)));
    return nullptr;
  }

  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Grid();
};

TEST_F(CrossTabDrawTest, ARunOfEqualSideHeadKeysShowsItsTextOnceWithNoLinesInside) {
  ASSERT_EQ(test::RowCaptions(grid), (Strings{"North|Bergen", "North|Oslo", "North|Total", "South|Bari", "South|Rome",
                                              "South|Total", "Total|"}));
  grid.MarkSideHeadCells();
  struct Case {
    const char* what;
    int32_t level;
    bool TctHeadCell::*flag;
    const char* flags;
  };
  const Case cases[] = {
      {"region text", 0, &TctHeadCell::ShowsText, "TFFTFFT"},
      {"city text", 1, &TctHeadCell::ShowsText, "TTTTTTF"},
      {"region bottom line", 0, &TctHeadCell::LineAfter, "FFTFFTT"},
      {"city bottom line", 1, &TctHeadCell::LineAfter, "TTTTTTT"},
      {"region right line", 0, &TctHeadCell::LineBefore, "TTFTTFF"},
      {"region button", 0, &TctHeadCell::HotButton, "TFFTFFF"},
      {"city button", 1, &TctHeadCell::HotButton, "FFFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(SideFlags(c.level, c.flag), c.flags) << c.what;
}

TEST_F(CrossTabDrawTest, HidingTheFirstRowOfARunMovesItsTextAndACollapsedTotalTakesTheButton) {
  RowNamed("North|Bergen")->SetVisible(false);
  grid.MarkSideHeadCells();
  // (The hidden row's own flags are never drawn.)
  EXPECT_EQ(SideFlags(0, &TctHeadCell::ShowsText).substr(1), "TFTFFT");
  EXPECT_EQ(SideFlags(0, &TctHeadCell::HotButton).substr(1), "TFTFFF");
  static_cast<TctTotalRow*>(RowNamed("South|Total"))->SetExpanded(false);
  grid.MarkSideHeadCells();
  // The collapsed total shows its key and its button itself.
  EXPECT_EQ(SideFlags(0, &TctHeadCell::HotButton).substr(1), "TFTTTF");
  EXPECT_EQ(SideFlags(0, &TctHeadCell::ShowsText).substr(1), "TFTTTT");
}

TEST_F(CrossTabDrawTest, AHeadingValueSpansItsRunUpToAndIncludingItsTotalColumn) {
  ASSERT_EQ(test::ColumnCaptions(grid),
            (Strings{"Ink|x", "Ink|y", "Ink|Total", "Pen|x", "Pen|y", "Pen|Total", "Total|"}));
  grid.MarkHeadingCells();
  struct Case {
    const char* what;
    int32_t level;
    bool TctHeadCell::*flag;
    const char* flags;
  };
  const Case cases[] = {
      {"product text", 0, &TctHeadCell::ShowsText, "FFTFFTT"},
      {"product right line", 0, &TctHeadCell::LineBefore, "FFTFFTT"},
      {"product bottom line", 0, &TctHeadCell::LineAfter, "TTFTTFF"},
      {"kind text", 1, &TctHeadCell::ShowsText, "TTTTTTF"},
      {"kind right line", 1, &TctHeadCell::LineBefore, "TTTTTTT"},
      {"product button", 0, &TctHeadCell::HotButton, "TFFTFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadingFlags(c.level, c.flag), c.flags) << c.what;
  // The side head and the heading row read empty texts where the run shows its text elsewhere.
  AnsiString text;
  grid.DataColumns()[0]->GetCellText(*grid.Headings[0], text);
  EXPECT_EQ(text, "");
  grid.DataColumns()[2]->GetCellText(*grid.Headings[0], text);
  EXPECT_EQ(text, "Ink");
}

TEST_F(CrossTabDrawTest, ExportingTwoLayoutLinesWritesTwoOutputLinesPerPivotRow) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkCount, 0, 1, 0);  // the second layout line
  ASSERT_EQ(grid.DataDefs.LineCount, 2);
  ASSERT_EQ(grid.DataDefs.PositionCount, 1);
  TLinesExport exporter;
  exporter.Grid = &grid;
  exporter.Execute();
  const Strings expected{
      // The heading row (side head, Ink, Pen, grand total), then the caption row's two lines.
      "C||Ink|Pen|Total",
      "C|Region|Sum_of_Amount|Sum_of_Amount|Sum_of_Amount",
      "C||Count_of_Amount|Count_of_Amount|Count_of_Amount",
      // Each row: the sums, then the counts; the key only on the first line.
      "D|North|20|10|30",
      "D||1|1|2",
      "D|South|1|12|13",
      "D||1|2|3",
      "D|Total|21|22|43",
      "D||2|3|5",
  };
  EXPECT_EQ(exporter.lines, expected);
}

TEST_F(CrossTabDrawTest, RowsOfATwoLineLayoutAreAsHighAsBothLines) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  const int32_t oneLine = RowNamed("North")->GetHeight();
  ASSERT_GT(oneLine, 0);
  grid.DefineData("Amount", obtkCount, 0, 1, 0);  // the second layout line
  ASSERT_EQ(grid.DataDefs.LineCount, 2);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  // Each line is a text line with its margins and a separator; the layout's last line has none.
  for (const char* row : {"North", "South", "Total"}) EXPECT_EQ(RowNamed(row)->GetHeight(), 2 * oneLine) << row;
  // Side by side on one line the row keeps one line's height.
  test::TPivotHost other;
  other.Open(kFields, kRows);
  TobCrossTabGrid& flat = other.Grid();
  flat.SetDesign(Names{"Region"}, Names{"Product"});
  flat.DefineData("Amount", obtkSum, 0, 0, 0);
  flat.DefineData("Amount", obtkCount, 0, 0, 1);
  ASSERT_EQ(flat.DataDefs.LineCount, 1);
  flat.InvalidateRowHeights();
  flat.WidthsDirty = true;
  flat.UpdateLayout();
  for (TobgRow* r : flat.PivotRows) EXPECT_EQ(r->GetHeight(), oneLine);
}

// The condition "the definition's cell > limit".
TobFunctionPtr Above(const TobCrossDataDef& def, double limit) {
  auto f = std::make_unique<TobGreater>();
  f->Args.Add(TobCrossTabCellAsFloat::Create(def));
  f->Args.Add(std::make_unique<TobFloatConst>(limit));
  return f;
}

TEST_F(CrossTabDrawTest, ADefinitionsConditionFormatMarksTheCellsWhoseTotalSatisfiesIt) {
  grid.SetDesign(Names{"City"}, Names{"Product"});
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  TobCrossDataDef& sum = *grid.DataDefs[0];
  TobCrossDataDef& count = *grid.DataDefs[1];
  // Far below every value: only the empty cells (Oslo has no Ink) stay unmarked.
  grid.AddDataDefCondFormat(std::make_unique<TobgDataDefCondFormat>(&grid, "0.00", nullptr, clRed,
                                                                   CondFlag(cfBackground) | CondFlag(cfFormat), Above(sum, -1000), &sum));
  auto* any = static_cast<TobgDataDefCondFormat*>(grid.ConditionFormats.GetItem(0));
  const Strings rows = test::RowCaptions(grid);
  const Strings cols = test::ColumnCaptions(grid);
  const auto columns = grid.DataColumns();
  std::string marked;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c)
      if (!any->Matches(grid.PivotRows.Bar(static_cast<int32_t>(r)), columns[c])) marked += rows[r] + "/" + cols[c] + " ";
  EXPECT_EQ(marked, "Bari/Pen Bergen/Pen Oslo/Ink Rome/Ink ");
  // A sum above 10: Bergen's ink (20), Rome's pen (12), and the totals above 10.
  grid.ConditionFormats.Delete(0);
  grid.AddDataDefCondFormat(std::make_unique<TobgDataDefCondFormat>(&grid, "#,##0.0", nullptr, clRed,
                                                                   CondFlag(cfBackground) | CondFlag(cfFormat), Above(sum, 10), &sum));
  auto* above = static_cast<TobgDataDefCondFormat*>(grid.ConditionFormats.GetItem(0));
  TobgRow* rome = grid.PivotRows.Bar(static_cast<int32_t>(std::find(rows.begin(), rows.end(), "Rome") - rows.begin()));
  TobgRow* oslo = grid.PivotRows.Bar(static_cast<int32_t>(std::find(rows.begin(), rows.end(), "Oslo") - rows.begin()));
  TctGenericColumn* pen = columns[static_cast<size_t>(std::find(cols.begin(), cols.end(), "Pen") - cols.begin())];
  EXPECT_TRUE(above->Matches(rome, pen));
  EXPECT_FALSE(above->Matches(oslo, pen));  // 10 is not above 10
  // The matching cell takes the format's number format; the count keeps its own.
  EXPECT_EQ(sum.GetCellFormat(rome, pen).Format, u"#,##0.0");
  EXPECT_NE(sum.GetCellFormat(oslo, pen).Format, u"#,##0.0");
  EXPECT_NE(count.GetCellFormat(rome, pen).Format, u"#,##0.0");
  // Equal settings over another definition are another format; a clone keeps its definition.
  TobgDataDefCondFormat other(&grid, "#,##0.0", nullptr, clRed, CondFlag(cfBackground) | CondFlag(cfFormat), Above(sum, 10), &count);
  EXPECT_FALSE(above->IsEqual(other));
  std::unique_ptr<TobgConditionFormat> clone = above->Clone();
  auto* copy = static_cast<TobgDataDefCondFormat*>(clone.get());
  EXPECT_EQ(copy->DataDef, &sum);
  EXPECT_TRUE(above->IsEqual(*copy));
  copy->EvaluateCell(*rome);
  EXPECT_TRUE(copy->Matches(rome, pen));
  EXPECT_EQ(above->GetColumnName(), u"Amount");
  // Removing the definition removes its formats.
  grid.UndefineData(0);
  EXPECT_EQ(grid.ConditionFormats.Count(), 0);
}

TEST_F(CrossTabDrawTest, HeadButtonsExpandCollapseAndSortTheirLevel) {
  grid.MarkSideHeadCells();
  grid.MarkHeadingCells();
  auto* north = static_cast<TctTotalRow*>(RowNamed("North|Total"));
  TctGenericRow* bergen = RowNamed("North|Bergen");
  TctSideHead& region = *grid.SideHeads[0];
  ASSERT_TRUE(bergen->SideHeadCell(0)->HotButton);
  grid.CellButtonClick(bergen, &region);  // the run's button collapses its total row
  EXPECT_FALSE(north->Expanded);
  EXPECT_FALSE(bergen->GetVisible());
  grid.CellButtonClick(north, &region);
  EXPECT_TRUE(north->Expanded);
  // A heading cell's button collapses the total column of its heading.
  TctGenericColumn* inkX = grid.DataColumns()[0];
  auto* ink = dynamic_cast<TctTotalColumn*>(grid.DataColumns()[2]);
  ASSERT_TRUE(ink);
  grid.CellButtonClick(grid.Headings[0], inkX);
  EXPECT_FALSE(ink->Expanded);
  EXPECT_FALSE(inkX->GetVisible());
  // Title cells flip the sort order of their level.
  grid.CellButtonClick(grid.SubHead.get(), &region);
  EXPECT_EQ(region.SortOrder, 1);
  EXPECT_EQ(test::RowCaptions(grid).front(), "South|Bari");  // the regions reversed, their cities not
  grid.CellButtonClick(grid.Headings[0], grid.SideHeads[1]);
  EXPECT_EQ(grid.Headings[0]->SortOrder, 1);
}

TEST_F(CrossTabDrawTest, ASideHeadHandsItsFontAndAlignmentToItsSourceColumn) {
  TctSideHead& region = *grid.SideHeads[0];
  TFont bold = region.GetFont();
  bold.SetSize(bold.Size() + 3);
  region.SetFont(bold);
  EXPECT_EQ(region.SourceColumn->GetFont().Size(), bold.Size());
  region.SetAlignment(2);
  EXPECT_EQ(region.SourceColumn->Alignment, 2);
  region.ResetFont(false);
  EXPECT_TRUE(region.SourceColumn->HasDefaultFont());
}

TEST_F(CrossTabDrawTest, TwoDefinitionsOnOneLineAreDrawnSideBySideWithTheSecondReachingTheRightEdge) {
  const int32_t count = grid.DefineData("Amount", obtkCount, 0, 0, 1);
  grid.DataDefs[count]->SetColor(RGB(0, 200, 0));
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  grid.FullRepaint = true;
  grid.UpdateLayout();
  TctGenericRow* row = RowNamed("North|Oslo");
  ASSERT_TRUE(row);
  TctGenericColumn* column = grid.DataColumns().front();
  const QImage image = grouptest::GridImage(grid);
  const int32_t y = (row->GetTop() + row->GetBottom()) / 2;
  auto rgb = [](TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
  int32_t separator = -1;
  for (int32_t x = column->GetLeft() + 1; x < column->GetRight() - 2; ++x)
    if (image.pixel(x, y) == rgb(grid.LightLineColor)) separator = x;
  ASSERT_GT(separator, column->GetLeft());
  // The second definition fills from just after the separator to the cell's right edge.
  EXPECT_EQ(image.pixel(separator + 1, y), rgb(RGB(0, 200, 0)));
  EXPECT_EQ(image.pixel(column->GetRight() - 2, y), rgb(RGB(0, 200, 0)));
  EXPECT_NE(image.pixel(column->GetLeft() + 2, y), rgb(RGB(0, 200, 0)));
}

TEST_F(CrossTabDrawTest, SideHeadTextsOfDataRowsAreFound) {
  grid.UpdateLayout();
  TctSideHead* city = grid.SideHeads[1];
  TctSideHead* region = grid.SideHeads[0];
  struct Case {
    WideString text;
    const char* row;
    TctSideHead* head;
  };
  // A body row's own key, the key a run shows once (on its first row only), a total row's key.
  for (const Case& c : {Case{u"Oslo", "North|Oslo", city}, Case{u"South", "South|Bari", region},
                        Case{u"Bergen", "North|Bergen", city}}) {
    ASSERT_TRUE(grid.SearchText(c.text, false, nullptr)) << WideToAnsi(c.text);
    EXPECT_TRUE(grid.IsSearchHit(RowNamed(c.row), c.head)) << WideToAnsi(c.text);
  }
  // A run's text shows once, so only the row that shows it is a hit.
  ASSERT_TRUE(grid.SearchText(u"South", false, nullptr));
  EXPECT_FALSE(grid.IsSearchHit(RowNamed("South|Rome"), region));
  // Restricted to one column, the side heads of other levels are passed over.
  EXPECT_FALSE(grid.SearchText(u"Oslo", false, region));
}

TEST_F(CrossTabDrawTest, HeadRowsAreSearchedMeasuredHitAndPrintedAsCaptionRows) {
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  ASSERT_EQ(grid.Headings.Count(), 2);
  const std::vector<TobgRow*> heads{grid.Headings[0], grid.Headings[1], grid.SubHead.get()};
  auto hitIn = [&](TobgRow* row) {
    for (TobgVerticalBar* b : grid.Cols)
      if (auto* c = dynamic_cast<TobgCol*>(b); c && grid.IsSearchHit(row, c)) return true;
    return false;
  };
  // A heading key, a column field's caption, a row field's caption on the caption row, a total.
  struct Case {
    WideString text;
    TobgRow* row;
  };
  for (const Case& c : {Case{u"Pen", heads[0]}, Case{u"Kind", heads[1]}, Case{u"City", heads[2]},
                        Case{u"20", RowNamed("North|Bergen")}}) {
    ASSERT_TRUE(grid.SearchText(c.text, false, nullptr)) << WideToAnsi(c.text);
    EXPECT_TRUE(hitIn(c.row)) << WideToAnsi(c.text);
  }
  EXPECT_FALSE(grid.SearchText(u"Nowhere", false, nullptr));

  int32_t height = 0;
  for (TobgRow* r : heads) height += r->GetHeight();
  EXPECT_EQ(grid.GetCaptionRowsHeight(), height);
  grid.Headings[1]->SetVisible(false);
  EXPECT_EQ(grid.GetCaptionRowsHeight(), height - grid.Headings[1]->GetHeight());
  grid.Headings[1]->SetVisible(true);
  grid.UpdateLayout();

  // The fixed rows are hit before the data rows.
  for (TobgRow* r : heads) EXPECT_EQ(grid.HitRowAtY(r->GetTop() + 1), r);

  // Printed under the title panel, one under another.
  TBitmap page(600, 400);
  TobPrintWalk walk;
  walk.Printing = true;
  walk.Pos = TPoint{0, 10};
  walk.LastCol = grid.Cols.Count() - 1;
  grid.PrintTitlePanel(page.Canvas(), walk, 1);
  EXPECT_EQ(walk.Pos.Y, 10 + height);
}

TEST_F(CrossTabDrawTest, OneRowFieldAloneShowsItsCaptionAndTotalOnTheCaptionRow) {
  grid.SetDesign(Names{"Region"}, Names{});
  ASSERT_TRUE(grid.SubHead->GetVisible());
  WideString text;
  grid.SideHeads[0]->GetCellWideText(*grid.SubHead, text);
  EXPECT_EQ(text, u"Region");
  ASSERT_EQ(grid.DataColumns().size(), 1u);
  grid.DataColumns()[0]->GetCellWideText(*grid.SubHead, text);
  EXPECT_EQ(text, u"Total");
}

// With "buttons highlighting" the head cell button under the mouse is hot, and nothing else.
TEST_F(CrossTabDrawTest, HotTrackingFollowsTheHeadButtonsUnderTheMouse) {
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  TctGenericColumn* inkX = grid.DataColumns()[0];
  TctGenericColumn* inkY = grid.DataColumns()[1];
  TctSideHead& region = *grid.SideHeads[0];
  TctSideHead& city = *grid.SideHeads[1];
  TctGenericRow* bergen = RowNamed("North|Bergen");
  TctHeading& product = *grid.Headings[0];
  ASSERT_TRUE(grid.ShowOptions.Contains(soButtonsHighlighting));
  struct Case {
    const char* where;
    int32_t x, y;
    TobgRow* row;
    TobgCol* col;
  };
  const Case cases[] = {
      {"a heading run's button", inkX->GetLeft() + 4, product.GetTop() + 4, &product, inkX},
      {"beside the button", inkX->GetLeft() + 20, product.GetTop() + 4, nullptr, nullptr},
      {"a heading cell without a button", inkY->GetLeft() + 4, product.GetTop() + 4, nullptr, nullptr},
      {"a side-head run's button", region.GetLeft() + 4, bergen->GetTop() + 4, bergen, &region},
      {"the caption row's sort button", city.GetRight() - 3, grid.SubHead->GetTop() + 4, grid.SubHead.get(), &city},
      {"a data cell", inkX->GetLeft() + 4, bergen->GetTop() + 4, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    grid.UpdateHotTracking(c.x, c.y);
    EXPECT_EQ(grid.HotCellRow, c.row) << c.where;
    EXPECT_EQ(grid.HotCellCol, c.col) << c.where;
  }
  TobShowOptions show = grid.ShowOptions;
  show.Exclude(soButtonsHighlighting);
  grid.SetShowOptions(show);
  grid.UpdateHotTracking(inkX->GetLeft() + 4, product.GetTop() + 4);
  EXPECT_EQ(grid.HotCellRow, nullptr);
}

}  // namespace
}  // namespace dozo
