// The editor filters' RTF reader and writer beside a plain pass over the same bytes (the least a
// reader must do: look at each byte once), and rich-text records to RTF beside a plain copy.
// Size: DOZO_BENCH_RTF_KB kilobytes of text (default 64 so the CI's short run stays small; the
// figures quoted in reports use 16384).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "NotesEditorFilters.h"
#include "NotesRtf.h"

using namespace dozo;
using namespace dozo::nsf;

namespace {

size_t TextBytes() {
  const char* e = std::getenv("DOZO_BENCH_RTF_KB");
  long n = e ? std::atol(e) : 0;
  return size_t(n > 0 ? n : 64) << 10;
}

// Paragraphs of about 400 bytes with bold and italic runs and a few non-ASCII characters.
const RtfDocument& Document() {
  static RtfDocument d = [] {
    RtfDocument doc;
    size_t bytes = 0;
    for (int i = 0; bytes < TextBytes(); ++i) {
      RtfParagraph p;
      RtfRun plain, bold, italic;
      plain.text = "Paragraph " + std::to_string(i) + " with plain words and caf\xC3\xA9 " + std::string(300, 'w');
      bold.text = " bold part";
      bold.bold = true;
      italic.text = " italic {part}";
      italic.italic = true;
      italic.rgb = 0xFF0000;
      p.runs = {plain, bold, italic};
      bytes += plain.text.size() + bold.text.size() + italic.text.size();
      doc.paragraphs.push_back(std::move(p));
    }
    return doc;
  }();
  return d;
}

const std::string& RtfText() {
  static std::string text = WriteRtf(Document());
  return text;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& text = RtfText();
  for (auto _ : state) {
    RtfDocument d;
    if (ReadRtf(text, d)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.paragraphs.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_PlainPassOverRtf(benchmark::State& state) {
  const std::string& text = RtfText();
  for (auto _ : state) {
    size_t groups = 0, controls = 0;
    for (char c : text) {
      groups += c == '{';
      controls += c == '\\';
    }
    benchmark::DoNotOptimize(groups + controls);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_WriteRtf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(Document()).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RtfText().size()));
}

void BM_PlainCopyOfRtf(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = RtfText();
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RtfText().size()));
}

void BM_RecordsToRtf(benchmark::State& state) {
  std::vector<uint8_t> records = {0x81, 0x02};
  const std::vector<uint8_t> body = RtfDocumentToComposite(Document(), 0x0A000001);
  records.insert(records.end(), body.begin(), body.end());
  for (auto _ : state) {
    RtfDocument d;
    CompositeToRtfDocument(records.data(), records.size(), 0x0A000001, d);
    benchmark::DoNotOptimize(WriteRtf(d).size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(records.size()));
}

}  // namespace

BENCHMARK(BM_ReadRtf);
BENCHMARK(BM_PlainPassOverRtf);
BENCHMARK(BM_WriteRtf);
BENCHMARK(BM_PlainCopyOfRtf);
BENCHMARK(BM_RecordsToRtf);
BENCHMARK_MAIN();
