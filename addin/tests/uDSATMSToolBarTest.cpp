#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "KelvraImpl.h"
#include "RecordingNotesFrame.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiEditSelect.h"
#include "UiForms.h"
#include "UiKeys.h"
#include "qelPageControl.h"
#include "uDSATMSToolBar.h"

using namespace dozo;
using dozo::addintest::TRecordingGrid;
using dozo::addintest::TRecordingNotesFrame;

namespace {

class ToolBar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    analysis = std::make_unique<TCommonFrame>();
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 900, 200);
    bar = new TdsaTMSToolBar(form.get(), &frame, analysis.get());
    bar->SetParent(form.get());
  }
  void TearDown() override {
    form.reset();
    analysis.reset();
  }
  std::vector<TDropDownToolButton*> RowFourButtons() const {
    return {bar->btnMailArchives, bar->btnLayouts, bar->btnSaveOBWR, bar->btnSynchronize, bar->AdvtChartbtn,
            bar->btnLinkedViews};
  }
  std::vector<std::pair<TDropDownToolButton*, const char*>> ActionButtons() const {
    return {{bar->btnPrint, "actPrint"},       {bar->btnExport, "actExport"},           {bar->btnEmail, "actEmail"},
            {bar->btnAutoSize, "actAutoSize"}, {bar->btnBestFit, "actBestFitAll"},      {bar->btnFullExpand, "actFullExpand"},
            {bar->btnFullCollapse, "actFullCollapse"}};
  }

  TRecordingNotesFrame frame;
  TRecordingGrid grid;
  std::unique_ptr<TCommonFrame> analysis;
  std::unique_ptr<TForm> form;
  TdsaTMSToolBar* bar = nullptr;
};

}  // namespace

TEST_F(ToolBar, TheRowsHoldTheButtonsWithTheirCaptionsWidthsAndMenus) {
  EXPECT_EQ(bar->btnMailArchives->Caption(), u"My Database");
  EXPECT_EQ(bar->btnMailArchives->Hint(), u"Open Database");
  EXPECT_EQ(bar->btnMailArchives->Width(), 162);
  EXPECT_EQ(bar->btnLayouts->Caption(), u"Smart Views");
  EXPECT_EQ(bar->btnLayouts->Width(), 166);
  EXPECT_EQ(bar->btnSaveOBWR->Action(), frame.Action("actSaveLayoutLocal"));
  EXPECT_EQ(bar->AdvtChartbtn->Action(), frame.Action("actChartNew"));
  EXPECT_EQ(bar->btnAbout->Action(), frame.Action("actHelpUsing"));
  EXPECT_EQ(bar->btnSynchronize->Action(), frame.Action("actSynchronize"));
  EXPECT_EQ(bar->btnClearAllFilters->Caption(), u"Clear All");
  EXPECT_EQ(bar->btnClearAllFilters->Hint(), u"Clear ALL Filters");
  EXPECT_FALSE(bar->btnClearAllFilters->Enabled());
  EXPECT_EQ(bar->btnSearchType->Hint(), u"Notes Full Text Search");
  EXPECT_EQ(bar->btnSearch->Hint(), u"Search");
  // Menus in the tables' order.
  ASSERT_EQ(bar->AdvPopupSave->Items()->Count(), 4);
  EXPECT_EQ(bar->AdvPopupSave->Items()->Items(1)->Action(), frame.Action("actSaveLayoutAs"));
  EXPECT_TRUE(bar->AdvPopupSave->Items()->Items(2)->IsLine());
  ASSERT_EQ(bar->AdvPopupChart->Items()->Count(), 7);
  EXPECT_EQ(bar->AdvPopupChart->Items()->Items(6)->Action(), frame.Action("actDynamicPivot"));
  ASSERT_EQ(bar->AdvPopupMore->Items()->Count(), 15);
  EXPECT_EQ(bar->AdvPopupMore->Items()->Items(0), bar->miHighlightColor);
  EXPECT_EQ(bar->AdvPopupMore->Items()->Items(14)->Action(), frame.Action("actPreferences"));
  EXPECT_TRUE(bar->AdvPopupMore->Items()->Items(10)->AutoCheck());  // actSetGrouponSort
  EXPECT_TRUE(bar->AdvPopupMore->Items()->Items(11)->AutoCheck());  // actAutoSummary
  EXPECT_FALSE(bar->AdvPopupMore->Items()->Items(12)->AutoCheck());
  ASSERT_EQ(bar->AdvHelpAbout->Items()->Count(), 5);
  ASSERT_EQ(bar->AdvPopupsearch->Items()->Count(), 2);
  EXPECT_EQ(bar->miFtSearchThisPage->Caption(), u"Find On This Page");
  // Left to right in row 1; the search bar at the right end of row 2.
  EXPECT_LT(bar->btnMailArchives->Left(), bar->btnLayouts->Left());
  EXPECT_LT(bar->btnFormat->Left(), bar->AdvBtnMore->Left());
  EXPECT_EQ(bar->SearchBar->Left() + bar->SearchBar->Width(), bar->Row2->Width());
  EXPECT_GT(bar->btnAbout->Left(), bar->AdvBtnMore->Left());
  // The analysis actions show the toolbar's images.
  EXPECT_EQ(frame.ActionImages, bar->Row1->Images());
  EXPECT_NE(frame.ActionImages, nullptr);
}

TEST_F(ToolBar, UpdateButtonsFollowsGridBusyAndActions) {
  struct Case {
    bool grid;
    int busy;
    bool actionsEnabled;
  };
  for (const Case c : {Case{false, 0, false}, Case{false, 0, true}, Case{false, 1, false}, Case{false, 1, true},
                       Case{true, 0, false}, Case{true, 0, true}, Case{true, 1, false}, Case{true, 1, true},
                       Case{true, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << "grid " << c.grid << " busy " << c.busy << " actions " << c.actionsEnabled);
    frame.Main = c.grid ? &grid : nullptr;
    frame.Busy = c.busy;
    for (const char* a : {"actPrint", "actExport", "actEmail", "actAutoSize", "actBestFitAll", "actFullExpand",
                          "actFullCollapse", "actChartNew", "actPieChart"})
      frame.Action(a)->SetEnabled(c.actionsEnabled);
    bar->btnFormat->SetEnabled(true);
    bar->AdvBtnMore->SetEnabled(true);
    bar->UpdateButtons();
    const bool idle = c.busy == 0;
    for (TDropDownToolButton* b : RowFourButtons()) EXPECT_EQ(b->Enabled(), c.grid && idle) << WideToUtf8(b->Caption());
    for (auto [b, name] : ActionButtons()) EXPECT_EQ(b->Enabled(), c.actionsEnabled && idle) << name;
    EXPECT_EQ(bar->AdvEdtSearch->Enabled(), c.actionsEnabled && idle);
    EXPECT_EQ(bar->AdvtChartbtn->DropDownButton(), c.actionsEnabled && idle);
    EXPECT_EQ(bar->btnSearchType->Enabled(), idle);
    EXPECT_EQ(bar->btnFormat->Enabled(), idle);
    EXPECT_EQ(bar->AdvBtnMore->Enabled(), idle);
    EXPECT_TRUE(bar->btnAbout->Enabled());
    EXPECT_EQ(bar->Row1->Width(), TdsaTMSToolBar::kRow1Width);
  }
}

TEST_F(ToolBar, TheSearchBoxNeedsAVisibleChartAction) {
  frame.Main = &grid;
  frame.Action("actChartNew")->SetVisible(false);
  bar->UpdateButtons();
  EXPECT_FALSE(bar->AdvEdtSearch->Enabled());
}

TEST_F(ToolBar, WhileSynchronizingOnlyHelpStaysAndFormatAndMoreWaitForTheNextWrapper) {
  frame.Main = &grid;
  TComponent wrapper;
  bar->WrapperChanged(&wrapper);
  bar->SetSearchText(u"invoice");
  grid.FullText = true;
  bar->UpdateButtons();
  EXPECT_TRUE(bar->btnSearch->Enabled());
  EXPECT_TRUE(bar->btnClearAllFilters->Enabled());

  frame.Busy = 1;
  bar->UpdateButtons();
  for (int r = 0; r < 2; ++r) {
    TToolBarRow* row = r == 0 ? bar->Row1 : bar->Row2;
    for (int i = 0; i < row->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TDropDownToolButton*>(row->Controls(i)); b && b != bar->btnAbout) {
        EXPECT_FALSE(b->Enabled()) << b->Name(); }
  }
  for (TWinControl* c : {static_cast<TWinControl*>(bar->btnSearchType), static_cast<TWinControl*>(bar->btnSearch),
                         static_cast<TWinControl*>(bar->btnClearAllFilters), static_cast<TWinControl*>(bar->AdvEdtSearch)})
    EXPECT_FALSE(c->Enabled());
  EXPECT_TRUE(bar->btnAbout->Enabled());

  frame.Busy = 0;
  bar->UpdateButtons();
  EXPECT_TRUE(bar->btnMailArchives->Enabled());
  EXPECT_FALSE(bar->btnFormat->Enabled());
  EXPECT_FALSE(bar->AdvBtnMore->Enabled());
  bar->WrapperChanged(&wrapper);
  EXPECT_TRUE(bar->btnFormat->Enabled());
  EXPECT_TRUE(bar->AdvBtnMore->Enabled());
  bar->WrapperChanged(nullptr);
  EXPECT_FALSE(bar->btnFormat->Enabled());
  EXPECT_FALSE(bar->AdvBtnMore->Enabled());
  EXPECT_FALSE(frame.Action("actSmartphoneOthers")->Visible());
  EXPECT_FALSE(frame.Action("actSendiPhone")->Visible());
}

TEST_F(ToolBar, TheFrameReachesTheToolbarThroughItsSlots) {
  analysis->RaiseSmartViewCaption(u"Quarterly sales by region and account manager, open items only");
  EXPECT_EQ(analysis->SmartViewName, u"Quarterly sales by region and account manager, open items only");
  EXPECT_TRUE(bar->btnLayouts->Caption().empty());
  const WideString shown = bar->btnLayouts->WideCaption();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  analysis->RaiseSmartViewCaption(u"Mine");
  EXPECT_EQ(bar->btnLayouts->WideCaption(), u"Mine");

  analysis->SetSearchText(u"budget");
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"budget");
  EXPECT_EQ(analysis->SearchText(), u"budget");
  bar->SetSearchText(TdsaTMSToolBar::SearchPrompt(0));
  EXPECT_EQ(analysis->SearchText(), u"");  // the prompt is no search text
  EXPECT_EQ(analysis->ToolbarHeight(), bar->Height());

  frame.DocumentGrid = &grid;
  analysis->RaiseDocumentShown();
  EXPECT_FALSE(grid.Indicator);
  EXPECT_EQ(grid.Calls, (std::vector<std::string>{"BeginUpdate", "SetShowIndicator(in update)", "EndUpdate"}));
  EXPECT_EQ(frame.FrameColor, TColor(0xF8F6F4));

  TqelPageControl pc;
  analysis->RaisePageControlCreated(&pc);
  EXPECT_EQ(pc.Style(), dxtsTabs);
  EXPECT_EQ(pc.TabHeight(), 25);
  EXPECT_EQ(pc.TabLeftMargin(), 13);
  EXPECT_EQ(pc.TabTopMargin(), 1);
  EXPECT_NE(pc.Images(), nullptr);

  analysis->RaiseNewLayoutChosen(0);
  EXPECT_EQ(frame.Calls, (std::vector<std::string>{"ClearUndoList"}));
  EXPECT_FALSE(analysis->Modified());
}

TEST_F(ToolBar, AFreeFormDocumentKeepsItsIndicatorAndColour) {
  frame.DocumentGrid = &grid;
  frame.FreeForm = true;
  bar->DocumentShown();
  EXPECT_TRUE(grid.Indicator);
  EXPECT_EQ(frame.FrameColor, clNone);
}

TEST_F(ToolBar, DestroyingTheToolbarEmptiesTheFramesSlots) {
  form.reset();
  EXPECT_FALSE(analysis->Toolbar.UpdateButtons);
  analysis->RaiseUpdateButtons();  // inert
}

TEST_F(ToolBar, EnterRunsTheSearchAndIsSwallowed) {
  bar->SetSearchText(u"");
  uint16_t key = vk::RETURN;
  bar->AdvEdtSearch->OnKeyDown(bar->AdvEdtSearch, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(frame.Calls, (std::vector<std::string>{"ApplySearch"}));
  key = 'A';
  bar->AdvEdtSearch->OnKeyDown(bar->AdvEdtSearch, key, {});
  EXPECT_EQ(key, 'A');
  EXPECT_EQ(frame.Calls.size(), 1u);
  bar->btnSearch->SetEnabled(true);
  bar->btnSearch->Click();
  EXPECT_EQ(frame.Calls.size(), 2u);
}

TEST_F(ToolBar, SearchModesChangeThePromptAndTheMenuChecks) {
  EXPECT_EQ(bar->SearchMode(), 0);
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"Notes Full Text Search");
  EXPECT_TRUE(bar->miFtSearchContains->Checked());
  bar->miFtSearchThisPage->Click();
  EXPECT_EQ(bar->SearchMode(), 1);
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"Find on this page");
  EXPECT_TRUE(bar->miFtSearchThisPage->Checked());
  EXPECT_FALSE(bar->miFtSearchContains->Checked());
  EXPECT_EQ(bar->btnSearchType->ImageIndex(), bar->miFtSearchThisPage->ImageIndex());
  EXPECT_TRUE(frame.Calls.empty());  // nothing typed: no filters cleared

  // With a search typed, choosing a mode first clears all filters.
  frame.Active = &grid;
  bar->SetSearchText(u"smith");
  bar->miFtSearchContains->Click();
  EXPECT_EQ(bar->SearchMode(), 0);
  EXPECT_EQ(grid.Calls, (std::vector<std::string>{"BeginUpdate", "ClearAllFilters(in update)", "EndUpdate"}));
  EXPECT_EQ(frame.Calls, (std::vector<std::string>{"ClearSearch", "RefreshTitleAndActions"}));
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"smith");
}

TEST_F(ToolBar, SearchButtonsFollowTheTextAndTheFilters) {
  frame.Main = &grid;
  bar->SetSearchText(TdsaTMSToolBar::SearchPrompt(0));
  EXPECT_FALSE(bar->btnSearch->Enabled());
  bar->AdvEdtSearch->SetEditText(u"x");  // a change re-evaluates
  EXPECT_TRUE(bar->btnSearch->Enabled());
  EXPECT_FALSE(bar->btnClearAllFilters->Enabled());
  for (int k = 0; k < 3; ++k) {
    grid.FullText = k == 0;
    grid.MatchingOnly = k == 1;
    grid.NamedFilter = k == 2;
    bar->SearchChanged();
    EXPECT_TRUE(bar->btnClearAllFilters->Enabled()) << k;
  }
  frame.Main = nullptr;
  bar->SearchChanged();
  EXPECT_FALSE(bar->btnSearch->Enabled());
  EXPECT_FALSE(bar->btnClearAllFilters->Enabled());
}

TEST_F(ToolBar, ClearAllPutsThePromptBackIntoAnEmptyBox) {
  frame.Active = &grid;
  TCursor during = crDefault;
  grid.CursorSeen = &during;
  bar->SetSearchText(u"");
  bar->ClearAllFiltersClick();
  EXPECT_EQ(during, crHourGlass);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"Notes Full Text Search");
  EXPECT_EQ(frame.Calls, (std::vector<std::string>{"ClearSearch", "RefreshTitleAndActions"}));
}

TEST_F(ToolBar, AClickClearsThePromptAndSelectsAllOnce) {
  form->Show();
  bar->SearchMouseDown();
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"");
  bar->SetSearchText(u"hello");
  bar->SelectAllPending = false;
  bar->SearchMouseDown();
  EXPECT_EQ(EditSelLength(*bar->AdvEdtSearch), 5);
  EXPECT_TRUE(bar->SelectAllPending);
  bar->SearchMouseUp();
  EXPECT_TRUE(bar->SelectAllPending);
  // The next click finds the text selected: no second select-all.
  bar->SearchMouseDown();
  EXPECT_FALSE(bar->SelectAllPending);
  EditSetSel(*bar->AdvEdtSearch, 1, 0);
  bar->SearchMouseUp();
  EXPECT_FALSE(bar->SelectAllPending);
  bar->SearchDblClick();
  EXPECT_EQ(EditSelLength(*bar->AdvEdtSearch), 5);
}

TEST_F(ToolBar, AResizeFillsAnEmptyBoxAndPlacesTheThrobber) {
  TCustomControl throbber(form.get());
  throbber.SetParent(bar);
  throbber.SetBounds(0, 0, 20, 20);
  bar->Throbber = &throbber;
  bar->SetSearchText(u"");
  form->SetBounds(0, 0, 1000, 200);
  bar->SetWidth(990);
  EXPECT_EQ(bar->AdvEdtSearch->EditText(), u"Search...");
  EXPECT_EQ(throbber.Left() + throbber.Width(), bar->ClientWidth() - 2);
  EXPECT_EQ(throbber.Top(), bar->Row1->Top());
  bar->Throbber = nullptr;
}

TEST_F(ToolBar, TheHighlightMenuCarriesTheSixComparisons) {
  frame.Active = &grid;
  grid.HighlightList = {{u"Rule 1", true, u"Subject"}, {u"Rule 2", true, u"Amount"}, {u"Rule 3", false, u"Subject"}};
  bar->BuildHighlightMenu();
  EXPECT_TRUE(bar->miHighlightColor->Enabled());
  ASSERT_EQ(bar->miHighlightColor->Count(), 3);
  auto* add = dynamic_cast<TDSAHighlightMenuItem*>(bar->miHighlightColor->Items(0));
  auto* clear = dynamic_cast<TDSAHighlightMenuItem*>(bar->miHighlightColor->Items(1));
  auto* clearAll = dynamic_cast<TDSAHighlightMenuItem*>(bar->miHighlightColor->Items(2));
  ASSERT_TRUE(add && clear && clearAll);
  EXPECT_EQ(add->Kind, 20);
  EXPECT_EQ(add->Caption(), u"New");
  EXPECT_EQ(clear->Kind, 21);
  EXPECT_EQ(clearAll->Kind, 22);
  EXPECT_EQ(clearAll->Caption(), u"Clear All");
  const std::pair<const char16_t*, const TobFuncClass*> expected[] = {
      {u"is equal to", &TobEqual::Class()},
      {u"is not equal to", &TobNotEqual::Class()},
      {u"is greater than", &TobGreater::Class()},
      {u"is greater than or equal to", &TobGreaterOrEqual::Class()},
      {u"is lesser than", &TobLess::Class()},
      {u"is lesser than or equal to", &TobLessOrEqual::Class()}};
  ASSERT_EQ(add->Count(), 6);
  for (int i = 0; i < 6; ++i) {
    auto* item = dynamic_cast<TDSAHighlightMenuItem*>(add->Items(i));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Caption(), expected[i].first);
    EXPECT_EQ(item->Tag(), 100);
    EXPECT_EQ(item->Comparison, expected[i].second);
    item->Click();
  }
  ASSERT_EQ(grid.NewHighlights.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(grid.NewHighlights[size_t(i)], expected[i].second);
  // Only the visible data column's own rule is listed under "Clear".
  ASSERT_EQ(clear->Count(), 1);
  EXPECT_EQ(clear->Items(0)->Caption(), u"Rule 1");
  EXPECT_TRUE(clear->Enabled());
  EXPECT_TRUE(clearAll->Enabled());
  clear->Items(0)->Click();
  clear->Click();
  clearAll->Click();
  EXPECT_EQ(grid.Calls, (std::vector<std::string>{"DeleteHighlight Rule 1", "ClearHighlights", "ClearAllHighlights"}));

  // No rule of the focused column: both clear items disabled; rebuilt, not appended.
  grid.HighlightList.clear();
  bar->BuildHighlightMenu();
  ASSERT_EQ(bar->miHighlightColor->Count(), 3);
  EXPECT_FALSE(bar->miHighlightColor->Items(1)->Enabled());
  EXPECT_FALSE(bar->miHighlightColor->Items(2)->Enabled());
}

TEST_F(ToolBar, TheHighlightMenuNeedsAFocusedDataColumnOnAGridView) {
  frame.Active = &grid;
  bar->BuildHighlightMenu();
  ASSERT_EQ(bar->miHighlightColor->Count(), 3);
  grid.FocusedData = false;
  bar->BuildHighlightMenu();
  EXPECT_FALSE(bar->miHighlightColor->Enabled());
  grid.FocusedData = true;
  frame.GridView = false;
  bar->BuildHighlightMenu();
  EXPECT_FALSE(bar->miHighlightColor->Enabled());
  // A disabled conditional-format action leaves the items as they were.
  frame.GridView = true;
  frame.Action("actConditionalFormat")->SetEnabled(false);
  bar->miHighlightColor->Clear();
  bar->BuildHighlightMenu();
  EXPECT_TRUE(bar->miHighlightColor->Enabled());
  EXPECT_EQ(bar->miHighlightColor->Count(), 0);
}

TEST_F(ToolBar, TheFormatPopupDropsUnderTheButtonAndHidesOnDeactivation) {
  form->Show();
  frame.Active = &grid;
  bar->btnFormat->SetEnabled(true);
  bar->btnFormat->Click();
  EXPECT_EQ(grid.SizingMode, 0);
  TfrmMenuOBVN* popup = bar->FormatForm();
  EXPECT_TRUE(popup->Visible());
  EXPECT_EQ(popup->Caption(), u"Format");
  const TPoint below = bar->btnFormat->ClientToScreen(Point(0, bar->btnFormat->Height()));
  EXPECT_EQ(popup->Left(), below.X);
  EXPECT_EQ(popup->Top(), below.Y);
  popup->Perform(WM_ACTIVATE, wa::INACTIVE, 0);
  EXPECT_FALSE(popup->Visible());
  // The same form comes back next time.
  bar->FormatClick();
  EXPECT_EQ(bar->FormatForm(), popup);
  EXPECT_TRUE(popup->Visible());
  TApplicationEvents::Notify(0);
  EXPECT_FALSE(popup->Visible());
}

TEST_F(ToolBar, TheFormatPopupHoldsTwoRowsOfSixActions) {
  TfrmMenuOBVN* popup = bar->FormatForm();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(popup->Buttons(i)->Action(), frame.Action(TfrmMenuOBVN::ActionNames()[size_t(i)]));
  EXPECT_EQ(popup->Buttons(0)->Top(), popup->Buttons(5)->Top());
  EXPECT_LT(popup->Buttons(0)->Left(), popup->Buttons(5)->Left());
  EXPECT_NE(popup->Buttons(0)->Parent(), popup->Buttons(6)->Parent());
  EXPECT_EQ(popup->Buttons(6)->Left(), popup->Buttons(0)->Left());
  frame.Action("actFormatBold")->SetChecked(true);
  EXPECT_TRUE(popup->Buttons(0)->Down());
}

TEST_F(ToolBar, MenuButtonsLetTheFrameFillTheirMenusFirst) {
  bar->btnMailArchives->SetEnabled(true);
  bar->btnMailArchives->Click();
  bar->btnMailArchives->DropDownMenu->CloseMenu();
  bar->btnLayouts->SetEnabled(true);
  bar->btnLayouts->ClickDropDownPart();
  bar->btnLayouts->DropDownMenu->CloseMenu();
  bar->AdvtChartbtn->SetEnabled(true);
  bar->AdvtChartbtn->ClickDropDownPart();
  bar->AdvtChartbtn->DropDownMenu->CloseMenu();
  EXPECT_EQ(frame.Calls,
            (std::vector<std::string>{"BuildDatabaseMenu", "BuildSmartViewMenu", "RefreshTitleAndActions"}));
}

TEST_F(ToolBar, AWideCaptionButtonDrawsItsArrowAndCaption) {
  TForm host;
  host.SetBounds(0, 0, 200, 40);
  TMorAdvToolBarButton b(&host);
  b.SetParent(&host);
  b.SetBounds(0, 0, 120, 24);
  b.SetDropDownButton(true);
  host.Show();
  ProcessMessages();
  auto darkIn = [&](int32_t x0, int32_t x1) {
    b.Repaint();
    ProcessMessages();
    const QImage& img = b.ScreenImage();
    int n = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = x0; x < x1; ++x) n += qGray(img.pixel(x, y)) < 80;
    return n;
  };
  // The arrow: three short black lines in the 12-pixel strip.
  EXPECT_EQ(darkIn(108, 120), 5 + 3 + 1);
  EXPECT_EQ(darkIn(0, 108), 0);
  b.SetWideCaption(u"\u00C9t\u00E9 2024");
  EXPECT_FALSE(b.InvalidRegion().IsEmpty());
  EXPECT_EQ(darkIn(0, TMorAdvToolBarButton::kWideCaptionLeft), 0);
  EXPECT_GT(darkIn(TMorAdvToolBarButton::kWideCaptionLeft, 108), 10);
}
