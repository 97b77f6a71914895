#pragma once
// The chart's drill-down state, and the chart data controller as far as the chart model calls
// it (whether the chart needs group sources, and the record positions a caller may set).
#include <cstdint>
#include <vector>

#include "MorClasses.h"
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

class TMorChartDataController : public TMorDataController {
  DOZO_CLASS(TMorChartDataController, TMorDataController)
 public:
  explicit TMorChartDataController(TComponent* owner = nullptr) : TMorDataController(owner) {}
  bool RequireGroupSources() const { return requireGroupSources_; }
  void SetRequireGroupSources(bool r) { requireGroupSources_ = r; }
  // Only these records are read, in this order; none (the default) reads every record.
  std::vector<int32_t>* RecordPositions() const { return recordPositions_; }
  void SetRecordPositions(std::vector<int32_t>* positions) { recordPositions_ = positions; }

 private:
  bool requireGroupSources_ = true;
  std::vector<int32_t>* recordPositions_ = nullptr;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorChartDataController();

}  // namespace dozo
