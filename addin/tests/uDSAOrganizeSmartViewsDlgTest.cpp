// "Manage Smart Views" over smart views stored in a database: the list and its images, the
// details, what may be edited, Apply, Delete, and what OK and Cancel write.
#include <gtest/gtest.h>

#include "AddinDialogTest.h"
#include "RtlDateFormat.h"
#include "RtlStrings.h"
#include "uCommonLNDB.h"
#include "uDSAOrganizeSmartViewsDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kUser = "CN=Local User/O=Dozo";
constexpr const char* kBob = "CN=Bob Stone/O=Dozo";

class OrganizeSmartViewsTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    // A document of a smart view written straight into a database the user may only read.
    json locked = {{"Form", "$DSViewLayouts"}, {"DSVLayoutName", "Locked"}, {"DSVViewName", "By Region"},
                   {"DSVCreatedBy", kUser},
                   {"DocReaders", {{"texts", {"*"}}, {"flags", {"summary", "readers", "names"}}}}};
    json d;
    d["user"] = kUser;
    d["databases"] = json::array({{{"path", "sales.nsf"}, {"acl", {{"-Default-", 6}}}},
                                  {{"path", "locked.nsf"}, {"acl", {{"-Default-", 2}}},
                                   {"documents", json::array({{{"items", locked}}})}}});
    MakeWorld(d);
    ASSERT_TRUE(db.Open(u"", u"sales.nsf"));
    Store(u"Mine", u"By Region", kUser, true, 0);
    Store(u"Mine private", u"By Region", kUser, false, 0);
    Store(u"Theirs", u"By Region", kBob, true, 0);
    Store(u"Default", u"by region", kUser, true, 1);
    Store(u"Elsewhere", u"All", kUser, true, 0);
    Reload();
  }
  void Store(const WideString& name, const WideString& view, const char* creator, bool everybody, int isDefault) {
    TdsaLayoutRecord r;
    r.LayoutName = name;
    r.ViewName = view;
    r.CreatedBy = creator;
    r.ModifiedBy = creator;
    r.CreatedDate = EncodeDate(2024, 3, 5);
    r.ModifiedDate = EncodeDate(2024, 4, 6);
    r.DefaultLayout = isDefault;
    if (everybody) r.Readers.Add("*");
    r.Readers.Add(creator);
    r.Readers.Add(kUser);
    r.Authors.Add(creator);
    ASSERT_TRUE(r.Save(db));
  }
  void Reload() { ASSERT_TRUE(LoadSmartViews(layouts, u"", u"sales.nsf", u"By Region")); }
  bool Run(TNotesDatabase& database, TdsaLayoutRecords& list, const std::function<void(TuDSAOrganizeSmartViewsdlg&)>& body) {
    TuDSAOrganizeSmartViewsdlg dlg;
    OnModal<TuDSAOrganizeSmartViewsdlg>([body](TuDSAOrganizeSmartViewsdlg& d) {
      body(d);
      if (d.ModalResult() == mrNone) d.CancelBtn->Click();
    });
    return dlg.Execute(database, list, u"BY REGION");
  }
  static std::vector<std::string> Captions(TListView& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v.Count(); ++i) out.push_back(WideToUtf8(v.Item(i)->Caption()));
    return out;
  }
  static std::vector<std::string> Names(const TdsaLayoutRecords& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(WideToUtf8(l.GetItem(i)->LayoutName));
    std::sort(out.begin(), out.end());
    return out;
  }
  static TListItem* Select(TuDSAOrganizeSmartViewsdlg& d, const char16_t* caption) {
    d.lvLayouts->ClearSelection();
    for (int i = 0; i < d.lvLayouts->Count(); ++i)
      if (d.lvLayouts->Item(i)->Caption() == caption) {
        d.lvLayouts->Item(i)->SetSelected(true);
        return d.lvLayouts->Item(i);
      }
    return nullptr;
  }
  TNotesDatabase db;
  TdsaLayoutRecords layouts;
};

// Focus arrives through the event loop.
bool Focus(TWinControl& c) {
  c.SetFocus();
  for (int i = 0; i < 200 && !c.Focused(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return c.Focused();
}

}  // namespace

TEST_F(OrganizeSmartViewsTest, TheViewsSmartViewsAreListedWithTheirAccessImageAndDetails) {
  // A record of another view in the list is left out.
  auto other = std::make_unique<TdsaLayoutRecord>();
  other->LayoutName = u"Elsewhere";
  other->ViewName = u"All";
  layouts.Add(std::move(other));
  Run(db, layouts, [](TuDSAOrganizeSmartViewsdlg& d) {
    EXPECT_EQ(d.Caption(), u"Manage Smart Views");
    std::vector<std::string> captions = Captions(*d.lvLayouts);
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Default", "Mine", "Mine private", "Theirs"}));
    for (int i = 0; i < d.lvLayouts->Count(); ++i) {
      TListItem* item = d.lvLayouts->Item(i);
      EXPECT_EQ(item->ImageIndex(), item->Caption() == u"Mine private" ? TuDSAOrganizeSmartViewsdlg::kImageRestricted
                                                                        : TuDSAOrganizeSmartViewsdlg::kImagePublic)
          << WideToUtf8(item->Caption());
    }
    // The first is selected with its details.
    ASSERT_NE(d.lvLayouts->Selected(), nullptr);
    EXPECT_EQ(d.lvLayouts->Selected(), d.lvLayouts->Item(0));
    Select(d, u"Theirs");
    EXPECT_EQ(d.edtCaption->EditText(), u"Theirs");
    EXPECT_EQ(d.edtCreatedBy->EditText(), u"Bob Stone");
    EXPECT_EQ(d.edtModifiedBy->EditText(), u"Bob Stone");
    EXPECT_EQ(d.edtCreatedDate->EditText(), DateToStr(EncodeDate(2024, 3, 5)));
    EXPECT_EQ(d.edtModifieddate->EditText(), DateToStr(EncodeDate(2024, 4, 6)));
    d.lvLayouts->ClearSelection();
    for (TEdit* e : {d.edtCaption, d.edtCreatedBy, d.edtCreatedDate, d.edtModifiedBy, d.edtModifieddate})
      EXPECT_EQ(e->EditText(), u"");
  });
}

TEST_F(OrganizeSmartViewsTest, OnlyOnesOwnSmartViewsThatAreNotTheDefaultCanBeChanged) {
  Run(db, layouts, [](TuDSAOrganizeSmartViewsdlg& d) {
    struct Case {
      const char16_t* caption;
      bool editable;
    } cases[] = {{u"Mine", true}, {u"Mine private", true}, {u"Theirs", false}, {u"Default", false}};
    for (const auto& c : cases) {
      ASSERT_NE(Select(d, c.caption), nullptr);
      EXPECT_EQ(d.edtCaption->Enabled(), c.editable) << WideToUtf8(c.caption);
      EXPECT_EQ(d.actDelete->Enabled(), c.editable) << WideToUtf8(c.caption);
      EXPECT_EQ(d.btnDelete->Enabled(), c.editable) << WideToUtf8(c.caption);
    }
    d.lvLayouts->ClearSelection();
    EXPECT_FALSE(d.actDelete->Enabled());
  });
}

TEST_F(OrganizeSmartViewsTest, ApplyRenamesTheItemUnlessAnotherHasTheCaption) {
  Run(db, layouts, [](TuDSAOrganizeSmartViewsdlg& d) {
    Select(d, u"Mine");
    ASSERT_TRUE(Focus(*d.edtCaption));
    struct Case {
      const char16_t* text;
      bool canApply;
    } cases[] = {{u"THEIRS", false}, {u"mine private", false}, {u"", false}, {u"Mine", false}, {u"Regions", true}};
    for (const auto& c : cases) {
      d.edtCaption->SetEditText(c.text);
      EXPECT_EQ(d.btnApply->Enabled(), c.canApply) << WideToUtf8(c.text);
    }
    EXPECT_FALSE(d.btnOk->Enabled());
    // Enter presses Apply.
    d.edtCaption->Perform(WM_CHAR, u'\r');
    EXPECT_EQ(d.lvLayouts->Selected()->Caption(), u"Regions");
    EXPECT_FALSE(d.btnApply->Enabled());  // now the item's own caption
    EXPECT_TRUE(d.btnOk->Enabled());
  });
}

TEST_F(OrganizeSmartViewsTest, OKRenamesAndDeletesInTheDatabase) {
  EXPECT_TRUE(Run(db, layouts, [](TuDSAOrganizeSmartViewsdlg& d) {
    Select(d, u"Mine");
    ASSERT_TRUE(Focus(*d.edtCaption));
    d.edtCaption->SetEditText(u"Regions");
    d.btnApply->Click();
    Select(d, u"Mine private");
    d.btnDelete->Click();
    EXPECT_EQ(d.Deleted.size(), 1u);
    EXPECT_EQ(Captions(*d.lvLayouts).size(), 3u);
    EXPECT_TRUE(d.btnOk->Enabled());
    d.btnOk->Click();
  }));
  EXPECT_EQ(Names(layouts), (std::vector<std::string>{"Default", "Regions", "Theirs"}));
  TdsaLayoutRecords again;
  ASSERT_TRUE(LoadSmartViews(again, u"", u"sales.nsf", u"By Region"));
  EXPECT_EQ(Names(again), (std::vector<std::string>{"Default", "Regions", "Theirs"}));
  for (int i = 0; i < again.Count(); ++i)
    if (again.GetItem(i)->LayoutName == u"Regions") {
      EXPECT_EQ(again.GetItem(i)->ModifiedBy, kUser);
      EXPECT_GT(again.GetItem(i)->ModifiedDate, EncodeDate(2024, 4, 6));
    }
}

TEST_F(OrganizeSmartViewsTest, CancelAfterDeletesChangesNothing) {
  EXPECT_FALSE(Run(db, layouts, [](TuDSAOrganizeSmartViewsdlg& d) {
    Select(d, u"Mine");
    d.btnDelete->Click();
    Select(d, u"Mine private");
    ASSERT_TRUE(Focus(*d.edtCaption));
    d.edtCaption->SetEditText(u"Renamed");
    d.btnApply->Click();
    d.CancelBtn->Click();
  }));
  EXPECT_EQ(Names(layouts), (std::vector<std::string>{"Default", "Mine", "Mine private", "Theirs"}));
  TdsaLayoutRecords again;
  ASSERT_TRUE(LoadSmartViews(again, u"", u"sales.nsf", u"By Region"));
  EXPECT_EQ(Names(again), (std::vector<std::string>{"Default", "Mine", "Mine private", "Theirs"}));
}

TEST_F(OrganizeSmartViewsTest, ARefusedDeleteIsToldAndKeepsTheRecord) {
  TNotesDatabase locked;
  ASSERT_TRUE(locked.Open(u"", u"locked.nsf"));
  TdsaLayoutRecords list;
  ASSERT_TRUE(LoadSmartViews(list, u"", u"locked.nsf", u"By Region"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(Run(locked, list, [](TuDSAOrganizeSmartViewsdlg& d) {
    Select(d, u"Locked");
    d.btnDelete->Click();
    d.btnOk->Click();
  }));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"You are not authorized to perform Delete operation"}));
  EXPECT_EQ(dialogs->shown[0].flags & mb::IconInformation, mb::IconInformation);
  EXPECT_EQ(list.Count(), 1);
  TdsaLayoutRecords again;
  ASSERT_TRUE(LoadSmartViews(again, u"", u"locked.nsf", u"By Region"));
  EXPECT_EQ(again.Count(), 1);
}
