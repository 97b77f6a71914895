// Writes the tables that the peer queries of run-ratios.mjs read, as CSV files in a folder, from
// the same generators (seeds, draws and formulas) as the benchmarks they are paired with:
//   writer.csv  the rows of bench_writer's BM_DozoWriter (10 texts, 4 ints, 3 floats, 3 dates)
//   dbgrid.csv  the file of bench_dbgrid (A, B, C, V)
//   crosstab.csv   the records of bench_pivot (R, C, Amount)
//   roads.csv   a table for filters, sorts and grouping (see bench/support/BenchPeerRoads.h)
// Usage: dozo_peer_data FOLDER [ROWS] (ROWS defaults to 1,000,000).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "BenchPeerRoads.h"
#include "BenchWriterRows.h"

namespace {

FILE* Open(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  return f;
}

void Close(FILE* f, const std::string& folder, const char* name) {
  if (std::fclose(f) != 0) {
    std::perror((folder + "/" + name).c_str());
    std::exit(1);
  }
}

void WriterTable(const std::string& folder, int rows) {
  using namespace dozo::bench;
  const TWriterRows d(rows);
  FILE* f = Open(folder, "writer.csv");
  for (int c = 0; c < kWriterTexts; ++c) std::fprintf(f, "T%d,", c);
  for (int c = 0; c < kWriterInts; ++c) std::fprintf(f, "I%d,", c);
  for (int c = 0; c < kWriterFloats; ++c) std::fprintf(f, "F%d,", c);
  for (int c = 0; c < kWriterDates; ++c) std::fprintf(f, "D%d%c", c, c + 1 < kWriterDates ? ',' : '\n');
  char buf[64];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kWriterTexts; ++c) std::fprintf(f, "%s,", d.Text(c, r).c_str());
    for (int c = 0; c < kWriterInts; ++c) std::fprintf(f, "%d,", TWriterRows::Int(c, r));
    for (int c = 0; c < kWriterFloats; ++c) std::fprintf(f, "%.17g,", TWriterRows::Float(c, r));
    for (int c = 0; c < kWriterDates; ++c) {
      WriterDateText(TWriterRows::Date(c, r), buf, sizeof buf);
      std::fprintf(f, "%s%c", buf, c + 1 < kWriterDates ? ',' : '\n');
    }
  }
  Close(f, folder, "writer.csv");
}

// As bench/views/DBGridBench.cpp draws them.
void DBGridTable(const std::string& folder, int rows) {
  FILE* f = Open(folder, "dbgrid.csv");
  std::fputs("A,B,C,V\n", f);
  std::mt19937 rng(7);
  for (int r = 0; r < rows; ++r) {
    const unsigned a = rng() % 10, b = rng() % 100, c = rng() % 1000, v = rng() % 5000;
    std::fprintf(f, "%u,%u,%u,%u\n", a, b, c, v);
  }
  Close(f, folder, "dbgrid.csv");
}

// As bench/crosstab/PivotBench.cpp draws them.
void PivotTable(const std::string& folder, int rows) {
  FILE* f = Open(folder, "crosstab.csv");
  std::fputs("R,C,Amount\n", f);
  std::mt19937 rng(3);
  for (int i = 0; i < rows; ++i) {
    const unsigned r = rng() % 50, c = rng() % 20;
    const double amount = static_cast<double>(rng() % 100000) / 100.0;
    std::fprintf(f, "%u,%u,%.2f\n", r, c, amount);
  }
  Close(f, folder, "crosstab.csv");
}

void RoadsTable(const std::string& folder, int rows) {
  using namespace dozo::bench;
  FILE* f = Open(folder, "roads.csv");
  std::fputs("A,B,C,X,T,G20,G6,N\n", f);
  for (int i = 0; i < rows; ++i) {
    const TPeerRoadsRow r = PeerRoadsRow(i);
    // N is empty in every row: the 100 %-null column.
    std::fprintf(f, "%d,%d,%d,%.17g,%s,%d,%s,\n", r.A, r.B, r.C, r.X, r.T.c_str(), r.G20, r.G6);
  }
  Close(f, folder, "roads.csv");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [ROWS]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int rows = argc == 3 ? std::atoi(argv[2]) : 1000000;
  if (rows <= 0) {
    std::fprintf(stderr, "%s: ROWS must be a positive number, not \"%s\"\n", argv[0], argv[2]);
    return 2;
  }
  std::filesystem::create_directories(folder);
  WriterTable(folder, rows);
  DBGridTable(folder, rows);
  PivotTable(folder, rows);
  RoadsTable(folder, rows);
  return 0;
}
