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

#include "AddinBench.h"
#include "NotesViews.h"
#include "SRF_Writer.h"
#include "ZipArchive.h"
#include "uCoreCommonConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSALNDB.h"
#include "uMainLNForm.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

int Orders() { return bench::EnvCount("DOZO_LNOBA_BENCH_ORDERS", 20000); }

using World = bench::TAddinWorld;

World& TheWorld() {
  static World w("lnoba", nsf::DemoWorldDescription(Orders()));
  return w;
}

// View indexes are kept for the process; a real open is a new launch, so every timed open and
// generation starts without them.
void ColdIndexes(benchmark::State& state) {
  state.PauseTiming();
  nsf::ClearSharedViewIndexes();
  state.ResumeTiming();
}

void BM_FirstOpenByRegion(benchmark::State& state) {
  World& w = TheWorld();
  DSaConsts().ExternalLaunch = true;  // always generates
  for (auto _ : state) {
    ColdIndexes(state);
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
    ColdIndexes(state);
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
    ColdIndexes(state);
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

// A data file and a layout to pack. The frame takes the layout along as one of its temporaries:
// each benchmark writes it again first.
struct TPackFiles {
  std::string data, layout;
  void WriteLayout() const { std::ofstream(layout) << "<LAYOUT><COLUMNS/></LAYOUT>"; }
};

// PackReport of the files by one frame, again each round; the package goes with the frame.
void PackThroughTheFrame(benchmark::State& state, const TPackFiles& p) {
  World& w = TheWorld();
  p.WriteLayout();
  TfrmMainLNForm form(0, w.Services());
  for (auto _ : state) {
    if (form.Frame()->PackReport(p.data, p.layout).empty()) std::abort();
  }
  state.counters["bytes"] = double(fs::file_size(p.data));
}

// The peer: both files zipped at level 1 straight into a new package, again each round.
void ZipBothAtLevel1(benchmark::State& state, const TPackFiles& p, const std::string& zipFile) {
  p.WriteLayout();
  std::error_code ec;
  for (auto _ : state) {
    fs::remove(zipFile, ec);
    TZipArchive zip;
    zip.Open(zipFile, true);
    zip.AddFileAtLevel("__report__/gridquery.dozo", p.data, 1);
    zip.AddFileAtLevel("__report__/layout.obwl", p.layout, 1);
    zip.Commit();
  }
  fs::remove(zipFile, ec);
}

// The generated data of "All", where the frame keeps its data files.
struct PackFiles : TPackFiles {
  PackFiles() {
    World& w = TheWorld();
    WideString file;
    GenerateViewDozoFile(u"", u"sales.nsf", u"All", file, nullptr, nullptr, nullptr);
    data = w.temp.Path() + "/Kelvra/pack.dozo";
    fs::create_directories(w.temp.Path() + "/Kelvra");
    fs::rename(WideToUtf8(file), data);
    layout = w.temp.Path() + "/pack.obwl";
  }
};
PackFiles& ThePackFiles() {
  static PackFiles p;
  return p;
}

void BM_PackReport(benchmark::State& state) { PackThroughTheFrame(state, ThePackFiles()); }
BENCHMARK(BM_PackReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZipBothFilesAtLevel1(benchmark::State& state) {
  ZipBothAtLevel1(state, ThePackFiles(), TheWorld().temp.Path() + "/direct.obwr");
}
BENCHMARK(BM_ZipBothFilesAtLevel1)->Unit(benchmark::kMillisecond)->Iterations(5);

int PackRows() { return bench::EnvCount("DOZO_LNOBA_PACK_ROWS", 1000000); }

// A data file of PackRows() order rows in its own folder, gone with the benchmark's world (the
// packages beside it are large).
struct BigPackFiles : TPackFiles {
  bench::TBenchFolder folder{"lnobapack"};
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
};
BigPackFiles& TheBigPackFiles() {
  static BigPackFiles p;
  return p;
}

void BM_PackReport1M(benchmark::State& state) {
  PackThroughTheFrame(state, TheBigPackFiles());
  state.counters["rows"] = PackRows();
}
BENCHMARK(BM_PackReport1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipBothFilesAtLevel1_1M(benchmark::State& state) {
  ZipBothAtLevel1(state, TheBigPackFiles(), TheBigPackFiles().folder.Path() + "/direct.obwr");
}
BENCHMARK(BM_ZipBothFilesAtLevel1_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
