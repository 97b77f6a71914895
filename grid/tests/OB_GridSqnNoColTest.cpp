// The sequence-number column: row numbers in decimal, Roman and letter styles, multi-level
// numbers through the enclosing groups, its values by row kind, and its place in the bands.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_GridBands.h"
#include "OB_GridDataRows.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct SqnNo : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(24);
  TobgSqnNoCol* seq = nullptr;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    seq = new TobgSqnNoCol(grid);
    grid->Cols.Insert(0, seq);
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  std::string Text(TobgRow& row) const {
    AnsiString s;
    seq->GetCellText(row, s);
    return s;
  }
  void Renumber() {
    int32_t count = 0;
    grid->Root().Renumber(count);
  }
};

}  // namespace

TEST_F(SqnNo, NumbersInEachStyle) {
  struct TCase {
    uint8_t style;
    int32_t number;
    const char* text;
  };
  const TCase cases[] = {
      {nsArabic, 1, "1"},     {nsArabic, 1234, "1234"}, {nsRoman, 4, "IV"},       {nsRoman, 9, "IX"},
      {nsRoman, 14, "XIV"},   {nsRoman, 40, "XL"},      {nsRoman, 90, "XC"},      {nsRoman, 400, "CD"},
      {nsRoman, 1994, "MCMXCIV"}, {nsRoman, 3888, "MMMDCCCLXXXVIII"}, {nsLetters, 1, "a"},
      {nsLetters, 26, "z"},   {nsLetters, 27, "aa"},    {nsLetters, 53, "aaa"},   {nsLetters, 28, "bb"},
      {nsDefault, 5, ""},
  };
  TobgDataRow* row = grid->Row(0);
  grid->NumberingMode = nmPerGroup;
  for (const TCase& c : cases) {
    grid->NumberingStyle = c.style;
    row->SeqNumber = c.number;
    EXPECT_EQ(Text(*row), c.text) << int(c.style) << " " << c.number;
    WideString w;
    seq->GetCellWideText(*row, w);
    EXPECT_EQ(WideToAnsi(w), c.text);
    EXPECT_EQ(seq->IsCellEmpty(*row), *c.text == 0);
  }
}

TEST_F(SqnNo, MultiLevelNumbersNameTheEnclosingGroupsOutermostFirst) {
  grid->GroupBy({grid->Column(1), grid->Column(2)});  // Region, then Product
  grid->NumberingMode = nmMultiLevel;
  grid->NumberingStyle = nsArabic;
  Renumber();
  TobgGroup* outer = grid->Group(1);
  ASSERT_NE(outer, nullptr);
  auto* inner = dynamic_cast<TobgGroup*>(outer->Children.Bar(1));
  ASSERT_NE(inner, nullptr);
  auto* row = inner->Children.Bar(0)->AsDataRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Text(*row), "2.2.1");
  grid->NumberingStyle = nsRoman;
  EXPECT_EQ(Text(*row), "II.II.I");
  grid->NumberingStyle = nsLetters;
  EXPECT_EQ(Text(*row), "b.b.a");
  // Per group: the row's own number only.
  grid->NumberingMode = nmPerGroup;
  EXPECT_EQ(Text(*row), "a");
}

TEST_F(SqnNo, ValuesByRowKindAndItsIdentity) {
  TobgDataRow* row = grid->Row(3);
  row->SeqNumber = 4;
  Variant v;
  seq->GetCellVariant(*row, v);
  EXPECT_EQ(v.AsInteger(), 4);
  TDozoVariant value;
  seq->GetCellValue(*row, value);
  EXPECT_FALSE(value.IsNull);
  EXPECT_EQ(value.DataType, dzInteger);
  EXPECT_EQ(value.AsInteger(), 4);
  seq->GetCellVariant(*grid->ColCaptions, v);
  EXPECT_EQ(v.AsWideString(), u"Seq.No.");
  seq->GetCellValue(*grid->ColCaptions, value);
  EXPECT_EQ(value.AsWideString, u"Seq.No.");
  seq->GetCellVariant(*grid->GroupingPanel, v);
  EXPECT_TRUE(v.IsNull());
  seq->GetCellValue(*grid->GroupingPanel, value);
  EXPECT_TRUE(value.IsNull);
  EXPECT_EQ(seq->GetName(), u"Seq_No");
  EXPECT_EQ(seq->GetDataType(), ftInteger);
  EXPECT_FALSE(seq->Sortable);
  EXPECT_TRUE(seq->CanMove());
}

TEST_F(SqnNo, ShownWithBandsItTakesTheFirstPlaceOfTheFirstVisibleBand) {
  grid->ShowBands = true;
  TobgListBand* hidden = grid->AddBand();
  TobgListBand* band = grid->AddBand();
  hidden->Visible = false;
  for (int i = 1; i <= 3; ++i) {
    grid->Column(i)->ColIndex = i - 1;
    band->AddColumn(grid->Column(i));
    grid->Column(i)->Band = band;
  }
  seq->Visible = false;
  EXPECT_FALSE(seq->GetVisible());
  seq->SetVisible(true);
  EXPECT_EQ(seq->Band, band);
  EXPECT_TRUE(seq->GetVisible());
  EXPECT_EQ(band->GetCol(0), seq);
  EXPECT_EQ(seq->RowIndex, 0);
  // Outside every band while bands are shown it is not visible.
  band->RemoveColumn(seq);
  seq->Detach();
  EXPECT_EQ(seq->Band, nullptr);
  EXPECT_TRUE(seq->PlaceAtStart);
  EXPECT_FALSE(seq->GetVisible());
}

TEST_F(SqnNo, ABandOfItsOwnFollowsItsVisibility) {
  grid->ShowBands = true;
  seq->Visible = false;
  seq->SetVisible(true);  // no band visible: a band of its own
  ASSERT_NE(seq->Band, nullptr);
  TobgListBand* own = seq->Band;
  EXPECT_EQ(own->GetColCount(), 1);
  EXPECT_TRUE(own->Visible);
  seq->SetVisible(false);
  EXPECT_FALSE(own->Visible);
}
