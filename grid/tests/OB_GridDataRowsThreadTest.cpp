// Data rows are carved from blocks of their thread: rows made on one thread and freed on
// another, in any order and over several blocks, keep their own memory, and a block freed by
// its last row is used again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "GroupTestSupport.h"
#include "OB_GridDataRows.h"

namespace dozo {
namespace {

// A grid as during a load: its rows neither size themselves nor stop the grid's workers.
struct TLoadingGrid {
  grouptest::TGroupHost host;
  grouptest::TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(4);
  TLoadingGrid() {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->PushState(gsLoadingData);
    grid->WorkersStoppedForLoad = true;
  }
  ~TLoadingGrid() {
    grid->WorkersStoppedForLoad = false;
    grid->PopState();
  }
};

struct RowBlocks : ::testing::Test {
  TLoadingGrid one;
  TobCustomDBGrid* grid = one.grid;
  void TearDown() override { TobgDataRow::ReleaseSpareBlocks(); }
  // More rows than one block holds.
  static constexpr int kRows = 50000;
  static std::vector<TobgTrueDataRow*> Make(TobCustomDBGrid* g, int n) {
    std::vector<TobgTrueDataRow*> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = new TobgTrueDataRow(g, i);
    return rows;
  }
  static void ExpectIntact(const std::vector<TobgTrueDataRow*>& rows) {
    std::set<const void*> distinct(rows.begin(), rows.end());
    EXPECT_EQ(distinct.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i]->RecordNo, static_cast<int32_t>(i));
      ASSERT_TRUE(rows[i]->RejectedBy.IsEmpty());
      ASSERT_TRUE(rows[i]->MvClones.empty());
    }
  }
};

TEST_F(RowBlocks, RowsMadeOnAWorkerAreFreedHereAndTheOtherWayRound) {
  std::vector<TobgTrueDataRow*> rows;
  std::thread maker([&] { rows = Make(grid, kRows); });
  maker.join();
  ExpectIntact(rows);
  // Freed out of order while new rows are made here.
  std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
  std::vector<TobgTrueDataRow*> more;
  for (size_t i = 0; i < rows.size(); ++i) {
    delete rows[i];
    if (i % 2 == 0) more.push_back(new TobgTrueDataRow(grid, static_cast<int32_t>(more.size())));
  }
  ExpectIntact(more);
  std::thread freer([&] {
    for (TobgTrueDataRow* r : more) delete r;
  });
  freer.join();
}

TEST_F(RowBlocks, TwoThreadsMakeAndFreeAtOnce) {
  // One grid per thread: a row writes to its grid when it goes.
  TLoadingGrid two;
  std::vector<TobgTrueDataRow*> a, b;
  std::thread first([&] {
    for (int round = 0; round < 3; ++round)
      for (TobgTrueDataRow* r : Make(grid, kRows / 2)) delete r;
    a = Make(grid, 1000);
  });
  std::thread second([&] { b = Make(two.grid, kRows / 2); });
  first.join();
  second.join();
  ExpectIntact(a);
  ExpectIntact(b);
  // Each freed by a thread that did not make it, both at once.
  std::thread other([&] {
    for (TobgTrueDataRow* r : a) delete r;
  });
  for (TobgTrueDataRow* r : b) delete r;
  other.join();
  // The blocks freed above serve new rows.
  std::vector<TobgTrueDataRow*> again = Make(grid, kRows);
  ExpectIntact(again);
  for (TobgTrueDataRow* r : again) delete r;
}

}  // namespace
}  // namespace dozo
