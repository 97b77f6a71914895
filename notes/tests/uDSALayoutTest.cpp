// Smart views and linked views stored as documents: chunks, access, listing, round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "NotesServicesTest.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlQuote.h"
#include "RtlServices.h"
#include "uCommonLNDB.h"
#include "uCoreNotesConsts.h"
#include "uDSALayout.h"
#include "uDSALinkViewData.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

const char* kAnn = "CN=Ann Lee/O=Acme";
const char* kBob = "CN=Bob Kay/O=Acme";

json World(bool withView) {
  json db = {{"path", "app.nsf"}};
  if (withView)
    db["views"] = json::array(
        {{{"title", "DSRudovididSmartViews"}, {"selection", "SELECT Form = \"$DSViewLayouts\" | Form = \"$DSLinkedViews\""}}});
  return json{{"user", "Ann Lee/Acme"}, {"databases", json::array({db})}};
}

// An XML text of at least n characters with Greek, CJK and an emoji in its attributes.
WideString BigLayout(size_t n) {
  WideString text = u"<LAYOUT Name=\"\u03A3\u03CD\u03BD\u03BF\u03BB\u03BF \u58F2\u4E0A \U0001F600\">";
  int i = 0;
  while (text.size() < n) text += u"<COLUMN Caption=\"\u0394\u03B5\u03BB\u03C4\u03B1 " + Utf8ToWide(std::to_string(i++)) + u" \u6771\u4EAC \U0001F680\"/>";
  return text + u"</LAYOUT>";
}

class StoredViews : public test::TNotesServicesTest {
 protected:
  void TearDown() override {
    NotesWorld::SetCurrentUser(kAnn);
    TNotesServicesTest::TearDown();
  }
  std::unique_ptr<TdsaLayoutRecord> Layout(const WideString& name, const WideString& view, const WideString& xml) {
    auto r = std::make_unique<TdsaLayoutRecord>();
    r->LayoutName = name;
    r->ViewName = view;
    r->SetLayoutXML(xml);
    r->SetPublicAccess();
    return r;
  }
};

}  // namespace

TEST(StoredChunks, SplitSizesAndBoundaries) {
  struct Case {
    size_t length;
    int count;
  };
  for (const Case& c : {Case{0, 0}, Case{15000, 0}, Case{15001, 2}, Case{30000, 2}, Case{30001, 3}}) {
    SCOPED_TRACE(c.length);
    std::vector<WideString> chunks;
    int count = -1;
    const WideString text(c.length, u'x');
    SplitIntoChunks(text, chunks, count);
    EXPECT_EQ(count, c.count);
    WideString joined;
    for (const auto& ch : chunks) {
      EXPECT_LE(ch.size(), kStoredTextChunk);
      joined += ch;
    }
    EXPECT_EQ(joined, text);
  }
  // A surrogate pair or a CR LF across the boundary moves whole into the next chunk.
  for (const WideString& pair : {WideString(u"\U0001F600"), WideString(u"\r\n")}) {
    WideString text = WideString(14999, u'a') + pair + WideString(20, u'b');
    std::vector<WideString> chunks;
    int count = 0;
    SplitIntoChunks(text, chunks, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(chunks[0].size(), 14999u);
    EXPECT_EQ(chunks[1].substr(0, 2), pair);
  }
}

TEST_F(StoredViews, BigNonAsciiLayoutRoundTripsAndFewerChunksLeaveNoStaleItem) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  auto rec = Layout(u"Big \u03A9", u"Sales \u00C4", BigLayout(40000));
  const WideString xml = rec->GetLayoutXML();
  ASSERT_GT(xml.size(), 40000u);
  ASSERT_TRUE(rec->Save(db));

  TdsaLayoutRecords list;
  EXPECT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"sales \u00C4"));
  ASSERT_EQ(list.Count(), 1);
  TdsaLayoutRecord* back = list.GetItem(0);
  EXPECT_EQ(back->GetLayoutXML(), xml);
  EXPECT_EQ(back->LayoutName, u"Big \u03A9");
  EXPECT_EQ(back->ViewName, u"Sales \u00C4");
  EXPECT_EQ(back->CreatedBy, kAnn);
  ASSERT_EQ(back->NoteID.size(), 8u);
  {
    auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(back->NoteID)));
    const int chunks = int((xml.size() + kStoredTextChunk - 1) / kStoredTextChunk);
    EXPECT_EQ(doc->GetItem("DSVNoOfDataFields")->GetNumber(), chunks);
    EXPECT_TRUE(doc->HasItem("DSVDataEXT" + std::to_string(chunks - 1)));
    EXPECT_EQ(doc->GetItem("DSVDataEXT1")->Flags() & iflag::Summary, 0);
    EXPECT_EQ(doc->GetItem("DSVVersion")->GetTextWide(), u"");
    EXPECT_NE(doc->GetItem("DocReaders")->Flags() & iflag::Readers, 0);
    EXPECT_NE(doc->GetItem("DocAuthors")->Flags() & iflag::ReadWriters, 0);
  }
  // Saved again, small: one chunk, count 0, the extension items gone.
  back->SetLayoutXML(u"<LAYOUT A=\"1\"/>");
  ASSERT_TRUE(back->Save(db));
  auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(back->NoteID)));
  EXPECT_EQ(doc->GetItem("DSVNoOfDataFields")->GetNumber(), 0);
  EXPECT_FALSE(doc->HasItem("DSVDataEXT1"));
  EXPECT_FALSE(doc->HasItem("DSVDataEXT2"));
  EXPECT_FALSE(doc->HasItem("DSVDataEXT3"));
  EXPECT_EQ(ReadChunkedText(*doc), back->GetLayoutXML());
}

TEST_F(StoredViews, ExactlyOneChunkKeepsCountZero) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  const WideString prefix = u"<L A=\"", suffix = u"\" />";
  auto rec = Layout(u"x", u"v", prefix + WideString(15000 - prefix.size() - suffix.size(), u'q') + suffix);
  ASSERT_EQ(rec->GetLayoutXML().size(), 15000u);
  ASSERT_TRUE(rec->Save(db));
  TdsaLayoutRecords list;
  ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"V"));
  ASSERT_EQ(list.Count(), 1);
  auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(list.GetItem(0)->NoteID)));
  EXPECT_EQ(doc->GetItem("DSVNoOfDataFields")->GetNumber(), 0);
  EXPECT_FALSE(doc->HasItem("DSVDataEXT1"));
}

TEST_F(StoredViews, ChunkReadingRules) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  auto doc = db.NewDocument();
  doc->GetItem("DSVData")->SetTextWide(u"<a>\r\nb</a>");
  EXPECT_EQ(ReadChunkedText(*doc), u"<a>\r\nb</a>");  // no count: as stored
  doc->GetItem("DSVNoOfDataFields")->SetText("x");
  EXPECT_EQ(ReadChunkedText(*doc), u"<a>\r\nb</a>");
  doc->GetItem("DSVNoOfDataFields")->SetNumber(3);
  doc->GetItem("DSVDataEXT2")->SetTextWide(u"c\r\nd");  // EXT1 missing: skipped
  EXPECT_EQ(ReadChunkedText(*doc), u"<a>b</a>cd");
}

TEST_F(StoredViews, AccessListingForTwoUsers) {
  test::TNotesTestWorld world(World(true));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  Layout(u"Public", u"Sales", u"<L/>")->Save(db);
  auto priv = Layout(u"Ann only", u"Sales", u"<L/>");
  priv->SetPrivateAccess();
  priv->Save(db);
  auto custom = Layout(u"For Bob", u"Sales", u"<L/>");
  TStringList readers, authors;
  readers.Add(kBob);
  authors.Add(kBob);
  custom->SetCustomAccess(readers, authors);
  ASSERT_EQ(custom->Readers.Count(), 2);
  EXPECT_EQ(custom->Readers.Get(1), "[ReportAdmin]");
  custom->Save(db);
  Layout(u"Other view", u"Orders", u"<L/>")->Save(db);

  auto names = [](const TdsaLayoutRecords& l) {
    std::vector<WideString> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.GetItem(i)->LayoutName);
    std::sort(out.begin(), out.end());
    return out;
  };
  TdsaLayoutRecords list;
  ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"SALES"));
  EXPECT_EQ(names(list), (std::vector<WideString>{u"Ann only", u"Public"}));
  EXPECT_TRUE(list.Exists(u"public", u"sales"));
  EXPECT_FALSE(list.Exists(u"public", u"orders"));
  EXPECT_GE(list.IndexOfName(u"ANN ONLY"), 0);

  NotesWorld::SetCurrentUser(kBob);
  ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"Sales"));
  EXPECT_EQ(names(list), (std::vector<WideString>{u"For Bob", u"Public"}));

  // Only a private view of somebody else: nothing listed, still found.
  NotesWorld::SetCurrentUser(kAnn);
  TdsaLayoutRecords none;
  EXPECT_FALSE(LoadSmartViews(none, u"", u"app.nsf", u"Nothing"));
  auto bobs = Layout(u"Bob alone", u"Secret", u"<L/>");
  bobs->Readers.Clear();
  bobs->Readers.Add(kBob);
  bobs->Authors.Assign(&bobs->Readers);
  bobs->Save(db);
  EXPECT_TRUE(LoadSmartViews(none, u"", u"app.nsf", u"Secret"));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(StoredViews, SaveIntoADeletedDocumentFailsAndABadCountRaises) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  ASSERT_TRUE(Layout(u"A", u"V", u"<L/>")->Save(db));
  TdsaLayoutRecords list;
  ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"V"));
  ASSERT_EQ(list.Count(), 1);
  TdsaLayoutRecord* rec = list.GetItem(0);
  {
    auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(rec->NoteID)));
    doc->GetItem("DSVNoOfDataFields")->SetText("many");
    doc->Save();
  }
  EXPECT_THROW(rec->Save(db), EConvertError);
  db.DeleteNote(NoteIDFromText(WideToUtf8(rec->NoteID)));
  EXPECT_FALSE(rec->Save(db));
}

TEST_F(StoredViews, LayoutThatIsNotXmlWarnsAndTextBeforeTheFirstTagIsDropped) {
  test::TNotesTestWorld world(World(false));
  TdsaLayoutRecord rec;
  rec.ReportTMP = u"R1";
  rec.SetLayoutXML(u"junk before <LAYOUT A=\"1\"/>");
  EXPECT_EQ(rec.Layout->DocumentElement().Name(), u"LAYOUT");
  EXPECT_TRUE(dialogs->shown.empty());
  rec.SetLayoutXML(u"<LAYOUT><broken></LAYOUT>");
  EXPECT_TRUE(rec.Layout->IsEmpty());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const WideString& text = dialogs->shown[0].text;
  EXPECT_NE(text.find(u"\r\nLayoutRecordR1\r\n<LAYOUT><broken></LAYOUT>"), WideString::npos);
  EXPECT_EQ(rec.GetLayoutXML(), u"");
}

TEST_F(StoredViews, LinkedViewsListEveryBaseViewAndStoreTheirNameTwice) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  for (const char16_t* base : {u"Orders", u"Customers"}) {
    TdsaLinkedViewRecord rec;
    rec.ViewName = base;
    rec.LinkedViewName = WideString(u"Link of ") + base;
    rec.SetDefinitionXML(BigLayout(20000));
    rec.SetPublicAccess();
    ASSERT_TRUE(rec.Save(db));
  }
  TdsaLinkedViewRecords list;
  ASSERT_TRUE(LoadLinkedViews(list, u"", u"app.nsf", u"whatever"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.NameExists(u"link of orders"));
  TdsaLinkedViewRecord expected;
  expected.SetDefinitionXML(BigLayout(20000));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list.GetItem(i)->GetDefinitionXML(), expected.GetDefinitionXML());
  auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(list.GetItem(0)->NoteID)));
  EXPECT_EQ(doc->GetItem("DSVReportTMP")->GetTextWide(), doc->GetItem("DSVLinkedViewName")->GetTextWide());
  EXPECT_EQ(doc->GetItem("DSVVersion")->GetTextWide(), u"4.0");
  EXPECT_FALSE(doc->HasItem("DSDefaultLayout"));
  EXPECT_FALSE(doc->HasItem("DSVCategoryName"));
  EXPECT_EQ(list.GetItem(0)->ReportTMP, list.GetItem(0)->LinkedViewName);
}

TEST_F(StoredViews, LinkedViewAccessRules) {
  test::TNotesTestWorld world(World(false));
  TdsaLinkedViewRecord rec;
  TStringList readers, authors;
  readers.Add("*");
  readers.Add("[reportadmin]");
  rec.SetCustomAccess(readers, authors);
  EXPECT_EQ(rec.Readers.Count(), 2);
  EXPECT_EQ(rec.Authors.Count(), 1);
  EXPECT_TRUE(rec.IsPublic());
  TdsaLayoutRecord layout;
  layout.SetCustomAccess(readers, authors);
  EXPECT_EQ(layout.Readers.Count(), 3);

  rec.SetPrivateAccess();
  EXPECT_TRUE(rec.IsPrivate());
  EXPECT_FALSE(rec.IsPublic());
  rec.Authors.Add("*");
  EXPECT_FALSE(rec.IsPrivate());
}

// A stored count no writer makes (huge, not finite, far below zero) is refused at once with a
// box naming the record and the note; the view still lists, with an empty layout, and the other
// smart views of the view load as usual.
TEST_F(StoredViews, ACountBeyondTheNotesItemsIsRefusedNamingTheRecord) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  ASSERT_TRUE(Layout(u"Good", u"Sales", u"<L A=\"1\"/>")->Save(db));
  auto bad = Layout(u"Bad one", u"Sales", BigLayout(20000));
  ASSERT_TRUE(bad->Save(db));
  TdsaLayoutRecords first;
  ASSERT_TRUE(LoadSmartViews(first, u"", u"app.nsf", u"Sales"));
  const int index = first.IndexOfName(u"Bad one");
  ASSERT_GE(index, 0);
  const NOTEID id = NoteIDFromText(WideToUtf8(first.GetItem(index)->NoteID));

  struct TCase {
    const char* label;
    std::function<void(TNotesItem&)> set;
    const char16_t* said;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<TCase> cases = {
      {"two billion", [](TNotesItem& it) { it.SetNumber(2000000000); }, u"more chunks than the note's"},
      {"two billion as text", [](TNotesItem& it) { it.SetText("2000000000"); }, u"more chunks than the note's"},
      {"minus 1e300", [](TNotesItem& it) { it.SetNumber(-1e300); }, u"not a number of chunks"},
      {"NaN", [](TNotesItem& it) { it.SetNumber(std::nan("")); }, u"not a number of chunks"},
      {"infinity", [inf](TNotesItem& it) { it.SetNumber(inf); }, u"not a number of chunks"},
      {"minus infinity", [inf](TNotesItem& it) { it.SetNumber(-inf); }, u"not a number of chunks"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    {
      auto doc = TNotesDocument::Open(&db, id);
      c.set(*doc->GetItem("DSVNoOfDataFields"));
      doc->Save();
    }
    dialogs->shown.clear();
    TdsaLayoutRecords list;
    ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"Sales"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.GetItem(list.IndexOfName(u"Bad one"))->Layout->IsEmpty());
    EXPECT_FALSE(list.GetItem(list.IndexOfName(u"Good"))->Layout->IsEmpty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const WideString& text = dialogs->shown[0].text;
    EXPECT_NE(text.find(u"smart view \"Bad one\""), WideString::npos) << WideToUtf8(text);
    EXPECT_NE(text.find(u"DSVNoOfDataFields of note " + Utf8ToWide(NoteIDToText(id))), WideString::npos);
    EXPECT_NE(text.find(c.said), WideString::npos) << WideToUtf8(text);
  }
  // Saving over such a count rewrites the chunks and leaves no stale extension item.
  auto again = std::make_unique<TdsaLayoutRecord>(Utf8ToWide(NoteIDToText(id)));
  again->ViewName = u"Sales";
  again->LayoutName = u"Bad one";
  again->SetLayoutXML(u"<L B=\"2\"/>");
  again->SetPublicAccess();
  {
    auto doc = TNotesDocument::Open(&db, id);
    doc->GetItem("DSVNoOfDataFields")->SetNumber(2000000000);
    doc->Save();
  }
  ASSERT_TRUE(again->Save(db));
  auto doc = TNotesDocument::Open(&db, id);
  EXPECT_EQ(doc->GetItem("DSVNoOfDataFields")->GetNumber(), 0);
  EXPECT_FALSE(doc->HasItem("DSVDataEXT1"));
  EXPECT_EQ(ReadChunkedText(*doc), u"<L B=\"2\" />");
}

// The same bound holds for linked views, which share the storage.
TEST_F(StoredViews, ALinkedViewWithAHugeCountIsRefusedNamingIt) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  TdsaLinkedViewRecord rec;
  rec.ViewName = u"Orders";
  rec.LinkedViewName = u"Link A";
  rec.SetDefinitionXML(BigLayout(20000));
  rec.SetPublicAccess();
  ASSERT_TRUE(rec.Save(db));
  TdsaLinkedViewRecords list;
  ASSERT_TRUE(LoadLinkedViews(list, u"", u"app.nsf", u""));
  ASSERT_EQ(list.Count(), 1);
  {
    auto doc = TNotesDocument::Open(&db, NoteIDFromText(WideToUtf8(list.GetItem(0)->NoteID)));
    doc->GetItem("DSVNoOfDataFields")->SetNumber(2147483647.0);
    doc->Save();
  }
  ASSERT_TRUE(LoadLinkedViews(list, u"", u"app.nsf", u""));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.GetItem(0)->Definition->IsEmpty());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(dialogs->shown[0].text.find(u"linked view \"Link A\""), WideString::npos);
}

// Line breaks inside element text (multi-line formulas) survive storage at every size: below one
// chunk, at the seam, and over many chunks whose reading drops every CR LF.
TEST_F(StoredViews, MultiLineElementTextRoundTripsAtEverySize) {
  test::TNotesTestWorld world(World(false));
  TNotesDatabase db;
  db.Open(u"", u"app.nsf");
  const WideString formula = u"IF a > 1\nTHEN \"x\"\r\nELSE\n\n  b";
  for (size_t size : {size_t(200), size_t(14990), size_t(15010), size_t(45000)}) {
    SCOPED_TRACE(size);
    TXmlDocument model;
    TXmlNode root = model.CreateDocumentElement(u"LAYOUT");
    while (model.SaveToWide().size() < size) {
      TXmlNode col = root.AppendElement(u"COLUMN");
      col.SetAttribute(u"Caption", u"two\nlines");
      col.AppendElement(u"FORMULA").SetText(formula);
    }
    auto rec = Layout(u"Lines", u"Sales", model.SaveToWide());
    const WideString before = rec->GetLayoutXML();
    ASSERT_TRUE(rec->Save(db));
    TdsaLayoutRecords list;
    ASSERT_TRUE(LoadSmartViews(list, u"", u"app.nsf", u"Sales"));
    ASSERT_EQ(list.Count(), 1);
    TdsaLayoutRecord* back = list.GetItem(0);
    EXPECT_TRUE(back->GetLayoutXML() == before) << "the layout text changed";
    const auto formulas = back->Layout->Root().GetElementsByTagName(u"FORMULA");
    ASSERT_FALSE(formulas.empty());
    // The model normalises CR LF to LF when it reads; what was one line break stays one.
    for (const TXmlNode& f : formulas) ASSERT_EQ(f.Text(), u"IF a > 1\nTHEN \"x\"\nELSE\n\n  b");
    for (const TXmlNode& c : back->Layout->Root().GetElementsByTagName(u"COLUMN"))
      ASSERT_EQ(c.GetAttribute(u"Caption"), u"two\nlines");
    db.DeleteNote(NoteIDFromText(WideToUtf8(back->NoteID)));
  }
}

// A message quotes at most the start of a layout that is not XML.
TEST_F(StoredViews, TheWarningQuotesOnlyTheStartOfTheText) {
  test::TNotesTestWorld world(World(false));
  TdsaLayoutRecord rec;
  WideString deep;
  for (int i = 0; i < 100000; ++i) deep += u"<a>";
  for (int i = 0; i < 100000; ++i) deep += u"</a>";
  rec.SetLayoutXML(deep);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const WideString& text = dialogs->shown[0].text;
  EXPECT_NE(text.find(u"nested deeper than"), WideString::npos);
  EXPECT_LT(text.size(), 600u);
  EXPECT_NE(text.find(deep.substr(0, kMessageQuoteChars) + u"..."), WideString::npos);
}
