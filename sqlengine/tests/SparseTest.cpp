// Sparse accumulator lists and the hexadecimal text helpers.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "RtlExceptions.h"
#include "xqSparse.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {
void* P(intptr_t k) { return reinterpret_cast<void*>(k); }
}  // namespace

TEST(Sparse, NewAggListReadsZeros) {
  TAggSparseList list(1000);
  for (int row : {0, 5, 70000}) {
    EXPECT_FALSE(list.HasValue(row));
    EXPECT_EQ(list.GetValue(row).VarType(), varDouble);
    EXPECT_EQ(list.GetValue(row).AsDouble(), 0);
    EXPECT_EQ(list.GetSqrValue(row), 0);
    EXPECT_EQ(list.GetCount(row), 0);
  }
  EXPECT_EQ(list.List().Count(), 0);
}

TEST(Sparse, RecordDefaultsByFirstSetter) {
  TAggSparseList list(10);
  list.SetCount(5, 3);
  EXPECT_TRUE(list.HasValue(5));
  EXPECT_EQ(list.List().Count(), 6);
  EXPECT_EQ(list.GetCount(5), 3);
  EXPECT_EQ(list.GetValue(5).VarType(), varInteger);
  EXPECT_EQ(list.GetSqrValue(5), 0);
  int n = 0;
  list.List().ForAll([&](int, void*) { return ++n, 0; });
  EXPECT_EQ(n, 1);

  list.SetSqrValue(1, 2.5);
  EXPECT_EQ(list.GetValue(1).VarType(), varInteger);
  EXPECT_EQ(list.GetSqrValue(1), 2.5);
  list.SetValue(2, Variant::Null());
  EXPECT_EQ(list.GetValue(2).VarType(), varDouble);
  list.SetValue(2, Variant(WideString(u"x")));  // replaces, keeps the record
  EXPECT_EQ(list.GetValue(2).AsWideString(), u"x");
  list.SetValue(3, Variant(7.5));
  EXPECT_EQ(list.GetValue(3).AsDouble(), 7.5);
}

TEST(Sparse, DeleteMovesLaterRowsDown) {
  TAggSparseList list(1000);
  list.SetCount(1, 10);
  list.SetCount(3, 30);
  list.SetCount(300, 3000);
  list.Delete(2);
  EXPECT_EQ(list.GetCount(1), 10);
  EXPECT_EQ(list.GetCount(2), 30);
  EXPECT_FALSE(list.HasValue(3));
  EXPECT_EQ(list.GetCount(299), 3000);
  EXPECT_EQ(list.List().Count(), 300);
  list.Delete(1);  // a row with a record: freed, then removed
  EXPECT_EQ(list.GetCount(1), 30);
  list.Delete(5000);  // outside: ignored
  EXPECT_EQ(list.List().Count(), 299);
  list.Clear();
  EXPECT_EQ(list.List().Count(), 0);
  EXPECT_FALSE(list.HasValue(1));
}

TEST(Sparse, StoringNoneLowersHighBound) {
  for (auto q : {TSparseQuantum::Small, TSparseQuantum::Large}) {
    TSparsePointerArray a(q);
    EXPECT_EQ(a.HighBound(), -1);
    a.Put(3, P(1));
    a.Put(40, P(2));
    a.Put(1000, P(3));
    EXPECT_EQ(a.HighBound(), 1000);
    a.Put(1000, nullptr);
    EXPECT_EQ(a.HighBound(), 40);
    a.Put(500, nullptr);  // none where none is: nothing
    EXPECT_EQ(a.HighBound(), 40);
    a.Put(40, nullptr);
    a.Put(3, nullptr);
    EXPECT_EQ(a.HighBound(), -1);
  }
}

TEST(Sparse, QuantumSetsSections) {
  TSparsePointerArray small(TSparseQuantum::Small), large(TSparseQuantum::Large);
  EXPECT_EQ(small.SectionSize(), 16);
  EXPECT_EQ(small.IndexMask(), 15);
  EXPECT_EQ(large.SectionSize(), 256);
  EXPECT_EQ(large.SectionShift(), 8);
  small.Put(16, P(1));
  EXPECT_EQ(small.DirectorySlots(), 2u);
  // No 65,536-section limit: a row past it is kept.
  small.Put(2'000'000, P(2));
  EXPECT_EQ(small.Get(2'000'000), P(2));
  EXPECT_EQ(small.Get(1'999'999), nullptr);
}

TEST(Sparse, ForAllAscendingAndStops) {
  TSparsePointerArray a(TSparseQuantum::Small);
  for (int k : {90, 7, 33, 8}) a.Put(k, P(k + 1));
  std::vector<int> seen;
  EXPECT_EQ(a.ForAll([&](int i, void* v) {
              EXPECT_EQ(v, P(i + 1));
              seen.push_back(i);
              return i == 33 ? 42 : 0;
            }),
            42);
  EXPECT_EQ(seen, (std::vector<int>{7, 8, 33}));
}

TEST(Sparse, NegativeIndexFails) {
  TSparseList list;
  try {
    list.Put(-1, P(1));
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List Index Error!");
  }
  EXPECT_THROW(list.Get(-3), EListError);
}

TEST(Sparse, ListMatchesPlainModel) {
  // Random puts, clears and deletes against a vector model.
  std::mt19937 rng(113);
  TSparseList list(TSparseQuantum::Small);
  std::vector<intptr_t> model;
  for (int step = 0; step < 4000; ++step) {
    int op = rng() % 10;
    if (op < 6) {
      int index = rng() % 600;
      intptr_t v = (rng() % 4 == 0) ? 0 : step + 1;
      list.Put(index, P(v));
      if (static_cast<size_t>(index) >= model.size()) model.resize(index + 1);
      model[index] = v;
      while (!model.empty() && model.back() == 0) model.pop_back();
    } else {
      int index = model.empty() ? 0 : rng() % (model.size() + 2);
      list.Delete(index);
      if (static_cast<size_t>(index) < model.size()) model.erase(model.begin() + index);
      while (!model.empty() && model.back() == 0) model.pop_back();
    }
    ASSERT_EQ(list.List().HighBound() + 1, static_cast<int>(model.size())) << step;
  }
  for (size_t k = 0; k < model.size() + 20; ++k)
    EXPECT_EQ(list.Get(static_cast<int>(k)), P(k < model.size() ? model[k] : 0)) << k;
}

TEST(Sparse, DeleteManyRowsIsOnePassEach) {
  TAggSparseList list(1000);
  for (int r = 0; r < 20000; ++r) list.SetCount(r, r);
  for (int k = 0; k < 10000; ++k) list.Delete(0);
  EXPECT_EQ(list.List().Count(), 10000);
  EXPECT_EQ(list.GetCount(0), 10000);
  EXPECT_EQ(list.GetCount(9999), 19999);
}

TEST(Sparse, HexHelpers) {
  EXPECT_EQ(BytesToHexText("abc"), "616263");
  EXPECT_EQ(HexTextToBytes("616263"), "abc");
  EXPECT_EQ(BytesToHexText(std::string("\x00\xff\x0a", 3)), "00FF0A");
  EXPECT_EQ(HexTextToBytes("00ff0A"), std::string("\x00\xff\x0a", 3));
  EXPECT_EQ(HexTextToInt("1F"), 31);
  EXPECT_EQ(HexTextToInt("ff"), 255);
  EXPECT_EQ(HexTextToInt("7FFFFFFF"), 2147483647);
  EXPECT_EQ(HexTextToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexTextToInt(""), 0);
  for (char c : std::string("0123456789abcdefABCDEF")) EXPECT_LT(HexDigitValue(c), 16);
  const std::pair<const char*, const char*> bad[] = {
      {"616", "6 is not a hex digit"}, {"6G", "G is not a hex digit"}, {"zz", "z is not a hex digit"}};
  for (const auto& [text, message] : bad) {
    try {
      HexTextToBytes(text);
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), message);
      EXPECT_STREQ(e.ClassName(), "Exception");
    }
  }
  EXPECT_THROW(HexTextToInt("12 "), Exception);
}
