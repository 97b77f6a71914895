// The statement model's items and lists: defaults, aggregate copies, and the per-row accumulator
// moves that grouping and ordering make.
#include <gtest/gtest.h>

#include "xqLists.h"
#include "xqSortList.h"

using namespace dozo;
using namespace dozo::sqlengine;

TEST(Lists, ItemsStartWithTheirDefaults) {
  TColumnList columns;
  TColumnItem& c = columns.Add();
  EXPECT_EQ(columns.Count(), 1);
  ASSERT_NE(c.AggregateList, nullptr);
  EXPECT_EQ(c.AggregateList->Count(), 0);
  EXPECT_TRUE(c.SubqueryList.empty());
  EXPECT_EQ(c.Resolver, nullptr);
  EXPECT_EQ(c.CastType, 0);

  TAggregateItem& a = c.AggregateList->Add();
  ASSERT_NE(a.SparseList, nullptr);
  EXPECT_FALSE(a.SparseList->HasValue(1));

  TTableList tables;
  EXPECT_EQ(tables.Add().NumSubquery, -1);
  TOrderByList order;
  EXPECT_EQ(order.Add().ColIndex, -1);
  EXPECT_EQ(static_cast<int>(TRelationalOperator::ropNEQ), 5);
  TWhereOptimizeList where;
  EXPECT_EQ(where.Add().RelOperator, TRelationalOperator::ropBETWEEN);
}

TEST(Lists, DeleteAndClearFreeItemsAndRejectBadIndexes) {
  TOrderByList list;
  for (const char* name : {"a", "b", "c"}) list.Add().Alias = name;
  list.Delete(1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(1).Alias, "c");
  EXPECT_THROW(list.Delete(2), ExQueryError);
  EXPECT_THROW(list.Items(-1), ExQueryError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(Lists, AggregateAssignCopiesTextKindAndDistinctOnly) {
  TAggregateList from;
  TAggregateItem& s = from.Add();
  s.AggregateStr = "\\f\"Price\"";
  s.Aggregate = aggMAX;
  s.IsDistinctAg = true;
  s.ColIndex = 7;
  s.SparseList->SetCount(1, 4);
  from.Add().Aggregate = aggCOUNT;

  TAggregateList to;
  to.Add().AggregateStr = "old";
  to.Assign(from);
  ASSERT_EQ(to.Count(), 2);
  EXPECT_EQ(to.Items(0).AggregateStr, "\\f\"Price\"");
  EXPECT_EQ(to.Items(0).Aggregate, aggMAX);
  EXPECT_TRUE(to.Items(0).IsDistinctAg);
  EXPECT_EQ(to.Items(0).ColIndex, 0);
  EXPECT_FALSE(to.Items(0).SparseList->HasValue(1));
  EXPECT_NE(to.Items(0).SparseList.get(), from.Items(0).SparseList.get());
  EXPECT_EQ(to.Items(1).Aggregate, aggCOUNT);
  to.Assign(to);
  EXPECT_EQ(to.Count(), 2);
}

namespace {
// Two columns, the second with two aggregates, each holding count = row * 10 + k for rows 1-4.
void Fill(TColumnList& columns) {
  columns.Add();
  TColumnItem& c = columns.Add();
  for (int k = 0; k < 2; ++k) {
    TAggregateItem& a = c.AggregateList->Add();
    for (int row = 1; row <= 4; ++row) {
      a.SparseList->SetCount(row, row * 10 + k);
      a.SparseList->SetValue(row, Variant(row + 0.5));
    }
  }
}
}  // namespace

TEST(Lists, DeleteAggregateRowMovesLaterRowsDownInEveryAggregate) {
  TColumnList columns;
  Fill(columns);
  columns.DeleteAggregateRow(2);
  for (int k = 0; k < 2; ++k) {
    const TAggSparseList& s = *columns.Items(1).AggregateList->Items(k).SparseList;
    EXPECT_EQ(s.GetCount(1), 10 + k);
    EXPECT_EQ(s.GetCount(2), 30 + k);
    EXPECT_EQ(s.GetCount(3), 40 + k);
    EXPECT_FALSE(s.HasValue(4));
  }
}

TEST(Lists, ReorderAggregatesFollowsTheSortedRowNumbers) {
  TColumnList columns;
  Fill(columns);
  TMemSortList sort;
  sort.AddSortField(sdtInteger, 8, false);
  // Rows 4, 1, 3 in that order; row 2 is not named and is dropped.
  for (int row : {3, 4, 1}) {
    sort.Insert();
    sort.SetRecno(row);
    sort.Fields(0).SetAsInteger(row == 4 ? 0 : row == 1 ? 1 : 2);
  }
  sort.Sort();
  columns.ReorderAggregates(sort);
  for (int k = 0; k < 2; ++k) {
    const TAggSparseList& s = *columns.Items(1).AggregateList->Items(k).SparseList;
    EXPECT_EQ(s.GetCount(1), 40 + k);
    EXPECT_EQ(s.GetValue(1).AsDouble(), 4.5);
    EXPECT_EQ(s.GetCount(2), 10 + k);
    EXPECT_EQ(s.GetCount(3), 30 + k);
    EXPECT_FALSE(s.HasValue(4));
  }
}

TEST(Lists, CreateTableChecksGiveTheirMessages) {
  struct Case {
    const char* second;
    bool secondDrops;
    int type;
    int blob;
    const char* expected;
  };
  const Case cases[] = {
      {"Name", false, 345, 0, ""},
      {"ID", false, 346, 0, "Duplicate field name"},
      {"id", false, 346, 0, "Duplicate field name"},
      {"ID", true, 346, 0, ""},  // ALTER: drop and add of the same name
      {"Memo", false, 360, 0, "BLOB FIELD: wrong type (1-5)"},
      {"Memo", false, 360, 6, "BLOB FIELD: wrong type (1-5)"},
      {"Memo", false, 360, 1, ""},
      {"Memo", false, 360, 5, ""},
  };
  for (const Case& c : cases) {
    TCreateTableItem table;
    table.Fields.Add("ID", 346, false, 0, 0, 0, 0);
    TCreateField& f = table.Fields.Add(c.second, c.type, c.secondDrops, c.blob, 10, 2, 8);
    EXPECT_EQ(f.Size, 10);
    EXPECT_EQ(f.Scale, 2);
    EXPECT_EQ(f.Precision, 8);
    EXPECT_EQ(table.CheckField(f), c.expected) << c.second << " " << c.blob;
  }
  TCreateTableItem table;
  table.Fields.Add("ID", 346, false, 0, 0, 0, 0);
  table.PrimaryKey = {"id"};
  EXPECT_EQ(table.CheckPrimaryKey(), "");
  table.PrimaryKey.push_back("Code");
  EXPECT_EQ(table.CheckPrimaryKey(), "PRIMARY KEY: field not found");
}
