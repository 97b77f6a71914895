// Opening a linked view's data: the two views generated on their own workers and joined on the
// order number (what the frame does before it opens the joined file) beside the same two
// generations alone, in the same run. Both databases hold DOZO_LINKED_BENCH_ROWS orders (default
// 10,000; full 100,000), every base order with exactly one partner.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "../support/BenchFolder.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlStrings.h"
#include "RtlThread.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uCoreNotesConsts.h"
#include "uDSALNDB.h"
#include "uDSA_LinkedView.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_LINKED_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 10000;
}

json Orders(const char* path, uint32_t seed, const char* view, std::initializer_list<const char*> items) {
  json columns = json::array();
  for (const char* item : items) columns.push_back({{"item", item}, {"title", item}});
  columns[0]["sorted"] = true;
  columns[0]["format"] = "number";
  return {{"path", path}, {"stock", "sales"}, {"count", Rows()}, {"seed", seed},
          {"views", json::array({{{"title", view}, {"selection", "SELECT Form = \"Order\""}, {"columns", columns}}})}};
}

struct World {
  bench::TBenchFolder folder{"addinlinkedbench"};
  World() {
    nsf::FixtureBuilder(folder.Path())
        .Build(json{{"databases", json::array({Orders("sales.nsf", 1, "Keyed", {"OrderNo", "Customer", "Region", "Amount"}),
                                               Orders("lines.nsf", 2, "Lines", {"OrderNo", "Product", "Quantity", "Price"})})}});
    NotesWorld::SetProgramDirectory(folder.Path());
    SetAnsiCodePage(1252);
    SetMainThread();
    StartupCoreNotesConsts();
    InitNotes();
    StartupLNUtils();
    StartupLNDataSetClasses();
  }
};

World& TheWorld() {
  static World w;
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

}  // namespace
