// "Linked Views": both views' columns in the selector's tree, the key columns ticked and locked,
// saved captions deciding the other ticks, and the checked columns read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "AddinDialogTest.h"
#include "GoldenImage.h"
#include "RtlStrings.h"
#include "NotesFixture.h"
#include "uDSACacheDozo.h"
#include "uDSALinkViewData.h"
#include "uLinkedViewsDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

json Customer(const char* name, const char* city) {
  return {{"items", {{"Form", "Customer"}, {"Customer", name}, {"City", city}, {"Rating", 4}}}};
}

class LinkedViewsDlgTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["user"] = "CN=Local User/O=Dozo";
    d["databases"] = json::array(
        {{{"path", "sales.nsf"}, {"title", "Sales"}, {"stock", "sales"}, {"count", 10}},
         {{"path", "crm/customers.nsf"},
          {"documents", json::array({Customer("Acme Corp", "Leeds"), Customer("Nordlicht AG", "Kiel")})},
          {"views", json::array({{{"title", "Customers"},
                                  {"selection", "SELECT Form = \"Customer\""},
                                  {"columns", json::array({{{"item", "Customer"}, {"title", "Customer"}, {"sorted", true}},
                                                           {{"item", "City"}, {"title", "City"}},
                                                           {{"item", "Rating"}, {"title", "Rating"}, {"format", "number"}}})}}})}}});
    MakeWorld(d);
    base = TobViewInfo{u"", u"sales.nsf", u"By Region", u"", u"Customer\r\n"};
    link = TobViewInfo{u"", u"crm/customers.nsf", u"Customers", u"", u"customer\r\n"};
  }
  struct Node {
    std::string caption;
    bool checked, disabled;
    bool operator==(const Node&) const = default;
  };
  static std::vector<Node> Columns(TobLnCheckTree& t, int branch) {
    std::vector<Node> out;
    for (TCheckTreeNode* n = t.GetFirstChild(t.CheckBranch(branch)->ColumnsNode()); n; n = t.GetNextSibling(n))
      if (t.NodeKind(n) == TLnNodeKind::lnkColumn)
        out.push_back({WideToUtf8(t.CheckData(n)->Caption), t.Checked(n), t.IsDisabled(n)});
    return out;
  }
  TobViewInfo base, link;
};

TobColumnInfo Saved(const WideString& caption, const WideString& field, int32_t type) {
  TobColumnInfo c;
  c.Name = caption;
  c.Formula = field;
  c.DataType = type;
  c.Checked = true;
  return c;
}

}  // namespace

TEST_F(LinkedViewsDlgTest, KeysAreTickedAndLockedAndSavedCaptionsTickTheRest) {
  TfrmLinkedViews dlg;
  EXPECT_EQ(dlg.Caption(), u"Linked Views");
  // An edited linked view: "Amount" saved under its own caption, "Town" a saved caption of City.
  dlg.Prepare(base, link, {Saved(u"Amount", u"Amount", 0)}, {Saved(u"Town", u"City", 2)});
  ASSERT_NE(dlg.Selector, nullptr);
  TobLnCheckTree& t = *dlg.Selector->Tree();
  ASSERT_EQ(t.BranchCount(), 2);
  EXPECT_EQ(t.NodeKind(t.CheckBranch(1)->Header()), TLnNodeKind::lnkLinkedView);
  EXPECT_EQ(t.CheckBranch(1)->ViewName, u"Customers");
  EXPECT_EQ(t.CheckBranch(1)->Database, u"crm/customers.nsf");
  EXPECT_FALSE(t.IsVisible(t.CheckBranch(1)->FieldsNode()));
  EXPECT_EQ(Columns(t, 0), (std::vector<Node>{{"Region", false, false},
                                              {"Customer", true, true},
                                              {"Order", false, false},
                                              {"Amount", true, false},
                                              {"Date", false, false},
                                              {"Year", false, false}}));
  // The key matched without case ("customer"); the saved caption replaced "City".
  EXPECT_EQ(Columns(t, 1), (std::vector<Node>{{"Customer", true, true}, {"Town", true, false}, {"Rating", false, false}}));
  // The first base column has the focus.
  EXPECT_EQ(t.FocusedNode(), t.CheckBranch(0)->FindNodeByName(u"Region"));

  // A new linked view (no saved columns): every column stays ticked, the keys locked.
  dlg.Prepare(base, link, {}, {});
  TobLnCheckTree& fresh = *dlg.Selector->Tree();
  for (int b : {0, 1})
    for (const Node& n : Columns(fresh, b)) {
      EXPECT_TRUE(n.checked) << n.caption;
      EXPECT_EQ(n.disabled, n.caption == "Customer") << n.caption;
    }
}

TEST_F(LinkedViewsDlgTest, CheckedColumnsComeBackAllWithTheirTypes) {
  TobLnCheckTree t;
  t.Init(u"", u"sales.nsf", u"By Region");
  TobColumnInfoList cols;
  for (int i = 0; i < 300; ++i) {
    TobColumnInfo c;
    c.Name = u"C" + Utf8ToWide(std::to_string(i));
    c.Formula = u"F" + Utf8ToWide(std::to_string(i));
    c.DataType = i % 3;
    cols.push_back(c);
  }
  t.CheckBranch(0)->AddColumns(cols);
  TCheckTreeNode* group = t.CheckBranch(0)->ColumnsNode();
  t.SetChecked(t.GetLastChild(group), false);
  // A type chosen in the selector ("Number") counts like one read from the view ("NUMBER").
  t.CheckData(t.CheckBranch(0)->FindNodeByName(u"F1"))->LnDataType = u"Number";
  TobColumnInfoList out;
  // A column node stands for its group.
  TfrmLinkedViews::GetCheckedColumns(t, t.CheckBranch(0)->FindNodeByName(u"F5"), 1, out);
  ASSERT_EQ(out.size(), 299u);
  EXPECT_EQ(out[0], (TobColumnInfo{u"", u"", u"", 1, 0, u"C0", u"F0", 0, true}));
  EXPECT_EQ(out[1].DataType, 0);
  EXPECT_EQ(out[2].DataType, 2);
  EXPECT_EQ(out[4].DataType, 1);
  EXPECT_EQ(out.back().Formula, u"F298");
}

TEST_F(LinkedViewsDlgTest, ExecuteIsTrueOnlyForOK) {
  TfrmLinkedViews dlg;
  OnModal<TfrmLinkedViews>([](TfrmLinkedViews& d) {
    EXPECT_EQ(d.Selector->Tree()->BranchCount(), 2);
    d.OKBtn->Click();
  });
  EXPECT_TRUE(dlg.Execute(base, link, {}, {}));
  OnModal<TfrmLinkedViews>([](TfrmLinkedViews& d) { d.CancelBtn->Click(); });
  EXPECT_FALSE(dlg.Execute(base, link, {}, {}));
  // Without a base view the dialog shows empty.
  TfrmLinkedViews empty;
  OnModal<TfrmLinkedViews>([](TfrmLinkedViews& d) {
    EXPECT_EQ(d.Selector, nullptr);
    d.OKBtn->Click();
  });
  EXPECT_TRUE(empty.Execute(TobViewInfo{}, link, {}, {}));
}

TEST_F(LinkedViewsDlgTest, TheDemoLinkedViewShowsBothViewsKeyedOnTheCustomer) {
  MakeWorld(nsf::DemoWorldDescription(30));
  TdsaLinkedViewRecords records;
  ASSERT_TRUE(LoadLinkedViews(records, u"", u"sales.nsf", u"By Region"));
  ASSERT_EQ(records.Count(), 1);
  TdsaLinkedViewRecord& r = *records.GetItem(0);
  EXPECT_EQ(r.LinkedViewName, u"Customers by Region");
  EXPECT_TRUE(r.IsPublic());
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"Customers by Region", r.GetDefinitionXML(), lf, bf, lc, bc, li, bi));
  EXPECT_EQ(bi, (TobViewInfo{u"", u"sales.nsf", u"By Region", u"", u"Customer\r\n"}));
  EXPECT_EQ(li, (TobViewInfo{u"", u"customers.nsf", u"Customers", u"", u"Customer\r\n"}));
  EXPECT_EQ(bc.size(), 3u);
  TfrmLinkedViews dlg;
  dlg.Prepare(bi, li, bc, lc);
  TobLnCheckTree& t = *dlg.Selector->Tree();
  EXPECT_EQ(Columns(t, 1), (std::vector<Node>{{"Customer", true, true}, {"City", true, false}, {"Segment", true, false}}));
  const std::vector<Node> base = Columns(t, 0);
  ASSERT_GE(base.size(), 4u);
  EXPECT_EQ(base[1], (Node{"Customer", true, true}));
  EXPECT_EQ(base[2], (Node{"Order", false, false}));
  EXPECT_EQ(base[3], (Node{"Amount", true, false}));
}

TEST_F(LinkedViewsDlgTest, LooksAsItsImageWithBothViews) {
  TfrmLinkedViews dlg;
  dlg.Prepare(base, link, {}, {});
  dlg.Show();
  QApplication::processEvents();
  const QImage image = dlg.Widget()->grab().toImage();
  dlg.Hide();
  EXPECT_EQ(addintest::CompareGolden(image, "linked_views.png"), "");
}

TEST_F(LinkedViewsDlgTest, ALinkedDatabaseOutsideTheDataFolderIsRefusedByTheClient) {
  // Definitions come from other users: the client refuses the path, the base view stays usable.
  TfrmLinkedViews dlg;
  link.Database = u"../../etc/customers.nsf";
  dlg.Prepare(base, link, {}, {});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("../../etc/customers.nsf"), std::string::npos) << Messages()[0];
  TobLnCheckTree& t = *dlg.Selector->Tree();
  ASSERT_EQ(t.BranchCount(), 2);
  EXPECT_TRUE(Columns(t, 1).empty());
  EXPECT_EQ(Columns(t, 0).size(), 6u);
}
