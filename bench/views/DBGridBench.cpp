// The data grid over a data file of N rows (three int32 grouping columns A, B, C with 10, 100
// and 1,000 values, one int32 value column V): binding it up to the first screen (rows made, the
// one rebuild, the first screen laid out and painted), and rebuilds grouped by one, two and
// three columns with the waited worker off and on, beside the same grouping done in the same
// run with std::sort of the record numbers by the group values plus one linear pass that cuts
// the runs into groups (the values read once with the storage's batch read, as the grid does).
// Sort flips of the top and the deepest level of three are timed too (they only reverse child
// lists; the walks of the layout and the numbering that follow cost the groups and rows).
//
// The first screen is timed cold (row memory fresh from the system) and warm (a closed view's
// row memory reused).
//
// A second file (N: int32 with about as many values as rows, T: 6 texts, S: 100,000 texts) is
// sorted by N and by S and grouped by N and by T, beside its column read in one batch, texts
// ranked once per distinct text by the collation, and the record numbers stably sorted.
//
// N comes from DOZO_DBGRID_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_DBGRID_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_Storage.h"
#include "RtlCollation.h"
#include "RtlNumbers.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

#include "../support/BenchGridWindow.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_DBGRID_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  std::string path;
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/dbgrid-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("B", dzInteger);
    w->AddFieldDef("C", dzInteger);
    w->AddFieldDef("V", dzInteger);
    w->WriteHeader();
    std::mt19937 rng(7);
    for (int r = 0; r < Rows(); ++r) {
      w->AddInteger(static_cast<int32_t>(rng() % 10));
      w->AddInteger(static_cast<int32_t>(rng() % 100));
      w->AddInteger(static_cast<int32_t>(rng() % 1000));
      w->AddInteger(static_cast<int32_t>(rng() % 5000));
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

// The sort and text grouping file: N (int32, about as many values as rows), T (text, 6 values)
// and S (text, 100,000 values), N rows.
const char16_t* const kSixTexts[] = {u"Oslo", u"\u00c5rhus", u"Bergen", u"M\u00fcnchen", u"Zagreb", u"\u00e9vora"};
struct SortData {
  std::string path;
  SortData() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/dbgrid-sort-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("N", dzInteger);
    w->AddFieldDef("T", dzWideString);
    w->AddFieldDef("S", dzWideString);
    w->WriteHeader();
    std::mt19937 rng(9);
    for (int r = 0; r < Rows(); ++r) {
      w->AddInteger(static_cast<int32_t>(rng() % static_cast<uint32_t>(Rows())));
      w->AddWideString(kSixTexts[rng() % 6]);
      w->AddWideString(u"name " + IntToStrW(static_cast<int32_t>(rng() % 100000)));
      w->PostRecord();
    }
    w->Close();
  }
  ~SortData() { ::unlink(path.c_str()); }
};
SortData& TheSortData() {
  static SortData d;
  return d;
}

TCustomControl* TheWorld() { return bench::BenchGridWindow(); }

TobDBGrid* OpenGrid(const std::string& path = TheData().path) {
  TobDBGrid* g = CreateGrid<TobDBGrid>(nullptr);
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld());
  g->SetDataFileName(Utf8ToWide(path));
  TDozoReader& r = *g->Reader();
  for (int32_t f = 0; f < r.GetFieldCount(); ++f) g->AddColumnForFieldDef(*r.FieldDefs().GetItem(f));
  g->LoadRows();
  g->UpdateLayout();
  return g;
}

// A digest of what the grid shows (each group's child count and each row's record, depth
// first), printed with each run so that builds can be compared on the same data.
void Digest(TobgGrouper& grouper, uint64_t& h) {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(grouper.Children.Count()) + (uint64_t{1} << 40));
  for (TobgRow* r : grouper.Children) {
    if (auto* row = r->AsDataRow())
      mix(static_cast<uint64_t>(row->RecordNo));
    else if (TobgGrouper* sub = r->AsGrouper())
      Digest(*sub, h);
  }
}
double ShownDigest(TobDBGrid& g) {
  uint64_t h = 14695981039346656037ull;
  Digest(*g.Root(), h);
  return static_cast<double>(h & ((uint64_t{1} << 48) - 1));  // exact in a counter
}

std::vector<TobgColumn*> FirstColumns(TobDBGrid& g, int n) {
  std::vector<TobgColumn*> out;
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && static_cast<int>(out.size()) < n) out.push_back(c);
  return out;
}

// Arg 0: cold (the row memory is fresh from the system, as for the first view of a process);
// arg 1: warm (a view of the same size was open and closed before, its row blocks kept).
void BM_DBGridFirstScreen(benchmark::State& state) {
  TheData();
  TheWorld();
  const bool warm = state.range(0) != 0;
  if (warm) delete OpenGrid();
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      TobgDataRow::ReleaseSpareBlocks();
      state.ResumeTiming();
    }
    TobDBGrid* g = OpenGrid();
    benchmark::DoNotOptimize(g->Root()->Children.Count());
    state.PauseTiming();
    delete g;
    state.ResumeTiming();
  }
  state.counters["rows"] = Rows();
  state.counters["row_bytes"] = sizeof(TobgTrueDataRow);
}
BENCHMARK(BM_DBGridFirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: grouped columns; arg 1: the waited worker on.
void BM_DBGridRebuild(benchmark::State& state) {
  TheData();
  TheWorld();
  TobDBGrid* g = OpenGrid();
  if (state.range(1)) g->BehaviourOptions.Include(boPrimaryThreadChange);
  const std::vector<TobgColumn*> cols = FirstColumns(*g, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g->GroupBy(cols);
    benchmark::DoNotOptimize(g->Root()->Children.Count());
  }
  state.counters["shown"] = ShownDigest(*g);
  delete g;
}
BENCHMARK(BM_DBGridRebuild)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Arg: the level of three whose sort flips (0: 10 groups reversed, 2: about 632,000).
void BM_DBGridSortFlip(benchmark::State& state) {
  TheData();
  TheWorld();
  TobDBGrid* g = OpenGrid();
  const std::vector<TobgColumn*> cols = FirstColumns(*g, 3);
  g->GroupBy(cols);
  const auto level = static_cast<int32_t>(state.range(0));
  uint8_t order = 1;
  for (auto _ : state) {
    cols[static_cast<size_t>(level)]->SortOrder = order;
    order = order == 1 ? 2 : 1;
    g->RequestRebuild(level, obrrSortOrderChanged);
  }
  delete g;
}
BENCHMARK(BM_DBGridSortFlip)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer: read the columns with the batch read, sort the record numbers by the values, and cut
// the sorted run into groups in one linear pass.
void BM_SortAndLinearPass(benchmark::State& state) {
  TheData();
  const int levels = static_cast<int>(state.range(0));
  std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(TheData().path));
  const int32_t n = reader->GetRecordCount();
  for (auto _ : state) {
    std::vector<std::vector<int32_t>> values(static_cast<size_t>(levels));
    TobCellBatch batch;
    for (int l = 0; l < levels; ++l) {
      reader->ReadCells(l, 0, n, batch);
      values[static_cast<size_t>(l)] = batch.Ints;
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      for (const auto& v : values) {
        if (v[static_cast<size_t>(a)] != v[static_cast<size_t>(b)]) return v[static_cast<size_t>(a)] < v[static_cast<size_t>(b)];
      }
      return false;
    });
    std::vector<int32_t> groupStarts;
    groupStarts.reserve(static_cast<size_t>(n) / 4);
    for (int32_t i = 0; i < n; ++i) {
      bool starts = i == 0;
      for (int l = 0; l < levels && !starts; ++l)
        starts = values[static_cast<size_t>(l)][static_cast<size_t>(order[static_cast<size_t>(i)])] !=
                 values[static_cast<size_t>(l)][static_cast<size_t>(order[static_cast<size_t>(i - 1)])];
      if (starts) groupStarts.push_back(i);
    }
    benchmark::DoNotOptimize(groupStarts.size());
  }
}
BENCHMARK(BM_SortAndLinearPass)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sort file's column by arg: 0 N (numbers), 1 S (100,000 texts), 2 T (6 texts).
int SortField(int64_t arg) { return arg == 0 ? 0 : arg == 1 ? 2 : 1; }

// Sorting the whole grid by one column (ungrouped, from unsorted): arg 0 by N, 1 by S.
void BM_DBGridSortBy(benchmark::State& state) {
  TheSortData();
  TheWorld();
  TobDBGrid* g = OpenGrid(TheSortData().path);
  TobgColumn* col = FirstColumns(*g, 3)[static_cast<size_t>(SortField(state.range(0)))];
  double shown = 0;
  for (auto _ : state) {
    col->SetSortOrder(2);
    benchmark::DoNotOptimize(g->Root()->Children.Count());
    state.PauseTiming();
    shown = ShownDigest(*g);
    col->SetSortOrder(0);
    state.ResumeTiming();
  }
  state.counters["shown"] = shown;
  delete g;
}
BENCHMARK(BM_DBGridSortBy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Grouping by one column of the sort file: arg 0 by N, 2 by T (6 texts).
void BM_DBGridGroupByOne(benchmark::State& state) {
  TheSortData();
  TheWorld();
  TobDBGrid* g = OpenGrid(TheSortData().path);
  TobgColumn* col = FirstColumns(*g, 3)[static_cast<size_t>(SortField(state.range(0)))];
  double shown = 0;
  for (auto _ : state) {
    g->GroupBy({col});
    benchmark::DoNotOptimize(g->Root()->Children.Count());
    state.PauseTiming();
    shown = ShownDigest(*g);
    g->GroupBy({});
    state.ResumeTiming();
  }
  state.counters["shown"] = shown;
  delete g;
}
BENCHMARK(BM_DBGridGroupByOne)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer of both: the column read with the batch read, texts ranked once per distinct text
// by the collation, the record numbers stably sorted by value or rank.
void BM_SortRecordsPlain(benchmark::State& state) {
  TheSortData();
  std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(TheSortData().path));
  const int32_t n = reader->GetRecordCount();
  const int field = SortField(state.range(0));
  for (auto _ : state) {
    TobCellBatch batch;
    reader->ReadCells(field, 0, n, batch);
    std::vector<int32_t> key(static_cast<size_t>(n));
    if (batch.Kind == TobCellBatch::bkInt32) {
      key = batch.Ints;
    } else {
      std::unordered_map<std::u16string, int32_t> ids;
      std::vector<std::u16string> texts;
      for (int32_t i = 0; i < n; ++i) {
        const TDozoVariant& v = batch.Values[static_cast<size_t>(i)];
        auto [it, added] = ids.emplace(v.AsWideString, static_cast<int32_t>(texts.size()));
        if (added) texts.push_back(v.AsWideString);
        key[static_cast<size_t>(i)] = it->second;
      }
      std::vector<int32_t> byText(texts.size());
      std::iota(byText.begin(), byText.end(), 0);
      std::sort(byText.begin(), byText.end(), [&](int32_t a, int32_t b) {
        return CollateCompareW(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)], true) < 0;
      });
      std::vector<int32_t> rank(texts.size());
      for (size_t r = 0; r < byText.size(); ++r) rank[static_cast<size_t>(byText[r])] = static_cast<int32_t>(r);
      for (int32_t& k : key) k = rank[static_cast<size_t>(k)];
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]; });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_SortRecordsPlain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

