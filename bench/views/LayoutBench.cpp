// Applying saved layouts, each beside parsing the same XML alone in the same run:
// - a main table of 200 columns grouped on 5 levels, with summaries, through the layout parser
//   (goal: under 50 ms);
// - a layout with 20 views: the main table, then every view element's bands, columns and
//   filters applied to a grid of its own, as the view restore does (goal: under 1 s).
// The grid reads a data file of N rows: DOZO_LAYOUT_BENCH_ROWS (default 200 so that CI stays
// short); measure with DOZO_LAYOUT_BENCH_ROWS=10000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_LayoutParser.h"
#include "OB_Wrapper.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

using namespace dozo;

namespace {

constexpr int kColumns = 200;
constexpr int kLevels = 5;
constexpr int kViews = 20;

int Rows() {
  const char* s = std::getenv("DOZO_LAYOUT_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 200;
}

AnsiString FieldName(int f) { return "F" + std::to_string(f); }

struct World {
  std::unique_ptr<TCustomControl> window;
  std::string path;
  Utf8String mainLayout, viewsLayout;
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    StartupXMLToolsV3();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1024, 768);
    window->Show();
    path = PrivateTempFolder() + "/layout-bench-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    for (int f = 0; f < kColumns; ++f) w->AddFieldDef(FieldName(f), dzInteger);
    w->WriteHeader();
    for (int r = 0; r < Rows(); ++r) {
      // The grouped columns have few values, the others many.
      for (int f = 0; f < kColumns; ++f) w->AddInteger(f < kLevels ? (r * (f + 3)) % (f + 2) : r * 31 + f);
      w->PostRecord();
    }
    w->Close();
    // The layout of a configured grid: captions, widths, a second band, 5 levels, summaries.
    std::unique_ptr<TobgWrapper> g = Open();
    TobCustomDBGrid& grid = *g->Grid;
    {
      TGridUpdateBracket update(&grid);
      grid.AddBand()->SetCaption(u"More");
      for (int f = 0; f < kColumns; ++f) {
        TobgColumn* c = grid.FindColumnByFieldName(FieldName(f));
        c->SetCaption(u"Column " + AnsiToWide(FieldName(f)));
        c->SetWidth(60 + f % 40);
        if (f >= kLevels) c->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
      }
      for (int f = 0; f < kLevels; ++f) grid.GroupByColumn(grid.FindColumnByFieldName(FieldName(f)));
    }
    auto doc = CreateXmlModel(false);
    TXmlNode root = doc->CreateDocumentElement(u"LAYOUT");
    g->SaveXMLLayout(root.AppendElement(u"TABLE"));
    mainLayout = doc->SaveToUtf8();
    // The views: the same sections under "VIEW-" names, one element per view.
    TXmlNode views = root.AppendElement(u"VIEWS");
    for (int v = 0; v < kViews; ++v) {
      TXmlNode view = views.AppendElement(u"VIEW");
      g->SaveXMLBands(view, u"VIEW-");
      g->SaveXMLColumns(view, u"VIEW-");
      g->SaveXMLFilters(view, u"VIEW-");
    }
    viewsLayout = doc->SaveToUtf8();
  }
  ~World() { ::unlink(path.c_str()); }
  std::unique_ptr<TobgWrapper> Open() {
    std::unique_ptr<TobgWrapper> w(CreateWrapper<TobgWrapper>(nullptr, true, window.get()));
    w->DBGrid()->SetDataFileName(Utf8ToWide(path));
    w->BindReader();
    w->Grid->AddBand();
    return w;
  }
};
World& TheWorld() {
  static World w;
  return w;
}

void ApplyMain(TXmlDocument& model, TobgWrapper& w) {
  TXMLLayoutParser parser;
  parser.Model = &model;
  parser.OnSettings = [](TCustomLayoutParser&, TobgWrapper& wrapper, int32_t, TXmlNode s) { wrapper.LoadXMLSettings(s); };
  parser.ApplyToWrapper(w, true);
  parser.Model = nullptr;
}

void BM_LayoutParseOnly(benchmark::State& state) {
  const Utf8String& text = state.range(0) ? TheWorld().viewsLayout : TheWorld().mainLayout;
  for (auto _ : state) {
    auto doc = CreateXmlReader();
    LoadXmlFromString(text, *doc);
    benchmark::DoNotOptimize(doc->DocumentElement());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LayoutParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayoutApply200Columns5Levels(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TobgWrapper> w = world.Open();
    state.ResumeTiming();
    auto doc = CreateXmlReader();
    LoadXmlFromString(world.mainLayout, *doc);
    ApplyMain(*doc, *w);
    benchmark::DoNotOptimize(w->Grid->GroupCount);
    state.PauseTiming();
    if (w->Grid->GroupCount != kLevels) state.SkipWithError("the layout did not group");
    w.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_LayoutApply200Columns5Levels)->Unit(benchmark::kMillisecond);

void BM_LayoutApply20Views(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<TobgWrapper>> grids;
    for (int v = 0; v <= kViews; ++v) grids.push_back(world.Open());
    state.ResumeTiming();
    auto doc = CreateXmlReader();
    LoadXmlFromString(world.viewsLayout, *doc);
    ApplyMain(*doc, *grids[0]);
    const std::vector<TXmlNode> views = doc->DocumentElement().FindChildElement(u"VIEWS").FindChildElements(u"VIEW");
    for (size_t v = 0; v < views.size(); ++v) grids[v + 1]->LoadXMLViewSections(views[v], u"VIEW-");
    benchmark::DoNotOptimize(grids.back()->Grid->GroupCount);
    state.PauseTiming();
    grids.clear();
    state.ResumeTiming();
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_LayoutApply20Views)->Unit(benchmark::kMillisecond);

}  // namespace
