// Views and document collections: entries in view order, batches, maximum, folders, wanted names,
// filters, full text, progress, refresh; formula and full-text searches of a database.
#include <gtest/gtest.h>

#include <cstring>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

constexpr int kOrders = 80;

json World() {
  json abc = json::array();
  for (int i = 0; i < 6; ++i)
    abc.push_back({{"items", {{"Form", "ABC"}, {"A", "a" + std::to_string(i)}, {"B", "b" + std::to_string(i)},
                              {"C", "c" + std::to_string(i)}}}});
  json texts = json::array();
  const char* words[] = {"quartz apple", "banana", "quartz quartz quartz", "cherry", "quartz pear"};
  for (const char* w : words) texts.push_back({{"items", {{"Form", "T"}, {"Body", w}}}});
  return json{
      {"databases",
       json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", kOrders}},
                    {{"path", "abc.nsf"},
                     {"documents", abc},
                     {"views", json::array({{{"title", "BCA"},
                                             {"selection", "SELECT Form = \"ABC\""},
                                             {"columns", json::array({{{"item", "B"}, {"title", "B"}, {"sorted", true}},
                                                                      {{"item", "C"}, {"title", "C"}},
                                                                      {{"item", "A"}, {"title", "A"}}})}}})}},
                    {{"path", "ft.nsf"},
                     {"fulltext", true},
                     {"documents", texts},
                     {"views", json::array({{{"title", "Texts"},
                                             {"selection", "SELECT Form = \"T\""},
                                             {"columns", json::array({{{"item", "Body"}, {"title", "Body"}, {"sorted", true}}})}}})}}})}};
}

class NotesViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    sales_.Open(u"", u"sales.nsf");
  }
  void TearDown() override {
    NIFSetReadBufferLimit(64000);
    sales_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  static std::vector<NOTEID> Ids(const TNotesDocumentCollection& c) {
    std::vector<NOTEID> ids;
    for (int i = 0; i < c.Count(); ++i) ids.push_back(c.GetNoteID(i));
    return ids;
  }
  static std::vector<std::u16string> Column(const TNotesDocumentCollection& c, const char* name) {
    std::vector<std::u16string> values;
    int hint = -1;
    for (int i = 0; i < c.Count(); ++i) {
      Variant v;
      values.push_back(c.GetValue(i, name, v, hint) ? VarToWideStr(v.Get(0)) : u"<none>");
    }
    return values;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TNotesDatabase sales_;
};

}  // namespace

TEST_F(NotesViewTest, ViewTitlesAndFindingByAlias) {
  TStringList& views = sales_.Views();
  std::vector<std::string> titles;
  for (int i = 0; i < views.Count(); ++i) titles.push_back(views.Get(i));
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"(Lookup)", "All|orders", "By Region", "Priority Orders"}));
  // The titles a search over view notes finds, as the fallback reads them, are the same.
  std::unique_ptr<TNotesDocumentCollection> notes =
      sales_.SearchByClass(u"@All", nclass::View | nclass::Private, 0, TNotesCallbacks{}, false);
  std::vector<std::string> searched;
  for (int i = 0; i < notes->Count(); ++i)
    searched.push_back(WideToUtf8(notes->OpenDocumentAt(i)->GetItemLMBCS("$TITLE")->GetTextWide()));
  std::sort(searched.begin(), searched.end());
  EXPECT_EQ(searched, titles);
  TNotesView* orders = sales_.FindView(u"ORDERS");  // the alias, in other letter case
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->ViewName(), u"All|orders");
  EXPECT_EQ(orders->Count(), kOrders);
  EXPECT_EQ(sales_.FindView(u"all|ORDERS"), orders);  // kept, and whole titles match too
  // No maximum: every document, in view order (sorted by order number).
  int hint = -1;
  double previous = -1;
  for (int i = 0; i < orders->Count(); ++i) {
    Variant v;
    ASSERT_TRUE(orders->GetValue(i, "OrderNo", v, hint));
    EXPECT_GT(v.Get(0).AsDouble(), previous);
    previous = v.Get(0).AsDouble();
  }
  EXPECT_EQ(sales_.FindView(u"nothing"), nullptr);
}

TEST_F(NotesViewTest, BatchesMaximumAndCategories) {
  TNotesView::OpenOptions all;
  std::unique_ptr<TNotesView> whole = TNotesView::OpenView(&sales_, u"By Region", all);
  ASSERT_EQ(whole->Count(), kOrders);  // category rows are not taken
  EXPECT_EQ(whole->ViewColumns().Count(), 6);  // every column without a constant value, formulas too
  NIFSetReadBufferLimit(1500);  // a few entries per read
  std::unique_ptr<TNotesView> batched = TNotesView::OpenView(&sales_, u"By Region", all);
  EXPECT_EQ(Ids(*batched), Ids(*whole));
  EXPECT_EQ(Column(*batched, "Customer"), Column(*whole, "Customer"));
  EXPECT_EQ(Column(*batched, "Amount"), Column(*whole, "Amount"));
  TNotesView::OpenOptions ten;
  ten.MaxCount = 10;
  std::unique_ptr<TNotesView> first10 = TNotesView::OpenView(&sales_, u"By Region", ten);
  const std::vector<NOTEID> ids = Ids(*whole);
  EXPECT_EQ(Ids(*first10), std::vector<NOTEID>(ids.begin(), ids.begin() + 10));
  NIFSetReadBufferLimit(64000);
  // A text value is a one-element array holding an OLE string.
  Variant v;
  int hint = -1;
  ASSERT_TRUE(whole->GetValue(0, "Region", v, hint));
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.HighBound(), 0);
  EXPECT_EQ(v.Get(0).VarType(), varOleStr);
  int missing = -1;
  EXPECT_FALSE(whole->GetValue(0, "NoSuchItem", v, missing));
}

TEST_F(NotesViewTest, FoldersAndTheFolderCheck) {
  std::unique_ptr<TNotesView> folder = TNotesView::OpenView(&sales_, u"Priority Orders", {});
  EXPECT_NE(dynamic_cast<TNotesFolder*>(folder.get()), nullptr);
  EXPECT_TRUE(folder->IsFolder());
  EXPECT_GT(folder->Count(), 0);
  EXPECT_LT(folder->Count(), kOrders);
  TNotesFolder asFolder(&sales_);
  const NOTEID viewId = TNotesView::FindViewNote(sales_.Handle(), u"By Region");
  try {
    asFolder.Open(viewId, "", false, 0, u"", true, true, 0);
    ADD_FAILURE() << "opened a view as a folder";
  } catch (const ELnInvalidFolder& e) {
    EXPECT_NE(std::string(e.what()).find("as a folder"), std::string::npos);
  }
  try {
    TNotesView::FindViewNote(sales_.Handle(), u"Nope|none");
    ADD_FAILURE() << "found a missing view";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::NotFoundInIndex);
    EXPECT_NE(std::string(e.what()).find(" (Nope|none)"), std::string::npos);
  }
  EXPECT_EQ(TNotesView::FindViewNote(sales_.Handle(), u"Whatever|By Region"), viewId);  // the part after "|"
  EXPECT_EQ(TNotesView::GetViewTitle(sales_.Handle(), viewId), u"By Region");
}

TEST_F(NotesViewTest, WantedNamesTakeColumnsInOrderOfFirstAppearance) {
  TNotesDatabase abc;
  abc.Open(u"", u"abc.nsf");
  TNotesView::OpenOptions wanted;
  wanted.WantedNames = {"A", "B"};
  std::unique_ptr<TNotesView> view = TNotesView::OpenView(&abc, u"BCA", wanted);
  ASSERT_EQ(view->Count(), 6);
  EXPECT_EQ(view->ColumnOfItem(-1, "B"), 0);
  EXPECT_EQ(view->ColumnOfItem(-1, "C"), -1);
  EXPECT_EQ(view->ColumnOfItem(-1, "A"), 2);  // the unwanted C holds column 1's place
  EXPECT_EQ(Column(*view, "B")[0], u"b0");
  EXPECT_EQ(Column(*view, "A")[0], u"a0");
  EXPECT_EQ(Column(*view, "C")[0], u"<none>");
  // Refresh keeps the wanted names and sees a new document.
  {
    std::unique_ptr<TNotesDocument> doc = abc.NewDocument();
    doc->GetItem("Form")->SetText("ABC");
    doc->GetItem("A")->SetText("a9");
    doc->GetItem("B")->SetText("b9");
    doc->Save();
  }
  view->Refresh();
  ASSERT_EQ(view->Count(), 7);
  EXPECT_EQ(Column(*view, "A")[6], u"a9");
  EXPECT_EQ(Column(*view, "C")[6], u"<none>");
  // A filter collection keeps only its notes.
  TNotesDocumentCollection filter(&abc);
  filter.AddNoteID(view->GetNoteID(1));
  filter.AddNoteID(view->GetNoteID(4));
  TNotesView::OpenOptions filtered;
  filtered.Filter = &filter;
  std::unique_ptr<TNotesView> only = TNotesView::OpenView(&abc, u"BCA", filtered);
  EXPECT_EQ(Ids(*only), (std::vector<NOTEID>{view->GetNoteID(1), view->GetNoteID(4)}));
}

TEST_F(NotesViewTest, ProgressAbortRaisesTheSilentAbort) {
  TNotesView::OpenOptions options;
  int calls = 0;
  options.Callbacks.OnProgress = [&](int kind, int, bool& cont, int) {
    EXPECT_EQ(kind, 1);
    if (++calls == 1) cont = false;
  };
  NIFSetReadBufferLimit(1000);
  EXPECT_THROW(TNotesView::OpenView(&sales_, u"By Region", options), EAbort);
}

TEST_F(NotesViewTest, FullTextHitsInViewOrderOrInHitOrder) {
  TNotesDatabase ft;
  ft.Open(u"", u"ft.nsf");
  TNotesView::OpenOptions inView;
  inView.FullText = true;
  inView.Query = u"quartz";
  std::unique_ptr<TNotesView> hits = TNotesView::OpenView(&ft, u"Texts", inView);
  ASSERT_EQ(hits->Count(), 3);
  EXPECT_EQ(Column(*hits, "Body"), (std::vector<std::u16string>{u"quartz apple", u"quartz pear", u"quartz quartz quartz"}));
  TNotesView::OpenOptions refined;
  refined.Query = u"quartz";  // without the flag: read all, then refine into hit order
  std::unique_ptr<TNotesView> byHits = TNotesView::OpenView(&ft, u"Texts", refined);
  std::unique_ptr<TNotesDocumentCollection> all = ft.FTSearchAll(u"quartz", 70000, 0);  // limit clamped
  EXPECT_EQ(Ids(*byHits), Ids(*all));
  EXPECT_EQ(byHits->Count(), 3);
  // Refine a collection of five notes of which two are hits: exactly those, in hit order.
  std::unique_ptr<TNotesView> texts = TNotesView::OpenView(&ft, u"Texts", {});
  ASSERT_EQ(texts->Count(), 5);
  std::unique_ptr<TNotesDocumentCollection> pearOrApple = ft.FTSearchAll(u"pear OR apple", 0, 0);
  ASSERT_EQ(pearOrApple->Count(), 2);
  ft.FTSearchRefine(*texts, 0, 0, u"pear OR apple");
  EXPECT_EQ(Ids(*texts), Ids(*pearOrApple));
  try {
    ft.FTSearchAll(u"zebra", 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const ELotusNotes& e) {
    EXPECT_NE(std::string(e.what()).find("$0F22"), std::string::npos);
  }
}

TEST_F(NotesViewTest, FormulaSearchesWithLimitSummariesAndAbort) {
  std::unique_ptr<TNotesDocumentCollection> all = sales_.Search(u"", 0, {}, false);
  EXPECT_EQ(all->Count(), kOrders);
  std::unique_ptr<TNotesDocumentCollection> five = sales_.Search(u"Form = \"Order\"", 5, {}, true);
  ASSERT_EQ(five->Count(), 5);
  EXPECT_EQ(five->Limit(), 0u);
  Variant v;
  int hint = -1;
  ASSERT_TRUE(five->GetValue(0, "Customer", v, hint));
  EXPECT_FALSE(VarToWideStr(v.Get(0)).empty());
  int progress = 0;
  TNotesCallbacks stop;
  stop.OnProgress = [&](int kind, int, bool& cont, int) {
    EXPECT_EQ(kind, 2);
    if (++progress == 7) cont = false;
  };
  std::unique_ptr<TNotesDocumentCollection> stopped = sales_.Search(u"", 0, stop, false);
  EXPECT_EQ(stopped->Count(), 6);  // the abort only stops further matches
  EXPECT_TRUE(stopped->Aborted());
  try {
    sales_.Search(u"Form = ", 0, {}, false);
    ADD_FAILURE() << "no exception";
  } catch (const ELnFormulaCompile&) {
    ADD_FAILURE() << "a search raises a plain ELotusNotes";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Error $3E20:", 0), 0u);
  }
  // Modified notes: all since the beginning, none since the last change.
  TDateTime until = 0;
  std::unique_ptr<TNotesDocumentCollection> modified = GetModifiedNotes(&sales_, until, 0);
  EXPECT_EQ(modified->Count(), kOrders);
  EXPECT_GT(until, 0);
  std::unique_ptr<TNotesDocumentCollection> none = GetModifiedNotes(&sales_, until, until + 1);
  EXPECT_EQ(none->Count(), 0);
}

TEST_F(NotesViewTest, DamagedSummariesRaiseWithoutReadingPastTheirEnd) {
  TNotesDocumentCollection c(&sales_);
  c.AddNoteID(4);
  c.ViewColumns().Add("A");
  // Item value table: total 10, one item of 6 bytes (type + 4), but the buffer holds only 8.
  std::vector<uint8_t> table = {10, 0, 1, 0, 4, 0, 0x00, 0x05, 'a', 'b'};
  EXPECT_THROW(ReadItemValueTableRow(c, table.data(), 8), ELotusNotes);
  table[4] = 40;  // the value claims 40 bytes
  EXPECT_THROW(ReadItemValueTableRow(c, table.data(), table.size()), ELotusNotes);
  table[4] = 4;
  ReadItemValueTableRow(c, table.data(), table.size());
  Variant v;
  int hint = -1;
  ASSERT_TRUE(c.GetValue(0, "A", v, hint));
  EXPECT_EQ(v.Get(0).AsWideString(), u"ab");
  // Item table: the name claims more bytes than there are.
  std::vector<uint8_t> items = {12, 0, 1, 0, 9, 0, 3, 0, 'N', 0x00, 0x05, 'x'};
  EXPECT_THROW(ReadItemTableRow(c, items.data(), items.size()), ELotusNotes);
  items[4] = 1;
  ReadItemTableRow(c, items.data(), items.size());
  hint = -1;
  ASSERT_TRUE(c.GetValue(0, "N", v, hint));
  EXPECT_EQ(v.Get(0).AsWideString(), u"x");
}

TEST(NotesFullTextLimits, LimitsAbove16BitsAreClampedAndIdTablesRefined) {
  json docs = json::array();
  for (int i = 0; i < 4600; ++i) docs.push_back({{"items", {{"Form", "T"}, {"Body", "quartz " + std::to_string(i)}}}});
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "many.nsf"}, {"fulltext", true}, {"documents", docs}}})}});
  InitNotes();
  {
    TNotesDatabase db;
    db.Open(u"", u"many.nsf");
    // 70,000 cut to 16 bits would be 4,464.
    EXPECT_EQ(db.FTSearchAll(u"quartz", 70000, 0)->Count(), 4600);
    EXPECT_EQ(db.FTSearchAll(u"quartz", 10, 0)->Count(), 10);
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(IDCreateTable(4, &table), 0);
    std::unique_ptr<TNotesDocumentCollection> some = db.FTSearchAll(u"\"quartz 7\" OR \"quartz 9\"", 0, 0);
    ASSERT_EQ(some->Count(), 2);
    bool inserted;
    IDInsert(table, some->GetNoteID(0), &inserted);
    IDInsert(table, 4, &inserted);
    const DHANDLE hits = db.FTSearchIDTable(table, 0, 0, u"\"quartz 7\" OR \"quartz 9\"");
    EXPECT_EQ(IDEntries(hits), 1u);
    EXPECT_TRUE(IDIsPresent(hits, some->GetNoteID(0)));
    IDDestroyTable(hits);
    IDDestroyTable(table);
  }
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}
