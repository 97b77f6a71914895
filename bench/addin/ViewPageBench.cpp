// Filling the side bar's views page: FillAll with its Notes views, smart views and linked views,
// beside filling the same captions into a plain Qt tree widget in the same run. Default sizes
// 500 views, 50 smart views, 50 linked views; DOZO_VIEWPAGE_BENCH_FULL=1 takes 5,000 / 500 / 500.
#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchFolder.h"
#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "obDSViewPage.h"
#include "uCoreNotesConsts.h"
#include "uDSALayout.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

bool Full() {
  const char* s = std::getenv("DOZO_VIEWPAGE_BENCH_FULL");
  return s && *s == '1';
}

struct World {
  bench::TBenchFolder folder{"viewpagebench"};
  std::vector<WideString> views;
  TdsaLayoutRecords smart;
  TobViewInfos linked;
  World() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureUiApplication();
    SetMainThread();
    StartupCoreNotesConsts();
    nsf::FixtureBuilder(folder.Path()).Build(json{{"user", "Ann Lee/Acme"}, {"databases", json::array()}});
    NotesWorld::SetProgramDirectory(folder.Path());
    if (NotesInit()) std::abort();
    const int nViews = Full() ? 5000 : 500, nOther = Full() ? 500 : 50;
    // Names in a scrambled order, some with an alias, so the sorts have work to do.
    auto name = [](const char* stem, int i) {
      return Utf8ToWide(std::string(stem) + " " + std::to_string((i * 7919) % 100003));
    };
    for (int i = 0; i < nViews; ++i) views.push_back(name("View", i) + (i % 3 == 0 ? u"|alias" : u""));
    for (int i = 0; i < nOther; ++i) {
      auto r = std::make_unique<TdsaLayoutRecord>();
      r->LayoutName = name(i % 2 ? "smart" : "Smart", i);
      smart.Add(std::move(r));
      TobViewInfo v;
      v.Server = u"Hub";
      v.Database = u"crm.nsf";
      v.View = u"Orders";
      v.LinkedViewName = name(i % 2 ? "link" : "Link", i);
      linked.push_back(v);
    }
  }
};

World& TheWorld() {
  static World* w = new World();
  return *w;
}

void BM_FillAll(benchmark::State& state) {
  World& w = TheWorld();
  TobDSViewPage page;
  page.OnGetViewList = [&](const WideString&, const WideString&, bool, TWideStrings& list) {
    for (const WideString& v : w.views) list.Add(v);
  };
  for (auto _ : state) {
    page.FillAll(u"Hub", u"crm.nsf", w.linked, &w.smart, false);
    benchmark::DoNotOptimize(page.Tree()->TopCount());
  }
  state.counters["nodes"] = double(page.Tree()->AllNodes().size());
}
BENCHMARK(BM_FillAll)->Unit(benchmark::kMillisecond);

// The peer: the same captions (without sorting, details or images) into a plain tree widget.
void BM_PlainTreeWidget(benchmark::State& state) {
  World& w = TheWorld();
  QTreeWidget tree;
  std::vector<QString> smartNames, linkedNames, viewNames;
  for (int i = 0; i < w.smart.Count(); ++i) {
    const WideString& n = w.smart.GetItem(i)->LayoutName;
    smartNames.push_back(QString::fromUtf16(n.data(), qsizetype(n.size())));
  }
  for (const TobViewInfo& v : w.linked)
    linkedNames.push_back(QString::fromUtf16(v.LinkedViewName.data(), qsizetype(v.LinkedViewName.size())));
  for (const WideString& v : w.views) viewNames.push_back(QString::fromUtf16(v.data(), qsizetype(v.size())));
  for (auto _ : state) {
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("crm.nsf")});
    const std::pair<const char*, const std::vector<QString>*> branches[] = {
        {"SmartViews", &smartNames}, {"Notes Views", &viewNames}, {"Linked Views", &linkedNames}};
    for (auto [caption, names] : branches) {
      auto* branch = new QTreeWidgetItem(root, QStringList{QString::fromLatin1(caption)});
      for (const QString& n : *names) new QTreeWidgetItem(branch, QStringList{n});
    }
    tree.expandAll();
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
}
BENCHMARK(BM_PlainTreeWidget)->Unit(benchmark::kMillisecond);

}  // namespace
