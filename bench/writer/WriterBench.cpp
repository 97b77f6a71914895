// Writing a view of N rows x 20 fields (10 texts with 10 % distinct values, 10 numbers and dates)
// as a data file, beside the same rows as CSV text through buffered stdio and beside SQLite
// inserting them in one transaction, and beside a plain loop that only reads the same rows (what
// the rows cost to read before anything is written: the writer, SQLite and the CSV pay it alike).
//
// N comes from DOZO_WRITER_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_WRITER_BENCH_ROWS=1000000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RtlDateTime.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "BenchMemory.h"
#include "BenchWriterRows.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

using bench::TWriterRows;
constexpr int kTexts = bench::kWriterTexts;
constexpr int kInts = bench::kWriterInts;
constexpr int kFloats = bench::kWriterFloats;
constexpr int kDates = bench::kWriterDates;

int RowsFromEnvironment() {
  const char* s = std::getenv("DOZO_WRITER_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data : TWriterRows {
  int rows = RowsFromEnvironment();
  std::string dir;
  Data() : TWriterRows(RowsFromEnvironment()) {
    dir = PrivateTempFolder() + "/writer-bench-" + std::to_string(::getpid());
    fs::create_directories(dir);
  }
  ~Data() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Data& TheData() {
  static Data d;
  return d;
}

using bench::CurrentMemory;
using bench::PeakMemory;
using bench::ResetPeakMemory;

void BM_DozoWriter(benchmark::State& state) {
  const Data& d = TheData();
  const std::string file = d.dir + "/bench.dozo";
  double assembly = 0;
  double peak = 0, before = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    before = CurrentMemory();
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file), deUtf16LE);
    for (int f = 0; f < kTexts; ++f) w->AddFieldDef("T" + std::to_string(f), dzString);
    for (int f = 0; f < kInts; ++f) w->AddFieldDef("I" + std::to_string(f), dzInteger);
    for (int f = 0; f < kFloats; ++f) w->AddFieldDef("F" + std::to_string(f), dzFloat);
    for (int f = 0; f < kDates; ++f) w->AddFieldDef("D" + std::to_string(f), f == 0 ? dzDate : dzDateTime);
    w->WriteHeader();
    for (int r = 0; r < d.rows; ++r) {
      for (int f = 0; f < kTexts; ++f) w->AddString(d.Text(f, r));
      for (int f = 0; f < kInts; ++f) w->AddInteger(Data::Int(f, r));
      for (int f = 0; f < kFloats; ++f) w->AddFloat(Data::Float(f, r));
      w->AddDate(Data::Date(0, r));
      for (int f = 1; f < kDates; ++f) w->AddDateTime(Data::Date(f, r));
      w->PostRecord();
    }
    const auto t0 = std::chrono::steady_clock::now();
    w->Close();
    assembly += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak = std::max(peak, PeakMemory() - before);
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["assembly_s"] = assembly / double(state.iterations());
  state.counters["peak_MB"] = peak / 1e6;  // above the resident size at the start
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_DozoWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void DateText(double dt, char* buf, size_t n) { bench::WriterDateText(dt, buf, n); }

// The plain loop: every value of the rows read as the writer's caller hands it over, texts
// walked byte by byte, nothing stored. What the rows cost to read before anything is written.
void BM_ReadRowsPlainLoop(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int r = 0; r < d.rows; ++r) {
      for (int f = 0; f < kTexts; ++f)
        for (const char c : d.Text(f, r)) sum = sum * 31 + static_cast<unsigned char>(c);
      for (int f = 0; f < kInts; ++f) sum += static_cast<uint64_t>(Data::Int(f, r));
      for (int f = 0; f < kFloats; ++f) sum += static_cast<uint64_t>(Data::Float(f, r));
      for (int f = 0; f < kDates; ++f) sum += static_cast<uint64_t>(Data::Date(f, r));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRowsPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvStdio(benchmark::State& state) {
  const Data& d = TheData();
  const std::string file = d.dir + "/bench.csv";
  double peak = 0, before = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    before = CurrentMemory();
    FILE* out = std::fopen(file.c_str(), "wb");
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    char buf[64];
    for (int r = 0; r < d.rows; ++r) {
      for (int f = 0; f < kTexts; ++f) {
        std::fputs(d.Text(f, r).c_str(), out);
        std::fputc(',', out);
      }
      for (int f = 0; f < kInts; ++f) std::fprintf(out, "%d,", Data::Int(f, r));
      for (int f = 0; f < kFloats; ++f) std::fprintf(out, "%.17g,", Data::Float(f, r));
      for (int f = 0; f < kDates; ++f) {
        DateText(Data::Date(f, r), buf, sizeof buf);
        std::fputs(buf, out);
        std::fputc(f + 1 < kDates ? ',' : '\n', out);
      }
    }
    std::fclose(out);
    peak = std::max(peak, PeakMemory() - before);
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak / 1e6;  // above the resident size at the start
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_CsvStdio)->Unit(benchmark::kMillisecond)->UseRealTime();

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void BM_SqliteInsert(benchmark::State& state) {
  const Data& d = TheData();
  const std::string file = d.dir + "/bench.sqlite";
  double peak = 0, before = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    before = CurrentMemory();
    fs::remove(file);
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.c_str(), &db), db);
    std::string create = "CREATE TABLE v(", insert = "INSERT INTO v VALUES(";
    for (int c = 0; c < 20; ++c) {
      create += (c ? "," : "") + std::string("c") + std::to_string(c);
      insert += c ? ",?" : "?";
    }
    Check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr), db);
    char buf[64];
    for (int r = 0; r < d.rows; ++r) {
      int c = 1;
      for (int f = 0; f < kTexts; ++f) {
        const std::string& t = d.Text(f, r);
        sqlite3_bind_text(st, c++, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      }
      for (int f = 0; f < kInts; ++f) sqlite3_bind_int(st, c++, Data::Int(f, r));
      for (int f = 0; f < kFloats; ++f) sqlite3_bind_double(st, c++, Data::Float(f, r));
      for (int f = 0; f < kDates; ++f) {
        DateText(Data::Date(f, r), buf, sizeof buf);
        sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
      }
      Check(sqlite3_step(st), db);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    peak = std::max(peak, PeakMemory() - before);
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak / 1e6;  // above the resident size at the start
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
