#pragma once
// The chart side of the chart picture commands: the export form (a file and its kind through the
// save dialog), the picture of the Flash chart sheet in front, a still copy at another size, and
// the printer's page width; the writing goes to the writers the export library installs.
#include <memory>

#include "KelvraImpl.h"

namespace dozo {

class TFrameActions;
class TFusionChartTabSheet;

DOZO_DECLARE_EXCEPTION(EChartPictureError, Exception);

class TFusionChartPictures : public IChartPictures {
 public:
  // frontSheet gives the chart sheet in front (nullptr: none).
  explicit TFusionChartPictures(std::function<TFusionChartTabSheet*()> frontSheet);
  ~TFusionChartPictures() override;
  // The frame's actions: the sheet in front of their frame.
  static std::unique_ptr<IChartPictures> ForActions(TFrameActions& actions);

  // "PDF (*.pdf)", "Bitmap (*.bmp)", "JPEG (*.jpg)": the chosen filter's kind, else the
  // file's extension; the name takes the kind's extension when it has none.
  bool ShowExportForm(const WideString& caption, bool exportMode, WideString& fileName, int& format) override;
  // The chart as the sheet in front shows it (opaque, white behind); unchanged without one.
  void PaintChart(TBitmap& bitmap) override;
  // Raise EChartPictureError when no writers are installed.
  void WritePdf(const TBitmap& bitmap, const WideString& fileName) override;
  void WriteBmp(const TBitmap& bitmap, const WideString& fileName) override;
  void WriteJpeg(const TBitmap& bitmap, const WideString& fileName) override;
  // The front chart's movie and data drawn at that size without animation.
  bool PaintStillChart(int width, int height, TBitmap& bitmap) override;
  // No printer is reached from here.
  int PrinterPageWidth() const override { return 0; }

 private:
  IChartPictures& Writers();
  std::function<TFusionChartTabSheet*()> frontSheet_;
  std::unique_ptr<IChartPictures> writers_;
};

}  // namespace dozo
