// The table dataset's full records: a table over the sales view "Ten" with five list fields
// (numbers, a date, texts, a text list), every record read (each record opens its document and
// writes the fields' slots, the fields read them back), beside opening the same documents and
// reading the same items directly in the same run. DOZO_LNTABLE_BENCH_DOCS documents (default
// 2,000; full 100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/BenchFolder.h"
#include "../support/BenchSalesView.h"
#include "NotesWorld.h"
#include "qelLNFieldClasses.h"
#include "qelLNTable.h"

using namespace dozo;

namespace {

int Docs() {
  const char* s = std::getenv("DOZO_LNTABLE_BENCH_DOCS");
  return s && *s ? std::atoi(s) : 2000;
}

struct World {
  bench::TBenchFolder folder{"lntablebench"};
  World() {
    bench::BuildSalesTenView(folder.Path(), Docs());
    NotesWorld::SetProgramDirectory(folder.Path());
    InitNotes();
    StartupLnTableClasses();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

const char* const kNumbers[] = {"OrderNo", "Amount"};
const char* const kTexts[] = {"Customer", "Tags"};

void BM_TableReadFullRecords(benchmark::State& state) {
  TheWorld();
  size_t cells = 0;
  for (auto _ : state) {
    TLnDatabase db;
    db.SetDatabaseName(u"sales.nsf");
    TLnTable table;
    table.SetDatabase(&db);
    table.SetTableName(u"Ten");
    table.NoteIDFieldName.clear();
    std::vector<TField*> fields;
    for (const char* name : kNumbers) {
      auto* f = new TNumberRangeField(&table);
      f->FieldName = name;
      f->SetDataSet(&table);
      fields.push_back(f);
    }
    auto* date = new TTimeRangeField(&table);
    date->FieldName = "OrderDate";
    date->SetDataSet(&table);
    fields.push_back(date);
    for (const char* name : kTexts) {
      auto* f = new TWideStringListField(&table);
      f->FieldName = name;
      f->Size = 60;
      f->SetMultipleValues(true);
      f->SetDataSet(&table);
      fields.push_back(f);
    }
    table.Open();
    cells = 0;
    size_t chars = 0;
    for (table.First(); !table.Eof(); table.Next())
      for (TField* f : fields) {
        chars += f->DisplayText().size();
        ++cells;
      }
    benchmark::DoNotOptimize(chars);
    table.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations() * cells));
  state.counters["cells"] = double(cells);
}
BENCHMARK(BM_TableReadFullRecords)->Unit(benchmark::kMillisecond);

// The same documents opened one by one and the same items read straight from them.
void BM_TableReadFullRecords_PlainDocuments(benchmark::State& state) {
  TheWorld();
  size_t cells = 0;
  for (auto _ : state) {
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    TNotesView::OpenOptions o;
    std::unique_ptr<TNotesView> view = TNotesView::OpenView(&db, u"Ten", o);
    cells = 0;
    size_t chars = 0;
    for (int i = 0; i < view->Count(); ++i) {
      std::unique_ptr<TNotesDocument> doc = view->OpenDocumentAt(i);
      for (const char* name : kNumbers) chars += size_t(doc->GetItem(name)->GetNumber()) & 1;
      chars += size_t(doc->GetItem("OrderDate")->GetTime()) & 1;
      for (const char* name : kTexts) {
        Variant v;
        doc->GetItem(name)->GetValues(v);
        chars += v.IsArray() ? size_t(v.HighBound() + 1) : 0;
      }
      cells += 5;
    }
    benchmark::DoNotOptimize(chars);
    view.reset();
    db.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations() * cells));
  state.counters["cells"] = double(cells);
}
BENCHMARK(BM_TableReadFullRecords_PlainDocuments)->Unit(benchmark::kMillisecond);

}  // namespace
