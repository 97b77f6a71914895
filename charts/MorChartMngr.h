#pragma once
// The chart subsystem's manager: the user's chart settings (default sort order per source name,
// how Flash charts are exported, how long a background rendering may wait), the chart
// previewer, and chart models written to and read from XML as "MorFusionChart".
#include <cstdint>

#include "MorChart.h"
#include "MorContainers.h"
#include "MorManager.h"

namespace dozo {

class TMorApplication;

enum TMorExportMethod : uint8_t { emBackgroundRendering, emPopupImage, emBrowser };
DOZO_ENUM_NAMES(TMorExportMethod, "emBackgroundRendering", "emPopupImage", "emBrowser")

class TMorChartSourceSettingsItem : public TMorNamedItem {
  DOZO_CLASS(TMorChartSourceSettingsItem, TMorNamedItem)
 public:
  TSortOrder SortOrder() const { return sortOrder_; }
  void SetSortOrder(TSortOrder s) { sortOrder_ = s; }
  WideString ClassNodeName() const override { return u"ChartSource"; }
  void Assign(const TPersistent* source) override;

 private:
  TSortOrder sortOrder_ = soNone;
};

class TMorChartSourceSettings : public TMorCollection {
  DOZO_CLASS(TMorChartSourceSettings, TMorCollection)
 public:
  explicit TMorChartSourceSettings(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorChartSourceSettingsItem::StaticClass()) {}
  TMorChartSourceSettingsItem* Add() { return static_cast<TMorChartSourceSettingsItem*>(TCollection::Add()); }
  TMorChartSourceSettingsItem* Items(int i) const {
    return static_cast<TMorChartSourceSettingsItem*>(TCollection::Items(i));
  }
};

// Shows a chart's live preview in its preview control while a property dialog edits it.
class TMorChartPreviwer : public TComponent {
  DOZO_CLASS(TMorChartPreviwer, TComponent)
 public:
  using TComponent::TComponent;
  TMorNotifyHandler OnPreview, OnClosePreview, OnChangeDrillLevel;
  bool Showing() const { return showing_; }
  TMorChart* Chart() const { return chart_; }
  void SetChart(TMorChart* chart) { chart_ = chart; }
  TComponent* ParentControl() const { return parentControl_; }
  void SetParentControl(TComponent* c) { parentControl_ = c; }
  void ShowPreview(bool updateDrillLimit);
  void HidePreview();

 private:
  bool showing_ = false;
  TMorChart* chart_ = nullptr;
  TComponent* parentControl_ = nullptr;
};

class TMorChartMngr : public TMorManager {
  DOZO_CLASS(TMorChartMngr, TMorManager)
 public:
  TMorChartMngr();
  ~TMorChartMngr() override;
  TMorChartSourceSettings* ChartSrcSettings() const { return settings_; }
  void SetChartSrcSettings(TMorChartSourceSettings* s) { settings_->Assign(s); }
  TSortOrder FieldsSortOrder() const { return fieldsSortOrder_; }
  void SetFieldsSortOrder(TSortOrder o) { fieldsSortOrder_ = o; }
  TMorExportMethod ExportMethod() const { return exportMethod_; }
  void SetExportMethod(TMorExportMethod m) { exportMethod_ = m; }
  uint32_t RenderingTime() const { return renderingTime_; }
  void SetRenderingTime(uint32_t t) { renderingTime_ = t; }
  TMorChartPreviwer* Previewer() const { return previewer_; }

  // The first manager initialised from the settings becomes the global one.
  void Initialize(TMorApplication* application, TXmlDocument* document) override;

  static TMorChartSourceSettingsItem* FindOrAddSourceSettings(TMorChartSourceSettings* settings,
                                                              const WideString& name);
  // Clears the document and writes the chart as its root "MorFusionChart".
  void SaveChart(TMorChart* chart, TXmlDocument& document);
  // Replaces the element's "MorFusionChart" child by the chart.
  void SaveChartToNode(TMorChart* chart, TXmlNode node);
  void WriteChartXML(TMorChart* chart, TXmlNode node) { SaveChartToNode(chart, node); }
  // Reads the document's root element into a scratch chart and assigns it to the chart only when
  // the whole element read; otherwise raises with the reader's message, the chart unchanged.
  void LoadChart(TMorChart* chart, TXmlDocument& document);
  static void AfterChartLoaded(TMorChart* chart);
  static void SplitMultiValueSeries(TMorChart* chart);

 private:
  TMorChartSourceSettings* settings_;
  TSortOrder fieldsSortOrder_ = soNone;
  TMorExportMethod exportMethod_ = emBrowser;
  uint32_t renderingTime_ = 4000;
  TMorChartPreviwer* previewer_;
};

// The manager registered with the application; without one given, the global reference.
TMorChartMngr* GetChartManager(TMorApplication* application = nullptr);

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorChartMngr();

}  // namespace dozo
