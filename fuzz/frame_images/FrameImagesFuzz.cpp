// Picture headers from reports and pages of others: any bytes give a result without raising, and
// a recognised picture never has a size or depth below 1 where the reader promises it.
#include <cstddef>
#include <cstdint>

#include "DCImageInfo.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.Write(data, int32_t(size));
  TDCImageInfo info;
  info.ReadImageInfo(stream);
  if (info.FileSize != int32_t(size)) __builtin_trap();
  if (info.ImageType == TDCImageInfo::itTIFF && (info.Width < 1 || info.Height < 1 || info.Depth < 1)) __builtin_trap();
  if (info.ImageType == TDCImageInfo::itUnknown && (info.Width || info.Height || info.Depth)) __builtin_trap();
  return 0;
}
