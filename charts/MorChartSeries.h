#pragma once
// Chart series and their sources: which data set a series reads and which fields play which role
// (the label that groups, the value that is aggregated, the field that splits into several
// series, further group levels for drill-down); the eleven chart kinds; the gauge's colour bands.
#include <cstdint>
#include <vector>

#include "GuiTypes.h"
#include "MorChartAxes.h"
#include "MorConst.h"
#include "MorContainers.h"
#include "MorFilters.h"

namespace dozo {

class TMorChart;
class TMorChartSeries;
class TMorChartSeriesDef;

enum TMorChartSourceKind : uint8_t { scskValue, scskGroup };
DOZO_ENUM_NAMES(TMorChartSourceKind, "scskValue", "scskGroup")
using TMorChartSourceKinds = TSet<TMorChartSourceKind>;

class TMorChartSources;

class TMorChartSource : public TMorNamedItem, public IMorCustomSerializable {
  DOZO_CLASS(TMorChartSource, TMorNamedItem)
 public:
  TMorAggFunc AggFunc() const { return aggFunc_; }
  void SetAggFunc(TMorAggFunc f) { aggFunc_ = f; }
  TMorAggPeriod AggPeriod() const { return aggPeriod_; }
  void SetAggPeriod(TMorAggPeriod p);
  TMorChartSourceKind Kind() const { return kind_; }
  void SetKind(TMorChartSourceKind k) { kind_ = k; }
  TSortOrder SortOrder() const { return sortOrder_; }
  // Leaving soCustom clears the chart's custom values; soNone resets TopNValues.
  void SetSortOrder(TSortOrder s);
  const WideString& SourceName() const { return sourceName_; }
  // Clears the chart's custom values unless the chart is being read.
  void SetSourceName(const WideString& n);
  int32_t TopNValues() const { return topNValues_; }
  // A count without order sorts ascending; 0 drops the order.
  void SetTopNValues(int32_t n);
  bool FixedValue() const { return fixedValue_; }
  void SetFixedValue(bool f) { fixedValue_ = f; }
  const WideString& ParentName() const { return parentName_; }
  void SetParentName(const WideString& n) { parentName_ = n; }
  bool UseSourceOwner() const { return useSourceOwner_; }
  void SetUseSourceOwner(bool u) { useSourceOwner_ = u; }
  bool Mandatory() const { return mandatory_; }
  void SetMandatory(bool m) { mandatory_ = m; }

  TMorChartSeries* Series() const;
  TMorChart* Chart() const;
  // A new source of this collection extending this one (a further level or value field).
  TMorChartSource* AddChildSource();
  // This source, then (mode 1) the sources whose ParentName is its name, or (mode 2) the
  // sources at its index in the child series.
  void GetSourceGroup(std::vector<TMorChartSource*>& list, int mode) const;

  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  // Every property but UseSourceOwner, Mandatory, then the named-item properties.
  void Assign(const TPersistent* source) override;

  void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) override {}
  bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) override { return false; }
  // Older charts kept the custom sort values under the source: they go to the chart.
  void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) override;
  bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) override { return true; }
  int32_t _AddRef() override { return TMorNamedItem::_AddRef(); }
  int32_t _Release() override { return TMorNamedItem::_Release(); }

 private:
  void MarkModified();
  TMorAggFunc aggFunc_ = afNone;
  TMorAggPeriod aggPeriod_ = apNone;
  TMorChartSourceKind kind_ = scskValue;
  TSortOrder sortOrder_ = soNone;
  WideString sourceName_;
  int32_t topNValues_ = 0;
  bool fixedValue_ = false;
  WideString parentName_;
  bool useSourceOwner_ = false;
  bool mandatory_ = false;
};

class TMorChartSources : public TMorCollection {
  DOZO_CLASS(TMorChartSources, TMorCollection)
 public:
  explicit TMorChartSources(TPersistent* owner = nullptr) : TMorCollection(owner, TMorChartSource::StaticClass()) {}
  TMorChartSource* Add() { return static_cast<TMorChartSource*>(TCollection::Add()); }
  TMorChartSource* Items(int i) const { return static_cast<TMorChartSource*>(TCollection::Items(i)); }
  TMorChartSource* Find(const WideString& name) const { return static_cast<TMorChartSource*>(FindItem(name, kKeyName)); }
};

// Gathering modes of GetSourceGroup.
inline constexpr int kSourceGroupChildren = 1;
inline constexpr int kSourceGroupChildSeries = 2;

class TMorGaugeRange : public TPersistent, public IMorCustomSerializable {
  DOZO_CLASS(TMorGaugeRange, TPersistent)
 public:
  TMorGaugeRange();
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  bool UseColors() const { return useColors_; }
  void SetUseColors(bool u) { useColors_ = u; }
  bool UseRanges() const { return useRanges_; }
  void SetUseRanges(bool u) { useRanges_ = u; }
  int32_t Ranges() const { return ranges_; }
  // Resizes the bands (a count below 1 is taken as 1) and resets every colour to the default.
  void SetRanges(int32_t n);
  // Beyond the stored count: 0 or False, and writes are ignored.
  TColor Color(int i) const;
  void SetColor(int i, TColor c);
  double Value(int i) const;
  void SetValue(int i, double v);
  bool ValueIsPercent(int i) const;
  void SetValueIsPercent(int i, bool p);
  bool HasBoundaries() const;
  // 3 or 5 bands from green to red (reversed otherwise); other counts are left.
  void SetDefaultColors(bool normalOrder);
  void Assign(const TPersistent* source) override;

  void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) override {}
  bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) override { return false; }
  // The band count is read before the colours and values it sizes, wherever it stands.
  void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) override;
  bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) override { return true; }

 private:
  bool useColors_ = false, useRanges_ = false;
  int32_t ranges_ = 0;
  std::vector<TColor> colors_;
  std::vector<double> values_;
  std::vector<bool> percents_;
};

class TMorChartSeries : public TMorNamedItem {
  DOZO_CLASS(TMorChartSeries, TMorNamedItem)
 public:
  TMorChartSeries();
  ~TMorChartSeries() override;
  // The first placement in a collection names the series and makes its default sources.
  void SetCollection(TCollection* collection) override;

  TMorChartSources* Sources() const { return sources_; }
  void SetSources(TMorChartSources* s);
  const WideString& DataSourceName() const { return dataSourceName_; }
  void SetDataSourceName(const WideString& n);
  bool Is3D() const { return is3D_; }
  void SetIs3D(bool b) { is3D_ = b; }
  bool MultiSeries() const;
  TMorSeriesMarks* Marks() const { return marks_; }
  void SetMarks(TMorSeriesMarks* m);
  const WideString& SubId() const { return subId_; }
  void SetSubId(const WideString& s) { subId_ = s; }
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  TMorChartAxis* ValueAxis() const { return valueAxis_; }
  void SetValueAxis(TMorChartAxis* axis);
  int32_t ParentSeriesIndex() const { return parentSeriesIndex_; }
  void SetParentSeriesIndex(int32_t i);
  TMorFilters* Filters() const { return filters_; }
  void SetFilters(TMorFilters* f) { filters_->Assign(f); }

  TMorChartSeriesDef* SeriesDef() const { return seriesDef_; }
  void SetSeriesDef(TMorChartSeriesDef* d) { seriesDef_ = d; }
  int DefaultSourceCount() const { return defaultSourceCount_; }

  // The kinds' slots.
  virtual void InitDefaults();
  virtual void CreateDefaultSources();
  // Each source takes the sort order the chart manager keeps for its name.
  void ApplyDefaultSortOrders();
  virtual void TakeSourcesFrom(const TMorChartSeries* other, TMorChartSourceKinds kinds);
  virtual bool SupportsMultiSeries() const { return true; }
  virtual bool SupportsDrillDown() const { return true; }
  virtual void UpdateMandatorySources();

  // Drill levels: the first top-level group source and the sources extending it.
  std::vector<TMorChartSource*> DrillSources() const;
  int DrillDepth() const { return static_cast<int>(DrillSources().size()) - 1; }
  TMorChartSource* DrillSourceAt(int level) const;
  bool HasDrillLevel(int level) const;

  // Child series (those whose ParentSeriesIndex is this series' index), gathered on first use.
  int ChildCount();
  TMorChartSeries* ChildSeries(int i);
  TMorChartSeries* CloneAsChild();
  // The name of the top-level ancestor. A stored parent index that is out of range, points at
  // the series itself or forms a cycle makes the series count as top-level.
  WideString RootSeriesName() const;
  // The top-level ancestor (itself for a top-level series), by the same rule.
  const TMorChartSeries* RootSeries() const;
  void FreeChildList();
  void AppendChild(TMorChartSeries* child);
  bool HasChildList() const { return children_ != nullptr; }

  bool HasSeveralValueSources() const;
  int32_t FirstValueTopN() const;
  TSortOrder SortOrderOfKind(TMorChartSourceKind kind) const;
  TMorChart* OwnerChart() const;
  TMorFilter* FindFilter(bool create, const WideString& dataSetName);

  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  void Assign(const TPersistent* source) override;

 protected:
  TMorChartSource* AddSource(const WideString& name, TMorChartSourceKind kind);
  // Copies one source from another series' source (data set part handled as TakeSourcesFrom says).
  void CopySource(TMorChartSource* target, const TMorChartSource* from);

 private:
  void FillChildList();
  TMorChartSources* sources_;
  WideString dataSourceName_;
  bool is3D_ = false;
  TMorSeriesMarks* marks_;
  WideString subId_;
  bool modified_ = true;
  TMorChartAxis* valueAxis_ = nullptr;
  int32_t parentSeriesIndex_ = -1;
  TMorFilters* filters_;
  TMorChartSeriesDef* seriesDef_ = nullptr;
  int defaultSourceCount_ = 0;
  std::vector<TMorChartSeries*>* children_ = nullptr;
  bool placed_ = false;
};

class TMorLineSeries : public TMorChartSeries {
  DOZO_CLASS(TMorLineSeries, TMorChartSeries)
};
class TMorSplineSeries : public TMorLineSeries {
  DOZO_CLASS(TMorSplineSeries, TMorLineSeries)
};
class TMorAreaSeries : public TMorLineSeries {
  DOZO_CLASS(TMorAreaSeries, TMorLineSeries)
 public:
  bool Stacked() const { return stacked_; }
  void SetStacked(bool s);
  void InitDefaults() override;
  void UpdateMandatorySources() override;
  void Assign(const TPersistent* source) override;

 private:
  bool stacked_ = false;
};
class TMorSplineAreaSeries : public TMorAreaSeries {
  DOZO_CLASS(TMorSplineAreaSeries, TMorAreaSeries)
};
class TMorCustomBarSeries : public TMorChartSeries {
  DOZO_CLASS(TMorCustomBarSeries, TMorChartSeries)
 public:
  bool Stacked() const { return stacked_; }
  void SetStacked(bool s);
  void InitDefaults() override;
  void UpdateMandatorySources() override;
  void Assign(const TPersistent* source) override;

 private:
  bool stacked_ = false;
};
class TMorBarSeries : public TMorCustomBarSeries {
  DOZO_CLASS(TMorBarSeries, TMorCustomBarSeries)
};
class TMorHorizBarSeries : public TMorCustomBarSeries {
  DOZO_CLASS(TMorHorizBarSeries, TMorCustomBarSeries)
};
class TMorWaterfallSeries : public TMorChartSeries {
  DOZO_CLASS(TMorWaterfallSeries, TMorChartSeries)
 public:
  bool SupportsMultiSeries() const override { return false; }
};
class TMorCircledSeries : public TMorChartSeries {
  DOZO_CLASS(TMorCircledSeries, TMorChartSeries)
 public:
  bool SupportsMultiSeries() const override { return false; }
};
class TMorPieSeries : public TMorCircledSeries {
  DOZO_CLASS(TMorPieSeries, TMorCircledSeries)
};
class TMorDonutSeries : public TMorPieSeries {
  DOZO_CLASS(TMorDonutSeries, TMorPieSeries)
};
class TMorFunnelSeries : public TMorChartSeries {
  DOZO_CLASS(TMorFunnelSeries, TMorChartSeries)
 public:
  bool SupportsMultiSeries() const override { return false; }
};
class TMorGaugeSeries : public TMorChartSeries {
  DOZO_CLASS(TMorGaugeSeries, TMorChartSeries)
 public:
  TMorGaugeSeries();
  ~TMorGaugeSeries() override;
  TMorGaugeRange* Range() const { return range_; }
  void SetRange(TMorGaugeRange* r) { range_->Assign(r); }
  void CreateDefaultSources() override;
  void TakeSourcesFrom(const TMorChartSeries* other, TMorChartSourceKinds kinds) override;
  bool SupportsMultiSeries() const override { return false; }
  bool SupportsDrillDown() const override { return false; }
  void UpdateMandatorySources() override;
  void Assign(const TPersistent* source) override;

 private:
  TMorGaugeRange* range_;
};

class TMorChartSeriesCollection : public TMorCollection {
  DOZO_CLASS(TMorChartSeriesCollection, TMorCollection)
 public:
  explicit TMorChartSeriesCollection(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorChartSeries::StaticClass()) {}
  TMorChartSeries* Items(int i) const { return static_cast<TMorChartSeries*>(TCollection::Items(i)); }
  bool AnyModified() const;
  void SetAllModified(bool m);
  TMorChartSource* FindSource(const WideString& name) const;
  // From another series collection: items of each source item's class, copied.
  void Assign(const TPersistent* source) override;
};

// Field and data set parts of a source's SourceName ("Orders.Amount" with UseSourceOwner).
void SplitSourceName(const TMorChartSource* source, WideString& fieldName, WideString& dataSetName);
TMorChartSeries* OwnerSeriesOf(const TMorChartSource* source);
bool IsStacked(const TMorChartSeries* series);
bool AnyStacked(const TMorChartSeriesCollection* series);
WideString SeriesDataSetName(const TMorChartSeries* series);
bool ChartHasSeriesOfClass(const TMorChart* chart, std::initializer_list<TClassRef> classes);

// Registers the series kinds and source classes for streaming. Idempotent.
void StartupMorChartSeries();

}  // namespace dozo
