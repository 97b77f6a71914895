// Forms embedded into a window known by its handle, and exceptions stopped where the event loop
// hands an event or a timer to a handler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "RtlServices.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "UiTestSupport.h"
#include "UiTimer.h"
#include "UiWindowHandles.h"

using namespace dozo;

namespace {

class UiEmbedding : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetDialogs(dialogs_);
  }
  void TearDown() override { SetDialogs(nullptr); }
  std::shared_ptr<TRecordingDialogService> dialogs_ = std::make_shared<TRecordingDialogService>();
};

// Answers a posted message by throwing.
class TThrowingControl : public TCustomControl {
 public:
  static constexpr uint32_t kFail = WM_USER + 7;
  int Seen = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == kFail) {
      ++Seen;
      throw EInvalidOperation("posted call failed");
    }
    TCustomControl::WndProc(m);
  }
};

}  // namespace

TEST_F(UiEmbedding, FormBecomesABorderlessChildOfTheHostHandleAndLeavesItAgain) {
  QWidget host;
  host.resize(320, 240);
  host.show();
  const TWindowHandle h = WindowHandleOf(&host);
  TForm form;
  form.SetBorderStyle(bsNone);
  form.SetParentWindowHandle(h);
  EXPECT_EQ(form.ParentWindowHandle(), h);
  EXPECT_EQ(form.Widget()->parentWidget(), &host);
  EXPECT_FALSE(form.Widget()->isWindow());
  TRect r{};
  ASSERT_TRUE(GetClientRect(h, &r));
  form.SetBounds(r.Left, r.Top, r.Width(), r.Height());
  form.Show();
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(form.Widget()->geometry(), QRect(0, 0, 320, 240));
  // The host's window walk finds the form among its children.
  EXPECT_EQ(GetWindow(h, GW_CHILD), WindowHandleOf(form.Widget()));

  form.SetParentWindowHandle(0);
  EXPECT_EQ(form.ParentWindowHandle(), 0);
  EXPECT_TRUE(form.Widget()->isWindow());
  EXPECT_EQ(form.Widget()->parentWidget(), nullptr);
}

TEST_F(UiEmbedding, HandleWithoutAWindowOrOfTheFormItselfIsRefused) {
  TForm form;
  QWidget gone;
  const TWindowHandle stale = [] {
    QWidget w;
    return WindowHandleOf(&w);
  }();
  EXPECT_THROW(form.SetParentWindowHandle(stale), EInvalidOperation);
  EXPECT_THROW(form.SetParentWindowHandle(WindowHandleOf(form.Widget())), EInvalidOperation);
  auto* inner = new TCustomControl(&form);
  inner->SetParent(&form);
  EXPECT_THROW(form.SetParentWindowHandle(WindowHandleOf(inner->Widget())), EInvalidOperation);
  EXPECT_EQ(form.ParentWindowHandle(), 0);
  EXPECT_TRUE(form.Widget()->isWindow());
}

TEST_F(UiEmbedding, HostWindowClosingFirstLeavesTheFormUsableUntilFreed) {
  auto host = std::make_unique<QWidget>();
  host->resize(200, 100);
  host->show();
  auto form = std::make_unique<TForm>();
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  form->SetParentWindowHandle(WindowHandleOf(host.get()));
  form->SetBounds(0, 0, 200, 100);
  form->Show();
  ASSERT_TRUE(form->Showing());
  host.reset();  // the host program closed its window
  EXPECT_EQ(form->ParentWindowHandle(), 0);
  EXPECT_FALSE(form->Widget()->isVisible());
  EXPECT_EQ(TWinControl::FromWidget(form->Widget()), form.get());
  form->SetBounds(0, 0, 150, 80);
  edit->SetEditText(u"still here");
  EXPECT_EQ(edit->EditText(), u"still here");
  form.reset();  // and ASan sees nothing freed twice
}

TEST_F(UiEmbedding, ExceptionEscapingAHandlerIsShownOnceAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    std::function<void(int& calls)> arm;
  };
  std::unique_ptr<TTimer> timer;
  std::unique_ptr<TThrowingControl> control;
  std::unique_ptr<TEdit> edit;
  const Case cases[] = {
      {"timer",
       [&](int& calls) {
         timer = std::make_unique<TTimer>();
         timer->SetInterval(1);
         timer->SetOnTimer([&calls, t = timer.get()](TObject*) {
           ++calls;
           t->SetEnabled(false);
           throw EInvalidOperation("tick failed");
         });
       }},
      {"posted message",
       [&](int& calls) {
         control = std::make_unique<TThrowingControl>();
         ASSERT_TRUE(PostMessage(control->Handle(), TThrowingControl::kFail));
         calls = -1;  // counted by the control
       }},
      {"typed key",
       [&](int& calls) {
         // The edit's change event runs inside Qt's key handling, past the control's filter.
         edit = std::make_unique<TEdit>();
         edit->OnChange = [&calls](TObject*) {
           ++calls;
           throw EConvertError("not a number");
         };
         QTest::keyClick(edit->Widget(), Qt::Key_A);
       }},
  };
  const char* expected[] = {"tick failed", "posted call failed", "not a number"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    dialogs_->shown.clear();
    int calls = 0;
    cases[i].arm(calls);
    ASSERT_TRUE(uitest::WaitFor([&] { return !dialogs_->shown.empty(); }));
    QTest::qWait(10);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, Utf8ToWide(expected[i]));
    EXPECT_EQ(dialogs_->shown[0].flags, uint32_t(mb::OK | mb::IconError));
    if (calls >= 0) {
      EXPECT_EQ(calls, 1);
    }
  }
  EXPECT_EQ(control->Seen, 1);
  // The loop went on: the edit still takes keys and reports them.
  edit->OnChange = nullptr;
  QTest::keyClick(edit->Widget(), Qt::Key_B);
  EXPECT_EQ(edit->EditText(), u"ab");
}

TEST_F(UiEmbedding, SilentAbortShowsNothing) {
  TTimer t;
  int calls = 0;
  t.SetInterval(1);
  t.SetOnTimer([&](TObject*) {
    ++calls;
    t.SetEnabled(false);
    throw EAbort("stop quietly");
  });
  ASSERT_TRUE(uitest::WaitFor([&] { return calls == 1; }));
  QTest::qWait(10);
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(UiEmbedding, ApplicationCatchesWhatReachesQtAndTheLoopGoesOn) {
  // An object outside the controls whose event handler throws: only the application's own
  // delivery stands between it and Qt.
  struct TThrowingObject : QObject {
    int events = 0;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      if (++events == 1) throw EInvalidOperation("raw handler failed");
      return true;
    }
  } object;
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
  ASSERT_TRUE(uitest::WaitFor([&] { return object.events == 2; }));
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text, u"raw handler failed");
}
