#include "ViewLinker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Filter.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::TDBGridHost;

TDozoVariant IntValue(int32_t v) {
  TDozoVariant i;
  i.DataType = dzInteger;
  i.IsNull = false;
  i.SetAsInteger(v);
  return i;
}

// Orders: OrderID (row), Customer ("C" + row % 3). Items: OrderID (row % orders), Qty (row).
std::unique_ptr<TobDataStorage> MakeTable(int32_t rows, int32_t modulo, bool text) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, text ? ftString : ftInteger);
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    rec->Add(std::make_unique<TobDozoCell>(IntValue(modulo ? r % modulo : r)));
    if (text)
      rec->Add(TobDozoCell::CreateFromString("C" + std::to_string(r % 3)));
    else
      rec->Add(std::make_unique<TobDozoCell>(IntValue(r)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

constexpr const char* kLinks = R"(<LINKING_INFO>
  <LINKED_VIEWS Master="orders" Detail="items.txt">
    <LINK_DEF Master="OrderID" Detail="OrderID">
      <TEMPLATE Id="Equal"><ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
        <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/></TEMPLATE>
    </LINK_DEF>
  </LINKED_VIEWS>
</LINKING_INFO>)";

std::unique_ptr<TXmlDocument> Doc(const std::string& text) {
  auto doc = CreateXmlReader();
  LoadXmlFromString(text, *doc);
  return doc;
}

struct TLinkedGrids {
  TDBGridHost master, detail;
  TobMDViewLinker linker;
  explicit TLinkedGrids(int32_t orders = 6, const std::string& links = kLinks, int32_t items = 18) {
    StartupDatafileLibrary();
    StartupXMLToolsV3();
    BindStorage(master.Grid(), MakeTable(orders, 0, true), {u"OrderID", u"Customer"});
    BindStorage(detail.Grid(), MakeTable(items, orders, false), {u"OrderID", u"Qty"});
    linker.Load(Doc(links)->DocumentElement());
    linker.AttachGrid(u"ORDERS", &master.Grid());
    linker.AttachGrid(u"items.txt", &detail.Grid());
    linker.AttachGrid(u"items", &detail.Grid());
  }
  TobgColumn& DetailOrder() { return *ColumnByCaption(detail.Grid(), u"OrderID"); }
  // The detail records its OrderID filter accepts.
  std::set<int32_t> Accepted() {
    std::set<int32_t> out;
    TobFilter& f = *DetailOrder().Filter;
    if (f.IsEmpty()) return {-1};
    for (int32_t r = 0; r < detail.Grid().DataRows->Count(); ++r)
      if (f.Accepts(r, WholeValuePosition)) out.insert(r);
    return out;
  }
  void SelectMasterRows(std::initializer_list<int32_t> records) {
    TobDBGrid& g = master.Grid();
    g.SelectedRows.clear();
    for (int32_t r : records) g.SelectedRows.push_back(g.FindRowByName(u"R" + IntToStrW(r)));
    g.SelectionChanged();
  }
};

int32_t Depth(const TobFunction* f) {
  if (!f) return 0;
  int32_t d = 0;
  for (int32_t i = 0; i < f->Args.Count(); ++i) d = std::max(d, Depth(f->Args.GetItem(i)));
  return d + 1;
}

TEST(ViewLinker, LinksRoundTripWithDozoNamesAndTheMasterForm) {
  TLinkedGrids t;
  ASSERT_EQ(t.linker.Links.size(), 1u);
  const TobMDViewLink& link = *t.linker.Links[0];
  EXPECT_EQ(link.MasterGrid, &t.master.Grid());
  EXPECT_EQ(link.DetailGrid, &t.detail.Grid());
  ASSERT_EQ(link.ColumnLinks.size(), 1u);
  EXPECT_TRUE(link.ColumnLinks[0]->HasCondition());
  EXPECT_NE(t.linker.Source, nullptr);
  auto out = CreateXmlModel(false);
  TXmlNode root = out->CreateDocumentElement(u"LINKING_INFO");
  t.linker.Save(root);
  const WideString expected =
      u"<LINKING_INFO><LINKED_VIEWS Master=\"orders.dozo\" Detail=\"items.dozo\">"
      u"<LINK_DEF Master=\"OrderID\" Detail=\"OrderID\"><TEMPLATE Id=\"Equal\">"
      u"<ARG Index=\"0\" Id=\"CellAsInteger\" Column=\"OrderID\"/>"
      u"<ARG Index=\"1\" Id=\"CellAsInteger\" Master=\"\" Column=\"OrderID\"/>"
      u"</TEMPLATE></LINK_DEF></LINKED_VIEWS></LINKING_INFO>";
  EXPECT_EQ(root.OuterXml(), expected);
  // What was written reads back to the same links.
  TLinkedGrids again(6, WideToUtf8(expected));
  auto second = CreateXmlModel(false);
  TXmlNode root2 = second->CreateDocumentElement(u"LINKING_INFO");
  again.linker.AttachGrid(u"orders.dozo", &again.master.Grid());
  again.linker.AttachGrid(u"items.dozo", &again.detail.Grid());
  again.linker.Save(root2);
  EXPECT_EQ(root2.OuterXml(), expected);
  EXPECT_TRUE(again.linker.Links[0]->ColumnLinks[0]->Condition()->IsEqual(link.ColumnLinks[0]->Condition()) ||
              again.linker.Links[0]->ColumnLinks[0]->Condition()->GetFormulaText() ==
                  link.ColumnLinks[0]->Condition()->GetFormulaText());
}

TEST(ViewLinker, MasterRowsBecomeAnOrOfTheirInstances) {
  TLinkedGrids t;
  t.master.Grid().SetBehaviourOptions(TobBehaviourOptions(t.master.Grid().BehaviourOptions).Include(boRowSelect));
  t.SelectMasterRows({1, 4});
  // Items r have OrderID r % 6.
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{1, 4, 7, 10, 13, 16}));
  EXPECT_TRUE(t.DetailOrder().IsLinkFilter);
  EXPECT_TRUE(ContainsMasterReference(t.DetailOrder().Filter->Func.get()));
  t.SelectMasterRows({2});
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{2, 8, 14}));
  // Nothing selected clears the linked filter.
  t.SelectMasterRows({});
  EXPECT_TRUE(t.DetailOrder().Filter->IsEmpty());
}

TEST(ViewLinker, NothingIsAppliedWhileTheUserIsSelecting) {
  TLinkedGrids t;
  TobDBGrid& m = t.master.Grid();
  m.SetBehaviourOptions(TobBehaviourOptions(m.BehaviourOptions).Include(boRowSelect));
  m.SetState(gsSelecting);
  m.SelectedRows.push_back(m.FindRowByName(u"R3"));
  m.SelectionChanged();
  EXPECT_TRUE(t.DetailOrder().Filter->IsEmpty());
  m.SetState(gsNormal);  // leaving the selecting state is a selection change
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{3, 9, 15}));
}

TEST(ViewLinker, SelectedCellsAndLinksToOneDetailColumnCombine) {
  // Two links to the detail's OrderID: equal to the master's OrderID and not below its Customer
  // row number (OrderID >= 0 always holds), so the AND keeps the first link's rows.
  const std::string links = R"(<LINKING_INFO><LINKED_VIEWS Master="orders" Detail="items">
    <LINK_DEF Master="OrderID" Detail="OrderID"><TEMPLATE Id="Equal"><ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
      <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/></TEMPLATE></LINK_DEF>
    <LINK_DEF Master="Customer" Detail="OrderID"><TEMPLATE Id="NotEqual"><ARG Index="0" Id="CellAsString" Column="OrderID"/>
      <ARG Index="1" Id="CellAsString" Master="" Column="Customer"/></TEMPLATE></LINK_DEF>
    </LINKED_VIEWS></LINKING_INFO>)";
  TLinkedGrids t(6, links);
  TobDBGrid& m = t.master.Grid();
  ASSERT_FALSE(m.BehaviourOptions.Contains(boRowSelect));
  TobgColumn* order = ColumnByCaption(m, u"OrderID");
  order->SelectedCells = {m.FindRowByName(u"R5")};
  ColumnByCaption(m, u"Customer")->SelectedCells = {m.FindRowByName(u"R5")};
  m.SelectionChanged();
  TobFunction* f = t.DetailOrder().Filter->Func.get();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(&f->GetClass(), &TobAnd::Class());
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{5, 11, 17}));
  // Only the second link's column has cells: the first gives no condition, the AND is the second.
  order->SelectedCells.clear();
  m.SelectionChanged();
  EXPECT_EQ(&t.DetailOrder().Filter->Func->GetClass(), &TobNotEqual::Class());
}

TEST(ViewLinker, CellsOfAColumnNoLinkUsesSupplyTheRows) {
  TLinkedGrids t;
  TobDBGrid& m = t.master.Grid();
  ColumnByCaption(m, u"Customer")->SelectedCells = {m.FindRowByName(u"R2"), m.FindRowByName(u"R3")};
  m.SelectionChanged();
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{2, 3, 8, 9, 14, 15}));
}

TEST(ViewLinker, TemplatesThatDoNotLoadGiveNoCondition) {
  const struct {
    const char* name;
    const char* link;
  } cases[] = {
      {"unknown detail column", R"(<LINK_DEF Master="OrderID" Detail="OrderID"><TEMPLATE Id="Equal">
         <ARG Index="0" Id="CellAsInteger" Column="Nowhere"/><ARG Index="1" Id="IntegerConst" Value="1"/></TEMPLATE></LINK_DEF>)"},
      {"not Boolean", R"(<LINK_DEF Master="OrderID" Detail="OrderID"><TEMPLATE Id="IntegerConst" Value="1"/></LINK_DEF>)"},
      {"no master column", R"(<LINK_DEF Master="Nothing" Detail="OrderID"><TEMPLATE Id="BooleanConst" Value="1"/></LINK_DEF>)"},
      {"no template", R"(<LINK_DEF Master="OrderID" Detail="OrderID"/>)"},
  };
  for (const auto& c : cases) {
    TLinkedGrids t(3, std::string("<L><LINKED_VIEWS Master=\"orders\" Detail=\"items\">") + c.link + "</LINKED_VIEWS></L>", 6);
    EXPECT_FALSE(t.linker.Links[0]->ColumnLinks[0]->HasCondition()) << c.name;
    t.SelectMasterRows({1});
    EXPECT_TRUE(t.DetailOrder().Filter->IsEmpty()) << c.name;
  }
}

TEST(ViewLinker, TheWideMasterReferenceTakesTheWideTextAndIsWritten) {
  const std::string links = R"(<L><LINKED_VIEWS Master="orders" Detail="items"><LINK_DEF Master="Customer" Detail="OrderID">
    <TEMPLATE Id="Equal"><ARG Index="0" Id="CellAsWideString" Column="OrderID"/>
    <ARG Index="1" Id="CellAsWideString" Master="" Column="Customer"/></TEMPLATE></LINK_DEF></LINKED_VIEWS></L>)";
  TLinkedGrids t(3, links, 6);
  TobMDColumnLink& link = *t.linker.Links[0]->ColumnLinks[0];
  ASSERT_TRUE(link.HasCondition());
  TobFunctionPtr instance = link.Instantiate(t.master.Grid(), *t.master.Grid().FindRowByName(u"R2"));
  bool found = false;
  instance->ForEachNode([&](TobFunction& n) {
    if (auto* w = dynamic_cast<TobMasterAsWideString*>(&n)) {
      found = true;
      EXPECT_EQ(w->Value, u"C2");
    }
  });
  EXPECT_TRUE(found);
  auto out = CreateXmlModel(false);
  TXmlNode root = out->CreateDocumentElement(u"L");
  t.linker.Save(root);
  EXPECT_NE(root.OuterXml().find(u"Id=\"CellAsWideString\" Master=\"\" Column=\"Customer\""), WideString::npos);
}

TEST(ViewLinker, ManySelectedMasterRowsBuildAShallowTree) {
  constexpr int32_t kRows = 100000;
  TLinkedGrids t(kRows, kLinks, 20);
  TobDBGrid& m = t.master.Grid();
  m.SetBehaviourOptions(TobBehaviourOptions(m.BehaviourOptions).Include(boRowSelect));
  m.SelectedRows.assign(m.DataRows->begin(), m.DataRows->end());
  m.SelectionChanged();
  TobFunction* f = t.DetailOrder().Filter->Func.get();
  ASSERT_NE(f, nullptr);
  EXPECT_LE(Depth(f), 24);  // 17 levels of OR over the compared cells
  EXPECT_EQ(t.Accepted().size(), 20u);  // every item's order is selected
  // Copies and frees of the tree stay shallow as well.
  TobFunctionPtr copy = f->Clone();
  EXPECT_TRUE(copy->IsEqual(f));
  // So does the tree it is written as.
  auto* set = dynamic_cast<TobMasterValueSet*>(f);
  ASSERT_NE(set, nullptr);
  EXPECT_LE(Depth(set->Expand().get()), 24);
}

// ---- the set form of equality links ----------------------------------------------------------------

// Equal(x, master value) with x a variable standing for the detail cell.
TobFunctionPtr EqualityInstance(const Variant& master) {
  auto m = TobMasterAsVariant::Create(nullptr);
  m->Value = master;
  return std::make_unique<TobEqual>(std::make_unique<TobVariantVariable>(), std::move(m));
}

void SetDetail(TobFunction& f, const Variant& v) {
  f.ForEachNode([&](TobFunction& n) {
    if (auto* x = dynamic_cast<TobVariantVariable*>(&n); x && !dynamic_cast<IobMasterReference*>(&n)) x->Value = v;
  });
}

// 0 false, 1 true, 2 null, 3 raised; the filter's decision follows.
std::pair<int, bool> Outcome(TobFunctionPtr f, const Variant& detail) {
  SetDetail(*f, detail);
  int direct = 0;
  try {
    bool b = false;
    direct = f->TryAsBoolean({}, b) ? int(b) : 2;
  } catch (const EFuncIsNull&) {
    direct = 2;
  } catch (const Exception&) {
    direct = 3;
  }
  TobFilter filter(nullptr);
  filter.SetFunction(std::move(f));
  bool accepted = false;
  try {
    accepted = filter.Accepts(0, WholeValuePosition);
  } catch (const Exception&) {
    accepted = true;  // marks "raised" apart from both answers
  }
  return {direct, accepted};
}

TEST(ViewLinker, AMasterValueSetAnswersWhatItsOrTreeAnswers) {
  constexpr int64_t kBig = int64_t(1) << 53;
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::vector<Variant> masters;
    std::vector<Variant> details;
  } cases[] = {
      {"integers", {3, 1, 2}, {1, 4, 1.0, 2.5, "1", "x", u"2", Variant::Null(), true}},
      {"texts, case kept", {"a", u"B"}, {u"B", "B", "b", "", Variant::Null(), 5}},
      {"texts and numbers", {"7", 7.5, Variant::Null()}, {7, 7.5, "7", u"7.5", Variant::Null(), "x"}},
      {"a NaN equals every number", {nan, 1}, {5, 1, nan, "1"}},
      {"large integers sharing a double", {Variant(kBig), Variant(kBig + 2)}, {Variant(kBig + 1), Variant(kBig), double(kBig)}},
      {"booleans", {true, 0}, {1, -1, true, false, 0.0}},
      {"zero and minus zero", {0.0}, {-0.0, 0, Variant(int64_t(0))}},
      {"dates and currency", {Variant::FromDateTime(45000.5), Variant(Currency::FromScaled(25000))}, {45000.5, 2.5, 45000}},
  };
  for (const auto& c : cases)
    for (const Variant& d : c.details) {
      std::vector<TobFunctionPtr> a, b;
      for (const Variant& m : c.masters) {
        a.push_back(EqualityInstance(m));
        b.push_back(EqualityInstance(m));
      }
      ASSERT_TRUE(TobMasterValueSet::Fits(*a.front()));
      auto set = TobMasterValueSet::Create(std::move(a));
      EXPECT_EQ(Outcome(std::move(set), d), Outcome(JoinWithOr(std::move(b)), d)) << c.name << " / " << WideToAnsi(VarTypeAsText(d.VarType()));
    }
}

TEST(ViewLinker, OnlyEqualityWithTheMasterOnTheRightTakesTheSetForm) {
  auto m = [] { return TobMasterAsInteger::Create(nullptr); };
  auto x = [] { return std::make_unique<TobIntegerConst>(1); };
  EXPECT_TRUE(TobMasterValueSet::Fits(TobEqual(x(), m())));
  EXPECT_FALSE(TobMasterValueSet::Fits(TobEqual(m(), x())));
  EXPECT_FALSE(TobMasterValueSet::Fits(TobNotEqual(x(), m())));
  EXPECT_FALSE(TobMasterValueSet::Fits(TobEqual(x(), x())));
  EXPECT_FALSE(TobMasterValueSet::Fits(TobEqual(std::make_unique<TobNot>(std::make_unique<TobEqual>(x(), m())), m())));
  // A NotEqual template stays an OR tree of its instances.
  const std::string links = R"(<L><LINKED_VIEWS Master="orders" Detail="items"><LINK_DEF Master="OrderID" Detail="OrderID">
    <TEMPLATE Id="NotEqual"><ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
    <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/></TEMPLATE></LINK_DEF></LINKED_VIEWS></L>)";
  TLinkedGrids t(6, links);
  t.master.Grid().SetBehaviourOptions(TobBehaviourOptions(t.master.Grid().BehaviourOptions).Include(boRowSelect));
  t.SelectMasterRows({1, 4});
  EXPECT_EQ(&t.DetailOrder().Filter->Func->GetClass(), &TobOr::Class());
  EXPECT_EQ(t.Accepted().size(), 18u);
}

TEST(ViewLinker, SelectedRowsBecomeOneSetThatIsWrittenAsItsOrTree) {
  TLinkedGrids t;
  TobDBGrid& m = t.master.Grid();
  m.SetBehaviourOptions(TobBehaviourOptions(m.BehaviourOptions).Include(boRowSelect));
  t.SelectMasterRows({4, 1, 5});
  TobFunction* f = t.DetailOrder().Filter->Func.get();
  ASSERT_NE(f, nullptr);
  auto* set = dynamic_cast<TobMasterValueSet*>(f);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Count(), 3);
  EXPECT_TRUE(t.DetailOrder().IsLinkFilter);
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{1, 4, 5, 7, 10, 11, 13, 16, 17}));
  // The same text and the same file as the OR tree of the instances.
  std::vector<TobFunctionPtr> list;
  for (int32_t r : {4, 1, 5})
    list.push_back(t.linker.Links[0]->ColumnLinks[0]->Instantiate(m, *m.FindRowByName(u"R" + IntToStrW(r))));
  const TobFunctionPtr tree = JoinWithOr(std::move(list));
  EXPECT_EQ(set->GetFormulaText(), tree->GetFormulaText());
  auto written = [](const TobFunction* g) {
    auto doc = CreateXmlModel(false);
    TqelFuncSaver().SaveFunction(doc->CreateDocumentElement(u"FILTER"), g);
    return doc->DocumentElement().OuterXml();
  };
  EXPECT_EQ(written(set), written(tree.get()));
  EXPECT_NE(written(set).find(u"Id=\"Or\""), WideString::npos);
  // It reads back through the master-detail loader as the same tree.
  auto doc = CreateXmlModel(false);
  TqelFuncSaver().SaveFunction(doc->CreateDocumentElement(u"FILTER"), set);
  TobFunctionPtr back = LoadMasterDetailFunction(doc->DocumentElement(), &m, t.detail.Grid());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(written(back.get()), written(set));
  // A copy is equal; another selection is not, so the filter changes.
  TobFunctionPtr copy = set->Clone();
  EXPECT_TRUE(copy->IsEqual(set));
  t.SelectMasterRows({4, 1, 2});
  EXPECT_FALSE(copy->IsEqual(t.DetailOrder().Filter->Func.get()));
  EXPECT_EQ(t.Accepted(), (std::set<int32_t>{1, 2, 4, 7, 8, 10, 13, 14, 16}));
}

TEST(ViewLinker, OrJoinsAreBalanced) {
  const struct {
    int32_t count, depth;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {1024, 11}, {100000, 18}};
  for (const auto& c : cases) {
    std::vector<TobFunctionPtr> list;
    for (int32_t i = 0; i < c.count; ++i) list.push_back(std::make_unique<TobBooleanConst>(i == c.count - 1));
    TobFunctionPtr f = JoinWithOr(std::move(list));
    EXPECT_EQ(Depth(f.get()), c.depth) << c.count;
    if (f) { EXPECT_TRUE(f->AsBoolean()); }  // only the last is true
  }
  EXPECT_FALSE(ContainsMasterReference(nullptr));
  EXPECT_TRUE(ContainsMasterReference(
      std::make_unique<TobNot>(std::make_unique<TobEqual>(TobMasterAsInteger::Create(nullptr),
                                                          std::make_unique<TobIntegerConst>(1)))
          .get()));
}

}  // namespace
}  // namespace dozo
