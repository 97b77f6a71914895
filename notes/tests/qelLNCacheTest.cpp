// The value table of document collections: cells exist once written, the table grows and shrinks.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "RtlExceptions.h"
#include "RtlStrings.h"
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

namespace {
// A test encoding: the bytes as text, "-" for a value that has none; flag 1 upper-cases.
void DecodeText(const uint8_t* bytes, size_t length, uint8_t flags, Variant& value) {
  std::string s(reinterpret_cast<const char*>(bytes), length);
  if (s == "-") {
    value = Variant::Null();
    return;
  }
  if (flags & 1)
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  value = Variant(AnsiToWide(s));
}

void PutText(TqelCache& cache, int column, int row, const std::string& s, uint8_t flags = 0) {
  cache.PutRaw(column, row, reinterpret_cast<const uint8_t*>(s.data()), s.size(), flags, DecodeText);
}

WideString Read(const TqelCache& cache, int column, int row) {
  Variant v;
  return cache.TryGet(column, row, v) ? v.AsWideString() : WideString(u"<none>");
}
}  // namespace

// Encoded cells read as their decoded values; one that decodes to nothing is no cell.
TEST(qelLNCache, EncodedCellsReadDecoded) {
  TqelCacheCols cache;
  PutText(cache, 2, 3, "abc");
  PutText(cache, 0, 1, "low", 1);
  PutText(cache, 1, 1, "-");
  EXPECT_EQ(cache.ColCount(), 3);
  EXPECT_EQ(cache.RowCount(), 4);
  EXPECT_EQ(Read(cache, 2, 3), u"abc");
  EXPECT_EQ(Read(cache, 0, 1), u"LOW");  // the flags given with the bytes
  EXPECT_EQ(Read(cache, 1, 1), u"<none>");
  EXPECT_TRUE(cache.CellExists(2, 3));
  EXPECT_FALSE(cache.CellExists(1, 1));
  EXPECT_EQ(Read(cache, 2, 3), u"abc");  // reading again decodes again
}

// Over a cell that holds something, a new value wins only when it has one, as with Put.
TEST(qelLNCache, EncodedCellsOverOtherValues) {
  struct Case {
    const char* name;
    bool putFirst;         // a decoded value first, else an encoded one
    const char* second;    // the encoded value written over it
    const char16_t* read;  // what the cell reads afterwards
  };
  const Case cases[] = {
      {"encoded over value", true, "new", u"new"},
      {"nothing over value", true, "-", u"old"},
      {"encoded over encoded", false, "new", u"new"},
      {"nothing over encoded", false, "-", u"old"},
  };
  for (const Case& c : cases) {
    TqelCacheCols cache;
    if (c.putFirst)
      cache.Put(0, 0, Variant(u"old"));
    else
      PutText(cache, 0, 0, "old");
    PutText(cache, 0, 0, c.second);
    EXPECT_EQ(Read(cache, 0, 0), c.read) << c.name;
  }
}

// EnsureCell and Put turn an encoded cell into a value; shrinking and clearing drop encoded
// cells like any other.
TEST(qelLNCache, EncodedCellsBecomeValuesAndGoWithTheirRows) {
  TqelCacheCols cache;
  PutText(cache, 0, 0, "kept");
  PutText(cache, 0, 1, "-");
  PutText(cache, 1, 5, "late");
  cache.EnsureCell(0, 0);
  cache.EnsureCell(0, 1);
  EXPECT_EQ(Read(cache, 0, 0), u"kept");
  Variant v;
  ASSERT_TRUE(cache.TryGet(0, 1, v));  // a decoded nothing becomes an Unassigned cell
  EXPECT_TRUE(v.IsEmpty());
  cache.Put(0, 0, Variant(u"put"));
  EXPECT_EQ(Read(cache, 0, 0), u"put");
  cache.SetSize(2, 5);
  EXPECT_EQ(Read(cache, 1, 5), u"<none>");
  cache.SetSize(2, 6);
  EXPECT_EQ(Read(cache, 1, 5), u"<none>");  // regrown rows start empty
  cache.Clear();
  EXPECT_EQ(cache.RowCount(), 0);
  PutText(cache, 0, 0, "again");
  EXPECT_EQ(Read(cache, 0, 0), u"again");
  EXPECT_THROW(PutText(cache, -1, 0, "x"), EListError);
}
