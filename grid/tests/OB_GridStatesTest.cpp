// Progress reporting, the state stack, undo entry with compound steps, synchronised clusters,
// bulk visibility, bands, the auto-size queue and the recalculation bracket.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_UNDO.h"
#include "OB_Util.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct StatesFixture : ::testing::Test {
  TGroupHost host{600, 400};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  std::vector<WideString> trace;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->Relayout();
  }
  void TearDown() override {
    SetReportProgressHandler(nullptr);
    SetGridConsoleProcess(false);
  }
  void Trace() {
    SetReportProgressHandler([this](void*, const WideString& m) { trace.push_back(m); });
  }
  int Count(const WideString& text) const { return int(std::count(trace.begin(), trace.end(), text)); }
};

// ---- progress ----

TEST_F(StatesFixture, ProgressStepsAreOnePercentAtLeastOne) {
  struct Case {
    int32_t min, max, step;
  };
  for (const Case c : {Case{0, 50, 1}, Case{0, 1000, 10}, Case{100, 1100, 10}, Case{0, 0, 1}}) {
    std::vector<int32_t> reported;
    grid->OnProgress = [&](TobCustomDBGrid&, int32_t pos) { reported.push_back(pos); };
    grid->BeginProgress(pkExport, u"Export", c.max, c.min);
    EXPECT_EQ(grid->ProgressStep, c.step) << c.max;
    for (int32_t i = c.min; i < c.max; ++i) grid->StepProgress(true);
    grid->EndProgress(pkExport);
    EXPECT_LE(reported.size(), 100u) << c.max;
    for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i] - reported[i - 1], c.step - 1);
    // A report moves the next one a step further on: about one per percent.
    if (c.max - c.min > 10) { EXPECT_GE(reported.size(), size_t((c.max - c.min) / (c.step + 1) - 1)) << c.max; }
  }
  // Steps that are not reported advance the position silently (rows added by a worker).
  int events = 0;
  grid->OnProgress = [&](TobCustomDBGrid&, int32_t) { ++events; };
  grid->BeginProgress(pkFilling, u"Grid population", 100, 0);
  for (int i = 0; i < 100; ++i) grid->StepProgress(false);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(grid->ProgressPosition, 100);
  grid->EndProgress(pkFilling);
}

TEST_F(StatesFixture, ProgressEventsAndContinuingEnds) {
  std::vector<std::string> seen;
  grid->OnProgressStart = [&](TobCustomDBGrid&, const WideString& m, int32_t max, int32_t min) {
    seen.push_back("start " + WideToAnsi(m) + " " + std::to_string(min) + ".." + std::to_string(max));
  };
  grid->OnProgressEnd = [&](TobCustomDBGrid&, bool continuing) { seen.push_back(continuing ? "end+" : "end"); };
  grid->EndProgress(pkExport);  // never began: nothing
  EXPECT_TRUE(seen.empty());
  grid->BeginProgress(pkCrossTabBuild, u"Columns building", 20, 0);
  EXPECT_TRUE(grid->RunningProgress & (1u << pkCrossTabBuild));
  grid->EndProgress(pkCrossTabBuild, true);  // a thread goes on with it
  EXPECT_TRUE(grid->RunningProgress & (1u << pkCrossTabBuild));
  grid->EndProgress(pkCrossTabBuild);
  EXPECT_FALSE(grid->RunningProgress & (1u << pkCrossTabBuild));
  grid->EndProgress(pkCrossTabBuild);  // over already
  grid->EndProgress(40);               // no such kind
  EXPECT_EQ(seen, (std::vector<std::string>{"start Columns building 0..20", "end+", "end"}));
}

// ---- states ----

TEST_F(StatesFixture, StatesAreTracedAndTheStackRestoresThem) {
  Trace();
  grid->PushState(gsCalculations);
  grid->PushState(gsIndexing);
  EXPECT_TRUE(grid->IsBusy());
  EXPECT_TRUE(grid->IsInStates(1u << gsCalculations));
  EXPECT_FALSE(grid->IsInStates(1u << gsIndexing));  // the current state is not on the stack
  grid->PopState();
  EXPECT_EQ(grid->State, gsCalculations);
  grid->PopState();
  EXPECT_EQ(grid->State, gsNormal);
  grid->PopState();  // empty: stays Normal
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(Count(u"Grid State = Indexing"), 1);
  EXPECT_EQ(Count(u"Grid State = Calculations"), 2);
  EXPECT_EQ(Count(u"Grid State = Normal"), 1);
  // Setting Normal empties the stack.
  grid->PushState(gsSaving);
  grid->PushState(gsLoadingData);
  grid->SetState(gsNormal);
  EXPECT_TRUE(grid->StateStack.empty());
  EXPECT_FALSE(grid->IsBusy());
  EXPECT_FALSE(grid->IsInStates(0xFFFFFFFFu));
}

TEST_F(StatesFixture, PreRenderingKeepsTheSavedStates) {
  grid->PushState(gsIndexing);
  grid->PushState(gsLoadingData);
  ASSERT_TRUE(grid->BeginPreRender());
  EXPECT_EQ(grid->State, gsNormal);
  grid->EndPreRender(gsLoadingData);
  EXPECT_EQ(grid->StateStack, (std::vector<TobGridState>{gsNormal, gsIndexing}));
  grid->PopState();
  EXPECT_EQ(grid->State, gsIndexing);
  grid->PopState();
  EXPECT_EQ(grid->State, gsNormal);
}

TEST_F(StatesFixture, LeavingAWorkingStateAnnouncesTheCurrentRow) {
  grid->SetCurrentRow(grid->Row(2));
  std::vector<TobgRow*> announced;
  grid->OnCurrentRowChanged = [&](TobCustomDBGrid&, TobgRow* r) { announced.push_back(r); };
  struct Case {
    TobGridState from;
    bool announces;
  };
  for (const Case c : {Case{gsCalculations, true}, Case{gsLoadingData, true}, Case{gsCreatingDefs, true},
                       Case{gsRowMoving, false}, Case{gsSaving, false}}) {
    announced.clear();
    grid->SetState(c.from);
    grid->SetState(gsNormal);
    EXPECT_EQ(announced.size(), c.announces ? 1u : 0u) << int(c.from);
    if (c.announces && !announced.empty()) { EXPECT_EQ(announced[0], grid->Row(2)); }
  }
  // Popping with nothing saved announces it once.
  announced.clear();
  grid->SetState(gsCalculations);
  grid->StateStack.clear();
  grid->PopState();
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(StatesFixture, SelectingStatesStartAndEndWithASelectionChange) {
  int changes = 0;
  grid->OnSelectionChanged = [&](TobCustomDBGrid&) { ++changes; };
  grid->SetState(gsSelecting);
  EXPECT_EQ(changes, 1);
  grid->SetState(gsColSelecting);  // selecting to selecting
  grid->SetState(gsGroupedColSelecting);
  EXPECT_EQ(changes, 1);
  grid->SetState(gsNormal);
  EXPECT_EQ(changes, 2);
  grid->SetState(gsColMoving);
  EXPECT_EQ(changes, 2);
  grid->SetState(gsNormal);
}

// ---- undo entry ----

struct CompoundSink {
  explicit CompoundSink(TobCustomDBGrid& grid) {
    grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
      TUndoItem* raw = item.get();
      Items.push_back(std::move(item));
      return dynamic_cast<TCompoundUndoItem*>(raw);  // a compound item stays open
    };
  }
  std::vector<std::unique_ptr<TUndoItem>> Items;
};

TEST_F(StatesFixture, ACompoundStepCollectsTheStepsAndClosesAtTheLayout) {
  CompoundSink sink(*grid);
  grid->BeginUpdate();
  TCompoundUndoItem* step = grid->GetCompoundUndoItem("Best fit everything");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(grid->CompoundUndo, step);
  // A single change made by the operation is not recorded on its own.
  EXPECT_FALSE(grid->CanRecordUndo());
  EXPECT_FALSE(grid->AddUndoItem(std::make_unique<TUndoVBarWidth>(*grid->Column(0), 50)));
  grid->Column(0)->SetWidth(50);
  ASSERT_EQ(sink.Items.size(), 1u);
  // A nested compound operation joins the open step.
  EXPECT_EQ(grid->GetCompoundUndoItem("Inner"), step);
  step->Add(std::make_unique<TUndoVBarWidth>(*grid->Column(1), 60));
  grid->Column(1)->SetWidth(60);
  grid->EndUpdate();  // the layout closes the step
  EXPECT_EQ(grid->CompoundUndo, nullptr);
  EXPECT_TRUE(grid->CanRecordUndo());
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"Best fit everything");
  EXPECT_EQ(step->Count(), 1);
  // The next change is a step of its own.
  grid->Column(0)->SetWidth(70);
  EXPECT_EQ(sink.Items.size(), 2u);
}

TEST_F(StatesFixture, UndoIsRecordedOnlyWhenEverythingAllowsIt) {
  grouptest::TUndoSink sink(*grid);
  EXPECT_TRUE(grid->CanRecordUndo());
  grid->EnableUndo();  // without a DisableUndo: stays at 0
  EXPECT_EQ(grid->UndoLockCount, 0);
  grid->DisableUndo();
  EXPECT_FALSE(grid->CanRecordUndo());
  EXPECT_FALSE(grid->AddUndoItem(std::make_unique<TUndoVBarWidth>(*grid->Column(0), 50)));
  EXPECT_EQ(grid->GetCompoundUndoItem("x"), nullptr);
  grid->EnableUndo();
  EXPECT_TRUE(grid->CanRecordUndo());
  grid->SyncUpdateCount = 1;
  EXPECT_FALSE(grid->CanRecordUndo());
  grid->SyncUpdateCount = 0;
  auto handler = grid->OnAddUndoItem;
  grid->OnAddUndoItem = nullptr;
  EXPECT_FALSE(grid->CanRecordUndo());
  grid->OnAddUndoItem = handler;
  EXPECT_TRUE(sink.Items.empty());
  // The sink answers no open step: the item is recorded alone.
  EXPECT_FALSE(grid->AddUndoItem(std::make_unique<TUndoVBarWidth>(*grid->Column(0), 50)));
  EXPECT_EQ(sink.Items.size(), 1u);
}

// ---- synchronised clusters ----

struct ClusterFixture : ::testing::Test {
  TGroupHost hosts[3];
  TGroupGrid* g[3] = {};
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  std::vector<std::unique_ptr<grouptest::TUndoSink>> sinks;
  std::vector<std::pair<void*, WideString>> trace;
  void SetUp() override {
    SetGridConsoleProcess(true);
    for (int i = 0; i < 3; ++i) {
      g[i] = &hosts[i].MakeGrid();
      g[i]->Open(*storage, {u"Region", u"Product", u"Amount"});
      g[i]->Relayout();
    }
    ASSERT_TRUE(g[0]->JoinSyncCluster(*g[1]));
    ASSERT_TRUE(g[2]->JoinSyncCluster(*g[0]));
    for (TGroupGrid* x : g) sinks.push_back(std::make_unique<grouptest::TUndoSink>(*x));
  }
  void TearDown() override {
    SetReportProgressHandler(nullptr);
    SetGridConsoleProcess(false);
  }
  int Traced(void* sender, const WideString& prefix) const {
    int n = 0;
    for (const auto& [s, m] : trace)
      if (s == sender && m.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }
};

TEST_F(ClusterFixture, JoiningMakesOneClusterOfThree) {
  ASSERT_NE(g[0]->SyncCluster, nullptr);
  EXPECT_EQ(g[0]->SyncCluster, g[1]->SyncCluster);
  EXPECT_EQ(g[2]->SyncCluster, g[0]->SyncCluster);
  EXPECT_EQ(g[0]->SyncCluster->Members().size(), 3u);
  TGroupHost other;
  TGroupGrid& lone = other.MakeGrid();
  TGroupHost third;
  TGroupGrid& lone2 = third.MakeGrid();
  ASSERT_TRUE(lone.JoinSyncCluster(lone2));
  EXPECT_FALSE(lone.CanJoin(*g[0]));  // both in clusters, different ones
  EXPECT_FALSE(g[0]->JoinSyncCluster(lone));
  lone.LeaveSyncCluster();
  EXPECT_EQ(lone2.SyncCluster->Members().size(), 1u);
  lone2.LeaveSyncCluster();  // the last member frees it
  EXPECT_EQ(lone2.SyncCluster, nullptr);
}

TEST_F(ClusterFixture, ASettingReachesEveryOtherMemberOnceAndIsRecordedOnlyAtItsSource) {
  SetReportProgressHandler([this](void* s, const WideString& m) { trace.emplace_back(s, m); });
  int begins = 0, ends = 0;
  for (TGroupGrid* x : g) {
    x->OnClusterBeginUpdate = [&](TobCustomDBGrid&) { ++begins; };
    x->OnClusterEndUpdate = [&](TobCustomDBGrid&) { ++ends; };
  }
  g[1]->SetSizingMode(smBestFitColumn);
  for (TGroupGrid* x : g) EXPECT_EQ(x->SizingMode, smBestFitColumn);
  for (TGroupGrid* x : g) EXPECT_EQ(Traced(x, u"Grid sizing mode"), 1);
  // The events bracket only the outermost synchronised changes (the sizing passes propagate
  // their widths too): never nested, always paired.
  EXPECT_GE(begins, 1);
  EXPECT_EQ(begins, ends);
  // Option sets: recorded at the source only.
  TobPrintOptions print = g[0]->PrintOptions;
  print.Include(poButtons);
  g[0]->SetPrintOptions(print);
  TobShowOptions show = g[0]->ShowOptions;
  show.Include(soHorzLines);
  show.Exclude(soVertLines);
  g[0]->SetShowOptions(show);
  for (TGroupGrid* x : g) {
    EXPECT_EQ(x->PrintOptions, print);
    EXPECT_EQ(x->ShowOptions, show);
    EXPECT_EQ(x->SyncUpdateCount, 0);
  }
  EXPECT_EQ(sinks[0]->Items.size(), 1u);  // the show options (print options record none)
  EXPECT_TRUE(sinks[1]->Items.empty());
  EXPECT_TRUE(sinks[2]->Items.empty());
  // Suspended propagation remembers the change and lets nothing through.
  g[0]->SyncCluster->PropagationSuspended = true;
  g[0]->SetHorzPlacement(hpCenter);
  EXPECT_EQ(g[1]->HorzPlacement, hpLeft);
  EXPECT_TRUE(g[0]->SyncCluster->ChangesPending);
  g[0]->SyncCluster->PropagationSuspended = false;
}

TEST_F(ClusterFixture, AColumnPropertyReachesOnlyNamesakeColumns) {
  // Rename grid 2's column: it has no namesake any more.
  g[2]->Column(1)->FieldName = "Other";
  const WideString name = g[0]->Column(1)->GetName();
  ASSERT_FALSE(name.empty());
  ASSERT_NE(g[2]->Column(1)->GetName(), name);
  const int32_t before = g[2]->Column(1)->Width;
  g[0]->Column(1)->SetWidth(133);
  EXPECT_EQ(g[1]->Column(1)->Width, 133);
  EXPECT_EQ(g[2]->Column(1)->Width, before);
  g[0]->Column(2)->SetVisible(false);
  EXPECT_FALSE(g[1]->Column(2)->GetVisible());
  EXPECT_FALSE(g[2]->Column(2)->GetVisible());
  g[0]->Column(2)->SetColor(0x123456);
  EXPECT_EQ(g[1]->Column(2)->GetColor(), TColor(0x123456));
  EXPECT_TRUE(sinks[1]->Items.empty());
  EXPECT_TRUE(sinks[2]->Items.empty());
}

TEST_F(ClusterFixture, AJoiningGridTakesTheSettingsAndColumnsOfTheOther) {
  TGroupHost host;
  TGroupGrid& late = host.MakeGrid();
  late.Open(*storage, {u"Region", u"Product", u"Amount"});
  g[0]->Column(0)->SetWidth(77);
  g[0]->SetSizingMode(smAutoSize);
  ASSERT_TRUE(late.JoinSyncCluster(*g[0]));
  EXPECT_EQ(late.SyncCluster, g[0]->SyncCluster);
  EXPECT_EQ(late.SizingMode, smAutoSize);
  EXPECT_EQ(late.ShowOptions, g[0]->ShowOptions);
  EXPECT_EQ(late.SyncUpdateCount, 0);
  EXPECT_EQ(g[0]->SyncUpdateCount, 0);
  late.LeaveSyncCluster();
  EXPECT_EQ(g[0]->SyncCluster->Members().size(), 3u);
}

// ---- bulk visibility, bands, queue, recalculation ----

TEST_F(StatesFixture, HidingRowsRecordsOneItemAndHidingTheCurrentRowClearsIt) {
  grouptest::TUndoSink sink(*grid);
  grid->SetCurrentRow(grid->Row(1));
  grid->SetModified(false);
  grid->SetRowsVisible({grid->Row(1), grid->Row(2)}, false);
  EXPECT_FALSE(grid->Row(1)->GetVisible());
  EXPECT_EQ(grid->CurrentRow, nullptr);
  EXPECT_TRUE(grid->Modified);
  ASSERT_EQ(sink.Items.size(), 1u);
  auto* item = dynamic_cast<TobgUndoRowsVisible*>(sink.Items[0].get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), u"Hide rows");
  EXPECT_EQ(item->RowNames().size(), 2u);
  // Rows that already have the visibility change nothing, not even the modified flag.
  grid->SetModified(false);
  grid->SetRowsVisible({grid->Row(1), grid->Row(2)}, false);
  grid->SetRowsVisible({}, true);
  EXPECT_FALSE(grid->Modified);
  EXPECT_EQ(sink.Items.size(), 1u);
  // Undo shows them again; unhiding all rows finds the rest.
  item->DoUndo();
  EXPECT_TRUE(grid->Row(1)->GetVisible());
  grid->SetRowsVisible({grid->Row(5)}, false);
  grid->UnhideAllRows();
  EXPECT_TRUE(grid->Row(5)->GetVisible());
  EXPECT_EQ(sink.Items.back()->Caption(), u"Show rows");
}

TEST_F(StatesFixture, BandsInsertMoveAndUnhide) {
  CompoundSink sink(*grid);
  grid->ShowBands = true;
  TobgListBand* a = grid->AddBand();
  TobgListBand* b = grid->AddBand();
  TobgListBand* c = grid->InsertBand(0);
  ASSERT_EQ(grid->Bands.Count(), 3);
  EXPECT_EQ(grid->Bands.Bar(0), c);
  grid->MoveBand(c, 99);  // beyond the last: to the end
  EXPECT_EQ(grid->Bands.Bar(2), c);
  EXPECT_EQ(grid->Bands.Bar(0), a);
  EXPECT_EQ(grid->Bands.Bar(0)->GetLeft(), grid->ScrollRect.Left);
  const size_t recorded = sink.Items.size();
  grid->MoveBand(c, 2);  // already there: the item is handed over all the same
  EXPECT_EQ(sink.Items.size(), recorded + 1);
  a->Visible = false;
  b->Visible = false;
  grid->Relayout();
  sink.Items.clear();
  grid->UnhideAllBands();
  EXPECT_TRUE(a->GetVisible());
  EXPECT_TRUE(b->GetVisible());
  ASSERT_EQ(sink.Items.size(), 1u);
  auto* step = dynamic_cast<TCompoundUndoItem*>(sink.Items[0].get());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->Count(), 2);  // one sub-item per band that was hidden
}

TEST_F(StatesFixture, AutoSizeIsQueuedInsideABracket) {
  TobgVerticalBar* col = grid->Column(1);
  grid->BeginUpdate();
  grid->AutoSizeCol(*col);
  grid->AutoSizeCol(*col);
  EXPECT_EQ(grid->AutoSizeQueue.Count(), 1);
  EXPECT_TRUE(grid->WidthsDirty);
  grid->RemoveFromAutoSizeQueue(*col);
  EXPECT_EQ(grid->AutoSizeQueue.Count(), 0);
  grid->AutoSizeCol(*col);
  grid->EndUpdate();  // the layout sizes the queue once
  EXPECT_EQ(grid->AutoSizeQueue.Count(), 0);
  EXPECT_EQ(col->Width, std::max(col->CalcBestWidth(false), grid->MinColWidth));
}

TEST_F(StatesFixture, TheRecalculationBracketRunsOnceAtItsEnd) {
  struct Counting : TGroupGrid {
    using TGroupGrid::TGroupGrid;
    int runs = 0;
    void Recalculate() override {
      ++runs;
      TGroupGrid::Recalculate();
    }
  };
  TGroupHost h;
  auto* x = CreateGrid<Counting>(nullptr);
  x->BeginRecalc();
  x->BeginRecalc();
  x->RequestRecalc();
  x->EndRecalc();
  EXPECT_EQ(x->runs, 0);
  x->EndRecalc();
  EXPECT_EQ(x->runs, 1);
  EXPECT_FALSE(x->RecalcPending);
  x->EndRecalc();  // not below 0
  EXPECT_EQ(x->RecalcLockCount, 0);
  delete x;
}

TEST_F(StatesFixture, SmallSettersAndHooks) {
  int modified = 0;
  grid->OnModified = [&](TobCustomDBGrid&) { ++modified; };
  grid->SetModified(false);
  grid->SetHorzAlignment(hpRight);
  EXPECT_EQ(grid->HorzPlacement, hpRight);
  EXPECT_EQ(modified, 1);
  grid->SetHorzAlignment(hpRight);  // unchanged
  EXPECT_EQ(modified, 1);
  grid->SetNumberingStyle(nsRoman);
  EXPECT_EQ(grid->NumberingStyle, nsRoman);
  int topN = 0;
  grid->OnTopN = [&](TobCustomDBGrid&, TobgCol*) { ++topN; };
  grid->SetModified(false);
  grid->DoTopN(grid->Column(0));
  EXPECT_EQ(topN, 1);
  EXPECT_TRUE(grid->Modified);
  grid->ShowOptions.Exclude(soHorzLines);
  grid->ResetOptions();
  EXPECT_EQ(grid->ShowOptions, grid->DefaultShowOptions());
  EXPECT_EQ(grid->GetDefaultRowHeight(), 17);
}

}  // namespace
}  // namespace dozo
