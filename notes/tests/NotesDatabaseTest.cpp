// Databases: open with the mail defaults, local retry, cancel and the failure suffix; replica
// information, documents; the user, mail settings, address books and directory listings.
#include <gtest/gtest.h>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

json World() {
  return json{
      {"user", "Ann Lee/Acme"},
      {"ini", {{"MailFile", "mail\\ann.nsf"}, {"MailServer", "CN=Down/O=Acme"}, {"NAMES", "names.nsf"}}},
      {"servers",
       {{"Srv/Acme", {{"directory", "srv"}, {"databases", json::array({{{"path", "apps/crm.nsf"}, {"title", "CRM"}}})}}},
        {"Down/Acme", {{"status", 0x1C77}}}}},
      {"databases",
       json::array({{{"path", "mail/ann.nsf"}, {"title", "Ann's mail"}},
                    {{"path", "sales.nsf"}, {"title", "Sales"}, {"replica", "0011223344556677"}},
                    {{"path", "b.nsf"}, {"title", "alpha"}},
                    {{"path", "hash.nsf"}, {"title", "#hash"}},
                    {{"path", "tmpl.ntf"}, {"title", "A template"}},
                    {{"path", "sub/inner.nsf"}, {"title", "Inner"}},
                    {{"path", "names.nsf"}, {"title", "Address Book"}}})}};
}

class NotesDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
  }
  void TearDown() override { EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u); }
  dozo::test::TNotesTestWorld world_{World()};
};

std::string OpenFailure(TNotesDatabase& db, const WideString& server, const WideString& path) {
  try {
    db.Open(server, path);
  } catch (const ELotusNotes& e) {
    return e.what();
  }
  return "opened";
}

}  // namespace

TEST_F(NotesDatabaseTest, OpenLocalAndOnAServer) {
  TNotesDatabase db;
  EXPECT_TRUE(db.Open(u"local", u"sales.nsf"));  // "Local" in any case is the local server
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(db.Server(), u"");
  DBREPLICAINFO info;
  db.GetReplicaInfo(info);
  EXPECT_EQ(info.ID.Innards[1], 0x00112233u);
  EXPECT_EQ(info.ID.Innards[0], 0x44556677u);
  EXPECT_TRUE(db.Open(u"CN=Srv/O=Acme", u"apps\\crm.nsf"));
  EXPECT_EQ(db.Server(), u"Srv/Acme");  // abbreviated
  db.SetPath(u"apps\\crm.nsf");         // the same: stays open
  EXPECT_TRUE(db.IsOpen());
  db.SetPath(u"other.nsf");
  EXPECT_FALSE(db.IsOpen());
  db.SetPath(u"apps\\crm.nsf");
  db.SetActive(true);
  EXPECT_TRUE(db.IsOpen());
  db.SetServer(u"");
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(NotesDatabaseTest, MailDefaultsRetryLocallyWhenTheMailServerFails) {
  TNotesDatabase db;
  EXPECT_TRUE(db.Open(u"", u""));
  EXPECT_EQ(db.Server(), u"");  // the local copy of the mail file
  EXPECT_EQ(db.Path(), u"mail\\ann.nsf");
  char path[256];
  EXPECT_EQ(NSFDbPathGet(db.Handle(), path, sizeof path, nullptr, 0), 0);
  EXPECT_EQ(std::string(path), "mail\\ann.nsf");
}

TEST_F(NotesDatabaseTest, CancelAndFailuresCarryTheServerAndPath) {
  TNotesDatabase db;
  NotesWorld::CancelNextOpen();
  try {
    db.Open(u"", u"sales.nsf");
    ADD_FAILURE() << "no exception";
  } catch (const ELnUserCancel& e) {
    EXPECT_EQ(e.Code(), -1);
    EXPECT_EQ(std::string(e.what()), "User cancelled Notes session (sales.nsf)");
  }
  EXPECT_EQ(OpenFailure(db, u"", u"nope.nsf"), "Error $0103:File does not exist (nope.nsf)");
  EXPECT_EQ(OpenFailure(db, u"Down/Acme", u"x.nsf"),
            "Error $1C77:Server cannot be reached (Down/Acme, Down/Acme!!x.nsf)");
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(NotesDatabaseTest, NewAndDeletedDocuments) {
  TNotesDatabase db;
  db.Open(u"", u"b.nsf");
  NOTEID id;
  {
    std::unique_ptr<TNotesDocument> doc = db.NewDocument();
    doc->GetItem("Form")->SetText("X");
    doc->Save();
    id = doc->NoteID();
  }
  EXPECT_FALSE(TNotesDocument::Open(&db, id)->Deleted());
  db.DeleteNote(id);
  EXPECT_TRUE(TNotesDocument::Open(&db, id)->Deleted());
}

TEST_F(NotesDatabaseTest, UserMailSettingsAndAddressBooks) {
  EXPECT_EQ(GetUserName(), "CN=Ann Lee/O=Acme");
  EXPECT_EQ(GetUserNameNative(), "CN=Ann Lee/O=Acme");
  EXPECT_EQ(GetMailFile(), "mail\\ann.nsf");
  EXPECT_EQ(GetMailServer(), "CN=Down/O=Acme");
  TStringList books;
  GetAddressBooks("", books, false);
  ASSERT_EQ(books.Count(), 1);
  EXPECT_EQ(books.Get(0), "names.nsf");
  books.Clear();
  GetAddressBooks("", books, true);
  ASSERT_EQ(books.Count(), 1);
  EXPECT_EQ(books.Get(0), "names.nsf=Address Book");
}

TEST_F(NotesDatabaseTest, DirectoryListsFoldersFirstThenDatabasesByTitle) {
  TNotesDirectory dir;
  TNotesDirEntry e;
  ASSERT_TRUE(dir.Open(u"", u"", e, TNotesDirectory::kFolders | TNotesDirectory::kAnyDatabase));
  std::vector<std::pair<std::string, std::string>> got;
  do got.emplace_back(WideToUtf8(e.Title) + (e.IsDir ? "/" : ""), WideToUtf8(e.Info));
  while (dir.Next(e));
  // Folders and databases of the one folder only (nothing below mail/ or sub/), folders first.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mail/", "mail"}, {"sub/", "sub"},
      {"hash.nsf", ""},  // an info that begins with "#" leaves nothing
      {"tmpl.ntf", "A template"}, {"names.nsf", "Address Book"}, {"b.nsf", "alpha"}, {"sales.nsf", "Sales"}};
  EXPECT_EQ(got, expected);
  // Flag 0 lists as flag 1 (databases and templates); flag 2 templates only; no folders.
  ASSERT_TRUE(dir.Open(u"Local", u"", e, 0));
  std::vector<std::string> titles;
  do titles.push_back(WideToUtf8(e.Title));
  while (dir.Next(e));
  EXPECT_NE(std::find(titles.begin(), titles.end(), "tmpl.ntf"), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "mail"), titles.end());
  ASSERT_TRUE(dir.Open(u"", u"", e, TNotesDirectory::kTemplates));
  EXPECT_EQ(e.Title, u"tmpl.ntf");
  EXPECT_FALSE(dir.Next(e));
  // A folder below, and a server's directory.
  ASSERT_TRUE(dir.Open(u"", u"sub", e, 1));
  EXPECT_EQ(e.Info, u"Inner");
  EXPECT_EQ(e.Title, u"inner.nsf");  // named below the listed folder
  ASSERT_TRUE(dir.Open(u"", u"SUB\\", e, 1));
  EXPECT_EQ(e.Title, u"inner.nsf");
  dir.Close();
  ASSERT_TRUE(dir.Open(u"Srv/Acme", u"apps", e, 1));
  EXPECT_EQ(e.Info, u"CRM");
  dir.Close();
  try {
    dir.Open(u"Down/Acme", u"", e, 1);
    ADD_FAILURE() << "listed an unreachable server";
  } catch (const ELotusNotes& ex) {
    EXPECT_EQ(ex.Code(), 0x1C77);
  }
}
