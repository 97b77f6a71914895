// The layout of a long grid stops after one screen and the background sizing thread lays out
// the rest; stopping the thread mid-way and destroying the grid while it runs leave nothing
// behind.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GroupTestSupport.h"
#include "OB_GridGroups.h"
#include "OB_GridThreads.h"
#include "RtlThread.h"

namespace dozo {
namespace {

// Serves the synchronised calls until the grid's sizing thread is gone (or a few seconds passed).
bool WaitForSizing(TobCustomDBGrid& grid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (grid.SizingThread && std::chrono::steady_clock::now() < end) CheckSynchronize(1);
  return grid.SizingThread == nullptr;
}

TEST(GridSizingThread, FirstScreenThenTheRestInTheBackground) {
  grouptest::TGroupHost host(400, 200);
  grouptest::TGroupGrid& grid = host.MakeGrid();
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(3000);
  grid.Open(*storage, {u"Region", u"Product", u"Amount"});
  grid.Relayout();
  TobgGroupRoot& root = grid.Root();
  // The synchronous pass stopped after about one screen.
  EXPECT_LT(root.LastLaidOut, 100);
  EXPECT_GE(root.LastLaidOut, 5);
  ASSERT_TRUE(WaitForSizing(grid));
  EXPECT_EQ(root.LastLaidOut, 2999);
  const int32_t h = grid.Row(0)->Height;
  for (int i = 1; i < 3000; ++i) ASSERT_EQ(grid.Row(i)->Top, grid.Row(i - 1)->Top + h) << i;
  TobgRow* footer = root.Summaries.Bar(0);
  EXPECT_EQ(footer->Top, grid.Row(2999)->Top + h);
  EXPECT_EQ(grid.ContentHeight, 3000 * h + footer->Height);
  EXPECT_FALSE(grid.RowHeightsInvalid);
}

TEST(GridSizingThread, ConsoleProcessesLayOutEverythingAtOnce) {
  SetGridConsoleProcess(true);
  grouptest::TGroupHost host(400, 200);
  grouptest::TGroupGrid& grid = host.MakeGrid();
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(500);
  grid.Open(*storage, {u"Region", u"Product", u"Amount"});
  grid.Relayout();
  EXPECT_EQ(grid.SizingThread, nullptr);
  EXPECT_EQ(grid.Root().LastLaidOut, 499);
  SetGridConsoleProcess(false);
}

TEST(GridSizingThread, StoppingAndDestroyingWhileItRuns) {
  for (int round = 0; round < 3; ++round) {
    grouptest::TGroupHost host(400, 200);
    grouptest::TGroupGrid& grid = host.MakeGrid();
    std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(20000);
    grid.Open(*storage, {u"Region", u"Product", u"Amount"});
    grid.GroupBy({grid.Column(0)});
    grid.Relayout();
    if (round == 0) {
      grid.StopThreads();
      EXPECT_EQ(grid.SizingThread, nullptr);
      EXPECT_LT(grid.Root().LastLaidOut, grid.Root().Children.Count());
    } else if (round == 1) {
      // Let it get going, then collapse everything: that invalidates heights and stops it first.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      CheckSynchronize(1);
      grid.CollapseAll();
    }
    // round 2: the grid goes while the thread works.
  }
}

}  // namespace
}  // namespace dozo
