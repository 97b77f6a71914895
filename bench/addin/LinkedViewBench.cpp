// Opening a linked view's data: the two views generated on their own workers and joined on the
// order number (what the frame does before it opens the joined file), and the frame's own open of
// the stored linked view (both generations, the join, the joined file loaded into the grid and
// cached), each beside the same two generations alone, in the same run. Both databases hold
// DOZO_LINKED_BENCH_ROWS orders (default 10,000; full 100,000), every base order with exactly one
// partner.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "AddinBench.h"
#include "OBDBGrid.h"
#include "RtlStrings.h"
#include "uDSACacheDozo.h"
#include "uDSALNDB.h"
#include "uDSA_LinkedView.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int Rows() { return bench::EnvCount("DOZO_LINKED_BENCH_ROWS", 10000); }

json Orders(const char* path, uint32_t seed, const char* view, std::initializer_list<const char*> items) {
  json columns = json::array();
  for (const char* item : items) columns.push_back({{"item", item}, {"title", item}});
  columns[0]["sorted"] = true;
  columns[0]["format"] = "number";
  return {{"path", path}, {"stock", "sales"}, {"count", Rows()}, {"seed", seed},
          {"views", json::array({{{"title", view}, {"selection", "SELECT Form = \"Order\""}, {"columns", columns}}})}};
}

// The stored linked view over both: "Keyed" joined to "Lines" on the order number, every column.
json LinkedViewDocument() {
  const std::string definition =
      "<?xml version=\"1.0\"?>\n"
      "<LinkedViews><LinkedView Name=\"Orders with lines\" Type=\"Base\" Server=\"\" DB=\"sales.nsf\" "
      "ViewName=\"Keyed\"><ViewName Name=\"Link1\" Type=\"Link\" Server=\"\" DB=\"lines.nsf\" "
      "ViewName=\"Lines\"><LinkInfo ParentServer=\"\" ParentDB=\"sales.nsf\" ParentViewName=\"Keyed\" "
      "LinkFieldParent=\"OrderNo&#13;&#10;\" LinkServer=\"\" LinkDB=\"lines.nsf\" LinkViewName=\"Lines\" "
      "LinkFieldChild=\"OrderNo&#13;&#10;\"/>"
      "<BaseCols><Column Caption=\"OrderNo\" FunctionDesc=\"OrderNo\" FieldType=\"0\" Checked=\"-1\"/>"
      "<Column Caption=\"Customer\" FunctionDesc=\"Customer\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Region\" FunctionDesc=\"Region\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Amount\" FunctionDesc=\"Amount\" FieldType=\"0\" Checked=\"-1\"/></BaseCols>"
      "<LinkCols><Column Caption=\"OrderNo\" FunctionDesc=\"OrderNo\" FieldType=\"0\" Checked=\"-1\"/>"
      "<Column Caption=\"Product\" FunctionDesc=\"Product\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Quantity\" FunctionDesc=\"Quantity\" FieldType=\"0\" Checked=\"-1\"/>"
      "<Column Caption=\"Price\" FunctionDesc=\"Price\" FieldType=\"0\" Checked=\"-1\"/></LinkCols>"
      "<BaseFormulas/><LinkFormulas/></ViewName></LinkedView></LinkedViews>";
  const json everyone = json::array({"*", "[ReportAdmin]"});
  return json{{"items", json{{"Form", "$DSLinkedViews"},
                             {"DSVLinkedViewName", "Orders with lines"},
                             {"DSVViewName", "Keyed"},
                             {"DSVReportTMP", "Orders with lines"},
                             {"DSVVersion", "4.0"},
                             {"DSVData", definition},
                             {"DocReaders", json{{"texts", everyone}, {"flags", json::array({"summary", "names", "readers"})}}},
                             {"DocAuthors", json{{"texts", everyone}, {"flags", json::array({"summary", "names", "authors"})}}}}}};
}

// Both databases, and the cache database the frame keeps the joined files in.
json Description() {
  json sales = Orders("sales.nsf", 1, "Keyed", {"OrderNo", "Customer", "Region", "Amount"});
  sales["documents"] = json::array({LinkedViewDocument()});
  return json{{"databases",
               json::array({sales, Orders("lines.nsf", 2, "Lines", {"OrderNo", "Product", "Quantity", "Price"}),
                            json{{"path", "DSRudovidid4\\DSASmartViews.nsf"}, {"title", "DSA Smart Views"},
                                 {"stock", "empty"}}})}};
}

// The frame's road needs the whole add-in.
bench::TAddinWorld& TheWorld() {
  static bench::TAddinWorld w("addinlinked", Description());
  return w;
}

void Remove(const WideString& f) {
  std::error_code ec;
  std::filesystem::remove(WideToUtf8(f), ec);
}

void BM_TwoGenerationsAlone(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    WideString base, link;
    GenerateViewDozoFile(u"", u"sales.nsf", u"Keyed", base, nullptr, nullptr, nullptr);
    GenerateViewDozoFile(u"", u"lines.nsf", u"Lines", link, nullptr, nullptr, nullptr);
    if (!std::filesystem::exists(WideToUtf8(base)) || !std::filesystem::exists(WideToUtf8(link))) std::abort();
    Remove(base);
    Remove(link);
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_TwoGenerationsAlone)->Unit(benchmark::kMillisecond);

void BM_GenerateBothAndJoin(benchmark::State& state) {
  TheWorld();
  TStringList keys;
  keys.Add("OrderNo");
  for (auto _ : state) {
    WideString base, link, joined;
    GenerateViewDozoFile(u"", u"sales.nsf", u"Keyed", base, nullptr, nullptr, nullptr);
    GenerateViewDozoFile(u"", u"lines.nsf", u"Lines", link, nullptr, nullptr, nullptr);
    if (!TDSA_LinkedView::Merge(WideToUtf8(base), WideToUtf8(link), joined, nullptr, "Link_", keys, keys)) std::abort();
    Remove(base);
    Remove(link);
    Remove(joined);
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_GenerateBothAndJoin)->Unit(benchmark::kMillisecond);

void BM_OpenThroughTheFrame(benchmark::State& state) {
  bench::TAddinWorld& w = TheWorld();
  TLnObaFrame frame(nullptr, nullptr, w.Services());
  int run = 0;
  for (auto _ : state) {
    // A cache index of its own each time: the open finds nothing cached and generates.
    state.PauseTiming();
    SetCacheIndexFileName(w.temp.Path() + "/cache-" + std::to_string(++run) + ".xml");
    state.ResumeTiming();
    frame.OpenLinkedView(u"", u"sales.nsf", u"", u"Orders with lines", u"Keyed");
    frame.TimerTimer();
    TobDBGrid* grid = frame.MainDBGrid();
    if (!grid || !grid->DataRows || grid->DataRows->Count() != Rows() || !grid->FindColumnByFieldName("Link_Product"))
      std::abort();
  }
  SetCacheIndexFileName("");
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_OpenThroughTheFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
