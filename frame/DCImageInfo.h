#pragma once
// Size and colour depth of a picture file read from its header, without decoding the picture:
// PNG, GIF, BMP, PCX, TIFF (both byte orders) and JPEG. Pictures come from reports and pages
// written by others, so every read is bounds-checked and nothing here ever raises.
#include <cstdint>

#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

class TDCImageInfo {
 public:
  enum : uint8_t { itUnknown = 0, itGIF = 1, itJPEG = 2, itPNG = 3, itBMP = 4, itPCX = 5, itTIFF = 6 };

  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Depth = 0;  // bits per pixel
  uint8_t ImageType = itUnknown;
  int32_t FileSize = 0;

  void Clear();
  // Fills the fields from the file; a file that cannot be opened or read leaves them cleared.
  void ReadImageInfo(const WideString& fileName);
  // The same over an open stream, read from its start (FileSize is the stream's size).
  void ReadImageInfo(TStream& stream);
};

}  // namespace dozo
