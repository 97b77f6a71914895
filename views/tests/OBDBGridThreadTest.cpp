// The data grid's worker threads: the waited index rebuild and the background load of a dataset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DBGridTestHost.h"
#include "DbMemDataSet.h"
#include "OBDBData.h"
#include "OBDBGrid.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::MakeSales;
using dbgridtest::TDBGridHost;

const std::vector<WideString> kSalesCaptions{u"Region", u"Product", u"Amount"};

// The tree as text: each grouper's caption and, under the leaves, the record numbers.
void Describe(TobgGrouper& g, std::string& out) {
  for (TobgRow* r : g.Children) {
    if (auto* grp = dynamic_cast<TobgGroup*>(r)) {
      out += "[" + WideToUtf8(grp->GetWideCaption());
      Describe(*grp, out);
      out += "]";
    } else if (auto* row = r->AsDataRow()) {
      out += std::to_string(row->RecordNo) + ",";
    }
  }
}

std::string GroupedTree(bool onWorker) {
  TDBGridHost host(640, 400, false);
  TobDBGrid& g = host.Grid();
  TobBehaviourOptions options = g.BehaviourOptions;
  if (onWorker)
    options.Include(boPrimaryThreadChange);
  else
    options.Exclude(boPrimaryThreadChange);
  g.BehaviourOptions = options;
  BindStorage(g, MakeSales(300), kSalesCaptions);
  g.GroupBy({ColumnByCaption(g, u"Product"), ColumnByCaption(g, u"Amount")});
  std::string out;
  Describe(*g.Root(), out);
  return out;
}

TEST(DBGridThreads, AWaitedRebuildGivesTheCallersTree) {
  const std::string direct = GroupedTree(false);
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(GroupedTree(true), direct);
}

TEST(DBGridThreads, InputDuringAWaitedRebuildIsDropped) {
  TDBGridHost host(640, 400, false);
  TobDBGrid& g = host.Grid();
  g.BehaviourOptions.Include(boPrimaryThreadChange);
  BindStorage(g, MakeSales(200), kSalesCaptions);
  int keys = 0, clicks = 0, switches = 0;
  g.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
  g.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++clicks; };
  g.OnThreadSwitch = [&](TobCustomDBGrid& sender) {
    ++switches;
    if (sender.ThreadIdle) return;
    // The worker exists: the user clicks and types.
    sender.Perform(WM_LBUTTONDOWN, 0, 0);
    sender.Perform(WM_KEYDOWN, 'A', 0);
  };
  g.GroupBy({ColumnByCaption(g, u"Region")});
  EXPECT_EQ(switches, 2);
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(g.ThreadIdle);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  EXPECT_EQ(g.Root()->Children.Count(), 3);
  g.Perform(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(keys, 1);
}

// A storage whose batch reads fail while asked to.
class TFailingStorage : public TobRAMStorage {
 public:
  std::atomic<bool> Fail{false};
  void ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) override {
    if (Fail.load()) throw EobGridException(u"read failed");
    TobRAMStorage::ReadCells(field, firstRow, count, out);
  }
};

TEST(DBGridThreads, AWaitedRebuildSurvivesAThrowingWorker) {
  TDBGridHost host(640, 400, false);
  TobDBGrid& g = host.Grid();
  g.BehaviourOptions.Include(boPrimaryThreadChange);
  auto storage = std::make_unique<TFailingStorage>();
  storage->SetFieldType(0, ftInteger);
  for (int32_t r = 0; r < 50; ++r) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r % 4);
    rec->Add(std::make_unique<TobDozoCell>(v));
    storage->AddRecord(std::move(rec));
  }
  TFailingStorage* failing = storage.get();
  BindStorage(g, std::move(storage), {u"Key"});
  failing->Fail = true;
  try {
    g.GroupBy({ColumnByCaption(g, u"Key")});
    FAIL() << "the worker's error was lost";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"read failed");
  }
  EXPECT_EQ(g.State, gsNormal);
  EXPECT_TRUE(g.ThreadIdle);
  EXPECT_FALSE(OB_ThreadSwitcher::IsWaiting());
  failing->Fail = false;
  g.RequestRebuild(0, obrrColOrderChanged);
  EXPECT_EQ(g.Root()->Children.Count(), 4);
}

TEST(DBGridThreads, ALoadThreadLoadsTheRestAndRebuildsOnTheMainThread) {
  TDBGridHost host(640, 400, false);
  TobDBGrid& g = host.Grid();
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Id", ftInteger);
  ds->Open();
  for (int i = 0; i < 40; ++i) ds->AppendRecord({Variant(i)});
  auto* source = new TDataSource(&owner);
  source->SetDataSet(ds);
  g.SetDataSource(source);
  g.AddColumnForField(ds->Fields()[0]);
  g.LoadThreshold = 10;
  const int32_t before = g.RebuildCount;
  g.LoadRows();
  ASSERT_NE(g.LoadThread, nullptr);
  TThread* t = g.LoadThread;
  while (!t->HasFinished()) CheckSynchronize(5);
  EXPECT_EQ(g.Storage->GetRecordCount(), 40);
  EXPECT_EQ(g.RebuildCount, before + 2);  // the first rows, then all of them
  EXPECT_EQ(g.Root()->Children.Count(), 40);
  g.SetDataSource(nullptr);
  EXPECT_EQ(g.LoadThread, nullptr);
}

TEST(DBGridThreads, AGridGoingAwayStopsItsLoadThread) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Id", ftInteger);
  ds->Open();
  for (int i = 0; i < 2000; ++i) ds->AppendRecord({Variant(i)});
  auto* source = new TDataSource(&owner);
  source->SetDataSet(ds);
  {
    TDBGridHost host(640, 400, false);
    TobDBGrid& g = host.Grid();
    g.SetDataSource(source);
    g.AddColumnForField(ds->Fields()[0]);
    g.LoadThreshold = 5;
    g.LoadRows();
    EXPECT_NE(g.LoadThread, nullptr);
  }
  SUCCEED();
}

}  // namespace
}  // namespace dozo
