// The CSV, HTML and RTF export of a data grid of N rows x 10 columns (5 integer, 5 text) through the
// grid wrapper, as the export command runs it, beside a plain fprintf loop that writes the same
// cell texts to a file, and beside the grid's walk alone (an exporter that drops its texts), in
// the same run. Each export also reports the heap it needed above what
// the grid held before (peak_heap), and the same for a grid of N / 10 rows: an exporter that
// streams needs about the same at both sizes. The data-only CSV export ("Save Data Only") writes
// the same records from the grid's storage, beside the same peer; the RTF export has a peer of
// its own that writes the same texts in the same table markup.
//
// The Excel export runs over the first 65,535 rows at most (all one sheet holds below its caption
// row), beside the same cell texts written through the workbook writer alone: numbers as integer
// cells, the rest as labels.
//
// The PDF export runs over all N rows, beside the same cell texts drawn through the PDF writer
// alone (one text per cell at its column's place, a page per 40 rows, saved compressed); it
// reports its pages per second beside the time pdftotext needs to read the same file.
//
// N comes from DOZO_EXPORT_BENCH_ROWS (default 10,000 so that CI stays short); measure with
// DOZO_EXPORT_BENCH_ROWS=100000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "DatafileStartup.h"
#include "OB_Wrapper.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "Biff8_writer.h"
#include "OBDataExpt.h"
#include "OB_RTF.h"
#include "OB_PDF.h"
#include "obGrExpt.h"
#include "obGrExptPDF.h"
#include "obGrExptXLS.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_EXPORT_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 10000;
}

std::string TempName(const std::string& name) {
  return PrivateTempFolder() + "/export-bench-" + std::to_string(::getpid()) + "-" + name;
}

std::string WriteData(int rows) {
  StartupDatafileLibrary();
  const std::string path = TempName(std::to_string(rows) + ".dozo");
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
  for (int c = 0; c < 5; ++c) w->AddFieldDef("I" + std::to_string(c), dzInteger);
  for (int c = 0; c < 5; ++c) w->AddFieldDef("S" + std::to_string(c), dzString);
  w->WriteHeader();
  std::mt19937 rng(7);
  const char* words[] = {"North", "South", "East, far", "West \"end\"", "Central", "Overseas"};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 5; ++c) w->AddInteger(static_cast<int32_t>(rng() % 100000));
    for (int c = 0; c < 5; ++c) w->AddString(words[rng() % 6]);
    w->PostRecord();
  }
  w->Close();
  return path;
}

// Collects the texts the walk hands out, for the peer loop.
class TCollect : public TobDBGridExport {
 public:
  std::vector<std::string> cells;
  void WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) override { cells.push_back(s); }
  void EndDataRow(TobgRow*) override { cells.push_back("\n"); }
};

struct World {
  std::string data;
  std::unique_ptr<TCustomControl> window;
  TobgWrapper* wrapper = nullptr;
  std::vector<std::string> texts;
  explicit World(int rows) : data(WriteData(rows)) {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1024, 768);
    wrapper = CreateWrapper<TobgWrapper>(nullptr, true, window.get());
    wrapper->DBGrid()->SetDataFileName(Utf8ToWide(data));
    wrapper->BindReader();
    TCollect c;
    c.Grid = wrapper->Grid;
    c.Execute();
    texts = std::move(c.cells);
  }
  ~World() { ::unlink(data.c_str()); }
};
World& Big() {
  static World w(Rows());
  return w;
}
World& Small() {
  static World w(std::max(1, Rows() / 10));
  return w;
}

template <class T>
int64_t ExportOnce(World& world, const std::string& file) {
  const int64_t before = bench::gLive.load();
  bench::gPeak.store(before);
  world.wrapper->ExportGrid([] { return std::unique_ptr<TobExport>(std::make_unique<T>()); }, file, 0, 1);
  return bench::gPeak.load() - before;
}

template <class T>
void Export(benchmark::State& state, const char* ext) {
  World& world = Big();
  const std::string file = TempName(std::string("out.") + ext);
  int64_t peak = 0;
  for (auto _ : state) peak = ExportOnce<T>(world, file);
  const int64_t smallPeak = ExportOnce<T>(Small(), TempName(std::string("small.") + ext));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  state.counters["bytes"] = static_cast<double>(std::ftell(f));
  std::fclose(f);
  ::unlink(file.c_str());
  ::unlink(TempName(std::string("small.") + ext).c_str());
  state.counters["rows"] = Rows();
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["peak_heap_tenth"] = static_cast<double>(smallPeak);
  state.counters["peak_ratio"] = smallPeak > 0 ? static_cast<double>(peak) / static_cast<double>(smallPeak) : 0;
}

void BM_ExportCSV(benchmark::State& state) { Export<TobGridExportCSV>(state, "csv"); }
void BM_ExportHTML(benchmark::State& state) { Export<TobDBGridExportHTML>(state, "htm"); }
void BM_ExportRTF(benchmark::State& state) { Export<TobGridExportRTF>(state, "rtf"); }
// "Save Data Only": the storage's records straight to CSV, without the grid's rows.
void BM_DataExportCSV(benchmark::State& state) { Export<TobDataExportCSV>(state, "data.csv"); }

// The peer: the same texts, one fprintf per cell, a comma between them.
void BM_FprintfSameTexts(benchmark::State& state) {
  World& world = Big();
  const std::string file = TempName("peer.txt");
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    bool first = true;
    for (const std::string& t : world.texts) {
      if (t == "\n") {
        std::fprintf(f, "\r\n");
        first = true;
      } else {
        std::fprintf(f, first ? "%s" : ",%s", t.c_str());
        first = false;
      }
    }
    std::fclose(f);
  }
  ::unlink(file.c_str());
  state.counters["rows"] = Rows();
}

// The RTF peer: the same texts in the same table markup (a row definition with bordered cells,
// then one paragraph per cell), one fprintf per piece.
void BM_FprintfSameRTF(benchmark::State& state) {
  World& world = Big();
  const std::string file = TempName("peer.rtf");
  const char* borders =
      "\\clbrdrt\\brdrs\\brdrw10\\brdrcf2\\clbrdrb\\brdrs\\brdrw10\\brdrcf2\\clbrdrl\\brdrs\\brdrw10\\brdrcf2"
      "\\clbrdrr\\brdrs\\brdrw10\\brdrcf2";
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fprintf(f, "{\\rtf1 \\deff0 {\\fonttbl{\\f0\\fswiss Arial;}}");
    size_t rowStart = 0;
    for (size_t i = 0; i < world.texts.size(); ++i) {
      if (world.texts[i] != "\n") continue;
      std::fprintf(f, "\\trowd\\trgaph40\\trrh300 ");
      for (size_t c = rowStart; c < i; ++c) std::fprintf(f, "%s\\cellx%d ", borders, int(c - rowStart + 1) * 1200);
      for (size_t c = rowStart; c < i; ++c) std::fprintf(f, "\\pard\\sb40\\intbl{\\fs16 %s}\\cell ", world.texts[c].c_str());
      std::fprintf(f, "\\row");
      rowStart = i + 1;
    }
    std::fprintf(f, "}");
    std::fclose(f);
  }
  ::unlink(file.c_str());
  state.counters["rows"] = Rows();
}

// The grid's walk alone, its texts dropped: what every exporter pays before it writes a byte.
class TDrop : public TobDBGridExport {
 public:
  size_t chars = 0;
  void WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) override { chars += s.size(); }
};
void BM_WalkOnly(benchmark::State& state) {
  World& world = Big();
  for (auto _ : state) ExportOnce<TDrop>(world, std::string());
  state.counters["rows"] = Rows();
}

// A sheet's worth of rows, and a tenth of it for the heap comparison.
// A sheet holds 65,536 rows; the caption lines above the data take a few of them.
int SheetRows() { return std::min(Rows(), 65536 - 4); }
World& SheetBig() {
  static World w(SheetRows());
  return w;
}
World& SheetSmall() {
  static World w(std::max(1, SheetRows() / 10));
  return w;
}

void BM_ExportXLS(benchmark::State& state) {
  World& world = SheetBig();
  const std::string file = TempName("out.xls");
  int64_t peak = 0;
  for (auto _ : state) peak = ExportOnce<TobDBGridExportXLS>(world, file);
  const int64_t smallPeak = ExportOnce<TobDBGridExportXLS>(SheetSmall(), TempName("small.xls"));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    state.SkipWithError("the workbook was not written");
    return;
  }
  std::fseek(f, 0, SEEK_END);
  state.counters["bytes"] = static_cast<double>(std::ftell(f));
  std::fclose(f);
  ::unlink(file.c_str());
  ::unlink(TempName("small.xls").c_str());
  state.counters["rows"] = SheetRows();
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["peak_heap_tenth"] = static_cast<double>(smallPeak);
  state.counters["peak_ratio"] = smallPeak > 0 ? static_cast<double>(peak) / static_cast<double>(smallPeak) : 0;
}

// The peer: the same texts through the workbook writer, one cell each, a row per grid row.
void BM_Biff8SameTexts(benchmark::State& state) {
  World& world = SheetBig();
  const std::string file = TempName("peer.xls");
  for (auto _ : state) {
    TBIFF8_writer writer(Utf8ToWide(file));
    int32_t row = 1, col = 0;
    for (const std::string& t : world.texts) {
      if (t == "\n") {
        ++row;
        col = 0;
        continue;
      }
      char* end = nullptr;
      const long v = std::strtol(t.c_str(), &end, 10);
      if (!t.empty() && end && *end == 0)
        writer.AddInteger(row, col, static_cast<int32_t>(v));
      else
        writer.AddAnsiLabel(row, col, t);
      ++col;
    }
    writer.Save();
  }
  ::unlink(file.c_str());
  state.counters["rows"] = SheetRows();
}


void BM_ExportPDF(benchmark::State& state) {
  World& world = Big();
  const std::string file = TempName("out.pdf");
  // The font engine's caches fill on the first export and stay: one small export first, so that
  // neither figure carries them.
  ExportOnce<TobDBGridExportPDF>(Small(), TempName("small.pdf"));
  int64_t peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak = ExportOnce<TobDBGridExportPDF>(world, file);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const int64_t smallPeak = ExportOnce<TobDBGridExportPDF>(Small(), TempName("small.pdf"));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    state.SkipWithError("the PDF was not written");
    return;
  }
  std::fseek(f, 0, SEEK_END);
  state.counters["bytes"] = static_cast<double>(std::ftell(f));
  std::fclose(f);
  // Pages: the count of page objects the writer made.
  std::string pages;
  if (std::FILE* p = ::popen(("pdfinfo '" + file + "' 2>/dev/null | sed -n 's/^Pages: *//p'").c_str(), "r")) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, p)) pages += buf;
    ::pclose(p);
  }
  const double pageCount = pages.empty() ? 0 : std::atof(pages.c_str());
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(("pdftotext '" + file + "' /dev/null 2>/dev/null").c_str());
  const double reader = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::unlink(file.c_str());
  ::unlink(TempName("small.pdf").c_str());
  state.counters["rows"] = Rows();
  state.counters["pages"] = pageCount;
  state.counters["pages_per_s"] = seconds > 0 ? pageCount / seconds : 0;
  state.counters["pdftotext_ms"] = rc == 0 ? reader * 1000 : -1;
  state.counters["pdftotext_pages_per_s"] = rc == 0 && reader > 0 ? pageCount / reader : 0;
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["peak_heap_tenth"] = static_cast<double>(smallPeak);
  state.counters["peak_ratio"] = smallPeak > 0 ? static_cast<double>(peak) / static_cast<double>(smallPeak) : 0;
}

// The peer: the same texts drawn through the PDF writer alone, each cell at its column's place,
// 40 rows a page.
void BM_PdfWriterSameTexts(benchmark::State& state) {
  World& world = Big();
  const std::string file = TempName("peer.pdf");
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(8);
  for (auto _ : state) {
    TobPDFFile pdf(false, true);
    pdf.PageNumbers = true;
    TobPDFPage* page = pdf.NewPage();
    int32_t row = 0, col = 0;
    for (const std::string& t : world.texts) {
      if (t == "\n") {
        col = 0;
        if (++row == 40) {
          row = 0;
          page = pdf.NewPage();
        }
        continue;
      }
      page->DrawRect(col * 60, row * 17, clWhite, clSilver, 17, 60);
      page->DrawText(t, col * 60 + 3, paLeft, font, 11, 54, row * 17 + 3);
      ++col;
    }
    TFileStream out(Utf8ToWide(file), fmCreate);
    pdf.SaveToStream(out, true);
  }
  ::unlink(file.c_str());
  state.counters["rows"] = Rows();
}

BENCHMARK(BM_FprintfSameTexts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FprintfSameRTF)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportRTF)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DataExportCSV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Biff8SameTexts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportXLS)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfWriterSameTexts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportPDF)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
