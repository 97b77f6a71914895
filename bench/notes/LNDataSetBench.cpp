// The view dataset over a view of 10 summary columns with 2 more fields read from the documents:
// opening it and reading every cell, beside walking the same entries with NIFReadEntries alone
// in the same run; and opening it with one multi-value index field and one sort field, each row
// step timed. DOZO_LNDATASET_BENCH_DOCS documents (default 2,000; full 100,000).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "../support/BenchFolder.h"
#include "../support/BenchSalesView.h"
#include "../support/BenchViewEntries.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "qelLNDataSet.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const auto& kColumns = bench::kSalesViewColumns;

int Docs() {
  const char* s = std::getenv("DOZO_LNDATASET_BENCH_DOCS");
  return s && *s ? std::atoi(s) : 2000;
}

struct World {
  bench::TBenchFolder folder{"lndatasetbench"};
  const std::string& dir = folder.Path();
  World() {
    bench::BuildSalesTenView(dir, Docs());
    NotesWorld::SetProgramDirectory(dir);
    InitNotes();
    StartupLNDataSetClasses();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

TqelLNDataType TypeOf(const std::string& item) {
  if (item == "OrderNo" || item == "Quantity" || item == "Price" || item == "Amount") return ldNumber;
  if (item == "OrderDate") return ldTime;
  return ldUnicode;
}

void AddColumns(TqelLNDataSet& ds) {
  for (const char* item : kColumns) {
    TqelLNField* d = ds.DataFields().Add();
    d->SetName(item);
    d->SetDataType(TypeOf(item));
    d->SetColumn(item);
    if (std::string(item) == "Tags") d->SetMultiType(lmSeparator);
  }
  // Two fields the view does not carry: read from the documents.
  TqelLNField* ship = ds.DataFields().Add();
  ship->SetName("ShipDate");
  ship->SetDataType(ldTime);
  ship->SetField("ShipDate");
  TqelLNField* discounts = ds.DataFields().Add();
  discounts->SetName("Discounts");
  discounts->SetDataType(ldNumber);
  discounts->SetField("Discounts");
  discounts->SetMultiType(lmSeparator);
}

// A dataset over the view "Ten" of the sales database.
void OverTen(TqelLNDatabase& db, TqelLNDataSet& ds) {
  db.SetDatabaseName(u"sales.nsf");
  ds.SetDatabase(&db);
  ds.SetDocsView(u"Ten");
}

void BM_DataSetReadEveryCell(benchmark::State& state) {
  World& w = TheWorld();
  size_t cells = 0, held = 0;
  for (auto _ : state) {
    TqelLNDatabase db;
    TqelLNDataSet ds;
    OverTen(db, ds);
    AddColumns(ds);
    const size_t before = HeapInUse();
    ds.Open();
    cells = 0;
    size_t chars = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
      for (TField* f : ds.Fields()) {
        chars += f->DisplayText().size();
        ++cells;
      }
    held = HeapInUse() - before;
    benchmark::DoNotOptimize(chars);
  }
  (void)w;
  state.SetItemsProcessed(int64_t(state.iterations() * cells));
  state.counters["cells"] = double(cells);
  state.counters["held_MB"] = double(held) / 1e6;
}
BENCHMARK(BM_DataSetReadEveryCell)->Unit(benchmark::kMillisecond);

// The same entries read by NIFReadEntries in batches, each value's length walked.
void BM_DataSetReadEveryCell_PlainReadEntries(benchmark::State& state) {
  TheWorld();
  TNotesDatabase db;
  db.Open(u"", u"sales.nsf");
  const DBHANDLE h = db.Handle();
  const NOTEID viewId = TNotesView::FindViewNote(h, u"Ten");
  size_t values = 0;
  for (auto _ : state) {
    const bench::TEntryWalk walk = bench::WalkViewEntries(h, viewId);
    values = walk.values;
    benchmark::DoNotOptimize(walk.bytes);
  }
  db.Close();
  state.SetItemsProcessed(int64_t(state.iterations() * values));
  state.counters["cells"] = double(values);
}
BENCHMARK(BM_DataSetReadEveryCell_PlainReadEntries)->Unit(benchmark::kMillisecond);

// Opening with Tags as a multi-value index field (one row per tag) and a sort by Amount; the
// time of each step from its status text to the next.
void BM_DataSetOpenIndexAndSort(benchmark::State& state) {
  TheWorld();
  std::map<std::string, double> steps;
  int32_t rows = 0;
  for (auto _ : state) {
    TqelLNDatabase db;
    TqelLNDataSet ds;
    OverTen(db, ds);
    TqelLNField* tags = ds.DataFields().Add();
    tags->SetName("Tags");
    tags->SetColumn("Tags");
    tags->SetMultiType(lmIndex);
    TqelLNField* amount = ds.DataFields().Add();
    amount->SetName("Amount");
    amount->SetDataType(ldNumber);
    amount->SetColumn("Amount");
    amount->SetSortType(lsAsc);
    ds.SetSortKind(lkAsc);
    using clock = std::chrono::steady_clock;
    std::string current;
    clock::time_point since = clock::now();
    ds.OnStatus = [&](TqelLNDataSet*, const AnsiString& text) {
      const clock::time_point now = clock::now();
      if (!current.empty()) steps[current] += std::chrono::duration<double, std::milli>(now - since).count();
      current = text;
      since = now;
    };
    ds.Open();
    rows = ds.RecordCount();
  }
  state.counters["rows"] = double(rows);
  for (const auto& [name, ms] : steps) state.counters[name + "_ms"] = ms / double(state.iterations());
}
BENCHMARK(BM_DataSetOpenIndexAndSort)->Unit(benchmark::kMillisecond);

}  // namespace
