// A compiled chart filter evaluated over every row of a 1,000,000-row table, beside a plain loop
// that makes the same comparisons on the same fields, in one run; with 3 and with 10 predicates
// joined by "or" (each row fails all but the last, so every predicate runs). The same again over
// the rows of a data file, its definition loaded by the data controller's connector.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "DbMemDataSet.h"
#include "MorDOZODataSet.h"
#include "MorDataController.h"
#include "MorFilterManager.h"
#include "SRF_DB.h"

using namespace dozo;

namespace {

constexpr int kRows = 1000000;

struct Table {
  TMemoryDataSet table;
  TMorMetaData meta;
  TMorDataSetDef* def = nullptr;
  Table() {
    table.FieldDefs().Add("Count", ftInteger);
    table.FieldDefs().Add("Price", ftFloat);
    table.Open();
    for (int i = 0; i < kRows; ++i) table.AppendRecord({Variant(int32_t(i % 1000)), Variant(double(i % 100) / 10)});
    def = meta.DataSets()->Add();
    def->Fields()->Add()->SetName(u"Count");
    def->Fields()->Add()->SetName(u"Price");
  }
};

Table& Data() {
  static Table* t = new Table();
  return *t;
}

// The table written to a data file once and read back through the file's dataset.
struct FileTable {
  TMorDOZODataSet dataSet;
  TMorDataSetDef* def = nullptr;
  TMorDatasetConnector connector;
  TMorMetaData meta;
  std::filesystem::path file;
  FileTable() {
    file = std::filesystem::temp_directory_path() / ("bench-filters-" + std::to_string(::getpid()) + ".dozo");
    SRF_DB::ExportDataSetToFile(Data().table, Utf8ToWide(file.string()), 2);
    dataSet.SetFileName(file.string());
    dataSet.Open();
    def = meta.DataSets()->Add();
    def->SetName(u"T");
    connector.LoadFields(&dataSet, def);
  }
  ~FileTable() { std::filesystem::remove(file); }
};

FileTable& FileData() {
  static FileTable* t = new FileTable();
  return *t;
}

void Fill(TMorFilter* filter, TMorDBFilterManager& manager, int n) {
  for (int k = 0; k < n; ++k) {
    TMorPredicate* p = filter->Predicates()->Add();
    p->SetBoolOp(boOr);
    const bool last = k == n - 1;
    p->SetPredicateDef(manager.OperatorTable()->FindByScript(last ? "<" : "="));
    static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))
        ->SetDataDefName(last ? u"Price" : u"Count");
    static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))
        ->SetValue(last ? Variant(5.0) : Variant(int32_t(-1 - k)));
  }
}

void BM_Filter_DataFile_Compiled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  StartupMorFilters();
  FileTable& d = FileData();
  TMorDBFilterManager manager;
  TMorFilters filters;
  TMorFilter* filter = filters.Add();
  filter->SetOperatorTable(manager.OperatorTable());
  Fill(filter, manager, n);
  TMorDefaultFilterEvaluator evaluator;
  filter->BindDataDefs(d.def);
  filter->Compile(&evaluator, &d.dataSet);
  if (filter->CompiledList().size() != static_cast<size_t>(n)) state.SkipWithError("not compiled");
  for (auto _ : state) {
    int passed = 0;
    for (d.dataSet.First(); !d.dataSet.Eof(); d.dataSet.Next()) passed += filter->Evaluate(&evaluator);
    if (passed != kRows / 2) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(passed);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Filter_DataFile_PlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FileTable& d = FileData();
  TField* count = d.dataSet.FindField("Count");
  TField* price = d.dataSet.FindField("Price");
  for (auto _ : state) {
    int passed = 0;
    for (d.dataSet.First(); !d.dataSet.Eof(); d.dataSet.Next()) {
      bool pass = false;
      for (int k = 0; k < n - 1 && !pass; ++k) pass = count->Value() == Variant(int32_t(-1 - k));
      if (!pass) pass = price->Value() < Variant(5.0);
      passed += pass;
    }
    if (passed != kRows / 2) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(passed);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Predicate k: Count = -1 - k (never), the last: Price < 5.
void BM_Filter_Compiled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  StartupMorFilters();
  Table& d = Data();
  TMorDBFilterManager manager;
  TMorFilters filters;
  TMorFilter* filter = filters.Add();
  filter->SetOperatorTable(manager.OperatorTable());
  for (int k = 0; k < n; ++k) {
    TMorPredicate* p = filter->Predicates()->Add();
    p->SetBoolOp(boOr);
    const bool last = k == n - 1;
    p->SetPredicateDef(manager.OperatorTable()->FindByScript(last ? "<" : "="));
    static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))
        ->SetDataDefName(last ? u"Price" : u"Count");
    static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))
        ->SetValue(last ? Variant(5.0) : Variant(int32_t(-1 - k)));
  }
  TMorDefaultFilterEvaluator evaluator;
  filter->BindDataDefs(d.def);
  filter->Compile(&evaluator, &d.table);
  if (filter->CompiledList().size() != static_cast<size_t>(n)) state.SkipWithError("not compiled");
  for (auto _ : state) {
    int passed = 0;
    for (d.table.First(); !d.table.Eof(); d.table.Next()) passed += filter->Evaluate(&evaluator);
    if (passed != kRows / 2) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(passed);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Filter_PlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Table& d = Data();
  TField* count = d.table.FindField("Count");
  TField* price = d.table.FindField("Price");
  for (auto _ : state) {
    int passed = 0;
    for (d.table.First(); !d.table.Eof(); d.table.Next()) {
      bool pass = false;
      for (int k = 0; k < n - 1 && !pass; ++k) pass = count->Value() == Variant(int32_t(-1 - k));
      if (!pass) pass = price->Value() < Variant(5.0);
      passed += pass;
    }
    if (passed != kRows / 2) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(passed);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_Filter_Compiled)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Filter_PlainLoop)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Filter_DataFile_Compiled)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Filter_DataFile_PlainLoop)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
