#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "RtlThread.h"

using namespace dozo;

namespace {

class TCountingThread : public TThread {
 public:
  explicit TCountingThread(int n) : n_(n) {}
  ~TCountingThread() override { TerminateAndWait(); }
  std::thread::id ranOn;
  int sum = 0;

 protected:
  void Execute() override {
    for (int i = 1; i <= n_ && !Terminated(); ++i) {
      Synchronize([&] {
        ranOn = std::this_thread::get_id();
        sum += i;
      });
    }
    ReturnValue = 7;
  }

 private:
  int n_;
};

class TFailingThread : public TThread {
 public:
  ~TFailingThread() override { TerminateAndWait(); }

 protected:
  void Execute() override { Synchronize([] { throw EAbort("stop"); }); }
};

}  // namespace

TEST(RtlThread, SynchronizedCallsRunOnTheMainThreadWhileItWaits) {
  SetMainThread();
  TCountingThread t(50);
  EXPECT_FALSE(t.Started());
  t.Resume();
  EXPECT_EQ(t.WaitFor(), 7);
  EXPECT_EQ(t.sum, 50 * 51 / 2);
  EXPECT_EQ(t.ranOn, std::this_thread::get_id());
  EXPECT_TRUE(t.HasFinished());
}

TEST(RtlThread, MainThreadDrainsTheQueueWithCheckSynchronize) {
  SetMainThread();
  std::atomic<int> woken{0};
  SetWakeMainThread([&] { woken++; });
  TCountingThread t(3);
  bool terminatedOnMain = false;
  t.OnTerminate = [&](TThread&) { terminatedOnMain = IsMainThread(); };
  t.Resume();
  while (!t.HasFinished()) CheckSynchronize(5);
  t.WaitFor();
  SetWakeMainThread(nullptr);
  EXPECT_EQ(t.sum, 6);
  EXPECT_TRUE(terminatedOnMain);
  EXPECT_GE(woken.load(), 4);  // three calls and OnTerminate
}

TEST(RtlThread, ExceptionInSynchronizedCallReachesTheWorker) {
  SetMainThread();
  TFailingThread t;
  t.Resume();
  t.WaitFor();
  ASSERT_TRUE(t.FatalException());
  try {
    std::rethrow_exception(t.FatalException());
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), u"stop");
  }
}

TEST(RtlThread, CheckSynchronizeRefusesOtherThreads) {
  SetMainThread();
  bool refused = false;
  std::thread([&] {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
}

TEST(RtlThread, NeverStartedThreadIsDestroyedCleanly) {
  SetMainThread();
  TCountingThread t(5);
  EXPECT_EQ(t.WaitFor(), 0);
}

namespace {

// Reports its value and its destruction through flags that outlive it.
class TSelfFreeingThread : public TThread {
 public:
  TSelfFreeingThread(std::atomic<int>* value, std::atomic<bool>* destroyed) : value_(value), destroyed_(destroyed) {
    FreeOnTerminate = true;
  }
  ~TSelfFreeingThread() override {
    TerminateAndWait();
    destroyed_->store(true);
  }

 protected:
  void Execute() override { result_ = 42; }
  void DestroySelf() override {
    // The whole object still exists here.
    value_->store(result_);
    TThread::DestroySelf();
  }

 private:
  int result_ = 0;
  std::atomic<int>* value_;
  std::atomic<bool>* destroyed_;
};

}  // namespace

TEST(RtlThread, AFreeOnTerminateThreadDeletesItselfWhenItsRunEnds) {
  SetMainThread();
  std::atomic<int> value{0};
  std::atomic<bool> destroyed{false};
  bool terminated = false;
  auto* t = new TSelfFreeingThread(&value, &destroyed);
  t->OnTerminate = [&](TThread&) { terminated = true; };
  t->Resume();
  for (int i = 0; i < 10000 && !destroyed.load(); ++i) CheckSynchronize(1);
  EXPECT_TRUE(destroyed.load());
  EXPECT_TRUE(terminated);
  EXPECT_EQ(value.load(), 42);
}
