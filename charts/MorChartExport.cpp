#include "MorChartExport.h"

#include "GuiCanvas.h"

namespace dozo {

namespace {

// The copy plays the source's data file (written by the source's last calculation) with the
// source's movie: a data file given by name is neither rewritten nor deleted with the copy.
void PlayCopy(TMorFusionChart& source, TMorFusionChart& copy, TMorFlash& control, int32_t width, int32_t height,
              TBitmap& bitmap) {
  bitmap.SetSize(width, height);
  control.SetBounds(0, 0, width, height);
  copy.SetDataFolder(source.DataFolder());
  copy.SetDataFileName(source.GetDataFileName());
  copy.SetPreviewControl(&control);
  const WideString movie = source.MovieName();
  if (movie.empty()) return;
  copy.LoadIntoFlash(&control, Utf8ToWide(source.DataFolder()) + movie, true);
  control.PaintTo(bitmap.Canvas(), 0, 0);
}

}  // namespace

TBMPExporter::TBMPExporter() : preview_(std::make_unique<TMorFlash>()), chart_(std::make_unique<TMorFusionChart>()) {}

TBMPExporter::~TBMPExporter() {
  // The chart lets go of the control before either goes.
  chart_.reset();
  preview_.reset();
}

void TBMPExporter::Render(TMorFusionChart& source, int32_t width, int32_t height, TBitmap& bitmap) {
  PlayCopy(source, *chart_, *preview_, width, height, bitmap);
}

TIEBMPExporter::TIEBMPExporter() : view_(std::make_unique<TMorFlash>()), chart_(std::make_unique<TMorFusionChart>()) {}

TIEBMPExporter::~TIEBMPExporter() {
  chart_.reset();
  view_.reset();
}

void TIEBMPExporter::Render(TMorFusionChart& source, int32_t width, int32_t height, TBitmap& bitmap) {
  PlayCopy(source, *chart_, *view_, width, height, bitmap);
}

}  // namespace dozo
