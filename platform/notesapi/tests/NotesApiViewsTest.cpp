// Views, folders and collections: finding design notes, the view format layout, reading entries
// in batches, key lookups, folders, the design collection and the host's selected entries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesTestWorld.h"
#include "NotesValues.h"
#include "NotesViews.h"
#include "NotesWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;

namespace {
json ViewWorld() {
  json docs = json::array();
  const char* regions[] = {"West", "East", "North", "East", "West", "East", "South", "North", "East", "West"};
  for (int i = 0; i < 10; ++i)
    docs.push_back({{"items", {{"Form", "Order"}, {"OrderNo", 100 + i}, {"Region", regions[i]}, {"Customer", std::string(1, char('A' + (9 - i)))}, {"Amount", i * 1.5}}}});
  docs.push_back({{"items", {{"Form", "Memo"}, {"Subject", "not an order"}}}});
  json views = json::array(
      {{{"title", "By Region|region"},
        {"selection", "SELECT Form = \"Order\""},
        {"columns", json::array({{{"item", "Region"}, {"categorized", true}, {"sorted", true}},
                                 {{"item", "Customer"}, {"sorted", true}},
                                 {{"item", "OrderNo"}, {"format", "number"}},
                                 {{"formula", "Amount * 2"}, {"title", "Double"}, {"hidden", true}}})}},
       {{"title", "Numbers"},
        {"selection", "SELECT Form = \"Order\""},
        {"columns", json::array({{{"item", "OrderNo"}, {"sorted", true}, {"descending", true}}, {{"item", "Customer"}}})}},
       {{"title", "Mine"}, {"private", true}, {"columns", json::array({{{"item", "Form"}}})}},
       {{"title", "Westerners"},
        {"folder", true},
        {"contains", "Region = \"West\""},
        {"columns", json::array({{{"item", "OrderNo"}, {"sorted", true}}})}}});
  return json{{"databases", json::array({{{"path", "v.nsf"}, {"documents", docs}, {"views", views}}})}};
}

struct Entry {
  NOTEID id;
  std::vector<std::string> values;
  bool operator==(const Entry& o) const { return id == o.id && values == o.values; }
};

// Entries of one buffer read with mask 0x2001.
std::vector<Entry> Parse(DHANDLE buffer, uint32_t count) {
  std::vector<Entry> out;
  if (!buffer) return out;
  auto p = static_cast<const uint8_t*>(OSLockObject(buffer));
  for (uint32_t i = 0; i < count; ++i) {
    Entry e;
    std::memcpy(&e.id, p, 4);
    p += 4;
    uint16_t total, n;
    std::memcpy(&total, p, 2);
    std::memcpy(&n, p + 2, 2);
    const uint8_t* v = p + 4 + 2 * n;
    for (uint16_t k = 0; k < n; ++k) {
      uint16_t len;
      std::memcpy(&len, p + 4 + 2 * k, 2);
      e.values.push_back(nsf::ValueToText(v, len, ','));
      v += len;
    }
    p += total;
    out.push_back(e);
  }
  OSUnlockObject(buffer);
  return out;
}

// Reads the whole collection the way the view reader does: skip 1, return 1, all, until no
// "more to do" signal.
std::vector<Entry> ReadAll(HCOLLECTION coll, int* batches = nullptr, uint16_t skipNav = nav::Next,
                           uint16_t returnNav = nav::Next) {
  COLLECTIONPOSITION pos{};
  std::vector<Entry> all;
  uint16_t signal = 0;
  int turns = 0;
  do {
    DHANDLE buf = 0;
    uint32_t returned = 0;
    EXPECT_EQ(NIFReadEntries(coll, &pos, skipNav, 1, returnNav, kReadAll, readmask::NoteId | readmask::SummaryValues,
                             &buf, nullptr, &returned, &signal),
              0);
    auto part = Parse(buf, returned);
    all.insert(all.end(), part.begin(), part.end());
    if (buf) OSMemFree(buf);
    ++turns;
  } while ((signal & kSignalMoreToDo) && turns < 1000);
  if (batches) *batches = turns;
  return all;
}

NOTEID Find(DBHANDLE db, const char* name) {
  NOTEID id = 0;
  if (NIFFindDesignNote(db, name, nclass::View, &id)) NIFFindPrivateDesignNote(db, name, nclass::View, &id);
  return id;
}
}  // namespace

TEST(NotesApiViews, FindsDesignNotesByTitleOrAlias) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  NOTEID a = 0, b = 0, c = 0;
  EXPECT_EQ(NIFFindDesignNote(db, "By Region|region", nclass::View, &a), 0);
  EXPECT_EQ(NIFFindDesignNote(db, "REGION", nclass::View, &b), 0);
  EXPECT_EQ(NIFFindDesignNote(db, "by region", nclass::View, &c), 0);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  NOTEID p = 0;
  EXPECT_EQ(NIFFindDesignNote(db, "Mine", nclass::View, &p), nerr::NotFoundInIndex);
  EXPECT_EQ(NIFFindPrivateDesignNote(db, "mine", nclass::View, &p), 0);
  EXPECT_NE(p, 0u);
  EXPECT_EQ(NIFFindDesignNote(db, "Nothing", nclass::View, &p), nerr::NotFoundInIndex);
  NSFDbClose(db);
}

TEST(NotesApiViews, ViewFormatHasTheRecordLayout) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, Find(db, "By Region"), kOpenSummaryOnly, &note), 0);
  char flags[30];
  NSFItemGetText(note, "$Flags", flags, sizeof flags);
  EXPECT_STREQ(flags, "");
  BLOCKID block;
  uint16_t type;
  uint32_t len;
  ASSERT_EQ(NSFItemInfo(note, "$ViewFormat", 11, nullptr, &type, &block, &len), 0);
  EXPECT_EQ(type, ntype::ViewFormat);
  auto v = static_cast<const uint8_t*>(OSLockBlock(block));
  auto u16 = [&](size_t at) { return uint16_t(v[at] | (v[at + 1] << 8)); };
  EXPECT_EQ(v[2], 1);      // version
  EXPECT_LT(v[3], 16);     // format type
  EXPECT_EQ(u16(4), 4);    // columns
  size_t col = 2 + ODSLength(ods::ViewTableFormat);
  EXPECT_EQ(u16(col + 2), colflag::Categorized | colflag::Sorted);
  EXPECT_EQ(u16(col + 4), 6);  // "Region"
  EXPECT_EQ(u16(col + 30), ';');
  size_t col4 = col + 3 * ODSLength(ods::ViewColumnFormat);
  EXPECT_EQ(u16(col4 + 2), colflag::Hidden);
  EXPECT_GT(u16(col4 + 8), 0);  // compiled formula
  // The variable parts follow the column records; the formula decompiles to its source.
  size_t var = col + 4 * ODSLength(ods::ViewColumnFormat);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v + var), 6), "Region");
  size_t f = var;
  for (int i = 0; i < 3; ++i) {
    size_t c = col + size_t(i) * 32;
    f += u16(c + 4) + u16(c + 6) + u16(c + 8) + u16(c + 10);
  }
  f += u16(col4 + 4) + u16(col4 + 6);
  DHANDLE text;
  uint16_t textLength;
  ASSERT_EQ(NSFFormulaDecompile(v + f, u16(col4 + 8), &text, &textLength), 0);
  EXPECT_EQ(std::string(static_cast<char*>(OSLockObject(text)), textLength), "Amount * 2");
  OSMemFree(text);
  size_t second = f + u16(col4 + 8) + u16(col4 + 10) + ODSLength(ods::ViewTableFormat2);
  EXPECT_EQ(u16(second + 2 * ODSLength(ods::ViewColumnFormat2) + 24), colflag3::Number);
  // A damaged format is refused, never read past its end.
  std::vector<nsf::ViewColumn> cols;
  std::vector<uint8_t> copy(v, v + len);
  EXPECT_TRUE(nsf::DecodeViewFormat(copy.data(), copy.size(), &cols));
  for (size_t cut = 0; cut < copy.size(); cut += 7) EXPECT_FALSE(nsf::DecodeViewFormat(copy.data(), cut, &cols)) << cut;
  OSUnlockBlock(block);
  NSFNoteClose(note);
  NSFDbClose(db);
}

TEST(NotesApiViews, CategorizedViewReadsInBatchesAsInOneRead) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "By Region"), 0, &coll), 0);
  int batches = 0;
  auto one = ReadAll(coll, &batches);
  EXPECT_EQ(batches, 1);
  NIFSetReadBufferLimit(100);
  auto many = ReadAll(coll, &batches);
  NIFSetReadBufferLimit(64000);
  EXPECT_GT(batches, 5);
  EXPECT_EQ(many, one);
  // 4 categories and 10 documents, in view order.
  std::vector<std::string> order;
  for (const auto& e : one) order.push_back((e.id & kCategoryBit ? "*" : "") + (e.id & kCategoryBit ? e.values[0] : e.values[1]));
  EXPECT_EQ(order, (std::vector<std::string>{"*East", "B", "E", "G", "I", "*North", "C", "H", "*South", "D", "*West", "A", "F", "J"}));
  const Entry& firstDoc = one[1];
  EXPECT_EQ(firstDoc.values, (std::vector<std::string>{"East", "B", "108", "24"}));
  // Counted reads: the count stops a read without "more to do".
  COLLECTIONPOSITION pos{};
  DHANDLE buf;
  uint32_t returned;
  uint16_t signal;
  ASSERT_EQ(NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, 3, readmask::NoteId, &buf, nullptr, &returned, &signal), 0);
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(signal, 0);
  EXPECT_EQ(pos.Level, 1);  // on the third entry: the second document of "East"
  EXPECT_EQ(pos.Tumbler[0], 1u);
  EXPECT_EQ(pos.Tumbler[1], 2u);
  OSMemFree(buf);
  // Reading past the end returns nothing.
  ReadAll(coll);
  COLLECTIONPOSITION end{};
  end.Level = 1;
  end.Tumbler[0] = 4;
  end.Tumbler[1] = 3;
  ASSERT_EQ(NIFReadEntries(coll, &end, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId, &buf, nullptr, &returned, &signal), 0);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(buf, 0u);
  NIFCloseCollection(coll);
  NSFDbClose(db);
}

TEST(NotesApiViews, CollectionOpensAreCountedWhenTheySucceed) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  const size_t before = NotesWorld::CollectionOpenCount();
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "region"), 0, &coll), 0);
  EXPECT_EQ(NotesWorld::CollectionOpenCount(), before + 1);
  HCOLLECTION failed;
  EXPECT_NE(NIFOpenCollection(db, db, 0x7FFFFFF0, 0, &failed), 0);  // no such view note
  EXPECT_NE(NIFOpenCollection(0, 0, Find(db, "region"), 0, &failed), 0);
  EXPECT_EQ(NotesWorld::CollectionOpenCount(), before + 1);
  EXPECT_EQ(NIFCloseCollection(coll), 0);
  NSFDbClose(db);
}

TEST(NotesApiViews, FindByNamePositionsOnTheKey) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "region"), 0, &coll), 0);
  COLLECTIONPOSITION pos{};
  uint32_t matches = 0;
  ASSERT_EQ(NIFFindByName(coll, "north", kFindCaseInsensitive, &pos, &matches), 0);
  EXPECT_EQ(matches, 2u);
  DHANDLE buf;
  uint32_t returned;
  ASSERT_EQ(NIFReadEntries(coll, &pos, nav::Current, 1, nav::Next, matches, readmask::NoteId | readmask::SummaryValues,
                           &buf, nullptr, &returned, nullptr),
            0);
  auto got = Parse(buf, returned);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].values[1], "C");
  EXPECT_EQ(got[1].values[1], "H");
  OSMemFree(buf);
  EXPECT_EQ(NIFFindByName(coll, "north", 0, &pos, &matches), nerr::NotFoundInIndex);  // case counts
  EXPECT_EQ(NIFFindByName(coll, "Nowhere", kFindCaseInsensitive, &pos, &matches), nerr::NotFoundInIndex);
  EXPECT_EQ(NIFFindByName(coll, "So", kFindPartial, &pos, &matches), 0);
  EXPECT_EQ(matches, 1u);
  NIFCloseCollection(coll);
  // Descending sort.
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Numbers"), 0, &coll), 0);
  auto all = ReadAll(coll);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all.front().values[0], "109");
  EXPECT_EQ(all.back().values[0], "100");
  NIFCloseCollection(coll);
  NSFDbClose(db);
}

TEST(NotesApiViews, FoldersAndTheDesignCollection) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  NOTEID folderId = Find(db, "Westerners");
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, folderId, 0, &note), 0);
  char flags[30];
  NSFItemGetText(note, "$Flags", flags, sizeof flags);
  EXPECT_STREQ(flags, "F");
  NSFNoteClose(note);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, folderId, 0, &coll), 0);
  auto entries = ReadAll(coll);
  std::vector<std::string> nos;
  for (const auto& e : entries) nos.push_back(e.values[0]);
  EXPECT_EQ(nos, (std::vector<std::string>{"100", "104", "109"}));
  NIFCloseCollection(coll);
  // The design collection lists every view with class and summary.
  ASSERT_EQ(NIFOpenCollection(db, db, kDesignCollection, 0x0004, &coll), 0);
  COLLECTIONPOSITION pos{};
  DHANDLE buf;
  uint32_t returned;
  ASSERT_EQ(NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteClass | readmask::Summary, &buf,
                           nullptr, &returned, nullptr),
            0);
  EXPECT_EQ(returned, 4u);
  std::vector<std::string> titles;
  auto p = static_cast<const uint8_t*>(OSLockObject(buf));
  for (uint32_t i = 0; i < returned; ++i) {
    uint16_t cls, total;
    std::memcpy(&cls, p, 2);
    std::memcpy(&total, p + 2, 2);
    EXPECT_TRUE(cls & nclass::View);
    const uint8_t* v;
    uint16_t len, type;
    ASSERT_TRUE(NSFLocateSummaryValue(p + 2, "$TITLE", &v, &len, &type));
    titles.emplace_back(reinterpret_cast<const char*>(v), len);
    p += 2 + total;
  }
  OSMemFree(buf);
  EXPECT_EQ(titles, (std::vector<std::string>{"By Region|region", "Numbers", "Mine", "Westerners"}));
  NIFCloseCollection(coll);
  // The same views by a formula search over view notes, private ones included.
  FORMULAHANDLE f;
  ASSERT_EQ(NSFFormulaCompile(nullptr, 0, "@All", 4, &f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  int views = 0;
  auto count = [](void* c, const SEARCH_MATCH* m, const void*) -> STATUS {
    if (m->MatchFlags & kMatchSelected) ++*static_cast<int*>(c);
    return 0;
  };
  ASSERT_EQ(NSFSearch(db, OSLockObject(f), nullptr, 0, nclass::View | nclass::Private, nullptr, count, &views, nullptr), 0);
  OSMemFree(f);
  EXPECT_EQ(views, 4);
  NSFDbClose(db);
}

TEST(NotesApiViews, SelectedEntriesWalkAndUpdate) {
  TNotesTestWorld world(ViewWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "By Region"), 0, &coll), 0);
  auto all = ReadAll(coll);
  // The host selects the "North" category and one document of "West".
  std::vector<NOTEID> sel = {all[5].id, all[12].id};
  ASSERT_TRUE(sel[0] & kCategoryBit);
  ASSERT_EQ(NIFSetSelectedEntries(coll, sel.data(), uint32_t(sel.size())), 0);
  COLLECTIONPOSITION pos{};
  std::vector<NOTEID> got;
  while (true) {
    DHANDLE buf = 0;
    uint32_t returned = 0;
    if (NIFReadEntries(coll, &pos, nav::NextSelected, 1, nav::Current, 1, readmask::NoteId | readmask::SummaryValues, &buf,
                       nullptr, &returned, nullptr) ||
        !buf)
      break;
    got.push_back(Parse(buf, returned)[0].id);
    OSMemFree(buf);
    if (got.back() & kCategoryBit) {
      // Below the category: child, then its peers.
      COLLECTIONPOSITION below = pos;
      ASSERT_EQ(NIFReadEntries(coll, &below, nav::Child, 1, nav::NextPeer, kReadAll, readmask::NoteId, &buf, nullptr,
                               &returned, nullptr),
                0);
      EXPECT_EQ(returned, 2u);
      OSMemFree(buf);
    }
  }
  EXPECT_EQ(got, sel);
  // Parent of a document is its category.
  COLLECTIONPOSITION doc{};
  doc.Level = 1;
  doc.Tumbler[0] = 2;
  doc.Tumbler[1] = 2;
  DHANDLE buf;
  uint32_t returned;
  ASSERT_EQ(NIFReadEntries(coll, &doc, nav::Parent, 1, nav::Current, 1, readmask::NoteId, &buf, nullptr, &returned, nullptr), 0);
  NOTEID parent;
  std::memcpy(&parent, OSLockObject(buf), 4);
  EXPECT_EQ(parent, all[5].id);
  OSMemFree(buf);
  // A new order shows after an update of the collection.
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  NSFItemAppend(note, iflag::Summary, "Form", 4, ntype::Text, "Order", 5);
  NSFItemAppend(note, iflag::Summary, "Region", 6, ntype::Text, "Arctic", 6);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NSFNoteClose(note);
  EXPECT_EQ(ReadAll(coll).size(), all.size());
  ASSERT_EQ(NIFUpdateCollection(coll), 0);
  auto after = ReadAll(coll);
  ASSERT_EQ(after.size(), all.size() + 2);
  EXPECT_EQ(after[0].values[0], "Arctic");
  NIFCloseCollection(coll);
  EXPECT_EQ(NIFCloseCollection(coll), nerr::InvalidHandle);
  NSFDbClose(db);
}

TEST(NotesApiViews, StockFixturesHaveTheirViews) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "s.nsf"}, {"stock", "sales"}, {"count", 300}},
                                                        {{"path", "names.nsf"}, {"stock", "names"}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("s.nsf", &db), 0);
  NOTEID id;
  for (const char* name : {"All", "orders", "By Region", "(Lookup)", "Priority Orders"})
    EXPECT_EQ(NIFFindDesignNote(db, name, nclass::View, &id), 0) << name;
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "orders"), 0, &coll), 0);
  EXPECT_EQ(ReadAll(coll).size(), 300u);
  NIFCloseCollection(coll);
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "(Lookup)"), 0, &coll), 0);
  COLLECTIONPOSITION pos{};
  uint32_t matches;
  EXPECT_EQ(NIFFindByName(coll, "100042", kFindCaseInsensitive, &pos, &matches), 0);
  EXPECT_EQ(matches, 1u);
  NIFCloseCollection(coll);
  NSFDbClose(db);
  ASSERT_EQ(NSFDbOpen("names.nsf", &db), 0);
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Connections"), 0, &coll), 0);
  EXPECT_EQ(ReadAll(coll).size(), 2u);
  NIFCloseCollection(coll);
  NSFDbClose(db);
}

TEST(NotesApiViews, DocumentsShowUnderEachValueOfACategorizedListAndCaseFolds) {
  json docs = json::array({{{"items", {{"N", 1}, {"Tags", {"b", "a"}}}}}, {{"items", {{"N", 3}, {"Tags", "B"}}}},
                           {{"items", {{"N", 2}, {"Tags", "b"}}}}});
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "t.nsf"}, {"documents", docs},
                                                         {"views", json::array({{{"title", "Tags"},
                                                                                 {"columns", json::array({{{"item", "Tags"}, {"categorized", true}},
                                                                                                          {{"item", "N"}, {"sorted", true}}})}}})}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("t.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Tags"), 0, &coll), 0);
  std::vector<std::string> order;
  for (const auto& e : ReadAll(coll)) order.push_back(e.id & kCategoryBit ? "*" + e.values[0] : e.values[1]);
  // Categories compare without case, as the sort does: "B" joins "b".
  EXPECT_EQ(order, (std::vector<std::string>{"*a", "1", "*b", "1", "2", "3"}));
  NIFCloseCollection(coll);
  NSFDbClose(db);
}

TEST(NotesApiViews, AValueTooBigForItsEntryIsCutAloneAndCounted) {
  // Each document has one value that cannot fit in an entry's 64 KB beside two small ones.
  std::vector<std::string> five(5, std::string(20000, 'x'));
  five[1][0] = 'y';
  std::vector<std::string> many(65535, "e");
  std::vector<double> numbers(10000);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = double(i);
  std::string accented;
  for (int i = 0; i < 40000; ++i) accented += "\xC3\xA9";  // 80,000 bytes of two-byte characters
  json docs = json::array({{{"items", {{"Small", "first"}, {"Big", five}, {"Num", 1}}}},
                           {{"items", {{"Small", "second"}, {"Big", many}, {"Num", 2}}}},
                           {{"items", {{"Small", "third"}, {"Big", numbers}, {"Num", 3}}}},
                           {{"items", {{"Small", "fourth"}, {"Big", accented}, {"Num", 4}}}},
                           {{"items", {{"Small", "fifth"}, {"Big", "fits"}, {"Num", 5}}}}});
  json views = json::array({{{"title", "Wide"},
                             {"columns", json::array({{{"item", "Small"}}, {{"item", "Big"}}, {{"item", "Num"}, {"sorted", true}}})}}});
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "w.nsf"}, {"documents", docs}, {"views", views}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("w.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Wide"), 0, &coll), 0);
  // Per entry: the raw values of its three columns (an entry per read: each is near 64 KB).
  std::vector<std::vector<std::vector<uint8_t>>> rows;
  COLLECTIONPOSITION pos{};
  uint16_t signal = 0;
  do {
    DHANDLE buf = 0;
    uint32_t returned = 0;
    ASSERT_EQ(NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::SummaryValues, &buf, nullptr,
                             &returned, &signal),
              0);
    auto p = static_cast<const uint8_t*>(OSLockObject(buf));
    for (uint32_t i = 0; i < returned; ++i) {
      uint16_t total, n;
      std::memcpy(&total, p, 2);
      std::memcpy(&n, p + 2, 2);
      ASSERT_EQ(n, 3);
      const uint8_t* v = p + 4 + 2 * n;
      rows.emplace_back();
      for (uint16_t k = 0; k < n; ++k) {
        uint16_t len;
        std::memcpy(&len, p + 4 + 2 * k, 2);
        rows.back().emplace_back(v, v + len);
        v += len;
      }
      EXPECT_EQ(size_t(v - p), total);
      p += total;
    }
    OSUnlockObject(buf);
    OSMemFree(buf);
  } while ((signal & kSignalMoreToDo) && rows.size() < 10);
  ASSERT_EQ(rows.size(), 5u);
  const char* smalls[] = {"first", "second", "third", "fourth", "fifth"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(nsf::ValueToText(rows[i][0].data(), rows[i][0].size(), ','), smalls[i]);
    EXPECT_EQ(nsf::DecodeNumberRange(rows[i][2].data(), rows[i][2].size()), std::vector<double>{double(i + 1)});
  }
  // Lists keep their leading whole entries, texts end on a character boundary.
  auto texts = nsf::DecodeTextList(rows[0][1].data(), rows[0][1].size());
  EXPECT_EQ(texts, std::vector<std::string>(five.begin(), five.begin() + 3));
  auto entries = nsf::DecodeTextList(rows[1][1].data(), rows[1][1].size());
  EXPECT_GT(entries.size(), 10000u);
  EXPECT_LT(entries.size(), many.size());
  EXPECT_EQ(entries, std::vector<std::string>(entries.size(), "e"));
  auto nums = nsf::DecodeNumberRange(rows[2][1].data(), rows[2][1].size());
  EXPECT_GT(nums.size(), 7000u);
  EXPECT_LT(nums.size(), numbers.size());
  EXPECT_EQ(nums, std::vector<double>(numbers.begin(), numbers.begin() + long(nums.size())));
  auto text = nsf::DecodeTextList(rows[3][1].data(), rows[3][1].size());
  ASSERT_EQ(text.size(), 1u);
  EXPECT_FALSE(text[0].empty());
  EXPECT_EQ(text[0].size() % 2, 0u);
  EXPECT_EQ(text[0], accented.substr(0, text[0].size()));
  EXPECT_EQ(nsf::ValueToText(rows[4][1].data(), rows[4][1].size(), ','), "fits");
  EXPECT_EQ(nsf::CollectionValuesCut(coll), 4u);
  NIFCloseCollection(coll);

  // Search summaries cut the big item too and keep the small ones.
  struct Seen {
    std::vector<std::string> smalls;
    size_t bigs = 0;
  } seen;
  auto cb = [](void* context, const SEARCH_MATCH* m, const void* summary) -> STATUS {
    auto* s = static_cast<Seen*>(context);
    if (!(m->MatchFlags & kMatchSelected) || !summary) return 0;
    const uint8_t* v;
    uint16_t len, type;
    if (NSFLocateSummaryValue(summary, "Small", &v, &len, &type)) s->smalls.emplace_back(reinterpret_cast<const char*>(v), len);
    if (NSFLocateSummaryValue(summary, "Big", &v, &len, &type)) ++s->bigs;
    return 0;
  };
  ASSERT_EQ(NSFSearch(db, nullptr, nullptr, search::Summary, nclass::Document, nullptr, cb, &seen, nullptr), 0);
  EXPECT_EQ(seen.smalls, std::vector<std::string>(smalls, smalls + 5));
  EXPECT_EQ(seen.bigs, 5u);
  EXPECT_EQ(nsf::Get<nsf::DbObject>(db)->summaryValuesCut.load(), 4u);
  NSFDbClose(db);
}

TEST(NotesApiViews, ConstantColumnsHaveNoValueInTheEntries) {
  json docs = json::array({{{"items", {{"A", "a2"}, {"C", "c2"}, {"K", "not shown"}}}},
                           {{"items", {{"A", "a1"}, {"C", "c1"}, {"K", "not shown"}}}}});
  json views = json::array(
      {{{"title", "Const"},
        {"columns", json::array({{{"item", "A"}, {"width", 33}},
                                 {{"item", "K"}, {"constant", "same"}},
                                 {{"item", "C"}, {"sorted", true}}})}},
       {{"title", "Version2"}, {"formatVersion", 2}, {"columns", json::array({{{"item", "A"}}})}},
       {{"title", "Short"}, {"formatLength", 40}, {"columns", json::array({{{"item", "A"}}})}},
       {{"title", "Raw"}, {"formatHex", "0500"}}});
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "c.nsf"}, {"documents", docs}, {"views", views}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("c.nsf", &db), 0);
  // The format keeps the constant and the width.
  nsf::ViewDesign design;
  ASSERT_EQ(nsf::LoadViewDesign(*nsf::Get<nsf::DbObject>(db)->store, Find(db, "Const"), &design), 0);
  ASSERT_EQ(design.columns.size(), 3u);
  EXPECT_EQ(design.columns[0].displayWidth, 33);
  EXPECT_EQ(design.columns[1].constant, nsf::EncodeText("same"));
  EXPECT_TRUE(design.columns[2].constant.empty());
  // Values pair with the columns without a constant: A, then C; the constant column shifts nothing.
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Const"), 0, &coll), 0);
  auto entries = ReadAll(coll);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].values, (std::vector<std::string>{"a1", "c1"}));
  EXPECT_EQ(entries[1].values, (std::vector<std::string>{"a2", "c2"}));
  // The item table names each value by its own column.
  COLLECTIONPOSITION pos{};
  DHANDLE buf = 0;
  uint32_t returned = 0;
  ASSERT_EQ(NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, 1, readmask::Summary, &buf, nullptr, &returned, nullptr), 0);
  ASSERT_EQ(returned, 1u);
  const uint8_t* v;
  uint16_t len, type;
  const void* summary = OSLockObject(buf);
  ASSERT_TRUE(NSFLocateSummaryValue(summary, "C", &v, &len, &type));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), len), "c1");
  EXPECT_FALSE(NSFLocateSummaryValue(summary, "K", &v, &len, &type));
  OSUnlockObject(buf);
  OSMemFree(buf);
  // Key lookups use the sorted column behind the constant one.
  uint32_t matches = 0;
  EXPECT_EQ(NIFFindByName(coll, "c2", 0, &pos, &matches), 0);
  EXPECT_EQ(matches, 1u);
  NIFCloseCollection(coll);
  // Damaged formats are written as described and refused by the collection.
  for (const char* name : {"Version2", "Short", "Raw"}) {
    NOTEID id = Find(db, name);
    ASSERT_NE(id, 0u) << name;
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
    BLOCKID block;
    uint32_t length = 0;
    ASSERT_EQ(NSFItemInfo(note, "$ViewFormat", 11, nullptr, &type, &block, &length), 0);
    auto p = static_cast<const uint8_t*>(OSLockBlock(block));
    if (std::string(name) == "Version2") {
      EXPECT_EQ(p[2], 2);
    } else {
      EXPECT_EQ(length, std::string(name) == "Short" ? 40u : 2u);
    }
    OSUnlockBlock(block);
    NSFNoteClose(note);
    EXPECT_EQ(NIFOpenCollection(db, db, id, 0, &coll), nerr::NotAView) << name;
  }
  NSFDbClose(db);
}

TEST(NotesApiViews, ReopenedViewsShareTheirIndexUntilANoteChanges) {
  json views = ViewWorld()["databases"][0]["views"];
  views.push_back({{"title", "Dated"}, {"columns", json::array({{{"formula", "@Today"}}, {{"item", "OrderNo"}}})}});
  json world = ViewWorld();
  world["databases"][0]["views"] = views;
  TNotesTestWorld w(world);
  DBHANDLE db, other;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  ASSERT_EQ(NSFDbOpen("v.nsf", &other), 0);  // a second connection to the same file
  NOTEID view = Find(db, "Numbers");
  auto open = [&](NOTEID id, const std::vector<nsf::ViewEntry>** entries = nullptr) {
    HCOLLECTION coll = 0;
    EXPECT_EQ(NIFOpenCollection(db, db, id, 0, &coll), 0);
    if (entries) *entries = &nsf::Get<nsf::CollectionObject>(coll)->Entries();
    return coll;
  };
  auto firstValues = [&](HCOLLECTION coll) {
    auto all = ReadAll(coll);
    NIFCloseCollection(coll);
    return all.empty() ? std::vector<std::string>{} : all[0].values;
  };
  const std::vector<nsf::ViewEntry>*a, *b;
  HCOLLECTION c1 = open(view, &a), c2 = open(view, &b);
  EXPECT_EQ(a, b);  // nothing changed: one index
  size_t count = ReadAll(c1).size();
  NIFCloseCollection(c1);
  NIFCloseCollection(c2);
  auto add = [](DBHANDLE where, double orderNo) {
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteCreate(where, &note), 0);
    ASSERT_EQ(NSFItemAppend(note, iflag::Summary, "Form", 4, ntype::Text, "Order", 5), 0);
    ASSERT_EQ(NSFItemSetNumber(note, "OrderNo", &orderNo), 0);
    ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
    NSFNoteClose(note);
  };
  // A document saved through the other connection, then through this one: each shows at once.
  add(other, 500);
  auto all = ReadAll(c1 = open(view));
  NIFCloseCollection(c1);
  ASSERT_EQ(all.size(), count + 1);
  EXPECT_EQ(all[0].values[0], "500");
  add(db, 600);
  EXPECT_EQ(firstValues(open(view)), (std::vector<std::string>{"600", ""}));
  // A changed and a deleted document.
  NOTEID newest = 0;
  {
    HCOLLECTION coll = open(view);
    newest = ReadAll(coll)[0].id;
    NIFCloseCollection(coll);
  }
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(other, newest, 0, &note), 0);
  double changed = 50;
  ASSERT_EQ(NSFItemSetNumber(note, "OrderNo", &changed), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NSFNoteClose(note);
  EXPECT_EQ(firstValues(open(view)), (std::vector<std::string>{"500", ""}));
  ASSERT_EQ(NSFNoteDelete(db, all[0].id, 0), 0);
  c1 = open(view);
  EXPECT_EQ(ReadAll(c1).size(), count + 1);
  NIFCloseCollection(c1);
  // Formulas on the clock are evaluated afresh at every open.
  NOTEID dated = Find(db, "Dated");
  c1 = open(dated, &a);
  c2 = open(dated, &b);
  EXPECT_NE(a, b);
  NIFCloseCollection(c1);
  NIFCloseCollection(c2);
  NSFDbClose(other);
  NSFDbClose(db);
}

TEST(NotesApiViews, HandlesOfOneFileShareAViewIndexAndTheLastCloseFoldsTheLogBack) {
  TNotesTestWorld w(ViewWorld());
  DBHANDLE db, other;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  ASSERT_EQ(NSFDbOpen("v.nsf", &other), 0);
  NOTEID view = Find(db, "By Region");
  auto open = [&](DBHANDLE h, const std::vector<nsf::ViewEntry>** entries) {
    HCOLLECTION coll = 0;
    EXPECT_EQ(NIFOpenCollection(h, h, view, 0, &coll), 0);
    *entries = &nsf::Get<nsf::CollectionObject>(coll)->Entries();
    return coll;
  };
  const std::vector<nsf::ViewEntry>*a, *b;
  HCOLLECTION c1 = open(db, &a), c2 = open(other, &b);
  EXPECT_EQ(a, b);  // one index for both handles
  const auto before = ReadAll(c1);
  NIFCloseCollection(c1);
  NIFCloseCollection(c2);
  // A document saved through one handle shows through the other at once.
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(other, &note), 0);
  ASSERT_EQ(NSFItemAppend(note, iflag::Summary, "Form", 4, ntype::Text, "Order", 5), 0);
  ASSERT_EQ(NSFItemAppend(note, iflag::Summary, "Region", 6, ntype::Text, "Aaa", 3), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NSFNoteClose(note);
  c1 = open(db, &a);
  const auto after = ReadAll(c1);
  NIFCloseCollection(c1);
  ASSERT_EQ(after.size(), before.size() + 2);  // the document and its new category
  EXPECT_EQ(after[0].values[0], "Aaa");
  NSFDbClose(other);
  NSFDbClose(db);
  // With the file's last handle closed nothing keeps its write-ahead log open.
  EXPECT_FALSE(std::filesystem::exists(NotesWorld::DataDirectory() + "v.nsf-wal"));
}

TEST(NotesApiViews, AnIndexReadsEveryItemItsFormulasCanReach) {
  // The index loads only the items its formulas name; an item named by a computed text makes it
  // load them all.
  json world = ViewWorld();
  world["databases"][0]["views"] = json::array(
      {{{"title", "Reads"},
        {"columns", json::array({{{"item", "OrderNo"}, {"sorted", true}},
                                 {{"formula", "@IsAvailable(Subject)"}},
                                 {{"formula", "@IsAvailable(\"Cust\" + \"omer\")"}},
                                 {{"formula", "@If(Form = \"Memo\"; Subject; Region)"}}})}}});
  TNotesTestWorld w(world);
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  HCOLLECTION coll = 0;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Reads"), 0, &coll), 0);
  const auto all = ReadAll(coll);
  NIFCloseCollection(coll);
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[0].values, (std::vector<std::string>{"", "1", "0", "not an order"}));  // the memo sorts first
  EXPECT_EQ(all[1].values, (std::vector<std::string>{"100", "0", "1", "West"}));
  NSFDbClose(db);
}

TEST(NotesApiViews, ValuesReadTheSameWhetherTheirColumnSortsOrNot) {
  // Sorted columns go through the decoded value, others may take the item's bytes: both must
  // give the same entry values for every kind of item (lists, one-entry lists, numbers, times,
  // missing items, non-ASCII and long texts, rich text).
  const char* items[] = {"Region", "Customer", "OrderNo", "Product", "Quantity", "Price", "Amount", "OrderDate",
                         "ShipDate", "Tags", "Discounts", "Comment", "Description", "Body"};
  json plain = json::array(), sorted = json::array();
  for (const char* it : items) {
    plain.push_back({{"item", it}});
    sorted.push_back({{"item", it}, {"sorted", true}});
  }
  json views = json::array({{{"title", "Plain"}, {"columns", plain}}, {{"title", "Sorted"}, {"columns", sorted}}});
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "s.nsf"}, {"stock", "sales"}, {"count", 300}, {"views", views}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("s.nsf", &db), 0);
  std::map<NOTEID, std::vector<uint8_t>> byId[2];
  const char* names[] = {"Plain", "Sorted"};
  for (int v = 0; v < 2; ++v) {
    HCOLLECTION coll;
    ASSERT_EQ(NIFOpenCollection(db, db, Find(db, names[v]), 0, &coll), 0);
    for (const auto& e : nsf::Get<nsf::CollectionObject>(coll)->Entries()) byId[v][e.id] = e.values;
    NIFCloseCollection(coll);
  }
  ASSERT_EQ(byId[0].size(), 300u);
  EXPECT_EQ(byId[0], byId[1]);
  NSFDbClose(db);
}

TEST(NotesApiViews, SortedColumnsOrderMixedKeysTiesAndDescendingLikeTheKeysCompare) {
  // Key: descending over texts (without case), numbers (0 and -0 alike) and a missing value;
  // then an ascending number; full ties keep note ID order.
  const json keys[] = {"b", 2, "B", 0, -0.0, "a", nullptr, 2, "b"};
  const int nos[] = {5, 1, 5, 3, 2, 9, 0, 0, 4};
  json docs = json::array();
  for (int i = 0; i < 9; ++i) {
    json items = {{"Form", "Order"}, {"N", nos[i]}, {"Tag", std::to_string(i)}};
    if (!keys[i].is_null()) items["K"] = keys[i];
    docs.push_back({{"items", items}});
  }
  json views = json::array({{{"title", "Mixed"},
                             {"selection", "SELECT Form = \"Order\""},
                             {"columns", json::array({{{"item", "K"}, {"sorted", true}, {"descending", true}},
                                                      {{"item", "N"}, {"sorted", true}},
                                                      {{"item", "Tag"}}})}}});
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "m.nsf"}, {"documents", docs}, {"views", views}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("m.nsf", &db), 0);
  HCOLLECTION coll;
  ASSERT_EQ(NIFOpenCollection(db, db, Find(db, "Mixed"), 0, &coll), 0);
  std::vector<std::string> tags;
  for (const auto& e : ReadAll(coll)) tags.push_back(e.values.at(2));
  EXPECT_EQ(tags, (std::vector<std::string>{"8", "0", "2", "5", "7", "1", "4", "3", "6"}));
  NIFCloseCollection(coll);
  NSFDbClose(db);
}
