#include "MorChartDataController.h"

#include "DbDataSet.h"
#include "MorChart.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "MorSystemUtils.h"
#include "RtlNumbers.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDrillDownInfo) {
  p.Prop("Enabled", &TMorDrillDownInfo::Enabled, &TMorDrillDownInfo::SetEnabled).Default(false);
}
DOZO_CLASS_IMPL(TMorChartDataController) {}
DOZO_CLASS_IMPL(TMorChartFilterItem) {}
DOZO_CLASS_IMPL(TMorChartFilters) {}
DOZO_CLASS_IMPL(TMorChartDataSetController) {}

// ---- chart filters ----------------------------------------------------------------------------

TMorChartFilterItem::TMorChartFilterItem() : holder_(new TMorFilters()), filter_(holder_->Add()) {
  if (TMorDataMngr* m = GetDataMngr()) filter_->SetOperatorTable(m->FilterManager()->OperatorTable());
}

TMorChartFilterItem::~TMorChartFilterItem() { delete holder_; }

void TMorChartFilterItem::SetDataSetDef(TMorDataSetDef* def) {
  dataSetDef_ = def;
  if (def) filter_->BindDataDefs(def);
}

TMorChartFilterItem* TMorChartFilters::AddItem(const WideString& name, TDataSet* dataSet, TMorChartSeries* series) {
  auto* item = static_cast<TMorChartFilterItem*>(TCollection::Add());
  item->SetSourceName(name);
  item->SetDataSet(dataSet);
  item->SetSeries(series);
  return item;
}

TMorChartFilterItem* TMorChartFilters::FindItem(const WideString& name, TMorChartSeries* series) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Series() == series && MorSystemUtils::WideSameText(Items(i)->SourceName(), name)) return Items(i);
  return nullptr;
}

TDataSet* TMorChartFilters::FindDataSet(const WideString& name, TMorChartSeries* series) const {
  TMorChartFilterItem* item = FindItem(name, series);
  return item ? item->DataSet() : nullptr;
}

TMorChartFilterItem* TMorChartFilters::FindByDataSet(TDataSet* dataSet, TMorChartSeries* series) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() == dataSet && Items(i)->Series() == series) return Items(i);
  return nullptr;
}

TMorFilter* TMorChartFilters::FindFilter(TDataSet* dataSet, TMorChartSeries* series) const {
  TMorChartFilterItem* item = FindByDataSet(dataSet, series);
  return item ? item->Filter() : nullptr;
}

TMorFilter* TMorChartFilters::FirstDataSetFilter() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet()) return Items(i)->Filter();
  return nullptr;
}

void TMorChartFilters::SetDataSetDef(const WideString& name, TMorChartSeries* series, TMorDataSetDef* def) {
  if (TMorChartFilterItem* item = FindItem(name, series)) item->SetDataSetDef(def);
}

// ---- chart data controller --------------------------------------------------------------------

TMorChartDataController::TMorChartDataController(TComponent* owner)
    : TMorDataController(owner), chartFilters_(new TMorChartFilters(this)) {}

TMorChartDataController::~TMorChartDataController() { delete chartFilters_; }

TMorFilter* TMorChartDataController::GetFilter(TObject* item, const WideString& name) {
  if (auto* series = dynamic_cast<TMorChartSeries*>(item)) {
    // A filter naming the data set first; the series' own data set falls back on its first filter.
    if (TMorFilter* f = series->FindFilter(false, name)) return f;
    return MorSystemUtils::WideSameText(name, series->DataSourceName()) ? series->FindFilter(false, {}) : nullptr;
  }
  return TMorDataController::GetFilter(item, name);
}

TMorFilter* TMorChartDataController::GetSourceFilter(TObject* item, const WideString& name, int kind) {
  auto* series = dynamic_cast<TMorChartSeries*>(item);
  if (!series) return TMorDataController::GetSourceFilter(item, name, kind);
  if (kind & 1) {
    const WideString n = name.empty() ? series->DataSourceName() : name;
    TMorChartFilterItem* fi = chartFilters_->FindItem(n, series);
    return fi ? fi->Filter() : nullptr;
  }
  return GetFilter(series, name);
}

void TMorChartDataController::PrepareFilters() { chartFilters_->Clear(); }

void TMorChartDataController::ClearFilters() {
  TMorDataController::ClearFilters();
  if (auto* chart = dynamic_cast<TMorChart*>(Chart()))
    for (int i = 0; i < chart->Series()->Count(); ++i) chart->Series()->Items(i)->Filters()->Clear();
}

TMorDrillDownInfo::TMorDrillDownInfo() : levelFilters_(new TWideStringList), levelFilterCaptions_(new TWideStringList) {}

TMorDrillDownInfo::~TMorDrillDownInfo() {
  delete levelFilterCaptions_;
  delete levelFilters_;
}

bool TMorDrillDownInfo::DrillDown(const WideString& filter, const WideString& caption) {
  const bool can = CanDrillDown();
  if (can) {
    drillLevel_ = levelFilters_->Add(filter);
    levelFilterCaptions_->Add(caption);
  }
  return can;
}

bool TMorDrillDownInfo::GoToLevel(int32_t level) {
  if (level < -1 || level >= drillLevel_) return false;
  for (int32_t i = drillLevel_; i > level; --i) {
    if (i < levelFilters_->Count()) levelFilters_->Delete(i);
    if (i < levelFilterCaptions_->Count()) levelFilterCaptions_->Delete(i);
  }
  drillLevel_ = level;
  return true;
}

WideString TMorDrillDownInfo::GetLevelFilter(int32_t i) const {
  return i >= 0 && i < levelFilters_->Count() ? levelFilters_->Get(i) : WideString();
}

WideString TMorDrillDownInfo::GetLevelFilterCaption(int32_t i) const {
  return i >= 0 && i < levelFilterCaptions_->Count() ? levelFilterCaptions_->Get(i) : WideString();
}

void TMorDrillDownInfo::SetLevelCount(int32_t n) {
  levelCount_ = n;
  if (drillLevel_ >= n) drillLevel_ = n - 1;
}

void TMorDrillDownInfo::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorDrillDownInfo*>(source)) {
    enabled_ = src->enabled_;
    drillLevel_ = src->drillLevel_;
    levelFilters_->Assign(src->levelFilters_);
    levelFilterCaptions_->Assign(src->levelFilterCaptions_);
    levelCount_ = src->levelCount_;
    return;
  }
  TPersistent::Assign(source);
}

void TMorDrillDownInfo::WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) {
  writer.WriteValue(u"DrillLevel", TTypeKind::tkInteger, node, IntToStrW(drillLevel_));
  writer.WriteValue(u"LevelFilters", TTypeKind::tkWString, node, levelFilters_->Text());
  writer.WriteValue(u"LevelFilterCaptions", TTypeKind::tkWString, node, levelFilterCaptions_->Text());
}

void TMorDrillDownInfo::ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) {
  if (reader.HasProperty(node, u"DrillLevel")) {
    int32_t level = -1;
    if (!TryStrToInt(reader.ReadProperty(node, u"DrillLevel"), level)) level = -1;
    drillLevel_ = level;
  }
  if (reader.HasProperty(node, u"LevelFilters")) levelFilters_->SetText(reader.ReadProperty(node, u"LevelFilters"));
  if (reader.HasProperty(node, u"LevelFilterCaptions"))
    levelFilterCaptions_->SetText(reader.ReadProperty(node, u"LevelFilterCaptions"));
}

TMorDataConnector* TMorChartDataSetController::CreateConnector() {
  OwnsConnector = true;
  return new TMorDatasetConnector();
}

TDataSet* TMorChartDataSetController::OpenDataSet(TMorChartSource* source) {
  WideString fieldName, name;
  SplitSourceName(source, fieldName, name);
  TMorChartSeries* series = source->Series();
  if (name.empty() && series) name = series->DataSourceName();
  auto* found = dynamic_cast<TDataSet*>(FindDataSet(name));
  if (!found) return nullptr;
  if (TDataSet* mine = ChartFilters()->FindDataSet(name, series)) return mine;
  TDataSet* ds = found;
  bool sameAgain = false;
  for (size_t i = 0; i < openedDataSets_.size(); ++i) {
    if (openedDataSets_[i] != found) continue;
    if (openedSeries_[i] == series) return found;
    if (UseDataSetCopies())
      ds = CloneDataSet(found);
    else
      sameAgain = true;
    break;
  }
  if (!sameAgain) {
    openedDataSets_.push_back(ds);
    openedSeries_.push_back(series);
  }
  try {
    ds->Open();
    if (RecordPositions() && !RecordPositions()->empty())
      ds->SetRecNo(RecordPositions()->front());
    else
      ds->First();
  } catch (...) {
    if (!sameAgain) {
      openedDataSets_.pop_back();
      openedSeries_.pop_back();
    }
    throw;
  }
  if (!sameAgain) ChartFilters()->AddItem(name, ds, series);
  return ds;
}

TDataSet* TMorChartDataSetController::CloneDataSet(TDataSet* dataSet) {
  std::unique_ptr<TDataSet> clone = dataSet->CloneCursor();
  InsertComponent(clone.get());
  return clone.release();
}

void StartupMorChartDataController() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TMorDrillDownInfo::StaticClass(), TMorChartFilterItem::StaticClass(),
                   TMorChartFilters::StaticClass()});
}

}  // namespace dozo
