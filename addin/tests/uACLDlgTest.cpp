// "ACL for Format" over a world with two local address books (one that cannot be opened) and
// the mail server's: the books, the names, quick search, adding and removing, OK and Cancel.
#include <gtest/gtest.h>

#include "AddinDialogTest.h"
#include "NotesApi.h"
#include "RtlStrings.h"
#include "uACLDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

class ACLDlgTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["ini"] = {{"NAMES", "names.nsf, broken.nsf"}, {"MailServer", "CN=Mail/O=Dozo"}};
    d["user"] = "CN=Local User/O=Dozo";
    d["servers"] = {{"Mail/Dozo",
                     {{"directory", "mailsrv"},
                      {"databases", json::array({{{"path", "names.nsf"}, {"title", "Company Directory"},
                                                  {"stock", "names"}, {"people", {"Zed Mail/Dozo"}}}})}}}};
    d["databases"] = json::array(
        {{{"path", "names.nsf"}, {"title", "Local Address Book"}, {"stock", "names"},
          {"people", {"Carla Diaz/Sales/Dozo", "Ann Lee/Sales/Dozo", "Bob Stone/Dozo", "anna Bell/Dozo"}}},
         {{"path", "broken.nsf"}, {"title", "Broken"}, {"stock", "empty"}}});
    MakeWorld(d);
    // A book without the people view stands for one that cannot be read.
  }
  // Runs body inside the dialog of EditACL; it is cancelled afterwards unless body closed it.
  bool Run(TStrings& readers, TStrings& authors, const std::function<void(TfrmACL&)>& body) {
    OnModal<TfrmACL>([body](TfrmACL& dlg) {
      body(dlg);
      if (dlg.ModalResult() == mrNone) dlg.btnCancel->Click();
    });
    return EditACL(readers, authors);
  }
  static std::vector<std::string> Names(TListView& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v.Count(); ++i) out.push_back(WideToUtf8(v.Item(i)->Caption()));
    return out;
  }
  static std::vector<std::string> Entries(TListBox& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.ItemCount(); ++i) out.push_back(WideToUtf8(b.Items(i)));
    return out;
  }
  static std::vector<std::string> List(const TStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.Get(i));
    return out;
  }
  // A key typed into the edit: the dialog sees it first, then the edit takes it.
  static void Type(TEdit& edit, char16_t key) {
    edit.Perform(WM_CHAR, key);
    WideString t = edit.EditText();
    if (key == u'\b') {
      if (!t.empty()) t.pop_back();
    } else {
      t += key;
    }
    edit.SetEditText(t);
  }
  static std::string SelectedName(TListView& v) { return v.Selected() ? WideToUtf8(v.Selected()->Caption()) : ""; }
};

}  // namespace

TEST_F(ACLDlgTest, LocalBooksComeFirstThenTheMailServersAndNamesShowAbbreviatedInOrder) {
  TStringList readers, authors;
  Run(readers, authors, [](TfrmACL& d) {
    ASSERT_EQ(d.cbAB->ItemCount(), 3);
    EXPECT_EQ(d.cbAB->Items(0), u"Local Address Book");
    EXPECT_EQ(d.cbAB->Items(1), u"Broken");
    EXPECT_EQ(d.cbAB->Items(2), u"Company Directory");
    EXPECT_NE(d.AddressBooks.Objects(0), nullptr);
    EXPECT_EQ(d.AddressBooks.Objects(2), nullptr);
    EXPECT_EQ(d.cbAB->ItemIndex(), 0);
    EXPECT_EQ(Names(*d.lvNamesList), (std::vector<std::string>{"Ann Lee/Sales/Dozo", "anna Bell/Dozo", "Bob Stone/Dozo",
                                                              "Carla Diaz/Sales/Dozo"}));
    EXPECT_EQ(d.sbACL->Panels(0).Text, u"");
    // The server's book is opened on the mail server.
    d.cbAB->SetItemIndex(2);
    d.cbAB->OnChange(d.cbAB);
    EXPECT_EQ(Names(*d.lvNamesList), (std::vector<std::string>{"Zed Mail/Dozo"}));
  });
}

TEST_F(ACLDlgTest, ABookThatCannotBeReadShowsItsErrorAndNamesCanStillBeTyped) {
  TStringList readers, authors;
  EXPECT_TRUE(Run(readers, authors, [](TfrmACL& d) {
    d.cbAB->SetItemIndex(1);
    d.cbAB->OnChange(d.cbAB);
    EXPECT_EQ(d.lvNamesList->Count(), 0);
    EXPECT_NE(d.sbACL->Panels(0).Text, u"");
    d.rbThisUser->Click();
    d.edtThisUser->SetEditText(u"Typed Person/Dozo");
    EXPECT_TRUE(d.btnAuthors->Enabled());
    d.btnAuthors->Click();
    d.btnOK->Click();
  }));
  EXPECT_EQ(List(authors), (std::vector<std::string>{"CN=Typed Person/O=Dozo", "CN=Local User/O=Dozo"}));
  EXPECT_TRUE(readers.Count() == 0);
}

TEST_F(ACLDlgTest, CancelLeavesBothListsAsTheyWereAfterEditing) {
  TStringList readers, authors;
  readers.Add("CN=Bob Stone/O=Dozo");
  authors.Add("CN=Ann Lee/OU=Sales/O=Dozo");
  EXPECT_FALSE(Run(readers, authors, [](TfrmACL& d) {
    EXPECT_EQ(Entries(*d.lbReaders), (std::vector<std::string>{"Bob Stone/Dozo"}));
    EXPECT_EQ(Entries(*d.lbAuthors), (std::vector<std::string>{"Ann Lee/Sales/Dozo"}));
    d.btnRemoveReaders->SetEnabled(true);
    d.btnRemoveReaders->Click();
    d.lvNamesList->Item(3)->SetSelected(true);
    d.btnAuthors->Click();
    EXPECT_EQ(d.lbAuthors->ItemCount(), 2);
    d.btnCancel->Click();
  }));
  EXPECT_EQ(List(readers), (std::vector<std::string>{"CN=Bob Stone/O=Dozo"}));
  EXPECT_EQ(List(authors), (std::vector<std::string>{"CN=Ann Lee/OU=Sales/O=Dozo"}));
}

TEST_F(ACLDlgTest, OKKeepsEmptyReadersEmptyAndGivesCanonicalNamesBack) {
  struct Case {
    std::vector<std::string> readers, authors, expectedReaders, expectedAuthors;
  } cases[] = {
      // Empty readers: anyone may read; the user becomes an author.
      {{}, {"CN=Bob Stone/O=Dozo"}, {}, {"CN=Bob Stone/O=Dozo", "CN=Local User/O=Dozo"}},
      // Readers that are not empty get the user too, once.
      {{"CN=Ann Lee/OU=Sales/O=Dozo"}, {}, {"CN=Ann Lee/OU=Sales/O=Dozo", "CN=Local User/O=Dozo"},
       {"CN=Local User/O=Dozo"}},
      // Already there (in another letter case): not added again.
      {{"CN=local user/O=Dozo"}, {"CN=Local User/O=Dozo"}, {"CN=local user/O=Dozo"}, {"CN=Local User/O=Dozo"}},
  };
  for (const auto& c : cases) {
    TStringList readers, authors;
    for (const auto& r : c.readers) readers.Add(r);
    for (const auto& a : c.authors) authors.Add(a);
    EXPECT_TRUE(Run(readers, authors, [](TfrmACL& d) { d.btnOK->Click(); }));
    EXPECT_EQ(List(readers), c.expectedReaders);
    EXPECT_EQ(List(authors), c.expectedAuthors);
  }
}

TEST_F(ACLDlgTest, ANameAlreadyInAListIsOnlySelected) {
  TStringList readers, authors;
  readers.Add("CN=Bob Stone/O=Dozo");
  readers.Add("CN=Ann Lee/OU=Sales/O=Dozo");
  Run(readers, authors, [](TfrmACL& d) {
    d.rbThisUser->Click();
    d.edtThisUser->SetEditText(u"bob stone/dozo");
    d.btnReaders->Click();
    EXPECT_EQ(Entries(*d.lbReaders), (std::vector<std::string>{"Bob Stone/Dozo", "Ann Lee/Sales/Dozo"}));
    EXPECT_EQ(d.lbReaders->ItemIndex(), 0);
    EXPECT_TRUE(d.btnRemoveReader->Enabled());
    // A new one is appended and selected.
    d.rbSelectedUsers->Click();
    d.lvNamesList->Item(3)->SetSelected(true);  // Carla
    d.btnReaders->Click();
    EXPECT_EQ(d.lbReaders->ItemCount(), 3);
    EXPECT_EQ(d.lbReaders->ItemIndex(), 2);
    // Remove takes the selected entry; Remove All the rest.
    d.btnRemoveReader->Click();
    EXPECT_EQ(Entries(*d.lbReaders), (std::vector<std::string>{"Bob Stone/Dozo", "Ann Lee/Sales/Dozo"}));
    EXPECT_FALSE(d.btnRemoveReader->Enabled());
    EXPECT_TRUE(d.btnRemoveReaders->Enabled());
    d.btnRemoveReaders->Click();
    EXPECT_EQ(d.lbReaders->ItemCount(), 0);
    EXPECT_FALSE(d.btnRemoveReaders->Enabled());
  });
}

TEST_F(ACLDlgTest, QuickSearchSelectsTheFirstNameThatBeginsWithTheTextAndBackspaceShortensIt) {
  TStringList readers, authors;
  Run(readers, authors, [](TfrmACL& d) {
    struct Step {
      char16_t key;
      const char* selected;
    } steps[] = {{u'a', "Ann Lee/Sales/Dozo"}, {u'n', "Ann Lee/Sales/Dozo"}, {u'n', "Ann Lee/Sales/Dozo"},
                 {u'a', "anna Bell/Dozo"},     {u'x', ""},                   {u'\b', "anna Bell/Dozo"},
                 {u'\b', "Ann Lee/Sales/Dozo"}, {u'\b', "Ann Lee/Sales/Dozo"}, {u'\b', "Ann Lee/Sales/Dozo"}};
    for (const auto& s : steps) {
      Type(*d.edtFastName, s.key);
      EXPECT_EQ(SelectedName(*d.lvNamesList), s.selected) << WideToUtf8(d.edtFastName->EditText());
      EXPECT_EQ(d.lvNamesList->SelCount(), s.selected[0] ? 1 : 0);
    }
    EXPECT_EQ(d.edtFastName->EditText(), u"a");
  });
}

TEST_F(ACLDlgTest, TheAddButtonsFollowTheChoiceTheEditAndTheSelection) {
  TStringList readers, authors;
  Run(readers, authors, [](TfrmACL& d) {
    EXPECT_TRUE(d.rbSelectedUsers->Checked());
    EXPECT_FALSE(d.btnReaders->Enabled());
    d.lvNamesList->Item(0)->SetSelected(true);
    EXPECT_TRUE(d.btnReaders->Enabled());
    EXPECT_TRUE(d.btnAuthors->Enabled());
    d.rbThisUser->Click();  // nothing typed yet
    EXPECT_FALSE(d.rbSelectedUsers->Checked());
    EXPECT_FALSE(d.btnReaders->Enabled());
    d.edtThisUser->SetEditText(u"x");
    EXPECT_TRUE(d.btnReaders->Enabled());
    d.edtThisUser->SetEditText(u"");
    EXPECT_FALSE(d.btnAuthors->Enabled());
    d.rbSelectedUsers->Click();
    EXPECT_TRUE(d.btnReaders->Enabled());
    d.lvNamesList->ClearSelection();
    EXPECT_FALSE(d.btnReaders->Enabled());
  });
}
