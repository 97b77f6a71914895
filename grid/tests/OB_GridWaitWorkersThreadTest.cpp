// The waited workers of the grid: a filter evaluated over every data row on the worker gives the
// rows the same verdicts as on the main thread, column data is loaded on the worker, the
// grid's input is off while a worker exists, and a failing worker still ends the wait.
#include <gtest/gtest.h>

#include <atomic>

#include "GroupTestSupport.h"
#include "OB_Filter.h"
#include "OB_Function.h"
#include "OB_GridDataRows.h"
#include "OB_GridThreads.h"
#include "RtlThread.h"

namespace dozo {

// The record number as a one-valued cell, as the filters of grid columns read it.
class TobWaitTestRecordNo : public TobRecordNumber {
  DOZO_FUNC_CLASS(TobWaitTestRecordNo, TobRecordNumber)
  int32_t GetValueCount(TobEvalCallback) override { return 1; }
};
DOZO_FUNC_CLASS_IMPL(TobWaitTestRecordNo, TobRecordNumber)

namespace {

// Loading records the thread it ran on and can fail.
class TLoadingGrid : public grouptest::TGroupGrid {
 public:
  void LoadColumnSlicesNow(const std::vector<TobgColumn*>& cols, bool load) override {
    LoadThread = CurrentThreadId();
    Loaded = load ? static_cast<int32_t>(cols.size()) : -static_cast<int32_t>(cols.size());
    if (Fail) throw EobGridException(u"Cannot load");
  }
  std::atomic<uint32_t> LoadThread{0};
  std::atomic<int32_t> Loaded{0};
  bool Fail = false;
};

struct WaitWorkers : ::testing::Test {
  grouptest::TGroupHost host;  // the application and the row makers
  TLoadingGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(5000);
  std::vector<bool> switches;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = CreateGrid<TLoadingGrid>();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->OnThreadSwitch = [this](TobCustomDBGrid& g) { switches.push_back(g.ThreadIdle); };
  }
  void TearDown() override {
    delete grid;
    SetGridConsoleProcess(false);
  }
  // Record number below limit.
  static std::unique_ptr<TobFilter> Below(int32_t limit) {
    auto f = std::make_unique<TobFilter>(nullptr);
    f->Func = std::make_unique<TobLess>(std::make_unique<TobWaitTestRecordNo>(), std::make_unique<TobIntegerConst>(limit));
    return f;
  }
  std::vector<bool> Verdicts(int32_t id) const {
    std::vector<bool> out;
    for (int32_t i = 0; i < grid->OwnedRows.Count(); ++i) out.push_back(grid->Row(i)->RejectedBy.Find(id));
    return out;
  }
};

TEST_F(WaitWorkers, FilteringOnTheWorkerJudgesEveryRowAsTheMainThreadDoes) {
  auto filter = Below(1234);
  TobgColumn* amount = grid->Column(2);
  // On the worker: whole records, then the column's cells, each under the grid's key.
  const int32_t recordKey = TobCustomDBGrid::FilterKeyOf(nullptr, *filter);
  const int32_t columnKey = TobCustomDBGrid::FilterKeyOf(amount, *filter);
  TobThreadToWait::WaitFor(new TobgFilteringThread(grid, nullptr, filter.get()));
  const std::vector<bool> worker = Verdicts(recordKey);
  TobThreadToWait::WaitFor(new TobgFilteringThread(grid, amount, filter.get()));
  const std::vector<bool> workerColumn = Verdicts(columnKey);
  // On the main thread: the same filter under ids no grid key takes.
  for (int32_t i = 0; i < grid->OwnedRows.Count(); ++i) {
    grid->Row(i)->ApplyFilterResult(*filter, 1000009);
    grid->Row(i)->ApplyColumnFilterResult(*filter, 1000010, *amount);
  }
  EXPECT_EQ(worker, Verdicts(1000009));
  EXPECT_EQ(workerColumn, Verdicts(1000010));
  EXPECT_EQ(std::count(worker.begin(), worker.end(), true), 5000 - 1234);
  EXPECT_FALSE(worker[1233]);
  EXPECT_TRUE(worker[1234]);
  // The grid took no input while each worker existed.
  EXPECT_EQ(switches, (std::vector<bool>{false, true, false, true}));
}

TEST_F(WaitWorkers, ColumnsLoadOnTheWorker) {
  TobThreadToWait::WaitFor(new TobgLoadColumnSlicesThread(grid, true, {grid->Column(0), grid->Column(2)}));
  EXPECT_EQ(grid->Loaded.load(), 2);
  EXPECT_NE(grid->LoadThread.load(), 0u);
  EXPECT_NE(grid->LoadThread.load(), CurrentThreadId());
  TobThreadToWait::WaitFor(new TobgLoadColumnSlicesThread(grid, false, {grid->Column(1)}));
  EXPECT_EQ(grid->Loaded.load(), -1);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
}

TEST_F(WaitWorkers, AFailingWorkerEndsTheWaitAndItsErrorReachesTheCaller) {
  grid->Fail = true;
  EXPECT_THROW(TobThreadToWait::WaitFor(new TobgLoadColumnSlicesThread(grid, true, {grid->Column(0)})),
               EobGridException);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  EXPECT_TRUE(grid->ThreadIdle);
}

}  // namespace
}  // namespace dozo
