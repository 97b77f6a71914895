// One compiled calculated-field expression run once per row, beside the same arithmetic in a
// plain loop. Rows: DOZO_SCRIPT_BENCH_ROWS (default 2,000; full size 100,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ScriptEngine.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_SCRIPT_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 2000;
}

struct Table {
  std::vector<double> amount, qty;
  explicit Table(int n) {
    for (int i = 0; i < n; ++i) {
      amount.push_back(i % 1000 * 0.25);
      qty.push_back(i % 7 + 1);
    }
  }
};

constexpr const char16_t* kExpr = u"IIF(Get('Qty') > 3, Get('Amount') * 2, Get('Amount') / Get('Qty')) + 1";

void BM_ScriptExpressionPerRow(benchmark::State& state) {
  const Table t(Rows());
  size_t row = 0;
  TScriptUnit unit;
  unit.AddMethod(u"function Get(Name: String): Variant", [&](const WideString&, const Variant& a) {
    return Variant(a[0].RawWide() == u"Amount" ? t.amount[row] : t.qty[row]);
  });
  unit.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                 [](const WideString&, const Variant& a) { return a[0].AsBoolean() ? a[1] : a[2]; });
  TScript s(&unit);
  s.SetLines(WideString(u"function __frxDS_Filter: Double; begin Result := ") + kExpr + u"; end; begin end.");
  if (!s.Compile()) {
    state.SkipWithError("does not compile");
    return;
  }
  for (auto _ : state) {
    double sum = 0;
    for (row = 0; row < t.amount.size(); ++row) sum += s.CallFunction(u"__frxDS_Filter").AsDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.amount.size()));
}
BENCHMARK(BM_ScriptExpressionPerRow)->Unit(benchmark::kMillisecond);

void BM_PlainLoopPerRow(benchmark::State& state) {
  const Table t(Rows());
  for (auto _ : state) {
    double sum = 0;
    for (size_t row = 0; row < t.amount.size(); ++row) {
      benchmark::DoNotOptimize(row);
      const double q = t.qty[row], a = t.amount[row];
      sum += (q > 3 ? a * 2 : a / q) + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.amount.size()));
}
BENCHMARK(BM_PlainLoopPerRow)->Unit(benchmark::kMillisecond);

// Compiling the expression, which the dataset does once per field and pass.
void BM_ScriptCompile(benchmark::State& state) {
  TScriptUnit unit;
  unit.AddMethod(u"function Get(Name: String): Variant", {});
  unit.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", {});
  for (auto _ : state) {
    TScript s(&unit);
    s.SetLines(WideString(u"function __frxDS_Filter: Double; begin Result := ") + kExpr + u"; end; begin end.");
    benchmark::DoNotOptimize(s.Compile());
  }
}
BENCHMARK(BM_ScriptCompile);

}  // namespace
