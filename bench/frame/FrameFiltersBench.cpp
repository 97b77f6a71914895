// Synchronising the main grid's filters over a document of 20 views (every view takes the main
// grid's filtered columns, the layout is written, the views closed and the layout loaded again)
// beside one plain reload of the same layout. The document's views are grid wrappers over one
// data file; loading the layout re-applies its filters to every view. Rows:
// DOZO_FRAME_BENCH_FILTER_ROWS (default 2,000; full 100,000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DatafileStartup.h"
#include "KelvraImpl.h"
#include "OB_Evaluator.h"
#include "OB_GridColumns.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "uAlert.h"

namespace dozo {
namespace {
namespace fs = std::filesystem;

constexpr int kViews = 20;

int Rows() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_FILTER_ROWS");
  return s && *s ? std::atoi(s) : 2000;
}

// Cell references by field name, so that filters survive the layout file.
class FieldSaver : public TobFuncSaver {
 public:
  bool SaveNode(const TXmlNode& element, const TobFunction& f) override {
    if (f.Args.Count() == 0) return false;
    AnsiString field;
    if (auto* cell = dynamic_cast<const TobCellAsVariantEvaluator*>(&f.Arg(0)))
      field = cell->FieldName();
    else if (auto* text = dynamic_cast<const TobCellAsStringEvaluator*>(&f.Arg(0)))
      field = text->Column()->FieldName;
    else
      return false;
    TXmlNode e = element;
    e.SetAttribute(u"Field", AnsiToWide(field));
    e.SetAttribute(u"AsText", dynamic_cast<const TobCellAsVariant*>(&f) ? u"0" : u"1");
    return true;
  }
};
class FieldLoader : public TobFuncLoader {
 public:
  explicit FieldLoader(TobCustomDBGrid* grid) : grid_(grid) {}
  TobFunctionPtr LoadNode(const TobFuncClass&, const TXmlNode& e) override {
    WideString field;
    if (!e.TryGetAttribute(u"Field", field)) return nullptr;
    TobgColumn* c = grid_->FindColumnByFieldName(WideToAnsi(field));
    if (!c) throw Exception(u"no column " + field);
    return c->CreateCellFunction(e.GetAttribute(u"AsText") == u"1");
  }

 private:
  TobCustomDBGrid* grid_;
};
class FieldWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  std::unique_ptr<TobFuncSaver> CreateFuncSaver() override { return std::make_unique<FieldSaver>(); }
  std::unique_ptr<TobFuncLoader> CreateFuncLoader() override { return std::make_unique<FieldLoader>(Grid); }
};

// A document of a main grid and 20 views over one data file. Its layout is the main grid's
// filters and one filter element per view.
struct TBenchDoc : IFrameFilterViews {
  fs::path dir = fs::temp_directory_path() / ("dozo-filterbench-" + std::to_string(::getpid()));
  std::string dataFile;
  std::unique_ptr<TCustomControl> window;
  TobgWrapper* main = nullptr;
  std::vector<TobgWrapper*> views;
  std::vector<WideString> captions;
  int active = 0;
  bool viewsOpen = true;

  TBenchDoc() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    fs::create_directories(dir / "tmp");
    OverridePrivateTempBase((dir / "tmp").string());
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    StartupKelvraImpl();
    dataFile = (dir / "rows.dozo").string();
    auto w = TDozoWriter::CreateFile(Utf8ToWide(dataFile), deUtf16LE);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima", u"Kyiv", u"Quito"};
    for (int r = 0, n = Rows(); r < n; ++r) {
      w->AddWideString(cities[r % 5]);
      w->AddInteger(r % 1000);
      w->PostRecord();
    }
    w->Close();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 640, 400);
    main = Make();
    main->ApplyPredefinedFilter(*main->Grid->FindColumnByFieldName("City"), u"Oslo,Lima", u"1", u"0", u"-1", u"0", u"");
    main->ApplyPredefinedFilter(*main->Grid->FindColumnByFieldName("Amount"), u"500", u"1", u"0", u"-1", u"4", u"");
    for (int i = 0; i < kViews; ++i) {
      views.push_back(Make());
      captions.push_back(u"View " + Utf8ToWide(std::to_string(i + 1)));
    }
  }
  ~TBenchDoc() {
    for (TobgWrapper* v : views) delete v;
    delete main;
    window.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Every run starts from views without filters, so that both runs really filter every view.
  void ClearViewFilters() {
    for (TobgWrapper* v : views)
      for (const char* f : {"City", "Amount"}) v->Grid->FindColumnByFieldName(f)->ClearFilter();
  }
  // Filtered columns over all views: proves the views took the filters.
  double FilteredColumns() const {
    int n = 0;
    for (TobgWrapper* v : views)
      for (const char* f : {"City", "Amount"}) n += v->Grid->FindColumnByFieldName(f)->IsFiltered();
    return n;
  }
  TobgWrapper* Make() {
    TobgWrapper* w = CreateWrapper<FieldWrapper>(nullptr, false, window.get());
    w->DBGrid()->SetDataFileName(Utf8ToWide(dataFile));
    w->BindReader();
    return w;
  }
  // The main grid's filters as a layout element, read into a view.
  void CopyFilters(TobgWrapper* view) {
    TXmlDocument doc;
    TXmlNode root = doc.CreateDocumentElement(u"L");
    main->SaveXMLFilters(root, u"");
    view->LoadXMLFiltersFrom(u"FILTERS", root, u"");
  }

  TobgWrapper* MainWrapper() override { return main; }
  bool PredefinedFilterCheck() const override { return true; }
  int PageCount() const override { return viewsOpen ? kViews + 1 : 1; }
  int PageTag(int) const override { return 0; }
  bool IsMainSheet(int p) const override { return p == 0; }
  bool IsChartOrCrossTabSheet(int p) const override { return p > 0; }
  void CopyMainFilters(int p) override { CopyFilters(views[size_t(p - 1)]); }
  WideString PageCaption(int p) const override { return p == 0 ? u"Main" : captions[size_t(p - 1)]; }
  void SetPageCaption(int, const WideString&) override {}
  int ActivePageIndex() const override { return active; }
  void ActivatePage(int p) override { active = p; }
  // Closing a view page: the last close leaves only the main page.
  void ClosePage(int p) override {
    if (p == kViews) viewsOpen = false;
  }
  bool WriteLayout(const WideString& file, const WideString&) override {
    TXmlDocument doc;
    TXmlNode root = doc.CreateDocumentElement(u"LAYOUT");
    main->SaveXMLFilters(root, u"");
    for (TobgWrapper* v : views) {
      TXmlNode e = root.AppendElement(u"VIEW");
      v->SaveXMLFilters(e, u"");
    }
    doc.SaveToFile(WideToUtf8(file));
    return true;
  }
  void LoadLayout(const WideString& file) override {
    TXmlDocument doc;
    doc.LoadFromFile(WideToUtf8(file));
    std::vector<TXmlNode> nodes = doc.DocumentElement().FindChildElements(u"VIEW");
    for (size_t i = 0; i < nodes.size() && i < views.size(); ++i) views[i]->LoadXMLFiltersFrom(u"FILTERS", nodes[i], u"");
    viewsOpen = true;
  }
  void OpenLayoutDialog(const WideString& file) override { LoadLayout(file); }
  void SetFrameVisible(bool) override {}
};

TBenchDoc& Doc() {
  static TBenchDoc* doc = new TBenchDoc();  // left to the process end: the Qt objects outlive main
  return *doc;
}

void BM_SynchronizeFilters(benchmark::State& state) {
  TBenchDoc& d = Doc();
  TCommonFrame frame;
  frame.SetFilterViews(&d);
  for (auto _ : state) {
    state.PauseTiming();
    d.ClearViewFilters();
    state.ResumeTiming();
    frame.SynchronizeFilters(true);
  }
  state.counters["filtered_columns"] = d.FilteredColumns();
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()) * kViews);
}
BENCHMARK(BM_SynchronizeFilters)->Unit(benchmark::kMillisecond);

void BM_PlainLayoutReload(benchmark::State& state) {
  TBenchDoc& d = Doc();
  const WideString file = Utf8ToWide((d.dir / "plain.obwl").string());
  for (TobgWrapper* v : d.views) d.CopyFilters(v);
  d.WriteLayout(file, u"Main");
  for (auto _ : state) {
    state.PauseTiming();
    d.ClearViewFilters();
    state.ResumeTiming();
    d.LoadLayout(file);
  }
  state.counters["filtered_columns"] = d.FilteredColumns();
  state.SetItemsProcessed(state.iterations() * int64_t(Rows()) * kViews);
}
BENCHMARK(BM_PlainLayoutReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
