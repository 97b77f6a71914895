#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "RtlThread.h"
#include "UiApplication.h"
#include "UiTestSupport.h"

using namespace dozo;
using uitest::TProbe;

namespace {

class TWorker : public TThread {
 public:
  explicit TWorker(std::function<void(TWorker&)> body) : body_(std::move(body)) {}
  ~TWorker() override { TerminateAndWait(); }
  void Sync(const std::function<void()>& f) { Synchronize(f); }

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TWorker&)> body_;
};

class UiThreads : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

}  // namespace

TEST_F(UiThreads, SynchronizeRunsOnTheMainThreadWhileItProcessesMessages) {
  const std::thread::id mainId = std::this_thread::get_id();
  // Both ways of waiting: polling passes, and a wait that a wake-up ends.
  const std::function<void()> waits[] = {
      [] {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      [] { HandleMessage(50); }};
  for (const auto& wait : waits) {
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    int value = 0;
    TWorker w([&](TWorker& self) {
      int local = 41;
      self.Sync([&] {
        ranOn = std::this_thread::get_id();
        value = local + 1;
      });
      done.store(true);
    });
    w.Resume();
    while (!done.load()) wait();
    w.WaitFor();
    EXPECT_EQ(ranOn, mainId);
    EXPECT_EQ(value, 42);
  }
}

TEST_F(UiThreads, WakeUpFromAWorkerReachesThePlainQtLoop) {
  // The main thread runs only Qt's loop: the synchronised call gets there through the wake-up.
  QEventLoop loop;
  std::atomic<int> calls{0};
  TWorker w([&](TWorker& self) {
    for (int i = 0; i < 3; ++i) self.Sync([&] { calls.fetch_add(1); });
    self.Sync([&] { loop.quit(); });
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    loop.quit();
  });
  watchdog.start(10000);
  w.Resume();
  loop.exec();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(calls.load(), 3);
  w.WaitFor();
}

TEST_F(UiThreads, ProcessMessagesOnAWorkerDoesNothing) {
  TProbe probe;
  std::atomic<bool> posted{false};
  TWorker w([&](TWorker&) {
    probe.PostMessage(WM_USER + 2, 1, 2);
    ProcessMessages();  // must not deliver the message here, nor pump the windows
    HandleMessage(10);
    posted.store(true);
  });
  w.Resume();
  w.WaitFor();
  ASSERT_TRUE(posted.load());
  EXPECT_EQ(probe.Count("user"), 0);
  ProcessMessages();
  EXPECT_EQ(probe.Count("user"), 1);
}

TEST_F(UiThreads, MessagesPostedByAWorkerArriveInOrderOnTheMainThread) {
  TProbe probe;
  const std::thread::id mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  probe.OnMessage = [&](TProbe&, TMessage& m) {
    if (m.Msg == WM_USER + 1) ranOn = std::this_thread::get_id();
  };
  const TWinHandle h = probe.Handle();
  TWorker w([&](TWorker&) {
    for (int i = 0; i < 200; ++i) PostMessage(h, WM_USER + 1, uintptr_t(i), -i);
  });
  w.Resume();
  w.WaitFor();
  ASSERT_TRUE(uitest::WaitFor([&] { return probe.Count("user") == 200; }));
  int i = 0;
  for (const auto& e : probe.Events)
    if (e.What == "user") {
      EXPECT_EQ(e.Value, i);
      EXPECT_EQ(e.Value2, -i);
      ++i;
    }
  EXPECT_EQ(ranOn, mainId);
}

TEST_F(UiThreads, InputFilterSwallowsAClickWhileAWorkerOwnsTheControl) {
  TProbe probe;
  uitest::ShowWindow(probe, 100, 50);
  std::atomic<int> phase{0};
  TWorker w([&](TWorker& self) {
    probe.SetInputBlocked(true);  // the worker takes the control
    phase.store(1);
    while (phase.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Painting still runs while the worker owns the control.
    self.Sync([&] {
      probe.Invalidate();
      probe.Update();
    });
    probe.SetInputBlocked(false);
    phase.store(3);
  });
  w.Resume();
  while (phase.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QTest::mouseClick(probe.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(probe.Count("click"), 0);
  EXPECT_EQ(probe.Count("down"), 0);
  probe.Clear();
  phase.store(2);
  while (phase.load() != 3) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  w.WaitFor();
  EXPECT_FALSE(probe.Painted.empty());
  QTest::mouseClick(probe.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(probe.Count("click"), 1);
}

TEST_F(UiThreads, AnExceptionOfAPostedHandlerGoesToTheApplicationHandler) {
  TProbe probe;
  WideString seen;
  SetApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      seen = x.Message();
    }
  });
  probe.OnMessage = [](TProbe&, TMessage& m) {
    if (m.Msg == WM_USER + 9) throw EInvalidOperation("bad message");
  };
  TWorker w([&](TWorker&) { probe.PostMessage(WM_USER + 9); });
  w.Resume();
  w.WaitFor();
  ASSERT_TRUE(uitest::WaitFor([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, u"bad message");
  SetApplicationExceptionHandler(nullptr);
}

TEST_F(UiThreads, AHostWindowCanTakeOverTheWakeUpWithAPostedMessage) {
  // The embedded form's way: the wake-up posts the host's message 1025 to its window, whose
  // handler runs the queued calls.
  constexpr uint32_t kRunSynchronized = WM_USER + 1;
  TProbe form;
  form.OnMessage = [](TProbe&, TMessage& m) {
    if (m.Msg == kRunSynchronized) CheckSynchronize(0);
  };
  const TWinHandle h = form.Handle();
  SetWakeMainThread([h] { PostMessage(h, kRunSynchronized); });
  QEventLoop loop;
  bool ran = false;
  TWorker w([&](TWorker& self) {
    self.Sync([&] { ran = true; });
    self.Sync([&] { loop.quit(); });
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] { loop.quit(); });
  watchdog.start(10000);
  w.Resume();
  loop.exec();
  w.WaitFor();
  SetWakeMainThread(&WakeMainThread);
  EXPECT_TRUE(ran);
  EXPECT_GE(form.Count("user"), 1);
}
