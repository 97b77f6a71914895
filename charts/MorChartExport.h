#pragma once
// Chart pictures without a movie player to wait for: the popup and the browser exporters hold a
// private copy of the chart that plays the original's data file in a control of their own (never
// shown) and paint it into a bitmap at once.
#include <memory>

#include "GuiGraphic.h"
#include "MorFlash.h"
#include "MorFusionChart.h"

namespace dozo {

inline constexpr const char16_t* kChartExportCaption = u"Exporting chart. Please wait...";

// The popup road (ExportMethod emPopupImage).
class TBMPExporter {
 public:
  TBMPExporter();
  ~TBMPExporter();
  const WideString& Caption() const { return caption_; }
  TMorFlash& ChartPreview() { return *preview_; }
  TMorFusionChart& Chart() { return *chart_; }
  // The source chart's data file played at width x height into bitmap (made that size).
  void Render(TMorFusionChart& source, int32_t width, int32_t height, TBitmap& bitmap);

 private:
  WideString caption_ = kChartExportCaption;
  std::unique_ptr<TMorFlash> preview_;
  std::unique_ptr<TMorFusionChart> chart_;
};

// The browser road (ExportMethod emBrowser): no browser here plays movies, so the private copy is
// drawn by the same player as the popup road's.
class TIEBMPExporter {
 public:
  TIEBMPExporter();
  ~TIEBMPExporter();
  const WideString& Caption() const { return caption_; }
  TMorFusionChart& Chart() { return *chart_; }
  void Render(TMorFusionChart& source, int32_t width, int32_t height, TBitmap& bitmap);

 private:
  WideString caption_ = kChartExportCaption;
  std::unique_ptr<TMorFlash> view_;
  std::unique_ptr<TMorFusionChart> chart_;
};

}  // namespace dozo
