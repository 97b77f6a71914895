#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "UiApplication.h"
#include "UiForms.h"
#include "UiMenus.h"
#include "UiTestSupport.h"

using namespace dozo;

namespace {

class UiForms : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

// Runs fn from the event loop once the modal loop has started.
void Later(std::function<void()> fn, int ms = 0) { QTimer::singleShot(ms, qApp, std::move(fn)); }

}  // namespace

TEST_F(UiForms, ShowModalReturnsTheModalResultAndHidesTheForm) {
  TForm f;
  f.SetBounds(10, 10, 200, 120);
  f.SetCaption(u"Sort by");
  int shown = 0, hidden = 0;
  f.OnShow = [&](TObject*) { ++shown; };
  f.OnHide = [&](TObject*) { ++hidden; };
  bool modalWhileShown = false;
  Later([&] {
    modalWhileShown = f.Modal() && f.Showing();
    f.SetModalResult(mrYes);
  });
  EXPECT_EQ(f.ShowModal(), mrYes);
  EXPECT_TRUE(modalWhileShown);
  EXPECT_FALSE(f.Showing());
  EXPECT_FALSE(f.Modal());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(f.Widget()->windowTitle().toStdString(), "Sort by");

  // Close on a modal form cancels it; a visible form cannot become modal.
  Later([&] { f.Close(); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  f.Show();
  EXPECT_THROW(f.ShowModal(), EInvalidOperation);
}

TEST_F(UiForms, CloseQueryCanRefuseAModalAndAPlainForm) {
  TForm f;
  f.SetBounds(0, 0, 100, 80);
  int asked = 0;
  f.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked >= 2; };
  bool stillShownAfterRefusal = false;
  Later([&] {
    f.SetModalResult(mrOk);  // refused: the loop goes on with no result
    Later([&] {
      stillShownAfterRefusal = f.Showing() && f.ModalResult() == mrNone;
      f.SetModalResult(mrOk);
    }, 20);
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(stillShownAfterRefusal);

  // A plain form: refused, then the close action decides.
  asked = 0;
  f.Show();
  f.Close();
  EXPECT_TRUE(f.Showing());
  TCloseAction next = caNone;
  f.OnClose = [&](TObject*, TCloseAction& a) { a = next; };
  f.Close();  // asked == 2: allowed, but caNone keeps it
  EXPECT_TRUE(f.Showing());
  next = caHide;
  f.Close();
  EXPECT_FALSE(f.Showing());

  // The window's own close box goes through the same query.
  f.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = false; };
  f.Show();
  f.Widget()->close();
  EXPECT_TRUE(f.Showing());
}

TEST_F(UiForms, CaFreeFreesTheFormAfterItsHandler) {
  auto* f = new TForm();
  f->SetBounds(0, 0, 50, 50);
  f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  f->Show();
  const TWinHandle h = f->Handle();
  f->Close();
  EXPECT_NE(TWinControl::FromHandle(h), nullptr);  // still there while the caller runs
  ASSERT_TRUE(uitest::WaitFor([&] { return TWinControl::FromHandle(h) == nullptr; }));
}

TEST_F(UiForms, APopUpToolWindowClosesWhenAnotherWindowIsActivated) {
  TForm main;
  main.SetBounds(0, 0, 300, 200);
  main.Show();
  TForm popup;
  popup.SetBorderStyle(bsNone);
  popup.SetToolWindow(true);
  popup.SetPopupParent(&main);
  popup.SetBounds(20, 20, 120, 90);
  EXPECT_TRUE(popup.Widget()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(popup.Widget()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(popup.Widget()->parentWidget(), main.Widget());
  int deactivations = 0;
  popup.OnDeactivate = [&](TObject*) {
    ++deactivations;
    popup.Close();
  };
  TForm other;
  other.SetBounds(400, 0, 100, 100);
  popup.Show();
  popup.Activate();
  ASSERT_TRUE(uitest::WaitFor([&] { return popup.Active(); }));
  other.Show();
  other.Activate();
  ASSERT_TRUE(uitest::WaitFor([&] { return !popup.Showing(); }));
  EXPECT_EQ(deactivations, 1);
  EXPECT_TRUE(other.Active());
  // Only the pop-up went; its parent form stays.
  EXPECT_EQ(main.Showing(), true);
}

TEST_F(UiForms, DeactivationMessageCarriesTheWindowActivatedInstead) {
  struct Recorder : TForm {
    TWinHandle other = 1;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_ACTIVATE && LoWord(m.WParam) == wa::INACTIVE) other = TWinHandle(m.LParam);
      TForm::WndProc(m);
    }
  } a;
  TForm b;
  a.SetBounds(0, 0, 80, 80);
  b.SetBounds(100, 0, 80, 80);
  a.Show();
  a.Activate();
  ASSERT_TRUE(uitest::WaitFor([&] { return a.Active(); }));
  b.Show();
  b.Activate();
  ASSERT_TRUE(uitest::WaitFor([&] { return b.Active() && !a.Active(); }));
  EXPECT_EQ(a.other, b.Handle());
}

TEST_F(UiForms, ApplicationEventsReportActivationMinimizeAndRestore) {
  TApplicationEvents events;
  std::vector<std::string> seen;
  events.OnActivate = [&](TObject*) { seen.push_back("activate"); };
  events.OnDeactivate = [&](TObject*) { seen.push_back("deactivate"); };
  events.OnMinimize = [&](TObject*) { seen.push_back("minimize"); };
  events.OnRestore = [&](TObject*) { seen.push_back("restore"); };
  TApplicationEvents::Notify(0);
  TApplicationEvents::Notify(1);
  ApplicationMinimize();
  ApplicationRestore();
  EXPECT_EQ(seen, (std::vector<std::string>{"deactivate", "activate", "minimize", "restore"}));
}

TEST_F(UiForms, ScreenCentredFormsLieInTheWorkArea) {
  const TRect screen = ScreenRect(), work = ScreenWorkArea();
  EXPECT_GT(screen.Width(), 0);
  EXPECT_GE(work.Left, screen.Left);
  EXPECT_LE(work.Right, screen.Right);
  TForm f;
  f.SetPosition(TPosition::poScreenCenter);
  f.SetBounds(0, 0, 200, 100);
  f.Show();
  // The window's client area is placed (the frame, if any, lies around it).
  EXPECT_EQ(f.Widget()->geometry().x(), work.Left + (work.Width() - 200) / 2);
  EXPECT_EQ(f.Widget()->geometry().y(), work.Top + (work.Height() - 100) / 2);
}

// An owner-centred form comes up over its pop-up parent, or else over the window that is active
// as it shows (the one the user works in); only without either over the screen.
TEST_F(UiForms, OwnerCentredFormsComeUpOverTheirOwnerWindow) {
  const TRect work = ScreenWorkArea();
  auto centreOf = [](QWidget* w) { return w->frameGeometry().center(); };
  auto over = [](QWidget* dialog, QWidget* owner) { return owner->frameGeometry().contains(dialog->frameGeometry().center()); };
  QWidget host;
  host.setGeometry(work.Left + 10, work.Top + 20, 300, 200);
  host.show();
  host.activateWindow();
  QApplication::setActiveWindow(&host);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  // Away from the screen's centre, so that the two places differ.
  ASSERT_FALSE(host.frameGeometry().contains(QPoint(work.Left + work.Width() / 2, work.Top + work.Height() / 2)));
  {
    TForm f;
    f.SetPosition(TPosition::poOwnerFormCenter);
    f.SetBounds(0, 0, 120, 80);
    f.Show();
    EXPECT_TRUE(over(f.Widget(), &host));
    EXPECT_LE((centreOf(f.Widget()) - centreOf(&host)).manhattanLength(), 2);
  }
  {
    TForm parent;
    parent.SetBounds(work.Left + 400, work.Top + 300, 200, 160);
    parent.Show();
    TForm f;
    f.SetPopupParent(&parent);
    f.SetPosition(TPosition::poOwnerFormCenter);
    f.SetBounds(0, 0, 100, 60);
    f.Show();
    EXPECT_TRUE(over(f.Widget(), parent.Widget()));
  }
  host.hide();
  // No window active (no window manager gave one the focus): the largest ordinary window shown.
  {
    QWidget small, large;
    small.setGeometry(work.Left + 500, work.Top + 10, 100, 80);
    small.show();
    large.setGeometry(work.Left + 10, work.Top + 20, 300, 200);
    large.show();
    QApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    TForm g;
    g.SetPosition(TPosition::poOwnerFormCenter);
    g.SetBounds(0, 0, 120, 80);
    g.Show();
    EXPECT_TRUE(over(g.Widget(), &large));
  }
  QApplication::processEvents();
  QApplication::setActiveWindow(nullptr);
  TForm f;
  f.SetPosition(TPosition::poOwnerFormCenter);
  f.SetBounds(0, 0, 200, 100);
  f.Show();
  EXPECT_EQ(f.Widget()->geometry().x(), work.Left + (work.Width() - 200) / 2);
}

TEST_F(UiForms, MainMenuBarSitsAboveTheAlignedChildrenAndItsItemsCanBeOwnerDrawn) {
  auto* form = new TForm();
  form->SetBounds(0, 0, 300, 200);
  auto* menu = new TMainMenu(form);
  menu->SetOwnerDraw(true);
  int drawnTopLevel = 0, helpClicks = 0;
  auto measure = [](TObject*, TCanvas&, int32_t& w, int32_t& h) {
    w = 50;
    h = 20;
  };
  auto draw = [&](TObject*, TCanvas& c, TRect r, bool) {
    ++drawnTopLevel;
    c.Brush().SetColor(clRed);
    c.FillRect(r);
  };
  for (const char16_t* caption : {u"&File", u"&Help"}) {
    auto* top = new TMenuItem();
    top->SetCaption(caption);
    top->OnMeasureItem = measure;
    top->OnDrawItem = draw;
    menu->Items()->Add(top);
  }
  auto* open = new TMenuItem();
  open->SetCaption(u"&Open");
  menu->Items()->Items(0)->Add(open);
  menu->Items()->Items(1)->OnClick = [&](TObject*) { ++helpClicks; };
  form->SetMenu(menu);
  auto* client = new TCustomControl(form);
  client->SetParent(form);
  client->SetAlign(alClient);
  form->Show();
  ASSERT_NE(menu->Bar(), nullptr);
  EXPECT_EQ(menu->BarHeight(), 20);
  EXPECT_EQ(client->Top(), 20);
  EXPECT_EQ(client->Height(), form->ClientHeight() - 20);

  QImage bar = menu->Bar()->grab().toImage();
  EXPECT_GT(drawnTopLevel, 0);
  EXPECT_EQ(QColor(bar.pixel(10, 10)), QColor(Qt::red));
  QTest::mouseClick(menu->Bar(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 10));
  EXPECT_EQ(helpClicks, 1);

  // The menu goes before its form: the form lets go of it.
  delete menu;
  EXPECT_EQ(form->Menu(), nullptr);
  delete form;
}
