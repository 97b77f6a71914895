// Columns painting and measuring their cells: text spanning over empty neighbours, summary
// buttons, width limits and changes, the measuring walks, and golden images of a small grid
// at 100 % and 300 % (set DOZO_UPDATE_GOLDEN=1 to rewrite them after an intended change).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridCondFormats.h"
#include "OB_GridHeaders.h"
#include "OB_GridSummary.h"
#include "OBDBData.h"
#include "OB_Storage.h"
#include "qelLocale.h"
#include "RtlMath.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// Texts per row and field ("" is an empty cell).
std::unique_ptr<TobDataStorage> TextStorage(const std::vector<std::vector<const char*>>& rows) {
  auto s = std::make_unique<TobRAMStorage>();
  const size_t fields = rows.empty() ? 0 : rows[0].size();
  for (size_t f = 0; f < fields; ++f) s->SetFieldType(static_cast<int32_t>(f), ftString);
  for (const auto& r : rows) {
    auto rec = std::make_unique<TobDataRecord>(static_cast<int32_t>(fields));
    for (const char* t : r) rec->Add(TobDozoCell::CreateFromString(t));
    s->AddRecord(std::move(rec));
  }
  return s;
}

// A show and behaviour set for the grid made next (the defaults are restored on leaving).
struct Options {
  Options(TobShowOptions show, TobBehaviourOptions behaviour)
      : show_(TGroupGrid::ShowDefaults), behaviour_(TGroupGrid::BehaviourDefaults) {
    TGroupGrid::ShowDefaults = show;
    TGroupGrid::BehaviourDefaults = behaviour;
  }
  ~Options() {
    TGroupGrid::ShowDefaults = show_;
    TGroupGrid::BehaviourDefaults = behaviour_;
  }
  TobShowOptions show_;
  TobBehaviourOptions behaviour_;
};

const char* const kLong = "a text far longer than one column";

struct Spanning : ::testing::Test {
  Options options{{soVertLines, soHorzLines, soColumnHeader}, {boCellsSpanning}};
  TGroupHost host{600, 200};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = TextStorage({
      {"id", kLong, "", "", "z"},    // spills over two empty cells, stops at "z"
      {"id", kLong, "x", "", ""},    // its neighbour is not empty
      {"id", "short", "", "", ""},   // needs no room
      {"id", "", "", "", kLong},     // right-aligned in the last column: spills to the left
  });
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->SetScrollBarsKind(sbkNone);
    grid->Open(*storage, {u"A", u"B", u"C", u"D", u"E"}, 60);
    grid->Column(4)->Alignment = 1;
    grid->Relayout();
  }
  TobgColumn& Col(int i) const { return *grid->Column(i); }
};

// Pixels other than the cell background inside the cell's text area.
int InkIn(const QImage& image, const TobgCol& col, const TobgRow& row) {
  int ink = 0;
  const QRgb back = image.pixel(col.GetLeft() + 3, row.GetTop() + 1);
  for (int32_t y = row.GetTop() + 2; y < row.GetTop() + row.GetHeight() - 2; ++y)
    for (int32_t x = col.GetLeft() + 3; x < col.GetRight() - 3; ++x) ink += image.pixel(x, y) != back;
  return ink;
}

}  // namespace

TEST_F(Spanning, ALongTextSpillsOverEmptyNeighboursAndStopsAtTheFirstNonEmptyOne) {
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(0)), 3 * 60);
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(1)), 60);
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(2)), 60);
  EXPECT_EQ(Col(4).GetSpanWidth(*grid->Row(3)), 4 * 60);  // leftwards, up to the first column
  const QImage image = GridImage(*grid);
  EXPECT_GT(InkIn(image, Col(2), *grid->Row(0)), 0);  // the text runs on in the empty cells
  EXPECT_GT(InkIn(image, Col(3), *grid->Row(0)), 0);
  EXPECT_EQ(InkIn(image, Col(3), *grid->Row(1)), 0);
  EXPECT_GT(InkIn(image, Col(2), *grid->Row(3)), 0);
}

TEST_F(Spanning, AnEmptyCellPaintedAloneIsPaintedByTheNeighbourWhoseTextRunsIntoIt) {
  TCanvas& c = grid->BackBuffer.Canvas();
  TobgRow& row = *grid->Row(0);
  const TRect cell{Col(2).GetLeft(), row.GetTop(), Col(2).GetRight(), row.GetTop() + row.GetHeight()};
  c.FillRectWith(cell, clBlack);
  EXPECT_TRUE(Col(2).PaintCell(c, row, TRect{0, 0, grid->BackBuffer.Width(), grid->BackBuffer.Height()}));
  const QImage image = GridImage(*grid);
  EXPECT_NE(image.pixel(cell.Left + 2, cell.Top + 2), qRgb(0, 0, 0));
  EXPECT_GT(InkIn(image, Col(2), row), 0);
}

TEST_F(Spanning, NeverFromAnUnselectedCellOverASelectedOne) {
  // The current column's mark selects none of its cells: the text runs on over it.
  Col(3).Selected = true;
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(0)), 3 * 60);
  Col(3).SelectedCells.push_back(grid->Row(0));
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(0)), 2 * 60);
  Col(2).SelectedCells.push_back(grid->Row(0));
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(0)), 60);
}

TEST_F(Spanning, WithoutTheOptionOrOutsideDataRowsCellsKeepTheirWidth) {
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->ColCaptions), 60);
  TobBehaviourOptions none;
  grid->SetBehaviourOptions(none);
  EXPECT_EQ(Col(1).GetSpanWidth(*grid->Row(0)), 60);
}

TEST(ColumnWidths, SetWidthLimits) {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"", u"Product", u"Amount"}, 80);
  TobgColumn& col = *g.Column(0);
  try {
    col.SetWidth(0);
    FAIL();
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect column width \"0\"");
  }
  EXPECT_THROW(col.SetWidth(-5), EobGridException);
  EXPECT_EQ(col.Width, 80);
  col.SetWidth(5);
  EXPECT_EQ(col.Width, 30);  // the minimum
  col.SetWidth(120);
  EXPECT_EQ(col.Width, 120);
  // A grouped column keeps the width it gets back; at least 14.
  g.GroupBy({&col});
  const int32_t width = col.Width;
  col.SetWidth(5);
  EXPECT_EQ(col.SavedWidth, 14);
  EXPECT_EQ(col.Width, width);
}

TEST(ColumnWidths, BestFitGridLimitsAColumnToTheClientWidthLessTheOthersMinimum) {
  TGroupHost host(400, 200);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 80);
  g.SetSizingMode(smBestFitGrid);
  TobgColumn& col = *g.Column(0);
  int32_t expect = g.ClientWidth() - (g.ShowOptions.Contains(soVertLines) ? 1 : 0);
  for (int i = 1; i < 3; ++i) expect -= g.Column(i)->GetMinWidth();
  EXPECT_EQ(col.GetMaxWidth(), std::max(expect, col.GetMinWidth()));
  g.SetSizingMode(smNone);
  EXPECT_EQ(col.GetMaxWidth(), 10000000);
}

TEST(ColumnWidths, AWidthChangeMovesTheFollowingColumnsInSizingModeNone) {
  TGroupHost host(600, 200);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 80);
  g.SetSizingMode(smNone);
  g.Relayout();
  g.Column(0)->SetWidth(150);
  EXPECT_EQ(g.Column(1)->Left, g.Column(0)->Left + 150);
  EXPECT_EQ(g.Column(2)->Left, g.Column(1)->Left + g.Column(1)->Width);
  EXPECT_EQ(g.SizingBar, g.Column(0));
}

TEST(ColumnMeasuring, TextsAtMostHalfTheLongestAreNotMeasured) {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  auto s = TextStorage({{"abcdefghijkl"}, {"abcdef"}, {"abcdefg"}, {"abc"}, {""}});
  g.Open(*s, {u"T"});
  TobgColumn& col = *g.Column(0);
  std::vector<WideString> measured;
  // With the event every non-empty text is measured; the event sees each one.
  g.OnMeasureCell = [&](TobCustomDBGrid&, TobgCol*, int32_t&, const WideString& text, TobgRow*) {
    measured.push_back(text);
  };
  col.InvalidateCaptionWidth();
  col.CalcDataWidth(false);
  EXPECT_EQ(measured.size(), 4u);
  EXPECT_EQ(col.LongestData, 12);
  // Without it a text is measured only when it is more than half as long as the longest so far.
  g.OnMeasureCell = nullptr;
  col.InvalidateCaptionWidth();
  col.CalcDataWidth(false);
  const int32_t widest = col.WidestData;
  EXPECT_EQ(widest, col.Measurer->WideTextWidthOf(u"abcdefghijkl", 0));
  EXPECT_EQ(col.LongestData, 12);
  // "abcdefg" (7 > 6) was measured: it cannot be wider here, so the widest stays.
  EXPECT_GE(widest, col.Measurer->WideTextWidthOf(u"abcdefg", 0));
  EXPECT_FALSE(col.DataWidthsInvalid);
  EXPECT_EQ(col.CalcBestWidth(false), std::max(col.GetMinWidth(), widest + g.GetHorzCellPadding()));
}

TEST(ColumnMeasuring, ShortTextsAreSkippedOnceALongOneWasSeen) {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  auto s = TextStorage({{"a long text here"}, {"tiny"}, {"wee"}});
  g.Open(*s, {u"T"});
  TobgColumn& col = *g.Column(0);
  int measures = 0;
  // A measure of a skipped text would reach the format's measurer through the grid.
  auto fmt = std::make_unique<TFont>(g.Font());
  col.InvalidateCaptionWidth();
  g.CellFontFunc = [&](TobgRow* row, TobgCol* c) -> const TFont& {
    ++measures;
    return g.GetCellBaseFont(row, c);
  };
  g.ConditionFormats.Clear();
  class TAll : public TobgConditionFormat {
   public:
    using TobgConditionFormat::TobgConditionFormat;
    WideString GetColumnName() const override { return u"T"; }
    WideString GetCaption() const override { return u"T"; }
    std::unique_ptr<TobgConditionFormat> Clone() const override { return nullptr; }
    bool Matches(TobgRow*, TobgCol*) const override { return true; }
    void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
    const char* ClassName() const override { return "TAll"; }
  };
  g.ConditionFormats.Add(std::make_unique<TAll>(&g, "", fmt.get(), 0, CondFlag(cfFontSize), nullptr));
  col.CalcDataWidth(false);
  EXPECT_EQ(measures, 1);  // "tiny" and "wee" are at most half of 16 characters
}

TEST(SummaryButtons, OnlyForColumnsThatAllowATotalAndHitInsideTheSquare) {
  Options options{{soVertLines, soHorzLines, soColumnHeader, soSummaryMenus}, {boExpandGroupsWhenGrouping}};
  TGroupHost host(500, 300);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 100);
  g.Root().AddSummaryRow(nullptr);
  g.Relayout();
  TobgSummary& footer = *g.Root().Summaries.Items(0);
  TobgColumn& amount = *g.Column(2);
  amount.Alignment = 0;
  EXPECT_TRUE(amount.ShowsSummaryButton());
  auto* plain = new TobgCol(&g);  // allows no total but "none"
  g.Cols.Add(plain);
  EXPECT_FALSE(plain->ShowsSummaryButton());
  TRect content;
  g.ApplyTextPadding(TRect{amount.GetLeft(), footer.GetTop(), amount.GetRight() - 1, footer.GetTop() + footer.GetHeight()},
                     content);
  const TRect b = amount.SummaryButtonRect(content);
  EXPECT_EQ(b.Right, content.Right);  // left-aligned text: the button at the right end
  EXPECT_EQ(amount.HitTest(&footer, TPoint{b.Left + 2, b.Top + 2}), 1);
  EXPECT_EQ(amount.HitTest(&footer, TPoint{content.Left + 1, b.Top + 2}), 0);
  amount.Alignment = 1;
  EXPECT_EQ(amount.SummaryButtonRect(content).Left, content.Left);
  TobShowOptions show = g.ShowOptions;
  show.Exclude(soSummaryMenus);
  g.SetShowOptions(show);
  EXPECT_FALSE(amount.ShowsSummaryButton());
  EXPECT_EQ(amount.HitTest(&footer, TPoint{content.Left + 2, b.Top + 2}), 0);
}

// ---- golden images ----

namespace {

// Paints row 0's Region cell green.
class TNorthGreen : public TobgConditionFormat {
 public:
  explicit TNorthGreen(TobCustomDBGrid* g) : TobgConditionFormat(g, "", nullptr, 0x90EE90, CondFlag(cfBackground), nullptr) {}
  WideString GetColumnName() const override { return u"Product"; }
  WideString GetCaption() const override { return u"Product"; }
  std::unique_ptr<TobgConditionFormat> Clone() const override { return std::make_unique<TNorthGreen>(Grid()); }
  bool Matches(TobgRow* row, TobgCol* col) const override { return MatchedCells.Contains(row, col); }
  void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition&) override {
    WideString w;
    col->GetCellWideText(*row, w);
    if (w == u"Pears") MatchedCells.FindOrAdd(row, col);
  }
  const char* ClassName() const override { return "TNorthGreen"; }
};

QImage RenderSmallGrid(int32_t zoom) {
  Options options{{soVertLines, soHorzLines, soColumnHeader, soGroupingPanel, soSummaryMenus, soSummaryBorder},
                  {boCellsSpanning, boAlternateColor, boColFiltering, boExpandGroupsWhenGrouping}};
  TGroupHost host(560 * zoom / 100, 420 * zoom / 100);
  TGroupGrid& g = host.MakeGrid();
  g.Locality->SetLCID(1033);
  g.SetScrollBarsKind(sbkNone);
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftInteger);
  s->SetFieldType(3, ftString);
  static const char* const kRegions[] = {"North", "North", "North", "South", "South"};
  static const char* const kProducts[] = {"Apples from the northern orchards", "Pears", "", "Figs", "Pears"};
  static const char* const kNotes[] = {"", "boxed", "", "late", ""};
  for (int r = 0; r < 5; ++r) {
    auto rec = std::make_unique<TobDataRecord>(4);
    rec->Add(TobDozoCell::CreateFromString(kRegions[r]));
    rec->Add(TobDozoCell::CreateFromString(kProducts[r]));
    TDozoVariant v;
    v.DataType = dzInteger;
    v.SetAsInteger(10 * (r + 1));
    v.IsNull = r == 0;
    rec->Add(std::make_unique<TobDozoCell>(v));
    rec->Add(TobDozoCell::CreateFromString(kNotes[r]));
    s->AddRecord(std::move(rec));
  }
  g.Open(*s, {u"Region", u"Product", u"Amount", u"Note"}, 110);
  // Row 0's long product spills over its empty amount and note.
  g.BeginUpdate();
  g.SetScreenZoom(zoom);
  for (int i = 0; i < g.Cols.Count(); ++i) g.Column(i)->Width = MulDiv(i == 0 ? 40 : 110, zoom, 100);
  TFont f = g.Font();
  g.EndUpdate();
  g.GroupBy({g.Column(0)});
  g.Column(1)->SortOrder = 2;
  g.Column(2)->SortOrder = 1;
  for (TobgCol* key : {static_cast<TobgCol*>(g.Column(0)), static_cast<TobgCol*>(nullptr)})
    g.Column(2)->TotalInfos.Add(MakeTotalInfoKey(key ? key->Id : -1, 0))->Request = MakeTotalRequest(obtkSum, -1);
  g.Root().ResetTotals();
  for (int i = 0; i < 5; ++i) g.Row(i)->SeqNumber = i + 1;
  g.ConditionFormats.Add(std::make_unique<TNorthGreen>(&g));
  g.SetCellColor(g.Row(4), g.Column(3), 0xC0E0FF);
  (void)f;
  // The caption row shows the columns of one band.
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

class ColumnPaintGolden : public ::testing::TestWithParam<int32_t> {};

TEST_P(ColumnPaintGolden, ASmallGridWithEveryRowKind) {
  const int32_t zoom = GetParam();
  EXPECT_EQ(CompareGolden(RenderSmallGrid(zoom), "column_paint_" + std::to_string(zoom) + ".png"), "");
}

INSTANTIATE_TEST_SUITE_P(Zooms, ColumnPaintGolden, ::testing::Values(100, 300));

TEST(ColumnGeometry, CellAndCaptionRectangles) {
  TGroupHost host(500, 300);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(4);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 100);
  g.Relayout();
  TobgColumn& col = *g.Column(1);
  TobgRow& row = *g.Row(2);
  EXPECT_EQ(col.GetCellRect(row), (TRect{col.GetLeft(), row.GetTop(), col.GetRight(), row.GetTop() + row.GetHeight()}));
  // Without a visible caption row: an empty strip at the top of the data area.
  g.Captions->Visible = false;
  const TRect none = col.GetCaptionRect(false);
  EXPECT_EQ(none.Height(), 0);
  EXPECT_EQ(none.Top, g.DataRect.Top);
  EXPECT_EQ(none.Left, col.GetLeft());
  g.Captions->Visible = true;
  g.Captions->StripMode = 2;
  const TRect full = col.GetCaptionRect(true), bare = col.GetCaptionRect(false);
  EXPECT_EQ(full.Bottom - bare.Bottom, std::min(full.Height(), g.Captions->GetStripHeight()));
}

TEST(ColumnGeometry, AWrappedCellIsAsHighAsItsLines) {
  TGroupHost host(500, 300);
  TGroupGrid& g = host.MakeGrid();
  auto s = TextStorage({{"one two three four five six seven eight nine ten"}, {"one"}});
  g.Open(*s, {u"T"}, 60);
  TobBehaviourOptions b = g.BehaviourOptions;
  g.SetBehaviourOptions(b.Include(boRowHeightAutoAdjust));
  TobgColumn& col = *g.Column(0);
  g.SetSizingMode(smNone);
  col.SetWordWrap(true);
  col.SetWidth(60);
  ASSERT_EQ(col.GetWidth(), 60);
  const int32_t one = col.GetCellContentHeight(*g.Row(1), false);
  const int32_t many = col.GetCellContentHeight(*g.Row(0), false);
  EXPECT_GT(one, 0);
  EXPECT_GE(many, 3 * one);
  EXPECT_EQ(col.MultiLineHeight(*g.Row(0), 0, false), many);
  EXPECT_LT(col.MultiLineHeight(*g.Row(0), -200, false), many);  // more room, fewer lines
}

TEST(ColumnLines, BlackAndWhitePrintShowsOnlyTheLastGroupingLevelsLine) {
  TGroupHost host(500, 300);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 100);
  g.GroupBy({g.Column(0), g.Column(1)});
  TBitmap bmp(100, 20);
  auto lineDrawn = [&](TobgCol& col, TobgRow& row) {
    bmp.Canvas().FillRectWith(TRect{0, 0, 100, 20}, clWhite);
    TRect r{0, 0, 100, 20};
    col.DrawVertGridLine(bmp.Canvas(), row, r);
    return bmp.Canvas().Pixel(99, 10) != clWhite;
  };
  TobgRow& data = *g.Row(0);
  EXPECT_FALSE(lineDrawn(*g.Column(0), data));  // grouped columns draw none on screen
  EXPECT_TRUE(lineDrawn(*g.Column(2), data));
  g.Printing = true;
  g.PrintOptions.Include(poWhiteBackground);
  EXPECT_FALSE(lineDrawn(*g.Column(0), data));
  EXPECT_TRUE(lineDrawn(*g.Column(1), data));  // the last grouping level
  EXPECT_FALSE(lineDrawn(*g.Column(1), *g.Group(0)));
  g.Printing = false;
}

TEST(ColumnLines, WithoutSummaryMenusNoSummaryBorder) {
  Options options{{soVertLines, soHorzLines, soColumnHeader, soSummaryBorder}, {}};
  TGroupHost host(500, 300);
  TGroupGrid& g = host.MakeGrid();
  auto s = MakeSalesStorage(6);
  g.Open(*s, {u"Region", u"Product", u"Amount"}, 100);
  g.Root().AddSummaryRow(nullptr);
  g.Relayout();
  TobgSummary& footer = *g.Root().Summaries.Items(0);
  TBitmap bmp(100, 30);
  auto inked = [&] {
    bmp.Canvas().FillRectWith(TRect{0, 0, 100, 30}, clWhite);
    g.Column(0)->PaintCellContent(bmp.Canvas(), footer, TRect{0, 0, 100, 30});
    int n = 0;
    for (int32_t x = 0; x < 100; ++x) n += bmp.Canvas().Pixel(x, 3) != clWhite;
    return n;
  };
  EXPECT_EQ(inked(), 0);
  TobShowOptions show = g.ShowOptions;
  g.SetShowOptions(show.Include(soSummaryMenus));
  EXPECT_GT(inked(), 50);  // the frame's top edge
}

namespace {

// The best width worked out apart from the grid's measuring code: the visible data rows in
// order, a text skipped when it is at most half as long as the longest seen, every other text
// measured with Qt's own metrics of the column's font.
int32_t ReferenceDataWidth(TGroupGrid& g, TobgColumn& col) {
  const QFontMetrics fm(col.GetFont().ToQFont());
  int32_t widest = 0;
  int32_t longest = static_cast<int32_t>(col.GetCaption().size());
  for (TobgRow* row : *g.DataRows) {
    if (!row->GetVisible()) continue;
    AnsiString s;
    g.GetCellText(row, &col, s);
    const WideString text = AnsiToWide(s);
    const int32_t length = static_cast<int32_t>(text.size());
    if (longest >= 2 * length) continue;
    longest = std::max(longest, length);
    // Text of characters below the combining marks adds up its advances; other text is shaped.
    bool simple = true;
    for (char16_t ch : text) simple = simple && ch >= 0x20 && ch < 0x300;
    int32_t w = 0;
    if (simple)
      for (char16_t ch : text) w += fm.horizontalAdvance(QChar(ch));
    else
      w = fm.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    widest = std::max(widest, w);
  }
  return widest;
}

TDozoVariant ValueOf(int32_t kind, int r) {
  TDozoVariant v;
  v.IsNull = false;
  switch (kind) {
    case 1:
      v.DataType = dzInteger;
      v.SetAsInteger((r * 7919) % 100003 - 500);
      break;
    case 2:
      v.DataType = dzFloat;
      v.SetAsDouble(((r * 31) % 977) / 7.0 - 20);
      break;
    default:
      v.DataType = dzDateTime;
      v.SetAsDateTime(40000.0 + (r * 37) % 5000 + (r % 24) / 24.0);
      break;
  }
  return v;
}

}  // namespace

// The best width of text, number and date columns over many rows, with hidden rows and a font of
// the column's own, equals the width measured apart from the grid (the measuring walk's caches
// and shortcuts change no width).
TEST(ColumnMeasuring, BestWidthsEqualTheWidthsMeasuredApartFromTheGrid) {
  struct Case {
    const char* what;
    int32_t kind;        // 0 text, 1 integer, 2 float, 3 date
    int hiddenEvery;     // 0: no hidden rows
    int32_t fontSize;    // 0: the default font
    TFontStyles style;
  };
  const Case cases[] = {{"texts", 0, 0, 0, 0},           {"texts, hidden rows", 0, 3, 0, 0},
                        {"texts, large bold", 0, 0, 16, fsBold}, {"integers", 1, 0, 0, 0},
                        {"floats, hidden", 2, 2, 9, fsItalic},  {"dates", 3, 0, 0, 0},
                        {"dates, large", 3, 5, 20, 0}};
  const AnsiString words = "quick brown fox jumps over the lazy dog \xe9t\xe9 \x80 W i";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGroupHost host;
    TGroupGrid& g = host.MakeGrid();
    g.Locality->SetLCID(1033);
    auto s = std::make_unique<TobRAMStorage>();
    s->SetFieldType(0, c.kind == 0 ? ftString : c.kind == 1 ? ftInteger : c.kind == 2 ? ftFloat : ftDateTime);
    const int rows = 600;
    for (int r = 0; r < rows; ++r) {
      auto rec = std::make_unique<TobDataRecord>(1);
      if (c.kind == 0)
        rec->Add(TobDozoCell::CreateFromString(words.substr(static_cast<size_t>(r % 11), 1 + (r * 13) % 40)));
      else
        rec->Add(std::make_unique<TobDozoCell>(ValueOf(c.kind, r)));
      s->AddRecord(std::move(rec));
    }
    g.Open(*s, {u"V"});
    TobgColumn& col = *g.Column(0);
    if (c.fontSize > 0) {
      TFont f = col.GetFont();
      f.SetSize(c.fontSize);
      f.SetStyle(c.style);
      col.SetFont(f);
    }
    if (c.hiddenEvery > 0)
      for (int r = 0; r < rows; r += c.hiddenEvery) g.Row(r)->SetVisible(false);
    col.InvalidateCaptionWidth();
    col.CalcDataWidth(false);
    EXPECT_EQ(col.WidestData, ReferenceDataWidth(g, col));
    EXPECT_GT(col.WidestData, 0);
    // A second fit with nothing changed answers the same.
    const int32_t best = col.CalcBestWidth(false);
    col.InvalidateCaptionWidth();
    EXPECT_EQ(col.CalcBestWidth(false), best);
  }
}

namespace {

// Qt's metrics built afresh for every text, no tables kept: what every width is compared with.
class TFreshQtMeasurer : public TTextMeasurer {
 public:
  int32_t TextWidth(const TFont& font, std::u16string_view text) const override {
    const QFontMetrics fm(font.ToQFont());
    bool simple = true;
    for (char16_t ch : text) simple = simple && ch >= 0x20 && ch < 0x300;
    if (!simple) return fm.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    int32_t w = 0;
    for (char16_t ch : text) w += fm.horizontalAdvance(QChar(ch));
    return w;
  }
  TTextMetric Metrics(const TFont& font) const override { return TQtTextMeasurer().Metrics(font); }
};

// Every column's best, data and total widths of a grouped grid with totals, a summary font, rows
// with fonts of their own, a wrapped column, hidden rows and a zoom.
std::vector<int32_t> GroupedGridWidths() {
  TGroupHost host;
  TGroupGrid& g = host.MakeGrid();
  g.Locality->SetLCID(1033);
  auto s = MakeSalesStorage(300);
  g.Open(*s, {u"Region", u"Product", u"Amount"});
  g.GroupBy({g.Column(0)});
  TobgColumn& amount = *g.Column(2);
  amount.TotalInfos.Add(MakeTotalInfoKey(g.Column(0)->Id, 0))->Request = MakeTotalRequest(obtkSum, -1);
  amount.TotalInfos.Add(MakeTotalInfoKey(-1, 0))->Request = MakeTotalRequest(obtkAverage, -1);
  g.Root().ResetTotals();
  TFont bold = g.Column(1)->GetFont();
  bold.SetStyle(fsBold);
  bold.SetSize(13);
  g.SummaryFont = std::make_unique<TobBitmaps>(bold);
  TFont big = bold;
  big.SetSize(18);
  big.SetStyle(fsItalic);
  for (int r = 5; r < 300; r += 17) g.Row(r)->SetFont(big);
  for (int r = 2; r < 300; r += 7) g.Row(r)->SetVisible(false);
  g.Column(1)->SetWordWrap(true);
  g.SetScreenZoom(150);
  std::vector<int32_t> widths;
  for (int i = 0; i < 3; ++i) {
    TobgColumn& c = *g.Column(i);
    c.InvalidateCaptionWidth();
    c.InvalidateTotalWidths();
    widths.push_back(c.CalcBestWidth(false));
    widths.push_back(c.WidestData);
    widths.push_back(c.WidestTotal);
  }
  return widths;
}

}  // namespace

TEST(ColumnMeasuring, GroupedGridWidthsEqualThoseMeasuredWithFreshMetrics) {
  const std::vector<int32_t> widths = GroupedGridWidths();
  SetDefaultTextMeasurer(std::make_shared<TFreshQtMeasurer>());
  const std::vector<int32_t> fresh = GroupedGridWidths();
  SetDefaultTextMeasurer(nullptr);
  EXPECT_EQ(widths, fresh);
  EXPECT_GT(widths[7], 0);  // the amount column has measured totals
}
