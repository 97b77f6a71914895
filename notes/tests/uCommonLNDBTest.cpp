// The concrete database object: opening, views, servers, user name, access levels, cache
// documents and document URLs, over fixture worlds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "MorClasses.h"
#include "NotesFileFixtures.h"
#include "NotesServicesTest.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "uCommonLNDB.h"
#include "uCoreNotesConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

json World(const json& ini = json::object()) {
  json acl = {{"-Default-", 0}};
  json dbs = json::array();
  dbs.push_back({{"path", "cache.nsf"}});
  dbs.push_back({{"path", "names.nsf"}, {"stock", "names"}, {"connections", {"Srv/Acme", "Mail/Acme"}}});
  dbs.push_back({{"path", "pernames.nsf"}, {"stock", "names"}, {"connections", {"Only/Acme"}}});
  dbs.push_back({{"path", "ft.nsf"}, {"fulltext", true}});
  dbs.push_back({{"path", "views.nsf"},
                 {"replica", "0011223344556677"},
                 {"documents", json::array({{{"items", {{"Form", "Order"}}}}})},
                 {"views", json::array({{{"title", "Lookup"}, {"selection", "SELECT @All"}},
                                        {{"title", "(Lookup)"}, {"selection", "SELECT @All"}}})}});
  for (int level = 0; level <= 6; ++level)
    dbs.push_back({{"path", "acl" + std::to_string(level) + ".nsf"},
                   {"acl", {{"-Default-", 0}, {"Ann Lee/Acme", level}}}});
  json w = {{"user", "Ann Lee/Acme"}, {"servers", {{"Down/Acme", {{"status", 7287}}}}}, {"databases", dbs}};
  if (!ini.empty()) w["ini"] = ini;
  return w;
}

class CommonLNDB : public test::TCommonLNDBServicesTest {
 protected:
  std::string Temp(const std::string& name) { return tmp.Path() + "/" + name; }
  test::TTempDir tmp;
};

}  // namespace

TEST_F(CommonLNDB, OpensOnceAndReopensOnlyForAnotherDatabase) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  EXPECT_FALSE(db.DBIsOpen());
  db.OpenDB(u"", u"cache.nsf");
  ASSERT_TRUE(db.DBIsOpen());
  TNotesDatabase* first = db.NotesDB();
  DBHANDLE handle = first->Handle();
  db.DBOpen();
  EXPECT_EQ(db.NotesDB()->Handle(), handle);
  // "Local" is the local server: nothing to do.
  db.SetServerDB(u"Local", u"CACHE.nsf");
  EXPECT_TRUE(db.DBIsOpen());
  db.DBOpen();
  EXPECT_EQ(db.NotesDB()->Handle(), handle);
  db.SetServerDB(u"", u"ft.nsf");
  EXPECT_FALSE(db.DBIsOpen());
  db.DBOpen();
  EXPECT_TRUE(db.DBIsOpen());
  EXPECT_EQ(db.NotesDB()->Path(), u"ft.nsf");
  EXPECT_TRUE(db.DBIsIndexed());
  db.OpenDB(u"", u"cache.nsf");
  EXPECT_FALSE(db.DBIsIndexed());
  db.DBFree();
  EXPECT_EQ(db.NotesDB(), nullptr);
  EXPECT_TRUE(db.FDatabase.empty());
}

TEST_F(CommonLNDB, FailedOpenRaisesTheClientError) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  EXPECT_THROW(db.OpenDB(u"", u"missing.nsf"), ELotusNotes);
  EXPECT_FALSE(db.DBIsOpen());
}

TEST_F(CommonLNDB, ListsViewsWithoutHiddenOnesUnlessAsked) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  db.OpenDB(u"", u"views.nsf");
  TWideStringList views;
  views.Add(u"stale");
  db.GetListOfViews(views, false);
  ASSERT_EQ(views.Count(), 1);
  EXPECT_EQ(views.Get(0), u"Lookup");
  db.GetListOfViews(views, true);
  EXPECT_EQ(views.Count(), 2);
  EXPECT_GE(views.IndexOf(u"(Lookup)"), 0);
}

TEST_F(CommonLNDB, ServersComeFromTheAddressBookWithLocalFirst) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  db.OpenDB(u"", u"names.nsf");
  TWideStringList servers;
  EXPECT_EQ(db.DBNames_GetListOfservers(servers), 0);
  ASSERT_EQ(servers.Count(), 3);
  EXPECT_EQ(servers.Get(0), u"Local");
  EXPECT_GE(servers.IndexOf(u"Srv/Acme"), 1);
  EXPECT_GE(servers.IndexOf(u"Mail/Acme"), 1);
  // A database without the view lists nothing.
  TCommonLNDB other;
  other.OpenDB(u"", u"cache.nsf");
  TWideStringList none;
  EXPECT_EQ(other.DBNames_GetListOfservers(none), -1);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CommonLNDB, AddressBookIsTheFirstNamesEntryContainingNamesNsf) {
  struct Case {
    const char* names;
    const char* expected;
  };
  for (const Case& c : {Case{"pernames.nsf, names.nsf, other.nsf", "pernames.nsf"}, Case{"other.nsf", "names.nsf"},
                        Case{"", "names.nsf"}}) {
    SCOPED_TRACE(c.names);
    test::TNotesTestWorld world(World(json{{"NAMES", c.names}}));
    ShutdownCoreCommonConsts();
    StartupCoreNotesConsts();
    TCommonLNDB* book = gDBNamesL();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->NotesDB()->Path(), Utf8ToWide(c.expected));
    EXPECT_EQ(gDBNamesL(), book);
    ShutdownCommonLNDB();
  }
}

TEST_F(CommonLNDB, UserNameAndItsForms) {
  test::TNotesTestWorld world(World());
  EXPECT_EQ(TCommonLNDB::GetCurrentUserName(), "CN=Ann Lee/O=Acme");
  EXPECT_EQ(TCommonLNDB::TranslateUserName("CN=Ann Lee/O=Acme", true), "Ann Lee/Acme");
  EXPECT_EQ(TCommonLNDB::TranslateUserName("CN=Ann Lee/O=Acme", false), "Ann Lee");
  EXPECT_EQ(TCommonLNDB::TranslateUserName("Bob", false), "Bob");
}

TEST_F(CommonLNDB, AccessLevelsFromTheAccessList) {
  test::TNotesTestWorld world(World());
  for (int level = 0; level <= 6; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(TCommonLNDB::GetAccessLevelForDB(u"", Utf8ToWide("acl" + std::to_string(level) + ".nsf")), level);
  }
  EXPECT_THROW(TCommonLNDB::GetAccessLevelForDB(u"", u"missing.nsf"), ELotusNotes);
}

TEST_F(CommonLNDB, CacheDocumentStoreExtractReplace) {
  test::TNotesTestWorld world(World());
  const std::string source = Temp("Report.dozo");
  WriteTextFile(source, std::string("first\0content", 13));
  TCommonLNDB db;
  db.OpenDB(u"", u"cache.nsf");
  const AnsiString id = db.DBCache_SaveAttachment(source);
  ASSERT_EQ(id.size(), 8u);
  EXPECT_TRUE(db.NoteExists(id));
  {
    auto doc = TNotesDocument::Open(db.NotesDB(), NoteIDFromText(id));
    EXPECT_EQ(doc->GetItem("Form")->GetText(), "$DSMailData");
    for (const char* item : {"DocReaders", "DocAuthors"}) {
      TStringList names;
      doc->GetItem(item)->GetTextList(names);
      ASSERT_EQ(names.Count(), 2) << item;
      EXPECT_EQ(names.Get(0), "ReportAdmin");
      EXPECT_EQ(names.Get(1), "CN=Ann Lee/O=Acme");
      EXPECT_EQ(doc->GetItem(item)->Flags() & kCacheAccessItemFlags, kCacheAccessItemFlags) << item;
    }
    ASSERT_EQ(doc->AttachmentCount(), 1);
    EXPECT_EQ(doc->AttachmentName(0), u"Report.dozo");
  }
  // Extract finds the attachment in another letter case.
  const std::string out = Temp("REPORT.DOZO");
  EXPECT_TRUE(db.DBCache_ExtractAttachment(id, out));
  EXPECT_EQ(ReadTextFile(out), std::string("first\0content", 13));
  EXPECT_FALSE(db.DBCache_ExtractAttachment(id, Temp("other.dozo")));
  EXPECT_FALSE(fs::exists(Temp("other.dozo")));
  EXPECT_FALSE(db.DBCache_ExtractAttachment("", out));

  // Replace keeps the document and swaps the file.
  WriteTextFile(source, "second");
  EXPECT_EQ(db.DBCache_ReplaceAttachment(source, id), id);
  EXPECT_TRUE(db.DBCache_ExtractAttachment(id, out));
  EXPECT_EQ(ReadTextFile(out), "second");
  EXPECT_EQ(db.DBCache_ReplaceAttachment(source, ""), "");
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CommonLNDB, ReplaceRemovesEveryAttachmentAndRecreatesADeletedDocument) {
  test::TNotesTestWorld world(World());
  const std::string a = Temp("a.dozo"), b = Temp("b.dozo"), c = Temp("c.dozo");
  WriteTextFile(a, "A");
  WriteTextFile(b, "B");
  WriteTextFile(c, "C");
  TCommonLNDB db;
  db.OpenDB(u"", u"cache.nsf");
  const AnsiString id = db.DBCache_SaveAttachment(a);
  {
    auto doc = TNotesDocument::Open(db.NotesDB(), NoteIDFromText(id));
    doc->AttachFile(Utf8ToWide(b), u"");
    doc->Save();
  }
  {
    auto doc = TNotesDocument::Open(db.NotesDB(), NoteIDFromText(id));
    ASSERT_EQ(doc->AttachmentCount(), 2);
  }
  EXPECT_EQ(db.DBCache_ReplaceAttachment(c, id), id);
  {
    auto doc = TNotesDocument::Open(db.NotesDB(), NoteIDFromText(id));
    ASSERT_EQ(doc->AttachmentCount(), 1);
    EXPECT_EQ(doc->AttachmentName(0), u"c.dozo");
  }
  db.NotesDB()->DeleteNote(NoteIDFromText(id));
  EXPECT_FALSE(db.NoteExists(id));
  const AnsiString fresh = db.DBCache_ReplaceAttachment(a, id);
  ASSERT_EQ(fresh.size(), 8u);
  EXPECT_NE(fresh, id);
  EXPECT_TRUE(db.NoteExists(fresh));
}

// The index names a document the cache database never had (a cache database made anew): the
// restore finds nothing, quietly, and the next store makes a new document.
TEST_F(CommonLNDB, ADocumentTheCacheNeverHadIsNoFileAndItsReplacementIsANewDocument) {
  test::TNotesTestWorld world(World());
  const std::string a = Temp("a.dozo");
  WriteTextFile(a, "A");
  TCommonLNDB db;
  db.OpenDB(u"", u"cache.nsf");
  const AnsiString lost = "00FFFF00";
  EXPECT_FALSE(db.NoteExists(lost));
  EXPECT_FALSE(db.DBCache_ExtractAttachment(lost, Temp("out.dozo")));
  const AnsiString fresh = db.DBCache_ReplaceAttachment(a, lost);
  ASSERT_EQ(fresh.size(), 8u);
  EXPECT_NE(fresh, lost);
  EXPECT_TRUE(db.DBCache_ExtractAttachment(fresh, Temp("A.DOZO")));
  EXPECT_EQ(ReadTextFile(Temp("A.DOZO")), "A");
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CommonLNDB, SavingAMissingFileShowsTheWarningAndGivesNoID) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  db.OpenDB(u"", u"cache.nsf");
  EXPECT_EQ(db.DBCache_SaveAttachment(Temp("none.dozo")), "");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text.rfind(u"#10: File to be attached does not exist: ", 0), 0u);
  const std::string a = Temp("a.dozo");
  WriteTextFile(a, "A");
  const AnsiString id = db.DBCache_SaveAttachment(a);
  EXPECT_EQ(db.DBCache_ReplaceAttachment(Temp("none.dozo"), id), "");
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[1].text.rfind(u"#11: ", 0), 0u);
}

TEST_F(CommonLNDB, NoteIDTexts) {
  EXPECT_EQ(NoteIDFromText("1F2a"), 0x1F2Au);
  EXPECT_EQ(NoteIDFromText("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(NoteIDToText(0x1F2A), "00001F2A");
  for (const char* bad : {"", "xyz", "12G4", "123456789", "-1"}) {
    SCOPED_TRACE(bad);
    try {
      NoteIDFromText(bad);
      ADD_FAILURE() << "no error";
    } catch (const ELotusNotes& e) {
      EXPECT_EQ(e.Message(), u"Invalid NoteID: " + Utf8ToWide(bad));
    }
  }
}

TEST_F(CommonLNDB, DocumentURLs) {
  test::TNotesTestWorld world(World());
  TCommonLNDB db;
  db.OpenDB(u"", u"views.nsf");
  TNotesView* view = db.NotesDB()->FindView(u"Lookup");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Count(), 1);
  const AnsiString id = NoteIDToText(view->GetNoteID(0));
  UNID unid{};
  TNotesDocument::Open(db.NotesDB(), view->GetNoteID(0))->GetUNID(unid);
  char doc[40];
  std::snprintf(doc, sizeof doc, "%08X%08X%08X%08X", unid.File.Innards[1], unid.File.Innards[0],
                unid.Note.Innards[1], unid.Note.Innards[0]);
  DBREPLICAINFO info{};
  db.NotesDB()->GetReplicaInfo(info);
  char replica[20];
  std::snprintf(replica, sizeof replica, "%08X%08X", info.ID.Innards[1], info.ID.Innards[0]);
  EXPECT_EQ(db.GenOpenLnDocCmd(id), "Notes:///" + std::string(replica) + "/0/" + doc + "?OpenDocument");
  EXPECT_EQ(std::string(replica), "0011223344556677");
  // A missing document gives no URL and no box.
  EXPECT_EQ(db.GenOpenLnDocCmd("7FFFFFF0"), "");
  EXPECT_TRUE(dialogs->shown.empty());

  EXPECT_EQ(TCommonLNDB::GenOpenLnDocCmdHTML(u"", u"views.nsf", id),
            "http:///views.nsf/0/" + std::string(doc) + "?OpenDocument");
  for (const char16_t* server : {u"a b", u"x?y", u"h#", u"u@h", u"a\\b"})
    EXPECT_THROW(TCommonLNDB::GenOpenLnDocCmdHTML(server, u"views.nsf", id), ELotusNotes);
  EXPECT_THROW(TCommonLNDB::GenOpenLnDocCmdHTML(u"", u"views.nsf", "7FFFFFF0"), ELotusNotes);

  // An unreachable server: no URL, and the connection box.
  TCommonLNDB down;
  down.SetServerDB(u"Down/Acme", u"views.nsf");
  EXPECT_EQ(down.GenOpenLnDocCmd(id), "");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Connection to the Server cannot be established. Please try again later.");
}

TEST_F(CommonLNDB, CommonLNDBNeedsTheRegisteredClass) {
  test::TNotesTestWorld world(World());
  RegisterLNDBClasses(TCustomLNDB::StaticClass(), TCustomLNDBThread::StaticClass());
  try {
    dozo::CommonLNDB();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Global TCommonLNDB is not initialized properly.");
  }
  ShutdownCustomLNDB();
  StartupCommonLNDB();
  EXPECT_EQ(dozo::CommonLNDB(), gLNDB());
}
