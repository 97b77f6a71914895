// The distinct values a column's filter drop-down offers: sorted, empty cells flagged, rows
// rejected by other columns' filters left out unless every value is to be shown.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridDataRows.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct FilterValues : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(10);
  TobgVariantColumn* region = nullptr;
  TobgVariantColumn* amount = nullptr;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    region = new TobgStringColumn(grid, ftString, 0, storage.get());
    amount = new TobgNumericColumn(grid, ftInteger, 2, storage.get());
    grid->Cols.Add(region);
    grid->Cols.Add(amount);
    grid->Relayout();
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  static std::vector<std::string> Texts(const TDozoVarArray& values) {
    std::vector<std::string> out;
    for (const TDozoVariant& v : values) out.push_back(v.AsString);
    return out;
  }
};

}  // namespace

TEST_F(FilterValues, DistinctSortedValuesAndEmptyCells) {
  region->CollectFilterValues();
  EXPECT_EQ(Texts(region->FilterValues), (std::vector<std::string>{"North", "South", "West"}));
  EXPECT_FALSE(region->HasEmptyValues);
  EXPECT_FALSE(region->Collecting);
  amount->CollectFilterValues();
  // Rows 4 and 9 hold no amount.
  ASSERT_EQ(amount->FilterValues.size(), 8u);
  EXPECT_TRUE(amount->HasEmptyValues);
  EXPECT_EQ(amount->FilterValues.front().AsInteger(), 0);
  EXPECT_EQ(amount->FilterValues.back().AsInteger(), 80);
  for (size_t i = 1; i < amount->FilterValues.size(); ++i)
    EXPECT_LT(amount->FilterValues[i - 1].AsInteger(), amount->FilterValues[i].AsInteger());
}

TEST_F(FilterValues, RowsRejectedByOtherFiltersAreLeftOut) {
  // Rows 2, 5 and 8 are the "West" rows: rejected by another column's filter.
  for (int r : {2, 5, 8}) grid->Row(r)->RejectedBy.Add(amount->Id);
  // Row 0 is rejected by the region column's own filter: it still offers its value.
  grid->Row(0)->RejectedBy.Add(region->Id);
  region->CollectFilterValues();
  EXPECT_EQ(Texts(region->FilterValues), (std::vector<std::string>{"North", "South"}));
  // Kept until the values are dropped.
  grid->BehaviourOptions.Include(boShowAllFilterValues);
  region->CollectFilterValues();
  EXPECT_EQ(region->FilterValues.size(), 2u);
  region->FilterValues.clear();
  region->CollectFilterValues();
  EXPECT_EQ(Texts(region->FilterValues), (std::vector<std::string>{"North", "South", "West"}));
}
