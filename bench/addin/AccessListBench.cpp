// Filling the access-list dialog from an address book (its books listed, the book opened, its
// "($People)" view read and every name shown abbreviated in the sorted list) beside one plain
// NIFReadEntries walk over the same view (the book opened afresh) in the same run. DOZO_ADDIN_BENCH_PEOPLE people
// (default 1,000; full 10,000).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../support/BenchViewEntries.h"
#include "AddinBench.h"
#include "RtlStrings.h"
#include "uACLDlg.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int People() { return bench::EnvCount("DOZO_ADDIN_BENCH_PEOPLE", 1000); }

struct World {
  bench::TBenchFolder folder{"addinaclbench"};
  DBHANDLE db = 0;
  NOTEID viewId = 0;
  World() {
    bench::MakeClientWorld(folder, json{{"databases", json::array({{{"path", "names.nsf"}, {"title", "Address Book"},
                                                                   {"stock", "names"}, {"peopleCount", People()}}})}});
    bench::StartClient(true);
    if (NSFDbOpen("names.nsf", &db) || NIFFindDesignNote(db, "($People)", nclass::View, &viewId)) std::abort();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_AccessListDialogFill(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    TfrmACL dlg;
    dlg.LoadAddressBooks();
    if (dlg.lvNamesList->Count() != People()) std::abort();
    benchmark::DoNotOptimize(dlg.lvNamesList->Item(0));
  }
  state.SetItemsProcessed(state.iterations() * People());
}

void BM_PlainPeopleViewWalk(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    // Opened afresh like the dialog's book, so neither reuses an index built before.
    DBHANDLE db = 0;
    if (NSFDbOpen("names.nsf", &db)) std::abort();
    auto walk = bench::WalkViewEntries(db, w.viewId);
    NSFDbClose(db);
    if (walk.entries != size_t(People())) std::abort();
    benchmark::DoNotOptimize(walk.bytes);
  }
  state.SetItemsProcessed(state.iterations() * People());
}

}  // namespace

BENCHMARK(BM_AccessListDialogFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPeopleViewWalk)->Unit(benchmark::kMillisecond);
