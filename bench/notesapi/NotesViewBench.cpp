// Reading every entry of a categorized view with 10 columns through the stand-in's collections,
// beside a plain loop that selects the same item values with SQLite and sorts them; and a formula
// search beside a plain SQLite query for the same documents.
// Size: DOZO_BENCH_VIEW_DOCS documents (default 2,000 so that the CI's one short run stays small;
// the figures quoted in reports use 100,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/BenchFolder.h"
#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {
int Docs() {
  const char* e = std::getenv("DOZO_BENCH_VIEW_DOCS");
  int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 2000;
}

const char* const kItems[] = {"Region", "Customer", "OrderNo", "Product", "Quantity", "Price", "Amount", "OrderDate", "ShipDate", "Tags"};

struct World {
  bench::TBenchFolder folder{"nsfviewbench"};
  const std::string& dir = folder.Path();
  World() {
    NotesWorld::SetProgramDirectory(dir);
    json cols = json::array();
    for (int i = 0; i < 10; ++i) {
      json c = {{"item", kItems[i]}};
      if (i == 0) c["categorized"] = true;
      if (i <= 1) c["sorted"] = true;
      cols.push_back(c);
    }
    nsf::FixtureBuilder(dir).Build(json{
        {"databases", json::array({{{"path", "big.nsf"}, {"stock", "sales"}, {"count", Docs()},
                                    {"views", json::array({{{"title", "Wide"}, {"selection", "SELECT Form = \"Order\""}, {"columns", cols}}})}}})}});
    if (NotesInit()) std::abort();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

double CurrentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Open the view's collection and read all entries with their value tables in batches. With
// changed set, a document is saved before each open (untimed), so every open builds the index
// afresh; without, reopening the unchanged view takes the handle's cached index.
void ReadCategorizedView(benchmark::State& state, bool changed) {
  TheWorld();
  DBHANDLE db;
  if (NSFDbOpen("big.nsf", &db)) std::abort();
  NOTEID view;
  if (NIFFindDesignNote(db, "Wide", nclass::View, &view)) std::abort();
  uint64_t entries = 0;
  double indexMB = 0;
  NOTEHANDLE touched = 0;
  if (changed) {
    HCOLLECTION coll;
    COLLECTIONPOSITION pos{};
    DHANDLE buf = 0;
    uint32_t n = 0;
    NOTEID id = 0;
    if (NIFOpenCollection(db, db, view, 0, &coll) ||
        NIFReadEntries(coll, &pos, nav::Next, 2, nav::Next, 1, readmask::NoteId, &buf, nullptr, &n, nullptr) || !n)
      std::abort();
    std::memcpy(&id, OSLockObject(buf), 4);
    OSMemFree(buf);
    NIFCloseCollection(coll);
    if (NSFNoteOpen(db, id, 0, &touched)) std::abort();
  }
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      if (NSFNoteUpdate(touched, 0)) std::abort();
      state.ResumeTiming();
    }
    HCOLLECTION coll;
    double before = CurrentMegabytes();
    if (NIFOpenCollection(db, db, view, 0, &coll)) std::abort();
    indexMB = CurrentMegabytes() - before;
    COLLECTIONPOSITION pos{};
    uint16_t signal = 0;
    do {
      DHANDLE buf = 0;
      uint32_t n = 0;
      NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId | readmask::SummaryValues, &buf,
                     nullptr, &n, &signal);
      if (buf) {
        benchmark::DoNotOptimize(OSLockObject(buf));
        OSMemFree(buf);
      }
      entries += n;
    } while (signal & kSignalMoreToDo);
    NIFCloseCollection(coll);
  }
  if (touched) NSFNoteClose(touched);
  NSFDbClose(db);
  state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
  state.counters["docs"] = Docs();
  state.counters["index_MB"] = indexMB;  // resident growth while the collection's index was built
  state.counters["peak_MB"] = PeakMegabytes();
}
void BM_ReadCategorizedView(benchmark::State& state) { ReadCategorizedView(state, false); }
void BM_ReadCategorizedView_AfterChange(benchmark::State& state) { ReadCategorizedView(state, true); }
BENCHMARK(BM_ReadCategorizedView_AfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCategorizedView)->Unit(benchmark::kMillisecond);

// The same values by a plain SQLite loop: one SELECT of the ten items of every order, grouped per
// note and sorted by region and customer (no categories, no formula, no buffers).
void BM_ReadCategorizedView_PlainSqlite(benchmark::State& state) {
  TheWorld();
  std::string file = TheWorld().dir + "/data/big.nsf";
  uint64_t rows = 0;
  for (auto _ : state) {
    sqlite3* db;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db,
                       "SELECT i.note, i.uname, i.type, i.value FROM items i JOIN notes n ON n.id = i.note "
                       "WHERE n.class = 1 AND n.deleted = 0 AND i.uname IN ('REGION','CUSTOMER','ORDERNO','PRODUCT',"
                       "'QUANTITY','PRICE','AMOUNT','ORDERDATE','SHIPDATE','TAGS') ORDER BY i.note",
                       -1, &s, nullptr);
    struct Row {
      int64_t note;
      std::string region, customer;
      std::vector<std::string> values;
    };
    std::vector<Row> out;
    while (sqlite3_step(s) == SQLITE_ROW) {
      int64_t note = sqlite3_column_int64(s, 0);
      if (out.empty() || out.back().note != note) out.push_back(Row{note, {}, {}, {}});
      std::string name(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
      std::string value(static_cast<const char*>(sqlite3_column_blob(s, 3)), size_t(sqlite3_column_bytes(s, 3)));
      if (name == "REGION") out.back().region = value;
      else if (name == "CUSTOMER") out.back().customer = value;
      out.back().values.push_back(std::move(value));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) {
      return a.region != b.region ? a.region < b.region : a.customer < b.customer;
    });
    rows += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["entries/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ReadCategorizedView_PlainSqlite)->Unit(benchmark::kMillisecond);
// A formula search over every document with summaries, beside a plain SQLite loop that finds the
// same documents by their "Form" item and reads their summary items.
void BM_FormulaSearch(benchmark::State& state) {
  TheWorld();
  DBHANDLE db;
  if (NSFDbOpen("big.nsf", &db)) std::abort();
  const char text[] = "SELECT Form = \"Order\" & Amount > 100";
  FORMULAHANDLE f;
  uint16_t len;
  if (NSFFormulaCompile(nullptr, 0, text, uint16_t(sizeof text - 1), &f, &len, nullptr, nullptr, nullptr, nullptr, nullptr))
    std::abort();
  uint64_t matches = 0;
  for (auto _ : state) {
    auto cb = [](void* c, const SEARCH_MATCH*, const void* summary) -> STATUS {
      benchmark::DoNotOptimize(summary);
      ++*static_cast<uint64_t*>(c);
      return 0;
    };
    NSFSearch(db, OSLockObject(f), nullptr, search::Summary, nclass::Document, nullptr, cb, &matches, nullptr);
    OSUnlockObject(f);
  }
  OSMemFree(f);
  NSFDbClose(db);
  state.counters["docs/s"] = benchmark::Counter(double(Docs()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormulaSearch)->Unit(benchmark::kMillisecond);

void BM_FormulaSearch_PlainSqlite(benchmark::State& state) {
  TheWorld();
  std::string file = TheWorld().dir + "/data/big.nsf";
  for (auto _ : state) {
    sqlite3* db;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s;
    // Documents whose Form is "Order" and Amount above 100, with all their summary items.
    sqlite3_prepare_v2(db,
                       "SELECT i.note, i.name, i.value FROM items i WHERE i.flags & 4 AND i.note IN ("
                       "SELECT f.note FROM items f JOIN items a ON a.note = f.note AND a.uname = 'AMOUNT' "
                       "WHERE f.uname = 'FORM' AND f.value = CAST('Order' AS BLOB)) ORDER BY i.note, i.ord",
                       -1, &s, nullptr);
    uint64_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_blob(s, 2));
      ++rows;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["docs/s"] = benchmark::Counter(double(Docs()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormulaSearch_PlainSqlite)->Unit(benchmark::kMillisecond);
}  // namespace
