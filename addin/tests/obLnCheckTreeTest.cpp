#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "obLnCheckTree.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"

using namespace dozo;

namespace {

TobColumnInfo Col(const WideString& caption, const WideString& field, int32_t type) {
  TobColumnInfo c;
  c.Name = caption;
  c.Formula = field;
  c.DataType = type;
  return c;
}

// A branch whose source cannot be set for one database, as the client layer refuses a path
// that leaves the data folder.
class TRefusingBranch : public TobLnCheckBranch {
 public:
  using TobLnCheckBranch::TobLnCheckBranch;
  void SetSource(const WideString& server, const WideString& database, const WideString& view) override {
    if (database.find(u"..") != WideString::npos) throw EInvalidOperation("Error $3E0E:path leaves the data folder");
    TobLnCheckBranch::SetSource(server, database, view);
  }
  std::unique_ptr<TobLnViewBranch> NewOfSameClass(TobLnViewTree& target, bool withHeader) const override {
    return std::make_unique<TRefusingBranch>(target, withHeader);
  }
};

class TRefusingTree : public TobLnCheckTree {
 public:
  TobLnViewBranch* NewBranch(bool withHeader) override {
    return AdoptBranch(std::make_unique<TRefusingBranch>(*this, withHeader));
  }
};

class LnCheckTree : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupCoreNotesConsts();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    doc = CreateXmlModel(false);
    root = doc->CreateDocumentElement(u"ROOT");
  }
  void TearDown() override { SetDialogs(nullptr); }

  // Base "By Region" in sales/sales.nsf with three columns; two linked views.
  void Fill(TobLnCheckTree& t) {
    t.Init(u"Local", u"sales/sales.nsf", u"By Region");
    t.CheckBranch(0)->AddColumns({Col(u"Region", u"Region", 2), Col(u"customer", u"Customer", 2), Col(u"Total", u"Amount", 0)});
    auto* same = static_cast<TobLnCheckBranch*>(t.NewBranch(true));
    same->SetSource(u"LOCAL", u"sales/sales.nsf", u"By Customer");
    same->AddColumns({Col(u"Name", u"CustName", 2), Col(u"Since", u"Since", 1)});
    same->Links.push_back({t.CheckBranch(0)->FindNodeByName(u"Customer"), same->FindNodeByName(u"CustName")});
    auto* other = static_cast<TobLnCheckBranch*>(t.NewBranch(true));
    other->SetSource(u"Hub/Acme", u"crm/people.nsf", u"People");
    other->AddColumns({Col(u"Who", u"Who", 2)});
    other->Links.push_back({t.CheckBranch(0)->FindNodeByName(u"Region"), other->FindNodeByName(u"Who")});
  }
  std::vector<TCheckTreeNode*> Items(TobLnCheckTree& t, TCheckTreeNode* group) {
    std::vector<TCheckTreeNode*> out;
    for (TCheckTreeNode* n = t.GetFirstChild(group); n; n = t.GetNextSibling(n))
      if (t.NodeKind(n) != TLnNodeKind::lnkSelectAll) out.push_back(n);
    return out;
  }

  std::shared_ptr<TRecordingDialogService> dialogs;
  std::unique_ptr<TXmlDocument> doc;
  TXmlNode root;
};

TEST_F(LnCheckTree, BranchesHaveGroupsSelectAllNodesTextsAndImages) {
  TobLnCheckTree t;
  Fill(t);
  ASSERT_EQ(t.BranchCount(), 3);
  TobLnCheckBranch& base = *t.CheckBranch(0);
  EXPECT_EQ(t.NodeKind(base.Header()), TLnNodeKind::lnkBaseView);
  EXPECT_EQ(t.NodeKind(t.CheckBranch(1)->Header()), TLnNodeKind::lnkLinkedView);
  EXPECT_EQ(base.Server, u"");  // "Local" in the form the client calls want
  EXPECT_EQ(t.GetFirstChild(base.ColumnsNode()), base.ColumnsSelectAll);
  EXPECT_EQ(t.GetFirstChild(base.FieldsNode()), base.FieldsSelectAll);
  EXPECT_FALSE(t.IsVisible(base.FieldsNode()));
  struct Case {
    TCheckTreeNode* Node;
    WideString Text;
    int32_t Image;
    bool CheckBox;
  } cases[] = {
      {base.Header(), u"By Region", 4, false},
      {base.ColumnsNode(), u"View Columns", 3, false},
      {base.FieldsNode(), u"Fields", 3, false},
      {base.ColumnsSelectAll, u" [ Select All ] ", -1, true},
      {base.FindNodeByName(u"Region"), u"Region", 0, true},
      {base.FindNodeByName(u"Amount"), u"Total", 1, true},
      {t.CheckBranch(1)->FindNodeByName(u"Since"), u"Since", 2, true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.Node, nullptr);
    EXPECT_EQ(t.GetNodeText(c.Node), c.Text);
    EXPECT_EQ(t.GetNodeImage(c.Node), c.Image) << WideToUtf8(c.Text);
    EXPECT_EQ(t.CheckType(c.Node) == TCheckType::ctCheckBox, c.CheckBox);
  }
  TsfCheckData* total = t.CheckData(base.FindNodeByName(u"Amount"));
  EXPECT_EQ(total->LnDataType, u"NUMBER");
  EXPECT_EQ(total->TypeName, u"Integer");
  EXPECT_TRUE(t.Checked(base.FindNodeByName(u"Amount")));
  // An empty caption shows the name.
  total->Caption.clear();
  EXPECT_EQ(t.GetNodeText(base.FindNodeByName(u"Amount")), u"Amount");
  // Select-all sorts first, the rest by text without case.
  EXPECT_LT(t.CompareNodes(base.ColumnsSelectAll, base.FindNodeByName(u"Amount")), 0);
  EXPECT_GT(t.CompareNodes(base.FindNodeByName(u"Region"), base.FindNodeByName(u"Customer")), 0);
}

TEST_F(LnCheckTree, SaveWritesTheSelectionWithItsOmissions) {
  TobLnCheckTree t;
  Fill(t);
  t.SetChecked(t.CheckBranch(0)->FindNodeByName(u"Amount"), false);
  TCheckTreeNode* f = t.AddNode(t.CheckBranch(0)->FieldsNode(), TLnNodeKind::lnkField);
  t.CheckData(f)->Name = u"Phone";
  t.CheckData(f)->LnViewField = u"Phone";
  t.SetChecked(f, true);
  // A formula list in place: those not marked "Dozo" go.
  TXmlNode formulas = FindOrAddChild(FindOrAddChild(root, u"COLUMNS_AND_FIELDS"), u"FORMULAS");
  formulas.AppendElement(u"Formula").SetAttribute(u"Name", u"keep");
  formulas.FirstChildElement().SetAttribute(u"Dozo", u"True");
  formulas.AppendElement(u"Formula").SetAttribute(u"Name", u"drop");
  root.AppendElement(u"LN_VIEW").SetAttribute(u"ViewName", u"stale");

  t.SaveToXML(root, false);
  TXmlNode caf = root.FindChildElement(u"COLUMNS_AND_FIELDS");
  std::vector<TXmlNode> cols = caf.FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].GetAttribute(u"Name"), u"Region");
  EXPECT_FALSE(cols[0].HasAttribute(u"caption"));
  EXPECT_FALSE(cols[1].HasAttribute(u"caption"));  // "customer" vs "Customer"
  EXPECT_FALSE(cols[0].HasAttribute(u"LnViewField"));
  std::vector<TXmlNode> fields = caf.FindChildElement(u"FIELDS").FindChildElements(u"FIELD");
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].GetAttribute(u"LnViewField"), u"Phone");
  std::vector<TXmlNode> kept = caf.FindChildElement(u"FORMULAS").FindChildElements(u"Formula");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].GetAttribute(u"Name"), u"keep");

  std::vector<TXmlNode> views = root.FindChildElements(u"LN_VIEW");
  ASSERT_EQ(views.size(), 2u);
  // The same server and database as the base: both left out.
  EXPECT_FALSE(views[0].HasAttribute(u"Server"));
  EXPECT_FALSE(views[0].HasAttribute(u"Database"));
  EXPECT_EQ(views[0].GetAttribute(u"ViewName"), u"By Customer");
  std::vector<TXmlNode> links = views[0].FindChildElements(u"LINK");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].GetAttribute(u"Base"), u"Customer");
  EXPECT_EQ(links[0].GetAttribute(u"Link"), u"CustName");
  EXPECT_EQ(views[1].GetAttribute(u"Server"), u"Hub/Acme");
  EXPECT_EQ(views[1].GetAttribute(u"Database"), u"crm/people.nsf");
  EXPECT_EQ(views[1].FindChildElement(u"COLUMNS_AND_FIELDS").FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN").size(), 1u);
}

TEST_F(LnCheckTree, SaveThenLoadRoundTripsTwoLinkedBranches) {
  TobLnCheckTree t;
  Fill(t);
  t.CheckData(t.CheckBranch(0)->FindNodeByName(u"Region"))->Caption = u"Area & zone";
  t.SaveToXML(root, false);
  const WideString text = root.OuterXml();

  TobLnCheckTree u;
  u.Init(u"Local", u"sales/sales.nsf", u"By Region");
  auto reader = CreateXmlReader();
  LoadXmlFromWideString(text, *reader);
  u.LoadFromXML(reader->DocumentElement(), false);
  ASSERT_EQ(u.BranchCount(), 3);
  EXPECT_TRUE(dialogs->shown.empty());
  for (int i = 0; i < 3; ++i) {
    const TobLnCheckBranch& a = *t.CheckBranch(i);
    const TobLnCheckBranch& b = *u.CheckBranch(i);
    EXPECT_EQ(a.Server, b.Server) << i;
    EXPECT_EQ(a.Database, b.Database) << i;
    EXPECT_EQ(a.ViewName, b.ViewName) << i;
    const auto ai = Items(t, a.ColumnsNode()), bi = Items(u, b.ColumnsNode());
    ASSERT_EQ(ai.size(), bi.size()) << i;
    for (size_t k = 0; k < ai.size(); ++k) {
      EXPECT_EQ(t.CheckData(ai[k])->Name, u.CheckData(bi[k])->Name);
      // A caption equal to the name is not stored: the loaded node shows the name.
      EXPECT_EQ(WideUpperCase(t.GetNodeText(ai[k])), WideUpperCase(u.GetNodeText(bi[k])));
      EXPECT_TRUE(u.Checked(bi[k]));
    }
    ASSERT_EQ(a.Links.size(), b.Links.size()) << i;
    for (size_t k = 0; k < a.Links.size(); ++k) {
      EXPECT_EQ(t.CheckData(a.Links[k].BaseNode)->Name, u.CheckData(b.Links[k].BaseNode)->Name);
      EXPECT_EQ(t.CheckData(a.Links[k].LinkNode)->Name, u.CheckData(b.Links[k].LinkNode)->Name);
      EXPECT_EQ(u.BranchOfNode(b.Links[k].BaseNode), u.Branch(0));
      EXPECT_EQ(u.BranchOfNode(b.Links[k].LinkNode), u.Branch(i));
    }
  }
  EXPECT_EQ(u.CheckData(u.CheckBranch(0)->FindNodeByName(u"Region"))->Caption, u"Area & zone");
  // The "Customer" column's caption equalled its name but for case: the loaded node shows the name.
  EXPECT_EQ(u.GetNodeText(u.CheckBranch(0)->FindNodeByName(u"Customer")), u"Customer");
}

TEST_F(LnCheckTree, LoadResolvesServerAndDatabaseOfEachLinkedView) {
  struct Case {
    const char16_t* Server;    // nullptr: attribute missing
    const char16_t* Database;  // nullptr: attribute missing
    WideString ExpectServer, ExpectDatabase;
  } cases[] = {
      {nullptr, nullptr, u"Hub/Base", u"sales/sales.nsf"},
      {nullptr, u"cust.nsf", u"", u"sales/cust.nsf"},  // a bare name: the base's folder, local
      {nullptr, u"sales/sales.nsf", u"Hub/Base", u"sales/sales.nsf"},
      {u"Other/Acme", u"crm/people.nsf", u"Other/Acme", u"crm/people.nsf"},
      {u"Other/Acme", nullptr, u"Other/Acme", u"sales/sales.nsf"},
  };
  for (const Case& c : cases) {
    TobLnCheckTree t;
    t.Init(u"Hub/Base", u"sales/sales.nsf", u"By Region");
    auto d = CreateXmlModel(false);
    TXmlNode r = d->CreateDocumentElement(u"ROOT");
    TXmlNode lv = r.AppendElement(u"LN_VIEW");
    if (c.Server) lv.SetAttribute(u"Server", c.Server);
    if (c.Database) lv.SetAttribute(u"Database", c.Database);
    lv.SetAttribute(u"ViewName", u"V");
    t.LoadFromXML(r, false);
    ASSERT_EQ(t.BranchCount(), 2);
    EXPECT_EQ(t.CheckBranch(1)->Server, c.ExpectServer);
    EXPECT_EQ(t.CheckBranch(1)->Database, c.ExpectDatabase);
    EXPECT_EQ(t.CheckBranch(1)->ViewName, u"V");
  }
}

TEST_F(LnCheckTree, LoadChecksOverExistingColumnsOnlyChangesTheirMarksAndData) {
  TobLnCheckTree t;
  t.Init(u"", u"sales.nsf", u"By Region");
  t.CheckBranch(0)->AddColumns({Col(u"Region", u"Region", 2), Col(u"Total", u"Amount", 0), Col(u"City", u"City", 2)});
  for (TCheckTreeNode* n : Items(t, t.CheckBranch(0)->ColumnsNode())) t.CheckData(n)->LnViewField = t.CheckData(n)->Name;
  TXmlNode caf = root.AppendElement(u"COLUMNS_AND_FIELDS");
  TXmlNode cols = caf.AppendElement(u"COLUMNS");
  TXmlNode a = cols.AppendElement(u"COLUMN");
  a.SetAttribute(u"Name", u"Amount");
  a.SetAttribute(u"caption", u"Sum &amp; total");
  a.SetAttribute(u"LnViewField", u"Amount");
  TXmlNode extra = cols.AppendElement(u"COLUMN");
  extra.SetAttribute(u"Name", u"Unknown");
  extra.SetAttribute(u"LnViewField", u"Unknown");
  t.LoadFromXML(root, true);
  const auto items = Items(t, t.CheckBranch(0)->ColumnsNode());
  ASSERT_EQ(items.size(), 3u);  // nothing added
  EXPECT_FALSE(t.Checked(items[0]));
  EXPECT_TRUE(t.Checked(items[1]));
  EXPECT_EQ(t.CheckData(items[1])->Caption, u"Sum & total");
  EXPECT_EQ(t.CheckData(items[1])->LnDataType, u"NUMBER");  // the type is not read
  EXPECT_FALSE(t.Checked(items[2]));
  // Columns-only: the column group was expanded, the header was not expanded by the load.
  EXPECT_TRUE(t.Expanded(t.CheckBranch(0)->ColumnsNode()));
}

TEST_F(LnCheckTree, ColumnsWithoutItemOrFormulaAreMatchedByName) {
  // Columns added from a view's column list: no LnViewField, no LnViewFormula.
  TobLnCheckTree t;
  t.Init(u"", u"sales.nsf", u"By Region");
  t.CheckBranch(0)->AddColumns({Col(u"Region", u"Region", 2), Col(u"Total", u"Amount", 0), Col(u"City", u"City", 2)});
  TXmlNode cols = root.AppendElement(u"COLUMNS_AND_FIELDS").AppendElement(u"COLUMNS");
  for (const char16_t* name : {u"City", u"Amount"}) {
    TXmlNode c = cols.AppendElement(u"COLUMN");
    c.SetAttribute(u"Name", name);
    c.SetAttribute(u"caption", WideString(u"saved ") + name);
  }
  t.LoadFromXML(root, false);
  const auto items = Items(t, t.CheckBranch(0)->ColumnsNode());
  ASSERT_EQ(items.size(), 3u);
  const struct {
    WideString Name, Caption;
    bool Checked;
  } expect[] = {{u"Region", u"Region", false}, {u"Amount", u"saved Amount", true}, {u"City", u"saved City", true}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.CheckData(items[i])->Name, expect[i].Name);
    EXPECT_EQ(t.CheckData(items[i])->Caption, expect[i].Caption);
    EXPECT_EQ(t.Checked(items[i]), expect[i].Checked);
  }
}

TEST_F(LnCheckTree, ABadLinkedViewCostsOnlyItsBranchWithAWarning) {
  TRefusingTree t;
  t.Init(u"Local", u"sales/sales.nsf", u"By Region");
  t.CheckBranch(0)->AddColumns({Col(u"Region", u"Region", 2)});
  for (const char16_t* db : {u"crm/a.nsf", u"../../etc/b.nsf", u"crm/c.nsf"}) {
    TXmlNode lv = root.AppendElement(u"LN_VIEW");
    lv.SetAttribute(u"Database", db);
    lv.SetAttribute(u"ViewName", u"V");
    TXmlNode cols = lv.AppendElement(u"COLUMNS_AND_FIELDS").AppendElement(u"COLUMNS");
    cols.AppendElement(u"COLUMN").SetAttribute(u"Name", u"K");
    TXmlNode link = lv.AppendElement(u"LINK");
    link.SetAttribute(u"Base", u"Region");
    link.SetAttribute(u"Link", u"K");
    lv.AppendElement(u"LINK").SetAttribute(u"Base", u"Missing");  // dropped silently
  }
  const int before = t.TotalCount();
  t.LoadFromXML(root, false);
  ASSERT_EQ(t.BranchCount(), 3);
  EXPECT_EQ(t.CheckBranch(1)->Database, u"crm/a.nsf");
  EXPECT_EQ(t.CheckBranch(2)->Database, u"crm/c.nsf");
  EXPECT_EQ(t.CheckBranch(1)->Links.size(), 1u);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text,
            u"Error $3E0E:path leaves the data folder\r\n\r\nServer = ''\r\nDB = '../../etc/b.nsf'\r\nView = 'V'");
  EXPECT_NE(dialogs->shown[0].flags & mb::IconWarning, 0u);
  // The refused branch left no nodes behind: two branches of header, two groups, two
  // select-all nodes and one column each.
  EXPECT_EQ(t.TotalCount(), before + 2 * 6);
}

TEST_F(LnCheckTree, InitAppendsTheSourceToAnError) {
  TRefusingTree t;
  try {
    t.Init(u"Local", u"../x.nsf", u"View 1");
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(),
              u"Error $3E0E:path leaves the data folder\r\n\r\nServer = 'Local'\r\nDB = '../x.nsf'\r\nView = 'View 1'");
  }
}

TEST_F(LnCheckTree, ValidateNeedsARealCheckedNodeInEveryBranch) {
  TobLnCheckTree t;
  EXPECT_FALSE(t.Validate(true));  // no branch: false, no message
  EXPECT_TRUE(dialogs->shown.empty());
  Fill(t);
  EXPECT_TRUE(t.Validate(true));
  TobLnCheckBranch& b = *t.CheckBranch(1);
  for (TCheckTreeNode* n : Items(t, b.ColumnsNode())) t.SetChecked(n, false);
  t.SetChecked(b.ColumnsSelectAll, true);
  t.SetChecked(b.FieldsSelectAll, true);
  EXPECT_FALSE(t.Validate(false));
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_FALSE(t.Validate(true));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"By Customer: Please select at least one field");
  // A checked field passes as well as a column.
  TCheckTreeNode* f = t.AddNode(b.FieldsNode(), TLnNodeKind::lnkField);
  t.SetChecked(f, true);
  EXPECT_TRUE(t.Validate(false));
}

TEST_F(LnCheckTree, MarkLinkNodesLocksEveryKeyWhateverTheBranchOrder) {
  // Three branches; the second linked branch's key uses a base node the first does not.
  for (bool reversed : {false, true}) {
    TobLnCheckTree t;
    Fill(t);
    TobLnCheckBranch& base = *t.CheckBranch(0);
    if (reversed) std::swap(t.CheckBranch(1)->Links, t.CheckBranch(2)->Links);
    for (TCheckTreeNode* n : Items(t, base.ColumnsNode())) t.SetChecked(n, false);
    t.SetDisabled(base.FindNodeByName(u"Amount"), true);  // stale lock from before
    t.SetVisible(t.CheckBranch(2)->FieldsNode(), true);
    t.MarkLinkNodes();
    for (const char16_t* key : {u"Customer", u"Region"}) {
      EXPECT_TRUE(t.Checked(base.FindNodeByName(key))) << reversed;
      EXPECT_TRUE(t.IsDisabled(base.FindNodeByName(key))) << reversed;
    }
    EXPECT_FALSE(t.IsDisabled(base.FindNodeByName(u"Amount")));
    EXPECT_FALSE(t.Checked(base.FindNodeByName(u"Amount")));
    EXPECT_TRUE(t.IsDisabled(t.CheckBranch(1)->FindNodeByName(u"CustName")) ||
                t.IsDisabled(t.CheckBranch(2)->FindNodeByName(u"CustName")));
    EXPECT_FALSE(t.IsDisabled(base.ColumnsSelectAll));
    EXPECT_FALSE(t.IsVisible(t.CheckBranch(2)->FieldsNode()));
  }
}

TEST_F(LnCheckTree, CloneIntoCopiesNodesAndRemapsLinks) {
  TobLnCheckTree t;
  Fill(t);
  TobLnCheckBranch& src = *t.CheckBranch(1);
  t.CheckData(src.FindNodeByName(u"CustName"))->LnViewField = u"CustName";
  t.SetChecked(src.FindNodeByName(u"Since"), false);
  TobLnCheckTree target;
  target.Init(u"", u"sales/sales.nsf", u"By Region");
  auto* copy = static_cast<TobLnCheckBranch*>(src.CloneInto(target));
  ASSERT_EQ(target.BranchCount(), 2);
  EXPECT_EQ(target.NodeKind(copy->Header()), TLnNodeKind::lnkLinkedView);
  EXPECT_EQ(copy->ViewName, u"By Customer");
  EXPECT_EQ(copy->Database, u"sales/sales.nsf");
  const auto items = Items(target, copy->ColumnsNode());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(target.CheckData(items[0])->Name, u"CustName");
  EXPECT_EQ(target.CheckData(items[0])->Caption, u"Name");
  EXPECT_EQ(target.CheckData(items[1])->LnDataType, u"DATE");
  EXPECT_TRUE(target.Checked(items[0]));
  EXPECT_FALSE(target.Checked(items[1]));
  EXPECT_TRUE(target.Expanded(copy->ColumnsNode()));
  EXPECT_FALSE(target.Expanded(copy->FieldsNode()));
  ASSERT_EQ(copy->Links.size(), 1u);
  EXPECT_EQ(copy->Links[0].BaseNode, src.Links[0].BaseNode);  // the same base node
  EXPECT_EQ(copy->Links[0].LinkNode, items[0]);                // the copy, not the original
}

TEST_F(LnCheckTree, CloneIntoRemapsLinksOfColumnsWithoutItemByName) {
  TobLnCheckTree t;
  Fill(t);  // the columns carry neither an item nor a formula
  TobLnCheckBranch& src = *t.CheckBranch(1);
  src.Links[0].LinkNode = src.FindNodeByName(u"Since");  // not the first column
  TobLnCheckTree target;
  target.Init(u"", u"sales/sales.nsf", u"By Region");
  auto* copy = static_cast<TobLnCheckBranch*>(src.CloneInto(target));
  ASSERT_EQ(copy->Links.size(), 1u);
  EXPECT_EQ(target.CheckData(copy->Links[0].LinkNode)->Name, u"Since");
}

TEST_F(LnCheckTree, DescriptionsOfHeadersAndItems) {
  TobLnCheckTree t;
  Fill(t);
  EXPECT_EQ(t.GetDescription(t.CheckBranch(0)->Header()), u"Server = \r\nDB = sales/sales.nsf\r\nView = By Region");
  EXPECT_EQ(t.GetDescription(t.CheckBranch(2)->Header()),
            u"Server = Hub/Acme\r\nDB = crm/people.nsf\r\nView = People\r\nRegion = Who");
  TCheckTreeNode* n = t.CheckBranch(0)->FindNodeByName(u"Amount");
  t.CheckData(n)->LnViewField = u"Amount";
  EXPECT_EQ(t.GetDescription(n), u"Amount");
  t.CheckData(n)->LnViewFormula = u"Price * Qty";
  EXPECT_EQ(t.GetDescription(n), u"Price * Qty");
  EXPECT_EQ(t.GetDescription(t.CheckBranch(0)->ColumnsNode()), u"");
}

TEST_F(LnCheckTree, ClearingAndReinitialisingFreesEveryNode) {
  TobLnCheckTree t;
  Fill(t);
  t.Init(u"", u"a.nsf", u"A");
  EXPECT_EQ(t.BranchCount(), 1);
  EXPECT_EQ(t.TotalCount(), 5);  // header, two groups, two select-all nodes
  t.RemoveBranch(t.Branch(0));
  EXPECT_EQ(t.TotalCount(), 0);
  EXPECT_THROW(t.Links(0), EListError);
}

}  // namespace
