#pragma once
// The chart print previewer: shows one chart for printing, then goes. The chart library
// supplies it; without one the previewer shows nothing.
#include <functional>
#include <memory>

#include "RtlStrings.h"

namespace dozo {

class IChartPreviewer {
 public:
  virtual ~IChartPreviewer() = default;
  // The chart is opaque here: the chart library's own object.
  virtual void SetChart(void* chart) = 0;
  virtual void SetTitle(const WideString& title) = 0;
  virtual void Show() = 0;
};

using TChartPreviewerFactory = std::function<std::unique_ptr<IChartPreviewer>()>;
// A previewer that records and shows nothing unless a factory is installed.
std::unique_ptr<IChartPreviewer> CreateChartPreviewer();
void SetChartPreviewerFactory(TChartPreviewerFactory factory);

}  // namespace dozo
