// What the query engine asks of the dataset layer: parameters parsed from statement text, block
// reading, refresh events, text setting and assignment of fields, numeric display formats, column
// reads of a memory table, a descendant's own filter and its refusal of new records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbDataSet.h"
#include "DbMemDataSet.h"

using namespace dozo;

namespace {

struct Table {
  TMemoryDataSet ds;
  Table() {
    ds.FieldDefs().Add("Id", ftInteger);
    ds.FieldDefs().Add("Name", ftString, 20);
    ds.Open();
    const char* names[] = {"Anna", "bert", "Carl", "Dora"};
    for (int i = 0; i < 4; ++i) ds.AppendRecord({Variant(i + 1), Variant(names[i])});
    ds.First();
  }
};

// A memory table that keeps only even ids through its own filter and takes no new records.
class EvenTable : public TMemoryDataSet {
 public:
  bool FiltersRecords() const override { return true; }
  bool FilterAccepts() override { return FieldByName("Id")->AsInteger() % 2 == 0; }
  bool refuse = false;
  bool Accepted(int32_t row) {
    TRecordBuffer b;
    b.Data = StoredValues(row);
    return RecordAccepted(b);
  }

 protected:
  void CheckCanInsert() override {
    if (refuse) DatabaseError("no new records");
  }
};

}  // namespace

TEST(ParseSQL, NamesOutsideQuotesBracketsAndComments) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"SELECT * FROM t WHERE a = :a AND b = :B2 OR c = :a", {"a", "B2"}},
      {"WHERE s = ':no' AND d = \":no\" AND [x:no] = :yes", {"yes"}},
      {"WHERE s = 'it''s :no' AND t = :after", {"after"}},
      {"WHERE a = 1 -- :no\n AND b = :yes /* :no */ AND c = :c_3", {"yes", "c_3"}},
      {"WHERE t = '12:30' AND x::int = 1 AND y = a:b", {}},
      {"WHERE [a]]:no] = :p", {"p"}},
      {"WHERE 'unterminated :no", {}},
      {":first, :A, :a", {"first", "A"}},
  };
  for (const auto& [sql, want] : cases) {
    TParams params;
    const auto got = params.ParseSQL(sql, false);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), want) << sql;
    EXPECT_EQ(params.Count(), 0);
  }
  TParams params;
  params.CreateParam(ftInteger, "old", ptInput);
  params.ParseSQL("a = :x AND b = :y", true);
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params.Items(0)->Name, "x");
  EXPECT_EQ(params.Items(1)->ParamType, ptInput);
  EXPECT_TRUE(params.Items(1)->IsNull());
}

TEST(DataSetServices, BlockReadingHidesMovesFromDataSources) {
  Table t;
  TDataSource src;
  src.SetDataSet(&t.ds);
  int changes = 0;
  src.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
  t.ds.SetBlockReadSize(10);
  EXPECT_EQ(t.ds.State(), dsBlockRead);
  EXPECT_EQ(t.ds.BlockReadSize(), 10);
  std::vector<int> ids;
  for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) ids.push_back(t.ds.FieldByName("Id")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(changes, 0);
  t.ds.SetBlockReadSize(-1);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.BlockReadSize(), 0);
  EXPECT_EQ(changes, 1);  // one change when it ends
  t.ds.SetBlockReadSize(5);
  t.ds.Close();
  EXPECT_EQ(t.ds.BlockReadSize(), 0);
  EXPECT_THROW(t.ds.SetBlockReadSize(5), EDatabaseError);
}

TEST(DataSetServices, RefreshEventsSurroundTheRefresh) {
  Table t;
  std::vector<std::string> seen;
  t.ds.BeforeRefresh = [&](TDataSet*) { seen.push_back("before"); };
  t.ds.AfterRefresh = [&](TDataSet*) { seen.push_back("after"); };
  t.ds.Refresh();
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "after"}));
}

TEST(DataSetServices, SetTextAssignAndNumericDisplayFormats) {
  Table t;
  TField* name = t.ds.FieldByName("Name");
  TField* id = t.ds.FieldByName("Id");
  t.ds.Edit();
  name->SetText(u"Anne");
  EXPECT_EQ(name->AsString(), "Anne");
  name->OnSetText = [](TField* f, const WideString& text) { f->SetAsWideString(u"<" + text + u">"); };
  name->SetText(u"x");
  EXPECT_EQ(name->AsString(), "<x>");
  t.ds.Post();

  Table other;
  other.ds.Last();
  t.ds.Edit();
  name->Assign(other.ds.FieldByName("Name"));
  id->Assign(other.ds.FieldByName("Id"));
  t.ds.Post();
  EXPECT_EQ(name->AsString(), "Dora");
  EXPECT_EQ(id->AsInteger(), 4);
  other.ds.Edit();
  other.ds.FieldByName("Name")->Clear();
  t.ds.Edit();
  name->Assign(other.ds.FieldByName("Name"));
  EXPECT_TRUE(name->IsNull());
  t.ds.Cancel();
  other.ds.Cancel();

  auto* n = static_cast<TNumericField*>(id);
  n->DisplayFormat = u"000";
  n->EditFormat = u"0.0";
  EXPECT_EQ(id->DisplayText(), u"004");
  EXPECT_EQ(id->GetText(false), u"4.0");
}

TEST(DataSetServices, ReadColumnOverARunOfRows) {
  Table t;
  std::vector<const Variant*> cells;
  t.ds.ReadColumn(2, 1, 3, cells);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0]->AsAnsiString(), "bert");
  EXPECT_EQ(cells[2]->AsAnsiString(), "Dora");
  t.ds.ReadColumn(1, 4, 0, cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_THROW(t.ds.ReadColumn(1, 2, 3, cells), ERangeError);
  EXPECT_THROW(t.ds.ReadColumn(0, 0, 1, cells), ERangeError);
  EXPECT_THROW(t.ds.ReadColumn(3, 0, 1, cells), ERangeError);
  EXPECT_THROW(t.ds.ReadColumn(1, -1, 1, cells), ERangeError);
}

TEST(DataSetServices, ADescendantsFilterAndInsertRefusal) {
  EvenTable t;
  t.FieldDefs().Add("Id", ftInteger);
  t.Open();
  for (int i = 1; i <= 5; ++i) t.AppendRecord({Variant(i)});
  t.SetFiltered(true);
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Id")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{2, 4}));
  EXPECT_FALSE(t.Accepted(0));
  EXPECT_TRUE(t.Accepted(1));
  t.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("Id")->AsInteger() > 2; };
  EXPECT_FALSE(t.Accepted(1));
  EXPECT_TRUE(t.Accepted(3));
  t.refuse = true;
  t.First();
  EXPECT_THROW(t.Append(), EDatabaseError);
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FieldByName("Id")->AsInteger(), 4);
}
