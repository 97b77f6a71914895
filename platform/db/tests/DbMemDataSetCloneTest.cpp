#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DbAdo.h"
#include "DbMemDataSet.h"
#include "RtlNumbers.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

void Fill(TMemoryDataSet& t, int n) {
  t.TableName = "Sales";
  t.FieldDefs().Add("Region", ftWideString, 20);
  t.FieldDefs().Add("Amount", ftInteger);
  t.Open();
  for (int i = 1; i <= n; ++i) t.AppendRecord({Variant(u"R" + AnsiToWide(IntToStr(i))), Variant(i * 10)});
}

std::vector<int> Amounts(TDataSet& d) {
  std::vector<int> out;
  for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Amount")->AsInteger());
  return out;
}

}  // namespace

TEST(MemDataSetClone, TheCloneHasItsOwnCursorOverTheSameRecords) {
  TMemoryDataSet t;
  Fill(t, 5);
  t.SetRecNo(3);
  std::unique_ptr<TDataSet> c = t.CloneCursor();
  ASSERT_TRUE(c->Active());
  auto* mc = dynamic_cast<TMemoryDataSet*>(c.get());
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->TableName, "Sales");
  EXPECT_EQ(c->FieldByName("Region")->DataType(), ftWideString);
  // Walking the clone leaves the original where it was, and the other way round.
  EXPECT_EQ(Amounts(*c), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(t.FieldByName("Amount")->AsInteger(), 30);
  c->First();
  c->Next();
  t.Last();
  EXPECT_EQ(c->FieldByName("Region")->AsWideString(), u"R2");
  EXPECT_EQ(t.FieldByName("Region")->AsWideString(), u"R5");
}

TEST(MemDataSetClone, RecordsPostedThroughOneAreSeenByTheOtherAndOutliveTheOriginal) {
  auto t = std::make_unique<TMemoryDataSet>();
  Fill(*t, 2);
  std::unique_ptr<TDataSet> c = t->CloneCursor();
  t->AppendRecord({Variant(WideString(u"R3")), Variant(30)});
  c->Refresh();
  EXPECT_EQ(Amounts(*c), (std::vector<int>{10, 20, 30}));
  c->AppendRecord({Variant(WideString(u"R4")), Variant(40)});
  t->Refresh();
  EXPECT_EQ(Amounts(*t), (std::vector<int>{10, 20, 30, 40}));
  t.reset();
  EXPECT_EQ(Amounts(*c), (std::vector<int>{10, 20, 30, 40}));
}

TEST(MemDataSetClone, AClosedTableGivesAClosedCloneThatOpensOnTheSameRecords) {
  TMemoryDataSet t;
  Fill(t, 3);
  t.Close();
  std::unique_ptr<TDataSet> c = t.CloneCursor();
  EXPECT_FALSE(c->Active());
  c->Open();
  EXPECT_EQ(Amounts(*c), (std::vector<int>{10, 20, 30}));
}

TEST(MemDataSetClone, LoadingTheTableAnewLeavesTheClonesWithTheOldRecords) {
  TMemoryDataSet other;
  Fill(other, 1);
  TMemoryStream s;
  other.SaveToStream(s);

  TMemoryDataSet t;
  Fill(t, 3);
  std::unique_ptr<TDataSet> c = t.CloneCursor();
  // A stream that does not read changes neither.
  TMemoryStream bad;
  bad.WriteBuffer("xx", 2);
  bad.SetPosition(0);
  EXPECT_THROW(t.LoadFromStream(bad), EDatabaseError);
  EXPECT_EQ(Amounts(t), (std::vector<int>{10, 20, 30}));
  s.SetPosition(0);
  t.LoadFromStream(s);
  EXPECT_EQ(Amounts(t), (std::vector<int>{10}));
  c->Refresh();
  EXPECT_EQ(Amounts(*c), (std::vector<int>{10, 20, 30}));
}

TEST(MemDataSetClone, EmptyingTheSharedRecordsLeavesTheOtherCursorEmptyAfterARefresh) {
  TMemoryDataSet t;
  Fill(t, 3);
  std::unique_ptr<TDataSet> c = t.CloneCursor();
  c->Last();
  t.EmptyDataSet();
  c->Refresh();
  EXPECT_TRUE(c->IsEmpty());
  EXPECT_TRUE(Amounts(*c).empty());
}

TEST(MemDataSetClone, ADataSetClassWithoutClonesSaysSo) {
  TADOTable table;
  try {
    table.CloneCursor();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"cannot make a clone"), WideString::npos);
  }
}
