// The axis-label layout measuring 1,000 labels in each of its six modes (what an axis does while
// it sizes itself), beside measuring the same rows of the same texts directly with QFontMetrics,
// in one run. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "MorChartPack.h"

using namespace dozo;
using namespace dozo::chart;

namespace {

constexpr int kLabels = 1000;

const std::vector<WideString>& Labels() {
  static const std::vector<WideString> labels = [] {
    std::vector<WideString> v;
    for (int i = 0; i < kLabels; ++i) {
      const std::string n = std::to_string(i);
      v.push_back(Utf8ToWide("Group " + std::to_string(i / 10) + "\rRegion  " + n + " sales\rItem " + n));
    }
    return v;
  }();
  return labels;
}

struct Setup {
  Setup() {
    EnsureGuiApplication();
    chart.Canvas().Font().SetName(u"Arial");
    chart.Canvas().Font().SetSize(8);
    chart.SetLabelLayout(layout);
  }
  TChart chart;
  std::shared_ptr<TAxisLabelLayout> layout = std::make_shared<TAxisLabelLayout>();
};

Setup& Shared() {
  static Setup s;
  return s;
}

void BM_LabelLayout(benchmark::State& state) {
  Setup& s = Shared();
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int total = 0;
    for (const WideString& l : Labels()) total += s.layout->MeasureLabel(s.chart, mode, true, l, 0).cy;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}

// The same rows (lines, or words in the stacking modes) measured with the font the layout uses.
void BM_QFontMetricsPeer(benchmark::State& state) {
  Setup& s = Shared();
  const int mode = static_cast<int>(state.range(0));
  const QFontMetrics fm(s.layout->LabelFont(s.chart, ModeAngle(mode, 0)).ToQFont());
  std::vector<QString> texts;
  for (const WideString& l : Labels()) texts.push_back(QString::fromUtf16(l.data(), static_cast<qsizetype>(l.size())));
  const bool words = mode == 2 || mode == 5;
  for (auto _ : state) {
    int total = 0;
    for (const QString& t : texts) {
      int w = 0, h = 0;
      for (const QString& line : t.split(QChar('\r')))
        for (const QString& row : words ? line.simplified().split(QChar(' ')) : QStringList{line.trimmed()}) {
          w = std::max(w, fm.horizontalAdvance(row));
          h += fm.height();
        }
      total += h + w;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}

}  // namespace

BENCHMARK(BM_LabelLayout)->DenseRange(0, 5);
BENCHMARK(BM_QFontMetricsPeer)->DenseRange(0, 5);
