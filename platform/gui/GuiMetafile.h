#pragma once
// An enhanced metafile that can be drawn into and saved: the stand-in draws into a raster of the
// metafile's size and writes it as one picture record, which every EMF reader shows. Only what
// the report pages need is here (size, a canvas, save); metafiles are not read back.
#include <cstdint>
#include <memory>

#include "GuiCanvas.h"
#include "RtlStrings.h"

class QImage;

namespace dozo {

class TDrawableMetafile {
 public:
  TDrawableMetafile();
  ~TDrawableMetafile();
  TDrawableMetafile(const TDrawableMetafile&) = delete;
  TDrawableMetafile& operator=(const TDrawableMetafile&) = delete;

  // A new, white picture of width x height pixels (at least 1 x 1; at most 16384 each way and
  // 32 M pixels in all: the height gives way).
  void SetSize(int32_t width, int32_t height);
  int32_t Width() const;
  int32_t Height() const;
  // A canvas over the picture; valid until the next SetSize.
  TCanvas& Canvas();
  // Writes the EMF file; EFCreateError when it cannot be written.
  void SaveToFile(const WideString& path) const;
  // The file's bytes.
  std::string SaveToBytes() const;

 private:
  std::unique_ptr<QImage> image_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace dozo
