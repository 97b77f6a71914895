// Full-text search over the FTS5 index: whole-database searches, refining an ID table, hits of a
// collection, query translation and errors, and the index following updates and deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sqlite3.h>

#include "NotesApi.h"
#include "NotesFullText.h"
#include "NotesTestWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;

namespace {
json FtWorld() {
  json docs = json::array({{{"items", {{"Form", "Order"}, {"Subject", "red apple pie"}, {"Region", "North"}}}},
                           {{"items", {{"Form", "Order"}, {"Subject", "green apple"}, {"Tags", {"fruit", "Müller"}}}}},
                           {{"items", {{"Form", "Order"}, {"Subject", "banana split"}, {"Body", {{"richtext", "a long\nbanana story"}}}}}},
                           {{"items", {{"Form", "Memo"}, {"Subject", "apple and banana"}}}},
                           {{"items", {{"Form", "Memo"}, {"Subject", "pineapple"}}}}});
  return json{{"databases", json::array({{{"path", "ft.nsf"}, {"fulltext", true}, {"documents", docs},
                                          {"views", json::array({{{"title", "Orders"}, {"selection", "SELECT Form = \"Order\""},
                                                                   {"columns", json::array({{{"item", "Subject"}, {"sorted", true}}})}}})}},
                                         {{"path", "plain.nsf"}, {"documents", json::array({{{"items", {{"Subject", "apple"}}}}})}}})}};
}

std::vector<NOTEID> AllIds(DBHANDLE db) {
  std::vector<NOTEID> ids;
  DHANDLE t;
  TIMEDATE since{{0, 0}}, until;
  NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &t);
  NOTEID id;
  for (bool first = true; IDScan(t, first, &id); first = false) ids.push_back(id);
  IDDestroyTable(t);
  return ids;
}

STATUS FtRun(DBHANDLE db, const char* query, std::vector<NOTEID>* out, uint32_t options = 0, uint16_t limit = 0,
           DHANDLE table = 0, HCOLLECTION coll = 0) {
  FTHANDLE search;
  EXPECT_EQ(FTOpenSearch(&search), 0);
  DHANDLE results = 0;
  uint32_t hits = 0;
  STATUS s = FTSearch(db, &search, coll, query, options, limit, table, &hits, &results);
  out->clear();
  if (!s && results) {
    if (options & ftopt::ReturnIdTable) {
      NOTEID id;
      for (bool first = true; IDScan(results, first, &id); first = false) out->push_back(id);
    } else {
      auto p = static_cast<const uint8_t*>(OSLockObject(results));
      uint32_t count;
      std::memcpy(&count, p, 4);
      EXPECT_EQ(count, hits);
      out->resize(count);
      std::memcpy(out->data(), p + 8, count * 4);
      OSUnlockObject(results);
    }
    EXPECT_EQ(OSMemFree(results), 0);
  }
  FTCloseSearch(search);
  return s;
}
}  // namespace

TEST(NotesApiFullText, QueriesAreQuotedForFts5) {
  nsf::FullTextQuery out;
  // out: the FTS5 expressions joined by " ; " (null: refused); ranked: said in one expression.
  struct Case {
    const char* in;
    bool prefixAll;
    const char* out;
    bool ranked;
  } cases[] = {
      {"apple", false, "\"apple\"", true},
      {"apple AND pie", false, "\"apple\" AND \"pie\"", true},
      {"apple AND NOT pie", false, "\"apple\" NOT \"pie\"", true},
      {"apple & !pie & !(a | b)", false, "\"apple\" NOT ( \"pie\" OR ( \"a\" OR \"b\" ) )", true},
      {"apple or NOT pie", false, "\"apple\" ; \"pie\"", false},
      {"NOT pie", false, "\"pie\"", false},
      {"\"red apple\" app*", false, "\"red apple\" AND \"app\"*", true},
      {"(a | b) & !c", false, "( \"a\" OR \"b\" ) NOT \"c\"", true},
      {"apple", true, "\"apple\"*", true},
      {"x\"y", false, nullptr, false},
      {"say \"hi", false, nullptr, false},
      {"   ", false, nullptr, false},
      {"*", false, nullptr, false},
      {"apple AND", false, nullptr, false},
      {"(apple", false, nullptr, false},
      {"apple)", false, nullptr, false},
      {"NOT", false, nullptr, false},
      {"NEAR(a b) body:x", false, "\"NEAR\" AND ( \"a\" AND \"b\" ) AND \"body:x\"", true},
  };
  for (const auto& c : cases) {
    bool ok = nsf::TranslateFullTextQuery(c.in, c.prefixAll, &out);
    EXPECT_EQ(ok, c.out != nullptr) << c.in;
    if (!c.out || !ok) continue;
    std::string joined;
    for (const auto& m : out.matches) joined += (joined.empty() ? "" : " ; ") + m;
    EXPECT_EQ(joined, c.out) << c.in;
    EXPECT_EQ(out.ranked, c.ranked) << c.in;
  }
  // Nesting and size are bounded.
  EXPECT_FALSE(nsf::TranslateFullTextQuery(std::string(100, '(') + "a" + std::string(100, ')'), false, &out));
  EXPECT_TRUE(nsf::TranslateFullTextQuery(std::string(30, '(') + "a" + std::string(30, ')'), false, &out));
  std::string wide = "a";
  for (int i = 0; i < 300; ++i) wide += " OR NOT w" + std::to_string(i);
  EXPECT_FALSE(nsf::TranslateFullTextQuery(wide, false, &out));
}

TEST(NotesApiFullText, NegatedQueriesFindWhatTheWordsSay) {
  // Each document's words; the expected hits are computed from them.
  std::vector<std::vector<std::string>> words = {
      {"quartz", "zebra"}, {"quartz"}, {"zebra"}, {"mica"}, {"quartz", "mica"}, {"zebra", "mica"}};
  json docs = json::array();
  for (const auto& w : words) {
    std::string subject;
    for (const auto& x : w) subject += x + " ";
    docs.push_back({{"items", {{"Subject", subject}}}});
  }
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "n.nsf"}, {"fulltext", true}, {"documents", docs}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("n.nsf", &db), 0);
  std::vector<NOTEID> ids = AllIds(db);
  ASSERT_EQ(ids.size(), words.size());
  using Has = std::function<bool(const std::string&)>;
  struct Case {
    const char* query;
    std::function<bool(const Has&)> hit;
  } cases[] = {
      {"quartz AND NOT zebra", [](const Has& h) { return h("quartz") && !h("zebra"); }},
      {"quartz & !zebra", [](const Has& h) { return h("quartz") && !h("zebra"); }},
      {"quartz OR NOT zebra", [](const Has& h) { return h("quartz") || !h("zebra"); }},
      {"quartz AND (NOT zebra)", [](const Has& h) { return h("quartz") && !h("zebra"); }},
      {"NOT zebra", [](const Has& h) { return !h("zebra"); }},
      {"!(quartz | zebra)", [](const Has& h) { return !h("quartz") && !h("zebra"); }},
      {"mica NOT quartz NOT zebra", [](const Has& h) { return h("mica") && !h("quartz") && !h("zebra"); }},
      {"(mica OR zebra) AND NOT (quartz AND zebra)",
       [](const Has& h) { return (h("mica") || h("zebra")) && !(h("quartz") && h("zebra")); }},
      {"NOT NOT quartz", [](const Has& h) { return h("quartz"); }},
      {"quartz zebra", [](const Has& h) { return h("quartz") && h("zebra"); }},
  };
  for (const auto& c : cases) {
    std::vector<NOTEID> want;
    for (size_t i = 0; i < words.size(); ++i) {
      const auto& w = words[i];
      if (c.hit([&](const std::string& x) { return std::find(w.begin(), w.end(), x) != w.end(); })) want.push_back(ids[i]);
    }
    std::vector<NOTEID> got;
    STATUS s = FtRun(db, c.query, &got, ftopt::ReturnIdTable);
    if (want.empty()) {
      EXPECT_EQ(s, nerr::FTNoMatch) << c.query;
    } else {
      EXPECT_EQ(s, 0) << c.query;
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << c.query;
  }
  NSFDbClose(db);
}

TEST(NotesApiFullText, SearchesRefinesAndMarksHits) {
  TNotesTestWorld world(FtWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("ft.nsf", &db), 0);
  auto ids = AllIds(db);
  ASSERT_EQ(ids.size(), 5u);
  std::vector<NOTEID> got;
  struct Case {
    const char* query;
    std::vector<int> docs;  // indexes into ids, any order
  } cases[] = {
      {"apple", {0, 1, 3}},
      {"apple AND pie", {0}},
      {"apple NOT banana", {0, 1}},
      {"\"green apple\"", {1}},
      {"\"apple green\"", {}},
      {"banana OR fruit", {1, 2, 3}},
      {"story", {2}},           // rich text
      {"muller", {1}},          // diacritics folded
      {"pine*", {4}},
      {"(red OR green) AND apple", {0, 1}},
  };
  for (const auto& c : cases) {
    STATUS s = FtRun(db, c.query, &got);
    std::vector<NOTEID> want;
    for (int i : c.docs) want.push_back(ids[size_t(i)]);
    std::sort(got.begin(), got.end());
    if (want.empty()) EXPECT_EQ(s, nerr::FTNoMatch) << c.query;
    else EXPECT_EQ(s, 0) << c.query;
    EXPECT_EQ(got, want) << c.query;
  }
  EXPECT_EQ(FtRun(db, "apple", &got, 0, 2), 0);
  EXPECT_EQ(got.size(), 2u);
  for (const char* bad : {"apple AND", "OR apple", "\"open", "NOT", "((apple"})
    EXPECT_EQ(FtRun(db, bad, &got), nerr::FTBadQuery) << bad;
  // A NOT alone takes from every document.
  EXPECT_EQ(FtRun(db, "NOT apple", &got), 0);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<NOTEID>{ids[2], ids[4]}));
  // Refine: only the notes of the table, result as an ID table.
  DHANDLE table;
  ASSERT_EQ(IDCreateTable(4, &table), 0);
  for (int i : {1, 2, 4}) IDInsert(table, ids[size_t(i)], nullptr);
  EXPECT_EQ(FtRun(db, "apple OR banana", &got, ftopt::Refine | ftopt::ReturnIdTable, 0, table), 0);
  EXPECT_EQ(got, (std::vector<NOTEID>{ids[1], ids[2]}));
  IDDestroyTable(table);
  // Hits of a collection, read in view order by the hit navigator.
  NOTEID viewId;
  ASSERT_EQ(NIFFindDesignNote(db, "Orders", nclass::View, &viewId), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, viewId, 0, &coll), 0);
  ASSERT_EQ(FtRun(db, "apple OR banana", &got, ftopt::InCollection, 0, 0, coll), 0);
  EXPECT_EQ(got.size(), 3u);  // the memo is not in the view
  COLLECTIONPOSITION pos{};
  DHANDLE buf;
  uint32_t returned;
  ASSERT_EQ(NIFReadEntries(coll, &pos, nav::NextHit, 1, nav::NextHit, kReadAll, readmask::NoteId, &buf, nullptr, &returned, nullptr), 0);
  ASSERT_EQ(returned, 3u);
  std::vector<NOTEID> order(3);
  std::memcpy(order.data(), OSLockObject(buf), 12);
  OSMemFree(buf);
  EXPECT_EQ(order, (std::vector<NOTEID>{ids[2], ids[1], ids[0]}));  // banana, green, red
  NIFCloseCollection(coll);
  NSFDbClose(db);
  ASSERT_EQ(NSFDbOpen("plain.nsf", &db), 0);
  EXPECT_EQ(FtRun(db, "apple", &got), nerr::FTNotIndexed);
  NSFDbClose(db);
}

TEST(NotesApiFullText, AnIndexedFileWithoutItsTableGetsIt) {
  TNotesTestWorld world(FtWorld());
  {
    sqlite3* raw;
    ASSERT_EQ(sqlite3_open((world.Data() + "/ft.nsf").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE fulltext", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("ft.nsf", &db), 0);
  std::vector<NOTEID> got;
  EXPECT_EQ(FtRun(db, "banana", &got), 0);
  EXPECT_EQ(got.size(), 2u);
  NSFDbClose(db);
}

TEST(NotesApiFullText, IndexFollowsUpdatesAndDeletions) {
  TNotesTestWorld world(FtWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("ft.nsf", &db), 0);
  auto ids = AllIds(db);
  std::vector<NOTEID> got;
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  NSFItemAppend(note, iflag::Summary, "Subject", 7, ntype::Text, "kiwi", 4);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NOTEID kiwi;
  NSFNoteGetInfo(note, noteinfo::Id, &kiwi);
  NSFNoteClose(note);
  EXPECT_EQ(FtRun(db, "kiwi", &got), 0);
  EXPECT_EQ(got, std::vector<NOTEID>{kiwi});
  ASSERT_EQ(NSFNoteOpen(db, ids[0], 0, &note), 0);
  NSFItemDelete(note, "Subject", 7);
  NSFItemAppend(note, iflag::Summary, "Subject", 7, ntype::Text, "kiwi tart", 9);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NSFNoteClose(note);
  EXPECT_EQ(FtRun(db, "pie", &got), nerr::FTNoMatch);
  EXPECT_EQ(FtRun(db, "kiwi", &got), 0);
  EXPECT_EQ(got.size(), 2u);
  ASSERT_EQ(NSFNoteDelete(db, kiwi, 0), 0);
  EXPECT_EQ(FtRun(db, "kiwi", &got), 0);
  EXPECT_EQ(got, std::vector<NOTEID>{ids[0]});
  NSFDbClose(db);
}
