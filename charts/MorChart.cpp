#include "MorChart.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "MorChartGallery.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "UiApplication.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorChart) {
  p.Prop("Animation", &TMorChart::Animation, &TMorChart::SetAnimation).Default(true);
  p.Prop("Axes", &TMorChart::Axes, &TMorChart::SetAxes);
  p.Prop("Series", &TMorChart::Series, &TMorChart::SetSeries);
  p.Prop("PreviewControl", &TMorChart::PreviewControl, &TMorChart::SetPreviewControl);
  p.Prop("Title", &TMorChart::Title, &TMorChart::SetTitle);
  p.Prop("SubTitle", &TMorChart::SubTitle, &TMorChart::SetSubTitle);
  p.Prop("Legend", &TMorChart::Legend, &TMorChart::SetLegend);
  p.Prop("DataLabels", &TMorChart::DataLabels, &TMorChart::SetDataLabels);
  p.Prop("DrillDownInfo", &TMorChart::DrillDownInfo, &TMorChart::SetDrillDownInfo);
  p.Prop("DataController", &TMorChart::DataController, &TMorChart::SetDataController);
  p.Prop("CustomSortValues", &TMorChart::CustomSortValues, &TMorChart::SetCustomSortValues);
  p.Event("OnCalcChartData");
  p.Event("BeforeCalcChartData");
  p.Event("AfterCalcChartData");
  p.Event("OnChangeDrillLevel");
}

namespace {
WideString ChartText(const WideString& text) { return TranslateText("TMorChart", text); }

TMorChartGallery*& GalleryInstance() {
  static TMorChartGallery* gallery = nullptr;
  return gallery;
}

// The hourglass shows only where a screen exists: a process without an application object (a
// command-line export) calculates without one.
class TBusyCursor {
 public:
  TBusyCursor() : active_(QCoreApplication::instance() != nullptr) {
    if (!active_) return;
    saved_ = ScreenCursor();
    SetScreenCursor(crHourGlass);
  }
  ~TBusyCursor() {
    if (active_) SetScreenCursor(saved_);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  bool active_;
  TCursor saved_ = crDefault;
};

void Fire(const TMorNotifyHandler& h, TObject* sender) {
  if (h) h(sender);
}
}  // namespace

TMorChartGallery* GetChartGallery() {
  TMorChartGallery*& g = GalleryInstance();
  if (!g) {
    // Lives for the process, as the gallery's definitions are referenced by every chart.
    static std::unique_ptr<TMorChartGallery> owner(new TMorChartGallery);
    g = owner.get();
  }
  return g;
}

TMorChart::TMorChart(TComponent* owner)
    : TComponent(owner),
      axes_(new TMorChartAxes(this)),
      series_(new TMorChartSeriesCollection(this)),
      title_(new TMorChartTitle),
      subTitle_(new TMorChartTitle),
      legend_(new TMorChartLegend),
      dataLabels_(new TMorDataLabels),
      drillDownInfo_(new TMorDrillDownInfo),
      customSortValues_(new TWideStringList),
      dataGroups_(new TMorDataGroupList) {
  TMorChartAxis* x = axes_->Add();
  x->SetName(u"X");
  x->SetPosition(apBottom);
  TMorChartAxis* y = axes_->Add();
  y->SetName(u"Y");
  y->SetPosition(apLeft);
}

TMorChart::~TMorChart() {
  Destroying();
  SetPreviewControl(nullptr);
  if (dataController_) {
    dataController_->RemoveFreeNotification(this);
    dataController_ = nullptr;
  }
  delete customSortValues_;
  customSortValues_ = nullptr;
  delete axes_;
  axes_ = nullptr;
  // Series look at the chart while they go: the collection stays reachable until it is empty.
  series_->Clear();
  delete series_;
  series_ = nullptr;
  delete title_;
  delete subTitle_;
  delete legend_;
  delete dataLabels_;
  delete drillDownInfo_;
  dataGroups_->_Release();
}

void TMorChart::SetPreviewControl(TComponent* c) {
  if (c == previewControl_) return;
  if (previewControl_) previewControl_->RemoveFreeNotification(this);
  previewControl_ = c;
  if (previewControl_) {
    previewControl_->FreeNotification(this);
    PreviewControlChanged(previewControl_);
  }
}

void TMorChart::SetDataController(TMorDataController* c) {
  if (c == dataController_) return;
  if (dataController_) dataController_->RemoveFreeNotification(this);
  dataController_ = c;
  if (dataController_) {
    dataController_->FreeNotification(this);
    dataController_->SetChart(this);
  }
  // The last chart given a controller makes it the filter manager's current one.
  if (TMorDataMngr* m = GetDataMngr()) m->FilterManager()->SetDataController(dataController_);
}

void TMorChart::SetCustomSortValues(TWideStrings* v) {
  customSortValues_->Assign(v);
  series_->SetAllModified(true);
}

void TMorChart::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == previewControl_) previewControl_ = nullptr;
  if (component == dataController_) dataController_ = nullptr;
}

void TMorChart::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChart*>(source)) {
    title_->Assign(src->title_);
    subTitle_->Assign(src->subTitle_);
    axes_->Assign(src->axes_);
    legend_->Assign(src->legend_);
    dataLabels_->Assign(src->dataLabels_);
    series_->Assign(src->series_);
    drillDownInfo_->Assign(src->drillDownInfo_);
    customSortValues_->Assign(src->customSortValues_);
    return;
  }
  TComponent::Assign(source);
}

TMorChartSeries* TMorChart::AddSeries(TMorChartSeriesDef* seriesDef) {
  TMorChartGallery* gallery = GetChartGallery();
  TClassRef cls = gallery->GetSeriesClass(seriesDef);
  if (!cls || !cls->InheritsFrom(TMorChartSeries::StaticClass()) || !cls->CanCreate())
    throw EMorChartError(ChartText(u"Unknown Series Class!"));
  auto* series = static_cast<TMorChartSeries*>(series_->AddOfClass(cls));
  gallery->ApplySeriesDef(seriesDef, series);
  outdated_ = true;
  return series;
}

TMorChartSeries* TMorChart::AddSeriesById(const AnsiString& id) {
  TMorChartGallery* gallery = GetChartGallery();
  TMorSeriesCategories* cats = gallery->SeriesCategories();
  TMorChartSeriesDef* found = nullptr;
  for (int c = 0; c < cats->Count() && !found; ++c) {
    TMorChartSeriesDefs* defs = cats->Items(c)->SeriesDefs();
    for (int d = 0; d < defs->Count() && !found; ++d) {
      TMorChartSeriesDef* def = defs->Items(d);
      AnsiString msId;
      if (def->Id() == id || (def->GetCustomDataValue("MSId", msId) && msId == id)) found = def;
    }
  }
  return found ? AddSeries(found) : nullptr;
}

void TMorChart::ChangeSeriesDef(TMorChartSeries*& series, TMorChartSeriesDef* seriesDef) {
  if (!series || series->SeriesDef() == seriesDef) return;
  TMorChartGallery* gallery = GetChartGallery();
  TClassRef cls = gallery->GetSeriesClass(seriesDef);
  if (!cls || !cls->InheritsFrom(TMorChartSeries::StaticClass()) || !cls->CanCreate())
    throw EMorChartError(ChartText(u"Unknown Series Class!"));
  if (cls == series->ClassType()) {
    if (!gallery->MatchesSeriesDef(seriesDef, series)) {
      series->InitDefaults();
      gallery->ApplySeriesDef(seriesDef, series);
      series->UpdateMandatorySources();
    } else {
      series->SetSeriesDef(seriesDef);
    }
  } else {
    TMorChartSeries* old = series;
    old->FreeChildList();
    const WideString name = old->Name();
    const int index = old->Index();
    TMorChartSeries* fresh = AddSeries(seriesDef);
    fresh->Assign(old);
    gallery->ApplySeriesDef(seriesDef, fresh);
    fresh->UpdateMandatorySources();
    fresh->SetIndex(index);
    outdated_ = old->SupportsMultiSeries() != fresh->SupportsMultiSeries();
    delete old;
    series = fresh;
    fresh->SetName(name);
    RebuildChildLists();
  }
  ChooseCombination();
}

void TMorChart::ValidateSeriesDefs() {
  TMorChartGallery* gallery = GetChartGallery();
  for (int i = 0; i < series_->Count(); ++i) {
    TMorChartSeries* s = series_->Items(i);
    if (!s->SeriesDef()) s->SetSeriesDef(gallery->FindSeriesDef(s));
    if (!s->SeriesDef()) throw EMorChartError(ChartText(u"Invalid series definition!"));
  }
  ChooseCombination();
}

void TMorChart::CalculateChartData() {
  ValidateSeriesDefs();
  if (auto* cdc = dynamic_cast<TMorChartDataController*>(dataController_)) {
    bool label = false;
    for (int i = 0; i < series_->Count() && !label; ++i) label = series_->Items(i)->Sources()->Find(u"Label") != nullptr;
    cdc->SetRequireGroupSources(label);
  }
  if (!outdated_ && !series_->AnyModified()) return;
  Fire(BeforeCalcChartData, this);
  dataGroups_->Clear();
  if (OnCalcChartData)
    OnCalcChartData(this);
  else if (dataController_)
    dataController_->Calculate();
  Fire(AfterCalcChartData, this);
}

void TMorChart::RefreshChart(bool updateDrillLimit) {
  TBusyCursor busy;  // restored also when the calculation raises
  if (updateDrillLimit) drillDownInfo_->SetLevelCount(MaxDrillLevel());
  CalculateChartData();
  auto* cdc = dynamic_cast<TMorChartDataController*>(dataController_);
  outdated_ = cdc && cdc->RecordPositions();
  series_->SetAllModified(false);
}

void TMorChart::DrillDown(const WideString& value, const WideString& caption) {
  if (!drillDownInfo_->DrillDown(value, caption)) return;
  outdated_ = true;
  Fire(OnChangeDrillLevel, this);
  RefreshChart(false);
}

int TMorChart::MaxDrillLevel() const {
  int m = 0;
  for (int i = 0; i < series_->Count(); ++i) m = std::max(m, series_->Items(i)->DrillDepth());
  return m;
}

bool TMorChart::CollectSeries(std::vector<TMorChartSeries*>& list, bool onlyCurrentLevel) const {
  list.clear();
  const int level = drillDownInfo_->DrillLevel();
  auto add = [&](TMorChartSeries* s) {
    if (std::find(list.begin(), list.end(), s) != list.end()) return false;
    if (onlyCurrentLevel && s->SupportsDrillDown() && !s->HasDrillLevel(level)) return true;
    list.push_back(s);
    return true;
  };
  std::vector<TMorChartSeries*> visited;
  for (int i = 0; i < series_->Count(); ++i) {
    // Depth first over the child lists, on an explicit stack; each series is visited once.
    std::vector<TMorChartSeries*> stack{series_->Items(i)};
    while (!stack.empty()) {
      TMorChartSeries* s = stack.back();
      stack.pop_back();
      if (std::find(visited.begin(), visited.end(), s) != visited.end()) continue;
      visited.push_back(s);
      add(s);
      for (int c = s->ChildCount() - 1; c >= 0; --c) stack.push_back(s->ChildSeries(c));
    }
  }
  return !list.empty();
}

void TMorChart::RebuildChildLists() {
  for (int i = 0; i < series_->Count(); ++i)
    if (series_->Items(i)->ParentSeriesIndex() == -1) series_->Items(i)->FreeChildList();
  for (int i = 0; i < series_->Count(); ++i) {
    TMorChartSeries* s = series_->Items(i);
    const int32_t p = s->ParentSeriesIndex();
    if (p < 0 || p >= series_->Count() || p == i) continue;
    series_->Items(p)->AppendChild(s);
  }
}

void TMorChart::ChooseCombination() {
  combination_ = nullptr;
  if (series_->Count() < 2) return;
  const int valueAxes = CountValueAxes();
  std::vector<TMorChartSeriesDef*> defs;
  for (int i = 0; i < series_->Count(); ++i) defs.push_back(series_->Items(i)->SeriesDef());
  std::vector<TMorSeriesCombiDef*> matches;
  GetChartGallery()->FindMatchingCombinations(defs, matches);
  if (matches.empty()) return;
  for (TMorSeriesCombiDef* m : matches)
    if (m->CountYAxes() == valueAxes) {
      combination_ = m;
      break;
    }
  if (!combination_) {
    combination_ = matches.front();
    if (combination_->CountYAxes() == 1)
      SetupSingleYAxis();
    else if (combination_->CountYAxes() == 2)
      SetupDualYAxes();
  }
  AssignValueAxes(combination_);
}

void TMorChart::SetupSingleYAxis() {
  while (axes_->Count() > 2) axes_->Delete(axes_->Count() - 1);
  if (axes_->Count() > 1) axes_->Items(1)->SetName(u"Y");
}

void TMorChart::SetupDualYAxes() {
  if (CountValueAxes() == 2) return;
  if (axes_->Count() == 2)
    axes_->Add();
  else
    while (axes_->Count() > 3) axes_->Delete(axes_->Count() - 1);
  if (axes_->Count() < 3) return;
  // Free the names first: another axis may hold one of them.
  axes_->Items(1)->SetName({});
  axes_->Items(2)->SetName({});
  axes_->Items(1)->SetName(ChartText(u"Primary Y"));
  axes_->Items(1)->SetPosition(apLeft);
  axes_->Items(2)->SetName(ChartText(u"Secondary Y"));
  axes_->Items(2)->SetPosition(apRight);
}

void TMorChart::AssignValueAxes(TMorSeriesCombiDef* combination) {
  if (!combination) return;
  if (combination->CountYAxes() == 1) {
    for (int i = 0; i < series_->Count(); ++i) series_->Items(i)->SetValueAxis(nullptr);
    return;
  }
  if (combination->CountYAxes() != 2 || axes_->Count() < 3) return;
  TMorChartAxis* primary = axes_->Items(1);
  TMorChartAxis* secondary = axes_->Items(2);
  bool primaryUsed = false, secondaryUsed = false;
  for (int i = 0; i < series_->Count(); ++i) {
    TMorChartSeries* s = series_->Items(i);
    TMorSeriesCombiItem* slot = combination->FindSlot(s->SeriesDef());
    const int no = slot ? slot->YAxisNo() : 0;
    if (no == 1 || no == 2) {
      s->SetValueAxis(no == 1 ? primary : secondary);
      (no == 1 ? primaryUsed : secondaryUsed) = true;
    } else if (s->ValueAxis()) {
      if (s->ValueAxis() == primary) primaryUsed = true;
      if (s->ValueAxis() == secondary) secondaryUsed = true;
    } else if (primaryUsed) {
      s->SetValueAxis(secondary);
      secondaryUsed = true;
    } else {
      s->SetValueAxis(primary);
      primaryUsed = true;
    }
  }
}

void TMorChart::ReadProperty(const WideString& name, const WideString& value, bool& handled, TXmlNode node,
                             TBaseReader& reader) {
  if (reader.NamesEqual(name, u"NumberFormatting")) {
    std::vector<TMorChartAxis*> axes;
    axes_->ListByPosition(kValueAxisPositions, axes);
    if (axes.empty() || !node) return;
    for (TMorChartAxis* a : axes) {
      TClassSerializer s;
      s.DeserializeObject(node, reader, nullptr, u"NumberFormatting", a->NumberFormatting());
    }
    handled = true;
  } else if (reader.NamesEqual(name, u"Legend") && node) {
    bool hasNaming = reader.HasProperty(node, u"NamingOptions");
    for (TXmlNode c = reader.FirstChild(node); c && !hasNaming; c = reader.NextSibling(c))
      hasNaming = reader.NamesEqual(reader.GetNodeName(c), u"NamingOptions");
    if (!hasNaming) legend_->NamingOptions()->SetSeriesNameAsPrefix(false);
  }
}

void StartupMorChart() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorChartSeries();
  StartupMorChartDataController();
  RegisterClasses({TMorChart::StaticClass()});
}

}  // namespace dozo
