// The favourites file and the favourites dialog: users kept apart, captions from paths, saving
// twice, local files chosen by Browse, the OK rule, and a crash between write and rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AddinDialogTest.h"
#include "MorClasses.h"
#include "NotesWorld.h"
#include "RtlFileReplace.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uCoreCommonConsts.h"
#include "uDSAModifyDatabaseDlg.h"
#include "uDSASwitchTo.h"
#include "uLnBrowseDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

struct TRecordingOutput : IDebugOutput {
  std::vector<std::string> lines;
  void Output(const AnsiString& line) override { lines.push_back(line); }
};

class SwitchToTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["user"] = "CN=Ann Lee/O=Dozo";
    d["servers"] = {{"Srv/Dozo", {{"directory", "srv"}, {"databases", json::array({{{"path", "crm.nsf"}}})}}}};
    d["databases"] = json::array({{{"path", "sales.nsf"}, {"title", "Sales"}},
                                  {{"path", "apps\\hr.nsf"}, {"title", "HR"}},
                                  {{"path", "names.nsf"}, {"stock", "names"}}});
    MakeWorld(d);
    alerts.clear();
    SetPlatformAlertHandler([this](const WideString& t) { alerts.push_back(WideToUtf8(t)); });
  }
  void TearDown() override {
    SetPlatformAlertHandler(nullptr);
    TAddinDialogTest::TearDown();
  }
  static std::vector<std::string> List(const TWideStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(WideToUtf8(s.Get(i)));
    return out;
  }
  static void Fill(TWideStringList& servers, TWideStringList& dbs, TWideStringList& captions,
                   std::vector<std::array<const char16_t*, 3>> entries) {
    for (const auto& e : entries) {
      servers.Add(e[0]);
      dbs.Add(e[1]);
      captions.Add(e[2]);
    }
  }
  std::string FileText() const {
    std::ifstream in(SwitchToFileName());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> alerts;
};

}  // namespace

TEST_F(SwitchToTest, LastPathPartTakesTheTextAfterTheLastSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* part;
  } cases[] = {{u"apps\\hr.nsf", u"hr.nsf"}, {u"sales.nsf", u"sales.nsf"}, {u"a\\b\\", u""},
               {u"/home/ann/x.nsf", u"x.nsf"}, {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(LastPathPart(c.path), c.part) << WideToUtf8(c.path);
}

TEST_F(SwitchToTest, NoFileReadsNothingAndTheFirstSaveWritesTheWholeTree) {
  TWideStringList folders, servers, dbs, captions;
  EXPECT_FALSE(LoadSwitchTo(u"", u"sales.nsf", &folders, &servers, &dbs, &captions));
  folders.Add(u"Orders");
  folders.Add(u"");
  Fill(servers, dbs, captions, {{u"", u"sales.nsf", u"My sales"}, {u"Srv/Dozo", u"crm.nsf", u""}});
  SaveSwitchTo(u"", u"sales.nsf", &folders, nullptr, &servers, &dbs, &captions);
  TXmlDocument doc;
  doc.LoadFromFile(SwitchToFileName());
  EXPECT_EQ(doc.DocumentElement().Name(), u"SwitchToXML");
  TXmlNode user = doc.DocumentElement().FindChildElement(u"User");
  EXPECT_EQ(user.GetAttribute(u"Name"), u"CN=Ann Lee/O=Dozo");
  EXPECT_EQ(user.FindChildElement(u"Server").GetAttribute(u"DB"), u"sales.nsf");
  EXPECT_TRUE(user.FindChildElement(u"Server").FindChildElement(u"Views").IsNull());
  TWideStringList f2, s2, d2, c2;
  EXPECT_TRUE(LoadSwitchTo(u"", u"SALES.NSF", &f2, &s2, &d2, &c2));
  EXPECT_EQ(List(f2), (std::vector<std::string>{"Orders"}));  // an empty folder name is skipped
  EXPECT_EQ(List(s2), (std::vector<std::string>{"", "Srv/Dozo"}));
  EXPECT_EQ(List(d2), (std::vector<std::string>{"sales.nsf", "crm.nsf"}));
  // Without a caption the last part of the path shows.
  EXPECT_EQ(List(c2), (std::vector<std::string>{"My sales", "crm.nsf"}));
}

TEST_F(SwitchToTest, TwoUsersKeepTheirOwnListsInOneFile) {
  TWideStringList servers, dbs, captions;
  Fill(servers, dbs, captions, {{u"", u"sales.nsf", u"Ann's"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &servers, &dbs, &captions);
  NotesWorld::SetCurrentUser("CN=Bob Stone/O=Dozo");
  TWideStringList s2, d2, c2;
  EXPECT_FALSE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  TWideStringList bs, bd, bc;
  Fill(bs, bd, bc, {{u"Srv/Dozo", u"crm.nsf", u"Bob's"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &bs, &bd, &bc);
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  EXPECT_EQ(List(c2), (std::vector<std::string>{"Bob's"}));
  NotesWorld::SetCurrentUser("cn=ann lee/o=dozo");  // matched in lower case
  TWideStringList s3, d3, c3;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s3, &d3, &c3));
  EXPECT_EQ(List(c3), (std::vector<std::string>{"Ann's"}));
  NotesWorld::SetCurrentUser("CN=Ann Lee/O=Dozo");
}

TEST_F(SwitchToTest, SavingTwiceLeavesOneFavoritesWithExactlyTheListInOrder) {
  TWideStringList servers, dbs, captions;
  Fill(servers, dbs, captions, {{u"", u"a.nsf", u"A"}, {u"", u"b.nsf", u"B"}, {u"", u"c.nsf", u"C"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &servers, &dbs, &captions);
  servers.Delete(0);
  dbs.Delete(0);
  captions.Delete(0);
  servers.Exchange(0, 1);
  dbs.Exchange(0, 1);
  captions.Exchange(0, 1);
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &servers, &dbs, &captions);
  TXmlDocument doc;
  doc.LoadFromFile(SwitchToFileName());
  EXPECT_EQ(doc.DocumentElement().GetElementsByTagName(u"Favorites").size(), 1u);
  EXPECT_EQ(doc.DocumentElement().GetElementsByTagName(u"User").size(), 1u);
  TWideStringList s2, d2, c2;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  EXPECT_EQ(List(d2), (std::vector<std::string>{"c.nsf", "b.nsf"}));
  EXPECT_EQ(List(c2), (std::vector<std::string>{"C", "B"}));
  // Folders are stored only for a server and database the user has an element for.
  TWideStringList folders;
  folders.Add(u"F");
  SaveSwitchTo(u"", u"other.nsf", &folders, nullptr, nullptr, nullptr, nullptr);
  TWideStringList f2;
  EXPECT_FALSE(LoadSwitchTo(u"", u"other.nsf", &f2, nullptr, nullptr, nullptr));
  SaveSwitchTo(u"", u"sales.nsf", &folders, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", &f2, nullptr, nullptr, nullptr));
  EXPECT_EQ(List(f2), (std::vector<std::string>{"F"}));
}

TEST_F(SwitchToTest, AMalformedFileReadsEmptyIsKeptBesideAndIsNotOverwritten) {
  fs::create_directories(fs::path(SwitchToFileName()).parent_path());
  { std::ofstream(SwitchToFileName()) << "<SwitchToXML><User Name="; }
  TWideStringList s, d, c;
  EXPECT_FALSE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s, &d, &c));
  ASSERT_EQ(alerts.size(), 1u);
  const std::string aside = SwitchToFileName() + ".unreadable-1";
  ASSERT_TRUE(fs::exists(aside));
  std::ifstream in(aside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<SwitchToXML><User Name=");
  Fill(s, d, c, {{u"", u"sales.nsf", u"S"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &s, &d, &c);
  TWideStringList s2, d2, c2;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  EXPECT_EQ(List(c2), (std::vector<std::string>{"S"}));
}

TEST_F(SwitchToTest, ASecondUnreadableFileIsKeptBesideTheFirst) {
  fs::create_directories(fs::path(SwitchToFileName()).parent_path());
  for (const char* text : {"first <", "second <"}) {
    { std::ofstream(SwitchToFileName()) << text; }
    TWideStringList s, d, c;
    EXPECT_FALSE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s, &d, &c));
  }
  EXPECT_EQ(alerts.size(), 2u);
  for (const auto& [suffix, text] : {std::pair{".unreadable-1", "first <"}, std::pair{".unreadable-2", "second <"}}) {
    std::ifstream in(SwitchToFileName() + suffix);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << suffix;
  }
  EXPECT_FALSE(fs::exists(SwitchToFileName()));
}

// Lists inside lists, a user inside a list, a server inside a server: each entry is read once,
// and saving over such a file (which empties the outer lists) neither touches what emptying freed
// nor leaves more than the list in memory.
TEST_F(SwitchToTest, NestedListsAreReadOnceAndSavingOverThemKeepsExactlyTheList) {
  fs::create_directories(fs::path(SwitchToFileName()).parent_path());
  {
    std::ofstream(SwitchToFileName()) << R"(<SwitchToXML><User Name="CN=Ann Lee/O=Dozo">
      <Server Name="" DB="sales.nsf"><Folders><Folder Name="A"/><Folders><Folder Name="B"/>
          <Server Name="" DB="sales.nsf"><Folders><Folder Name="C"/></Folders></Server></Folders></Folders>
        <Server Name="" DB="SALES.NSF"><Folders><Folder Name="D"/></Folders></Server></Server>
      <Favorites><Favorite Name="" DB="a.nsf" DisplayName="A"/><Favorites><Favorite Name="" DB="b.nsf"/>
          <User Name="CN=Ann Lee/O=Dozo"><Favorites><Favorite DB="c.nsf"/></Favorites></User></Favorites></Favorites>
    </User></SwitchToXML>)";
  }
  TWideStringList folders, s, d, c;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", &folders, &s, &d, &c));
  EXPECT_EQ(List(d), (std::vector<std::string>{"a.nsf", "b.nsf", "c.nsf"}));
  EXPECT_EQ(List(c), (std::vector<std::string>{"A", "b.nsf", "c.nsf"}));
  EXPECT_EQ(List(folders), (std::vector<std::string>{"A", "B", "C", "D"}));
  TWideStringList s2, d2, c2, f2;
  Fill(s2, d2, c2, {{u"Srv/Dozo", u"x.nsf", u"X"}});
  f2.Add(u"F");
  SaveSwitchTo(u"", u"sales.nsf", &f2, &f2, &s2, &d2, &c2);
  TWideStringList folders3, s3, d3, c3;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", &folders3, &s3, &d3, &c3));
  EXPECT_EQ(List(d3), (std::vector<std::string>{"x.nsf"}));
  EXPECT_EQ(List(s3), (std::vector<std::string>{"Srv/Dozo"}));
  // The outer server's list and the inner server's own list.
  EXPECT_EQ(List(folders3), (std::vector<std::string>{"F", "F"}));
}

TEST_F(SwitchToTest, ACrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
  TWideStringList s, d, c;
  Fill(s, d, c, {{u"", u"sales.nsf", u"Old"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &s, &d, &c);
  const std::string before = FileText();
  {
    // A write that never reaches its rename (the process dies first).
    TReplacingFile half(SwitchToFileName());
    const std::string junk = "<SwitchToXML><User Name=\"x\">";
    half.Stream().Write(junk.data(), int32_t(junk.size()));
  }
  EXPECT_EQ(FileText(), before);
  TWideStringList s2, d2, c2;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  EXPECT_EQ(List(c2), (std::vector<std::string>{"Old"}));
}

TEST_F(SwitchToTest, ADatabaseChosenByBrowseOnTheLocalDiskIsStoredWithAnEmptyServer) {
  OnModal<TLnBrowseDlg>([this](TLnBrowseDlg& b) {
    TRecordingDialogService::Reply r;
    r.Text = Utf8ToWide(world->Data() + "/apps/hr.nsf");
    dialogs->QueueReply(r);
    b.BtBrowse->Click();
    b.BtOpen->Click();
  });
  auto out = std::make_shared<TRecordingOutput>();
  SetDebugOutput(out);
  gCCC()->FTraceOn = 1;
  WideString server = u"x", database = u"y";
  const bool added = AddFavoriteDB(server, database);
  gCCC()->FTraceOn = 0;
  SetDebugOutput(nullptr);
  ASSERT_TRUE(added);
  EXPECT_EQ(server, u"");
  EXPECT_EQ(database, u"apps/hr.nsf");
  const char* expected[] = {"Enter AddFavoriteDB calling LNBrowse dialog", "Check if mail DB", "Adding DB !!!apps/hr.nsf",
                            "Exit AddFavoriteDB calling LNBrowse dialog"};
  // In this order, among the lines the browse dialog and the client layer trace.
  size_t next = 0;
  for (const std::string& line : out->lines)
    if (next < std::size(expected) && line.find(expected[next]) != std::string::npos) ++next;
  EXPECT_EQ(next, std::size(expected)) << "missing: " << (next < std::size(expected) ? expected[next] : "");
  EXPECT_NE(out->lines.back().find(expected[std::size(expected) - 1]), std::string::npos);
}

// The client layer opens only what lies in its data folder: a favourite's path that climbs out
// of it, or names a file elsewhere, never opens and is never added.
TEST_F(SwitchToTest, PathsLeavingTheDataFolderNeverOpen) {
  const fs::path outside = fs::path(world->Data()).parent_path() / "outside.nsf";
  fs::copy_file(fs::path(world->Data()) / "sales.nsf", outside, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(CanOpenDB(u"", u"sales.nsf"));
  for (const WideString& path : {WideString(u"../outside.nsf"), WideString(u"apps/../../outside.nsf"),
                                 Utf8ToWide(outside.string())})
    EXPECT_FALSE(CanOpenDB(u"", path)) << WideToUtf8(path);
  OnModal<TLnBrowseDlg>([this, outside](TLnBrowseDlg& b) {
    TRecordingDialogService::Reply r;
    r.Text = Utf8ToWide(outside.string());
    dialogs->QueueReply(r);
    b.BtBrowse->Click();
    b.BtOpen->Click();
  });
  WideString server, database;
  EXPECT_FALSE(AddFavoriteDB(server, database));
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "Could not access DB.\r Please check whether you have sufficient rights to access it.");
  fs::remove(outside);
}

TEST_F(SwitchToTest, ADatabaseThatDoesNotOpenIsNotAdded) {
  OnModal<TLnBrowseDlg>([](TLnBrowseDlg& b) {
    b.EFileName->SetEditText(u"missing.nsf");
    b.BtOpen->Click();
  });
  WideString server = u"x", database = u"y";
  EXPECT_FALSE(AddFavoriteDB(server, database));
  EXPECT_EQ(server, u"x");
  EXPECT_EQ(database, u"y");
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "Could not access DB.\r Please check whether you have sufficient rights to access it.");
}

TEST_F(SwitchToTest, TheModifyDialogEnablesOKOnlyAfterApplyOrDelete) {
  TWideStringList s, d, c;
  Fill(s, d, c, {{u"", u"a.nsf", u"A"}, {u"Srv/Dozo", u"b.nsf", u"B"}, {u"", u"c.nsf", u"C"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &s, &d, &c);
  TDSAModifyDatabasedlg dlg;
  OnModal<TDSAModifyDatabasedlg>([](TDSAModifyDatabasedlg& m) {
    ASSERT_EQ(m.lvFavoritesDB->Count(), 3);
    EXPECT_EQ(m.SelectedIndex(), 0);
    EXPECT_EQ(m.edtCaption->EditText(), u"A");
    EXPECT_EQ(m.edtDatabasePath->Hint(), u"a.nsf");
    m.btnListDown->Click();
    EXPECT_EQ(m.SelectedIndex(), 1);
    EXPECT_EQ(m.lvFavoritesDB->Item(1)->Caption(), u"A");
    EXPECT_EQ(m.edtServer->EditText(), u"");
    EXPECT_FALSE(m.btnOk->Enabled());
    m.btnListUp->Click();
    m.btnListDown->Click();
    m.btnListDown->Click();  // now last
    EXPECT_EQ(m.SelectedIndex(), 2);
    m.btnListDown->Click();  // stays
    EXPECT_EQ(m.SelectedIndex(), 2);
    EXPECT_FALSE(m.btnOk->Enabled());
    m.lvFavoritesDB->ClearSelection();
    m.lvFavoritesDB->Item(0)->SetSelected(true);  // B
    EXPECT_EQ(m.edtServer->EditText(), u"Srv/Dozo");
    m.actDelete->Execute();
    EXPECT_TRUE(m.btnOk->Enabled());
    EXPECT_EQ(m.lvFavoritesDB->Count(), 2);
    m.btnOk->Click();
  });
  EXPECT_TRUE(dlg.Execute(u"", u"sales.nsf"));
  TWideStringList s2, d2, c2;
  EXPECT_TRUE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  EXPECT_EQ(List(c2), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(List(s2), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(List(d2), (std::vector<std::string>{"c.nsf", "a.nsf"}));
}

TEST_F(SwitchToTest, DeletingTheLastFavouriteEmptiesTheEditsAndSavesAnEmptyList) {
  TWideStringList s, d, c;
  Fill(s, d, c, {{u"Srv/Dozo", u"a.nsf", u"A"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &s, &d, &c);
  TDSAModifyDatabasedlg dlg;
  OnModal<TDSAModifyDatabasedlg>([](TDSAModifyDatabasedlg& m) {
    EXPECT_EQ(m.edtServer->EditText(), u"Srv/Dozo");
    m.actDelete->Execute();
    EXPECT_EQ(m.lvFavoritesDB->Count(), 0);
    for (TEdit* e : {m.edtCaption, m.edtServer, m.edtDatabasePath}) EXPECT_EQ(e->EditText(), u"");
    EXPECT_FALSE(m.btnApply->Enabled());
    EXPECT_TRUE(m.btnOk->Enabled());
    m.actDelete->Execute();  // nothing selected: nothing happens
    m.btnOk->Click();
  });
  EXPECT_TRUE(dlg.Execute(u"", u"sales.nsf"));
  TWideStringList s2, d2, c2;
  EXPECT_FALSE(LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2));
  TXmlDocument doc;
  doc.LoadFromFile(SwitchToFileName());
  EXPECT_EQ(doc.DocumentElement().GetElementsByTagName(u"Favorites").size(), 1u);
  EXPECT_TRUE(doc.DocumentElement().GetElementsByTagName(u"Favorite").empty());
}

TEST_F(SwitchToTest, ApplyRenamesUnlessAnotherFavouriteHasTheCaptionAndCancelKeepsTheFile) {
  TWideStringList s, d, c;
  Fill(s, d, c, {{u"", u"a.nsf", u"A"}, {u"", u"b.nsf", u"B"}});
  SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &s, &d, &c);
  const std::string before = FileText();
  TDSAModifyDatabasedlg dlg;
  OnModal<TDSAModifyDatabasedlg>([](TDSAModifyDatabasedlg& m) {
    m.edtCaption->SetFocus();
    for (int i = 0; i < 200 && !m.edtCaption->Focused(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(m.edtCaption->Focused());
    m.edtCaption->SetEditText(u"b");
    EXPECT_FALSE(m.btnApply->Enabled());
    m.edtCaption->SetEditText(u"Alpha");
    EXPECT_TRUE(m.btnApply->Enabled());
    m.edtCaption->Perform(WM_CHAR, u'\r');
    EXPECT_EQ(m.lvFavoritesDB->Item(0)->Caption(), u"Alpha");
    EXPECT_EQ(m.FavCaptions.Get(0), u"Alpha");
    EXPECT_TRUE(m.btnOk->Enabled());
    m.btnCancel->Click();
  });
  EXPECT_FALSE(dlg.Execute(u"", u"sales.nsf"));
  EXPECT_EQ(FileText(), before);
}

TEST_F(SwitchToTest, AddingAFavouriteTakesTheSamePathOnAnotherServerButNotTheSamePairAgain) {
  TDSAModifyDatabasedlg dlg;
  dlg.FavServers.Add(u"Srv/Dozo");
  dlg.FavDatabases.Add(u"sales.nsf");
  dlg.FavCaptions.Add(u"Server sales");
  auto pick = [](const char16_t* file) {
    OnModal<TLnBrowseDlg>([file](TLnBrowseDlg& b) {
      b.EFileName->SetEditText(file);
      b.BtOpen->Click();
    });
  };
  pick(u"SALES.NSF");
  dlg.actAddDatabase->Execute();
  EXPECT_EQ(List(dlg.FavServers), (std::vector<std::string>{"Srv/Dozo", ""}));
  EXPECT_EQ(List(dlg.FavDatabases), (std::vector<std::string>{"sales.nsf", "SALES.NSF"}));
  EXPECT_EQ(List(dlg.FavCaptions), (std::vector<std::string>{"Server sales", "SALES.NSF"}));
  EXPECT_EQ(dlg.lvFavoritesDB->Count(), 2);
  pick(u"sales.nsf");  // the local pair again
  dlg.actAddDatabase->Execute();
  EXPECT_EQ(dlg.FavDatabases.Count(), 2);
}
