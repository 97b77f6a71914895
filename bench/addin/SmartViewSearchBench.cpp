// The Notes-side frame over the demo "By Region" (DOZO_SMARTVIEW_BENCH_ORDERS orders, default
// 100,000), each beside its peer in the same run:
// - applying the demo smart view "Regions" (the record's layout written out, its columns and
//   formulas checked against the open data, no regeneration, then applied) beside
//   OpenLayoutDialog with the same layout file alone;
// - the toolbar's full-text search (ApplySearch, mode 0) for one customer (about a tenth of
//   the orders) beside the client's full-text search for the same query alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AddinBench.h"
#include "ByRegionGrossData.h"
#include "Class_LotusNotes.h"
#include "DemoSmartView.h"
#include "OBDBGrid.h"
#include "RtlStrUtils.h"
#include "obDSAGrid.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSATMSToolBar.h"
#include "uMainLNForm.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

const char16_t* const kQuery = u"Nordlicht";

[[noreturn]] void Fail(int where) {
  std::fprintf(stderr, "smart-view bench: check %d failed\n", where);
  std::abort();
}

int Orders() { return bench::EnvCount("DOZO_SMARTVIEW_BENCH_ORDERS", 100000); }

// The world, and one form with "By Region" opened with the smart view (which generates the
// data with the smart view's formula column once and caches it).
struct World : bench::TAddinWorld {
  std::unique_ptr<TfrmMainLNForm> form;
  World() : TAddinWorld("smartview", nsf::DemoWorldDescription(Orders()), demo::WriteDemoSmartView) {
    form = std::make_unique<TfrmMainLNForm>(0, Services());
    // The data the smart view was made over: the view with the smart view's formula column
    // (what the frame opens once a smart view's formulas are cached).
    fs::create_directories(temp.Path() + "/data");
    const std::string data = temp.Path() + "/data/By Region.dozo";
    if (!test::WriteByRegionWithGross(data)) Fail(9);
    TLnObaFrame& f = Frame();
    f.DatabaseName = u"sales.nsf";
    f.ViewName = u"By Region";
    f.LinkedViewMode = 1;
    f.DataFileName = data;
    f.OpenURL(u"FILE://" + Utf8ToWide(data));
    f.TimerTimer();
    if (!f.Loaded() || !Grid()) Fail(2);
  }
  TLnObaFrame& Frame() { return *form->Frame(); }
  TobDSAGrid* Grid() { return dynamic_cast<TobDSAGrid*>(Frame().MainDBGrid()); }
  void ExpectSmartViewLayout() {
    TobDSAGrid* g = Grid();
    if (!g || g->GetGroupColumns().size() != 1 || g->DataRows->Count() != Orders()) Fail(3);
    TobgColumn* gross = g->FindColumnByFieldName("Gross");
    if (!gross || !gross->Visible) Fail(4);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_ApplyDemoSmartView(benchmark::State& state) {
  World& w = TheWorld();
  TLnObaFrame& f = w.Frame();
  f.LoadSmartViews();
  const AnsiString data = f.DataFileName;
  for (auto _ : state) {
    f.ApplySmartView(u"Regions");
    // Without regeneration the frame keeps its data file.
    if (AnsiString(f.DataFileName) != data) Fail(5);
  }
  w.ExpectSmartViewLayout();
  state.counters["rows"] = Orders();
}
BENCHMARK(BM_ApplyDemoSmartView)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenLayoutDialogAlone(benchmark::State& state) {
  World& w = TheWorld();
  TLnObaFrame& f = w.Frame();
  f.LoadSmartViews();
  const AnsiString layout = f.SmartViewLayoutFile(u"Regions");
  if (layout.empty()) Fail(6);
  for (auto _ : state) {
    if (!f.OpenLayoutDialog(AnsiToWide(layout))) Fail(7);
  }
  w.ExpectSmartViewLayout();
}
BENCHMARK(BM_OpenLayoutDialogAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplySearchFullText(benchmark::State& state) {
  World& w = TheWorld();
  TLnObaFrame& f = w.Frame();
  TdsaTMSToolBar& bar = *f.ToolBar;
  TobDSAGrid* g = w.Grid();
  for (auto _ : state) {
    state.PauseTiming();
    f.ClearSearch();
    bar.SetSearchMode(0);
    bar.SetSearchText(kQuery);
    state.ResumeTiming();
    f.ApplySearch();
    if (!g->IsFullTextFiltered()) Fail(8);
  }
  state.counters["hits"] = double(g->FullTextHits->size());
  f.ClearSearch();
}
BENCHMARK(BM_ApplySearchFullText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FTSearchAlone(benchmark::State& state) {
  TheWorld();
  size_t hits = 0;
  for (auto _ : state) {
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    hits = size_t(db.FTSearchAll(kQuery, 0, 0)->Count());
    db.Close();
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_FTSearchAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
