// Attaching a file to a new document, saving it and extracting it again through the stand-in,
// beside plain file copies of the same bytes (the least any store has to do: write them in and
// read them out). The peak resident memory is reported beside the file's size.
// Size: DOZO_BENCH_ATTACH_MB megabytes (default 4 so that the CI's one short run stays small; the
// figures quoted in reports use 100).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NotesApi.h"
#include "../support/BenchFolder.h"
#include "NotesFixture.h"
#include "NotesWorld.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {
uint64_t Bytes() {
  const char* e = std::getenv("DOZO_BENCH_ATTACH_MB");
  long n = e ? std::atol(e) : 0;
  return uint64_t(n > 0 ? n : 4) << 20;
}

struct World {
  bench::TBenchFolder folder{"nsfattachbench"};
  const std::string& dir = folder.Path();
  std::string source;
  World() {
    NotesWorld::SetProgramDirectory(dir);
    nsf::FixtureBuilder(dir).Build(json{{"databases", json::array({{{"path", "files.nsf"}}})}});
    if (NotesInit()) std::abort();
    source = dir + "/source.bin";
    std::FILE* f = std::fopen(source.c_str(), "wb");
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
    for (uint64_t done = 0; done < Bytes(); done += block.size())
      std::fwrite(block.data(), 1, size_t(std::min<uint64_t>(block.size(), Bytes() - done)), f);
    std::fclose(f);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void BM_AttachSaveExtract(benchmark::State& state) {
  World& w = TheWorld();
  DBHANDLE db;
  if (NSFDbOpen("files.nsf", &db)) std::abort();
  std::string out = w.dir + "/out.bin";
  double before = PeakMegabytes();
  for (auto _ : state) {
    NOTEHANDLE note;
    if (NSFNoteCreate(db, &note) || NSFNoteAttachFile(note, "$FILE", 5, w.source.c_str(), "source.bin", 1) ||
        NSFNoteUpdate(note, 0))
      std::abort();
    BLOCKID item;
    if (!MailGetMessageAttachmentInfo(note, 0, &item, nullptr, 0, nullptr, nullptr, nullptr, nullptr)) std::abort();
    if (NSFNoteExtractFile(note, item, out.c_str(), nullptr)) std::abort();
    NOTEID id;
    NSFNoteGetInfo(note, noteinfo::Id, &id);
    NSFNoteClose(note);
    NSFNoteDelete(db, id, 0);  // keeps the file from growing over the iterations
  }
  NSFDbClose(db);
  state.counters["file_MB"] = double(Bytes() >> 20);
  state.counters["peak_growth_MB"] = PeakMegabytes() - before;  // resident high-water mark gained
  state.SetBytesProcessed(int64_t(state.iterations() * Bytes()));
}
BENCHMARK(BM_AttachSaveExtract)->Unit(benchmark::kMillisecond);

// The same bytes copied into a file and out again.
void BM_AttachSaveExtract_PlainCopy(benchmark::State& state) {
  World& w = TheWorld();
  std::string in = w.dir + "/copy-in.bin", out = w.dir + "/copy-out.bin";
  for (auto _ : state) {
    fs::copy_file(w.source, in, fs::copy_options::overwrite_existing);
    fs::copy_file(in, out, fs::copy_options::overwrite_existing);
  }
  state.counters["file_MB"] = double(Bytes() >> 20);
  state.SetBytesProcessed(int64_t(state.iterations() * Bytes()));
}
BENCHMARK(BM_AttachSaveExtract_PlainCopy)->Unit(benchmark::kMillisecond);
}  // namespace
