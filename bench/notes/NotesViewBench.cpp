// Reading a view into a document collection and a formula search with summaries, each beside a
// plain loop over the stand-in's own calls (NIFReadEntries, NSFSearch) that walks the same
// entries' values in the same run. DOZO_NOTES_BENCH_VIEW_DOCS documents (default 2,000; full
// 100,000) in a view of 10 columns.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../support/BenchFolder.h"
#include "../support/BenchSalesView.h"
#include "../support/BenchViewEntries.h"
#include "Class_LotusNotes.h"
#include "NotesFixture.h"
#include "NotesWorld.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

int Docs() {
  const char* s = std::getenv("DOZO_NOTES_BENCH_VIEW_DOCS");
  return s && *s ? std::atoi(s) : 2000;
}

struct World {
  bench::TBenchFolder folder{"notesviewbench"};
  const std::string& dir = folder.Path();
  TNotesDatabase db;
  World() {
    bench::BuildSalesTenView(dir, Docs());
    NotesWorld::SetProgramDirectory(dir);
    InitNotes();
    db.Open(u"", u"sales.nsf");
  }
  ~World() { db.Close(); }
};

World& TheWorld() {
  static World w;
  return w;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_ViewIntoCollection(benchmark::State& state) {
  World& w = TheWorld();
  size_t held = 0, entries = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    std::unique_ptr<TNotesView> view = TNotesView::OpenView(&w.db, u"Ten", {});
    held = HeapInUse() - before;
    entries = size_t(view->Count());
    benchmark::DoNotOptimize(view->Cache().RowCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * entries));
  state.counters["held_MB"] = double(held) / 1e6;
}
BENCHMARK(BM_ViewIntoCollection)->Unit(benchmark::kMillisecond);

// The same entries read by NIFReadEntries in batches, each value's type word and length walked.
void BM_ViewIntoCollection_PlainReadEntries(benchmark::State& state) {
  World& w = TheWorld();
  const DBHANDLE db = w.db.Handle();
  const NOTEID viewId = TNotesView::FindViewNote(db, u"Ten");
  size_t entries = 0;
  for (auto _ : state) {
    const bench::TEntryWalk walk = bench::WalkViewEntries(db, viewId);
    entries = walk.entries;
    benchmark::DoNotOptimize(walk.bytes);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * entries));
}
BENCHMARK(BM_ViewIntoCollection_PlainReadEntries)->Unit(benchmark::kMillisecond);

void BM_SearchWithSummaries(benchmark::State& state) {
  World& w = TheWorld();
  size_t found = 0;
  for (auto _ : state) {
    std::unique_ptr<TNotesDocumentCollection> c = w.db.Search(u"Form = \"Order\"", 0, {}, true);
    found = size_t(c->Count());
    benchmark::DoNotOptimize(c->Cache().ColCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * found));
}
BENCHMARK(BM_SearchWithSummaries)->Unit(benchmark::kMillisecond);

// The same search by NSFSearch with a callback that walks each summary's item lengths.
void BM_SearchWithSummaries_PlainSearch(benchmark::State& state) {
  World& w = TheWorld();
  const std::string text = "Form = \"Order\"";
  FORMULAHANDLE f;
  if (NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &f, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr))
    std::abort();
  const void* formula = OSLockObject(f);
  struct Count {
    size_t matches = 0, bytes = 0;
  } count;
  for (auto _ : state) {
    count = Count{};
    NSFSearch(w.db.Handle(), formula, nullptr, search::Summary, nclass::Document, nullptr,
              [](void* ctx, const SEARCH_MATCH* m, const void* summary) -> STATUS {
                auto* c = static_cast<Count*>(ctx);
                if (!(m->MatchFlags & kMatchSelected) || !summary) return 0;
                const auto* p = static_cast<const uint8_t*>(summary);
                uint16_t n;
                std::memcpy(&n, p + 2, 2);
                for (uint16_t k = 0; k < n; ++k) {
                  uint16_t nl, vl;
                  std::memcpy(&nl, p + 4 + 4 * k, 2);
                  std::memcpy(&vl, p + 6 + 4 * k, 2);
                  c->bytes += nl + vl;
                }
                ++c->matches;
                return 0;
              },
              &count, nullptr);
    benchmark::DoNotOptimize(count.bytes);
  }
  OSUnlockObject(f);
  OSMemFree(f);
  state.SetItemsProcessed(int64_t(state.iterations() * count.matches));
}
BENCHMARK(BM_SearchWithSummaries_PlainSearch)->Unit(benchmark::kMillisecond);

}  // namespace
