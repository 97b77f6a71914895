// Generating a view's data file, beside reading the same entries with NIFReadEntries alone and
// beside writing the same number of values straight into the writer, in the same run; again
// with a model that adds two document fields and one formula column, whose documents are also
// read alone (PlainReadNotes). The view has 10 columns:
// 3 texts, 2 text lists, 2 numbers, 2 dates and 1 icon column. DOZO_NOTES_BENCH_GEN_DOCS
// documents (default 2,000; full 100,000). peak_rss_MB is the process's peak resident size;
// design_ms, viewread_ms, rowloop_ms and assembly_ms are the phases of one generation.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../support/BenchViewEntries.h"
#include "Class_LotusNotes.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "OB_Util.h"
#include "RtlThread.h"
#include "SRF_Writer.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uCoreNotesConsts.h"
#include "uDSALNDB.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

int Docs() {
  const char* s = std::getenv("DOZO_NOTES_BENCH_GEN_DOCS");
  return s && *s ? std::max(1, std::atoi(s)) : 2000;
}

double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

struct World {
  std::string dir;
  std::string out;
  World() {
    std::string tmpl = (fs::temp_directory_path() / "notesgenbench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    out = dir + "/out.dozo";
    json columns = json::array({{{"item", "Customer"}, {"title", "Customer"}},
                                {{"item", "Region"}, {"title", "Region"}},
                                {{"item", "Product"}, {"title", "Product"}},
                                {{"item", "Tags"}, {"title", "Tags"}},
                                {{"item", "Discounts"}, {"title", "Discounts"}},
                                {{"item", "Quantity"}, {"title", "Quantity"}, {"format", "number"}},
                                {{"item", "Amount"}, {"title", "Amount"}, {"format", "number"}},
                                {{"item", "OrderDate"}, {"title", "OrderDate"}, {"format", "time"}},
                                {{"item", "ShipDate"}, {"title", "ShipDate"}, {"format", "time"}},
                                {{"item", "Quantity"}, {"title", "Icon"}, {"icon", true}}});
    nsf::FixtureBuilder(dir).Build(json{
        {"databases", json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", Docs()},
                                    {"views", json::array({{{"title", "Ten"}, {"selection", "SELECT Form = \"Order\""},
                                                            {"columns", columns}}})}}})}});
    NotesWorld::SetProgramDirectory(dir);
    SetAnsiCodePage(1252);
    SetMainThread();
    InitNotes();
    StartupCoreNotesConsts();
    StartupLNUtils();
    StartupLNDataSetClasses();
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void Generate(benchmark::State& state, const TXmlDocument* model) {
  World& w = TheWorld();
  TDSAGenerationTimes sum;
  for (auto _ : state) {
    // A database object of its own each time, so every run builds the view's index like the
    // plain read below.
    TDSALNDB gen;
    gen.SetServerDB(u"", u"sales.nsf");
    TDateTime since = 0;
    if (!gen.GenerateDozoFile(w.out, since, true, model, u"Ten", 0, nullptr, nullptr, nullptr))
      state.SkipWithError("generation failed");
    const TDSAGenerationTimes& t = gen.LastGenerationTimes();
    sum.DesignRead += t.DesignRead;
    sum.ViewRead += t.ViewRead;
    sum.RowLoop += t.RowLoop;
    sum.Assembly += t.Assembly;
  }
  // Milliseconds per generation in each phase.
  const double runs = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["design_ms"] = sum.DesignRead * 1000 / runs;
  state.counters["viewread_ms"] = sum.ViewRead * 1000 / runs;
  state.counters["rowloop_ms"] = sum.RowLoop * 1000 / runs;
  state.counters["assembly_ms"] = sum.Assembly * 1000 / runs;
  state.SetItemsProcessed(int64_t(state.iterations()) * Docs());
  state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * Docs(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = PeakMB();
}

void BM_GenerateView(benchmark::State& state) { Generate(state, nullptr); }
BENCHMARK(BM_GenerateView)->Unit(benchmark::kMillisecond);

void BM_GenerateView_Model(benchmark::State& state) {
  TXmlDocument model;
  model.LoadFromUtf8("<COLUMNS_AND_FIELDS><FIELDS><FIELD LnViewField='Price' LnDataType='0'/>"
                     "<FIELD LnViewField='OrderNo' LnDataType='2'/></FIELDS><FORMULAS>"
                     "<Formula Name='Twice' Formula='Amount*2' Checked='-1' LnDataType='0'/></FORMULAS>"
                     "</COLUMNS_AND_FIELDS>");
  Generate(state, &model);
}
BENCHMARK(BM_GenerateView_Model)->Unit(benchmark::kMillisecond);

// The same entries read by NIFReadEntries in batches, each value's type word and length walked,
// on a database opened for the run: the client builds the view's index for a new handle, as it
// does for each generation above.
void BM_GenerateView_PlainReadEntries(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    const NOTEID viewId = TNotesView::FindViewNote(db.Handle(), u"Ten");
    benchmark::DoNotOptimize(bench::WalkViewEntries(db.Handle(), viewId).bytes);
    db.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Docs());
}
BENCHMARK(BM_GenerateView_PlainReadEntries)->Unit(benchmark::kMillisecond);

// What the model adds to the reading: the same entries, then each entry's document opened and
// the model's two items read from it (the formula column reads one more item of the open
// document). The model's generation compares with this beside the writer.
void BM_GenerateView_PlainReadNotes(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    const NOTEID viewId = TNotesView::FindViewNote(db.Handle(), u"Ten");
    std::vector<NOTEID> ids;
    bench::WalkViewEntries(db.Handle(), viewId, &ids);
    double sum = 0;
    for (NOTEID id : ids) {
      NOTEHANDLE note;
      if (NSFNoteOpen(db.Handle(), id, 0, &note)) std::abort();
      double price = 0, number = 0;
      NSFItemGetNumber(note, "Price", &price);
      NSFItemGetNumber(note, "OrderNo", &number);
      sum += price + number;
      NSFNoteClose(note);
    }
    benchmark::DoNotOptimize(sum);
    db.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Docs());
}
BENCHMARK(BM_GenerateView_PlainReadNotes)->Unit(benchmark::kMillisecond);

// Values of the same kinds and count written straight into the writer.
void BM_GenerateView_PlainWriter(benchmark::State& state) {
  World& w = TheWorld();
  const int rows = Docs();
  for (auto _ : state) {
    auto wr = TDozoWriter::CreateFile(Utf8ToWide(w.out), deUtf16LE);
    for (const char* n : {"Customer", "Region", "Product"}) wr->AddFieldDef(n, dzWideString);
    wr->AddFieldDef("Tags", dzMvWideString);
    wr->AddFieldDef("Discounts", dzMvWideString);
    wr->AddFieldDef("Quantity", dzFloat);
    wr->AddFieldDef("Amount", dzFloat);
    wr->AddFieldDef("OrderDate", dzDateTime);
    wr->AddFieldDef("ShipDate", dzDateTime);
    wr->AddFieldDef("Icon", dzString);
    wr->AddFieldDef("DSANoteID", dzInteger)->SetHasLinks(true);
    wr->WriteHeader();
    const Variant list = VarArrayOf({Variant(u"priority"), Variant(u"web")});
    for (int r = 0; r < rows; ++r) {
      wr->AddWideString(u"Customer " + Utf8ToWide(std::to_string(r % 500)));
      wr->AddWideString(u"North");
      wr->AddWideString(u"Widget");
      wr->AddVariantArray(list);
      wr->AddVariantArray(list);
      wr->AddFloat(r % 17);
      wr->AddFloat(r * 1.25);
      wr->AddDateTime(45000.5 + r % 365);
      wr->AddDateTime(45003.5 + r % 365);
      wr->AddString("12");
      const AnsiString link = DSANoteIDText(uint32_t(4 * r + 4));
      wr->AddInteger(-1, &link);
      wr->PostRecord();
    }
    wr->Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_GenerateView_PlainWriter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
