// Sort lists over typed keys, in memory and in a growing mapped file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "xqSortList.h"

using namespace dozo::sqlengine;

namespace {

struct Row {
  const char* s;  // nullptr: NULL
  int64_t i;
  bool iNull;
};

std::vector<int32_t> SortedRecnos(TxqSortList& list) {
  list.Sort();
  std::vector<int32_t> out;
  for (int p = 1; p <= list.Count(); ++p) {
    list.GoTo(p);
    out.push_back(list.GetRecno());
  }
  return out;
}

void Fill(TxqSortList& list, const std::vector<Row>& rows) {
  int32_t recno = 1;
  for (const Row& r : rows) {
    list.Insert();
    list.SetRecno(recno++);
    if (r.s) list.Fields(0).SetAsString(r.s);
    if (!r.iNull && list.FieldCount() > 1) list.Fields(1).SetAsInteger(r.i);
  }
}

}  // namespace

TEST(SortList, StringsWithoutCaseAccentsNullsFirstAndStable) {
  TMemSortList list;
  list.AddSortField(sdtString, 20, false);
  Fill(list, {{"banana", 0, true}, {"Apple", 0, true}, {"apple", 0, true}, {nullptr, 0, true},
              {"Äpfel", 0, true}, {"zebra", 0, true}, {"APPLE", 0, true}, {"", 0, true}});
  // Without case, "Apple", "apple", "APPLE" are equal and keep their order; "Äpfel" sorts as an
  // A word (before "apple"), not after "zebra" as its bytes would; the NULL key first; "" is a
  // value after NULL.
  EXPECT_EQ(SortedRecnos(list), (std::vector<int32_t>{4, 8, 5, 2, 3, 7, 1, 6}));
  EXPECT_TRUE(list.IsEqual(4, 5));
  EXPECT_TRUE(list.IsEqual(4, 6));
  EXPECT_FALSE(list.IsEqual(6, 7));
  EXPECT_FALSE(list.IsEqual(1, 2));
  list.GoTo(1);
  EXPECT_TRUE(list.Fields(0).IsNull());
  list.GoTo(4);
  EXPECT_EQ(list.Fields(0).AsString(), "Apple");
}

TEST(SortList, DescendingAndSecondKeys) {
  TMemSortList list;
  list.AddSortField(sdtString, 8, true);
  list.AddSortField(sdtInteger, 8, false);
  Fill(list, {{"a", 2, false}, {"b", 1, false}, {"a", 1, false}, {"B", 0, true}, {nullptr, 5, false}, {"a", -3, false}});
  // DESC: "b" rows first (NULL integer first among them), NULL string last.
  EXPECT_EQ(SortedRecnos(list), (std::vector<int32_t>{4, 2, 6, 3, 1, 5}));
  EXPECT_FALSE(list.IsEqual(1, 2));
}

TEST(SortList, FloatsBooleansAndNegativeRecnos) {
  TMemSortList list;
  list.AddSortField(sdtBoolean, 0, false);
  list.AddSortField(sdtFloat, 0, true);
  const double fs[] = {1.5, -2, 1.5, 9};
  const bool bs[] = {true, false, true, false};
  for (int k = 0; k < 4; ++k) {
    list.Insert();
    list.SetRecno(-k - 1);
    list.Fields(0).SetAsBoolean(bs[k]);
    list.Fields(1).SetAsFloat(fs[k]);
  }
  EXPECT_EQ(SortedRecnos(list), (std::vector<int32_t>{-4, -2, -1, -3}));
  EXPECT_TRUE(list.IsEqual(3, 4));
  list.GoTo(1);
  EXPECT_DOUBLE_EQ(list.Fields(1).AsFloat(), 9);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FieldCount(), 0);
}

TEST(SortList, LongStringsAreCutAtACharacterBoundary) {
  TMemSortList list;
  list.AddSortField(sdtString, 4, false);
  list.Insert();
  list.Fields(0).SetAsString("abcäx");  // "abc" + 2 bytes of ä: cut before ä
  EXPECT_EQ(list.Fields(0).AsString(), "abc");
}

TEST(SortList, FileListEqualsMemoryListPastItsFirstSize) {
  std::mt19937 rng(7);
  const char* words[] = {"delta", "Alpha", "alpha", "Éclair", "eclair", "zulu", "Bravo", ""};
  TMemSortList mem;
  TFileSortList file(4096);  // a few hundred records fit at first; 5,000 need it to grow
  for (TxqSortList* l : {static_cast<TxqSortList*>(&mem), static_cast<TxqSortList*>(&file)}) {
    l->AddSortField(sdtString, 12, false);
    l->AddSortField(sdtInteger, 8, true);
  }
  for (int r = 0; r < 5000; ++r) {
    const int w = static_cast<int>(rng() % 9);
    const int64_t v = static_cast<int64_t>(rng() % 50);
    for (TxqSortList* l : {static_cast<TxqSortList*>(&mem), static_cast<TxqSortList*>(&file)}) {
      l->Insert();
      l->SetRecno(r);
      if (w < 8) l->Fields(0).SetAsString(words[w]);
      l->Fields(1).SetAsInteger(v);
    }
  }
  const auto a = SortedRecnos(mem);
  EXPECT_EQ(a, SortedRecnos(file));
  EXPECT_EQ(file.Count(), 5000);
}

TEST(MemMapFile, GrowsReadsBackAndRemovesItsFile) {
  std::string name;
  {
    TMemMapFile f(4096);
    name = f.FileName();
    EXPECT_TRUE(std::filesystem::exists(name));
    std::vector<uint8_t> block(10000);
    for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(k * 7);
    f.Write(block.data(), static_cast<int64_t>(block.size()));
    EXPECT_EQ(f.EndOfData(), 10000);
    EXPECT_GE(f.Size(), 10000);
    std::vector<uint8_t> back(10000);
    f.Seek(0);
    f.Read(back.data(), 10000);
    EXPECT_EQ(back, block);
    f.Seek(9990);
    uint8_t tail[20];
    try {
      f.Read(tail, 20);
      FAIL();
    } catch (const ExQueryError& e) {
      EXPECT_STREQ(e.what(), "Position beyond EOF");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}
