#pragma once
// The chart model: what a chart shows (series with their sources, axes, titles, legend, data
// labels), where its data comes from (a data controller and the drill-down state) and the data
// groups of the last calculation. It draws nothing itself.
#include <cstdint>
#include <functional>
#include <vector>

#include "MorAggregator.h"
#include "MorChartAxes.h"
#include "MorChartDataController.h"
#include "MorChartSeries.h"
#include "MorClasses.h"
#include "MorNotificator.h"
#include "MorSerializer.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EMorChartError, Exception);

class TMorChartGallery;
class TMorSeriesCombiDef;
class TMorChartSeriesDef;

// Serialization flags the chart manager sets around writing and reading a chart.
inline constexpr uint32_t kChartWriting = 1;
inline constexpr uint32_t kChartReading = 2;

using TMorNotifyHandler = std::function<void(TObject* sender)>;

class TMorChart : public TComponent, public IMorPropertySerializer {
  DOZO_CLASS(TMorChart, TComponent)
 public:
  explicit TMorChart(TComponent* owner = nullptr);
  ~TMorChart() override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  bool Animation() const { return animation_; }
  void SetAnimation(bool a) { animation_ = a; }
  TMorChartAxes* Axes() const { return axes_; }
  void SetAxes(TMorChartAxes* a) { axes_->Assign(a); }
  TMorChartSeriesCollection* Series() const { return series_; }
  void SetSeries(TMorChartSeriesCollection* s) { series_->Assign(s); }
  TComponent* PreviewControl() const { return previewControl_; }
  void SetPreviewControl(TComponent* c);
  TMorChartTitle* Title() const { return title_; }
  void SetTitle(TMorChartTitle* t) { title_->Assign(t); }
  TMorChartTitle* SubTitle() const { return subTitle_; }
  void SetSubTitle(TMorChartTitle* t) { subTitle_->Assign(t); }
  TMorChartLegend* Legend() const { return legend_; }
  void SetLegend(TMorChartLegend* l) { legend_->Assign(l); }
  TMorDataLabels* DataLabels() const { return dataLabels_; }
  void SetDataLabels(TMorDataLabels* d) { dataLabels_->Assign(d); }
  TMorDrillDownInfo* DrillDownInfo() const { return drillDownInfo_; }
  void SetDrillDownInfo(TMorDrillDownInfo* d) { drillDownInfo_->Assign(d); }
  TMorDataController* DataController() const { return dataController_; }
  void SetDataController(TMorDataController* c);
  TWideStringList* CustomSortValues() const { return customSortValues_; }
  // Copies the values and marks every series modified.
  void SetCustomSortValues(TWideStrings* v);

  TMorNotifyHandler OnCalcChartData, BeforeCalcChartData, AfterCalcChartData, OnChangeDrillLevel;

  bool Outdated() const { return outdated_; }
  void SetOutdated(bool o) { outdated_ = o; }
  TMorSeriesCombiDef* Combination() const { return combination_; }
  void SetCombination(TMorSeriesCombiDef* c) { combination_ = c; }
  TMorNotificator& Notificator() { return notificator_; }
  TMorDataGroupList* GetDataGroups() const { return dataGroups_; }
  uint32_t SerializationFlags() const { return serializationFlags_; }
  void SetSerializationFlags(uint32_t f) { serializationFlags_ = f; }

  // Raises EMorChartError "Unknown Series Class!" before changing anything.
  TMorChartSeries* AddSeries(TMorChartSeriesDef* seriesDef);
  // By definition Id (letter case counts), else by its "MSId"; none when nothing matches.
  TMorChartSeries* AddSeriesById(const AnsiString& id);
  void ChangeSeriesDef(TMorChartSeries*& series, TMorChartSeriesDef* seriesDef);
  virtual void CalculateChartData();
  void RefreshChart(bool updateDrillLimit);
  void DrillDown(const WideString& value, const WideString& caption);
  int MaxDrillLevel() const;
  bool CollectSeries(std::vector<TMorChartSeries*>& list, bool onlyCurrentLevel) const;
  void RebuildChildLists();
  void ValidateSeriesDefs();
  void ChooseCombination();
  void SetupSingleYAxis();
  void SetupDualYAxes();
  void AssignValueAxes(TMorSeriesCombiDef* combination);
  int CountValueAxes() const { return axes_->CountByPosition(kValueAxisPositions); }
  virtual void PreviewControlChanged(TComponent* control) {}

  void Assign(const TPersistent* source) override;

  // Older stored charts: "NumberFormatting" at chart level, "Legend" without naming options.
  void WriteProperty(const WideString& name, const WideString& value, int& action, TXmlNode node,
                     TBaseWriter& writer) override {}
  void ReadProperty(const WideString& name, const WideString& value, bool& handled, TXmlNode node,
                    TBaseReader& reader) override;
  void CompareProperty(const WideString& name, WideString& value, bool& handled, bool& equal,
                       const WideString& storedText) override {}
  bool ShouldWriteProperty(const WideString& name, const WideString& value) override { return true; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool animation_ = true;
  TMorChartAxes* axes_;
  TMorChartSeriesCollection* series_;
  TComponent* previewControl_ = nullptr;
  TMorChartTitle* title_;
  TMorChartTitle* subTitle_;
  TMorChartLegend* legend_;
  TMorDataLabels* dataLabels_;
  TMorDrillDownInfo* drillDownInfo_;
  TMorDataController* dataController_ = nullptr;
  TWideStringList* customSortValues_;
  bool outdated_ = true;
  TMorSeriesCombiDef* combination_ = nullptr;
  TMorNotificator notificator_;
  TMorDataGroupList* dataGroups_;
  uint32_t serializationFlags_ = 0;
};

// The one gallery of the process (empty until loaded).
TMorChartGallery* GetChartGallery();

// Registers the chart classes for streaming. Idempotent.
void StartupMorChart();

}  // namespace dozo
