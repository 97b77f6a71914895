#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NotesTestWorld.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "obDSViewPage.h"
#include "uDSALayout.h"

using namespace dozo;

namespace {

std::unique_ptr<TdsaLayoutRecord> Smart(const WideString& name) {
  auto r = std::make_unique<TdsaLayoutRecord>();
  r->LayoutName = name;
  return r;
}

TobViewInfo Linked(const WideString& name, const WideString& view) {
  TobViewInfo v;
  v.Server = u"Hub/Acme";
  v.Database = u"crm.nsf";
  v.View = view;
  v.LinkedViewName = name;
  return v;
}

std::vector<std::string> Captions(const TTreeNode* n) {
  std::vector<std::string> out;
  for (int i = 0; i < n->Count(); ++i) out.push_back(WideToUtf8(n->Item(i)->Text()));
  return out;
}

class ViewPage : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupCoreNotesConsts();
    world = std::make_unique<test::TNotesTestWorld>(
        nlohmann::ordered_json{{"user", "Ann Lee/Acme"}, {"databases", nlohmann::ordered_json::array()}});
    page = std::make_unique<TobDSViewPage>();
    page->OnGetViewList = [this](const WideString& server, const WideString& db, bool hidden, TWideStrings& list) {
      asked.push_back(WideToUtf8(server + u"!" + db + (hidden ? u"!hidden" : u"!plain")));
      for (const WideString& v : views) list.Add(v);
      if (hidden) list.Add(u"(Hidden lookup)");
    };
    page->OnOpenView = [this](const WideString& s, const WideString& d, const WideString& v) {
      opened.push_back(WideToUtf8(u"view " + s + u"|" + d + u"|" + v));
    };
    page->OnOpenLinkedView = [this](const WideString& s, const WideString& d, const WideString& e, const WideString& n,
                                    const WideString& v) {
      opened.push_back(WideToUtf8(u"linked " + s + u"|" + d + u"|" + e + u"|" + n + u"|" + v));
    };
    page->OnOpenSmartView = [this](TdsaLayoutRecord* r) { opened.push_back("smart " + WideToUtf8(r->LayoutName)); };
    page->OnShowHiddenViews = [this](bool v) { hiddenClicks.push_back(v); };
    smart.Add(Smart(u"beta"));
    smart.Add(Smart(u"Alpha"));
    smart.Add(Smart(u"alpha"));
    linked = {Linked(u"zeta link", u"Orders"), Linked(u"alpha link|AL", u"Contacts"), Linked(u"Beta link", u"Deals")};
  }
  void TearDown() override {
    page.reset();
    smart.Clear();
    world.reset();
    ShutdownCoreCommonConsts();
  }
  void Fill(bool hidden = false) { page->FillAll(u"Hub/Acme", u"crm.nsf", linked, &smart, hidden); }
  TTreeNode* Root() const { return page->Tree()->TopItem(0); }
  TTreeNode* BranchOf(const char16_t* caption) const {
    for (int i = 0; i < Root()->Count(); ++i)
      if (Root()->Item(i)->Text() == caption) return Root()->Item(i);
    return nullptr;
  }
  void DoubleClick(TTreeNode* n) { page->Tree()->DblClickNode(n); }

  std::unique_ptr<test::TNotesTestWorld> world;
  std::unique_ptr<TobDSViewPage> page;
  std::vector<WideString> views{u"By Date|bydate", u"All Documents", u"Contacts|($People)"};
  std::vector<std::string> asked, opened;
  std::vector<bool> hiddenClicks;
  TdsaLayoutRecords smart;
  TobViewInfos linked;
};

}  // namespace

TEST_F(ViewPage, FillAllBuildsTheThreeBranchesUnderTheDatabase) {
  Fill();
  ASSERT_EQ(page->Tree()->TopCount(), 1);
  EXPECT_EQ(Root()->Text(), u"crm.nsf");
  EXPECT_EQ(Root()->ImageIndex(), 0);
  EXPECT_EQ(Captions(Root()), (std::vector<std::string>{"SmartViews", "Notes Views", "Linked Views"}));
  EXPECT_EQ(Root()->Item(0)->ImageIndex(), 1);
  EXPECT_EQ(Root()->Item(1)->ImageIndex(), 3);
  EXPECT_EQ(Root()->Item(2)->ImageIndex(), 6);
  EXPECT_EQ(asked, (std::vector<std::string>{"Hub/Acme!crm.nsf!plain"}));
  // Smart views by name with case taken into account (the locale's order puts the small letter
  // first, although "Alpha" came first in the list), linked views ignoring case.
  EXPECT_EQ(Captions(BranchOf(u"SmartViews")), (std::vector<std::string>{"alpha", "Alpha", "beta"}));
  EXPECT_EQ(Captions(BranchOf(u"Linked Views")), (std::vector<std::string>{"alpha link", "Beta link", "zeta link"}));
  EXPECT_EQ(Captions(BranchOf(u"Notes Views")), (std::vector<std::string>{"By Date", "All Documents", "Contacts"}));
  for (TTreeNode* n : page->Tree()->AllNodes()) EXPECT_TRUE(n->Count() == 0 || n->Expanded()) << WideToUtf8(n->Text());
  EXPECT_EQ(page->Tree()->Selected(), Root());
  EXPECT_EQ(BranchOf(u"SmartViews")->Item(0)->ImageIndex(), 4);
  EXPECT_EQ(BranchOf(u"Notes Views")->Item(0)->ImageIndex(), 5);
  EXPECT_EQ(BranchOf(u"Linked Views")->Item(0)->ImageIndex(), 6);
  EXPECT_EQ(page->NotesViewItems().size(), 3u);
  EXPECT_EQ(page->LinkedViewItems().size(), 3u);
}

TEST_F(ViewPage, AnAliasIsCutAndTheViewOpensUnderTheCutName) {
  Fill();
  TTreeNode* contacts = BranchOf(u"Notes Views")->Item(2);
  EXPECT_EQ(contacts->Text(), u"Contacts");
  DoubleClick(contacts);
  EXPECT_EQ(opened, (std::vector<std::string>{"view Hub/Acme|crm.nsf|Contacts"}));
}

TEST_F(ViewPage, EachLeafReachesItsSlot) {
  Fill();
  DoubleClick(BranchOf(u"SmartViews")->Item(1));
  DoubleClick(BranchOf(u"Notes Views")->Item(0));
  DoubleClick(BranchOf(u"Linked Views")->Item(0));
  EXPECT_EQ(opened, (std::vector<std::string>{"smart Alpha", "view Hub/Acme|crm.nsf|By Date",
                                              "linked Hub/Acme|crm.nsf||alpha link|AL|Contacts"}));
}

TEST_F(ViewPage, BranchesAndTheRootOpenNothing) {
  Fill();
  for (const char16_t* b : {u"SmartViews", u"Notes Views", u"Linked Views"}) DoubleClick(BranchOf(b));
  DoubleClick(Root());
  EXPECT_TRUE(opened.empty());
}

TEST_F(ViewPage, UnsetSlotsDoNothing) {
  Fill();
  page->OnOpenView = nullptr;
  page->OnOpenLinkedView = nullptr;
  page->OnOpenSmartView = nullptr;
  DoubleClick(BranchOf(u"SmartViews")->Item(0));
  DoubleClick(BranchOf(u"Notes Views")->Item(0));
  DoubleClick(BranchOf(u"Linked Views")->Item(0));
  EXPECT_TRUE(opened.empty());
}

TEST_F(ViewPage, EmptyBranchesAreShown) {
  views.clear();
  smart.Clear();
  linked.clear();
  Fill();
  EXPECT_EQ(Captions(Root()), (std::vector<std::string>{"SmartViews", "Notes Views", "Linked Views"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Root()->Item(i)->Count(), 0);
  page->FillAll(u"", u"other.nsf", {}, nullptr, false);  // no smart-view list at all
  EXPECT_EQ(Root()->Text(), u"other.nsf");
  EXPECT_EQ(Captions(Root()), (std::vector<std::string>{"SmartViews", "Notes Views", "Linked Views"}));
}

TEST_F(ViewPage, RefreshingSmartViewsKeepsThemFirst) {
  Fill();
  TdsaLayoutRecords fresh;
  fresh.Add(Smart(u"Gamma"));
  page->RefreshSmartViews(&fresh);
  EXPECT_EQ(Captions(Root()), (std::vector<std::string>{"SmartViews", "Notes Views", "Linked Views"}));
  EXPECT_EQ(Captions(BranchOf(u"SmartViews")), (std::vector<std::string>{"Gamma"}));
  // A view named like a branch is not taken for it.
  views = {u"SmartViews", u"Linked Views"};
  Fill();
  page->RefreshSmartViews(&fresh);
  EXPECT_EQ(Captions(Root()), (std::vector<std::string>{"SmartViews", "Notes Views", "Linked Views"}));
  EXPECT_EQ(Captions(BranchOf(u"Notes Views")), (std::vector<std::string>{"SmartViews", "Linked Views"}));
  DoubleClick(BranchOf(u"SmartViews")->Item(0));
  EXPECT_EQ(opened, (std::vector<std::string>{"smart Gamma"}));
}

TEST_F(ViewPage, TheHiddenViewsBoxGoesThroughTheFrame) {
  Fill(true);
  EXPECT_TRUE(page->ShowHiddenChecked());
  EXPECT_TRUE(hiddenClicks.empty());  // set by the fill, not clicked
  EXPECT_EQ(asked.back(), "Hub/Acme!crm.nsf!hidden");
  EXPECT_EQ(Captions(BranchOf(u"Notes Views")).back(), "(Hidden lookup)");
  page->ShowHiddenBox()->Click();
  EXPECT_EQ(hiddenClicks, (std::vector<bool>{false}));
  Fill(false);
  EXPECT_FALSE(page->ShowHiddenChecked());
  EXPECT_EQ(hiddenClicks.size(), 1u);
}

TEST_F(ViewPage, FindNodeComparesInUpperCase) {
  Fill();
  EXPECT_EQ(page->FindNode(u"NOTES VIEWS", false), BranchOf(u"Notes Views"));
  EXPECT_EQ(page->FindNode(u"all documents", true)->Text(), u"All Documents");
  EXPECT_EQ(page->FindNode(u"missing", false), nullptr);
}

TEST_F(ViewPage, TheCheckBoxSitsOnTheTitlePane) {
  EXPECT_EQ(page->TitlePane()->Height(), 28);
  EXPECT_EQ(page->ShowHiddenBox()->Parent(), page->TitlePane());
  EXPECT_EQ(page->ShowHiddenBox()->Left(), 4);
  EXPECT_EQ(page->ShowHiddenBox()->Top(), 4);
  EXPECT_EQ(page->ShowHiddenBox()->Width(), 180);
  EXPECT_EQ(page->ShowHiddenBox()->Text(), u"Show hidden Views");
  EXPECT_FALSE(page->ShowHiddenChecked());
  EXPECT_EQ(page->Color(), TColor(0xF3EEEB));
}

TEST(ViewNames, TheAliasAfterTheBarIsCut) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"By Date|bydate", u"By Date"}, {u"Plain", u"Plain"}, {u"|alias", u""}, {u"a|b|c", u"a"}, {u"", u""}};
  for (auto [in, out] : cases) EXPECT_EQ(ViewNameWithoutAlias(in), out);
}
