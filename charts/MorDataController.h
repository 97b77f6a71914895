#pragma once
// The data controller base: the component a chart asks for its data. Only what the chart model
// calls is here so far; the controller's sources, cache and connectors come with the data manager.
#include "RtlClasses.h"

namespace dozo {

class TMorDataController : public TComponent {
  DOZO_CLASS(TMorDataController, TComponent)
 public:
  explicit TMorDataController(TComponent* owner = nullptr) : TComponent(owner) {}
  TComponent* Chart() const { return chart_; }
  // Called by the chart when it makes this its controller.
  virtual void SetChart(TComponent* chart) { chart_ = chart; }
  // Fills the chart's data; true when an aggregation ran.
  virtual bool Calculate() { return false; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* chart_ = nullptr;
};

}  // namespace dozo
