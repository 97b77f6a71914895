// Transposing a built pivot in place against building the transposed design from scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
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
    {std::string("North"), std::string("Oslo"), std::string("Ink"), std::string("x"), 3},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("y"), 5},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("x"), 7},
    {std::string("South"), std::string("Bari"), std::string("Ink"), std::string("x"), 1},
    {std::string("South"), std::string("Bari"), std::string("Pad"), std::string("y"), 4},
};
const std::vector<TobTotalKind> kKinds{obtkSum, obtkCount, obtkMax, obtkAverage};

// (row caption, column caption, definition) -> value.
using TCells = std::map<std::tuple<std::string, std::string, int32_t>, double>;

TCells CellsOf(TobCrossTabGrid& grid, bool swapped) {
  TCells out;
  const Strings rows = test::RowCaptions(grid);
  const Strings cols = test::ColumnCaptions(grid);
  const auto columns = grid.DataColumns();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c)
      for (int32_t d = 0; d < grid.DataDefs.Count(); ++d) {
        const double v = test::TotalNumber(grid, *grid.PivotRows.Bar(static_cast<int32_t>(r)), *columns[c], d,
                                           grid.DataDefs[d]->GetTotalKind());
        out[swapped ? std::tuple{cols[c], rows[r], d} : std::tuple{rows[r], cols[c], d}] = v;
      }
  return out;
}

void ExpectSameCells(const TCells& a, const TCells& b) {
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [at, value] : a) {
    const auto it = b.find(at);
    ASSERT_NE(it, b.end()) << std::get<0>(at) << " / " << std::get<1>(at);
    if (std::isnan(value))
      EXPECT_TRUE(std::isnan(it->second)) << std::get<0>(at) << " / " << std::get<1>(at);
    else
      EXPECT_DOUBLE_EQ(it->second, value) << std::get<0>(at) << " / " << std::get<1>(at) << " #" << std::get<2>(at);
  }
}

class CrossTabTransposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    StartupEvaluatorFunctions();
    moved.Open(kFields, kRows);
    built.Open(kFields, kRows);
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  // The same definitions, one per position of line 0 (a transposition puts them line by line).
  static void Define(TobCrossTabGrid& g, bool byLines) {
    for (size_t i = 0; i < kKinds.size(); ++i) {
      const int32_t at = static_cast<int32_t>(i);
      g.DefineData("Amount", kKinds[i], 0, byLines ? at : 0, byLines ? 0 : at);
    }
  }

  test::TPivotHost moved, built;
};

TEST_F(CrossTabTransposeTest, MovingTheCellsGivesWhatBuildingTheTransposedDesignGives) {
  TobCrossTabGrid& a = moved.Grid();
  a.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  Define(a, false);
  const int32_t runs = a.PerRecordRuns + a.BottomUpRuns;
  const TCells before = CellsOf(a, true);
  a.Transpose();
  EXPECT_EQ(a.PerRecordRuns + a.BottomUpRuns, runs);  // nothing computed again

  TobCrossTabGrid& b = built.Grid();
  b.SetDesign(Names{"Product", "Kind"}, Names{"Region", "City"});
  Define(b, true);
  EXPECT_EQ(test::RowCaptions(a), test::RowCaptions(b));
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(b));
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
  ExpectSameCells(before, CellsOf(a, false));
  ASSERT_EQ(a.SideHeads.Count(), 2);
  ASSERT_EQ(a.Headings.Count(), 2);
  EXPECT_EQ(a.SideHeads[0]->SourceColumn->FieldName, "Product");
  EXPECT_EQ(a.Headings[1]->Column->FieldName, "City");
  for (int32_t i = 0; i < a.DataDefs.Count(); ++i) {
    EXPECT_EQ(a.DataDefs[i]->Line, i);
    EXPECT_EQ(a.DataDefs[i]->Position, 0);
  }
  // The grand total column's totals, and only they, are the master totals again.
  int32_t masters = 0;
  for (TobgRow* r : a.PivotRows)
    for (TctGenericColumn* c : a.DataColumns())
      for (int32_t d = 0; d < a.DataDefs.Count(); ++d) {
        TctTotal* t = a.CellTotal(static_cast<TctGenericRow&>(*r), *c, d);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->MasterColumn, c == a.GrandTotalColumn.get()) << WideToUtf8(c->GetName()) << " " << d;
        masters += t->MasterColumn ? 1 : 0;
      }
  EXPECT_EQ(masters, a.PivotRows.Count() * a.DataDefs.Count());
}

TEST_F(CrossTabTransposeTest, AfterMovingTheCellsTheTableRecalculatesFiltersAndRebuildsAsBuilt) {
  TobCrossTabGrid& a = moved.Grid();
  a.SetDesign(Names{"Region", "City"}, Names{"Product"});
  Define(a, false);
  a.Transpose();
  TobCrossTabGrid& b = built.Grid();
  b.SetDesign(Names{"Product"}, Names{"Region", "City"});
  Define(b, true);
  // The record index moved with the elements: a recalculation finds the same cells.
  a.CalculateTotals(0, a.DataDefs.Count() - 1);
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
  // So does a filter on a field, and a definition added afterwards.
  for (TobCrossTabGrid* g : {&a, &b}) {
    TobgColumn* region = g->FindDataColumn("Region");
    g->SetColumnFilter("Region", region->CreateCondition(0, false, u"North"));
    TobFilter* filter = g->GetColumnFilter(*region);
    ASSERT_TRUE(filter);
    g->ApplyFilter(*region, *filter);
    g->DefineData("Amount", obtkMin, 0, 4, 0);
  }
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(b));
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
  // A later change of the column fields builds the rows again (the transposition took their index).
  const Names kinds{"Kind"};
  for (TobCrossTabGrid* g : {&a, &b}) g->SetColumnFields(&kinds);
  EXPECT_EQ(test::RowCaptions(a), test::RowCaptions(b));
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(b));
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
}

TEST_F(CrossTabTransposeTest, TwoTranspositionsGiveBackTheTableWithItsSortOrdersAndTotalsFlags) {
  TobCrossTabGrid& a = moved.Grid();
  a.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  Define(a, false);
  a.Headings[0]->SetSortOrder(1);
  a.ToggleHeadingTotals(*a.Headings[0]);
  const TCells before = CellsOf(a, false);
  const Strings rows = test::RowCaptions(a), cols = test::ColumnCaptions(a);
  a.Transpose();
  EXPECT_EQ(a.SideHeads[0]->SortOrder, 1);
  EXPECT_FALSE(a.SideHeads[0]->ShowTotals);
  EXPECT_EQ(a.SavedSortOrders, (std::vector<uint8_t>{1, 2}));
  a.Transpose();
  EXPECT_EQ(a.Headings[0]->SortOrder, 1);
  EXPECT_FALSE(a.Headings[0]->ShowTotals);
  EXPECT_EQ(test::RowCaptions(a), rows);
  EXPECT_EQ(test::ColumnCaptions(a), cols);
  ExpectSameCells(before, CellsOf(a, false));
}

TEST_F(CrossTabTransposeTest, RecordsInSeveralRowsByTheirItemsMoveWithTheirColumns) {
  // A record falls into one row per tag: after the move, into one column per tag.
  const Strings fields{"Region:text", "Tags:mtext", "Amount:int"};
  const std::vector<std::vector<TCellValue>> rows{
      {std::string("North"), std::vector<std::string>{"a", "b"}, 10},
      {std::string("North"), std::vector<std::string>{"b"}, 20},
      {std::string("South"), std::vector<std::string>{"a", "c"}, 5},
      {std::string("South"), std::vector<std::string>{"c", "b", "a"}, 7},
  };
  TobCrossTabGrid& a = moved.Open(fields, rows);
  TobCrossTabGrid& b = built.Open(fields, rows);
  for (TobCrossTabGrid* g : {&a, &b}) g->FindDataColumn("Tags")->MvDisplay = EveryItemPosition;
  a.SetDesign(Names{"Tags"}, Names{"Region"});
  a.DefineData("Amount", obtkSum, 0, 0, 0);
  a.DefineData("Amount", obtkCount, 0, 0, 1);
  a.Transpose();
  b.SetDesign(Names{"Region"}, Names{"Tags"});
  b.DefineData("Amount", obtkSum, 0, 0, 0);
  b.DefineData("Amount", obtkCount, 0, 1, 0);
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
  // The per-record path of the item-wise field finds the same cells afterwards.
  a.CalculateTotals(0, a.DataDefs.Count() - 1);
  ExpectSameCells(CellsOf(a, false), CellsOf(b, false));
}

}  // namespace
}  // namespace dozo
