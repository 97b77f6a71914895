// Filling the fields page's field list (LoadFields: the check rules, the limit test, the type
// icons, the colours, the captions checked at load) with DOZO_ADDIN_BENCH_FIELDS view columns
// (default 5,000), beside filling a plain report list view with the same items and beside a bare
// Qt tree widget with the same texts, in the same run.
#include <benchmark/benchmark.h>

#include <QTreeWidget>

#include <cstdlib>

#include "AddinBench.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "obDSFormatExplorerPage.h"
#include "uDSAConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

int Fields() { return bench::EnvCount("DOZO_ADDIN_BENCH_FIELDS", 5000); }

struct World {
  bench::TBenchFolder folder{"addinfmtexpbench"};
  TobColumnInfoList columns;
  WideString applied;
  World() {
    bench::MakeClientWorld(folder, json{{"databases", json::array()}});
    bench::StartClient(true);
    DSaConsts().LimitedFields = false;
    for (int i = 0; i < Fields(); ++i) {
      TobColumnInfo c;
      c.Database = u"sales.nsf";
      c.View = u"By Region";
      c.Formula = u"Field" + IntToStrW(i);
      c.Name = u"Caption " + IntToStrW(i);
      c.DataType = i % 3;
      columns.push_back(c);
      if (i % 10 == 0) applied += c.Formula + u"\r\n";
    }
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_LoadFields(benchmark::State& state) {
  World& w = TheWorld();
  TobDSFormatExplorerPage page;
  for (auto _ : state) {
    page.LoadFields({}, {}, w.columns, {}, w.applied, u"", nullptr);
    if (page.lvFields->Count() != Fields()) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * Fields());
}

// The same items, checks and colours put straight into a list view of the same columns.
void BM_PlainListViewFill(benchmark::State& state) {
  World& w = TheWorld();
  TReportListView view;
  view.SetCheckBoxes(true);
  view.SetShowColumnHeaders(false);
  view.SetSmallImages(&DataModule1().ImgFormatExp);
  view.AddColumn(u"", 36);
  view.AddColumn(u"", 16);
  view.AddColumn(u"", 0, true);
  for (int i = 0; i < 5; ++i) view.AddColumn(u"", 0);
  for (auto _ : state) {
    view.BeginUpdate();
    view.Clear();
    int n = 0;
    for (const TobColumnInfo& c : w.columns) {
      TReportListItem* item = view.AddItem(c.Formula);
      item->SetImageIndex(3);
      const bool applied = n++ % 10 == 0;
      item->SetTextColor(applied ? RGB(128, 128, 128) : clBlack);
      item->AddSubItem(u"", c.DataType);
      item->AddSubItem(c.Name);
      item->AddSubItem(IntToStrW(c.DataType));
      item->AddSubItem(c.Server);
      item->AddSubItem(c.Database);
      item->AddSubItem(c.View);
      item->AddSubItem(u"0");
      if (applied) item->SetChecked(true);
    }
    view.EndUpdate();
    if (view.Count() != Fields()) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * Fields());
}

// The Qt widget underneath alone: texts and check states only.
void BM_BareTreeWidgetFill(benchmark::State& state) {
  World& w = TheWorld();
  QTreeWidget tree;
  tree.setColumnCount(8);
  for (auto _ : state) {
    tree.setUpdatesEnabled(false);
    tree.clear();
    int n = 0;
    for (const TobColumnInfo& c : w.columns) {
      auto* item = new QTreeWidgetItem();
      item->setText(0, QString::fromUtf16(c.Formula.data(), qsizetype(c.Formula.size())));
      item->setText(2, QString::fromUtf16(c.Name.data(), qsizetype(c.Name.size())));
      item->setText(3, QString::number(c.DataType));
      item->setText(5, QString::fromUtf16(c.Database.data(), qsizetype(c.Database.size())));
      item->setText(6, QString::fromUtf16(c.View.data(), qsizetype(c.View.size())));
      item->setText(7, QStringLiteral("0"));
      item->setCheckState(0, n++ % 10 == 0 ? Qt::Checked : Qt::Unchecked);
      tree.addTopLevelItem(item);
    }
    tree.setUpdatesEnabled(true);
    if (tree.topLevelItemCount() != Fields()) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * Fields());
}

}  // namespace

BENCHMARK(BM_LoadFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListViewFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeWidgetFill)->Unit(benchmark::kMillisecond);
