#include "uExport.h"

#include "KelvraImplActions.h"

#include "GuiGraphic.h"
#include "OB_PDF.h"
#include "RtlFileReplace.h"

namespace dozo {

namespace {

bool Usable(const TBitmap* bitmap) { return bitmap && bitmap->Width() > 0 && bitmap->Height() > 0; }

// The bytes go beside the target and are renamed over it once complete.
void WriteWhole(const WideString& fileName, const TBytes& bytes) {
  TReplacingFile file(WideToUtf8(fileName));
  file.Stream().WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  file.Commit();
}

}  // namespace

int SaveBitmapAsPDF(const TBitmap* bitmap, const WideString& fileName) {
  if (!Usable(bitmap)) return -1;
  const int32_t savedPPI = ScreenPPI();
  SetScreenPPI(96);
  try {
    TobPDFFile pdf(false, true);
    pdf.PageNumbers = false;
    TobPDFPage* page = pdf.NewPage();
    page->LeftMargin = 0;
    page->TopMargin = 0;
    page->Width = PixelsToPoints(bitmap->Width());
    page->Height = PixelsToPoints(bitmap->Height());
    page->DrawImage(*bitmap, 0, 0);
    TReplacingFile file(WideToUtf8(fileName));
    pdf.SaveToStream(file.Stream(), true);
    file.Commit();
  } catch (...) {
    SetScreenPPI(savedPPI);
    throw;
  }
  SetScreenPPI(savedPPI);
  return 0;
}

int SaveBitmapAsJPEG(const TBitmap* bitmap, const WideString& fileName) {
  if (!Usable(bitmap)) return -1;
  TJPEGImage jpeg;
  jpeg.SetImage(bitmap->Image());
  jpeg.SetQuality(100);
  WriteWhole(JpegWriterFileName(fileName), jpeg.SaveToBytes());
  return 0;
}

void TChartPictureWriters::WritePdf(const TBitmap& bitmap, const WideString& fileName) { SaveBitmapAsPDF(&bitmap, fileName); }
void TChartPictureWriters::WriteJpeg(const TBitmap& bitmap, const WideString& fileName) {
  SaveBitmapAsJPEG(&bitmap, fileName);
}
void TChartPictureWriters::WriteBmp(const TBitmap& bitmap, const WideString& fileName) {
  if (Usable(&bitmap)) WriteWhole(fileName, bitmap.SaveToBytes());
}

namespace {
// The writers alone: the chart side of the service is the chart library's.
class TPictureWritersOnly : public TChartPictureWriters {
 public:
  bool ShowExportForm(const WideString&, bool, WideString&, int&) override { return false; }
  void PaintChart(TBitmap&) override {}
  bool PaintStillChart(int, int, TBitmap&) override { return false; }
  int PrinterPageWidth() const override { return 0; }
};
}  // namespace

void StartupChartPictureWriters() {
  SetChartPictureWritersClass([] { return std::unique_ptr<IChartPictures>(std::make_unique<TPictureWritersOnly>()); });
}

}  // namespace dozo
