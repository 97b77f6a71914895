// The main form and the worker threads: wake-ups never reach a freed form, and the host window
// closing while a view is generated on the worker ends cleanly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "NotesFixture.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiWindowHandles.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "uMainLNForm.h"

using namespace dozo;

namespace {

class TTraceLines : public IDebugOutput {
 public:
  std::atomic<int> generationStarted{0};
  void Output(const AnsiString& line) override {
    if (line.find("Check point 1:  TLnObaFrame.GenerateAndMergeDozoFile") != AnsiString::npos) ++generationStarted;
  }
};

class MainLNFormThreads : public test::TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeAddinWorld(nsf::DemoWorldDescription(3000));
  }
  void TearDown() override {
    SetDebugOutput(nullptr);
    if (gCCC()) gCCC()->FTraceOn = 0;
    TAddinDialogTest::TearDown();
  }
  TLnObaServices Services() { return test::TempServices(temp); }
  test::TTempDir temp;
};

}  // namespace

TEST_F(MainLNFormThreads, AFreedExportFormNeverTakesAWorkersWakeUp) {
  QWidget host;
  host.resize(300, 200);
  auto embedded = std::make_unique<TfrmMainLNForm>(WindowHandleOf(&host), Services());
  { TfrmMainLNForm hidden(0, Services()); }
  std::atomic<bool> ran{false};
  std::thread worker([&] { SynchronizeCall([&] { ran = true; }); });
  for (int i = 0; i < 400 && !ran; ++i) HandleMessage(5);
  worker.join();
  EXPECT_TRUE(ran);
  embedded.reset();
  // With no form left the application's own wake-up drains the queue.
  ran = false;
  std::thread worker2([&] { SynchronizeCall([&] { ran = true; }); });
  for (int i = 0; i < 400 && !ran; ++i) HandleMessage(5);
  worker2.join();
  EXPECT_TRUE(ran);
}

TEST_F(MainLNFormThreads, ClosingTheHostDuringTheGenerationIsClean) {
  auto trace = std::make_shared<TTraceLines>();
  SetDebugOutput(trace);
  gCCC()->FTraceOn = 1;
  auto host = std::make_unique<QWidget>();
  host->resize(800, 500);
  host->show();
  auto form = std::make_unique<TfrmMainLNForm>(WindowHandleOf(host.get()), Services());
  // The host closes from the event loop the generation's wait serves.
  bool closed = false;
  std::function<void()> poll;
  poll = [&] {
    if (trace->generationStarted > 0 && !closed) {
      closed = true;
      form.reset();
      host.reset();
    } else if (!closed) {
      QTimer::singleShot(1, qApp, poll);
    }
  };
  QTimer::singleShot(0, qApp, poll);
  form->InitAddIn(u"", u"sales.nsf", u"By Region", u"", u"");
  for (int i = 0; i < 2000 && !closed; ++i) HandleMessage(5);
  ASSERT_TRUE(closed);
  // The orphaned frame ends its open and frees itself.
  for (int i = 0; i < 200; ++i) HandleMessage(5);
  EXPECT_EQ(MainFrame(), nullptr);
}

TEST_F(MainLNFormThreads, AThrowingSynchronisedCallGivesOneBoxAndTheWorkerStillHearsOfIt) {
  QWidget host;
  host.resize(300, 200);
  TfrmMainLNForm form(WindowHandleOf(&host), Services());
  std::atomic<bool> workerCaught{false}, done{false};
  std::thread worker([&] {
    try {
      SynchronizeCall([] { throw Exception("The view's index is damaged"); });
    } catch (const Exception& e) {
      workerCaught = e.Message() == u"The view's index is damaged";
    }
    done = true;
  });
  // Only the form's handler of the wake-up message (1025) drains the queue here.
  while (!done) {
    form.WMRunSynchronized();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  EXPECT_TRUE(workerCaught);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("The view's index is damaged"), std::string::npos) << Messages()[0];
  // The loop goes on: the next call runs normally.
  std::atomic<bool> ran{false};
  std::thread worker2([&] { SynchronizeCall([&] { ran = true; }); });
  while (!ran) {
    form.WMRunSynchronized();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker2.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(Messages().size(), 1u);
}
