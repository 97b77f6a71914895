// The client object layer beside plain loops doing the same work in the same run:
//   - decoding summary values into Variants (ItemValueToVariant) beside a switch over the bytes;
//   - filling the collections' value table row by row beside vectors of Variants;
//   - LMBCS -> wide text beside a direct UTF-8 decode;
//   - evaluating a formula per document beside one compiled formula run by the raw calls.
// Sizes: DOZO_NOTES_BENCH_VALUES (default 20,000; full 1,000,000), DOZO_NOTES_BENCH_TEXT_KB
// (default 256; full 16,384) and DOZO_NOTES_BENCH_DOCS (default 500; full 100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "../support/BenchFolder.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "qelLNCache.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

size_t EnvSize(const char* name, size_t def) {
  const char* s = std::getenv(name);
  return s && *s ? size_t(std::strtoull(s, nullptr, 10)) : def;
}

const size_t kValues = EnvSize("DOZO_NOTES_BENCH_VALUES", 20000);
const size_t kTextKB = EnvSize("DOZO_NOTES_BENCH_TEXT_KB", 256);
const size_t kDocs = EnvSize("DOZO_NOTES_BENCH_DOCS", 500);

struct World {
  bench::TBenchFolder folder{"notesbench"};
  const std::string& dir = folder.Path();
  World() {
    nsf::FixtureBuilder(dir).Build(nlohmann::ordered_json{
        {"databases", nlohmann::ordered_json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", kDocs}}})}});
    NotesWorld::SetProgramDirectory(dir);
    InitNotes();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// ---- summary values ------------------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;
void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }

// A mix as a view's summary buffer holds it: numbers, texts, times and two-entry text lists.
const std::vector<Bytes>& SummaryValues() {
  static const std::vector<Bytes> values = [] {
    std::vector<Bytes> v;
    v.reserve(kValues);
    for (size_t i = 0; i < kValues; ++i) {
      Bytes b;
      switch (i % 4) {
        case 0: {
          Put16(b, ntype::Number);
          double d = double(i) * 1.25;
          b.insert(b.end(), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + 8);
          break;
        }
        case 1: {
          Put16(b, ntype::Text);
          std::string s = "Customer " + std::to_string(i) + " M\xC3\xBCnchen";
          b.insert(b.end(), s.begin(), s.end());
          break;
        }
        case 2: {
          Put16(b, ntype::Time);
          TIMEDATE td = TimeDateFromUnix(1700000000 + int64_t(i) * 37);
          b.insert(b.end(), reinterpret_cast<uint8_t*>(&td), reinterpret_cast<uint8_t*>(&td) + 8);
          break;
        }
        default: {
          Put16(b, ntype::TextList);
          const std::string a = "red", c = "gr\xC3\xBCn";
          Put16(b, 2);
          Put16(b, uint16_t(a.size()));
          Put16(b, uint16_t(c.size()));
          b.insert(b.end(), a.begin(), a.end());
          b.insert(b.end(), c.begin(), c.end());
          break;
        }
      }
      v.push_back(std::move(b));
    }
    return v;
  }();
  return values;
}

void BM_ItemValueToVariant(benchmark::State& state) {
  TheWorld();
  const auto& values = SummaryValues();
  for (auto _ : state) {
    Variant v;
    uint16_t type;
    for (const Bytes& b : values) {
      ItemValueToVariant(b.data(), b.size(), type, v, false, smode::Wide, vkind::Plain);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}
BENCHMARK(BM_ItemValueToVariant)->Unit(benchmark::kMillisecond);

// The same values decoded by a switch over the bytes into the same Variants.
void BM_ItemValueToVariant_PlainLoop(benchmark::State& state) {
  TheWorld();
  const auto& values = SummaryValues();
  for (auto _ : state) {
    Variant v;
    for (const Bytes& b : values) {
      uint16_t type;
      std::memcpy(&type, b.data(), 2);
      const uint8_t* p = b.data() + 2;
      switch (type) {
        case ntype::Number: {
          double d;
          std::memcpy(&d, p, 8);
          v = Variant(d);
          break;
        }
        case ntype::Text:
          v = Variant(WideToAnsi(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(p), b.size() - 2))));
          break;
        case ntype::Time: {
          TIMEDATE td;
          std::memcpy(&td, p, 8);
          // Local time through the C library, as the machine's zone rules require.
          const time_t t = time_t(TimeDateToUnix(td));
          struct tm tm {};
          localtime_r(&t, &tm);
          v = Variant::FromDateTime(EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                                   tm.tm_min, tm.tm_sec, int(td.Innards[0] % 100) * 10));
          break;
        }
        default: {
          uint16_t n, l0, l1;
          std::memcpy(&n, p, 2);
          std::memcpy(&l0, p + 2, 2);
          std::memcpy(&l1, p + 4, 2);
          const char* t = reinterpret_cast<const char*>(p + 2 + 2 * n);
          Variant a = VarArrayCreate(0, 1, varOleStr);
          a.Put(0, Variant(AnsiToWide(WideToAnsi(Utf8ToWide(std::string_view(t, l0))))));
          a.Put(1, Variant(AnsiToWide(WideToAnsi(Utf8ToWide(std::string_view(t + l0, l1))))));
          v = std::move(a);
          break;
        }
      }
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}
BENCHMARK(BM_ItemValueToVariant_PlainLoop)->Unit(benchmark::kMillisecond);

// ---- value table -----------------------------------------------------------------------------------

constexpr int kCacheColumns = 10;

void BM_CachePutRowByRow(benchmark::State& state) {
  const int rows = int(kValues / kCacheColumns);
  const Variant value(1234.5);
  for (auto _ : state) {
    TqelCacheCols cache;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kCacheColumns; ++c) cache.Put(c, r, value);
    benchmark::DoNotOptimize(cache.RowCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows * kCacheColumns);
}
BENCHMARK(BM_CachePutRowByRow)->Unit(benchmark::kMillisecond);

// The same cells as heap Variants in plain vectors, one per column, grown row by row.
void BM_CachePutRowByRow_PlainVectors(benchmark::State& state) {
  const int rows = int(kValues / kCacheColumns);
  const Variant value(1234.5);
  for (auto _ : state) {
    std::vector<std::vector<std::unique_ptr<Variant>>> cols(kCacheColumns);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kCacheColumns; ++c) cols[size_t(c)].push_back(std::make_unique<Variant>(value));
    benchmark::DoNotOptimize(cols[0].size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows * kCacheColumns);
}
BENCHMARK(BM_CachePutRowByRow_PlainVectors)->Unit(benchmark::kMillisecond);

// ---- text ------------------------------------------------------------------------------------------

const std::string& LmbcsText() {
  static const std::string text = [] {
    std::string t;
    const std::string line = "Order 12345 delivered to M\xC3\xBCnchen \xE2\x82\xAC 99,50 \xE6\x97\xA5\xE6\x9C\xAC\r\n";
    while (t.size() < kTextKB * 1024) t += line;
    return t;
  }();
  return text;
}

// Texts arrive item by item: convert in pieces of at most one item.
template <class Decode>
void DecodeInPieces(benchmark::State& state, Decode decode) {
  const std::string& text = LmbcsText();
  for (auto _ : state) {
    size_t chars = 0;
    for (size_t pos = 0; pos < text.size(); pos += 60000) {
      WideString w = decode(std::string_view(text).substr(pos, 60000));
      chars += w.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_LMBCSToWide(benchmark::State& state) {
  TheWorld();
  DecodeInPieces(state, [](std::string_view piece) { return LMBCSToWide(piece); });
}
BENCHMARK(BM_LMBCSToWide)->Unit(benchmark::kMillisecond);

void BM_LMBCSToWide_PlainDecode(benchmark::State& state) {
  DecodeInPieces(state, [](std::string_view piece) { return Utf8ToWide(piece); });
}
BENCHMARK(BM_LMBCSToWide_PlainDecode)->Unit(benchmark::kMillisecond);

// ---- formulas --------------------------------------------------------------------------------------

const char16_t* const kFormula = u"@If(Quantity > 10; Quantity * Price * 0.9; Quantity * Price) + @Length(Customer)";

std::vector<NOTEID> SalesNotes(DBHANDLE db) {
  std::vector<NOTEID> ids;
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  if (NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table)) return ids;
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) ids.push_back(id);
  IDDestroyTable(table);
  return ids;
}

// Argument: 1 with the compiled-formula cache, 0 without.
void BM_EvaluateFormulaPerDocument(benchmark::State& state) {
  TheWorld();
  SetCompiledFormulaCacheLimit(state.range(0) ? kCompiledFormulaCacheDefault : 0);
  DBHANDLE db;
  if (NSFDbOpen("sales.nsf", &db)) std::abort();
  const std::vector<NOTEID> ids = SalesNotes(db);
  for (auto _ : state) {
    double sum = 0;
    for (NOTEID id : ids) {
      NOTEHANDLE h;
      if (NSFNoteOpen(db, id, 0, &h)) continue;
      TNotesNote note(h, true);
      uint16_t type;
      Variant v;
      EvaluateFormula(&note, kFormula, type, v, false, smode::Wide, vkind::Plain);
      sum += v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  NSFDbClose(db);
  state.SetItemsProcessed(int64_t(state.iterations() * ids.size()));
}
BENCHMARK(BM_EvaluateFormulaPerDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One compiled formula run by the raw calls over the same documents, decoded by the same routine.
// The formula compiled once by the stand-in's own calls: the peer of the formula benchmarks.
struct CompiledFormula {
  FORMULAHANDLE f;
  const void* compiled;
  CompiledFormula() {
    const AnsiString text = WideToLMBCS(kFormula);
    uint16_t flen;
    if (NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &f, &flen, nullptr, nullptr, nullptr,
                          nullptr, nullptr))
      std::abort();
    compiled = OSLockObject(f);
  }
  ~CompiledFormula() {
    OSUnlockObject(f);
    OSMemFree(f);
  }
  CompiledFormula(const CompiledFormula&) = delete;
  CompiledFormula& operator=(const CompiledFormula&) = delete;
  // The formula's value on one open note; 0 when it is not a number or does not evaluate.
  double Compute(NOTEHANDLE h) const {
    double value = 0;
    HCOMPUTE c;
    NSFComputeStart(0, compiled, &c);
    DHANDLE result;
    uint32_t length;
    if (NSFComputeEvaluate(c, h, &result, &length, nullptr, nullptr, nullptr) == 0) {
      uint16_t type;
      Variant v;
      ItemValueToVariant(OSLockObject(result), length, type, v, false, smode::Wide, vkind::Plain);
      value = v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDouble();
      OSUnlockObject(result);
      OSMemFree(result);
    }
    NSFComputeStop(c);
    return value;
  }
};

void BM_EvaluateFormulaPerDocument_CompiledOnce(benchmark::State& state) {
  TheWorld();
  DBHANDLE db;
  if (NSFDbOpen("sales.nsf", &db)) std::abort();
  const std::vector<NOTEID> ids = SalesNotes(db);
  const CompiledFormula compiled;
  for (auto _ : state) {
    double sum = 0;
    for (NOTEID id : ids) {
      NOTEHANDLE h;
      if (NSFNoteOpen(db, id, 0, &h)) continue;
      sum += compiled.Compute(h);
      NSFNoteClose(h);
    }
    benchmark::DoNotOptimize(sum);
  }
  NSFDbClose(db);
  state.SetItemsProcessed(int64_t(state.iterations() * ids.size()));
}
BENCHMARK(BM_EvaluateFormulaPerDocument_CompiledOnce)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same two loops over documents opened beforehand: the formula work alone.
struct OpenNotes {
  DBHANDLE db = 0;
  std::vector<NOTEHANDLE> notes;
  OpenNotes() {
    TheWorld();
    if (NSFDbOpen("sales.nsf", &db)) std::abort();
    for (NOTEID id : SalesNotes(db)) {
      NOTEHANDLE h;
      if (NSFNoteOpen(db, id, 0, &h) == 0) notes.push_back(h);
    }
  }
  ~OpenNotes() {
    for (NOTEHANDLE h : notes) NSFNoteClose(h);
    NSFDbClose(db);
  }
};

void BM_EvaluateFormulaOpenNotes(benchmark::State& state) {
  OpenNotes open;
  SetCompiledFormulaCacheLimit(state.range(0) ? kCompiledFormulaCacheDefault : 0);
  for (auto _ : state) {
    double sum = 0;
    for (NOTEHANDLE h : open.notes) {
      TNotesNote note(h, false);
      uint16_t type;
      Variant v;
      EvaluateFormula(&note, kFormula, type, v, false, smode::Wide, vkind::Plain);
      sum += v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * open.notes.size()));
}
BENCHMARK(BM_EvaluateFormulaOpenNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EvaluateFormulaOpenNotes_CompiledOnce(benchmark::State& state) {
  OpenNotes open;
  const CompiledFormula compiled;
  for (auto _ : state) {
    double sum = 0;
    for (NOTEHANDLE h : open.notes) sum += compiled.Compute(h);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * open.notes.size()));
}
BENCHMARK(BM_EvaluateFormulaOpenNotes_CompiledOnce)->Unit(benchmark::kMillisecond);

}  // namespace
