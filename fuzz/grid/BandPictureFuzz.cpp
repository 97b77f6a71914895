// The band-caption picture kept as text lines: any text decodes (or is refused by its size)
// without failing otherwise, and what the encoder writes decodes to the same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OB_GridBands.h"
#include "OB_GridTypes.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<AnsiString> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(data[i]);
  }
  TBitmap picture;
  try {
    picture = DecodeBandCaptionPicture(lines);
  } catch (const EobGridException&) {
    return 0;  // too large: refused by name
  }
  const std::vector<AnsiString> text = EncodeBandCaptionPicture(picture);
  const TBitmap again = DecodeBandCaptionPicture(text);
  if (again.Width() != picture.Width() || again.Height() != picture.Height()) __builtin_trap();
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x)
      if (again.Canvas().Pixel(x, y) != picture.Canvas().Pixel(x, y)) __builtin_trap();
  return 0;
}
