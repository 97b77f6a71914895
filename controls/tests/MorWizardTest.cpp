#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "MorWizard.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "WizardDialog.h"

using namespace dozo;

namespace {

std::vector<std::string> g_log;

// A page control that takes part in the value exchange and writes what happens to the log.
class TLoggingPage : public TPanel, public IMorWizPageControl {
 public:
  explicit TLoggingPage(std::string name) : name_(std::move(name)) {}
  ~TLoggingPage() override { g_log.push_back(name_ + " freed"); }
  void LoadValues(TMorValueCollection* values) override {
    g_log.push_back(name_ + " load");
    if (failLoad) throw std::runtime_error("cannot load " + name_);
    (void)values;
  }
  void SaveValues(TMorValueCollection* values) override {
    g_log.push_back(name_ + " save");
    values->Add()->SetName(WideString(name_.begin(), name_.end()));
  }
  void SetController(TMorWizPageController*) override {}
  void SetState(uint8_t state) override { g_log.push_back(name_ + " state " + std::to_string(state)); }
  void SetFont(const TFont&) override {}
  bool failLoad = false;

 private:
  std::string name_;
};

struct TPageSettings {
  bool available = true, canLeave = true, failLoad = false;
};

class TTestController : public TMorWizPageController {
 public:
  using TMorWizPageController::TMorWizPageController;
  TPageSettings* settings = nullptr;
  std::string name;
  TWinControl* CreatePageControl() override {
    auto* p = new TLoggingPage(name);
    p->failLoad = settings && settings->failLoad;
    return p;
  }
  bool IsAvailable() override { return !settings || settings->available; }
  bool CanLeave(TMorWizardAction) override { return !settings || settings->canLeave; }
  void Leave(TMorWizardAction action) override {
    g_log.push_back(name + " leave " + std::to_string(int(action)));
    TMorWizPageController::Leave(action);
  }
};

void Later(std::function<void()> fn, int ms = 0) { QTimer::singleShot(ms, qApp, std::move(fn)); }

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    g_log.clear();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override { SetDialogs(nullptr); }
  // Pages named by the letters of names, each with one test controller.
  void AddPages(const std::string& names) {
    for (char c : names) {
      TMorWizPage* page = wizard.Pages()->Add();
      page->SetCaption(std::u16string(1, char16_t(c)));
      settings.push_back(std::make_unique<TPageSettings>());
    }
    AddControllers();
  }
  void AddControllers() {
    for (int i = 0; i < wizard.Pages()->Count(); ++i) {
      auto* c = wizard.Pages()->Items(i)->AddController<TTestController>();
      c->settings = settings[size_t(i)].get();
      c->name = std::string(1, char('A' + i));
    }
  }
  WideString Current() const { return wizard.CurrentPage() ? wizard.CurrentPage()->Caption() : u"-"; }
  TMorWizard wizard;
  std::vector<std::unique_ptr<TPageSettings>> settings;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

}  // namespace

TEST_F(Wizard, Defaults) {
  EXPECT_EQ(wizard.Height(), 480);
  EXPECT_EQ(wizard.Width(), 540);
  EXPECT_EQ(wizard.CurrentIndex(), -1);
  EXPECT_EQ(wizard.Dialog(), nullptr);
  TMorWizPage* page = wizard.Pages()->Add();
  EXPECT_TRUE(page->Active());
  EXPECT_EQ(page->Wizard(), &wizard);
  TMorWizPages loose(nullptr);
  EXPECT_EQ(loose.Add()->Wizard(), nullptr);
}

TEST_F(Wizard, AvailabilityPicksTheFirstWillingController) {
  TMorWizPage* page = wizard.Pages()->Add();
  EXPECT_FALSE(page->IsAvailable());  // no controllers
  TPageSettings no{.available = false}, yes;
  auto* first = page->AddController<TTestController>();
  first->settings = &no;
  auto* second = page->AddController<TTestController>();
  second->settings = &yes;
  EXPECT_TRUE(page->IsAvailable());
  EXPECT_EQ(page->ActiveController(), second);
  page->SetActive(false);
  EXPECT_FALSE(page->IsAvailable());
  EXPECT_EQ(page->ActiveController(), nullptr);
  // Assign copies the caption and makes new controllers of the same classes.
  page->SetCaption(u"Type");
  TMorWizPage* copy = wizard.Pages()->Add();
  copy->Assign(page);
  EXPECT_EQ(copy->Caption(), u"Type");
  ASSERT_EQ(copy->ControllerCount(), 2);
  EXPECT_NE(copy->Controllers(0), first);
  EXPECT_NE(dynamic_cast<TTestController*>(copy->Controllers(1)), nullptr);
  EXPECT_EQ(copy->Controllers(1)->Page(), copy);
}

// A, B (not available), C: Next from A reaches C, Back from C reaches A; values are saved on
// leaving and controls rebuilt on each visit.
TEST_F(Wizard, NavigationSkipsPagesThatAreNotAvailable) {
  AddPages("ABC");
  settings[1]->available = false;
  ASSERT_TRUE(wizard.Next());
  EXPECT_EQ(Current(), u"A");
  EXPECT_FALSE(wizard.CanDo(swaBack));
  EXPECT_TRUE(wizard.CanDo(swaNext));
  EXPECT_EQ(g_log, (std::vector<std::string>{"A state 1", "A load", "A state 2"}));
  g_log.clear();
  ASSERT_TRUE(wizard.Next());
  EXPECT_EQ(Current(), u"C");
  EXPECT_TRUE(wizard.CanDo(swaBack));
  EXPECT_FALSE(wizard.CanDo(swaNext));
  EXPECT_EQ(g_log, (std::vector<std::string>{"A state 3", "A save", "A state 0", "A leave 2", "A freed",
                                             "C state 1", "C load", "C state 2"}));
  ASSERT_TRUE(wizard.Back());
  EXPECT_EQ(Current(), u"A");
  EXPECT_EQ(wizard.Pages()->Items(0)->ActiveController()->Values()->Count(), 0);  // cleared on leaving
  // The update event can veto an action.
  wizard.OnUpdateAction = [](TMorWizard*, TMorWizardAction a, bool& enabled) {
    if (a == swaFinish) enabled = false;
  };
  EXPECT_FALSE(wizard.CanDo(swaFinish));
}

TEST_F(Wizard, CanLeaveKeepsThePage) {
  AddPages("AB");
  ASSERT_TRUE(wizard.Next());
  settings[0]->canLeave = false;
  EXPECT_FALSE(wizard.Next());
  EXPECT_EQ(Current(), u"A");
  EXPECT_FALSE(wizard.Finish());
  settings[0]->canLeave = true;
  EXPECT_TRUE(wizard.Finish());
}

// A page that fails to show gives way to the page the user came from, and the error goes on.
TEST_F(Wizard, FailureWhileShowingRestoresThePreviousPage) {
  AddPages("AB");
  settings[1]->failLoad = true;
  ASSERT_TRUE(wizard.Next());
  g_log.clear();
  EXPECT_THROW(wizard.Next(), std::runtime_error);
  EXPECT_EQ(Current(), u"A");
  EXPECT_EQ(g_log, (std::vector<std::string>{"A state 3", "A save", "A state 0", "A leave 2", "A freed",
                                             "B state 1", "B load", "B state 0", "B leave 0", "B freed",
                                             "A state 1", "A load", "A state 2"}));
}

TEST_F(Wizard, NoAvailablePageShowsNothing) {
  AddPages("AB");
  wizard.Pages()->Items(0)->SetActive(false);
  wizard.Pages()->Items(1)->SetActive(false);
  std::vector<std::string> events;
  wizard.BeforeExecute = [&](TObject*) { events.push_back("before"); };
  wizard.AfterExecute = [&](TMorWizard*, bool finished) { events.push_back(finished ? "after true" : "after false"); };
  EXPECT_FALSE(wizard.Execute());
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after false"}));
  EXPECT_EQ(wizard.Pages()->Items(0)->ControllerCount(), 1);  // kept: no dialog was shown
}

// The dialog's buttons walk A -> C -> A and Finish ends the run with OK.
TEST_F(Wizard, DialogRunThroughThePages) {
  AddPages("ABC");
  settings[1]->available = false;
  wizard.Caption = u"Chart";
  std::vector<std::string> seen;
  bool finished = false;
  wizard.AfterExecute = [&](TMorWizard*, bool f) { finished = f; };
  Later([&] {
    TdlgWizard* d = wizard.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(wizard.PagePanel(), d->pPage);
    EXPECT_EQ(d->Width(), 540);
    EXPECT_EQ(d->Caption(), u"A");
    EXPECT_EQ(d->pPageCaption->Caption(), u" A");
    EXPECT_FALSE(d->acBack->Enabled());
    EXPECT_TRUE(d->acNext->Enabled());
    TWinControl* page = wizard.CurrentPage()->ActiveController()->PageControl();
    EXPECT_EQ(page->Parent(), d->pPage);
    EXPECT_EQ(page->Align(), alClient);
    d->acNext->Execute();
    seen.push_back(WideToUtf8(Current()));
    EXPECT_TRUE(d->acBack->Enabled());
    EXPECT_FALSE(d->acNext->Enabled());
    EXPECT_EQ(d->Caption(), u"C");
    wizard.SetHeight(400);  // an open dialog follows at once
    EXPECT_EQ(d->Height(), 400);
    d->acBack->Execute();
    seen.push_back(WideToUtf8(Current()));
    d->acFinish->Execute();
  });
  EXPECT_TRUE(wizard.Execute());
  EXPECT_TRUE(finished);
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "A"}));
  EXPECT_TRUE(dialogs->shown.empty());  // finishing asks nothing
  EXPECT_EQ(wizard.Dialog(), nullptr);
  EXPECT_EQ(wizard.PagePanel(), nullptr);
  EXPECT_EQ(wizard.Pages()->Items(0)->ControllerCount(), 0);  // a run frees the controllers
}

TEST_F(Wizard, SinglePageShowsOkAndCancel) {
  AddPages("A");
  Later([&] {
    TdlgWizard* d = wizard.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->SinglePage());
    EXPECT_FALSE(d->bBack->Visible());
    EXPECT_FALSE(d->bNext->Visible());
    EXPECT_EQ(d->bFinish->Caption(), u"OK");
    // OK where Next was, Cancel where Finish was: at the right edge, OK first.
    EXPECT_EQ(d->bCancel->BoundsRect().Right, d->pNavigation->ClientWidth() - 8);
    EXPECT_LT(d->bFinish->Left(), d->bCancel->Left());
    EXPECT_FALSE(d->TabsShown());
    d->acFinish->Execute();
  });
  EXPECT_TRUE(wizard.Execute());
}

// Cancel asks whether to quit; No keeps the dialog open, Yes ends the run unfinished.
TEST_F(Wizard, QuitQuestion) {
  AddPages("AB");
  dialogs->QueueAnswer(id::No);
  dialogs->QueueAnswer(id::Yes);
  bool stillOpen = false;
  Later([&] {
    wizard.Dialog()->acCancel->Execute();
    Later([&] {
      stillOpen = wizard.Dialog() && wizard.Dialog()->Showing();
      wizard.Dialog()->acCancel->Execute();
    }, 20);
  });
  EXPECT_FALSE(wizard.Execute());
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0].text, u"Do you want to quit this wizard?");
  EXPECT_EQ(dialogs->shown[0].flags & 0xF, mb::YesNo);
  EXPECT_EQ(g_log.back(), "A freed");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "A leave 0"), g_log.end());  // left with cancel, unsaved
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "A save"), g_log.end());
}

TEST_F(Wizard, TabsGoToPages) {
  AddPages("ABC");
  settings[1]->available = false;
  wizard.ShowTabs = true;
  Later([&] {
    TdlgWizard* d = wizard.Dialog();
    ASSERT_TRUE(d->TabsShown());
    ASSERT_EQ(d->tcNavigation->Count(), 3);  // every page, available or not
    EXPECT_EQ(d->tcNavigation->Caption(1), u"B");
    EXPECT_EQ(d->tcNavigation->TabIndex(), 0);
    d->tcNavigation->SelectTab(2);
    EXPECT_EQ(Current(), u"C");
    EXPECT_EQ(d->Caption(), u"C");
    d->tcNavigation->SelectTab(1);  // not available: back to C with a warning
    EXPECT_EQ(Current(), u"C");
    EXPECT_EQ(d->tcNavigation->TabIndex(), 2);
    d->SetModalResult(mrOk);
  });
  EXPECT_TRUE(wizard.Execute());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"This page is not enabled. Please check if some data is missing!");
}

// The dialog's frame around a page: caption bar, page panel and navigation bar.
TEST_F(Wizard, GoldenPageFrame) {
  AddPages("AB");
  wizard.SetWidth(360);
  wizard.SetHeight(220);
  wizard.Pages()->Items(0)->SetCaption(u"Choose the data");
  QImage image;
  Later([&] {
    TdlgWizard* d = wizard.Dialog();
    QApplication::processEvents();
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QApplication::processEvents();
    image = d->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    d->acFinish->Execute();
  });
  EXPECT_TRUE(wizard.Execute());
  const std::string diff = ctltest::CompareGolden(image, "wizard_frame.png");
  EXPECT_TRUE(diff.empty()) << diff;
}
