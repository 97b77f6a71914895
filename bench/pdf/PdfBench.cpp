// Saving a table of N pages (40 rows of 5 boxed cells of text each, with page numbers) through
// the PDF writer, beside a plain loop that formats the same operators with snprintf, deflates
// each page the same way and writes the same objects through stdio; and pdftotext reading the
// writer's file back, for scale. The heap counters show the writer's peak heap (it keeps the
// page content in a temporary file), which must not grow with the page count.
//
// N is the benchmark's argument (100 and 1,000 pages).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "GuiText.h"
#include "OB_PDF.h"
#include "RtlTempFolder.h"

using namespace dozo;

// Heap accounting of everything that goes through operator new.
namespace {
std::atomic<int64_t> gHeap{0}, gPeak{0};
void Account(int64_t delta) {
  int64_t now = gHeap.fetch_add(delta) + delta;
  int64_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  Account(static_cast<int64_t>(n));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  Account(-static_cast<int64_t>(*reinterpret_cast<std::size_t*>(base)));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kRows = 40, kCols = 5, kRowHeight = 20, kColWidth = 120;

std::string Folder() {
  static std::string dir = [] {
    std::string d = PrivateTempFolder() + "/pdf-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string CellText(int page, int row, int col) {
  return "Item " + std::to_string(page * 1000 + row * 10 + col) + " north";
}

TFont TableFont() {
  TFont f;
  f.SetName(u"Arial");
  f.SetSize(9);
  f.SetColor(clBlack);
  return f;
}

std::string WriteWithWriter(int pages, const std::string& path) {
  TobPDFFile file(false, true);
  file.PageNumbers = true;
  TFont font = TableFont();
  for (int p = 1; p <= pages; ++p) {
    TobPDFPage* page = file.NewPage();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        page->DrawCell(CellText(p, r, c), c * kColWidth, clWhite, clBlack, 2, 2, paLeft, font, kRowHeight,
                       kColWidth, r * kRowHeight);
  }
  TFileStream out(Utf8ToWide(path), fmCreate);
  file.SaveToStream(out, true);
  return path;
}

// The same operators and objects, formatted straight into a buffer per page.
void WriteWithPlainLoop(int pages, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::vector<long> offsets;
  auto P = [](int v) { return PixelsToPoints(v); };
  auto X = [&](int x) { return P(x + 59); };
  auto Y = [&](int y) { return 842 - P(y + 84); };
  std::fputs("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n", f);
  offsets.push_back(std::ftell(f));
  std::fputs("1 0 obj\r\n<< /Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n>> endobj\r\n", f);
  offsets.push_back(std::ftell(f));
  std::fputs("2 0 obj\r\n<<\r\n/Producer ()\r\n>> endobj\r\n", f);
  offsets.push_back(std::ftell(f));
  std::fputs("3 0 obj\r\n<< /Type /Pages\r\n/Kids [", f);
  for (int p = 1; p <= pages; ++p) std::fprintf(f, "%d 0 R ", 5 + 2 * p);
  std::fprintf(f, "]\r\n/Count %d\r\n>> endobj\r\n", pages);
  offsets.push_back(std::ftell(f));
  std::fputs("4 0 obj\r\n<< /Type /Font /Name /F0/BaseFont /Arial\r\n/Subtype /TrueType\r\n>> endobj\r\n", f);
  offsets.push_back(std::ftell(f));
  std::fputs("5 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n>> endobj\r\n", f);
  std::string content, packed;
  char line[256];
  for (int p = 1; p <= pages; ++p) {
    content.clear();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        int x = c * kColWidth, y = r * kRowHeight, w = kColWidth, h = kRowHeight;
        std::snprintf(line, sizeof line, "q\r\n1 1 1 rg\r\n0 0 0 RG\r\n%d %d %d %d re B\r\n", X(x), Y(y), P(w), -P(h));
        content += line;
        x += 1 + 2, y += 1 + 2, w -= 2 + 4, h -= 2 + 4;
        std::snprintf(line, sizeof line, "%d %d %d %d re W n\r\n/F0 9 Tf 0 0 0 rg\r\nBT\r\n%d %d Td (%s) Tj ET\r\nQ\r\n",
                      X(x), Y(y), P(w), -P(h), X(x), Y(y + h), CellText(p, r, c).c_str());
        content += line;
      }
    std::snprintf(line, sizeof line, "/F0 8 Tf 0 0 0 rg\r\nBT\r\n283 58 Td (Page %d of %d) Tj ET\r\n", p, pages);
    content += line;
    offsets.push_back(std::ftell(f));
    std::fprintf(f,
                 "%d 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 595 842 ]\r\n/Resources <<\r\n"
                 "/Font <<\r\n/F0 4 0 R\r\n>>\r\n/XObject << >>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n"
                 "/Contents %d 0 R\r\n>> endobj\r\n",
                 5 + 2 * p, 6 + 2 * p);
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    packed.resize(size);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
              static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION);
    offsets.push_back(std::ftell(f));
    std::fprintf(f, "%d 0 obj\r\n<< /Filter /FlateDecode /Length %lu /Length1 %zu >>\r\nstream\r\n", 6 + 2 * p,
                 static_cast<unsigned long>(size), content.size());
    std::fwrite(packed.data(), 1, size, f);
    std::fputs("\r\nendstream\r\nendobj\r\n", f);
  }
  long xref = std::ftell(f);
  std::fprintf(f, "xref\r\n0 %zu\r\n0000000000 65535 f\r\n", offsets.size() + 1);
  for (long o : offsets) std::fprintf(f, "%010ld 00000 n\r\n", o);
  std::fprintf(f, "trailer\r\n<< /Size %zu/Root 1 0 R /Info 2 0 R >>\r\nstartxref\r\n%ld\r\n%%%%EOF\r\n",
               offsets.size() + 1, xref);
  std::fclose(f);
}

void Setup() {
  static bool done = [] {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(6, 14, 3));
    return true;
  }();
  (void)done;
}

void BM_PdfWriter(benchmark::State& state) {
  Setup();
  const int pages = static_cast<int>(state.range(0));
  std::string path = Folder() + "/writer.pdf";
  int64_t peak = 0;
  for (auto _ : state) {
    int64_t base = gHeap.load();
    gPeak.store(base);
    WriteWithWriter(pages, path);
    peak = gPeak.load() - base;
  }
  state.counters["pages"] = pages;
  state.counters["peak_heap_kb"] = static_cast<double>(peak) / 1024.0;
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
}

void BM_PdfPlainLoop(benchmark::State& state) {
  Setup();
  const int pages = static_cast<int>(state.range(0));
  std::string path = Folder() + "/plain.pdf";
  for (auto _ : state) WriteWithPlainLoop(pages, path);
  state.counters["pages"] = pages;
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
}

// The reader's side: pdftotext extracting the writer's file (skipped when it is not installed).
void BM_Pdftotext(benchmark::State& state) {
  Setup();
  const int pages = static_cast<int>(state.range(0));
  if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) {
    state.SkipWithError("pdftotext is not installed");
    return;
  }
  std::string path = WriteWithWriter(pages, Folder() + "/read.pdf");
  std::string cmd = "pdftotext '" + path + "' /dev/null";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("pdftotext failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["pages"] = pages;
}

BENCHMARK(BM_PdfWriter)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfPlainLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdftotext)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }
} gCleanup;

}  // namespace
