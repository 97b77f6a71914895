// Collecting the selected documents of a view for the menu command: every document selected one
// by one, and one category holding them all, each beside one plain NIFReadEntries loop over the
// same entries in the same run. DOZO_ADDIN_BENCH_DOCS documents (default 2,000; full 100,000).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../support/BenchViewEntries.h"
#include "AddinBench.h"
#include "DSRudovidid.h"
#include "uDSALNConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int Docs() { return bench::EnvCount("DOZO_ADDIN_BENCH_DOCS", 2000); }

struct World {
  bench::TBenchFolder folder{"addinselectedbench"};
  DBHANDLE db = 0;
  NOTEID viewId = 0;
  HCOLLECTION coll = 0;
  std::vector<NOTEID> docs;
  NOTEID category = 0;
  World() {
    // One category (the form, "Order") over every document, three value columns.
    json columns = json::array({{{"item", "Form"}, {"title", "Form"}, {"categorized", true}, {"sorted", true}},
                                {{"item", "OrderNo"}, {"title", "Order"}, {"sorted", true}},
                                {{"item", "Customer"}, {"title", "Customer"}},
                                {{"item", "Amount"}, {"title", "Amount"}}});
    const json views = json::array({{{"title", "One"}, {"selection", "SELECT Form = \"Order\""}, {"columns", columns}}});
    bench::MakeClientWorld(folder, json{{"databases", json::array({{{"path", "sales.nsf"}, {"stock", "sales"},
                                                                   {"count", Docs()}, {"views", views}}})}});
    if (NotesInit() || NSFDbOpen("sales.nsf", &db) || NIFFindDesignNote(db, "One", nclass::View, &viewId) ||
        NIFOpenCollection(db, db, viewId, 0, &coll))
      std::abort();
    COLLECTIONPOSITION pos{};
    uint16_t flags = kSignalMoreToDo;
    while (flags & kSignalMoreToDo) {
      DHANDLE h = NULLHANDLE;
      uint32_t n = 0;
      if (NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId, &h, nullptr, &n, &flags))
        std::abort();
      if (!h) break;
      const auto* p = static_cast<const uint8_t*>(OSLockObject(h));
      for (uint32_t i = 0; i < n; ++i) {
        NOTEID id;
        std::memcpy(&id, p + 4 * i, 4);
        if (id & kCategoryBit) category = id;
        else docs.push_back(id);
      }
      OSUnlockObject(h);
      OSMemFree(h);
    }
    if (!category || docs.size() != size_t(Docs())) {
      std::fprintf(stderr, "unexpected view: category %08X, %zu documents\n", category, docs.size());
      std::abort();
    }
    DSALaunch().CollectionHandle = coll;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_SelectedDocuments(benchmark::State& state) {
  World& w = TheWorld();
  NIFSetSelectedEntries(w.coll, w.docs.data(), uint32_t(w.docs.size()));
  for (auto _ : state) {
    ReadSelectedEntries();
    benchmark::DoNotOptimize(DSA_LN_Consts().NotesDocumentCollection->Count());
  }
  if (DSA_LN_Consts().NotesDocumentCollection->Count() != int(w.docs.size())) state.SkipWithError("wrong count");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.docs.size()));
}
BENCHMARK(BM_SelectedDocuments)->Unit(benchmark::kMillisecond);

void BM_SelectedCategory(benchmark::State& state) {
  World& w = TheWorld();
  NIFSetSelectedEntries(w.coll, &w.category, 1);
  for (auto _ : state) {
    ReadSelectedEntries();
    benchmark::DoNotOptimize(DSA_LN_Consts().NotesDocumentCollection->Count());
  }
  if (DSA_LN_Consts().NotesDocumentCollection->Count() != int(w.docs.size())) state.SkipWithError("wrong count");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.docs.size()));
}
BENCHMARK(BM_SelectedCategory)->Unit(benchmark::kMillisecond);

// The peer: one NIFReadEntries loop over the same entries, values walked, nothing collected.
void BM_PlainReadEntries(benchmark::State& state) {
  World& w = TheWorld();
  size_t entries = 0;
  for (auto _ : state) {
    entries = bench::WalkViewEntries(w.db, w.viewId).entries;
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(entries));
}
BENCHMARK(BM_PlainReadEntries)->Unit(benchmark::kMillisecond);

}  // namespace
