// Master-detail filtering and the grid state, each beside a plain peer in the same run.
//
// Detail filtering: k selected master rows (k = 1, 100, 10,000) become the detail's OrderID
// filter (the link's equality over the k master values, one hashed value set) and the filter is
// run over every detail row; the peer builds a hash set of the k master values and
// tests every detail value for membership. The detail has DOZO_VIEWLINK_BENCH_DETAIL_ROWS rows
// (default 2,000; measure with 100000).
//
// Grid state: the state of a data grid of DOZO_VIEWSTATE_BENCH_ROWS rows (default 20,000;
// measure with 1000000) with every hundredth row hidden is written into "V3-OPTIONS" and read
// back into the grid; the peer walks the same rows writing an element per hidden row into the
// same XML model and reads them back through a hash map of the row names.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Filter.h"
#include "RtlNumbers.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "XMLToolsV3.h"

using namespace dozo;

namespace {

int EnvInt(const char* name, int def) {
  const char* s = std::getenv(name);
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : def;
}

void Start() {
  static bool done = [] {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupXMLToolsV3();
    return true;
  }();
  (void)done;
}

// One integer field "OrderID" (value: row % modulo, or the row).
TobDBGrid* MakeGrid(int32_t rows, int32_t modulo) {
  auto* g = CreateGrid<TobDBGrid>(nullptr);
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(modulo ? r % modulo : r);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  g->Storage = std::move(s);
  g->FromReader = true;
  TobDataStorage& st = *g->Storage;
  TobgColumn* c = ColumnClassForDozoType(st.GetDozoType(0))->CreateForType(g, st.GetFieldType(0), 0, &st);
  c->FieldName = "OrderID";
  c->SetCaption(u"OrderID");
  g->Cols.Add(c);
  g->LoadRows();
  return g;
}

constexpr int32_t kMasterRows = 10000;
constexpr const char* kLink = R"(<L><LINKED_VIEWS Master="m" Detail="d"><LINK_DEF Master="OrderID" Detail="OrderID">
  <TEMPLATE Id="Equal"><ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
  <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/></TEMPLATE></LINK_DEF></LINKED_VIEWS></L>)";

struct TLinkWorld {
  std::unique_ptr<TobDBGrid> master, detail;
  TobMDViewLinker linker;
  std::unique_ptr<TXmlDocument> doc;
  int32_t detailRows;
  TLinkWorld() {
    Start();
    detailRows = EnvInt("DOZO_VIEWLINK_BENCH_DETAIL_ROWS", 2000);
    master.reset(MakeGrid(kMasterRows, 0));
    detail.reset(MakeGrid(detailRows, kMasterRows * 2));  // half the detail rows have no master
    master->SetBehaviourOptions(TobBehaviourOptions(master->BehaviourOptions).Include(boRowSelect));
    doc = CreateXmlReader();
    LoadXmlFromString(kLink, *doc);
    linker.Load(doc->DocumentElement());
    linker.AttachGrid(u"m", master.get());
    linker.AttachGrid(u"d", detail.get());
  }
  void Select(int32_t k) {
    master->SelectedRows.clear();
    // Spread over the master's rows.
    for (int32_t i = 0; i < k; ++i) master->SelectedRows.push_back(master->DataRows->Bar(int32_t(int64_t(i) * kMasterRows / k)));
  }
};
TLinkWorld& LinkWorld() {
  static TLinkWorld w;
  return w;
}

void BM_DetailFilterByLink(benchmark::State& state) {
  TLinkWorld& w = LinkWorld();
  const auto k = static_cast<int32_t>(state.range(0));
  w.Select(k);
  std::vector<uint8_t> out(static_cast<size_t>(w.detailRows));
  TobgColumn* column = w.detail->FindColumnByFieldName("OrderID");
  int64_t accepted = 0;
  for (auto _ : state) {
    w.linker.SelectionChanged(*w.master);
    column->Filter->AcceptRows(0, w.detailRows, out.data());
    accepted = 0;
    for (uint8_t a : out) accepted += a;
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["accepted"] = static_cast<double>(accepted);
  state.SetItemsProcessed(state.iterations() * w.detailRows);
}
BENCHMARK(BM_DetailFilterByLink)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DetailFilterHashSetPeer(benchmark::State& state) {
  TLinkWorld& w = LinkWorld();
  const auto k = static_cast<int32_t>(state.range(0));
  w.Select(k);
  TobDataStorage& ms = *w.master->Storage;
  TobDataStorage& ds = *w.detail->Storage;
  int64_t accepted = 0;
  for (auto _ : state) {
    std::unordered_set<int32_t> keys;
    for (TobgRow* r : w.master->SelectedRows)
      keys.insert(ms.GetValue(r->AsDataRow()->RecordNo, 0, WholeValuePosition).AsInteger());
    accepted = 0;
    for (int32_t r = 0; r < w.detailRows; ++r) accepted += keys.count(ds.GetValue(r, 0, WholeValuePosition).AsInteger());
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["accepted"] = static_cast<double>(accepted);
  state.SetItemsProcessed(state.iterations() * w.detailRows);
}
BENCHMARK(BM_DetailFilterHashSetPeer)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- grid state ------------------------------------------------------------------------------------

struct TStateWorld {
  std::unique_ptr<TobDBGrid> grid;
  int32_t rows;
  TStateWorld() {
    Start();
    rows = EnvInt("DOZO_VIEWSTATE_BENCH_ROWS", 20000);
    grid.reset(MakeGrid(rows, 0));
    HideRows();
  }
  void HideRows() {
    for (int32_t r = 0; r < rows; r += 100) grid->DataRows->Bar(r)->Visible = false;
  }
  void ShowRows() {
    for (int32_t r = 0; r < rows; r += 100) grid->DataRows->Bar(r)->Visible = true;
  }
};
TStateWorld& StateWorld() {
  static TStateWorld w;
  return w;
}

void BM_GridStateSave(benchmark::State& state) {
  TStateWorld& w = StateWorld();
  size_t bytes = 0;
  for (auto _ : state) {
    auto doc = CreateXmlModel(false);
    WriteGridState(*w.grid, doc->CreateDocumentElement(u"V3-OPTIONS"), 1);
    bytes = doc->DocumentElement().FindChildElement(u"V3_ROWS").FindChildElements(u"R0").size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * w.rows);
}
BENCHMARK(BM_GridStateSave)->Unit(benchmark::kMillisecond);

void BM_GridStateLoad(benchmark::State& state) {
  TStateWorld& w = StateWorld();
  auto doc = CreateXmlModel(false);
  WriteGridState(*w.grid, doc->CreateDocumentElement(u"V3-OPTIONS"), 1);
  for (auto _ : state) {
    state.PauseTiming();
    w.ShowRows();
    state.ResumeTiming();
    ReadGridState(*w.grid, doc->DocumentElement());
  }
  if (w.grid->DataRows->Bar(0)->Visible) state.SkipWithError("rows not hidden");
  state.SetItemsProcessed(state.iterations() * w.rows);
}
BENCHMARK(BM_GridStateLoad)->Unit(benchmark::kMillisecond);

// The same element per hidden row, straight through the XML model.
void BM_GridStateSavePeer(benchmark::State& state) {
  TStateWorld& w = StateWorld();
  for (auto _ : state) {
    auto doc = CreateXmlModel(false);
    TXmlNode rows = doc->CreateDocumentElement(u"V3-OPTIONS").AppendElement(u"V3_ROWS");
    for (TobgRow* r : *w.grid->DataRows)
      if (!r->Visible) rows.AppendElement(r->GetName()).SetAttribute(u"visible", u"0");
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * w.rows);
}
BENCHMARK(BM_GridStateSavePeer)->Unit(benchmark::kMillisecond);

void BM_GridStateLoadPeer(benchmark::State& state) {
  TStateWorld& w = StateWorld();
  auto doc = CreateXmlModel(false);
  WriteGridState(*w.grid, doc->CreateDocumentElement(u"V3-OPTIONS"), 1);
  for (auto _ : state) {
    state.PauseTiming();
    w.ShowRows();
    state.ResumeTiming();
    std::unordered_map<WideString, TobgRow*> byName;
    byName.reserve(static_cast<size_t>(w.rows));
    for (TobgRow* r : *w.grid->DataRows) byName.emplace(r->GetName(), r);
    for (const TXmlNode& e : doc->DocumentElement().FindChildElement(u"V3_ROWS").ChildElements())
      if (auto it = byName.find(e.Name()); it != byName.end()) it->second->Visible = ReadBoolAttr(e, u"visible", true);
  }
  state.SetItemsProcessed(state.iterations() * w.rows);
}
BENCHMARK(BM_GridStateLoadPeer)->Unit(benchmark::kMillisecond);

}  // namespace

