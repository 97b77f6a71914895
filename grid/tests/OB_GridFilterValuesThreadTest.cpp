// A column's distinct filter values collected in the background once its storage is loaded and
// handed over on the main thread: the same values as the main-thread collection, a drop-down
// that waits for the running collection, and format changes or stops that publish nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridDataRows.h"
#include "RtlThread.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct FilterValuesThread : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(30000);
  TobgVariantColumn* region = nullptr;
  TobgVariantColumn* amount = nullptr;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    region = new TobgStringColumn(grid, ftString, 0, storage.get());
    amount = new TobgNumericColumn(grid, ftInteger, 2, storage.get());
    grid->Cols.Add(region);
    grid->Cols.Add(amount);
    grid->Relayout();
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  // Serves the main-thread steps until the column's collection has ended.
  static bool WaitForThread(TobgVariantColumn& col) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (col.FilterThread && !col.FilterThread->HasFinished() && std::chrono::steady_clock::now() < end)
      CheckSynchronize(1);
    CheckSynchronize(1);
    return !col.FilterThread || col.FilterThread->HasFinished();
  }
  static std::vector<std::string> Texts(const TDozoVarArray& values) {
    std::vector<std::string> out;
    for (const TDozoVariant& v : values) out.push_back(v.AsString);
    return out;
  }
};

}  // namespace

TEST_F(FilterValuesThread, CollectedInTheBackgroundAsOnTheMainThread) {
  for (int r : {2, 5, 8}) grid->Row(r)->RejectedBy.Add(region->Id);  // another column's filter
  amount->StorageLoaded(storage.get());
  ASSERT_NE(amount->FilterThread, nullptr);
  EXPECT_TRUE(amount->FilterValues.empty());  // nothing before the main thread takes it
  ASSERT_TRUE(WaitForThread(*amount));
  const TDozoVarArray background = amount->FilterValues;
  const bool emptyInBackground = amount->HasEmptyValues;
  ASSERT_FALSE(background.empty());
  // Collected again on the main thread: the same values.
  amount->FormatChanged();
  EXPECT_TRUE(amount->FilterValues.empty());
  EXPECT_EQ(amount->FilterThread, nullptr);
  amount->CollectFilterValues();
  ASSERT_EQ(amount->FilterValues.size(), background.size());
  for (size_t i = 0; i < background.size(); ++i)
    EXPECT_EQ(amount->FilterValues[i].AsInteger(), background[i].AsInteger()) << i;
  EXPECT_EQ(amount->HasEmptyValues, emptyInBackground);
  EXPECT_TRUE(amount->HasEmptyValues);
}

TEST_F(FilterValuesThread, TheDropDownWaitsForTheRunningCollection) {
  region->StorageLoaded(storage.get());
  ASSERT_NE(region->FilterThread, nullptr);
  region->CollectFilterValues();  // waits, serving the hand-over, instead of collecting twice
  EXPECT_EQ(region->FilterThread, nullptr);
  EXPECT_FALSE(region->Collecting);
  EXPECT_EQ(Texts(region->FilterValues), (std::vector<std::string>{"North", "South", "West"}));
  // Values there: a later load starts nothing.
  region->StorageLoaded(storage.get());
  EXPECT_EQ(region->FilterThread, nullptr);
}

TEST_F(FilterValuesThread, StoppedCollectionsPublishNothing) {
  for (int round = 0; round < 3; ++round) {
    amount->StorageLoaded(storage.get());
    ASSERT_NE(amount->FilterThread, nullptr);
    if (round == 0) amount->FormatChanged();  // a format change stops it and drops the values
    if (round == 1) grid->StopThreads();      // so does stopping the grid's threads
    if (round == 2) amount->DataChanged();
    EXPECT_EQ(amount->FilterThread, nullptr);
    CheckSynchronize(1);
    EXPECT_TRUE(amount->FilterValues.empty()) << round;
  }
  // Another storage, or a column that is being destroyed while it collects, leave nothing behind.
  std::unique_ptr<TobDataStorage> other = MakeSalesStorage(5);
  amount->StorageLoaded(other.get());
  EXPECT_EQ(amount->FilterThread, nullptr);
  region->StorageLoaded(storage.get());
  grid->Cols.Remove(region);
  delete region;
}

// A rebuild stops column work and then loads its key columns: a collection started then would walk
// the rows the rebuild frees, so a busy grid starts none (the drop-down still collects on demand).
TEST_F(FilterValuesThread, ABusyGridStartsNoBackgroundCollection) {
  grid->PushState(gsIndexing);
  region->StorageLoaded(storage.get());
  EXPECT_EQ(region->FilterThread, nullptr);
  grid->PopState();
  region->StorageLoaded(storage.get());
  ASSERT_NE(region->FilterThread, nullptr);
  ASSERT_TRUE(WaitForThread(*region));
  EXPECT_EQ(Texts(region->FilterValues), (std::vector<std::string>{"North", "South", "West"}));
}
