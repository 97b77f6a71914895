// "Open Database" over a world with folders on the local machine and a server: the node paths,
// the lazily read folders, the initial file, the server box, Browse and the confirm rules.
#include <gtest/gtest.h>

#include "AddinDialogTest.h"
#include "MorClasses.h"
#include "NotesApi.h"
#include "RtlStrings.h"
#include "uLnBrowseDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

class LnBrowseDlgTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["servers"] = {{"Srv/Dozo", {{"directory", "srv"}, {"databases", json::array({{{"path", "orders.nsf"}}})}}},
                    {"Down/Dozo", {{"status", nerr::ServerUnreachable}}}};
    d["databases"] = json::array({{{"path", "sales.nsf"}, {"title", "Sales"}},
                                  {{"path", "apps\\Crm.nsf"}, {"title", "CRM"}},
                                  {{"path", "apps\\deep\\x.nsf"}, {"title", "X"}},
                                  {{"path", "mail\\ann.nsf"}, {"title", "Ann"}}});
    MakeWorld(d);
  }
  static TServerListProc Servers() {
    return [](TWideStrings& l) {
      l.Add(u"Local");
      l.Add(u"Srv/Dozo");
      l.Add(u"Down/Dozo");
    };
  }
  // Shows the dialog and runs body inside it; the dialog closes with Cancel afterwards unless
  // body closed it.
  bool Run(WideString& server, WideString& file, const WideString& initial,
           const std::function<void(TLnBrowseDlg&)>& body) {
    OnModal<TLnBrowseDlg>([body](TLnBrowseDlg& dlg) {
      body(dlg);
      if (dlg.ModalResult() == mrNone) dlg.BtCancel->Click();
    });
    return BrowseForDatabase(server, file, initial, Servers());
  }
  static std::vector<std::string> Texts(TTreeView& tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree.TopCount(); ++i) out.push_back(WideToUtf8(tree.TopItem(i)->Text()));
    return out;
  }
};

TTreeNode* Child(TTreeView& tree, TTreeNode* parent, const char16_t* text) {
  const int n = parent ? parent->Count() : tree.TopCount();
  for (int i = 0; i < n; ++i) {
    TTreeNode* c = parent ? parent->Item(i) : tree.TopItem(i);
    if (c->Text() == text) return c;
  }
  return nullptr;
}

}  // namespace

TEST_F(LnBrowseDlgTest, NodePathsTakeTheBracketedPartAndJoinWithBackslashes) {
  TTreeView tree;
  struct Case {
    std::vector<const char16_t*> chain;
    const char16_t* path;
  } cases[] = {
      {{u"apps"}, u"apps"},
      {{u"apps", u"Crm.nsf"}, u"apps\\Crm.nsf"},
      {{u"Sales [sales\\2024]", u"q1.nsf"}, u"sales\\2024\\q1.nsf"},
      {{u"Open [no end"}, u"no end"},
      {{u"a", u"[]"}, u"a"},  // an empty last part leaves no trailing backslash
      {{u"x [y] z [w]"}, u"y"},
  };
  for (const auto& c : cases) {
    TTreeNode* node = nullptr;
    for (const char16_t* t : c.chain) node = tree.AddChild(node, t);
    EXPECT_EQ(TLnBrowseDlg::NodePath(node), c.path) << WideToUtf8(c.path);
  }
  EXPECT_EQ(TLnBrowseDlg::NodePath(nullptr), u"");
}

TEST_F(LnBrowseDlgTest, TheRootListsFoldersThenDatabasesAndFoldersAreReadWhenOpened) {
  WideString server = u"local", file;
  Run(server, file, u"", [](TLnBrowseDlg& d) {
    // "local" picks "Local" without case.
    EXPECT_EQ(d.CBServer->ItemIndex(), 0);
    EXPECT_EQ(Texts(*d.DBdirectoryTree), (std::vector<std::string>{"apps", "mail", "sales.nsf"}));
    TTreeNode* apps = Child(*d.DBdirectoryTree, nullptr, u"apps");
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(apps->HasChildren());
    EXPECT_EQ(apps->Count(), 0);  // not read yet
    EXPECT_EQ(apps->ImageIndex(), TLnBrowseDlg::kImageFolder);
    EXPECT_TRUE(apps->Expand());
    EXPECT_EQ(apps->ImageIndex(), TLnBrowseDlg::kImageOpenFolder);
    EXPECT_EQ(apps->SelectedIndex(), TLnBrowseDlg::kImageOpenFolder);
    ASSERT_EQ(apps->Count(), 2);
    EXPECT_EQ(apps->Item(0)->Text(), u"deep");
    EXPECT_EQ(apps->Item(1)->Text(), u"Crm.nsf");
    EXPECT_EQ(apps->Item(1)->ImageIndex(), TLnBrowseDlg::kImageDatabase);
    apps->Collapse();
    EXPECT_EQ(apps->ImageIndex(), TLnBrowseDlg::kImageFolder);
    // Listed once: expanding again reads nothing more.
    EXPECT_TRUE(apps->Expand());
    EXPECT_EQ(apps->Count(), 2);
    // A database never expands; selecting a node puts its path into the file name.
    EXPECT_FALSE(apps->Item(1)->Expand());
    d.DBdirectoryTree->SetSelected(apps->Item(1));
    EXPECT_EQ(d.EFileName->EditText(), u"apps\\Crm.nsf");
  });
}

TEST_F(LnBrowseDlgTest, AnInitialFileInsideAFolderOpensItWithTheDatabaseSelected) {
  struct Case {
    const char16_t* initial;
    const char* selected;
    bool appsExpanded;
    const char16_t* fileAfter;
  } cases[] = {
      {u"apps\\Crm.nsf", "Crm.nsf", true, u"apps\\Crm.nsf"},
      {u"apps\\deep\\x.nsf", "x.nsf", true, u"apps\\deep\\x.nsf"},
      {u"apps\\CRM.NSF", "Crm.nsf", true, u"apps\\Crm.nsf"},  // the database differs in case: still found
      {u"APPS\\Crm.nsf", "apps", false, u"apps"},             // the folder differs in case: selected only
      {u"SALES.NSF", "sales.nsf", false, u"sales.nsf"},
      {u"nothing.nsf", "", false, u"nothing.nsf"},
  };
  for (const auto& c : cases) {
    WideString server = u"Local", file;
    Run(server, file, c.initial, [&](TLnBrowseDlg& d) {
      TTreeNode* sel = d.DBdirectoryTree->Selected();
      EXPECT_EQ(sel ? WideToUtf8(sel->Text()) : "", c.selected) << WideToUtf8(c.initial);
      TTreeNode* apps = Child(*d.DBdirectoryTree, nullptr, u"apps");
      ASSERT_NE(apps, nullptr);
      EXPECT_EQ(apps->Expanded(), c.appsExpanded) << WideToUtf8(c.initial);
      if (c.appsExpanded) { EXPECT_EQ(apps->Count(), 2) << WideToUtf8(c.initial); }  // read once
      EXPECT_EQ(d.EFileName->EditText(), c.fileAfter) << WideToUtf8(c.initial);
    });
  }
}

TEST_F(LnBrowseDlgTest, OpenGivesServerAndFileAndCancelKeepsBoth) {
  WideString server = u"Srv/Dozo", file = u"before.nsf";
  EXPECT_TRUE(Run(server, file, u"orders.nsf", [](TLnBrowseDlg& d) {
    EXPECT_EQ(d.CBServer->ItemIndex(), 1);
    EXPECT_EQ(Texts(*d.DBdirectoryTree), (std::vector<std::string>{"orders.nsf"}));
    d.BtOpen->Click();
  }));
  EXPECT_EQ(server, u"Srv/Dozo");
  EXPECT_EQ(file, u"orders.nsf");
  server = u"Local";
  file = u"keep.nsf";
  EXPECT_FALSE(Run(server, file, u"sales.nsf", [](TLnBrowseDlg& d) {
    d.CBServer->SetItemIndex(1);
    d.CBServer->SetComboText(u"Srv/Dozo");
  }));
  EXPECT_EQ(server, u"Local");
  EXPECT_EQ(file, u"keep.nsf");
}

TEST_F(LnBrowseDlgTest, TheConfirmRules) {
  struct Case {
    const char* name;
    std::function<void(TLnBrowseDlg&)> prepare;
    bool closes;
    bool message;
    bool rootListedAgain;
  } cases[] = {
      {"empty tree, no file", [](TLnBrowseDlg& d) { d.DBdirectoryTree->Clear(); d.EFileName->SetEditText(u""); },
       false, false, true},
      {"tree, no file", [](TLnBrowseDlg& d) { d.EFileName->SetEditText(u""); }, false, true, false},
      {"folder selected", [](TLnBrowseDlg& d) { d.DBdirectoryTree->SetSelected(d.DBdirectoryTree->TopItem(0)); },
       false, true, false},
      {"database selected",
       [](TLnBrowseDlg& d) { d.DBdirectoryTree->SetSelected(Child(*d.DBdirectoryTree, nullptr, u"sales.nsf")); },
       true, false, false},
      {"typed name, nothing selected", [](TLnBrowseDlg& d) { d.EFileName->SetEditText(u"typed.nsf"); }, true, false,
       false},
      {"empty tree with a file (as after Browse)",
       [](TLnBrowseDlg& d) { d.DBdirectoryTree->Clear(); d.EFileName->SetEditText(u"/tmp/x.nsf"); }, true, false,
       false},
  };
  for (const auto& c : cases) {
    dialogs->shown.clear();
    WideString server = u"Local", file;
    bool stayed = false, relisted = false;
    const bool ok = Run(server, file, u"", [&](TLnBrowseDlg& d) {
      c.prepare(d);
      d.BtOpen->Click();
      stayed = d.ModalResult() == mrNone;
      relisted = !d.DBdirectoryTree->Empty();
    });
    EXPECT_EQ(ok, c.closes) << c.name;
    EXPECT_EQ(stayed, !c.closes) << c.name;
    EXPECT_EQ(Messages() == std::vector<std::string>{"Please select a Database or Click cancel"}, c.message) << c.name;
    if (c.rootListedAgain) { EXPECT_TRUE(relisted) << c.name; }
  }
}

TEST_F(LnBrowseDlgTest, EnterAndDoubleClicksConfirmOnlyOnDatabases) {
  WideString server = u"Local", file;
  EXPECT_TRUE(Run(server, file, u"", [](TLnBrowseDlg& d) {
    TTreeNode* apps = Child(*d.DBdirectoryTree, nullptr, u"apps");
    d.DBdirectoryTree->DblClickNode(apps);  // opens the folder, no message, the dialog stays
    EXPECT_TRUE(apps->Expanded());
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.DBdirectoryTree->DblClickNode(Child(*d.DBdirectoryTree, apps, u"Crm.nsf"));
    EXPECT_EQ(d.ModalResult(), mrOk);
  }));
  EXPECT_EQ(file, u"apps\\Crm.nsf");
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Run(server, file, u"mail\\ann.nsf", [](TLnBrowseDlg& d) {
    d.EFileName->Perform(WM_CHAR, u'\r');
  }));
  EXPECT_EQ(file, u"mail\\ann.nsf");
  EXPECT_TRUE(Run(server, file, u"sales.nsf", [](TLnBrowseDlg& d) { d.DBdirectoryTree->Perform(WM_CHAR, u'\r'); }));
}

TEST_F(LnBrowseDlgTest, BrowseEmptiesTheServerSoTheCallerGetsALocalFile) {
  TRecordingDialogService::Reply r;
  r.Text = u"/home/ann/archive.nsf";
  dialogs->QueueReply(r);
  WideString server = u"Srv/Dozo", file;
  EXPECT_TRUE(Run(server, file, u"", [](TLnBrowseDlg& d) {
    d.BtBrowse->Click();
    EXPECT_TRUE(d.DBdirectoryTree->Empty());
    d.BtOpen->Click();
  }));
  EXPECT_EQ(server, u"");
  EXPECT_EQ(file, u"/home/ann/archive.nsf");
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkOpen);
}

TEST_F(LnBrowseDlgTest, TheServerBoxRefillsOnDropDownAndClosingItStartsAgain) {
  WideString server = u"Srv/Dozo", file;
  Run(server, file, u"orders.nsf", [](TLnBrowseDlg& d) {
    d.CBServer->DropDown();
    EXPECT_EQ(d.CBServer->ItemCount(), 3);
    EXPECT_EQ(d.CBServer->ItemIndex(), 0);
    EXPECT_EQ(Texts(*d.DBdirectoryTree).size(), 3u);  // Local's root
    d.CBServer->SetItemIndex(1);
    d.CBServer->CloseUp();
    EXPECT_EQ(d.EFileName->EditText(), u"");
    EXPECT_EQ(Texts(*d.DBdirectoryTree), (std::vector<std::string>{"orders.nsf"}));
    // Enter in the box lists the server typed.
    d.CBServer->SetComboText(u"Local");
    d.CBServer->Perform(WM_CHAR, u'\r');
    EXPECT_EQ(Texts(*d.DBdirectoryTree).size(), 3u);
  });
}

TEST_F(LnBrowseDlgTest, AServerThatRefusesItsDirectoryShowsTheCertificateText) {
  WideString server = u"Down/Dozo", file;
  Run(server, file, u"", [](TLnBrowseDlg& d) { EXPECT_TRUE(d.DBdirectoryTree->Empty()); });
  EXPECT_EQ(Messages(), (std::vector<std::string>{"The server's Domino Directory does not contain any cross "
                                                  "certificates capable of authenticating you."}));
}
