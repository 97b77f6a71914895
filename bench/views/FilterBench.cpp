// Filters through the data grid's and the pivot's own filter commands over a data file of N
// rows (integers A, B, C; an ANSI text T of words that are nearly all distinct; an integer Z that
// is null in every row; a grouping integer G; an ANSI text U of 1,000 distinct words): a contains
// condition on T and on U, the typed formula A + B * 2 > C, "> 3" on A beside the same on the
// all-null Z, and U equal to one of its words. Also the pivot built by G and the text U down and
// H across, with subtotals, beside a plain hash-map aggregation of the same cells and subtotals
// over the storage's batch reads. Beside them in the same run: the filter decided record by
// record through Accepts (the road the commands took before), and a plain loop over the
// storage's batch read doing the same test.
// Counters: ms per run; "accepted" checks that every road keeps the same records.
//
// N from DOZO_FILTER_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_FILTER_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "OB_CT_Func.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_Filter.h"
#include "OB_GridDataRows.h"
#include "OB_Storage.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

#include "../support/BenchGridWindow.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_FILTER_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

constexpr const char* kNeedle = "ab";

struct Data {
  std::string path;
  std::string word;  // one of U's words, for the equality filter
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/filter-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("B", dzInteger);
    w->AddFieldDef("C", dzInteger);
    w->AddFieldDef("T", dzString);
    w->AddFieldDef("Z", dzInteger);
    w->AddFieldDef("G", dzInteger);
    w->AddFieldDef("U", dzString);
    w->AddFieldDef("H", dzInteger);
    w->WriteHeader();
    std::mt19937 rng(7);
    std::string text;
    std::vector<std::string> words(1000);
    for (std::string& word : words) {
      word.assign(8 + rng() % 16, ' ');
      for (char& c : word) c = static_cast<char>('a' + rng() % 16);
    }
    word = words[0];
    for (int r = 0; r < Rows(); ++r) {
      w->AddInteger(static_cast<int32_t>(rng() % 1000));
      w->AddInteger(static_cast<int32_t>(rng() % 1000));
      w->AddInteger(static_cast<int32_t>(rng() % 3000));
      // Words of 8 to 23 letters a..p: about one in four holds "ab".
      text.assign(8 + rng() % 16, ' ');
      for (char& c : text) c = static_cast<char>('a' + rng() % 16);
      w->AddString(text);
      w->AddNull();
      w->AddInteger(static_cast<int32_t>(rng() % 20));
      w->AddString(words[rng() % words.size()]);
      w->AddInteger(static_cast<int32_t>(rng() % 4));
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

// The filters' formulas and the pivot's functions start with the window.
TCustomControl* TheWorld() {
  static TCustomControl* window = [] {
    TCustomControl* w = bench::BenchGridWindow();
    StartupEvaluatorFunctions();
    StartupCTFunctions();
    return w;
  }();
  return window;
}

std::unique_ptr<TobDBGrid> OpenGrid() {
  TheData();
  TheWorld();
  std::unique_ptr<TobDBGrid> g(CreateGrid<TobDBGrid>(nullptr));
  g->SetBounds(0, 0, 1024, 768);
  g->SetParent(TheWorld());
  g->SetDataFileName(Utf8ToWide(TheData().path));
  TDozoReader& r = *g->Reader();
  for (int32_t f = 0; f < r.GetFieldCount(); ++f) g->AddColumnForFieldDef(*r.FieldDefs().GetItem(f));
  g->LoadRows();
  g->UpdateLayout();
  return g;
}

TobgColumn* ColumnOf(TobCustomDBGrid& g, const char* field) {
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->FieldName == field) return c;
  std::abort();
}

TobFunctionPtr ParseFor(TobCustomDBGrid& g, const WideString& text) {
  TobExprParser parser;
  InstallGridReferences(parser, g);
  return parser.Parse(text);
}

int64_t VisibleRows(TobCustomDBGrid& g) {
  int64_t n = 0;
  for (int32_t i = 0; i < g.DataRows->Count(); ++i)
    if (auto* row = dynamic_cast<TobgDataRow*>(g.DataRows->Bar(i)); row && !row->IsFilteredOut()) ++n;
  return n;
}

// The filters by arg: 0 contains "ab" on T, 1 A + B * 2 > C, 2 A > 3, 3 Z > 3 (every cell null),
// 4 contains "ab" on U, 5 U equal to one of its words.
TobFunctionPtr MakeFilter(TobCustomDBGrid& g, int64_t which) {
  switch (which) {
    case 0: return ColumnOf(g, "T")->CreateCondition(4, false, AnsiToWide(kNeedle));
    case 1: return ParseFor(g, u"A + B * 2 > C");
    case 2: return ColumnOf(g, "A")->CreateCondition(6, false, u"3");
    case 3: return ColumnOf(g, "Z")->CreateCondition(6, false, u"3");
    case 5: return ColumnOf(g, "U")->CreateCondition(0, false, AnsiToWide(TheData().word));
    default: return ColumnOf(g, "U")->CreateCondition(4, false, AnsiToWide(kNeedle));
  }
}
TobgColumn* FilteredColumn(TobCustomDBGrid& g, int64_t which) {
  return ColumnOf(g, which == 0 ? "T" : which == 3 ? "Z" : which >= 4 ? "U" : "A");
}

// The grid's filter command: a column's filter set (contains and "> 3"), or a named filter
// applied (the formula).
void BM_GridFilter(benchmark::State& state) {
  std::unique_ptr<TobDBGrid> g = OpenGrid();
  TobgColumn* c = FilteredColumn(*g, state.range(0));
  TobFilter named(g.get());
  for (auto _ : state) {
    TobFunctionPtr f = MakeFilter(*g, state.range(0));
    if (state.range(0) == 1) {
      named.SetFunction(std::move(f));
      g->ApplyFilter(nullptr, named);
    } else {
      c->Filter->SetFunction(std::move(f));
    }
    state.PauseTiming();
    state.counters["accepted"] = static_cast<double>(VisibleRows(*g));
    if (state.range(0) == 1) {
      named.Clear();
      g->ApplyFilter(nullptr, named);
    } else {
      c->Filter->Clear();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridFilter)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same filters decided record by record (Accepts), as the commands did before.
void BM_FilterRecordByRecord(benchmark::State& state) {
  std::unique_ptr<TobDBGrid> g = OpenGrid();
  TobFilter filter(nullptr);
  filter.SetFunction(MakeFilter(*g, state.range(0)));
  const int32_t n = g->Storage->GetRecordCount();
  for (auto _ : state) {
    int64_t accepted = 0;
    for (int32_t r = 0; r < n; ++r) accepted += filter.Accepts(r, WholeValuePosition);
    state.counters["accepted"] = static_cast<double>(accepted);
  }
}
BENCHMARK(BM_FilterRecordByRecord)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same filters decided in runs (AcceptRows), the part of the commands' work that the filter
// itself does.
void BM_FilterRuns(benchmark::State& state) {
  std::unique_ptr<TobDBGrid> g = OpenGrid();
  TobFilter filter(nullptr);
  filter.SetFunction(MakeFilter(*g, state.range(0)));
  const int32_t n = g->Storage->GetRecordCount();
  std::vector<uint8_t> out(static_cast<size_t>(n));
  for (auto _ : state) {
    filter.AcceptRows(0, n, out.data());
    int64_t accepted = 0;
    for (uint8_t a : out) accepted += a;
    state.counters["accepted"] = static_cast<double>(accepted);
  }
}
BENCHMARK(BM_FilterRuns)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the storage's batch read and the plain test in a loop.
void BM_FilterPlainLoop(benchmark::State& state) {
  TheData();
  std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(TheData().path));
  const int32_t n = reader->GetRecordCount();
  TobCellBatch a, b, c;
  for (auto _ : state) {
    int64_t accepted = 0;
    for (int32_t first = 0; first < n; first += 4096) {
      const int32_t count = std::min(4096, n - first);
      switch (state.range(0)) {
        case 0:
        case 4:
          reader->ReadCells(state.range(0) == 0 ? 3 : 6, first, count, a);
          for (int32_t i = 0; i < count; ++i)
            accepted += !a.Nulls[static_cast<size_t>(i)] &&
                        std::string_view(a.Values[static_cast<size_t>(i)].AsString).find(kNeedle) != std::string_view::npos;
          break;
        case 5:
          reader->ReadCells(6, first, count, a);
          for (int32_t i = 0; i < count; ++i)
            accepted += !a.Nulls[static_cast<size_t>(i)] && a.Values[static_cast<size_t>(i)].AsString == TheData().word;
          break;
        case 1:
          reader->ReadCells(0, first, count, a);
          reader->ReadCells(1, first, count, b);
          reader->ReadCells(2, first, count, c);
          for (int32_t i = 0; i < count; ++i) {
            const auto k = static_cast<size_t>(i);
            accepted += !a.Nulls[k] && !b.Nulls[k] && !c.Nulls[k] && a.Ints[k] + b.Ints[k] * 2 > c.Ints[k];
          }
          break;
        default:
          reader->ReadCells(state.range(0) == 2 ? 0 : 4, first, count, a);
          for (int32_t i = 0; i < count; ++i) {
            const auto k = static_cast<size_t>(i);
            accepted += !a.Nulls[k] && a.Ints[k] > 3;
          }
          break;
      }
    }
    state.counters["accepted"] = static_cast<double>(accepted);
  }
}
BENCHMARK(BM_FilterPlainLoop)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The pivot's filter command (rows by G, Sum of A): the records decided, the rows and the totals
// made again.
void BM_CrossTabFilter(benchmark::State& state) {
  TheData();
  TheWorld();
  std::unique_ptr<TobCrossTabGrid> grid(CreateGrid<TobCrossTabGrid>(nullptr));
  grid->SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(TheData().path)), {"A", "B", "C", "T", "Z", "G", "U", "H"});
  grid->SetDesign({"G"}, {});
  grid->DefineData("A", obtkSum, 0, 0, 0);
  const int64_t which = state.range(0);
  TobgColumn* c = grid->FindDataColumn(which == 0 ? "T" : which == 3 ? "Z" : which >= 4 ? "U" : "A");
  for (auto _ : state) {
    TobFunctionPtr f;
    if (which == 1) {
      // The pivot's fields are its source columns.
      TobExprParser parser;
      parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
        if (TobgColumn* s = grid->FindDataColumn(WideToAnsi(name))) node = MakeColumnReference(*s);
      };
      f = parser.Parse(u"A + B * 2 > C");
    } else if (which == 5) {
      f = c->CreateCondition(0, false, AnsiToWide(TheData().word));
    } else {
      const bool contains = which == 0 || which == 4;
      f = c->CreateCondition(contains ? 4 : 6, false, contains ? AnsiToWide(kNeedle) : WideString(u"3"));
    }
    grid->SetColumnFilter(c->FieldName, std::move(f));
    grid->ApplyFilter(*c, *grid->GetColumnFilter(*c));
    state.PauseTiming();
    int64_t accepted = 0;
    for (int32_t r = 0; r < grid->SourceStorage->GetRecordCount(); ++r) accepted += grid->IsRecordIncluded(r);
    state.counters["accepted"] = static_cast<double>(accepted);
    grid->SetColumnFilter(c->FieldName, nullptr);
    grid->ApplyFilter(*c, *grid->GetColumnFilter(*c));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CrossTabFilter)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The pivot's build: rows by G (20 values) then U (1,000 texts), columns by H (4 values), Sum of A;
// row subtotals per G, column and grand totals.
void BM_CrossTabBuild(benchmark::State& state) {
  TheData();
  TheWorld();
  for (auto _ : state) {
    std::unique_ptr<TobCrossTabGrid> grid(CreateGrid<TobCrossTabGrid>(nullptr));
    grid->SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(TheData().path)), {"A", "B", "C", "T", "Z", "G", "U", "H"});
    grid->SetDesign({"G", "U"}, {"H"});
    grid->DefineData("A", obtkSum, 0, 0, 0);
    state.counters["grand"] = DozoVariantToVariant(grid->GetTotal(*grid->GrandTotalRow, *grid->GrandTotalColumn, 0)->Sum).AsDouble();
  }
}
BENCHMARK(BM_CrossTabBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: cells (G, U, H), subtotals (G, H), (G), column totals (H) and the grand total in hash
// maps keyed by the values, the texts hashed as they are read.
void BM_CrossTabBuildPlainHashMap(benchmark::State& state) {
  TheData();
  std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(TheData().path));
  const int32_t n = reader->GetRecordCount();
  for (auto _ : state) {
    std::unordered_map<std::string, int64_t> cells, rows;
    std::unordered_map<int64_t, int64_t> groups, groupColumns, columns;
    int64_t grand = 0;
    TobCellBatch a, g, u, h;
    std::string key;
    for (int32_t first = 0; first < n; first += 4096) {
      const int32_t count = std::min(4096, n - first);
      reader->ReadCells(0, first, count, a);
      reader->ReadCells(5, first, count, g);
      reader->ReadCells(6, first, count, u);
      reader->ReadCells(7, first, count, h);
      for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        if (a.Nulls[k]) continue;
        const int64_t v = a.Ints[k];
        key.assign(reinterpret_cast<const char*>(&g.Ints[k]), 4);
        key += u.Values[k].AsString;
        rows[key] += v;
        key.append(reinterpret_cast<const char*>(&h.Ints[k]), 4);
        cells[key] += v;
        groups[g.Ints[k]] += v;
        groupColumns[int64_t{g.Ints[k]} << 32 | h.Ints[k]] += v;
        columns[h.Ints[k]] += v;
        grand += v;
      }
    }
    state.counters["grand"] = static_cast<double>(grand);
    benchmark::DoNotOptimize(cells.size());
  }
}
BENCHMARK(BM_CrossTabBuildPlainHashMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
