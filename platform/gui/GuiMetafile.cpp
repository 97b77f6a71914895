#include "GuiMetafile.h"

#include <QImage>
#include <algorithm>
#include <fstream>

#include "RtlExceptions.h"

namespace dozo {
namespace {

void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void U16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}
void Rect(std::string& out, int32_t l, int32_t t, int32_t r, int32_t b) {
  U32(out, uint32_t(l)), U32(out, uint32_t(t)), U32(out, uint32_t(r)), U32(out, uint32_t(b));
}

constexpr int32_t kMaxSide = 16384;
// 32 M pixels (128 MB of raster) at most: sizes come from report pages.
constexpr int64_t kMaxPixels = int64_t(1) << 25;
// The reference device: 96 dots per inch on a 1024 x 768 screen of 271 x 203 mm.
constexpr int32_t kRefWidth = 1024, kRefHeight = 768, kRefWidthMm = 271, kRefHeightMm = 203;

}  // namespace

TDrawableMetafile::TDrawableMetafile() { SetSize(1, 1); }
TDrawableMetafile::~TDrawableMetafile() = default;

void TDrawableMetafile::SetSize(int32_t width, int32_t height) {
  canvas_.reset();
  const int32_t w = std::clamp(width, 1, kMaxSide);
  const int32_t h = int32_t(std::min<int64_t>(std::clamp(height, 1, kMaxSide), kMaxPixels / w));
  image_ = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
  image_->fill(Qt::white);
  canvas_ = std::make_unique<TCanvas>(image_.get());
}

int32_t TDrawableMetafile::Width() const { return image_->width(); }
int32_t TDrawableMetafile::Height() const { return image_->height(); }
TCanvas& TDrawableMetafile::Canvas() { return *canvas_; }

std::string TDrawableMetafile::SaveToBytes() const {
  const int32_t w = image_->width(), h = image_->height();
  const uint32_t bitsSize = uint32_t(w) * uint32_t(h) * 4;
  const uint32_t headerSize = 108, picSize = 80 + 40 + bitsSize, eofSize = 20;
  std::string out;
  out.reserve(headerSize + picSize + eofSize);
  // EMR_HEADER
  U32(out, 1), U32(out, headerSize);
  Rect(out, 0, 0, w - 1, h - 1);
  // The frame in 0.01 mm at 96 dots per inch.
  Rect(out, 0, 0, int32_t(int64_t(w) * 2540 / 96), int32_t(int64_t(h) * 2540 / 96));
  U32(out, 0x464D4520), U32(out, 0x10000), U32(out, headerSize + picSize + eofSize), U32(out, 3);
  U16(out, 1), U16(out, 0);
  U32(out, 0), U32(out, 0), U32(out, 0);
  U32(out, kRefWidth), U32(out, kRefHeight), U32(out, kRefWidthMm), U32(out, kRefHeightMm);
  U32(out, 0), U32(out, 0), U32(out, 0);
  U32(out, kRefWidthMm * 1000), U32(out, kRefHeightMm * 1000);
  // EMR_STRETCHDIBITS: the raster, bottom-up 32-bit rows, copied as it is.
  U32(out, 81), U32(out, picSize);
  Rect(out, 0, 0, w - 1, h - 1);
  U32(out, 0), U32(out, 0), U32(out, 0), U32(out, 0), U32(out, uint32_t(w)), U32(out, uint32_t(h));
  U32(out, 80), U32(out, 40), U32(out, 120), U32(out, bitsSize);
  U32(out, 0), U32(out, 0x00CC0020);
  U32(out, uint32_t(w)), U32(out, uint32_t(h));
  U32(out, 40), U32(out, uint32_t(w)), U32(out, uint32_t(h)), U16(out, 1), U16(out, 32);
  U32(out, 0), U32(out, bitsSize), U32(out, 3780), U32(out, 3780), U32(out, 0), U32(out, 0);
  for (int32_t y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image_->constScanLine(y));
    for (int32_t x = 0; x < w; ++x) U32(out, row[x] & 0x00FFFFFF);
  }
  // EMR_EOF
  U32(out, 14), U32(out, eofSize), U32(out, 0), U32(out, 16), U32(out, eofSize);
  return out;
}

void TDrawableMetafile::SaveToFile(const WideString& path) const {
  const std::string bytes = SaveToBytes();
  std::ofstream f(WideToUtf8(path), std::ios::binary | std::ios::trunc);
  if (f) f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw EFCreateError(u"Cannot create file \"" + path + u"\"");
}

}  // namespace dozo
