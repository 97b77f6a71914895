#include "qelPageControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiKeys.h"

namespace dozo {
namespace {

// ---- row breaking ---------------------------------------------------------------------------

struct BreakCase {
  const char* name;
  int32_t maxLength;
  bool ragged;
  std::vector<int32_t> widths;
  std::vector<int32_t> rows;
  std::vector<int32_t> lengths;
};

TEST(BreakIntoRows, RowsAndLengthsOfTheTable) {
  const BreakCase cases[] = {
      {"balanced and justified", 100, false, {60, 50, 30, 40}, {1, 2, 3, 3}, {100, 100, 45, 55}},
      {"a tab longer than the row sits alone", 100, false, {30, 150, 30}, {1, 2, 3}, {100, 100, 100}},
      {"ragged rows fill greedily", 100, true, {60, 50, 30, 40}, {1, 2, 2, 3}, {60, 50, 30, 40}},
      {"one row is justified pixel by pixel", 100, false, {20, 30, 40}, {1, 1, 1}, {24, 33, 43}},
      {"one ragged row keeps its lengths", 100, true, {20, 30, 40}, {1, 1, 1}, {20, 30, 40}},
      {"a pair filling a row exactly is split", 100, false, {50, 50, 50, 50}, {1, 2, 3, 4}, {100, 100, 100, 100}},
      {"ragged rows may be exactly full", 100, true, {50, 50, 50, 50}, {1, 1, 2, 2}, {50, 50, 50, 50}},
  };
  for (const BreakCase& c : cases) {
    std::vector<TqelMultiLineRecord> recs;
    for (int32_t w : c.widths) recs.push_back({w, -1});
    const int32_t n = BreakIntoRows(recs, c.maxLength, c.ragged);
    std::vector<int32_t> rows, lengths;
    for (const auto& r : recs) {
      rows.push_back(r.Row);
      lengths.push_back(r.Width);
    }
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(lengths, c.lengths) << c.name;
    EXPECT_EQ(n, c.rows.back()) << c.name;
  }
  std::vector<TqelMultiLineRecord> none;
  EXPECT_EQ(BreakIntoRows(none, 100, false), 0);
}

TEST(AdjustRectForPosition, OffsetsFollowTheStripSide) {
  const TRect r = Rect(10, 20, 110, 220);
  EXPECT_EQ(AdjustRectForPosition(r, qeltpTop, 1, 2, 3, 4), Rect(11, 22, 113, 224));
  EXPECT_EQ(AdjustRectForPosition(r, qeltpBottom, 1, 2, 3, 4), Rect(11, 16, 113, 218));
  EXPECT_EQ(AdjustRectForPosition(r, qeltpLeft, 1, 2, 3, 4), Rect(12, 21, 114, 223));
  EXPECT_EQ(AdjustRectForPosition(r, qeltpRight, 1, 2, 3, 4), Rect(6, 21, 108, 223));
}

TEST(LightBrush, ButtonFaceLessTwentyNotBelowZero) {
  EXPECT_EQ(LightBrushColor(RGB(100, 10, 200)), RGB(80, 0, 180));
  EXPECT_EQ(LightBrushColor(RGB(0, 20, 255)), RGB(0, 0, 235));
}

// ---- the control ----------------------------------------------------------------------------

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    // Every character 10 pixels wide: a caption of n characters makes a tab of 10 n + 10.
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
    pc = std::make_unique<TqelPageControl>();
    pc->OnHasCloseButton = [this](TObject*, TqelTabSheet*, bool& has) { has = closeButtons; };
  }
  void TearDown() override {
    pc.reset();
    SetDefaultTextMeasurer(nullptr);
  }
  TqelTabSheet* Add(const std::u16string& caption) {
    auto* s = new TqelTabSheet(pc.get());
    s->SetText(caption);
    return s;
  }
  void Show(int32_t w, int32_t h) {
    pc->SetBounds(0, 0, w, h);
    pc->Show();
    pc->Widget()->activateWindow();
    QApplication::processEvents();
  }
  void Press(TPoint p) { pc->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(p.X, p.Y)); }
  void Move(TPoint p) { pc->Perform(WM_MOUSEMOVE, mk::LBUTTON, MakeLParam(p.X, p.Y)); }
  void Release(TPoint p) { pc->Perform(WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y)); }
  static TPoint Center(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  TRect TabRect(int32_t i) { return pc->Painter().Tab(i)->Rect; }

  std::unique_ptr<TqelPageControl> pc;
  bool closeButtons = false;
};

TEST_F(PageControlTest, WithoutPagesThereIsNoStrip) {
  Show(200, 100);
  EXPECT_EQ(pc->ActiveTabIndex(), -1);
  EXPECT_EQ(pc->Painter().GetStripDepth(), 0);
  EXPECT_EQ(pc->Style(), dxtsFlat);
}

TEST_F(PageControlTest, FirstPageBecomesActiveAndPagesFillTheClientArea) {
  pc->SetStyle(dxtsTabs);
  pc->SetTabHeight(25);
  TqelTabSheet* a = Add(u"One");
  TqelTabSheet* b = Add(u"Two");
  Show(300, 200);
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_TRUE(a->Visible());
  EXPECT_FALSE(b->Visible());
  // Strip 27 deep (tab height 25 + 2), frame 1, 1, 2, 2.
  EXPECT_EQ(pc->Painter().GetStripDepth(), 27);
  EXPECT_EQ(a->BoundsRect(), Rect(1, 28, 298, 198));
  // The active tab's body reaches 1 below the strip; the others start 2 lower.
  EXPECT_EQ(TabRect(0).Top, 0);
  EXPECT_EQ(TabRect(0).Bottom, 27);
}

TEST_F(PageControlTest, MultiLineRowsRotateTheActiveRowNextToThePage) {
  pc->SetStyle(dxtsTabs);  // end margin 2: 104 pixels leave 100 for the tabs
  for (auto c : {u"12345", u"1234", u"12", u"123"}) Add(c);
  Show(104, 200);
  pc->SetMultiLine(true);
  auto rows = [&] {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < pc->Painter().Count(); ++i) r.push_back(pc->Painter().Tab(i)->Row);
    return r;
  };
  EXPECT_EQ(rows(), (std::vector<int32_t>{3, 1, 2, 2}));
  EXPECT_EQ(pc->Painter().Tab(2)->Width, 45);
  EXPECT_EQ(pc->Painter().Tab(3)->Width, 55);
  // The button style keeps the rows in order.
  pc->SetStyle(dxtsButtons);
  pc->SetActivePageIndex(0);
  EXPECT_EQ(pc->Painter().Tab(0)->Row, 1);
}

TEST_F(PageControlTest, HidingTheActiveTabMovesToTheNextShowingPage) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  TqelTabSheet* c = Add(u"C");
  Show(300, 100);
  pc->SetActivePage(b);
  b->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), c);
  EXPECT_EQ(b->TabIndex(), -1);
  EXPECT_EQ(c->TabIndex(), 1);
  c->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), a);  // the nearest earlier one
  a->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->TabCount(), 0);
}

TEST_F(PageControlTest, RemovingTheActivePageActivatesTheNext) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  int changes = 0;
  pc->OnChange = [&](TObject*) { ++changes; };
  delete a;
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_GE(changes, 1);
  b->SetPageControl(nullptr);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->PageCount(), 0);
  delete b;
}

TEST_F(PageControlTest, RemovingABackgroundPageKeepsTheActiveOne) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Add(u"C");
  Show(300, 100);
  pc->SetActivePage(a);
  delete b;
  EXPECT_EQ(pc->ActivePage(), a);
}

TEST_F(PageControlTest, OnChangingCanRefuse) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  std::vector<TqelTabSheet*> asked;
  bool allow = false;
  pc->OnChanging = [&](TObject*, TqelTabSheet* p, bool& ok) {
    asked.push_back(p);
    ok = allow;
  };
  Press(Center(TabRect(1)));
  Release(Center(TabRect(1)));
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_EQ(asked, std::vector<TqelTabSheet*>{b});
  EXPECT_EQ(pc->Painter().FirstVisible(), 0);
  allow = true;
  pc->SetActivePage(b);
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(a->Visible());
}

TEST_F(PageControlTest, PageIndexBeyondTheLastRaisesAndChangesNothing) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  try {
    a->SetPageIndex(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_EQ(a->PageIndex(), 0);
  b->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), b);
  EXPECT_EQ(pc->Painter().Tab(0)->Page(), b);
  // A hidden tab only reorders the pages.
  a->SetTabVisible(false);
  a->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), a);
  EXPECT_EQ(pc->Painter().Count(), 1);
}

TEST_F(PageControlTest, ArrowKeysStopAtTheEndsAndIncludeHiddenTabs) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  TqelTabSheet* c = Add(u"C");
  Show(300, 100);
  b->SetTabVisible(false);
  pc->SetActivePage(nullptr);
  ASSERT_EQ(pc->ActivePage(), nullptr);
  pc->Perform(WM_KEYDOWN, vk::LEFT);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  pc->Perform(WM_KEYDOWN, vk::RIGHT);
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_EQ(pc->Perform(WM_KEYDOWN, vk::LEFT), 1);  // consumed
  EXPECT_EQ(pc->ActivePage(), a);
  pc->Perform(WM_KEYDOWN, vk::RIGHT);
  // b's tab is hidden: the page shows for a moment, then the page of the nearest tab takes over.
  pc->Perform(WM_KEYDOWN, vk::RIGHT);
  EXPECT_EQ(pc->ActivePage(), c);
  pc->Perform(WM_KEYDOWN, vk::RIGHT);
  EXPECT_EQ(pc->ActivePage(), c);
  EXPECT_EQ(pc->Perform(WM_GETDLGCODE), intptr_t(dlgc::WANTARROWS | dlgc::WANTALLKEYS));
}

TEST_F(PageControlTest, CtrlTabCyclesWithWrapSkippingHiddenTabs) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  TqelTabSheet* c = Add(u"C");
  TqelTabSheet* d = Add(u"D");
  Show(300, 100);
  c->SetTabVisible(false);
  pc->SetFocus();
  QApplication::processEvents();
  ASSERT_TRUE(pc->Focused());
  auto key = [&](Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, mods);
    QApplication::sendEvent(QApplication::focusWidget(), &down);
  };
  std::vector<TqelTabSheet*> seen;
  for (int i = 0; i < 4; ++i) {
    key(Qt::ControlModifier);
    seen.push_back(pc->ActivePage());
  }
  EXPECT_EQ(seen, (std::vector<TqelTabSheet*>{b, d, a, b}));
  key(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pc->ActivePage(), a);
  key(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pc->ActivePage(), d);
}

TEST_F(PageControlTest, ScrollButtonsRepeatEvery150MsWhileHeld) {
  pc->SetStyle(dxtsTabs);
  pc->SetTabHeight(25);
  for (int i = 0; i < 10; ++i) Add(u"Page" + std::u16string(1, char16_t(u'0' + i)));  // 60 wide each
  Show(200, 100);
  TqelPageTabs& p = pc->Painter();
  ASSERT_FALSE(IsRectEmpty(p.NextButtonRect));
  EXPECT_EQ(p.PrevButtonRect.Right, p.NextButtonRect.Left);
  // The strip shows the tabs from the first visible one until the room is used up.
  EXPECT_TRUE(pc->Painter().Tab(0)->IsVisible());
  EXPECT_FALSE(pc->Painter().Tab(5)->IsVisible());
  const TPoint next = Center(p.NextButtonRect);
  Press(next);
  EXPECT_EQ(p.FirstVisible(), 1);  // at once
  EXPECT_EQ(p.ScrollState(), 2);
  EXPECT_TRUE(pc->HasTimer(1));
  pc->Perform(WM_TIMER, 1);
  EXPECT_EQ(p.FirstVisible(), 2);
  // Off the button the press pauses, back on it goes on.
  Move({5, 60});
  pc->Perform(WM_TIMER, 1);
  EXPECT_EQ(p.ScrollState(), 4);
  EXPECT_EQ(p.FirstVisible(), 2);
  Move(next);
  pc->Perform(WM_TIMER, 1);
  EXPECT_EQ(p.ScrollState(), 2);
  EXPECT_EQ(p.FirstVisible(), 3);
  // Forward scrolling stops once the last tab ends before the buttons.
  for (int i = 0; i < 20; ++i) pc->Perform(WM_TIMER, 1);
  const TqelPageTab* last = p.Tab(p.Count() - 1);
  EXPECT_TRUE(last->IsVisible());
  EXPECT_LT(last->Rect.Right, p.PrevButtonRect.Left);
  const int32_t stopped = p.FirstVisible();
  EXPECT_LT(stopped, 9);
  Release(next);
  EXPECT_EQ(p.ScrollState(), 0);
  EXPECT_FALSE(pc->HasTimer(1));
  EXPECT_FALSE(p.TimerRunning());
  Press(Center(p.PrevButtonRect));
  EXPECT_EQ(p.FirstVisible(), stopped - 1);
  Release(Center(p.PrevButtonRect));
}

TEST_F(PageControlTest, ActivationScrollsTheActiveTabIntoView) {
  pc->SetStyle(dxtsTabs);
  pc->SetTabHeight(25);
  for (int i = 0; i < 10; ++i) Add(u"Page" + std::u16string(1, char16_t(u'0' + i)));
  Show(200, 100);
  TqelPageTabs& p = pc->Painter();
  pc->SetActivePageIndex(7);
  // 196 of room less 2 x 27 for the buttons: two 60-pixel tabs fit, tabs 6 and 7.
  EXPECT_EQ(p.FirstVisible(), 6);
  EXPECT_TRUE(p.Tab(7)->IsVisible());
  pc->SetActivePageIndex(2);
  EXPECT_EQ(p.FirstVisible(), 2);
}

TEST_F(PageControlTest, CloseBoxCountsOnlyForThePageActiveAtThePress) {
  closeButtons = true;
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  std::vector<TqelTabSheet*> closed;
  pc->OnCloseButtonClick = [&](TObject*, TqelTabSheet* s) { closed.push_back(s); };
  auto closeBox = [&](int i) {
    const TRect r = TabRect(i);
    return TPoint{r.Right - (r.Bottom - r.Top) / 2, (r.Top + r.Bottom) / 2};
  };
  // Pressing another tab activates it; the release on its close box does nothing.
  Press(closeBox(1));
  EXPECT_EQ(pc->ActivePage(), b);
  Release(closeBox(1));
  EXPECT_TRUE(closed.empty());
  Press(closeBox(1));
  Release(closeBox(1));
  EXPECT_EQ(closed, std::vector<TqelTabSheet*>{b});
  // A release outside the box of the active tab is no click either.
  Press(Center(TabRect(1)));
  Release({TabRect(1).Left + 2, TabRect(1).Top + 2});
  EXPECT_EQ(closed.size(), 1u);
  (void)a;
}

TEST_F(PageControlTest, FlatStyleTracksScrollButtonsAndDoesNotFocusOnClick) {
  for (int i = 0; i < 10; ++i) Add(u"Page" + std::u16string(1, char16_t(u'0' + i)));
  Show(200, 100);
  TqelPageTabs& p = pc->Painter();
  ASSERT_FALSE(IsRectEmpty(p.NextButtonRect));
  EXPECT_EQ(p.NextButtonRect.Left - p.PrevButtonRect.Right, 4);
  pc->Perform(WM_MOUSEMOVE, 0, MakeLParam(Center(p.NextButtonRect).X, Center(p.NextButtonRect).Y));
  EXPECT_EQ(p.ScrollState(), 6);
  Press(Center(p.NextButtonRect));
  EXPECT_EQ(p.ScrollState(), 2);
  Release(Center(p.NextButtonRect));
  pc->Perform(WM_MOUSEMOVE, 0, MakeLParam(Center(p.PrevButtonRect).X, Center(p.PrevButtonRect).Y));
  EXPECT_EQ(p.ScrollState(), 5);
  pc->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(p.ScrollState(), 0);
  pc->SetActivePageIndex(1);
  QApplication::processEvents();
  pc->Widget()->clearFocus();
  ASSERT_FALSE(pc->Focused());
  Press(Center(p.ActiveTab()->Rect));
  Release(Center(p.ActiveTab()->Rect));
  QApplication::processEvents();
  EXPECT_FALSE(pc->Focused());
}

TEST_F(PageControlTest, HotTrackingFollowsTheMouse) {
  pc->SetHotTrack(true);
  Add(u"A");
  Add(u"B");
  Show(300, 100);
  pc->Perform(WM_MOUSEMOVE, 0, MakeLParam(Center(TabRect(1)).X, Center(TabRect(1)).Y));
  EXPECT_EQ(pc->Painter().HotTab(), pc->Painter().Tab(1));
  pc->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(pc->Painter().HotTab(), nullptr);
}

TEST_F(PageControlTest, SidePositionsForceMultiLineAndHideButtonsDropsTheStrip) {
  Add(u"A");
  Show(300, 200);
  pc->SetTabPosition(qeltpLeft);
  EXPECT_TRUE(pc->MultiLine());
  pc->SetMultiLine(false);
  EXPECT_TRUE(pc->MultiLine());
  pc->SetTabPosition(qeltpTop);
  EXPECT_TRUE(pc->MultiLine());
  pc->SetStyle(dxtsTabs);
  pc->SetHideButtons(true);
  EXPECT_EQ(pc->Painter().GetStripDepth(), 0);
  EXPECT_EQ(pc->Pages(0)->BoundsRect(), Rect(1, 1, 298, 198));
  pc->SetTabHeight(-5);
  EXPECT_EQ(pc->TabHeight(), 0);
}

TEST_F(PageControlTest, OwnerDrawWithoutHandlerDrawsTheStyle) {
  Add(u"A");
  Show(200, 100);
  pc->Repaint();
  const QImage plain = pc->ScreenImage().copy();
  pc->SetOwnerDraw(true);
  pc->Repaint();
  EXPECT_EQ(pc->ScreenImage(), plain);
  int drawn = 0;
  std::vector<int32_t> indexes;
  pc->OnDrawTab = [&](TqelCustomPageControl*, TCanvas&, int32_t i, const TRect&, bool active) {
    ++drawn;
    indexes.push_back(i);
    EXPECT_TRUE(active);
  };
  pc->Repaint();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(indexes, std::vector<int32_t>{0});
}

TEST_F(PageControlTest, DockedControlBecomesATabSheetAndGoesBack) {
  Add(u"A");
  Show(300, 200);
  TCustomControl home;
  home.SetBounds(0, 0, 100, 100);
  auto* client = new TCustomControl(&home);
  client->SetParent(&home);
  client->SetText(u"Docked");
  EXPECT_EQ(pc->DockClient(client), nullptr);  // not a dock site
  pc->SetDockSite(true);
  TqelTabSheet* sheet = pc->DockClient(client);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(client->Parent(), sheet);
  EXPECT_EQ(pc->ActivePage(), sheet);
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(client->Align(), alClient);
  EXPECT_EQ(client->Width(), sheet->ClientWidth());
  EXPECT_EQ(pc->DockClient(client), nullptr);  // already docked here
  client->Hide();
  EXPECT_FALSE(sheet->TabVisible());
  client->Show();
  EXPECT_TRUE(sheet->TabVisible());
  pc->UndockClient(client);
  EXPECT_EQ(client->Parent(), &home);
  EXPECT_EQ(client->Align(), alNone);
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, SheetEventsHandlerErrorsGoToTheApplication) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  int handled = 0;
  SetApplicationExceptionHandler([&](std::exception_ptr) { ++handled; });
  int shown = 0, hidden = 0;
  b->OnShow = [&](TObject*) {
    ++shown;
    throw Exception("boom");
  };
  a->OnHide = [&](TObject*) { ++hidden; };
  pc->SetActivePage(b);
  QApplication::processEvents();
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(handled, 1);
  SetApplicationExceptionHandler(nullptr);
}

TEST_F(PageControlTest, DockedClientsTellTheirCaptionAndMayBeFreed) {
  Add(u"A");
  Show(300, 200);
  pc->SetDockSite(true);
  auto* home = new TCustomControl();
  auto* client = new TCustomControl();
  client->SetParent(home);
  TqelTabSheet* sheet = pc->DockClient(client);
  ASSERT_NE(sheet, nullptr);
  client->SetText(u"Totals\r\nsecond line");
  pc->DockNotification(client, CM_TEXTCHANGED);
  EXPECT_EQ(sheet->Text(), u"Totals");
  // The old parent goes while the client is docked: undocking leaves it a window of its own.
  delete home;
  pc->UndockClient(client);
  EXPECT_EQ(client->Parent(), nullptr);
  EXPECT_EQ(pc->PageCount(), 1);
  // A window of its own brings its caption; freeing the docked client frees its sheet.
  client->SetText(u"Chart");
  TqelTabSheet* again = pc->DockClient(client);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Text(), u"Chart");
  EXPECT_EQ(pc->ActivePage(), again);
  delete client;
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, ShowControlActivatesASheet) {
  Add(u"A");
  TqelTabSheet* b = Add(u"B");
  Show(300, 100);
  pc->ShowControl(b);
  EXPECT_EQ(pc->ActivePage(), b);
}

TEST_F(PageControlTest, DrawTabExSetsTheFontOfEachTab) {
  Add(u"A");
  Add(u"B");
  Show(300, 100);
  std::vector<TqelTabSheet*> pages;
  pc->OnDrawTabEx = [&](TqelCustomPageControl*, TqelDrawTabExRecord& r) {
    pages.push_back(r.Page);
    r.Font.SetStyle(fsBold);
  };
  pc->Repaint();
  // The inactive tab first, the active one on top.
  EXPECT_EQ(pages, (std::vector<TqelTabSheet*>{pc->Pages(1), pc->Pages(0)}));
}

TEST_F(PageControlTest, RightClickOnTheStripReportsScreenCoordinates) {
  Add(u"A");
  Show(300, 100);
  TPoint got{};
  TShiftState shift;
  pc->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    EXPECT_EQ(b, mbRight);
    shift = s;
    got = {x, y};
  };
  const TPoint p = Center(TabRect(0));
  pc->Perform(WM_RBUTTONUP, 0, MakeLParam(p.X, p.Y));
  EXPECT_EQ(got, pc->ClientToScreen(p));
  EXPECT_TRUE(shift.Contains(ssRight));
  EXPECT_EQ(pc->PageAtScreenPoint(pc->ClientToScreen(p)), pc->Pages(0));
  EXPECT_EQ(pc->PageAtScreenPoint(pc->ClientToScreen({150, 80})), nullptr);
}

TEST_F(PageControlTest, CtrlTabFromInsideAPageMovesTheFocusAlong) {
  TqelTabSheet* a = Add(u"A");
  TqelTabSheet* b = Add(u"B");
  auto* inA = new TCustomControl(a);
  inA->SetParent(a);
  inA->SetTabStop(true);
  auto* inB = new TCustomControl(b);
  inB->SetParent(b);
  inB->SetTabStop(true);
  Show(300, 100);
  inA->SetFocus();
  QApplication::processEvents();
  ASSERT_TRUE(inA->Focused());
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(inA->Widget(), &down);
  QApplication::processEvents();
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_TRUE(inB->Focused());
}

TEST_F(PageControlTest, ScrollOppositeAndHighlightedChangeNothingVisible) {
  pc->SetMultiLine(true);
  for (auto s : {u"One", u"Two", u"Three", u"Four", u"Five", u"Six"}) Add(s);
  Show(200, 120);
  pc->Repaint();
  const QImage before = pc->ScreenImage().copy();
  pc->SetScrollOpposite(true);
  pc->Pages(2)->SetHighlighted(true);
  pc->Repaint();
  EXPECT_EQ(pc->ScreenImage(), before);
  EXPECT_GT(pc->Painter().RowCount(), 1);
}

}  // namespace
}  // namespace dozo
