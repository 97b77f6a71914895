#pragma once
// The chart's drill-down state, and the chart data controller as far as the chart model calls
// it (whether the chart needs group sources, and the record positions a caller may set).
#include <cstdint>
#include <vector>

#include "MorClasses.h"
#include "MorContainers.h"
#include "MorDataController.h"
#include "MorSerializer.h"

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
class TMorChartSeries;
class TMorFilter;
class TMorFilters;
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

class TMorChartDataController : public TMorDataController {
  DOZO_CLASS(TMorChartDataController, TMorDataController)
 public:
  explicit TMorChartDataController(TComponent* owner = nullptr);
  ~TMorChartDataController() override;
  TMorChartFilters* ChartFilters() const { return chartFilters_; }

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

 private:
  bool requireGroupSources_ = true;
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
  std::vector<TDataSet*> openedDataSets_;
  std::vector<TMorChartSeries*> openedSeries_;
  bool readByPosition_ = false;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorChartDataController();

}  // namespace dozo
