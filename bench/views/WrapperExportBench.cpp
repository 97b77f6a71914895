// The export walk of a data grid of N rows x 20 columns (10 integer, 5 float, 5 text columns)
// through the grid wrapper's text hooks (its cell-text, measuring and drawing handlers
// installed, as in the product), beside the same walk on the same grid with those hooks taken
// off, in the same run. The exporter only adds up the lengths of the texts it is given. The
// walk reads every cell once, so the difference between the two is what the hooks cost.
//
// N comes from DOZO_WRAPPER_BENCH_ROWS (default 20,000 so that CI stays short); measure with
// DOZO_WRAPPER_BENCH_ROWS=1000000 DOZO_WRAPPER_BENCH_REPS=5.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>
#include <random>
#include <string>

#include "DatafileStartup.h"
#include "OB_Wrapper.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_WRAPPER_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20000;
}

struct Data {
  std::string path;
  Data() {
    StartupDatafileLibrary();
    path = PrivateTempFolder() + "/wrapper-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    for (int c = 0; c < 10; ++c) w->AddFieldDef("I" + std::to_string(c), dzInteger);
    for (int c = 0; c < 5; ++c) w->AddFieldDef("F" + std::to_string(c), dzFloat);
    for (int c = 0; c < 5; ++c) w->AddFieldDef("S" + std::to_string(c), dzWideString);
    w->WriteHeader();
    std::mt19937 rng(11);
    const char16_t* words[] = {u"North", u"South", u"East", u"West", u"Central", u"Overseas"};
    for (int r = 0; r < Rows(); ++r) {
      for (int c = 0; c < 10; ++c) w->AddInteger(static_cast<int32_t>(rng() % 100000));
      for (int c = 0; c < 5; ++c) w->AddFloat(static_cast<double>(rng() % 1000000) / 100.0);
      for (int c = 0; c < 5; ++c) w->AddWideString(words[rng() % 6]);
      w->PostRecord();
    }
    w->Close();
  }
  ~Data() { ::unlink(path.c_str()); }
};
Data& TheData() {
  static Data d;
  return d;
}

// The text-only exporter: sums the lengths.
class TCountingExport : public TobDBGridExport {
 public:
  void WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) override { chars += s.size(); }
  void WriteCellWideText(TobgRow*, TobgCol*, const TobCellStyle&, const WideString& w) override { chars += w.size(); }
  size_t chars = 0;
};

struct World {
  std::unique_ptr<TCustomControl> window;
  TobgWrapper* wrapper = nullptr;
  // The wrapper's handlers, to put back after a walk without them.
  TobCustomDBGrid::TGetCellTextEvent text;
  TobCustomDBGrid::TGetCellAnsiTextEvent ansiText;
  TobCustomDBGrid::TMeasureCellEvent measure;
  TobCustomDBGrid::TCustomDrawCellEvent draw, drawData, drawSummary;
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1024, 768);
    wrapper = CreateWrapper<TobgWrapper>(nullptr, true, window.get());
    wrapper->DBGrid()->SetDataFileName(Utf8ToWide(TheData().path));
    wrapper->BindReader();
    TobCustomDBGrid& g = *wrapper->Grid;
    text = g.OnGetCellText;
    ansiText = g.OnGetCellAnsiText;
    measure = g.OnMeasureCell;
    draw = g.OnCustomDrawCell;
    drawData = g.OnCustomDrawDataCell;
    drawSummary = g.OnCustomDrawSummary;
  }
  void Hooks(bool on) {
    TobCustomDBGrid& g = *wrapper->Grid;
    g.OnGetCellText = on ? text : nullptr;
    g.OnGetCellAnsiText = on ? ansiText : nullptr;
    g.OnMeasureCell = on ? measure : nullptr;
    g.OnCustomDrawCell = on ? draw : nullptr;
    g.OnCustomDrawDataCell = on ? drawData : nullptr;
    g.OnCustomDrawSummary = on ? drawSummary : nullptr;
  }
};
World& TheWorld() {
  static World w;
  return w;
}

void Walk(benchmark::State& state, bool hooks) {
  TheData();
  World& world = TheWorld();
  world.Hooks(hooks);
  size_t chars = 0;
  for (auto _ : state) {
    TCountingExport* last = nullptr;
    world.wrapper->ExportGrid(
        [&]() -> std::unique_ptr<TobExport> {
          auto e = std::make_unique<TCountingExport>();
          last = e.get();
          return e;
        },
        "", 0, 0);
    (void)last;
    benchmark::ClobberMemory();
  }
  // One more walk outside the timing, for the text count.
  TCountingExport e;
  e.Grid = world.wrapper->Grid;
  e.Execute();
  chars = e.chars;
  world.Hooks(true);
  state.counters["rows"] = Rows();
  state.counters["cells"] = static_cast<double>(Rows()) * 20;
  state.counters["chars"] = static_cast<double>(chars);
}

void BM_ExportWalkPlain(benchmark::State& state) { Walk(state, false); }
void BM_ExportWalkThroughWrapperHooks(benchmark::State& state) { Walk(state, true); }
// Repetitions from DOZO_WRAPPER_BENCH_REPS (default 1); compare the minima, which a busy machine
// disturbs least.
int Reps() {
  const char* s = std::getenv("DOZO_WRAPPER_BENCH_REPS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 1;
}
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_ExportWalkPlain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(Reps())
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_ExportWalkThroughWrapperHooks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(Reps())
    ->ComputeStatistics("min", Min);

}  // namespace
