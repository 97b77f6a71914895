#include "FusionChartPictures.h"

#include "ChartPlayerControl.h"
#include "FusionChartTabSheet.h"
#include "GuiGraphic.h"
#include "KelvraImplActions.h"
#include "MorFlash.h"
#include "RtlServices.h"

namespace dozo {

TFusionChartPictures::TFusionChartPictures(std::function<TFusionChartTabSheet*()> frontSheet)
    : frontSheet_(std::move(frontSheet)) {}

TFusionChartPictures::~TFusionChartPictures() = default;

std::unique_ptr<IChartPictures> TFusionChartPictures::ForActions(TFrameActions& actions) {
  return std::make_unique<TFusionChartPictures>(
      [&actions] { return dynamic_cast<TFusionChartTabSheet*>(actions.ChartSheetInFront()); });
}

bool TFusionChartPictures::ShowExportForm(const WideString& caption, bool exportMode, WideString& fileName,
                                          int& format) {
  static const char16_t* kExt[] = {u".pdf", u".bmp", u".jpg"};
  TFileChoice choice;
  choice.Title = caption;
  choice.Filter = u"PDF (*.pdf)|*.pdf|Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg";
  choice.DefaultExt = u"pdf";
  choice.OverwritePrompt = exportMode;
  choice.FileName = fileName;
  if (!Dialogs().SaveDialog(choice)) return false;
  WideString name = choice.FileName;
  format = choice.FilterIndex >= 1 && choice.FilterIndex <= 3 ? choice.FilterIndex - 1 : 0;
  const size_t dot = name.rfind(u'.');
  const size_t slash = name.find_last_of(u"/\\");
  if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
    name += kExt[format];
  } else {
    const WideString ext = WideLowerCase(name.substr(dot));
    if (ext == u".bmp") format = 1;
    else if (ext == u".jpg" || ext == u".jpeg") format = 2;
    else if (ext == u".pdf") format = 0;
  }
  fileName = name;
  return true;
}

void TFusionChartPictures::PaintChart(TBitmap& bitmap) {
  TFusionChartTabSheet* sheet = frontSheet_ ? frontSheet_() : nullptr;
  if (!sheet) return;
  TMorFlash& flash = sheet->Flash();
  bitmap.SetSize(flash.Width(), flash.Height());
  flash.PaintTo(bitmap.Canvas(), 0, 0);
}

bool TFusionChartPictures::PaintStillChart(int width, int height, TBitmap& bitmap) {
  TFusionChartTabSheet* sheet = frontSheet_ ? frontSheet_() : nullptr;
  if (!sheet || width <= 0 || height <= 0) return false;
  const chart::TChartPlayer& front = sheet->Flash();
  chart::TChartPlayer still;
  still.SetMovie(front.Movie());
  still.SetFlashVars(DisableChartAnimation(front.FlashVars()));
  still.SetBounds(0, 0, width, height);
  bitmap.SetSize(width, height);
  still.PaintTo(bitmap.Canvas(), 0, 0);
  return true;
}

IChartPictures& TFusionChartPictures::Writers() {
  if (!writers_ && ChartPictureWritersClass()) writers_ = ChartPictureWritersClass()();
  if (!writers_) throw EChartPictureError(u"No chart picture writers are installed.");
  return *writers_;
}

void TFusionChartPictures::WritePdf(const TBitmap& bitmap, const WideString& fileName) {
  Writers().WritePdf(bitmap, fileName);
}
void TFusionChartPictures::WriteBmp(const TBitmap& bitmap, const WideString& fileName) {
  Writers().WriteBmp(bitmap, fileName);
}
void TFusionChartPictures::WriteJpeg(const TBitmap& bitmap, const WideString& fileName) {
  Writers().WriteJpeg(bitmap, fileName);
}

}  // namespace dozo
