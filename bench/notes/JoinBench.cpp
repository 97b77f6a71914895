// The join of a base and a link data file of N rows each, on one key (an integer) and on two
// keys (an integer and a text), beside the same join indexed by a plain std::unordered_multimap
// over the same key values in the same run; and the merge of a base file of N rows with a delta
// of N / 10 rows beside a plain loop that does the same with a std::unordered_set of keys.
//
// Each join is timed twice: whole (reading both files, indexing, writing the joined file), and
// its index alone (building over the link file, then probing every base row). Counters: rows/s
// (base rows) and the peak of heap bytes in use during one run.
//
// N comes from DOZO_JOIN_BENCH_ROWS (default 5,000 so that CI stays short); measure with
// DOZO_JOIN_BENCH_ROWS=100000.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchHeap.h"
#include "DatafileStartup.h"
#include "Dozo_Utils.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "uDSAMailMerge.h"

using dozo::bench::gLive;
using dozo::bench::gPeak;

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_JOIN_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 5000;
}

std::string Folder() { return PrivateTempFolder() + "/join-bench-" + std::to_string(::getpid()); }

// Base: Key (r), Group ("g" + r % 7), Name; link: the same keys in a shuffled order, Item.
// Every base row has exactly one partner.
struct JoinFiles {
  int rows = Rows();
  std::string folder = Folder();
  std::string base = folder + "/base.dozo";
  std::string baseCopy = folder + "/base-copy.dozo";
  std::string link = folder + "/link.dozo";

  JoinFiles() {
    StartupDatafileLibrary();
    std::filesystem::create_directories(folder);
    std::vector<int32_t> perm(static_cast<size_t>(rows));
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(7));
    auto write = [&](const std::string& path, bool isLink) {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("Key", dzInteger);
      w->AddFieldDef("Group", dzString);
      w->AddFieldDef(isLink ? "Item" : "Name", isLink ? dzInteger : dzString);
      w->WriteHeader();
      for (int r = 0; r < rows; ++r) {
        const int32_t k = isLink ? perm[static_cast<size_t>(r)] : r;
        w->AddInteger(k);
        w->AddString("g" + std::to_string(k % 7));
        if (isLink) w->AddInteger(r);
        else w->AddString("name " + std::to_string(r));
        w->PostRecord();
      }
      w->Close();
    };
    write(baseCopy, false);
    write(link, true);
  }
  ~JoinFiles() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

JoinFiles& Files() {
  static JoinFiles files;
  return files;
}

std::vector<AnsiString> Keys(int n) { return n == 1 ? std::vector<AnsiString>{"Key"} : std::vector<AnsiString>{"Key", "Group"}; }

void Finish(benchmark::State& state, int64_t peak, int64_t rows) {
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

// ---- whole joins ----------------------------------------------------------------------------

void BM_JoinDozoFiles(benchmark::State& state) {
  JoinFiles& f = Files();
  const int keys = static_cast<int>(state.range(0));
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(f.baseCopy, f.base, std::filesystem::copy_options::overwrite_existing);
    const int64_t before = gLive.load();
    gPeak.store(before);
    state.ResumeTiming();
    AnsiString result;
    JoinDozoFiles(f.base, f.link, Keys(keys), result, {}, "Link_", Keys(keys));
    state.PauseTiming();
    peak = std::max<int64_t>(peak, gPeak.load() - before);
    std::filesystem::remove(result);
    state.ResumeTiming();
  }
  Finish(state, peak, f.rows);
}
BENCHMARK(BM_JoinDozoFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The key of a row as the multimap holds it: the integer, and the upper-cased text for two keys
// (the join compares texts ignoring case).
struct PeerKey {
  int32_t a;
  std::string b;
  bool operator==(const PeerKey&) const = default;
};
struct PeerHash {
  size_t operator()(const PeerKey& k) const { return std::hash<int32_t>()(k.a) * 31 + std::hash<std::string>()(k.b); }
};

PeerKey KeyOf(TDozoReader& r, int32_t row, int keys) {
  PeerKey k{r.GetValue(row, 0, WholeValuePosition).AsInteger(), {}};
  if (keys == 2) k.b = UpperCase(r.GetValue(row, 1, WholeValuePosition).AsString);
  return k;
}

using PeerIndex = std::unordered_multimap<PeerKey, int32_t, PeerHash>;

PeerIndex BuildPeerIndex(TDozoReader& link, int keys) {
  PeerIndex index;
  for (int32_t r = 0; r < link.GetRecordCount(); ++r) index.emplace(KeyOf(link, r, keys), r);
  return index;
}

// The link rows that match one base row, in file order.
void PeerRows(const PeerIndex& index, TDozoReader& base, int32_t r, int keys, std::vector<int32_t>& rows) {
  auto [lo, hi] = index.equal_range(KeyOf(base, r, keys));
  rows.clear();
  for (auto it = lo; it != hi; ++it) rows.push_back(it->second);
  std::sort(rows.begin(), rows.end());
}

void BM_UnorderedMultimapJoin(benchmark::State& state) {
  JoinFiles& f = Files();
  const int keys = static_cast<int>(state.range(0));
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    auto base = TDozoReader::CreateFromFile(Utf8ToWide(f.baseCopy));
    auto link = TDozoReader::CreateFromFile(Utf8ToWide(f.link));
    const PeerIndex index = BuildPeerIndex(*link, keys);
    const std::string out = f.folder + "/peer.dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(out), base->Encoding());
      w->AddFieldDef("Key", dzInteger);
      w->AddFieldDef("Group", dzString);
      w->AddFieldDef("Name", dzString);
      if (keys == 1) w->AddFieldDef("Link_Group1", dzString);
      w->AddFieldDef("Link_Item", dzInteger);
      w->WriteHeader();
      std::vector<int32_t> rows;
      for (int32_t r = 0; r < base->GetRecordCount(); ++r) {
        PeerRows(index, *base, r, keys, rows);
        for (int32_t l : rows) {
          for (int32_t c = 0; c < 3; ++c) w->CopyValue(*base, r, c);
          if (keys == 1) w->CopyValue(*link, l, 1);
          w->CopyValue(*link, l, 2);
          w->PostRecord();
        }
      }
      w->Close();
    }
    peak = std::max<int64_t>(peak, gPeak.load() - before);
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  Finish(state, peak, f.rows);
}
BENCHMARK(BM_UnorderedMultimapJoin)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- the index alone -------------------------------------------------------------------------

void BM_JoinIndexOnly(benchmark::State& state) {
  JoinFiles& f = Files();
  const int keys = static_cast<int>(state.range(0));
  auto base = TDozoReader::CreateFromFile(Utf8ToWide(f.baseCopy));
  auto link = TDozoReader::CreateFromFile(Utf8ToWide(f.link));
  const std::vector<int32_t> fields = keys == 1 ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1};
  int64_t peak = 0, matches = 0;
  for (auto _ : state) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    std::unique_ptr<TDozoTree> index = BuildJoinIndex(*link, fields);
    std::vector<TDozoVariant> values(fields.size());
    TRecNumbers rows;
    for (int32_t r = 0; r < base->GetRecordCount(); ++r) {
      for (size_t k = 0; k < fields.size(); ++k) values[k] = base->GetValue(r, fields[k], WholeValuePosition);
      if (FindJoinRows(*index, values, rows)) matches += static_cast<int64_t>(rows.size());
    }
    peak = std::max<int64_t>(peak, gPeak.load() - before);
  }
  benchmark::DoNotOptimize(matches);
  Finish(state, peak, f.rows);
}
BENCHMARK(BM_JoinIndexOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_UnorderedMultimapIndexOnly(benchmark::State& state) {
  JoinFiles& f = Files();
  const int keys = static_cast<int>(state.range(0));
  auto base = TDozoReader::CreateFromFile(Utf8ToWide(f.baseCopy));
  auto link = TDozoReader::CreateFromFile(Utf8ToWide(f.link));
  int64_t peak = 0, matches = 0;
  for (auto _ : state) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    const PeerIndex index = BuildPeerIndex(*link, keys);
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < base->GetRecordCount(); ++r) {
      PeerRows(index, *base, r, keys, rows);
      matches += static_cast<int64_t>(rows.size());
    }
    peak = std::max<int64_t>(peak, gPeak.load() - before);
  }
  benchmark::DoNotOptimize(matches);
  Finish(state, peak, f.rows);
}
BENCHMARK(BM_UnorderedMultimapIndexOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- merge -----------------------------------------------------------------------------------

// Base of N documents (keys "D" + r), delta of N / 10: every other one replaces a base document,
// the rest are new.
struct MergeFiles {
  int rows = Rows();
  int deltaRows = std::max(1, Rows() / 10);
  std::string folder = Folder() + "-merge";
  std::string base = folder + "/base.dozo";
  std::string delta = folder + "/delta.dozo";
  std::string out = folder + "/out.dozo";

  MergeFiles() {
    StartupDatafileLibrary();
    std::filesystem::create_directories(folder);
    auto write = [](const std::string& path, int n, auto keyOf) {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("Name", dzString);
      w->AddFieldDef("Amount", dzFloat);
      w->AddFieldDef("DSANoteID", dzInteger)->SetHasLinks(true);
      w->WriteHeader();
      for (int r = 0; r < n; ++r) {
        const int id = keyOf(r);
        const AnsiString key = "D" + std::to_string(id);
        w->AddString("name " + std::to_string(id));
        w->AddFloat(r * 0.5);
        w->AddInteger(-1, &key);
        w->PostRecord();
      }
      w->Close();
    };
    write(base, rows, [](int r) { return r; });
    write(delta, deltaRows, [this](int r) { return r % 2 ? rows + r : r * 7 % rows; });
  }
  ~MergeFiles() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

MergeFiles& Merge() {
  static MergeFiles files;
  return files;
}

void BM_MailMerge(benchmark::State& state) {
  MergeFiles& f = Merge();
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    MailMerge(f.out, f.base, f.delta, "");
    peak = std::max<int64_t>(peak, gPeak.load() - before);
  }
  Finish(state, peak, f.rows + f.deltaRows);
}
BENCHMARK(BM_MailMerge)->Unit(benchmark::kMillisecond);

// The same merge written as a plain loop: the keys of the delta in a std::unordered_set.
void BM_PlainLoopMerge(benchmark::State& state) {
  MergeFiles& f = Merge();
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    auto delta = TDozoReader::CreateFromFile(Utf8ToWide(f.delta));
    auto base = TDozoReader::CreateFromFile(Utf8ToWide(f.base));
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(f.out), base->Encoding());
      w->CopyFieldDefs(*base);
      w->WriteHeader();
      std::unordered_set<std::string> replaced;
      for (int32_t r = 0; r < delta->GetRecordCount(); ++r) {
        for (int32_t c = 0; c < 3; ++c) w->CopyValue(*delta, r, c);
        replaced.insert(delta->GetLinkText(r, 2));
        w->PostRecord();
      }
      for (int32_t r = 0; r < base->GetRecordCount(); ++r) {
        if (replaced.count(base->GetLinkText(r, 2))) continue;
        for (int32_t c = 0; c < 3; ++c) w->CopyValue(*base, r, c);
        w->PostRecord();
      }
      w->Close();
    }
    peak = std::max<int64_t>(peak, gPeak.load() - before);
  }
  Finish(state, peak, f.rows + f.deltaRows);
}
BENCHMARK(BM_PlainLoopMerge)->Unit(benchmark::kMillisecond);

}  // namespace
