// The sequence-number column: row numbers in every numbering style and mode, its values and
// its visibility.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridSqnNoCol.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct SqnNo : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(30);
  TobgSqnNoCol* col = nullptr;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    col = new TobgSqnNoCol(grid);
    grid->Cols.Add(col);
    grid->Relayout();
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  std::string Text(int row) {
    AnsiString s;
    col->GetCellText(*grid->Row(row), s);
    return s;
  }
};

}  // namespace

TEST_F(SqnNo, NamesItselfAndReadsAsInteger) {
  EXPECT_EQ(col->GetName(), u"Seq_No");
  EXPECT_EQ(col->GetCaption(), u"Seq.No.");
  EXPECT_EQ(col->GetDataType(), 3);
  EXPECT_FALSE(col->Sortable);
  Variant v;
  col->GetCellVariant(*grid->Row(4), v);
  EXPECT_EQ(v.AsInteger(), grid->Row(4)->SeqNumber);
  col->GetCellVariant(*grid->ColCaptions, v);
  EXPECT_EQ(v.AsWideString(), u"Seq.No.");
  col->GetCellVariant(grid->Root(), v);
  EXPECT_TRUE(v.IsNull());
  TDozoVariant d;
  col->GetCellValue(*grid->Row(4), d);
  EXPECT_FALSE(d.IsNull);
  EXPECT_EQ(d.AsInteger(), grid->Row(4)->SeqNumber);
}

TEST_F(SqnNo, NumbersInEveryStyle) {
  struct Case {
    uint8_t style;
    int32_t number;
    const char* text;
  } cases[] = {
      {nsArabic, 27, "27"}, {nsRoman, 4, "IV"},   {nsRoman, 9, "IX"},   {nsRoman, 14, "XIV"},
      {nsRoman, 29, "XXIX"}, {nsLetters, 1, "a"}, {nsLetters, 26, "z"}, {nsLetters, 27, "aa"},
      {nsLetters, 28, "bb"}, {nsDefault, 5, ""},
  };
  grid->NumberingMode = nmThrough;
  for (const Case& c : cases) {
    grid->NumberingStyle = c.style;
    grid->Row(0)->SeqNumber = c.number;
    EXPECT_EQ(Text(0), c.text) << int(c.style) << " " << c.number;
  }
  // Large Roman numbers go greedily through the subtractive pairs.
  grid->NumberingStyle = nsRoman;
  grid->Row(0)->SeqNumber = 1994;
  EXPECT_EQ(Text(0), "MCMXCIV");
  grid->Row(0)->SeqNumber = 3449;
  EXPECT_EQ(Text(0), "MMMCDXLIX");
}

TEST_F(SqnNo, MultiLevelPrefixesTheGroupNumbers) {
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  grid->NumberingMode = nmMultiLevel;
  grid->NumberingStyle = nsArabic;
  grid->Relayout();
  TobgGroup* region = grid->Group(1);
  auto* product = dynamic_cast<TobgGroup*>(region->Children.Bar(0));
  ASSERT_NE(product, nullptr);
  auto* row = product->Children.Bar(0)->AsDataRow();
  ASSERT_NE(row, nullptr);
  row->SeqNumber = 3;
  AnsiString s;
  col->GetCellText(*row, s);
  EXPECT_EQ(s, std::to_string(region->Number) + "." + std::to_string(product->Number) + ".3");
  grid->NumberingStyle = nsLetters;
  col->GetCellText(*row, s);
  EXPECT_EQ(s, NumberText(region->Number, 3) + "." + NumberText(product->Number, 3) + ".c");
  // The wide text is the same text in digits of the locality.
  WideString w;
  grid->NumberingStyle = nsArabic;
  col->GetCellWideText(*row, w);
  EXPECT_EQ(WideToAnsi(w), std::to_string(region->Number) + "." + std::to_string(product->Number) + ".3");
}

TEST_F(SqnNo, BecomesVisibleAtTheFirstPlace) {
  col->Visible = false;
  col->RowIndex = 1;
  col->ColIndex = 4;
  col->SetVisible(true);
  EXPECT_TRUE(col->GetVisible());
  EXPECT_EQ(col->RowIndex, 0);
  EXPECT_EQ(col->ColIndex, 0);
  grid->ShowBands = true;  // bands shown, the column in none
  EXPECT_FALSE(col->GetVisible());
  grid->ShowBands = false;
  col->PlaceAtStart = false;
  col->SetVisible(false);
  col->ColIndex = 2;
  col->SetVisible(true);
  EXPECT_EQ(col->ColIndex, 2);
  col->Detach();
  EXPECT_TRUE(col->PlaceAtStart);
}
