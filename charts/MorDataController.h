#pragma once
// The data controller base: the component through which a chart reaches its data. It finds data
// sets by name, keeps a cache of data set definitions whose fields a connector fills from the
// data sets, prepares a series' filter against a definition, and offers the virtual operations
// the chart data controller and the report controller override.
#include <memory>

#include "MorDataDefs.h"
#include "RtlClasses.h"

namespace dozo {

class TMorDataController;
class TMorFilter;
class TMorCollectionItem;

// Answers the data set component of a source name.
using TMorGetDataSourceEvent = std::function<TComponent*(TObject* sender, const WideString& dataSourceName)>;

// Turns a data object into field definitions.
class TMorDataConnector {
 public:
  virtual ~TMorDataConnector() = default;
  // Nothing in the system calls the first three.
  virtual bool IsSourceItem(TObject* item) { return false; }
  virtual TObject* GetSourceItem(TObject* object) { return nullptr; }
  virtual bool CanConnect(TObject* object) { return false; }
  // The name of the item's component (empty without one).
  virtual bool GetSourceName(TObject* item, WideString& name);
  virtual bool LoadFields(TObject* dataObject, TMorDataSetDef* def) { return false; }
};

// Field definitions from a data set's field definitions: strings, numbers, date-times (with
// their seven date parts) and Booleans; other kinds are left out.
class TMorDatasetConnector : public TMorDataConnector {
 public:
  bool LoadFields(TObject* dataObject, TMorDataSetDef* def) override;
};

class TMorSourcesCache {
 public:
  explicit TMorSourcesCache(TMorDataController* controller);
  ~TMorSourcesCache();
  TMorSourcesCache(const TMorSourcesCache&) = delete;
  TMorSourcesCache& operator=(const TMorSourcesCache&) = delete;
  TMorDataController* Controller() const { return controller_; }
  TMorMetaData* MetaData() const { return metaData_.get(); }
  // The index of the definition of that name (case ignored), added when missing; -1 for an
  // empty name.
  int FindOrAddDataSetDef(const WideString& name);

 private:
  TMorDataController* controller_;
  std::unique_ptr<TMorMetaData> metaData_;
};

class TMorDataController : public TComponent {
  DOZO_CLASS(TMorDataController, TComponent)
 public:
  explicit TMorDataController(TComponent* owner = nullptr);
  ~TMorDataController() override;

  // When assigned it alone finds data sets.
  TMorGetDataSourceEvent OnGetDataSource;

  TComponent* Chart() const { return chart_; }
  // Called by the chart when it makes this its controller.
  virtual void SetChart(TComponent* chart) { chart_ = chart; }
  // Made on first use (a constructor cannot reach the subclass's CreateConnector).
  TMorDataConnector* Connector();
  TMorSourcesCache* SourcesCache() const { return cache_.get(); }
  bool AreSourcesLoaded() const { return sourcesLoaded_; }
  TMorDataSetDefs* DataSets() const { return cache_->MetaData()->DataSets(); }

  // The overridable operations, in the order subclasses see them.
  virtual TMorDataConnector* CreateConnector() { return nullptr; }
  virtual void UpdateFilterAvailability(TMorDataSetDef* def, TMorFilter* filter);
  virtual void Prepare() {}
  virtual TMorDataController* GetDataController() { return this; }
  // After a definition's fields were loaded.
  virtual void DataSetDefLoaded(const WideString& name, TMorDataSetDef* def) {}
  virtual bool UseDataSetCopies() { return true; }
  // The item itself when it is a filter, else the filter manager's working filter for the source.
  virtual TMorFilter* GetFilter(TObject* item, const WideString& name);
  virtual void DataSetFound(TComponent* component) {}
  // Runs once, before the first definition is loaded.
  virtual void SourcesLoaded() {}
  virtual TComponent* FindDataSet(const WideString& name);
  // Fills the definition's fields when it has none; failures empty them and are put on record.
  virtual void LoadDataSetDef(const WideString& name, TMorDataSetDef*& def, bool forceFilter, TObject* series);
  virtual void SetFieldsSortOrder(const WideString& name, TMorDataSetDef* def, TSortOrder order);
  // Fills the chart's data; true when an aggregation ran.
  virtual bool Calculate();
  virtual void PrepareFilters() {}
  virtual void ClearFilters() {}
  virtual TMorFilter* GetSourceFilter(TObject* series, const WideString& name, int kind);
  virtual TComponent* FindSourceComponent(TObject* object, const Variant& value, const WideString& name) {
    return nullptr;
  }

  TMorDataSetDef* FindDataSetDef(const WideString& name);
  TMorCustomDataDef* FindDataDef(TMorDataSetDef* def, const WideString& name);
  void GetDataDefDisplayName(TMorDataSetDef* def, const WideString& name, WideString& text);
  void EnsureSourcesLoaded();

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // Set by a subclass whose CreateConnector makes a connector of its own.
  bool OwnsConnector = false;

 private:
  TComponent* chart_ = nullptr;
  TMorDataConnector* connector_ = nullptr;
  bool connectorMade_ = false;
  std::unique_ptr<TMorSourcesCache> cache_;
  bool sourcesLoaded_ = false;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorDataController();

}  // namespace dozo
