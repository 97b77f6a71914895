#include "MorChartDataController.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "DbDataSet.h"
#include "MorAggregator.h"
#include "MorChart.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "MorSystemUtils.h"
#include "RtlDateFormat.h"
#include "uAlert.h"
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
    : TMorDataController(owner), legendNames_(new TWideStringList), chartFilters_(new TMorChartFilters(this)) {}

TMorChartDataController::~TMorChartDataController() {
  delete chartFilters_;
  delete legendNames_;
}

namespace {

const char16_t kBlankMarker[] = u"(###blank@@@value%%%)";

WideString SeriesCaption(const TMorChartSeries* series) {
  return series && !series->Name().empty() ? series->Name() : WideString(u"<unknown>");
}

// The sum of the non-empty values of a group's sub-groups, whatever their source.
double SumOfSubGroups(const TMorDataGroup* g) {
  double sum = 0;
  if (TMorDataGroupList* sub = g->SubGroup())
    for (int i = 0; i < sub->Count(); ++i) sum += sub->GetItem(i)->ValueOrZero();
  return sum;
}

bool BelongsTo(const TMorDataGroup* g, uint8_t source) {
  return g->SourceID() == source || g->SourceID() == kMorAllSources;
}

int CountOf(const TMorDataGroupList* list, uint8_t source) {
  int n = 0;
  for (int i = 0; i < list->Count(); ++i) n += BelongsTo(list->GetItem(i), source) ? 1 : 0;
  return n;
}

// The groups of one source: from its first to its last group (the list's ends when none).
void SortSourceRange(TMorDataGroupList* list, uint8_t source, const TMorGroupCompare& compare) {
  int first = -1, last = -1;
  for (int i = 0; i < list->Count(); ++i)
    if (BelongsTo(list->GetItem(i), source)) {
      if (first < 0) first = i;
      last = i;
    }
  list->SortRange(first < 0 ? 0 : first, last < 0 ? list->Count() - 1 : last, compare);
}

void CustomSortOf(TMorChart* chart, TMorDataGroupList* list, int level, uint8_t source) {
  std::vector<WideString> labels;
  TWideStringList* values = chart ? chart->CustomSortValues() : nullptr;
  if (values)
    for (int i = 0; i < values->Count(); ++i) labels.push_back(values->Get(i));
  list->CustomSort(labels, level, source);
  if (!values) return;
  values->Clear();
  for (const WideString& l : labels) values->Add(l);
}

}  // namespace

bool TMorChartDataController::PrepareSeries() {
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  if (!chart) return false;
  return chart->CollectSeries(seriesList_, true);
}

bool TMorChartDataController::Calculate() {
  const bool result = TMorDataController::Calculate();
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  if (!chart) return result;
  dataGroups_ = chart->GetDataGroups();
  drillInfo_ = chart->DrillDownInfo();
  if (!dataGroups_ || !drillInfo_ || !PrepareSeries()) return result;
  dataGroups_->Clear();
  PrepareSources();
  if (valueSources_.empty() || !OpenData()) return result;
  TMorDataAggregator aggregator;
  aggregator.SetDataGroups(dataGroups_);
  aggregator.OnInitialize = [this](TMorDataAggregator& a, bool& hasData) { InitAggregator(a, hasData); };
  aggregator.OnReadRecord = [this](TMorDataAggregator& a, bool& hasData) { return ReadRecord(a, hasData); };
  aggregator.OnReadGroupValues = [this](TMorDataAggregator& a, int s, int v) { ReadGroupValues(a, s, v); };
  aggregator.OnNextRecord = [this](TMorDataAggregator& a, bool& hasData) { NextRecord(a, hasData); };
  aggregator.OnSortGroups = [this](TMorDataAggregator& a) { SortGroups(a); };
  BeforeAggregate();
  try {
    aggregator.Execute(1);
  } catch (...) {
    AfterAggregate();
    throw;
  }
  AfterAggregate();
  AfterCalculate();
  ApplyTopN();
  return true;
}

void TMorChartDataController::SourcesLoaded() {
  TMorDataController::SourcesLoaded();
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  if (!chart) return;
  for (int d = 0; d < DataSets()->Count(); ++d) {
    TMorDataSetDef* def = DataSets()->Items(d);
    const WideString name = def->Name();
    if (name.empty()) continue;
    LoadDataSetDef(name, def, false, nullptr);
    for (int i = 0; i < chart->Series()->Count(); ++i) {
      TMorChartSeries* series = chart->Series()->Items(i);
      if (TMorFilter* f = series->FindFilter(false, name)) f->BindDataDefs(def);
      chartFilters_->SetDataSetDef(name, series, def);
    }
  }
}

void TMorChartDataController::PrepareSources() {
  valueSources_.clear();
  valueSeries_.clear();
  legendNames_->Clear();
  groupSources_.assign(seriesList_.size(), {});
  const int drillLevel = drillInfo_ ? drillInfo_->DrillLevel() : -1;
  bool severalLevels = false;
  for (size_t s = 0; s < seriesList_.size(); ++s) {
    TMorChartSeries* series = seriesList_[s];
    TMorChartSourceList& levels = groupSources_[s];
    for (int i = 0; i < series->Sources()->Count(); ++i) {
      TMorChartSource* src = series->Sources()->Items(i);
      if (src->FixedValue()) continue;
      if (src->Kind() == scskValue) {
        valueSources_.push_back(src);
        valueSeries_.push_back(series);
        continue;
      }
      if (!src->ParentName().empty()) continue;  // a drill level, not a level of its own
      if (src->SourceName().empty() && src->Mandatory())
        throw EMorChartDataError(u"Missing mandatory " + src->Name() + u" source detected in chart series \"" +
                                 SeriesCaption(series) + u"\"");
      if (!src->Mandatory() && src->SourceName().empty()) continue;
      TMorChartSource* level = src;
      if (levels.empty())
        if (TMorChartSource* drill = series->DrillSourceAt(drillLevel)) level = drill;
      levels.push_back(level);
    }
    severalLevels = severalLevels || levels.size() >= 2;
  }
  if (severalLevels || seriesList_.size() > 1) {
    for (TMorChartSourceList& levels : groupSources_)
      if (levels.size() < 2) levels.resize(2, nullptr);
  } else if (seriesList_.size() == 1 && groupSources_[0].empty()) {
    groupSources_[0].push_back(nullptr);
  }
  MakeLegendNames();
}

void TMorChartDataController::MakeLegendNames() {
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  TMorLegendNamingOptions fallback;
  const TMorLegendNamingOptions* naming = chart ? chart->Legend()->NamingOptions() : &fallback;
  // Names present, letter case folded, and per name the first number that may still be free:
  // numbers once taken stay taken, so many equal names cost no more than distinct ones.
  std::unordered_set<WideString> present;
  std::unordered_map<WideString, int> nextNumber;
  for (size_t i = 0; i < valueSources_.size(); ++i) {
    TMorChartSource* src = valueSources_[i];
    TMorChartSeries* series = valueSeries_[i];
    WideString name;
    if (src->SourceName().empty()) {
      src->SetAggFunc(afCount);
      name = series->Name();
    } else {
      WideString field, dataSet;
      SplitSourceName(src, field, dataSet);
      const WideString defName = series->DataSourceName().empty() ? dataSet : series->DataSourceName();
      WideString fieldCaption;
      GetDataDefDisplayName(FindDataSetDef(defName), field, fieldCaption);
      if (fieldCaption.empty()) fieldCaption = field;  // a data set without a definition of the field
      const auto func = static_cast<size_t>(src->AggFunc());
      const WideString funcCaption =
          func < MorAggFuncCaptions.size() ? Utf8ToWide(std::string(MorAggFuncCaptions[func])) : WideString();
      if (naming->SeriesNameAsPrefix()) {
        name = series->RootSeriesName();
        if (naming->IncludeFieldName()) name += u" - ";
      }
      if (naming->IncludeAggFunc() && naming->IncludeFieldName()) name += funcCaption + u" of ";
      if (naming->IncludeFieldName()) name += fieldCaption;
    }
    WideString key = WideUpperCase(name);
    if (present.count(key)) {
      int& n = nextNumber.try_emplace(key, 2).first->second;
      WideString unique;
      for (; n <= 1000 && unique.empty(); ++n) {
        WideString candidate = name + u" (" + IntToStrW(n) + u")";
        if (!present.count(WideUpperCase(candidate))) unique = std::move(candidate);
      }
      name = unique.empty() ? name + u" (error)" : unique;
      key = WideUpperCase(name);
    }
    present.insert(std::move(key));
    legendNames_->Add(name);
  }
}

void TMorChartDataController::InitAggregator(TMorDataAggregator& aggregator, bool& hasData) {
  const int seriesCount = static_cast<int>(seriesList_.size());
  aggregator.SetValueCount(static_cast<int>(valueSources_.size()));
  aggregator.SetSourceCount(seriesCount);
  aggregator.SourceNames().Clear();
  aggregator.SourceObjects().clear();
  bool everyHasLevels = true;
  for (int s = 0; s < seriesCount; ++s) {
    TMorChartSeries* series = seriesList_[static_cast<size_t>(s)];
    const auto own = std::count(valueSeries_.begin(), valueSeries_.end(), series);
    aggregator.SetSourceValueCount(s, static_cast<int>(own));
    const TMorChartSourceList& levels = groupSources_[static_cast<size_t>(s)];
    aggregator.SetLevelCount(s, static_cast<int>(levels.size()));
    for (size_t j = 0; j < levels.size(); ++j)
      aggregator.SetAggPeriod(s, static_cast<int>(j), levels[j] ? levels[j]->AggPeriod() : apNone);
    aggregator.SourceNames().Add(series->Name());
    aggregator.SourceObjects().push_back(series);
    everyHasLevels = everyHasLevels && !levels.empty();
  }
  hasData = everyHasLevels || !requireGroupSources_;
  for (size_t v = 0; v < valueSources_.size(); ++v) {
    const TMorAggFunc f = valueSources_[v]->AggFunc();
    aggregator.SetAggFunc(static_cast<int>(v), f == afNone ? afCount : f);
  }
}

void TMorChartDataController::SortGroups(TMorDataAggregator& aggregator) {
  TMorDataGroupList* groups = aggregator.DataGroups();
  if (!groups) return;
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  // Categories ordered by their total over every series.
  if (groups->HasSubGroups() && valueSources_.size() > 1)
    for (int i = 0; i < groups->Count(); ++i) groups->GetItem(i)->SetValue(SumOfSubGroups(groups->GetItem(i)));
  const size_t seriesCount = std::min(groupSources_.size(), static_cast<size_t>(kMorAllSources));
  for (size_t si = 0; si < seriesCount; ++si) {
    const auto s = static_cast<uint8_t>(si);
    const TMorChartSourceList& levels = groupSources_[si];
    TMorChartSource* g0 = levels.size() > 0 ? levels[0] : nullptr;
    TMorChartSource* g1 = levels.size() > 1 ? levels[1] : nullptr;
    if (g0 && CountOf(groups, s) > 1) {
      if (g0->SortOrder() == soAsc) SortSourceRange(groups, s, CompareGroupsByItemIDAsc);
      if (g0->SortOrder() == soDesc) SortSourceRange(groups, s, CompareGroupsByItemIDDesc);
      if (g0->SortOrder() == soCustom) CustomSortOf(chart, groups, 0, s);
    }
    if (g1) {
      if (g1->SortOrder() == soAsc || g1->SortOrder() == soDesc) {
        const TMorGroupCompare compare = g1->SortOrder() == soAsc ? CompareGroupsByItemIDAsc : CompareGroupsByItemIDDesc;
        for (int i = 0; i < groups->Count(); ++i) {
          TMorDataGroupList* sub = groups->GetItem(i)->SubGroup();
          if (sub && CountOf(sub, s) > 1) SortSourceRange(sub, s, compare);
        }
      }
      if (g1->SortOrder() == soCustom) CustomSortOf(chart, groups, 1, s);
    }
    if (g0 && g0->SortOrder() == soNone && CountOf(groups, s) > 1) {
      const TSortOrder byValue = seriesList_[si]->SortOrderOfKind(scskValue);
      if (byValue != soAsc && byValue != soDesc) continue;
      if (groups->HasSubGroups())
        for (int i = 0; i < groups->Count(); ++i) groups->GetItem(i)->SetValue(SumOfSubGroups(groups->GetItem(i)));
      SortSourceRange(groups, s, byValue == soAsc ? CompareGroupsByValueAsc : CompareGroupsByValueDesc);
    }
  }
}

void TMorChartDataController::ApplyTopN() {
  if (!dataGroups_ || seriesList_.empty() || groupSources_.empty() || groupSources_[0].empty()) return;
  TMorChartSource* g0 = groupSources_[0][0];
  if (!g0 || g0->SortOrder() != soNone) return;
  const int n = seriesList_[0]->FirstValueTopN();
  const int count = dataGroups_->Count();
  if (n < 1 || count <= n) return;
  // Sorted by value either way, the largest sit at the end ascending and at the front descending.
  switch (seriesList_[0]->SortOrderOfKind(scskValue)) {
    case soAsc: dataGroups_->DeleteRange(0, count - n); break;
    case soDesc: dataGroups_->DeleteRange(n, count - n); break;
    default: break;
  }
}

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

namespace {

bool IsDateTimeField(const TField* f) {
  const TFieldType t = f->DataType();
  return t == ftDate || t == ftTime || t == ftDateTime;
}

IMorFilterEvaluationHelper* EvaluationHelper() {
  TMorDataMngr* m = GetDataMngr();
  IMorDBFilterHelper* h = m ? m->FilterManager()->GetDBFilterHelper() : nullptr;
  return h ? h->GetEvaluationHelper() : nullptr;
}

}  // namespace

bool TMorChartDataSetController::BindSources(const TMorChartSourceList& sources, TMorChartSeries* series,
                                             size_t from, size_t count, bool withReaders, bool withDrillDown) {
  for (size_t i = 0; i < count; ++i) {
    TMorChartSource* src = i < sources.size() ? sources[i] : nullptr;
    if (withDrillDown && i == 0) {
      TMorChartSeries* owner = src ? OwnerSeriesOf(src) : series;
      if (!owner) return false;
      src = owner->DrillSourceAt(DrillInfo() ? DrillInfo()->DrillLevel() : -1);
      if (!src) return false;
    }
    std::vector<TField*>& fields = withReaders ? groupFields_ : valueFields_;
    if (!src) {
      if (withReaders) groupReaders_[from + i] = TGroupReader::grLegendName;
      continue;
    }
    TDataSet* ds = nullptr;
    try {
      ds = OpenDataSet(src);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      return false;  // the data set cannot be read: the chart stays empty
    }
    if (!ds) return false;
    if (!withReaders) valueDataSets_[from + i] = ds;
    WideString fieldName, dataSetName;
    SplitSourceName(src, fieldName, dataSetName);
    TField* f = fieldName.empty() ? nullptr : ds->FindField(WideToUtf8(fieldName));
    if (!f && !fieldName.empty())
      throw EMorChartDataError(u"Missing chart source \"" + fieldName + u"\" detected in chart series \"" +
                               SeriesCaption(OwnerSeriesOf(src)) + u"\"");
    if (withReaders && f) groupReaders_[from + i] = IsDateTimeField(f) ? TGroupReader::grDateTime : TGroupReader::grPlain;
    if (src->Mandatory() && !f) return false;
    fields[from + i] = f;
  }
  return true;
}

bool TMorChartDataSetController::OpenData() {
  maxLevels_ = 0;
  for (const TMorChartSourceList& levels : GroupSources()) maxLevels_ = std::max(maxLevels_, static_cast<int>(levels.size()));
  openedDataSets_.clear();
  openedSeries_.clear();
  dataSetFilters_.clear();
  const size_t values = ValueSources().size();
  valueFields_.assign(values, nullptr);
  valueDataSets_.assign(values, nullptr);
  legendValues_.clear();
  for (int i = 0; i < LegendNames()->Count(); ++i) legendValues_.emplace_back(LegendNames()->Get(i));
  bool ok = BindSources(ValueSources(), nullptr, 0, values, false, false);
  const size_t seriesCount = SeriesList().size();
  const auto levels = static_cast<size_t>(maxLevels_);
  groupFields_.assign(seriesCount * levels, nullptr);
  groupReaders_.assign(seriesCount * levels, TGroupReader::grNone);
  const bool drill = DrillInfo() && DrillInfo()->Enabled();
  for (size_t s = 0; s < seriesCount && ok; ++s)
    ok = BindSources(GroupSources()[s], SeriesList()[s], s * levels, levels, true, drill);
  ApplyFilters();
  return ok;
}

bool TMorChartDataSetController::Accepts(size_t i) const {
  const TMorFilter* f = i < dataSetFilters_.size() ? dataSetFilters_[i] : nullptr;
  return !f || f->Evaluate(evaluator_);
}

bool TMorChartDataSetController::FirstAccepted(size_t i) {
  TDataSet* ds = openedDataSets_[i];
  std::vector<int32_t>* positions = RecordPositions();
  if (positions && !positions->empty()) {
    ds->First();  // a data set left at its end stays there when asked for the record it is on
    ds->SetRecNo(positions->front());
  } else {
    ds->First();
    if (!readByPosition_)
      while (!ds->Eof() && !Accepts(i)) ds->Next();
  }
  return !ds->Eof();
}

bool TMorChartDataSetController::SkipRejectedPositions() {
  std::vector<int32_t>* positions = RecordPositions();
  // The working filters (the series' own and the drill levels above) hold for listed records
  // too: a record no opened data set accepts is passed over.
  while (!positions->empty()) {
    bool accepted = openedDataSets_.empty();
    for (size_t i = 0; i < openedDataSets_.size(); ++i) {
      openedDataSets_[i]->SetRecNo(positions->front());
      accepted = Accepts(i) || accepted;
    }
    if (accepted) return true;
    positions->erase(positions->begin());
  }
  return false;
}

void TMorChartDataSetController::InitAggregator(TMorDataAggregator& aggregator, bool& hasData) {
  TMorChartDataController::InitAggregator(aggregator, hasData);
  if (!hasData) return;
  bool any = false;
  for (size_t i = 0; i < openedDataSets_.size(); ++i) any = FirstAccepted(i) || any;
  if (std::vector<int32_t>* positions = RecordPositions(); positions && !positions->empty())
    any = SkipRejectedPositions();
  hasData = any;
}

bool TMorChartDataSetController::ReadRecord(TMorDataAggregator& aggregator, bool& hasData) {
  if (std::vector<int32_t>* positions = RecordPositions(); positions && !positions->empty())
    positions->erase(positions->begin());
  for (size_t i = 0; i < valueFields_.size(); ++i) {
    const auto index = static_cast<int>(i);
    if (TField* f = valueFields_[i]) {
      if (f->DataSet()->Eof())
        aggregator.SetSourceValue(index, Variant::Empty());
      else if (const Variant* v = f->ValueRef())
        aggregator.SetSourceValue(index, *v);
      else
        aggregator.SetSourceValue(index, f->Value());
    } else if (TDataSet* ds = valueDataSets_[i]; ds && ValueSources()[i]->SourceName().empty()) {
      // A value source naming no field counts the records of its data set.
      aggregator.SetSourceValue(index, ds->Eof() ? Variant::Empty() : Variant(int32_t{1}));
    } else {
      aggregator.SetSourceValue(index, Variant::Null());
    }
  }
  return true;
}

void TMorChartDataSetController::ReadGroupValues(TMorDataAggregator& aggregator, int series, int valueIndex) {
  const int levels = aggregator.LevelCount(series);
  for (int j = 0; j < levels && j < maxLevels_; ++j) {
    const auto at = static_cast<size_t>(series) * static_cast<size_t>(maxLevels_) + static_cast<size_t>(j);
    TField* f = groupFields_[at];
    switch (groupReaders_[at]) {
      case TGroupReader::grDateTime:
        if (f->DataSet()->Eof())
          aggregator.SetGroupValue(j, Variant::Empty());
        else if (f->IsNull())
          aggregator.SetGroupValue(j, Variant::Null());
        else
          aggregator.SetGroupValue(j, Variant::FromDateTime(f->AsDateTime()));
        break;
      case TGroupReader::grPlain:
        if (f->DataSet()->Eof())
          aggregator.SetGroupValue(j, Variant::Empty());
        else if (const Variant* v = f->ValueRef())
          aggregator.SetGroupValue(j, *v);
        else
          aggregator.SetGroupValue(j, f->Value());
        break;
      case TGroupReader::grLegendName:
        aggregator.SetGroupValue(j, static_cast<size_t>(valueIndex) < legendValues_.size()
                                        ? legendValues_[static_cast<size_t>(valueIndex)]
                                        : Variant::Null());
        break;
      case TGroupReader::grNone:
        aggregator.SetGroupValue(j, Variant::Null());
        break;
    }
  }
}

void TMorChartDataSetController::NextRecord(TMorDataAggregator& aggregator, bool& hasData) {
  hasData = false;
  std::vector<int32_t>* positions = RecordPositions();
  bool anyLeft = false;
  for (size_t i = 0; i < openedDataSets_.size(); ++i) {
    TDataSet* ds = openedDataSets_[i];
    if (readByPosition_) {
      if (!positions)
        ds->Next();
      else if (!positions->empty())
        ds->SetRecNo(positions->front());
    } else {
      ds->Next();
      while (!ds->Eof() && !Accepts(i)) ds->Next();
    }
    anyLeft = anyLeft || !ds->Eof();
  }
  if (positions && !positions->empty()) SkipRejectedPositions();
  hasData = positions ? !positions->empty() : anyLeft;
}

namespace {

// The working filter of (name, series), made when missing and bound to its definition.
TMorChartFilterItem* WorkingItem(TMorChartDataSetController& c, const WideString& name, TMorChartSeries* series) {
  TMorChartFilterItem* item = c.ChartFilters()->FindItem(name, series);
  if (!item) item = c.ChartFilters()->AddItem(name, nullptr, series);
  if (!item->DataSetDef())
    if (TMorDataSetDef* def = c.FindDataSetDef(name)) item->SetDataSetDef(def);
  return item;
}

void CopyFilterInto(TMorChartDataSetController& c, const WideString& name, TMorChartSeries* series,
                    const TMorFilter* from) {
  TMorChartFilterItem* item = WorkingItem(c, name, series);
  item->Filter()->Assign(from);
  if (item->DataSetDef()) item->Filter()->BindDataDefs(item->DataSetDef());
}

}  // namespace

void TMorChartDataSetController::AddDrillConditions(TMorChartSeries* series) {
  TMorDrillDownInfo* info = DrillInfo();
  if (!info) return;
  WideString name = series->DataSourceName();
  for (int i = 0; i < series->Sources()->Count() && name.empty(); ++i) {
    WideString field;
    SplitSourceName(series->Sources()->Items(i), field, name);
  }
  for (int k = -1; k < info->DrillLevel(); ++k) {
    TMorChartSource* drill = series->DrillSourceAt(k);
    if (!drill) break;
    TMorChartFilterItem* item = WorkingItem(*this, name, series);
    WideString fieldName, dataSetName;
    SplitSourceName(drill, fieldName, dataSetName);
    TMorCustomDataDef* def = FindDataDef(item->DataSetDef(), fieldName);
    auto* fieldDef = dynamic_cast<TMorFieldDef*>(def);
    if (drill->AggPeriod() != apNone) {
      def = nullptr;
      // A period is one of the field's date parts, among its first eight functions.
      for (int f = 0; fieldDef && f < fieldDef->Functions()->Count() && f < 8 && !def; ++f)
        if (fieldDef->Functions()->Items(f)->Period() == drill->AggPeriod()) def = fieldDef->Functions()->Items(f);
    }
    if (!def) continue;
    TMorFilter* filter = item->Filter();
    TMorPredicates* predicates = filter->Predicates();
    if (k == -1 && predicates->Count() >= 2) {
      // The series' own conditions stay one term of the conjunction.
      TMorPredicates held;
      held.Assign(predicates);
      predicates->Clear();
      predicates->Add()->SetSubPredicates(&held);
    }
    TMorPredicate* p = predicates->Add();
    p->SetBoolOp(boAnd);
    const WideString text = info->GetLevelFilter(k + 1);
    TMorPredicateDefs* operators = filter->OperatorTable();
    if (text == kBlankMarker) {
      if (operators) p->SetPredicateDef(operators->FindByScript("blank"));
      auto* e = static_cast<TMorFunctionExpr*>(p->Exprs()->AddOfClass(TMorFunctionExpr::StaticClass()));
      e->SetValue(Variant::Null());
      e->SetDataDef(def);
      e->SetText("blank");
      continue;
    }
    if (operators) p->SetPredicateDef(operators->FindByOpCode(1));
    auto* field = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
    field->SetValue(Variant::Null());
    field->SetDataDef(def);
    auto* value = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
    TDateTime date{};
    if (def->DataKind() != fdkDateTime) {
      value->SetValue(Variant(text));
    } else if (TryStrToDate(text, date)) {
      value->SetValue(Variant::FromDateTime(date));
    } else {
      // Stored under another locale, say: compared as text, and put on record once.
      value->SetValue(Variant(text));
      if (unreadDates_.insert(text).second)
        GetAlerter()->SafeLog(EMorChartDataError(u"The drill-down value \"" + text + u"\" of \"" + fieldName +
                                                 u"\" is not a date here; it is compared as text"),
                              nullptr, "");
    }
  }
}

void TMorChartDataSetController::ApplyFilters() {
  auto* chart = dynamic_cast<TMorChart*>(Chart());
  for (TMorChartSeries* series : SeriesList()) {
    if (series->ParentSeriesIndex() < 0) {
      for (int i = 0; i < series->Sources()->Count(); ++i) {
        WideString fieldName, dataSetName;
        SplitSourceName(series->Sources()->Items(i), fieldName, dataSetName);
        if (!dataSetName.empty()) {
          if (TMorFilter* f = series->FindFilter(false, dataSetName)) CopyFilterInto(*this, dataSetName, series, f);
        } else if (!series->DataSourceName().empty()) {
          if (series->Filters()->Count() > 0)
            CopyFilterInto(*this, series->DataSourceName(), series, series->Filters()->Items(0));
          break;
        }
      }
    } else if (chart && series->ParentSeriesIndex() < chart->Series()->Count()) {
      TMorChartSeries* parent = chart->Series()->Items(series->ParentSeriesIndex());
      if (parent->Filters()->Count() > 0)
        CopyFilterInto(*this, series->DataSourceName(), series, parent->Filters()->Items(0));
    }
  }
  for (TMorChartSeries* series : SeriesList()) AddDrillConditions(series);
  evaluator_ = EvaluationHelper();
  dataSetFilters_.clear();
  for (TDataSet* ds : openedDataSets_) {
    TMorFilter* filter = nullptr;
    for (int i = 0; i < ChartFilters()->Count() && !filter; ++i)
      if (ChartFilters()->Items(i)->DataSet() == ds) filter = ChartFilters()->Items(i)->Filter();
    if (filter && filter->Predicates()->Count() > 0) {
      filter->Compile(evaluator_, ds);
      dataSetFilters_.push_back(filter);
    } else {
      dataSetFilters_.push_back(nullptr);
    }
  }
}

void StartupMorChartDataController() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TMorDrillDownInfo::StaticClass(), TMorChartFilterItem::StaticClass(),
                   TMorChartFilters::StaticClass()});
}

}  // namespace dozo
