// The Notes-side frame's open road on the demo world, each beside its peer in the same run:
// - the first open of "By Region" (generation on the worker, the data file opened in the frame,
//   the load's after-work) beside the generation alone (GenerateViewDozoFile);
// - the second open (from the cache) beside a plain copy of the restored cached file;
// - PackReport of the generated data file and a layout beside zipping both at level 1 directly;
//   again for a data file of DOZO_LNOBA_PACK_ROWS rows (default 1,000,000) written directly.
// DOZO_LNOBA_BENCH_ORDERS orders (default 20,000; full 100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/BenchFolder.h"
#include "NotesApi.h"
#include "NotesFixture.h"
// --- issue-76b: cold view indexes ---
#include "NotesViews.h"
// --- end issue-76b ---
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "SRF_Writer.h"
#include "ZipArchive.h"
#include "uCoreCommonConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSALNDB.h"
#include "uDSAStartup.h"
#include "uMainLNForm.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

int Orders() {
  const char* s = std::getenv("DOZO_LNOBA_BENCH_ORDERS");
  return s && *s ? std::atoi(s) : 20000;
}

class TQuietDialogs : public IDialogService {
 public:
  int MessageBox(const WideString&, const WideString&, uint32_t flags) override { return DefaultMessageBoxAnswer(flags); }
};

struct World {
  bench::TBenchFolder folder{"lnobabench"};
  bench::TBenchFolder temp{"lnobatemp"};
  World() {
    nsf::FixtureBuilder(folder.Path()).Build(nsf::DemoWorldDescription(Orders()));
    NotesWorld::SetProgramDirectory(folder.Path());
    SetAnsiCodePage(1252);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetMainThread();
    EnsureUiApplication();
    if (NotesInit()) std::abort();
    StartupDSAddin();
    SetDialogs(std::make_shared<TQuietDialogs>());
  }
  TLnObaServices Services() const {
    TLnObaServices s;
    s.TempRoot = temp.Path() + "/";
    return s;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// --- issue-76b: cold view indexes ---
// View indexes are kept for the process; a real open is a new launch, so every timed open and
// generation starts without them.
void ColdIndexes(benchmark::State& state) {
  state.PauseTiming();
  nsf::ClearSharedViewIndexes();
  state.ResumeTiming();
}
// --- end issue-76b ---

void BM_FirstOpenByRegion(benchmark::State& state) {
  World& w = TheWorld();
  DSaConsts().ExternalLaunch = true;  // always generates
  for (auto _ : state) {
    ColdIndexes(state);  // issue-76b
    TfrmMainLNForm form(0, w.Services());
    form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
    if (!form.Frame()->Loaded()) std::abort();
  }
  DSaConsts().ExternalLaunch = false;
}
BENCHMARK(BM_FirstOpenByRegion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenerationAlone(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    ColdIndexes(state);  // issue-76b
    WideString file;
    GenerateViewDozoFile(u"", u"sales.nsf", u"By Region", file, nullptr, nullptr, nullptr);
    if (file.empty() || !fs::exists(WideToUtf8(file))) std::abort();
    fs::remove(WideToUtf8(file));
  }
}
BENCHMARK(BM_GenerationAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SecondOpenFromTheCache(benchmark::State& state) {
  World& w = TheWorld();
  DSaConsts().ExternalLaunch = false;
  {
    TfrmMainLNForm form(0, w.Services());
    form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");  // makes the cache entry
  }
  for (auto _ : state) {
    ColdIndexes(state);  // issue-76b
    TfrmMainLNForm form(0, w.Services());
    form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
    if (!form.Frame()->Loaded()) std::abort();
  }
}
BENCHMARK(BM_SecondOpenFromTheCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainCopyOfTheCachedFile(benchmark::State& state) {
  World& w = TheWorld();
  AnsiString layout, data;
  TDateTime at = 0;
  if (!GetTheCachedDozoDetails(u"", u"sales.nsf", u"By Region", layout, at, data)) std::abort();
  const std::string target = w.temp.Path() + "/copy.dozo";
  for (auto _ : state) {
    fs::copy_file(data, target, fs::copy_options::overwrite_existing);
    benchmark::DoNotOptimize(fs::file_size(target));
  }
}
BENCHMARK(BM_PlainCopyOfTheCachedFile)->Unit(benchmark::kMillisecond)->Iterations(3);

struct PackFiles {
  std::string data, layout;
  PackFiles() {
    World& w = TheWorld();
    WideString file;
    GenerateViewDozoFile(u"", u"sales.nsf", u"All", file, nullptr, nullptr, nullptr);
    data = w.temp.Path() + "/Kelvra/pack.dozo";
    fs::create_directories(w.temp.Path() + "/Kelvra");
    fs::rename(WideToUtf8(file), data);
    layout = w.temp.Path() + "/pack.obwl";
    std::ofstream(layout) << "<LAYOUT><COLUMNS/></LAYOUT>";
  }
};
PackFiles& ThePackFiles() {
  static PackFiles p;
  return p;
}

void BM_PackReport(benchmark::State& state) {
  World& w = TheWorld();
  PackFiles& p = ThePackFiles();
  TfrmMainLNForm form(0, w.Services());
  for (auto _ : state) {
    if (form.Frame()->PackReport(p.data, p.layout).empty()) std::abort();
  }
  state.counters["bytes"] = double(fs::file_size(p.data));
}
BENCHMARK(BM_PackReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZipBothFilesAtLevel1(benchmark::State& state) {
  World& w = TheWorld();
  PackFiles& p = ThePackFiles();
  const std::string zipFile = w.temp.Path() + "/direct.obwr";
  // The frame of the packing benchmark took the layout along as one of its temporaries.
  std::ofstream(p.layout) << "<LAYOUT><COLUMNS/></LAYOUT>";
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(zipFile, ec);
    TZipArchive zip;
    zip.Open(zipFile, true);
    zip.AddFileAtLevel("__report__/gridquery.dozo", p.data, 1);
    zip.AddFileAtLevel("__report__/layout.obwl", p.layout, 1);
    zip.Commit();
  }
}
BENCHMARK(BM_ZipBothFilesAtLevel1)->Unit(benchmark::kMillisecond)->Iterations(5);

int PackRows() {
  const char* s = std::getenv("DOZO_LNOBA_PACK_ROWS");
  return s && *s ? std::atoi(s) : 1000000;
}

// A data file of PackRows() order rows in its own folder, gone with the benchmark's world (the
// packages beside it are large).
struct BigPackFiles {
  bench::TBenchFolder folder{"lnobapack"};
  std::string data, layout;
  BigPackFiles() {
    TheWorld();
    fs::create_directories(folder.Path() + "/Kelvra");
    data = folder.Path() + "/Kelvra/big.dozo";
    layout = folder.Path() + "/big.obwl";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(data), deUtf16LE);
    w->AddFieldDef("Order", dzInteger);
    w->AddFieldDef("Customer", dzWideString);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("Product", dzWideString);
    w->AddFieldDef("Amount", dzFloat);
    w->WriteHeader();
    const char16_t* regions[] = {u"North", u"South", u"East", u"West", u"Zentral"};
    uint32_t x = 12345;
    for (int r = 0, n = PackRows(); r < n; ++r) {
      x = x * 1103515245 + 12345;
      w->AddInteger(r);
      w->AddWideString(u"Customer " + W(std::to_string((x >> 8) % 5000)));
      w->AddWideString(regions[(x >> 4) % 5]);
      w->AddWideString(u"Product " + W(std::to_string((x >> 12) % 300)));
      w->AddFloat(static_cast<double>(x % 100000) / 100.0);
      w->PostRecord();
    }
    w->Close();
  }
  void WriteLayout() const { std::ofstream(layout) << "<LAYOUT><COLUMNS/></LAYOUT>"; }
};
BigPackFiles& TheBigPackFiles() {
  static BigPackFiles p;
  return p;
}

void BM_PackReport1M(benchmark::State& state) {
  World& w = TheWorld();
  BigPackFiles& p = TheBigPackFiles();
  {
    TfrmMainLNForm form(0, w.Services());
    for (auto _ : state) {
      p.WriteLayout();  // the frame takes the layout along as one of its temporaries
      if (form.Frame()->PackReport(p.data, p.layout).empty()) std::abort();
    }
  }  // the frame deletes its package
  state.counters["rows"] = PackRows();
  state.counters["bytes"] = double(fs::file_size(p.data));
}
BENCHMARK(BM_PackReport1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipBothFilesAtLevel1_1M(benchmark::State& state) {
  BigPackFiles& p = TheBigPackFiles();
  const std::string zipFile = p.folder.Path() + "/direct.obwr";
  p.WriteLayout();
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(zipFile, ec);
    TZipArchive zip;
    zip.Open(zipFile, true);
    zip.AddFileAtLevel("__report__/gridquery.dozo", p.data, 1);
    zip.AddFileAtLevel("__report__/layout.obwl", p.layout, 1);
    zip.Commit();
  }
  std::error_code ec;
  fs::remove(zipFile, ec);
}
BENCHMARK(BM_ZipBothFilesAtLevel1_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
