// The value table of document collections: cells exist once written, the table grows and shrinks.
#include <gtest/gtest.h>

#include "qelLNCache.h"

using namespace dozo;

TEST(qelLNCache, PutGrowsTheTableAndLeavesOtherCellsUnallocated) {
  TqelCacheCols cache;
  EXPECT_EQ(cache.ColCount(), 0);
  EXPECT_EQ(cache.RowCount(), 0);
  cache.Put(3, 5, Variant(u"x"));
  EXPECT_EQ(cache.ColCount(), 4);
  EXPECT_EQ(cache.RowCount(), 6);
  Variant v;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 6; ++r) EXPECT_EQ(cache.TryGet(c, r, v), c == 3 && r == 5) << c << "," << r;
  ASSERT_TRUE(cache.TryGet(3, 5, v));
  EXPECT_EQ(v.AsWideString(), u"x");
  // A cell made by EnsureCell alone holds Unassigned.
  cache.EnsureCell(0, 0);
  ASSERT_TRUE(cache.TryGet(0, 0, v));
  EXPECT_TRUE(v.IsEmpty());
  // Outside the table: no cell, and the table does not grow.
  EXPECT_FALSE(cache.TryGet(9, 0, v));
  EXPECT_FALSE(cache.TryGet(0, 99, v));
  EXPECT_EQ(cache.ColCount(), 4);
}

TEST(qelLNCache, GrowOnlyRowsOrOnlyColumns) {
  TqelCacheTable cache;
  cache.Put(1, 1, Variant(1.5));
  cache.Put(1, 7, Variant(2.5));  // rows only
  EXPECT_EQ(cache.ColCount(), 2);
  EXPECT_EQ(cache.RowCount(), 8);
  cache.Put(4, 0, Variant(int32_t(3)));  // columns only: the new column gets every row
  EXPECT_EQ(cache.ColCount(), 5);
  EXPECT_EQ(cache.RowCount(), 8);
  Variant v;
  ASSERT_TRUE(cache.TryGet(1, 1, v));
  EXPECT_EQ(v.AsDouble(), 1.5);
  ASSERT_TRUE(cache.TryGet(1, 7, v));
  EXPECT_EQ(v.AsDouble(), 2.5);
  EXPECT_FALSE(cache.TryGet(4, 7, v));
  cache.Put(1, 1, Variant::Null());  // overwrite in place
  ASSERT_TRUE(cache.TryGet(1, 1, v));
  EXPECT_TRUE(v.IsNull());
}

TEST(qelLNCache, ShrinkFreesCellsAndKeepsEmptyColumns) {
  TqelCacheCols cache;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 3; ++c) cache.Put(c, r, Variant(WideString(100, char16_t(u'a' + c))));
  cache.SetSize(3, 10);
  EXPECT_EQ(cache.RowCount(), 10);
  Variant v;
  EXPECT_TRUE(cache.TryGet(2, 9, v));
  EXPECT_FALSE(cache.TryGet(2, 10, v));
  cache.SetSize(3, 20);  // regrown rows start empty, the freed cells do not come back
  EXPECT_FALSE(cache.TryGet(2, 15, v));
  cache.SetSize(2, 0);
  EXPECT_EQ(cache.ColCount(), 2);
  EXPECT_EQ(cache.RowCount(), 0);
  cache.Put(1, 3, Variant(true));
  EXPECT_EQ(cache.ColCount(), 2);
  EXPECT_EQ(cache.RowCount(), 4);
  EXPECT_FALSE(cache.TryGet(0, 3, v));
  cache.Clear();
  EXPECT_EQ(cache.ColCount(), 0);
  EXPECT_EQ(cache.RowCount(), 0);
  EXPECT_FALSE(cache.TryGet(1, 3, v));
}

TEST(qelLNCache, CheckedAccessRefusesNegativeIndexes) {
  TqelCacheCols cache;
  Variant v;
  EXPECT_FALSE(cache.PutChecked(-1, 0, Variant(1.0)));
  EXPECT_FALSE(cache.PutChecked(0, -1, Variant(1.0)));
  EXPECT_EQ(cache.ColCount(), 0);
  EXPECT_TRUE(cache.PutChecked(0, 2, Variant(1.0)));
  EXPECT_FALSE(cache.TryGetChecked(-1, 2, v));
  EXPECT_FALSE(cache.TryGet(0, -2, v));
  EXPECT_TRUE(cache.TryGetChecked(0, 2, v));
  EXPECT_THROW(cache.Put(-3, 0, Variant(1.0)), EListError);
  EXPECT_EQ(cache.ColCount(), 1);
}

// Arrays and strings live in the cells: the table owns and frees them (ASan reports leaks).
TEST(qelLNCache, CellsOwnTheirValues) {
  auto cache = std::make_unique<TqelCacheCols>();
  for (int r = 0; r < 2000; ++r) cache->Put(r % 7, r, VarArrayOf({Variant(u"long text value"), Variant(double(r))}));
  Variant v;
  ASSERT_TRUE(cache->TryGet(1999 % 7, 1999, v));
  EXPECT_EQ(v.Get(1).AsDouble(), 1999.0);
  cache.reset();
}
