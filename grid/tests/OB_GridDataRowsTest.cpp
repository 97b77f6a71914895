#include "OB_GridDataRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include <set>
#include <vector>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_GridGroups.h"
#include "SRF_Types.h"

namespace dozo {
namespace {

TDozoVariant I32(int32_t v) {
  TDozoVariant d;
  d.DataType = dzInteger;
  d.IsNull = false;
  d.SetAsInteger(v);
  return d;
}
TDozoVariant Str(const char* s) {
  TDozoVariant d;
  d.DataType = dzString;
  d.IsNull = false;
  d.AsString = s;
  return d;
}

TEST(DistinctTree, CombinationsOfTwoColumns) {
  const uint8_t types[] = {dzString, dzInteger};
  TTreeVarTree seen(dzString);
  struct Case {
    const char* Text;
    int32_t Number;
    bool New;
  } rows[] = {{"A", 1, true}, {"A", 2, true}, {"A", 1, false}, {"B", 1, true}, {"B", 1, false}, {"B", 2, true}};
  for (const Case& r : rows) {
    const TDozoVariant values[] = {Str(r.Text), I32(r.Number)};
    EXPECT_EQ(seen.AddCombination(values, types), r.New) << r.Text << r.Number;
  }
  EXPECT_EQ(seen.Count(), 2);
  // Nulls are one value of their own.
  TDozoVariant null;
  null.DataType = dzString;
  const TDozoVariant nulls[] = {null, I32(1)};
  EXPECT_TRUE(seen.AddCombination(nulls, types));
  EXPECT_FALSE(seen.AddCombination(nulls, types));
}

TEST(DistinctTree, ClearingFreesTheLevelsBelow) {
  const uint8_t types[] = {dzInteger, dzInteger, dzInteger};
  TTreeVarTree seen(dzInteger);
  for (int i = 0; i < 50; ++i) {
    const TDozoVariant values[] = {I32(i % 5), I32(i % 7), I32(i)};
    EXPECT_TRUE(seen.AddCombination(values, types));
  }
  seen.Clear();
  const TDozoVariant again[] = {I32(0), I32(0), I32(0)};
  EXPECT_TRUE(seen.AddCombination(again, types));
}

struct DataRowsFixture : ::testing::Test {
  grouptest::TGroupHost host;
  grouptest::TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(60);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
};

// The rejecting filters' ids as a set, through none, one (held in place) and several, negative
// ids and ids of the full 32 bits included; a copy and a move keep them.
TEST(FilterIds, AddRemoveFindAndCopyKeepASetOfIds) {
  TobFilterIds ids;
  auto listed = [](const TobFilterIds& x) {
    std::vector<int32_t> out;
    x.ForEach([&](int32_t id) { out.push_back(id); });
    return out;
  };
  EXPECT_TRUE(ids.IsEmpty());
  EXPECT_FALSE(ids.Remove(3));
  EXPECT_TRUE(ids.Add(-7));
  EXPECT_FALSE(ids.Add(-7));
  EXPECT_EQ(ids.Count(), 1);
  EXPECT_TRUE(ids.Find(-7));
  EXPECT_FALSE(ids.Find(7));
  EXPECT_TRUE(ids.Add(INT32_MAX));
  EXPECT_TRUE(ids.Add(INT32_MIN));
  EXPECT_TRUE(ids.Add(0));
  EXPECT_EQ(listed(ids), (std::vector<int32_t>{INT32_MIN, -7, 0, INT32_MAX}));
  TobFilterIds copy;
  copy.Add(99);
  copy.CopyFrom(ids);
  EXPECT_EQ(listed(copy), listed(ids));
  EXPECT_TRUE(ids.Remove(-7));
  EXPECT_TRUE(ids.Remove(INT32_MAX));
  EXPECT_FALSE(ids.Remove(INT32_MAX));
  EXPECT_EQ(listed(ids), (std::vector<int32_t>{INT32_MIN, 0}));
  EXPECT_TRUE(ids.Remove(INT32_MIN));
  EXPECT_EQ(ids.Count(), 1);
  EXPECT_TRUE(ids.Find(0));
  TobFilterIds moved(std::move(ids));
  EXPECT_TRUE(ids.IsEmpty());
  EXPECT_EQ(listed(moved), (std::vector<int32_t>{0}));
  copy.CopyFrom(moved);
  EXPECT_EQ(listed(copy), (std::vector<int32_t>{0}));
  EXPECT_TRUE(moved.Remove(0));
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(moved.Count(), 0);
}

TEST_F(DataRowsFixture, NameAndKind) {
  EXPECT_EQ(grid->Row(57)->GetName(), u"R57");
  TobRAMStorage ram;
  ram.SetFieldType(0, ftString);
  for (int i = 0; i < 3; ++i) {
    auto rec = std::make_unique<TobDataRecord>(1);
    rec->Add(TobDozoCell::CreateFromString("x"));
    auto row = TobgDataRow::CreateForRecord(grid, std::move(rec), ram);
    EXPECT_EQ(row->RecordNo, i);
  }
  EXPECT_EQ(ram.GetRecordCount(), 3);
  EXPECT_EQ(grid->Row(0)->GetRowKind(), rkDataRow);
  EXPECT_EQ(grid->Row(3)->CellRecord(), 3);
}

TEST_F(DataRowsFixture, RowRejectedByTwoFiltersNeedsBothCleared) {
  TobgDataRow& row = *grid->Row(5);
  row.RejectedBy.Add(1);
  row.RejectedBy.Add(2);
  EXPECT_FALSE(row.GetVisible());
  EXPECT_TRUE(row.IsFilteredOut());
  EXPECT_FALSE(row.IsVisibleIgnoring(1));  // filter 2 still rejects it
  row.RejectedBy.Remove(2);
  EXPECT_FALSE(row.GetVisible());
  EXPECT_TRUE(row.IsVisibleIgnoring(1));  // the only rejecting filter
  row.RejectedBy.Remove(1);
  EXPECT_TRUE(row.GetVisible());
}

TEST_F(DataRowsFixture, DistinctHidesRepeatedCombinationsWithinGroups) {
  // Rows (region, product): row r is (r % 3, (r / 3) % 4), so every combination repeats 5 times.
  TobDistinctState state;
  state.Cols = {grid->Column(0), grid->Column(1)};
  state.Reset();
  grid->Root().ApplyDistinct(nullptr, true, state);
  int shown = 0;
  for (TobgRow* r : grid->OwnedRows) shown += r->GetVisible() ? 1 : 0;
  EXPECT_EQ(shown, 12);
  EXPECT_TRUE(grid->Row(0)->GetVisible());
  EXPECT_FALSE(grid->Row(12)->GetVisible());  // (0, 0) again
  // Grouped by product, distinct regions are judged within each product group.
  for (TobgRow* r : grid->OwnedRows) r->SetVisible(true);
  TobgColumn* region = grid->Column(0);
  TobgColumn* product = grid->Column(1);
  grid->GroupBy({product});
  TobDistinctState byRegion;
  byRegion.Cols = {region};
  byRegion.Reset();
  grid->Root().ApplyDistinct(product, true, byRegion);
  shown = 0;
  for (TobgRow* r : grid->OwnedRows) shown += r->GetVisible() ? 1 : 0;
  EXPECT_EQ(shown, 12);  // three regions in each of the four product groups
  // Without the reset at each group the regions are distinct over the whole grid.
  for (TobgRow* r : grid->OwnedRows) r->SetVisible(true);
  byRegion.Reset();
  grid->Root().ApplyDistinct(region, true, byRegion);
  shown = 0;
  for (TobgRow* r : grid->OwnedRows) shown += r->GetVisible() ? 1 : 0;
  EXPECT_EQ(shown, 3);
}

// A storage whose Amount cell holds up to three items (the value count), for the expansion.
class TMvCounts : public TobRAMStorage {
 public:
  std::vector<int32_t> Counts;
  int32_t GetValueCount(int32_t row, int32_t) override { return Counts[static_cast<size_t>(row)]; }
};

TEST_F(DataRowsFixture, MultiValueExpansionMakesEveryCombination) {
  TMvCounts mv;
  mv.SetFieldType(0, ftString);
  mv.SetFieldType(1, ftString);
  mv.Counts = {3};
  auto rec = std::make_unique<TobDataRecord>(2);
  rec->Add(TobDozoCell::CreateFromString("a"));
  rec->Add(TobDozoCell::CreateFromString("b"));
  mv.AddRecord(std::move(rec));
  TobgColumn first(grid, ftString, 0, &mv), second(grid, ftString, 1, &mv);
  TobgTrueDataRow row(grid, 0);
  EXPECT_EQ(row.ExpandMultiValue(first), 2);
  ASSERT_EQ(row.MvClones[first.Id].size(), 2u);
  EXPECT_EQ(row.ItemIndexOf(first), 0);
  EXPECT_EQ(row.MvClones[first.Id][1]->ItemIndexOf(first), 2);
  EXPECT_TRUE(row.MvClones[first.Id][0]->Active);
  // A second expanded column with two values doubles all three rows.
  mv.Counts = {2};
  EXPECT_EQ(row.ExpandMultiValue(second), 3);
  std::vector<TobgDataRow*> clones;
  row.CollectClones(clones, true);
  EXPECT_EQ(clones.size() + 1, 6u);
  std::set<std::pair<int32_t, int32_t>> combos{{row.ItemIndexOf(first), row.ItemIndexOf(second)}};
  for (TobgDataRow* c : clones) combos.insert({c->ItemIndexOf(first), c->ItemIndexOf(second)});
  EXPECT_EQ(combos.size(), 6u);
  row.DeactivateMvClones(first.Id);
  clones.clear();
  row.CollectClones(clones, true);
  // The clones of the first column are inactive; the second column's clones stay active.
  EXPECT_EQ(clones.size(), 3u);
  row.RemoveMvClones(first.Id);
  row.RemoveMvClones(second.Id);
  EXPECT_TRUE(row.MvClones.empty());
}

TEST(FilterIds, EmptyUntilTheFirstIdAndAfterClear) {
  TobFilterIds ids;
  EXPECT_TRUE(ids.IsEmpty());
  EXPECT_EQ(ids.Count(), 0);
  EXPECT_FALSE(ids.Find(3));
  EXPECT_FALSE(ids.Remove(3));
  EXPECT_EQ(ids.First(), std::nullopt);
  ids.Add(3);
  ids.Add(1);
  ids.Add(3);
  EXPECT_EQ(ids.Count(), 2);
  ASSERT_TRUE(ids.Find(1));
  EXPECT_EQ(ids.First(), 1);
  EXPECT_TRUE(ids.Remove(1));
  EXPECT_FALSE(ids.IsEmpty());
  EXPECT_TRUE(ids.Remove(3));
  EXPECT_TRUE(ids.IsEmpty());
  ids.Add(5);
  ids.Clear();
  EXPECT_TRUE(ids.IsEmpty());
  EXPECT_FALSE(ids.Find(5));
}

TEST(LazyMap, ReadsLikeAMapBeforeAndAfterItsFirstInsertion) {
  TobLazyMap<int32_t, int32_t> m;
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(m.count(1), 0u);
  EXPECT_TRUE(m.find(1) == m.end());
  EXPECT_TRUE(m.begin() == m.end());
  EXPECT_EQ(m.erase(1), 0u);
  const TobLazyMap<int32_t, int32_t>& view = m;
  EXPECT_TRUE(view.find(1) == view.end());
  // A copy of an empty map stays empty; a copy of a filled one is its own.
  TobLazyMap<int32_t, int32_t> copy = m;
  EXPECT_TRUE(copy.empty());
  m[2] = 20;
  m[1] = 10;
  copy = m;
  m[1] = 11;
  EXPECT_EQ(copy.find(1)->second, 10);
  std::vector<std::pair<int32_t, int32_t>> seen(m.begin(), m.end());
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 11}, {2, 20}}));
  m.erase(m.find(1));
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(view.find(2)->second, 20);
  m.clear();
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(m.find(2) == m.end());
  // A move takes the map over.
  copy[7] = 70;
  TobLazyMap<int32_t, int32_t> moved = std::move(copy);
  EXPECT_EQ(moved.size(), 3u);
}

}  // namespace
}  // namespace dozo
