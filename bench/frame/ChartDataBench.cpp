// The chart data of a grid (the memory table's stream of every row) beside the data-file export
// of the same rows through the data-file writer, in one run; both walk the grid's cell texts.
// Rows: DOZO_FRAME_BENCH_CHART_ROWS (default 2000; full 100000), 10 fields each.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "BenchFolder.h"
#include "DatafileStartup.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "uAlert.h"

namespace dozo {
namespace {

int Rows() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_CHART_ROWS");
  return s && *s ? std::atoi(s) : 2000;
}

constexpr int kFields = 10;

AnsiString FieldName(int f) { return "F" + std::to_string(f); }

class TBenchDoc : public TCustomDoc {
 public:
  explicit TBenchDoc(TComponent* owner) : TCustomDoc(owner, 4) {
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) override {
    for (int f = 0; f < kFields; ++f) table.FieldDefs().Add(FieldName(f), f % 2 ? ftInteger : ftWideString, 40);
    wrapper = ReportWrapper->GetMainWrapper();
  }
};

struct TWorld {
  bench::TBenchFolder folder{"dozo-chartbench"};
  std::unique_ptr<TCustomControl> host;
  std::unique_ptr<TBenchDoc> doc;
  TWorld() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    StartupKelvraImpl();
    const std::string data = folder.Path() + "/rows.dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(data), deUtf16LE);
      for (int f = 0; f < kFields; ++f) w->AddFieldDef(FieldName(f), f % 2 ? dzInteger : dzWideString);
      w->WriteHeader();
      for (int r = 0, n = Rows(); r < n; ++r) {
        for (int f = 0; f < kFields; ++f) {
          if (f % 2)
            w->AddInteger(r * 7 + f);
          else
            w->AddWideString(u"customer " + Utf8ToWide(std::to_string((r * 31 + f) % 997)));
        }
        w->PostRecord();
      }
      w->Close();
    }
    host = std::make_unique<TCustomControl>();
    doc = std::make_unique<TBenchDoc>(host.get());
    TobgWrapper* main = doc->ReportWrapper->GetMainWrapper();
    main->DBGrid()->SetDataFileName(Utf8ToWide(data));
    main->BindReader();
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

int64_t FileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_CreateChartData(benchmark::State& state) {
  TWorld& w = World();
  WideString file;
  for (auto _ : state) {
    if (!w.doc->CreateChartData(file, true)) state.SkipWithError("no chart data");
  }
  state.counters["rows"] = Rows();
  state.counters["file_bytes"] = double(FileSize(WideToUtf8(file)));
}
BENCHMARK(BM_CreateChartData)->Unit(benchmark::kMillisecond);

// The peer: the same rows' cell texts through the data-file writer.
void BM_DataFileExportOfTheSameRows(benchmark::State& state) {
  TWorld& w = World();
  TobCustomDBGrid* grid = w.doc->ReportWrapper->GetMainWrapper()->Grid;
  std::vector<TobgColumn*> cols;
  for (int f = 0; f < kFields; ++f) cols.push_back(grid->FindColumnByFieldName(FieldName(f)));
  const std::string out = w.folder.Path() + "/export.dozo";
  for (auto _ : state) {
    auto writer = TDozoWriter::CreateFile(Utf8ToWide(out), deUtf16LE);
    for (int f = 0; f < kFields; ++f) writer->AddFieldDef(FieldName(f), f % 2 ? dzInteger : dzWideString);
    writer->WriteHeader();
    WideString text;
    for (int32_t r = 0; r < grid->DataRows->Count(); ++r) {
      TobgDataRow* row = grid->DataRows->Items(r);
      for (int f = 0; f < kFields; ++f) {
        grid->GetCellWideText(row, cols[size_t(f)], text);
        if (f % 2)
          writer->AddInteger(std::atoi(WideToUtf8(text).c_str()));
        else
          writer->AddWideString(text);
      }
      writer->PostRecord();
    }
    writer->Close();
  }
  state.counters["rows"] = Rows();
  state.counters["file_bytes"] = double(FileSize(out));
}
BENCHMARK(BM_DataFileExportOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
