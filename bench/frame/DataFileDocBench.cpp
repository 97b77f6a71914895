// Opening a data file through the analysis frame (URL, type detection, the data-file document,
// the grid's columns and rows, the first screen painted) beside the data grid opening the file
// alone (TobDBGrid::SetDataFileName), the grid's own whole load (wrapper: file, columns, rows,
// first screen) and a plain reader pass (open, then read every field of
// the first screen's rows). Rows: DOZO_FRAME_BENCH_ROWS (default 20000; full 1000000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "uAlert.h"

namespace dozo {
namespace {
namespace fs = std::filesystem;

constexpr int kScreenRows = 40;

int Rows() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_ROWS");
  return s && *s ? std::atoi(s) : 20000;
}

struct TBenchEnv {
  fs::path dir = fs::temp_directory_path() / ("dozo-docbench-" + std::to_string(::getpid()));
  std::string file;
  TBenchEnv() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    fs::create_directories(dir / "tmp");
    OverridePrivateTempBase((dir / "tmp").string());
    EnsureUiApplication();
    StartupKelvraImpl();
    file = (dir / "sales.dozo").string();
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file), deUtf16LE);
    w->AddFieldDef("Order", dzInteger);
    w->AddFieldDef("Customer", dzWideString);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("Amount", dzFloat);
    w->WriteHeader();
    const char16_t* regions[] = {u"North", u"South", u"East", u"West", u"Zentral"};
    uint32_t x = 12345;
    for (int r = 0, n = Rows(); r < n; ++r) {
      x = x * 1103515245 + 12345;
      w->AddInteger(r);
      w->AddWideString(u"Customer " + W(std::to_string((x >> 8) % 5000)));
      w->AddWideString(regions[(x >> 4) % 5]);
      w->AddFloat(static_cast<double>(x % 100000) / 100.0);
      w->PostRecord();
    }
    w->Close();
  }
  ~TBenchEnv() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TBenchEnv& Env() {
  static TBenchEnv env;
  return env;
}

void BM_FrameOpenDataFileURL(benchmark::State& state) {
  TBenchEnv& env = Env();
  TForm form;
  form.SetBounds(0, 0, 1000, 700);
  TCommonFrame frame;
  frame.HostControl = &form;
  form.Show();
  const WideString url = u"FILE://" + Utf8ToWide(env.file);
  for (auto _ : state) {
    frame.OpenURL(url);
    frame.TimerTimer();
    if (!frame.Loaded()) {
      state.SkipWithError("the frame did not open the file");
      break;
    }
    if (TqelCustomPageControl* pages = FramePageControl()) {
      pages->SetAlign(alClient);
      pages->Show();
    }
    TCustomDoc* doc = FrameDocumentObject(frame);
    TobCustomDBGrid* grid = doc->ReportWrapper->GetMainWrapper()->Grid;
    grid->Repaint();  // the first screen
    benchmark::DoNotOptimize(doc->RowCount);
  }
  frame.CloseDocument(true);
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_FrameOpenDataFileURL)->Unit(benchmark::kMillisecond);

void BM_GridSetDataFileNameAlone(benchmark::State& state) {
  TBenchEnv& env = Env();
  const WideString name = Utf8ToWide(env.file);
  for (auto _ : state) {
    TobDBGrid grid;
    grid.SetDataFileName(name);
    benchmark::DoNotOptimize(grid.Reader()->GetRecordCount());
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_GridSetDataFileNameAlone)->Unit(benchmark::kMillisecond);

// The grid's whole load without the frame and the document: file, columns, rows, first screen.
void BM_WrapperBindReader(benchmark::State& state) {
  TBenchEnv& env = Env();
  const WideString name = Utf8ToWide(env.file);
  TForm form;
  form.SetBounds(0, 0, 1000, 700);
  form.Show();
  for (auto _ : state) {
    TobgWrapper* wrapper = CreateWrapper<TobgWrapper>(nullptr, true, &form);
    wrapper->DBGrid()->SetDataFileName(name);
    wrapper->BindReader();
    wrapper->Grid->Repaint();
    benchmark::DoNotOptimize(wrapper->Grid->DataRows->Count());
    delete wrapper;
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_WrapperBindReader)->Unit(benchmark::kMillisecond);

void BM_PlainReaderFirstScreen(benchmark::State& state) {
  TBenchEnv& env = Env();
  const WideString name = Utf8ToWide(env.file);
  for (auto _ : state) {
    auto reader = TDozoReader::CreateFromFile(name);
    reader->Open();
    const int32_t rows = std::min(reader->GetRecordCount(), kScreenRows);
    size_t chars = 0;
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t f = 0; f < reader->GetFieldCount(); ++f) chars += reader->GetAsString(r, f).size();
    benchmark::DoNotOptimize(chars);
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_PlainReaderFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
