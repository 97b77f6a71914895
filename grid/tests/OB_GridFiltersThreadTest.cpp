// A filter applied on the waited worker over a long grid, while the main thread keeps scrolling
// the grid, hides exactly the rows the same filter hides when applied on the main thread. The
// row count is DOZO_FILTER_THREAD_ROWS (default 50,000).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTimer>

#include "GroupTestSupport.h"
#include "OB_Filter.h"
#include "OB_Function.h"
#include "OB_ThreadSwitcher.h"
#include "SRF_Funcs.h"

// Qt converts and fills large images on its own pool of threads, whose synchronisation the
// sanitizer cannot see (Qt is not instrumented); its allocations there are not ours to check.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n";
}

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

int32_t RowCount() {
  const char* env = std::getenv("DOZO_FILTER_THREAD_ROWS");
  const long n = env ? std::strtol(env, nullptr, 10) : 0;
  return n > 0 ? static_cast<int32_t>(n) : 50000;
}

TobFunctionPtr RegionIs(TobDataStorage& s, const char16_t* region) {
  return std::make_unique<TobEqual>(std::make_unique<TobDozoFieldAsWideString>(&s, 0),
                                    std::make_unique<TobWideStringConst>(region));
}

std::vector<uint8_t> Visibility(TGroupGrid& grid) {
  std::vector<uint8_t> out(static_cast<size_t>(grid.OwnedRows.Count()));
  for (int32_t i = 0; i < grid.OwnedRows.Count(); ++i) out[static_cast<size_t>(i)] = grid.Row(i)->GetVisible();
  return out;
}

TEST(GridFilterWorker, SameRowsAsOnTheMainThreadWhileTheMainThreadScrolls) {
  const int32_t n = RowCount();
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(n);

  std::vector<uint8_t> expected;
  {
    // Gone before the second grid is made: a million rows twice would be a lot of memory.
    TGroupHost mainHost(400, 300);
    TGroupGrid& onMain = mainHost.MakeGrid();
    onMain.Open(*storage, {u"Region", u"Product", u"Amount"});
    onMain.Relayout();
    onMain.Column(0)->Filter->SetFunction(RegionIs(*storage, u"South"));
    onMain.StopThreads();
    expected = Visibility(onMain);
  }

  TGroupHost workerHost(400, 300);
  TGroupGrid& onWorker = workerHost.MakeGrid();
  onWorker.Open(*storage, {u"Region", u"Product", u"Amount"});
  TobBehaviourOptions o = onWorker.BehaviourOptions;
  o.Include(boPrimaryThreadChange);
  onWorker.BehaviourOptions = o;
  onWorker.Relayout();

  // The main thread scrolls whenever it processes messages during the wait.
  int scrolls = 0, scrollsWhileWaiting = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const bool waiting = OB_ThreadSwitcher::IsWaiting();
    onWorker.ScrollVertBy(scrolls % 2 ? -onWorker.DefaultRowHeight : onWorker.DefaultRowHeight * 3);
    ++scrolls;
    if (waiting) ++scrollsWhileWaiting;
  });
  timer.start();
  bool inputDisabledMeanwhile = false;
  onWorker.OnThreadSwitch = [&](TobCustomDBGrid& g) {
    if (!g.ThreadIdle) inputDisabledMeanwhile = true;
  };
  onWorker.Column(0)->Filter->SetFunction(RegionIs(*storage, u"South"));
  timer.stop();
  onWorker.StopThreads();

  EXPECT_TRUE(inputDisabledMeanwhile);
  EXPECT_TRUE(onWorker.ThreadIdle);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  const std::vector<uint8_t> got = Visibility(onWorker);
  ASSERT_EQ(got.size(), expected.size());
  int32_t mismatches = 0, visible = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i]) ++mismatches;
    if (got[i]) ++visible;
    if (got[i] != (i % 3 == 1)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(visible, (n + 1) / 3);
  ::testing::Test::RecordProperty("scrolls_while_waiting", scrollsWhileWaiting);
  std::printf("rows %d, scrolls %d, of them while the worker ran %d\n", n, scrolls, scrollsWhileWaiting);
}

}  // namespace
}  // namespace dozo
