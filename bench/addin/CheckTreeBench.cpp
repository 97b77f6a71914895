// Ticking " [ Select All ] " of a field selector's column group (the frame's check handler walks
// the group and sets every node that is not a key) beside setting the same check states directly
// on the tree in a plain loop. DOZO_CHECKTREE_BENCH_FIELDS columns (default 500; full 5,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "UiApplication.h"
#include "uFieldSelector.h"

using namespace dozo;

namespace {

int Fields() {
  const char* s = std::getenv("DOZO_CHECKTREE_BENCH_FIELDS");
  return s && *s ? std::atoi(s) : 500;
}

std::unique_ptr<TfrmFieldSelector> MakeFrame() {
  EnsureUiApplication();
  auto frame = std::make_unique<TfrmFieldSelector>(nullptr, false, false);
  TobColumnInfoList columns;
  for (int i = 0; i < Fields(); ++i) {
    TobColumnInfo c;
    const std::string name = "Field " + std::to_string(i);
    c.Name = WideString(name.begin(), name.end());
    c.Formula = c.Name;
    c.DataType = i % 3;
    columns.push_back(c);
  }
  frame->LoadView(u"Local", u"sales.nsf", u"By Region", columns);
  return frame;
}

void BM_SelectAllThroughTheFrame(benchmark::State& state) {
  auto frame = MakeFrame();
  TobLnCheckTree& tree = *frame->Tree();
  TCheckTreeNode* all = tree.CheckBranch(0)->ColumnsSelectAll;
  bool on = false;
  for (auto _ : state) {
    on = !on;
    tree.SetChecked(all, on);
    frame->NodeChecked(all);  // what the user's toggle of the select-all node runs
  }
  state.SetItemsProcessed(state.iterations() * Fields());
}
BENCHMARK(BM_SelectAllThroughTheFrame)->Unit(benchmark::kMicrosecond);

void BM_SetCheckStatesDirectly(benchmark::State& state) {
  auto frame = MakeFrame();
  TobLnCheckTree& tree = *frame->Tree();
  TCheckTreeNode* group = tree.CheckBranch(0)->ColumnsNode();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    for (TCheckTreeNode* n = tree.GetFirstChild(group); n; n = tree.GetNextSibling(n)) tree.SetChecked(n, on);
  }
  state.SetItemsProcessed(state.iterations() * Fields());
}
BENCHMARK(BM_SetCheckStatesDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
