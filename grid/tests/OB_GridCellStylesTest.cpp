// Cell data types, colours and fonts in their order of precedence, the 200-point font guard,
// per-cell styles and condition formats.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridCondFormats.h"
#include "OB_GridSummary.h"
#include "OB_UtilPaint.h"
#include "RtlServices.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// A rule over one column that holds where the cell's text equals Value.
class TTextIsFormat : public TobgConditionFormat {
 public:
  TTextIsFormat(TobCustomDBGrid* grid, WideString column, WideString value, TobCondFormatFlags flags,
                TColor color = 0, const TFont* font = nullptr, AnsiString format = {})
      : TobgConditionFormat(grid, format, font, color, flags, nullptr), Column(std::move(column)), Value(std::move(value)) {}
  WideString GetColumnName() const override { return Column; }
  WideString GetCaption() const override { return Column; }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TTextIsFormat>(Grid(), Column, Value, Flags, Color, &Font, FormatText);
  }
  bool Matches(TobgRow* row, TobgCol* col) const override { return MatchedCells.Contains(row, col); }
  void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition&) override {
    ++Evaluations;
    WideString w;
    col->GetCellWideText(*row, w);
    if (w == Value) MatchedCells.FindOrAdd(row, col);
  }
  const char* ClassName() const override { return "TTextIsFormat"; }
  WideString Column, Value;
  int Evaluations = 0;
};

struct CellStyles : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(12);
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  void SetUp() override {
    SetDialogs(dialogs);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
  void TearDown() override { SetDialogs(nullptr); }
  TobgColumn& Region() const { return *grid->Column(0); }
  TobgColumn& Amount() const { return *grid->Column(2); }
  TTextIsFormat* AddFormat(WideString value, TobCondFormatFlags flags, TColor color = 0, const TFont* font = nullptr) {
    auto f = std::make_unique<TTextIsFormat>(grid, u"Region", value, flags, color, font);
    TTextIsFormat* raw = f.get();
    grid->ConditionFormats.Add(std::move(f));
    return raw;
  }
};

}  // namespace

TEST_F(CellStyles, BackgroundColourPrecedence) {
  // Row 0 is "North"; rows alternate by their sequence number.
  struct Case {
    bool format, cell, row, col, alternate;
    TColor expect;  // 0 stands for the grid's own colour
  } cases[] = {
      {true, true, true, true, true, 0x0000F0},     // the condition format wins over everything
      {false, true, true, true, true, 0x00F000},    // then the cell's own colour
      {false, false, true, true, false, 0x0F0000},  // a column colour over the row's
      {false, false, true, false, false, 0xF0F000},  // the row's when the column has none
      {false, false, false, true, false, 0x0F0000},
      {false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    TGroupHost h;
    TGroupGrid& g = h.MakeGrid();
    auto s = MakeSalesStorage(4);
    g.Open(*s, {u"Region", u"Product", u"Amount"});
    TobgRow* row = g.Row(0);
    TobgCol* col = g.Column(0);
    if (c.format) g.ConditionFormats.Add(std::make_unique<TTextIsFormat>(&g, u"Region", u"North", CondFlag(cfBackground), 0x0000F0));
    if (c.cell) g.SetCellColor(row, col, 0x00F000);
    if (c.row) row->SetColor(0xF0F000);
    if (c.col) col->SetColor(0x0F0000);
    const TColor expect = c.expect == 0 ? g.Color() : c.expect;
    EXPECT_EQ(g.GetCellBackColor(row, col), expect) << c.format << c.cell << c.row << c.col;
  }
}

TEST_F(CellStyles, AlternateColourOnlyOnEvenRowsWithoutOwnColours) {
  TobBehaviourOptions options = grid->BehaviourOptions;
  grid->SetBehaviourOptions(options.Include(boAlternateColor));
  for (int i = 0; i < 4; ++i) grid->Row(i)->SeqNumber = i + 1;
  int alternate = 0;
  for (int i = 0; i < 4; ++i) {
    TobgDataRow* row = grid->Row(i);
    const TColor c = grid->GetCellBackColor(row, &Region());
    EXPECT_EQ(c, row->IsEvenRow() ? grid->AlternateColor : grid->Color()) << i;
    alternate += c == grid->AlternateColor;
  }
  EXPECT_EQ(alternate, 2);
  TobgDataRow* even = grid->Row(0)->IsEvenRow() ? grid->Row(0) : grid->Row(1);
  Amount().SetColor(0x123456);
  EXPECT_EQ(grid->GetCellBackColor(even, &Amount()), TColor(0x123456));
  even->SetColor(0x654321);
  EXPECT_EQ(grid->GetCellBackColor(even, &Region()), TColor(0x654321));
}

TEST_F(CellStyles, BlackAndWhiteOutputIsWhiteWhateverTheStyles) {
  grid->SetCellColor(grid->Row(0), &Region(), 0x00F000);
  AddFormat(u"North", CondFlag(cfBackground), 0x0000F0);
  grid->Previewing = true;
  grid->PrintOptions.Include(poWhiteBackground);
  EXPECT_EQ(grid->GetCellOwnColor(grid->Row(0), &Region()), clWhite);
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(0), &Region()), clWhite);
  grid->Previewing = false;
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(0), &Region()), TColor(0x0000F0));
}

TEST_F(CellStyles, SettingTheShownColourAddsNoNodeAndResettingNothingKeepsModified) {
  TobgRow* row = grid->Row(1);
  grid->SetCellColor(row, &Amount(), grid->GetCellBackColor(row, &Amount()));
  EXPECT_TRUE(grid->CellColors.Empty());
  grid->Modified = false;
  grid->ResetCellColor(row, &Amount());
  EXPECT_FALSE(grid->Modified);
  grid->SetCellColor(row, &Amount(), 0x010203);
  EXPECT_EQ(grid->CellColors.Count(), 1);
  EXPECT_TRUE(grid->Modified);
  EXPECT_FALSE(grid->IsDefaultCellColor(row, &Amount()));
  grid->Modified = false;
  grid->ResetCellColor(row, &Amount());
  EXPECT_TRUE(grid->Modified);
  EXPECT_TRUE(grid->IsDefaultCellColor(row, &Amount()));
}

TEST_F(CellStyles, FontPrecedence) {
  TFont colFont = grid->Font(), rowFont = grid->Font(), cellFont = grid->Font(), formatFont = grid->Font();
  colFont.SetName(u"DejaVu Serif");
  rowFont.SetName(u"DejaVu Sans Mono");
  cellFont.SetName(u"Liberation Sans");
  formatFont.SetSize(grid->Font().Size() + 6);
  formatFont.SetStyle(fsBold);
  struct Case {
    bool col, row, cell, format;
    uint8_t orientation;
    const char16_t* name;
    bool bold;
  } cases[] = {
      {true, true, false, false, 1, u"DejaVu Sans Mono", false},  // row styles win with orientation 1
      {true, true, false, false, 0, u"DejaVu Serif", false},      // else the column's
      {false, true, false, false, 0, u"DejaVu Sans Mono", false},
      {true, false, false, false, 1, u"DejaVu Serif", false},
      {true, true, true, false, 1, u"Liberation Sans", false},  // the cell's own font first
      {true, true, true, true, 1, u"Liberation Sans", true},    // a format changes only its attributes
  };
  for (const Case& c : cases) {
    TGroupHost h;
    TGroupGrid& g = h.MakeGrid();
    auto s = MakeSalesStorage(3);
    g.Open(*s, {u"Region", u"Product", u"Amount"});
    TobgRow* row = g.Row(0);
    TobgCol* col = g.Column(0);
    g.SetStyleOrientation(c.orientation);
    if (c.col) col->SetFont(colFont);
    if (c.row) row->SetFont(rowFont);
    if (c.cell) g.SetCellFont(row, col, cellFont);
    if (c.format)
      g.ConditionFormats.Add(std::make_unique<TTextIsFormat>(&g, u"Region", u"North",
                                                             CondFlag(cfFontSize) | CondFlag(cfFontStyle), 0, &formatFont));
    const TFont& f = g.GetCellFont(row, col);
    EXPECT_EQ(f.Name(), c.name) << c.col << c.row << c.cell << c.format << int(c.orientation);
    EXPECT_EQ((f.Style() & fsBold) != 0, c.bold);
    if (c.format) { EXPECT_EQ(f.Size(), formatFont.Size()); }
    EXPECT_EQ(g.IsDefaultCellFont(row, col), !c.cell && !c.format);
  }
}

TEST_F(CellStyles, TheTwoHundredPointConfirmationIsAnsweredByTheDialog) {
  TFont f = grid->Font();
  f.SetSize(250);
  dialogs->QueueAnswer(id::OK);
  EXPECT_FALSE(grid->CheckFontSize(f));
  EXPECT_EQ(f.Size(), 200);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text,
            u"The desired font size 250 exceeds the Max allowed value 200.\r\n Press 'Ok' to continue with 200 font "
            u"size or press 'Cancel' to abort the operation.");
  f.SetSize(250);
  dialogs->QueueAnswer(id::Cancel);
  EXPECT_TRUE(grid->CheckFontSize(f));
  EXPECT_EQ(f.Size(), 250);
  // Outside the Normal state the cap applies without asking; 200 itself passes.
  grid->PushState(gsSaving);
  EXPECT_FALSE(grid->CheckFontSize(f));
  grid->PopState();
  EXPECT_EQ(f.Size(), 200);
  EXPECT_FALSE(grid->CheckFontSize(f));
  EXPECT_EQ(dialogs->shown.size(), 2u);
}

TEST_F(CellStyles, CellFontNeedsARowAndAColumnAndSkipsGroupRows) {
  try {
    grid->SetCellFont(grid->Row(0), nullptr, grid->Font());
    FAIL();
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Null row or column for CellFont");
  }
  grid->GroupBy({&Region()});
  grid->SetCellFont(grid->Group(0), &Region(), grid->Font());
  EXPECT_TRUE(grid->CellFonts.Empty());
}

TEST_F(CellStyles, AnotherCellFontMakesTheColumnMeasureAgain) {
  TFont big = grid->Font();
  big.SetSize(big.Size() * 3);
  Region().InvalidateCaptionWidth();
  Region().CalcBestWidth(false);
  const int32_t before = Region().WidestData;
  EXPECT_GT(before, 0);
  grid->SetCellFont(grid->Row(3), &Region(), big);
  EXPECT_TRUE(Region().DataWidthsInvalid);
  Region().CalcBestWidth(false);
  EXPECT_GT(Region().WidestData, before);
}

TEST_F(CellStyles, DataTypesByRowKind) {
  grid->GroupBy({&Region()});
  grid->Root().AddSummaryRow(nullptr);
  auto* footer = grid->Root().Summaries.Items(0);
  Amount().TotalInfos.Add(MakeTotalInfoKey(-1, 0))->Request = MakeTotalRequest(obtkCount, -1);
  TobgRow* data = grid->Row(0);
  EXPECT_EQ(grid->GetCellDataType(grid->Group(0), &Region()), ftWideString);
  EXPECT_EQ(grid->GetCellDataType(grid->Group(0), &Amount()), ftUnknown);
  EXPECT_EQ(grid->GetCellDataType(data, &Amount()), ftInteger);
  EXPECT_EQ(grid->GetCellDataType(data, &Region()), ftString);
  EXPECT_EQ(grid->GetCellDataType(footer, &Amount()), ftInteger);
  EXPECT_EQ(grid->GetCellDataType(footer, &Region()), ftString);
  EXPECT_EQ(grid->GetCellDataType(grid->ColCaptions, &Amount()), ftWideString);
}

TEST_F(CellStyles, ConditionFormatsAreEqualOnlyWithTheSameFontColour) {
  TFont red = grid->Font(), blue = grid->Font();
  red.SetColor(0x0000FF);
  blue.SetColor(0xFF0000);
  TTextIsFormat a(grid, u"Region", u"North", CondFlag(cfFontColor), 0, &red);
  TTextIsFormat b(grid, u"Region", u"North", CondFlag(cfFontColor), 0, &blue);
  TTextIsFormat c(grid, u"Region", u"North", CondFlag(cfFontColor), 0, &red);
  EXPECT_FALSE(a.IsEqual(b));
  EXPECT_TRUE(a.IsEqual(c));
  EXPECT_FALSE(a.ChangesTextSize());
  EXPECT_TRUE(TTextIsFormat(grid, u"Region", u"x", CondFlag(cfFormat)).ChangesTextSize());
  // A colour-only format leaves everything but the colour as the base font has it.
  TFont base = grid->Font();
  base.SetStyle(fsItalic);
  const TFont& applied = a.ApplyFont(base, 0);
  EXPECT_EQ(applied.Color(), red.Color());
  EXPECT_EQ(applied.Style(), fsItalic);
  EXPECT_EQ(applied.Name(), base.Name());
}

TEST_F(CellStyles, AssignGivesNewEqualFormats) {
  TobConditionFormats source;
  for (const char16_t* v : {u"North", u"South", u"West"})
    source.Add(std::make_unique<TTextIsFormat>(grid, u"Region", v, CondFlag(cfBackground), 0x00FF00));
  TobConditionFormats copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(copy.GetItem(i), source.GetItem(i));
    EXPECT_TRUE(copy.GetItem(i)->IsEqual(*source.GetItem(i)));
  }
  EXPECT_THROW(copy.GetItem(3), EListError);
}

TEST_F(CellStyles, SetConditionFormatsKeepsEqualFormatsAndDropsFlaglessOnes) {
  TobConditionFormats formats;
  formats.Add(std::make_unique<TTextIsFormat>(grid, u"Region", u"North", CondFlag(cfBackground), 0x00FF00));
  formats.Add(std::make_unique<TTextIsFormat>(grid, u"Region", u"South", 0));
  grid->SetConditionFormats(formats);
  ASSERT_EQ(grid->ConditionFormats.Count(), 1);  // the format without flags is dropped
  auto* kept = static_cast<TTextIsFormat*>(grid->ConditionFormats.GetItem(0));
  EXPECT_EQ(kept->Evaluations, 12);  // attached: every data row evaluated
  EXPECT_EQ(kept->MatchedCells.Count(), 4);
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(0), &Region()), TColor(0x00FF00));
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(1), &Region()), grid->Color());

  // The same formats again: nothing is detached, evaluated or stepped.
  TobConditionFormats same;
  same.Add(std::make_unique<TTextIsFormat>(grid, u"Region", u"North", CondFlag(cfBackground), 0x00FF00));
  const int32_t steps = grid->ProgressPosition;
  grid->SetConditionFormats(same);
  ASSERT_EQ(grid->ConditionFormats.Count(), 1);
  EXPECT_EQ(grid->ConditionFormats.GetItem(0), kept);
  EXPECT_EQ(kept->Evaluations, 12);
  EXPECT_EQ(grid->ProgressPosition, steps);

  // An empty list removes them.
  grid->SetConditionFormats(TobConditionFormats{});
  EXPECT_TRUE(grid->ConditionFormats.Empty());
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(0), &Region()), grid->Color());
}

TEST_F(CellStyles, AFormatChangingTextSizeMakesItsColumnMeasureAgain) {
  TFont bold = grid->Font();
  bold.SetSize(bold.Size() * 2);
  Region().InvalidateCaptionWidth();
  Region().CalcBestWidth(false);
  const int32_t before = Region().WidestData;
  EXPECT_GT(before, 0);
  TobConditionFormats formats;
  formats.Add(std::make_unique<TTextIsFormat>(grid, u"Region", u"South", CondFlag(cfFontSize), 0, &bold));
  grid->SetConditionFormats(formats);
  // Attaching re-measured the column (sizing mode None gives it its best width at once).
  EXPECT_GT(Region().WidestData, before);
  EXPECT_EQ(Region().Width, Region().CalcBestWidth(false));
  EXPECT_EQ(grid->MeasureCellTextWidth(grid->Row(1), &Region(), 0, u"South"),
            grid->ConditionFormats.GetItem(0)->TextWidth(u"South", Region().GetFont(), 0));
}

TEST_F(CellStyles, FormatOfACellComesFromAFormatConditionFirst) {
  Amount().SetDisplayFormat(u"#,##0");
  EXPECT_EQ(grid->GetCellFormat(grid->Row(1), &Amount()).Format, u"#,##0");
  auto f = std::make_unique<TTextIsFormat>(grid, u"Amount", u"10", CondFlag(cfFormat), 0, nullptr, "Ten=0.00");
  grid->ConditionFormats.Add(std::move(f));
  const TobFormatRec rec = grid->GetCellFormat(grid->Row(1), &Amount());
  EXPECT_EQ(rec.Prefix, u"Ten=");
  EXPECT_EQ(rec.Format, u"0.00");
  EXPECT_EQ(grid->GetCellFormat(grid->Row(2), &Amount()).Format, u"#,##0");
  EXPECT_EQ(grid->GetCellFormat(grid->ColCaptions, &Amount()).Format, u"");
}

TEST(GridZoom, LineWidthsFromThreeHundredPercent) {
  TGroupHost h;
  TGroupGrid& g = h.MakeGrid();
  struct Case { int32_t zoom, frame, line, button; } cases[] = {{100, 1, 1, 13}, {299, 1, 1, 39}, {300, 3, 2, 39}};
  for (const Case& c : cases) {
    g.SetScreenZoom(c.zoom);
    EXPECT_EQ(g.GetZoom(), c.zoom);
    EXPECT_EQ(g.GetFramePenWidth(), c.frame);
    EXPECT_EQ(g.GetLineWidth(), c.line);
    EXPECT_EQ(g.ZoomedButtonWidth, c.button);
  }
  g.Measuring = true;
  EXPECT_EQ(g.GetZoom(), 100);
  g.Measuring = false;
  g.PrintZoom = 50;
  g.Printing = true;
  EXPECT_EQ(g.GetZoom(), 50);
  g.Printing = false;
}

TEST_F(CellStyles, SelectionFontGoesToTheSelectedCellsAndBackAgain) {
  TFont big = grid->Font();
  big.SetSize(big.Size() + 8);
  grid->SelectionKind = skCells;
  Region().SelectedCells = {grid->Row(0), grid->Row(2)};
  grid->SetSelectionFont(big);
  EXPECT_EQ(grid->CellFonts.Count(), 2);
  EXPECT_EQ(grid->GetCellFont(grid->Row(2), &Region()).Size(), big.Size());
  EXPECT_TRUE(grid->IsDefaultCellFont(grid->Row(1), &Region()));
  // A size over 200 points that the user cancels changes nothing.
  TFont huge = big;
  huge.SetSize(300);
  dialogs->QueueAnswer(id::Cancel);
  grid->SetSelectionFont(huge);
  EXPECT_EQ(grid->GetCellFont(grid->Row(2), &Region()).Size(), big.Size());
  grid->ResetSelectionFont();
  EXPECT_TRUE(grid->CellFonts.Empty());
  EXPECT_EQ(grid->GetCellFont(grid->Row(2), &Region()).Size(), grid->Font().Size());
}

TEST_F(CellStyles, ResettingFormatsEmptiesThemAndDropsConditionFormats) {
  Amount().SetDisplayFormat(u"#,##0");
  Amount().TotalInfos.Add(MakeTotalInfoKey(-1, 0))->Request = MakeTotalRequest(obtkSum, -1);
  AddFormat(u"North", CondFlag(cfBackground), 0x0000F0);
  grid->ResetColumnFormats();
  EXPECT_EQ(Amount().Format.Format, u"");
  EXPECT_EQ(Amount().TotalInfos.Count(), 0);
  EXPECT_EQ(grid->ConditionFormats.Count(), 1);  // only ResetAllFormats drops them
  Amount().SetDisplayFormat(u"0.0");
  grid->ResetAllFormats();
  EXPECT_EQ(Amount().Format.Format, u"");
  EXPECT_TRUE(grid->ConditionFormats.Empty());
}

TEST_F(CellStyles, MinimumRowHeightsLeaveRoomForButtonsAndBorders) {
  struct Case { bool menus, border; int32_t summary; } cases[] = {
      {true, true, 20}, {false, true, 6}, {true, false, 14}, {false, false, 0}};
  for (const Case& c : cases) {
    TobShowOptions show = grid->ShowOptions;
    c.menus ? show.Include(soSummaryMenus) : show.Exclude(soSummaryMenus);
    c.border ? show.Include(soSummaryBorder) : show.Exclude(soSummaryBorder);
    grid->SetShowOptions(show);
    grid->CalcMinRowHeights();
    const int32_t add = grid->VertMargins + (show.Contains(soHorzLines) ? 1 : 0);
    EXPECT_EQ(grid->MinKindHeights[rkGroupSummary], c.summary + add) << c.menus << c.border;
    EXPECT_EQ(grid->MinKindHeights[rkReportFooter], c.summary + add);
    EXPECT_EQ(grid->MinKindHeights[rkDataRow], add);
  }
  TobBehaviourOptions options = grid->BehaviourOptions;
  grid->SetBehaviourOptions(options.Include(boColFiltering));
  EXPECT_EQ(grid->MinKindHeights[rkGroupRoot], 14 + grid->VertMargins + (grid->ShowOptions.Contains(soHorzLines) ? 1 : 0));
}

TEST_F(CellStyles, CellMarginsChangeOnlyWhenDifferent) {
  grid->Modified = false;
  grid->SetCellMargins(2, 2, 2, 2);
  EXPECT_FALSE(grid->Modified);
  grid->SetCellMargins(3, 1, 5, 2);
  EXPECT_TRUE(grid->Modified);
  EXPECT_EQ(grid->GetHorzCellPadding(), 8 + (grid->ShowOptions.Contains(soVertLines) ? 1 : 0));
  EXPECT_EQ(grid->GetVertCellPadding(), 3 + (grid->ShowOptions.Contains(soHorzLines) ? 1 : 0));
  TRect inner;
  grid->ApplyTextPadding(TRect{10, 10, 50, 30}, inner);
  EXPECT_EQ(inner, (TRect{13, 11, 45, 28}));
}

TEST_F(CellStyles, TheGridFontIsCappedAtTwoHundredPointsWithoutAsking) {
  TFont huge = grid->Font();
  huge.SetSize(260);
  grid->SetFont(huge);
  EXPECT_EQ(grid->Font().Size(), 200);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CellStyles, ANewGridColourReachesTheColumnsOnTheDefaultColour) {
  Amount().SetColor(0x112233);
  grid->Modified = false;
  grid->SetColor(0x445566);
  EXPECT_EQ(Region().Color, TColor(0x445566));
  EXPECT_EQ(Amount().GetColor(), TColor(0x112233));
  EXPECT_EQ(grid->GetCellBackColor(grid->Row(1), &Region()), TColor(0x445566));
  EXPECT_TRUE(grid->Modified);
}

TEST_F(CellStyles, BandBackgroundsFollowTheBandUnlessRowStylesWin) {
  auto* band = new TobgListBand(grid);
  grid->Bands.Add(band);
  TobgRow* row = grid->Row(1);
  EXPECT_EQ(grid->GetRowBandColor(row, band), grid->Color());
  row->SetColor(0x0A0B0C);
  EXPECT_EQ(grid->GetRowBandColor(row, band), TColor(0x0A0B0C));
  band->SetColor(0x101010);
  grid->SetStyleOrientation(0);
  EXPECT_EQ(grid->GetRowBandColor(row, band), TColor(0x101010));
  grid->SetStyleOrientation(1);
  EXPECT_EQ(grid->GetRowBandColor(row, band), TColor(0x0A0B0C));
  grid->Printing = true;
  grid->UseColors = false;
  EXPECT_EQ(grid->GetRowBandColor(row, band), clWhite);
  grid->Printing = false;
  grid->UseColors = true;
}

TEST_F(CellStyles, ARemovedColumnOrRowTakesItsStylesAndFormatsAlong) {
  AddFormat(u"North", CondFlag(cfBackground), 0x0000F0);
  grid->SetCellColor(grid->Row(1), &Amount(), 0x0000AA);
  grid->SetCellColor(grid->Row(2), &Region(), 0x0000BB);
  ASSERT_EQ(grid->CellColors.Count(), 2);
  delete &Amount();
  EXPECT_EQ(grid->CellColors.Count(), 1);
  EXPECT_EQ(grid->ConditionFormats.Count(), 1);  // named after another column
  delete &Region();
  EXPECT_TRUE(grid->CellColors.Empty());
  EXPECT_TRUE(grid->ConditionFormats.Empty());
}

TEST_F(CellStyles, CellAreasOutsideBandsAreAsHighAsTheRow) {
  grid->Relayout();
  TobgRow* row = grid->Row(0);
  EXPECT_EQ(grid->GetCellAreaHeight(row, &Region(), false), row->GetHeight());
  EXPECT_EQ(grid->GetCellAreaHeight(row, &Region(), true), grid->GetCellHeight(Region(), *row, false));
  EXPECT_EQ(grid->GetCellAreaHeight(nullptr, &Region(), false), 0);
}

TEST_F(CellStyles, CellBottomSpaceIsTheContentsHeightOrTheRoomBelowIt) {
  grid->Relayout();
  TobgRow* row = grid->Row(0);
  const int32_t content = grid->GetCellHeight(Region(), *row, false);
  EXPECT_EQ(grid->GetCellBottomSpace(row, &Region(), true), content);
  row->SetHeight(content + 9);
  EXPECT_EQ(grid->GetCellBottomSpace(row, &Region(), false), 9);
  // A row lower than its content leaves no room, never a negative one.
  row->SetHeight(std::max(1, content - 5));
  EXPECT_EQ(grid->GetCellBottomSpace(row, &Region(), false), 0);
  EXPECT_EQ(grid->GetCellBottomSpace(nullptr, &Region(), true), 0);
}
