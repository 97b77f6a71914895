#include "OB_ThreadSwitcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "GridTestSupport.h"
#include "OB_Grid.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class TRecordingSwitcher : public IobThreadSwitcher {
 public:
  void SetInputEnabled(bool value) override { states.push_back(value); }
  std::vector<bool> states;
};

// Counts to a limit, or until asked to stop, then says it is done.
class TCounter : public TobThreadToWait {
 public:
  TCounter(IobThreadSwitcher* s, int limit, std::atomic<int>* count, std::atomic<bool>* destroyed)
      : TobThreadToWait(s), limit_(limit), count_(count), destroyed_(destroyed) {}
  ~TCounter() override {
    TerminateAndWait();
    destroyed_->store(true);
  }

 protected:
  void DoWork() override {
    while (!Terminated() && (limit_ < 0 || count_->load() < limit_)) {
      count_->fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Finished();
  }

 private:
  int limit_;
  std::atomic<int>* count_;
  std::atomic<bool>* destroyed_;
};

}  // namespace

TEST(ThreadSwitcher, AWaitedWorkerRunsToItsEndAndIsFreed) {
  TRecordingSwitcher switcher;
  std::atomic<int> count{0};
  std::atomic<bool> destroyed{false};
  auto* worker = new TCounter(&switcher, 20, &count, &destroyed);
  EXPECT_TRUE(OB_ThreadSwitcher::IsWaiting());
  ASSERT_EQ(switcher.states, std::vector<bool>{false});
  TobThreadToWait::WaitFor(worker);
  EXPECT_EQ(count.load(), 20);
  EXPECT_TRUE(destroyed.load());
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  EXPECT_EQ(switcher.states, (std::vector<bool>{false, true}));
}

TEST(ThreadSwitcher, StoppingTheWaitedWorkerEndsItsWait) {
  OB_ThreadSwitcher::TerminateWaited();  // none: returns at once
  TRecordingSwitcher switcher;
  std::atomic<int> count{0};
  std::atomic<bool> destroyed{false};
  auto* worker = new TCounter(&switcher, -1, &count, &destroyed);
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_TRUE(OB_ThreadSwitcher::IsWaiting());
    OB_ThreadSwitcher::TerminateWaited();
    EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  });
  TobThreadToWait::WaitFor(worker);
  stopper.join();
  EXPECT_TRUE(destroyed.load());
  EXPECT_GT(count.load(), 0);
  EXPECT_EQ(switcher.states.back(), true);
}

namespace {
// Raises before it reaches Finished.
class TThrower : public TobThreadToWait {
 public:
  using TobThreadToWait::TobThreadToWait;
  ~TThrower() override { TerminateAndWait(); }

 protected:
  void DoWork() override { throw EobGridException(u"broken index"); }
};

// Hands a step to the main thread, then waits to be stopped.
class TSyncer : public TobThreadToWait {
 public:
  TSyncer(IobThreadSwitcher* s, std::atomic<int>* synced) : TobThreadToWait(s), synced_(synced) {}
  ~TSyncer() override { TerminateAndWait(); }

 protected:
  void DoWork() override {
    Synchronize([this] { synced_->fetch_add(1); });
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Synchronize([this] { synced_->fetch_add(1); });
    Finished();
  }

 private:
  std::atomic<int>* synced_;
};
}  // namespace

TEST(ThreadSwitcher, AThrowingWorkerEndsTheWaitAndItsErrorReachesTheWaiter) {
  SetMainThread();
  TRecordingSwitcher switcher;
  auto* worker = new TThrower(&switcher);
  try {
    TobThreadToWait::WaitFor(worker);
    FAIL() << "the worker's error was lost";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"broken index");
  }
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  EXPECT_EQ(switcher.states, (std::vector<bool>{false, true}));
}

TEST(ThreadSwitcher, TerminatingServesAWorkerWaitingInSynchronize) {
  SetMainThread();
  TRecordingSwitcher switcher;
  std::atomic<int> synced{0};
  auto* worker = new TSyncer(&switcher, &synced);
  worker->Resume();
  // The main thread terminates it without ever pumping: the worker's second step must still run.
  while (synced.load() == 0) CheckSynchronize(5);
  OB_ThreadSwitcher::TerminateWaited();
  EXPECT_EQ(synced.load(), 2);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  delete worker;
  EXPECT_EQ(switcher.states, (std::vector<bool>{false, true}));
}

namespace {
// Stops the grid's threads from inside its own work, as a row it creates does.
class TSelfStopper : public TobThreadToWait {
 public:
  TSelfStopper(IobThreadSwitcher* s, std::atomic<bool>* stillRunning) : TobThreadToWait(s), running_(stillRunning) {}
  ~TSelfStopper() override { TerminateAndWait(); }

 protected:
  void DoWork() override {
    OB_ThreadSwitcher::TerminateWaited();
    running_->store(!Terminated() && OB_ThreadSwitcher::IsWaiting());
  }

 private:
  std::atomic<bool>* running_;
};
}  // namespace

TEST(ThreadSwitcher, TheWorkerNeverStopsItself) {
  TRecordingSwitcher switcher;
  std::atomic<bool> running{false};
  TobThreadToWait::WaitFor(new TSelfStopper(&switcher, &running));
  EXPECT_TRUE(running.load());
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
}

TEST(ThreadSwitcher, TheGridTakesNoInputWhileAWorkerRuns) {
  TTestHost host(300, 200);
  TTestGrid& g = host.MakeGrid();
  int keys = 0;
  g.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
  std::atomic<int> count{0};
  std::atomic<bool> destroyed{false};
  auto* worker = new TCounter(&g, 30, &count, &destroyed);
  EXPECT_FALSE(g.ThreadIdle);
  g.Perform(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(keys, 0);
  TobThreadToWait::WaitFor(worker);
  EXPECT_TRUE(g.ThreadIdle);
  g.Perform(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(keys, 1);
}

TEST(GridLock, AWorkerWaitsForTheLayoutsLockAndTheOwnerMayReenter) {
  TTestHost host(300, 200);
  TTestGrid& g = host.MakeGrid();
  auto storage = MakeMixedStorage(10);
  g.Open(*storage);
  std::atomic<bool> entered{false};
  g.Lock.Enter();
  g.Lock.Enter();  // re-entrant for its owner
  std::thread worker([&] {
    g.Row(0)->EnterLock();
    entered = true;
    // Measuring on the worker uses the second slot of the measuring objects.
    g.Row(1)->CalcHeight(false, true);
    g.Row(0)->LeaveLock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  g.Lock.Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  g.Lock.Leave();
  worker.join();
  EXPECT_TRUE(entered.load());
  EXPECT_FALSE(g.Row(1)->HeightInvalid);
}
