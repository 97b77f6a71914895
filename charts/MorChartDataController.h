#pragma once
// The chart's drill-down state, and the chart data controller as far as the chart model calls
// it (whether the chart needs group sources, and the record positions a caller may set).
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "MorClasses.h"
#include "MorContainers.h"
#include "MorDataController.h"
#include "MorSerializer.h"
#include "RtlVariant.h"

namespace dozo {

class TMorDrillDownInfo : public TInterfacedPersistent, public IMorCustomSerializable {
  DOZO_CLASS(TMorDrillDownInfo, TInterfacedPersistent)
 public:
  TMorDrillDownInfo();
  ~TMorDrillDownInfo() override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e) { enabled_ = e; }
  int32_t DrillLevel() const { return drillLevel_; }
  int32_t LevelCount() const { return levelCount_; }
  TWideStringList* LevelFilters() const { return levelFilters_; }
  TWideStringList* LevelFilterCaptions() const { return levelFilterCaptions_; }

  bool CanDrillDown() const { return enabled_ && drillLevel_ < levelCount_ - 1; }
  // Appends the level's group value and caption when drilling is possible; the answer is
  // whether it was.
  bool DrillDown(const WideString& filter, const WideString& caption);
  // Back to a level above the current one (-1 is the top).
  bool GoToLevel(int32_t level);
  WideString GetLevelFilter(int32_t i) const;
  WideString GetLevelFilterCaption(int32_t i) const;
  // Clamps the current level below the new count; the lists stay as they are.
  void SetLevelCount(int32_t n);
  void Assign(const TPersistent* source) override;

  // "DrillLevel", "LevelFilters" and "LevelFilterCaptions" are written and read here.
  void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) override;
  bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) override { return false; }
  void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) override;
  bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) override { return true; }

 private:
  bool enabled_ = false;
  int32_t drillLevel_ = -1;
  int32_t levelCount_ = 0;
  TWideStringList* levelFilters_;
  TWideStringList* levelFilterCaptions_;
};

class TDataSet;
class TField;
class TMorChartSeries;
class TMorDataAggregator;
class TMorDataGroupList;
class TMorFilter;
class TMorFilters;
class IMorFilterEvaluationHelper;
class TMorDataSetDef;
class TMorChartSource;

// One working filter per opened data set and series.
class TMorChartFilterItem : public TMorCollectionItem {
  DOZO_CLASS(TMorChartFilterItem, TMorCollectionItem)
 public:
  TMorChartFilterItem();
  ~TMorChartFilterItem() override;
  TMorChartSeries* Series() const { return series_; }
  void SetSeries(TMorChartSeries* s) { series_ = s; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* d) { dataSet_ = d; }
  TMorFilter* Filter() const { return filter_; }
  TMorDataSetDef* DataSetDef() const { return dataSetDef_; }
  // Binds the filter's expressions to the definition.
  void SetDataSetDef(TMorDataSetDef* def);
  const WideString& SourceName() const { return sourceName_; }
  void SetSourceName(const WideString& n) { sourceName_ = n; }

 private:
  TMorChartSeries* series_ = nullptr;
  TDataSet* dataSet_ = nullptr;
  TMorFilters* holder_;
  TMorFilter* filter_;
  TMorDataSetDef* dataSetDef_ = nullptr;
  WideString sourceName_;
};

class TMorChartFilters : public TMorCollection {
  DOZO_CLASS(TMorChartFilters, TMorCollection)
 public:
  explicit TMorChartFilters(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorChartFilterItem::StaticClass()) {}
  TMorChartFilterItem* Items(int i) const { return static_cast<TMorChartFilterItem*>(TCollection::Items(i)); }
  TMorChartFilterItem* AddItem(const WideString& name, TDataSet* dataSet, TMorChartSeries* series);
  // Names compared ignoring case.
  TMorChartFilterItem* FindItem(const WideString& name, TMorChartSeries* series) const;
  TDataSet* FindDataSet(const WideString& name, TMorChartSeries* series) const;
  TMorChartFilterItem* FindByDataSet(TDataSet* dataSet, TMorChartSeries* series) const;
  TMorFilter* FindFilter(TDataSet* dataSet, TMorChartSeries* series) const;
  // The filter of the first item that holds a data set.
  TMorFilter* FirstDataSetFilter() const;
  void SetDataSetDef(const WideString& name, TMorChartSeries* series, TMorDataSetDef* def);
};

// Chart sources in calculation order; an entry may be none (a level without a source).
using TMorChartSourceList = std::vector<TMorChartSource*>;

DOZO_DECLARE_EXCEPTION(EMorChartDataError, Exception);

class TMorChartDataController : public TMorDataController {
  DOZO_CLASS(TMorChartDataController, TMorDataController)
 public:
  explicit TMorChartDataController(TComponent* owner = nullptr);
  ~TMorChartDataController() override;
  TMorChartFilters* ChartFilters() const { return chartFilters_; }

  // Rebuilds the chart's data groups from its series; true when an aggregation ran. An exception
  // of the aggregation passes on after AfterAggregate.
  bool Calculate() override;
  // Binds every series' filters and working filter items to the definitions of the cache.
  void SourcesLoaded() override;
  // The value sources of all series, series by series, and one unique legend name for each.
  const TMorChartSourceList& ValueSources() const { return valueSources_; }
  TWideStringList* LegendNames() const { return legendNames_; }
  // Per series of SeriesList: its group sources level by level.
  const std::vector<TMorChartSourceList>& GroupSources() const { return groupSources_; }
  const std::vector<TMorChartSeries*>& SeriesList() const { return seriesList_; }
  // The chart's data groups and drill-down state of the calculation running (or last run).
  TMorDataGroupList* DataGroups() const { return dataGroups_; }
  TMorDrillDownInfo* DrillInfo() const { return drillInfo_; }
  // Value sources, levels and legend names of SeriesList; raises EMorChartDataError for a
  // mandatory group source that names nothing.
  void PrepareSources();
  // Cuts the data groups to the first series' top N values.
  void ApplyTopN();

  // A series' own filter for the data set (an empty name: the series' first); else the base's.
  TMorFilter* GetFilter(TObject* item, const WideString& name) override;
  // Kind bit 1: the working filter of the data set opened for the name and series.
  TMorFilter* GetSourceFilter(TObject* series, const WideString& name, int kind) override;
  void PrepareFilters() override;
  // Also empties every series' filters.
  void ClearFilters() override;
  bool RequireGroupSources() const { return requireGroupSources_; }
  void SetRequireGroupSources(bool r) { requireGroupSources_ = r; }
  // Only these records are read, in this order; none (the default) reads every record.
  std::vector<int32_t>* RecordPositions() const { return recordPositions_; }
  void SetRecordPositions(std::vector<int32_t>* positions) { recordPositions_ = positions; }

  // The calculation's steps, in the order subclasses see them.
  virtual void InitAggregator(TMorDataAggregator& aggregator, bool& hasData);
  virtual bool ReadRecord(TMorDataAggregator& aggregator, bool& hasData) { return false; }
  virtual void ReadGroupValues(TMorDataAggregator& aggregator, int series, int valueIndex) {}
  virtual void SortGroups(TMorDataAggregator& aggregator);
  virtual void NextRecord(TMorDataAggregator& aggregator, bool& hasData) { hasData = false; }
  virtual void BeforeAggregate() {}
  virtual void AfterAggregate() {}
  virtual bool OpenData() { return false; }
  // The chart's series of the current drill level into SeriesList.
  virtual bool PrepareSeries();
  virtual void AfterCalculate() {}
  virtual void ApplyFilters() {}

 protected:
  // The series whose value source is at i of ValueSources.
  TMorChartSeries* ValueSeries(int i) const { return valueSeries_[static_cast<size_t>(i)]; }

 private:
  void MakeLegendNames();
  bool requireGroupSources_ = true;
  TMorChartSourceList valueSources_;
  std::vector<TMorChartSeries*> valueSeries_;
  TWideStringList* legendNames_;
  std::vector<TMorChartSourceList> groupSources_;
  std::vector<TMorChartSeries*> seriesList_;
  TMorDataGroupList* dataGroups_ = nullptr;
  TMorDrillDownInfo* drillInfo_ = nullptr;
  std::vector<int32_t>* recordPositions_ = nullptr;
  TMorChartFilters* chartFilters_;
};

// Reads the chart's records from data sets: opened data sets are tagged with their series, and a
// second series over a data set already opened for another reads a copy of it.
class TMorChartDataSetController : public TMorChartDataController {
  DOZO_CLASS(TMorChartDataSetController, TMorChartDataController)
 public:
  explicit TMorChartDataSetController(TComponent* owner = nullptr) : TMorChartDataController(owner) {}
  // The data sets opened for this calculation (not owned), each tagged with its series.
  const std::vector<TDataSet*>& OpenedDataSets() const { return openedDataSets_; }
  // Read the records named by RecordPositions (a caller that reads by position sets it).
  bool ReadByPosition() const { return readByPosition_; }
  void SetReadByPosition(bool r) { readByPosition_ = r; }

  // The series the opened data set at i was opened for.
  TMorChartSeries* OpenedSeries(int i) const { return openedSeries_[static_cast<size_t>(i)]; }
  // The field of each value source (none when unbound), the fields of every series' levels from
  // series × MaxLevels on, and the largest number of levels of a series.
  const std::vector<TField*>& ValueFields() const { return valueFields_; }
  const std::vector<TField*>& GroupFields() const { return groupFields_; }
  int MaxLevels() const { return maxLevels_; }
  // Per opened data set: its compiled working filter, or none.
  const std::vector<TMorFilter*>& DataSetFilters() const { return dataSetFilters_; }

  void InitAggregator(TMorDataAggregator& aggregator, bool& hasData) override;
  bool ReadRecord(TMorDataAggregator& aggregator, bool& hasData) override;
  void ReadGroupValues(TMorDataAggregator& aggregator, int series, int valueIndex) override;
  void NextRecord(TMorDataAggregator& aggregator, bool& hasData) override;
  // Binds the sources to fields and opens their data sets; false when a binding failed.
  bool OpenData() override;
  // Working filters: each series' own, and the conditions of the drill levels above.
  void ApplyFilters() override;

  // The data set of the source (its data set part, else its series' DataSourceName), opened for
  // the source's series: one already opened for that series is reused; one opened for another
  // series is read through a copy (CloneDataSet) when UseDataSetCopies, else opened again. Opened,
  // it is at the first of RecordPositions, else at its first record, and has a working filter item.
  // None when the name finds no data set; an exception while opening passes on.
  TDataSet* OpenDataSet(TMorChartSource* source);
  // A data-set connector, owned by the controller.
  TMorDataConnector* CreateConnector() override;
  // An independent cursor over the same data, owned by the controller: two series over one data
  // set read it in step, each through its own cursor.
  virtual TDataSet* CloneDataSet(TDataSet* dataSet);

 private:
  // How a level's value is read from its field.
  enum class TGroupReader : uint8_t { grNone, grDateTime, grPlain, grLegendName };
  // Binds count entries of the list from from on: value fields, or (withReaders) group fields
  // and readers. False when a data set is missing or cannot open, or a mandatory field is missing.
  bool BindSources(const TMorChartSourceList& sources, TMorChartSeries* series, size_t from, size_t count,
                   bool withReaders, bool withDrillDown);
  bool FirstAccepted(size_t i);
  // Drops the leading record positions no opened data set accepts; false when none is left.
  bool SkipRejectedPositions();
  bool Accepts(size_t i) const;
  void AddDrillConditions(TMorChartSeries* series);

  std::vector<TField*> valueFields_;
  std::vector<TDataSet*> valueDataSets_;
  std::vector<Variant> legendValues_;
  IMorFilterEvaluationHelper* evaluator_ = nullptr;
  std::unordered_set<WideString> unreadDates_;
  std::vector<TField*> groupFields_;
  std::vector<TGroupReader> groupReaders_;
  int maxLevels_ = 0;
  std::vector<TMorFilter*> dataSetFilters_;
  std::vector<TDataSet*> openedDataSets_;
  std::vector<TMorChartSeries*> openedSeries_;
  bool readByPosition_ = false;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorChartDataController();

}  // namespace dozo
