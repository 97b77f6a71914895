#include "MorChartSeries.h"

#include <algorithm>

#include "MorChart.h"
#include "MorChartMngr.h"
#include "MorSystemUtils.h"
#include "RtlNumbers.h"
#include "Util_XML.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorChartSource) {
  p.Prop("AggFunc", &TMorChartSource::AggFunc, &TMorChartSource::SetAggFunc).Default(afNone);
  p.Prop("AggPeriod", &TMorChartSource::AggPeriod, &TMorChartSource::SetAggPeriod).Default(apNone);
  p.Prop("Kind", &TMorChartSource::Kind, &TMorChartSource::SetKind).Default(scskValue);
  p.Prop("SortOrder", &TMorChartSource::SortOrder, &TMorChartSource::SetSortOrder).Default(soNone);
  p.Prop("SourceName", &TMorChartSource::SourceName, &TMorChartSource::SetSourceName);
  p.Prop("TopNValues", &TMorChartSource::TopNValues, &TMorChartSource::SetTopNValues).Default(0);
  p.Prop("FixedValue", &TMorChartSource::FixedValue, &TMorChartSource::SetFixedValue).Default(false);
  p.Prop("ParentName", &TMorChartSource::ParentName, &TMorChartSource::SetParentName);
  p.Prop("UseSourceOwner", &TMorChartSource::UseSourceOwner, &TMorChartSource::SetUseSourceOwner).Default(false);
}
DOZO_CLASS_IMPL(TMorChartSources) {}

namespace {
constexpr TColor kGaugeDefaultColor = static_cast<TColor>(0x1FFFFFFF);
constexpr int kGaugeMaxRanges = 5;
}  // namespace

DOZO_CLASS_IMPL(TMorGaugeRange) {
  p.Prop("UseColors", &TMorGaugeRange::UseColors, &TMorGaugeRange::SetUseColors).Default(false);
  static const char* const colorNames[] = {"Color1", "Color2", "Color3", "Color4", "Color5"};
  for (int i = 0; i < kGaugeMaxRanges; ++i)
    p.Custom<TColor>(
         colorNames[i], [i](const TMorGaugeRange& r) { return r.Color(i); },
         [i](TMorGaugeRange& r, const TColor& c) { r.SetColor(i, c); })
        .Default(kGaugeDefaultColor);
  p.Prop("UseRanges", &TMorGaugeRange::UseRanges, &TMorGaugeRange::SetUseRanges).Default(false);
  p.Prop("Ranges", &TMorGaugeRange::Ranges, &TMorGaugeRange::SetRanges).Default(3);
  static const char* const valueNames[] = {"Value1", "Value2", "Value3", "Value4"};
  for (int i = 0; i < kGaugeMaxRanges - 1; ++i)
    p.Custom<double>(
        valueNames[i], [i](const TMorGaugeRange& r) { return r.Value(i); },
        [i](TMorGaugeRange& r, const double& v) { r.SetValue(i, v); });
  static const char* const percentNames[] = {"Value1IsPercent", "Value2IsPercent", "Value3IsPercent",
                                             "Value4IsPercent"};
  for (int i = 0; i < kGaugeMaxRanges - 1; ++i)
    p.Custom<bool>(
         percentNames[i], [i](const TMorGaugeRange& r) { return r.ValueIsPercent(i); },
         [i](TMorGaugeRange& r, const bool& v) { r.SetValueIsPercent(i, v); })
        .Default(false);
}

DOZO_CLASS_IMPL(TMorChartSeries) {
  p.Prop("Sources", &TMorChartSeries::Sources, &TMorChartSeries::SetSources);
  p.Prop("DataSourceName", &TMorChartSeries::DataSourceName, &TMorChartSeries::SetDataSourceName);
  p.Prop("Is3D", &TMorChartSeries::Is3D, &TMorChartSeries::SetIs3D).Default(false);
  p.ReadOnly("MultiSeries", &TMorChartSeries::MultiSeries);
  p.Prop("Marks", &TMorChartSeries::Marks, &TMorChartSeries::SetMarks);
  p.Prop("SubId", &TMorChartSeries::SubId, &TMorChartSeries::SetSubId);
  p.ReadOnly("Modified", &TMorChartSeries::Modified);
  p.Prop("ValueAxis", &TMorChartSeries::ValueAxis, &TMorChartSeries::SetValueAxis);
  p.Prop("ParentSeriesIndex", &TMorChartSeries::ParentSeriesIndex, &TMorChartSeries::SetParentSeriesIndex)
      .Default(-1);
  p.Prop("Filters", &TMorChartSeries::Filters, &TMorChartSeries::SetFilters);
}
DOZO_CLASS_IMPL(TMorLineSeries) {}
DOZO_CLASS_IMPL(TMorSplineSeries) {}
DOZO_CLASS_IMPL(TMorAreaSeries) {
  p.Prop("Stacked", &TMorAreaSeries::Stacked, &TMorAreaSeries::SetStacked).Default(false);
}
DOZO_CLASS_IMPL(TMorSplineAreaSeries) {}
DOZO_CLASS_IMPL(TMorCustomBarSeries) {
  p.Prop("Stacked", &TMorCustomBarSeries::Stacked, &TMorCustomBarSeries::SetStacked).Default(false);
}
DOZO_CLASS_IMPL(TMorBarSeries) {}
DOZO_CLASS_IMPL(TMorHorizBarSeries) {}
DOZO_CLASS_IMPL(TMorWaterfallSeries) {}
DOZO_CLASS_IMPL(TMorCircledSeries) {}
DOZO_CLASS_IMPL(TMorPieSeries) {}
DOZO_CLASS_IMPL(TMorDonutSeries) {}
DOZO_CLASS_IMPL(TMorFunnelSeries) {}
DOZO_CLASS_IMPL(TMorGaugeSeries) { p.Prop("Range", &TMorGaugeSeries::Range, &TMorGaugeSeries::SetRange); }
DOZO_CLASS_IMPL(TMorChartSeriesCollection) {}

// ---- sources -----------------------------------------------------------------------------------

TMorChartSeries* TMorChartSource::Series() const { return dynamic_cast<TMorChartSeries*>(Owner()); }

TMorChart* TMorChartSource::Chart() const {
  TMorChartSeries* s = Series();
  return s ? s->OwnerChart() : nullptr;
}

void TMorChartSource::MarkModified() {
  if (TMorChartSeries* s = Series()) s->SetModified(true);
}

void TMorChartSource::SetAggPeriod(TMorAggPeriod p) {
  if (p == aggPeriod_) return;
  aggPeriod_ = p;
  MarkModified();
}

void TMorChartSource::SetSortOrder(TSortOrder s) {
  if (s == sortOrder_) return;
  if (sortOrder_ == soCustom)
    if (TMorChart* c = Chart()) c->CustomSortValues()->Clear();
  sortOrder_ = s;
  if (s == soNone) topNValues_ = 0;
  MarkModified();
}

void TMorChartSource::SetSourceName(const WideString& n) {
  if (n == sourceName_) return;
  sourceName_ = n;
  if (TMorChart* c = Chart())
    if (!(c->SerializationFlags() & kChartReading)) c->CustomSortValues()->Clear();
  MarkModified();
}

void TMorChartSource::SetTopNValues(int32_t n) {
  if (n == topNValues_) return;
  topNValues_ = n;
  if (n == 0 || sortOrder_ == soNone) sortOrder_ = n != 0 ? soAsc : soNone;
  MarkModified();
}

TMorChartSource* TMorChartSource::AddChildSource() {
  auto* coll = dynamic_cast<TMorChartSources*>(Collection());
  if (!coll) return nullptr;
  TMorChartSource* c = coll->Add();
  c->kind_ = kind_;
  c->SetSortOrder(sortOrder_);
  c->useSourceOwner_ = useSourceOwner_;
  c->parentName_ = Name();
  MarkModified();
  return c;
}

void TMorChartSource::GetSourceGroup(std::vector<TMorChartSource*>& list, int mode) const {
  list.clear();
  list.push_back(const_cast<TMorChartSource*>(this));
  auto* coll = dynamic_cast<TMorChartSources*>(Collection());
  if (!coll) return;
  if (mode == kSourceGroupChildren) {
    for (int i = 0; i < coll->Count(); ++i) {
      TMorChartSource* s = coll->Items(i);
      if (s != this && MorSystemUtils::WideSameText(s->ParentName(), Name())) list.push_back(s);
    }
  } else if (mode == kSourceGroupChildSeries) {
    TMorChartSeries* series = Series();
    if (!series) return;
    const int index = Index();
    for (int i = 0; i < series->ChildCount(); ++i) {
      TMorChartSeries* child = series->ChildSeries(i);
      if (index < child->Sources()->Count()) list.push_back(child->Sources()->Items(index));
    }
  }
}

HResult TMorChartSource::GetObjectID(WideString& id) {
  id = Name();
  return S_OK;
}

HResult TMorChartSource::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                       bool& writeLink) {
  idAttrName = u"Name";
  linkAttrName = u"Name";
  writeId = false;
  writeLink = true;
  return S_OK;
}

void TMorChartSource::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChartSource*>(source)) {
    aggFunc_ = src->aggFunc_;
    aggPeriod_ = src->aggPeriod_;
    kind_ = src->kind_;
    sortOrder_ = src->sortOrder_;
    sourceName_ = src->sourceName_;
    topNValues_ = src->topNValues_;
    fixedValue_ = src->fixedValue_;
    parentName_ = src->parentName_;
    mandatory_ = src->mandatory_;
    MarkModified();
  }
  TMorNamedItem::Assign(source);
}

void TMorChartSource::ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) {
  TMorChart* chart = Chart();
  if (!chart) return;
  for (TXmlNode child = reader.FirstChild(node); child; child = reader.NextSibling(child)) {
    if (!reader.NamesEqual(reader.GetNodeName(child), u"CustomSortValues")) continue;
    WideString text;
    if (reader.HasProperty(child, u"Strings")) {
      text = reader.ReadProperty(child, u"Strings");
    } else {
      for (TXmlNode s = reader.FirstChild(child); s; s = reader.NextSibling(s))
        if (reader.NamesEqual(reader.GetNodeName(s), u"Strings")) text = reader.GetNodeValue(s);
    }
    TWideStringList lines;
    lines.SetText(text);
    TWideStringList* values = chart->CustomSortValues();
    for (int i = 0; i < lines.Count(); ++i)
      if (values->IndexOf(lines.Get(i)) < 0) values->Add(lines.Get(i));
  }
}

// ---- gauge range -------------------------------------------------------------------------------

TMorGaugeRange::TMorGaugeRange() { SetRanges(3); }

void TMorGaugeRange::SetRanges(int32_t n) {
  n = std::clamp(n, 1, kGaugeMaxRanges);
  if (n == ranges_) return;
  ranges_ = n;
  values_.resize(static_cast<size_t>(n - 1), 0.0);
  percents_.resize(static_cast<size_t>(n - 1), false);
  colors_.assign(static_cast<size_t>(n), kGaugeDefaultColor);
}

TColor TMorGaugeRange::Color(int i) const { return i >= 0 && i < ranges_ ? colors_[static_cast<size_t>(i)] : 0; }
void TMorGaugeRange::SetColor(int i, TColor c) {
  if (i >= 0 && i < ranges_) colors_[static_cast<size_t>(i)] = c;
}
double TMorGaugeRange::Value(int i) const {
  return i >= 0 && i < ranges_ - 1 ? values_[static_cast<size_t>(i)] : 0.0;
}
void TMorGaugeRange::SetValue(int i, double v) {
  if (i >= 0 && i < ranges_ - 1) values_[static_cast<size_t>(i)] = v;
}
bool TMorGaugeRange::ValueIsPercent(int i) const {
  return i >= 0 && i < ranges_ - 1 && percents_[static_cast<size_t>(i)];
}
void TMorGaugeRange::SetValueIsPercent(int i, bool p) {
  if (i >= 0 && i < ranges_ - 1) percents_[static_cast<size_t>(i)] = p;
}

void TMorGaugeRange::ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) {
  int32_t n = 3;  // the declared default is not stored
  if (reader.HasProperty(node, u"Ranges") && !TryStrToInt(reader.ReadProperty(node, u"Ranges"), n)) return;
  SetRanges(n);
}

bool TMorGaugeRange::HasBoundaries() const {
  if (ranges_ < 2) return false;
  return std::any_of(values_.begin(), values_.end(), [](double v) { return v != 0; });
}

void TMorGaugeRange::SetDefaultColors(bool normalOrder) {
  static const char16_t* const three[] = {u"#8AB608", u"#F6BD0F", u"#E55D4B"};
  static const char16_t* const five[] = {u"#8AB608", u"#BECA80", u"#F6BD0F", u"#E39A65", u"#E55D4B"};
  const char16_t* const* table = nullptr;
  if (ranges_ == 3) table = three;
  else if (ranges_ == 5) table = five;
  if (!table) return;
  for (int i = 0; i < ranges_; ++i)
    colors_[static_cast<size_t>(i)] = StrToColor(table[normalOrder ? i : ranges_ - 1 - i]);
}

void TMorGaugeRange::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorGaugeRange*>(source)) {
    useColors_ = src->useColors_;
    useRanges_ = src->useRanges_;
    ranges_ = src->ranges_;
    colors_ = src->colors_;
    values_ = src->values_;
    percents_ = src->percents_;
    return;
  }
  TPersistent::Assign(source);
}

// ---- series ------------------------------------------------------------------------------------

TMorChartSeries::TMorChartSeries()
    : sources_(new TMorChartSources(this)), marks_(new TMorSeriesMarks), filters_(new TMorFilters(this)) {}

TMorChartSeries::~TMorChartSeries() {
  TMorChart* chart = OwnerChart();
  if (chart) {
    if (valueAxis_) chart->Notificator().Unsubscribe(valueAxis_, this);
    chart->SetCombination(nullptr);
    if (parentSeriesIndex_ < 0) {
      if (children_) {
        std::vector<TMorChartSeries*> kids = std::move(*children_);
        delete children_;
        children_ = nullptr;
        for (TMorChartSeries* k : kids)
          if (k != this && k->Collection() == Collection()) delete k;
      }
    } else if (parentSeriesIndex_ < chart->Series()->Count()) {
      TMorChartSeries* parent = chart->Series()->Items(parentSeriesIndex_);
      if (parent != this && parent->children_) {
        auto& v = *parent->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
      }
    }
  }
  delete children_;
  delete sources_;
  delete marks_;
  delete filters_;
}

void TMorChartSeries::SetCollection(TCollection* collection) {
  TMorNamedItem::SetCollection(collection);
  if (placed_ || !collection) return;
  placed_ = true;
  auto* coll = dynamic_cast<TMorCollection*>(collection);
  int highest = 0;
  for (int i = 0; coll && i < coll->Count(); ++i) {
    auto* other = dynamic_cast<TMorNamedItem*>(coll->Items(i));
    if (!other || other == this) continue;
    const WideString& n = other->Name();
    if (n.size() <= 6 || !MorSystemUtils::WideSameText(n.substr(0, 6), u"Series")) continue;
    int32_t k = 0;
    if (TryStrToInt(std::u16string_view(n).substr(6), k)) highest = std::max(highest, k);
  }
  SetName(u"Series" + IntToStrW(int64_t{highest} + 1));
  CreateDefaultSources();
  ApplyDefaultSortOrders();
  defaultSourceCount_ = sources_->Count();
  InitDefaults();
  if (TMorChart* chart = OwnerChart()) chart->SetCombination(nullptr);
  modified_ = true;
}

void TMorChartSeries::SetSources(TMorChartSources* s) {
  if (!s || s == sources_) return;
  if (auto* owner = dynamic_cast<TMorChartSeries*>(s->GetOwner()))
    TakeSourcesFrom(owner, TMorChartSourceKinds{scskValue, scskGroup});
  else
    sources_->Assign(s);
  modified_ = true;
}

void TMorChartSeries::SetDataSourceName(const WideString& n) {
  if (n == dataSourceName_) return;
  dataSourceName_ = n;
  filters_->Clear();
  modified_ = true;
}

bool TMorChartSeries::MultiSeries() const {
  return sources_->Count() > 2 && !sources_->Items(2)->SourceName().empty() && SupportsMultiSeries();
}

void TMorChartSeries::SetMarks(TMorSeriesMarks* m) {
  marks_->Assign(m);
  modified_ = true;
}

void TMorChartSeries::SetValueAxis(TMorChartAxis* axis) {
  if (axis == valueAxis_) return;
  TMorChart* chart = OwnerChart();
  if (chart && valueAxis_) chart->Notificator().Unsubscribe(valueAxis_, this);
  valueAxis_ = axis;
  if (chart && valueAxis_)
    chart->Notificator().Subscribe(valueAxis_, this, [this](TObject* publisher, int32_t code) {
      if (code == kChartNotifyAxisDestroyed && publisher == valueAxis_) {
        if (TMorChart* c = OwnerChart()) c->Notificator().Unsubscribe(valueAxis_, this);
        valueAxis_ = nullptr;
      }
    });
  modified_ = true;
}

void TMorChartSeries::SetParentSeriesIndex(int32_t i) {
  if (i == parentSeriesIndex_) return;
  if (parentSeriesIndex_ == -1) FreeChildList();
  parentSeriesIndex_ = i;
}

void TMorChartSeries::InitDefaults() { is3D_ = false; }

TMorChartSource* TMorChartSeries::AddSource(const WideString& name, TMorChartSourceKind kind) {
  TMorChartSource* s = sources_->Add();
  s->SetName(name);
  s->SetKind(kind);
  return s;
}

void TMorChartSeries::CreateDefaultSources() {
  AddSource(u"Label", scskGroup)->SetMandatory(true);
  AddSource(u"Value", scskValue);
  AddSource(u"Series", scskGroup);
}

void TMorChartSeries::ApplyDefaultSortOrders() {
  // The user's sort order per source name; without a chart manager: none.
  TMorChartMngr* m = GetChartManager();
  if (!m) return;
  for (int i = 0; i < sources_->Count(); ++i) {
    TMorChartSource* s = sources_->Items(i);
    if (auto* item = dynamic_cast<TMorChartSourceSettingsItem*>(m->ChartSrcSettings()->FindItem(s->Name(), kKeyName)))
      s->SetSortOrder(item->SortOrder());
  }
}

void TMorChartSeries::UpdateMandatorySources() {
  for (int i = 0; i < sources_->Count(); ++i) sources_->Items(i)->SetMandatory(i == 0);
}

void TMorChartSeries::CopySource(TMorChartSource* target, const TMorChartSource* from) {
  target->Assign(from);
  WideString field, dataSet;
  SplitSourceName(target, field, dataSet);
  if (dataSet.empty()) return;
  if (dataSourceName_.empty()) {
    SetDataSourceName(dataSet);
    target->SetSourceName(field);
  } else if (!MorSystemUtils::WideSameText(dataSet, dataSourceName_)) {
    target->SetSourceName({});
  }
}

void TMorChartSeries::TakeSourcesFrom(const TMorChartSeries* other, TMorChartSourceKinds kinds) {
  if (!other || other == this) return;
  SetDataSourceName(other->DataSourceName());
  for (int i = sources_->Count() - 1; i >= 0; --i)
    if (!sources_->Items(i)->ParentName().empty()) sources_->Delete(i);
  const int n = std::min(other->DefaultSourceCount(), other->Sources()->Count());
  for (int i = 0; i < n; ++i) {
    const TMorChartSource* from = other->Sources()->Items(i);
    TMorChartSource* mine = sources_->Find(from->Name());
    if (!mine || !kinds.Contains(mine->Kind())) continue;
    CopySource(mine, from);
    if (mine->Kind() == scskGroup || SupportsMultiSeries()) {
      std::vector<TMorChartSource*> group;
      from->GetSourceGroup(group, kSourceGroupChildren);
      for (size_t g = 1; g < group.size(); ++g) {
        TMorChartSource* c = mine->AddChildSource();
        if (c) CopySource(c, group[g]);
      }
    }
  }
}

std::vector<TMorChartSource*> TMorChartSeries::DrillSources() const {
  std::vector<TMorChartSource*> list;
  TMorChartSource* first = nullptr;
  for (int i = 0; i < sources_->Count() && !first; ++i) {
    TMorChartSource* s = sources_->Items(i);
    if (s->Kind() == scskGroup && s->ParentName().empty()) first = s;
  }
  if (!first) return list;
  list.push_back(first);
  for (int i = 0; i < sources_->Count(); ++i) {
    TMorChartSource* s = sources_->Items(i);
    if (s != first && MorSystemUtils::WideSameText(s->ParentName(), first->Name())) list.push_back(s);
  }
  return list;
}

TMorChartSource* TMorChartSeries::DrillSourceAt(int level) const {
  const auto list = DrillSources();
  const int count = static_cast<int>(list.size());
  if (level < -1 || level > count - 2) return nullptr;
  return list[static_cast<size_t>(level + 1)];
}

bool TMorChartSeries::HasDrillLevel(int level) const {
  const int count = static_cast<int>(DrillSources().size());
  return level >= -1 && level <= count - 2;
}

void TMorChartSeries::FreeChildList() {
  delete children_;
  children_ = nullptr;
}

void TMorChartSeries::AppendChild(TMorChartSeries* child) {
  if (!children_) children_ = new std::vector<TMorChartSeries*>;
  if (child != this && std::find(children_->begin(), children_->end(), child) == children_->end())
    children_->push_back(child);
}

void TMorChartSeries::FillChildList() {
  if (children_) return;
  children_ = new std::vector<TMorChartSeries*>;
  TMorChart* chart = OwnerChart();
  if (!chart) return;
  const int index = Index();
  for (int i = 0; i < chart->Series()->Count(); ++i) {
    TMorChartSeries* s = chart->Series()->Items(i);
    if (s != this && s->ParentSeriesIndex() == index) children_->push_back(s);
  }
}

int TMorChartSeries::ChildCount() {
  FillChildList();
  return static_cast<int>(children_->size());
}

TMorChartSeries* TMorChartSeries::ChildSeries(int i) {
  FillChildList();
  return children_->at(static_cast<size_t>(i));
}

TMorChartSeries* TMorChartSeries::CloneAsChild() {
  TMorChart* chart = OwnerChart();
  if (!chart) return nullptr;
  TMorChartSeries* parent = this;
  if (parentSeriesIndex_ >= 0 && parentSeriesIndex_ < chart->Series()->Count()) {
    TMorChartSeries* p = chart->Series()->Items(parentSeriesIndex_);
    if (p != this) parent = p;
  }
  auto* s = static_cast<TMorChartSeries*>(chart->Series()->AddOfClass(ClassType()));
  s->Assign(this);
  s->SetSeriesDef(seriesDef_);
  parent->FillChildList();
  s->SetParentSeriesIndex(parent->Index());
  parent->AppendChild(s);
  return s;
}

const TMorChartSeries* TMorChartSeries::RootSeries() const {
  TMorChart* chart = OwnerChart();
  if (!chart) return this;
  const TMorChartSeriesCollection* all = chart->Series();
  const TMorChartSeries* cur = this;
  for (int steps = 0; cur->parentSeriesIndex_ >= 0; ++steps) {
    if (steps >= all->Count()) return this;  // a cycle
    const int32_t p = cur->parentSeriesIndex_;
    if (p >= all->Count() || all->Items(p) == cur) return cur;
    cur = all->Items(p);
  }
  return cur;
}

WideString TMorChartSeries::RootSeriesName() const { return RootSeries()->Name(); }

bool TMorChartSeries::HasSeveralValueSources() const {
  int n = 0;
  for (int i = 0; i < sources_->Count(); ++i)
    if (sources_->Items(i)->Kind() == scskValue && !sources_->Items(i)->FixedValue()) ++n;
  return n > 1;
}

int32_t TMorChartSeries::FirstValueTopN() const {
  for (int i = 0; i < sources_->Count(); ++i)
    if (sources_->Items(i)->Kind() == scskValue) return sources_->Items(i)->TopNValues();
  return 0;
}

TSortOrder TMorChartSeries::SortOrderOfKind(TMorChartSourceKind kind) const {
  for (int i = 0; i < sources_->Count(); ++i)
    if (sources_->Items(i)->Kind() == kind) return sources_->Items(i)->SortOrder();
  return soNone;
}

TMorChart* TMorChartSeries::OwnerChart() const { return Collection() ? dynamic_cast<TMorChart*>(Owner()) : nullptr; }

TMorFilter* TMorChartSeries::FindFilter(bool create, const WideString& dataSetName) {
  for (int i = 0; i < filters_->Count(); ++i) {
    TMorFilter* f = filters_->Items(i);
    if (dataSetName.empty() || MorSystemUtils::WideSameText(f->DataSourceName(), dataSetName)) return f;
  }
  if (!create) return nullptr;
  TMorFilter* f = filters_->Add();
  f->SetDataSourceName(dataSetName.empty() ? dataSourceName_ : dataSetName);
  return f;
}

HResult TMorChartSeries::GetObjectID(WideString& id) {
  id = Name();
  return S_OK;
}

HResult TMorChartSeries::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                       bool& writeLink) {
  idAttrName = u"Name";
  linkAttrName = u"Name";
  writeId = false;
  writeLink = true;
  return S_OK;
}

void TMorChartSeries::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  auto* src = dynamic_cast<const TMorChartSeries*>(source);
  if (!src) return;
  SetSources(src->sources_);
  is3D_ = src->is3D_;
  marks_->Assign(src->marks_);
  seriesDef_ = src->seriesDef_;
  TMorChartAxis* axis = nullptr;
  if (src->valueAxis_) {
    TMorChart* chart = OwnerChart();
    const int i = src->valueAxis_->Index();
    if (chart && i >= 0 && i < chart->Axes()->Count()) axis = chart->Axes()->Items(i);
  }
  SetValueAxis(axis);
  if (src->Collection() && src->Collection() == Collection()) SetParentSeriesIndex(src->parentSeriesIndex_);
  FreeChildList();
  SetDataSourceName(src->dataSourceName_);
  subId_ = src->subId_;
  filters_->Assign(src->filters_);
}

// ---- kinds -------------------------------------------------------------------------------------

namespace {
void MarkThirdSource(TMorChartSeries& s, bool mandatory) {
  if (s.Sources()->Count() > 2) s.Sources()->Items(2)->SetMandatory(mandatory);
}
}  // namespace

void TMorAreaSeries::SetStacked(bool s) {
  stacked_ = s;
  MarkThirdSource(*this, s);
}
void TMorAreaSeries::InitDefaults() {
  TMorLineSeries::InitDefaults();
  stacked_ = false;
}
void TMorAreaSeries::UpdateMandatorySources() {
  TMorLineSeries::UpdateMandatorySources();
  MarkThirdSource(*this, stacked_);
}
void TMorAreaSeries::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorAreaSeries*>(source)) stacked_ = src->stacked_;
  TMorLineSeries::Assign(source);
}

void TMorCustomBarSeries::SetStacked(bool s) {
  stacked_ = s;
  MarkThirdSource(*this, s);
}
void TMorCustomBarSeries::InitDefaults() {
  TMorChartSeries::InitDefaults();
  stacked_ = false;
}
void TMorCustomBarSeries::UpdateMandatorySources() {
  TMorChartSeries::UpdateMandatorySources();
  MarkThirdSource(*this, stacked_);
}
void TMorCustomBarSeries::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorCustomBarSeries*>(source)) stacked_ = src->stacked_;
  TMorChartSeries::Assign(source);
}

TMorGaugeSeries::TMorGaugeSeries() : range_(new TMorGaugeRange) {}
TMorGaugeSeries::~TMorGaugeSeries() { delete range_; }

void TMorGaugeSeries::CreateDefaultSources() {
  TMorChartSource* min = AddSource(u"Min", scskValue);
  min->SetFixedValue(true);
  min->SetSourceName(u"0");
  TMorChartSource* value = AddSource(u"Value", scskValue);
  value->SetUseSourceOwner(true);
  value->SetMandatory(true);
  TMorChartSource* max = AddSource(u"Max", scskValue);
  max->SetUseSourceOwner(true);
  max->SetFixedValue(true);
  max->SetSourceName(u"100");
}

void TMorGaugeSeries::UpdateMandatorySources() {
  if (TMorChartSource* s = Sources()->Find(u"Min")) s->SetMandatory(false);
  if (TMorChartSource* s = Sources()->Find(u"Value")) s->SetMandatory(true);
  if (TMorChartSource* s = Sources()->Find(u"Max")) s->SetMandatory(!s->FixedValue());
}

void TMorGaugeSeries::TakeSourcesFrom(const TMorChartSeries* other, TMorChartSourceKinds kinds) {
  if (!other || other == this) return;
  for (int i = 0; i < other->Sources()->Count(); ++i) {
    const TMorChartSource* from = other->Sources()->Items(i);
    TMorChartSource* mine = Sources()->Find(from->Name());
    if (!mine) continue;
    mine->Assign(from);
    WideString field, dataSet;
    SplitSourceName(mine, field, dataSet);
    if (dataSet.empty() && !other->DataSourceName().empty() && !field.empty())
      mine->SetSourceName(other->DataSourceName() + u"." + field);
  }
}

void TMorGaugeSeries::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorGaugeSeries*>(source)) range_->Assign(src->range_);
  TMorChartSeries::Assign(source);
}

// ---- the series collection ---------------------------------------------------------------------

bool TMorChartSeriesCollection::AnyModified() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Modified()) return true;
  return false;
}

void TMorChartSeriesCollection::SetAllModified(bool m) {
  for (int i = 0; i < Count(); ++i) Items(i)->SetModified(m);
}

TMorChartSource* TMorChartSeriesCollection::FindSource(const WideString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (TMorChartSource* s = Items(i)->Sources()->Find(name)) return s;
  return nullptr;
}

void TMorChartSeriesCollection::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TMorChartSeriesCollection*>(source);
  if (!src) {
    TMorCollection::Assign(source);
    return;
  }
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < src->Count(); ++i) AddOfClass(src->Items(i)->ClassType())->Assign(src->Items(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- helpers -----------------------------------------------------------------------------------

void SplitSourceName(const TMorChartSource* source, WideString& fieldName, WideString& dataSetName) {
  fieldName.clear();
  dataSetName.clear();
  if (!source) return;
  const WideString& n = source->SourceName();
  const size_t dot = n.find(u'.');
  if (source->UseSourceOwner() && dot != WideString::npos) {
    dataSetName = n.substr(0, dot);
    fieldName = n.substr(dot + 1);
  } else {
    fieldName = n;
  }
}

TMorChartSeries* OwnerSeriesOf(const TMorChartSource* source) { return source ? source->Series() : nullptr; }

bool IsStacked(const TMorChartSeries* series) {
  if (auto* a = dynamic_cast<const TMorAreaSeries*>(series)) return a->Stacked();
  if (auto* b = dynamic_cast<const TMorCustomBarSeries*>(series)) return b->Stacked();
  return false;
}

bool AnyStacked(const TMorChartSeriesCollection* series) {
  for (int i = 0; series && i < series->Count(); ++i)
    if (IsStacked(series->Items(i))) return true;
  return false;
}

WideString SeriesDataSetName(const TMorChartSeries* series) {
  if (!series) return {};
  if (!series->DataSourceName().empty()) return series->DataSourceName();
  for (int i = 0; i < series->Sources()->Count(); ++i) {
    WideString field, dataSet;
    SplitSourceName(series->Sources()->Items(i), field, dataSet);
    if (!dataSet.empty()) return dataSet;
  }
  return {};
}

bool ChartHasSeriesOfClass(const TMorChart* chart, std::initializer_list<TClassRef> classes) {
  if (!chart) return false;
  for (int i = 0; i < chart->Series()->Count(); ++i) {
    TClassRef cls = chart->Series()->Items(i)->ClassType();
    if (std::find(classes.begin(), classes.end(), cls) != classes.end()) return true;
  }
  return false;
}

void StartupMorChartSeries() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorChartAxes();
  StartupMorFilters();
  RegisterClasses({TMorChartSource::StaticClass(), TMorChartSources::StaticClass(), TMorGaugeRange::StaticClass(),
                   TMorLineSeries::StaticClass(), TMorSplineSeries::StaticClass(), TMorAreaSeries::StaticClass(),
                   TMorSplineAreaSeries::StaticClass(), TMorBarSeries::StaticClass(),
                   TMorHorizBarSeries::StaticClass(), TMorWaterfallSeries::StaticClass(),
                   TMorPieSeries::StaticClass(), TMorDonutSeries::StaticClass(), TMorFunnelSeries::StaticClass(),
                   TMorGaugeSeries::StaticClass(), TMorChartSeriesCollection::StaticClass()});
}

}  // namespace dozo
