// Printing 100 pages of a 10,000-row grid: the engine spooling them to the recording printer
// ("Laser 5", 600 dpi A4: pagination, header and footer bands, the grid at the device's zoom,
// every call logged) beside the grid's own PrintPage loop over the same pages, once onto page
// pictures of the same size and resolution and once into one page-sized image. The PDF
// virtual printer's pages per second: the same 100 pages spooled into a PDF file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QPicture>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BenchGridWindow.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_Print.h"
#include "PrintFake.h"
#include "PrintPdf.h"
#include "RtlRegistry.h"

namespace dozo {
namespace {

constexpr int32_t kRows = 10000;
constexpr int32_t kPages = 100;

class TBenchGrid : public TobCustomDBGrid {
 public:
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {}
  void ExpandAll() override {}
  void CollapseAll() override {}
  ~TBenchGrid() override {
    StopThreads();
    if (GroupRoot) static_cast<TobgGroupRoot&>(*GroupRoot).ClearChildren();
    DataRows = nullptr;
    Owned.Clear();
  }
  TobDataRows Owned{true};
};

// A picture reporting a page's size and resolution, as the print system's pages do.
class TPage : public QPicture {
 public:
  TPage(int32_t width, int32_t height, int32_t dpi) : width_(width), height_(height), dpi_(dpi) {}

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return static_cast<int>(width_ * 25.4 / dpi_);
      case PdmHeightMM: return static_cast<int>(height_ * 25.4 / dpi_);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      default: return QPicture::metric(m);
    }
  }

 private:
  int32_t width_, height_, dpi_;
};

struct TWorld {
  TWorld() {
    TCustomControl* window = bench::BenchGridWindow();
    // A settings store of the benchmark's own: the PDF printer writes its files there.
    std::filesystem::remove_all(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    storage = std::make_unique<TobRAMStorage>();
    storage->SetFieldType(0, ftString);
    storage->SetFieldType(1, ftString);
    storage->SetFieldType(2, ftInteger);
    static const char* const regions[] = {"North", "South", "East", "West"};
    static const char* const products[] = {"Apples", "Pears", "Plums", "Figs", "Cherries"};
    for (int32_t r = 0; r < kRows; ++r) {
      auto rec = std::make_unique<TobDataRecord>(3);
      rec->Add(TobDozoCell::CreateFromString(regions[r % 4]));
      rec->Add(TobDozoCell::CreateFromString(products[r % 5]));
      rec->Add(TobDozoCell::CreateFromString(std::to_string(r * 7 % 10007)));
      storage->AddRecord(std::move(rec));
    }
    grid = CreateGrid<TBenchGrid>();
    grid->SetBounds(0, 0, 1024, 768);
    grid->SetParent(window);
    grid->BeginUpdate();
    for (int32_t f = 0; f < 3; ++f) {
      auto* col = new TobgColumn(grid, storage->GetFieldType(f), f, storage.get());
      col->SetCaption(f == 0 ? u"Region" : f == 1 ? u"Product" : u"Amount");
      col->Width = 150;
      grid->Cols.Add(col);
    }
    grid->DataRows = &grid->Owned;
    grid->Owned.SetCapacity(kRows);
    auto& root = static_cast<TobgGroupRoot&>(*grid->GroupRoot);
    for (int32_t r = 0; r < kRows; ++r) {
      auto* row = new TobgTrueDataRow(grid, r);
      row->Height = 17;
      row->HeightInvalid = false;
      grid->Owned.Add(row);
      root.AddChild(row);
    }
    grid->EndUpdate();
    // As after a complete layout: every height known, nothing left to the sizing thread.
    grid->InvalidKinds = 0;
    grid->PartialHeightsInvalid = false;
    root.LastLaidOut = root.Children.Count() - 1;
    engine.Grid = grid;
    engine.ShowProgress = false;
    engine.HeaderText(0, 0).Text = "Sales";
    engine.HeaderText(1, 1).Text = "[Page # of Pages #]";
    if (!engine.IsReady()) throw Exception(u"the recording printer is not ready");
  }
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-printbench-" + std::to_string(::getpid()))).string();
  TRecordingPrintSystem fake;
  TBenchGrid* grid = nullptr;
  std::unique_ptr<TobRAMStorage> storage;
  TobgPrinter engine;
};

TWorld& World() {
  static TWorld* w = [] {
    auto* world = new TWorld();  // lives to the end of the process
    // The grid leaves the shared window before the process's statics are torn down (the window
    // would destroy it among them); like the world, it is not destroyed.
    std::atexit([] {
      World().grid->SetParent(nullptr);
      OverrideSettingsFolder("");
      std::filesystem::remove_all(World().settings);
    });
    return world;
  }();
  return *w;
}

void BM_EngineSpoolsToTheRecordingPrinter(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    w.engine.PrintPages(1, kPages);
    benchmark::DoNotOptimize(w.fake.Documents.back().Pages.data());
    state.PauseTiming();
    if (w.fake.Documents.back().Pages.size() != kPages) state.SkipWithError("the document lacks pages");
    w.fake.Documents.clear();
    w.fake.Log.clear();
    state.ResumeTiming();
  }
  state.counters["pages"] = kPages;
  state.SetItemsProcessed(state.iterations() * kPages);
}

// The same pagination and pages through the grid alone: the engine's page rectangle and zoom.
struct TPeerPages {
  TWorld& w;
  int32_t width, height, dpi, zoom;
  TRect rect;
  explicit TPeerPages(TWorld& world)
      : w(world),
        width(world.engine.Caps(caps::PHYSICALWIDTH)),
        height(world.engine.Caps(caps::PHYSICALHEIGHT)),
        dpi(world.engine.Caps(caps::LOGPIXELSX)),
        zoom(world.engine.ScreenToDeviceY(100)),
        rect{world.engine.MarginToDevice(1), world.engine.MarginToDevice(2), width - world.engine.MarginToDevice(3),
             height - world.engine.MarginToDevice(4)} {}
  void Paginate() {
    const int32_t heights[2] = {w.engine.ContentHeight(), w.engine.ContentHeight()};
    w.grid->PreparePages(heights, w.engine.ContentWidth(), w.engine.FitToPageWidth);
  }
};

void BM_GridPrintPageLoopOnPagePictures(benchmark::State& state) {
  TWorld& w = World();
  TPeerPages peer(w);
  std::vector<std::shared_ptr<TPage>> pages;
  for (auto _ : state) {
    peer.Paginate();
    for (int32_t p = 0; p < kPages; ++p) {
      auto page = std::make_shared<TPage>(peer.width, peer.height, peer.dpi);
      {
        TCanvas canvas(page.get());
        canvas.SetDeviceResolution(peer.dpi);
        w.grid->PrintPage(p, canvas, false, peer.rect, peer.zoom);
        canvas.ReleasePainter();
      }
      pages.push_back(std::move(page));
    }
    benchmark::DoNotOptimize(pages.data());
    state.PauseTiming();
    pages.clear();
    state.ResumeTiming();
  }
  state.counters["pages"] = kPages;
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_GridPrintPageLoopIntoAPageImage(benchmark::State& state) {
  TWorld& w = World();
  TPeerPages peer(w);
  QImage image(peer.width, peer.height, QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(peer.dpi / 0.0254));
  image.setDotsPerMeterY(static_cast<int>(peer.dpi / 0.0254));
  for (auto _ : state) {
    peer.Paginate();
    for (int32_t p = 0; p < kPages; ++p) {
      image.fill(Qt::white);
      TCanvas canvas(&image);
      canvas.SetDeviceResolution(peer.dpi);
      w.grid->PrintPage(p, canvas, false, peer.rect, peer.zoom);
      canvas.ReleasePainter();
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pages"] = kPages;
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_EngineSpoolsToThePdfPrinter(benchmark::State& state) {
  TWorld& w = World();
  TPdfPrintSystem pdf;
  SetPrintSystem(&pdf);
  TobgPrinter engine;
  engine.Grid = w.grid;
  engine.ShowProgress = false;
  engine.HeaderText(0, 0).Text = "Sales";
  engine.HeaderText(1, 1).Text = "[Page # of Pages #]";
  if (!engine.IsReady()) state.SkipWithError("the PDF printer is not ready");
  for (auto _ : state) {
    engine.PrintPages(1, kPages);
    state.PauseTiming();
    if (pdf.LastFile().empty()) state.SkipWithError("no file written");
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf.LastFile()));
    std::filesystem::remove(pdf.LastFile());
    state.ResumeTiming();
  }
  SetPrintSystem(&w.fake);
  state.counters["pages"] = kPages;
  state.SetItemsProcessed(state.iterations() * kPages);  // items per second: pages per second
}

BENCHMARK(BM_EngineSpoolsToTheRecordingPrinter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridPrintPageLoopOnPagePictures)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridPrintPageLoopIntoAPageImage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineSpoolsToThePdfPrinter)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
