#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NotesTestWorld.h"
#include "RtlThread.h"
#include "SizeMeasurer.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obLnDSASideBar.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSALayout.h"

using namespace dozo;

namespace {

// The fields page as the side bar sees it, recording what reaches it.
class TRecordingFieldsPage : public TobDSAFieldsPage {
 public:
  using TobDSAFieldsPage::TobDSAFieldsPage;
  std::vector<std::string> Calls;
  void LoadFields(const TobColumnInfoList& base, const TobColumnInfoList&, const TobColumnInfoList&,
                  const TobColumnInfoList&, const WideString& a1, const WideString&, TObject*) override {
    Calls.push_back("LoadFields " + std::to_string(base.size()) + " " + WideToUtf8(a1));
  }
  void LoadFormulas(const TobColumnInfoList& f) override { Calls.push_back("LoadFormulas " + std::to_string(f.size())); }
  void GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas) override {
    Calls.push_back("GetSelections");
    fields.resize(2);
    formulas.resize(1);
  }
  void UncheckNotApplied() override { Calls.push_back("UncheckNotApplied"); }
  void CheckByNames(const std::vector<WideString>& f, const std::vector<WideString>&) override {
    Calls.push_back("CheckByNames " + std::to_string(f.size()));
  }
};

class SideBar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupCoreNotesConsts();
    world = std::make_unique<test::TNotesTestWorld>(
        nlohmann::ordered_json{{"user", "Ann Lee/Acme"}, {"databases", nlohmann::ordered_json::array()}});
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 800, 500);
    bar = new TobLnDSASideBar(form.get());
    bar->SetParent(form.get());
    bar->FieldsPageMaker = [this](TComponent* owner) { return page = new TRecordingFieldsPage(owner); };
    bar->OnGetViewList = [this](const WideString&, const WideString& db, bool, TWideStrings& list) {
      log.push_back("GetViewList " + WideToUtf8(db));
      list.Add(u"All");
    };
    bar->OnOpenView = [this](const WideString&, const WideString&, const WideString& v) {
      log.push_back("OpenView " + WideToUtf8(v));
    };
    bar->OnOpenSmartView = [this](TdsaLayoutRecord* r) { log.push_back("OpenSmartView " + WideToUtf8(r->LayoutName)); };
    bar->OnOpenLinkedView = [this](const WideString&, const WideString&, const WideString&, const WideString& n,
                                   const WideString&) { log.push_back("OpenLinkedView " + WideToUtf8(n)); };
    bar->OnShowHiddenViews = [this](bool v) { log.push_back(v ? "ShowHidden on" : "ShowHidden off"); };
    bar->OnApply = [this](const TobColumnInfoList&, const TobColumnInfoList&) { log.push_back("Apply"); };
    bar->OnAddFormula = [this] { log.push_back("AddFormula"); };
  }
  void TearDown() override {
    form.reset();
    world.reset();
    ShutdownCoreCommonConsts();
    SetDefaultTextMeasurer(nullptr);
  }
  std::vector<int> VisibleTabs() const {
    std::vector<int> out;
    for (int i = 0; i < bar->Tabs()->TabCount(); ++i)
      if (bar->Tabs()->TabVisible(i)) out.push_back(i);
    return out;
  }

  std::unique_ptr<test::TNotesTestWorld> world;
  std::unique_ptr<TForm> form;
  TobLnDSASideBar* bar = nullptr;
  TRecordingFieldsPage* page = nullptr;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(SideBar, BuildsItsPagesInOrderWhenItGetsItsWindow) {
  EXPECT_EQ(bar->Width(), 260);
  EXPECT_EQ(bar->Align(), alRight);
  EXPECT_EQ(bar->Color(), clWhite);
  EXPECT_FALSE(bar->PagesBuilt());
  form->Show();
  ProcessMessages();
  ASSERT_TRUE(bar->PagesBuilt());
  ASSERT_EQ(bar->Tabs()->TabCount(), 3);
  EXPECT_EQ(bar->Tabs()->Buttons(0)->Caption(), u"Smart Filters");
  EXPECT_EQ(bar->Tabs()->Buttons(1)->Caption(), u"Report Explorer");
  EXPECT_EQ(bar->Tabs()->Buttons(2)->Caption(), u"Notes Fields and Formula");
  EXPECT_FALSE(bar->Tabs()->ProportionalWidths());
  EXPECT_EQ(bar->TitlePane()->Height(), 30);
  EXPECT_EQ(bar->TitlePane()->Caption(), u"View Name");
  EXPECT_EQ(bar->TitlePane()->ImageIndex(), 2);
  EXPECT_NE(bar->TitlePane()->BottomLine(), nullptr);
  // Line, tabs and title from the top.
  EXPECT_EQ(bar->Tabs()->Top(), 4);
  EXPECT_EQ(bar->TitlePane()->Top(), 4 + bar->Tabs()->Height());
  EXPECT_EQ(bar->ActivePage(), TobLnDSASideBar::kViewsPage);
  EXPECT_EQ(bar->Tabs()->ActiveTab(), 1);
  EXPECT_FALSE(bar->Pages(0)->Visible());
  EXPECT_TRUE(bar->Pages(1)->Visible());
  EXPECT_FALSE(bar->Pages(2)->Visible());
  EXPECT_EQ(bar->Pages(2), page);
  // The slots went into the pages.
  bar->ViewsPage()->FillAll(u"", u"db.nsf", {}, nullptr, false);
  page->OnApply({}, {});
  page->OnAddFormula();
  EXPECT_EQ(log, (std::vector<std::string>{"GetViewList db.nsf", "Apply", "AddFormula"}));
}

TEST_F(SideBar, WithTheFieldsPreferenceOffOnlyReportExplorerFillsTheStrip) {
  form->Show();
  ProcessMessages();
  EXPECT_FALSE(bar->FieldsPageVisible());
  EXPECT_EQ(VisibleTabs(), (std::vector<int>{1}));
  EXPECT_EQ(bar->Tabs()->Buttons(1)->Left(), 0);
  EXPECT_EQ(bar->Tabs()->Buttons(1)->Width(), bar->Tabs()->ClientWidth());
  bar->ShowFieldsPage(true);
  EXPECT_EQ(VisibleTabs(), (std::vector<int>{1, 2}));
  EXPECT_EQ(bar->Tabs()->Buttons(2)->Left(), bar->Tabs()->ClientWidth() / 2);
}

TEST_F(SideBar, HidingTheActiveFieldsPageBringsReportExplorerForward) {
  bar->ShowFieldsPage(true);
  form->Show();
  ProcessMessages();
  EXPECT_EQ(VisibleTabs(), (std::vector<int>{1, 2}));
  bar->Tabs()->Buttons(2)->Click();  // the user picks the fields tab
  EXPECT_EQ(bar->ActivePage(), TobLnDSASideBar::kFieldsPage);
  EXPECT_TRUE(page->Visible());
  EXPECT_FALSE(bar->ViewsPage()->Visible());
  bar->ShowFieldsPage(false);
  EXPECT_EQ(bar->ActivePage(), TobLnDSASideBar::kViewsPage);
  EXPECT_TRUE(bar->ViewsPage()->Visible());
  EXPECT_FALSE(page->Visible());
  EXPECT_EQ(bar->Tabs()->ActiveTab(), 1);
  EXPECT_EQ(VisibleTabs(), (std::vector<int>{1}));
  bar->ShowFieldsPage(false);  // no change: nothing happens
  EXPECT_EQ(bar->ActivePage(), TobLnDSASideBar::kViewsPage);
}

TEST_F(SideBar, NarrowingShrinksTheCaptionsToSixPointsAndNoFurther) {
  SetDefaultTextMeasurer(std::make_shared<addintest::TSizeMeasurer>());
  bar->ShowFieldsPage(true);
  form->Show();
  ProcessMessages();
  int32_t last = 100;
  for (int32_t width : {600, 400, 300, 200, 120, 60}) {
    bar->SetWidth(width);
    const int32_t size = bar->Tabs()->CaptionFontSize();
    EXPECT_LE(size, last) << width;
    EXPECT_GE(size, 6) << width;
    last = size;
  }
  EXPECT_EQ(last, 6);
  EXPECT_EQ(bar->Tabs()->Buttons(1)->Font().Size(), 6);
}

TEST_F(SideBar, TheSplitterFollowsTheSideBar) {
  EXPECT_EQ(bar->Splitter(), nullptr);
  form->Show();
  ProcessMessages();
  TobLN_Splitter* splitter = bar->Splitter();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->Parent(), form.get());
  EXPECT_EQ(splitter->Align(), alRight);
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  EXPECT_EQ(splitter->Control(), bar);
  EXPECT_TRUE(splitter->Visible());
  EXPECT_EQ(splitter->Left() + splitter->Width(), bar->Left());
  bar->Hide();
  EXPECT_FALSE(splitter->Visible());
  bar->Show();
  EXPECT_EQ(bar->Splitter(), splitter);
  EXPECT_TRUE(splitter->Visible());
}

TEST_F(SideBar, RefreshAndSmartViewsReachTheViewsPage) {
  TdsaLayoutRecords smart;
  auto r = std::make_unique<TdsaLayoutRecord>();
  r->LayoutName = u"Open deals";
  smart.Add(std::move(r));
  TobViewInfo linked;
  linked.LinkedViewName = u"Orders + Lines";
  bar->SetServer(u"Hub");
  bar->SetDatabase(u"crm.nsf");
  bar->SetView(u"All");
  bar->SetTitle(u"All by Date");
  bar->HandleNeeded();
  EXPECT_EQ(bar->TitlePane()->Caption(), u"All by Date");
  EXPECT_EQ(bar->ViewsPage()->Database(), u"crm.nsf");
  bar->Refresh(u"Hub", u"crm.nsf", {linked}, &smart, true);
  EXPECT_TRUE(bar->ShowHiddenViewsChecked());
  TTreeView* tree = bar->ViewsPage()->Tree();
  ASSERT_EQ(tree->TopCount(), 1);
  TTreeNode* root = tree->TopItem(0);
  ASSERT_EQ(root->Count(), 3);
  tree->DblClickNode(root->Item(0)->Item(0));
  tree->DblClickNode(root->Item(1)->Item(0));
  tree->DblClickNode(root->Item(2)->Item(0));
  TdsaLayoutRecords fresh;
  bar->SetSmartViews(&fresh);
  EXPECT_EQ(root->Item(0)->Text(), u"SmartViews");
  EXPECT_EQ(root->Item(0)->Count(), 0);
  bar->ViewsPage()->ShowHiddenBox()->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"GetViewList crm.nsf", "OpenSmartView Open deals", "OpenView All",
                                           "OpenLinkedView Orders + Lines", "ShowHidden off"}));
}

TEST_F(SideBar, FieldPageCallsAreForwarded) {
  bar->HandleNeeded();
  bar->LoadFields(TobColumnInfoList(3), {}, {}, {}, u"A\r\nB", u"", nullptr);
  bar->LoadFormulas(TobColumnInfoList(2));
  TobColumnInfoList fields, formulas;
  bar->GetSelections(fields, formulas);
  bar->UncheckNotApplied();
  bar->CheckByNames({u"A", u"B"}, {});
  EXPECT_EQ(page->Calls, (std::vector<std::string>{"LoadFields 3 A\r\nB", "LoadFormulas 2", "GetSelections",
                                                   "UncheckNotApplied", "CheckByNames 2"}));
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_EQ(formulas.size(), 1u);
}

TEST(SideBarEmptyFieldsPage, WithoutAMakerTheFieldsPageIsInert) {
  EnsureUiApplication();
  TobLnDSASideBar bar;
  bar.HandleNeeded();
  ASSERT_NE(bar.FieldsPage(), nullptr);
  TobColumnInfoList fields, formulas;
  bar.GetSelections(fields, formulas);
  EXPECT_TRUE(fields.empty());
  bar.ShowPage(TobLnDSASideBar::kFieldsPage);
  EXPECT_EQ(bar.ActivePage(), TobLnDSASideBar::kFieldsPage);
  bar.ShowPage(7);  // no such page
  EXPECT_EQ(bar.ActivePage(), TobLnDSASideBar::kFieldsPage);
}
