// Stopping a grid's threads: a thread inside a main-thread step is only told to stop, any other
// started thread is freed, and a thread that never started is left alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridThreads.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// Loops until told to stop; reports its end through a flag that outlives it.
class TLoopThread : public TobgThread {
 public:
  TLoopThread(TobCustomDBGrid* grid, std::atomic<bool>* freed) : TobgThread(grid), freed_(freed) {}
  ~TLoopThread() override {
    TerminateAndWait();
    freed_->store(true);
  }
  std::atomic<bool> running{false};

 protected:
  void Execute() override {
    running.store(true);
    while (!Terminated()) {
      // Touches the model under the grid's lock, as the grid's workers do.
      Grid->Lock.Enter();
      Grid->Lock.Leave();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<bool>* freed_;
};

void WaitRunning(TLoopThread& t) {
  while (!t.running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(GridStopThread, AStartedThreadIsFreedOneInAStepOnlyTold) {
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  grid.StopThread(nullptr);

  std::atomic<bool> freed{false};
  auto* idle = new TLoopThread(&grid, &freed);
  grid.StopThread(idle);  // never started: left alone
  EXPECT_FALSE(freed.load());
  EXPECT_FALSE(idle->Terminated());
  delete idle;
  EXPECT_TRUE(freed.load());

  freed.store(false);
  auto* busy = new TLoopThread(&grid, &freed);
  busy->Resume();
  WaitRunning(*busy);
  grid.StopThread(busy);
  EXPECT_TRUE(freed.load());

  freed.store(false);
  auto* stepping = new TLoopThread(&grid, &freed);
  stepping->Resume();
  WaitRunning(*stepping);
  stepping->InSync = true;
  grid.StopThread(stepping);
  EXPECT_FALSE(freed.load());
  EXPECT_TRUE(stepping->Terminated());
  stepping->WaitFor();
  delete stepping;
  EXPECT_TRUE(freed.load());
}

// A worker that keeps taking the grid's lock is stopped and freed: the stop does not hold the
// lock while it waits for the worker to end.
TEST(GridStopThread, AWorkerTakingTheLockIsStoppedWithoutDeadlock) {
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  for (int i = 0; i < 20; ++i) {
    std::atomic<bool> freed{false};
    auto* t = new TLoopThread(&grid, &freed);
    t->Resume();
    WaitRunning(*t);
    grid.StopThread(t);
    EXPECT_TRUE(freed.load()) << i;
  }
}

}  // namespace
}  // namespace dozo
