#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridDataRows.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// Two text fields; the first field's cells hold Counts[row] items.
class TItemCounts : public TobRAMStorage {
 public:
  std::vector<int32_t> Counts;
  int32_t GetValueCount(int32_t row, int32_t field) override {
    return field == 0 ? Counts[static_cast<size_t>(row)] : 0;
  }
};

std::unique_ptr<TItemCounts> MakeStorage(const std::vector<int32_t>& counts) {
  auto s = std::make_unique<TItemCounts>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftString);
  s->Counts = counts;
  for (size_t r = 0; r < counts.size(); ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    rec->Add(TobDozoCell::CreateFromString("v" + std::to_string(r)));
    rec->Add(TobDozoCell::CreateFromString("w"));
    s->AddRecord(std::move(rec));
  }
  return s;
}

}  // namespace

TEST(MvExpansion, ClonesGoRightAfterTheirRowAndLeaveAgain) {
  TGroupHost host(400, 300);
  TGroupGrid& g = host.MakeGrid();
  auto storage = MakeStorage({3, 1, 2});
  g.Open(*storage, {u"Items", u"Other"});
  TobgColumn& col = *g.Column(0);
  auto& rows = g.Root().Children;
  ASSERT_EQ(rows.Count(), 3);

  col.MvDisplay.Mode = 2;
  g.ToggleMvExpansion(&col);
  // Row 0 with its two clones, row 1 alone, row 2 with one clone.
  ASSERT_EQ(rows.Count(), 6);
  EXPECT_EQ(rows.Bar(0), g.Row(0));
  EXPECT_EQ(rows.Bar(3), g.Row(1));
  EXPECT_EQ(rows.Bar(4), g.Row(2));
  for (int i : {1, 2, 5}) {
    auto* clone = dynamic_cast<TobgMvDataRow*>(rows.Bar(i));
    ASSERT_NE(clone, nullptr) << i;
    EXPECT_TRUE(clone->Active);
    EXPECT_EQ(clone->Parent, g.Row(0)->Parent);
  }
  EXPECT_EQ(static_cast<TobgDataRow*>(rows.Bar(2))->ItemIndexOf(col), 2);
  EXPECT_FALSE(g.RebuildNeeded);  // nothing grouped or sorted: patched in place

  col.MvDisplay.Mode = 1;
  g.ToggleMvExpansion(&col);
  ASSERT_EQ(rows.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.Bar(i), g.Row(i));
    EXPECT_TRUE(g.Row(i)->MvClones.empty());
  }
}

TEST(MvExpansion, AGroupedGridAsksForARebuildInstead) {
  TGroupHost host(400, 300);
  TGroupGrid& g = host.MakeGrid();
  auto storage = MakeStorage({2, 2});
  g.Open(*storage, {u"Items", u"Other"});
  TobgColumn& col = *g.Column(0);
  g.GroupBy({g.Column(1)});  // moves the grouped column to the front
  const int32_t groups = g.Root().Children.Count();
  col.MvDisplay.Mode = 2;
  g.RebuildNeeded = false;
  g.BeginUpdate();  // the next layout consumes the request
  g.ToggleMvExpansion(&col);
  EXPECT_TRUE(g.RebuildNeeded);
  g.EndUpdate();
  EXPECT_EQ(g.Root().Children.Count(), groups);  // the tree is left to the rebuild
  EXPECT_EQ(g.Row(0)->MvClones[col.Id].size(), 1u);
}
