// Storing a generated data file in the cache database and restoring it, beside a plain copy of
// the same file. Size in MB: DOZO_BENCH_CACHE_MB (default 4; 100 for the full measure). The
// counter peak_rss_MB is the process's peak resident size after the run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlTempFolder.h"
#include "uCoreNotesConsts.h"
#include "uDSACacheDozo.h"
#include "uDSA_LnConnectionMgr.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

size_t SizeMB() {
  const char* v = std::getenv("DOZO_BENCH_CACHE_MB");
  return v ? size_t(std::max(1, std::atoi(v))) : 4;
}

double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

struct World {
  fs::path dir;
  std::string source;
  TobLNConnectionManager manager;
  World() {
    dir = fs::temp_directory_path() / ("cachebench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tmp");
    nsf::FixtureBuilder(dir.string())
        .Build(nlohmann::ordered_json{
            {"user", "Ann Lee/Acme"},
            {"databases", nlohmann::ordered_json::array({{{"path", "DSRudovidid4\\DSASmartViews.nsf"}}})}});
    NotesWorld::SetProgramDirectory(dir.string());
    NotesInit();
    OverridePrivateTempBase((dir / "tmp").string());
    StartupCoreNotesConsts();
    SetConnectionManager(&manager);
    source = (dir / "source.dozo").string();
    std::ofstream out(source, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u) >> 13);
    for (size_t mb = 0; mb < SizeMB(); ++mb) out.write(block.data(), std::streamsize(block.size()));
  }
  ~World() {
    SetConnectionManager(nullptr);
    DeleteCacheTempFiles();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_CacheStoreAndRestore(benchmark::State& state) {
  World& w = TheWorld();
  int n = 0;
  for (auto _ : state) {
    const WideString view = u"V" + Utf8ToWide(std::to_string(n++));
    if (!SaveCachedDozo(w.source, u"", u"db.nsf", Now(), view)) state.SkipWithError("store failed");
    AnsiString layout, data;
    TDateTime t = 0;
    if (!GetTheCachedDozoDetails(u"", u"db.nsf", view, layout, t, data)) state.SkipWithError("restore failed");
    fs::remove(data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SizeMB() << 20));
  state.counters["peak_rss_MB"] = PeakMB();
}

void BM_PlainCopyTwice(benchmark::State& state) {
  World& w = TheWorld();
  const fs::path a = w.dir / "copy1.dozo", b = w.dir / "copy2.dozo";
  for (auto _ : state) {
    fs::copy_file(w.source, a, fs::copy_options::overwrite_existing);
    fs::copy_file(a, b, fs::copy_options::overwrite_existing);
    fs::remove(a);
    fs::remove(b);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SizeMB() << 20));
  state.counters["peak_rss_MB"] = PeakMB();
}

}  // namespace

BENCHMARK(BM_PlainCopyTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheStoreAndRestore)->Unit(benchmark::kMillisecond);
