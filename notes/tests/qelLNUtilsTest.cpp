// View column designs read from "$ViewFormat", the name lists, the field-definition cache and the
// small name helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "NotesViews.h"
#include "NotesWorld.h"
#include "qelLNFields.h"
#include "qelLNUtils.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

class qelLNUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNUtils();
  }
  test::TNotesTestWorld world_{json{{"databases", json::array({{{"path", "a.nsf"}}})}}};
};

nsf::ViewColumn Col(std::string item, std::string title, uint16_t flags1 = 0, uint16_t flags3 = 0,
                    std::string formula = "") {
  nsf::ViewColumn c;
  c.itemName = std::move(item);
  c.title = std::move(title);
  c.flags1 = flags1;
  c.flags3 = flags3;
  c.formula = std::move(formula);
  return c;
}

std::unique_ptr<TViewItem> Parse(const std::vector<uint8_t>& v, const TLNItems* types, bool wrap) {
  return ParseViewFormat(v.data(), v.size(), types, wrap);
}

TEST_F(qelLNUtilsTest, FlagsGiveSortCategoryVisibilityIconAndWrapping) {
  struct Case {
    uint16_t flags1;
    bool categorized, visible, icon;
    uint8_t sort;
    const char* wrappedName;
  } cases[] = {
      {0x0000, false, true, false, 0, "X"},
      {0x0001, false, true, false, 1, "X"},
      {0x0002, true, true, false, 0, "X"},
      {0x0004, false, true, false, 2, "X"},
      {0x0005, false, true, false, 2, "X"},  // descending wins over ascending
      {0x0008, false, false, false, 0, "_X_"},
      {0x0018, false, true, false, 0, "X"},  // hidden but shown
      {0x0010, false, true, false, 0, "X"},
      {0x0040, false, true, true, 0, "_X_"},
      {0x0043, true, true, true, 1, "_X_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags1);
    const auto v = nsf::EncodeViewFormat({Col("X", "T", c.flags1)});
    for (bool wrap : {false, true}) {
      auto view = Parse(v, nullptr, wrap);
      ASSERT_TRUE(view);
      ASSERT_EQ(view->Columns().Count(), 1);
      const TViewColumnItem* col = view->Columns().Items(0);
      EXPECT_EQ(col->Categorized, c.categorized);
      EXPECT_EQ(col->Visible, c.visible);
      EXPECT_EQ(col->Icon, c.icon);
      EXPECT_EQ(col->Sort, c.sort);
      EXPECT_EQ(col->ItemName, wrap ? c.wrappedName : "X");
      EXPECT_EQ(col->FieldName, "X");
      EXPECT_EQ(col->Title, "T");
      EXPECT_EQ(col->ListSeparator, ";");
    }
  }
}

TEST_F(qelLNUtilsTest, KindAndTypeFromFieldTypesFormulasAndFlags3) {
  TFieldItems types;
  types.AddItem("Subject", 1281);
  struct Case {
    nsf::ViewColumn col;
    uint8_t kind;
    uint16_t type;
    const char* field;
    const char* formula;
  } cases[] = {
      {Col("Subject", "S"), 0, 1281, "Subject", ""},
      {Col("SUBJECT", "S", 0, 0, "@Created"), 0, 1281, "SUBJECT", ""},  // a known field wins
      {Col("Other", "O"), 0, 1280, "Other", ""},
      {Col("$1", "C", 0, 0, "@Created"), 1, 1024, "", "@Created"},
      {Col("$1", "C", 0, 0, "@created"), 1, 1024, "", "@created"},
      {Col("$1", "C", 0, 0, "@Created + 1"), 1, 1280, "", "@Created + 1"},
      {Col("$1", "V", 0, 0, "@Version"), 1, 768, "", "@Version"},
      {Col("Other", "O", 0, 0x0040), 0, 1024, "Other", ""},
      {Col("Other", "O", 0, 0x0080), 0, 768, "Other", ""},
      {Col("Other", "O", 0, 0x00C0), 0, 1024, "Other", ""},
      {Col("Subject", "S", 0, 0x0080), 0, 768, "Subject", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col.itemName + " " + c.col.formula);
    auto view = Parse(nsf::EncodeViewFormat({c.col}), &types, false);
    ASSERT_TRUE(view);
    const TViewColumnItem* col = view->Columns().Items(0);
    EXPECT_EQ(col->Kind, c.kind);
    EXPECT_EQ(col->NotesType, c.type);
    EXPECT_EQ(col->FieldName, c.field);
    EXPECT_EQ(col->Formula, c.formula);
  }
}

TEST_F(qelLNUtilsTest, ConstantColumnsAreDroppedWithTheirSecondRecords) {
  auto constant = Col("K", "Const");
  constant.constant = {0x00, 0x05, 'x'};
  auto v = nsf::EncodeViewFormat({Col("A", "A", 0, 0x0080), constant, Col("C", "C", 0, 0x0040)});
  auto view = Parse(v, nullptr, false);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->Columns().Count(), 2);
  EXPECT_EQ(view->Columns().Items(0)->ItemName, "A");
  EXPECT_EQ(view->Columns().Items(0)->NotesType, 768);
  EXPECT_EQ(view->Columns().Items(1)->ItemName, "C");
  EXPECT_EQ(view->Columns().Items(1)->NotesType, 1024);  // the third second record
}

TEST_F(qelLNUtilsTest, AFormulaThatCannotBeDecompiledGivesAnEmptyText) {
  auto v = nsf::EncodeViewFormat({Col("$0", "F", 0, 0, "@Now")});
  auto at = std::search(v.begin(), v.end(), std::begin("DZF1"), std::end("DZF1") - 1);
  ASSERT_NE(at, v.end());
  std::memcpy(&*at, "XXXX", 4);
  auto view = Parse(v, nullptr, false);
  ASSERT_TRUE(view);
  const TViewColumnItem* col = view->Columns().Items(0);
  EXPECT_EQ(col->Formula, "");
  // The item name is set and the formula empty: it shows a field.
  EXPECT_EQ(col->Kind, 0);
  EXPECT_EQ(col->FieldName, "$0");
}

TEST_F(qelLNUtilsTest, DamagedValuesGiveNoDesign) {
  auto c = Col("A", "A", 0, 0, "@Now");
  c.constant = {0, 5, 'k'};
  const auto v = nsf::EncodeViewFormat({Col("Name", "Title"), c, Col("B", "B")});
  ASSERT_TRUE(Parse(v, nullptr, false));
  // Every cut short of the whole value loses a record or a variable part.
  for (size_t n = 0; n < v.size(); ++n) EXPECT_FALSE(Parse(std::vector<uint8_t>(v.begin(), v.begin() + long(n)), nullptr, false)) << n;
  auto bad = v;
  bad[2] = 2;  // version
  EXPECT_FALSE(Parse(bad, nullptr, false));
  bad = v;
  bad[3] = 16;  // format type
  EXPECT_FALSE(Parse(bad, nullptr, false));
  bad = v;
  bad[4] = 0xFF;  // more columns than records
  EXPECT_FALSE(Parse(bad, nullptr, false));
  EXPECT_FALSE(ParseViewFormat(nullptr, 0, nullptr, false));
}

TEST_F(qelLNUtilsTest, ViewsReadFromTheDatabaseWithNonAsciiNames) {
  test::TNotesTestWorld world(json{
      {"databases",
       json::array({{{"path", "v.nsf"},
                     {"views", json::array({
                                   {{"title", "Übersicht"},
                                    {"columns", json::array({{{"item", "Größe"}, {"title", "Maß"}, {"hidden", true}},
                                                             {{"formula", "@Created"}, {"title", "Erstellt"}},
                                                             {{"item", "K"}, {"constant", "x"}}})}},
                                   {{"title", "V2"}, {"formatVersion", 2}, {"columns", json::array({{{"item", "A"}}})}},
                                   {{"title", "Short"}, {"formatLength", 40}, {"columns", json::array({{{"item", "A"}}})}},
                               })}}})}});
  InitNotes();
  TNotesDatabase db;
  db.Open(u"", u"v.nsf");
  TViewColumnItems target;
  target.Add(new TViewColumnItem());
  DS_GetViewColumns(db, TNotesView::FindViewNote(db.Handle(), u"Übersicht"), nullptr, true, target);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Items(0)->ItemName, "_Größe_");
  EXPECT_EQ(target.Items(0)->Title, "Maß");
  EXPECT_EQ(target.IndexOf("Größe", true), 0);
  EXPECT_EQ(target.IndexOf("Größe", false), -1);
  EXPECT_EQ(target.IndexOf("_Größe_", false), 0);
  EXPECT_EQ(target.Items(1)->Formula, "@Created");
  EXPECT_EQ(target.Items(1)->NotesType, 1024);
  // The title matches a definition made from the column byte for byte.
  TqelLNFields fields;
  TqelLNField* f = fields.Add();
  f->Assign(target.Items(0));
  EXPECT_EQ(f->Name(), "Maß");
  EXPECT_EQ(f->Column(), "Größe");
  EXPECT_EQ(f->Field(), "Größe");
  EXPECT_EQ(Utf8ToWide(f->Name()), u"Maß");

  for (const char16_t* title : {u"V2", u"Short"}) {
    target.Add(new TViewColumnItem());
    DS_GetViewColumns(db, TNotesView::FindViewNote(db.Handle(), title), nullptr, false, target);
    EXPECT_EQ(target.Count(), 0);
  }
  db.Close();
}

TEST_F(qelLNUtilsTest, IndexOfUnwrapsOnlyHiddenAndIconColumns) {
  TViewColumnItems cols;
  auto add = [&](const char* name, bool visible, bool icon) {
    auto* c = new TViewColumnItem();
    c->ItemName = name;
    c->Visible = visible;
    c->Icon = icon;
    cols.Add(c);
  };
  add("_Plain_", true, false);
  add("_Total_", false, false);
  add("_Pic_", true, true);
  EXPECT_EQ(cols.IndexOf("Total", true), 1);
  EXPECT_EQ(cols.IndexOf("Total", false), -1);
  EXPECT_EQ(cols.IndexOf("_Total_", false), 1);
  EXPECT_EQ(cols.IndexOf("Pic", true), 2);
  EXPECT_EQ(cols.IndexOf("Plain", true), -1);  // a visible column's name is its own
  EXPECT_EQ(cols.IndexOf("_Plain_", true), 0);
  TViewColumnItem copy;
  copy.Assign(cols.Items(1));
  EXPECT_EQ(copy.ItemName, "_Total_");
  EXPECT_FALSE(copy.Visible);
}

TEST_F(qelLNUtilsTest, NameHelpers) {
  struct W {
    const char* s;
    bool wrapped;
    const char* unwrapped;
  } cases[] = {{"_", true, "_"}, {"_a", false, "_a"}, {"_a_", true, "a"}, {"__", true, ""}, {"a_", false, "a_"}, {"", false, ""}};
  for (const W& c : cases) {
    EXPECT_EQ(IsWrapped(c.s), c.wrapped) << c.s;
    EXPECT_EQ(Unwrap(c.s), c.unwrapped) << c.s;
  }
  EXPECT_TRUE(IsLocalServer(u""));
  EXPECT_TRUE(IsLocalServer(u"LOCAL"));
  EXPECT_FALSE(IsLocalServer(u"Hub/Acme"));
  EXPECT_EQ(DbPathKey(u"local", u"a.nsf"), u"Local!!a.nsf");
  EXPECT_EQ(DbPathKey(u"", u""), u"");
  EXPECT_EQ(DbPathKey(u"Hub/Acme", u"a.nsf"), u"Hub/Acme!!a.nsf");
  EXPECT_EQ(DbPathKey(u"Hub/Acme", u""), u"Hub/Acme!!");

  const TFormulaItems& fns = FormulasDef();
  ASSERT_EQ(fns.Count(), 13);
  EXPECT_EQ(fns.Get(0), "@Author");
  EXPECT_EQ(fns.Get(10), "@Version");
  EXPECT_EQ(fns.TypeAt(10), 768);
  EXPECT_EQ(fns.Get(12), "$UpdatedBy");
  EXPECT_EQ(fns.TypeAt(11), 1024);
}

TEST_F(qelLNUtilsTest, DocsTableToStrListsHexNoteIdsInTableOrder) {
  EXPECT_EQ(DocsTableToStr(NULLHANDLE), "");
  DHANDLE table = NULLHANDLE;
  ASSERT_EQ(IDCreateTable(4, &table), 0);
  EXPECT_EQ(DocsTableToStr(table), "");
  ASSERT_EQ(IDInsert(table, 2294, nullptr), 0);
  ASSERT_EQ(IDInsert(table, 10, nullptr), 0);
  ASSERT_EQ(IDInsert(table, 0x7FFFFFFF, nullptr), 0);
  // The table hands its IDs out in ascending order.
  EXPECT_EQ(DocsTableToStr(table), "A,8F6,7FFFFFFF");
  IDDestroyTable(table);
}

TEST_F(qelLNUtilsTest, CacheKeysAndLookups) {
  TCashedFieldsMngr cache;
  cache.SetPrefix(DbPathKey(u"", u"a.nsf"));
  EXPECT_EQ(cache.ViewKey(u"All"), "Local!!a.nsf!!vp_All");
  EXPECT_EQ(cache.ViewKey(u"Übersicht"), "Local!!a.nsf!!vp_Übersicht");
  EXPECT_EQ(cache.FormulaKey("SELECT @All"), "Local!!a.nsf!!fp_SELECT @All");
  EXPECT_EQ(cache.TableKey("12"), "Local!!a.nsf!!tp_12");
  auto* v = new TqelLNFields();
  auto* f = new TqelLNFields();
  auto* t = new TqelLNFields();
  cache.AddView(u"All", v);
  cache.AddFormula("SELECT @All", f);
  cache.AddTable("12", t);
  EXPECT_EQ(cache.FieldsAt(cache.IndexOfView(u"ALL")), v);  // without regard to case
  EXPECT_EQ(cache.FieldsAt(cache.IndexOfFormula("select @all")), f);
  EXPECT_EQ(cache.FieldsAt(cache.IndexOfTable("12")), t);
  EXPECT_EQ(cache.IndexOfTable("13"), -1);
  cache.SetPrefix(DbPathKey(u"", u"b.nsf"));
  EXPECT_EQ(cache.IndexOfView(u"All"), -1);  // another database
}

}  // namespace
