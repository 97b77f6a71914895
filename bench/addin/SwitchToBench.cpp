// Reading the favourites file: LoadSwitchTo of DOZO_ADDIN_BENCH_FAVORITES favourites (default
// 100; full 1,000) beside reading the same file with the XML layer in a plain loop (load, walk
// every Favorite, take its three attributes) in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AddinBench.h"
#include "MorClasses.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uDSASwitchTo.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int Favorites() { return bench::EnvCount("DOZO_ADDIN_BENCH_FAVORITES", 100); }

struct World {
  bench::TBenchFolder folder{"addinswitchtobench"};
  World() {
    bench::MakeClientWorld(folder, json{{"databases", json::array({{{"path", "sales.nsf"}}})}});
    bench::StartClient(false);
    TWideStringList servers, dbs, captions;
    for (int i = 0; i < Favorites(); ++i) {
      servers.Add(i % 3 ? u"" : u"Srv/Dozo");
      dbs.Add(u"apps\\db" + Utf8ToWide(std::to_string(i)) + u".nsf");
      captions.Add(i % 2 ? WideString() : u"Database " + Utf8ToWide(std::to_string(i)));
    }
    SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &servers, &dbs, &captions);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_LoadSwitchTo(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    TWideStringList servers, dbs, captions;
    if (!LoadSwitchTo(u"", u"sales.nsf", nullptr, &servers, &dbs, &captions) || dbs.Count() != Favorites())
      std::abort();
    benchmark::DoNotOptimize(captions.Get(0));
  }
  state.SetItemsProcessed(state.iterations() * Favorites());
}

void BM_PlainXmlFavoritesWalk(benchmark::State& state) {
  TheWorld();
  const std::string file = SwitchToFileName();
  for (auto _ : state) {
    TXmlDocument doc;
    doc.LoadFromFile(file);
    TWideStringList servers, dbs, captions;
    for (const TXmlNode& f : doc.DocumentElement().GetElementsByTagName(u"Favorite")) {
      servers.Add(f.GetAttribute(u"Name"));
      dbs.Add(f.GetAttribute(u"DB"));
      captions.Add(f.GetAttribute(u"DisplayName"));
    }
    if (dbs.Count() != Favorites()) std::abort();
    benchmark::DoNotOptimize(captions.Get(0));
  }
  state.SetItemsProcessed(state.iterations() * Favorites());
}

}  // namespace

BENCHMARK(BM_LoadSwitchTo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainXmlFavoritesWalk)->Unit(benchmark::kMicrosecond);
