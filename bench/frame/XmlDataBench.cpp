// The XML data loader beside a bare expat pass over the same file (no handlers beyond counting
// elements): rows x 20 attributes, plain and base64-encoded values. Rows: DOZO_XMLDATA_BENCH_ROWS
// (default 2000; full 100000). Reports rows/s and the heap peak of one load.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchHeap.h"
#include "CryptoDes.h"
#include "DbMemDataSet.h"
#include "QELXML.h"
#include "RtlServices.h"
#include "Util_XML.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

int64_t Rows() {
  const char* s = std::getenv("DOZO_XMLDATA_BENCH_ROWS");
  return s && *s ? std::strtoll(s, nullptr, 10) : 2000;
}

const std::string& File(bool encoded) {
  static std::string files[2];
  std::string& f = files[encoded];
  if (!f.empty()) return f;
  f = (fs::temp_directory_path() / ("dozo-xmldata-bench-" + std::to_string(::getpid()) + (encoded ? "-e" : "-p") +
                                    ".obwd")).string();
  std::ofstream out(f, std::ios::binary);
  out << "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>";
  const char* types[] = {"string", "i4", "r8", "widestring", "boolean"};
  for (int i = 0; i < 20; ++i) out << "<FIELD attrname=\"F" << i << "\" fieldtype=\"" << types[i % 5] << "\"/>";
  out << "</FIELDS><PARAMS" << (encoded ? " ENCODE=\"1\"" : "") << "/></METADATA><ROWDATA>";
  const std::string values[] = {"Region North", "12345", "1234.5", "Wide text", "TRUE"};
  std::string enc[5];
  for (int k = 0; k < 5; ++k) enc[k] = encoded ? Base64Encode(values[k]) : values[k];
  for (int64_t r = 0; r < Rows(); ++r) {
    out << "<ROW";
    for (int i = 0; i < 20; ++i) out << " F" << i << "=\"" << enc[i % 5] << "\"";
    out << "/>\n";
  }
  out << "</ROWDATA></DATAPACKET>";
  return f;
}

class TBenchDoc : public TQELXMLDoc {
 public:
  using TQELXMLDoc::TQELXMLDoc;
  int32_t GetRowHeight() override { return 17; }
  void SetRowHeight(int32_t) override {}
};

void BM_XmlDataLoad(benchmark::State& state) {
  const bool encoded = state.range(0) != 0;
  const std::string& file = File(encoded);
  SetDialogs(std::make_shared<TRecordingDialogService>());
  int64_t peak = 0;
  for (auto _ : state) {
    XmlAttrBase64 = false;
    const int64_t before = bench::gLive.load();
    bench::gPeak.store(before);
    TMemoryDataSet table;
    auto doc = CreateDocument<TBenchDoc>(nullptr, uint8_t(1));
    doc->OpenXMLData(Utf8ToWide(file), nullptr, &table);
    if (doc->RowCount != Rows()) state.SkipWithError("wrong row count");
    peak = std::max(peak, bench::gPeak.load() - before);
  }
  XmlAttrBase64 = false;
  state.counters["rows/s"] = benchmark::Counter(double(Rows()) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peakMB"] = double(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_XmlDataLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareExpat(benchmark::State& state) {
  const std::string& file = File(state.range(0) != 0);
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    int64_t elements = 0;
    XML_SetUserData(p, &elements);
    XML_SetStartElementHandler(p, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<int64_t*>(d); });
    FILE* f = std::fopen(file.c_str(), "rb");
    for (;;) {
      void* buf = XML_GetBuffer(p, 32768);
      const size_t n = std::fread(buf, 1, 32768, f);
      if (XML_ParseBuffer(p, int(n), n < 32768) != XML_STATUS_OK) state.SkipWithError("expat failed");
      if (n < 32768) break;
    }
    std::fclose(f);
    XML_ParserFree(p);
    benchmark::DoNotOptimize(elements);
  }
  state.counters["rows/s"] = benchmark::Counter(double(Rows()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareExpat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
