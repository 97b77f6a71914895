#include "OB_CrossTab.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "GuiText.h"
#include "SRF_Types.h"
#include "OB_CT_Func.h"
#include "OB_GridColumns.h"

namespace dozo {
namespace {

using test::TCellValue;
using test::TNull;
using test::TPivotHost;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

class CrossTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  TPivotHost host;
  TobCrossTabGrid& grid = host.Grid();

  // The generic row whose side-head texts read so, or null.
  TctGenericRow* Row(const std::string& caption) {
    const Strings captions = test::RowCaptions(grid);
    for (size_t i = 0; i < captions.size(); ++i)
      if (captions[i] == caption) return static_cast<TctGenericRow*>(grid.PivotRows.Bar(static_cast<int32_t>(i)));
    return nullptr;
  }
  TctGenericColumn* Column(const std::string& caption) {
    const Strings captions = test::ColumnCaptions(grid);
    const auto cols = grid.DataColumns();
    for (size_t i = 0; i < captions.size(); ++i)
      if (captions[i] == caption) return cols[i];
    return nullptr;
  }
  double At(const std::string& row, TobgCol& col, int32_t def, TobTotalKind kind) {
    TctGenericRow* r = Row(row);
    EXPECT_TRUE(r) << row;
    return r ? test::TotalNumber(grid, *r, col, def, kind) : NAN;
  }
  void SetRows(const Names& names) { grid.SetRowFields(&names); }
  double AtGrand(const std::string& row, int32_t def, TobTotalKind kind) {
    return At(row, *grid.GrandTotalColumn, def, kind);
  }
};

// Regions and products with amounts: the small table most tests use.
const Strings kSalesFields{"Region:text", "Product:text", "Amount:int", "Tags:mtext"};
const std::vector<std::vector<TCellValue>> kSales{
    {std::string("North"), std::string("Pen"), 10, Strings{"a", "b"}},
    {std::string("North"), std::string("Ink"), 20, Strings{"b"}},
    {std::string("South"), std::string("Pen"), 5, Strings{"a", "b", "c"}},
    {std::string("South"), std::string("Pen"), 7, TNull{}},
    {TNull{}, std::string("Ink"), 1, Strings{"c"}},
};

TEST_F(CrossTabTest, NoRowFieldsMeansNoDataAreaAndNoTotals) {
  host.Open(kSalesFields, kSales);
  const Names cols{"Product"};
  grid.SetColumnFields(&cols);
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  EXPECT_FALSE(grid.HasDataArea());
  EXPECT_EQ(grid.PivotRows.Count(), 0);
  EXPECT_FALSE(grid.Cols.Contains(grid.GrandTotalColumn.get()));
  EXPECT_FALSE(grid.SubHead->Visible);
  EXPECT_EQ(grid.PerRecordRuns + grid.BottomUpRuns, 0);
}

TEST_F(CrossTabTest, RowsOnlyGiveOneTotalColumnAndGroupsWithNullsFirst) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  ASSERT_TRUE(grid.HasDataArea());
  ASSERT_EQ(grid.DataColumns().size(), 1u);
  EXPECT_EQ(grid.DataColumns()[0], grid.GrandTotalColumn.get());
  EXPECT_EQ(grid.GetDataCell(*grid.SubHead, *grid.GrandTotalColumn).AsWideString(), u"Total");
  // Body rows in key order (null first), the grand total row last.
  EXPECT_EQ(test::RowCaptions(grid), (Strings{"", "North", "South", "Total"}));
  EXPECT_EQ(AtGrand("North", sum, obtkSum), 30);
  EXPECT_EQ(AtGrand("South", sum, obtkSum), 12);
  EXPECT_EQ(AtGrand("", sum, obtkSum), 1);
  EXPECT_EQ(AtGrand("Total", sum, obtkSum), 43);
}

TEST_F(CrossTabTest, SixteenColumnFieldsAreAcceptedAndASeventeenthChangesNothing) {
  Strings fields;
  std::vector<TCellValue> row;
  for (int i = 0; i < 18; ++i) {
    fields.push_back("F" + std::to_string(i) + ":int");
    row.push_back(i);
  }
  host.Open(fields, {row, row});
  Names sixteen, seventeen;
  for (int i = 0; i < 17; ++i) (i < 16 ? sixteen : seventeen).push_back("F" + std::to_string(i));
  seventeen.insert(seventeen.begin(), sixteen.begin(), sixteen.end());
  const Names rows{"F17"};
  grid.SetDesign(rows, sixteen);
  ASSERT_EQ(grid.ColumnFields.Count(), 16);
  EXPECT_EQ(grid.Headings.Count(), 16);
  const int32_t count = grid.DefineData("F0", obtkCount, 0, 0, 0);
  const int32_t columnsBefore = grid.Cols.Count();
  const auto dataColumnsBefore = grid.DataColumns();
  const std::vector<TobgRow*> rowsBefore(grid.PivotRows.begin(), grid.PivotRows.end());
  // One leaf column of the sixteen levels, its subtotal columns and the grand total.
  EXPECT_EQ(dataColumnsBefore.size(), 17u);
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0)
        grid.SetColumnFields(&seventeen);
      else
        grid.SetDesign(rows, seventeen);
      FAIL() << "no error";
    } catch (const EobTooManyColumnFormers& e) {
      EXPECT_EQ(e.Message(), u"Too many columns");
    }
    EXPECT_EQ(grid.ColumnFields.Count(), 16);
    EXPECT_EQ(grid.Cols.Count(), columnsBefore);
    EXPECT_EQ(grid.DataColumns(), dataColumnsBefore);
    EXPECT_EQ(std::vector<TobgRow*>(grid.PivotRows.begin(), grid.PivotRows.end()), rowsBefore);
    EXPECT_EQ(grid.DataDefs.Count(), 1);
    EXPECT_EQ(test::TotalNumber(grid, *grid.GrandTotalRow, *grid.GrandTotalColumn, count, obtkCount), 2);
  }
}

TEST_F(CrossTabTest, AMultiValueColumnFieldOpensOneColumnPerItemNullsFirst) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"}, cols{"Tags"};
  grid.SetDesign(rows, cols);
  const int32_t count = grid.DefineData("Amount", obtkCount, 0, 0, 0);
  EXPECT_EQ(test::ColumnCaptions(grid), (Strings{"", "a", "b", "c", "Total"}));
  // The South pen of three tags counts under each of them.
  EXPECT_EQ(At("South", *Column("a"), count, obtkCount), 1);
  EXPECT_EQ(At("South", *Column("b"), count, obtkCount), 1);
  EXPECT_EQ(At("South", *Column("c"), count, obtkCount), 1);
  EXPECT_EQ(At("South", *Column(""), count, obtkCount), 1);
  EXPECT_EQ(At("North", *Column("b"), count, obtkCount), 2);
}

TEST_F(CrossTabTest, TwoLevelColumnsFollowTheirMembersWithTotalHeadings) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Product"}, cols{"Region", "Product"};
  grid.SetDesign(rows, cols);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  EXPECT_EQ(test::ColumnCaptions(grid), (Strings{"|Ink", "|Total", "North|Ink", "North|Pen", "North|Total",
                                                 "South|Pen", "South|Total", "Total|"}));
  EXPECT_EQ(At("Pen", *Column("North|Total"), sum, obtkSum), 10);
  EXPECT_EQ(At("Total", *Column("South|Total"), sum, obtkSum), 12);
  EXPECT_EQ(At("Total", *Column("Total|"), sum, obtkSum), 43);
  EXPECT_EQ(Column("North|Pen")->GetName(), u"North_Pen");
}

TEST_F(CrossTabTest, AColumnsOnlyRebuildKeepsTheRowObjects) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"}, cols{"Product"};
  grid.SetRowFields(&rows);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  const std::vector<TobgRow*> before(grid.PivotRows.begin(), grid.PivotRows.end());
  grid.SetColumnFields(&cols);
  const std::vector<TobgRow*> after(grid.PivotRows.begin(), grid.PivotRows.end());
  EXPECT_EQ(before, after);
  EXPECT_EQ(At("North", *Column("Ink"), sum, obtkSum), 20);
  EXPECT_EQ(At("South", *Column("Pen"), sum, obtkSum), 12);
  EXPECT_EQ(AtGrand("Total", sum, obtkSum), 43);
}

// A leaf's set of (record, level, item) is complete whenever it is first read: after the other
// dimension was rebuilt (its old sets dropped unread), single-valued records and items alike.
TEST_F(CrossTabTest, LeafSetsHoldTheirRecordsWhenFirstReadAfterLaterRebuilds) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Tags"});
  grid.DefineData("Amount", obtkCount, 0, 0, 0);
  SetRows(Names{"Product"});
  using Triples = std::vector<std::array<int32_t, 3>>;
  const auto triples = [](const TctBaseInfoTree& t) {
    Triples out;
    t.ForEachTriple([&](int32_t r, int32_t l, int32_t i) {
      out.push_back({r, l, i});
      return true;
    });
    return out;
  };
  const int32_t single = MvSingleValueItem;
  const auto column = [&](const char* caption) -> const TctBaseInfoTree& {
    auto* c = dynamic_cast<TctBodyColumn*>(Column(caption));
    EXPECT_TRUE(c && c->RecordTree) << caption;
    return *c->RecordTree;
  };
  EXPECT_EQ(triples(column("")), (Triples{{3, 0, single}}));
  EXPECT_EQ(triples(column("a")), (Triples{{0, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(triples(column("b")), (Triples{{0, 0, 1}, {1, 0, 0}, {2, 0, 1}}));
  EXPECT_EQ(column("c").Count(), 2);
  auto* ink = dynamic_cast<TctBodyRow*>(Row("Ink"));
  auto* pen = dynamic_cast<TctBodyRow*>(Row("Pen"));
  ASSERT_TRUE(ink && pen && ink->RecordTree && pen->RecordTree);
  EXPECT_EQ(triples(*pen->RecordTree), (Triples{{0, 0, single}, {2, 0, single}, {3, 0, single}}));
  EXPECT_EQ(triples(*ink->RecordTree), (Triples{{1, 0, single}, {4, 0, single}}));
  EXPECT_FALSE(ink->RecordTree->IsEmpty());
  EXPECT_TRUE(ink->RecordTree->Contains(4, 0));
  EXPECT_FALSE(ink->RecordTree->Contains(0, 0));
}

TEST_F(CrossTabTest, SettingTheSameFieldsAgainRecordsAndRebuildsNothing) {
  host.Open(kSalesFields, kSales);
  gridtest::TUndoRecorder undo(grid);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  const size_t recorded = undo.Items.size();
  EXPECT_GT(recorded, 0u);
  const TobgRow* first = grid.PivotRows.Bar(0);
  grid.SetRowFields(&rows);
  EXPECT_EQ(undo.Items.size(), recorded);
  EXPECT_EQ(grid.PivotRows.Bar(0), first);
}

TEST_F(CrossTabTest, FieldUndoRestoresTheOldRows) {
  host.Open(kSalesFields, kSales);
  gridtest::TUndoRecorder undo(grid);
  const Names region{"Region"}, product{"Product"};
  grid.SetRowFields(&region);
  grid.SetRowFields(&product);
  ASSERT_EQ(grid.RowFields[0]->FieldName, "Product");
  undo.UndoLast();
  EXPECT_EQ(grid.RowFields[0]->FieldName, "Region");
  EXPECT_EQ(test::RowCaptions(grid).front(), "");
  undo.RedoLast();
  EXPECT_EQ(grid.RowFields[0]->FieldName, "Product");
}

TEST_F(CrossTabTest, UnknownNamesAndKindsRaiseBeforeAnyChange) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"}, bad{"Region", "Nope"};
  grid.SetRowFields(&rows);
  try {
    grid.SetRowFields(&bad);
    FAIL();
  } catch (const EobCrossTabException& e) {
    EXPECT_EQ(e.Message(), u"Pivot table: column \"Nope\" is not found");
  }
  EXPECT_EQ(grid.RowFields.Count(), 1);
  try {
    grid.DefineData("Nope", obtkSum, 0, 0, 0);
    FAIL();
  } catch (const EobCrossTabException& e) {
    EXPECT_EQ(e.Message(), u"Pivot table: column \"Nope\" is not found");
  }
  for (uint8_t kind : {uint8_t{0}, uint8_t{12}, uint8_t{200}}) {
    try {
      grid.DefineData("amount", kind, 0, 0, 0);
      FAIL();
    } catch (const EobCrossTabException& e) {
      EXPECT_EQ(e.Message(), u"Incompatible total kind for Amount");
    }
  }
  EXPECT_EQ(grid.DataDefs.Count(), 0);
}

TEST_F(CrossTabTest, SuspendedGridsReuseADefinitionOthersAddOne) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  const int32_t a = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  const int32_t b = grid.DefineData("Amount", obtkSum, 0, 0, 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(grid.DataDefs.Count(), 2);
  grid.UndefineAllData();
  grid.Suspended = true;
  const int32_t c = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  EXPECT_EQ(grid.DefineData("Amount", obtkSum, 0, 0, 1), c);
  EXPECT_EQ(grid.DataDefs.Count(), 1);
}

TEST_F(CrossTabTest, DefinitionsComeAndGoAtOneIndexWithoutARebuild) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"}, cols{"Product"};
  grid.SetDesign(rows, cols);
  const TobgRow* first = grid.PivotRows.Bar(0);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  const int32_t count = grid.DefineData("Amount", obtkCount, 0, 0, 1);
  ASSERT_EQ(sum, 0);
  ASSERT_EQ(count, 1);
  auto& cell = static_cast<TobTotalCell&>(grid.GetDataCell(*Row("South"), *Column("Pen")));
  ASSERT_EQ(cell.Totals.size(), 2u);
  EXPECT_EQ(At("South", *Column("Pen"), count, obtkCount), 2);
  EXPECT_TRUE(cell.Totals[1]->DataDef == grid.DataDefs[1]);
  EXPECT_TRUE(grid.GetTotal(*Row("South"), *grid.GrandTotalColumn, 0)->IsMasterColumnTotal());
  grid.UndefineData(0);
  ASSERT_EQ(cell.Totals.size(), 1u);
  EXPECT_EQ(grid.DataDefs[0]->GetTotalKind(), obtkCount);
  EXPECT_EQ(At("South", *Column("Pen"), 0, obtkCount), 2);
  EXPECT_EQ(grid.PivotRows.Bar(0), first);
  for (TctGenericColumn* c : grid.DataColumns()) EXPECT_EQ(c->Allocations->Count(), 1);
}

TEST_F(CrossTabTest, FormulaDefinitionsCreateHiddenReferencesAndTakeThemAlong) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  auto formula = std::make_unique<TobCT_Cell>("Amount", u"Sum of Amount", MakeTotalType(obtkSum, 0));
  const int32_t f = grid.DefineFormulaData(std::move(formula), u"Formula", 0, 0);
  ASSERT_EQ(grid.DataDefs.Count(), 2);
  EXPECT_EQ(grid.DataDefs.VisibleCount(), 1);
  EXPECT_TRUE(grid.DataDefs[f]->IsFormula());
  // The hidden reference is computed: the formula reads it from the cell.
  auto& cell = static_cast<TobTotalCell&>(grid.GetDataCell(*Row("North"), *grid.GrandTotalColumn));
  const TDozoVariant v = cell.GetTotalValue(f);
  ASSERT_FALSE(v.IsNull);
  EXPECT_EQ(DozoVariantToWideStr(v, u","), u"30");
  grid.UndefineData(f);
  EXPECT_EQ(grid.DataDefs.Count(), 0);
}

TEST_F(CrossTabTest, AcceptedTotalKindFallsBackToSumCountOrNone) {
  host.Open(kSalesFields, kSales);
  TobgColumn& amount = *grid.FindDataColumn("Amount");
  TobgColumn& region = *grid.FindDataColumn("Region");
  TobgSideHead nothing(&grid);
  struct Case {
    TobgCol* Column;
    uint8_t Asked, Answer;
  } cases[] = {
      {&amount, obtkAverage, obtkAverage}, {&amount, obtkFormula, obtkSum}, {&amount, 13, obtkSum},
      {&amount, obtkTotalCount, obtkSum},  {&region, obtkSum, obtkCount},   {&region, obtkDistinctCount, obtkDistinctCount},
      {&nothing, obtkSum, obtkNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid.AcceptedTotalKind(c.Asked, *c.Column), c.Answer) << int(c.Asked);
}

TEST_F(CrossTabTest, AMultiItemValueCountsEachItemInEveryCellOnBothPaths) {
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open(kSalesFields, kSales);
    if (itemWise) g.FindDataColumn("Tags")->MvDisplay = EveryItemPosition;
    const Names rows{"Region"}, cols{"Product"};
    g.SetDesign(rows, cols);
    const int32_t count = g.DefineData("Tags", obtkCount, 0, 0, 0);
    EXPECT_EQ(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 1) << itemWise;
    // North/Pen holds one record of two tags.
    TctGenericRow* north = nullptr;
    for (TobgRow* r : g.PivotRows)
      if (g.SideCells.FindCell(static_cast<TobgDataRow*>(r)->RecordNo, 0)->AsWideString() == u"North")
        north = static_cast<TctGenericRow*>(r);
    ASSERT_TRUE(north);
    TctGenericColumn* pen = nullptr;
    for (TctGenericColumn* c : g.DataColumns())
      if (g.DataCells.FindCell(0, c->FieldIndex)->AsWideString() == u"Pen") pen = c;
    ASSERT_TRUE(pen);
    EXPECT_EQ(test::TotalNumber(g, *north, *pen, count, obtkCount), 2) << itemWise;
    EXPECT_EQ(test::TotalNumber(g, *north, *g.GrandTotalColumn, count, obtkCount), 3) << itemWise;
    EXPECT_EQ(test::TotalNumber(g, *g.GrandTotalRow, *g.GrandTotalColumn, count, obtkCount), 7) << itemWise;
  }
}

// Number keys group as the index compares them, whatever the range: negative, large and small
// integers, nulls first, 0 and -0 one key; keys revisited after others find their group.
TEST_F(CrossTabTest, NumberKeysGroupByValueInEveryRange) {
  const std::vector<std::vector<TCellValue>> data{
      {-5, 0.0, 1},    {5000, -0.0, 2}, {3, 1.5, 4},  {-5, 2.5e9, 8},
      {5000, 1.5, 16}, {TNull{}, TNull{}, 32}, {3, 0.0, 64}, {4095, -1.5, 128},
  };
  TobCrossTabGrid& g = host.Open({"K:int", "F:float", "V:int"}, data);
  g.SetDesign(Names{"K"}, Names{"F"});
  const int32_t sum = g.DefineData("V", obtkSum, 0, 0, 0);
  EXPECT_EQ(test::RowCaptions(g), (Strings{"", "-5", "3", "4095", "5000", "Total"}));
  EXPECT_EQ(AtGrand("", sum, obtkSum), 32);
  EXPECT_EQ(AtGrand("-5", sum, obtkSum), 9);
  EXPECT_EQ(AtGrand("3", sum, obtkSum), 68);
  EXPECT_EQ(AtGrand("4095", sum, obtkSum), 128);
  EXPECT_EQ(AtGrand("5000", sum, obtkSum), 18);
  // Columns: null, -1.5, 0 (with -0), 1.5, 2.5e9.
  ASSERT_EQ(g.DataColumns().size(), 6u);
  const auto cols = g.DataColumns();
  auto columnSum = [&](size_t i) { return test::TotalNumber(g, *g.GrandTotalRow, *cols[i], sum, obtkSum); };
  EXPECT_EQ(columnSum(0), 32);
  EXPECT_EQ(columnSum(1), 128);
  EXPECT_EQ(columnSum(2), 1 + 2 + 64);
  EXPECT_EQ(columnSum(3), 4 + 16);
  EXPECT_EQ(columnSum(4), 8);
  EXPECT_EQ(columnSum(5), 255);
}

// Read item by item or whole, a multi-value row field opens a group per item; the record counts
// once in each and once in every total above them, also under a column field.
TEST_F(CrossTabTest, AMultiValueRowFieldCountsOncePerGroupAndOnceInTheGrandTotal) {
  for (bool itemWise : {true, false}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"Tags:mtext", "Kind:text", "N:int"},
                                {{Strings{"x", "y"}, std::string("k"), 1}, {Strings{"y"}, std::string("k"), 1}});
    if (itemWise) g.FindDataColumn("Tags")->MvDisplay = EveryItemPosition;
    const Names rows{"Kind", "Tags"};
    g.SetRowFields(&rows);
    const int32_t count = g.DefineData("N", obtkCount, 0, 0, 0);
    EXPECT_EQ(g.PerRecordRuns, 1) << itemWise;
    ASSERT_EQ(test::RowCaptions(g), (Strings{"k|x", "k|y", "k|Total", "Total|"})) << itemWise;
    for (const Names& cols : {Names{}, Names{"Kind"}}) {
      g.SetColumnFields(&cols);
      const auto cell = [&](int32_t row, TobgCol& col) {
        return test::TotalNumber(g, *g.PivotRows.Bar(row), col, count, obtkCount);
      };
      for (TobgCol* col : {static_cast<TobgCol*>(g.GrandTotalColumn.get()), static_cast<TobgCol*>(g.DataColumns()[0])}) {
        EXPECT_EQ(cell(0, *col), 1) << itemWise << cols.size();
        EXPECT_EQ(cell(1, *col), 2) << itemWise << cols.size();
        EXPECT_EQ(cell(2, *col), 2) << itemWise << cols.size();
        EXPECT_EQ(cell(3, *col), 2) << itemWise << cols.size();
      }
    }
  }
}

TEST_F(CrossTabTest, RunningSumsRunWithinTheirGroupOnBothPaths) {
  const std::vector<std::vector<TCellValue>> data{
      {std::string("g"), std::string("r1"), 1}, {std::string("g"), std::string("r2"), 2},
      {std::string("g"), std::string("r3"), 3}, {std::string("h"), std::string("r1"), 4}};
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"G:text", "R:text", "V:int"}, data);
    if (itemWise) g.FindDataColumn("V")->MvDisplay = EveryItemPosition;
    const Names rows{"G", "R"};
    g.SetRowFields(&rows);
    const int32_t run = g.DefineData("V", obtkRunningSum, ctilTotalData, 0, 0);
    EXPECT_EQ(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 1);
    std::vector<double> got;
    for (int i = 0; i < 3; ++i)
      got.push_back(test::TotalNumber(g, *g.PivotRows.Bar(i), *g.GrandTotalColumn, run, obtkRunningSum));
    EXPECT_EQ(got, (std::vector<double>{1, 3, 6})) << itemWise;
  }
  // With the members as columns the sum runs along the row.
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"G:text", "R:text", "V:int"}, data);
    if (itemWise) g.FindDataColumn("V")->MvDisplay = EveryItemPosition;
    g.SetDesign(Names{"G"}, Names{"R"});
    const int32_t run = g.DefineData("V", obtkRunningSum, ctilTotalData, 0, 0);
    EXPECT_EQ(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 1);
    std::vector<double> got;
    const auto cols = g.DataColumns();
    ASSERT_EQ(cols.size(), 4u);
    for (int i = 0; i < 3; ++i) got.push_back(test::TotalNumber(g, *g.PivotRows.Bar(0), *cols[i], run, obtkRunningSum));
    EXPECT_EQ(got, (std::vector<double>{1, 3, 6})) << itemWise;
  }
}

// Random single-valued pivots: both ways of computing give every cell the same totals. The values
// hold nulls (which add nothing on either path) and NaNs (below every number, so a minimum is NaN
// once any value is, a maximum only when all are, however the cells merge).
class CrossTabPathsTest : public CrossTabTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrossTabPathsTest, BothPathsAgree) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  std::vector<std::vector<TCellValue>> data;
  const int n = 60 + static_cast<int>(rng() % 60);
  for (int i = 0; i < n; ++i) {
    auto key = [&](int k) -> TCellValue {
      const int v = static_cast<int>(rng() % (k + 1));
      return v == k ? TCellValue{TNull{}} : TCellValue{v};
    };
    TCellValue v = static_cast<double>(rng() % 1000) / 10.0;
    if (rng() % 8 == 0) v = TNull{};
    if (rng() % 10 == 0) v = std::nan("");
    data.push_back({key(3), key(4), key(3), key(2), v});
  }
  const Strings fields{"A:int", "B:int", "C:int", "D:int", "V:float"};
  const TobTotalKind kinds[] = {obtkSum, obtkCount, obtkMin, obtkMax, obtkAverage, obtkDistinctCount, obtkPercentOf};
  // What a total holds beyond the shown numbers: counts with and without nulls, and whether the
  // minimum and maximum are null or NaN.
  struct TShape {
    int32_t Count, TotalCount;
    bool MinNull, MaxNull, MinNaN, MaxNaN;
    bool operator==(const TShape&) const = default;
  };
  std::vector<std::vector<TShape>> shapes;
  std::vector<std::vector<double>> results;
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open(fields, data);
    if (itemWise) g.FindDataColumn("C")->MvDisplay = EveryItemPosition;
    g.SetDesign(Names{"A", "B"}, Names{"C", "D"});
    for (TobTotalKind k : kinds) g.DefineData("V", k, 0, 0, 0);
    // Hide one body row and one body column: neither path counts them.
    static_cast<TctGenericRow*>(g.PivotRows.Bar(1))->Hidden = 1;
    g.DataColumns()[0]->Hidden = 1;
    g.Recalculate();
    EXPECT_GT(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 0);
    std::vector<double> cells;
    std::vector<TShape> cellShapes;
    for (TobgRow* r : g.PivotRows)
      for (TctGenericColumn* c : g.DataColumns())
        for (int32_t d = 0; d < g.DataDefs.Count(); ++d) {
          cells.push_back(test::TotalNumber(g, *r, *c, d, g.DataDefs[d]->GetTotalKind()));
          if (const TctTotal* t = g.GetTotal(*r, *c, d))
            cellShapes.push_back({t->Count, t->TotalCount, t->Min().IsNull, t->Max().IsNull,
                                  !t->Min().IsNull && std::isnan(t->Min().AsDouble()),
                                  !t->Max().IsNull && std::isnan(t->Max().AsDouble())});
        }
    results.push_back(cells);
    shapes.push_back(cellShapes);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i) {
    if (std::isnan(results[0][i]) && std::isnan(results[1][i])) continue;
    EXPECT_NEAR(results[0][i], results[1][i], 1e-9) << "cell " << i;
  }
  ASSERT_EQ(shapes[0].size(), shapes[1].size());
  bool sawNaNMin = false;
  for (size_t i = 0; i < shapes[0].size(); ++i) {
    const TShape& a = shapes[0][i];
    const TShape& b = shapes[1][i];
    EXPECT_TRUE(a == b) << "total " << i << ": counts " << a.Count << "," << a.TotalCount << "/" << b.Count << ","
                        << b.TotalCount << " min null/NaN " << a.MinNull << a.MinNaN << "/" << b.MinNull << b.MinNaN
                        << " max null/NaN " << a.MaxNull << a.MaxNaN << "/" << b.MaxNull << b.MaxNaN;
    // Nulls add nothing: the counts with and without them are one.
    EXPECT_EQ(a.TotalCount, a.Count) << "total " << i;
    sawNaNMin = sawNaNMin || a.MinNaN;
  }
  EXPECT_TRUE(sawNaNMin);
}
INSTANTIATE_TEST_SUITE_P(Seeds, CrossTabPathsTest, ::testing::Values(1, 2, 3, 17, 42, 99, 2024));

// The bottom-up pass adds plain numbers through compact slots folded back at the end: every
// body cell's raw total fields (sums bit for bit, NaN as the smallest, nulls, integer extremes)
// equal those of the per-record pass, which adds through the totals.
class CrossTabCompactSlotsTest : public CrossTabTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrossTabCompactSlotsTest, RawTotalsEqualThePerRecordPass) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  std::vector<std::vector<TCellValue>> data;
  const int n = 80 + static_cast<int>(rng() % 80);
  for (int i = 0; i < n; ++i) {
    TCellValue v = static_cast<double>(rng() % 100000) / 7.0 - 5000.0;
    if (rng() % 9 == 0) v = std::nan("");
    if (rng() % 11 == 0) v = TNull{};
    TCellValue w = static_cast<int>(rng() % 2001) - 1000;
    if (rng() % 7 == 0) w = rng() % 2 ? 2147483647 : -2147483647 - 1;
    if (rng() % 13 == 0) w = TNull{};
    data.push_back({static_cast<int>(rng() % 4), static_cast<int>(rng() % 3), static_cast<int>(rng() % 2), v, w});
  }
  struct TRaw {
    bool SumNull, MinNull, MaxNull;
    int64_t Sum, Min, Max;  // the value bytes
    int32_t Count, TotalCount, DistinctCount;  // null values add nothing on either pass
    bool operator==(const TRaw&) const = default;
  };
  const auto raw = [](const TobTotal& t) {
    return TRaw{t.Sum.IsNull, t.Min().IsNull, t.Max().IsNull, t.Sum.AsInt64(), t.Min().AsInt64(), t.Max().AsInt64(),
                t.Count, t.TotalCount, t.DistinctCount};
  };
  std::vector<std::vector<TRaw>> results;
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"A:int", "B:int", "C:int", "V:float", "W:int"}, data);
    if (itemWise) g.FindDataColumn("C")->MvDisplay = EveryItemPosition;
    g.SetDesign(Names{"A"}, Names{"B", "C"});
    for (const char* f : {"V", "W"})
      for (TobTotalKind k : {obtkSum, obtkMin, obtkDistinctCount}) g.DefineData(f, k, 0, 0, 0);
    g.Recalculate();
    EXPECT_GT(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 0);
    std::vector<TRaw> cells;
    // Body cells only: subtotals merge on one path and add directly on the other.
    for (TobgRow* r : g.PivotRows)
      if (dynamic_cast<TctBodyRow*>(r))
        for (TctGenericColumn* c : g.DataColumns())
          if (!dynamic_cast<TctTotalColumn*>(c))
            for (int32_t d = 0; d < g.DataDefs.Count(); ++d)
              if (TctTotal* t = g.GetTotal(*r, *c, d)) cells.push_back(raw(*t));
    results.push_back(cells);
  }
  ASSERT_FALSE(results[0].empty());
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i) {
    const TRaw& a = results[0][i];
    const TRaw& b = results[1][i];
    EXPECT_TRUE(a == b) << "cell " << i << ": sum " << a.SumNull << a.Sum << "/" << b.SumNull << b.Sum << " min " << a.MinNull << a.Min
                        << "/" << b.MinNull << b.Min << " max " << a.MaxNull << a.Max << "/" << b.MaxNull << b.Max << " counts "
                        << a.Count << "," << a.DistinctCount << "/" << b.Count << "," << b.DistinctCount;
  }
}
INSTANTIATE_TEST_SUITE_P(Seeds, CrossTabCompactSlotsTest, ::testing::Values(1, 5, 23, 77, 2026));

// Minimum, maximum, running sum and running percent in every cell of a pivot with subtotals, on
// both ways of computing. The extremes are those of the cell's records; over a column of ones the
// running sum walks the same chain of earlier cells as the running count, and the running percent
// is that count's share of the chain's last total. Kinds that read neither keep no extremes and
// no carry.
TEST_F(CrossTabTest, ExtremesAndRunningTotalsOfEveryCellWithSubtotals) {
  struct TRecord {
    std::string G, R, C;
    std::optional<int32_t> V;
    std::optional<double> W;
  };
  const std::vector<TRecord> records{
      {"g", "r1", "x", 4, 1.5},    {"g", "r1", "y", -3, 2.5},          {"g", "r2", "x", 10, std::nullopt},
      {"g", "r2", "x", 2, -7.25},  {"g", "r2", "y", std::nullopt, 0.5}, {"h", "r1", "y", 8, 9.0},
      {"h", "r3", "x", 1, 3.0},    {"h", "r3", "y", 6, -1.0},           {"h", "r3", "y", -9, std::nan("")},
  };
  std::vector<std::vector<TCellValue>> data;
  for (const TRecord& r : records) {
    TCellValue v = TNull{}, w = TNull{};
    if (r.V) v = *r.V;
    if (r.W) w = *r.W;
    data.push_back({r.G, r.R, r.C, v, w, 1});
  }
  // A caption part matches a record's value, and a total ("Total" or empty) every value.
  const auto matches = [](const std::string& part, const std::string& value) {
    return part == "Total" || part.empty() || part == value;
  };
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"G:text", "R:text", "C:text", "V:int", "W:float", "One:int"}, data);
    if (itemWise) g.FindDataColumn("V")->MvDisplay = EveryItemPosition;
    g.SetDesign(Names{"G", "R"}, Names{"C"});
    const int32_t minV = g.DefineData("V", obtkMin, ctilTotalData, 0, 0);
    const int32_t maxV = g.DefineData("V", obtkMax, ctilTotalData, 0, 1);
    const int32_t minW = g.DefineData("W", obtkMin, ctilTotalData, 0, 2);
    const int32_t maxW = g.DefineData("W", obtkMax, ctilTotalData, 0, 3);
    const int32_t sumV = g.DefineData("V", obtkSum, ctilTotalData, 0, 4);
    const int32_t runSum = g.DefineData("One", obtkRunningSum, ctilTotalData, 0, 5);
    const int32_t runCount = g.DefineData("One", obtkRunningCount, ctilTotalData, 0, 6);
    const int32_t runPercent = g.DefineData("One", obtkRunningPercentOf, ctilTotalData, 0, 7);
    g.Recalculate();
    EXPECT_GT(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 0);
    const Strings rows = test::RowCaptions(g);
    const Strings cols = test::ColumnCaptions(g);
    const auto dataCols = g.DataColumns();
    ASSERT_EQ(rows.size(), 7u);
    ASSERT_EQ(cols.size(), 3u);
    int carried = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const size_t bar = rows[r].find('|');
      const std::string gPart = rows[r].substr(0, bar), rPart = rows[r].substr(bar + 1);
      TobgRow& row = *g.PivotRows.Bar(static_cast<int32_t>(r));
      for (size_t c = 0; c < cols.size(); ++c) {
        const std::string where = std::to_string(itemWise) + " " + rows[r] + " / " + cols[c];
        std::optional<int32_t> lo, hi;
        std::optional<double> wLo, wHi;
        bool wNaN = false;
        for (const TRecord& rec : records) {
          if (!matches(gPart, rec.G) || !matches(rPart, rec.R) || !matches(cols[c], rec.C)) continue;
          if (rec.V) {
            lo = lo ? std::min(*lo, *rec.V) : *rec.V;
            hi = hi ? std::max(*hi, *rec.V) : *rec.V;
          }
          if (rec.W && std::isnan(*rec.W)) wNaN = true;
          else if (rec.W) {
            wLo = wLo ? std::min(*wLo, *rec.W) : *rec.W;
            wHi = wHi ? std::max(*wHi, *rec.W) : *rec.W;
          }
        }
        TobgCol& col = *dataCols[c];
        const auto at = [&](int32_t def) { return test::TotalNumber(g, row, col, def, g.DataDefs[def]->GetTotalKind()); };
        if (lo) {
          EXPECT_EQ(at(minV), *lo) << where;
          EXPECT_EQ(at(maxV), *hi) << where;
        } else {
          EXPECT_TRUE(std::isnan(at(minV)) && std::isnan(at(maxV))) << where;
        }
        // NaN is below every number: the minimum once any value is, the maximum only when all are.
        if (wNaN) {
          EXPECT_TRUE(std::isnan(at(minW))) << where;
        } else if (wLo) {
          EXPECT_EQ(at(minW), *wLo) << where;
        }
        if (wHi) {
          EXPECT_EQ(at(maxW), *wHi) << where;
        } else if (wNaN) {
          EXPECT_TRUE(std::isnan(at(maxW))) << where;
        }

        TctTotal* sum = g.GetTotal(row, col, runSum);
        TctTotal* count = g.GetTotal(row, col, runCount);
        TctTotal* percent = g.GetTotal(row, col, runPercent);
        if (!sum || !count || !percent) continue;
        const int32_t running = count->GetRunningCount(-1);
        TDozoVariant runningSum;
        sum->GetRunningSum(-1, runningSum);
        EXPECT_EQ(runningSum.IsNull ? 0 : runningSum.AsInt64(), running) << where;
        if (running != count->Count) ++carried;
        const TobTotal* last = percent;
        while (last->Parent) last = last->Parent;
        if (percent->Parent && last->Count > 0) {
          EXPECT_EQ(percent->GetRunningPercentOf(-1), static_cast<int32_t>(std::lround(100.0 * running / last->Count)))
              << where;
        }
        // A sum reads neither extremes nor carry, and keeps none.
        if (const TctTotal* t = g.GetTotal(row, col, sumV)) {
          EXPECT_EQ(t->Extras(), nullptr) << where;
        }
      }
    }
    // On both ways, cells carry the cells before them (the carry is read, not only the cell's own
    // values).
    EXPECT_GT(carried, 0) << itemWise;
  }
}

// Running values read the same chain of earlier cells whichever way the totals are computed:
// with subtotals on both sides, every cell's running sum, count and percent (over the whole
// data, by row and one column level above) is the one of the bottom-up merge, also when a
// column is read item by item.
TEST_F(CrossTabTest, RunningTotalsWithSubtotalsAgreeOnBothWays) {
  std::vector<std::vector<TCellValue>> data;
  const char* groups[] = {"g", "h"};
  const char* rows[] = {"r1", "r2", "r3"};
  const char* cols[] = {"x", "y"};
  const char* subs[] = {"p", "q"};
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    TCellValue v = static_cast<int>(rng() % 20) - 5;
    if (rng() % 8 == 0) v = TNull{};
    data.push_back({groups[rng() % 2], rows[rng() % 3], cols[rng() % 2], subs[rng() % 2], v, 1});
  }
  const TobTotalKind kinds[] = {obtkRunningSum, obtkRunningCount, obtkRunningPercentOf};
  const TctInterLeveling levels[] = {ctilTotalData, ctilRow, ctilOneColumnLevelAbove};
  std::vector<std::vector<double>> results;
  std::vector<std::string> where;
  for (bool itemWise : {false, true}) {
    TPivotHost h;
    TobCrossTabGrid& g = h.Open({"G:text", "R:text", "C:text", "D:text", "V:int", "One:int"}, data);
    if (itemWise) g.FindDataColumn("V")->MvDisplay = EveryItemPosition;
    g.SetDesign(Names{"G", "R"}, Names{"C", "D"});
    int32_t position = 0;
    for (const char* f : {"V", "One"})
      for (TobTotalKind k : kinds)
        for (TctInterLeveling l : levels) g.DefineData(f, k, l, 0, position++);
    g.Recalculate();
    EXPECT_GT(itemWise ? g.PerRecordRuns : g.BottomUpRuns, 0);
    const Strings rowCaptions = test::RowCaptions(g);
    const Strings colCaptions = test::ColumnCaptions(g);
    const auto dataCols = g.DataColumns();
    std::vector<double> cells;
    for (size_t r = 0; r < rowCaptions.size(); ++r) {
      TobgRow& row = *g.PivotRows.Bar(static_cast<int32_t>(r));
      for (size_t c = 0; c < dataCols.size(); ++c)
        for (int32_t d = 0; d < g.DataDefs.Count(); ++d) {
          cells.push_back(test::TotalNumber(g, row, *dataCols[c], d, g.DataDefs[d]->GetTotalKind()));
          if (!itemWise) where.push_back(rowCaptions[r] + " / " + colCaptions[c] + " def " + std::to_string(d));
        }
    }
    results.push_back(cells);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  ASSERT_EQ(results[0].size(), where.size());
  for (size_t i = 0; i < results[0].size(); ++i) {
    if (std::isnan(results[0][i]) && std::isnan(results[1][i])) continue;
    EXPECT_EQ(results[0][i], results[1][i]) << where[i];
  }
}

TEST_F(CrossTabTest, AFilteredRecordAddsNothingAnywhere) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  // Record 1 is the North ink of 20, the only one of its cell.
  grid.SetRecordRejected(1, 7, true);
  grid.ApplyRecordFilters(true);
  EXPECT_TRUE(std::isnan(At("North", *Column("Ink"), sum, obtkSum)) || At("North", *Column("Ink"), sum, obtkSum) == 0);
  EXPECT_EQ(AtGrand("North", sum, obtkSum), 10);
  EXPECT_EQ(AtGrand("Total", sum, obtkSum), 23);
  EXPECT_EQ(At("Total", *Column("Ink"), sum, obtkSum), 1);
  EXPECT_FALSE(grid.IsRecordIncluded(1));
  grid.SetRecordRejected(1, 7, false);
  grid.ApplyRecordFilters(true);
  EXPECT_EQ(AtGrand("Total", sum, obtkSum), 43);
}

TEST_F(CrossTabTest, FilteringAwayEveryRecordOfTheLastChildHidesItsTotalToo) {
  host.Open({"G:text", "R:text", "V:int"},
            {{std::string("g"), std::string("a"), 1}, {std::string("h"), std::string("b"), 2}});
  SetRows({"G", "R"});
  grid.DefineData("V", obtkSum, 0, 0, 0);
  grid.SetRecordRejected(1, 3, true);
  grid.ApplyRecordFilters(true);
  EXPECT_FALSE(Row("h|b")->GetVisible());
  EXPECT_FALSE(Row("h|Total")->GetVisible());
  EXPECT_TRUE(Row("g|a")->GetVisible());
  EXPECT_EQ(AtGrand("Total|", 0, obtkSum), 1);
}

TEST_F(CrossTabTest, CollapsingHidesDescendantsAndKeepsValuesAndUndoes) {
  host.Open(kSalesFields, kSales);
  gridtest::TUndoRecorder undo(grid);
  SetRows({"Region", "Product"});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  auto* north = static_cast<TctTotalRow*>(Row("North|Total"));
  ASSERT_TRUE(north);
  north->SetExpanded(false);
  EXPECT_FALSE(Row("North|Ink")->GetVisible());
  EXPECT_FALSE(Row("North|Pen")->GetVisible());
  EXPECT_TRUE(north->GetVisible());
  EXPECT_EQ(AtGrand("North|Total", sum, obtkSum), 30);
  ASSERT_FALSE(undo.Items.empty());
  EXPECT_EQ(undo.Items.back()->Caption(), u"Row Expansion");
  undo.UndoLast();
  EXPECT_TRUE(north->Expanded);
  EXPECT_TRUE(Row("North|Ink")->GetVisible());
  undo.RedoLast();
  EXPECT_FALSE(north->Expanded);
}

TEST_F(CrossTabTest, ExpansionStatesRoundTrip) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region", "Product"}, Names{"Product", "Region"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  static_cast<TctTotalRow*>(Row("South|Total"))->SetExpanded(false);
  auto* inkColumn = dynamic_cast<TctTotalColumn*>(Column("Ink|Total"));
  ASSERT_TRUE(inkColumn);
  inkColumn->SetExpanded(false);
  const TobExpansionInfo rows = SaveExpansion(*grid.GrandTotalRow, grid.TotalRowCount());
  const TobExpansionInfo cols = SaveExpansion(*grid.GrandTotalColumn, grid.TotalColumnCount());
  EXPECT_EQ(rows.BitCount(), 4);  // grand, null, North, South
  EXPECT_EQ(cols.BitCount(), 3);
  grid.ExpandAll();
  inkColumn->SetExpanded(true);
  EXPECT_TRUE(static_cast<TctTotalRow*>(Row("South|Total"))->Expanded);
  RestoreExpansion(*grid.GrandTotalRow, rows);
  RestoreExpansion(*grid.GrandTotalColumn, cols);
  EXPECT_FALSE(static_cast<TctTotalRow*>(Row("South|Total"))->Expanded);
  EXPECT_TRUE(static_cast<TctTotalRow*>(Row("North|Total"))->Expanded);
  EXPECT_FALSE(inkColumn->Expanded);
  EXPECT_FALSE(Column("Ink|North")->GetVisible());
  for (int32_t i = 0; i < rows.BitCount(); ++i)
    EXPECT_EQ(SaveExpansion(*grid.GrandTotalRow, grid.TotalRowCount()).GetBit(i), rows.GetBit(i));
}

TEST_F(CrossTabTest, ADescendingSideHeadReversesOnlyItsLevel) {
  host.Open(kSalesFields, kSales);
  SetRows({"Region", "Product"});
  grid.DefineData("Amount", obtkRunningSum, 0, 0, 0);
  grid.SideHeads[1]->SetSortOrder(1);
  EXPECT_EQ(test::RowCaptions(grid),
            (Strings{"|Ink", "|Total", "North|Pen", "North|Ink", "North|Total", "South|Pen", "South|Total", "Total|"}));
  grid.SideHeads[0]->SetSortOrder(1);
  EXPECT_EQ(test::RowCaptions(grid),
            (Strings{"South|Pen", "South|Total", "North|Pen", "North|Ink", "North|Total", "|Ink", "|Total", "Total|"}));
}

TEST_F(CrossTabTest, ADescendingHeadingReversesOnlyItsLevelAndKeepsTheCells) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Region", "Product"});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.Headings[1]->SetSortOrder(1);
  EXPECT_EQ(test::ColumnCaptions(grid), (Strings{"|Ink", "|Total", "North|Pen", "North|Ink", "North|Total",
                                                 "South|Pen", "South|Total", "Total|"}));
  grid.Headings[0]->SetSortOrder(1);
  EXPECT_EQ(test::ColumnCaptions(grid), (Strings{"South|Pen", "South|Total", "North|Pen", "North|Ink",
                                                 "North|Total", "|Ink", "|Total", "Total|"}));
  EXPECT_EQ(At("North", *Column("North|Ink"), sum, obtkSum), 20);
  EXPECT_EQ(At("Total", *Column("South|Total"), sum, obtkSum), 12);
}

TEST_F(CrossTabTest, ATotalRowWhoseSideHeadHidesTotalsIsInvisibleItsChildrenAreNot) {
  host.Open(kSalesFields, kSales);
  SetRows({"Region", "Product"});
  grid.SideHeads[0]->ShowTotals = false;
  EXPECT_FALSE(Row("North|Total")->GetVisible());
  EXPECT_TRUE(Row("North|Pen")->GetVisible());
}

TEST_F(CrossTabTest, TransposingACollapsedTotalRowGivesACollapsedTotalColumn) {
  host.Open(kSalesFields, kSales);
  SetRows({"Region", "Product"});
  auto* north = static_cast<TctTotalRow*>(Row("North|Total"));
  north->SetExpanded(false);
  const int32_t before = grid.Cols.Count();
  TctGenericColumn* c = north->ToColumn(nullptr);
  auto* total = dynamic_cast<TctTotalColumn*>(c);
  ASSERT_TRUE(total);
  EXPECT_FALSE(total->Expanded);
  EXPECT_EQ(total->Level, 0);
  EXPECT_EQ(total->Children.size(), 2u);
  EXPECT_TRUE(total->Children[0]->IsBody());
  EXPECT_FALSE(total->Children[0]->GetVisible());
  EXPECT_EQ(total->FieldIndex, north->RecordNo - FirstGenericRecord);
  EXPECT_EQ(grid.Cols.Count(), before + 3);
  // The body rows handed their record sets over.
  EXPECT_FALSE(static_cast<TctBodyRow*>(north->Children[0].get())->RecordTree);
}

TEST_F(CrossTabTest, CellComputationsRecomputeWhatTheTotalsHold) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region", "Product"}, Names{"Product"});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  auto* southPen = Row("South|Pen");
  TctGenericColumn* pen = Column("Pen");
  ASSERT_TRUE(southPen && pen);
  // The intersection of the row's and the column's record sets.
  TctTotal* cell = grid.CellTotal(*southPen, *pen, sum);
  cell->Reset();
  EXPECT_EQ(pen->ComputeColumnCell(*southPen, sum, false), cell);
  EXPECT_EQ(test::TotalNumber(grid, *southPen, *pen, sum, obtkSum), 12);
  // A total row merges its members' cells.
  auto* south = Row("South|Total");
  grid.CellTotal(*south, *pen, sum)->Reset();
  cell->Reset();
  south->ComputeRowCell(*pen, sum, false);
  EXPECT_EQ(test::TotalNumber(grid, *south, *pen, sum, obtkSum), 12);
  // The grand total column from the records of the row.
  TctTotal* grand = grid.CellTotal(*southPen, *grid.GrandTotalColumn, sum);
  grand->Reset();
  southPen->ComputeRowTotal(sum, false);
  EXPECT_EQ(test::TotalNumber(grid, *southPen, *grid.GrandTotalColumn, sum, obtkSum), 12);
}

TEST_F(CrossTabTest, TransposingAColumnGivesARowWithItsRecords) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Region", "Product"});
  auto* north = dynamic_cast<TctTotalColumn*>(Column("North|Total"));
  ASSERT_TRUE(north);
  const int32_t rows = grid.PivotRows.Count();
  TctGenericRow* row = north->ToRow(nullptr);
  auto* total = dynamic_cast<TctTotalRow*>(row);
  ASSERT_TRUE(total);
  EXPECT_EQ(total->Level, 0);
  ASSERT_EQ(total->Children.size(), 2u);
  auto* ink = dynamic_cast<TctBodyRow*>(total->Children[0].get());
  ASSERT_TRUE(ink && ink->RecordTree);
  EXPECT_TRUE(ink->RecordTree->Contains(1, 1));
  EXPECT_EQ(grid.PivotRows.Count(), rows + 3);
  EXPECT_EQ(total->RecordNo, north->FieldIndex + FirstGenericRecord);
}

TEST_F(CrossTabTest, ColumnNamesAreUniqueIdentifiers) {
  host.Open({"K:text", "C:text", "V:int"},
            {{std::string("k"), std::string("a b"), 1}, {std::string("k"), std::string("a_b"), 2}});
  grid.SetDesign(Names{"K"}, Names{"C"});
  const auto cols = grid.DataColumns();
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0]->GetName(), u"a_b");
  EXPECT_EQ(cols[1]->GetName(), u"a_b_2");
  EXPECT_EQ(cols[2]->GetName(), u"Total");
  EXPECT_EQ(grid.FindColByName(u"a_b_2"), cols[1]);
}

TEST_F(CrossTabTest, AMissingCellIsReportedAndRaised) {
  host.Open(kSalesFields, kSales);
  SetRows({"Region"});
  std::vector<WideString> logged;
  SetReportProgressHandler([&](void*, const WideString& m) { logged.push_back(m); });
  TctHeading stray(&grid, 5, nullptr);
  try {
    grid.GetDataCell(stray, *grid.GrandTotalColumn);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"aRow.DataRecNo=5 DataFieldNo=0 RecCount=21 FieldCount=0");
  }
  SetReportProgressHandler(nullptr);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(), u"aRow.DataRecNo=5 DataFieldNo=0 RecCount=21 FieldCount=0");
}

TEST_F(CrossTabTest, ClearEmptiesDesignAndResult) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  int changes = 0;
  grid.OnDataDefsChange = [&](TobCustomCrossTabGrid&) { ++changes; };
  grid.Clear();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(grid.DataDefs.Count(), 0);
  EXPECT_EQ(grid.RowFields.Count() + grid.ColumnFields.Count(), 0);
  EXPECT_EQ(grid.PivotRows.Count(), 0);
  EXPECT_EQ(grid.SideHeads.Count(), 0);
  EXPECT_TRUE(grid.DataColumns().empty());
}

TEST_F(CrossTabTest, NewSourceDataClearsTheDesignAndTheFilters) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.SetRecordRejected(2, 1, true);
  host.Open({"K:text", "V:int"}, {{std::string("x"), 1}, {std::string("y"), 2}});
  EXPECT_EQ(grid.RowFields.Count() + grid.ColumnFields.Count() + grid.DataDefs.Count(), 0);
  EXPECT_TRUE(grid.IsRecordIncluded(2));
  EXPECT_EQ(grid.SourceColumns.Count(), 2);
  EXPECT_EQ(grid.FindDataColumn("v"), grid.FindSourceColumn("V"));
  EXPECT_EQ(grid.FindSourceColumn("v"), nullptr);
  SetRows({"K"});
  const int32_t sum = grid.DefineData("V", obtkSum, 0, 0, 0);
  EXPECT_EQ(AtGrand("Total", sum, obtkSum), 3);
}

TEST_F(CrossTabTest, TheSideHeadWidthLimitLetsTheOverflowingHeadsResize) {
  host.Open(kSalesFields, kSales);
  SetRows({"Region", "Product"});
  grid.SideHeads[0]->Width = 300;
  grid.SideHeads[1]->Width = 300;  // 600 > 480 (4/5 of the client width)
  grid.ApplySideHeadWidthLimit();
  EXPECT_TRUE(grid.SideHeads[1]->CanResize);
  EXPECT_FALSE(grid.SideHeads[0]->CanResize);
  grid.SideHeads[0]->Width = 100;
  grid.SideHeads[1]->Width = 100;
  grid.ApplySideHeadWidthLimit();
  EXPECT_FALSE(grid.SideHeads[1]->CanResize);
}

TEST_F(CrossTabTest, TheGridLaysOutAndPaintsItsRows) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.UpdateLayout();
  EXPECT_GT(grid.ContentHeight, 0);
  int32_t y = -1;
  for (TobgRow* r : grid.PivotRows) {
    EXPECT_GT(r->GetTop(), y);
    y = r->GetTop();
  }
  grid.Invalidate();
  grid.Update();
}

}  // namespace
}  // namespace dozo
