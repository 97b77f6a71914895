// A download over loopback through the HTTP helpers (into a file stream) and through the cached
// URL loader (into a file, plus its cache copy), beside a plain libcurl transfer into a file.
// DOZO_BENCH_NET_MB sets the size (default 4; 100 for the full measurement). Counters: MB/s and
// the peak resident memory of the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "NetHttp.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "RtlStreams.h"
#include "qelInet.h"
#include "qelURLConn.h"

using namespace dozo;

namespace {

int64_t Bytes() {
  const char* mb = std::getenv("DOZO_BENCH_NET_MB");
  return (mb ? std::atoll(mb) : 4) << 20;
}

struct TWorld {
  TWorld() : folder("dozo-bench-net") {
    StartupNet();
    TNetSettings s;
    s.UseEnvironmentProxy = false;
    SetNetSettings(s);
    testnet::TTestAnswer a;
    a.GeneratedBytes = Bytes();
    a.ChunkSize = 1 << 16;
    server.Route("/big.bin", a);
  }
  bench::TBenchFolder folder;
  testnet::TLoopbackServer server;
};

TWorld& World() {
  static TWorld world;
  return world;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * Bytes());
  state.counters["peak_MB"] = PeakMB();
}

size_t ToFile(char* data, size_t size, size_t n, void* file) { return std::fwrite(data, size, n, static_cast<FILE*>(file)); }

void BM_PlainCurlToFile(benchmark::State& state) {
  TWorld& w = World();
  const std::string url = w.server.BaseURL() + "/big.bin";
  const std::string out = w.folder.Path() + "/curl.bin";
  ResetPeak();
  for (auto _ : state) {
    FILE* f = std::fopen(out.c_str(), "wb");
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    if (curl_easy_perform(c) != CURLE_OK) state.SkipWithError("curl failed");
    curl_easy_cleanup(c);
    std::fclose(f);
  }
  Finish(state);
}
BENCHMARK(BM_PlainCurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetIntoStreamToFile(benchmark::State& state) {
  TWorld& w = World();
  const std::string out = w.folder.Path() + "/inet.bin";
  ResetPeak();
  for (auto _ : state) {
    TFileStream f(Utf8ToWide(out), fmCreate);
    if (!qelInet::GetIntoStream(nullptr, "127.0.0.1", "big.bin", false, false, w.server.Port(), f, "", ""))
      state.SkipWithError("GetIntoStream failed");
  }
  Finish(state);
}
BENCHMARK(BM_GetIntoStreamToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_URLConnGetURL(benchmark::State& state) {
  TWorld& w = World();
  const std::string out = w.folder.Path() + "/conn.bin";
  const std::string url = w.server.BaseURL() + "/big.bin";
  ResetPeak();
  for (auto _ : state) {
    TQELURLConn loader(nullptr, nullptr, "", w.folder.Path() + "/OBCache/");  // a new, empty cache
    loader.OnMessage = [](const WideString&) {};
    if (!loader.GetURL(url, out)) state.SkipWithError("GetURL failed");
    state.PauseTiming();
    std::filesystem::remove_all(w.folder.Path() + "/OBCache");  // each cache copy is the size of the file
    state.ResumeTiming();
  }
  Finish(state);
}
BENCHMARK(BM_URLConnGetURL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
