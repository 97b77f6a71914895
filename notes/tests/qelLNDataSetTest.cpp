// The view dataset: fields from descriptors, values from the summary, the document and the
// value cache, row building (duplicates, multi-value expansion, filter, sort), the setters that
// rebuild without closing, and the partition order of the row sort.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "LnDescriptors.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrings.h"
#include "qelLNDataSet.h"
#include "qelLNFieldClasses.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

constexpr int kDocs = 20;

json World() {
  json docs = json::array();
  for (int i = 0; i < kDocs; ++i) {
    json items = {{"Form", "P"}, {"Num", i}, {"Name", "n" + std::to_string(i)}, {"Sizes", {7, 9}},
                  {"Group", i % 3}};
    if (i == 0) {
      items["Tags"] = {"a", "b", "c"};
      items["Pair"] = {"x", "y"};
    } else if (i == 1) {
      items["Tags"] = {"d"};
    }  // the others have no Tags and no Pair
    docs.push_back({{"items", items}});
  }
  json view = {{"title", "People"},
               {"selection", "SELECT Form = \"P\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}, {"sorted", true}},
                                        {{"item", "Sizes"}, {"title", "Sizes"}},
                                        {{"item", "Group"}, {"title", "Group"}}})}};
  json none = {{"title", "Nobody"},
               {"selection", "SELECT Form = \"None\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}}})}};
  return json{{"databases", json::array({{{"path", "people.nsf"}, {"documents", docs}, {"views", json::array({view, none})}}})}};
}

class LnDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNDataSetClasses();
    db_.SetDatabaseName(u"people.nsf");
    ds_.SetDatabase(&db_);
    ds_.SetDocsView(u"People");
  }
  void TearDown() override {
    ds_.Close();
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  TqelLNField* Add(const char* name, TqelLNDataType type, const char* field, const char* column = "") {
    return dozo::test::AddDescriptor(ds_.DataFields(), name, type, field, column);
  }
  std::vector<std::u16string> Column(const char* name) {
    std::vector<std::u16string> out;
    for (ds_.First(); !ds_.Eof(); ds_.Next()) out.push_back(ds_.FieldByName(name)->AsWideString());
    return out;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TqelLNDatabase db_;
  TqelLNDataSet ds_;
};

TEST_F(LnDataSetTest, SummaryOnlyViewOpensNoNote) {
  Add("Num", ldNumber, "", "Num");
  Add("Group", ldNumber, "", "Group");
  Add("Missing", ldNumber, "", "NotAColumn");
  // Opening the view reads its design note; a dataset without fields shows how many opens that takes.
  TqelLNDataSet bare;
  bare.SetDatabase(&db_);
  bare.SetDocsView(u"People");
  size_t before = NotesWorld::NoteOpenCount();
  bare.Open();
  const size_t designOpens = NotesWorld::NoteOpenCount() - before;
  bare.Close();
  before = NotesWorld::NoteOpenCount();
  ds_.Open();
  EXPECT_EQ(NotesWorld::NoteOpenCount() - before, designOpens);
  before = NotesWorld::NoteOpenCount();
  EXPECT_EQ(ds_.RecordCount(), kDocs);
  std::vector<std::u16string> nums = Column("Num");
  EXPECT_EQ(nums.front(), u"0");
  EXPECT_EQ(nums.back(), u"19");
  EXPECT_EQ(Column("Group")[4], u"1");
  // A column the summary lacks: no value, not zero, and no error.
  ds_.First();
  EXPECT_TRUE(ds_.FieldByName("Missing")->IsNull());
  EXPECT_EQ(ds_.FieldByName("Missing")->AsWideString(), u"");
  EXPECT_EQ(NotesWorld::NoteOpenCount(), before);
}

TEST_F(LnDataSetTest, DocumentItemsAreReadOnceThroughTheCache) {
  Add("Name", ldUnicode, "Name");
  Add("Num", ldNumber, "Num");  // delivered by the view's summary
  ds_.Open();
  const size_t before = NotesWorld::NoteOpenCount();
  const std::vector<std::u16string> first = Column("Name");
  EXPECT_EQ(first[3], u"n3");
  EXPECT_EQ(NotesWorld::NoteOpenCount() - before, size_t(kDocs));  // each document once
  const size_t again = NotesWorld::NoteOpenCount();
  EXPECT_EQ(Column("Name"), first);
  EXPECT_EQ(Column("Num")[5], u"5");
  EXPECT_EQ(NotesWorld::NoteOpenCount(), again);  // the second read opens nothing
}

TEST_F(LnDataSetTest, ValueChoiceAndListText) {
  TqelLNField* second = Add("Second", ldNumber, "Sizes");
  second->SetMultiType(lmValue);
  second->SetMultiValue(1);
  TqelLNField* all = Add("All", ldNumber, "Sizes");
  all->SetMultiType(lmSeparator);
  ds_.Open();
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reads from the cache
    ds_.First();
    EXPECT_EQ(ds_.FieldByName("Second")->AsWideString(), u"9") << pass;
    EXPECT_DOUBLE_EQ(ds_.FieldByName("Second")->AsFloat(), 9.0) << pass;
    EXPECT_EQ(ds_.FieldByName("All")->AsWideString(), u"7;9") << pass;
    EXPECT_TRUE(ds_.FieldByName("All")->Value().IsNull());
    auto* list = dynamic_cast<TqelLNNumberRangeField*>(ds_.FieldByName("All"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ListValue().HighBound(), 1);
  }
  EXPECT_TRUE(ds_.FieldByName("All")->ReadOnly);
}

TEST_F(LnDataSetTest, MultiValueExpansionFirstFieldFastest) {
  TqelLNField* tags = Add("Tags", ldUnicode, "Tags");
  tags->SetMultiType(lmIndex);
  Add("Num", ldNumber, "", "Num");
  ds_.Open();
  // Document 0: three rows; document 1: one; the others, without the item: one each.
  EXPECT_EQ(ds_.RecordCount(), 3 + 1 + (kDocs - 2));
  std::vector<std::u16string> t = Column("Tags");
  EXPECT_EQ(std::vector<std::u16string>(t.begin(), t.begin() + 5), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u""}));
  ds_.Close();
  TqelLNField* pair = Add("Pair", ldUnicode, "Pair");
  pair->SetMultiType(lmIndex);
  ds_.Open();
  EXPECT_EQ(ds_.RecordCount(), 6 + 1 + (kDocs - 2));
  std::vector<std::u16string> combos;
  for (ds_.First(); !ds_.Eof() && combos.size() < 6; ds_.Next())
    combos.push_back(ds_.FieldByName("Tags")->AsWideString() + ds_.FieldByName("Pair")->AsWideString());
  EXPECT_EQ(combos, (std::vector<std::u16string>{u"ax", u"bx", u"cx", u"ay", u"by", u"cy"}));
  // Every expanded row belongs to document 0.
  ds_.First();
  const NOTEID doc0 = ds_.CurrentNoteID();
  ds_.SetRecNo(6);
  EXPECT_EQ(ds_.CurrentNoteID(), doc0);
  ds_.SetRecNo(7);
  EXPECT_NE(ds_.CurrentNoteID(), doc0);
}

TEST_F(LnDataSetTest, SortKindRebuildsWithoutClosing) {
  TqelLNField* num = Add("Num", ldNumber, "", "Num");
  num->SetSortType(lsAsc);
  TqelLNField* group = Add("Group", ldNumber, "", "Group");
  group->SetSortType(lsAsc);
  group->SetSortIndex(0);
  num->SetSortIndex(1);
  ds_.Open();
  std::vector<std::u16string> plain = Column("Num");
  EXPECT_EQ(plain[1], u"1");
  ds_.SetSortKind(lkAsc);
  EXPECT_TRUE(ds_.Active());
  std::vector<std::u16string> byGroup = Column("Num");
  // Group 0 (0, 3, 6, ...) first, each group by Num.
  EXPECT_EQ(std::vector<std::u16string>(byGroup.begin(), byGroup.begin() + 3), (std::vector<std::u16string>{u"0", u"3", u"6"}));
  ds_.SetSortKind(lkDesc);
  EXPECT_TRUE(ds_.Active());
  std::vector<std::u16string> desc = Column("Num");
  EXPECT_EQ(desc, std::vector<std::u16string>(byGroup.rbegin(), byGroup.rend()));
  ds_.SetSortKind(lkNone);
  EXPECT_EQ(Column("Num"), plain);
  // A descending sort type turns the field's order round under lkAsc.
  ds_.SetSortKind(lkAsc);
  group->SetSortType(lsNone);
  num->SetSortType(lsDesc);
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(Column("Num").front(), u"19");
}

TEST_F(LnDataSetTest, ExpandedRowsOfOneDocumentStayTogetherInASort) {
  TqelLNField* tags = Add("Tags", ldUnicode, "Tags");
  tags->SetMultiType(lmIndex);
  TqelLNField* form = Add("Form", ldUnicode, "Form");
  form->SetSortType(lsAsc);  // equal everywhere: the document positions decide
  ds_.SetSortKind(lkAsc);
  ds_.Open();
  std::vector<std::u16string> t = Column("Tags");
  // Document 0's rows stay next to each other (their order among themselves is the sort's).
  std::vector<std::u16string> first3(t.begin(), t.begin() + 3);
  std::sort(first3.begin(), first3.end());
  EXPECT_EQ(first3, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(t[3], u"d");
}

TEST_F(LnDataSetTest, MaxRecordsShowsTheFirstSortedRows) {
  // Two documents read (the limit bounds the view read too) make four rows; two are shown,
  // the first two of the sorted order.
  TqelLNField* tags = Add("Tags", ldUnicode, "Tags");
  tags->SetMultiType(lmIndex);
  tags->SetSortType(lsDesc);
  ds_.SetSortKind(lkAsc);
  ds_.SetMaxRecords(2);
  ds_.Open();
  EXPECT_EQ(ds_.RowCount(), 4);
  EXPECT_EQ(ds_.RecordCount(), 2);
  EXPECT_EQ(Column("Tags"), (std::vector<std::u16string>{u"d", u"c"}));
}

TEST_F(LnDataSetTest, EmptyViewHasNoRows) {
  Add("Num", ldNumber, "", "Num");
  ds_.SetDocsView(u"Nobody");
  ds_.Open();
  EXPECT_EQ(ds_.RecordCount(), 0);
  EXPECT_TRUE(ds_.Eof());
}

// A collection with one document twice.
class TDoubledDataSet : public TqelLNDataSet {
 public:
  bool CreateDocuments() override {
    const bool made = TqelLNDataSet::CreateDocuments();
    if (made && GetDocuments()->Count() > 0) GetDocuments()->AddNoteID(GetDocuments()->GetNoteID(0));
    return made;
  }
};

TEST_F(LnDataSetTest, DuplicateDocumentsGiveOneRow) {
  TDoubledDataSet doubled;
  doubled.SetDatabase(&db_);
  doubled.SetDocsView(u"People");
  TqelLNField* d = doubled.DataFields().Add();
  d->SetName("Num");
  d->SetDataType(ldNumber);
  d->SetField("Num");  // the added entry has no summary: its item comes from the document
  doubled.Open();
  EXPECT_EQ(doubled.GetDocuments()->Count(), kDocs + 1);
  EXPECT_EQ(doubled.RecordCount(), kDocs);
  doubled.Close();
  doubled.SetRawMode(true);  // the collection as it is
  doubled.Open();
  EXPECT_EQ(doubled.RecordCount(), kDocs + 1);
  std::vector<std::u16string> nums;
  for (doubled.First(); !doubled.Eof(); doubled.Next()) nums.push_back(doubled.FieldByName("Num")->AsWideString());
  EXPECT_EQ(nums[1], u"1");
  EXPECT_EQ(nums.back(), u"0");  // the doubled entry reads its own document
  doubled.Close();
}

TEST_F(LnDataSetTest, ProgressKindsOfTheSteps) {
  TqelLNField* tags = Add("Tags", ldUnicode, "Tags");
  tags->SetMultiType(lmIndex);
  TqelLNField* num = Add("Num", ldNumber, "", "Num");
  num->SetSortType(lsAsc);
  ds_.SetSortKind(lkAsc);
  std::vector<int> kinds;
  std::vector<std::string> statuses;
  ds_.OnProgressStart = [&](uint8_t kind, int32_t, bool&) { kinds.push_back(kind); };
  ds_.OnStatus = [&](TqelLNDataSet*, const AnsiString& s) {
    if (!s.empty()) statuses.push_back(s);
  };
  ds_.Open();
  EXPECT_EQ(kinds, (std::vector<int>{1, 5, 4, 6, 13}));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Open", "Get Documents", "Sort documents", "Index Documents",
                                                "Create Indexes", "Custom sort"}));
  ds_.Close();
  // Stopping in a step aborts the opening.
  ds_.OnProgressStart = [&](uint8_t kind, int32_t, bool& cont) { cont = kind != 6; };
  EXPECT_THROW(ds_.Open(), EAbort);
  EXPECT_FALSE(ds_.Active());
}

TEST_F(LnDataSetTest, FilteredRebuildsWithoutClosing) {
  Add("Num", ldNumber, "", "Num");
  ds_.Open();
  ds_.SetFilterText("  Num > 3 ");
  EXPECT_EQ(ds_.Filter, "Num > 3");
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(ds_.RecordCount(), kDocs);  // the rows are not tested at this level
  ds_.SetFiltered(false);
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(ds_.RecordCount(), kDocs);
}

TEST_F(LnDataSetTest, RangeChecksAndMissingIndex) {
  struct Case {
    std::function<void()> set;
    const char16_t* message;
  };
  const Case cases[] = {{[&] { ds_.SetStringSize(0); }, u"Invalid field size"},
                        {[&] { ds_.SetStringSize(8192); }, u"Invalid field size"},
                        {[&] { ds_.SetNumberValues(0); }, u"MultiNumbers property out of range"},
                        {[&] { ds_.SetTimeValues(0); }, u"MultiTimes property out of range"},
                        {[&] { ds_.SetStringValues(0); }, u"MultiStrings property out of range"}};
  for (const Case& c : cases) {
    try {
      c.set();
      ADD_FAILURE() << WideToUtf8(c.message);
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), WideString::npos) << WideToUtf8(e.Message());
    }
  }
  ds_.SetStringSize(8191);
  EXPECT_EQ(ds_.StringSize(), 8191u);
  TqelLNField* num = Add("Num", ldNumber, "", "Num");
  ds_.Open();
  try {
    ds_.MultiValueIndex(num, 0);
    FAIL();
  } catch (const EqelLNException& e) {
    EXPECT_EQ(e.Message(), u"Missing index for field Num");
  }
}

TEST_F(LnDataSetTest, DocsFieldsAndViewColumns) {
  TqelLNFields fields;
  ds_.GetDocsFields(&fields);
  ASSERT_GT(fields.Count(), 3);
  EXPECT_EQ(fields.Items(0)->Name(), "$RecordID");
  EXPECT_EQ(fields.Items(0)->Field(), "$RecordID");  // so the offered field reads the NoteID
  EXPECT_NE(fields.FindByName("Name"), nullptr);
  EXPECT_EQ(ds_.ViewColumns().Count(), 3);
  EXPECT_FALSE(ds_.Active());
  // The offered NoteID field reads the NoteID.
  TqelLNField* id = ds_.DataFields().Add();
  id->Assign(fields.Items(0));
  ds_.Open();
  EXPECT_EQ(ds_.FieldByName("$RecordID")->AsFloat(), double(ds_.CurrentNoteID()));
  ds_.Close();
  TqelLNFields* cached = ds_.GetDocsFieldsCached();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(ds_.GetDocsFieldsCached(), cached);
  EXPECT_EQ(cached->Count(), fields.Count());
  // A source that cannot be read gives an empty list, never nothing.
  TqelLNDataSet missing;
  missing.SetDatabase(&db_);
  missing.SetDocsView(u"No such view");
  TqelLNFields* none = missing.GetDocsFieldsCached();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Count(), 0);
}

// ---- the partition order --------------------------------------------------------------------------

// The sort as first written: recursion into the left part whatever its size.
void DirectQuickSort(int32_t l, int32_t r, const std::function<int(int32_t, int32_t)>& compare,
                     const std::function<void(int32_t, int32_t)>& swap) {
  while (l < r) {
    int32_t p = (l + r) / 2, i = l, j = r;
    do {
      while (i != p && compare(i, p) < 0) ++i;
      while (j != p && compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) DirectQuickSort(l, j, compare, swap);
    l = i;
  }
}

TEST(LnQuickSort, SamePermutationAsTheDirectFormWithManyTies) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int n = int(rng() % 300);
    std::vector<int> keys(static_cast<size_t>(n));
    for (int& k : keys) k = int(rng() % 5);  // many ties
    auto run = [&](auto sorter) {
      std::vector<int> ids(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) ids[size_t(i)] = i;
      sorter(
          0, n - 1,
          [&](int32_t a, int32_t b) {
            const int x = keys[size_t(ids[size_t(a)])], y = keys[size_t(ids[size_t(b)])];
            return x < y ? -1 : x > y ? 1 : 0;
          },
          [&](int32_t a, int32_t b) { std::swap(ids[size_t(a)], ids[size_t(b)]); });
      return ids;
    };
    const std::vector<int> ours = run(QuickSortPositions), direct = run(DirectQuickSort);
    ASSERT_EQ(ours, direct) << "round " << round;
    for (int i = 1; i < n; ++i) ASSERT_LE(keys[size_t(ours[size_t(i - 1)])], keys[size_t(ours[size_t(i)])]);
  }
}

TEST(LnQuickSort, SortedInputKeepsTheStackShallow) {
  // An order that makes the middle pivot split badly: the sort still finishes with a shallow stack.
  const int n = 200000;
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = (i % 2) ? i : n - i;
  std::function<int(int32_t, int32_t)> cmp = [&](int32_t a, int32_t b) {
    return v[size_t(a)] < v[size_t(b)] ? -1 : v[size_t(a)] > v[size_t(b)] ? 1 : 0;
  };
  QuickSortPositions(0, n - 1, cmp, [&](int32_t a, int32_t b) { std::swap(v[size_t(a)], v[size_t(b)]); });
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

TEST_F(LnDataSetTest, AssignCopiesTheSettingsAndDescriptors) {
  TqelLNField* num = Add("Num", ldNumber, "", "Num");
  num->SetSortType(lsDesc);
  ds_.SetSortKind(lkAsc);
  ds_.SetStringSize(40);
  ds_.SetFilterText("x");
  ds_.SetFiltered(false);
  ds_.Open();
  TqelLNDataSet copy;
  copy.SetDatabase(&db_);
  copy.Assign(&ds_);
  EXPECT_EQ(copy.DocsView(), u"People");
  EXPECT_EQ(copy.StringSize(), 40u);
  EXPECT_EQ(copy.SortKind(), lkAsc);
  EXPECT_EQ(copy.Filter, "x");
  EXPECT_FALSE(copy.Filtered());
  ASSERT_EQ(copy.DataFields().Count(), 1);
  EXPECT_NE(copy.DataFields().Items(0), num);  // copied, not taken over
  copy.Open();
  ds_.First();
  copy.First();
  EXPECT_EQ(copy.FieldByName("Num")->AsWideString(), ds_.FieldByName("Num")->AsWideString());
  EXPECT_EQ(copy.FieldByName("Num")->AsWideString(), u"19");
  copy.Close();
}

TEST_F(LnDataSetTest, MaxRecordsAskedAtOpenAndAgainWhileOpen) {
  Add("Num", ldNumber, "", "Num");
  int32_t limit = 4;
  ds_.OnGetMaxRecords = [&](int32_t& max) {
    max = limit;
    return true;
  };
  ds_.Open();
  EXPECT_EQ(ds_.RecordCount(), 4);
  limit = 6;
  ds_.Open();  // already open: the new limit reopens it
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(ds_.RecordCount(), 6);
}

}  // namespace
