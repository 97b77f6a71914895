#pragma once
// Chart pictures: a bitmap as a one-page PDF of its own size, or as a JPEG file.
#include "KelvraImpl.h"
#include "RtlStrings.h"

namespace dozo {

class TBitmap;

// One page of the bitmap's pixel size at 96 pixels per inch, no margins, no footer, the picture
// at (0, 0). 0 when written; -1 without a bitmap (or one of no size). Raises what the writer
// raises; the target is replaced only by a complete file.
int SaveBitmapAsPDF(const TBitmap* bitmap, const WideString& fileName);
// The bitmap as a JPEG of quality 100 into fileName with "1" before the extension (the name the
// frame renames to the chosen one), complete on return. 0, or -1 as above.
int SaveBitmapAsJPEG(const TBitmap* bitmap, const WideString& fileName);

// The picture writers of the chart commands; the chart side (form, painting, printer) stays
// with the chart library that derives from it.
class TChartPictureWriters : public IChartPictures {
 public:
  void WritePdf(const TBitmap& bitmap, const WideString& fileName) override;
  void WriteBmp(const TBitmap& bitmap, const WideString& fileName) override;
  void WriteJpeg(const TBitmap& bitmap, const WideString& fileName) override;
};

// Installs these writers as the frame's chart picture writers (part of StartupOutputExport).
void StartupChartPictureWriters();

}  // namespace dozo
