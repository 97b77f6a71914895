// The add-in's main grid over a data file of N rows whose Subject cells link to their NoteIDs:
// building it (rows keyed and entered into the row tree), applying a full-text filter of N / 10
// hits and clearing it, beside the base data grid over the same file filtering the same rows
// with its own column filter ("Flag = 1", true on every tenth row) and clearing it, in the same
// run. Both grids size their columns to their widest text (the add-in grid's look). N comes from DOZO_DSAGRID_BENCH_ROWS (default 20,000; measure with 1000000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_GridGroups.h"
#include "RtlTempFolder.h"
#include "SRF_Funcs.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

#include "../support/BenchGridWindow.h"
#include "obDSAGrid.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_DSAGRID_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  std::string path;
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/dsagrid-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("Subject", dzString)->SetHasLinks(true);
    w->AddFieldDef("Flag", dzInteger);
    w->WriteHeader();
    for (int r = 0; r < Rows(); ++r) {
      const AnsiString key = NoteIDHitKey(static_cast<uint32_t>(r + 1));
      w->AddString("Subject " + std::to_string(r % 977), &key);
      w->AddInteger(r % 10 == 0 ? 1 : 0);
      w->PostRecord();
    }
    w->Close();
  }
  ~Data() { ::unlink(path.c_str()); }
};
Data& TheData() {
  static Data d;
  return d;
}

TCustomControl* TheWorld() { return bench::BenchGridWindow(); }

template <class G>
G* OpenGrid() {
  G* g = CreateGrid<G>(nullptr);
  // Both grids size their columns to their widest text, as the add-in's grid does.
  g->SetSizingMode(smBestFitColumn);
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld());
  g->SetDataFileName(Utf8ToWide(TheData().path));
  TDozoReader& r = *g->Reader();
  for (int32_t f = 0; f < r.GetFieldCount(); ++f) g->AddColumnForFieldDef(*r.FieldDefs().GetItem(f));
  g->LoadRows();
  g->UpdateLayout();
  return g;
}

std::unique_ptr<TobFullTextHits> TenthHits() {
  auto hits = std::make_unique<TobFullTextHits>();
  hits->reserve(static_cast<size_t>(Rows() / 10 + 1));
  for (int r = 0; r < Rows(); r += 10) hits->insert(NoteIDHitKey(static_cast<uint32_t>(r + 1)));
  return hits;
}

void BM_DSAGridBuild(benchmark::State& state) {
  TheData();
  TheWorld();
  for (auto _ : state) {
    TobDSAGrid* g = OpenGrid<TobDSAGrid>();
    benchmark::DoNotOptimize(g->RowTree.Count());
    state.PauseTiming();
    delete g;
    state.ResumeTiming();
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_DSAGridBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaseGridBuild(benchmark::State& state) {
  TheData();
  TheWorld();
  for (auto _ : state) {
    TobDBGrid* g = OpenGrid<TobDBGrid>();
    benchmark::DoNotOptimize(g->Root()->Children.Count());
    state.PauseTiming();
    delete g;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BaseGridBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Apply the N / 10 hits, lay out, clear, lay out.
void BM_DSAGridFullTextFilterAndClear(benchmark::State& state) {
  TheData();
  TheWorld();
  TobDSAGrid* g = OpenGrid<TobDSAGrid>();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TobFullTextHits> hits = TenthHits();
    state.ResumeTiming();
    g->SetFullTextHits(std::move(hits), true);
    g->UpdateNumbering();
    if (g->TotalCount - g->HiddenCount != (Rows() + 9) / 10) state.SkipWithError("wrong hit count");
    g->ClearFullTextSearch();
    g->UpdateNumbering();
    benchmark::DoNotOptimize(g->HiddenCount);
  }
  delete g;
}
BENCHMARK(BM_DSAGridFullTextFilterAndClear)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the base grid's own column filter over the same rows, then cleared.
void BM_BaseGridColumnFilterAndClear(benchmark::State& state) {
  TheData();
  TheWorld();
  TobDBGrid* g = OpenGrid<TobDBGrid>();
  for (auto _ : state) {
    g->SetColumnFilter("Flag", std::make_unique<TobEqual>(std::make_unique<TobDozoFieldAsInteger>(g->Storage.get(), 1),
                                                          std::make_unique<TobIntegerConst>(1)));
    g->UpdateNumbering();
    if (g->HasActiveFilters() == false) state.SkipWithError("no filter");
    g->SetColumnFilter("Flag", nullptr);
    g->UpdateNumbering();
    benchmark::DoNotOptimize(g->Root()->Children.Count());
  }
  delete g;
}
BENCHMARK(BM_BaseGridColumnFilterAndClear)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

