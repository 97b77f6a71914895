// "Link other views and Add columns" over a world with the sales database and a customers
// database: the enabling of Add and Next, the pairs and their grid, the linked view choice,
// the name check, the access choices, the linked-database browse and the results of "Next".
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "AddinDialogTest.h"
#include "GoldenImage.h"
#include "MorClasses.h"
#include "RtlStrings.h"
#include "RtlStrUtils.h"
#include "UiSystem.h"
#include "uDlgLinkOtherViews.h"
#include "uLnBrowseDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

json Customer(const char* name, const char* city, int rating) {
  return {{"items", {{"Form", "Customer"}, {"Customer", name}, {"City", city}, {"Rating", rating}}}};
}

// The customers database of the tests: a "Customers" view keyed on the customer.
json CustomersDatabase(const char* path, int defaultAccess) {
  return {{"path", path},
          {"title", "Customers"},
          {"acl", {{"-Default-", defaultAccess}}},
          {"documents", json::array({Customer("Acme Corp", "Leeds", 3), Customer("Nordlicht AG", "Kiel", 5)})},
          {"views", json::array({{{"title", "Customers"},
                                  {"selection", "SELECT Form = \"Customer\""},
                                  {"columns", json::array({{{"item", "Customer"}, {"title", "Customer"}, {"sorted", true}},
                                                           {{"item", "City"}, {"title", "City"}},
                                                           {{"item", "Rating"}, {"title", "Rating"}, {"format", "number"}}})}},
                                 {{"title", "(Hidden)"},
                                  {"selection", "SELECT Form = \"Customer\""},
                                  {"columns", json::array({{{"item", "City"}, {"title", "City"}}})}}})}};
}

TobColumnInfo Col(const WideString& caption, const WideString& field, int32_t type) {
  TobColumnInfo c;
  c.Name = caption;
  c.Formula = field;
  c.DataType = type;
  return c;
}

std::vector<std::string> Items(const TComboBox& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.ItemCount(); ++i) out.push_back(WideToUtf8(c.Items(i)));
  return out;
}

std::vector<std::string> List(const TStrings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.Get(i));
  return out;
}

class DlgLinkOtherViewsTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["user"] = "CN=Local User/O=Dozo";
    d["databases"] = json::array({{{"path", "sales.nsf"}, {"title", "Sales"}, {"stock", "sales"}, {"count", 20}},
                                  {{"path", "names.nsf"}, {"stock", "names"}},
                                  CustomersDatabase("crm/customers.nsf", 3),
                                  CustomersDatabase("crm/locked.nsf", 1)});
    MakeWorld(d);
    dlg = std::make_unique<TdlgLinkOtherViews>();
  }
  // The base side filled as the frame does: the sales views, "By Region".
  void SetUpBase() {
    TWideStringList views;
    for (const char16_t* v : {u"All", u"By Region", u"(Lookup)"}) views.Add(v);
    dlg->SetBaseView(u"", u"sales.nsf", views, u"By Region");
  }
  // Key boxes filled directly (what Execute and leaving the view box do from the views).
  void Keys(const TobColumnInfoList& base, const TobColumnInfoList& link) {
    dlg->BaseColumns = base;
    dlg->LinkColumns = link;
    dlg->cbBaseKey->ClearItems();
    dlg->cbLinkKey->ClearItems();
    for (const auto& c : base) dlg->cbBaseKey->AddItem(c.Name);
    for (const auto& c : link) dlg->cbLinkKey->AddItem(c.Name);
  }
  void Choose(int base, int link) {
    dlg->cbBaseKey->SetItemIndex(base);
    dlg->BaseKeyChange();
    dlg->cbLinkKey->SetItemIndex(link);
    dlg->LinkKeyChange();
  }
  std::unique_ptr<TdlgLinkOtherViews> dlg;
};

}  // namespace

TEST_F(DlgLinkOtherViewsTest, FormAtCreation) {
  EXPECT_EQ(dlg->Caption(), u"Link other views and Add columns");
  EXPECT_EQ(dlg->OKBtn->Caption(), u"Next");
  EXPECT_FALSE(dlg->OKBtn->Enabled());
  EXPECT_FALSE(dlg->btnAdd->Enabled());
  EXPECT_FALSE(dlg->BtnEdit->Visible());
  EXPECT_FALSE(dlg->btnACL->Visible());
  EXPECT_EQ(dlg->btnSelectLinkDB->Hint(), u"Select link DB");
  EXPECT_EQ(dlg->rgAccessrights->ItemIndex(), TdlgLinkOtherViews::kOnlyMe);
  EXPECT_EQ(dlg->rgAccessrights->Items(2), u"Custom");
  EXPECT_EQ(dlg->dgLinks->ColCount(), 4);
  EXPECT_EQ(dlg->dgLinks->RowCount(), 1);
  EXPECT_EQ(dlg->dgLinks->ColWidth(2), 30);
  EXPECT_EQ(dlg->dgLinks->ColWidth(3), dlg->imgRemoveLink->Picture().Width() + 2);
  EXPECT_FALSE(dlg->imgRemoveLink->Visible());
}

TEST_F(DlgLinkOtherViewsTest, UpdateButtonsTable) {
  const TobColumnInfoList base = {Col(u"Region", u"Region", 2), Col(u"Customer", u"Customer", 2), Col(u"Amount", u"Amount", 0)};
  const TobColumnInfoList link = {Col(u"Name", u"Customer", 2), Col(u"Town", u"City", 2), Col(u"Rating", u"Rating", 0)};
  Keys(base, link);
  struct Case {
    int base, link;
    bool add, next;
  } cases[] = {
      {-1, -1, false, false},  // nothing chosen
      {1, -1, false, false},   // one side only
      {1, 0, true, false},     // same type, no pair yet
      {2, 0, false, false},    // number against text
      {2, 2, true, false},     // number against number
  };
  for (const Case& c : cases) {
    Choose(c.base, c.link);
    EXPECT_EQ(dlg->btnAdd->Enabled(), c.add) << c.base << "/" << c.link;
    EXPECT_EQ(dlg->OKBtn->Enabled(), c.next) << c.base << "/" << c.link;
  }
  Choose(1, 0);
  dlg->btnAdd->Click();
  EXPECT_EQ(List(dlg->BaseKeys), std::vector<std::string>{"Customer"});
  EXPECT_EQ(List(dlg->LinkKeys), std::vector<std::string>{"Customer"});
  EXPECT_EQ(dlg->HasLinks(), 1);
  EXPECT_TRUE(dlg->OKBtn->Enabled());
  // A key already used on either side cannot pair again.
  EXPECT_FALSE(dlg->btnAdd->Enabled());
  Choose(1, 1);
  EXPECT_FALSE(dlg->btnAdd->Enabled());
  Choose(0, 0);
  EXPECT_FALSE(dlg->btnAdd->Enabled());
  Choose(0, 1);
  EXPECT_TRUE(dlg->btnAdd->Enabled());
  dlg->btnAdd->Click();
  EXPECT_EQ(dlg->HasLinks(), 2);
  EXPECT_EQ(dlg->dgLinks->RowCount(), 2);
  // Next needs both boxes chosen, whatever pairs exist.
  Choose(0, -1);
  EXPECT_EQ(dlg->HasLinks(), 0);
  EXPECT_FALSE(dlg->OKBtn->Enabled());
  EXPECT_EQ(dlg->memBaseKey->MemoText(), u"Region");
  EXPECT_EQ(dlg->memLinkKey->MemoText(), u"");
}

TEST_F(DlgLinkOtherViewsTest, RemovingAPairByItsMarkAndTheHandCursor) {
  Keys({Col(u"Region", u"Region", 2), Col(u"Customer", u"Customer", 2)}, {Col(u"Name", u"Customer", 2), Col(u"Town", u"City", 2)});
  Choose(0, 1);
  dlg->AddClick();
  Choose(1, 0);
  dlg->AddClick();
  ASSERT_EQ(dlg->HasLinks(), 2);
  const TRect mark = dlg->dgLinks->CellRect(3, 0);
  const TRect name = dlg->dgLinks->CellRect(0, 0);
  dlg->LinksMouseMove(mark.Left + 2, mark.Top + 2);
  EXPECT_EQ(dlg->dgLinks->Cursor(), crHandPoint);
  dlg->LinksMouseMove(name.Left + 2, name.Top + 2);
  EXPECT_EQ(dlg->dgLinks->Cursor(), crDefault);
  // A press on a name does nothing; on the mark it removes that pair from both sides.
  dlg->LinksMouseDown(name.Left + 2, name.Top + 2);
  EXPECT_EQ(dlg->HasLinks(), 2);
  dlg->LinksMouseDown(mark.Left + 2, mark.Top + 2);
  EXPECT_EQ(List(dlg->BaseKeys), std::vector<std::string>{"Customer"});
  EXPECT_EQ(List(dlg->LinkKeys), std::vector<std::string>{"Customer"});
  EXPECT_EQ(dlg->dgLinks->RowCount(), 1);
  // The row left has a pair, a row beyond the pairs no mark.
  const TRect below = dlg->dgLinks->CellRect(3, 0);
  dlg->LinksMouseMove(below.Left + 2, below.Top + dlg->dgLinks->DefaultRowHeight() + 2);
  EXPECT_EQ(dlg->dgLinks->Cursor(), crDefault);
}

TEST_F(DlgLinkOtherViewsTest, LinkViewFromTheCustomersDatabaseAndItsChanges) {
  SetUpBase();
  EXPECT_EQ(dlg->edBaseServer->EditText(), u"Local");
  EXPECT_EQ(dlg->edBaseDB->EditText(), u"sales.nsf");
  EXPECT_EQ(dlg->edLinkDB->EditText(), u"sales.nsf");
  EXPECT_EQ(Items(*dlg->cbLinkViews), (std::vector<std::string>{"All", "By Region", "(Lookup)"}));
  EXPECT_EQ(dlg->cbLinkViews->ItemIndex(), -1);

  dlg->BaseKeys.Add("Customer");
  dlg->LinkKeys.Add("Customer");
  dlg->SetLinkView(u"", u"crm/customers.nsf", {Col(u"Town", u"City", 2)}, u"Customers");
  EXPECT_EQ(dlg->edLinkServer->EditText(), u"Local");
  EXPECT_EQ(dlg->edLinkDB->EditText(), u"crm/customers.nsf");
  // Hidden views only when asked for.
  EXPECT_EQ(Items(*dlg->cbLinkViews), std::vector<std::string>{"Customers"});
  EXPECT_EQ(dlg->cbLinkViews->ItemIndex(), 0);
  // The saved caption overlays the view's.
  EXPECT_EQ(Items(*dlg->cbLinkKey), (std::vector<std::string>{"Customer", "Town", "Rating"}));
  EXPECT_EQ(dlg->cbLinkKey->ItemIndex(), 0);
  EXPECT_TRUE(dlg->cbLinkKey->Enabled());
  EXPECT_EQ(dlg->memLinkKey->MemoText(), u"Customer");

  // Leaving the view box twice lists each column once.
  dlg->LinkViewsExit();
  dlg->LinkViewsExit();
  EXPECT_EQ(Items(*dlg->cbLinkKey), (std::vector<std::string>{"Customer", "City", "Rating"}));
  EXPECT_EQ(List(dlg->LinkKeys), std::vector<std::string>{"Customer"});

  // Another view drops every pair.
  dlg->IncludeHidden = true;
  dlg->SetLinkView(u"Local", u"crm/customers.nsf", {}, u"");
  EXPECT_EQ(Items(*dlg->cbLinkViews), (std::vector<std::string>{"Customers", "(Hidden)"}));
  dlg->cbLinkViews->SetItemIndex(1);
  dlg->LinkViewsChange();
  EXPECT_EQ(dlg->BaseKeys.Count(), 0);
  EXPECT_EQ(dlg->LinkKeys.Count(), 0);
  EXPECT_EQ(dlg->cbLinkKey->ItemCount(), 0);
  EXPECT_EQ(dlg->HasLinks(), 0);
  dlg->LinkViewsExit();
  EXPECT_EQ(Items(*dlg->cbLinkKey), std::vector<std::string>{"City"});

  // Reset empties both boxes and the view choice.
  dlg->Reset();
  EXPECT_EQ(dlg->cbLinkViews->ItemIndex(), -1);
  EXPECT_EQ(dlg->cbBaseKey->ItemCount(), 0);
  EXPECT_EQ(dlg->cbLinkKey->ItemCount(), 0);
  EXPECT_FALSE(dlg->cbLinkKey->Enabled());
}

TEST_F(DlgLinkOtherViewsTest, NameCheckForCreatingAndEditing) {
  SetUpBase();
  TdsaLinkedViewRecords linked;
  auto r = std::make_unique<TdsaLinkedViewRecord>();
  r->LinkedViewName = u"Regional Customers";
  linked.Add(std::move(r));
  dlg->LinkedViews = &linked;
  struct Case {
    const char16_t* typed;
    const char* creating;  // the warning, "" when accepted
    const char* editing;
  } cases[] = {
      {u"", "Please enter a View name", "Please enter a View name"},
      {u" by region ", " by region  already exists, please rename", " by region  already exists, please rename"},
      {u"ALL", "ALL already exists, please rename", "ALL already exists, please rename"},
      {u"regional customers ", "regional customers  already exists.", ""},
      {u"Customers by region", "", ""},
  };
  for (const Case& c : cases)
    for (bool edit : {false, true}) {
      dialogs->shown.clear();
      dlg->EditMode = edit;
      dlg->edViewName->SetEditText(c.typed);
      const std::string expected = edit ? c.editing : c.creating;
      EXPECT_EQ(dlg->CheckName(), expected.empty()) << WideToUtf8(c.typed) << " edit " << edit;
      EXPECT_EQ(Messages(), expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    }
}

TEST_F(DlgLinkOtherViewsTest, NextGivesBothSidesAndTheAccess) {
  SetUpBase();
  dlg->edViewName->SetEditText(u"Customers by region");
  dlg->BaseKeys.Add("Customer");
  dlg->LinkKeys.Add("Customer");
  dlg->SetLinkView(u"Local", u"crm/customers.nsf", {}, u"Customers");
  TStringList readers, authors;
  readers.Add("Ann Lee/Dozo");
  authors.Add("Ann Lee/Dozo");
  int access = TdlgLinkOtherViews::kCustom;
  OnModal<TdlgLinkOtherViews>([](TdlgLinkOtherViews& d) {
    // Execute chose the saved base key and the custom access with its lists.
    EXPECT_EQ(d.cbBaseKey->Items(d.cbBaseKey->ItemIndex()), u"Customer");
    EXPECT_TRUE(d.btnACL->Visible());
    EXPECT_EQ(d.Readers.Count(), 1);
    EXPECT_TRUE(d.OKBtn->Enabled());
    d.OKBtn->Click();
  });
  ASSERT_TRUE(dlg->Execute({}, access, readers, authors, false));
  EXPECT_EQ(access, TdlgLinkOtherViews::kCustom);
  EXPECT_EQ(List(readers), std::vector<std::string>{"Ann Lee/Dozo"});
  EXPECT_EQ(dlg->BaseView, (TobViewInfo{u"", u"sales.nsf", u"By Region", u"", u"Customer\r\n"}));
  EXPECT_EQ(dlg->LinkView, (TobViewInfo{u"", u"crm/customers.nsf", u"Customers", u"", u"Customer\r\n"}));

  // Another choice of access empties the lists; Cancel gives nothing back.
  OnModal<TdlgLinkOtherViews>([](TdlgLinkOtherViews& d) {
    d.rgAccessrights->ClickItem(TdlgLinkOtherViews::kAnyOne);
    EXPECT_FALSE(d.btnACL->Visible());
    EXPECT_EQ(d.Readers.Count(), 0);
    d.CancelBtn->Click();
  });
  EXPECT_FALSE(dlg->Execute({}, access, readers, authors, false));
  EXPECT_EQ(access, TdlgLinkOtherViews::kCustom);
  EXPECT_EQ(List(readers), std::vector<std::string>{"Ann Lee/Dozo"});
}

TEST_F(DlgLinkOtherViewsTest, ARefusedNameKeepsTheDialogOpen) {
  SetUpBase();
  dlg->edViewName->SetEditText(u"By Region");
  dlg->BaseKeys.Add("Customer");
  dlg->LinkKeys.Add("Customer");
  dlg->SetLinkView(u"Local", u"crm/customers.nsf", {}, u"Customers");
  TStringList readers, authors;
  int access = 0;
  bool stillOpen = false;
  OnModal<TdlgLinkOtherViews>([&stillOpen](TdlgLinkOtherViews& d) {
    d.OKBtn->Click();
    Later([&stillOpen, &d] {
      stillOpen = d.Modal();
      d.CancelBtn->Click();
    }, 30);
  });
  EXPECT_FALSE(dlg->Execute({}, access, readers, authors, true));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(Messages(), std::vector<std::string>{"By Region already exists, please rename"});
}

TEST_F(DlgLinkOtherViewsTest, BrowsingNeedsReaderAccessToTheLinkedDatabase) {
  SetUpBase();
  dlg->BaseKeys.Add("Customer");
  dlg->LinkKeys.Add("Customer");
  dlg->SetLinkView(u"Local", u"crm/customers.nsf", {}, u"Customers");
  // A depositor may not link: the fields stay, the pairs go with the view box's change.
  OnModal<TLnBrowseDlg>([](TLnBrowseDlg& b) {
    b.EFileName->SetEditText(u"crm/locked.nsf");
    b.BtOpen->Click();
  });
  dlg->SelectLinkDB();
  EXPECT_EQ(Messages(), std::vector<std::string>{"You are not authorized to perform this operation."});
  EXPECT_EQ(dlg->edLinkDB->EditText(), u"crm/customers.nsf");
  EXPECT_EQ(dlg->BaseKeys.Count(), 0);
  // A reader may: the database's views are listed, none chosen.
  OnModal<TLnBrowseDlg>([](TLnBrowseDlg& b) {
    b.EFileName->SetEditText(u"sales.nsf");
    b.BtOpen->Click();
  });
  dlg->SelectLinkDB();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(WideSameText(dlg->edLinkServer->EditText(), u"local"));
  EXPECT_EQ(dlg->edLinkDB->EditText(), u"sales.nsf");
  EXPECT_EQ(dlg->cbLinkViews->ItemIndex(), -1);
  EXPECT_GE(dlg->cbLinkViews->ItemCount(), 2);
  EXPECT_FALSE(dlg->cbLinkKey->Enabled());
}

TEST_F(DlgLinkOtherViewsTest, LooksAsItsImageWithTwoPairs) {
  SetUpBase();
  dlg->edViewName->SetEditText(u"Customers by region");
  dlg->SetLinkView(u"Local", u"crm/customers.nsf", {}, u"Customers");
  Keys({Col(u"Region", u"Region", 2), Col(u"Customer", u"Customer", 2)}, {Col(u"Customer", u"Customer", 2), Col(u"City", u"City", 2)});
  Choose(1, 0);
  dlg->AddClick();
  Choose(0, 1);
  dlg->AddClick();
  dlg->Show();
  QApplication::processEvents();
  const QImage image = dlg->Widget()->grab().toImage();
  dlg->Hide();
  EXPECT_EQ(addintest::CompareGolden(image, "link_other_views.png"), "");
}
