// Calculated fields of the view dataset: one expression (Get('Amount') * 2) over every row, and
// CalcColSum of Amount by a group field with 1,000 groups, each beside the same arithmetic in a
// plain C++ loop over the amounts in the same run. DOZO_LNCALC_BENCH_ROWS rows (default 2,000;
// full 100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NotesFixture.h"
#include "NotesWorld.h"
#include "qelLNDataSet.h"

using namespace dozo;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr int kGroups = 1000;

int Rows() {
  const char* s = std::getenv("DOZO_LNCALC_BENCH_ROWS");
  return s && *s ? std::atoi(s) : 2000;
}

double AmountOf(int i) { return (i * 37 % 1013) / 4.0; }
int GroupOf(int i) { return i * 7919 % kGroups; }

struct World {
  std::string dir;
  World() {
    std::string tmpl = (fs::temp_directory_path() / "lncalcbench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    json docs = json::array();
    for (int i = 0; i < Rows(); ++i)
      docs.push_back({{"items", {{"Form", "S"}, {"Amount", AmountOf(i)}, {"Grp", "G" + std::to_string(GroupOf(i))}}}});
    json view = {{"title", "Sales"},
                 {"selection", "SELECT Form = \"S\""},
                 {"columns", json::array({{{"item", "Amount"}, {"title", "Amount"}},
                                          {{"item", "Grp"}, {"title", "Grp"}}})}};
    nsf::FixtureBuilder(dir).Build(
        json{{"databases", json::array({{{"path", "calc.nsf"}, {"documents", docs}, {"views", json::array({view})}}})}});
    NotesWorld::SetProgramDirectory(dir);
    InitNotes();
    StartupLNDataSetClasses();
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// An open dataset over the view with one calculated descriptor.
struct Open {
  TqelLNDatabase db;
  TqelLNDataSet ds;
  explicit Open(const char* expression, const char* column) {
    TheWorld();
    db.SetDatabaseName(u"calc.nsf");
    ds.SetDatabase(&db);
    ds.SetDocsView(u"Sales");
    for (const char* name : {"Amount", "Grp"}) {
      TqelLNField* d = ds.DataFields().Add();
      d->SetName(name);
      d->SetDataType(std::string(name) == "Amount" ? ldNumber : ldUnicode);
      d->SetColumn(name);
    }
    TqelLNField* calc = ds.DataFields().Add();
    calc->SetName("Calc");
    calc->SetDataType(ldNumber);
    if (*expression) calc->SetCalcExpression(expression);
    if (*column) calc->SetCalcExprColumn(column);
    ds.Open();
  }
  ~Open() {
    ds.Close();
    db.Close();
  }
};

std::vector<double> Amounts() {
  std::vector<double> a(static_cast<size_t>(Rows()));
  for (int i = 0; i < Rows(); ++i) a[size_t(i)] = AmountOf(i);
  return a;
}

void BM_CalcExpression(benchmark::State& state) {
  Open o("Get('Amount') * 2", "");
  for (auto _ : state) o.ds.DoCalcFields(false);
  o.ds.First();
  if (o.ds.FieldByName("Calc")->AsFloat() != o.ds.FieldByName("Amount")->AsFloat() * 2) state.SkipWithError("wrong");
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_CalcExpression)->Unit(benchmark::kMillisecond);

void BM_CalcExpression_PlainLoop(benchmark::State& state) {
  const std::vector<double> amounts = Amounts();
  std::vector<double> out(amounts.size());
  for (auto _ : state) {
    for (size_t i = 0; i < amounts.size(); ++i) out[i] = amounts[i] * 2;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_CalcExpression_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_CalcColSum(benchmark::State& state) {
  Open o("", "CalcColSum('Amount', 'Grp')");
  for (auto _ : state) o.ds.DoCalcFields(false);  // the group order is built again each time
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_CalcColSum)->Unit(benchmark::kMillisecond);

void BM_CalcColSum_PlainLoop(benchmark::State& state) {
  const std::vector<double> amounts = Amounts();
  std::vector<int> groups(amounts.size());
  for (size_t i = 0; i < groups.size(); ++i) groups[i] = GroupOf(int(i));
  std::vector<double> sums(kGroups), out(amounts.size());
  for (auto _ : state) {
    std::fill(sums.begin(), sums.end(), 0.0);
    for (size_t i = 0; i < amounts.size(); ++i) sums[size_t(groups[i])] += amounts[i];
    for (size_t i = 0; i < amounts.size(); ++i) out[i] = sums[size_t(groups[i])];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_CalcColSum_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
