// The smart-view save dialog: the name check against the view's smart views, OK enabling, the
// access choices with their lists, the access-list button and the location.
#include <gtest/gtest.h>

#include "AddinDialogTest.h"
#include "RtlStrings.h"
#include "uACLDlg.h"
#include "uCoreCommonConsts.h"
#include "uLnBrowseDlg.h"
#include "uSaveLayoutDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

class SaveLayoutDlgTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["user"] = "CN=Local User/O=Dozo";
    d["databases"] = json::array({{{"path", "names.nsf"}, {"title", "Address Book"}, {"stock", "names"},
                                   {"people", {"Bob Stone/Dozo"}}},
                                  {{"path", "reports\\team.nsf"}, {"acl", {{"-Default-", 3}}}},
                                  {{"path", "readonly.nsf"}, {"acl", {{"-Default-", 2}}}}});
    MakeWorld(d);
    Add(u"Regional", u"By Region");
    Add(u"A&B", u"By Region");
    Add(u"Other", u"All");
  }
  void Add(const WideString& name, const WideString& view) {
    auto r = std::make_unique<TdsaLayoutRecord>();
    r->LayoutName = name;
    r->ViewName = view;
    layouts.Add(std::move(r));
  }
  // Shows the dialog on the "By Region" smart views; body runs inside it, then it is cancelled
  // unless body closed it.
  bool Run(const std::function<void(TfrmSaveLayout&)>& body, WideString& name, int& access, TStrings& readers,
           TStrings& authors, const WideString& server = u"", const WideString& database = u"sales.nsf") {
    dlg = std::make_unique<TfrmSaveLayout>();
    stillOpen = false;
    bool lookedAgain = false;
    OnModal<TfrmSaveLayout>([this, body, &lookedAgain](TfrmSaveLayout& d) {
      body(d);
      // The modal loop decides on an OK after this returns: look again a little later.
      Later([this, &d, &lookedAgain] {
        stillOpen = d.Modal();
        if (stillOpen) d.btnCancel->Click();
        lookedAgain = true;
      }, 30);
    });
    const bool ok = dlg->Execute(server, database, u"by region", layouts, name, access, readers, authors);
    while (!lookedAgain) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return ok;
  }
  static std::vector<std::string> List(const TStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.Get(i));
    return out;
  }
  TdsaLayoutRecords layouts;
  std::unique_ptr<TfrmSaveLayout> dlg;
  bool stillOpen = false;
};

}  // namespace

TEST_F(SaveLayoutDlgTest, ANameTheViewAlreadyHasIsRefusedAndTheTrimmedNameComesBack) {
  struct Case {
    const char16_t* typed;
    bool accepted;
    const char16_t* returned;
  } cases[] = {
      {u"Regional", false, u""},
      {u"REGIONAL", false, u""},      // differs only in case
      {u"  regional ", false, u""},   // compared trimmed
      {u"A&B", false, u""},           // "&" compared as typed
      {u"Other", true, u"Other"},     // the same name for another view
      {u"  By Month ", true, u"By Month"},
      {u"A&&B", true, u"A&&B"},
  };
  for (const auto& c : cases) {
    dialogs->shown.clear();
    WideString name = u"unchanged";
    int access = -1;
    TStringList readers, authors;
    const bool ok = Run(
        [&](TfrmSaveLayout& d) {
          d.edtName->SetEditText(c.typed);
          ASSERT_TRUE(d.btnOk->Enabled());
          d.btnOk->Click();
        },
        name, access, readers, authors);
    EXPECT_EQ(ok, c.accepted) << WideToUtf8(c.typed);
    EXPECT_EQ(stillOpen, !c.accepted) << WideToUtf8(c.typed);
    if (c.accepted) {
      EXPECT_EQ(name, c.returned);
      EXPECT_EQ(access, TfrmSaveLayout::kOnlyMe);
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_EQ(name, u"unchanged");
      EXPECT_EQ(access, -1);
      ASSERT_EQ(Messages(), (std::vector<std::string>{"Smart View already exists"}));
      EXPECT_EQ(dialogs->shown[0].caption, u"Kelvra");
      EXPECT_EQ(dialogs->shown[0].flags & mb::IconWarning, mb::IconWarning);
    }
  }
}

TEST_F(SaveLayoutDlgTest, OKNeedsANameAndADatabase) {
  WideString name;
  int access = 0;
  TStringList readers, authors;
  Run(
      [](TfrmSaveLayout& d) {
        EXPECT_EQ(d.Caption(), u"Kelvra");
        EXPECT_EQ(d.edServerName->EditText(), u"Local");  // an empty server shows as Local
        EXPECT_EQ(d.edDatabasePath->EditText(), u"sales.nsf");
        EXPECT_FALSE(d.gbDashboard->Visible());
        EXPECT_FALSE(d.btnOk->Enabled());
        d.edtName->SetEditText(u"   ");
        EXPECT_FALSE(d.btnOk->Enabled());
        d.edtName->SetEditText(u"x");
        EXPECT_TRUE(d.btnOk->Enabled());
        d.edDatabasePath->SetEditText(u"");
        d.edtName->SetEditText(u"xy");
        EXPECT_FALSE(d.btnOk->Enabled());
      },
      name, access, readers, authors, u" ");
}

TEST_F(SaveLayoutDlgTest, OnlyMeAndAnyoneEmptyTheCustomListsAndCustomOpensTheAccessList) {
  struct Case {
    int choice;
    std::vector<std::string> readers, authors;
  } cases[] = {
      {TfrmSaveLayout::kOnlyMe, {}, {}},
      {TfrmSaveLayout::kAnyone, {}, {}},
      {TfrmSaveLayout::kCustom, {"CN=Ann Lee/O=Dozo", "CN=Local User/O=Dozo"}, {"CN=Bob Stone/O=Dozo", "CN=Local User/O=Dozo"}},
  };
  for (const auto& c : cases) {
    WideString name;
    int access = -1;
    TStringList readers, authors;
    readers.Add("CN=Ann Lee/O=Dozo");
    EXPECT_TRUE(Run(
        [&](TfrmSaveLayout& d) {
          EXPECT_FALSE(d.btnACL->Enabled());
          d.rgAccessRights->ClickItem(TfrmSaveLayout::kCustom);
          EXPECT_TRUE(d.btnACL->Enabled());
          EXPECT_EQ(List(d.Readers), (std::vector<std::string>{"CN=Ann Lee/O=Dozo"}));
          // The access-list dialog edits the dialog's lists.
          OnModal<TfrmACL>([](TfrmACL& acl) {
            acl.lvNamesList->Item(0)->SetSelected(true);  // Bob Stone
            acl.btnAuthors->Click();
            acl.btnOK->Click();
          });
          d.btnACL->Click();
          EXPECT_EQ(d.Authors.Count(), 2);
          if (c.choice != TfrmSaveLayout::kCustom) d.rgAccessRights->ClickItem(c.choice);
          EXPECT_EQ(d.btnACL->Enabled(), c.choice == TfrmSaveLayout::kCustom);
          d.edtName->SetEditText(u"New");
          d.btnOk->Click();
        },
        name, access, readers, authors));
    EXPECT_EQ(access, c.choice);
    EXPECT_EQ(List(readers), c.readers);
    EXPECT_EQ(List(authors), c.authors);
  }
}

TEST_F(SaveLayoutDlgTest, CancelLeavesEverythingAsItWas) {
  WideString name = u"before";
  int access = 2;
  TStringList readers, authors;
  authors.Add("CN=Bob Stone/O=Dozo");
  EXPECT_FALSE(Run(
      [](TfrmSaveLayout& d) {
        d.edtName->SetEditText(u"New");
        d.rgAccessRights->ClickItem(TfrmSaveLayout::kAnyone);
        d.btnCancel->Click();
      },
      name, access, readers, authors));
  EXPECT_EQ(name, u"before");
  EXPECT_EQ(access, 2);
  EXPECT_EQ(List(authors), (std::vector<std::string>{"CN=Bob Stone/O=Dozo"}));
}

TEST_F(SaveLayoutDlgTest, TheLocationNeedsAuthorAccessAndIsShownBelowTheDataDirectory) {
  struct Case {
    const char16_t* file;
    const char* message;
    const char16_t* path;
  } cases[] = {
      {u"readonly.nsf", "NoDBRights", u"sales.nsf"},
      {u"reports\\team.nsf", "", u"reports\\team.nsf"},
  };
  for (const auto& c : cases) {
    dialogs->shown.clear();
    WideString name;
    int access = 0;
    TStringList readers, authors;
    WideString shownServer, shownPath;
    Run(
        [&](TfrmSaveLayout& d) {
          OnModal<TLnBrowseDlg>([&](TLnBrowseDlg& b) {
            b.EFileName->SetEditText(c.file);
            b.BtOpen->Click();
          });
          d.SelectLocation();
          shownServer = d.edServerName->EditText();
          shownPath = d.edDatabasePath->EditText();
        },
        name, access, readers, authors);
    EXPECT_EQ(Messages(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(shownServer, u"Local");
    EXPECT_EQ(shownPath, c.path);
  }
}
